// Where the keyboard goes when the story panels of the rail and the sheets they open close, in
// the running program signed in against the fake back end: a sheet gives it back to the control
// that opened it, the panel gives it back to the chapter, and what is typed next lands there.
#include "e2e_demo_session.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/navigation/app_router.h"
#include "app/shell/app_sheet.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_page.h"
#include "test_support.h"

#include <QApplication>
#include <QGraphicsView>
#include <QPointer>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace inkvale;

namespace keyboard_after_closing_test {

struct PanelCase {
    const char *rail;      // the rail button's object name
    const char *opener;    // the control pressed in the panel (object name); empty: a canvas node's reader
    bool opensSheet;
};

// The open chapter's text, clicked into with the cursor at its end.
QWidget *chapterTextAtItsEnd(QWidget *window) {
    QWidget *editor = e2e::waitNamed(window, QStringLiteral("Chapter text"));
    if (!editor) return nullptr;
    e2e::click(editor);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    return editor;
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
    QWidget *editor = chapterTextAtItsEnd(window);
    ASSERT_TRUE(editor);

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
        ASSERT_TRUE(e2e::typeReachesChapter(editor, expected, QStringLiteral(" k%1").arg(++round)));
    }
}

// The program on a one-chapter work, the keyboard in the chapter's text at its end.
class KeyboardInTheChapter : public ::testing::Test {
protected:
    void SetUp() override {
        const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
        story.addChapter(work, QStringLiteral("Harbour 1"), QStringLiteral("Lin pushes the door open."));
        ASSERT_TRUE(demo.start());
        window = demo.window.get();
        editor = chapterTextAtItsEnd(window);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus(); }));
    }

    test::ContextStory story;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo{backEnd};
    MainLoomWindow *window = nullptr;
    QWidget *editor = nullptr;
};

// Each overlay the chapter's workspace opens over the text, closed by Escape and by its own
// button: the next keys land in the chapter, typed into the editor's input widget.
TEST_F(KeyboardInTheChapter, OverlaysOverTheChapterGiveTheKeyboardBackToItsText) {
    // The layer on top, once the widget named `surface` shows in it.
    const auto layerWith = [&](const char *surface) -> QPointer<AppSheetFrame> {
        QPointer<AppSheetFrame> layer;
        test::waitUntil([&] {
            layer = AppSheetFrame::topmostIn(window);
            QWidget *inside = layer ? layer->findChild<QWidget *>(QString::fromLatin1(surface)) : nullptr;
            return inside && inside->isVisible();
        }, 20000);
        return layer;
    };
    const auto escape = [](AppSheetFrame *layer) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && layer->isAncestorOf(focused)) << "the layer does not hold the keyboard";
        QTest::keyClick(focused, Qt::Key_Escape);
    };
    const auto button = [](const char *name) {
        return [name](AppSheetFrame *layer) {
            QWidget *close = layer->findChild<QWidget *>(QString::fromLatin1(name));
            ASSERT_TRUE(close && close->isVisible()) << name;
            e2e::click(close);
        };
    };
    const auto top = [&](const char *name) {
        return [&, name] { e2e::click(e2e::waitEnabled(window, QString::fromLatin1(name))); };
    };
    struct Row {
        const char *name;
        std::function<void()> open;
        const char *surface; // a widget shown in the layer once it is open
        std::function<void(AppSheetFrame *)> close;
    };
    const Row rows[] = {
        {"hand-off, Escape", top("desktop-top-sync"), "handoff-title", escape},
        {"hand-off, its close button", top("desktop-top-sync"), "handoff-title",
         button("handoff-close")},
        {"reader preview, Escape", top("desktop-top-read"), "desktop-reader-phone-preview", escape},
        {"reader preview, its back button", top("desktop-top-read"), "desktop-reader-phone-preview",
         [](AppSheetFrame *layer) {
             auto *page = layer->findChild<ReaderPage *>();
             ASSERT_TRUE(page && test::waitUntil([&] { return page->isLoaded(); }, 10000));
             // The bars show on a tap in the page; the back button is on them.
             if (!page->chrome()->inputs().visible) page->_toggleChrome();
             QWidget *back = page->chrome()->button(QStringLiteral("reader-chrome-back"));
             ASSERT_TRUE(back && test::waitUntil([&] { return back->isVisible(); }));
             e2e::click(back);
         }},
        {"command palette, Escape",
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); },
         "desktop-command-search", escape},
    };
    QString expected = e2e::accessibleText(editor);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.open();
        const QPointer<AppSheetFrame> layer = layerWith(row.surface);
        ASSERT_TRUE(layer) << "the overlay did not open";
        test::waitUntil([] { return false; }, 50);
        row.close(layer);
        ASSERT_TRUE(test::waitUntil([&] { return !layer || !layer->isVisible(); })) << "the overlay stayed open";
        ASSERT_TRUE(e2e::typeReachesChapter(editor, expected, QStringLiteral("xyz")));
    }
}

// The server pages over the chapter, each in the person panel: a call's comments sheet gives the
// keyboard back to the button that opened it, a migration page's file dialog (which answers
// nothing here) to the button that asked for it, and once the panel closes the next keys land
// in the chapter.
TEST_F(KeyboardInTheChapter, ServerPagesAndTheirDialogsGiveTheKeyboardBackToTheChapter) {
    struct Row {
        const char *name;
        const char *entry;    // the person panel's row
        const char *location; // where the panel then goes
        const char *opener;   // pressed there
        bool opensSheet;      // else the press opens the file dialog
    };
    const Row rows[] = {
        {"call comments", "mine-calls-entry", "/calls/call-a1", "call-detail-comments", true},
        {"archive file", "mine-messages-entry", "/settings/migration/legacy-archive-file", "legacy-archive-file-select", false},
        {"cloud backup file", "mine-messages-entry", "/settings/migration/legacy-cloud-file", "legacy-cloud-file-select", false},
    };
    QString expected = e2e::accessibleText(editor);
    int round = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget *panel = e2e::openMineEntry(window, QString::fromLatin1(row.entry));
        ASSERT_TRUE(panel);
        auto *navigator = panel->findChild<AppNavigatorView *>();
        ASSERT_TRUE(navigator);
        navigator->router()->push(QString::fromLatin1(row.location));
        QWidget *opener = e2e::waitEnabled(panel, QString::fromLatin1(row.opener));
        ASSERT_TRUE(opener);
        e2e::pressKey(opener, Qt::Key_Space);
        if (row.opensSheet) {
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window) != nullptr; })) << "no sheet opened";
            ASSERT_TRUE(e2e::closeTopSheet(window));
        }
        // The page draws itself again once the dialog has answered: the keyboard is on its button.
        EXPECT_TRUE(test::waitUntil([&] {
            QWidget *focused = QApplication::focusWidget();
            return focused && focused->objectName() == QLatin1String(row.opener) && panel->isAncestorOf(focused);
        })) << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        ASSERT_TRUE(e2e::closeUtilityDialog(window));
        ASSERT_TRUE(e2e::typeReachesChapter(editor, expected, QStringLiteral(" p%1").arg(++round)));
    }
}

} // namespace keyboard_after_closing_test
