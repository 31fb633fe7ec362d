/*
 * Drives the world settings outline, its panel, reader and map workspace through GoogleTest cases,
 * from pure functions on node lists up to real mouse and key events. A small fixed world of
 * entries and "contains" edges feeds most cases, and tests refer to its nodes by list index, so
 * its order matters. Workspace tests go through a host window that turns its current fields into
 * parameters, opens the workspace, waits for the first canvas and records callbacks as strings. To
 * push a change, a test edits the host's world and hands over fresh parameters. Localization,
 * theme and animation settings are process-wide, so the locale helper and the theme tests put back
 * what they change.
 */
#include "app/app_appearance.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/library/presentation/world_map_node_card.h"
#include "features/library/presentation/world_outline_panel.h"
#include "features/library/presentation/world_outline_reader_sheet.h"
#include "features/library/presentation/world_settings_outline.h"
#include "features/library/presentation/world_settings_workspace.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_map_card.h"
#include "features/story/presentation/tree_outline_drawer.h"
#include "l10n/localization_runtime.h"
#include "story_test_support.h"
#include "shared_kit_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace inkvale;
using namespace inkvale::test;

namespace world_settings_workspace_test {

namespace Outline = WorldSettingsOutline;

// Runs six rounds of event processing with a short wait in each, because one handled event may
// queue another (a selection, then a rebuild, then a deferred deletion). Checks made straight
// after an action would still see the old widgets.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// Makes one locale current for as long as the object lives. It must outlive every widget that asks
// for texts, since it owns the runtime that the global pointer refers to.
struct Texts {
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    // The global pointer is cleared in the destructor body, which runs before the runtime member
    // is destroyed, so it never points at a dead runtime.
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    // Backed by in-memory preferences of its own, so setting the locale leaves no trace for the
    // next test.
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Builds a stored entry whose id is also its label, so expected titles equal ids. An empty
// category or content leaves its key out of the payload instead of writing an empty string, which
// is how the tests get entries with no text.
StoryGraphNode entry(const QString &id, const QString &category, qint64 order = 0, const QString &content = {}) {
    StoryGraphNode node;
    node.id = id;
    node.label = id;
    node.nodeType = QStringLiteral("world_rule");
    node.sortOrder = order;
    Json payload = Json::object();
    if (!category.isEmpty()) payload["category"] = json::string(category);
    if (!content.isEmpty()) payload["content"] = json::string(content);
    node.payloadJson = json::dump(payload);
    return node;
}

// Makes the edge that puts one node inside another. The id joins both ends, so north and guild
// give "north>guild", and crows can be held by two regions without the edge ids clashing.
StoryGraphEdge contains(const QString &from, const QString &to) {
    StoryGraphEdge edge;
    edge.id = from + QLatin1Char('>') + to;
    edge.fromNodeId = from;
    edge.toNodeId = to;
    edge.edgeType = QStringLiteral("contains");
    return edge;
}

// Lists direct children in outline order and does not descend, so comparing the result checks both
// membership and sorting on one level.
QStringList childIds(const WorldOutlineNode &node) {
    QStringList ids;
    for (const WorldOutlineNode &child : node.children) ids << child.id;
    return ids;
}

// Regions with organizations, one organization without a region and one held by a rule.
struct World {
    // Tests use these positions: 0 is law, 2 north, 5 crows and 6 drifters. Law stands before oath
    // but has the higher sort order, so an outline that kept list order would fail.
    QList<StoryGraphNode> nodes{
        entry(QStringLiteral("law"), QStringLiteral("rule"), 2, QStringLiteral("Magic costs blood.")),
        entry(QStringLiteral("oath"), QStringLiteral("rule"), 1),
        entry(QStringLiteral("north"), QStringLiteral("region"), 1, QStringLiteral("Cold hills.")),
        entry(QStringLiteral("south"), QStringLiteral("region"), 2),
        entry(QStringLiteral("guild"), QStringLiteral("faction"), 1),
        entry(QStringLiteral("crows"), QStringLiteral("faction"), 2),
        entry(QStringLiteral("drifters"), QStringLiteral("faction"), 3),
        entry(QStringLiteral("cult"), QStringLiteral("faction"), 4),
        entry(QStringLiteral("ranks"), QStringLiteral("growth"), 1),
        entry(QStringLiteral("blade"), QStringLiteral("item"), 1),
    };
    // Crows sits in both regions, cult is held by a rule and drifters by nothing, which gives the
    // three placements the outline must tell apart. The edge from law to cult must stay last,
    // because the signature test removes it with removeLast.
    QList<StoryGraphEdge> edges{
        contains(QStringLiteral("north"), QStringLiteral("guild")),
        contains(QStringLiteral("north"), QStringLiteral("crows")),
        contains(QStringLiteral("south"), QStringLiteral("crows")),
        contains(QStringLiteral("law"), QStringLiteral("cult")),
    };
};

// Builds one outline from the fixed world plus three awkward nodes and checks categories, order,
// region membership and counts against it, then repeats the basics on empty input.
TEST(WorldSettingsOutlineTest, GroupsCountsAndPlacesOrganizations) {
    Texts texts(QStringLiteral("en"));
    const World world;
    // A node of another type than world_rule. It must appear in no category and add nothing to the
    // total.
    StoryGraphNode other;
    other.id = QStringLiteral("beat");
    other.nodeType = QStringLiteral("beat");
    StoryGraphNode strange = entry(QStringLiteral("odd"), QStringLiteral("dragons"), 9);
    StoryGraphNode broken = entry(QStringLiteral("broken"), QString(), 8);
    // The payload is not valid JSON, so category and content cannot be read. The entry still has
    // to show up as a rule with empty content rather than vanish.
    broken.payloadJson = QStringLiteral("[not json");
    QList<StoryGraphNode> nodes = world.nodes;
    nodes << other << strange << broken;

    const WorldOutlineNode root = Outline::_buildOutline(nodes, world.edges);
    EXPECT_EQ(root.id, QStringLiteral("world-root"));
    // The five categories come in a fixed order. Organizations have no category of their own here,
    // since they are placed below regions.
    EXPECT_EQ(childIds(root), (QStringList{"world-category-rule", "world-category-region", "world-category-item",
                                           "world-category-technique", "world-category-growth"}));
    // Sorted by order; unknown categories and unreadable payloads read as rules.
    EXPECT_EQ(childIds(root.children[0]), (QStringList{"oath", "law", "broken", "odd"}));
    // Orders 1, 2, 8 and 9 put broken before odd, although odd was appended first.
    EXPECT_EQ(Outline::_entryContent(broken), QString());
    EXPECT_EQ(Outline::_entryContent(world.nodes[0]), QStringLiteral("Magic costs blood."));

    // Children are read by position: 0 is north, 1 south and 2 the group for organizations that no
    // edge holds. That group comes after the real regions.
    const WorldOutlineNode &regions = root.children[1];
    EXPECT_EQ(childIds(regions), (QStringList{"north", "south", "world-region-unassigned"}));
    EXPECT_EQ(childIds(regions.children[0]), (QStringList{"guild", "crows"}));
    EXPECT_EQ(childIds(regions.children[1]), (QStringList{"crows"}));
    const WorldOutlineNode &group = regions.children[2];
    EXPECT_TRUE(group.isUnassignedGroup);
    // The group is made by the outline and has no stored entry behind it, so code that handles
    // outline nodes must allow for an empty node.
    EXPECT_FALSE(group.node);
    EXPECT_EQ(group.title, QStringLiteral("Unassigned"));
    EXPECT_EQ(childIds(group), (QStringList{"drifters"}));
    EXPECT_FALSE(regions.children[0].isUnassignedGroup);
    // The organization a rule holds shows nowhere but counts; the one in two regions counts twice.
    EXPECT_EQ(Outline::_findNode(root, QStringLiteral("cult")), nullptr);
    // Seven is law, oath, north, south, guild, drifters and cult; two is crows, once for each
    // region; the ones are ranks, blade, odd and broken. The total is 13, and the beat node is
    // left out.
    EXPECT_EQ(Outline::_totalEntryCount(nodes, world.edges), 7 + 2 + 1 + 1 + 1 + 1);

    // With no input the categories are still there, so an entry can be added to a new world. The
    // region category is empty too, as the unassigned group appears only when there is something
    // to put in it.
    const WorldOutlineNode empty = Outline::_buildOutline({}, {});
    EXPECT_EQ(empty.children.size(), 5);
    for (const WorldOutlineNode &category : empty.children) EXPECT_TRUE(category.children.isEmpty());
    EXPECT_EQ(Outline::_totalEntryCount({}, {}), 0);

    // Crows has two regions and gets north, which comes first both in the edges and in sort order.
    // Drifters has no holding edge and gets no parent.
    EXPECT_EQ(Outline::_regionParentOf(world.nodes[5], world.nodes, world.edges)->id, QStringLiteral("north"));
    EXPECT_FALSE(Outline::_regionParentOf(world.nodes[6], world.nodes, world.edges));
}

// The outline scans payloads without building a document; whatever their shape it reads the
// category and text the document does.
TEST(WorldSettingsOutlineTest, PayloadsOfEveryShapeReadAsTheDocumentReadsThem) {
    Texts texts(QStringLiteral("en"));
    // Six hundred arrays inside one another, deeper than the payload reader accepts, as the check
    // on n10 at the end of this test shows.
    const QString deep = QString(600, QLatin1Char('[')) + QString(600, QLatin1Char(']'));
    // The position in this list becomes the node id, so the first payload is n0 and the last n12.
    // The pinned checks below name n0, n3, n5 and n10, so new shapes belong at the end.
    const QStringList payloads{
        R"({"category":"item","content":"  Sharp. "})",
        R"({"category":"item","content":null,"summary":"From the summary"})",
        R"({"content":42,"summary":"unused"})",
        R"({"content":{"a":[1,2]},"category":"region"})",
        R"({"content":["x"],"category":7})",
        R"({"category":"region","category":"item","content":"first","content":"last"})",
        R"({"content":"kept","content":{"b":true}})",
        R"({"meta":{"category":"item","content":"inner"},"summary":"outer"})",
        R"(["category","item"])",
        R"({"category":"growth","content":"x"} trailing)",
        QStringLiteral(R"({"category":"technique","content":%1})").arg(deep),
        R"({"category":"technique","content":"\u6c34 \ud83c\udf0a"})",
        R"({"content":true,"category":"faction"})",
    };
    QList<StoryGraphNode> nodes;
    for (int i = 0; i < payloads.size(); ++i) {
        // The index also serves as sort order. The category is left empty because the whole
        // payload is replaced on the next line.
        StoryGraphNode node = entry(QStringLiteral("n%1").arg(i), QString(), i);
        node.payloadJson = payloads[i];
        nodes << node;
    }
    const WorldOutlineNode root = Outline::_buildOutline(nodes, {});
    for (const StoryGraphNode &node : nodes) {
        // Cut to 80 characters, since the deeply nested payload alone would fill the failure
        // message with more than a thousand brackets.
        SCOPED_TRACE(node.payloadJson.left(80).toStdString());
        const WorldEntryCategory category = Outline::_categoryOf(node);
        // The last payload is an organization without any edge. It can be found only because the
        // outline puts it in the unassigned group.
        const WorldOutlineNode *found = Outline::_findNode(root, node.id);
        // A missing node has to end the test here, because the next checks dereference the
        // pointer.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->category, category);
        EXPECT_EQ(found->content, Outline::_entryContent(node));
    }
    // The loop above compares two readers with each other, so both could be wrong in the same way.
    // These fixed values pin the result: text is trimmed, the last of two equal keys wins, and an
    // object is shown as compact JSON.
    EXPECT_EQ(Outline::_findNode(root, QStringLiteral("n0"))->content, QStringLiteral("Sharp."));
    EXPECT_EQ(Outline::_findNode(root, QStringLiteral("n5"))->content, QStringLiteral("last"));
    EXPECT_EQ(Outline::_findNode(root, QStringLiteral("n5"))->category, WorldEntryCategory::item);
    EXPECT_EQ(Outline::_findNode(root, QStringLiteral("n3"))->content, QStringLiteral(R"({"a":[1,2]})"));
    // The text does say "technique", but the nesting makes the payload unreadable as a whole, so
    // the scan must also fall back to rule instead of using the category it passed on the way.
    EXPECT_EQ(Outline::_findNode(root, QStringLiteral("n10"))->category, WorldEntryCategory::rule);
}

// Runs four count labels through 0, 1 and 2 in both languages. English changes its noun for
// exactly 1, so 0 takes the plural; Chinese keeps one form throughout.
TEST(WorldSettingsOutlineTest, CountsAreSingularOnlyForOneInEnglish) {
    // One count stands for both categories and entries, so each row shows the two nouns changing
    // together.
    const struct {
        const char *locale;
        int count;
        const char *entries;
        const char *inlineSummary;
        const char *sentence;
        const char *organizations;
    } cases[] = {
        {"en", 0, "0 entries", "0 categories · 0 entries", "0 categories, 0 entries.", "0 organizations"},
        {"en", 1, "1 entry", "1 category · 1 entry", "1 category, 1 entry.", "1 organization"},
        {"en", 2, "2 entries", "2 categories · 2 entries", "2 categories, 2 entries.", "2 organizations"},
        {"zh", 0, "0 条设定", "0 个分类 · 0 条设定", "共 0 个分类、0 条设定。", "含 0 个组织与门派"},
        {"zh", 1, "1 条设定", "1 个分类 · 1 条设定", "共 1 个分类、1 条设定。", "含 1 个组织与门派"},
        {"zh", 2, "2 条设定", "2 个分类 · 2 条设定", "共 2 个分类、2 条设定。", "含 2 个组织与门派"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        // Built anew for each row, so the locale is switched, used and cleared before the next row
        // starts.
        Texts texts(QString::fromLatin1(c.locale));
        // The expected texts hold a middle dot and Chinese characters, so they are decoded as
        // UTF-8; the plain ASCII locale name above does not need it.
        EXPECT_EQ(worldEntryCountLabel(c.count), QString::fromUtf8(c.entries));
        EXPECT_EQ(worldSummaryInline(c.count, c.count), QString::fromUtf8(c.inlineSummary));
        EXPECT_EQ(worldSummarySentence(c.count, c.count), QString::fromUtf8(c.sentence));
        EXPECT_EQ(worldOrganizationBadgeLabel(c.count), QString::fromUtf8(c.organizations));
    }
}

// The signature tells whether the tree must be laid out again. Payloads stay out of it, while sort
// orders and "contains" edges go in, so each change below is made alone and compared with the same
// base.
TEST(WorldSettingsOutlineTest, SignatureFollowsLayoutNotText) {
    const World world;
    const QString base = Outline::nodeSignature(world.nodes, world.edges);
    QList<StoryGraphNode> retexted = world.nodes;
    // The new payload changes the category as well as the text, and the signature must still be
    // equal: nothing in it comes from the payload.
    retexted[0].payloadJson = QStringLiteral("{\"category\":\"item\",\"content\":\"changed\"}");
    EXPECT_EQ(Outline::nodeSignature(retexted, world.edges), base);
    QList<StoryGraphNode> reordered = world.nodes;
    // Law goes from order 2 to 7. It already came after oath, so the visible order does not
    // change, yet the signature has to.
    reordered[0].sortOrder = 7;
    EXPECT_NE(Outline::nodeSignature(reordered, world.edges), base);
    QList<StoryGraphEdge> moved = world.edges;
    // This drops the edge from law to cult. Cult is not shown in the outline either way, but the
    // edge still counts.
    moved.removeLast();
    EXPECT_NE(Outline::nodeSignature(world.nodes, moved), base);
    // An edge of another type, between ids that are not even in the node list, must leave the
    // signature alone.
    StoryGraphEdge other = contains(QStringLiteral("a"), QStringLiteral("b"));
    other.edgeType = QStringLiteral("relates");
    QList<StoryGraphEdge> unrelated = world.edges;
    unrelated << other;
    EXPECT_EQ(Outline::nodeSignature(world.nodes, unrelated), base);
}

// Preferences store whose every access fails, as a damaged or locked file would.
class FailingPreferences final : public AppPreferences {
public:
    std::optional<QVariant> value(const QString &) const override { throw std::runtime_error("locked"); }
    void setValue(const QString &, const QVariant &) override { throw std::runtime_error("locked"); }
    void remove(const QString &) override { throw std::runtime_error("locked"); }
    // The one member that does not throw: it reports an empty store.
    QStringList keys() const override { return {}; }
};

// Covers the preferences value itself, then loading from good and bad stores, then what a save
// writes and removes, and last a store that throws on reading and writing.
TEST(WorldSettingsViewPreferencesTest, StoreReadsToleratesAndCleansUp) {
    using Store = WorldSettingsViewPreferencesStore;
    const WorldSettingsViewPreferences defaults;
    // An orientation nobody has chosen is spelled "null" in the signature, which keeps it apart
    // from each named orientation.
    EXPECT_EQ(defaults.layoutSignature(), QStringLiteral("null:curve:false"));
    const WorldSettingsViewPreferences chosen = defaults.copyWith({TreeOrientation::leftRight, {}, {}});
    // An empty field in copyWith means "keep what is there", so the second copy still has
    // leftRight. It also means copyWith cannot take a chosen orientation back to unset; the save
    // below builds its value directly for that.
    EXPECT_EQ(chosen.copyWith({{}, TreeEdgeStyle::dashed, true}).orientation, TreeOrientation::leftRight);

    // In the "wrong type" row the orientation is a valid name, yet the expected result is the
    // plain defaults. One value of the wrong type makes the whole load fall back, not just its own
    // field.
    const struct {
        const char *name;
        QHash<QString, QVariant> stored;
        WorldSettingsViewPreferences expected;
    } cases[] = {
        {"nothing", {}, defaults},
        {"unknown names", {{Store::orientationKey, "sideways"}, {Store::edgeStyleKey, "zigzag"}}, defaults},
        {"wrong type", {{Store::orientationKey, "topBottom"}, {Store::showSummaryKey, "yes"}}, defaults},
        {"chosen",
         {{Store::orientationKey, "topBottom"}, {Store::edgeStyleKey, "orthogonal"}, {Store::showSummaryKey, true}},
         {TreeOrientation::topBottom, TreeEdgeStyle::orthogonal, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh store, so keys from an earlier row cannot leak into one that
        // expects defaults.
        auto preferences = std::make_shared<MemoryAppPreferences>();
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it) preferences->setValue(it.key(), it.value());
        EXPECT_EQ(blockingWait(Store(preferences).load()), c.expected);
    }

    // The store starts with an orientation and the retired key, so the checks can tell a removal
    // from a key that was never written.
    auto preferences = std::make_shared<MemoryAppPreferences>();
    preferences->setValue(Store::orientationKey, QStringLiteral("leftRight"));
    preferences->setValue(Store::retiredShowEntriesKey, true);
    // Saving without an orientation removes the stored one, so a later load sees it as not chosen.
    // The retired key goes in the same save, and the edge style is written by name, not by number.
    blockingWait(Store(preferences).save({std::nullopt, TreeEdgeStyle::dashed, true}));
    EXPECT_FALSE(preferences->value(Store::orientationKey));
    EXPECT_FALSE(preferences->value(Store::retiredShowEntriesKey));
    EXPECT_EQ(preferences->value(Store::edgeStyleKey), QVariant(QStringLiteral("dashed")));
    EXPECT_EQ(preferences->value(Store::showSummaryKey), QVariant(true));

    // Display preferences are not worth an error: a failed load gives the defaults and a failed
    // save is swallowed, so callers need no handling of their own.
    const Store failing(std::make_shared<FailingPreferences>());
    EXPECT_EQ(blockingWait(failing.load()), defaults);
    EXPECT_NO_THROW(blockingWait(failing.save(chosen)));
}

// Heights grow by 32 pixels for each step of text scale above 1 and stop growing at scale 4. An
// entry row is 48 at scale 1, 80 at 2 (48 + 32) and 144 at 4 (48 + 96); below 1 it stays at 48.
TEST(WorldOutlinePanelTest, RowSizesFollowTextScaleAndPanelWidth) {
    const struct {
        double scale;
        int root, category, entry;
    } heights[] = {{1.0, 60, 56, 48}, {0.8, 60, 56, 48}, {2.0, 92, 88, 80}, {4.0, 156, 152, 144}, {6.0, 156, 152, 144}};
    for (const auto &h : heights) {
        SCOPED_TRACE(h.scale);
        EXPECT_EQ(WorldOutlinePanel::rowHeightFor(WorldNodeLevel::root, h.scale), h.root);
        EXPECT_EQ(WorldOutlinePanel::rowHeightFor(WorldNodeLevel::category, h.scale), h.category);
        EXPECT_EQ(WorldOutlinePanel::rowHeightFor(WorldNodeLevel::entry, h.scale), h.entry);
    }
    // Row width follows the panel between a floor of 180 and a ceiling of 420. The docked panel is
    // 300 wide and leaves its rows 278.
    EXPECT_EQ(WorldOutlinePanel::rowWidthFor(150), 180);
    EXPECT_EQ(WorldOutlinePanel::rowWidthFor(300), 278);
    EXPECT_EQ(WorldOutlinePanel::rowWidthFor(500), 420);
}

// Opens the reader on the root, an entry with text, one without, a category and the unassigned
// group, and compares breadcrumb, chips, card text and highlight for each.
TEST(WorldOutlineReaderTest, EachKindOfNodeReadsItsOwnWay) {
    Texts texts(QStringLiteral("en"));
    const World world;
    // An item without content, to reach the prompt for an empty entry. It also brings the item
    // count in the root's text to two.
    StoryGraphNode blank = entry(QStringLiteral("blank"), QStringLiteral("item"), 2);
    QList<StoryGraphNode> nodes = world.nodes;
    nodes << blank;
    const WorldOutlineNode root = Outline::_buildOutline(nodes, world.edges);
    // The node pointer is dereferenced unchecked, so the id must exist in the tree. Both the node
    // and its path come from the same root.
    const auto read = [&](const QString &id) {
        const WorldOutlineNode *node = Outline::_findNode(root, id);
        return std::make_unique<WorldOutlineReaderSheet>(*node, Outline::_pathWithin(root, id));
    };

    // The root's text adds up 2 rules, 3 region rows (north, south and the unassigned group), 2
    // items, 0 techniques and 1 progression entry, which makes 8. The total entry count for the
    // same nodes would be 12, as it also looks at the organizations themselves.
    auto rootReader = read(QStringLiteral("world-root"));
    EXPECT_TRUE(rootReader->breadcrumb().isEmpty());
    EXPECT_EQ(rootReader->chips(), QStringList{"World"});
    EXPECT_FALSE(rootReader->cardHighlighted());
    // Direct children only: organizations are not counted, the unassigned group counts as one.
    EXPECT_EQ(rootReader->cardText(), QStringLiteral("5 categories, 8 entries.\n\nRules · 2\nRegions · 3\nItems · 2\n"
                                                     "Techniques · 0\nProgression · 1"));

    auto region = read(QStringLiteral("north"));
    // The path runs from the root down to the node itself, so an entry's own title ends its
    // breadcrumb.
    EXPECT_EQ(region->breadcrumb(), (QStringList{"World settings", "Regions", "north"}));
    EXPECT_EQ(region->chips(), (QStringList{"Entry", "Regions"}));
    EXPECT_TRUE(region->cardHighlighted());
    EXPECT_EQ(region->cardText(), QStringLiteral("Cold hills."));

    // An entry without text keeps the highlighted card and shows a prompt in it, whereas an empty
    // category shows its notice on a plain card.
    auto empty = read(QStringLiteral("blank"));
    EXPECT_TRUE(empty->cardHighlighted());
    EXPECT_EQ(empty->cardText(), QStringLiteral("This entry has no content yet. Tap Edit to add it."));

    auto techniques = read(QStringLiteral("world-category-technique"));
    EXPECT_EQ(techniques->chips(), (QStringList{"Category", "Techniques", "0 entries"}));
    EXPECT_FALSE(techniques->cardHighlighted());
    EXPECT_EQ(techniques->cardText(), QStringLiteral("No entries yet"));

    auto group = read(QStringLiteral("world-region-unassigned"));
    // The group has no category chip and no count, only the entry chip, and its text explains why
    // the organizations are there.
    EXPECT_EQ(group->chips(), QStringList{"Entry"});
    EXPECT_EQ(group->cardText(), QStringLiteral("These organizations have no region yet. Edit one to assign a region."));

    // Markup in data is shown as written.
    StoryGraphNode markup = entry(QStringLiteral("m"), QStringLiteral("rule"), 1, QStringLiteral("<b>bold</b>"));
    const WorldOutlineNode markupRoot = Outline::_buildOutline({markup}, {});
    // The path is empty here because only the card text is checked.
    WorldOutlineReaderSheet plain(*Outline::_findNode(markupRoot, QStringLiteral("m")), {});
    EXPECT_EQ(plain.cardText(), QStringLiteral("<b>bold</b>"));
}

// The workspace in a window, as the graph page hosts it, over preferences of its own.
struct Host {
    // First in the struct and so destroyed last: the texts stay available while the window takes
    // down the workspace and its widgets.
    Texts texts;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::shared_ptr<const WorldSettingsViewPreferencesStore> store =
        std::make_shared<WorldSettingsViewPreferencesStore>(preferences);
    // Declared before the window, so it still exists when the window destroys the workspace, which
    // then detaches itself from the controller.
    WorldWorkspaceController controller;
    QWidget window;
    // Turns null by itself when a test deletes the workspace, or when the window deletes it as its
    // child.
    QPointer<WorldSettingsWorkspace> workspace;
    World world;
    QStringList selected;
    QStringList calls;
    QList<std::pair<QString, int>> reorders;
    QStringList readers;
    // Both flags are read when params() runs, so a test must set them before open() or call
    // setParams again afterwards.
    bool bindOperations = true;
    bool readOnly = false;

    // Shows an empty window of the given width first and waits until it is exposed, because the
    // workspace needs a real size for its first fit.
    explicit Host(int width = 1100, const QString &locale = QStringLiteral("en")) : texts(locale) {
        // With animations off, a zoom or fit reaches its end value at once and tests can compare
        // transforms directly. The flag is static, so it holds for every canvas in the process.
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        // Without margins the workspace is exactly as wide as the window, which the 720 and 719
        // pixel cases rely on.
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Takes a snapshot of the current fields. A test changes the world or a flag and passes the
    // result of a new call to setParams, just as a page would after its data changed.
    WorldSettingsWorkspaceParams params() {
        WorldSettingsWorkspaceParams p;
        p.nodes = world.nodes;
        p.edges = world.edges;
        p.controller = &controller;
        p.preferencesStore = store;
        p.readOnly = readOnly;
        p.onSelectNode = [this](const StoryGraphNode &node) { selected << node.id; };
        // When this is off, the four callbacks stay empty, which is how the workspace learns that
        // it may not offer editing. Selection is reported in either case.
        if (bindOperations) {
            p.onEditNode = [this](const StoryGraphNode &node) { calls << "edit:" + node.id; };
            p.onDeleteNode = [this](const StoryGraphNode &node) { calls << "delete:" + node.id; };
            // Recorded as "add:faction:north" with a parent and "add:item:-" without one, so one
            // string comparison checks both category and parent.
            p.onAddEntry = [this](WorldEntryCategory category, const std::optional<StoryGraphNode> &parent) {
                calls << "add:" + category.name() + ":" + (parent ? parent->id : QStringLiteral("-"));
            };
            p.onReorderEntry = [this](const StoryGraphNode &node, int index) { reorders.append({node.id, index}); };
        }
        return p;
    }

    // Creates the workspace under the window and returns once its first canvas is visible. The
    // window owns it, so tests need not delete it.
    WorldSettingsWorkspace *open() {
        workspace = new WorldSettingsWorkspace(params(), &window);
        // Replaces the reader sheet with one that notes the id and finishes at once, so a test can
        // go on without a dialog to close.
        workspace->readerOpener = [this](QWidget *, WorldOutlineNode node, WorldOutlineNode) -> QCoro::Task<> {
            readers << node.id;
            co_return;
        };
        window.layout()->addWidget(workspace);
        // The first canvas comes some time after construction. The generation is tested first, and
        // canvas() is not touched until it is above 0.
        EXPECT_TRUE(waitUntil([this] { return workspace->canvasGeneration() > 0 && workspace->canvas()->isVisible(); }));
        drain();
        return workspace;
    }

    TreeGraphView *canvas() const { return workspace->canvas(); }
    // Gives the card's top left corner in viewport pixels, so it changes with scrolling and zoom
    // as well as with layout. The id must have a card; folded nodes have none.
    QPointF screenOf(const QString &id) const {
        return canvas()->viewportTransform().map(canvas()->card(id)->sceneBoundingRect().topLeft());
    }
    // Sends a real click to the middle of the card through the viewport, so hit testing is part of
    // the test. The first click on a card selects it and the next one opens its reader.
    void click(const QString &id) {
        QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, {}, canvas()->viewportTransform()
                                                                        .map(canvas()->card(id)->sceneBoundingRect().center())
                                                                        .toPoint());
        drain();
    }
    // Gives the buttons' object names. The list is empty both for a toolbar without buttons and
    // for no toolbar at all, so tests that care about the difference also check nodeToolbar().
    QStringList toolbarKeys() const {
        QStringList keys;
        if (!workspace->nodeToolbar()) return keys;
        for (auto *button : workspace->nodeToolbar()->findChildren<QToolButton *>()) keys << button->objectName();
        return keys;
    }
    // Lists the nodes that have a card on the map now; nodes below a folded one are missing.
    QStringList cardIds() const {
        QStringList ids;
        for (TreeCardItem *card : canvas()->cardList()) ids << card->nodeId();
        return ids;
    }
};

// Opens an empty world and checks everything that has to be there from the start, then that the
// controller copes with the workspace going away.
TEST(WorldSettingsWorkspaceTest, StartsWithTheTreeThePanelAndAFit) {
    Host host;
    host.world.nodes.clear();
    host.world.edges.clear();
    WorldSettingsWorkspace *ws = host.open();
    // The workspace registers itself with the controller, which is how the page's buttons reach
    // it.
    EXPECT_EQ(host.controller.state(), ws);
    EXPECT_EQ(ws->canvas()->objectName(), QStringLiteral("world-settings-canvas-") + QString::number(ws->canvasGeneration()));
    // The root and the five categories get cards even though the world has no entries.
    EXPECT_EQ(host.cardIds().size(), 6);
    EXPECT_TRUE(ws->emptyHint()->isVisible());
    EXPECT_EQ(ws->emptyHint()->text(), QStringLiteral("No entries yet. Select a category node to add one."));
    auto *panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(ws->outlineSidePanel()->width(), 300);
    ASSERT_TRUE(panel->row(QStringLiteral("world-root")));
    EXPECT_EQ(panel->rows().first(), panel->row(QStringLiteral("world-root")));
    EXPECT_EQ(panel->row(QStringLiteral("world-root"))->secondLine(), QStringLiteral("5 categories · 0 entries"));
    EXPECT_EQ(ws->findChild<QWidget *>(QStringLiteral("world-canvas-controls"))->isVisible(), true);
    // The start fit put the tree on screen.
    EXPECT_NE(ws->canvas()->transformation()->value(), QTransform());

    // Deleting the workspace clears the controller's state. The two calls after it must then do
    // nothing, as a button may still be pressed while no workspace exists.
    delete ws;
    EXPECT_EQ(host.controller.state(), nullptr);
    host.controller.showOutline();
    host.controller.showDisplaySettings();
}

// Checks both sides of the width limit: at 720 the outline is docked beside the canvas, and one
// pixel less turns it into a drawer.
TEST(WorldSettingsWorkspaceTest, OutlineToggleNeedsAWideWindowElseOpensTheDrawer) {
    for (const int width : {720, 719}) {
        SCOPED_TRACE(width);
        Host host(width);
        WorldSettingsWorkspace *ws = host.open();
        // Generation and transform are noted before any toggle and compared at the end, since
        // showing or hiding the outline must neither lay the map out again nor move it.
        const int generation = ws->canvasGeneration();
        const QTransform transform = ws->canvas()->transformation()->value();
        QWidget *divider = ws->outlinePanelDivider();
        if (width == 720) {
            ASSERT_TRUE(ws->outlinePanel());
            // The 1-pixel line sits between the 300-pixel panel and the canvas.
            EXPECT_TRUE(divider->isVisible());
            EXPECT_EQ(divider->geometry(), QRect(300, 0, 1, ws->height()));
            EXPECT_EQ(ws->canvasArea()->x(), 301);
            const int canvasWidth = ws->canvasArea()->width();
            host.controller.showOutline();
            drain();
            EXPECT_FALSE(ws->outlinePanel());
            EXPECT_FALSE(divider->isVisible());
            // Hiding the panel gives the canvas 301 pixels: 300 from the panel and 1 from the
            // divider.
            EXPECT_EQ(ws->canvasArea()->width(), canvasWidth + 301);
            host.controller.showOutline();
            drain();
            EXPECT_TRUE(ws->outlinePanel());
            EXPECT_TRUE(divider->isVisible());
        } else {
            EXPECT_FALSE(ws->outlinePanel());
            EXPECT_FALSE(divider->isVisible());
            host.controller.showOutline();
            drain();
            auto *drawer = host.window.findChild<TreeOutlineDrawer *>();
            ASSERT_TRUE(drawer);
            EXPECT_EQ(drawer->accessibleName(), QStringLiteral("Outline"));
            EXPECT_TRUE(drawer->findChild<WorldOutlinePanel *>());
            // The drawer slides in, so the click on the barrier waits until the slide is over and
            // the panel has reached its place.
            QTest::qWait(TreeOutlineDrawer::slideMilliseconds + 50);
            // A tap on the barrier, right of the panel, closes it.
            QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(drawer->width() - 10, drawer->height() / 2));
            EXPECT_TRUE(waitUntil([&] { return !host.window.findChild<TreeOutlineDrawer *>(); }));
        }
        // Holds for both widths, although the docked case changed the canvas width twice.
        EXPECT_EQ(ws->canvasGeneration(), generation);
        EXPECT_EQ(ws->canvas()->transformation()->value(), transform);
    }
}

// Follows selection, reading and folding from the panel to the map, then checks when the panel
// keeps its widgets and when it is built anew.
TEST(WorldSettingsWorkspaceTest, PanelRowsSelectReadAndFoldWithTheMap) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    auto *panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel);
    WorldOutlineRow *rootRow = panel->row(QStringLiteral("world-root"));
    ASSERT_TRUE(rootRow);
    // Row names put "world-outline-" in place of the leading "world-" of the node id; the tests
    // find rows by node id instead.
    EXPECT_EQ(rootRow->objectName(), QStringLiteral("world-outline-root"));
    EXPECT_EQ(panel->row(QStringLiteral("world-category-region"))->objectName(),
              QStringLiteral("world-outline-category-region"));
    EXPECT_EQ(panel->row(QStringLiteral("north"))->secondLine(), QStringLiteral("Cold hills."));
    // The root has no fold arrow and cannot be folded from the outline.
    EXPECT_FALSE(rootRow->arrow());
    rootRow->setFocus();
    QTest::keyClick(rootRow, Qt::Key_Left);
    drain();
    EXPECT_TRUE(panel->row(QStringLiteral("world-root"))->isExpanded());
    EXPECT_FALSE(ws->collapsedIds().contains(QStringLiteral("world-root")));

    QTest::mouseClick(panel->row(QStringLiteral("north")), Qt::LeftButton);
    // Waits instead of checking at once, because a click on a row may take effect only after it
    // can no longer become a double click.
    EXPECT_TRUE(waitUntil([&] { return ws->focusedNodeId()->value() == QStringLiteral("north"); }));
    EXPECT_EQ(ws->toolbarNodeId()->value(), QStringLiteral("north"));
    EXPECT_EQ(host.selected.last(), QStringLiteral("north"));

    panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    // A real double click: a click, then the second press that doubles it.
    QTest::mouseClick(panel->row(QStringLiteral("law")), Qt::LeftButton);
    QTest::mouseDClick(panel->row(QStringLiteral("law")), Qt::LeftButton);
    // Waits past the double click interval so that a late single click would show up here as a
    // changed toolbar or a second reader.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    drain();
    EXPECT_EQ(host.readers, QStringList{"law"});
    // Reading moves the focus to law but leaves the toolbar at north, the last node that was
    // selected. The two ids are separate state.
    EXPECT_EQ(ws->focusedNodeId()->value(), QStringLiteral("law"));
    EXPECT_EQ(ws->toolbarNodeId()->value(), QStringLiteral("north"));

    panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel->row(QStringLiteral("world-category-region"))->arrow());
    QTest::mouseClick(panel->row(QStringLiteral("world-category-region"))->arrow(), Qt::LeftButton);
    drain();
    EXPECT_TRUE(ws->collapsedIds().contains(QStringLiteral("world-category-region")));
    // A fold made in the panel removes the cards below it from the map as well as the rows.
    EXPECT_FALSE(host.cardIds().contains(QStringLiteral("north")));
    EXPECT_FALSE(panel->row(QStringLiteral("north")));

    // Folds and new texts on the same tree keep the panel's rows; a new entry rebuilds them.
    const QPointer<WorldOutlinePanel> kept = panel;
    // A QPointer compares by address and turns null on deletion, so the checks below can tell the
    // same panel from one rebuilt in its place.
    EXPECT_EQ(ws->outlinePanel(), kept);
    // This unfolds the regions and folds the rules, two changes in opposite directions that the
    // panel has to take over in its existing rows.
    ws->_toggleCollapse(QStringLiteral("world-category-region"));
    ws->_toggleCollapse(QStringLiteral("world-category-rule"));
    drain();
    ASSERT_EQ(ws->outlinePanel(), kept);
    EXPECT_TRUE(kept->row(QStringLiteral("world-category-region"))->isExpanded());
    EXPECT_FALSE(kept->row(QStringLiteral("world-category-rule"))->isExpanded());
    EXPECT_TRUE(ws->collapsedIds().contains(QStringLiteral("world-category-rule")));
    // Id and sort order stay the same and only the text differs, so the panel updates the row's
    // second line in place.
    host.world.nodes[2] = entry(QStringLiteral("north"), QStringLiteral("region"), 1, QStringLiteral("Warm hills."));
    ws->setParams(host.params());
    drain();
    ASSERT_EQ(ws->outlinePanel(), kept);
    EXPECT_EQ(kept->row(QStringLiteral("north"))->secondLine(), QStringLiteral("Warm hills."));
    host.world.nodes << entry(QStringLiteral("sword"), QStringLiteral("item"), 1);
    ws->setParams(host.params());
    drain();
    // The old panel may outlive the call that replaced it, so the test waits for the pointer to
    // clear before it looks at the new one.
    EXPECT_TRUE(waitUntil([&] { return !kept; }));
    panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->row(QStringLiteral("sword")));
    // The rules were folded in the old panel and are still folded in the new one, so the fold
    // state belongs to the workspace and not to the rows.
    EXPECT_FALSE(panel->row(QStringLiteral("world-category-rule"))->isExpanded());
}

// Uses keys alone, sent to whichever row has the focus, so it also checks that the focus really
// moves along.
TEST(WorldSettingsWorkspaceTest, PanelRowsWalkFoldReadAndSelectFromTheKeyboard) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    auto *panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel);
    // Gives an empty string when the focus is on something other than an outline row, which makes
    // the comparison fail instead of crashing.
    const auto focusedRow = [] {
        auto *row = qobject_cast<WorldOutlineRow *>(QApplication::focusWidget());
        return row ? row->nodeId() : QString();
    };
    const QString region = QStringLiteral("world-category-region");
    panel->row(QStringLiteral("world-root"))->setFocus();
    // Down walks the rows in order, Up back; Home and End reach the ends.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    const QString second = panel->rows().at(1)->nodeId();
    EXPECT_EQ(focusedRow(), second);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(focusedRow(), QStringLiteral("world-root"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(focusedRow(), panel->rows().last()->nodeId());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(focusedRow(), QStringLiteral("world-root"));

    // Left folds an open row, Right opens it again; Left on a leaf goes to its parent.
    panel->row(region)->setFocus();
    QTest::keyClick(panel->row(region), Qt::Key_Left);
    drain();
    EXPECT_TRUE(ws->collapsedIds().contains(region));
    // The panel is fetched again after each change, since the workspace may have replaced it.
    panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    EXPECT_FALSE(panel->row(QStringLiteral("north")));
    QTest::keyClick(panel->row(region), Qt::Key_Right);
    drain();
    EXPECT_FALSE(ws->collapsedIds().contains(region));
    panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel->row(QStringLiteral("north")));
    ASSERT_TRUE(panel->row(QStringLiteral("law")));
    // Left would fold a row that has an arrow. The check makes sure law is a leaf, so the next key
    // press tests the step to the parent.
    ASSERT_FALSE(panel->row(QStringLiteral("law"))->arrow());
    panel->row(QStringLiteral("law"))->setFocus();
    QTest::keyClick(panel->row(QStringLiteral("law")), Qt::Key_Left);
    EXPECT_EQ(focusedRow(), QStringLiteral("world-category-rule"));

    // Space selects, Enter reads.
    panel->row(QStringLiteral("north"))->setFocus();
    QTest::keyClick(panel->row(QStringLiteral("north")), Qt::Key_Space);
    drain();
    EXPECT_EQ(ws->focusedNodeId()->value(), QStringLiteral("north"));
    // Selecting with Space must not open the reader, which is left to Enter.
    EXPECT_TRUE(host.readers.isEmpty());
    panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    panel->row(QStringLiteral("north"))->setFocus();
    QTest::keyClick(panel->row(QStringLiteral("north")), Qt::Key_Return);
    drain();
    EXPECT_EQ(host.readers, QStringList{"north"});
}

// Covers the two-step click on a map card and the names given to assistive technology.
TEST(WorldSettingsWorkspaceTest, CardsSelectThenReadAndCarryTheirNames) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    host.click(QStringLiteral("law"));
    EXPECT_EQ(ws->toolbarNodeId()->value(), QStringLiteral("law"));
    EXPECT_TRUE(host.readers.isEmpty());
    // The second click on a card that is already selected opens the reader.
    host.click(QStringLiteral("law"));
    EXPECT_EQ(host.readers, QStringList{"law"});
    // The 3 is the number of rows directly below the category: north, south and the unassigned
    // group.
    EXPECT_EQ(ws->_accessibleNodeName(QStringLiteral("world-category-region")), QStringLiteral("Category: Regions, 3 entries"));
    EXPECT_EQ(ws->_accessibleNodeName(QStringLiteral("law")), QStringLiteral("Entry: law"));

    // Ids the tree no longer holds highlight nothing and show no toolbar.
    ws->toolbarNodeId()->setValue(QStringLiteral("gone"));
    drain();
    EXPECT_FALSE(ws->nodeToolbar());
}

// Card faces keep the colours they were built with, so a theme change has to build them again. The
// test compares one category's fill before, during and after the night theme.
TEST(WorldSettingsWorkspaceTest, AThemeChangeRedrawsTheCardsInTheNewColours) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    // Reads the colour from the face data instead of from pixels. Another kind of face gives an
    // invalid colour, which fails the comparison.
    const auto fillOf = [&](const QString &id) {
        const auto face = std::dynamic_pointer_cast<const TreeMapCard>(ws->canvas()->card(id)->content().face);
        return face ? face->content().fill : QColor();
    };
    const QString category = QStringLiteral("world-category-region");
    EXPECT_EQ(fillOf(category), ThemeService::instance()->theme().scheme.primaryContainer);
    ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
        {.presetId = QStringLiteral("night_voyage"), .background = AppBackgroundSpec::noBackground()}));
    drain();
    EXPECT_EQ(fillOf(category), ThemeService::instance()->theme().scheme.primaryContainer)
        << "the cards kept the colours of the theme they were built in";
    // The theme service is shared by the whole process, so the defaults are put back here, and the
    // last check covers the way back too.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    drain();
    EXPECT_EQ(fillOf(category), ThemeService::instance()->theme().scheme.primaryContainer);
}

// Selects each kind of node in turn and compares the buttons, then presses the add button where
// there is one and checks what it reports.
TEST(WorldSettingsWorkspaceTest, ToolbarOffersWhatEachNodeAllows) {
    // For organizations the add button creates a sibling: guild passes on its region north, and
    // drifters, which has none, passes no parent. The root and the unassigned group get a toolbar
    // without buttons. In rows with an add call its button comes first, as the click below takes
    // the first key.
    const struct {
        const char *id;
        QStringList keys;
        QString addCall;
    } cases[] = {
        {"world-root", {}, {}},
        {"world-category-item", {"world-toolbar-add-entry"}, "add:item:-"},
        {"law", {"world-toolbar-edit", "world-toolbar-delete"}, {}},
        {"ranks", {"world-toolbar-edit", "world-toolbar-delete"}, {}},
        {"north", {"world-toolbar-add-faction", "world-toolbar-edit", "world-toolbar-delete"}, "add:faction:north"},
        {"guild", {"world-toolbar-add-faction", "world-toolbar-edit", "world-toolbar-delete"}, "add:faction:north"},
        {"drifters", {"world-toolbar-add-faction", "world-toolbar-edit", "world-toolbar-delete"}, "add:faction:-"},
        {"world-region-unassigned", {}, {}},
    };
    // One host serves all rows, so the recorded calls are cleared before each press.
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        ws->_selectNode(QString::fromLatin1(c.id));
        drain();
        ASSERT_TRUE(ws->nodeToolbar());
        EXPECT_EQ(ws->nodeToolbar()->height(), 48);
        EXPECT_EQ(host.toolbarKeys(), c.keys);
        if (!c.addCall.isEmpty()) {
            host.calls.clear();
            ws->nodeToolbar()->findChild<QToolButton *>(c.keys.first())->click();
            drain();
            EXPECT_EQ(host.calls, QStringList{c.addCall});
            // Adding hides the toolbar by clearing its node id, as deleting does; editing leaves
            // it in place.
            EXPECT_FALSE(ws->toolbarNodeId()->value());
        }
    }
    // Edit keeps the toolbar, delete hides it.
    ws->_selectNode(QStringLiteral("law"));
    drain();
    host.calls.clear();
    ws->nodeToolbar()->findChild<QToolButton *>(QStringLiteral("world-toolbar-edit"))->click();
    drain();
    EXPECT_EQ(ws->toolbarNodeId()->value(), QStringLiteral("law"));
    ws->nodeToolbar()->findChild<QToolButton *>(QStringLiteral("world-toolbar-delete"))->click();
    drain();
    EXPECT_EQ(host.calls, (QStringList{"edit:law", "delete:law"}));
    EXPECT_FALSE(ws->nodeToolbar());
}

// The two rounds differ in how editing is denied: first no callbacks are bound, then they are
// bound but the work is read-only.
TEST(WorldSettingsWorkspaceTest, UnboundOrReadOnlyWorksShowNoButtonsAndNoDrags) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        Host host;
        host.bindOperations = readOnly;
        host.readOnly = readOnly;
        WorldSettingsWorkspace *ws = host.open();
        ws->_selectNode(QStringLiteral("north"));
        drain();
        // Read-only shows no toolbar at all, while missing callbacks leave an empty one.
        if (readOnly) EXPECT_FALSE(ws->nodeToolbar());
        else EXPECT_TRUE(host.toolbarKeys().isEmpty());
        // Law has oath as a sibling and could be dragged otherwise, so it is the lack of editing
        // that stops it here.
        EXPECT_FALSE(ws->_canReorderNode(QStringLiteral("law")));
        // Reading and folding stay.
        host.click(QStringLiteral("north"));
        // One click is enough to read, because the node was already selected above.
        EXPECT_EQ(host.readers, QStringList{"north"});
    }
}

// A long press begins a drag only when there is something to reorder; in the other cases it must
// show the toolbar instead of doing nothing.
TEST(WorldSettingsWorkspaceTest, LongPressesThatCannotDragShowTheToolbar) {
    Host host;
    // Lonely is the only entry in its category and so has no sibling to change places with. Ranks2
    // gives ranks a sibling, so ranks being refused is not for want of one.
    host.world.nodes << entry(QStringLiteral("lonely"), QStringLiteral("technique"), 1)
                     << entry(QStringLiteral("ranks2"), QStringLiteral("growth"), 2);
    WorldSettingsWorkspace *ws = host.open();
    // The first three are not entries, ranks is a progression entry, and lonely has no siblings.
    for (const char *id : {"world-root", "world-category-rule", "world-region-unassigned", "ranks", "lonely"}) {
        SCOPED_TRACE(id);
        const QString nodeId = QString::fromLatin1(id);
        const QPointF global = ws->canvas()->viewport()->mapToGlobal(host.screenOf(nodeId).toPoint());
        ws->_startNodeDrag(nodeId, global);
        EXPECT_FALSE(ws->dragController()->dragging());
        EXPECT_EQ(ws->toolbarNodeId()->value(), nodeId);
        // Ending a drag that never began must be harmless, since the release follows the press in
        // either case.
        ws->_endNodeDrag();
    }
    // A drag let go where it started reports nothing, then shows the node's toolbar.
    const QPointF start = ws->canvas()->viewport()->mapToGlobal(host.screenOf(QStringLiteral("law")).toPoint());
    ws->_startNodeDrag(QStringLiteral("law"), start);
    EXPECT_TRUE(ws->dragController()->dragging());
    // The toolbar was still up for lonely from the loop, so an empty id here shows that starting a
    // drag hides it.
    EXPECT_FALSE(ws->toolbarNodeId()->value());
    ws->dragController()->update(start);
    ws->_endNodeDrag();
    drain();
    EXPECT_TRUE(host.reorders.isEmpty());
    EXPECT_EQ(ws->toolbarNodeId()->value(), QStringLiteral("law"));
}

// Steps far past both limits, so the number of steps does not matter, only where the zoom stops.
TEST(WorldSettingsWorkspaceTest, ZoomClampsAndWaitsForASize) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    for (int i = 0; i < 40; ++i) ws->_zoomBy(TreeWorkspace::zoomOutFactor);
    // The scale is read from m11, the horizontal factor of the transform. It stops at 0.02 going
    // out and at 4 going in.
    EXPECT_NEAR(ws->canvas()->transformation()->value().m11(), 0.02, 1e-9);
    for (int i = 0; i < 60; ++i) ws->_zoomBy(TreeWorkspace::zoomInFactor);
    EXPECT_NEAR(ws->canvas()->transformation()->value().m11(), 4.0, 1e-9);

    // Without an area there is no centre to zoom or fit around, so both calls must leave the
    // transform alone. The canvas area is resized by hand too, so the case does not depend on the
    // layout passing the size on.
    ws->resize(0, 0);
    ws->canvasArea()->resize(0, 0);
    const QTransform before = ws->canvas()->transformation()->value();
    ws->_zoomBy(TreeWorkspace::zoomInFactor);
    ws->_recenter();
    EXPECT_EQ(ws->canvas()->transformation()->value(), before);
}

// Folding lays out the tree again, which could move the folded node. The view must shift to make
// up for it, so the node stays under the pointer.
TEST(WorldSettingsWorkspaceTest, FoldingKeepsTheNodeInPlace) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    const QString region = QStringLiteral("world-category-region");
    const QPointF before = host.screenOf(region);
    ws->_toggleCollapse(region);
    drain();
    EXPECT_FALSE(host.cardIds().contains(QStringLiteral("north")));
    EXPECT_EQ(ws->focusedNodeId()->value(), region);
    // Less than one pixel of drift is allowed, as positions pass through a scaled transform.
    EXPECT_LT(QLineF(host.screenOf(region), before).length(), 1.0);

    ws->_toggleCollapse(QStringLiteral("world-root"));
    drain();
    // A folded root hides every other card on the map, but the outline has no arrow on its root
    // and so must not follow.
    EXPECT_EQ(host.cardIds(), QStringList{"world-root"});
    // The outline keeps showing the tree below its root.
    auto *panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
    ASSERT_TRUE(panel->row(QStringLiteral("world-root")));
    EXPECT_TRUE(panel->row(QStringLiteral("world-root"))->isExpanded());
    EXPECT_TRUE(panel->row(QStringLiteral("world-category-region")));
}

// A new generation means a new canvas layout. The test makes harmless changes first and a change
// of order afterwards, and counts generations.
TEST(WorldSettingsWorkspaceTest, OnlyLayoutChangesLayTheMapOutAgain) {
    Host host;
    WorldSettingsWorkspace *ws = host.open();
    const int generation = ws->canvasGeneration();
    // Zooming first moves the view away from the start fit, so a fit made by mistake would show in
    // the transform.
    ws->_zoomBy(TreeWorkspace::zoomInFactor);
    const QTransform zoomed = ws->canvas()->transformation()->value();

    // Same inputs (a reported selection) and a changed entry text keep view and transform.
    ws->setParams(host.params());
    host.world.nodes[0].payloadJson = QStringLiteral("{\"category\":\"rule\",\"content\":\"Magic costs breath.\"}");
    ws->setParams(host.params());
    drain();
    EXPECT_EQ(ws->canvasGeneration(), generation);
    EXPECT_EQ(ws->canvas()->transformation()->value(), zoomed);

    // Law goes from order 2 to 0 and now comes before oath, which really changes the map.
    host.world.nodes[0].sortOrder = 0;
    ws->setParams(host.params());
    drain();
    EXPECT_EQ(ws->canvasGeneration(), generation + 1);
    // A second round of events checks that the change causes one layout and not another one later.
    drain();
    EXPECT_EQ(ws->canvasGeneration(), generation + 1);
}

// Uses the retired key as a marker: a save removes it, so its presence tells whether anything was
// saved.
TEST(WorldSettingsWorkspaceTest, PreferencesApplyAtOnceAndSaveOnlyChanges) {
    Host host;
    host.preferences->setValue(WorldSettingsViewPreferencesStore::retiredShowEntriesKey, true);
    WorldSettingsWorkspace *ws = host.open();
    const int generation = ws->canvasGeneration();
    // Empty preferences equal what was loaded, so there must be neither a layout nor a save, and
    // the marker is still there.
    blockingWait(ws->updatePreferences({}));
    drain();
    EXPECT_EQ(ws->canvasGeneration(), generation);
    EXPECT_TRUE(host.preferences->value(WorldSettingsViewPreferencesStore::retiredShowEntriesKey));

    blockingWait(ws->updatePreferences(ws->preferences().copyWith({{}, {}, true})));
    drain();
    EXPECT_EQ(ws->canvasGeneration(), generation + 1);
    EXPECT_EQ(host.preferences->value(WorldSettingsViewPreferencesStore::showSummaryKey), QVariant(true));
    EXPECT_FALSE(host.preferences->value(WorldSettingsViewPreferencesStore::retiredShowEntriesKey));
    // The orientation was never chosen, so the save leaves it out instead of storing the one in
    // use.
    EXPECT_FALSE(host.preferences->value(WorldSettingsViewPreferencesStore::orientationKey));

    host.controller.showDisplaySettings();
    drain();
    auto *sheet = host.window.findChild<TreeDisplaySettingsSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->singleExpandRow());
    // With no orientation chosen the sheet marks rightDown, the one the map falls back to.
    EXPECT_EQ(sheet->orientationChoice()->selected(), int(TreeOrientation::rightDown));
    // Segments are in the order of the enum, so the value of the style is also its position in the
    // control.
    sheet->edgeStyleChoice()->segment(int(TreeEdgeStyle::dashed))->click();
    drain();
    EXPECT_EQ(ws->preferences().edgeStyle, TreeEdgeStyle::dashed);
    EXPECT_EQ(ws->canvasGeneration(), generation + 2);
}

// Deletes the workspace before events have run, so whatever loading has begun finishes after its
// owner is gone.
TEST(WorldSettingsWorkspaceTest, AWorkspaceClosedWhileLoadingIsLeftAlone) {
    Host host;
    host.preferences->setValue(WorldSettingsViewPreferencesStore::orientationKey, QStringLiteral("topBottom"));
    // Made directly and not with open(), which would wait until loading was over.
    auto *ws = new WorldSettingsWorkspace(host.params(), &host.window);
    delete ws;
    drain();
    EXPECT_EQ(host.controller.state(), nullptr);
}

// A count line wider than the title widens its card, up to the widest card, rather than being cut.
TEST(WorldSettingsWorkspaceTest, CardsAreAsWideAsTheirLongestLine) {
    WorldOutlineNode region;
    region.id = QStringLiteral("r");
    region.title = QStringLiteral("r");
    region.category = WorldEntryCategory::region;
    QFont font;
    font.setPixelSize(14);
    // The first line is an ordinary count label; forty wide letters stand for one that goes past
    // the widest card, so the upper limit is reached too.
    const QString counts[] = {QStringLiteral("含 2 个组织与门派"), QString(40, QLatin1Char('m'))};
    for (const QString &count : counts) {
        SCOPED_TRACE(count.toStdString());
        const WorldMapNodeCard card(region, count, true, {}, font);
        QFont small = font;
        // The count line is set at 0.86 of the card font and not below 9 pixels: 14 gives 12.04,
        // rounded to 12. QFontInfo is asked for the size the font really has.
        small.setPixelSize(std::max(9, int(std::lround(QFontInfo(font).pixelSize() * 0.86))));
        // Padding counts on both sides. The result is rounded up in the check, since rounding down
        // could cut the last glyph.
        const qreal wanted = QFontMetricsF(small).horizontalAdvance(count) + 2 * WorldMapNodeCard::padding;
        EXPECT_EQ(card.size().width(), std::clamp(std::ceil(wanted), WorldMapNodeCard::minimumWidth,
                                                  WorldMapNodeCard::maximumWidth));
    }
}

// Every card's lines, a region's count line among them, lie inside its border in both languages,
// with and without summaries, however long a name runs.
TEST(WorldSettingsWorkspaceTest, CardsKeepTheirLinesInsideTheirBorder) {
    for (const char *locale : {"en", "zh"}) {
        SCOPED_TRACE(locale);
        Host host(1100, QString::fromLatin1(locale));
        // A name far longer than a card is wide, put on north, which also has a count line below
        // its title.
        host.world.nodes[2].label = QStringLiteral("The Salt Marches of the Far Northern Coast");
        WorldSettingsWorkspace *ws = host.open();
        for (const bool summaries : {false, true}) {
            SCOPED_TRACE(summaries);
            blockingWait(ws->updatePreferences(ws->preferences().copyWith({{}, {}, summaries})));
            drain();
            for (const QString &id : {QStringLiteral("north"), QStringLiteral("south"), QStringLiteral("world-category-region")}) {
                SCOPED_TRACE(id.toStdString());
                TreeCardItem *item = host.canvas()->card(id);
                ASSERT_TRUE(item && item->content().face);
                const QSizeF size = item->content().face->size();
                // The card is painted with 24 transparent pixels around it, so ink that leaves the
                // border lands in the image where it can be counted.
                constexpr int margin = 24;
                QImage image((size + QSizeF(2 * margin, 2 * margin)).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                item->content().face->paint(painter, QRectF(QPointF(margin, margin), size), *host.canvas());
                painter.end();
                // One extra pixel on each side allows for the soft edge of the border itself.
                const QRect inside = QRectF(QPointF(margin, margin), size).toAlignedRect().adjusted(-1, -1, 1, 1);
                int outside = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (!inside.contains(x, y) && qAlpha(image.pixel(x, y)) > 0) ++outside;
                    }
                }
                EXPECT_EQ(outside, 0);
                test::screenshot(*ws, QStringLiteral("world-card-%1-%2").arg(QString::fromLatin1(locale)).arg(summaries));
                if (!qEnvironmentVariableIsEmpty("INKVALE_SCREENSHOT_DIR")) {
                    image.save(QDir(qEnvironmentVariable("INKVALE_SCREENSHOT_DIR"))
                                   .filePath(QStringLiteral("world-face-%1-%2-%3.png").arg(QString::fromLatin1(locale)).arg(summaries).arg(id)));
                }
            }
        }
    }
}

// The sample work's world as its import lays it down: the rules, the regions holding their
// organizations, and the progression's stages.
World sampleWorld(const ModelEssayAnalysisSeed &seed) {
    World world;
    // A new World comes filled with the fixed entries, so it is emptied first.
    world.nodes.clear();
    world.edges.clear();
    // The id is the category and the current list size, so the first rule is "rule0" with order 1.
    // Ids stay unique even when two titles are equal, and orders keep the sequence of the seed.
    const auto add = [&world](const QString &category, const QString &title, const QString &content) {
        StoryGraphNode node = entry(category + QString::number(world.nodes.size()), category,
                                    world.nodes.size() + 1, content);
        node.label = title;
        world.nodes << node;
        return node.id;
    };
    for (const ModelEssayWorldRuleSeed &rule : seed.worldRules) add(QStringLiteral("rule"), rule.title, rule.content);
    for (const ModelEssayFactionRegionSeed &region : seed.factionRegions) {
        const QString regionId = add(QStringLiteral("region"), region.name, region.summary);
        for (const ModelEssayFactionSeed &faction : region.factions) {
            // The region was added above, so its id is known; adding the organization returns the
            // other end of the edge.
            world.edges << contains(regionId, add(QStringLiteral("faction"), faction.name, faction.summary));
        }
    }
    for (const ModelEssayPowerStageSeed &stage : seed.powerStages) add(QStringLiteral("growth"), stage.title, stage.summary);
    return world;
}

// Every card of the sample world, count lines among them, keeps its lines inside its border with
// the app's font and with serif ones, at a small, the usual and a large text scale, in both
// languages. A title that only just fits and ends on a glyph whose ink overhangs its advance
// ("Night Curfew", "Law Elder") used to break onto a second line the card had no room for.
TEST(WorldSettingsWorkspaceTest, TheSampleWorldsCardsKeepTheirLinesInside) {
    const struct {
        const char *locale;
        const ModelEssayAnalysisSeed &seed;
    } works[] = {{"en", ModelEssayAnalysisSeed::english()}, {"zh", ModelEssayAnalysisSeed::chinese()}};
    for (const auto &work : works) {
        for (const double scale : {0.85, 1.0, 1.3}) {
            // The empty name stands for the app's own font.
            for (const QString &family : {QString(), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif")}) {
                // Set before the host is made, so the cards are measured and built with this font
                // from the start.
                test::useCardFont(scale, family);
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(work.locale)).arg(scale).arg(family).toStdString());
                Host host(1100, QString::fromLatin1(work.locale));
                host.world = sampleWorld(work.seed);
                WorldSettingsWorkspace *ws = host.open();
                if (!family.isEmpty()) {
                    // Qt quietly substitutes a font that is not installed. Without this check the
                    // test could pass on another family.
                    ASSERT_EQ(QFontInfo(ws->font()).family(), family);
                }
                // The root, five categories and one card for each node. It works out because each
                // organization here belongs to one region, so none is shown twice and no
                // unassigned group appears.
                ASSERT_EQ(host.cardIds().size(), 1 + 5 + host.world.nodes.size());
                for (TreeCardItem *card : host.canvas()->cardList()) {
                    ASSERT_TRUE(card->content().face);
                    EXPECT_EQ(inkOutsideCard(*card->content().face, *host.canvas()), 0) << card->content().title.toStdString();
                }
            }
        }
    }
    // Scale and family were set for the whole process, so the default appearance and font are
    // restored for later tests.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    ThemeService::instance()->refreshFont();
}

// The workspace over a small world, summaries on and an entry's toolbar up, in the light and the
// night theme, English and Chinese; saved when INKVALE_SCREENSHOT_DIR is set. The line between the
// panel and the canvas takes the theme's outline colour.
TEST(WorldSettingsWorkspaceTest, FollowsTheThemeAndTheLanguage) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        // The colours are read after the theme was applied and serve as the expected values for
        // both languages.
        const AppColorScheme scheme = ThemeService::instance()->theme().scheme;
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            SCOPED_TRACE((preset + QLatin1Char(' ') + language).toStdString());
            Host host(1100, language);
            WorldSettingsWorkspace *ws = host.open();
            blockingWait(ws->updatePreferences(ws->preferences().copyWith({{}, {}, true})));
            drain();
            host.click(QStringLiteral("north"));
            ASSERT_TRUE(ws->nodeToolbar());
            // The whole window is grabbed, so the divider is checked as it is really painted next
            // to its neighbours.
            const QImage shot = host.window.grab().toImage();
            if (!folder.isEmpty()) {
                shot.save(QDir(folder).filePath(QStringLiteral("world-workspace-%1-%2.png").arg(preset, language)));
            }
            // Takes a point halfway down the divider, in window coordinates, because the grabbed
            // image starts at the window's corner.
            const QPoint line = ws->outlinePanelDivider()->mapTo(&host.window, QPoint(0, ws->height() / 2));
            // On a scaled screen the image has more pixels than the window has units, so the point
            // is multiplied by the pixel ratio before it is read.
            EXPECT_EQ(shot.pixelColor(line * shot.devicePixelRatio()).rgb(), scheme.outlineVariant.rgb());
            auto *panel = qobject_cast<WorldOutlinePanel *>(ws->outlinePanel());
            ASSERT_TRUE(panel);
            ASSERT_TRUE(panel->row(QStringLiteral("world-category-region")));
            EXPECT_EQ(panel->row(QStringLiteral("world-category-region"))->title(),
                      language == QLatin1String("zh") ? QStringLiteral("地域") : QStringLiteral("Regions"));
        }
    }
    // Puts the default theme back for the tests that run after this one.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace world_settings_workspace_test
