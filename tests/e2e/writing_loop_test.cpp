#include "app_delegate.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

using namespace inkvale;

namespace {

QString e2eAccessibleName(QWidget *widget) {
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

void e2eDump(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible()) continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        if (!face || face->text(QAccessible::Name).isEmpty()) continue;
        std::fprintf(stderr, "  %s [%s] name=%s role=%d\n", w->metaObject()->className(), qPrintable(w->objectName()),
                     qPrintable(face->text(QAccessible::Name)), int(face->role()));
    }
}

// The first visible control a screen reader would announce by this name.
QWidget *e2eNamed(QWidget *root, const QString &name) {
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisible() && w->window() == root->window() && e2eAccessibleName(w) == name) return w;
    }
    return nullptr;
}

QWidget *e2eWaitNamed(QWidget *root, const QString &name, int timeoutMs = 20000) {
    QWidget *found = nullptr;
    test::waitUntil([&] { return (found = e2eNamed(root, name)) != nullptr; }, timeoutMs);
    if (!found) {
        std::fprintf(stderr, "no control named \"%s\"; visible names:\n", qPrintable(name));
        e2eDump(root);
    }
    return found;
}

// As a pointer does: the press goes to whatever is on top at the control's centre.
void e2eClick(QWidget *widget) {
    QWidget *window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(at);
    if (!target) target = widget;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
}

TEST(WritingLoopTest, ANewAuthorsFirstMinutesSurviveARestart) {
    test::TempDataRoot root;
    // Preferences in a file, as the program keeps them, so the second start reads what the first wrote.
    const QString preferencesFile = root.file(QStringLiteral("config/preferences.ini"));
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    auto window = std::make_unique<MainLoomWindow>(&delegate);
    window->resize(1280, 820);
    window->show();
    window->engine()->run();
    ASSERT_TRUE(test::waitUntil([&] {
        return window->engine()->rootView() && window->engine()->rootView()->phase() != AppLoom::Phase::loading;
    }));
    ASSERT_EQ(window->engine()->rootView()->phase(), AppLoom::Phase::ready);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The author's language, as the settings page sets it.
    auto notifier = window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>();
    ASSERT_TRUE(test::waitUntil([&] { return notifier->isSeeded(); }));
    blockingWait(notifier->updateLocaleSetting(AppLocaleSetting::en));
    ASSERT_TRUE(test::waitUntil([&] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("en"); }));

    QWidget *newWork = e2eWaitNamed(window.get(), QStringLiteral("New work"));
    ASSERT_TRUE(newWork);
    e2eClick(newWork);
    auto *title = qobject_cast<QLineEdit *>(e2eWaitNamed(window.get(), QStringLiteral("Title")));
    ASSERT_TRUE(title);
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("The Salt Road"));
    e2eClick(e2eWaitNamed(window.get(), QStringLiteral("Create work")));
    QWidget *first = e2eWaitNamed(window.get(), QStringLiteral("Write the first chapter"));
    ASSERT_TRUE(first);
    e2eClick(first);
    auto *chapterTitle = qobject_cast<QLineEdit *>(e2eWaitNamed(window.get(), QStringLiteral("Chapter title")));
    ASSERT_TRUE(chapterTitle);
    EXPECT_TRUE(e2eNamed(window.get(), QStringLiteral("Close"))) << "the sheet's close button has no name";
    QTest::keyClick(chapterTitle, Qt::Key_Return);

    // English from the keyboard, Chinese through the input method: a preedit, then its commit.
    QWidget *editor = e2eWaitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    e2eClick(editor);
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }));
    QTest::keyClicks(editor, QStringLiteral("Dawn broke over the salt flats. "));
    {
        QInputMethodEvent preedit(QStringLiteral("yanlu"), {});
        QApplication::sendEvent(editor, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("盐路"));
        QApplication::sendEvent(editor, &commit);
    }
    QTest::keyClicks(editor, QStringLiteral(" began here."));
    const QString typed = QStringLiteral("Dawn broke over the salt flats. 盐路 began here.");
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(editor)->textInterface();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(0, text->characterCount()), typed);
    // The caret goes back a few characters, so the restart has a caret to restore that is not the end.
    for (int i = 0; i < 5; ++i) QTest::keyClick(editor, Qt::Key_Left);
    const int caret = text->cursorPosition();
    EXPECT_EQ(caret, typed.size() - 5);
    ASSERT_TRUE(e2eWaitNamed(window.get(), QStringLiteral("Saved")));
    // The save, and the stored position arriving late, leave the caret where the author put it.
    test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(text->cursorPosition(), caret);

    // Rename where the title stands.
    QWidget *titleArea = e2eWaitNamed(window.get(), QStringLiteral("Chapter 1, Click to rename chapter"));
    ASSERT_TRUE(titleArea);
    e2eClick(titleArea);
    auto *renameField = qobject_cast<QLineEdit *>(e2eWaitNamed(window.get(), QStringLiteral("Chapter title")));
    ASSERT_TRUE(renameField);
    ASSERT_TRUE(test::waitUntil([&] { return renameField->hasFocus(); }));
    QTest::keyClick(renameField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(renameField, QStringLiteral("The Flats"));
    QTest::keyClick(renameField, Qt::Key_Return);
    ASSERT_TRUE(e2eWaitNamed(window.get(), QStringLiteral("The Flats, Click to rename chapter")));

    QString workId;
    for (QWidget *tab : window->findChildren<QWidget *>()) {
        if (tab->isVisible() && e2eAccessibleName(tab) == QLatin1String("The Salt Road") &&
            tab->objectName().startsWith(QLatin1String("desktop-tab-")))
            workId = tab->objectName().mid(QStringLiteral("desktop-tab-").size());
    }
    ASSERT_FALSE(workId.isEmpty());

    // Quit the way the window's close and the menu's Quit do: the host asks, the workspace
    // saves, the host ends the run.
    bool terminated = false;
    delegate.setTerminate([&] { terminated = true; });
    delegate.requestTermination();
    ASSERT_TRUE(test::waitUntil([&] { return terminated; }));
    blockingWait(window->engine()->shutdown());
    window.reset();

    // The chapter's one file holds the text exactly.
    QStringList files;
    QDirIterator it(root.path(), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (test::readFile(path).contains(typed.toUtf8())) files << path;
    }
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QString::fromUtf8(test::readFile(files.first())).trimmed(), typed);

    // The second start, on the same folder and preferences file.
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    AppDelegate secondDelegate;
    window = std::make_unique<MainLoomWindow>(&secondDelegate);
    window->resize(1280, 820);
    window->show();
    window->engine()->run();
    ASSERT_TRUE(test::waitUntil([&] {
        return window->engine()->rootView() && window->engine()->rootView()->phase() != AppLoom::Phase::loading;
    }));
    ASSERT_EQ(window->engine()->rootView()->phase(), AppLoom::Phase::ready);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    auto works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    const auto work = blockingWait(works->getWork(workId));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->title, QStringLiteral("The Salt Road"));
    const auto chapters = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters.first().title, QStringLiteral("The Flats"));

    // The tab, the chapter, its text and the caret come back.
    QWidget *tab = e2eWaitNamed(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(tab);
    e2eClick(tab);
    editor = e2eWaitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(e2eWaitNamed(window.get(), QStringLiteral("The Flats, Click to rename chapter")));
    text = QAccessible::queryAccessibleInterface(editor)->textInterface();
    ASSERT_TRUE(test::waitUntil([&] { return text->text(0, text->characterCount()) == typed; }));
    EXPECT_TRUE(test::waitUntil([&] { return text->cursorPosition() == caret; }, 5000)) << text->cursorPosition();
    blockingWait(window->engine()->shutdown());
}

} // namespace
