/*
 * Checks that a flat bundle of bond nodes and edges becomes the right tree, and that the quick
 * payload scan agrees with the JSON decoder. The tests assemble bundles with bondNode, hasEvent
 * and bondBundle, pass them to BondRelationshipOutline::fromBundle and compare the result through
 * describe(), which flattens the tree into lines. Payloads that are not JSON, are nested very deep
 * or hold unexpected types must not disturb the nodes around them. No window or database is
 * involved.
 */
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_payload_scan.h"
#include "features/story/domain/bond_relationship_outline.h"
#include "shared/data/json_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The payload is taken as raw text, so a test can pass something that is not JSON.
StoryGraphNode bondNode(const char *id, const char *type, const char *label, qint64 sortOrder, const QString &payload) {
    StoryGraphNode node;
    node.id = QString::fromUtf8(id);
    node.graphId = QStringLiteral("g");
    node.nodeType = QString::fromUtf8(type);
    node.label = QString::fromUtf8(label);
    node.sortOrder = sortOrder;
    node.payloadJson = payload;
    return node;
}

StoryGraphEdge hasEvent(const char *from, const char *to) {
    StoryGraphEdge edge;
    // Made from both ends, such as L1->e2, so edges between different pairs get different ids.
    edge.id = QString::fromUtf8(from) + "->" + QString::fromUtf8(to);
    edge.graphId = QStringLiteral("g");
    edge.fromNodeId = QString::fromUtf8(from);
    edge.toNodeId = QString::fromUtf8(to);
    edge.edgeType = QStringLiteral("has_event");
    return edge;
}

// The default payload names no protagonist, which makes the root fall back to the work's title.
StoryGraphBundle bondBundle(const QString &graphPayload = QStringLiteral("{\"schemaVersion\":1}")) {
    StoryGraphBundle bundle;
    bundle.graph.id = QStringLiteral("g");
    bundle.graph.kind = QStringLiteral("bond");
    bundle.graph.title = QStringLiteral("人物关系");
    bundle.graph.payloadJson = graphPayload;
    return bundle;
}

// One line per node of the tree, depth first: the fields a screen shows.
QStringList describe(const BondOutlineNode &node, int depth = 0) {
    QStringList lines;
    // The order is id, title, subtitle, summary, description, location, chapter, rhythm point, AI
    // mark, event count, with two blanks of indent per level. Empty fields leave neighbouring
    // bars: "hero|林舟|人物关系|主角|||||-|5" has a summary but no description, location, chapter or
    // rhythm point.
    lines << QString(depth * 2, ' ') + QStringList{node.id, node.title, node.subtitle, node.summary, node.description,
                                                    node.location, node.chapterLabel, node.rhythmPoint,
                                                    node.isAiGenerated ? "ai" : "-",
                                                    QString::number(node.eventCount)}
                                            .join('|');
    for (const BondOutlineNode &child : node.children) lines << describe(child, depth + 1);
    return lines;
}

TEST(BondRelationshipOutlineTest, EmptyGraphsShowTheWorkOrTheNamedProtagonist) {
    BondRelationshipOutline outline = BondRelationshipOutline::fromBundle(bondBundle(), QStringLiteral("青灯"));
    // Without a protagonist node the root is made up under a fixed id. It has no graph node behind
    // it, yet it is listed in nodesById like the others.
    EXPECT_EQ(describe(outline.root), QStringList{"bond-protagonist-root|青灯|人物关系||||||-|0"});
    EXPECT_FALSE(outline.root.graphNode);
    EXPECT_EQ(outline.root.level, BondOutlineLevel::protagonist);
    EXPECT_EQ(outline.nodesById.keys(), QStringList{"bond-protagonist-root"});
    EXPECT_EQ(outline.workSummary, QString());

    // The name in the graph payload goes before the work's title and loses its padding.
    outline = BondRelationshipOutline::fromBundle(bondBundle(QStringLiteral("{\"protagonistName\":\" 林舟 \"}")),
                                                  QStringLiteral("青灯"), QStringLiteral("一部书"));
    EXPECT_EQ(outline.root.title, QStringLiteral("林舟"));
    EXPECT_EQ(outline.workSummary, QStringLiteral("一部书"));
    // A graph payload that is not JSON falls back to the work's title.
    outline = BondRelationshipOutline::fromBundle(bondBundle(QStringLiteral("{oops")), QStringLiteral("青灯"));
    EXPECT_EQ(outline.root.title, QStringLiteral("青灯"));
}

TEST(BondRelationshipOutlineTest, EventsFindTheirLanesAndPayloadsReadTolerantly) {
    StoryGraphBundle bundle = bondBundle();
    // An array nested 3000 levels deep, which the reader has to survive. The event is linked to
    // the protagonist alone, so it does not appear in the tree.
    const QString deep = QStringLiteral("{\"description\":") + QString(3000, '[') + QString(3000, ']') + "}";
    // The events differ in how they reach a lane. e1 names L1 in its payload, with padding that
    // has to be trimmed. e2 names a lane that does not exist and depends on the edges, as does
    // e-broken, whose payload cannot be read. e-lost has neither a valid name nor an edge and is
    // left out.
    bundle.nodes = {
        bondNode("hero", "bond_protagonist", " 林舟 ", 0,
                 R"({"description":" 主角 ","avatarUri":"","color":4283398896})"),
        bondNode("t", "bond_timeline", "时间轴", 1, "{}"),
        bondNode("e-lost", "bond_event", "无处可去", 100, R"({"characterGraphNodeId":"gone"})"),
        bondNode("L1", "bond_character", "苏禾 ", 2,
                 R"({"relationshipType":" 师徒 ","currentState":"","relationshipSummary":"旧识","color":-1})"),
        bondNode("L2", "bond_character", "顾远", 3,
                 R"({"relationshipType":"对手","currentState":"信任","avatarUri":"file:///a.png","color":"red"})"),
        bondNode("e-broken", "bond_event", "坏数据", 101, "not json"),
        bondNode("e-deep", "bond_event", "太深", 102, deep),
        bondNode("e1", "bond_event", "初遇 ", 200,
                 R"({"characterGraphNodeId":" L1 ","description":" 雨夜 ","location":"渡口","rhythmPoint":"觉醒",)"
                 R"("rhythmChapterLabel":"","chapterRange":"第1-10章","origin":"ai"})"),
        bondNode("e2", "bond_event", "重逢", 201,
                 R"({"characterGraphNodeId":"gone","description":12,"rhythmChapterLabel":"第3章",)"
                 R"("chapterRange":"第1-10章","origin":"manual","sourceSuggestionId":"s1"})"),
    };
    // An edge from the protagonist gives an event no lane, so hero->e2 is passed over. Of the two
    // lanes linked to e2, L2 is listed first and gets it, although L1 comes earlier in the sort
    // order.
    bundle.edges = {hasEvent("hero", "e2"), hasEvent("L2", "e2"), hasEvent("L1", "e2"), hasEvent("L1", "e-broken"),
                    hasEvent("hero", "e-deep")};
    const BondRelationshipOutline outline = BondRelationshipOutline::fromBundle(bundle, QStringLiteral("青灯"));
    // The root counts all five events of the bundle, though three are placed; a lane counts its
    // own. L1 has an empty state, so its subtitle is the type alone, while L2 joins both with a
    // dot. An empty rhythmChapterLabel gives way to chapterRange in e1, and e2 keeps its own 第3章.
    // The number 12 is read as text, and e2 counts as AI made through its sourceSuggestionId
    // despite the origin "manual". e-broken, with sort order 101, precedes e1 with 200.
    EXPECT_EQ(describe(outline.root), (QStringList{
                                          "hero|林舟|人物关系|主角|||||-|5",
                                          "  L1|苏禾 |师徒|旧识|||||-|2",
                                          "    e-broken|坏数据|||||||-|0",
                                          "    e1|初遇 |||雨夜|渡口|第1-10章|觉醒|ai|0",
                                          "  L2|顾远|对手 · 信任||||||-|1",
                                          "    e2|重逢|||12||第3章||ai|0",
                                      }));
    // An empty address in the payload is read as no avatar.
    EXPECT_EQ(outline.root.avatarUri, std::nullopt);
    // The decimal 4283398896 of the payload is 0xFF4F7AF0. The -1 of L1 is read as its low 32
    // bits, 0xFFFFFFFF, and the word "red" of L2 gives no colour.
    EXPECT_EQ(outline.root.color, 0xFF4F7AF0u);
    EXPECT_EQ(outline.root.children[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(outline.root.children[1].color, std::nullopt);
    EXPECT_EQ(outline.root.children[1].avatarUri, QStringLiteral("file:///a.png"));
    EXPECT_EQ(outline.root.children[0].children[1].graphNode->id, QStringLiteral("e1"));
    // The protagonist, two lanes and the three events that found a lane.
    EXPECT_EQ(outline.nodesById.size(), 6);
    EXPECT_FALSE(outline.nodesById.contains(QStringLiteral("e-lost")));
    // An entry of the index carries its children as well, so a subtree can be read from it without
    // going through the root.
    EXPECT_EQ(outline.nodesById.value(QStringLiteral("L2")).children.size(), 1);
}

TEST(BondRelationshipOutlineTest, EqualSortOrdersGoByNodeId) {
    StoryGraphBundle bundle = bondBundle();
    // Listed as the store lists them: by sort order, then creation.
    bundle.nodes = {
        bondNode("b", "bond_character", "乙", 2, "{}"),
        bondNode("a", "bond_character", "甲", 2, "{}"),
        bondNode("e-y", "bond_event", "后", 201, R"({"characterGraphNodeId":"a"})"),
        bondNode("e-x", "bond_event", "先", 201, R"({"characterGraphNodeId":"a"})"),
    };
    const BondRelationshipOutline outline = BondRelationshipOutline::fromBundle(bundle, QString());
    ASSERT_EQ(outline.root.children.size(), 2);
    // Both lanes have sort order 2 and are listed as b, a; the tie goes to the smaller id. The
    // events e-y and e-x are turned round in the same way.
    EXPECT_EQ(outline.root.children[0].id, QStringLiteral("a"));
    EXPECT_EQ(outline.root.children[1].id, QStringLiteral("b"));
    ASSERT_EQ(outline.root.children[0].children.size(), 2);
    EXPECT_EQ(outline.root.children[0].children[0].id, QStringLiteral("e-x"));
}

// The outline's one-pass reader accepts exactly the texts the JSON decoder accepts as an
// object, and reads the same top-level texts.
TEST(BondRelationshipOutlineTest, PayloadScanAgreesWithTheDecoder) {
    // The table holds no verdicts, because each text is judged by the decoder and the scan has to
    // agree. It mixes valid objects, JSON that is not an object, broken syntax, lone surrogates, a
    // raw tab inside a string and arrays nested 600 and 500 levels deep. An "a" inside a nested
    // object must not be taken for the top-level one, and for a key given twice both readers have
    // to pick the same value.
    const QStringList texts = {
        R"({"a":"x","b":1})", R"(  {"a" : "x" , "b" : [1, {"a": "inner"}], "c": {"d": []}}  )", R"({})", R"({"a":"\"q\" \\ \/ \b\f\n\r\t \u00e9 \ud83d\ude00"})",
        R"({"a":"x","a":"y"})", R"({"a":-0.5e+3,"b":true,"c":false,"d":null})", R"({"a":"中文"})",
        R"([])", R"("a")", R"(12)", R"()", R"({)", R"({"a":1,})", R"({"a":[1,]})", R"({"a" 1})", R"({a:1})",
        R"({"a":01})", R"({"a":1.})", R"({"a":-})", R"({"a":tru})", R"({"a":"\x"})", R"({"a":"\u12"})",
        R"({"a":"\ud83d"})", R"({"a":"\ude00"})", R"({"a":"x"} {})", R"({"a":[}])", R"({"a":{"b":1]})",
        QStringLiteral("{\"a\":\"tab\there\"}"), R"({"a":1e5,"b":"\u0000"})",
        QStringLiteral("{\"a\":") + QString(600, '[') + QString(600, ']') + "}",
        QStringLiteral("{\"a\":") + QString(500, '[') + QString(500, ']') + "}",
    };
    // The scan returns its values in the order of these keys, so values[k] belongs to keys[k].
    const std::array<const char *, 3> keys = {"a", "b", "c"};
    for (const QString &text : texts) {
        const std::optional<Json> decoded = json::tryParse(text);
        // Texts such as [] or 12 decode well but are no payload, so the scan has to refuse them
        // too.
        const bool object = decoded && decoded->is_object();
        const BondPayloadScan<3> scan = scanBondPayload(text, keys);
        EXPECT_EQ(scan.ok, object) << text.left(80).toStdString();
        // After a refusal there are no members to compare.
        if (!object || !scan.ok) continue;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const auto member = decoded->find(keys[k]);
            // Just string members are compared; numbers, literals and nested values count here
            // through the verdict alone.
            if (member == decoded->end() || !member->is_string()) continue;
            EXPECT_EQ(scan.values[k].raw, json::toQString(member->get<std::string>())) << text.toStdString();
        }
    }
}

} // namespace
