/*
 * Follows a batch of generated child rhythms from answer text to database rows. The parser and the
 * prompt builder are tested first, as plain functions. The fixture tests then write a small tree
 * from a text notation, ask the service for a preview or a batch, and compare ranges, refusal
 * codes and stored rows. Nodes are looked up by title in the tree written last, so write() has to
 * run before node(). New ids come from a counter in the fixture, which makes them predictable in
 * creation order.
 */
#include "rhythm_tree_fixture.h"
#include "shared_kit_test_support.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/domain/rhythm_ai_child_batch.h"
#include "features/story/domain/rhythm_tree_refusal.h"
#include "shared/domain/text_rules.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Candidates = QList<RhythmAiChildBatchCandidate>;

// The format error's message, or the titles parsed.
QString parsed(const QString &text, int count) {
    try {
        QStringList titles;
        for (const RhythmAiChildBatchCandidate &candidate : parseRhythmAiChildBatchCandidates(text, count)) {
            // The slash and the commas put the split and the order of the candidates into one
            // comparable string.
            titles << candidate.title + u'/' + candidate.summary;
        }
        return titles.join(u',');
    } catch (const RhythmAiChildBatchFormatError &error) {
        return error.message();
    }
}

TEST(RhythmAiChildBatchParserTest, AcceptsExactlyTheLinesAskedFor) {
    // The longest title and summary accepted; two rows below add one character to each in turn and
    // must fail.
    const QString title80(80, u'题');
    const QString summary400(400, u'要');
    struct Case {
        QString text;
        int count;
        QString expected;
    };
    // The divider is the full-width bar, so an ASCII bar leaves a line with no divider at all. A
    // blank line between two entries counts as a line: three lines against a count of 2. The last
    // row is 8001 characters long and its summary is far over 400, yet the length error is
    // expected, so the check on the whole text must run before those on single lines.
    const Case cases[] = {
        {QStringLiteral("开端｜主角出场"), 1, QStringLiteral("开端/主角出场")},
        // Blank lines and spaces around the answer and the lines, CR before LF: ignored.
        {QStringLiteral("\n  甲 ｜ 一 \r\n\t乙｜二\r\n\n"), 2, QStringLiteral("甲/一,乙/二")},
        {QStringLiteral("开端|主角出场"), 1, QStringLiteral("Each child needs title and summary")},
        {QStringLiteral("｜主角出场"), 1, QStringLiteral("Each child needs title and summary")},
        {QStringLiteral("开端｜"), 1, QStringLiteral("Each child needs title and summary")},
        {QStringLiteral("开端｜主角｜出场"), 1, QStringLiteral("Each child can only contain one divider")},
        {QStringLiteral("甲｜一\n乙｜二"), 3, QStringLiteral("Generated child count does not match")},
        {QStringLiteral("甲｜一\n\n乙｜二"), 2, QStringLiteral("Generated child count does not match")},
        {QStringLiteral(" \u3000｜一"), 1, QStringLiteral("Each child needs title and summary")},
        {QStringLiteral("甲 ｜ \u3000"), 1, QStringLiteral("Each child needs title and summary")},
        {title80 + u'｜' + summary400, 1, title80 + u'/' + summary400},
        {title80 + u'题' + u'｜' + summary400, 1, QStringLiteral("Invalid child title or summary")},
        {title80 + u'｜' + summary400 + u'要', 1, QStringLiteral("Invalid child title or summary")},
        {QStringLiteral("甲｜一\n 甲 ｜二"), 2, QStringLiteral("Duplicate child title")},
        {QStringLiteral("甲｜一"), 0, QStringLiteral("Invalid child count")},
        {QStringLiteral("甲｜一"), 6, QStringLiteral("Invalid child count")},
        {QStringLiteral(" \n "), 1, QStringLiteral("Invalid child batch length")},
        {QStringLiteral("甲｜") + QString(7999, u'一'), 1, QStringLiteral("Invalid child batch length")},
    };
    for (const Case &c : cases) {
        // Some rows run to hundreds or thousands of characters; the first 40 are enough to
        // recognise one.
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(parsed(c.text, c.count), c.expected);
    }
}

TEST(RhythmAiChildBatchPromptTest, GoldenTexts) {
    // The reference text keeps its outer spaces in the prompt; blankness only decides whether its
    // section appears.
    const SummaryAiPrompt prompt = buildRhythmAiChildBatchPrompt(
        3, QStringLiteral("小节奏"), QStringLiteral("主角离家求学"), QStringLiteral("第一卷"), QStringLiteral(" 世界观 "));
    EXPECT_EQ(prompt.system,
              QStringLiteral("你是小说大纲编辑。仅输出JSON对象，字段summary是纯文本。summary必须严格为 3 行，"
                             "每行“标题｜概要”，不能有序号、Markdown、空行或其它文字。标题不超过80字，概要不超过400字。"
                             "节点概要是后续写作的规划，不是已发生事实；不得照搬已有下级。"));
    EXPECT_EQ(prompt.user, QStringLiteral("目标：为「第一卷」设计 3 个按叙事顺序排列的小节奏。\n父级概要：主角离家求学\n"
                                          "参考资料（仅供参考）： 世界观 \n请恰好输出 3 行，每行严格为“标题｜概要”。"));

    // A blank reference adds no section; cuts stop short of splitting a surrogate pair.
    const QString title = QString(119, u'卷') + QStringLiteral("\U0001F600");
    // The title is 121 UTF-16 units: 119 plus a surrogate pair. Cutting at 120 would keep half of
    // the pair, so 119 remain. The summary drops from 2500 units to 2400.
    const SummaryAiPrompt cut = buildRhythmAiChildBatchPrompt(1, QStringLiteral("大节奏"), QString(2500, u'概'), title,
                                                              QStringLiteral(" \u3000\n"));
    EXPECT_EQ(cut.user, QStringLiteral("目标：为「") + QString(119, u'卷') + QStringLiteral("」设计 1 个按叙事顺序排列的大节奏。\n父级概要：") +
                            QString(2400, u'概') + QStringLiteral("\n请恰好输出 1 行，每行严格为“标题｜概要”。"));

    // Yields an empty string when nothing is thrown, so a prompt that is wrongly accepted fails
    // the comparison with a refusal code.
    const auto refusal = [](int count, const QString &summary, const QString &title) -> QString {
        try {
            buildRhythmAiChildBatchPrompt(count, QStringLiteral("小节奏"), summary, title, QString());
        } catch (const AppException &error) {
            return error.code();
        }
        return {};
    };
    // The count is valid here, which leaves the blank summary as the reason to refuse.
    EXPECT_EQ(refusal(2, QStringLiteral(" "), QStringLiteral("卷")), RhythmTreeRefusal::parentSummaryMissing);
    EXPECT_EQ(refusal(0, QStringLiteral("概"), QStringLiteral("卷")), RhythmTreeRefusal::childCount);
    EXPECT_EQ(refusal(6, QStringLiteral("概"), QStringLiteral("卷")), RhythmTreeRefusal::childCount);
}

// GoogleTest builds a new fixture for each test, so ids start again at new-1 and no tree carries
// over.
class RhythmChildBatchTest : public ::testing::Test {
protected:
    // The id source reads the counter when it is called, not when it is built. The increment comes
    // first, so the first id is new-1.
    RhythmChildBatchTest() : service(fx.repository, [this] { return QStringLiteral("new-%1").arg(++idCount); }) {}

    // Replaces the lookup tables of an earlier write, so titles from the previous tree no longer
    // resolve unless the new one has them too.
    void write(const QString &text) { tree = test::writeRhythmTree(*fx.repository, work.id, text); }
    // An unknown title gives an empty id instead of an error, so a typo in a test reaches the
    // service as an empty node id.
    QString node(const QString &title) const { return tree.nodeIds.value(title); }

    // Returns the ranges as "start-end" separated by spaces, or the refusal code, so both outcomes
    // can be compared in the same way.
    QString previewed(int count, const QString &nodeId) {
        try {
            QStringList parts;
            for (const RhythmChildRange &range : blockingWait(service.previewChildRanges(count, nodeId))) {
                parts << QStringLiteral("%1-%2").arg(range.startChapter).arg(range.endChapter);
            }
            return parts.join(u' ');
        } catch (const AppException &error) {
            return error.code();
        }
    }
    // The created nodes are dropped; an empty result means that the batch was accepted.
    QString batchRefusal(const Candidates &children, const QString &nodeId) {
        try {
            blockingWait(service.createChildrenBatch(children, nodeId));
        } catch (const AppException &error) {
            return error.code();
        }
        return {};
    }
    // Counts the whole table, not one parent's children, so a stray block written anywhere shows
    // up.
    qint64 blocks() { return fx.rows(QStringLiteral("story_blocks")); }

    // Members are initialised in declaration order: the work and the service both use fx, so it
    // has to stay above them.
    test::StoryFixture fx;
    StoryWork work = fx.newWork();
    int idCount = 0;
    RhythmTreeMutationService service;
    test::RhythmTreeWritten tree;
};

TEST_F(RhythmChildBatchTest, PreviewSplitsEvenlyOrRefuses) {
    // Unquoted nodes are found under titles such as "Book", "Stage 1" and "Beat 1"; quotes set a
    // title. "Late" lies outside the book's 1-12, which shows that the preview splits the stage's
    // own range.
    write(QStringLiteral("book 1-12 { stage 1-12 { beat 1-12 }; stage \"Late\" 21-25; stage \"Short\" 1-2 }"));
    // Five chapters over three children give sizes 2, 2 and 1: the extra chapters go to the first
    // children.
    EXPECT_EQ(previewed(3, node("Late")), QStringLiteral("21-22 23-24 25-25"));
    EXPECT_EQ(previewed(5, node("Late")), QStringLiteral("21-21 22-22 23-23 24-24 25-25"));
    EXPECT_EQ(previewed(3, node("Short")), RhythmTreeRefusal::tooFewChapters);
    // Six children are also too many for two chapters, so this pins that the limit on the count is
    // tested first.
    EXPECT_EQ(previewed(6, node("Short")), RhythmTreeRefusal::childCount);
    EXPECT_EQ(previewed(2, node("Beat 1")), RhythmTreeRefusal::beatTakesNoChildren);
    EXPECT_EQ(previewed(2, node("Stage 1")), RhythmTreeRefusal::childrenExist);
    EXPECT_EQ(previewed(2, node("Book")), RhythmTreeRefusal::childrenExist);
}

TEST_F(RhythmChildBatchTest, CreatesAllChildrenAsAiPlans) {
    write(QStringLiteral("book 1-12 { stage 1-12 }"));
    // The first candidate has spaces around both fields, to show that the service trims what it
    // stores.
    const Candidates children = {{QStringLiteral(" 开端 "), QStringLiteral(" 出场 ")},
                                 {QStringLiteral("发展"), QStringLiteral("冲突")},
                                 {QStringLiteral("高潮"), QStringLiteral("决战")},
                                 {QStringLiteral("回落"), QStringLiteral("余波")},
                                 {QStringLiteral("结局"), QStringLiteral("归来")}};
    const QList<StoryGraphNode> created = blockingWait(service.createChildrenBatch(children, node("Stage 1")));
    ASSERT_EQ(created.size(), 5);
    // Twelve chapters over five children: the ends are multiples of 2.4 rounded to the nearest
    // chapter, so 2.4, 4.8, 7.2, 9.6 and 12 become 2, 5, 7, 10 and 12. This differs from the
    // preview's split, which puts the larger shares first.
    const QStringList ranges = {"1-2", "3-5", "6-7", "8-10", "11-12"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const StoryGraphNode &row = created[i];
        // Each child takes three ids in a row, the node the second and the edge the third. For i =
        // 2 these are new-8 and new-9. Drawing ids in another order or number breaks this.
        EXPECT_EQ(row.id, QStringLiteral("new-%1").arg(3 * i + 2));
        EXPECT_EQ(row.label, TextRules::trim(children[i].title));
        // Node sort orders start at 1000, while the order in the block payload below starts at 0.
        EXPECT_EQ(row.sortOrder, 1000 + i);
        // The re-fit after the inserts leaves the node payload with its two keys.
        EXPECT_EQ(row.payloadJson, QStringLiteral(R"({"source":"block","level":"minor"})"));
        const StoryBlock stored = *blockingWait(fx.repository->getBlock(*row.blockId));
        EXPECT_EQ(stored.summary, TextRules::trim(children[i].summary));
        EXPECT_EQ(stored.sourceType, QStringLiteral("ai"));
        EXPECT_EQ(stored.revision, 2);
        // Compared as raw text, so the order of the entries and the spacing matter: first the
        // parent's graph, then the parent's block.
        EXPECT_EQ(stored.sourceRefJson,
                  QStringLiteral(R"(["graph:%1","block:%2"])").arg(tree.graphId, tree.blockIds.value("Stage 1")));
        const Json payload = Json::parse(stored.payloadJson.toStdString());
        EXPECT_EQ(QStringLiteral("%1-%2").arg(payload["startChapter"].get<qint64>()).arg(payload["endChapter"].get<qint64>()),
                  ranges[i]);
        EXPECT_EQ(payload["order"], i);
        EXPECT_EQ(payload["summaryOrigin"], "aiPlan");
        EXPECT_EQ(payload["summaryLevel"], "beat");
        EXPECT_EQ(payload["level"], "minor");
        // Planned at 2000 words a chapter: the child on 1-2 gets 4000, the one on 3-5 gets 6000.
        EXPECT_EQ(payload["plannedWordCount"], payload["chapterCount"].get<qint64>() * 2000);
        // The value depends on when the test runs, so only its type is checked.
        EXPECT_TRUE(payload["summaryUpdatedAt"].is_number_integer());
        const StoryGraphEdge edge = blockingWait(
            fx.db().storyGraphEdges().getByKeyOrThrow(fx.db(), SqlValue(QStringLiteral("new-%1").arg(3 * i + 3))));
        EXPECT_EQ(edge.fromNodeId, node("Stage 1"));
        EXPECT_EQ(edge.edgeType, QStringLiteral("major_to_minor"));
    }
}

TEST_F(RhythmChildBatchTest, RefusalsAreToldInTheInterfaceLanguage) {
    write(QStringLiteral("book 1-12 { stage \"Short\" 1-2 }"));
    const struct {
        const char *locale;
        const char *message;
    } cases[] = {
        {"en", "The parent spans only 2 chapters, so at most 2 rhythms can be generated under it."},
        {"zh", "父级范围只有 2 章，最多生成 2 个下级"},
    };
    for (const auto &c : cases) {
        // Needs a name to live until the end of the loop pass; an unnamed temporary would be gone
        // before the refusal is raised and its message read.
        const test::LocaleScope tables(QString::fromLatin1(c.locale));
        try {
            blockingWait(service.previewChildRanges(3, node("Short")));
            // Without this a call that returns normally would skip the catch block and the row
            // would pass unchecked.
            ADD_FAILURE() << "no refusal";
        } catch (const RhythmTreeRefusal &refused) {
            EXPECT_EQ(refused.message(), QString::fromUtf8(c.message));
            // Shown as it stands: no "Bad state: " in front.
            EXPECT_EQ(refused.toString(), refused.message());
        }
    }
}

// Each batch breaks one rule, and the block count is compared once at the end, so a partial write
// by any of them is caught.
TEST_F(RhythmChildBatchTest, RefusalsWriteNothing) {
    write(QStringLiteral("book 1-12 { stage 1-2 }"));
    const qint64 before = blocks();
    const RhythmAiChildBatchCandidate a{QStringLiteral("甲"), QStringLiteral("一")};
    const RhythmAiChildBatchCandidate b{QStringLiteral("乙"), QStringLiteral("二")};
    const RhythmAiChildBatchCandidate c{QStringLiteral("丙"), QStringLiteral("三")};
    EXPECT_EQ(batchRefusal({}, node("Stage 1")), RhythmTreeRefusal::childCount);
    EXPECT_EQ(batchRefusal({a, {QStringLiteral("乙"), QStringLiteral(" ")}}, node("Stage 1")),
              RhythmTreeRefusal::childFieldsBlank);
    // The titles differ as typed and match only after trimming, so duplicates must be looked for
    // on trimmed text.
    EXPECT_EQ(batchRefusal({a, {QStringLiteral(" 甲 "), QStringLiteral("二")}}, node("Stage 1")),
              RhythmTreeRefusal::childTitlesRepeat);
    // These candidates are valid in themselves; three children simply cannot each get a chapter
    // out of two.
    EXPECT_EQ(batchRefusal({a, b, c}, node("Stage 1")), RhythmTreeRefusal::tooFewChapters);
    EXPECT_EQ(batchRefusal({a}, node("Book")), RhythmTreeRefusal::childrenExist);
    EXPECT_EQ(blocks(), before);
}

TEST_F(RhythmChildBatchTest, AChildAddedAfterThePreviewStopsTheBatch) {
    write(QStringLiteral("book 1-12 { stage 1-12 }"));
    EXPECT_EQ(previewed(2, node("Stage 1")), QStringLiteral("1-6 7-12"));
    // Meanwhile another editor adds a beat to the stage.
    blockingWait(service._createNode(true, blockingWait(service._getRecord(fx.db(), node("Stage 1")))));
    // Taken after the extra beat was added, so that beat is not mistaken for something the batch
    // wrote.
    const qint64 before = blocks();
    const Candidates children = {{QStringLiteral("甲"), QStringLiteral("一")}, {QStringLiteral("乙"), QStringLiteral("二")}};
    EXPECT_EQ(batchRefusal(children, node("Stage 1")), RhythmTreeRefusal::childrenExist);
    EXPECT_EQ(blocks(), before);

    // Two batches started together: the first one in wins, the second finds its children.
    write(QStringLiteral("book 1-6 { stage \"Fresh\" 1-6 }"));
    // QCoro tasks start running when called, not when awaited, so both batches are under way
    // before either is waited for. The children check therefore has to hold against a batch that
    // is still in progress.
    QCoro::Task<QList<StoryGraphNode>> first = service.createChildrenBatch(children, node("Fresh"));
    QCoro::Task<QList<StoryGraphNode>> second = service.createChildrenBatch(children, node("Fresh"));
    // Tasks can only be moved, hence std::move; each is waited for once.
    EXPECT_EQ(blockingWait(std::move(first)).size(), 2);
    EXPECT_THROW(blockingWait(std::move(second)), StateError);
    // Counts only the minor blocks under "Fresh", since the first tree's blocks may share the
    // table. Two means that the losing batch left nothing behind; four would mean that both got
    // through.
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'rhythm_minor' AND "
                                      "json_extract(payload_json, '$.parentBlockId') = ?"),
                       {SqlValue(tree.blockIds.value("Fresh"))}),
              2);
}

} // namespace
