// Where the keyboard is when something opens in the running program signed in against the fake
// back end: a story panel opened for the first time since launch, a chapter chosen through the
// quick switch, the new-work page. What is typed next is checked where it lands.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/shell/app_sheet.h"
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
