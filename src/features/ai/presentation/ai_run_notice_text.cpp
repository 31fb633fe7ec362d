#include "features/ai/presentation/ai_run_notice_text.h"

#include "features/ai/presentation/ai_generation_flow_support.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QHash>
#include <QRegularExpression>

namespace inkvale {

namespace {

struct CompiledNoticeForm {
    QString key;
    QRegularExpression pattern;
    QStringList names;
};

// Placeholders whose values are themselves notices (a reason, a level word, a step's message).
bool holdsNotice(const QString &name) {
    return name == QLatin1String("reason") || name == QLatin1String("level") || name == QLatin1String("message");
}

// "有 {count} 章…" becomes an anchored pattern with a named group per placeholder.
CompiledNoticeForm compile(const AiRunNoticeForm &form) {
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    CompiledNoticeForm compiled{form.key, {}, {}};
    QString pattern = QStringLiteral("\\A");
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : placeholder.globalMatch(form.chinese)) {
        pattern += QRegularExpression::escape(form.chinese.mid(at, m.capturedStart() - at));
        pattern += QStringLiteral("(?<%1>.+?)").arg(m.captured(1));
        compiled.names << m.captured(1);
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(form.chinese.mid(at)) + QStringLiteral("\\z");
    compiled.pattern = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
    return compiled;
}

const QList<CompiledNoticeForm> &compiledForms() {
    static const QList<CompiledNoticeForm> forms = [] {
        QList<CompiledNoticeForm> list;
        for (const AiRunNoticeForm &form : aiRunNoticeForms()) list << compile(form);
        return list;
    }();
    return forms;
}

const CompiledNoticeForm *matchingForm(const QString &stored, QRegularExpressionMatch *match) {
    for (const CompiledNoticeForm &form : compiledForms()) {
        *match = form.pattern.match(stored);
        if (match->hasMatch()) return &form;
    }
    return nullptr;
}

QString englishText(const QString &key, const QHash<QString, QString> &named) {
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    if (!runtime) return {};
    const QString text = runtime->lookup(key, named);
    return text == key ? QString() : text;
}

} // namespace

const QList<AiRunNoticeForm> &aiRunNoticeForms() {
    static const QList<AiRunNoticeForm> forms = [] {
        const std::pair<QLatin1StringView, const char16_t *> table[] = {
        {MessageKeys::aiRunNoticeChaptersUnanalyzed, u"有 {count} 章尚未做完整分析，本次只使用已有章节概要"},
        {MessageKeys::aiRunNoticeChaptersTooShort, u"有 {count} 章字数不足，本次只使用已有章节概要"},
        {MessageKeys::aiRunNoticeNodeGone, u"节奏树不存在或节点已删除"},
        {MessageKeys::aiRunNoticeNodeWithoutCarrier, u"占位节点或缺少概要载体，无法总结"},
        {MessageKeys::aiRunNoticeChaptersUncovered, u"{count} 章未被任何小节奏覆盖"},
        {MessageKeys::aiRunNoticeNoChildren, u"没有可用的下级内容，无法向上总结"},
        {MessageKeys::aiRunNoticeAuthorSummaryReplaced, u"本次会用 AI 总结覆盖人工概要"},
        {MessageKeys::aiRunNoticeChaptersWithoutSummary, u"范围内有 {count} 章缺少概要，请先补齐章节概要"},
        {MessageKeys::aiRunNoticeChaptersBlocked, u"范围内有 {count} 章缺失或正在分析，请先处理"},
        {MessageKeys::aiRunNoticeChaptersStale, u"范围内有 {count} 章的概要已过期，请先重新分析章节"},
        {MessageKeys::aiRunNoticeChildWithoutMaterial, u"下级「{title}」缺少可用素材，无法先补齐"},
        {MessageKeys::aiRunNoticeChildSummaryEmpty, u"下级节奏「{title}」概要为空，无法完整归纳"},
        {MessageKeys::aiRunNoticeChildrenFirst, u"将先总结 {count} 个下级，再总结当前节点"},
        {MessageKeys::aiRunNoticeChildrenStale, u"有 {count} 个下级的概要已过期，本次结果可能基于旧概要"},
        {MessageKeys::aiRunNoticeChildrenPlanned, u"有 {count} 个下级是计划概要，尚未由下级总结"},
        {MessageKeys::aiRunNoticeAuthorSummaryKept, u"当前概要是人工撰写，AI 默认不覆盖；如需覆盖请显式开启"},
        {MessageKeys::aiRunNoticeNodeNotSummarizable, u"当前节点暂时无法总结"},
        {MessageKeys::aiRunNoticeNoRhythmTree, u"作品还没有节奏树，逐级摘要已跳过"},
        {MessageKeys::aiRunNoticeSeveralRhythmTrees, u"存在 {count} 个节奏树，已使用最早创建的一个"},
        {MessageKeys::aiRunNoticeNodeWithoutCarrierSkipped, u"「{title}」缺少摘要载体，已跳过"},
        {MessageKeys::aiRunNoticeMinorRhythmsOverlap, u"小节奏「{first}」与「{second}」章节范围重叠"},
        {MessageKeys::aiRunNoticeTargetGone, u"目标节点已不存在"},
        {MessageKeys::aiRunNoticeTargetNotWritten, u"目标节点未写入，本次只补写了部分下级"},
        {MessageKeys::aiRunNoticeRemainingCancelled, u"已取消剩余节点"},
        {MessageKeys::aiRunNoticeSummarizing, u"正在总结「{title}」"},
        {MessageKeys::aiRunNoticeNoUsableSummary, u"模型未返回可用摘要"},
        {MessageKeys::aiRunNoticeSummaryChangedMeanwhile, u"概要在生成期间被修改，已放弃写入"},
        {MessageKeys::aiRunNoticeSummaryWritten, u"已写入「{title}」（{length} 字）"},
        {MessageKeys::aiRunNoticeRangesAligned, u"已将 {count} 个阶段/书节点的章节范围对齐到其子级实际覆盖的章节（此前范围停留在自动整理时的旧值）。"},
        {MessageKeys::aiRunNoticeNoFormalOutline, u"作品尚未建立正式大纲；章节事实已保留，暂无法向上归纳。"},
        {MessageKeys::aiRunNoticeUncoveredLeftOut, u"{count} 章未被任何小节奏覆盖，这些章节不参与层级摘要"},
        {MessageKeys::aiRunNoticeLadderStopped, u"逐级摘要连续失败 {count} 次，已中止剩余节点（避免继续消耗砚点）；请在 AI Inbox 与运行历史里确认原因后重跑。"},
        {MessageKeys::aiRunNoticeChecking, u"检查「{title}」"},
        {MessageKeys::aiRunNoticeGenerating, u"正在生成「{title}」"},
        {MessageKeys::aiRunNoticeSummaryShort, u"{level}「{title}」只有 {length} 字，低于目标 {target} 字（素材合计 {material} 字）；多为模型过度压缩，可补章后再跑一次"},
        {MessageKeys::aiRunNoticeBookGraphFailed, u"全书图谱建议生成失败，可重新运行：{reason}"},
        {MessageKeys::aiRunNoticeBookGraphRestoreFailed, u"全书图谱建议恢复失败：{reason}"},
        {MessageKeys::aiRunNoticeLevelMinor, u"小节奏"},
        {MessageKeys::aiRunNoticeLevelMajor, u"大节奏"},
        {MessageKeys::aiRunNoticeLevelBook, u"书"},
        {MessageKeys::aiRunNoticeLadderStep, u"{level} {index}/{total}：{message}"},
        {MessageKeys::aiRunNoticeRunCancelled, u"运行已取消"},
        {MessageKeys::aiRunNoticeRunPaused, u"运行已暂停"},
        {MessageKeys::aiRunNoticeRunComplete, u"运行完成"},
        {MessageKeys::aiRunNoticeRunEnded, u"运行结束"},
        {MessageKeys::aiRunNoticeTooShortSkipped, u"字数不足，跳过"},
        {MessageKeys::aiRunNoticeUpToDateSkipped, u"跳过已是最新的章节"},
        {MessageKeys::aiRunNoticeBuildingGraphs, u"正在建立人物、关系与世界图谱（第 {chapter} 章）"},
        {MessageKeys::aiRunNoticeAnalyzingChapter, u"正在分析第 {chapter}/{total} 章"},
        {MessageKeys::aiRunNoticeChapterSummaryUpdated, u"第 {chapter} 章概要已更新，尚无新增图谱事实"},
        {MessageKeys::aiRunNoticeChapterGraphUpdated, u"第 {chapter} 章：图谱已更新 {written} 项，待审核 {review} 项"},
        {MessageKeys::aiRunNoticeRunningTotals, u"已累计 {created} 个新角色、{updated} 个角色更新、{events} 个事件、{facts} 条世界事实"},
        {MessageKeys::aiRunNoticeChapterRetry, u"第 {chapter} 章失败（{reason}），{attempt}/{attempts} 次重试将于 {seconds}s 后开始"},
        {MessageKeys::aiRunNoticeChapterFailedMovedOn, u"本章失败（{reason}），已继续下一章；下次运行会重新分析本章"},
        {MessageKeys::aiRunNoticeRegionNavigation, u"首次区域导航"},
        {MessageKeys::aiRunNoticeRegionNavigationFailed, u"导航失败，暂时使用原有章卡分段：{reason}"},
        {MessageKeys::aiRunNoticeMinorRhythmSegmentation, u"小节奏分段"},
        {MessageKeys::aiRunNoticeLadderSummaries, u"逐级摘要"},
        {MessageKeys::aiRunNoticeRollbackWhileRunning, u"分析仍在进行，暂不能撤销。"},
        {MessageKeys::aiRunNoticeAboveChapterLimit, u"当前 {count} 章，超过单本建议上限 {limit} 章；可继续，但建议开新书。"},
        {MessageKeys::aiRunNoticeChaptersUnreadable, u"{count} 章正文不可读或缺少 hash，本次会跳过。"},
        {MessageKeys::aiRunNoticeChaptersUnder100, u"{count} 章字数不足 100，本次不分析。"},
        {MessageKeys::aiRunNoticeChaptersWithoutPrevious, u"{count} 章缺少前章摘要，将降级为正文末尾片段。"},
        {MessageKeys::aiRunNoticeChaptersForContinuity, u"{count} 章因连续性窗口被一并重跑。"},
        {MessageKeys::aiRunNoticeAllUpToDate, u"所有章节都已是最新，本次没有需要分析的章节。"},
        {MessageKeys::aiRunNoticeNoRelationshipGraph, u"缺少人物关系图：本次分析出的关系变化无法写入，建议先创建关系图。"},
        {MessageKeys::aiRunNoticeSeveralRelationshipGraphs, u"存在 {count} 个人物关系图：关系变化无法确定落点，将保留为待审建议。"},
        {MessageKeys::aiRunNoticeFactionsOff, u"势力分区未开启：本次不会写入势力，识别到的组织会进入待审建议。"},
        {MessageKeys::aiRunNoticePowerSystemOff, u"成长体系未开启：本次不会写入境界，识别到的境界会进入待审建议。"},
        {MessageKeys::aiRunNoticeChapterSlotsChanged, u"章节槽位已变化，请重新打开生成流程"},
        {MessageKeys::aiRunNoticeChapterWriteFailed, u"章节写入失败：{reason}"},
        {MessageKeys::aiRunNoticeChapterSelectionChanged, u"章节选择已变化，请重新生成"},
        {MessageKeys::aiRunNoticeChapterTextsEmpty, u"章节标题和概要不能为空"},
        {MessageKeys::aiRunNoticeChapterTextsTooLong, u"章节标题最多 80 字，概要最多 600 字"},
        {MessageKeys::aiRunNoticeExistingTitlesKept, u"已有章节不能改写标题"},
        {MessageKeys::aiRunNoticeMissingInOrder, u"缺失章节需要按顺序生成"},
        {MessageKeys::aiRunNoticeOneToFiveChapters, u"每次只能写入 1 到 5 章"},
        {MessageKeys::aiRunNoticeMinorRhythmChangedInReview, u"小节奏在审阅期间已变化，请重新生成"},
        {MessageKeys::aiRunNoticeChaptersChanged, u"章节已变化，请重新生成"},
        {MessageKeys::aiRunNoticeChaptersChangedInReview, u"章节在审阅期间已变化，请重新生成"},
        {MessageKeys::aiRunNoticeChapterNumbersChanged, u"章节编号已变化，请重新打开生成流程"},
        {MessageKeys::aiRunNoticeNodeBlockMissing, u"未找到节奏树节点对应的数据块。"},
        {MessageKeys::aiRunNoticeMinorRhythmNoChildren, u"小节奏不能添加子级。"},
        {MessageKeys::aiRunNoticeNodeWithoutParent, u"当前节点缺少父级信息。"},
        {MessageKeys::aiRunNoticeChapterWithoutCard, u"第{chapter}章缺少最新章卡，未参与分段"},
        {MessageKeys::aiRunNoticeTooFewChapterCards, u"可用章卡不足 3 章，未生成分段建议"},
        {MessageKeys::aiRunNoticeFirstOutlineNeedsAll, u"首次构建需要全部章节的最新分析结果，暂不生成不完整的大纲。"},
        {MessageKeys::aiRunNoticeFirstOutlinePending, u"已有待审核的首次大纲建议，请先处理或重新生成。"},
        {MessageKeys::aiRunNoticeOutlineIncomplete, u"已有不完整故事大纲，需先由作者补齐书与大节奏结构，暂不生成无法落位的分段建议。"},
        };
        QList<AiRunNoticeForm> list;
        for (const auto &[key, chinese] : table) list << AiRunNoticeForm{QString(key), QString::fromUtf16(chinese)};
        return list;
    }();
    return forms;
}

QString aiRunNoticeText(const QString &stored, bool chinese) {
    if (chinese || stored.isEmpty()) return stored;
    QRegularExpressionMatch match;
    const CompiledNoticeForm *form = matchingForm(stored, &match);
    if (!form) return stored;
    QHash<QString, QString> named;
    for (const QString &name : form->names) {
        const QString value = match.captured(name);
        named.insert(name, holdsNotice(name) ? aiRunNoticeText(value, false) : value);
    }
    const QString english = englishText(form->key, named);
    return english.isEmpty() ? stored : english;
}

QString aiRunNoticeText(const QString &stored) { return aiRunNoticeText(stored, aiFlowIsChinese()); }

QStringList aiRunNoticeTexts(const QStringList &stored) {
    QStringList texts;
    for (const QString &line : stored) texts << aiRunNoticeText(line);
    return texts;
}

QString aiRunFailureLineText(const QString &stored) {
    if (aiFlowIsChinese()) return stored;
    const QString separator = QStringLiteral("：");
    // The title may hold the separator too: the first split whose rest is a known notice wins.
    for (qsizetype at = stored.indexOf(separator); at >= 0; at = stored.indexOf(separator, at + 1)) {
        const QString reason = stored.mid(at + separator.size());
        const QString shown = aiRunNoticeText(reason, false);
        if (shown == reason) continue;
        const QString english = englishText(QString(MessageKeys::aiRunNoticeFailedNode),
                                            {{QStringLiteral("title"), stored.left(at)}, {QStringLiteral("reason"), shown}});
        if (!english.isEmpty()) return english;
    }
    return stored;
}

} // namespace inkvale
