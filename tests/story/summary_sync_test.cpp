/*
 * Checks how a changed summary spreads through the rhythm tree, from pure planning functions up to
 * full runs against a fake AI gateway. The first three tests feed hand-built nodes, snapshots and
 * texts to the domain functions and need no database or server. The fixture tests then send a
 * source id through the sync service, which plans the targets, asks the gateway for texts and
 * returns proposals, unchanged ids and errors by target. A run stores no summary itself, so the
 * tests compare the returned batch, the requests that reached the gateway and the still unchanged
 * stored texts.
 */
#include "shared_kit_test_support.h"
#include "rhythm_tree_fixture.h"
#include "data/database/story_blocks_table.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "features/ai/application/rhythm_summary_sync_service.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/summary_ai_relay.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/summary_sync.h"
#include "shared/domain/text_rules.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Runs the task to its end and turns the outcome into one string, so a call that wrongly succeeds
// shows up as a readable mismatch. Just AppException and its subclasses are caught; another
// exception type escapes and fails the test. The task's own result is dropped.
template <typename T>
QString syncFailureOf(QCoro::Task<T> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// Puts both halves of the plan into one string with a bar between them: ancestors before it,
// descendants after it. A lone "|" therefore means a valid plan with nothing on either side, which
// differs from a refusal, where the message itself is returned.
QString plannedImpact(const QString &source, const QList<SummaryDependencyNode> &nodes) {
    try {
        const SummaryImpactPlan plan = planSummaryImpact(source, nodes);
        return plan.ancestorIds.join(u',') + u'|' + plan.descendantIds.join(u',');
    } catch (const AppException &error) {
        return error.message();
    }
}

TEST(SummaryImpactPlanTest, AncestorsNearestFirstDescendantsInPreOrderOrRefused) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const auto node = [](const char *id, const char *parent = nullptr) {
        return SummaryDependencyNode{QString::fromLatin1(id),
                                     parent ? std::optional<QString>(QString::fromLatin1(parent)) : std::nullopt};
    };
    // Listed out of tree order on purpose: children keep the order of the list.
    const QList<SummaryDependencyNode> tree{node("book"),       node("s1", "book"), node("b1", "s1"),
                                            node("s2", "book"), node("c1", "b1"),  node("b2", "s1"),
                                            node("c2", "b1"),   node("b3", "s2"),  node("loose")};
    struct Case {
        QString source;
        QList<SummaryDependencyNode> nodes;
        QString expected;
    };
    // Some refusals look at the whole list and others do not. The orphans x and y are refused
    // although "book" never reaches them, and the first one listed names the missing parent. A
    // cycle counts just when it is met from the source: a and b point at each other in the last
    // row, yet the plan for r is empty and valid. The repeated b1 is refused although its second
    // entry has another parent.
    const Case cases[] = {
        {"c2", tree, "b1,s1,book|"},
        {"book", tree, "|s1,b1,c1,c2,b2,s2,b3"},
        {"s1", tree, "book|b1,c1,c2,b2"},
        {"loose", tree, "|"},
        {"book", tree + QList{node("b1", "s2")}, "重复的概要节点：b1"},
        {"ghost", tree, "概要节点不存在：ghost"},
        {"book", tree + QList{node("x", "nowhere"), node("y", "gone")}, "缺少父节点：nowhere"},
        {"a", {node("a", "b"), node("b", "c"), node("c", "a")}, "概要依赖存在循环"},
        {"a", {node("a", "a")}, "概要依赖存在循环"},
        {"r", {node("r"), node("a", "b"), node("b", "a")}, "|"},
    };
    // For "book" the expected order walks depth first: s1, then b1 with c1 and c2, and only then
    // b2, although b2 is listed before c2. A walk level by level would give s1,s2 first and fail
    // here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(plannedImpact(c.source, c.nodes), c.expected);
    }

    // Upward takes the ancestors, downward the descendants, the level-keeping intent nothing.
    const SummaryImpactPlan plan{{"b1", "s1"}, {"c1"}};
    EXPECT_EQ(prepareSummarySync({plan, SummaryPropagationIntent::summarizeUpward}).targetIds, QStringList({"b1", "s1"}));
    EXPECT_EQ(prepareSummarySync({plan, SummaryPropagationIntent::reviseDownward}).targetIds, QStringList({"c1"}));
    EXPECT_TRUE(prepareSummarySync({plan, SummaryPropagationIntent::keepLevel}).targetIds.isEmpty());
}

TEST(SummaryChangeTest, PreparedStateFollowsDirectionApprovalAndText) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // The old text carries outer spaces on purpose, so the checks below can tell the trimmed
    // comparison from the stored raw text. The last field is false for a rhythm block and true for
    // a chapter.
    const SummaryTargetSnapshot target{"t", " 旧概要 ", 4, false};
    struct Case {
        SummarySyncDirection direction;
        QString text;
        bool approved;
        SummaryProposalState state;
    };
    const Case cases[] = {
        {SummarySyncDirection::fromRhythmToChapter, "新概要", false, SummaryProposalState::needsReview},
        {SummarySyncDirection::fromRhythmToChapter, "新概要", true, SummaryProposalState::ready},
        {SummarySyncDirection::none, "新概要", false, SummaryProposalState::ready},
        {SummarySyncDirection::fromChapterToRhythm, "\u3000旧概要\n", true, SummaryProposalState::unchanged},
    };
    for (const Case &c : cases) {
        const SummaryPreparedChange change = prepareSummaryChange(c.direction, c.text, target, c.approved);
        EXPECT_EQ(change.state, c.state) << c.text.toStdString();
        EXPECT_EQ(change.proposal.summary, TextRules::trim(c.text));
        // The previous summary is kept untrimmed. The write side compares it with the stored text
        // character by character, so a trimmed copy would make an untouched target look edited.
        EXPECT_EQ(change.proposal.previousSummary, target.summary);
        EXPECT_EQ(change.proposal.baseRevision, 4);
        // requiresApproval is true even for direction none, whose state is ready. A caller that
        // wants to write without the author has to clear it on the proposal.
        EXPECT_TRUE(change.proposal.requiresApproval);
    }
    try {
        prepareSummaryChange(SummarySyncDirection::none, QStringLiteral(" \u3000 "), target);
        ADD_FAILURE() << "a blank text was prepared";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("AI 未生成有效概要"));
    }
}

TEST(SummaryGenerationPromptTest, GoldenTexts) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // The target's text goes into the prompt as stored: " 旧的 " keeps its spaces in the expected
    // user message. The whole text is compared, since the fixture's gateway handler below finds
    // the target text by line position and label.
    const SummaryAiPrompt prompt = buildSummaryGenerationPrompt(
        QStringLiteral("reviseDownward"), QStringLiteral("主角离家"), SummaryTargetSnapshot{"c1", " 旧的 ", 1, true});
    EXPECT_EQ(prompt.system, QStringLiteral("你是小说创作助手。仅输出JSON对象：{\"summary\":\"更新后的概要\"}。保留已确定的人物、"
                                            "事件、时间线和设定；不要凭空补充事实。概要是作者与AI共同维护的唯一版本，"
                                            "不区分实际或预期概要。"));
    EXPECT_EQ(prompt.user, QStringLiteral("同步方向：reviseDownward\n当前目标概要： 旧的 \n来源概要：主角离家\n"
                                          "请生成目标概要的新版本。"));
    // A source of white space is refused while the prompt is built, so no request can be made from
    // it. The empty target snapshot plays no part in the refusal.
    try {
        buildSummaryGenerationPrompt(QStringLiteral("summarizeUpward"), QStringLiteral(" \n"), {});
        ADD_FAILURE() << "a blank source was accepted";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("同步来源概要为空"));
    }
}

// A work of six chapters under a book of two stages and three beats, and a signed-in client of
// the fake AI gateway that answers each request with the target's text plus "·新", unless
// the test scripted something else for that target text.
class SummarySyncTest : public ::testing::Test {
protected:
    // The steps depend on each other: the demo accounts must be seeded before the first user can
    // be given a token, and the chapters must exist before the tree is written over their numbers.
    SummarySyncTest() {
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
        ai = std::make_unique<BackendAiService>(
            backEnd.baseUrl(), [this]() -> QCoro::Task<std::optional<QString>> {
                // Copied explicitly: GCC 12 moves a member named in co_return.
                co_return std::optional<QString>(token);
            });
        relay = std::make_unique<SummaryAiRelay>(*ai);
        // The handler takes the second line of the user message and cuts off the label, so
        // "当前目标概要：s1" yields "s1" and the reply "s1·新". It looks into replies when a request
        // arrives, which lets a test script an answer after the fixture is built. Scripts are
        // keyed by the target's current text, not by its id, so the texts in the tree must stay
        // distinct.
        backEnd.handle(QStringLiteral("POST"), test::fakeai::jsonPath, [this](test::FakeRequest &request) {
            const QString user = json::toQString((*request.json)["messages"][1]["content"].get<std::string>());
            const QString current = user.section(QLatin1Char('\n'), 1, 1).mid(QStringLiteral("当前目标概要：").size());
            if (replies.contains(current)) return replies.value(current);
            return test::fakeai::jsonOk(Json{{"summary", json::toStd(current + QStringLiteral("·新"))}});
        });

        // Chapter i gets the title "Ci", the summary "si" and the zero-based position i - 1. Title
        // and summary are set by SQL directly.
        for (int i = 1; i <= 6; ++i) {
            const StoryChapter chapter = fx.putChapter(work.id, PlumetChapterKind::chapter, i - 1);
            fx.exec(QStringLiteral("UPDATE story_chapters SET title = ?, summary = ? WHERE id = ?"),
                    {SqlValue(QStringLiteral("C%1").arg(i)), SqlValue(QStringLiteral("s%1").arg(i)), SqlValue(chapter.id)});
            chapters << chapter.id;
        }
        // The ranges tie chapters to beats: Beat 1 holds chapters 1 and 2, Beat 2 holds 3 and 4,
        // Beat 3 holds 5 and 6. The quoted texts become the summaries, while the tests look nodes
        // up by titles such as "Stage 1" and "Beat 3", numbered per level through the whole tree.
        tree = test::writeRhythmTree(
            *fx.repository, work.id,
            QStringLiteral("book 1-6 = \"全书\" { stage 1-4 = \"阶段一\" { beat 1-2 = \"节奏一\"; beat 3-4 = \"节奏二\" }; "
                           "stage 5-6 = \"阶段二\" { beat 5-6 = \"节奏三\" } }"));
    }

    // A rhythm entry has two ids, and they are not interchangeable. Proposals carry the block id,
    // while impact plans and the error map use the node id; chapters have one id for both
    // purposes.
    QString block(const QString &title) const { return tree.blockIds.value(title); }
    QString node(const QString &title) const { return tree.nodeIds.value(title); }
    // The number is one-based, as in the story: chapter(1) is chapters.at(0).
    QString chapter(int number) const { return chapters.at(number - 1); }

    // The source may be a chapter id or a rhythm node id. Failures of single targets come back
    // inside the batch; a refused source throws out of this call.
    SummaryBatchResult sync(const QString &source, SummaryPropagationIntent intent) {
        return blockingWait(summarySync.synchronize(source, tree.graphId, intent, *relay, work.id));
    }
    // Checks on the way that each pending change still waits for the author, then returns the ids
    // in batch order, so comparing with a list also checks the order of the visit.
    QStringList pendingTargets(const SummaryBatchResult &result) const {
        QStringList ids;
        for (const SummaryPreparedChange &change : result.pendingChanges) {
            EXPECT_EQ(change.state, SummaryProposalState::needsReview);
            ids << change.proposal.targetId;
        }
        return ids;
    }
    static std::string dump(const SummaryBatchResult &result) {
        QStringList lines;
        for (const SummaryPreparedChange &change : result.pendingChanges) lines << "pending " + change.proposal.targetId;
        for (const QString &id : result.unchangedTargetIds) lines << "unchanged " + id;
        for (auto it = result.errorsByTarget.begin(); it != result.errorsByTarget.end(); ++it) {
            lines << "error " + it.key() + ": " + it.value();
        }
        return lines.join(u'\n').toStdString();
    }
    // Returns the user message of each summary request in order of arrival. Its size tells how
    // many requests were really sent, which the tests use to show that a refused target cost none.
    QList<Json> sentUsers() const {
        QList<Json> users;
        for (const test::FakeRequest &request : backEnd.requests(QStringLiteral("POST"), test::fakeai::jsonPath)) {
            users << (*request.json)["messages"][1]["content"];
        }
        return users;
    }

    // The order of the members matters, since they are initialised from top to bottom: work is
    // created through fx, and summarySync takes the repository of fx. The relay is built on *ai
    // and is declared after it, so it is destroyed first.
    test::StoryFixture fx;
    StoryWork work = fx.newWork();
    QStringList chapters;
    test::RhythmTreeWritten tree;
    test::FakeBackEnd backEnd;
    QString token;
    std::unique_ptr<BackendAiService> ai;
    std::unique_ptr<SummaryAiRelay> relay;
    RhythmSummarySyncService summarySync{fx.repository};
    QHash<QString, test::FakeBackEnd::Reply> replies;
};

TEST_F(SummarySyncTest, ForestComesFromTheStoredTreeAndChapterRanges) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const auto impact = [&](const QString &source) {
        const SummaryImpactPlan plan =
            blockingWait(fx.repository->previewRhythmSummaryImpact(source, tree.graphId, work.id));
        return plan.ancestorIds.join(u',') + u'|' + plan.descendantIds.join(u',');
    };
    // Chapter 3 lies in 3-4, so its chain is Beat 2, Stage 1, Book. It is a leaf, and nothing
    // follows the bar.
    EXPECT_EQ(impact(chapter(3)), node("Beat 2") + u',' + node("Stage 1") + u',' + node("Book") + u'|');
    EXPECT_EQ(impact(node("Stage 2")),
              node("Book") + u'|' + QStringList({node("Beat 3"), chapter(5), chapter(6)}).join(u','));

    // A chapter past every beat is a root: upward from it there is nothing to do.
    const StoryChapter loose = fx.putChapter(work.id, PlumetChapterKind::chapter, 6);
    // The source gets a text because a blank source is refused; this way the empty result can come
    // just from the missing ancestors.
    fx.exec(QStringLiteral("UPDATE story_chapters SET summary = 's7' WHERE id = ?"), {SqlValue(loose.id)});
    EXPECT_EQ(impact(loose.id), QStringLiteral("|"));
    const SummaryBatchResult none = sync(loose.id, SummaryPropagationIntent::summarizeUpward);
    EXPECT_EQ(none, SummaryBatchResult{});
    EXPECT_TRUE(sentUsers().isEmpty());

    // A graph of another work, and a chapter in two beats.
    const StoryWork other = fx.newWork(QStringLiteral("Other"));
    // This graph exists but belongs to the other work. Asking for it with work.id must be refused,
    // even though chapter 1 is a valid source in that work.
    const test::RhythmTreeWritten foreign = test::writeRhythmTree(*fx.repository, other.id, QStringLiteral("book 1-2"));
    EXPECT_EQ(syncFailureOf(fx.repository->previewRhythmSummaryImpact(chapter(1), foreign.graphId, work.id)),
              QStringLiteral("节奏树不属于当前作品"));
    // Beat 3 grows from 5-6 to 4-6 and now overlaps Beat 2 (3-4) on chapter 4. The plan is then
    // refused even for chapter 1, which lies in neither beat, because the forest is checked as a
    // whole before it is used.
    blockingWait(fx.repository->updateBlock(
        block("Beat 3"), Json{{"parentBlockId", json::toStd(block("Stage 2"))}, {"startChapter", 4}, {"endChapter", 6}}));
    EXPECT_EQ(syncFailureOf(fx.repository->previewRhythmSummaryImpact(chapter(1), tree.graphId, work.id)),
              QStringLiteral("章节归属多个小节奏：") + chapter(4));
}

TEST_F(SummarySyncTest, UpwardFromAChapterProposesOnlyItsBeatFromAllItsChapters) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // The plan for chapter 3 also has Stage 1 and Book as ancestors, yet an upward run stops at
    // the direct parent. The levels above would otherwise be summed up from a beat text that
    // nobody has approved yet.
    const SummaryBatchResult result = sync(chapter(3), SummaryPropagationIntent::summarizeUpward);
    EXPECT_EQ(pendingTargets(result), QStringList{block("Beat 2")});
    EXPECT_EQ(result.pendingChanges.first().proposal.summary, QStringLiteral("节奏二·新"));
    EXPECT_EQ(result.pendingChanges.first().proposal.direction, SummarySyncDirection::fromChapterToRhythm);
    EXPECT_TRUE(result.errorsByTarget.isEmpty());
    // The children are joined by a backslash and "n", not by a line break.
    ASSERT_EQ(sentUsers().size(), 1);
    // The source text covers both chapters of the beat, not just chapter 3 where the run started.
    // A beat's summary built from the changed chapter alone would lose chapter 4.
    EXPECT_EQ(sentUsers().first(), json::toStd(QStringLiteral("同步方向：summarizeUpward\n当前目标概要：节奏二\n"
                                                              "来源概要：第3章 C3：s3\\n第4章 C4：s4\n请生成目标概要的新版本。")));
    // For a stage the children are its beats, given by title and summary without a chapter number.
    EXPECT_EQ(blockingWait(fx.repository->readSummaryChildrenContext(tree.graphId, node("Stage 1"), work.id)),
              QStringLiteral("Beat 1：节奏一\\nBeat 2：节奏二"));
    // Nothing was written.
    EXPECT_EQ(test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Beat 2")).summary, QStringLiteral("节奏二"));

    // A blank chapter summary in the beat: the beat's entry is an error, no request is sent.
    fx.exec(QStringLiteral("UPDATE story_chapters SET summary = ' ' WHERE id = ?"), {SqlValue(chapter(4))});
    const SummaryBatchResult blank = sync(chapter(3), SummaryPropagationIntent::summarizeUpward);
    EXPECT_TRUE(blank.pendingChanges.isEmpty());
    // The key is the node id, unlike the block id in proposals. The stored text has the prefix
    // "Bad state: ", which message() on the exception does not have.
    EXPECT_EQ(blank.errorsByTarget.value(node("Beat 2")), QStringLiteral("Bad state: 章节「C4」概要为空，无法完整归纳"))
        << dump(blank);
    // Still the one request from the first run.
    EXPECT_EQ(sentUsers().size(), 1);
}

TEST_F(SummarySyncTest, DownwardFromTheBookVisitsEveryDescendantInPreOrder) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Three scripted outcomes among the eleven targets: a reply that trims to the present text of
    // chapter 2, a server error for Beat 2, and a reply for chapter 4 with no usable summary
    // field.
    replies.insert(QStringLiteral("s2"), test::fakeai::jsonOk(Json{{"summary", "  s2\n"}}));
    replies.insert(QStringLiteral("节奏二"), test::FakeBackEnd::error(503, QStringLiteral("upstream_timeout")));
    replies.insert(QStringLiteral("s4"), test::fakeai::jsonOk(Json{{"text", "   "}}));
    const SummaryBatchResult result = sync(node("Book"), SummaryPropagationIntent::reviseDownward);

    // Eight pending, one unchanged and two errors account for all eleven descendants. Chapter 3 is
    // still proposed although its parent Beat 2 failed, so an error on one target does not cut off
    // its subtree.
    EXPECT_EQ(pendingTargets(result), QStringList({block("Stage 1"), block("Beat 1"), chapter(1), chapter(3),
                                                   block("Stage 2"), block("Beat 3"), chapter(5), chapter(6)}));
    EXPECT_EQ(result.unchangedTargetIds, QStringList{chapter(2)});
    EXPECT_EQ(result.errorsByTarget.size(), 2) << dump(result);
    EXPECT_FALSE(result.errorsByTarget.value(node("Beat 2")).isEmpty());
    // The 503 is recorded with its own message and not as a StateError, so a transport failure can
    // be told from an unusable answer such as that of chapter 4.
    EXPECT_FALSE(result.errorsByTarget.value(node("Beat 2")).startsWith(QStringLiteral("Bad state")));
    EXPECT_EQ(result.errorsByTarget.value(chapter(4)), QStringLiteral("Bad state: AI 摘要响应缺少有效 summary 字段"));
    // Nothing is applied on a downward run, because each change here crosses levels and waits for
    // approval.
    EXPECT_TRUE(result.appliedTargetIds.isEmpty());
    // Every target is asked one after the other with the stored book summary as its source.
    const QList<Json> users = sentUsers();
    ASSERT_EQ(users.size(), 11);
    // Index 2 is the third request, after Stage 1 and Beat 1, and so chapter 1. Its source is "全书"
    // and not the new text just proposed for Beat 1: proposals do not feed later prompts.
    EXPECT_EQ(users.at(2), json::toStd(QStringLiteral("同步方向：reviseDownward\n当前目标概要：s1\n来源概要：全书\n"
                                                      "请生成目标概要的新版本。")));
    EXPECT_EQ(test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Stage 1")).summary, QStringLiteral("阶段一"));

    fx.exec(QStringLiteral("UPDATE story_chapters SET summary = '\u3000' WHERE id = ?"), {SqlValue(chapter(4))});
    // A blank source fails the whole call, while a blank sibling becomes an entry in the error
    // map. The ideographic space counts as blank here too.
    EXPECT_EQ(syncFailureOf(summarySync.synchronize(chapter(4), tree.graphId, SummaryPropagationIntent::summarizeUpward,
                                                         *relay, work.id)),
              QStringLiteral("来源概要为空，无法进行同步"));
}

TEST_F(SummarySyncTest, SourceEditedWhileAReplyIsHeldFailsThatTargetAndEveryLaterOne) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // Replies on this path are kept back until release, which gives the test a fixed point between
    // sending a request and receiving its answer.
    const QString heldPath = test::FakeBackEnd::basePath + test::fakeai::jsonPath;
    backEnd.server().setHeld(heldPath, true);
    // Started without waiting: a blocking call would never return, because the replies are
    // released by this same test.
    const auto result = test::startDetached(
        summarySync.synchronize(node("Book"), tree.graphId, SummaryPropagationIntent::reviseDownward, *relay, work.id));
    // Lets Stage 1 and Beat 1 through. A held count of exactly one each time also shows that the
    // next request is not sent before the last one is answered.
    for (int answered = 0; answered < 2; ++answered) {
        ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
        backEnd.server().release(0);
    }
    // The third request (chapter 1) is held while the author edits the book's summary.
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    // The edit lands while chapter 1's reply is under way, so the source is compared again after
    // the answer and not just before sending.
    blockingWait(fx.repository->updateBlock(block("Book"), std::nullopt, std::nullopt, QStringLiteral("全书改")));
    backEnd.server().release(0);
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));

    const SummaryBatchResult &batch = **result;
    // The two proposals made before the edit stay in the batch; the change of source does not take
    // them back.
    EXPECT_EQ(pendingTargets(batch), QStringList({block("Stage 1"), block("Beat 1")}));
    // Errors name targets as the impact plan does: rhythm nodes by node id.
    const QStringList failed{chapter(1),     chapter(2), node("Beat 2"), chapter(3), chapter(4),
                             node("Stage 2"), node("Beat 3"), chapter(5),   chapter(6)};
    // Two pending and nine failed make the eleven targets. Chapter 1 fails despite its delivered
    // reply, and the eight after it fail before any request, which is why the count below stays at
    // three.
    EXPECT_EQ(batch.errorsByTarget.size(), failed.size());
    for (const QString &id : failed) {
        EXPECT_EQ(batch.errorsByTarget.value(id), QStringLiteral("Bad state: 来源概要已变化，请重新生成建议"));
    }
    EXPECT_EQ(sentUsers().size(), 3);
}

TEST_F(SummarySyncTest, TargetsAreReadByChapterNodeOrBlockId) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    EXPECT_EQ(blockingWait(fx.repository->readSummaryTarget(tree.graphId, chapter(2), work.id)),
              (SummaryTargetSnapshot{chapter(2), "s2", fx.chapter(chapter(2)).revision, true}));
    const StoryBlock beat = test::rhythmBlock(*fx.repository, work.id, QStringLiteral("Beat 1"));
    // Node id and block id lead to the same snapshot, and its target id is the block id in both
    // cases. That is how a plan made of node ids ends in proposals that name blocks.
    const SummaryTargetSnapshot expected{beat.id, "节奏一", beat.revision, false};
    EXPECT_EQ(blockingWait(fx.repository->readSummaryTarget(tree.graphId, node("Beat 1"), work.id)), expected);
    EXPECT_EQ(blockingWait(fx.repository->readSummaryTarget(tree.graphId, beat.id, work.id)), expected);
    EXPECT_EQ(syncFailureOf(fx.repository->readSummaryTarget(tree.graphId, QStringLiteral("nobody"), work.id)),
              QStringLiteral("未找到概要同步目标"));
    // The children lookup has its own refusal for an unknown node, separate from that of the
    // target lookup.
    EXPECT_EQ(syncFailureOf(fx.repository->readSummaryChildrenContext(tree.graphId, QStringLiteral("nobody"), work.id)),
              QStringLiteral("未找到上级节奏节点"));
}

} // namespace
