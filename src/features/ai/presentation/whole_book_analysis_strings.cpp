#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace inkvale {

QString _formatDuration(std::chrono::microseconds duration, bool chinese) {
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds % 60;
    if (minutes > 0) {
        const QString padded = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        return chinese ? QStringLiteral("%1分%2秒").arg(minutes).arg(padded)
                       : QStringLiteral("%1m %2s").arg(minutes).arg(padded);
    }
    return chinese ? QStringLiteral("%1秒").arg(rest) : QStringLiteral("%1s").arg(rest);
}

QString _quotaRange(bool chinese) {
    const WholeBookAnalysisOptions options;
    // Just below the short bound, just above it, and just above the long one.
    const std::array<ChapterAnalysisQuota, 3> quotas = {
        options.quotaForWordCount(1499), options.quotaForWordCount(1501), options.quotaForWordCount(3001)};
    const auto range = [&](qint64 ChapterAnalysisQuota::*cap) {
        std::array<qint64, 3> values = {quotas[0].*cap, quotas[1].*cap, quotas[2].*cap};
        std::sort(values.begin(), values.end());
        if (values.front() == values.back()) return QString::number(values.front());
        return QStringLiteral("%1–%2").arg(values.front()).arg(values.back());
    };
    const QStringList labels = chinese ? QStringList{QStringLiteral("角色"), QStringLiteral("事件"), QStringLiteral("关系"),
                                                     QStringLiteral("世界")}
                                       : QStringList{QStringLiteral("cast"), QStringLiteral("events"),
                                                     QStringLiteral("relations"), QStringLiteral("lore")};
    const QStringList parts = {labels[0] + QLatin1Char(' ') + range(&ChapterAnalysisQuota::characters),
                               labels[1] + QLatin1Char(' ') + range(&ChapterAnalysisQuota::events),
                               labels[2] + QLatin1Char(' ') + range(&ChapterAnalysisQuota::relationships),
                               labels[3] + QLatin1Char(' ') + range(&ChapterAnalysisQuota::worldFacts)};
    return parts.join(QStringLiteral(" · "));
}

_WholeBookStrings _WholeBookStrings::of() { return _WholeBookStrings(aiFlowIsChinese()); }

QString _WholeBookStrings::costValue(double cost) const {
    return (_zh ? QStringLiteral("约 ") : QStringLiteral("~")) + aiFlowTwoDecimals(cost);
}

QString _WholeBookStrings::summaryLadderScopeValue(qint64 beats, bool hasBook, qint64 stages, qint64 uncovered) const {
    QStringList parts;
    parts << (_zh ? QStringLiteral("小节奏 %1") : QStringLiteral("beats %1")).arg(beats);
    parts << (_zh ? QStringLiteral("大节奏 %1") : QStringLiteral("stages %1")).arg(stages);
    if (hasBook) parts << (_zh ? QStringLiteral("书 1") : QStringLiteral("book 1"));
    if (uncovered > 0) parts << (_zh ? QStringLiteral("未覆盖 %1 章") : QStringLiteral("%1 chapters uncovered")).arg(uncovered);
    return parts.join(QStringLiteral(" · "));
}

QString _WholeBookStrings::progressCounts(qint64 completed, qint64 facts, qint64 failed, qint64 skipped) const {
    if (_zh) {
        return QStringLiteral("完成 %1 · 跳过 %2 · 失败 %3 · 已写入 %4 条事实").arg(completed).arg(skipped).arg(failed).arg(facts);
    }
    return QStringLiteral("Done %1 · Skipped %2 · Failed %3 · %4 facts written").arg(completed).arg(skipped).arg(failed).arg(facts);
}

QString _WholeBookStrings::chapterWithIndex(qint64 number) const {
    return (_zh ? QStringLiteral("第 %1 章 ") : QStringLiteral("Chapter %1 ")).arg(number);
}

QStringList _WholeBookStrings::resultSummary(const WholeBookAnalysisMetrics &m) const {
    const auto withUpdated = [this](qint64 total, qint64 updated) {
        QString text = QString::number(total);
        if (updated >= 1) text += (_zh ? QStringLiteral("（更新 %1）") : QStringLiteral(" (updated %1)")).arg(updated);
        return text;
    };
    const QString characters = withUpdated(m.charactersCreated + m.charactersUpdated, m.charactersUpdated);
    const QString world = withUpdated(m.worldFactsCreated + m.worldFactsUpdated, m.worldFactsUpdated);
    if (_zh) {
        return {QStringLiteral("分析 %1 章，跳过 %2 章，失败 %3 章。")
                    .arg(m.analyzedChapters).arg(m.skippedChapters).arg(m.failedChapters),
                QStringLiteral("角色 %1 · 事件 %2 · 关系变化 %3 · 世界事实 %4。")
                    .arg(characters).arg(m.eventsCreated).arg(m.relationshipsChanged).arg(world)};
    }
    return {QStringLiteral("Analyzed %1, skipped %2, failed %3.")
                .arg(m.analyzedChapters).arg(m.skippedChapters).arg(m.failedChapters),
            QStringLiteral("Characters %1 · Events %2 · Relationships %3 · World facts %4.")
                .arg(characters).arg(m.eventsCreated).arg(m.relationshipsChanged).arg(world)};
}

QString _WholeBookStrings::summaryLadderLine(qint64 beats, qint64 blocked, qint64 book, qint64 skipped,
                                             qint64 stages) const {
    if (_zh) {
        return QStringLiteral("逐级摘要：小节奏 %1 · 大节奏 %2 · 书 %3；跳过 %4，阻塞 %5")
            .arg(beats).arg(stages).arg(book).arg(skipped).arg(blocked);
    }
    return QStringLiteral("Ladder summaries: beats %1 · stages %2 · book %3; skipped %4, blocked %5")
        .arg(beats).arg(stages).arg(book).arg(skipped).arg(blocked);
}

QString _WholeBookStrings::structureFactsLine(qint64 factions, qint64 powerStages) const {
    return (_zh ? QStringLiteral("势力 %1 · 境界 %2") : QStringLiteral("Factions %1 · Power stages %2"))
        .arg(factions).arg(powerStages);
}

QString _WholeBookStrings::foreshadowingFactsLine(qint64 count) const {
    return (_zh ? QStringLiteral("伏笔 %1 条（含回收）") : QStringLiteral("Foreshadowing %1 (incl. payoffs)")).arg(count);
}

QString _WholeBookStrings::factsFailedLine(qint64 count) const {
    return (_zh ? QStringLiteral("有 %1 条事实未能写入（见下方原因）")
                : QStringLiteral("%1 facts were not written (see reasons below)")).arg(count);
}

QString _WholeBookStrings::needsReviewLine(qint64 count) const {
    return (_zh ? QStringLiteral("%1 条事实需在「待审建议」里补全后应用（例如势力缺少地域）")
                : QStringLiteral("%1 facts wait in AI Inbox for completion (e.g. missing region)")).arg(count);
}

QString _WholeBookStrings::failuresByKindLine(qint64 chapter, qint64 fact, qint64 segmentation, qint64 summary) const {
    QString line = (_zh ? QStringLiteral("章节 %1 · 事实写入 %2 · 逐级摘要 %3")
                        : QStringLiteral("Chapters %1 · Facts %2 · Summaries %3")).arg(chapter).arg(fact).arg(summary);
    if (segmentation >= 1) {
        line += (_zh ? QStringLiteral(" · 结构提醒 %1") : QStringLiteral(" · Structure notices %1")).arg(segmentation);
    }
    return line;
}

QString _WholeBookStrings::failuresOverflow(qint64 total) const {
    return (_zh ? QStringLiteral("… 共 %1 条，完整列表见「分析历史」。")
                : QStringLiteral("… %1 in total; see Analysis history for the full list.")).arg(total);
}

// The runner and the preflight write their messages in Chinese.
QString _WholeBookStrings::progressMessage(const QString &message) const { return aiRunNoticeText(message, _zh); }

QString _WholeBookStrings::warning(const QString &message) const { return aiRunNoticeText(message, _zh); }

} // namespace inkvale
