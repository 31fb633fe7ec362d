// The bottom-up summary ladder over a real database file, the tree fixture and the fake
// gateway: what is visited, what costs a call, what is written and how it is recorded.
#include "ladder_story_fixture.h"

#include "features/ai/data/whole_book_summary_ladder_runner.h"
#include "features/story/data/story_repository.h"

using namespace inkvale;
using namespace inkvale::test;

namespace {

// B carries a stored summary, so the stage has something to read while B is not visited.
const QString standardTree = QStringLiteral("book 1-6 { stage 1-6 { beat \"A\" 1-3; beat \"B\" 4-6 = \"旧的B\" } }");

// Field order matters, since expectations are written as bare lists: {1, 1, 1, 1, 0, 0, 0, 3}
// means one beat, one stage and the book written, one node skipped, nothing manual, blocked or
// failed, and three model calls.
struct LadderCounts {
    qint64 beat = 0, stage = 0, book = 0, skipped = 0, manual = 0, blocked = 0, failed = 0, calls = 0;
    bool operator==(const LadderCounts &) const = default;
};

// GoogleTest prints values through this operator, so a mismatch names each count instead of
// dumping bytes.
std::ostream &operator<<(std::ostream &out, const LadderCounts &c) {
    return out << "beat " << c.beat << " stage " << c.stage << " book " << c.book << " skipped " << c.skipped
               << " manual " << c.manual << " blocked " << c.blocked << " failed " << c.failed << " calls " << c.calls;
}

// Fills LadderCounts by position, so a new or moved field has to change in both places.
LadderCounts countsOf(const SummaryLadderOutcome &o) {
    return {o.beatSummariesWritten, o.stageSummariesWritten, o.bookSummaryWritten, o.nodesSkipped,
            o.nodesManualLocked,    o.nodesBlocked,          o.nodesFailed,        o.modelCalls};
}

// The code is what tests later find as the failure text: "upstream_rejected" turns up in the skip
// item and in the outcome's failure list.
LoopbackHttpServer::Reply failingReply(int status, const char *code) {
    return LoopbackHttpServer::Reply::json(status, Json{{"ok", false}, {"code", code}});
}

class WholeBookSummaryLadderTest : public LadderStoryTest {
protected:
    // Runs the ladder to its end under a new run unless an id is given. The ladder object is a
    // local, so the wait must finish before it goes out of scope.
    SummaryLadderOutcome climb(const QString &workId, const QSet<qint64> &changed, const QString &runId = {}) {
        lastRun = runId.isEmpty() ? nodeRun(workId) : runId;
        WholeBookSummaryLadderRunner ladder(story.repository, runs, ai, {}, sleeper);
        return blockingWait(ladder.run(changed, lastRun, workId));
    }
    // For runs expected to throw: the exception is handed back, and lastRun is set first so the
    // items of the failed run can still be read.
    std::exception_ptr climbFailure(const QString &workId, const QSet<qint64> &changed) {
        lastRun = nodeRun(workId);
        WholeBookSummaryLadderRunner ladder(story.repository, runs, ai, {}, sleeper);
        return failureOf(ladder.run(changed, lastRun, workId));
    }
    // Finds the update row of the last run by the title kept in its before state, and returns both
    // states decoded. The result is a null Json when no update row has that title.
    Json updateItem(const QString &title) {
        for (const AiAnalysisRunItem &item : items(lastRun)) {
            const Json before = WholeBookAnalysisRepository::decodeJson(item.beforeJson);
            if (item.action == QLatin1String("update") && json::readString(before, "title") == title) {
                return Json{{"before", before}, {"after", WholeBookAnalysisRepository::decodeJson(item.afterJson)}};
            }
        }
        return Json();
    }

    // Every climb replaces this, so anything wanted from an earlier run has to be read before the
    // next one.
    QString lastRun;
};

TEST_F(WholeBookSummaryLadderTest, ClimbsBottomUpRecordsEachWriteAndASecondRunCostsNothing) {
    const QString work = newWork(6);
    writeTree(work, standardTree);
    QList<SummaryLadderProgress> progress;
    // Set by hand because this test builds its own runner to pass a progress callback, while
    // updateItem and the item checks still read lastRun.
    lastRun = nodeRun(work);
    WholeBookSummaryLadderRunner ladder(story.repository, runs, ai, {}, sleeper);
    const SummaryLadderOutcome outcome = blockingWait(
        ladder.run({2}, lastRun, work, [&](const SummaryLadderProgress &p) { progress << p; }));

    // Chapter 2 lies in beat A, so A, the stage and the book are each asked once. Beat B covers
    // 4-6 and is the one skipped node.
    EXPECT_EQ(countsOf(outcome), (LadderCounts{1, 1, 1, 1, 0, 0, 0, 3}));
    // Three calls at 1.5 each, the same price the item of beat A shows below.
    EXPECT_EQ(outcome.cost, AiNumber(4.5));
    EXPECT_TRUE(outcome.failures.isEmpty());
    // Children come before parents, because a stage reads the summaries of its beats. The
    // untouched beat B leaves no row, although it counts as skipped.
    EXPECT_EQ(itemLines(lastRun), (QStringList{"node_summary/update/A", "node_summary/update/Stage 1",
                                               "node_summary/update/Book", "book_graph_suggestions/propose",
                                               "book_graph_curation/review_plan"}));
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress[0].message, QStringLiteral("检查「A」"));
    EXPECT_EQ(progress[1].message, QStringLiteral("正在生成「A」"));
    EXPECT_EQ(progress[2].message.left(6), QStringLiteral("已写入「A」"));

    // The beat: written as "ai" with the ladder's keys; the origin is never touched.
    const StoryBlock beat = block(work, QStringLiteral("A"));
    const Json payload = json::parse(beat.payloadJson);
    EXPECT_EQ(beat.sourceType, QStringLiteral("ai"));
    EXPECT_EQ(json::readString(payload, "summaryRunId"), lastRun);
    EXPECT_EQ(json::readString(payload, "summaryLevel"), QStringLiteral("beat"));
    EXPECT_EQ(json::readInt(payload, "summaryWordCount"), beat.summary.size());
    EXPECT_EQ(json::readString(payload, "arcTurn"), QStringLiteral("林舟决定不再隐藏身份，独自去见城主"));
    EXPECT_EQ(json::readStringList(payload, "arcOpenThreads").size(), 2);
    EXPECT_EQ(json::readStringList(payload, "bookEntityChanges"), QStringList{QStringLiteral("林舟：隐姓埋名→公开身份")});
    EXPECT_EQ(payload["bookFactCandidates"], Json::array());
    EXPECT_EQ(payload["bookEntityChangeEvidence"].size(), 1u);
    EXPECT_FALSE(payload.contains("summaryOrigin"));
    EXPECT_FALSE(payload.contains("bookGraphPlan"));
    const Json book = payloadOf(work, QStringLiteral("Book"));
    EXPECT_EQ(book["bookEntityEvolutions"], Json::array());
    EXPECT_EQ(book["bookGraphPlan"], Json::array());

    // The item can put back exactly what the write replaced.
    const Json item = updateItem(QStringLiteral("A"));
    // Compared as text, so key order counts too. The nine keys under payloadAbsent did not exist
    // before the write, and undoing it means removing them, not blanking them. payloadBefore is
    // empty because none of them had an older value.
    EXPECT_EQ(json::dump(item["before"]),
              QStringLiteral(R"({"summary":"","sourceType":"template","level":"beat","title":"A","payloadBefore":{},)"
                             R"("payloadAbsent":["summaryFingerprint","summaryRunId","summaryWordCount","summaryLevel",)"
                             R"("arcTurn","arcOpenThreads","bookEntityChanges","bookEntityChangeEvidence",)"
                             R"("bookFactCandidates"]})"));
    // The word count needs a second arg() call, since the overload that fills several markers at
    // once takes strings only.
    EXPECT_EQ(json::dump(item["after"]),
              QStringLiteral(R"({"summary":"%1","fingerprint":"%2","runId":"%3","wordCount":%4,"cost":1.5})")
                  .arg(beat.summary, json::readString(payload, "summaryFingerprint"), lastRun)
                  .arg(beat.summary.size()));

    // Same inputs: every visited node is fresh after the write and the reload.
    backEnd.clearLog();
    const SummaryLadderOutcome again = climb(work, {2});
    // All four nodes count as skipped here: B because no changed chapter touches it, the other
    // three because their inputs still match what was stored.
    EXPECT_EQ(countsOf(again), (LadderCounts{0, 0, 0, 4, 0, 0, 0, 0}));
    // The log was cleared just before, so this counts requests of the second run alone.
    EXPECT_EQ(ladderRequests(), 0);
    // climb has moved lastRun on to the second run, which leaves no rows when nothing is written.
    EXPECT_TRUE(items(lastRun).isEmpty());

    // Another chapter's summary changes: its beat and everything above it are asked again.
    story.exec(QStringLiteral("UPDATE story_chapters SET summary = ? WHERE id = ?"),
               {SqlValue(QStringLiteral("改写过的第五章概要。")), SqlValue(chapterAt(work, 5))});
    const SummaryLadderOutcome changed = climb(work, {5});
    // The roles swap: B covers chapter 5 and is rewritten although it already had a stored
    // summary, while A is now the skipped node.
    EXPECT_EQ(countsOf(changed), (LadderCounts{1, 1, 1, 1, 0, 0, 0, 3}));
}

// Each row gets a new book, an optional tree and optional changes to its stage, then one climb. An
// empty `items` list means the rows are not compared, not that none are expected, and notes beyond
// the listed ones pass unless the book has no tree.
TEST_F(WholeBookSummaryLadderTest, EdgeCases) {
    const QString aTree = QStringLiteral("book 1-6 { stage 1-6 { beat \"A\" 1-3 = \"旧的A\"; beat \"B\" 4-6 = \"旧的B\" } }");
    const QString blankATree = QStringLiteral("book 1-6 { stage 1-6 { beat \"A\" 1-3; beat \"B\" 4-6 = \"旧的B\" } }");
    // Four beats, so that three failures leave one beat still unasked.
    const QString fourBeats =
        QStringLiteral("book 1-12 { stage 1-12 { beat 1-3; beat 4-6; beat 7-9; beat 10-12 } }");
    // When three beats fail, the fourth beat, the stage and the book are neither asked nor counted
    // as skipped or blocked: the row expects 3 failed, 3 calls and zero elsewhere.
    const QString stopNote = QStringLiteral("逐级摘要连续失败 3 次，已中止剩余节点（避免继续消耗砚点）；请在 AI Inbox 与运行历史里确认原因后重跑。");
    const struct {
        const char *name;
        // Number of chapters in the new book. The tree's ranges and the two lists of chapter
        // numbers refer to it, counting from 1.
        int chapters;
        // Chapters without a summary. One such chapter blocks its beat; whether the stage can
        // still be written depends on the beat having an older stored summary. With one, the stage
        // and book take 2 calls; without one, all three nodes are blocked at no cost.
        QList<int> blank;
        // In the last row the stage covers only 1-3 while its beat B covers 4-6. Chapter 5 is
        // changed and the stage is still expected to be written, so its range has to be widened
        // before the nodes to visit are chosen.
        QString tree;
        QSet<qint64> changed;
        // Applied to the stage block before the run: source type, summary, payload origin.
        std::optional<QString> stageSource;
        // No value leaves the stored summary as it is, while an empty string clears it. The
        // difference decides the manual rows: a stage with the author's text is locked, a blank
        // one is summarised like any other.
        std::optional<QString> stageSummary;
        std::optional<QString> stageOrigin;
        // Served to the first requests in order. The short-answer row scripts one reply but
        // expects three calls, so only beat A gets the three-character text. Its note speaks of 39
        // characters of source: three chapter summaries of 13 each, such as 第1章概要：1号事件推进。
        QList<LoopbackHttpServer::Reply> replies;
        // The twelve-chapter row expects 5 calls for three written nodes. Stage and book take one
        // each, which leaves three for the single beat: its chapters are summarised in parts and
        // then merged, yet it counts as one beat written.
        LadderCounts counts;
        QStringList items;
        // Each expected note with how often it appears.
        QList<std::pair<QString, int>> notes;
    } cases[] = {
        {"no changed chapters", 6, {}, standardTree, {}, {}, {}, {}, {}, {0, 0, 0, 4, 0, 0, 0, 0}, {}, {}},
        {"no tree", 3, {}, {}, {1}, {}, {}, {}, {}, {}, {},
         {{QStringLiteral("作品还没有节奏树，逐级摘要已跳过"), 1},
          {QStringLiteral("作品尚未建立正式大纲；章节事实已保留，暂无法向上归纳。"), 1}}},
        {"a chapter without summary blocks its beat, the stage reads the stored ones", 6, {2}, aTree, {2}, {}, {}, {}, {},
         {0, 1, 1, 1, 0, 1, 0, 2},
         {"node_summary/skip/missing_children_summary", "node_summary/update/Stage 1", "node_summary/update/Book",
          "book_graph_suggestions/propose", "book_graph_curation/review_plan"},
         {}},
        {"a blocked beat without a stored summary blocks what is above it", 6, {2}, blankATree, {2}, {}, {}, {}, {},
         {0, 0, 0, 1, 0, 3, 0, 0},
         {"node_summary/skip/missing_children_summary", "node_summary/skip/missing_children_summary",
          "node_summary/skip/missing_children_summary"},
         {}},
        {"an author's stage is left alone", 6, {}, standardTree, {2}, QStringLiteral("manual"), QStringLiteral("作者写的"), {},
         {}, {1, 0, 1, 1, 1, 0, 0, 2}, {}, {}},
        {"an author's blank stage is summarised", 6, {}, standardTree, {2}, QStringLiteral("manual"), QString(), {}, {},
         {1, 1, 1, 1, 0, 0, 0, 3}, {}, {}},
        {"a planned stage keeps its origin", 6, {}, standardTree, {2}, {}, {}, QStringLiteral("aiPlan"), {},
         {1, 1, 1, 1, 0, 0, 0, 3}, {}, {}},
        {"three failures in a row stop every later level", 12, {}, fourBeats, {2, 5, 8, 11}, {}, {}, {},
         {failingReply(400, "upstream_rejected"), failingReply(400, "upstream_rejected"),
          failingReply(400, "upstream_rejected")},
         {0, 0, 0, 0, 0, 0, 3, 3},
         {"node_summary/skip/failed: upstream_rejected", "node_summary/skip/failed: upstream_rejected",
          "node_summary/skip/failed: upstream_rejected"},
         {{stopNote, 3}}},
        {"a beat of twelve chapters fans in", 12, {}, QStringLiteral("book 1-12 { stage 1-12 { beat 1-12 } }"), {1}, {},
         {}, {}, {}, {1, 1, 1, 0, 0, 0, 0, 5}, {}, {}},
        {"a short answer is noted", 6, {}, standardTree, {2}, {}, {}, {},
         {fakeai::jsonOk(Json{{"summary", "太短。"}})}, {1, 1, 1, 1, 0, 0, 0, 3}, {},
         {{QStringLiteral("小节奏「A」只有 3 字，低于目标 150 字（素材合计 39 字）；多为模型过度压缩，可补章后再跑一次"), 1}}},
        {"ranges are fitted to their children first", 6, {}, QStringLiteral("book 1-6 { stage 1-3 { beat \"A\" 1-3 = \"旧的A\"; beat \"B\" 4-6 } }"),
         {5}, {}, {}, {}, {}, {1, 1, 1, 1, 0, 0, 0, 3}, {},
         {{QStringLiteral("已将 1 个阶段/书节点的章节范围对齐到其子级实际覆盖的章节（此前范围停留在自动整理时的旧值）。"), 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.clearLog();
        // Replies an earlier row left unused would otherwise answer this row's requests.
        backEnd.clearScripts();
        const QString work = newWork(c.chapters, c.blank);
        if (!c.tree.isEmpty()) {
            const RhythmTreeWritten tree = writeTree(work, c.tree);
            // The trees give the stage no title, so it is looked up under the generated name
            // "Stage 1".
            const QString stage = tree.blockIds.value(QStringLiteral("Stage 1"));
            if (c.stageSource) setBlockColumn(stage, QStringLiteral("source_type"), *c.stageSource);
            if (c.stageSummary) setBlockColumn(stage, QStringLiteral("summary"), *c.stageSummary);
            if (c.stageOrigin) {
                // Starts from the stored payload and adds one key, so everything else the tree
                // writer put there stays in place.
                Json payload = payloadOf(work, QStringLiteral("Stage 1"));
                payload["summaryOrigin"] = json::string(*c.stageOrigin);
                setBlockColumn(stage, QStringLiteral("payload_json"), json::dump(payload));
            }
        }
        if (!c.replies.isEmpty()) backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, c.replies);
        const SummaryLadderOutcome outcome = climb(work, c.changed);
        EXPECT_EQ(countsOf(outcome), c.counts);
        // Checks the ladder's own call counter against the requests the gateway really received,
        // so a call that is made but not counted shows up.
        EXPECT_EQ(ladderRequests(), c.counts.calls);
        if (!c.items.isEmpty()) {
            EXPECT_EQ(itemLines(lastRun), c.items);
        }
        for (const auto &[note, times] : c.notes) EXPECT_EQ(outcome.notes.count(note), times) << note.toStdString();
        // With no tree, the two listed notes must be the only ones.
        if (c.tree.isEmpty()) {
            EXPECT_EQ(outcome.notes.size(), 2);
        }
        // Only an author's stage that has text must keep it. The blank one is left out because the
        // run is expected to fill it.
        if (c.stageSource && c.stageSummary && !c.stageSummary->isEmpty()) {
            EXPECT_EQ(block(work, QStringLiteral("Stage 1")).summary, *c.stageSummary);
        }
        // Writing a summary adds keys to the payload, and this makes sure the origin set before
        // the run is still among them.
        if (c.stageOrigin) {
            EXPECT_EQ(json::readString(payloadOf(work, QStringLiteral("Stage 1")), "summaryOrigin"), *c.stageOrigin);
        }
        if (c.counts.failed > 0) {
            // Has to stop the test on a mismatch, since first() on an empty list is not valid.
            ASSERT_EQ(outcome.failures.size(), c.counts.failed);
            EXPECT_EQ(outcome.failures.first().label, QStringLiteral("Beat 1"));
            EXPECT_EQ(outcome.failures.first().message, QStringLiteral("upstream_rejected"));
            EXPECT_EQ(outcome.failures.first().kind, WholeBookAnalysisFailureKind::summary);
        }
    }
}

TEST_F(WholeBookSummaryLadderTest, ALongAnswerIsCutAtTheLastSentenceEndWithinTheMaximum) {
    const QString work = newWork(6);
    writeTree(work, standardTree);
    // Sentence ends at 300 and 500: the cut keeps the first 300 units.
    const QString answer = QString(299, u'甲') + QStringLiteral("。") + QString(199, u'乙') + QStringLiteral("。") +
                           QString(200, u'丙');
    // 299 + 1 + 199 + 1 + 200 units. The sentence end at 500 lies beyond the maximum of 480, which
    // leaves the one at 300 as the last usable cut.
    ASSERT_EQ(answer.size(), 700);
    scriptSummaries({Json{{"summary", json::toStd(answer)}}});
    climb(work, {2});
    EXPECT_EQ(block(work, QStringLiteral("A")).summary, answer.left(300));

    // No sentence end past the 160th unit: the hard cut at 480.
    const QString flat = QStringLiteral("短句。") + QString(697, u'丁');
    scriptSummaries({Json{{"summary", json::toStd(flat)}}});
    // A is fresh after the first climb. Without a changed chapter summary it would be skipped, the
    // scripted answer never used and the old text kept.
    story.exec(QStringLiteral("UPDATE story_chapters SET summary = ? WHERE id = ?"),
               {SqlValue(QStringLiteral("新的第一章概要。")), SqlValue(chapterAt(work, 1))});
    climb(work, {1});
    // The only sentence end is at unit 3. Cutting there would throw away nearly the whole answer,
    // so the limit itself decides.
    EXPECT_EQ(block(work, QStringLiteral("A")).summary, flat.left(480));
}

TEST_F(WholeBookSummaryLadderTest, AnAuthorsEditDuringTheRequestWins) {
    const QString work = newWork(6);
    const RhythmTreeWritten tree = writeTree(work, standardTree);
    // Changes the block from inside the run, just before the first model call goes out. By then
    // the ladder has read the old summary, so the edit falls between its read and its write.
    ai->beforeCall = [&](int call) -> QCoro::Task<> {
        if (call != 1) co_return;
        const QString id = tree.blockIds.value(QStringLiteral("A"));
        const QString edited = QStringLiteral("作者刚写的A");
        const QString sql = QStringLiteral("UPDATE story_blocks SET summary = ? WHERE id = ?");
        // The statement and its arguments are named locals, so they live in the coroutine's frame
        // until the awaited execute is done.
        const SqlArgs args{SqlValue(edited), SqlValue(id)};
        co_await story.database->execute(sql, args);
    };
    const SummaryLadderOutcome outcome = climb(work, {2});
    EXPECT_EQ(block(work, QStringLiteral("A")).summary, QStringLiteral("作者刚写的A"));
    EXPECT_EQ(outcome.nodesFailed, 1);
    ASSERT_EQ(outcome.failures.size(), 1);
    // Giving up the write counts as a failed node with a reason of its own, so the author can see
    // why no summary appeared.
    EXPECT_EQ(outcome.failures.first().message, QStringLiteral("概要在生成期间被修改，已放弃写入"));
    EXPECT_EQ(itemLines(lastRun).first(), QStringLiteral("node_summary/skip/failed: 概要在生成期间被修改，已放弃写入"));
}

TEST_F(WholeBookSummaryLadderTest, ASummaryIsNeverWrittenWithoutItsItem) {
    const QString work = newWork(6);
    writeTree(work, standardTree);
    const StoryBlock before = block(work, QStringLiteral("A"));
    // The trigger refuses update rows only. Skip rows still go in, which lets the run record the
    // failure it causes.
    story.exec(QStringLiteral("CREATE TRIGGER refuse_updates BEFORE INSERT ON ai_analysis_run_items "
                              "WHEN NEW.action = 'update' BEGIN SELECT RAISE(ABORT, 'items refused'); END"));
    const SummaryLadderOutcome outcome = climb(work, {2});
    const StoryBlock after = block(work, QStringLiteral("A"));
    EXPECT_EQ(after.summary, before.summary);
    EXPECT_EQ(after.payloadJson, before.payloadJson);
    EXPECT_EQ(after.sourceType, before.sourceType);
    // SQLite's ABORT undoes just the refused insert, not earlier statements of the transaction. An
    // unchanged revision therefore shows that the block's own write was rolled back as well or
    // never made.
    EXPECT_EQ(after.revision, before.revision);
    EXPECT_EQ(outcome.beatSummariesWritten, 0);
    EXPECT_EQ(outcome.nodesFailed, 1);
    // The failure is still recorded; above the unwritten beat nothing can be summarised.
    EXPECT_EQ(itemLines(lastRun).size(), 3);
    // The three rows are A's failure and the blocked stage and book. Only the start is compared,
    // because the rest is the database's error text.
    EXPECT_TRUE(itemLines(lastRun).first().startsWith(QStringLiteral("node_summary/skip/failed: ")));
}

TEST_F(WholeBookSummaryLadderTest, MissingCreditsEndTheRunWithNoFailureRecorded) {
    const QString work = newWork(6);
    writeTree(work, standardTree);
    // Unlike the 400 replies in the table, which fail one node and let the run go on, this one has
    // to leave the ladder as an exception.
    backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {failingReply(402, "insufficient_credits")});
    const std::exception_ptr failure = climbFailure(work, {2});
    EXPECT_EQ(failureCode(failure), QStringLiteral("insufficient_credits"));
    // No row for the beat either: running out of credits says nothing about that node, so it must
    // not look like a failed one.
    EXPECT_TRUE(items(lastRun).isEmpty());
    // No pause was taken, so the request was not held back for another try.
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(WholeBookSummaryLadderTest, ChapterFactsBecomeAtMostSixWholeChangeLinesAndStayStable) {
    const QString work = newWork(3);
    writeTree(work, QStringLiteral("book 1-3 { stage 1-3 { beat \"A\" 1-3 } }"));
    const QString chapterId = chapterAt(work, 1);
    const QString hash = story.contentHash(chapterId);
    ChapterFactSnapshot snapshot;
    snapshot.chapterId = chapterId;
    // The snapshot and the card saved below carry the same content hash, which ties the facts to
    // the chapter text as it stands now.
    snapshot.sourceHash = hash;
    for (int i = 1; i <= 8; ++i) {
        ChapterFact fact;
        fact.localKey = QStringLiteral("f%1").arg(i);
        fact.kind = ChapterFactKind::character;
        fact.canonicalName = QStringLiteral("人物%1").arg(i);
        // The 70th unit is the first half of an emoji: the cut drops it whole.
        fact.statement = i == 1 ? QString(69, u'a') + QStringLiteral("😀尾") : QStringLiteral("状态%1").arg(i);
        fact.quote = QStringLiteral("正文1");
        // Fact 2 is inferred and drops out, so 1, 3, 4, 5, 6 and 7 fill the six places. Fact 8 is
        // observed but comes too late, which tests the limit and the filter separately.
        fact.certainty = i == 2 ? ChapterFactCertainty::inferred : ChapterFactCertainty::observed;
        fact.importanceSignals = {QStringLiteral("turning")};
        snapshot.facts << fact;
    }
    blockingWait(story.repository->saveChapterCard(chapterId, hash, QStringLiteral("setup"), {QStringLiteral("线索")},
                                                  Json::object(), work, snapshot));
    // Five change lines come back in one answer, and three are expected in the payload at the end,
    // so the reply is capped as well as the prompt.
    scriptSummaries({Json{{"summary", "第一幕概要。"},
                          {"entityChanges", {"一：甲→乙", "二：甲→乙", "三：甲→乙", "四：甲→乙", "五：甲→乙"}}}});
    climb(work, {1});

    const QString prompt = userTextOf(0);
    // Statement 1 is 72 units long: 69 letters, two for the emoji and one more. A cut at 70 would
    // split the emoji, so exactly 69 letters must come before the separator, and person 3 follows
    // directly because person 2 is left out.
    EXPECT_TRUE(prompt.contains(QStringLiteral("1. [setup] 第1章概要：1号事件推进。\n   未收线：线索\n   重点事实：character·人物1：") +
                                QString(69, u'a') + QStringLiteral("；character·人物3：状态3")));
    // The start of chapter 2's entry right after person 7 proves that the list of facts ends
    // there.
    EXPECT_TRUE(prompt.contains(QStringLiteral("character·人物7：状态7\n2. ")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("人物8")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("人物2")));
    EXPECT_EQ(json::readStringList(payloadOf(work, QStringLiteral("A")), "bookEntityChanges").size(), 3);

    // What was hashed is what a reload reads: nothing is asked again.
    backEnd.clearLog();
    // Half an emoji would not survive the conversion to UTF-8, so text hashed before saving could
    // differ from the text read back, and the beat would be asked for again on every run.
    EXPECT_EQ(climb(work, {1}).modelCalls, 0);
}

} // namespace
