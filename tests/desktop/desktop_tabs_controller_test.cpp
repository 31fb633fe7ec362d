/*
 * Runs the tab strip's controller through tables of single operations and of restored snapshots,
 * comparing its whole state as lines of text. Each run first observes some locations to open tabs,
 * then starts counting change signals, performs one operation and checks result, state and count
 * together. The last test covers how work ids turn into locations and back, and which works may
 * have a tab.
 */
#include "app/desktop/desktop_tabs_controller.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

QString work(const QString &id) { return DesktopTabsController::workLocation(id); }

// "<id>|<title>|<location>" per tab, then "active=<id>".
QStringList describe(const DesktopTabsController &controller) {
    // Order counts: the lines follow the strip from left to right. A dash stands for no active
    // work, as when a page outside the works is showing.
    QStringList lines;
    for (const DesktopWorkTab &tab : controller.tabs()) lines << tab.workId + '|' + tab.title + '|' + tab.location;
    lines << QStringLiteral("active=") + controller.activeWorkId().value_or(QStringLiteral("-"));
    return lines;
}

// Closing a tab yields a location only when the user must be taken elsewhere; "none" marks the
// case where the current page stays.
QString text(const std::optional<QString> &value) { return value.value_or(QStringLiteral("none")); }

struct TabsCase {
    // Also becomes part of the test's name, so it must be unique within its table and made of
    // letters and digits.
    const char *name;
    QStringList opened; // locations observed before the operation
    // Results are turned into text so that operations with different return types fit one table;
    // those without a result give an empty string.
    std::function<QString(DesktopTabsController &)> operation;
    QString result;
    QStringList expected;
    // Signals from the operation alone; those sent while the tabs were being opened are not
    // counted.
    int notifications;
};

class TabsSequenceTest : public ::testing::TestWithParam<TabsCase> {};

TEST_P(TabsSequenceTest, Runs) {
    const TabsCase &c = GetParam();
    DesktopTabsController controller;
    // A refused location would leave the wrong starting state, so the run stops here.
    for (const QString &location : c.opened) ASSERT_TRUE(controller.observeLocation(location));
    int notifications = 0;
    // Connected only after the setup, which keeps the count to the operation under test.
    QObject::connect(&controller, &DesktopTabsController::changed, [&] { ++notifications; });
    EXPECT_EQ(c.operation(controller), c.result);
    EXPECT_EQ(describe(controller), c.expected);
    EXPECT_EQ(notifications, c.notifications);
}

// The work observed last is the active one, so this list starts with c active.
const QStringList abc = {"/library/work/a", "/library/work/b", "/library/work/c"};
// Observing b again activates its existing tab without adding another or moving it.
const QStringList abcActiveB = {"/library/work/a", "/library/work/b", "/library/work/c", "/library/work/b"};
// The location is captured by value because the table keeps the returned function and calls it
// long after this one has returned.
auto observe(const QString &location) {
    return [location](DesktopTabsController &c) { return c.observeLocation(location) ? "true" : "false"; };
}
// Passes on the location to show next: the right neighbour's, else the new last tab's, or /home
// when no tab remains.
auto closeTab(const QString &id) {
    return [id](DesktopTabsController &c) { return text(c.close(id)); };
}
// Positions count from zero, and with three tabs a target of 3 means the end: moving 0 to 3 turns
// a, b, c into b, c, a. Positions outside the strip change nothing.
auto reorderTabs(int from, int to) {
    return [from, to](DesktopTabsController &c) {
        c.reorder(from, to);
        return QString();
    };
}
auto setTitle(const QString &id, const QString &title) {
    return [id, title](DesktopTabsController &c) {
        c.setTitle(id, title);
        return QString();
    };
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TabsSequenceTest,
    ::testing::Values(
        TabsCase{"FourthWorkRefused", abc, observe("/library/work/d"), "false",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 0},
        TabsCase{"OpenWorkTakesTheNewLocation", abc, observe("/library/work/a/chapter/x?at=3"), "true",
                 {"a|作品|/library/work/a/chapter/x?at=3", "b|作品|/library/work/b", "c|作品|/library/work/c",
                  "active=a"},
                 1},
        TabsCase{"SameLocationChangesNothing", abc, observe("/library/work/c"), "true",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 0},
        TabsCase{"LeavingTheWorksDeactivates", {"/library/work/a"}, observe("/home"), "true",
                 {"a|作品|/library/work/a", "active=-"}, 1},
        TabsCase{"OutsideTheWorksTwice", {}, observe("/settings"), "true", {"active=-"}, 0},
        TabsCase{"CloseActiveMiddleActivatesRight", abcActiveB, closeTab("b"), "/library/work/c",
                 {"a|作品|/library/work/a", "c|作品|/library/work/c", "active=c"}, 1},
        TabsCase{"CloseActiveLastActivatesNewLast", abc, closeTab("c"), "/library/work/b",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "active=b"}, 1},
        TabsCase{"CloseOnlyTabGoesHome", {"/library/work/a?tab=plot"}, closeTab("a"), "/home", {"active=-"}, 1},
        TabsCase{"CloseInactiveTab", abc, closeTab("a"), "none",
                 {"b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 1},
        TabsCase{"CloseUnknownTab", abc, closeTab("z"), "none",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 0},
        TabsCase{"ReorderFirstToEnd", abc, reorderTabs(0, 3), "",
                 {"b|作品|/library/work/b", "c|作品|/library/work/c", "a|作品|/library/work/a", "active=c"}, 1},
        TabsCase{"ReorderLastToFront", abc, reorderTabs(2, 0), "",
                 {"c|作品|/library/work/c", "a|作品|/library/work/a", "b|作品|/library/work/b", "active=c"}, 1},
        TabsCase{"ReorderOntoItself", abc, reorderTabs(2, 2), "",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 0},
        TabsCase{"ReorderFromOutside", abc, reorderTabs(3, 0), "",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 0},
        TabsCase{"ReorderToOutside", abc, reorderTabs(0, 5), "",
                 {"a|作品|/library/work/a", "b|作品|/library/work/b", "c|作品|/library/work/c", "active=c"}, 0},
        TabsCase{"TitleIsTrimmed", {"/library/work/a"}, setTitle("a", "  长夜  "), "",
                 {"a|长夜|/library/work/a", "active=a"}, 1},
        TabsCase{"BlankTitleIgnored", {"/library/work/a"}, setTitle("a", " \u3000"), "",
                 {"a|作品|/library/work/a", "active=a"}, 0},
        TabsCase{"TitleOfClosedWorkIgnored", {"/library/work/a"}, setTitle("b", "B"), "",
                 {"a|作品|/library/work/a", "active=a"}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Takes its values unchanged, so the rows can hold the stray spaces and mismatched locations that
// restore has to tidy up.
DesktopWorkTab tab(const QString &id, const QString &title, const QString &location) { return {id, title, location}; }

struct RestoreCase {
    const char *name;
    QStringList opened;
    // The snapshot as it was saved; it may hold more tabs than the strip allows.
    QList<DesktopWorkTab> tabs;
    std::optional<QString> active;
    // When false the snapshot replaces the open tabs; when true the two are combined.
    bool merge;
    QStringList expected;
};

class TabsRestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(TabsRestoreTest, Runs) {
    const RestoreCase &c = GetParam();
    DesktopTabsController controller;
    // These locations only prepare the strip, and the signals they cause come before the counting
    // starts.
    for (const QString &location : c.opened) controller.observeLocation(location);
    int notifications = 0;
    QObject::connect(&controller, &DesktopTabsController::changed, [&] { ++notifications; });
    controller.restore(c.tabs, c.active, c.merge);
    EXPECT_EQ(describe(controller), c.expected);
    EXPECT_EQ(notifications, 1); // restore always tells its listeners
}

// The active work is secured first, then the snapshot's order, up to three tabs: with e active, a
// to e become e, a, b. In the tidying row " a " is trimmed, its location belongs to b and so
// becomes a's own page, the tab without an id is dropped, and the second a is ignored. When
// merging, an open tab keeps its location but takes the stored title in place of 作品, and open
// works missing from the snapshot follow it, so x is the one dropped when a, b and y fill the
// strip.
INSTANTIATE_TEST_SUITE_P(
    Restore, TabsRestoreTest,
    ::testing::Values(
        RestoreCase{"FiveTabsActiveFifthComesFirst",
                    {},
                    {tab("a", "A", work("a")), tab("b", "B", work("b")), tab("c", "C", work("c")),
                     tab("d", "D", work("d")), tab("e", "E", work("e") + "/chapter/9")},
                    "e",
                    false,
                    {"e|E|/library/work/e/chapter/9", "a|A|/library/work/a", "b|B|/library/work/b", "active=e"}},
        RestoreCase{"NormalisesEachTab",
                    {},
                    {tab(" a ", " ", " /library/work/b/chapter/x "), tab("", "Lost", work("x")),
                     tab("a", "Again", work("a")), tab("b", " B ", " /library/work/b?tab=plot ")},
                    "a",
                    false,
                    {"a|作品|/library/work/a", "b|B|/library/work/b?tab=plot", "active=a"}},
        RestoreCase{"ActiveWorkWithoutTab",
                    {},
                    {tab("a", "A", work("a"))},
                    "z",
                    false,
                    {"a|A|/library/work/a", "active=-"}},
        RestoreCase{"EmptySnapshotEmptiesTheStrip", {"/library/work/a"}, {}, std::nullopt, false, {"active=-"}},
        RestoreCase{"MergeKeepsCurrentPlacesAndRealTitles",
                    {"/library/work/x/chapter/1", "/library/work/a?tab=plot"},
                    {tab("a", "Stored A", work("a")), tab("b", "B", work("b"))},
                    "a",
                    true,
                    {"a|Stored A|/library/work/a?tab=plot", "b|B|/library/work/b", "x|作品|/library/work/x/chapter/1",
                     "active=a"}},
        RestoreCase{"MergeBeyondThreeKeepsActiveFirst",
                    {"/library/work/x", "/library/work/y"},
                    {tab("a", "A", work("a")), tab("b", "B", work("b"))},
                    "y",
                    true,
                    {"y|作品|/library/work/y", "a|A|/library/work/a", "b|B|/library/work/b", "active=y"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DesktopTabsControllerTest, LocationsOfWorksAndWhichWorksGetTabs) {
    // The id becomes a single path segment, so its own slash is encoded as %2F; left as it is, it
    // would split the id in two. The percent sign becomes %25 and 作 its three UTF-8 bytes.
    EXPECT_EQ(DesktopTabsController::workLocation("a b/c%作"), QStringLiteral("/library/work/a%20b%2Fc%25%E4%BD%9C"));
    // Reading the id back must undo the encoding exactly, even for "50%", where a bare percent
    // sign could be taken for the start of an escape.
    for (const QString id : {"w1", "a b/c", "50%", "长夜!(1)"}) {
        EXPECT_EQ(DesktopTabsController::workIdForLocation(DesktopTabsController::workLocation(id)), id);
    }
    EXPECT_FALSE(DesktopTabsController::workIdForLocation("/home").has_value());

    DesktopTabsController controller;
    controller.observeLocation("/library/work/a/chapter/c1");
    controller.observeLocation("/library/work/b");
    // An open work answers with the place last visited in it; a work without a tab gets its plain
    // location, as the next line shows.
    EXPECT_EQ(controller.locationFor("a"), QStringLiteral("/library/work/a/chapter/c1"));
    EXPECT_EQ(controller.locationFor("q r"), QStringLiteral("/library/work/q%20r"));
    // Two tabs are open, so there is still room for a work that has none.
    EXPECT_TRUE(controller.canOpenWork("z"));
    controller.observeLocation("/library/work/c");
    // With three tabs open, a can still be opened because it already has one, while z would need a
    // fourth.
    EXPECT_TRUE(controller.canOpenWork("a"));
    EXPECT_FALSE(controller.canOpenWork("z"));

    // The variants are copied from one plain work and differ from it in a single field, so each
    // refusal below has only one possible cause.
    PlumetWork active;
    active.id = "w";
    PlumetWork archived = active;
    archived.isArchived = true;
    PlumetWork trashed = active;
    trashed.trashedAt = 1700000000000;
    EXPECT_TRUE(desktopWorkCanOpenInTab(active));
    // A work that could not be found is passed as an empty optional and gets no tab.
    EXPECT_FALSE(desktopWorkCanOpenInTab(std::nullopt));
    EXPECT_FALSE(desktopWorkCanOpenInTab(archived));
    EXPECT_FALSE(desktopWorkCanOpenInTab(trashed));
}

} // namespace
