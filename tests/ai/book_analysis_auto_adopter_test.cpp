/*
 * Drives the adopter against a real story database and checks three things for a suggestion: what
 * it changed in the story, what run item it recorded, and what status the suggestion ended with. A
 * test builds its own AdoptionStory, proposes suggestions, hands their ids to adopt and then reads
 * the items and story rows back. Refusals leave the suggestion proposed and record a reason, while
 * successful writes record enough for rollback to undo them. Order matters throughout: the chapter
 * edits and story dumps are placed before or after the proposal and the adoption to decide which
 * state the adopter meets.
 */
#include "adoption_story_fixture.h"
#include "ai_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/book_analysis_auto_adopter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Reads the reason from the newest run item, so it speaks for the suggestion handled last. With no
// items it returns a marker that matches none of the expected reasons, which makes a missing
// record show up as a readable mismatch rather than an access to an empty list.
QString lastReason(AdoptionStory &fixture) {
    const QList<AiAnalysisRunItem> items = fixture.items();
    return items.isEmpty() ? QStringLiteral("<none>") : json::readString(items.last().after(), "reason");
}

// Counts by exact kind and title with no filter on the work, so a block in another work of the
// same database would count too. Both values are bound as arguments, not spliced into the SQL.
qint64 blockCount(AdoptionStory &fixture, const QString &kind, const QString &title) {
    return fixture.story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = ? AND title = ?"),
                               {SqlValue(kind), SqlValue(title)});
}

} // namespace

// Each row is one suggestion the adopter must leave for the author, with the reason it records.
TEST(BookAnalysisAutoAdopterTest, LeavesWhatItMayNotAdoptWithItsReason) {
    // The propose function of a row prepares the story as well as the suggestion, and runs against
    // a fixture of its own, so a row cannot affect the next. The counter is a pointer to member:
    // rows with the same reason can still land in different counters, as review_conflict does with
    // identityConflicts and needsReview.
    const struct {
        const char *name;
        std::function<QString(AdoptionStory &)> propose;
        const char *reason;
        qint64 AutoAdoptOutcome::*counter;
    } rows[] = {
        {"an event update is out of scope",
         [](AdoptionStory &f) {
             // The event is stored as coming from an accepted suggestion, so the refusal tested
             // here is about updating an event at all and not about protecting a block the author
             // wrote.
             const QString event = f.story.addBlock(f.work, QStringLiteral("event"), QStringLiteral("旧事"), {}, {},
                                                    QStringLiteral("accepted_suggestion"));
             return f.propose(Json{{"mode", "block_update"}, {"blockKind", "event"}, {"summary", "新"}}, "block", event);
         },
         "out_of_scope", &AutoAdoptOutcome::skipped},
        {"an ambiguous identity",
         [](AdoptionStory &f) {
             // Starts from a payload the fixture builds and changes a single field, so that field
             // is what decides the outcome. The rows on evidence below work the same way.
             Json payload = f.characterCreate(QStringLiteral("老周"));
             payload["identityAmbiguous"] = true;
             return f.propose(payload, "character");
         },
         "review_conflict", &AutoAdoptOutcome::identityConflicts},
        {"evidence from another chapter",
         [](AdoptionStory &f) {
             Json payload = f.characterCreate(QStringLiteral("老周"));
             payload["evidence"]["sourceId"] = "another";
             return f.propose(payload, "character");
         },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"evidence from an older text",
         [](AdoptionStory &f) {
             Json payload = f.factionCreate(QStringLiteral("青帮"), {});
             payload["evidence"]["sourceVersion"] = "00000000";
             return f.propose(payload, "faction");
         },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"an update whose block is gone",
         [](AdoptionStory &f) {
             // The target id matches no block, so the update has nothing to apply to. It has to
             // end as a conflict for the author and must not turn into a create under the same
             // name.
             Json payload = f.characterCreate(QStringLiteral("林舟"));
             payload["mode"] = "character_block_update";
             return f.propose(payload, "character", QStringLiteral("gone"));
         },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"a new character whose name the work has",
         [](AdoptionStory &f) { return f.propose(f.characterCreate(QStringLiteral("沈雁")), "character"); },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"an update of the author's own character",
         [](AdoptionStory &f) {
             Json payload = f.characterCreate(QStringLiteral("林舟"));
             payload["mode"] = "character_block_update";
             return f.propose(payload, "character", f.leadCharacter);
         },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"resolving the author's own foreshadowing",
         [](AdoptionStory &f) {
             // Without a source argument the block stands for one the author planted. The proposal
             // repeats its summary unchanged, which leaves the move from planted to resolved as
             // the change being refused.
             const QString planted = f.story.addBlock(f.work, QStringLiteral("foreshadowing"), QStringLiteral("铜铃"),
                                                      QStringLiteral("铜铃会响"), Json{{"status", "planted"}});
             return f.propose(Json{{"mode", "block_update"}, {"blockKind", "foreshadowing"}, {"summary", "铜铃会响"},
                                   {"evidence", f.evidence()}, {"payload", Json{{"status", "resolved"}}}},
                              "block", planted);
         },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"a relationship that contradicts the author's lane",
         [](AdoptionStory &f) {
             // The payload points at the existing lane by its node id, so the clash is with what
             // that lane already says. A relationship for a character without a lane takes the
             // other path and is adopted, as a later test shows.
             Json payload = f.relationship(QStringLiteral("林舟"), QStringLiteral("仇敌"), QStringLiteral("决裂"));
             payload["characterGraphNodeId"] = json::toStd(f.leadLane);
             return f.propose(payload, "relationship", f.work, QStringLiteral("relationship_extract"));
         },
         "review_conflict", &AutoAdoptOutcome::identityConflicts},
        {"a character named by a scrap of punctuation",
         [](AdoptionStory &f) { return f.propose(f.characterCreate(QStringLiteral("了，")), "character"); },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"a character named by a quote mark and one character",
         [](AdoptionStory &f) { return f.propose(f.characterCreate(QStringLiteral("\u201d林")), "character"); },
         "review_conflict", &AutoAdoptOutcome::needsReview},
        {"a faction while the work's factions are off",
         [](AdoptionStory &f) {
             // The categories are switched off before the proposal is made. The recorded reason is
             // category_off, not review_conflict, although both count as needing review.
             f.setWorldCategories(false);
             return f.propose(f.factionCreate(QStringLiteral("青帮"), {}), "faction");
         },
         "category_off", &AutoAdoptOutcome::needsReview},
        {"a chapter summary the author wrote",
         [](AdoptionStory &f) {
             // Writing the summary through the outline update makes it the author's. This case
             // counts as skipped rather than as needing review, since the author's text simply
             // stays.
             blockingWait(f.story.repository->updateChapterOutline(f.chapter, QStringLiteral("作者的概要"),
                                                                  QStringLiteral("夜航")));
             return f.propose(Json{{"mode", "chapter_meta"}, {"summary", "AI 概要"}}, "chapter", f.chapter);
         },
         "manual_summary_preserved", &AutoAdoptOutcome::skipped},
    };
    for (const auto &row : rows) {
        AdoptionStory fixture;
        const QString id = row.propose(fixture);
        // The dump is taken after propose, so the row's own setup is part of the baseline and the
        // comparison below shows changes made by adopt alone. The run item that adopt records does
        // not count as a change to the story.
        const std::string before = fixture.dumpStory().toStdString();
        const AutoAdoptOutcome outcome = fixture.adopt({id});
        EXPECT_EQ(lastReason(fixture), QString::fromLatin1(row.reason)) << row.name;
        EXPECT_EQ(outcome.*(row.counter), 1) << row.name;
        EXPECT_EQ(fixture.status(id), QStringLiteral("proposed")) << row.name;
        EXPECT_EQ(fixture.dumpStory().toStdString(), before) << row.name;
    }
}

// An id with no suggestion behind it is passed over without a skip item or a counter, so the
// outcome equals a default one, just as for an empty list.
TEST(BookAnalysisAutoAdopterTest, UnknownIdsAndEmptyListsWriteNothing) {
    AdoptionStory fixture;
    EXPECT_EQ(fixture.adopt({QStringLiteral("missing")}), AutoAdoptOutcome{});
    EXPECT_EQ(fixture.adopt({}), AutoAdoptOutcome{});
    EXPECT_TRUE(fixture.items().isEmpty());
}

// The cap counts adoptions of one chapter; its bounds move with the chapter's words.
TEST(BookAnalysisAutoAdopterTest, CharacterQuotaFollowsTheChapterLength) {
    // The rows sit on both sides of the two bounds: 1499 words allow 3 characters, 1500 and 3000
    // allow 5, and 3001 allow 8.
    const struct {
        qint64 words;
        qint64 cap;
    } rows[] = {{1'499, 3}, {1'500, 5}, {3'000, 5}, {3'001, 8}};
    for (const auto &row : rows) {
        AdoptionStory fixture;
        QStringList ids;
        // The loop includes the cap itself, so it proposes one more than may be adopted: with 1499
        // words, 人物0 to 人物3 are four proposals, of which three are created and one is over the
        // quota. The numbered names keep them distinct, as a name the work already has would be
        // refused for another reason.
        for (qint64 i = 0; i <= row.cap; ++i) {
            ids << fixture.propose(fixture.characterCreate(QStringLiteral("人物%1").arg(i)), "character");
        }
        const AutoAdoptOutcome outcome = fixture.adopt(ids, row.words);
        EXPECT_EQ(outcome.charactersCreated, row.cap) << row.words;
        EXPECT_EQ(outcome.quotaSkipped, 1) << row.words;
        // A suggestion over the quota has its own counter and must not be counted a second time as
        // skipped.
        EXPECT_EQ(outcome.skipped, 0) << row.words;
        EXPECT_EQ(lastReason(fixture), QStringLiteral("chapter_quota")) << row.words;
        EXPECT_EQ(fixture.status(ids.last()), QStringLiteral("proposed")) << row.words;
    }
}

// A create records the row made from this suggestion, never an older one of the same title,
// so undoing it can never take the author's block.
TEST(BookAnalysisAutoAdopterTest, CreatesRecordTheirOwnRowsAndNeverTheAuthorsSameTitledBlock) {
    AdoptionStory fixture;
    const QString authors = fixture.story.addBlock(fixture.work, QStringLiteral("event"), QStringLiteral("迟到"),
                                                   QStringLiteral("作者写的事件"), Json::object());
    const QString event = fixture.propose(fixture.eventCreate(QStringLiteral("迟到")));
    const QString faction = fixture.propose(fixture.factionCreate(QStringLiteral("黑潮会"), QStringLiteral("暗礁")),
                                            "faction");
    // Proposed while the first faction is still pending, so both suggestions are open together.
    // When the twin's turn comes, the faction and its region already exist with the same content.
    const QString twin = fixture.propose(fixture.factionCreate(QStringLiteral("黑潮会"), QStringLiteral("暗礁")),
                                         "faction");
    // Long enough a chapter that the twin is not over the faction cap.
    const AutoAdoptOutcome outcome = fixture.adopt({event, faction, twin}, 3001);
    EXPECT_EQ(outcome.eventsCreated, 1);
    EXPECT_EQ(outcome.factionsWritten, 1);

    const QList<AiAnalysisRunItem> items = fixture.items();
    // Three suggestions give four items: one for the event, two for the first faction with its
    // region, and one skip for the twin.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].kind, QStringLiteral("event"));
    // A lookup by title could return the author's event here, and the rollback would then delete
    // it.
    EXPECT_NE(items[0].targetId, authors);
    EXPECT_TRUE(json::readBool(items[0].after(), "created"));
    EXPECT_EQ(json::readString(items[0].evidence(), "excerptSummary"), QStringLiteral("林舟推开木门"));
    // The region the faction made is a row of its own, before the faction's.
    EXPECT_EQ(items[1].kind, QStringLiteral("world"));
    EXPECT_EQ(json::readString(items[1].after(), "title"), QStringLiteral("暗礁"));
    EXPECT_EQ(items[2].kind, QStringLiteral("faction"));
    EXPECT_EQ(json::readString(items[2].after(), "title"), QStringLiteral("黑潮会"));
    // The twin changed nothing although it was applied: nothing of it is recorded as made.
    EXPECT_EQ(items[3].kind, QStringLiteral("skip"));
    EXPECT_EQ(json::readString(items[3].after(), "reason"), QStringLiteral("no_change"));
    EXPECT_EQ(fixture.status(twin), QStringLiteral("applied"));

    // Three items are undone: the event, the region and the faction. The twin's skip item made
    // nothing, so it adds to none of the counts.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{3, 0, 0}));
    EXPECT_TRUE(blockingWait(fixture.story.repository->getBlock(authors)));
    EXPECT_EQ(blockCount(fixture, QStringLiteral("event"), QStringLiteral("迟到")), 1);
    EXPECT_EQ(blockCount(fixture, QStringLiteral("world_rule"), QStringLiteral("黑潮会")), 0);
    EXPECT_EQ(blockCount(fixture, QStringLiteral("world_rule"), QStringLiteral("暗礁")), 0);
}

// The item is written inside the apply: when it cannot be, the change is not made either.
TEST(BookAnalysisAutoAdopterTest, AChangeWhoseItemCannotBeWrittenIsNotMade) {
    AdoptionStory fixture;
    // The trigger lets skip items through on purpose. The adopter can then still record the
    // failure as apply_failed after the item for the real change was refused.
    fixture.story.exec(QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON ai_analysis_run_items "
                                      "WHEN NEW.action <> 'skip' BEGIN SELECT RAISE(ABORT, 'item refused'); END"));
    const QString id = fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")));
    const AutoAdoptOutcome outcome = fixture.adopt({id});
    EXPECT_EQ(outcome.failed, 1);
    ASSERT_EQ(outcome.failures.size(), 1);
    // The label joins the suggestion's mode and its title, which lets a failure be recognised
    // without its id.
    EXPECT_EQ(outcome.failures.front().label(), QStringLiteral("block_create · 拔剑"));
    EXPECT_EQ(fixture.status(id), QStringLiteral("proposed"));
    EXPECT_EQ(blockCount(fixture, QStringLiteral("event"), QStringLiteral("拔剑")), 0);
    EXPECT_EQ(lastReason(fixture), QStringLiteral("apply_failed"));
}

TEST(BookAnalysisAutoAdopterTest, AFailedApplyIsRecordedWithItsPlainMessage) {
    AdoptionStory fixture;
    const QString id = fixture.propose(fixture.eventCreate(QStringLiteral("拔剑")));
    // The text changes after the suggestion was made from it, so the apply refuses the suggestion
    // as stale.
    blockingWait(fixture.story.repository->saveChapterMarkdown(fixture.chapter, adoptionChapterText() + "新的一段。\n"));
    // Adopted against the chapter as the runner read it, before the author's edit.
    StoryChapter read = fixture.chapterRow();
    const AutoAdoptOutcome outcome = blockingWait(fixture.adopter->adopt(read, fixture.runId, {id}));
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.front().message, QStringLiteral("storyRefusal.suggestionStale"));
    const AiAnalysisRunItem item = fixture.items().last();
    // Compares the whole object, so an added or renamed key fails the test as well. The error is
    // the bare refusal key, with no exception text wrapped around it.
    EXPECT_EQ(item.after(), (Json{{"error", "storyRefusal.suggestionStale"},
                                  {"reason", "apply_failed"},
                                  {"title", "拔剑"}}));
    EXPECT_EQ(fixture.status(id), QStringLiteral("proposed"));
}

// The summary guard reads the chapter as it is now, not as the runner read it before the AI call.
TEST(BookAnalysisAutoAdopterTest, ASummaryTheAuthorWritesDuringTheRunStays) {
    AdoptionStory fixture;
    // This copy is taken before the author's edit and passed to adopt afterwards, so it still
    // carries the old summary. An adopter that trusted it would overwrite the new one.
    const StoryChapter asRead = fixture.chapterRow();
    const QString id = fixture.propose(Json{{"mode", "chapter_meta"}, {"summary", "AI 概要"}}, "chapter",
                                       fixture.chapter);
    blockingWait(fixture.story.repository->updateChapterOutline(fixture.chapter, QStringLiteral("作者刚写的"),
                                                               QStringLiteral("夜航")));
    const AutoAdoptOutcome outcome = blockingWait(fixture.adopter->adopt(asRead, fixture.runId, {id}));
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(fixture.chapterRow().summary, QStringLiteral("作者刚写的"));
    EXPECT_EQ(fixture.status(id), QStringLiteral("proposed"));
}

// 沈雁 is in the work but has no lane in the relationship graph, so adopting the change has to make
// the lane and the event node on it. Both are noted in a single item, which is why the rollback
// reports one item and still restores the graph.
TEST(BookAnalysisAutoAdopterTest, ARelationshipOnANewLaneIsAdoptedAndUndoneWhole) {
    AdoptionStory fixture;
    // Taken before the proposal, so the undo is measured against the story as it was before the
    // suggestion existed.
    const std::string before = fixture.dumpStory().toStdString();
    const QString id = fixture.propose(
        fixture.relationship(QStringLiteral("沈雁"), QStringLiteral("旧友"), QStringLiteral("疏远")), "relationship",
        fixture.work, QStringLiteral("relationship_extract"));
    const AutoAdoptOutcome outcome = fixture.adopt({id});
    EXPECT_EQ(outcome.relationshipsChanged, 1);
    const AiAnalysisRunItem item = fixture.items().last();
    EXPECT_EQ(item.kind, QStringLiteral("relationship"));
    EXPECT_TRUE(json::readBool(item.after(), "laneCreated"));
    EXPECT_FALSE(json::readString(item.after(), "eventNodeId").isEmpty());

    EXPECT_EQ(fixture.rollback(), (RollbackReport{1, 0, 0}));
    EXPECT_EQ(fixture.dumpStory().toStdString(), before);
    // Undone once: a second rollback finds nothing of it left, and nothing counts as kept.
    EXPECT_EQ(fixture.rollback(), (RollbackReport{0, 1, 0, 0}));
}

// On an empty relationship graph the first lane brings the protagonist; the undo takes both.
TEST(BookAnalysisAutoAdopterTest, AProtagonistMadeForTheFirstLaneIsUndoneWithIt) {
    AdoptionStory fixture;
    const StoryGraphBundle seeded = blockingWait(fixture.story.repository->getGraphBundle(fixture.bond));
    // Empties the graph but keeps the graph itself. The loop walks the bundle fetched beforehand,
    // so deleting rows does not disturb it, and the dump below then describes the empty graph the
    // undo must return to.
    for (const StoryGraphNode &node : seeded.nodes) blockingWait(fixture.story.repository->deleteGraphNode(node.id));
    const std::string before = fixture.dumpStory().toStdString();
    const QString id = fixture.propose(
        fixture.relationship(QStringLiteral("沈雁"), QStringLiteral("旧友"), QStringLiteral("疏远")), "relationship",
        fixture.work, QStringLiteral("relationship_extract"));
    EXPECT_EQ(fixture.adopt({id}).relationshipsChanged, 1);
    // The protagonist is noted in the relationship's own item. Without that note the rollback
    // would remove the lane and leave the protagonist behind in a graph that was empty before.
    EXPECT_FALSE(json::readString(fixture.items().last().after(), "protagonistCreated").isEmpty());

    EXPECT_EQ(fixture.rollback(), (RollbackReport{1, 0, 0}));
    EXPECT_EQ(fixture.dumpStory().toStdString(), before);
}

// The classification needs no story or adopter, just the suggestion's payload. The same
// block_create mode gives an orphan fact for a foreshadowing and an adoptable one for an event,
// and a payload that is not JSON falls back to adoptable instead of failing.
TEST(BookAnalysisAutoAdopterTest, ClassifiesNotesAndOrphanFacts) {
    const struct {
        const char *payload;
        AiSuggestionReviewKind kind;
    } rows[] = {{R"({"mode":"book_quality"})", AiSuggestionReviewKind::readOnlyNote},
                {R"({"mode":"block_create","blockKind":"foreshadowing"})", AiSuggestionReviewKind::orphanFact},
                {R"({"mode":"block_create","blockKind":"event"})", AiSuggestionReviewKind::adoptable},
                {"not json", AiSuggestionReviewKind::adoptable}};
    for (const auto &row : rows) {
        StorySuggestion suggestion;
        suggestion.payloadJson = QString::fromUtf8(row.payload);
        EXPECT_EQ(BookAnalysisAutoAdopter::classifySuggestionForReview(suggestion), row.kind) << row.payload;
    }
}
