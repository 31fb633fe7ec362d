#include "context_story_fixture.h"

#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/data/book_graph_curation_planner.h"
#include "features/ai/data/book_graph_suggestion_bridge.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/chapter_fact_snapshot.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

const QString stable = QStringLiteral("林月成为掌门");

class BookGraphCurationTest : public ::testing::Test {
public:
    void SetUp() override {
        workId = cs.newWork(QStringLiteral("Work"));
        for (int n = 1; n <= 4; ++n) {
            chapters << cs.addChapter(workId, QStringLiteral("第%1章").arg(n), QStringLiteral("正文%1。").arg(n));
        }
        aiCharacter = cs.addBlock(workId, QStringLiteral("character"), QStringLiteral("林月"), QStringLiteral("弟子"),
                                  Json::object(), QStringLiteral("accepted_suggestion"));
        authorCharacter = cs.addBlock(workId, QStringLiteral("character"), QStringLiteral("周舟"), QStringLiteral("旧"),
                                      Json::object(), QStringLiteral("manual"));
        for (const QString &chapter : std::as_const(chapters)) {
            saveFacts(chapter, {fact(aiCharacter, stable), fact(authorCharacter, stable, "character:周舟:0:2"),
                                fact(aiCharacter, stable, "world_rule:门规:0:2", ChapterFactKind::worldRule),
                                fact(aiCharacter, QStringLiteral("也许"), "character:猜:0:2", ChapterFactKind::character,
                                     ChapterFactCertainty::inferred)});
        }
    }

    static ChapterFact fact(const QString &entityId, const QString &statement,
                            const char *key = "character:林月:0:2", ChapterFactKind kind = ChapterFactKind::character,
                            ChapterFactCertainty certainty = ChapterFactCertainty::observed) {
        ChapterFact fact;
        fact.localKey = QString::fromUtf8(key);
        fact.kind = kind;
        fact.canonicalName = QStringLiteral("林月");
        fact.statement = statement;
        fact.quote = QStringLiteral("正文");
        fact.certainty = certainty;
        fact.entityId = entityId;
        fact.importanceSignals = {QStringLiteral("main")};
        return fact;
    }

    void saveFacts(const QString &chapterId, QList<ChapterFact> facts) {
        const QString hash = cs.contentHash(chapterId);
        ChapterFactSnapshot snapshot{1, chapterId, hash, facts};
        blockingWait(cs.repository->saveChapterCard(chapterId, hash, QStringLiteral("推进"), {}, Json::object(),
                                                    workId, snapshot));
    }

    BookFactEvidence evidence(int chapter, const QString &entityId, const QString &statement = stable,
                              const char *key = "character:林月:0:2") {
        const QString chapterId = chapters.value(chapter - 1);
        return BookFactEvidence{chapterId, cs.contentHash(chapterId), QString::fromUtf8(key), statement,
                                entityId.isEmpty() ? std::nullopt : std::optional<QString>(entityId)};
    }

    BookEntityEvolution evolution(QList<BookFactEvidence> items, const QString &latest = stable,
                                  std::optional<QString> identityKey = std::nullopt,
                                  ChapterFactKind kind = ChapterFactKind::character) {
        BookEntityEvolution result;
        result.candidate.kind = kind;
        const QString id = items.isEmpty() ? QString() : items.constFirst().entityId.value_or(QString());
        result.candidate.identityKey = identityKey.value_or(toWire(kind) + QStringLiteral(":id:") + id);
        result.candidate.canonicalName = QStringLiteral("林月");
        result.candidate.evidence = items;
        result.candidate.importanceSignals = {QStringLiteral("main")};
        result.firstState = latest;
        result.latestState = latest;
        return result;
    }

    BookGraphPlanEntry planOne(const BookEntityEvolution &one) {
        const QList<BookGraphPlanEntry> plan = blockingWait(buildBookGraphCurationPlan({one}, *cs.repository, workId));
        return plan.value(0);
    }

    QStringList propose(const QList<BookEntityEvolution> &evolutions) {
        const QList<BookGraphPlanEntry> plan = blockingWait(buildBookGraphCurationPlan(evolutions, *cs.repository, workId));
        return blockingWait(proposeBookGraphUpdates(plan, *cs.repository, workId));
    }

    StorySuggestion suggestion(const QString &id) { return blockingWait(cs.repository->getSuggestionOrThrow(id)); }

    ContextStory cs;
    QString workId;
    QStringList chapters;
    QString aiCharacter;
    QString authorCharacter;
};

TEST_F(BookGraphCurationTest, PlanDecisions) {
    struct Case {
        const char *name;
        std::function<BookEntityEvolution(BookGraphCurationTest &)> evolution;
        const char *action;
        const char *reason;
    };
    const char *stale = "stale_or_unverified_source";
    const Case cases[] = {
        {"AI-owned target", [](auto &t) { return t.evolution({t.evidence(1, t.aiCharacter), t.evidence(2, t.aiCharacter)}); },
         "updateExisting", "existing_canonical_entity"},
        {"no evidence", [](auto &t) { return t.evolution({}); }, "review", stale},
        {"two entity ids",
         [](auto &t) { return t.evolution({t.evidence(1, t.aiCharacter), t.evidence(2, t.authorCharacter)}); }, "review",
         stale},
        {"a name key", [](auto &t) { return t.evolution({t.evidence(1, t.aiCharacter)}, stable, "character:name:林月"); },
         "review", stale},
        {"a moved chapter",
         [](auto &t) {
             BookFactEvidence moved = t.evidence(2, t.aiCharacter);
             moved.sourceHash = QStringLiteral("older");
             return t.evolution({t.evidence(1, t.aiCharacter), moved});
         },
         "review", stale},
        {"an inferred fact",
         [](auto &t) { return t.evolution({t.evidence(1, t.aiCharacter, QStringLiteral("也许"), "character:猜:0:2")}); },
         "review", stale},
        {"a statement the snapshot does not hold",
         [](auto &t) { return t.evolution({t.evidence(1, t.aiCharacter, QStringLiteral("别的"))}); }, "review", stale},
        {"needs identity review",
         [](auto &t) {
             BookEntityEvolution result = t.evolution({t.evidence(1, t.aiCharacter)});
             result.needsIdentityReview = true;
             return result;
         },
         "review", "unresolved_entity_identity"},
        {"a target of another kind",
         [](auto &t) {
             return t.evolution({t.evidence(1, t.aiCharacter, stable, "world_rule:门规:0:2")}, stable, std::nullopt,
                                ChapterFactKind::worldRule);
         },
         "review", "stable_id_requires_target_resolution"},
        {"author-owned target",
         [](auto &t) { return t.evolution({t.evidence(1, t.authorCharacter, stable, "character:周舟:0:2")}); },
         "review", "author_owned_target"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BookGraphPlanEntry entry = planOne(c.evolution(*this));
        EXPECT_EQ(memberName(entry.action), QString::fromUtf8(c.action));
        EXPECT_EQ(entry.reason, QString::fromUtf8(c.reason));
    }
}

TEST_F(BookGraphCurationTest, APlanReadsEachChapterAndBlockOnce) {
    const BookEntityEvolution one = evolution({evidence(1, aiCharacter), evidence(2, aiCharacter)});
    const quint64 start = cs.database->executedStatementCount();
    blockingWait(buildBookGraphCurationPlan({one}, *cs.repository, workId));
    const quint64 single = cs.database->executedStatementCount() - start;
    blockingWait(buildBookGraphCurationPlan({one, one, one, one}, *cs.repository, workId));
    EXPECT_EQ(cs.database->executedStatementCount() - start - single, single);
}

TEST_F(BookGraphCurationTest, FingerprintAndKeyAreByteExact) {
    BookFactCandidate candidate;
    candidate.kind = ChapterFactKind::character;
    candidate.identityKey = QStringLiteral("character:id:b1");
    candidate.canonicalName = QStringLiteral("林月");
    candidate.importanceSignals = {QStringLiteral("核心")};
    candidate.evidence = {{QStringLiteral("c2"), QStringLiteral("h2"), QStringLiteral("k1"), QStringLiteral("林月成为\"掌门\""),
                           QStringLiteral("b1")},
                          {QStringLiteral("c10"), QStringLiteral("h10"), QStringLiteral("k9"), QStringLiteral("初入山门"),
                           std::nullopt},
                          {QStringLiteral("c10"), QStringLiteral("h10"), QStringLiteral("k10"), QStringLiteral("旧事"),
                           QStringLiteral("b1")}};
    EXPECT_EQ(bookGraphCandidateFingerprint(candidate),
              QStringLiteral(R"({"kind":"character","identityKey":"character:id:b1","canonicalName":"林月",)"
                             R"("importanceSignals":["核心"],"evidence":[{"chapterId":"c2","sourceHash":"h2",)"
                             R"("factLocalKey":"k1","statement":"林月成为\"掌门\"","entityId":"b1"},)"
                             R"({"chapterId":"c10","sourceHash":"h10","factLocalKey":"k9","statement":"初入山门"},)"
                             R"({"chapterId":"c10","sourceHash":"h10","factLocalKey":"k10","statement":"旧事","entityId":"b1"}]})"));
    // Sorted as strings: "c10" before "c2", "k10" before "k9".
    EXPECT_EQ(bookGraphProposalKey(candidate.evidence, QStringLiteral("掌门"), QStringLiteral("b1"), 3),
              QStringLiteral(R"(["book005a:v2","b1",3,"掌门",["c10","h10","k10","旧事","b1"],)"
                             R"(["c10","h10","k9","初入山门",null],["c2","h2","k1","林月成为\"掌门\"","b1"]])"));
}

TEST_F(BookGraphCurationTest, ProposesOneUpdateOfAnAiBlockWithItsRow) {
    const BookEntityEvolution grown =
        evolution({evidence(1, aiCharacter), evidence(3, aiCharacter)}, QStringLiteral(" 林月成为掌门 "));
    // Two entries for one block in one call: the second finds the first proposal waiting.
    const QStringList ids = propose({grown, grown});
    ASSERT_EQ(ids.size(), 1);
    const StorySuggestion row = suggestion(ids[0]);
    EXPECT_EQ(row.kind, QStringLiteral("character_extract"));
    EXPECT_EQ(row.targetType, QStringLiteral("character"));
    EXPECT_EQ(row.targetId, aiCharacter);
    EXPECT_EQ(row.chapterId, chapters[2]);
    EXPECT_EQ(row.contextHash, cs.contentHash(chapters[2]));
    EXPECT_EQ(row.status, QStringLiteral("proposed"));
    const qint64 revision = blockingWait(cs.repository->getBlock(aiCharacter))->revision;
    const QString key = bookGraphProposalKey(grown.candidate.evidence, grown.latestState, aiCharacter, revision);
    EXPECT_EQ(Json::parse(row.promptJson.toStdString()), (Json{{"bookCurationKey", json::toStd(key)}, {"subType", "book_graph_update"}}));
    EXPECT_EQ(row.payloadJson,
              QStringLiteral(R"({"mode":"character_block_update","blockKind":"character","expectedTargetRevision":%6,)"
                             R"("summary":"林月成为掌门","analysisImportance":"main","evidence":{"sourceId":"%2",)"
                             R"("sourceVersion":"%4","excerptSummary":"林月成为掌门"},"bookCurationEvidence":[)"
                             R"({"chapterId":"%1","sourceHash":"%3","factLocalKey":"character:林月:0:2",)"
                             R"("statement":"林月成为掌门","entityId":"%5"},{"chapterId":"%2","sourceHash":"%4",)"
                             R"("factLocalKey":"character:林月:0:2","statement":"林月成为掌门","entityId":"%5"}]})")
                  .arg(chapters[0], chapters[2], cs.contentHash(chapters[0]), cs.contentHash(chapters[2]), aiCharacter,
                       QString::number(revision)));
}

TEST_F(BookGraphCurationTest, SkipsWhatMustNotBeProposed) {
    const BookEntityEvolution grown = evolution({evidence(1, aiCharacter)});
    struct Case {
        const char *name;
        std::function<QStringList(BookGraphCurationTest &)> run;
    };
    const Case cases[] = {
        {"a review entry",
         [&](auto &t) {
             return blockingWait(proposeBookGraphUpdates({planBookGraphCandidate(false, grown, false, true)},
                                                         *t.cs.repository, t.workId));
         }},
        {"the summary it already has",
         [&](auto &t) {
             t.cs.exec(QStringLiteral("UPDATE story_blocks SET summary = ? WHERE id = ?"),
                       {SqlValue(stable), SqlValue(t.aiCharacter)});
             return t.propose({grown});
         }},
        {"a shorter summary",
         [&](auto &t) {
             t.cs.exec(QStringLiteral("UPDATE story_blocks SET summary = '林月成为了门派掌门' WHERE id = ?"),
                       {SqlValue(t.aiCharacter)});
             return t.propose({grown});
         }},
        {"a proposal already waiting",
         [&](auto &t) {
             StorySuggestionDraft waiting;
             waiting.workId = t.workId;
             waiting.kind = QStringLiteral("character_extract");
             waiting.targetType = QStringLiteral("character");
             waiting.targetId = t.aiCharacter;
             blockingWait(t.cs.repository->createSuggestion(waiting));
             return t.propose({grown});
         }},
        {"a key proposed before and rejected",
         [&](auto &t) {
             const QStringList first = t.propose({grown});
             blockingWait(t.cs.repository->rejectSuggestion(first.value(0)));
             return t.propose({grown});
         }},
        // Last: the edit leaves the chapter's facts stale.
        {"a chapter edited since the plan",
         [&](auto &t) {
             const QList<BookGraphPlanEntry> plan = blockingWait(buildBookGraphCurationPlan({grown}, *t.cs.repository, t.workId));
             blockingWait(t.cs.repository->saveChapterMarkdown(t.chapters[0], QStringLiteral("改过。")));
             return blockingWait(proposeBookGraphUpdates(plan, *t.cs.repository, t.workId));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookGraphCurationTest &t = *this;
        t.cs.exec(QStringLiteral("DELETE FROM story_suggestions"));
        t.cs.exec(QStringLiteral("UPDATE story_blocks SET summary = '弟子' WHERE id = ?"), {SqlValue(aiCharacter)});
        EXPECT_TRUE(c.run(t).isEmpty());
    }
}

TEST_F(BookGraphCurationTest, ANewKeyAfterARejectionIsProposed) {
    const QStringList first = propose({evolution({evidence(1, aiCharacter)})});
    ASSERT_EQ(first.size(), 1);
    blockingWait(cs.repository->rejectSuggestion(first[0]));
    cs.exec(QStringLiteral("UPDATE story_blocks SET revision = revision + 1 WHERE id = ?"), {SqlValue(aiCharacter)});
    EXPECT_EQ(propose({evolution({evidence(1, aiCharacter)})}).size(), 1);
}

TEST_F(BookGraphCurationTest, LinkingAnchorsChangesToTheirEvidence) {
    BookFactCandidate candidate = evolution({evidence(1, aiCharacter), evidence(2, aiCharacter), evidence(3, aiCharacter),
                                             evidence(4, aiCharacter)})
                                      .candidate;
    BookFactCandidate twin = candidate;
    twin.identityKey = QStringLiteral("character:id:twin");
    const Json linked = linkBookSemanticChanges({candidate, twin}, {QStringLiteral("  林月成为掌门，众人皆服 "), QStringLiteral(" "),
                                                                    QStringLiteral("周舟下山")});
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0]["change"], "林月成为掌门，众人皆服");
    ASSERT_EQ(linked[0]["verifiedAnchors"].size(), 6u);
    EXPECT_EQ(linked[0]["verifiedAnchors"][5],
              (Json{{"identityKey", "character:id:twin"}, {"chapterId", json::toStd(chapters[1])},
                    {"sourceHash", json::toStd(cs.contentHash(chapters[1]))}, {"factLocalKey", "character:林月:0:2"}}));
    EXPECT_EQ(linked[0]["reviewRequired"], false);
    EXPECT_EQ(json::dump(linked[1]), QStringLiteral(R"({"change":"周舟下山","verifiedAnchors":[],"reviewRequired":true})"));
}

TEST_F(BookGraphCurationTest, AutomaticAdoptionNeedsTheSameStatementInThreeChapters) {
    struct Case {
        const char *name;
        QList<int> chapters;
        int latestLength;
        bool sameFirst;
        bool expected;
    };
    const Case cases[] = {
        {"three chapters", {1, 2, 3}, 0, true, true},
        {"three items from two chapters", {1, 2, 2}, 0, true, false},
        {"200 units", {1, 2, 3}, 200, true, true},
        {"201 units", {1, 2, 3}, 201, true, false},
        {"a first state of its own", {1, 2, 3}, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString statement = c.latestLength ? QString(c.latestLength, QChar(u'掌')) : stable;
        QList<BookFactEvidence> items;
        for (int chapter : c.chapters) items << evidence(chapter, aiCharacter, statement);
        BookEntityEvolution one = evolution(items, statement);
        if (!c.sameFirst) one.firstState = QStringLiteral("弟子");
        EXPECT_EQ(mayAutoApplyBookGraphEntry({one, BookGraphPlanAction::updateExisting, {}}), c.expected);
        EXPECT_FALSE(mayAutoApplyBookGraphEntry({one, BookGraphPlanAction::review, {}}));
    }
}

TEST_F(BookGraphCurationTest, AdoptsStableUpdatesAndLeavesAFailedOneProposed) {
    const BookEntityEvolution stableOne = evolution({evidence(1, aiCharacter), evidence(2, aiCharacter), evidence(3, aiCharacter)});
    const QString other = cs.addBlock(workId, QStringLiteral("character"), QStringLiteral("阿青"), QStringLiteral("路人"),
                                      Json::object(), QStringLiteral("accepted_suggestion"));
    for (const QString &chapter : std::as_const(chapters)) {
        saveFacts(chapter, {fact(aiCharacter, stable), fact(other, stable, "character:阿青:0:2")});
    }
    const BookEntityEvolution failing = evolution({evidence(1, other, stable, "character:阿青:0:2"),
                                                   evidence(2, other, stable, "character:阿青:0:2"),
                                                   evidence(4, other, stable, "character:阿青:0:2")});
    const QList<BookGraphPlanEntry> plan =
        blockingWait(buildBookGraphCurationPlan({failing, stableOne}, *cs.repository, workId));
    const QStringList ids = blockingWait(proposeBookGraphUpdates(plan, *cs.repository, workId));
    ASSERT_EQ(ids.size(), 2);
    // The author edits the block after the proposal: its update must not go in.
    cs.exec(QStringLiteral("UPDATE story_blocks SET revision = revision + 1 WHERE id = ?"), {SqlValue(other)});

    EXPECT_EQ(blockingWait(autoApplyStableBookGraphUpdates(plan, *cs.repository, ids)), 1);
    EXPECT_EQ(suggestion(ids[0]).status, QStringLiteral("proposed"));
    EXPECT_EQ(suggestion(ids[1]).status, QStringLiteral("applied"));
    EXPECT_EQ(blockingWait(cs.repository->getBlock(aiCharacter))->summary, stable);

    EXPECT_FALSE(isBookGraphAutoApplySuggestion(QStringLiteral(R"({"bookCurationEvidence":[{}],"expectedTargetRevision":1.0})"),
                                                QStringLiteral(R"({"subType":"book_graph_update","bookCurationKey":"k"})")));
    EXPECT_FALSE(isBookGraphAutoApplySuggestion(QStringLiteral("{"), QStringLiteral("{}")));
    EXPECT_TRUE(isBookGraphAutoApplySuggestion(QStringLiteral(R"({"bookCurationEvidence":[{}],"expectedTargetRevision":1})"),
                                               QStringLiteral(R"({"subType":"book_graph_update","bookCurationKey":"k"})")));
}

} // namespace
