/*
 * Adopts AI suggestions into a story database, rolls the run back and checks what is undone, what
 * is kept because it changed since, and when a rollback is refused. A test proposes suggestions
 * through the fixture, adopts them under the fixture's run, may then edit the story as the author
 * would, and compares the report and the stored rows after the rollback. The run's items link the
 * two halves, as they record what adoption touched. Report literals read rolled back, skipped,
 * failed, kept, and a kept item is counted as skipped too.
 */
#include "adoption_story_fixture.h"
#include "ai_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "shared/domain/app_exception.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// An empty string means that no node belongs to the block, which the region test uses to tell a
// removed node from a kept one. The query sets no order, so with several nodes any of them may be
// returned.
QString nodeOfBlock(AdoptionStory &fixture, const QString &blockId) {
    const SqlRows rows = blockingWait(fixture.story.database->select(
        QStringLiteral("SELECT id FROM story_graph_nodes WHERE block_id = ?"), {SqlValue(blockId)}));
    return rows.isEmpty() ? QString() : rows.at(0, 0).text();
}

// Returns the stored JSON as raw text, so comparing two results also notices a different key order
// or spacing, not just a different value.
QString nodePayloadOf(AdoptionStory &fixture, const QString &nodeId) {
    const SqlRows rows = blockingWait(fixture.story.database->select(
        QStringLiteral("SELECT payload_json FROM story_graph_nodes WHERE id = ?"), {SqlValue(nodeId)}));
    return rows.isEmpty() ? QString() : rows.at(0, 0).text();
}

// Takes the first run item of the kind, so a test that needs a particular item must adopt only one
// of that kind. A missing item and an item without a target both give an empty string. Items stay
// listed after a rollback, which the region test relies on.
QString adoptedTarget(AdoptionStory &fixture, const QString &kind) {
    for (const AiAnalysisRunItem &item : fixture.items()) {
        if (item.kind == kind) return item.targetId.value_or(QString());
    }
    return {};
}

// A world rule the AI owns, as an earlier run would have left it.
QString aiWorldRule(AdoptionStory &fixture, const QString &title) {
    StoryBlockDraft draft;
    draft.workId = fixture.work;
    draft.kind = QStringLiteral("world_rule");
    draft.title = title;
    draft.summary = QStringLiteral("外人不得登岛");
    draft.payload = Json{{"category", "rule"}, {"content", "外人不得登岛"}};
    // The source type is what marks the rule as the AI's own. It is part of what a rollback has to
    // bring back, and the block test compares it.
    draft.sourceType = QStringLiteral("accepted_suggestion");
    const QString block = blockingWait(fixture.story.repository->createBlock(draft)).id;
    // The node is tied to the block by id and repeats the summary inside its payload. An adopted
    // update therefore has two copies to change, and a rollback has two copies to restore.
    fixture.story.addNode(fixture.world, QStringLiteral("world_rule"), title,
                          Json{{"category", "rule"}, {"content", "外人不得登岛"}, {"summary", "外人不得登岛"}}, 9, block);
    return block;
}

// The summary doubles as the payload's content, so one argument decides what both show. The JSON
// names no target: the caller passes the block id when proposing it. Replacing the mode turns the
// same suggestion into a create.
Json worldRuleUpdate(AdoptionStory &fixture, const QString &title, const QString &summary) {
    return Json{{"mode", "block_update"},          {"blockKind", "world_rule"}, {"title", json::toStd(title)},
                {"summary", json::toStd(summary)}, {"analysisImportance", "high"},
                {"worldCategory", "rule"},         {"evidence", fixture.evidence()},
                {"payload", Json{{"category", "rule"}, {"content", json::toStd(summary)}}}};
}

// Five chapters a whole-book run maps with the real mapper and adopts one by one.
QString roundTripChapter(int n) {
    // The number replaces every %1, so each chapter has its own newcomer, faction, reef, stage and
    // wreck, while 林舟 and 沈雁 appear in all of them. roundTripAnalysis quotes these sentences word
    // for word as evidence, so a change of wording here has to be repeated there.
    return QStringLiteral("# 第%1章\n\n林舟推开第%1扇门。\n新人%1走进码头，向林舟行礼。\n黑潮%1会的船停在暗礁%1外。\n"
                          "他们说起境界%1的玄妙。\n沉船%1上的铜铃响了。\n沈雁看着林舟，说他来晚了。\n")
        .arg(n);
}

QString roundTripAnalysis(int n) {
    // Plays the model's answer for chapter n. With n = 3 the character 新人3 is backed by 新人3走进码头,
    // which stands in that chapter's text. Names that differ by chapter make five chapters yield
    // five characters, events, factions and stages. The bond is between the same two people each
    // time, and only its state and title carry the number.
    return QStringLiteral(R"({
  "chapter": {"summary": "第%1章：林舟夜航。", "function": "推进", "openThreads": ["铜铃"]},
  "characters": [{"name": "新人%1", "evidence": "新人%1走进码头", "roleTier": "major", "importance": "核心",
                  "summary": "码头上的新人"}],
  "events": [{"title": "开门%1", "summary": "林舟推开门", "evidence": "林舟推开第%1扇门"}],
  "bondEventCandidates": [{"shouldCreate": true, "primaryCharacterName": "林舟", "secondaryCharacterName": "沈雁",
                           "summary": "沈雁责怪林舟来晚", "evidence": "沈雁看着林舟", "relationshipType": "旧友",
                           "currentState": "疏远%1", "eventType": "冲突", "importance": "high", "title": "迟到%1"}],
  "worldElements": [{"name": "登岛规%1", "type": "rule", "summary": "外人必须止步%1", "evidence": "林舟推开第%1扇门",
                     "importance": "high"}],
  "factions": [{"name": "黑潮%1会", "summary": "海上势力", "regionName": "暗礁%1", "evidence": "黑潮%1会的船停在暗礁%1外",
                "importance": "high"}],
  "powerStages": [{"name": "境界%1", "summary": "第%1境", "evidence": "他们说起境界%1的玄妙", "importance": "high"}],
  "foreshadowings": [{"description": "沉船%1上的铜铃", "evidence": "沉船%1上的铜铃响了"}]
})")
        .arg(n);
}

} // namespace

// A whole run adopted chapter by chapter and rolled back leaves the story as it was before
// adoption, and a second rollback changes nothing.
TEST(BookAnalysisRollbackTest, ARolledBackRunLeavesTheStoryAsBeforeAdoption) {
    AdoptionStory fixture;
    AiSuggestionMapper mapper(fixture.story.repository);
    // Pairs a chapter with its suggestion ids, because adoption runs in a second loop, after the
    // baseline has been taken.
    QList<QPair<QString, QStringList>> mapped;
    for (int n = 1; n <= 5; ++n) {
        const QString title = QStringLiteral("第%1章").arg(n);
        const QString chapter = fixture.story.addChapter(fixture.work, title, roundTripChapter(n));
        // An earlier run's summary: the analysis proposes its own in its place.
        if (n <= 2) {
            // Only chapters 1 and 2 get this text, so the rollback is tested both on a replaced
            // summary and on chapters where this step wrote nothing.
            blockingWait(fixture.story.repository->updateChapterOutline(chapter, QStringLiteral("旧的概要"), title,
                                                                       QStringLiteral("ai")));
        }
        const SuggestionResult result = blockingWait(mapper.createProposedSuggestions(
            fixture.work, chapter, AiFunctionType::analyzeChapter, roundTripAnalysis(n), wholeBookAnalysisPromptMarker()));
        // A mapping error ends the test here, as the counts of five further down need the
        // suggestions of all five chapters.
        ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
        mapped.append({chapter, result.suggestionIds});
    }
    // Taken after mapping, so the chapters and their old summaries belong to the baseline and only
    // adoption lies between it and the later comparisons.
    const std::string before = fixture.dumpStory().toStdString();

    AutoAdoptOutcome total;
    for (const auto &[chapter, ids] : mapped) {
        const StoryChapter row = blockingWait(fixture.story.repository->getChapterOrThrow(chapter));
        total = total + blockingWait(fixture.adopter->adopt(row, fixture.runId, ids));
        // Steps the test clock so that the chapters are adopted at different times. The test of
        // items of one millisecond covers the opposite case.
        fixture.clock->advance(1);
    }
    EXPECT_EQ(total.failed, 0) << (total.failures.isEmpty() ? QString() : total.failures.front().message).toStdString();
    EXPECT_EQ(total.charactersCreated, 5);
    EXPECT_EQ(total.eventsCreated, 5);
    EXPECT_EQ(total.factionsWritten, 5);
    EXPECT_EQ(total.powerStagesWritten, 5);
    // A lower bound instead of five, since the five chapters all concern one pair of characters.
    EXPECT_GE(total.relationshipsChanged, 1);
    // Without this check, an adoption that wrote nothing would pass the comparison after the
    // rollback as well.
    ASSERT_NE(fixture.dumpStory().toStdString(), before);

    const RollbackReport report = fixture.rollback();
    EXPECT_EQ(report.failed, 0);
    EXPECT_EQ(report.skipped, 0);
    EXPECT_EQ(fixture.dumpStory().toStdString(), before);
    EXPECT_EQ(blockingWait(fixture.runs->getRunOrThrow(fixture.runId)).status, QStringLiteral("rolledBack"));

    // A second rollback finds everything undone: nothing of it counts as the author's.
    const RollbackReport again = fixture.rollback();
    EXPECT_EQ(again.rolledBack, 0);
    EXPECT_EQ(again.kept, 0);
    EXPECT_EQ(fixture.dumpStory().toStdString(), before);
}

TEST(BookAnalysisRollbackTest, AChapterSummaryChangedSinceIsKept) {
    // The second row keeps the source "ai" and only puts blanks around the adopted text. It shows
    // that a chapter summary is compared exactly, unlike the node summary in the next test, and
    // that the source alone does not decide.
    const struct {
        const char *name;
        const char *summary;
        const char *source;
    } rows[] = {{"edited by the author", "作者改写", "manual"}, {"differing by blanks", " AI 概要 ", "ai"}};
    for (const auto &row : rows) {
        AdoptionStory fixture;
        const QString id =
            fixture.propose(Json{{"mode", "chapter_meta"}, {"summary", "AI 概要"}}, "chapter", fixture.chapter);
        ASSERT_EQ(fixture.adopt({id}).skipped, 0) << row.name;
        blockingWait(fixture.story.repository->updateChapterOutline(
            fixture.chapter, QString::fromUtf8(row.summary), QStringLiteral("夜航"), QString::fromUtf8(row.source)));
        // Nothing undone, one item skipped, none failed, and the skipped one counted as kept.
        EXPECT_EQ(fixture.rollback(), (RollbackReport{0, 1, 0, 1})) << row.name;
        EXPECT_EQ(fixture.chapterRow().summary, QString::fromUtf8(row.summary)) << row.name;
    }
}

// The ladder's keys are set back exactly as the item recorded them; the old four-key removal
// stays for items without them.
TEST(BookAnalysisRollbackTest, ANodeSummaryDifferingByBlanksIsUndoneKeyForKey) {
    const struct {
        const char *name;
        // The state the item recorded. payloadBefore holds old values to put back, and
        // payloadAbsent names keys to remove because they were not there.
        Json before;
        // In the first row summaryOrigin returns to manual, the fingerprint and the time go, and
        // summaryRunId stays because neither list names it. In the second row the run id and the
        // fingerprint go, while the origin and the time stay. The text is compared as a whole, so
        // key order counts.
        const char *restoredPayload;
    } rows[] = {
        {"recorded keys",
         Json{{"summary", "旧概要"}, {"sourceType", "manual"}, {"level", "beat"}, {"title", "夜航篇"},
              {"payloadBefore", Json{{"summaryOrigin", "manual"}}},
              {"payloadAbsent", Json::array({"summaryFingerprint", "summaryUpdatedAt"})}},
         R"({"startChapter":1,"summaryOrigin":"manual","summaryRunId":"r"})"},
        {"no recorded keys",
         Json{{"summary", "旧概要"}, {"sourceType", "manual"}, {"level", "beat"}, {"title", "夜航篇"}},
         R"({"startChapter":1,"summaryOrigin":"aiDerived","summaryUpdatedAt":5})"},
    };
    for (const auto &row : rows) {
        AdoptionStory fixture;
        // The stored summary ends in two blanks that the item's 新概要 lacks. That difference alone
        // must not pass for an edit.
        const QString block = fixture.story.addBlock(
            fixture.work, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"), QStringLiteral("新概要  "),
            Json{{"startChapter", 1}, {"summaryOrigin", "aiDerived"}, {"summaryRunId", "r"},
                 {"summaryFingerprint", "f"}, {"summaryUpdatedAt", 5}},
            QStringLiteral("ai"));
        // The item is written directly instead of through adoption, so that the test controls
        // exactly which keys it recorded.
        blockingWait(fixture.runs->addItem(fixture.runId, QStringLiteral("node_summary"), QString(),
                                           QStringLiteral("update"),
                                           Json{{"summary", "新概要"}, {"fingerprint", "f"}, {"runId", "r"}},
                                           row.before, Json::object(), std::nullopt, block));
        EXPECT_EQ(fixture.rollback(), (RollbackReport{1, 0, 0})) << row.name;
        const StoryBlock restored = *blockingWait(fixture.story.repository->getBlock(block));
        EXPECT_EQ(restored.summary, QStringLiteral("旧概要")) << row.name;
        EXPECT_EQ(restored.sourceType, QStringLiteral("manual")) << row.name;
        EXPECT_EQ(restored.payloadJson, QString::fromUtf8(row.restoredPayload)) << row.name;
    }
}

TEST(BookAnalysisRollbackTest, BlocksAreUndoneOnlyWhileTheyShowWhatTheRunWrote) {
    AdoptionStory fixture;
    const QString rule = aiWorldRule(fixture, QStringLiteral("登岛之规"));
    const StoryBlock ruleBefore = *blockingWait(fixture.story.repository->getBlock(rule));
    const QString ruleNode = nodeOfBlock(fixture, rule);
    const QString nodePayloadBefore = nodePayloadOf(fixture, ruleNode);
    const QString update = fixture.propose(worldRuleUpdate(fixture, QStringLiteral("登岛之规"), QStringLiteral("外人必须止步")),
                                           "block", rule);
    const QString event = fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")));
    const AutoAdoptOutcome outcome = fixture.adopt({update, event});
    // Both suggestions must have been adopted, or the report below would be counting different
    // items.
    ASSERT_EQ(outcome.worldFactsUpdated, 1);
    ASSERT_EQ(outcome.eventsCreated, 1);
    const QString created = adoptedTarget(fixture, QStringLiteral("event"));
    // A new title is enough to make the created event count as changed, even though the call
    // passes no other new value.
    blockingWait(fixture.story.repository->updateBlock(created, std::nullopt, std::nullopt, std::nullopt,
                                                      QStringLiteral("作者改名")));

    // The rule is undone and the renamed event kept, so one changed block does not hold back the
    // rest of the run.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{1, 1, 0, 1}));
    EXPECT_TRUE(blockingWait(fixture.story.repository->getBlock(created)));
    const StoryBlock ruleAfter = *blockingWait(fixture.story.repository->getBlock(rule));
    EXPECT_EQ(ruleAfter.summary, ruleBefore.summary);
    EXPECT_EQ(ruleAfter.title, ruleBefore.title);
    EXPECT_EQ(ruleAfter.payloadJson, ruleBefore.payloadJson);
    EXPECT_EQ(ruleAfter.sourceType, ruleBefore.sourceType);
    // Undoing is a write of its own: the contents go back, but the revision moves forward.
    EXPECT_GT(ruleAfter.revision, ruleBefore.revision);
    EXPECT_EQ(nodePayloadOf(fixture, ruleNode), nodePayloadBefore);
}

// Two items of one millisecond on one block: the later one is undone first, or the create
// would find its block changed and keep it.
TEST(BookAnalysisRollbackTest, ItemsOfOneMillisecondAreUndoneInReverseInsertionOrder) {
    AdoptionStory fixture;
    // Only the mode is replaced, so the create and the later update differ in nothing but mode and
    // summary.
    Json create = worldRuleUpdate(fixture, QStringLiteral("潮汐之律"), QStringLiteral("潮水必须按时回来"));
    create["mode"] = "block_create";
    ASSERT_EQ(fixture.adopt({fixture.propose(create)}).worldFactsCreated, 1);
    const QString rule = adoptedTarget(fixture, QStringLiteral("world"));
    // The update needs the id that the create produced, hence two adoptions. The test clock is not
    // advanced between them.
    const QString update =
        fixture.propose(worldRuleUpdate(fixture, QStringLiteral("潮汐之律"), QStringLiteral("潮水必须在午夜回来")), "block", rule);
    ASSERT_EQ(fixture.adopt({update}).worldFactsUpdated, 1);
    // The update goes back first, from 午夜 to 按时. The create then finds its own text again and can
    // remove the block.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{2, 0, 0}));
    EXPECT_FALSE(blockingWait(fixture.story.repository->getBlock(rule)));
}

TEST(BookAnalysisRollbackTest, RelationshipsChangedByTheAuthorSinceAreKept) {
    const struct {
        const char *name;
        // What the author does between adoption and rollback. The first edit turns the state 疏远
        // into 和好. The second only hangs an event on the lane, and that has to protect the lane as
        // well.
        std::function<void(AdoptionStory &, const QString &lane)> authorEdit;
    } rows[] = {
        {"lane state changed",
         [](AdoptionStory &f, const QString &lane) {
             blockingWait(f.story.repository->updateBondCharacter(QStringLiteral("和好"), lane, QStringLiteral("重归于好"),
                                                                 QStringLiteral("旧友")));
         }},
        {"an author event on the created lane",
         [](AdoptionStory &f, const QString &lane) {
             blockingWait(f.story.repository->addBondEventNode(lane, f.bond, f.work));
         }},
    };
    for (const auto &row : rows) {
        AdoptionStory fixture;
        const QString id = fixture.propose(
            fixture.relationship(QStringLiteral("沈雁"), QStringLiteral("旧友"), QStringLiteral("疏远")), "relationship",
            fixture.work, QStringLiteral("relationship_extract"));
        ASSERT_EQ(fixture.adopt({id}).relationshipsChanged, 1) << row.name;
        const QString lane = adoptedTarget(fixture, QStringLiteral("relationship"));
        row.authorEdit(fixture, lane);
        // Dumped after the edit, so the comparison proves that a kept item is left whole and not
        // undone in part.
        const std::string edited = fixture.dumpStory().toStdString();
        EXPECT_EQ(fixture.rollback(), (RollbackReport{0, 1, 0, 1})) << row.name;
        EXPECT_EQ(fixture.dumpStory().toStdString(), edited) << row.name;
    }
}

TEST(BookAnalysisRollbackTest, ARunARunnerIsDrivingIsRefused) {
    AdoptionStory fixture;
    ASSERT_EQ(fixture.adopt({fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")))}).eventsCreated, 1);
    {
        // The run counts as live while this lease is in scope. The closing brace ends it, which
        // the last rollback of the test needs.
        const AnalysisLiveRuns::Lease lease = fixture.story.repository->liveAnalysisRuns().markLive(fixture.runId);
        try {
            fixture.rollback();
            ADD_FAILURE() << "a live run was rolled back";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("分析仍在进行，暂不能撤销。"));
        }
        // The refused call must leave the status as it was.
        EXPECT_EQ(blockingWait(fixture.runs->getRunOrThrow(fixture.runId)).status, QStringLiteral("running"));
    }
    // Still "running" in its row, but nobody drives it any more (a quit, a crash).
    EXPECT_EQ(fixture.rollback(), (RollbackReport{1, 0, 0}));
}

TEST(BookAnalysisRollbackTest, ARegionHoldingAnotherFactionIsKept) {
    AdoptionStory fixture;
    // One faction suggestion writes two things, the faction and its region, which the run records
    // as separate items of the kinds "faction" and "world".
    const QString id =
        fixture.propose(fixture.factionCreate(QStringLiteral("黑潮会"), QStringLiteral("暗礁")), "faction");
    ASSERT_EQ(fixture.adopt({id}).factionsWritten, 1);
    // This is the region's node id, not its block id, because the faction placed in it below is
    // given by node id too.
    const QString region = nodeOfBlock(fixture, adoptedTarget(fixture, QStringLiteral("world")));
    const Json entry{{"category", "faction"}, {"content", "码头帮派"}};
    const QString otherBlock = fixture.story.addBlock(fixture.work, QStringLiteral("world_rule"), QStringLiteral("青帮"),
                                                      QStringLiteral("码头帮派"), entry);
    const QString other =
        fixture.story.addNode(fixture.world, QStringLiteral("world_rule"), QStringLiteral("青帮"), entry, 20, otherBlock);
    blockingWait(fixture.story.repository->setWorldFactionRegion(other, fixture.world, region));

    // The adopted faction is undone. Its region stays for 青帮, although nobody edited the region
    // itself.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{1, 1, 0, 1}));
    EXPECT_FALSE(nodeOfBlock(fixture, adoptedTarget(fixture, QStringLiteral("world"))).isEmpty());
    EXPECT_TRUE(nodeOfBlock(fixture, adoptedTarget(fixture, QStringLiteral("faction"))).isEmpty());
}

// A rollback one item of which fails leaves the run selectable; rolling back again finishes
// exactly the rest.
TEST(BookAnalysisRollbackTest, AnInterruptedRollbackFinishesOnTheNextOne) {
    AdoptionStory fixture;
    const std::string before = fixture.dumpStory().toStdString();
    const QStringList ids = {
        fixture.propose(fixture.eventCreate(QStringLiteral("拔剑"))),
        fixture.propose(fixture.factionCreate(QStringLiteral("黑潮会"), QStringLiteral("暗礁")), "faction"),
        fixture.propose(fixture.characterCreate(QStringLiteral("老周")), "character")};
    ASSERT_EQ(fixture.adopt(ids).failed, 0);
    // The trigger makes SQLite refuse to delete this one block, while deletes of blocks with other
    // titles go through. The failure thus hits a single item.
    fixture.story.exec(QStringLiteral("CREATE TRIGGER stop_rollback BEFORE DELETE ON story_blocks "
                                      "WHEN OLD.title = '黑潮会' BEGIN SELECT RAISE(ABORT, 'stopped'); END"));
    // The faction fails and its savepoint takes back what it did, so the region it still
    // holds is kept this time.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{2, 1, 1, 1}));
    // The status reads rolledBack in spite of the failure, so it does not tell whether something
    // is still left to undo.
    EXPECT_EQ(blockingWait(fixture.runs->getRunOrThrow(fixture.runId)).status, QStringLiteral("rolledBack"));
    fixture.story.exec(QStringLiteral("DROP TRIGGER stop_rollback"));

    // The two already undone have nothing left to undo.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{2, 2, 0, 0}));
    EXPECT_EQ(fixture.dumpStory().toStdString(), before);
}
