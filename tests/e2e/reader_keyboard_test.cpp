// The full-page reader in the running program, used from the keyboard alone: opened by a screen
// reader's press on the work page's Read, it holds the keyboard; Tab goes from the text through
// every button of its bars; Return presses a focused button there as on the window's top bar;
// Back gives the keyboard to Read again.
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/library/domain/plumet_work.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace reader_keyboard_test {

QString focusText() {
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return QStringLiteral("nothing");
    return QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName() +
           QStringLiteral(" \"") + focus->accessibleName() + QLatin1Char('"');
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

class ReaderKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
        window = e2e::startMainWindow(delegate);
        ASSERT_TRUE(window);
        window->resize(1440, 900);
    }
    void TearDown() override {
        if (window) blockingWait(window->engine()->shutdown());
        window.reset();
    }
    AppServiceRegistry &services() const { return window->engine()->rootView()->runtime()->services(); }
    AppRouter *router() const { return window->engine()->rootView()->router(); }
    ReaderPage *shownReader() const {
        for (ReaderPage *page : window->findChildren<ReaderPage *>()) {
            if (page->isVisible()) return page;
        }
        return nullptr;
    }

    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window;

private:
    test::TempDataRoot _root;
};

TEST_F(ReaderKeyboardTest, TheFullPageReaderIsUsedFromTheKeyboardAlone) {
    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("The Salt Road");
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter dawn = blockingWait(works->addChapter(QStringLiteral("Dawn"), work.id));
    QStringList paragraphs;
    for (int i = 0; i < 90; ++i) {
        paragraphs << QStringLiteral("The tide went out before the bells, and the carts waited on the causeway, line %1.").arg(i);
    }
    blockingWait(works->saveChapterMarkdownDocument(dawn.id, paragraphs.join(QStringLiteral("\n\n"))));

    // The chapter opens for writing; its Back leads to the work page with its Read.
    router()->go(QStringLiteral("/library/work/") + work.id);
    e2e::click(e2e::waitObject(window.get(), QStringLiteral("libraryChapterEditorBack")));
    const auto findRead = [&] { return e2e::waitNamedKind(window.get(), QStringLiteral("Read"), "inkvale::LibraryActionTabButton"); };
    ASSERT_TRUE(findRead());
    // The work card is built again once the work's counts are read: the Read that stays.
    test::waitUntil([] { return false; }, 600);
    QPointer<QWidget> read = findRead();
    ASSERT_TRUE(read);

    // A screen reader's press: its cursor on Read, then the press action.
    read->setFocus(Qt::OtherFocusReason);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(read);
    ASSERT_TRUE(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ReaderPage *reader = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (reader = shownReader()) && reader->isLoaded() && reader->pageCount() > 2; }, 15000))
        << (reader ? reader->pageCount() : -1) << " pages at " << router()->currentLocation().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return reader->isAncestorOf(QApplication::focusWidget()); }))
        << "the reader did not take the keyboard; it is on " << focusText().toStdString();
    // The first key is the reader's.
    key(Qt::Key_Right);
    EXPECT_TRUE(test::waitUntil([&] { return reader->pageIndex() == 1; })) << "the first Right turned no page";

    // Return shows the bars; Tab then goes from the text through each of their buttons in turn.
    key(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return reader->chromeVisible() && reader->chrome()->progress() == 1; }));
    QStringList expected;
    for (QToolButton *button : reader->chrome()->keyboardOrder()) {
        if (button->isVisible() && button->isEnabled()) expected << button->objectName();
    }
    ASSERT_GE(expected.size(), 7);
    QStringList reached;
    for (int i = 0; i < expected.size(); ++i) {
        key(Qt::Key_Tab);
        reached << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(reached, expected);

    // Return on a focused bar button presses it, as Space does.
    QWidget *settings = reader->chrome()->button(QStringLiteral("reader-chrome-settings"));
    settings->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) != nullptr; }))
        << "Return on the settings button opened nothing";
    key(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !AppSheetFrame::topmostIn(window.get()); }));
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == settings; }))
        << "the sheet gave the keyboard to " << focusText().toStdString();

    // Back, from the keyboard: the work page again, with the keyboard on Read.
    QWidget *back = reader->chrome()->button(QStringLiteral("reader-chrome-back"));
    back->setFocus(Qt::TabFocusReason);
    const QPointer<ReaderPage> guarded(reader);
    key(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !guarded || !guarded->isVisible(); })) << "Return on Back did not leave";
    EXPECT_TRUE(test::waitUntil([&] { return read && QApplication::focusWidget() == read; }))
        << "after Back the keyboard is on " << focusText().toStdString() << (read ? " (Read is there)" : " (Read is gone)");
}

// Return presses the window's top bar buttons that have the keyboard: Settings opens its
// dialog, Home goes home.
TEST_F(ReaderKeyboardTest, ReturnPressesTheTopBarsFocusedButton) {
    QWidget *settings = e2e::waitObject(window.get(), QStringLiteral("desktop-top-settings"));
    ASSERT_TRUE(settings);
    settings->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_TRUE(e2e::waitObject(window.get(), QStringLiteral("app-settings-page"), 5000)) << "Return on Settings opened nothing";
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));

    auto works = services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Field Notes");
    const PlumetWork work = blockingWait(works->createWork(draft));
    blockingWait(works->addChapter(QStringLiteral("Tides"), work.id));
    router()->go(QStringLiteral("/library/work/") + work.id);
    ASSERT_TRUE(test::waitUntil([&] { return router()->currentLocation().contains(work.id); }));
    QWidget *home = e2e::waitObject(window.get(), QStringLiteral("desktop-tab-home"));
    ASSERT_TRUE(home);
    home->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !router()->currentLocation().contains(work.id); }))
        << "Return on Home stayed at " << router()->currentLocation().toStdString();
}

} // namespace reader_keyboard_test
