/*
 * Applies stored suggestions through the story repository, one test per group of suggestion modes,
 * and checks the blocks, graph nodes, edges and status that result. A test seeds the work with
 * world entries or blocks, inserts a suggestion row from a JSON payload, applies it, then reads
 * the database back. The value returned by apply is the failure text, so an empty string means
 * success. Tables of cases mostly run against one shared work, so earlier rows can matter to later
 * cases. Refusals are compared by exact text, and in several tests also by what they leave
 * untouched.
 */
#include "shared_kit_test_support.h"
#include "story_suggestion_test_support.h"

#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/chapter_fact_snapshot.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so the tests start from their own work and
// chapter. Within one test the helpers below all act on the current `work` and `chapter` members.
class SuggestionModesTest : public ::testing::Test, public SuggestionFixture {
public:
    // A fresh work and chapter, for tables whose rows must not see each other.
    void freshWork() {
        // Replacing the members is enough to redirect world(), putEntry(), analysed() and
        // suggest(), which read them on each call. Rows of the former work stay in the database.
        work = fx.newWork();
        chapter = addChapter(work.id, QStringLiteral("正文。"));
    }

    // Reads the graph again on each call, so a result taken before an apply goes stale. Empty
    // while the work has no graph of kind "world".
    std::optional<StoryGraphBundle> world() {
        for (const StoryGraph &graph : blockingWait(repo->listGraphs(work.id))) {
            if (graph.kind == QStringLiteral("world")) return blockingWait(repo->getGraphBundle(graph.id));
        }
        return std::nullopt;
    }
    // Keeps the order in which the bundle lists its nodes; the power stage test depends on this
    // when it compares positions. A node without a category counts as "" and is passed over.
    QList<StoryGraphNode> entries(const QString &category) {
        QList<StoryGraphNode> found;
        if (const auto bundle = world()) {
            for (const StoryGraphNode &node : bundle->nodes) {
                if (json::parse(node.payloadJson).value("category", "") == category.toStdString()) found << node;
            }
        }
        return found;
    }
    // Matches the label exactly, with no trimming, so finding "东洲" after asking for " 东洲 " also
    // proves that the stored label was trimmed.
    StoryGraphNode entry(const QString &label) {
        const std::optional<StoryGraphBundle> bundle = world();
        for (const StoryGraphNode &node : bundle ? bundle->nodes : QList<StoryGraphNode>()) {
            if (node.label == label) return node;
        }
        // ADD_FAILURE marks the test as failed but doesn't stop it; the caller goes on with a
        // default node.
        ADD_FAILURE() << "no entry " << label.toStdString();
        return {};
    }
    // A world entry written directly into the work's world graph.
    void putEntry(const QString &label, Json payload) {
        // Has to run first: it provides the graph that world() is dereferenced for below, without
        // a check.
        const StoryGraph graph = blockingWait(repo->_ensureAiWorldGraph(work.id));
        StoryGraphNodeDraft draft;
        draft.graphId = graph.id;
        draft.nodeType = QStringLiteral("world_rule");
        draft.label = label;
        draft.payload = payload;
        // Set after the caller's payload is copied in, so the label wins over any content or
        // summary passed by the caller.
        draft.payload["content"] = json::toStd(label);
        draft.payload["summary"] = json::toStd(label);
        // Appends: the first entry gets 0, the second 1. Nodes of every category are counted, not
        // just those of the new entry's own.
        draft.sortOrder = qint64(world()->nodes.size());
        blockingWait(repo->createGraphNode(draft));
    }
    // An analysis suggestion of this chapter with matching evidence.
    QString analysed(Json payload) {
        // Reads the chapter again because the evidence must carry the current content hash. The
        // hash is dereferenced, so the chapter needs saved text.
        const StoryChapter current = fx.chapter(chapter.id);
        // Evidence given by the caller is kept as it is, which lets a case supply a deliberately
        // wrong version.
        if (!payload.contains("evidence")) {
            payload["evidence"] = {{"sourceId", json::toStd(current.id)},
                                   {"sourceVersion", json::toStd(*current.contentHash)}};
        }
        return suggest(payload, boundTo(chapter));
    }
    // The id must belong to an existing block, since the result is dereferenced unchecked.
    StoryBlock block(const QString &id) { return *blockingWait(repo->getBlock(id)); }
    // Title "名" and summary "旧" are the starting values that the update tests later see replaced.
    StoryBlock newBlock(const QString &kind, const QString &sourceType, Json payload = Json::object()) {
        StoryBlockDraft draft;
        draft.workId = work.id;
        draft.kind = kind;
        draft.title = QStringLiteral("名");
        draft.summary = QStringLiteral("旧");
        draft.payload = payload;
        draft.sourceType = sourceType;
        return blockingWait(repo->createBlock(draft));
    }
    // Leaves out the suggestions table on purpose: a count taken before a suggestion is inserted
    // still holds afterwards, if applying it writes no story rows.
    qint64 storyRows() {
        return fx.rows(QStringLiteral("story_blocks")) + fx.rows(QStringLiteral("story_graph_nodes")) +
               fx.rows(QStringLiteral("story_graph_edges")) + fx.rows(QStringLiteral("story_graphs"));
    }
};

// Keys in `extra` replace the defaults or add to them, so a case names just what it changes.
Json faction(const char *name, Json extra = Json::object()) {
    Json payload = {{"mode", "faction_create"}, {"name", name}, {"summary", "一方势力"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) payload[it.key()] = it.value();
    return payload;
}

TEST_F(SuggestionModesTest, FactionFindsOrCreatesItsRegion) {
    // The padded region name and the alignment "chaotic" are both expected to be altered on the
    // way in: the region is stored as "东洲" and the alignment as "unknown".
    const QString first = analysed(faction("青云门", {{"regionName", " 东洲 "}, {"alignment", "chaotic"}}));
    EXPECT_EQ(apply(first), QString());
    const StoryGraphNode region = entry(QStringLiteral("东洲"));
    EXPECT_EQ(json::parse(region.payloadJson)["content"], "由 AI 从章节中归纳的地域：东洲");
    const StoryGraphNode sect = entry(QStringLiteral("青云门"));
    // Compares the whole text, so key order counts as well as values. Influence was not given and
    // falls back to 50; the character fields start out empty.
    EXPECT_EQ(sect.payloadJson.toStdString(),
              R"({"category":"faction","enabled":true,"content":"一方势力","summary":"一方势力","sourceType":"ai",)"
              R"("sourceChapterId":")" + chapter.id.toStdString() + R"(","sourceSuggestionId":")" +
                  first.toStdString() +
                  R"(","alignment":"unknown","influence":50,"characterIds":[],"characterNames":[],"characterCount":0})");
    // The faction node is tied to a block of its own, marked "ai" and linked to the analysed
    // chapter.
    const StoryBlock sectBlock = block(*sect.blockId);
    EXPECT_EQ(sectBlock.sourceType, QStringLiteral("ai"));
    EXPECT_EQ(sectBlock.chapterId, chapter.id);
    QList<std::pair<QString, QString>> edges;
    // The copy keeps the edges alive during the loop. Looping over world()->edges directly would,
    // before C++23, read from a temporary that is already destroyed.
    const QList<StoryGraphEdge> worldEdges = world()->edges;
    for (const StoryGraphEdge &edge : worldEdges) edges.append({edge.fromNodeId, edge.toNodeId});
    // Direction matters: the edge runs from the region to the faction, and it is the sole edge in
    // the graph.
    EXPECT_EQ(edges, (QList<std::pair<QString, QString>>{{region.id, sect.id}}));

    // The same region is found again; influence is clamped; a known name changes nothing.
    EXPECT_EQ(apply(analysed(faction("天音寺", {{"regionName", "东洲"}, {"influence", 130.7}}))), QString());
    EXPECT_EQ(entries(QStringLiteral("region")).size(), 1);
    EXPECT_EQ(json::parse(entry(QStringLiteral("天音寺")).payloadJson)["influence"], 100);
    // Taken before the repeat, whose region "北境" doesn't exist yet. An equal count afterwards
    // shows that neither a second faction nor that region was added, though the suggestion still
    // ends as "applied".
    const qint64 before = storyRows();
    const QString again = analysed(faction(" 青云门 ", {{"regionName", "北境"}}));
    EXPECT_EQ(apply(again), QString());
    EXPECT_EQ(storyRows(), before);
    EXPECT_EQ(row(again).status, QStringLiteral("applied"));
}

// Each refusal leaves no block, node, edge or graph behind and the row "accepted".
TEST_F(SuggestionModesTest, FactionRefusalsWriteNothing) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // The two labels differ by a leading space, yet both answer to "西域" once trimmed, which makes
    // the region ambiguous for the third case.
    putEntry(QStringLiteral("西域"), {{"category", "region"}});
    putEntry(QStringLiteral(" 西域"), {{"category", "region"}});
    struct Case {
        const char *name;
        Json payload;
        QString error;
    };
    // The overlong name has 21 characters against a limit of 20, and its region "南疆" is new, so
    // the row count would reveal a region left behind by the failed apply. The case without a
    // summary is built by hand because faction() always supplies one. The last error is an
    // exception code rather than a sentence, hence not translated.
    const QList<Case> cases = {
        {"evidence of another text",
         faction("甲", {{"evidence", {{"sourceId", json::toStd(chapter.id)}, {"sourceVersion", "00000000"}}}}),
         QStringLiteral("势力证据与本章不一致。")},
        {"no summary", Json{{"mode", "faction_create"}, {"title", "甲"}}, QStringLiteral("势力建议缺少名称或简述。")},
        {"two regions of that name", faction("甲", {{"regionName", "西域"}}),
         QStringLiteral("地域「西域」重复，无法确定势力归属。")},
        {"a name too long after a new region",
         faction("一二三四五六七八九十一二三四五六七八九十一", {{"regionName", "南疆"}}),
         QStringLiteral("标题不能超过 20 字")},
        {"influence as text", faction("甲", {{"influence", "50"}}), QStringLiteral("json_type_error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, so a case that does write something fails alone and doesn't
        // upset the ones after it.
        const qint64 before = storyRows();
        const QString id = analysed(c.payload);
        EXPECT_EQ(apply(id), c.error);
        EXPECT_EQ(storyRows(), before);
        // suggest() stored the row as "accepted"; a refusal must not move it on to "applied".
        EXPECT_EQ(row(id).status, QStringLiteral("accepted"));
    }
}

TEST_F(SuggestionModesTest, PowerStageValuesAndLadderOrder) {
    struct Case {
        const char *name;
        // Listed in the order of insertion, not by value: the second case puts 40 in before 20, so
        // the expected order also proves that the ladder gets sorted.
        QList<std::pair<const char *, int>> ladder;
        Json payload;
        qint64 value;
        // False when the stored value started from a usable powerValue, even if it was then
        // shifted or clamped; true when it was worked out from neighbours or from nothing.
        bool inferred;
        QStringList order;
    };
    // A given 30 moves past the taken 30 and 31 to 32. A neighbour sets a distance of 4: 20 + 4 =
    // 24 above "筑基", 50 - 4 = 46 below "元婴". An unknown neighbour puts the stage above the highest
    // one, 100 over 96. A powerValue of -3 is not used, and an empty ladder yields 8. 250.9 is cut
    // to 100 and stays there although "顶" holds 100 too; the older stage then comes first.
    const QList<Case> cases = {
        {"given value taken twice", {{"甲", 30}, {"乙", 31}}, {{"powerValue", 30}}, 32, false, {"甲", "乙", "新"}},
        {"above the stage below", {{"金丹", 40}, {"筑基", 20}}, {{"belowName", "筑基"}}, 24, true, {"筑基", "新", "金丹"}},
        {"below the stage above", {{"元婴", 50}}, {{"aboveName", " 元婴 "}}, 46, true, {"新", "元婴"}},
        {"no neighbour near the top", {{"顶", 96}}, {{"belowName", "无"}}, 100, true, {"顶", "新"}},
        {"empty ladder", {}, {{"powerValue", -3}}, 8, true, {"新"}},
        {"the top is kept even when taken", {{"顶", 100}}, {{"powerValue", 250.9}}, 100, false, {"顶", "新"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new work, the stages of the previous case, "新" among them, would still be on
        // the ladder.
        freshWork();
        for (const auto &[label, value] : c.ladder) {
            putEntry(QString::fromUtf8(label), {{"category", "growth"}, {"powerValue", value}});
        }
        Json payload = {{"mode", "power_stage_create"}, {"name", "新"}, {"summary", "一个境界"}};
        for (auto it = c.payload.begin(); it != c.payload.end(); ++it) payload[it.key()] = it.value();
        // ASSERT rather than EXPECT: the checks below need the new stage to exist, so a refusal
        // ends the test here.
        ASSERT_EQ(apply(analysed(payload)), QString());
        const Json stored = json::parse(entry(QStringLiteral("新")).payloadJson);
        EXPECT_EQ(stored["powerValue"], c.value);
        EXPECT_EQ(stored["inferredPowerValue"], c.inferred);
        QList<StoryGraphNode> ladder = entries(QStringLiteral("growth"));
        QStringList order;
        for (qsizetype i = 0; i < ladder.size(); ++i) {
            order << ladder[i].label;
            // Positions must run 0, 1, 2 without gaps after the insert. This equals the index
            // because the work holds growth entries alone.
            EXPECT_EQ(ladder[i].sortOrder, i);
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(SuggestionModesTest, BlockCreatesAndTheirRefusals) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Not bound to a source hash; the chapter id is set so that it can be traced in the block's
    // source reference.
    SuggestionShape shape;
    shape.chapterId = chapter.id;
    const Json rule = {{"mode", "block_create"}, {"blockKind", "world_rule"}, {"title", "山门"}, {"summary", "禁飞"}};
    const QString id = suggest(rule, shape);
    EXPECT_EQ(apply(id), QString());
    const StoryGraphBundle bundle = *world();
    EXPECT_EQ(bundle.graph.title, QStringLiteral("世界观"));
    // Guards the nodes[0] accesses below, which would be out of range on an empty list.
    ASSERT_EQ(bundle.nodes.size(), 1);
    EXPECT_EQ(bundle.nodes[0].sortOrder, 0);
    // The suggestion carried a summary and no content, so the summary serves as content.
    EXPECT_EQ(json::parse(bundle.nodes[0].payloadJson)["content"], "禁飞");
    const StoryBlock created = block(*bundle.nodes[0].blockId);
    // Differs from the "ai" mark that a faction from chapter analysis gets.
    EXPECT_EQ(created.sourceType, QStringLiteral("accepted_suggestion"));
    EXPECT_EQ(created.sourceRefJson, QStringLiteral(R"(["suggestion:%1","chapter:%2"])").arg(id, chapter.id));

    // Stays in the work so that the "same foreshadowing" case has something to collide with. It
    // has no title: foreshadowings are matched by their summary.
    const Json plant = {{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"summary", "玉佩"}};
    EXPECT_EQ(apply(suggest(plant)), QString());
    struct Case {
        const char *name;
        Json payload;
        QString error;
    };
    // Order matters here: the duplicate cases rely on the two successful creates above. " 山门 " and
    // " 玉佩" are padded to show that the comparison ignores outer spaces.
    const QList<Case> cases = {
        {"no kind", {{"mode", "block_create"}}, QStringLiteral("该建议未说明要创建的条目类型。")},
        {"same world rule title", {{"mode", "block_create"}, {"blockKind", "world_rule"}, {"title", " 山门 "}, {"summary", "x"}},
         QStringLiteral("同名世界设定已存在，请改为修订")},
        {"blank foreshadowing", {{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"summary", " "}},
         QStringLiteral("伏笔描述不能为空")},
        {"same foreshadowing", {{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"summary", " 玉佩"}},
         QStringLiteral("该伏笔已存在，请查看现有伏笔。")},
        {"character aimed elsewhere", {{"mode", "character_block_create"}, {"blockKind", "character"}},
         QStringLiteral("该人物建议的目标不是人物。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(suggest(c.payload)), c.error);
    }
    // The mirror of the last table case. There the kind was right and the target type was
    // "chapter"; here the target is a character and the kind is wrong. Both must be refused.
    SuggestionShape character;
    character.targetType = QStringLiteral("character");
    EXPECT_EQ(apply(suggest({{"mode", "character_block_create"}, {"blockKind", "world_rule"}}, character)),
              QStringLiteral("该人物建议的目标不是人物。"));
}

TEST_F(SuggestionModesTest, CharacterPayloadsAreSanitised) {
    struct Case {
        const char *name;
        Json patch;
        std::optional<Json> existing;
        Json expected;
    };
    // Fills the tag list exactly to its limit, so that any further tag would overflow it.
    Json twelve = Json::array();
    for (int i = 1; i <= 12; ++i) twelve.push_back("t" + std::to_string(i));
    // "MALE " is trimmed and lowercased. Job comes before home in the tags, blank and null homes
    // are skipped, and both source keys disappear. With twelve existing tags, "new1" and "new2"
    // are dropped rather than pushing out older ones.
    const QList<Case> cases = {
        {"gender normalised, job and home become tags",
         {{"gender", "MALE "}, {"job", "剑客"}, {"home", {"青州", " ", nullptr}}, {"story", "s"}},
         std::nullopt,
         {{"gender", "male"}, {"story", "s"}, {"tags", {"剑客", "青州"}}}},
        {"unknown gender dropped, no tags without job, home or tags", {{"gender", "robot"}}, std::nullopt, Json::object()},
        {"merged tags stay at twelve", {{"tags", {"new1", "new2"}}}, Json{{"tags", twelve}}, {{"tags", twelve}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoryRepository::_sanitizeCharacterSuggestionPayload(c.patch, QStringLiteral("character"), c.existing),
                  c.expected);
    }
    const Json other = {{"job", "x"}};
    // For a target other than a character the patch comes back unchanged, job included.
    EXPECT_EQ(StoryRepository::_sanitizeCharacterSuggestionPayload(other, QStringLiteral("event")), other);

    SuggestionShape character;
    character.targetType = QStringLiteral("character");
    const QString id = suggest({{"mode", "character_block_create"},
                                {"blockKind", "character"},
                                {"title", "林"},
                                {"payload", {{"home", "青州"}}}},
                               character);
    EXPECT_EQ(apply(id), QString());
    // Matching the full payload text proves that applying runs the same clean-up and stores
    // nothing beyond the tags.
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'character' AND "
                                      "payload_json = '{\"tags\":[\"青州\"]}'")),
              1);
}

// Expected texts here are message keys, as no LocaleScope is set. Cases that break several rules
// at once show which check comes first.
TEST_F(SuggestionModesTest, BlockUpdateChecksInOrder) {
    const StoryBlock character = newBlock(QStringLiteral("character"), QStringLiteral("accepted_suggestion"));
    const StoryBlock event = newBlock(QStringLiteral("event"), QStringLiteral("accepted_suggestion"));
    // Same kind as `character` but with source "manual", which is what marks it as the author's
    // own in the curation check.
    const StoryBlock manual = newBlock(QStringLiteral("character"), QStringLiteral("manual"));
    const StoryChapter current = fx.chapter(chapter.id);
    const qint64 revision = character.revision;
    // Builds a one-item evidence list that fits the chapter and the character; a case overrides
    // the single field it wants wrong, and evidence({}) leaves all of them right.
    const auto evidence = [&](Json item) {
        Json base = {{"chapterId", json::toStd(current.id)},
                     {"sourceHash", json::toStd(*current.contentHash)},
                     {"factLocalKey", "character:林:0:1"},
                     {"statement", "林来了"},
                     {"entityId", json::toStd(character.id)}};
        for (auto it = item.begin(); it != item.end(); ++it) base[it.key()] = it.value();
        return Json::array({base});
    };
    struct Case {
        const char *name;
        std::optional<QString> target;
        Json payload;
        QString error;
        // Filled in by one case: the subType "book_graph_update" makes a suggestion count as
        // curation even though its payload has no evidence key.
        Json prompt = Json::object();
    };
    // Kind and revision that pass, so that cases built on this fail on their evidence.
    const Json curation = {{"blockKind", "character"}, {"expectedTargetRevision", revision}};
    const auto with = [](Json base, Json more) {
        for (auto it = more.begin(); it != more.end(); ++it) base[it.key()] = it.value();
        return base;
    };
    // The empty evidence lists are deliberate: unsupported kind, unnamed kind and author's block
    // are each reported before the missing evidence is. A plain update may omit blockKind, as
    // "revision moved" does, but a curation may not. The decimal revision equals the real one in
    // value and is still refused for its type.
    const QList<Case> cases = {
        {"no target", std::nullopt, {}, QStringLiteral("storyRefusal.suggestionWithoutTargetEntry")},
        {"missing block", QStringLiteral("nope"), {}, QStringLiteral("storyRefusal.suggestionTargetEntryMissing")},
        {"kind moved", character.id, {{"blockKind", "world_rule"}},
         QStringLiteral("storyRefusal.suggestionTargetKindChanged")},
        {"revision moved", character.id, {{"expectedTargetRevision", revision - 1}},
         QStringLiteral("storyRefusal.suggestionTargetChanged")},
        {"curation without evidence", character.id, {},
         QStringLiteral("storyRefusal.curationWithoutEvidence"), {{"subType", "book_graph_update"}}},
        {"a decimal is no revision", character.id,
         {{"blockKind", "character"}, {"expectedTargetRevision", double(revision)}, {"bookCurationEvidence", evidence({})}},
         QStringLiteral("storyRefusal.curationTargetStale")},
        {"kind not curated", event.id, {{"blockKind", "event"}, {"expectedTargetRevision", event.revision},
                                        {"bookCurationEvidence", Json::array()}},
         QStringLiteral("storyRefusal.curationKindUnsupported")},
        {"kind not named", character.id, {{"expectedTargetRevision", revision}, {"bookCurationEvidence", Json::array()}},
         QStringLiteral("storyRefusal.suggestionTargetKindChanged")},
        {"evidence not a list", character.id, with(curation, {{"bookCurationEvidence", "x"}}),
         QStringLiteral("storyRefusal.curationEvidenceDamaged")},
        {"author's block", manual.id,
         {{"blockKind", "character"}, {"expectedTargetRevision", manual.revision}, {"bookCurationEvidence", Json::array()}},
         QStringLiteral("storyRefusal.curationTargetEditedByAuthor")},
        {"no evidence", character.id, with(curation, {{"bookCurationEvidence", Json::array()}}),
         QStringLiteral("storyRefusal.curationWithoutEvidence")},
        {"evidence item not an object", character.id, with(curation, {{"bookCurationEvidence", {5}}}),
         QStringLiteral("storyRefusal.curationEvidenceDamaged")},
        {"evidence of another entity", character.id,
         with(curation, {{"bookCurationEvidence", evidence({{"entityId", "other"}})}}),
         QStringLiteral("storyRefusal.curationEvidenceDamaged")},
        {"chapter edited since", character.id,
         with(curation, {{"bookCurationEvidence", evidence({{"sourceHash", "00000000"}})}}),
         QStringLiteral("storyRefusal.curationChapterChanged")},
        {"fact not in the snapshot", character.id, with(curation, {{"bookCurationEvidence", evidence({})}}),
         QStringLiteral("storyRefusal.curationChapterChanged")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SuggestionShape shape;
        shape.targetId = c.target;
        shape.prompt = c.prompt;
        Json payload = c.payload;
        payload["mode"] = "block_update";
        EXPECT_EQ(apply(suggest(payload, shape)), c.error);
        // Compares the whole block, revision included. This also keeps `revision`, read once
        // before the loop, valid for all later cases.
        EXPECT_EQ(block(character.id), character);
    }

    // With the fact in the chapter's snapshot the same curation goes through.
    ChapterFact fact;
    // Key, statement and entity id repeat what evidence() claims; the snapshot is saved under the
    // same chapter hash.
    fact.localKey = QStringLiteral("character:林:0:1");
    fact.kind = ChapterFactKind::character;
    fact.canonicalName = QStringLiteral("林");
    fact.statement = QStringLiteral("林来了");
    fact.quote = QStringLiteral("正");
    fact.start = 0;
    fact.end = 1;
    fact.entityId = character.id;
    // Must come after the loop, because the last case expects this fact to be absent.
    blockingWait(repo->saveChapterFactSnapshot(ChapterFactSnapshot{1, current.id, *current.contentHash, {fact}}));
    SuggestionShape shape;
    shape.targetId = character.id;
    EXPECT_EQ(apply(suggest(with(curation, {{"mode", "block_update"}, {"summary", "新"}, {"bookCurationEvidence", evidence({})}}), shape)),
              QString());
    EXPECT_EQ(block(character.id).summary, QStringLiteral("新"));

    const StoryWork other = fx.newWork(QStringLiteral("Other"));
    StoryBlockDraft foreign;
    foreign.workId = other.id;
    foreign.kind = QStringLiteral("event");
    // The suggestion itself still belongs to `work`; just its target lies in the other one.
    const StoryBlock elsewhere = blockingWait(repo->createBlock(foreign));
    shape.targetId = elsewhere.id;
    EXPECT_EQ(apply(suggest({{"mode", "block_update"}}, shape)), QStringLiteral("storyRefusal.suggestionOfOtherWork"));
}

TEST_F(SuggestionModesTest, UpdatesCarryNodesAlongAndKeepOwnership) {
    const StoryBlock rule = newBlock(QStringLiteral("world_rule"), QStringLiteral("manual"),
                                     {{"category", "rule"}, {"content", "旧"}});
    const StoryGraph graph = blockingWait(repo->_ensureAiWorldGraph(work.id));
    // Both nodes share the rule's block and graph and differ in type alone. The "keep" key is in
    // no update, so it shows whether node payloads are merged or replaced.
    const auto node = [&](const char *type) {
        StoryGraphNodeDraft draft;
        draft.graphId = graph.id;
        draft.blockId = rule.id;
        draft.nodeType = QString::fromUtf8(type);
        draft.label = QStringLiteral("名");
        draft.payload = {{"keep", 1}};
        return blockingWait(repo->createGraphNode(draft)).id;
    };
    const QString worldNode = node("world_rule");
    const QString eventNode = node("event");
    SuggestionShape shape;
    shape.targetId = rule.id;
    // The block is manual, yet this update carries no curation evidence and is allowed. It must
    // not change the block's source type.
    EXPECT_EQ(apply(suggest({{"mode", "block_update"},
                             {"expectedTargetRevision", rule.revision},
                             {"title", "新名"},
                             {"summary", "新内容"},
                             {"payload", {{"content", "新内容"}, {"tone", "冷"}}}},
                            shape)),
              QString());
    const StoryBlock after = block(rule.id);
    EXPECT_EQ(after.revision, rule.revision + 1);
    EXPECT_EQ(after.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(after.title, QStringLiteral("新名"));
    // Fetches the node afresh each time. An unknown id gives a default node, so the comparison
    // fails instead of the loop.
    const auto nodeOf = [&](const QString &id) {
        for (const StoryGraphNode &n : blockingWait(repo->getGraphBundle(graph.id)).nodes) {
            if (n.id == id) return n;
        }
        return StoryGraphNode{};
    };
    EXPECT_EQ(nodeOf(worldNode).label, QStringLiteral("新名"));
    // The world_rule node takes over the block's merged payload, with "category" surviving from
    // the old one, plus the summary. The event node below gets the summary alone; both follow the
    // title.
    EXPECT_EQ(nodeOf(worldNode).payloadJson,
              QStringLiteral(R"({"keep":1,"category":"rule","content":"新内容","tone":"冷","summary":"新内容"})"));
    EXPECT_EQ(nodeOf(eventNode).label, QStringLiteral("新名"));
    EXPECT_EQ(nodeOf(eventNode).payloadJson, QStringLiteral(R"({"keep":1,"summary":"新内容"})"));

    // "block_patch" changes title and summary only; "graph_patch" copies a null summary.
    EXPECT_EQ(apply(suggest({{"mode", "block_patch"}, {"blockId", json::toStd(rule.id)}, {"summary", "再改"}})), QString());
    const StoryBlock patched = block(rule.id);
    EXPECT_EQ(patched.summary, QStringLiteral("再改"));
    EXPECT_EQ(patched.payloadJson, after.payloadJson);
    EXPECT_EQ(patched.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(patched.revision, after.revision + 1);
    EXPECT_EQ(nodeOf(worldNode).payloadJson.contains(QStringLiteral("再改")), false);
    EXPECT_EQ(apply(suggest({{"mode", "graph_patch"}, {"nodeId", json::toStd(eventNode)}, {"summary", nullptr}})),
              QString());
    // The null is written as a value: the earlier summary is neither kept nor is its key removed.
    EXPECT_EQ(nodeOf(eventNode).payloadJson, QStringLiteral(R"({"keep":1,"summary":null})"));
    EXPECT_EQ(apply(suggest({{"mode", "graph_patch"}})), QStringLiteral("storyRefusal.suggestionWithoutGraphNode"));
    EXPECT_EQ(apply(suggest({{"mode", "block_patch"}, {"title", 3}, {"blockId", json::toStd(rule.id)}})),
              QStringLiteral("json_type_error"));
}

} // namespace
