#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/desktop/desktop_bookmark_bar.h"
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

TEST(WritingLoopTest, ANewAuthorsFirstMinutesSurviveARestart) {
    test::TempDataRoot root;
    // Preferences in a file, as the program keeps them, so the second start reads what the first wrote.
    const QString preferencesFile = root.file(QStringLiteral("config/preferences.ini"));
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    // In the author's language, set as the settings page sets it.
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);

    // English from the keyboard, Chinese through the input method: a preedit, then its commit.
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(editor);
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
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    // The save, and the stored position arriving late, leave the caret where the author put it.
    test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(text->cursorPosition(), caret);

    // Rename where the title stands.
    QWidget *titleArea = e2e::waitNamed(window.get(), QStringLiteral("Chapter 1, Click to rename chapter"));
    ASSERT_TRUE(titleArea);
    e2e::click(titleArea);
    auto *renameField = qobject_cast<QLineEdit *>(e2e::waitNamed(window.get(), QStringLiteral("Chapter title")));
    ASSERT_TRUE(renameField);
    ASSERT_TRUE(test::waitUntil([&] { return renameField->hasFocus(); }));
    QTest::keyClick(renameField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(renameField, QStringLiteral("The Flats"));
    QTest::keyClick(renameField, Qt::Key_Return);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("The Flats, Click to rename chapter")));

    QString workId;
    for (QWidget *tab : window->findChildren<QWidget *>()) {
        if (tab->isVisible() && e2e::accessibleName(tab) == QLatin1String("The Salt Road") &&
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
    window = e2e::startMainWindow(secondDelegate);
    ASSERT_TRUE(window);

    auto works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    const auto work = blockingWait(works->getWork(workId));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->title, QStringLiteral("The Salt Road"));
    const auto chapters = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chapters.size(), 1);
    EXPECT_EQ(chapters.first().title, QStringLiteral("The Flats"));

    // The tab, selected, the chapter, its text and the caret come back without a click.
    QWidget *tab = e2e::waitNamed(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(tab);
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("The Flats, Click to rename chapter")));
    text = QAccessible::queryAccessibleInterface(editor)->textInterface();
    ASSERT_TRUE(test::waitUntil([&] { return text->text(0, text->characterCount()) == typed; }));
    EXPECT_TRUE(test::waitUntil([&] { return text->cursorPosition() == caret; }, 5000)) << text->cursorPosition();
    const auto *selected = window->findChild<DesktopBookmarkTab *>(QStringLiteral("desktop-tab-") + workId);
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->isActive());
    blockingWait(window->engine()->shutdown());
}

} // namespace
