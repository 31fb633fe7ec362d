/*
 * Feeds AI replies to a parser's two candidate readers and to its streaming view, then compares
 * the complete results. The writing reader tries JSON first, then sections under marker lines,
 * then the reply as one text; the hint reader collects bulleted lines and otherwise falls back to
 * a line of text. The tables fix each candidate's number as well as its text, and that number
 * counts the candidates kept, not the positions in the reply.
 */
#include "ai_test_support.h"

#include "features/ai/presentation/ai_result_candidate_parser.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {
using Candidates = QList<AiGeneratedCandidate>;

// The label comes first in the braces and the number last, so this helper serves the cases that
// expect no label.
AiGeneratedCandidate candidate(int number, const QString &text) {
    return {QString(), text, number};
}

// A mismatch may lie in the number, the label or the text, so all three are printed: number 1 with
// text 甲 and no label reads [1 |甲].
std::string shown(const Candidates &candidates) {
    std::string out;
    for (const auto &c : candidates)
        out += "[" + std::to_string(c.number) + " " + c.label.toStdString() + "|" + c.text.toStdString() + "]";
    return out;
}
} // namespace

TEST(AiResultCandidateParserTest, WritingCandidates) {
    // The cases expect U+3000 to be accepted inside a marker and trimmed as a blank; building it
    // from its code keeps it visible here.
    const QString ideographicSpace = QString(QChar(0x3000));
    // The first reply has eight entries and keeps three. 丙 stands fourth but gets number 3,
    // because the empty string before it is not counted; the blank second section among the
    // markers is skipped the same way.
    const struct {
        const char *name;
        QString reply;
        Candidates expected;
    } cases[] = {
        {"json strings and objects",
         QStringLiteral(R"({"candidates": [" 甲 ", "", {"text": "乙", "label": " 方向二 "}, {"text": "丙"}, )"
                        R"({"text": "  "}, 7, null, {"label": "空"}]})"),
         {candidate(1, QStringLiteral("甲")), {QStringLiteral("方向二"), QStringLiteral("乙"), 2},
          candidate(3, QStringLiteral("丙"))}},
        // An empty array is an answer: the whole text does not become a candidate.
        {"empty json array", QStringLiteral(" {\"candidates\": []} "), {}},
        {"non-string text voids the json path",
         QStringLiteral(R"({"candidates": [{"text": 5}], "note": "【候选 1】"})"),
         {candidate(1, QStringLiteral(R"({"candidates": [{"text": 5}], "note": "【候选 1】"})"))}},
        {"json without candidates array", QStringLiteral(R"({"candidates": "甲"})"),
         {candidate(1, QStringLiteral(R"({"candidates": "甲"})"))}},
        {"markers with a blank section",
         QStringLiteral("开场白被丢弃\n【候选 1】\n第一段\n第二行\n 【候选2】 \n  \n【候选 3】\n第三\n"),
         {candidate(1, QStringLiteral("第一段\n第二行")), candidate(2, QStringLiteral("第三"))}},
        {"CRLF and a full-width space in the marker",
         QStringLiteral("【候选") + ideographicSpace + QStringLiteral("1】\r\n甲\r\n【候选 2】\r\n乙\r\n"),
         {candidate(1, QStringLiteral("甲")), candidate(2, QStringLiteral("乙"))}},
        {"marker with trailing text is no marker", QStringLiteral("【候选 1】甲\n乙"),
         {candidate(1, QStringLiteral("【候选 1】甲\n乙"))}},
        {"plain text", QStringLiteral("\n  整段正文。\n"), {candidate(1, QStringLiteral("整段正文。"))}},
        {"blank", ideographicSpace + QStringLiteral("\n "), {}},
    };
    for (const auto &c : cases) {
        const Candidates parsed = AiResultCandidateParser::_parseWritingCandidates(c.reply);
        EXPECT_EQ(parsed, c.expected) << c.name << ": " << shown(parsed);
    }
}

TEST(AiResultCandidateParserTest, NextHintCandidates) {
    // Five bullets with one repeat leave four sentences, of which three are expected. The repeat
    // has to go before the limit applies: cutting to three bullets first would lose 远处有人喊她。
    const struct {
        const char *name;
        QString reply;
        Candidates expected;
    } cases[] = {
        {"five bullet forms with a repeat",
         QStringLiteral("- 她推门而入。\n* 她推门而入。\n• 风停了。\n1. 远处有人喊她。\n2) 第五句。"),
         {candidate(1, QStringLiteral("她推门而入。")), candidate(2, QStringLiteral("风停了。")),
          candidate(3, QStringLiteral("远处有人喊她。"))}},
        {"numbered with 、 and spaces", QStringLiteral("说明\r\n  3、 甲\r\n\t-乙"),
         {candidate(1, QStringLiteral("甲")), candidate(2, QStringLiteral("乙"))}},
        {"no bullets", QStringLiteral("\n\n第一句。\n第二句。"), {candidate(1, QStringLiteral("第一句。"))}},
        {"only empty bullets", QStringLiteral("- \n*\n正文"), {candidate(1, QStringLiteral("正文"))}},
        {"nothing", QStringLiteral(" \n- "), {}},
    };
    for (const auto &c : cases) {
        const Candidates parsed = AiResultCandidateParser::_parseNextHintCandidates(c.reply);
        EXPECT_EQ(parsed, c.expected) << c.name << ": " << shown(parsed);
    }
}

// The author reads the stream with markers named in the interface language; a marker line
// still arriving never shows its raw half.
TEST(AiResultCandidateParserTest, ShownWhileStreaming) {
    const auto label = [](int number) { return QStringLiteral("Candidate ") + QString::number(number); };
    // A marker is replaced only once its line break has arrived, so 【候选 1】 alone shows nothing,
    // while the unfinished ordinary line 乙 shows at once.
    const struct {
        QString streamed;
        QString shown;
    } cases[] = {
        {QStringLiteral("【候选 1】\n甲\n【候选2】\r\n乙"), QStringLiteral("Candidate 1\n甲\nCandidate 2\n乙")},
        {QStringLiteral("【候选 1】\n甲\n【候"), QStringLiteral("Candidate 1\n甲\n")},
        {QStringLiteral("【候选 1】"), QString()},
        {QStringLiteral("前言【候选 1】\n正文"), QStringLiteral("前言【候选 1】\n正文")},
    };
    for (const auto &c : cases) EXPECT_EQ(AiResultCandidateParser::_shownWhileStreaming(c.streamed, label), c.shown) << c.streamed.toStdString();
}
