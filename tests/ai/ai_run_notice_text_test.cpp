/*
 * Checks how notices stored in Chinese are shown on a screen of either language. A notice is
 * recognized by its form, its variable parts are taken out, and the English text of that form is
 * filled with them; a Chinese screen gets the notice as stored. The first test sets full sentences
 * beside their expected English, and the second walks the table of forms and sends a made-up
 * notice through each one.
 */
#include "shared_kit_test_support.h"

#include "features/ai/presentation/ai_run_notice_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace inkvale::test {
namespace {

class AiRunNoticeTextTest : public ::testing::Test {
protected:
    // A member and not a local, so English is current through the whole body of each test; the
    // second test reads its expected texts from the current runtime.
    LocaleScope english{QStringLiteral("en")};
};

// Every text the services write for the author, as they write it, and what an English screen shows.
TEST_F(AiRunNoticeTextTest, EveryNoticeReadsInBothLanguages) {
    // Each row holds the stored notice and then its English. Counts move to where the sentence
    // needs them: 3 章未被任何小节奏覆盖 becomes "Chapters no minor rhythm covers: 3". Names keep their
    // characters and only change quotes, from 「甲」 to “甲”. Numbers are copied and not compared with
    // each other, so chapter 7/5 stays 7/5.
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"有 3 章尚未做完整分析，本次只使用已有章节概要",
         u"Chapters with no full analysis yet: 3; only their existing chapter summaries are used"},
        {u"有 3 章字数不足，本次只使用已有章节概要",
         u"Chapters too short: 3; only their existing chapter summaries are used"},
        {u"节奏树不存在或节点已删除",
         u"The rhythm tree or this node no longer exists"},
        {u"占位节点或缺少概要载体，无法总结",
         u"A placeholder node, or one without a summary record, cannot be summarized"},
        {u"3 章未被任何小节奏覆盖",
         u"Chapters no minor rhythm covers: 3"},
        {u"没有可用的下级内容，无法向上总结",
         u"Nothing below this node to summarize from"},
        {u"本次会用 AI 总结覆盖人工概要",
         u"This run replaces the author's summary with the AI summary"},
        {u"范围内有 3 章缺少概要，请先补齐章节概要",
         u"Chapters in range without a summary: 3; add their chapter summaries first"},
        {u"范围内有 3 章缺失或正在分析，请先处理",
         u"Chapters in range missing or being analyzed: 3; deal with them first"},
        {u"范围内有 3 章的概要已过期，请先重新分析章节",
         u"Chapter summaries in range out of date: 3; analyze those chapters again first"},
        {u"下级「甲」缺少可用素材，无法先补齐",
         u"“甲” below has no usable material and cannot be completed first"},
        {u"将先总结 3 个下级，再总结当前节点",
         u"Nodes below summarized first, then this node: 3"},
        {u"有 3 个下级的概要已过期，本次结果可能基于旧概要",
         u"Nodes below with out-of-date summaries: 3; the result may rest on old summaries"},
        {u"有 3 个下级是计划概要，尚未由下级总结",
         u"Nodes below holding planned summaries not yet summarized from their own children: 3"},
        {u"当前概要是人工撰写，AI 默认不覆盖；如需覆盖请显式开启",
         u"The current summary was written by the author; AI keeps it unless you turn on overwriting"},
        {u"当前节点暂时无法总结",
         u"This node cannot be summarized right now"},
        {u"作品还没有节奏树，逐级摘要已跳过",
         u"The work has no rhythm tree yet; ladder summaries were skipped"},
        {u"存在 3 个节奏树，已使用最早创建的一个",
         u"Rhythm trees: 3; the earliest one is used"},
        {u"「甲」缺少摘要载体，已跳过",
         u"“甲” has no summary record and was skipped"},
        {u"小节奏「甲」与「乙」章节范围重叠",
         u"Minor rhythms “甲” and “乙” overlap in chapters"},
        {u"目标节点已不存在",
         u"The target node no longer exists"},
        {u"目标节点未写入，本次只补写了部分下级",
         u"The target node was not written; only some nodes below were"},
        {u"已取消剩余节点",
         u"The remaining nodes were cancelled"},
        {u"正在总结「甲」",
         u"Summarizing “甲”"},
        {u"模型未返回可用摘要",
         u"The model returned no usable summary"},
        {u"概要在生成期间被修改，已放弃写入",
         u"The summary was edited while it was generated; nothing was written"},
        {u"已写入「甲」（120 字）",
         u"Wrote “甲” (120 characters)"},
        {u"已将 3 个阶段/书节点的章节范围对齐到其子级实际覆盖的章节（此前范围停留在自动整理时的旧值）。",
         u"Aligned the chapter ranges of 3 major rhythm and book nodes to the chapters their children cover (they still held the ranges of an automatic arrangement)."},
        {u"作品尚未建立正式大纲；章节事实已保留，暂无法向上归纳。",
         u"The work has no formal outline yet; chapter facts are kept, but nothing can be summarized upward."},
        {u"3 章未被任何小节奏覆盖，这些章节不参与层级摘要",
         u"Chapters no minor rhythm covers, left out of the ladder summaries: 3"},
        {u"逐级摘要连续失败 3 次，已中止剩余节点（避免继续消耗砚点）；请在 AI Inbox 与运行历史里确认原因后重跑。",
         u"Ladder summaries failed 3 times in a row, so the remaining nodes were stopped to save points. Check the cause in AI Inbox and the run history, then run again."},
        {u"检查「甲」",
         u"Checking “甲”"},
        {u"正在生成「甲」",
         u"Generating “甲”"},
        {u"大节奏「甲」只有 120 字，低于目标 300 字（素材合计 900 字）；多为模型过度压缩，可补章后再跑一次",
         u"Major rhythm “甲” has only 120 characters, below the target of 300 (900 characters of material); the model usually compressed too much. Add chapters and run again."},
        {u"全书图谱建议生成失败，可重新运行：运行已暂停",
         u"Whole-book graph suggestions failed; you can run again: Run paused"},
        {u"全书图谱建议恢复失败：运行已暂停",
         u"Restoring the whole-book graph suggestions failed: Run paused"},
        {u"小节奏",
         u"Minor rhythm"},
        {u"大节奏",
         u"Major rhythm"},
        {u"书",
         u"Book"},
        {u"大节奏 2/5：正在生成「甲」",
         u"Major rhythm 2/5: Generating “甲”"},
        {u"运行已取消",
         u"Run cancelled"},
        {u"运行已暂停",
         u"Run paused"},
        {u"运行完成",
         u"Run complete"},
        {u"运行结束",
         u"Run ended"},
        {u"字数不足，跳过",
         u"Too short, skipped"},
        {u"跳过已是最新的章节",
         u"Skipped: already up to date"},
        {u"正在建立人物、关系与世界图谱（第 7 章）",
         u"Building characters, relationships and world (chapter 7)"},
        {u"正在分析第 7/5 章",
         u"Analyzing chapter 7/5"},
        {u"第 7 章概要已更新，尚无新增图谱事实",
         u"Chapter 7 summary updated; no new graph facts yet"},
        {u"第 7 章：图谱已更新 4 项，待审核 1 项",
         u"Chapter 7: 4 graph items updated, 1 to review"},
        {u"已累计 2 个新角色、1 个角色更新、5 个事件、6 条世界事实",
         u"So far 2 new characters, 1 character updates, 5 events, 6 world facts"},
        {u"第 7 章失败（运行已暂停），1/3 次重试将于 2s 后开始",
         u"Chapter 7 failed (Run paused); retry 1/3 starts in 2s"},
        {u"本章失败（运行已暂停），已继续下一章；下次运行会重新分析本章",
         u"This chapter failed (Run paused); the run moved on, and the next run analyzes it again"},
        {u"首次区域导航",
         u"First region navigation"},
        {u"导航失败，暂时使用原有章卡分段：运行已暂停",
         u"Navigation failed; the chapter cards' segmentation is used for now: Run paused"},
        {u"小节奏分段",
         u"Minor rhythm segmentation"},
        {u"逐级摘要",
         u"Ladder summaries"},
        {u"分析仍在进行，暂不能撤销。",
         u"The analysis is still running and cannot be rolled back yet."},
        {u"当前 3 章，超过单本建议上限 500 章；可继续，但建议开新书。",
         u"3 chapters, above the suggested 500 for one book; you can go on, but a new book is advised."},
        {u"3 章正文不可读或缺少 hash，本次会跳过。",
         u"Chapters with unreadable text or no hash, skipped: 3."},
        {u"3 章字数不足 100，本次不分析。",
         u"Chapters under 100 words, not analyzed: 3."},
        {u"3 章缺少前章摘要，将降级为正文末尾片段。",
         u"Chapters lacking the previous chapter's summary: 3; its closing passage is used instead."},
        {u"3 章因连续性窗口被一并重跑。",
         u"Chapters rerun with them for continuity: 3."},
        {u"所有章节都已是最新，本次没有需要分析的章节。",
         u"All chapters are up to date; nothing to analyze."},
        {u"缺少人物关系图：本次分析出的关系变化无法写入，建议先创建关系图。",
         u"No relationship graph: relationship changes cannot be written. Create one first."},
        {u"存在 3 个人物关系图：关系变化无法确定落点，将保留为待审建议。",
         u"Relationship graphs: 3; relationship changes have no single place and wait as suggestions."},
        {u"势力分区未开启：本次不会写入势力，识别到的组织会进入待审建议。",
         u"Factions are off: no factions are written; organizations found wait as suggestions."},
        {u"成长体系未开启：本次不会写入境界，识别到的境界会进入待审建议。",
         u"The power system is off: no power stages are written; stages found wait as suggestions."},
        {u"章节槽位已变化，请重新打开生成流程",
         u"The chapter slots changed; open the generation again"},
        {u"章节写入失败：运行已暂停",
         u"Chapter write failed: Run paused"},
        {u"章节选择已变化，请重新生成",
         u"The chapter selection changed; generate again"},
        {u"章节标题和概要不能为空",
         u"Chapter titles and summaries cannot be empty"},
        {u"章节标题最多 80 字，概要最多 600 字",
         u"Chapter titles take at most 80 characters, summaries at most 600"},
        {u"已有章节不能改写标题",
         u"Existing chapters keep their titles"},
        {u"缺失章节需要按顺序生成",
         u"Missing chapters are generated in order"},
        {u"每次只能写入 1 到 5 章",
         u"Write 1 to 5 chapters at a time"},
        {u"小节奏在审阅期间已变化，请重新生成",
         u"The minor rhythm changed during review; generate again"},
        {u"章节已变化，请重新生成",
         u"The chapters changed; generate again"},
        {u"章节在审阅期间已变化，请重新生成",
         u"The chapters changed during review; generate again"},
        {u"章节编号已变化，请重新打开生成流程",
         u"Chapter numbers changed; open the generation again"},
        {u"未找到节奏树节点对应的数据块。",
         u"The rhythm tree node has no data record."},
        {u"小节奏不能添加子级。",
         u"A minor rhythm cannot have children."},
        {u"当前节点缺少父级信息。",
         u"This node has no parent information."},
        // The segmentation step's notes, shown as failure cards of a whole-book run.
        {u"第29章缺少最新章卡，未参与分段",
         u"Chapter 29 has no up-to-date chapter card and was left out of segmentation"},
        {u"可用章卡不足 3 章，未生成分段建议",
         u"Fewer than 3 chapter cards are available; no segmentation was proposed"},
        {u"首次构建需要全部章节的最新分析结果，暂不生成不完整的大纲。",
         u"A first outline needs an up-to-date analysis of every chapter; no partial outline is generated."},
        {u"已有待审核的首次大纲建议，请先处理或重新生成。",
         u"A first outline proposal is already waiting for review; handle it or generate it again."},
        {u"已有不完整故事大纲，需先由作者补齐书与大节奏结构，暂不生成无法落位的分段建议。",
         u"The story outline is incomplete: complete the book and major rhythm structure first; segments that cannot be placed are not proposed."},
        // A reason of no known form, holding a placeholder of its own, is kept as it came.
        {u"第 3 章失败（%2 {count} 超时），1/3 次重试将于 2s 后开始", u"Chapter 3 failed (%2 {count} 超时); retry 1/3 starts in 2s"},
        {u"某个新说法", u"某个新说法"},
        {u"", u""},
    };
    // Some rows carry one notice inside another. In 章节写入失败：运行已暂停 the reason is itself a known
    // notice, so both halves come out in English: "Chapter write failed: Run paused". 大节奏
    // 2/5：正在生成「甲」 does the same with a level name in front and a step after the colon. The row
    // whose reason contains %2 and {count} requires that a value already filled in is not searched
    // for places to fill.
    for (const auto &[stored, english] : rows) {
        const QString text = QString::fromUtf16(stored);
        // With true, the stored text has to come back unchanged. The unknown sentence and the
        // empty row ask the same of the English side: a text that no form matches is passed
        // through, neither dropped nor replaced by a general message.
        EXPECT_EQ(aiRunNoticeText(text, true), text);
        // EXPECT lets the loop go on, so one run lists every row that differs; the stored notice
        // is printed because the English alone does not say which text was given.
        EXPECT_EQ(aiRunNoticeText(text, false), QString::fromUtf16(english)) << text.toStdString();
    }
}

// Chinese goes through the table the same as it was written, and no form hides behind an
// earlier one: each comes out in English with its own values.
TEST_F(AiRunNoticeTextTest, EachFormIsTheChineseTableTextAndReachable) {
    // A separate runtime with its preferences in memory, so Chinese texts can be read while the
    // English one stays current for the last check in the loop.
    LocalizationRuntime chinese(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    // initialize is a coroutine; waitFor runs it to its end, so the texts are loaded before the
    // first lookup.
    QCoro::waitFor(chinese.initialize(QStringLiteral("zh")));
    // Captures the name between the braces, so {count} gives count. Values are handed over by name
    // and not by position, which lets the English sentence use them in another order than the
    // Chinese one.
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    for (const AiRunNoticeForm &form : aiRunNoticeForms()) {
        // Compared with the placeholders still in place, so their names have to agree as well as
        // the wording. A change to the Chinese on one side only, in the form or in the language
        // table, fails here.
        EXPECT_EQ(chinese.lookup(form.key), form.chinese) << form.key.toStdString();
        QHash<QString, QString> values;
        for (const QRegularExpressionMatch &m : placeholder.globalMatch(form.chinese)) {
            // The size is read before the insert, so the values run v0, v1, v2 in the order the
            // placeholders are met. As they differ, two values exchanged on the way to English
            // would show.
            values.insert(m.captured(1), QStringLiteral("v%1").arg(values.size()));
        }
        // Turns the form into a notice such as a service would store: no placeholder is left in
        // it, so it can be recognized only by the words around the values.
        const QString stored = LocalizationRuntime::fillPlaceholders(form.chinese, values, {});
        // If an earlier, looser form took this notice, its own English or another split of the
        // values would come out and differ. A new form must therefore stand before any form that
        // would also match its notices. The made-up values set a rule too: a placeholder meant for
        // a count has to accept v0, so narrowing it to digits fails here.
        EXPECT_EQ(aiRunNoticeText(stored, false), LocalizationRuntime::current()->lookup(form.key, values)) << form.key.toStdString();
    }
}

} // namespace
} // namespace inkvale::test
