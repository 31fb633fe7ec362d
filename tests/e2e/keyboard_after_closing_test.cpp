// Where the keyboard goes when the story panels of the rail and the sheets they open close, in
// the running program signed in against the fake back end: a sheet gives it back to the control
// that opened it, the panel gives it back to the chapter, and what is typed next lands there.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/shell/app_sheet.h"
#include "test_support.h"

#include <QApplication>
#include <QGraphicsView>

#include <gtest/gtest.h>

using namespace inkvale;

namespace keyboard_after_closing_test {

struct PanelCase {
    const char *rail;      // the rail button's object name
    const char *opener;    // the control pressed in the panel (object name); empty: a canvas node's reader
    bool opensSheet;
};

// What the keyboard types now lands where the focus is, as a key press does.
void typeHere(const QString &text) {
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused) << "nothing has the keyboard";
    QTest::keyClicks(focused, text);
}

TEST(KeyboardAfterClosingTest, SheetsGiveItBackToTheirOpenerAndPanelsToTheChapter) {
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    story.addChapter(work, QStringLiteral("Harbour 1"), QStringLiteral("Lin pushes the door open."),
                     QStringLiteral("Lin reaches the door."));
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    const QString book = story.addBlock(work, QStringLiteral("rhythm_book"), QStringLiteral("Lantern Harbour"),
                                        QStringLiteral("Lin sails into the fog."), Json{{"startChapter", 1}, {"endChapter", 4}});
    story.addNode(tree, QStringLiteral("rhythm_book"), QStringLiteral("Lantern Harbour"), Json::object(), 0, book);

    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    QWidget *editor = e2e::waitNamed(window, QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor);
    e2e::click(editor);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);

    const PanelCase cases[] = {
        {"desktop-rail-bookAnalysis", "desktop-book-analysis-run", true},
        {"desktop-rail-outline", "", true},
        // The history's toggle changes the page in place.
        {"desktop-rail-aiWorkbench", "analysis-history-selection-toggle", false},
    };
    QString expected = e2e::accessibleText(editor);
    int round = 0;
    for (const PanelCase &c : cases) {
        SCOPED_TRACE(c.rail);
        e2e::click(e2e::waitObject(window, QString::fromLatin1(c.rail)));
        QWidget *opener = nullptr;
        if (*c.opener) {
            opener = e2e::waitEnabled(window, QString::fromLatin1(c.opener));
            ASSERT_TRUE(opener);
            e2e::click(opener);
        } else {
            // The book's reader: a tap selects the node, a second tap opens it.
            for (int tap = 0; tap < 2 && !AppSheetFrame::topmostIn(window); ++tap) {
                QGraphicsView *canvas = nullptr;
                QAccessibleInterface *node = e2e::waitCanvasNode(window, QStringLiteral("Book: Lantern Harbour"), &canvas, 10000);
                ASSERT_TRUE(node && canvas);
                QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                                  canvas->viewport()->mapFromGlobal(node->rect().center()));
                test::waitUntil([&] { return AppSheetFrame::topmostIn(window) != nullptr; }, 800);
            }
            opener = QApplication::focusWidget();
        }
        if (c.opensSheet) {
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window) != nullptr; })) << "no sheet opened";
            ASSERT_TRUE(e2e::closeTopSheet(window));
            if (*c.opener) {
                EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == opener; }))
                    << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
            }
        }
        // The panel closed from the keyboard's side of the rail: its button again.
        e2e::click(e2e::waitObject(window, QString::fromLatin1(c.rail)));
        ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }))
            << "after the panel closed the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        const QString typed = QStringLiteral(" k%1").arg(++round);
        typeHere(typed);
        expected += typed;
        EXPECT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor) == expected; }))
            << e2e::accessibleText(editor).toStdString();
    }
}

} // namespace keyboard_after_closing_test
