/*
 * Builds power ladders and faction graphs from nodes and edges held in memory, hands them to the
 * real widgets and reads back what those widgets show. Data enters through a params struct that
 * also carries the selected node's id and the callbacks. The tests then check order, texts,
 * colours and selection through the view's accessors, and the callbacks through simulated clicks.
 * Texts and colours depend on process-wide state, the current localization runtime and the theme
 * service, so a test installs a language before it creates a view and takes it out again at the
 * end.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "features/library/presentation/world_entry_form_sheet.h"
#include "features/library/presentation/design_faction_graph_view.h"
#include "features/library/presentation/design_graph_components.h"
#include "features/library/presentation/design_power_graph_view.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace design_graph_views_test {

// Puts English texts in force for as long as the object lives. Tests declare it as their first
// local: locals are destroyed in reverse order, so the views are gone before the runtime they take
// texts from.
struct EnglishTexts {
    EnglishTexts() {
        // Both waits finish before the runtime becomes the current one, so a view never asks a
        // runtime that is still loading.
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
    }
    // A destructor body runs before the members are destroyed, so the static pointer is cleared
    // while `runtime` still exists.
    ~EnglishTexts() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// The label is derived from the id, "r1" giving "L-r1", so expected titles and accessible names
// can be written down without a lookup. The order is what views sort by, not the position in the
// list.
StoryGraphNode node(const QString &id, const QString &type, qint64 order, const QString &payload = QStringLiteral("{}")) {
    StoryGraphNode n;
    n.id = id;
    n.graphId = QStringLiteral("g");
    n.nodeType = type;
    n.label = QStringLiteral("L-") + id;
    n.payloadJson = payload;
    n.sortOrder = order;
    return n;
}

// The id joins both ends, "r1" and "f2" giving "r1f2", which keeps the edges of one test distinct.
StoryGraphEdge contains(const QString &from, const QString &to) {
    StoryGraphEdge e;
    e.id = from + to;
    e.graphId = QStringLiteral("g");
    e.fromNodeId = from;
    e.toNodeId = to;
    e.edgeType = QStringLiteral("contains");
    return e;
}


TEST(DesignGraphViewsTest, StagesAreNumberedBySortOrderWithRailsBarsAndNames) {
    EnglishTexts texts;
    DesignPowerGraphViewParams p;
    // The value 45.8 shows that fractions are cut off rather than rounded, and six names exceed
    // the four that an item lists.
    const QString six = QStringLiteral("{\"powerValue\":45.8,\"characterNames\":[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\"]}");
    // The nodes arrive as c, a, b with sort orders 3, 1, 2, so the expected order a, b, c appears
    // only if the view sorts. The payload of b is not JSON and has to read as power 0 with no
    // characters instead of dropping the stage.
    p.bundle.nodes = {node(QStringLiteral("c"), QStringLiteral("power_stage"), 3, QStringLiteral("{\"powerValue\":0}")),
                      node(QStringLiteral("a"), QStringLiteral("power_stage"), 1, six),
                      node(QStringLiteral("b"), QStringLiteral("power_stage"), 2, QStringLiteral("not json {"))};
    p.selectedNodeId = QStringLiteral("b");
    QStringList tapped;
    QStringList deleted;
    // The callbacks hold references to the two lists, which are therefore declared before the view
    // and outlive it.
    p.onSelectNode = [&](const StoryGraphNode &n) { tapped << n.id; };
    p.onDeleteNode = [&](const StoryGraphNode &n) { deleted << n.id; };
    DesignPowerGraphView view(p);
    view.resize(600, 700);
    view.show();
    // Clicks need a window that is really on screen and laid out, hence the wait before any item
    // is used.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QList<DesignPowerTimelineItem *> items = view.items();
    ASSERT_EQ(items.size(), 3);
    ASSERT_NE(view.header(), nullptr);
    EXPECT_EQ(view.header()->badge()->text(), QStringLiteral("3"));
    // One row per stage in sorted order. The rail has no line above the first item and none below
    // the last. The bar is the truncated power over 100: 45.8 becomes 45 and then 0.45, not 0.458.
    const struct {
        QString id;
        bool above;
        bool below;
        double bar;
        QString power;
        QString characters;
        bool selected;
    } expected[] = {
        {QStringLiteral("a"), false, true, 0.45, QStringLiteral("Power 45"), QStringLiteral("A · B · C · D"), false},
        {QStringLiteral("b"), true, true, 0.0, QStringLiteral("Power 0"), QStringLiteral("No linked characters"), true},
        {QStringLiteral("c"), true, false, 0.0, QStringLiteral("Power 0"), QStringLiteral("No linked characters"), false},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->node().id, expected[i].id);
        EXPECT_EQ(items[i]->number(), i + 1);
        EXPECT_EQ(items[i]->hasLineAbove(), expected[i].above);
        EXPECT_EQ(items[i]->hasLineBelow(), expected[i].below);
        EXPECT_DOUBLE_EQ(items[i]->barFraction(), expected[i].bar);
        EXPECT_EQ(items[i]->powerText(), expected[i].power);
        EXPECT_EQ(items[i]->charactersText(), expected[i].characters);
        EXPECT_EQ(items[i]->isSelected(), expected[i].selected);
        // Menu buttons carry the node's label as their accessible name, which tells otherwise
        // identical buttons apart for a screen reader.
        EXPECT_EQ(items[i]->menuButton()->accessibleName(), items[i]->node().label);
    }
    QTest::mouseClick(items[2]->card(), Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{QStringLiteral("c")});
    // The action is found by its object name and triggered directly, so the menu is never opened.
    // Renaming the action makes `findChild` return null here.
    items[0]->menuButton()->actionsMenu()->findChild<QAction *>(QStringLiteral("delete"))->trigger();
    EXPECT_EQ(deleted, QStringList{QStringLiteral("a")});
    // `items` was fetched before this call and is still used after it, so changing the selection
    // must update the existing widgets and not rebuild them.
    view.setSelectedNodeId(QStringLiteral("c"));
    EXPECT_FALSE(items[1]->isSelected());
    EXPECT_TRUE(items[2]->isSelected());
}

TEST(DesignGraphViewsTest, FactionsAreGroupedByRegionAndUncontainedOnesStayHidden) {
    EnglishTexts texts;
    DesignFactionGraphViewParams p;
    // The regions are listed in reverse of their sort order. "loose" has the lowest order, 0, and
    // would come first if it were shown, while the payload of f1 is valid JSON but an array.
    p.bundle.nodes = {
        node(QStringLiteral("r2"), QStringLiteral("faction_region"), 2),
        node(QStringLiteral("r1"), QStringLiteral("faction_region"), 1),
        node(QStringLiteral("f2"), QStringLiteral("faction_faction"), 9,
             QStringLiteral("{\"alignment\":\"evil\",\"influence\":80.9,\"title\":\" Dark \",\"characterNames\":[\"X\",\"Y\"]}")),
        node(QStringLiteral("f1"), QStringLiteral("faction_faction"), 1, QStringLiteral("[1,2]")),
        node(QStringLiteral("f3"), QStringLiteral("faction_faction"), 3, QStringLiteral("{\"alignment\":\"righteous\"}")),
        node(QStringLiteral("loose"), QStringLiteral("faction_faction"), 0),
    };
    // Just the first two edges place a faction in a region. The others lead to a node that does
    // not exist, from a faction to a faction and from a region to a region, and must add nothing.
    // So f3 stays hidden although an edge points at it.
    p.bundle.edges = {contains(QStringLiteral("r1"), QStringLiteral("f2")), contains(QStringLiteral("r1"), QStringLiteral("f1")),
                      contains(QStringLiteral("r1"), QStringLiteral("missing")), contains(QStringLiteral("f1"), QStringLiteral("f3")),
                      contains(QStringLiteral("r2"), QStringLiteral("r1"))};
    p.selectedNodeId = QStringLiteral("f2");
    QStringList added;
    p.onAddFaction = [&](const StoryGraphNode &region) { added << region.id; };
    // An empty callback is enough: its presence makes the items offer a menu button, which is
    // checked further down.
    p.onEditNode = [](const StoryGraphNode &) {};
    DesignFactionGraphView view(p);
    view.resize(600, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const QHash<QString, QList<StoryGraphNode>> map = DesignFactionGraphView::_buildRegionFactionMap(p.bundle);
    // Regions without factions get no entry, so r2 is absent. With a single key the unspecified
    // order of a QHash cannot disturb the comparison.
    EXPECT_EQ(map.keys(), QStringList{QStringLiteral("r1")});
    ASSERT_EQ(view.regionHeaders().size(), 2);
    EXPECT_EQ(view.regionHeaders()[0]->title(), QStringLiteral("L-r1"));
    // The badge counts the factions found, 2 for r1, although three edges leave it.
    EXPECT_EQ(view.regionHeaders()[0]->badge()->text(), QStringLiteral("2"));
    EXPECT_EQ(view.regionHeaders()[1]->badge()->text(), QStringLiteral("0"));
    // The single card stands for r2, the region whose badge reads 0.
    ASSERT_EQ(view.emptyCards().size(), 1);
    EXPECT_EQ(view.emptyCards()[0]->title(), QStringLiteral("This region has no factions yet."));

    const QList<DesignFactionListItem *> items = view.factionItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->node().id, QStringLiteral("f1"));
    // A payload that is not an object reads as the defaults.
    EXPECT_EQ(items[0]->alignment(), FactionAlignment::neutral);
    EXPECT_EQ(items[0]->alignmentColor(), QColor(0x90, 0xA4, 0xAE));
    // Influence falls back to 50, not 0, when the payload gives none.
    EXPECT_EQ(items[0]->influence(), 50);
    EXPECT_TRUE(items[0]->description().isEmpty());
    EXPECT_EQ(items[0]->badges()[2].text, QStringLiteral("Influence 50"));

    DesignFactionListItem *evil = items[1];
    EXPECT_TRUE(evil->isSelected());
    // A selected item takes its border and background from the alignment colour, at 45 and 8
    // percent opacity.
    EXPECT_EQ(evil->borderColor(), AppColors::atAlpha(QColor(0xEF, 0x53, 0x50), 0.45));
    EXPECT_EQ(evil->backgroundColor(), AppColors::atAlpha(QColor(0xEF, 0x53, 0x50), 0.08));
    EXPECT_EQ(evil->badges()[0].color, QColor(0xEF, 0x53, 0x50));
    EXPECT_EQ(evil->badges()[0].text, appText(QStringLiteral("factionInspectorAlignmentEvil")));
    // Badges come in a fixed order: alignment, number of characters, influence. The checks go by
    // index, so reordering them breaks these lines.
    EXPECT_EQ(evil->badges()[1].text, QStringLiteral("2 characters"));
    EXPECT_EQ(evil->badges()[2].text, QStringLiteral("Influence 80"));
    // The description comes from the payload's title, " Dark ", with the surrounding spaces
    // removed.
    EXPECT_EQ(evil->description(), QStringLiteral("Dark"));
    // Painted badges are heard with their card.
    EXPECT_EQ(evil->accessibleDescription(), QStringLiteral("Dark, %1, 2 characters, Influence 80")
                                                 .arg(appText(QStringLiteral("factionInspectorAlignmentEvil"))));
    ASSERT_NE(evil->menuButton(), nullptr);
    EXPECT_EQ(evil->menuButton()->accessibleName(), QStringLiteral("L-f2"));
    // No selection is a state of its own: the border returns to the neutral outline on the same
    // item object.
    view.setSelectedNodeId(std::nullopt);
    EXPECT_EQ(evil->borderColor(), DesignGraphComponents::scheme().outlineVariant);
    for (const DesignFactionListItem *item : items) EXPECT_NE(item->node().id, QStringLiteral("loose"));

    // The search starts at the first header, so the button found belongs to r1 and the callback
    // must receive that region's node.
    auto *add = view.regionHeaders()[0]->findChild<QToolButton *>(QStringLiteral("design-faction-add"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(added, QStringList{QStringLiteral("r1")});
}

TEST(DesignGraphViewsTest, EmptyGraphsShowOneCard) {
    EnglishTexts texts;
    DesignPowerGraphViewParams power;
    // Default params hold no nodes, so the view builds no header and shows a card in its place.
    DesignPowerGraphView powerView(power);
    EXPECT_EQ(powerView.header(), nullptr);
    ASSERT_NE(powerView.emptyCard(), nullptr);
    EXPECT_EQ(powerView.emptyCard()->title(), QStringLiteral("No stages yet."));
    EXPECT_EQ(powerView.emptyCard()->body(), QStringLiteral("No additional note yet."));

    power.bundle.nodes = {node(QStringLiteral("s"), QStringLiteral("power_stage"), 1, QStringLiteral("{\"powerValue\":12}"))};
    // New params replace the content of the same view. The items are fetched again after the call,
    // since the empty view had none.
    powerView.setParams(power);
    ASSERT_EQ(powerView.items().size(), 1);
    EXPECT_EQ(powerView.items()[0]->powerText(), QStringLiteral("Power 12"));
    EXPECT_EQ(powerView.items()[0]->charactersText(), QStringLiteral("No linked characters"));
    // Without writing callbacks there is nothing to edit or delete.
    EXPECT_EQ(powerView.items()[0]->menuButton(), nullptr);

    DesignFactionGraphViewParams faction;
    // A faction without a region is not listed. With no region at all the card shows the general
    // title, and the text used for a single empty region moves into its body.
    faction.bundle.nodes = {node(QStringLiteral("f"), QStringLiteral("faction_faction"), 1)};
    DesignFactionGraphView factionView(faction);
    EXPECT_TRUE(factionView.factionItems().isEmpty());
    ASSERT_EQ(factionView.emptyCards().size(), 1);
    EXPECT_EQ(factionView.emptyCards()[0]->title(), QStringLiteral("No region or faction structure yet."));
    EXPECT_EQ(factionView.emptyCards()[0]->body(), QStringLiteral("This region has no factions yet."));
    EXPECT_EQ(DesignGraphComponents::alignmentLabel(FactionAlignment::righteous), QStringLiteral("Righteous"));
}

// The ladder, the factions and the faction form side by side in the light and the night theme,
// in English and Chinese; saved when INKVALE_SCREENSHOT_DIR is set. The rail's circles take the
// theme: filled with the accent when selected, the surface otherwise.
TEST(DesignGraphViewsTest, ViewsFollowTheThemeAndTheLanguage) {
    DesignPowerGraphViewParams power;
    power.bundle.nodes = {node(QStringLiteral("a"), QStringLiteral("power_stage"), 1,
                               QStringLiteral("{\"powerValue\":20,\"characterNames\":[\"林舟\",\"Ada\"]}")),
                          node(QStringLiteral("b"), QStringLiteral("power_stage"), 2, QStringLiteral("{\"powerValue\":65}"))};
    power.selectedNodeId = QStringLiteral("b");
    power.onEditNode = [](const StoryGraphNode &) {};
    DesignFactionGraphViewParams faction;
    faction.bundle.nodes = {node(QStringLiteral("r"), QStringLiteral("faction_region"), 1),
                            node(QStringLiteral("f1"), QStringLiteral("faction_faction"), 1,
                                 QStringLiteral("{\"alignment\":\"evil\",\"title\":\"北境第一剑宗\"}")),
                            node(QStringLiteral("f2"), QStringLiteral("faction_faction"), 2,
                                 QStringLiteral("{\"alignment\":\"righteous\",\"influence\":90}"))};
    faction.bundle.edges = {contains(QStringLiteral("r"), QStringLiteral("f1")), contains(QStringLiteral("r"), QStringLiteral("f2"))};
    faction.selectedNodeId = QStringLiteral("f1");
    faction.onAddFaction = [](const StoryGraphNode &) {};
    faction.onEditRegion = [](const StoryGraphNode &) {};
    // The variable reads as an empty string when unset, and then no picture is written.
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        // The preset is applied before any widget of this round is built, and without a background
        // image.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        // Read after the theme is applied, so these are the colours of the preset under test.
        const AppColorScheme scheme = DesignGraphComponents::scheme();
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            SCOPED_TRACE((preset + QLatin1Char(' ') + language).toStdString());
            // Each language gets its own runtime, declared before the window so that it outlives
            // the widgets built from it.
            LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
            blockingWait(runtime.initialize(language));
            blockingWait(runtime.setLocale(language));
            LocalizationRuntime::setCurrent(&runtime);
            // The override is set next to the runtime so that both name the same language while
            // the widgets are built.
            AppLanguage::setOverride(QLocale(language));
            // The window lives on the stack and owns what is added to its layout, so the widgets
            // made with `new` go away with it at the end of each round.
            QWidget window;
            auto *row = new QHBoxLayout(&window);
            auto *ladder = new DesignPowerGraphView(power);
            row->addWidget(ladder);
            row->addWidget(new DesignFactionGraphView(faction));
            WorldEntryFormParams form;
            form.category = WorldEntryCategory::faction;
            form.regionOptions = {{QStringLiteral("r"), QStringLiteral("North")}};
            row->addWidget(new WorldEntryFormSheet(form));
            window.resize(1380, 760);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            // Keeps the event loop running a little longer, so that pending layout and paint work
            // is done before the picture is taken.
            QTest::qWait(20);
            const QImage image = window.grab().toImage();
            if (!folder.isEmpty()) {
                // Preset and language make the name unique, for instance
                // world-views-night_voyage-zh.png, so the four rounds do not overwrite each other.
                image.save(QDir(folder).filePath(QStringLiteral("world-views-%1-%2.png").arg(preset, language)));
            }
            // Samples one pixel inside the rail's circle, 12 logical pixels from the left at half
            // the height. A grabbed image is in device pixels, so both coordinates are scaled: at
            // a ratio of 2 the column is 24.
            const auto circleColour = [&](DesignPowerTimelineItem *item) {
                const QImage shot = item->grab().toImage();
                return shot.pixelColor(int(12 * shot.devicePixelRatio()), int(item->height() / 2 * shot.devicePixelRatio())).rgb();
            };
            // The first stage is not selected and shows the surface colour. The second is
            // selected, and the check asks just that its circle differs from the surface.
            EXPECT_EQ(circleColour(ladder->items()[0]), scheme.surface.rgb());
            EXPECT_NE(circleColour(ladder->items()[1]), scheme.surface.rgb());
            // The runtime ends with this round, so the static pointer and the language override
            // are cleared before the next one.
            LocalizationRuntime::setCurrent(nullptr);
            AppLanguage::setOverride(std::nullopt);
        }
    }
    // The theme service is one shared instance, so the defaults are restored for the tests that
    // run later in this process.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace design_graph_views_test
