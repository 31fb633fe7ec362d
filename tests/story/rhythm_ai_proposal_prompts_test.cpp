/*
 * These tests pin the exact wording of the story prompts, the lengths at which their inputs are
 * cut, and the parsing of chapter outline answers. The prompt builders return a system and a user
 * text, which are compared whole with golden strings; cuts are probed with inputs just over a
 * limit. Refusals arrive as AppException, which a small helper turns into its message so that
 * success and failure compare as plain strings. Tests that expect Chinese messages hold a
 * LocaleScope while they run.
 */
#include "shared_kit_test_support.h"
#include "features/story/domain/rhythm_ai_proposal_prompts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

// The message of the failure, empty when the call succeeds.
QString failure(const std::function<void()> &call) {
    // Only AppException becomes text. Another kind of exception passes through and gtest reports
    // the test as failed.
    try {
        call();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

TEST(RhythmAiProposalPromptTest, NodeProposalGoldenText) {
    const SummaryAiPrompt prompt =
        buildRhythmAiProposalPrompt(RhythmAiProposalKind::optimize, QStringLiteral(" 主角入城 "), QStringLiteral("凤舞城"),
                                    QStringLiteral("城中有三大家族。"));
    EXPECT_EQ(prompt.system, QStringLiteral("你是小说编辑。仅输出JSON对象，字段summary只包含改善后的当前节奏概要。不新增未经确认的事实或世界规则，不包含Markdown或解释。"));
    // The spaces around " 主角入城 " are kept: trimming decides whether a summary is blank, not what
    // is sent.
    EXPECT_EQ(prompt.user, QStringLiteral("任务：优化当前节奏概要，保留事实与原意。\n当前节点：凤舞城\n当前概要： 主角入城 \n"
                                          "参考资料（计划不视为已发生事实）：城中有三大家族。\n"
                                          "不得照搬已有子节点。仅输出符合系统格式的summary。"));
}

TEST(RhythmAiProposalPromptTest, CutsAndRefusals) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const auto proposal = [](const QString &summary, const QString &name, const QString &reference) {
        return buildRhythmAiProposalPrompt(RhythmAiProposalKind::optimize, summary, name, reference);
    };
    // Looking for this fixed text directly after the reference proves where the cut fell.
    const QString tail = QStringLiteral("\n不得照搬已有子节点。仅输出符合系统格式的summary。");
    // 4999 + 2 = 5001 units: the x is unit 5000 and stays, the y is one too many and goes.
    const QString reference = QString(4999, QLatin1Char('r')) + QStringLiteral("xy");
    EXPECT_TRUE(proposal("s", "n", reference).user.endsWith(QString(4999, QLatin1Char('r')) + QLatin1Char('x') + tail));
    // A pair cut in half is dropped whole.
    const QString pair = QString(4999, QLatin1Char('r')) + QStringLiteral("\U0001F600");
    EXPECT_TRUE(proposal("s", "n", pair).user.endsWith(QString(4999, QLatin1Char('r')) + tail));
    EXPECT_EQ(failure([&] { proposal("s", "  ", "r"); }), QStringLiteral("需要先填写节奏名称和概要"));
    // The full-width space U+3000 counts as blank too.
    EXPECT_EQ(failure([&] { proposal("\u3000", "n", "r"); }), QStringLiteral("需要先填写节奏名称和概要"));
}

TEST(RhythmChapterOutlinePromptTest, GoldenTextCutsAndRefusals) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    // The arguments run reference, summary, name, while the prompt prints name, summary, targets,
    // reference. The second title has 121 units and appears with 120.
    const SummaryAiPrompt prompt = buildRhythmChapterOutlinePrompt(
        QStringLiteral("参考"), QStringLiteral("进入秘境"), QStringLiteral("南荒秘境"),
        {{12, QStringLiteral("入口")}, {13, QString(121, QChar(u'题'))}});
    EXPECT_EQ(prompt.system, QStringLiteral("你是小说章节规划编辑。只输出JSON对象，summary是纯文本。summary必须严格为每章一行“章号｜章节概要”，不含序号前缀、Markdown、空行。只为指定章号生成，不增加剧情层级，不改章节标题；剧情建议不是已发生事实。每章概要以主要事件、人物变化和伏笔为主，不引入和既定节奏冲突的事实。"));
    EXPECT_EQ(prompt.user, QStringLiteral("选中的小节奏：南荒秘境\n已确认节奏概要：进入秘境\n需要展开的正式章节（每章一条）：\n"
                                          "12：入口\n13：") +
                               QString(120, QChar(u'题')) +
                               QStringLiteral("\n相关参考（仅供参考）：参考\n请按上述章节顺序分别输出一个不超过600字的章节概要。"));

    // Reference, summary and name are each one unit over their limits of 1600, 2400 and 120.
    const SummaryAiPrompt cut = buildRhythmChapterOutlinePrompt(QString(1601, QLatin1Char('c')), QString(2401, QLatin1Char('s')),
                                                                QString(121, QLatin1Char('n')), {{1, QString()}});
    EXPECT_TRUE(cut.user.startsWith(QStringLiteral("选中的小节奏：") + QString(120, QLatin1Char('n')) + QLatin1Char('\n')));
    // The label before the run and the line break after it fix its length at both ends; the run
    // alone would also match inside a longer one.
    EXPECT_TRUE(cut.user.contains(QStringLiteral("概要：") + QString(2400, QLatin1Char('s')) + QLatin1Char('\n')));
    EXPECT_TRUE(cut.user.contains(QStringLiteral("）：") + QString(1600, QLatin1Char('c')) + QLatin1Char('\n')));

    const QString badTargets = QStringLiteral("每次只能为1到3个已有章节生成概要");
    // In turn: no target, the same number twice, number zero, and four targets where three are the
    // most.
    const QList<QList<RhythmChapterOutlineTarget>> refused = {{}, {{3, "a"}, {3, "b"}}, {{0, "a"}},
                                                              {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}};
    for (const auto &targets : refused) {
        EXPECT_EQ(failure([&] { buildRhythmChapterOutlinePrompt("c", "s", "n", targets); }), badTargets);
    }
    EXPECT_EQ(failure([] { buildRhythmChapterOutlinePrompt("c", " ", "n", {{1, "a"}}); }),
              QStringLiteral("请先确定小节奏的名称与概要"));
}

TEST(RhythmChapterOutlineParserTest, Answers) {
    struct Case {
        const char *name;
        QString answer;
        QList<qint64> targets;
        // An empty error means that the answer must parse.
        QString error;
    };
    const QString bad = QStringLiteral("Invalid chapter number or summary");
    const QString count = QStringLiteral("Missing or unexpected chapter suggestions");
    const QString noNumber = QStringLiteral("Each suggestion requires a chapter number");
    const QString invalid = QStringLiteral("Invalid chapter outline suggestion");
    // The whole answer is judged before its lines: "12｜" plus 3998 characters makes 4001 units and
    // gets the general message, while a summary of 601 gets the message for its line. Numbers must
    // be plain ASCII digits, so "0xC", "+12" and full-width digits fail although they could be
    // read as 12.
    const Case cases[] = {
        {"in order", QStringLiteral("12｜甲\r\n13｜乙"), {12, 13}, {}},
        {"swapped", QStringLiteral("13｜乙\n12｜甲"), {12, 13}, bad},
        {"a third line", QStringLiteral("12｜甲\n13｜乙\n14｜丙"), {12, 13}, count},
        {"an ASCII bar", QStringLiteral("12|甲"), {12}, noNumber},
        {"starts with the bar", QStringLiteral("｜甲"), {12}, noNumber},
        {"summary of 600", QStringLiteral("12｜") + QString(600, QChar(u'字')), {12}, {}},
        {"summary of 601", QStringLiteral("12｜") + QString(601, QChar(u'字')), {12}, bad},
        {"blank summary", QStringLiteral("12｜  "), {12}, bad},
        {"hexadecimal", QStringLiteral("0xC｜甲"), {12}, bad},
        {"signed", QStringLiteral("+12｜甲"), {12}, bad},
        {"full-width digits", QStringLiteral("１２｜甲"), {12}, bad},
        {"empty answer", QStringLiteral(" \n "), {12}, invalid},
        {"answer of 4001", QStringLiteral("12｜") + QString(3998, QChar(u'字')), {12}, invalid},
        {"no targets", QStringLiteral("12｜甲"), {}, invalid},
        {"four targets", QStringLiteral("1｜a\n2｜b\n3｜c\n4｜d"), {1, 2, 3, 4}, invalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure([&] { parseRhythmChapterOutlineCandidates(c.answer, c.targets); }), c.error);
    }
    // The table checks errors alone; this checks the values, with spaces trimmed around both
    // number and summary.
    EXPECT_EQ(parseRhythmChapterOutlineCandidates(QStringLiteral("  12 ｜ 甲 \n13｜乙"), {12, 13}),
              (QList<RhythmChapterOutlineCandidate>{{12, QStringLiteral("甲")}, {13, QStringLiteral("乙")}}));
}

TEST(ChapterProseSummaryPromptTest, GoldenTextAndCap) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    const SummaryAiPrompt prompt =
        buildChapterProseSummaryPrompt(QStringLiteral("第一章"), QStringLiteral("旧概要"), QStringLiteral("正文内容"));
    EXPECT_EQ(prompt.system, QStringLiteral("你是小说编辑。仅输出JSON对象：{\"summary\":\"章节概要\"}。根据已经写成的章节正文提炼准确、简洁的章节概要。summary字段只写概要正文，不要添加正文中不存在的事实、人物或事件。"));
    EXPECT_EQ(prompt.user, QStringLiteral("章节：第一章\n原有概要：旧概要\n正文：正文内容\n请概括主要事件、角色变化和关键伏笔。"));
    EXPECT_EQ(failure([] { buildChapterProseSummaryPrompt("t", "s", " \n "); }), QStringLiteral("章节正文为空"));
    // From 30005 units exactly 30000 remain. The first check finds that run ending at a line
    // break, the second rules out a longer one.
    const QString huge = QString(30005, QLatin1Char('p'));
    EXPECT_TRUE(buildChapterProseSummaryPrompt("t", "s", huge).user.contains(QString(30000, QLatin1Char('p')) + QLatin1Char('\n')));
    EXPECT_FALSE(buildChapterProseSummaryPrompt("t", "s", huge).user.contains(QString(30001, QLatin1Char('p'))));
}

} // namespace
