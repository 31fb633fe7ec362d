// Where the keyboard is when something opens in the running program signed in against the fake
// back end: a story panel opened for the first time since launch, a chapter chosen through the
// quick switch, the new-work page. What is typed next is checked where it lands.
#include "app_delegate.h"
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "features/library/presentation/library_graph_page.h"
#include "test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace inkvale;

namespace keyboard_on_opening_test {

std::string focusName() {
    QWidget *focused = QApplication::focusWidget();
    if (!focused) return "nothing";
    return std::string(focused->metaObject()->className()) + " \"" + focused->objectName().toStdString() + "\"";
}

// A work with a chapter and one graph of each story kind, its chapter open with the cursor at
// the end of its text.
struct StoryPanelsWork {
    explicit StoryPanelsWork(test::FakeBackEnd &backEnd) : demo(backEnd) {
        const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
        story.addChapter(work, QStringLiteral("Harbour 1"), QStringLiteral("Lin pushes the door open."));
        story.addChapter(work, QStringLiteral("Harbour 2"), QStringLiteral("The fog lifts."));
        const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
        const QString book = story.addBlock(work, QStringLiteral("rhythm_book"), QStringLiteral("Lantern Harbour"),
                                            QStringLiteral("Lin sails into the fog."),
                                            Json{{"startChapter", 1}, {"endChapter", 2}});
        story.addNode(tree, QStringLiteral("rhythm_book"), QStringLiteral("Lantern Harbour"), Json::object(), 0, book);
        story.addGraph(work, QStringLiteral("bond"));
        story.addGraph(work, QStringLiteral("world"));
    }

    // The open chapter's text, clicked into with the cursor at its end.
    QWidget *start() {
        if (!demo.start()) return nullptr;
        window = demo.window.get();
        QWidget *editor = e2e::waitNamed(window, QStringLiteral("Chapter text"));
        if (!editor) return nullptr;
        e2e::click(editor);
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        if (!test::waitUntil([&] { return editor->hasFocus(); })) return nullptr;
        return editor;
    }

    test::ContextStory story;
    e2e::DemoSession demo;
    MainLoomWindow *window = nullptr;
};

// Each graph panel on its first opening after launch (the graphs of the work not read yet),
// as on every later one: it holds the keyboard, Escape closes it, and what is typed next lands
// in the chapter.
TEST(KeyboardOnOpeningTest, GraphPanelsHoldItFromTheirFirstOpeningAndGiveItBackOnEscape) {
    for (const char *panel : {"outline", "relations", "world"}) {
        SCOPED_TRACE(panel);
        test::FakeBackEnd backEnd;
        StoryPanelsWork work(backEnd);
        QWidget *editor = work.start();
        ASSERT_TRUE(editor);
        QWidget *window = work.window;
        QString expected = e2e::accessibleText(editor);
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            e2e::click(e2e::waitObject(window, QStringLiteral("desktop-rail-") + QLatin1String(panel)));
            const QString panelName = QStringLiteral("desktop-work-panel-") + QLatin1String(panel);
            // Once the work's graphs have been read, the panel shows its graph.
            const auto shownGraph = [&]() -> LibraryGraphPage * {
                // A panel closed before is gone by now, as after any turn of the event loop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                for (auto *page : window->findChildren<LibraryGraphPage *>(panelName)) {
                    if (page->isVisible()) return page;
                }
                return nullptr;
            };
            ASSERT_TRUE(test::waitUntil([&] { return shownGraph() && shownGraph()->startupSettled(); }, 20000));
            const auto holds = [&] {
                LibraryGraphPage *page = shownGraph();
                QWidget *focused = QApplication::focusWidget();
                return page && focused && (focused == page || page->isAncestorOf(focused));
            };
            ASSERT_TRUE(test::waitUntil(holds, 3000)) << "the keyboard is on " << focusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(test::waitUntil([&] { return !shownGraph(); })) << "Escape left the panel open";
            ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); })) << "the keyboard is on " << focusName();
            const QString typed = QStringLiteral(" p%1").arg(opening);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            expected += typed;
            EXPECT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor) == expected; }))
                << e2e::accessibleText(editor).toStdString();
        }
    }
}

} // namespace keyboard_on_opening_test

namespace keyboard_on_opening_test {

// Another chapter chosen through the quick switch takes the keyboard: a typed Space lands in
// its text, not on a button of the page.
TEST(KeyboardOnOpeningTest, AChapterChosenThroughTheQuickSwitchTakesTheKeyboard) {
    test::FakeBackEnd backEnd;
    StoryPanelsWork work(backEnd);
    ASSERT_TRUE(work.start());
    QWidget *window = work.window;
    // There and back: the second chapter opens fresh, the first is open already behind it.
    const struct {
        const char *title;
        const char *opening;
    } steps[] = {{"Harbour 2", "The fog lifts."}, {"Harbour 1", "Lin pushes the door open."}, {"Harbour 2", "The fog lifts."}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.title);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        auto *search = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("desktop-command-search")));
        ASSERT_TRUE(search);
        ASSERT_TRUE(test::waitUntil([&] { return search->hasFocus(); })) << "the keyboard is on " << focusName();
        QTest::keyClicks(search, QString::fromLatin1(step.title));
        QTest::keyClick(search, Qt::Key_Return);
        QWidget *chosen = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            chosen = nullptr;
            for (QWidget *w : window->findChildren<QWidget *>()) {
                if (w->isVisible() && w->accessibleName() == QLatin1String("Chapter text") &&
                    e2e::accessibleText(w).startsWith(QLatin1String(step.opening))) {
                    chosen = w;
                }
            }
            return chosen != nullptr;
        }, 20000)) << "the chosen chapter did not open";
        ASSERT_TRUE(test::waitUntil([&] { return chosen->hasFocus(); }, 3000)) << "the keyboard is on " << focusName();
        // Nothing moves it on once the chapter has settled.
        test::waitUntil([] { return false; }, 300);
        const QString before = e2e::accessibleText(chosen);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" q"));
        EXPECT_TRUE(test::waitUntil([&] { return e2e::accessibleText(chosen).size() == before.size() + 2; }))
            << "the keyboard is on " << focusName() << ", the chapter reads " << e2e::accessibleText(chosen).toStdString();
    }
}

// The new-work page opens with the keyboard in its title field: what is typed at once is the
// work's title.
TEST(KeyboardOnOpeningTest, TheNewWorkPageOpensOnItsTitle) {
    test::TempDataRoot root;
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("New work")));
    QLineEdit *title = e2e::waitField(window.get(), QStringLiteral("Title"));
    ASSERT_TRUE(title);
    ASSERT_TRUE(test::waitUntil([&] { return title->hasFocus(); }, 3000)) << "the keyboard is on " << focusName();
    test::waitUntil([] { return false; }, 300);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Salt Road"));
    EXPECT_EQ(title->text(), QStringLiteral("Salt Road")) << "the keyboard is on " << focusName();
    blockingWait(window->engine()->shutdown());
}

} // namespace keyboard_on_opening_test
