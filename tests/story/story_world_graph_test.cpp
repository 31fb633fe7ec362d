/*
 * Runs GoogleTest cases against a story repository that keeps world settings, faction graphs and
 * power ladders as graph, node, edge and block rows. The database cases share a fixture that owns
 * one work: a case writes through the repository, waits for the coroutine to finish, then reads
 * the graph bundle or the raw rows back. Payloads are often compared as exact text, so the order
 * of JSON keys counts as part of the stored format. Refused and failing calls are checked by
 * dumping the four story tables before and after. Two plain cases check the built-in templates
 * without a database.
 */
#include "shared_kit_test_support.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/faction_graph.h"
#include "features/story/domain/power_graph.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/domain/world_entry_validation.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/app_exception.h"
#include "story_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// GoogleTest builds a new object of this class for each TEST_F, so the language callback, the
// triggers and the rows that one case sets up live in that case's own fixture.
class WorldGraphTest : public ::testing::Test {
protected:
    StoryRepository &repo() { return *fx.repository; }

    // Each call creates another world graph, even for the same work. The new graph already holds
    // one node, the AI writing rule, so entries that a case adds sit beside it and node counts
    // start from one.
    StoryGraph seed(const QString &code = QStringLiteral("zh")) {
        return blockingWait(repo().createWorldGraphSeed(work.id, code));
    }

    // An entry of that category written as the world pages write one.
    StoryGraphNode entry(const QString &graphId, const QString &title, const char *category, qint64 sortOrder) {
        // The same payload goes into the block and the node, because an entry is stored twice: as
        // a block with the text and as a graph node that points to it.
        Json payload = Json::object();
        payload["category"] = category;
        payload["content"] = "text";
        StoryBlockDraft block;
        block.workId = work.id;
        block.kind = QStringLiteral("world_rule");
        block.title = title;
        block.summary = QStringLiteral("text");
        block.payload = payload;
        // The block has to exist first, since the node below stores its id.
        const StoryBlock made = blockingWait(repo().createBlock(block));
        StoryGraphNodeDraft node;
        node.graphId = graphId;
        node.blockId = made.id;
        node.nodeType = QStringLiteral("world_rule");
        node.label = title;
        node.payload = payload;
        // The order is written as given, which lets a case leave gaps such as 2, 5, 9 and see
        // whether a move keeps them.
        node.sortOrder = sortOrder;
        return blockingWait(repo().createGraphNode(node));
    }

    // Reads the stored row. The node structs a case holds keep the order they had when created, so
    // they can't show the effect of a move.
    qint64 sortOrderOf(const StoryGraphNode &node) {
        return fx.count(QStringLiteral("SELECT sort_order FROM story_graph_nodes WHERE id = ?"), {SqlValue(node.id)});
    }

    // Every story row as text, to show that a refused or failed call wrote nothing.
    QString tables() {
        QString dump;
        for (const char *table : {"story_graphs", "story_graph_nodes", "story_graph_edges", "story_blocks"}) {
            // Sorting by id makes two dumps comparable whatever order the rows were written in.
            // The table name is pasted into the text because SQL can't bind an identifier as a
            // parameter.
            const SqlRows rows = blockingWait(fx.db().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
            for (int r = 0; r < rows.size(); ++r) {
                // The bar after each value keeps neighbouring columns apart: "ab" and "c" dump
                // differently from "a" and "bc".
                for (int c = 0; c < rows.columnCount(); ++c) dump += rows.at(r, c).toDisplayString() + QLatin1Char('|');
                dump += QLatin1Char('\n');
            }
        }
        return dump;
    }

    // Takes a callable instead of a finished task, so the call itself also runs inside the try
    // block. Exceptions of another type pass through and fail the case.
    template <typename Fn> QString stateErrorOf(Fn call) {
        try {
            blockingWait(call());
        } catch (const StateError &error) {
            return error.message();
        }
        // Returned as text so that a call which should have been refused but succeeded shows up as
        // a plain mismatch in the caller's EXPECT_EQ.
        return QStringLiteral("(no error)");
    }

    // Must stay above work: members are initialised in declaration order, and the initialiser of
    // work calls fx.newWork().
    StoryFixture fx;
    StoryWork work = fx.newWork();
};

// Covers how the language code picks the seeded texts, the exact rows a seed writes, the lookup
// used for the AI and the refusal of an unknown work.
TEST_F(WorldGraphTest, SeedLanguageAndStoredFormat) {
    struct Case {
        std::optional<QString> code;
        const char *graphTitle;
        const char *ruleTitle;
    };
    // The platform language is English here, so the last row of the table can give English texts
    // only through this callback. The null string row still gives Chinese, which shows that a code
    // that is present but empty does not fall back on the platform.
    fx.repository->platformLanguageCode = [] { return QStringLiteral("en_GB"); };
    const QList<Case> cases = {{QStringLiteral("en"), "World settings", "AI Writing Rules"},
                               {QStringLiteral("EN"), "World settings", "AI Writing Rules"},
                               {QStringLiteral("en-US"), "World settings", "AI Writing Rules"},
                               {QStringLiteral("english"), "World settings", "AI Writing Rules"},
                               {QStringLiteral("zh"), "世界观", "AI写作规范"},
                               {QStringLiteral("fr"), "世界观", "AI写作规范"},
                               {QString(), "世界观", "AI写作规范"},
                               {std::nullopt, "World settings", "AI Writing Rules"}};
    for (const Case &c : cases) {
        // Each round adds one more world graph to the same work. The bundle is therefore read by
        // the id just returned, not by looking up the work's world graph.
        const StoryGraph graph = blockingWait(repo().createWorldGraphSeed(work.id, c.code));
        EXPECT_EQ(graph.title, QString::fromUtf8(c.graphTitle)) << c.code.value_or("(none)").toStdString();
        const StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(graph.id));
        // ASSERT stops the case here, because the next line would index into an empty list if the
        // rule were absent.
        ASSERT_EQ(bundle.nodes.size(), 1);
        EXPECT_EQ(bundle.nodes[0].label, QString::fromUtf8(c.ruleTitle));
    }

    const StoryGraph graph = seed();
    EXPECT_EQ(graph.kind, QStringLiteral("world"));
    EXPECT_EQ(graph.status, QStringLiteral("draft"));
    EXPECT_EQ(graph.payloadJson, QStringLiteral("{\"schemaVersion\":1,\"ruleCount\":1}"));
    const StoryGraphNode rule = blockingWait(repo().getGraphBundle(graph.id)).nodes.first();
    const QString content = worldRuleTemplatesForLanguage(QStringLiteral("zh")).first().content;
    // QString::arg replaces each occurrence of %1, so the template text fills both content and
    // summary. It is pasted in without JSON escaping, so this expectation holds only while the
    // template has no quotes, backslashes or line breaks.
    EXPECT_EQ(rule.payloadJson, QStringLiteral("{\"content\":\"%1\",\"summary\":\"%1\",\"category\":\"rule\",\"scope\":"
                                               "\"global\",\"enabled\":true,\"sourceType\":\"system\",\"color\":"
                                               "4292126068,\"templateId\":\"sys_ai_writing_norms\",\"referenceWorks\":[]}")
                                    .arg(content));
    const StoryBlock block = *blockingWait(repo().getBlock(*rule.blockId));
    EXPECT_EQ(block.summary, content);
    EXPECT_EQ(block.sourceType, QStringLiteral("template"));
    EXPECT_EQ(block.sourceRefJson, QStringLiteral("[\"graph:%1\"]").arg(graph.id));

    // Seeding twice leaves two graphs; the AI's lookup takes the first.
    const StoryGraph first = blockingWait(repo().listGraphs(work.id)).first();
    // By now the work has nine world graphs, eight from the table and one from seed(). The lookup
    // has to return the first one listed and not make a tenth.
    EXPECT_EQ(blockingWait(repo()._ensureAiWorldGraph(work.id)).id, first.id);

    // An unknown work must fail without leaving a graph, node or block behind, which comparing the
    // four tables shows in one step.
    const QString before = tables();
    EXPECT_ANY_THROW(blockingWait(repo().createWorldGraphSeed(QStringLiteral("missing"), QStringLiteral("en"))));
    EXPECT_EQ(tables(), before);
}

// Checks the small rules that read payloads: unknown values fall back to a default, flags are
// strict about their JSON type, and a new entry's order is counted within its category.
TEST_F(WorldGraphTest, CategoriesFlagsAndNextSortOrders) {
    // Matching is case-sensitive and needs a string. "Region", the number 3 and null each end up
    // as rule instead of raising an error.
    EXPECT_EQ(WorldEntryCategory::fromPayload(Json("Region")), WorldEntryCategory::rule);
    EXPECT_EQ(WorldEntryCategory::fromPayload(Json(3)), WorldEntryCategory::rule);
    EXPECT_EQ(WorldEntryCategory::fromPayload(Json(nullptr)), WorldEntryCategory::rule);
    EXPECT_EQ(WorldEntryCategory::fromPayload(Json("growth")), WorldEntryCategory::growth);
    // An entry is on unless its flag is the JSON boolean false. Null, the text "false" and the
    // number 0 leave it on, so entries whose flag has an odd type stay visible.
    EXPECT_TRUE(worldEntryIsEnabled(Json(nullptr)));
    EXPECT_TRUE(worldEntryIsEnabled(Json("false")));
    EXPECT_TRUE(worldEntryIsEnabled(Json(0)));
    EXPECT_FALSE(worldEntryIsEnabled(Json(false)));
    const Json payload = Json::parse(R"({"growthEnabled":"true","factionEnabled":true,"other":true})");
    // The special categories work the other way round: they are off unless the value is the
    // boolean true, so the text "true" does not switch growth on.
    EXPECT_FALSE(worldSpecialCategoryEnabled(payload, QStringLiteral("growthEnabled")));
    EXPECT_TRUE(worldSpecialCategoryEnabled(payload, QStringLiteral("factionEnabled")));
    // The value is true, yet the key is not one of the recognised switches, so the answer is still
    // false.
    EXPECT_FALSE(worldSpecialCategoryEnabled(payload, QStringLiteral("other")));

    // The work has no world graph yet, and the question is answered with false instead of an
    // error.
    EXPECT_FALSE(blockingWait(repo().isWorldCategoryEnabled(QStringLiteral("factionEnabled"), work.id)));
    const StoryGraph graph = seed();
    fx.exec(QStringLiteral("UPDATE story_graphs SET payload_json = '{\"factionEnabled\":true}' WHERE id = ?"),
            {SqlValue(graph.id)});
    EXPECT_TRUE(blockingWait(repo().isWorldCategoryEnabled(QStringLiteral("factionEnabled"), work.id)));

    StoryGraphBundle bundle;
    // An empty group starts at 0.
    EXPECT_EQ(StoryRepository::_nextWorldSortOrder(bundle, WorldEntryCategory::rule), 0);
    // The gap between 1 and 7 tells the highest order plus one, which is 8, apart from the number
    // of nodes, which would give 3.
    for (const qint64 order : {0, 1, 7}) {
        StoryGraphNode node;
        node.nodeType = QStringLiteral("world_rule");
        node.payloadJson = QStringLiteral("{\"category\":\"rule\"}");
        node.sortOrder = order;
        bundle.nodes << node;
    }
    StoryGraphNode other;
    // This node is not a world entry. Its order of 40 must not count, otherwise the next rule
    // would get 41.
    other.nodeType = QStringLiteral("note");
    other.sortOrder = 40;
    bundle.nodes << other;
    EXPECT_EQ(StoryRepository::_nextWorldSortOrder(bundle, WorldEntryCategory::rule), 8);
    // No node has the item category, so that group starts again at 0 whatever the rules hold.
    EXPECT_EQ(StoryRepository::_nextWorldSortOrder(bundle, WorldEntryCategory::item), 0);
}

// An update is refused for empty or overlong text and for a node whose block is not a world entry.
// A valid update changes node and block together.
TEST_F(WorldGraphTest, UpdateChecksTheLimitsAndTheEntry) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const StoryGraph graph = seed();
    const StoryGraphNode node = entry(graph.id, QStringLiteral("潮汐"), "rule", 1);
    // One Chinese character counts as one unit, so these two strings sit exactly on the limits of
    // 20 and 200, and one more character goes over.
    const QString title20 = QString(20, QChar(u'字'));
    const QString content200 = QString(200, QChar(u'字'));
    struct Case {
        QString title;
        QString content;
        QString error;
    };
    // The order of the checks matters as well: in the second row the title has 21 units and the
    // content 201, and the title is the one reported. The third row keeps the title at 20, so the
    // content error can show.
    const QList<Case> cases = {
        {QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("标题和内容不能为空")},
        {title20 + QChar(u'字'), QString(201, QChar(u'字')), QStringLiteral("标题不能超过 20 字")},
        {title20, content200 + QChar(u'字'), QStringLiteral("内容不能超过 200 字")},
    };
    const QString before = tables();
    for (const Case &c : cases) {
        EXPECT_EQ(stateErrorOf([&] { return repo().updateWorldEntry(node.id, c.title, c.content, Json::object()); }), c.error);
    }
    // The node below claims to be a world_rule while its block is a note. The update has to look
    // at the block too, because title and content are within the limits and can't cause the
    // refusal.
    StoryBlockDraft loose;
    loose.workId = work.id;
    loose.kind = QStringLiteral("note");
    loose.title = QStringLiteral("n");
    const StoryBlock looseBlock = blockingWait(repo().createBlock(loose));
    StoryGraphNodeDraft stray;
    stray.graphId = graph.id;
    stray.blockId = looseBlock.id;
    stray.nodeType = QStringLiteral("world_rule");
    stray.label = QStringLiteral("n");
    const StoryGraphNode wrongBlock = blockingWait(repo().createGraphNode(stray));
    const QString withStray = tables();
    EXPECT_EQ(stateErrorOf([&] { return repo().updateWorldEntry(wrongBlock.id, title20, content200, Json::object()); }),
              QStringLiteral("世界设定正式数据不存在"));
    EXPECT_EQ(tables(), withStray);
    // The stray block and node must change the dump. If they did not, the equality checks on dumps
    // would prove nothing.
    EXPECT_NE(before, withStray);

    // A Latin run counts as one unit.
    const QString latin = QStringLiteral("Stormwatch ") + QString(19, QChar(u'港'));
    Json payload = Json::parse(R"({"category":"region","content":"新内容"})");
    blockingWait(repo().updateWorldEntry(node.id, latin, QStringLiteral("新内容"), payload));
    // Taking the last node relies on the bundle's order, in which this entry, written with order
    // 1, comes after the seeded rule and the stray node.
    const StoryGraphNode updated = blockingWait(repo().getGraphBundle(graph.id)).nodes.last();
    EXPECT_EQ(updated.label, latin);
    // The node stores the payload that was passed in, so its category goes from rule to region.
    // Title and content also go to the block, which is read next.
    EXPECT_EQ(updated.payloadJson, QString::fromStdString(payload.dump()));
    const StoryBlock block = *blockingWait(repo().getBlock(*node.blockId));
    EXPECT_EQ(block.title, latin);
    EXPECT_EQ(block.summary, QStringLiteral("新内容"));
}

// A move deals the group's existing order values out again in the new sequence. It does not
// renumber from 0, so gaps stay and entries outside the group are not touched.
TEST_F(WorldGraphTest, MovesStayInTheirGroupAndKeepTheGroupsOrders) {
    const StoryGraph graph = seed();
    const StoryGraphNode a = entry(graph.id, QStringLiteral("A"), "item", 2);
    const StoryGraphNode b = entry(graph.id, QStringLiteral("B"), "item", 5);
    const StoryGraphNode c = entry(graph.id, QStringLiteral("C"), "item", 9);
    blockingWait(repo().moveWorldEntryToIndex(c.id, 0));
    // C takes the lowest value, 2, and A and B each shift to the next one, 5 and 9.
    EXPECT_EQ((QList<qint64>{sortOrderOf(c), sortOrderOf(a), sortOrderOf(b)}), (QList<qint64>{2, 5, 9}));
    // An index past the end means the last place and a negative one means the first, so callers
    // need not know the size of the group.
    blockingWait(repo().moveWorldEntryToIndex(c.id, 99));
    EXPECT_EQ((QList<qint64>{sortOrderOf(a), sortOrderOf(b), sortOrderOf(c)}), (QList<qint64>{2, 5, 9}));
    blockingWait(repo().moveWorldEntryToIndex(c.id, -5));
    EXPECT_EQ(sortOrderOf(c), 2);
    const QString before = tables();
    blockingWait(repo().moveWorldEntryToIndex(c.id, 0));
    // The dump holds whole rows, so this also catches a write that leaves the order alone but
    // changes another column.
    EXPECT_EQ(tables(), before) << "its own place writes nothing";

    // Factions move only among the factions of their region.
    const StoryGraphNode north = entry(graph.id, QStringLiteral("北境"), "region", 0);
    const StoryGraphNode south = entry(graph.id, QStringLiteral("南泽"), "region", 1);
    const StoryGraphNode f1 = entry(graph.id, QStringLiteral("F1"), "faction", 0);
    const StoryGraphNode f2 = entry(graph.id, QStringLiteral("F2"), "faction", 1);
    const StoryGraphNode f3 = entry(graph.id, QStringLiteral("F3"), "faction", 2);
    blockingWait(repo().setWorldFactionRegion(f1.id, graph.id, north.id));
    blockingWait(repo().setWorldFactionRegion(f2.id, graph.id, south.id));
    blockingWait(repo().setWorldFactionRegion(f3.id, graph.id, north.id));
    // The group of F3 is F1 and F3, both in 北境, with the orders 0 and 2. They swap values, while
    // F2 in 南泽 keeps its 1 although that lies between them.
    blockingWait(repo().moveWorldEntryToIndex(f3.id, 0));
    EXPECT_EQ((QList<qint64>{sortOrderOf(f3), sortOrderOf(f1), sortOrderOf(f2)}), (QList<qint64>{0, 2, 1}));

    EXPECT_EQ(stateErrorOf([&] { return repo().moveWorldEntryToIndex(QStringLiteral("missing"), 0); }),
              QStringLiteral("世界条目不存在。"));

    // A failure part-way leaves every order as it was.
    fx.exec(QStringLiteral("CREATE TRIGGER fail_move BEFORE UPDATE OF sort_order ON story_graph_nodes "
                           "WHEN NEW.id = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(b.id));
    const QString held = tables();
    // RAISE(ABORT) undoes only the statement that failed. Order changes made earlier in the same
    // move vanish only if the whole move runs in one transaction that is rolled back.
    EXPECT_ANY_THROW(blockingWait(repo().moveWorldEntryToIndex(c.id, 2)));
    EXPECT_EQ(tables(), held);
}

// A faction belongs to a region through a "contains" edge from the region to the faction. Setting
// a region replaces that edge, and both ends have to be fitting entries of the given graph.
TEST_F(WorldGraphTest, AFactionsRegionIsReplacedOnlyByEntriesOfItsGraph) {
    const StoryGraph graph = seed();
    const StoryGraphNode north = entry(graph.id, QStringLiteral("北境"), "region", 0);
    const StoryGraphNode south = entry(graph.id, QStringLiteral("南泽"), "region", 1);
    const StoryGraphNode faction = entry(graph.id, QStringLiteral("铁血盟"), "faction", 0);
    const StoryGraphNode rule = blockingWait(repo().getGraphBundle(graph.id)).nodes.first();
    StoryGraphEdgeDraft link;
    link.graphId = graph.id;
    link.fromNodeId = rule.id;
    link.toNodeId = faction.id;
    // An edge of another type into the same faction. It has to survive each change of region,
    // which shows that only the "contains" edge is replaced.
    link.edgeType = QStringLiteral("mentions");
    blockingWait(repo().createGraphEdge(link));

    const auto edgesInto = [&] {
        QStringList found;
        for (const StoryGraphEdge &edge : blockingWait(repo().getGraphBundle(graph.id)).edges) {
            if (edge.toNodeId == faction.id) found << edge.edgeType + QLatin1Char(':') + edge.fromNodeId;
        }
        // Sorted so that the comparison depends neither on the order of edges in the bundle nor on
        // the generated ids.
        found.sort();
        return found;
    };
    blockingWait(repo().setWorldFactionRegion(faction.id, graph.id, north.id));
    blockingWait(repo().setWorldFactionRegion(faction.id, graph.id, south.id));
    EXPECT_EQ(edgesInto(), (QStringList{QStringLiteral("contains:") + south.id, QStringLiteral("mentions:") + rule.id}));
    // A region id of blanks takes the faction out of its region without putting it in another.
    blockingWait(repo().setWorldFactionRegion(faction.id, graph.id, QStringLiteral("  ")));
    EXPECT_EQ(edgesInto(), (QStringList{QStringLiteral("mentions:") + rule.id}));

    const StoryGraph other = seed();
    const StoryGraphNode elsewhere = entry(other.id, QStringLiteral("远方"), "region", 0);
    // The faction gets a region again before the refusals, so a call that removed the old edge
    // before checking the new region would show in the dump.
    blockingWait(repo().setWorldFactionRegion(faction.id, graph.id, north.id));
    const QString before = tables();
    // The four pairs are a region of another graph, an entry of this graph that is a rule, a
    // region given as the faction, and an unknown faction. They share one message, so a caller
    // can't tell the cases apart.
    for (const auto &[factionId, regionId] : QList<std::pair<QString, QString>>{
             {faction.id, elsewhere.id}, {faction.id, rule.id}, {north.id, south.id}, {QStringLiteral("missing"), north.id}}) {
        EXPECT_EQ(stateErrorOf([&] { return repo().setWorldFactionRegion(factionId, graph.id, regionId); }),
                  QStringLiteral("世界条目不存在。"));
    }
    EXPECT_EQ(tables(), before);
}

// A faction or power graph is mirrored in the world graph as one constraint entry. The case checks
// its text, the update in place and the handling of long, blank and unknown graphs.
TEST_F(WorldGraphTest, ConstraintEntriesMirrorTheirGraphInPlace) {
    const StoryGraph world = seed();
    StoryGraphDraft draft;
    draft.workId = work.id;
    draft.kind = QStringLiteral("faction");
    draft.title = QStringLiteral("九州势力");
    const StoryGraph factions = blockingWait(repo().createGraph(draft));
    // Two factions and one region, so the count of 2 in the expected text shows that regions are
    // left out.
    for (const char *type : {"faction_faction", "faction_faction", "faction_region"}) {
        StoryGraphNodeDraft node;
        node.graphId = factions.id;
        node.nodeType = QLatin1String(type);
        node.label = QStringLiteral("n");
        blockingWait(repo().createGraphNode(node));
    }
    const auto sync = [&](const QString &graphId, bool power) {
        // The sync methods need an open transaction, so they run in a body passed to
        // transaction(). A coroutine lambda reads its captures from the lambda object, which is
        // why body is a named local that lives until blockingWait returns.
        const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
            if (power) {
                co_await repo()._syncWorldPowerConstraint(tx, graphId, work.id);
            } else {
                co_await repo()._syncWorldFactionConstraint(tx, graphId, work.id);
            }
        };
        blockingWait(fx.db().transaction(body));
    };
    const auto constraints = [&] {
        QList<StoryGraphNode> found;
        for (const StoryGraphNode &node : blockingWait(repo().getGraphBundle(world.id)).nodes) {
            // The seeded writing rule has no such key, so searching the payload text is enough to
            // pick out the mirrored entries.
            if (node.payloadJson.contains(QLatin1String("constraintKind"))) found << node;
        }
        return found;
    };
    sync(factions.id, false);
    ASSERT_EQ(constraints().size(), 1);
    StoryGraphNode mirror = constraints().first();
    EXPECT_EQ(mirror.label, QStringLiteral("九州势力"));
    EXPECT_EQ(mirror.sortOrder, 1);
    // The sentence shows the graph's title and its number of factions. The same text is expected
    // as both content and summary below.
    const QString text = QStringLiteral("该模块同步展示势力图《九州势力》的组织格局，共 2 个势力节点。"
                                        "请在势力图中维护地域、阵营与成员归属，世界观页仅承接模块联动结果。");
    EXPECT_EQ(mirror.payloadJson,
              QStringLiteral("{\"constraintKind\":\"faction\",\"factionGraphId\":\"%1\",\"factionGraphTitle\":\"九州势力\","
                             "\"factionCount\":2,\"content\":\"%2\",\"summary\":\"%2\",\"sourceType\":\"auto\","
                             "\"color\":4282557941}")
                  .arg(factions.id, text));

    // A second sync updates the entry in place and keeps keys added to it since.
    Json kept = Json::parse(mirror.payloadJson.toStdString());
    // Stands for a change made to the entry after the first sync. The next sync rewrites its own
    // keys but has to leave this one false.
    kept["enabled"] = false;
    fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = ? WHERE id = ?"),
            {SqlValue(QString::fromStdString(kept.dump())), SqlValue(mirror.id)});
    // The title is longer than 20 characters. The label, the block title and the name quoted in
    // the content are cut to the first 20, while factionGraphTitle in the payload keeps the whole
    // title.
    const QString longTitle = QStringLiteral("北方大陆诸国与海外群岛所有宗门世家及其附庸的完整势力分布总图");
    fx.exec(QStringLiteral("UPDATE story_graphs SET title = ? WHERE id = ?"), {SqlValue(longTitle), SqlValue(factions.id)});
    sync(factions.id, false);
    // Still one entry, so the second sync found the first one by its graph and did not add
    // another.
    ASSERT_EQ(constraints().size(), 1);
    mirror = constraints().first();
    EXPECT_EQ(mirror.label, longTitle.left(20));
    const Json stored = Json::parse(mirror.payloadJson.toStdString());
    EXPECT_EQ(stored["enabled"], false);
    EXPECT_EQ(QString::fromStdString(stored["factionGraphTitle"].get<std::string>()), longTitle);
    EXPECT_TRUE(QString::fromStdString(stored["content"].get<std::string>()).contains(QStringLiteral("《") + longTitle.left(20) + QStringLiteral("》")));
    const StoryBlock block = *blockingWait(repo().getBlock(*mirror.blockId));
    EXPECT_EQ(block.title, longTitle.left(20));

    // A blank power graph title still gives a readable entry.
    draft.kind = QStringLiteral("power");
    draft.title = QStringLiteral("   ");
    const StoryGraph power = blockingWait(repo().createGraph(draft));
    sync(power.id, true);
    // The power graph gets an entry of its own beside the faction one, so the two kinds do not
    // overwrite each other.
    ASSERT_EQ(constraints().size(), 2);
    EXPECT_EQ(constraints().last().label, QStringLiteral("战力谱"));

    // Without a world graph or with an unknown graph nothing happens.
    const QString before = tables();
    sync(QStringLiteral("missing"), false);
    EXPECT_EQ(tables(), before);
}

// Pure lookups and template data. The OrDefault variant falls back on immortal_sect when the id is
// absent, empty, unknown or in another case, while the plain lookup returns a null pointer that
// callers have to check.
TEST(FactionTemplateTest, LookupsAndEverySeedFitsAWorldEntry) {
    EXPECT_EQ(findFactionTemplateOrDefault(std::nullopt).id, QStringLiteral("immortal_sect"));
    EXPECT_EQ(findFactionTemplateOrDefault(QString()).id, QStringLiteral("immortal_sect"));
    EXPECT_EQ(findFactionTemplateOrDefault(QStringLiteral("IMPERIAL_COURT")).id, QStringLiteral("immortal_sect"));
    EXPECT_EQ(findFactionTemplateOrDefault(QStringLiteral("imperial_court")).id, QStringLiteral("imperial_court"));
    EXPECT_EQ(findFactionTemplate(QStringLiteral("unknown")), nullptr);
    QStringList ids;
    for (const FactionGraphTemplate &t : factionGraphTemplates()) {
        ids << t.id;
        for (const FactionRegionSeed &region : t.regions) {
            // nullopt means the text is accepted. Template regions and factions become world
            // entries through the faction seed, so a name or description that is too long should
            // fail here and not in a user's world.
            EXPECT_EQ(validateWorldEntry(region.name, region.description), std::nullopt) << region.name.toStdString();
            for (const FactionSeed &seed : region.factions) {
                EXPECT_EQ(validateWorldEntry(seed.name, seed.description), std::nullopt) << seed.name.toStdString();
                EXPECT_TRUE(seed.influence >= 1 && seed.influence <= 100);
            }
        }
    }
    // These ids are stored in node payloads as templateId. Renaming one would make stored values
    // unknown, and the lookup with a default would then answer with immortal_sect.
    EXPECT_EQ(ids, (QStringList{"immortal_sect", "imperial_court", "jianghu_gang", "academy_order", "urban-org",
                                "maritime-institutions", "survivor-alliance", "esports-league"}));
    EXPECT_EQ(factionAlignmentFromStored(QStringLiteral("Evil")), FactionAlignment::neutral);
}

// The work has no world graph, so the seed has to create one, return it and fill it with the
// regions, factions and edges of the default template.
TEST_F(WorldGraphTest, TheFactionSeedAddsWhatTheWorldLacks) {
    fx.repository->platformLanguageCode = [] { return QStringLiteral("zh_CN"); };
    const StoryGraph world = blockingWait(repo().createFactionGraphSeed(std::nullopt, work.id));
    StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(world.id));
    QList<std::pair<QString, qint64>> regions, factions;
    // Ids are generated, so edges are translated to labels before they are compared.
    QHash<QString, QString> nameOf;
    for (const StoryGraphNode &node : bundle.nodes) {
        nameOf.insert(node.id, node.label);
        const WorldEntryCategory category = StoryRepository::_worldCategoryOf(node);
        if (category == WorldEntryCategory::region) regions << std::pair{node.label, node.sortOrder};
        if (category == WorldEntryCategory::faction) factions << std::pair{node.label, node.sortOrder};
    }
    // Regions and factions are numbered separately, each from 0. The factions run on through all
    // the regions and do not restart in each one.
    std::sort(regions.begin(), regions.end(), [](auto a, auto b) { return a.second < b.second; });
    std::sort(factions.begin(), factions.end(), [](auto a, auto b) { return a.second < b.second; });
    EXPECT_EQ(regions, (QList<std::pair<QString, qint64>>{{"中州", 0}, {"北境", 1}, {"南泽", 2}}));
    EXPECT_EQ(factions, (QList<std::pair<QString, qint64>>{{"青云宗", 0}, {"天剑阁", 1}, {"铁血盟", 2}, {"天魔教", 3}, {"血煞殿", 4}}));
    QStringList placed;
    for (const StoryGraphEdge &edge : bundle.edges) placed << nameOf.value(edge.fromNodeId) + QLatin1Char('>') + nameOf.value(edge.toNodeId);
    placed.sort();
    // This is plain text order after sort(), not the template's order, which is why 天剑阁 stands
    // before 青云宗 here.
    EXPECT_EQ(placed, (QStringList{"中州>天剑阁", "中州>青云宗", "北境>铁血盟", "南泽>天魔教", "南泽>血煞殿"}));
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.label == QStringLiteral("北境")) {
            EXPECT_EQ(node.payloadJson, QStringLiteral("{\"category\":\"region\",\"enabled\":true,\"content\":\"苦寒之地，藏龙卧虎\","
                                                       "\"summary\":\"苦寒之地，藏龙卧虎\",\"templateId\":\"immortal_sect\","
                                                       "\"sourceType\":\"system\"}"));
        }
        if (node.label == QStringLiteral("铁血盟")) {
            // A seeded faction starts with empty character lists and a count of 0. The template id
            // is stored under two keys.
            EXPECT_EQ(node.payloadJson, QStringLiteral("{\"category\":\"faction\",\"enabled\":true,\"content\":\"散修联盟\","
                                                       "\"summary\":\"散修联盟\",\"influence\":38,\"alignment\":\"neutral\","
                                                       "\"characterIds\":[],\"characterNames\":[],\"characterCount\":0,"
                                                       "\"templateId\":\"immortal_sect\",\"organizationTemplateId\":"
                                                       "\"immortal_sect\",\"sourceType\":\"system\"}"));
        }
    }
    // The first run used the default and this one names the same template. Entries and edges are
    // already there, so not one row may change.
    const QString once = tables();
    blockingWait(repo().createFactionGraphSeed(QStringLiteral("immortal_sect"), work.id));
    EXPECT_EQ(tables(), once) << "a second run adds nothing";
}

// Names decide what the world already has. An existing region is reused as the parent of new
// factions, and an existing faction stays where the user put it.
TEST_F(WorldGraphTest, TheFactionSeedReusesARegionAndSkipsAKnownFaction) {
    const StoryGraph world = seed();
    // The blanks around the label are deliberate: the seed has to compare trimmed names, or it
    // would add a second 北境.
    const StoryGraphNode north = entry(world.id, QStringLiteral("  北境 "), "region", 4);
    const StoryGraphNode east = entry(world.id, QStringLiteral("东海"), "region", 5);
    const StoryGraphNode demon = entry(world.id, QStringLiteral("天魔教"), "faction", 0);
    // The template places 天魔教 in 南泽. Putting it in 东海 first shows that the seed does not move it
    // back.
    blockingWait(repo().setWorldFactionRegion(demon.id, world.id, east.id));
    blockingWait(repo().createFactionGraphSeed(QStringLiteral("immortal_sect"), work.id));
    const StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(world.id));
    int northEntries = 0, demonEntries = 0;
    QString ironRegion, demonRegion;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.label.trimmed() == QStringLiteral("北境")) ++northEntries;
        if (node.label == QStringLiteral("天魔教")) ++demonEntries;
    }
    for (const StoryGraphEdge &edge : bundle.edges) {
        // Finds the label of each edge's target. The region variables stay empty if a faction has
        // no edge, and the comparisons below then fail.
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.id != edge.toNodeId) continue;
            if (node.label == QStringLiteral("铁血盟")) ironRegion = edge.fromNodeId;
            if (node.label == QStringLiteral("天魔教")) demonRegion = edge.fromNodeId;
        }
    }
    EXPECT_EQ(northEntries, 1);
    EXPECT_EQ(demonEntries, 1);
    EXPECT_EQ(ironRegion, north.id);
    EXPECT_EQ(demonRegion, east.id);
}

// Works on a graph of kind faction, where regions and factions are nodes of their own and the
// template id comes from a faction_book node.
TEST_F(WorldGraphTest, FactionGraphNodesAndTheirTemplate) {
    StoryGraphDraft draft;
    draft.workId = work.id;
    draft.kind = QStringLiteral("faction");
    draft.title = QStringLiteral("势力");
    const StoryGraph graph = blockingWait(repo().createGraph(draft));
    const StoryGraphNode first = blockingWait(repo().addFactionRegion(graph.id, QStringLiteral("北境"), QStringLiteral("苦寒"), work.id));
    // In an empty graph the first region gets order 1, not 0 as in a world category. With the book
    // at 6 the next region gets 7.
    EXPECT_EQ(first.sortOrder, 1);
    // The description is stored under the key title. There is no book node yet, so no templateId
    // is written.
    EXPECT_EQ(first.payloadJson, QStringLiteral("{\"title\":\"苦寒\"}"));

    StoryGraphNodeDraft book;
    book.graphId = graph.id;
    book.nodeType = QStringLiteral("faction_book");
    book.label = QStringLiteral("书");
    book.payload = Json::parse(R"({"templateId":"academy_order"})");
    book.sortOrder = 6;
    const StoryGraphNode bookNode = blockingWait(repo().createGraphNode(book));
    const StoryGraphNode region = blockingWait(repo().addFactionRegion(graph.id, QStringLiteral("帝都"), QStringLiteral("王城"), work.id));
    EXPECT_EQ(region.sortOrder, 7);
    EXPECT_EQ(region.payloadJson, QStringLiteral("{\"title\":\"王城\",\"templateId\":\"academy_order\"}"));
    // The arguments are alignment, graph, influence, name, region, description and work. Several
    // are plain strings, so the compiler won't notice if two are swapped.
    const StoryGraphNode order = blockingWait(repo().addFactionFaction(QStringLiteral("righteous"), graph.id, 70,
                                                                       QStringLiteral("圣殿"), region.id, QStringLiteral("盾"), work.id));
    EXPECT_EQ(order.payloadJson, QStringLiteral("{\"title\":\"盾\",\"influence\":70,\"alignment\":\"righteous\",\"characterIds\":[],"
                                                "\"templateId\":\"academy_order\",\"organizationTemplateId\":\"academy_order\"}"));
    const StoryBlock orderBlock = *blockingWait(repo().getBlock(*order.blockId));
    // The block records where it comes from: the graph first, then the region node that contains
    // the faction.
    EXPECT_EQ(orderBlock.sourceRefJson, QStringLiteral("[\"graph:%1\",\"graph_node:%2\"]").arg(graph.id, region.id));

    // A templateId that is a number is ignored. The region still has academy_order in its payload,
    // so the missing key on the new faction also shows that the template is read from the book and
    // not from the region.
    fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = '{\"templateId\":5}' WHERE id = ?"), {SqlValue(bookNode.id)});
    const StoryGraphNode plain = blockingWait(repo().addFactionFaction(QStringLiteral("evil"), graph.id, 10, QStringLiteral("暗影"),
                                                                       region.id, QStringLiteral("地下"), work.id));
    EXPECT_FALSE(plain.payloadJson.contains(QLatin1String("templateId")));

    // A faction without a region of this graph is refused before anything is written.
    const StoryGraph elsewhere = blockingWait(repo().createGraph(draft));
    const StoryGraphNode foreign = blockingWait(repo().addFactionRegion(elsewhere.id, QStringLiteral("南疆"), QString(), work.id));
    const QString beforeRefusal = tables();
    // The last id is a real region, but of another graph, so checking that the node exists is not
    // enough.
    for (const QString &regionId : {QString(), QStringLiteral("missing"), foreign.id}) {
        EXPECT_THROW(blockingWait(repo().addFactionFaction(QStringLiteral("neutral"), graph.id, 5, QStringLiteral("散人"), regionId,
                                                           QStringLiteral("x"), work.id)),
                     ArgumentError)
            << regionId.toStdString();
    }
    EXPECT_EQ(tables(), beforeRefusal);

    // A failing edge leaves no block or node behind.
    fx.exec(QStringLiteral("CREATE TRIGGER fail_edge BEFORE INSERT ON story_graph_edges BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString before = tables();
    EXPECT_ANY_THROW(blockingWait(repo().addFactionFaction(QStringLiteral("neutral"), graph.id, 5, QStringLiteral("散人"), region.id,
                                                           QStringLiteral("x"), work.id)));
    // The work has no world graph, so this seed has to create one before it reaches an edge. The
    // rollback must take back that graph as well as the nodes and blocks.
    EXPECT_ANY_THROW(blockingWait(repo().createFactionGraphSeed(std::nullopt, work.id)));
    EXPECT_EQ(tables(), before);
    fx.exec(QStringLiteral("DROP TRIGGER fail_edge"));

    // Deleting a region also deletes the factions in it together with their blocks. Only the first
    // region and the book are left.
    blockingWait(repo().deleteFactionRegion(region.id));
    // An unknown id is accepted silently, so deleting twice does no harm.
    blockingWait(repo().deleteFactionRegion(QStringLiteral("missing")));
    const StoryGraphBundle after = blockingWait(repo().getGraphBundle(graph.id));
    QStringList left;
    for (const StoryGraphNode &node : after.nodes) left << node.label;
    EXPECT_EQ(left, (QStringList{"北境", "书"}));
    EXPECT_FALSE(blockingWait(repo().getBlock(*order.blockId)));
}

// Pure data checks on the power ladders. An absent, empty, unknown or differently cased id gives
// xiuxian-classic.
TEST(PowerTemplateTest, LookupsAndEveryStageFitsAWorldEntry) {
    EXPECT_EQ(findPowerTemplateOrDefault(QStringLiteral("soul-ring")).stages.size(), 11);
    for (const std::optional<QString> &id : {std::optional<QString>(QStringLiteral("SOUL-RING")), std::optional<QString>(QString()),
                                             std::optional<QString>(QStringLiteral("unknown")), std::optional<QString>()}) {
        EXPECT_EQ(findPowerTemplateOrDefault(id).id, QStringLiteral("xiuxian-classic"));
    }
    EXPECT_EQ(powerGraphTemplates().size(), 11);
    for (const PowerGraphTemplate &ladder : powerGraphTemplates()) {
        // Starting from 0 forces the first stage to be at least 1, and each later one has to be
        // higher. A ladder without stages would leave 0 here and fail the check for 100 below.
        int previous = 0;
        for (const PowerStageTemplate &stage : ladder.stages) {
            // The seed writes the stage name followed by its value out of 100 as the content. A
            // value of 100 gives the longest such text, so it is the one checked.
            EXPECT_EQ(validateWorldEntry(stage.name, stage.name + QStringLiteral("（战力 100/100）")), std::nullopt);
            EXPECT_GT(stage.powerValue, previous) << ladder.id.toStdString();
            previous = stage.powerValue;
        }
        EXPECT_EQ(previous, 100) << ladder.id.toStdString();
    }
}

// Stages become growth entries of the world graph. A stage whose name is already there is skipped,
// and the rest follow after the highest growth order.
TEST_F(WorldGraphTest, ThePowerSeedWritesEachStageOnce) {
    const StoryGraph world = seed();
    entry(world.id, QStringLiteral("金丹期"), "growth", 4);
    blockingWait(repo().createPowerGraphSeed(std::nullopt, work.id));
    QList<StoryGraphNode> growth;
    for (const StoryGraphNode &node : blockingWait(repo().getGraphBundle(world.id)).nodes) {
        // Leaves out the entry made above, so the list holds only what the seed wrote: eight
        // stages, the ninth being the one that was already there.
        if (StoryRepository::_worldCategoryOf(node) == WorldEntryCategory::growth && node.label != QStringLiteral("金丹期")) {
            growth << node;
        }
    }
    ASSERT_EQ(growth.size(), 8);
    EXPECT_EQ(growth.first().payloadJson,
              QStringLiteral("{\"category\":\"growth\",\"enabled\":true,\"content\":\"炼气期（战力 1/100）\",\"summary\":"
                             "\"炼气期（战力 1/100）\",\"powerValue\":1,\"templateId\":\"xiuxian-classic\",\"stageIndex\":0,"
                             "\"characterCount\":0,\"sourceType\":\"system\"}"));
    // The existing growth entry has order 4, so the first new stage gets 5.
    EXPECT_EQ(growth.first().sortOrder, 5);
    const Json afterSkipped = Json::parse(growth[2].payloadJson.toStdString());
    EXPECT_EQ(growth[2].label, QStringLiteral("元婴期"));
    // Stages 0 and 1 take orders 5 and 6, stage 2 is skipped, and stage 3 takes 7. stageIndex
    // keeps the position in the ladder, while the sort order leaves no gap.
    EXPECT_EQ(afterSkipped["stageIndex"], 3);
    EXPECT_EQ(growth[2].sortOrder, 7) << "takes the skipped stage's place";
    EXPECT_EQ(growth.last().label, QStringLiteral("渡劫期"));
    EXPECT_TRUE(growth.last().payloadJson.contains(QStringLiteral("渡劫期（战力 100/100）")));
    const QString once = tables();
    blockingWait(repo().createPowerGraphSeed(QStringLiteral("xiuxian-classic"), work.id));
    EXPECT_EQ(tables(), once);
}

// Assigning replaces the whole membership of a stage. It changes the characters' profiles, then
// the counts and names stored on the stages they joined or left.
TEST_F(WorldGraphTest, AssigningAStageMovesCharactersAndRecountsEveryStageTouched) {
    StoryGraphDraft draft;
    draft.workId = work.id;
    draft.kind = QStringLiteral("power");
    draft.title = QStringLiteral("境界");
    const StoryGraph power = blockingWait(repo().createGraph(draft));
    const auto stage = [&](const char *name) {
        StoryGraphNodeDraft node;
        node.graphId = power.id;
        node.nodeType = QStringLiteral("power_stage");
        node.label = QString::fromUtf8(name);
        // The count of 9 and the name "old" are wrong on purpose, so a stage that was not
        // recounted is easy to spot.
        node.payload = Json::parse(R"({"powerValue":10,"characterCount":9,"characterNames":["old"],"sourceType":"manual"})");
        return blockingWait(repo().createGraphNode(node));
    };
    const StoryGraphNode s = stage("金丹期");
    const StoryGraphNode t = stage("筑基期");
    const auto character = [&](const char *name, StoryCharacterRoleTier tier, const std::optional<QString> &stageId) {
        StoryCharacterDraft made;
        made.characterName = QString::fromUtf8(name);
        made.roleTier = tier;
        made.powerStageNodeId = stageId;
        // A placeholder name. The assignment has to overwrite it with the name that is passed in.
        if (stageId) made.powerStageName = QStringLiteral("x");
        return blockingWait(repo().saveCharacter(made, work.id)).id;
    };
    const QString a = character("阿青", StoryCharacterRoleTier::lead, t.id);
    const QString b = character("白舟", StoryCharacterRoleTier::secondaryLead, std::nullopt);
    const QString c = character("程雪", StoryCharacterRoleTier::supporting, s.id);
    // A passer-by saved before the temporary tier was refused: stored as the library would read it.
    StoryBlockDraft passerBy;
    passerBy.workId = work.id;
    passerBy.kind = QStringLiteral("character");
    passerBy.title = QStringLiteral("路人");
    // Written straight as a block with a stage id, so this character is in stage S without going
    // through saveCharacter.
    passerBy.payload = Json::parse(QStringLiteral("{\"roleTier\":\"temporary\",\"powerStageNodeId\":\"%1\"}").arg(s.id).toStdString());
    const StoryBlock temporary = blockingWait(repo().createBlock(passerBy));

    const auto stageOf = [&](const QString &id) {
        // The profile is dereferenced without a check, so the id must belong to a stored
        // character. No stage is returned as an empty string.
        return blockingWait(repo().getCharacterProfile(id))->powerStageNodeId.value_or(QString());
    };
    const auto countOf = [&](const StoryGraphNode &node) {
        const StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(power.id));
        for (const StoryGraphNode &n : bundle.nodes) {
            if (n.id == node.id) {
                const Json payload = Json::parse(n.payloadJson.toStdString());
                QStringList names;
                for (const Json &name : payload["characterNames"]) names << QString::fromStdString(name.get<std::string>());
                return std::pair{payload["characterCount"].get<qint64>(), names};
            }
        }
        // A count of -1 can't be a real result, so a missing stage fails the comparison. The cast
        // to qint64 is needed because both returns of the lambda must have the same type.
        return std::pair{qint64(-1), QStringList()};
    };

    // The list is the complete new membership. The id of A is trimmed, the blank one and "nobody"
    // are dropped, and C loses its stage because it is not listed.
    blockingWait(repo().assignCharactersToPowerStage(QStringLiteral("金丹期"), s.id, {QStringLiteral(" ") + a, b, QStringLiteral("  "), QStringLiteral("nobody")}, work.id));
    EXPECT_EQ(stageOf(a), s.id);
    EXPECT_EQ(stageOf(b), s.id);
    EXPECT_EQ(stageOf(c), QString());
    EXPECT_EQ(blockingWait(repo().getCharacterProfile(b))->powerStageName, QStringLiteral("金丹期"));
    EXPECT_EQ(countOf(s), (std::pair{qint64(2), QStringList{"阿青", "白舟"}}));
    EXPECT_EQ(countOf(t), (std::pair{qint64(0), QStringList{}})) << "the stage A left is recounted";
    const StoryBlock stageBlock = *blockingWait(repo().getBlock(*s.blockId));
    // The count is kept in the block as well as in the node, and both copies have to be updated
    // together.
    EXPECT_TRUE(stageBlock.payloadJson.contains(QStringLiteral("\"characterCount\":2")));
    EXPECT_EQ(stageOf(temporary.id), s.id) << "a temporary character is neither counted nor cleared";
    // The temporary character has this stage id too, but the listing leaves it out, in line with
    // the stored count of 2.
    EXPECT_EQ(blockingWait(repo().listCharacterProfilesForPowerStage(s.id, work.id)).size(), 2);

    // An empty list is a valid call and clears the stage: the count goes to 0 and the names are
    // emptied.
    blockingWait(repo().assignCharactersToPowerStage(QStringLiteral("金丹期"), s.id, {}, work.id));
    EXPECT_EQ(countOf(s), (std::pair{qint64(0), QStringList{}}));
    EXPECT_EQ(stageOf(a), QString());

    // A deleted stage takes its characters with it.
    blockingWait(repo().assignCharactersToPowerStage(QStringLiteral("筑基期"), t.id, {a}, work.id));
    blockingWait(repo().deleteGraphNode(t.id));
    EXPECT_EQ(stageOf(a), QString());
    // The stage name has to be cleared along with the id, or the profile would still show a stage
    // that no longer exists.
    EXPECT_FALSE(blockingWait(repo().getCharacterProfile(a))->powerStageName.has_value());
    EXPECT_EQ(stageOf(temporary.id), s.id) << "other stages stay";
}

} // namespace
