/*
 * Exercises the story repository's blocks, graphs, nodes and edges against a database, from single
 * writes up to cascades, chapter lookups and live watches. Helpers in the fixture fill in drafts
 * and wait for the repository's tasks, so a test names just the values it depends on. Nodes refer
 * to blocks, and several nodes may share one, which is why creating a node can create a block and
 * deleting one can remove it. Several tests change rows by SQL to fix timestamps, damage stored
 * JSON or make a statement fail. When a test ends, the fixture looks for rows left pointing at
 * nothing.
 */
#include "story_test_support.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The character takes one UTF-16 unit, so count is also the string's size, and the length limits
// can be tested exactly at their edge.
QString graphsTestHan(int count) { return QString(count, QChar(0x5B57)); } // 字 x count

// Each test starts with an empty work of its own. The helpers throw whatever the repository
// throws, so they also serve inside the failure checks.
class StoryGraphsTest : public ::testing::Test {
protected:
    void SetUp() override { work = fx.newWork(); }
    // Runs after each test, so a test that plants a dangling reference on purpose has to clear it
    // before it ends.
    void TearDown() override { EXPECT_EQ(test::findOrphans(fx.db()), QStringList()); }

    // An empty workId means the fixture's work. The summary is always the text "summary", which
    // matters for world rules, where it can stand in for missing content.
    StoryBlock block(const QString &kind, const QString &title, Json payload = Json::object(),
                     std::optional<QString> chapterId = std::nullopt, QString workId = {}) {
        StoryBlockDraft draft;
        draft.workId = workId.isEmpty() ? work.id : workId;
        draft.chapterId = chapterId;
        draft.kind = kind;
        draft.title = title;
        draft.summary = QStringLiteral("summary");
        draft.payload = std::move(payload);
        draft.sourceType = QStringLiteral("manual");
        return blockingWait(fx.repository->createBlock(draft));
    }
    // The kind doubles as the title. Each call makes a new graph, so calling it inside an
    // expression adds a row.
    StoryGraph graph(const QString &kind = QStringLiteral("bond"), QString workId = {}) {
        return blockingWait(fx.repository->createManualGraph(workId.isEmpty() ? work.id : workId, kind, kind));
    }
    // Passing no blockId makes the repository create a block for the node; passing one lets
    // several nodes share it. The label is "node" throughout, and it becomes the title of a
    // created block.
    StoryGraphNode node(const QString &graphId, std::optional<QString> blockId, qint64 sortOrder = 0,
                        Json payload = Json::object(), const QString &type = QStringLiteral("character")) {
        StoryGraphNodeDraft draft;
        draft.graphId = graphId;
        draft.blockId = blockId;
        draft.nodeType = type;
        draft.label = QStringLiteral("node");
        draft.payload = std::move(payload);
        draft.sortOrder = sortOrder;
        return blockingWait(fx.repository->createGraphNode(draft));
    }
    StoryGraphEdge edge(const QString &graphId, const QString &from, const QString &to) {
        StoryGraphEdgeDraft draft{graphId, from, to, QStringLiteral("knows"), QString(), Json::object()};
        return blockingWait(fx.repository->createGraphEdge(draft));
    }
    // Dereferences the result unchecked, so it is for blocks that must exist; absence is tested
    // with getBlock directly.
    StoryBlock storedBlock(const QString &id) { return *blockingWait(fx.repository->getBlock(id)); }
    // Catches StateError alone, so another exception type escapes and fails the test. A call that
    // returns normally is reported too, but the test then goes on, and row counts checked
    // afterwards still run.
    void expectStateError(const std::function<void()> &call, const QString &message) {
        // Refusals are told in the interface language.
        const test::LocaleScope chinese(QStringLiteral("zh"));
        try {
            call();
            ADD_FAILURE() << "no failure, expected " << message.toStdString();
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), message);
        }
    }

    test::StoryFixture fx;
    StoryWork work;
};

TEST_F(StoryGraphsTest, CreateBlockStoresTheDraft) {
    Json payload = Json::object();
    payload["b"] = 1;
    payload["a"] = "二";
    StoryBlockDraft draft{work.id,
                          QStringLiteral("c1"),
                          QStringLiteral("event"),
                          QStringLiteral("T"),
                          QStringLiteral("S"),
                          payload,
                          QStringLiteral("anything"),
                          {QStringLiteral("graph:g1"), QStringLiteral("suggestion:s1")},
                          QStringLiteral("abc")};
    const StoryBlock created = blockingWait(fx.repository->createBlock(draft));
    // 36 is the length of a UUID written as text with its hyphens.
    EXPECT_EQ(created.id.size(), 36);
    // Keys keep the order they were inserted in, b before a, and the Chinese text is stored
    // unescaped. Comparing the raw string pins both.
    EXPECT_EQ(created.payloadJson, QStringLiteral("{\"b\":1,\"a\":\"二\"}"));
    EXPECT_EQ(created.sourceRefJson, QStringLiteral("[\"graph:g1\",\"suggestion:s1\"]"));
    // A block's source type is stored as given, unlike that of a node payload, which is reduced to
    // a known set.
    EXPECT_EQ(created.sourceType, QStringLiteral("anything"));
    EXPECT_EQ(created.chapterId, QStringLiteral("c1"));
    EXPECT_EQ(created.sourceHash, QStringLiteral("abc"));
    EXPECT_FALSE(created.confidence);
    EXPECT_EQ(created.revision, 1);
    EXPECT_EQ(created.createdAt, created.updatedAt);
    // createBlock took the unknown chapter id without complaint. Clearing it here keeps the orphan
    // check in TearDown from reporting the block.
    fx.exec(QStringLiteral("UPDATE story_blocks SET chapter_id = NULL")); // the chapter does not exist
}

TEST_F(StoryGraphsTest, UpdateBlockWritesWhatIsGivenAndRaisesTheRevision) {
    const StoryBlock original = block(QStringLiteral("event"), QStringLiteral("T"));
    // Setting the time back to 1 lets the later comparison hold even if both writes fall within
    // one clock tick.
    fx.exec(QStringLiteral("UPDATE story_blocks SET updated_at = 1"));
    // Nothing but the id is given, yet the call still counts as a write: the revision goes from 1
    // to 2 and the update time moves, while the contents stay.
    blockingWait(fx.repository->updateBlock(original.id, std::nullopt));
    StoryBlock after = storedBlock(original.id);
    EXPECT_EQ(after.revision, 2);
    EXPECT_GT(after.updatedAt, 1);
    EXPECT_EQ(after.title, original.title);
    EXPECT_EQ(after.payloadJson, original.payloadJson);

    Json payload = Json::object();
    payload["new"] = true;
    // After the id the arguments are payload, source type, summary and title. Changing all four in
    // one call raises the revision once, from 2 to 3.
    blockingWait(fx.repository->updateBlock(original.id, payload, QStringLiteral("ai"), QStringLiteral("S2"),
                                            QStringLiteral("T2")));
    after = storedBlock(original.id);
    EXPECT_EQ(after.revision, 3);
    EXPECT_EQ(after.payloadJson, QStringLiteral("{\"new\":true}"));
    EXPECT_EQ(after.sourceType, QStringLiteral("ai"));
    EXPECT_EQ(after.summary, QStringLiteral("S2"));
    EXPECT_EQ(after.title, QStringLiteral("T2"));
    EXPECT_EQ(after.kind, original.kind);
    EXPECT_EQ(after.createdAt, original.createdAt);
    EXPECT_EQ(after.chapterId, original.chapterId);
    expectStateError([&] { blockingWait(fx.repository->updateBlock(QStringLiteral("missing"), std::nullopt)); },
                     QStringLiteral("No element"));
}

TEST_F(StoryGraphsTest, WorldRulesAreValidatedOnCreateAndUpdate) {
    const auto content = [](const QString &text) {
        Json payload = Json::object();
        payload["content"] = json::string(text);
        return payload;
    };
    struct Case {
        const char *name;
        QString title;
        Json payload;
        QString summary;
        std::optional<QString> message;
    };
    // Both limits are inclusive: 20 and 200 pass, 21 and 201 are refused. A title of an ASCII
    // space and an ideographic space counts as blank. Where the payload has no content, or a null
    // one, the summary is judged by the content's rules, so a summary of 201 gets the content
    // message.
    const QList<Case> cases = {
        {"20 units", graphsTestHan(20), content(QStringLiteral("内容")), {}, std::nullopt},
        {"21 units", graphsTestHan(21), content(QStringLiteral("内容")), {}, QStringLiteral("标题不能超过 20 字")},
        {"content of 200", QStringLiteral("规则"), content(graphsTestHan(200)), {}, std::nullopt},
        {"content of 201",
         QStringLiteral("规则"),
         content(graphsTestHan(201)),
         {},
         QStringLiteral("内容不能超过 200 字")},
        {"blank title",
         QStringLiteral(" \u3000"),
         content(QStringLiteral("内容")),
         {},
         QStringLiteral("标题和内容不能为空")},
        {"summary stands for missing content", QStringLiteral("规则"), Json::object(), graphsTestHan(201),
         QStringLiteral("内容不能超过 200 字")},
        {"null content falls back to the summary", QStringLiteral("规则"), Json::parse("{\"content\":null}"),
         QStringLiteral("ok"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the accepted cases add a row.
        const qint64 before = fx.rows(QStringLiteral("story_blocks"));
        StoryBlockDraft draft{work.id,     std::nullopt, QStringLiteral("world_rule"), c.title,
                              c.summary,   c.payload,    QStringLiteral("manual"),     {},
                              std::nullopt};
        if (c.message) {
            expectStateError([&] { blockingWait(fx.repository->createBlock(draft)); }, *c.message);
            EXPECT_EQ(fx.rows(QStringLiteral("story_blocks")), before);
        } else {
            // Acceptance has no assertion of its own; an exception thrown here fails the test.
            blockingWait(fx.repository->createBlock(draft));
        }
    }
    // Content of the wrong type is not treated as missing, so the summary does not step in. It
    // raises an AppException with a code instead of a refusal meant for the user, hence the
    // separate catch.
    StoryBlockDraft typed{work.id,
                          std::nullopt,
                          QStringLiteral("world_rule"),
                          QStringLiteral("规则"),
                          {},
                          Json::parse("{\"content\":5}"),
                          QStringLiteral("manual"),
                          {},
                          std::nullopt};
    try {
        blockingWait(fx.repository->createBlock(typed));
        ADD_FAILURE() << "a number as content was accepted";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("type_error"));
    }

    // Updates check the title and content they would leave; a source-type change alone does not.
    const StoryBlock rule =
        block(QStringLiteral("world_rule"), QStringLiteral("规则"), content(QStringLiteral("内容")));
    // The title alone is given, so the length check applies to the new title next to the stored
    // content.
    expectStateError(
        [&] {
            blockingWait(
                fx.repository->updateBlock(rule.id, std::nullopt, std::nullopt, std::nullopt, graphsTestHan(21)));
        },
        QStringLiteral("标题不能超过 20 字"));
    expectStateError([&] { blockingWait(fx.repository->updateBlock(rule.id, content(graphsTestHan(201)))); },
                     QStringLiteral("内容不能超过 200 字"));
    // The stored summary stands in when neither payload content nor a summary is given.
    expectStateError(
        [&] {
            // The blank string is the title argument. The new payload has no content and no
            // summary is passed, so the stored "summary" remains as the text.
            blockingWait(
                fx.repository->updateBlock(rule.id, Json::object(), std::nullopt, std::nullopt, QStringLiteral(" ")));
        },
        QStringLiteral("标题和内容不能为空"));
    // All three refused updates left the row at its first revision.
    EXPECT_EQ(storedBlock(rule.id).revision, 1);
    // SQL goes around the repository's title check. The update that follows names just a source
    // type, so it succeeds and raises the revision to 2.
    fx.exec(QStringLiteral("UPDATE story_blocks SET title = '' WHERE id = ?"), {SqlValue(rule.id)});
    blockingWait(fx.repository->updateBlock(rule.id, std::nullopt, QStringLiteral("ai")));
    EXPECT_EQ(storedBlock(rule.id).revision, 2);
}

TEST_F(StoryGraphsTest, DefaultWritingNormsAreCreatedOnce) {
    // A world rule of another rule type must not be taken for the writing norms.
    block(QStringLiteral("world_rule"), QStringLiteral("别的规则"), Json::parse("{\"ruleType\":\"story\"}"));
    std::vector<QCoro::Task<StoryBlock>> calls;
    // QCoro tasks start running when they are called, so all three requests are under way before
    // the first is waited for. Overlapping calls must still end in one block.
    for (int i = 0; i < 3; ++i) calls.push_back(fx.repository->ensureDefaultWritingNorms(work.id));
    QStringList ids;
    // Tasks can be moved but not copied, so each is handed over to the wait.
    for (auto &call : calls) ids << blockingWait(std::move(call)).id;
    EXPECT_EQ(ids.count(ids.first()), 3);
    const StoryBlock norms = storedBlock(ids.first());
    EXPECT_EQ(norms.title, QStringLiteral("AI 写作基础规范"));
    EXPECT_EQ(norms.kind, QStringLiteral("world_rule"));
    EXPECT_EQ(norms.sourceType, QStringLiteral("system"));
    EXPECT_EQ(norms.sourceRefJson, QStringLiteral("[]"));
    EXPECT_FALSE(norms.chapterId);
    EXPECT_EQ(norms.payloadJson, QStringLiteral("{\"ruleType\":\"writing\",\"category\":\"rule\",\"scope\":\"global\","
                                                "\"enabled\":true,\"importance\":\"core\",\"isDefault\":true}"));
    EXPECT_TRUE(norms.summary.startsWith(QStringLiteral("已确认的人物")));
    // The unrelated rule and a single norms block; a second block made by an overlapping call
    // would give three or more.
    EXPECT_EQ(fx.rows(QStringLiteral("story_blocks")), 2);

    const StoryWork other = fx.newWork();
    block(QStringLiteral("world_rule"), QStringLiteral("坏"), Json::object(), std::nullopt, other.id);
    // The WHERE clause keeps the damage to the second work. Its rules have to be read to find out
    // whether norms exist, and an unreadable one stops the call with json_invalid, so that norms
    // are not created on a guess.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = 'not json' WHERE work_id = ?"),
            {SqlValue(other.id)});
    try {
        blockingWait(fx.repository->ensureDefaultWritingNorms(other.id));
        ADD_FAILURE() << "a damaged payload was skipped";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("json_invalid"));
    }
}

TEST_F(StoryGraphsTest, GraphsAreDraftsAndEdgesKeepNoPayload) {
    StoryGraphDraft draft{work.id, QStringLiteral("world"), QStringLiteral("世界"), QStringLiteral("active"),
                          Json::parse("{\"schemaVersion\":1}")};
    const StoryGraph created = blockingWait(fx.repository->createGraph(draft));
    // The draft asked for "active", but a new graph starts as "draft" whatever the caller passes.
    EXPECT_EQ(created.status, QStringLiteral("draft"));
    EXPECT_EQ(created.revision, 1);
    EXPECT_EQ(created.payloadJson, QStringLiteral("{\"schemaVersion\":1}"));
    EXPECT_FALSE(created.activeSnapshotId);
    // A manual graph starts with an empty payload. This call also creates the second graph counted
    // at the end of the test.
    EXPECT_EQ(graph().payloadJson, QStringLiteral("{}"));

    // A raw node is the exception to the rule that a node without a block gets one: it stays
    // without, and has a fixed node type.
    const StoryGraphNode raw = blockingWait(fx.repository->createRawGraphNode(created.id, QStringLiteral("时间线")));
    EXPECT_EQ(raw.nodeType, QStringLiteral("bond_timeline"));
    EXPECT_EQ(raw.sortOrder, 1);
    EXPECT_EQ(raw.payloadJson, QStringLiteral("{}"));
    EXPECT_FALSE(raw.blockId);

    // An edge may lead from a node to itself. Its payload is dropped and stored as an empty
    // object, while the label is kept.
    StoryGraphEdgeDraft edgeDraft{
        created.id, raw.id, raw.id, QStringLiteral("self"), QStringLiteral("l"), Json::parse("{\"x\":1}")};
    const StoryGraphEdge stored = blockingWait(fx.repository->createGraphEdge(edgeDraft));
    EXPECT_EQ(stored.payloadJson, QStringLiteral("{}"));
    EXPECT_EQ(stored.label, QStringLiteral("l"));
    EXPECT_EQ(blockingWait(fx.repository->listGraphs(work.id)).size(), 2);
}

TEST_F(StoryGraphsTest, ANodeWithoutBlockGetsOneMadeFromItsPayload) {
    StoryChapterDraft chapterDraft{QStringLiteral("c"), PlumetChapterKind::chapter};
    const StoryChapter chapter = blockingWait(fx.repository->addChapter(chapterDraft, work.id));
    const StoryGraph bond = graph();
    Json payload = Json::object();
    // Each of these values tests a conversion: a summary that is not a string becomes an empty
    // one, an unknown source becomes "manual", and the chapter id is carried over to the block.
    // The chapter is a real one, so no orphan results.
    payload["summary"] = 5;
    payload["source"] = "guessed";
    payload["chapterId"] = json::string(chapter.id);
    const StoryGraphNode created = node(bond.id, std::nullopt, 3, payload);
    ASSERT_TRUE(created.blockId);
    EXPECT_EQ(created.sortOrder, 3);
    const StoryBlock made = storedBlock(*created.blockId);
    EXPECT_EQ(made.kind, QStringLiteral("character"));
    EXPECT_EQ(made.title, QStringLiteral("node"));
    EXPECT_EQ(made.summary, QString());
    EXPECT_EQ(made.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(made.chapterId, chapter.id);
    // The created block points back to its graph in two places, the source reference and the
    // payload. The node's payload is nested there as it was given, including the values that were
    // not usable for the block's own fields.
    EXPECT_EQ(made.sourceRefJson, QStringLiteral("[\"graph:%1\"]").arg(bond.id));
    EXPECT_EQ(made.payloadJson, QStringLiteral("{\"graphId\":\"%1\",\"nodeType\":\"character\",\"nodePayload\":%2}")
                                    .arg(bond.id, json::dump(payload)));

    payload = Json::object();
    payload["source"] = "imported";
    payload["summary"] = "简介";
    const StoryBlock second = storedBlock(*node(bond.id, std::nullopt, 0, payload).blockId);
    // "imported" is a known source and passes unchanged, in contrast to "guessed" above.
    EXPECT_EQ(second.sourceType, QStringLiteral("imported"));
    EXPECT_EQ(second.summary, QStringLiteral("简介"));
    EXPECT_FALSE(second.chapterId);

    // A missing graph, or a block that cannot be made, writes neither block nor node.
    const qint64 blocks = fx.rows(QStringLiteral("story_blocks"));
    const qint64 nodes = fx.rows(QStringLiteral("story_graph_nodes"));
    expectStateError([&] { node(QStringLiteral("no-graph"), std::nullopt); }, QStringLiteral("No element"));
    // The node type becomes the block's kind, so the world rule checks apply. The label gives a
    // title, but the empty payload leaves neither content nor summary, and the block is refused.
    expectStateError([&] { node(bond.id, std::nullopt, 0, Json::object(), QStringLiteral("world_rule")); },
                     QStringLiteral("标题和内容不能为空"));
    fx.exec(QStringLiteral("CREATE TRIGGER fail_node BEFORE INSERT ON story_graph_nodes "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // The failure strikes at the node insert. An unchanged block count shows that the block and
    // its node are written together or not at all.
    EXPECT_ANY_THROW(node(bond.id, std::nullopt));
    fx.exec(QStringLiteral("DROP TRIGGER fail_node"));
    EXPECT_EQ(fx.rows(QStringLiteral("story_blocks")), blocks);
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_nodes")), nodes);
}

TEST_F(StoryGraphsTest, UpdateGraphNodeChangesOnlyWhatIsGiven) {
    const StoryGraph bond = graph();
    const StoryGraphNode original = node(bond.id, std::nullopt, 2, Json::parse("{\"k\":1}"));
    // The arguments after the id are label, payload and sort order. An omitted one leaves the
    // stored value as it is.
    StoryGraphNode updated = blockingWait(fx.repository->updateGraphNode(original.id, QStringLiteral("新")));
    EXPECT_EQ(updated.label, QStringLiteral("新"));
    EXPECT_EQ(updated.payloadJson, original.payloadJson);
    EXPECT_EQ(updated.sortOrder, 2);
    // The label set by the previous call has to survive this one, which passes none.
    updated = blockingWait(fx.repository->updateGraphNode(original.id, std::nullopt, Json::parse("{\"k\":2}"), 7));
    EXPECT_EQ(updated.payloadJson, QStringLiteral("{\"k\":2}"));
    EXPECT_EQ(updated.sortOrder, 7);
    EXPECT_EQ(updated.label, QStringLiteral("新"));
    expectStateError([&] { blockingWait(fx.repository->updateGraphNode(QStringLiteral("gone"), QStringLiteral("x"))); },
                     QStringLiteral("No element"));
}

TEST_F(StoryGraphsTest, DeletingANodeTakesItsSuggestionsEdgesAndUnsharedBlock) {
    const StoryGraph bond = graph();
    const StoryGraph other = graph(QStringLiteral("world"));
    const StoryGraphNode a = node(bond.id, std::nullopt);
    const StoryGraphNode b = node(bond.id, std::nullopt);
    const StoryGraphNode c = node(bond.id, std::nullopt);
    // The removed node is the source of one edge and the target of another, so both ends have to
    // be matched. The edge between the two other nodes stays.
    edge(bond.id, a.id, b.id);
    edge(bond.id, c.id, a.id);
    const StoryGraphEdge kept = edge(bond.id, b.id, c.id);
    fx.addSuggestion(work.id, std::nullopt, QStringLiteral("graph_node"), a.id);
    // A suggestion of type "block" that carries the node's id is removed as well, so the match
    // cannot rest on the "graph_node" type alone.
    fx.addSuggestion(work.id, std::nullopt, QStringLiteral("block"), a.id);
    const QString unrelated = fx.addSuggestion(work.id, std::nullopt, QStringLiteral("graph_node"), b.id);
    // The same character stands in a second graph.
    const StoryGraphNode twin = node(other.id, a.blockId);

    blockingWait(fx.repository->deleteGraphNode(a.id));
    // The lookup by node gives no bundle once the node is gone, while the graph itself can still
    // be loaded by its own id.
    EXPECT_FALSE(blockingWait(fx.repository->_loadGraphBundleForNode(a.id)));
    const StoryGraphBundle bundle = blockingWait(fx.repository->getGraphBundle(bond.id));
    ASSERT_EQ(bundle.edges.size(), 1);
    EXPECT_EQ(bundle.edges.first().id, kept.id);
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions")), 1);
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE id = ?"), {SqlValue(unrelated)}),
              1);
    // The block stays while the twin stands for it, and goes with the last node.
    EXPECT_TRUE(blockingWait(fx.repository->getBlock(*a.blockId)));
    blockingWait(fx.repository->deleteGraphNode(twin.id));
    EXPECT_FALSE(blockingWait(fx.repository->getBlock(*a.blockId)));
    // An unknown node id is accepted silently, whereas updateGraphNode throws for one.
    blockingWait(fx.repository->deleteGraphNode(QStringLiteral("never-there")));
}

TEST_F(StoryGraphsTest, AFailingNodeDeleteRollsTheWholeCascadeBack) {
    const StoryGraph bond = graph();
    const StoryGraphNode a = node(bond.id, std::nullopt);
    const StoryGraphNode b = node(bond.id, std::nullopt);
    edge(bond.id, a.id, b.id);
    fx.addSuggestion(work.id, std::nullopt, QStringLiteral("graph_node"), a.id);
    fx.exec(QStringLiteral("CREATE TRIGGER fail_node_delete BEFORE DELETE ON story_graph_nodes "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // The trigger stops the node's own row from going. Suggestion, edge, both nodes and the block
    // must all be there afterwards, so whatever was deleted earlier in the cascade has to be
    // rolled back.
    EXPECT_ANY_THROW(blockingWait(fx.repository->deleteGraphNode(a.id)));
    fx.exec(QStringLiteral("DROP TRIGGER fail_node_delete"));
    EXPECT_EQ(fx.rows(QStringLiteral("story_suggestions")), 1);
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_edges")), 1);
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_nodes")), 2);
    EXPECT_TRUE(blockingWait(fx.repository->getBlock(*a.blockId)));
}

TEST_F(StoryGraphsTest, DeleteBlockCascadeTakesItsNodesAndTheirEdges) {
    const StoryGraph bond = graph();
    const StoryGraph other = graph(QStringLiteral("world"));
    const StoryBlock hero = block(QStringLiteral("character"), QStringLiteral("hero"));
    const StoryGraphNode first = node(bond.id, hero.id);
    const StoryGraphNode second = node(other.id, hero.id);
    const StoryGraphNode friendNode = node(bond.id, std::nullopt);
    edge(bond.id, friendNode.id, first.id);
    // A self-loop in the second graph: the cascade has to follow the block into each graph where a
    // node stands for it.
    edge(other.id, second.id, second.id);
    const StoryGraphEdge untouched = edge(bond.id, friendNode.id, friendNode.id);
    blockingWait(fx.repository->deleteBlockCascade(hero.id));
    EXPECT_FALSE(blockingWait(fx.repository->getBlock(hero.id)));
    // Of three nodes the friend remains, and of three edges its own self-loop, since neither end
    // of that one touches the deleted block.
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_nodes")), 1);
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_edges")), 1);
    EXPECT_EQ(blockingWait(fx.repository->getGraphBundle(bond.id)).edges.first().id, untouched.id);

    const StoryBlock lone = block(QStringLiteral("event"), QStringLiteral("lone"));
    // A block that no node stands for is deleted just the same.
    blockingWait(fx.repository->deleteBlockCascade(lone.id));
    EXPECT_FALSE(blockingWait(fx.repository->getBlock(lone.id)));
    // An unknown block id changes nothing and raises no error.
    blockingWait(fx.repository->deleteBlockCascade(QStringLiteral("never-there")));
    EXPECT_EQ(fx.rows(QStringLiteral("story_graph_nodes")), 1);
}

TEST_F(StoryGraphsTest, BundlesAndGraphBlocksComeInTheirOrder) {
    const StoryGraph bond = graph();
    const StoryBlock shared = block(QStringLiteral("character"), QStringLiteral("shared"));
    // The nodes are created out of their sort order on purpose, and two of them share a block.
    const StoryGraphNode late = node(bond.id, shared.id, 5);
    const StoryGraphNode early = node(bond.id, shared.id, 1);
    const StoryGraphNode sameOrder = node(bond.id, std::nullopt, 1);
    const StoryGraphNode raw = blockingWait(fx.repository->createRawGraphNode(bond.id, QStringLiteral("raw")));
    const StoryGraphEdge e1 = edge(bond.id, late.id, early.id);
    const StoryGraphEdge e2 = edge(bond.id, early.id, late.id);
    const StoryGraphBundle bundle = blockingWait(fx.repository->getGraphBundle(bond.id));
    QStringList order;
    for (const StoryGraphNode &n : bundle.nodes) order << n.id;
    // Nodes come by sort order, and equal ones in order of creation. The two nodes at 1 come
    // first, and the raw node, though created last, still stands ahead of the node at 5.
    EXPECT_EQ(order, (QStringList{early.id, sameOrder.id, raw.id, late.id}));
    ASSERT_EQ(bundle.edges.size(), 2);
    EXPECT_EQ(bundle.edges[0].id, e1.id);
    EXPECT_EQ(bundle.edges[1].id, e2.id);

    QStringList blocks;
    for (const StoryBlock &b : blockingWait(fx.repository->listGraphBlocks(bond.id))) blocks << b.id;
    // Both lists are sorted because ids are random. What is checked is that the shared block
    // appears once despite its two nodes and that the raw node adds none.
    blocks.sort();
    QStringList expected{shared.id, *sameOrder.blockId};
    expected.sort();
    EXPECT_EQ(blocks, expected);
    EXPECT_TRUE(blockingWait(fx.repository->listGraphBlocks(graph().id)).isEmpty());
    expectStateError([&] { blockingWait(fx.repository->getGraphBundle(QStringLiteral("gone"))); },
                     QStringLiteral("No element"));
    // Any node of the graph leads to the same bundle, nodes and edges in the same order.
    const auto loaded = blockingWait(fx.repository->_loadGraphBundleForNode(late.id));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, bundle);
}

TEST_F(StoryGraphsTest, NodesForAChapterMatchByPayloadOrByTheirBlocksRange) {
    for (int i = 0; i < 5; ++i) fx.putChapter(work.id, PlumetChapterKind::chapter, i);
    // Chapter numbers count from 1 while sort orders here run from 0 to 4, so index 4 is chapter
    // 5.
    const StoryChapter fifth = blockingWait(fx.repository->listChapters(work.id)).at(4); // number 5
    const StoryWork otherWork = fx.newWork();
    const StoryGraph rhythm = graph(QStringLiteral("rhythm_tree"));
    // Puts a block with the given range into the first work's graph. The block itself may belong
    // to another work, which separates the two memberships in the checks below.
    const auto ranged = [&](const char *payload, qint64 sortOrder, QString workId = {}) {
        const StoryBlock b =
            block(QStringLiteral("rhythm_minor"), QStringLiteral("beat"), Json::parse(payload), std::nullopt, workId);
        return node(rhythm.id, b.id, sortOrder);
    };
    // Both ends of a range are inclusive, so 5 to 5 covers chapter 5.
    const StoryGraphNode inRange = ranged("{\"startChapter\":5,\"endChapter\":5}", 3);
    const StoryGraphNode wide = ranged("{\"startChapter\":2,\"endChapter\":9}", 1);
    // None of the next four may match: the first starts below 1, the second has a fraction number
    // instead of an integer, the third begins after chapter 5, and the fourth covers it but its
    // block belongs to another work.
    ranged("{\"startChapter\":0,\"endChapter\":5}", 0);
    ranged("{\"startChapter\":5.0,\"endChapter\":5}", 0);
    ranged("{\"startChapter\":6,\"endChapter\":9}", 0);
    ranged("{\"startChapter\":1,\"endChapter\":9}", 0, otherWork.id);
    Json named = Json::object();
    // Here the node's own payload names the chapter, so no range is needed.
    named["chapterId"] = json::string(fifth.id);
    const StoryGraphNode byPayload = node(graph().id, std::nullopt, 2, named);
    const StoryBlock plain = block(QStringLiteral("character"), QStringLiteral("plain"));
    // A payload that names a different chapter does not match, and its block has no range to fall
    // back on.
    node(rhythm.id, plain.id, 0, Json::parse("{\"chapterId\":\"other\"}"));

    QStringList found;
    for (const StoryGraphNode &n : blockingWait(fx.repository->listGraphNodesForChapter(fifth.id))) found << n.id;
    // Matches of both kinds, from two graphs, are merged by sort order: 1, 2, 3.
    EXPECT_EQ(found, (QStringList{wide.id, byPayload.id, inRange.id}));
    EXPECT_TRUE(blockingWait(fx.repository->listGraphNodesForChapter(QStringLiteral("gone"))).isEmpty());
    // The block ranging from 1 to 9 belongs to this other work and would cover its first chapter,
    // but its node stands in a graph of the first work, so it is not listed.
    EXPECT_TRUE(blockingWait(fx.repository->listGraphNodesForChapter(
                                 fx.putChapter(otherWork.id, PlumetChapterKind::chapter, 0).id))
                    .isEmpty());

    // A damaged payload makes the lookup fail as a whole; the block is not passed over as if it
    // had no range.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = '{' WHERE kind = 'rhythm_minor'"));
    EXPECT_ANY_THROW(blockingWait(fx.repository->listGraphNodesForChapter(fifth.id)));
}

TEST(StoryRangeFromBlockPayload, AcceptsOnlyIntegerRangesFromOne) {
    struct Case {
        const char *payload;
        std::optional<RhythmTreeChapterRange> expected;
    };
    // Start and end must both be integers, the start at least 1 and the end not before it. Equal
    // ends make a range of one chapter. 3.0 and the string "3" are refused, not converted, and so
    // is an array.
    const QList<Case> cases = {
        {"{\"startChapter\":2,\"endChapter\":5}", RhythmTreeChapterRange{2, 5}},
        {"{\"startChapter\":3,\"endChapter\":3}", RhythmTreeChapterRange{3, 3}},
        {"{\"startChapter\":3,\"endChapter\":2}", std::nullopt},
        {"{\"startChapter\":0,\"endChapter\":2}", std::nullopt},
        {"{\"startChapter\":3.0,\"endChapter\":4}", std::nullopt},
        {"{\"startChapter\":\"3\",\"endChapter\":4}", std::nullopt},
        {"{\"startChapter\":3}", std::nullopt},
        {"[3,4]", std::nullopt},
    };
    for (const Case &c : cases) {
        StoryBlock block;
        block.payloadJson = QString::fromUtf8(c.payload);
        EXPECT_EQ(StoryRepository::_rangeFromBlockPayload(block), c.expected) << c.payload;
    }
    StoryBlock broken;
    broken.payloadJson = QStringLiteral("");
    EXPECT_THROW(StoryRepository::_rangeFromBlockPayload(broken), AppException);
}

TEST(StoryJsonRoutines, DecodeCoerceAndThreadTexts) {
    // Valid JSON that is not an object decodes to an empty object, while text that cannot be
    // parsed throws. Callers can thus tell damage from a mere wrong shape.
    EXPECT_EQ(StoryRepository::_decodeObject(QStringLiteral("[1,2]")), Json::object());
    EXPECT_EQ(StoryRepository::_decodeObject(QStringLiteral("42")), Json::object());
    EXPECT_EQ(StoryRepository::_decodeObject(QStringLiteral("{\"a\":1}")), Json::parse("{\"a\":1}"));
    EXPECT_THROW(StoryRepository::_decodeObject(QStringLiteral("{a")), AppException);
    EXPECT_EQ(StoryRepository::_coerceObjectMap(Json("x")), Json::object());

    // The list stops at three texts. Blank entries are skipped before counting, so the third place
    // goes to "three" and "four" is left out. Objects give their description or text, trimmed.
    const Json items = Json::parse("[\"one\", {\"description\":\"  two  \"}, \"   \", {\"text\":\"three\"}, \"four\"]");
    EXPECT_EQ(StoryRepository::_stringList(items), (QStringList{"one", "two", "three"}));
    EXPECT_TRUE(StoryRepository::_stringList(Json::parse("{\"description\":\"x\"}")).isEmpty());
    // A null description counts as missing, so text is used instead.
    EXPECT_EQ(StoryRepository::_openThreadText(Json::parse("{\"description\":null,\"text\":\" t \"}")),
              QStringLiteral("t"));
    // Null gives no value at all, while a number is turned into its text.
    EXPECT_EQ(StoryRepository::_openThreadText(Json(nullptr)), std::nullopt);
    EXPECT_EQ(StoryRepository::_openThreadText(Json(7)), QStringLiteral("7"));
    EXPECT_EQ(StoryRepository::_normalizeNodeSourceType(QStringLiteral("derived")), QStringLiteral("derived"));
    // The match is case-sensitive; an unknown spelling falls back to "manual".
    EXPECT_EQ(StoryRepository::_normalizeNodeSourceType(QStringLiteral("Derived")), QStringLiteral("manual"));
}

TEST_F(StoryGraphsTest, GraphOfABlockComesFromItsPayloadOrItsFirstNode) {
    const StoryGraph bond = graph();
    // No graph has this id. The payload's word is taken without looking the graph up, and it comes
    // before any node.
    const StoryBlock named = block(QStringLiteral("x"), QStringLiteral("x"), Json::parse("{\"graphId\":\"g-named\"}"));
    EXPECT_EQ(blockingWait(fx.repository->_graphIdOfBlock(named)), QStringLiteral("g-named"));
    const StoryBlock placed = block(QStringLiteral("x"), QStringLiteral("x"), Json::parse("{\"graphId\":\"\"}"));
    node(bond.id, placed.id);
    EXPECT_EQ(blockingWait(fx.repository->_graphIdOfBlock(placed)), bond.id);
    const StoryBlock lone = block(QStringLiteral("x"), QStringLiteral("x"));
    // With neither a graph named in the payload nor a node, there is no answer, which is not an
    // error.
    EXPECT_EQ(blockingWait(fx.repository->_graphIdOfBlock(lone)), std::nullopt);
}

TEST_F(StoryGraphsTest, EventsRunInChapterOrderNewestFirstWithinAChapter) {
    // The chapters are added in reverse of their order in the work, so a listing by creation would
    // fail.
    const StoryChapter later = fx.putChapter(work.id, PlumetChapterKind::chapter, 3);
    const StoryChapter earlier = fx.putChapter(work.id, PlumetChapterKind::chapter, 1);
    const StoryBlock loose = block(QStringLiteral("event"), QStringLiteral("loose"));
    const StoryBlock old = block(QStringLiteral("event"), QStringLiteral("old"), Json::object(), earlier.id);
    const StoryBlock recent = block(QStringLiteral("event"), QStringLiteral("recent"), Json::object(), earlier.id);
    const StoryBlock last = block(QStringLiteral("event"), QStringLiteral("last"), Json::object(), later.id);
    block(QStringLiteral("character"), QStringLiteral("not an event"), Json::object(), later.id);
    // Fixed times decide the order within the chapter; blocks written moments apart could
    // otherwise tie.
    fx.exec(QStringLiteral("UPDATE story_blocks SET updated_at = 10 WHERE id = ?"), {SqlValue(old.id)});
    fx.exec(QStringLiteral("UPDATE story_blocks SET updated_at = 20 WHERE id = ?"), {SqlValue(recent.id)});
    QStringList titles;
    for (const StoryBlock &b : blockingWait(fx.repository->listEventBlocks(work.id))) titles << b.title;
    // The chapter at 1 comes before the one at 3, with the block updated at 20 ahead of that at
    // 10. The event without a chapter goes last, and the character block is not listed.
    EXPECT_EQ(titles, (QStringList{"recent", "old", "last", "loose"}));
    EXPECT_TRUE(blockingWait(fx.repository->listEventBlocks(fx.newWork().id)).isEmpty());
    Q_UNUSED(loose);
    Q_UNUSED(last);
}

TEST_F(StoryGraphsTest, OutlineBookSummaryIsTheFirstNonBlankOne) {
    // With no book block at all the result is an empty string, not an error.
    EXPECT_EQ(blockingWait(fx.repository->loadOutlineBookSummary(work.id)), QString());
    const StoryBlock blank = block(QStringLiteral("rhythm_book"), QStringLiteral("book"));
    // The helper always writes a summary, so the text is replaced by SQL. The creation times 1, 2
    // and 3 settle which block is asked first.
    fx.exec(QStringLiteral("UPDATE story_blocks SET summary = ' \u3000', created_at = 1 WHERE id = ?"),
            {SqlValue(blank.id)});
    const StoryBlock second = block(QStringLiteral("rhythm_book"), QStringLiteral("book"));
    fx.exec(QStringLiteral("UPDATE story_blocks SET summary = '  全书概要 ', created_at = 2 WHERE id = ?"),
            {SqlValue(second.id)});
    const StoryBlock third = block(QStringLiteral("rhythm_book"), QStringLiteral("book"));
    fx.exec(QStringLiteral("UPDATE story_blocks SET summary = 'later', created_at = 3 WHERE id = ?"),
            {SqlValue(third.id)});
    // The first summary is blank, ideographic space included, and is skipped. The second is
    // returned trimmed, so the third is never used.
    EXPECT_EQ(blockingWait(fx.repository->loadOutlineBookSummary(work.id)), QStringLiteral("全书概要"));
}

// Runs the event loop until the watch has delivered `count` lists in total.
template <typename Record>
void graphsTestAwait(const QList<QList<Record>> &seen, int count) {
    // ASSERT_TRUE needs a function returning void. On a timeout it leaves this helper and marks
    // the test as failed.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() >= count; })) << "lists so far: " << seen.size();
}

TEST_F(StoryGraphsTest, WatchesEmitAtOnceAndAfterEveryChange) {
    const StoryGraph bond = graph();
    QObject context;
    // The callbacks capture these lists by reference, so the lists must live as long as the
    // subscriptions; they are declared before the watches for that reason of lifetime.
    QList<QList<StoryGraph>> graphs;
    QList<QList<StoryGraphNode>> nodes;
    QList<QList<StoryGraphEdge>> edges;
    QList<QList<StoryBlock>> blocks;
    auto graphWatch = fx.repository->watchGraphs(work.id);
    auto nodeWatch = fx.repository->watchGraphNodes(bond.id);
    auto edgeWatch = fx.repository->watchGraphEdges(bond.id);
    auto blockWatch = fx.repository->watchGraphBlocks(bond.id);
    graphWatch->onChanged(&context, [&](const QList<StoryGraph> &list) { graphs << list; });
    nodeWatch->onChanged(&context, [&](const QList<StoryGraphNode> &list) { nodes << list; });
    edgeWatch->onChanged(&context, [&](const QList<StoryGraphEdge> &list) { edges << list; });
    blockWatch->onChanged(&context, [&](const QList<StoryBlock> &list) { blocks << list; });
    // Waiting for the first list of each watch makes sure that last() has something to return in
    // the checks that follow.
    graphsTestAwait(graphs, 1);
    graphsTestAwait(nodes, 1);
    graphsTestAwait(edges, 1);
    graphsTestAwait(blocks, 1);
    EXPECT_EQ(graphs.last().size(), 1);
    EXPECT_TRUE(nodes.last().isEmpty());

    const StoryBlock hero = block(QStringLiteral("character"), QStringLiteral("hero"));
    const StoryGraphNode a = node(bond.id, hero.id, 2);
    const StoryGraphNode b = node(bond.id, hero.id, 1);
    // Given no block, this node gets one of its own, which adds the third entry to the joined
    // block list.
    node(bond.id, std::nullopt, 0);
    blockingWait(fx.repository->createRawGraphNode(bond.id, QStringLiteral("raw")));
    edge(bond.id, a.id, b.id);
    graph(QStringLiteral("world"));
    // The wait looks at the latest contents, not at how many lists have come, since one write need
    // not match one list. The four nodes give three block entries: the hero for each of two nodes
    // and the created block.
    ASSERT_TRUE(test::waitUntil([&] {
        return graphs.last().size() == 2 && nodes.last().size() == 4 && edges.last().size() == 1 &&
               blocks.last().size() == 3;
    }));
    // The node with sort order 0 was created third, so the watch sorts as the bundle does.
    EXPECT_EQ(nodes.last().first().sortOrder, 0);
    // A block that two nodes stand for comes twice; the raw node brings none.
    EXPECT_EQ(
        std::count_if(blocks.last().begin(), blocks.last().end(), [&](const StoryBlock &x) { return x.id == hero.id; }),
        2);

    // The join follows the blocks table too.
    const qsizetype before = blocks.size();
    // The last argument is the title. This write touches a block and no node, so a watch that
    // followed the nodes table alone would stay silent.
    blockingWait(
        fx.repository->updateBlock(hero.id, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("renamed")));
    graphsTestAwait(blocks, int(before) + 1);
    // One more list could still stem from an earlier change, so the test waits for the new title
    // itself.
    EXPECT_TRUE(test::waitUntil([&] {
        return std::any_of(blocks.last().begin(), blocks.last().end(),
                           [](const StoryBlock &x) { return x.title == QStringLiteral("renamed"); });
    }));
}

} // namespace
