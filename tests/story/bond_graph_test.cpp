#include "shared_kit_test_support.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_character_profile.h"
#include "manual_clock.h"
#include "shared/domain/app_exception.h"
#include "story_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

class BondGraphTest : public ::testing::Test {
protected:
    BondGraphTest() { fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock); }

    StoryRepository &repo() { return *fx.repository; }

    QString character(const QString &name, StoryCharacterRoleTier tier, const QString &workId = {}) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(repo().saveCharacter(draft, workId.isEmpty() ? work.id : workId)).id;
    }

    StoryGraphNode lane(const QString &characterId) {
        return blockingWait(repo().addBondCharacterColumn(characterId, graph.id, work.id));
    }

    StoryGraphNode event(const StoryGraphNode &lane, const QString &title = QStringLiteral("新事件")) {
        return blockingWait(repo().addBondEventNode(lane.id, lane.graphId, work.id, QStringLiteral("manual"), title));
    }

    StoryGraphNode node(const QString &id) {
        const SqlValue key(id);
        return blockingWait(fx.db().storyGraphNodes().getByKeyOrThrow(fx.db(), key));
    }

    StoryBlock block(const QString &id) { return *blockingWait(repo().getBlock(id)); }

    StoryBlock characterBlock(const QString &name) {
        return *blockingWait(repo().findCharacterByName(name, work.id));
    }

    // "label=sortOrder" of the nodes, in the order given.
    QString orders(const QList<StoryGraphNode> &nodes) {
        QStringList parts;
        for (const StoryGraphNode &stored : nodes) parts << node(stored.id).label + "=" + QString::number(node(stored.id).sortOrder);
        return parts.join(' ');
    }

    // Every story row as text, to show that a refused call wrote nothing.
    QString tables() {
        QString dump;
        for (const char *table : {"story_graphs", "story_graph_nodes", "story_graph_edges", "story_blocks"}) {
            const SqlRows rows =
                blockingWait(fx.db().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < rows.columnCount(); ++c) dump += rows.at(r, c).toDisplayString() + QLatin1Char('|');
                dump += QLatin1Char('\n');
            }
        }
        return dump;
    }

    template <typename Fn> QString errorOf(Fn call) {
        try {
            blockingWait(call());
        } catch (const AppException &error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    StoryWork work = fx.newWork();
    StoryGraph graph = blockingWait(repo().createEmptyBondGraph(work.id));
};

TEST_F(BondGraphTest, FirstLaneMakesTheProtagonistAndStoresTheFormat) {
    EXPECT_EQ(graph.kind, QStringLiteral("bond"));
    EXPECT_EQ(graph.title, QStringLiteral("人物关系"));
    EXPECT_EQ(graph.payloadJson, QStringLiteral("{\"schemaVersion\":1}"));

    struct Case {
        const char *graphPayload;
        const char *lead;  // the work's lead, none when null
        const char *other; // a supporting character of the work, none when null
        const char *protagonist;
        const char *source; // of the protagonist's character
    };
    const QList<Case> cases = {
        {R"({"schemaVersion":1})", "林舟", nullptr, "林舟", "manual"},
        {R"({"schemaVersion":1})", nullptr, nullptr, "主角", "bond_template"},
        {R"({"protagonistName":" 女主 "})", "林舟", nullptr, "林舟", "manual"},
        {R"({"protagonistName":"陈默","protagonistColor":-16776961})", "林舟", "陈默", "陈默", "manual"},
        {R"({"protagonistName":"许青"})", "林舟", nullptr, "许青", "bond_template"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.graphPayload);
        work = fx.newWork();
        graph = blockingWait(repo().createEmptyBondGraph(work.id));
        fx.exec(QStringLiteral("UPDATE story_graphs SET payload_json = ? WHERE id = ?"),
                {SqlValue(QString::fromUtf8(c.graphPayload)), SqlValue(graph.id)});
        if (c.lead) character(QString::fromUtf8(c.lead), StoryCharacterRoleTier::lead);
        if (c.other) character(QString::fromUtf8(c.other), StoryCharacterRoleTier::supporting);
        const QString partner = character(QStringLiteral("苏禾"), StoryCharacterRoleTier::secondaryLead);
        lane(partner);

        const StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(graph.id));
        ASSERT_EQ(bundle.nodes.size(), 2);
        const StoryGraphNode &protagonist = bundle.nodes[0];
        const QString name = QString::fromUtf8(c.protagonist);
        EXPECT_EQ(protagonist.nodeType, QStringLiteral("bond_protagonist"));
        EXPECT_EQ(protagonist.label, name);
        EXPECT_EQ(protagonist.sortOrder, 0);
        const StoryBlock hero = characterBlock(name);
        EXPECT_EQ(hero.sourceType, QString::fromUtf8(c.source));
        EXPECT_EQ(blockingWait(repo().getCharacterProfile(hero.id))->roleTier, StoryCharacterRoleTier::lead);
        const qint64 color = QByteArray(c.graphPayload).contains("protagonistColor") ? 0xFF0000FFll : 0xFF4F7AF0ll;
        const QString payload =
            QStringLiteral("{\"characterName\":\"%1\",\"color\":%2,\"role\":\"protagonist\",\"roleTier\":\"lead\","
                           "\"characterBlockId\":\"%3\",\"summary\":null,\"avatarUri\":null,\"tags\":[],"
                           "\"mentionCount\":0,\"origin\":\"manual\"}")
                .arg(name)
                .arg(color)
                .arg(hero.id);
        EXPECT_EQ(protagonist.payloadJson, payload);
        const StoryBlock heroBlock = block(*protagonist.blockId);
        EXPECT_EQ(heroBlock.payloadJson, payload);
        EXPECT_EQ(heroBlock.summary, QStringLiteral("人物关系主角：") + name);
        EXPECT_EQ(heroBlock.sourceRefJson, QStringLiteral("[\"graph:%1\",\"character:%2\"]").arg(graph.id, hero.id));
    }

    // The lane of the last case, as stored.
    const StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(graph.id));
    const StoryGraphNode &laneNode = bundle.nodes[1];
    const QString partner = characterBlock(QStringLiteral("苏禾")).id;
    const QString lanePayload =
        QStringLiteral("{\"characterName\":\"苏禾\",\"color\":4293102427,\"role\":null,\"roleTier\":\"secondary_lead\","
                       "\"characterBlockId\":\"%1\",\"summary\":null,\"avatarUri\":null,\"tags\":[],\"mentionCount\":0,"
                       "\"origin\":\"manual\"}")
            .arg(partner);
    EXPECT_EQ(laneNode.payloadJson, lanePayload);
    EXPECT_EQ(laneNode.sortOrder, 2);
    const StoryBlock laneBlock = block(*laneNode.blockId);
    EXPECT_EQ(laneBlock.kind, QStringLiteral("bond_character"));
    EXPECT_EQ(laneBlock.payloadJson, lanePayload);
    EXPECT_EQ(laneBlock.summary, QStringLiteral("羁绊角色：苏禾"));
    EXPECT_EQ(laneBlock.sourceType, QStringLiteral("manual"));
    ASSERT_EQ(bundle.edges.size(), 1);
    EXPECT_EQ(bundle.edges[0].edgeType, QStringLiteral("has_character"));
    EXPECT_EQ(bundle.edges[0].label, QStringLiteral("core"));
    EXPECT_EQ(bundle.edges[0].fromNodeId, bundle.nodes[0].id);

    // An event carries its lane's values; the origin only on the block.
    const StoryGraphNode made = blockingWait(repo().addBondEventNode(laneNode.id, graph.id, work.id, QStringLiteral("ai")));
    const QString eventPayload = QStringLiteral("{\"characterGraphNodeId\":\"%1\",\"characterName\":\"苏禾\","
                                                "\"characterBlockId\":\"%2\",\"color\":4293102427,\"description\":\"\","
                                                "\"location\":\"\",\"rhythmGraphId\":null")
                                     .arg(laneNode.id, partner);
    EXPECT_EQ(made.payloadJson, eventPayload + "}");
    EXPECT_EQ(made.label, QStringLiteral("新事件"));
    EXPECT_EQ(made.sortOrder, 201);
    const StoryBlock eventBlock = block(*made.blockId);
    EXPECT_EQ(eventBlock.payloadJson, eventPayload + ",\"origin\":\"ai\"}");
    EXPECT_EQ(eventBlock.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(eventBlock.sourceRefJson,
              QStringLiteral("[\"graph:%1\",\"graph_node:%2\",\"character:%3\"]").arg(graph.id, laneNode.id, partner));
}

TEST_F(BondGraphTest, RefusalsWriteNothing) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const QString hero = character(QStringLiteral("林舟"), StoryCharacterRoleTier::lead);
    const QString side = character(QStringLiteral("路人"), StoryCharacterRoleTier::supporting);
    const QString stranger = character(QStringLiteral("外人"), StoryCharacterRoleTier::lead, fx.newWork().id);
    const StoryGraphNode first = lane(hero);
    const StoryGraphNode firstEvent = event(first);
    const StoryGraphNode protagonist = blockingWait(repo().getGraphBundle(graph.id)).nodes.first();
    StoryGraphDraft otherDraft{work.id, QStringLiteral("rhythm_tree"), QStringLiteral("节奏树")};
    const StoryGraph rhythm = blockingWait(repo().createGraph(otherDraft));
    const StoryGraph otherBond = blockingWait(repo().createEmptyBondGraph(work.id));
    const StoryGraphNode otherLane =
        blockingWait(repo().addBondCharacterColumn(hero, otherBond.id, work.id));

    struct Case {
        const char *what;
        std::function<QCoro::Task<>()> call;
        const char *message;
    };
    const auto ignore = [](QCoro::Task<StoryGraphNode> task) -> QCoro::Task<> { co_await std::move(task); };
    const QList<Case> cases = {
        {"supporting character", [&] { return ignore(repo().addBondCharacterColumn(side, graph.id, work.id)); },
         "人物关系只允许引用主角或次主角。"},
        {"no character", [&] { return ignore(repo().addBondCharacterColumn(first.id, graph.id, work.id)); },
         "人物关系只允许引用主角或次主角。"},
        {"another work's lead", [&] { return ignore(repo().addBondCharacterColumn(stranger, graph.id, work.id)); },
         "人物关系只允许引用主角或次主角。"},
        {"second lane", [&] { return ignore(repo().addBondCharacterColumn(hero, graph.id, work.id)); },
         "该角色已存在于当前人物关系图。"},
        {"not a relationship graph", [&] { return ignore(repo().addBondCharacterColumn(hero, rhythm.id, work.id)); },
         "No element"},
        {"event on no lane", [&] { return ignore(repo().addBondEventNode(QStringLiteral("x"), graph.id, work.id)); },
         "未找到目标角色列。"},
        {"event on another graph's lane", [&] { return ignore(repo().addBondEventNode(otherLane.id, graph.id, work.id)); },
         "未找到目标角色列。"},
        {"event on the protagonist",
         [&] { return ignore(repo().addBondEventNode(protagonist.id, graph.id, work.id)); }, "只能在羁绊角色列下新增事件。"},
        {"blank event title", [&] { return repo().updateBondEvent("d", firstEvent.id, Json::object(), QStringLiteral(" ")); },
         "关系事件需要标题。"},
        {"event update on a lane", [&] { return repo().updateBondEvent("d", first.id, Json::object(), QStringLiteral("t")); },
         "关系事件已不存在。"},
        {"event moved to another graph's lane",
         [&] { return repo().updateBondEvent("d", firstEvent.id, Json{{"characterGraphNodeId", json::toStd(otherLane.id)}}, "t"); },
         "未找到目标角色列。"},
        {"event moved to the protagonist",
         [&] { return repo().updateBondEvent("d", firstEvent.id, Json{{"characterGraphNodeId", json::toStd(protagonist.id)}}, "t"); },
         "未找到目标角色列。"},
        {"blank relationship type", [&] { return repo().updateBondCharacter("好", first.id, "", " "); },
         "人物关系需要填写关系类型和当前状态。"},
        {"blank current state", [&] { return repo().updateBondCharacter("\u3000", first.id, "", "师徒"); },
         "人物关系需要填写关系类型和当前状态。"},
        {"relationship on an event", [&] { return repo().updateBondCharacter("好", firstEvent.id, "", "师徒"); },
         "人物关系图中缺少该人物的泳道。"},
        {"move the protagonist", [&] { return repo().reorderBondRelation(protagonist.id, 0); }, "人物关系不存在。"},
        {"delete the protagonist", [&] { return repo().deleteBondCharacterColumn(protagonist.id); }, "人物关系不存在。"},
        {"delete an event", [&] { return repo().deleteBondCharacterColumn(firstEvent.id); }, "人物关系不存在。"},
        {"delete a missing node", [&] { return repo().deleteBondCharacterColumn(QStringLiteral("gone")); }, "No element"},
    };
    const QString before = tables();
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf(c.call), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(tables(), before) << c.what;
    }

    // Blocks that are not what their node says.
    fx.exec(QStringLiteral("UPDATE story_blocks SET kind = 'note' WHERE id IN (?, ?)"),
            {SqlValue(*first.blockId), SqlValue(*firstEvent.blockId)});
    const QString damaged = tables();
    EXPECT_EQ(errorOf([&] { return repo().updateBondEvent("d", firstEvent.id, Json::object(), QStringLiteral("t")); }),
              QStringLiteral("关系事件已不存在。"));
    EXPECT_EQ(errorOf([&] { return repo().updateBondCharacter("好", first.id, "", "师徒"); }),
              QStringLiteral("缺少该人物的人物卡。"));
    EXPECT_EQ(tables(), damaged);
}

TEST_F(BondGraphTest, LaneMovesRenumberEveryLane) {
    QList<StoryGraphNode> lanes;
    QList<QList<StoryGraphNode>> events;
    for (const char *name : {"甲", "乙", "丙"}) {
        lanes << lane(character(QString::fromUtf8(name), StoryCharacterRoleTier::secondaryLead));
        events << QList<StoryGraphNode>{event(lanes.last(), QString::fromUtf8(name) + "1"),
                                        event(lanes.last(), QString::fromUtf8(name) + "2")};
    }
    EXPECT_EQ(orders(lanes), QStringLiteral("甲=2 乙=3 丙=4"));
    EXPECT_EQ(orders(events[0] + events[2]), QStringLiteral("甲1=201 甲2=202 丙1=401 丙2=402"));

    blockingWait(repo().reorderBondRelation(lanes[2].id, 0));
    EXPECT_EQ(orders(lanes), QStringLiteral("甲=3 乙=4 丙=2"));
    EXPECT_EQ(orders(events[2] + events[0] + events[1]),
              QStringLiteral("丙1=3000 丙2=3001 甲1=4000 甲2=4001 乙1=5000 乙2=5001"));
    // A new event sorts first in its lane until the next renumbering.
    EXPECT_EQ(event(lanes[2], QStringLiteral("丙3")).sortOrder, 203);

    blockingWait(repo().reorderBondRelation(lanes[2].id, 99));
    EXPECT_EQ(orders(lanes), QStringLiteral("甲=2 乙=3 丙=4"));
    EXPECT_EQ(orders(events[2]), QStringLiteral("丙1=5001 丙2=5002"));
    blockingWait(repo().reorderBondRelation(lanes[1].id, -5));
    EXPECT_EQ(orders(lanes), QStringLiteral("甲=3 乙=2 丙=4"));

    // At its own index nothing is written, not even a time.
    clock->advance(60'000);
    const QString before = tables();
    blockingWait(repo().reorderBondRelation(lanes[0].id, 1));
    EXPECT_EQ(tables(), before);

}

TEST_F(BondGraphTest, EventUpdatesFollowTheRhythmTreeAndKeepTheirRecord) {
    const StoryGraphNode partner = lane(character(QStringLiteral("苏禾"), StoryCharacterRoleTier::lead));
    const StoryGraphNode a = event(partner, QStringLiteral("A"));
    const StoryGraphNode b = event(partner, QStringLiteral("B"));
    const StoryGraphNode c = event(partner, QStringLiteral("C"));
    const StoryGraphNode d = blockingWait(repo().addBondEventNode(partner.id, graph.id, work.id, QStringLiteral("ai"), "D"));

    // A rhythm tree whose beats are listed out of creation order.
    StoryGraphDraft rhythmDraft{work.id, QStringLiteral("rhythm_tree"), QStringLiteral("节奏树")};
    const StoryGraph rhythm = blockingWait(repo().createGraph(rhythmDraft));
    const auto beat = [&](const char *title, qint64 sortOrder) {
        StoryGraphNodeDraft draft;
        draft.graphId = rhythm.id;
        draft.nodeType = QStringLiteral("rhythm_minor");
        draft.label = QString::fromUtf8(title);
        draft.sortOrder = sortOrder;
        return blockingWait(repo().createGraphNode(draft)).id;
    };
    const QString late = beat("后", 201);
    const QString early = beat("前", 100);
    const auto anchor = [&](const StoryGraphNode &event, const QString &beatId) {
        Json payload = Json::object();
        payload["rhythmGraphId"] = json::toStd(rhythm.id);
        payload["rhythmNodeId"] = json::toStd(beatId);
        payload["relationshipChange"] = "信任→怀疑";
        blockingWait(repo().updateBondEvent(QStringLiteral("  描述 "), event.id, payload, node(event.id).label));
    };
    anchor(c, late);
    EXPECT_EQ(orders({c, a, b, d}), QStringLiteral("C=3000 A=3001 B=3002 D=3003"));
    anchor(d, early);
    EXPECT_EQ(orders({d, c, a, b}), QStringLiteral("D=3000 C=3001 A=3002 B=3003"));

    // Unmentioned keys stay; origin keeps what was stored; node and block agree.
    Json edit = Json::object();
    edit["origin"] = "manual";
    edit["location"] = "渡口";
    blockingWait(repo().updateBondEvent(QStringLiteral("新描述"), d.id, edit, QStringLiteral(" 重逢 ")));
    const StoryGraphNode edited = node(d.id);
    const StoryBlock editedBlock = block(*d.blockId);
    EXPECT_EQ(edited.label, QStringLiteral("重逢"));
    EXPECT_EQ(editedBlock.title, QStringLiteral("重逢"));
    EXPECT_EQ(editedBlock.summary, QStringLiteral("新描述"));
    EXPECT_EQ(edited.payloadJson, editedBlock.payloadJson);
    const Json stored = Json::parse(json::toStd(edited.payloadJson));
    EXPECT_EQ(stored["origin"], "ai");
    EXPECT_EQ(stored["location"], "渡口");
    EXPECT_EQ(stored["relationshipChange"], "信任→怀疑");
    EXPECT_EQ(stored["rhythmNodeId"], json::toStd(early));
    EXPECT_EQ(stored["description"], "新描述");

    // With the rhythm tree gone, anchored events still save; they keep their current order.
    fx.exec(QStringLiteral("DELETE FROM story_graph_nodes WHERE graph_id = ?"), {SqlValue(rhythm.id)});
    fx.exec(QStringLiteral("DELETE FROM story_graphs WHERE id = ?"), {SqlValue(rhythm.id)});
    blockingWait(repo().updateBondEvent(QStringLiteral("再改"), c.id, Json::object(), QStringLiteral("C")));
    EXPECT_EQ(node(c.id).payloadJson, block(*c.blockId).payloadJson);
    EXPECT_EQ(orders({d, c, a, b}), QStringLiteral("重逢=3000 C=3001 A=3002 B=3003"));

    // Moved to another lane of the same graph: renumbered in that lane.
    const StoryGraphNode other = lane(character(QStringLiteral("顾远"), StoryCharacterRoleTier::secondaryLead));
    blockingWait(repo().updateBondEvent("", a.id, Json{{"characterGraphNodeId", json::toStd(other.id)}}, "A"));
    EXPECT_EQ(orders({a}), QStringLiteral("A=4000"));
}

TEST_F(BondGraphTest, RelationshipUpdatesKeepNodeAndBlockAlike) {
    const StoryGraphNode partner = lane(character(QStringLiteral("苏禾"), StoryCharacterRoleTier::lead));
    blockingWait(repo().updateBondCharacter(QStringLiteral(" 信任 "), partner.id, QStringLiteral(" 旧识 "),
                                            QStringLiteral(" 师徒 "), QStringLiteral(" ch-7 ")));
    Json stored = Json::parse(json::toStd(node(partner.id).payloadJson));
    EXPECT_EQ(stored["relationshipType"], "师徒");
    EXPECT_EQ(stored["currentState"], "信任");
    EXPECT_EQ(stored["relationshipSummary"], "旧识");
    EXPECT_EQ(stored["stateSourceChapterId"], "ch-7");
    EXPECT_EQ(block(*partner.blockId).summary, QStringLiteral("旧识"));
    EXPECT_EQ(node(partner.id).payloadJson, block(*partner.blockId).payloadJson);

    blockingWait(repo().updateBondCharacter(QStringLiteral("疏远"), partner.id, QString(), QStringLiteral("师徒"),
                                            QStringLiteral("  ")));
    stored = Json::parse(json::toStd(node(partner.id).payloadJson));
    EXPECT_FALSE(stored.contains("stateSourceChapterId"));
    EXPECT_EQ(stored["currentState"], "疏远");
    EXPECT_EQ(node(partner.id).payloadJson, block(*partner.blockId).payloadJson);
    EXPECT_EQ(node(partner.id).label, QStringLiteral("苏禾"));
}

TEST_F(BondGraphTest, LaneDeleteTakesItsEventsAndNothingElse) {
    const QString heroId = character(QStringLiteral("苏禾"), StoryCharacterRoleTier::lead);
    const StoryGraphNode gone = lane(heroId);
    const StoryGraphNode kept = lane(character(QStringLiteral("顾远"), StoryCharacterRoleTier::secondaryLead));
    const StoryGraphNode goneEvent = event(gone);
    const StoryGraphNode keptEvent = event(kept);
    blockingWait(repo().deleteBondCharacterColumn(gone.id));

    const StoryGraphBundle bundle = blockingWait(repo().getGraphBundle(graph.id));
    QStringList left;
    for (const StoryGraphNode &stored : bundle.nodes) left << stored.id;
    const QString protagonistId = bundle.nodes.first().id;
    EXPECT_EQ(left, (QStringList{protagonistId, kept.id, keptEvent.id}));
    EXPECT_EQ(bundle.edges.size(), 2);
    for (const StoryGraphEdge &edge : bundle.edges) {
        EXPECT_NE(edge.toNodeId, gone.id);
        EXPECT_NE(edge.toNodeId, goneEvent.id);
    }
    EXPECT_FALSE(blockingWait(repo().getBlock(*gone.blockId)));
    EXPECT_FALSE(blockingWait(repo().getBlock(*goneEvent.blockId)));
    EXPECT_TRUE(blockingWait(repo().getBlock(*keptEvent.blockId)));
    // The character stays in the library.
    EXPECT_TRUE(blockingWait(repo().getBlock(heroId)));
    EXPECT_TRUE(findOrphans(fx.db()).isEmpty());
}

TEST_F(BondGraphTest, TwoAdditionsOfOneCharacterStartedTogetherGiveOneLane) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const QString partner = character(QStringLiteral("苏禾"), StoryCharacterRoleTier::lead);
    QCoro::Task<StoryGraphNode> first = repo().addBondCharacterColumn(partner, graph.id, work.id);
    QCoro::Task<StoryGraphNode> second = repo().addBondCharacterColumn(partner, graph.id, work.id);
    EXPECT_EQ(blockingWait(std::move(first)).sortOrder, 2);
    EXPECT_EQ(errorOf([&]() -> QCoro::Task<> { co_await std::move(second); }),
              QStringLiteral("该角色已存在于当前人物关系图。"));
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes WHERE node_type = 'bond_protagonist'")), 1);
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes WHERE node_type = 'bond_character'")), 1);

    // A failing write leaves no block behind: the edge insert is refused.
    const QString other = character(QStringLiteral("顾远"), StoryCharacterRoleTier::lead);
    fx.exec(QStringLiteral("CREATE TRIGGER refuse_edges BEFORE INSERT ON story_graph_edges BEGIN SELECT RAISE(ABORT, "
                           "'disk full'); END"));
    const QString before = tables();
    EXPECT_ANY_THROW(blockingWait(repo().addBondCharacterColumn(other, graph.id, work.id)));
    EXPECT_EQ(tables(), before);
}

TEST_F(BondGraphTest, PayloadsNestedTooDeepFailWithTheirPlace) {
    const StoryGraphNode partner = lane(character(QStringLiteral("苏禾"), StoryCharacterRoleTier::lead));
    const StoryGraphNode made = event(partner);
    const QString deep = QStringLiteral("{\"a\":") + QString(5000, '[') + QString(5000, ']') + "}";
    fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = ? WHERE id = ?"), {SqlValue(deep), SqlValue(partner.id)});
    const QString message = errorOf([&] { return repo().updateBondCharacter("好", partner.id, "", "师徒"); });
    EXPECT_TRUE(message.contains(graph.id) && message.contains(partner.id) && message.contains("payloadJson"))
        << message.toStdString();
    // Scans read such a payload as naming no lane: the event is not the lane's.
    fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = ? WHERE id = ?"), {SqlValue(deep), SqlValue(made.id)});
    blockingWait(repo().deleteBondCharacterColumn(partner.id));
    EXPECT_EQ(node(made.id).id, made.id);
}

} // namespace
