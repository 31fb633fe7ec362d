/*
 * Tests the command palette from its filter up to the open dialog. The filter and the scroll
 * calculation are plain functions, checked with tables of input and result. The rest goes through
 * PaletteRun, which opens the palette over a window as a running task, sends keys to its search
 * field and keeps the chosen entry once the task ends.
 */
#include "app/desktop/desktop_command_palette.h"
#include "app/desktop/desktop_modal_layer.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The texts overlap on purpose: "work" occurs in each subtitle, "recent" in one subtitle and no
// title, and "harbour" in one title, so a query shows which of the two fields matched.
QList<DesktopPaletteEntry> sampleEntries() {
    return {
        {QStringLiteral("home"), QStringLiteral("Open creation"), QStringLiteral("Recent works"), QStringLiteral("home")},
        {QStringLiteral("work:1"), QStringLiteral("The Salt Road"), QStringLiteral("Work"), QStringLiteral("book")},
        {QStringLiteral("chapter:9"), QStringLiteral("Harbour"), QStringLiteral("Current work · Chapter"),
         QStringLiteral("article")},
    };
}

QStringList idsOf(const QList<DesktopPaletteEntry> &entries) {
    QStringList ids;
    for (const DesktopPaletteEntry &entry : entries) ids << entry.id;
    return ids;
}

// The ids are compared as lists, so the order of the entries counts too: filtering drops entries
// but does not rearrange them.
TEST(DesktopCommandPaletteTest, FilterMatchesTrimmedQueriesInTitlesAndSubtitlesWithoutCase) {
    struct Row {
        const char *query;
        QStringList ids;
    };
    const std::vector<Row> rows = {
        {"", {"home", "work:1", "chapter:9"}},
        {" \u3000\t", {"home", "work:1", "chapter:9"}},
        {"SALT", {"work:1"}},
        {"  harbour ", {"chapter:9"}},
        {"recent", {"home"}},        // subtitle only
        {"work", {"home", "work:1", "chapter:9"}}, // "Recent works", "Work", "Current work"
        {"salt road harbour", {}},   // no fuzzy matching
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.query);
        // One query holds U+3000, the wide space of Chinese and Japanese text, so the bytes are
        // decoded as UTF-8. It is trimmed like an ordinary space, and the blank query lists all
        // entries.
        EXPECT_EQ(idsOf(filterDesktopPaletteEntries(sampleEntries(), QString::fromUtf8(row.query))), row.ids);
    }
}

// The palette over a window: keys as the search field receives them.
class PaletteRun {
public:
    PaletteRun() {
        window.resize(900, 700);
        window.show();
        // The task starts at once and runs until the palette waits for a choice. The window is
        // already shown by then, and the constructor returns once the body can be found.
        task.emplace(run());
        waitUntil([this] { return body() != nullptr; });
    }
    // A palette still open is closed with Escape, and the task is awaited, because it writes to
    // result and finished when it resumes and must not do so after they are gone. After a choice
    // there is no body left to send a key to.
    ~PaletteRun() {
        if (body()) QTest::keyClick(body()->searchField(), Qt::Key_Escape);
        waitUntil([this] { return finished; });
    }

    QCoro::Task<> run() {
        result = co_await showDesktopCommandPalette(&window, entries, QStringLiteral("Writing commands"),
                                                    QStringLiteral("Search"));
        finished = true;
    }
    DesktopCommandPaletteBody *body() const { return window.findChild<DesktopCommandPaletteBody *>(); }
    // The event is built by hand because it has to carry the auto-repeat flag, which a simulated
    // click does not set. It is delivered before the call returns.
    void press(Qt::Key key, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(body()->searchField(), &event);
    }

    QWidget window;
    QList<DesktopPaletteEntry> entries = sampleEntries();
    std::optional<DesktopPaletteEntry> result;
    bool finished = false;
    std::optional<QCoro::Task<>> task;
};

TEST(DesktopCommandPaletteTest, KeysMoveWithoutWrapChooseAndClose) {
    struct Row {
        const char *name;
        QList<std::pair<Qt::Key, bool>> keys; // key, repeat
        QString typed;
        int highlight;
        std::optional<QString> chosen; // the entry id once closed with a choice
        bool closed;
    };
    const std::vector<Row> rows = {
        {"down three times stops on the last", {{Qt::Key_Down, false}, {Qt::Key_Down, false}, {Qt::Key_Down, false}}, {}, 2,
         std::nullopt, false},
        {"up on the first does nothing", {{Qt::Key_Up, false}}, {}, 0, std::nullopt, false},
        {"a held arrow moves once", {{Qt::Key_Down, false}, {Qt::Key_Down, true}, {Qt::Key_Down, true}}, {}, 1,
         std::nullopt, false},
        {"enter chooses the highlighted", {{Qt::Key_Down, false}, {Qt::Key_Return, false}}, {}, 1,
         QStringLiteral("work:1"), true},
        {"numpad enter chooses too", {{Qt::Key_Enter, false}}, {}, 0, QStringLiteral("home"), true},
        {"enter without results keeps the dialog", {{Qt::Key_Return, false}}, QStringLiteral("zzz"), 0, std::nullopt, false},
        {"escape closes without a choice", {{Qt::Key_Escape, false}}, {}, 0, std::nullopt, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PaletteRun palette;
        ASSERT_TRUE(palette.body());
        // Text is typed before the keys, so in the "zzz" row Enter meets an empty result list.
        if (!row.typed.isEmpty()) QTest::keyClicks(palette.body()->searchField(), row.typed);
        for (const auto &[key, repeat] : row.keys) palette.press(key, repeat);
        EXPECT_TRUE(waitUntil([&] { return palette.finished == row.closed; }));
        // For rows that stay open the wait above succeeds at once. Handling the waiting events
        // gives a late close the chance to show before the state is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(palette.finished, row.closed);
        // The highlight can be read only while the dialog exists, so its value in the rows that
        // close is not compared.
        if (!row.closed) {
            EXPECT_EQ(palette.body()->highlightedIndex(), row.highlight);
        }
        EXPECT_EQ(palette.result ? std::optional<QString>(palette.result->id) : std::nullopt, row.chosen);
    }

    // Typing puts the highlight back on the first result; with one result Enter takes it.
    PaletteRun palette;
    palette.press(Qt::Key_Down);
    palette.press(Qt::Key_Down);
    QTest::keyClicks(palette.body()->searchField(), QStringLiteral("harb"));
    // The highlight stood on index 2 and the query leaves one result, so keeping it would point
    // past the end and give Enter nothing to choose.
    EXPECT_EQ(palette.body()->_selectedIndex, 0);
    palette.press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return palette.finished; }));
    ASSERT_TRUE(palette.result);
    EXPECT_EQ(palette.result->id, QStringLiteral("chapter:9"));
}

TEST(DesktopCommandPaletteTest, SitsAtTheTopCentreWithRowsOfSixtyFour) {
    PaletteRun palette;
    QWidget *surface = palette.window.findChild<QWidget *>(QStringLiteral("desktop-command-palette"));
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->y(), 76);
    EXPECT_EQ(surface->width(), 580);
    EXPECT_EQ(surface->x(), (900 - 580) / 2);
    EXPECT_LE(surface->height(), 530);
    QListView *list = palette.body()->resultList();
    // The second row is measured, so a height that was right for the first row alone would not
    // pass.
    EXPECT_EQ(list->visualRect(list->model()->index(1, 0)).height(), DesktopCommandPaletteBody::rowHeight);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("The Salt Road"));

    // A narrow, short window keeps 24 pixels to the sides and the bottom.
    palette.window.resize(400, 300);
    QCoreApplication::processEvents();
    // The width is 400 less 24 on each side, 352. The top stays at 76, which leaves 300 - 76 - 24
    // = 200 pixels of height, or less if the body needs less.
    EXPECT_EQ(surface->geometry(), QRect(24, 76, 352, std::min(300 - 76 - 24, palette.body()->preferredHeight())));
}

// The view moves by the least that shows the whole row, and no value means that it stays where it
// is. That keeps the list still while the highlight moves among visible rows.
TEST(DesktopCommandPaletteTest, ScrollingBringsTheRowJustIntoView) {
    struct Row {
        const char *name;
        int target, offset, viewport, maxOffset;
        std::optional<int> next;
    };
    // Rows are 64 pixels high. Row 5 ends at 384, so a view of 300 moves to 84. Row 1 starts at
    // 64, above an offset of 200, so the view goes back to 64. Row 9 ends at 640 and would need
    // 340, but the extent stops at 200.
    const std::vector<Row> rows = {
        {"a visible row stays", 1, 0, 300, 400, std::nullopt},
        {"below: its bottom at the view's bottom", 5, 0, 300, 400, 6 * 64 - 300},
        {"above: its top at the view's top", 1, 200, 300, 400, 64},
        {"kept inside the scroll extent", 9, 0, 300, 200, 200},
        {"the first row scrolls to the top", 0, 30, 300, 400, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DesktopCommandPaletteBody::scrollOffsetFor(row.target, row.offset, row.viewport, row.maxOffset), row.next);
    }
}

} // namespace
