#include "features/ai/presentation/ai_generation_flow_support.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"

#include <QRegularExpression>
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

namespace {

struct WholeBookEnglishForm {
    QRegularExpression pattern;
    QString english;
};

// The English form whose pattern matches, its "%n" filled from the captures in one pass (an
// error text holding "%2" is not filled in again); the text itself when none matches.
QString wholeBookEnglish(const QString &message, const QList<WholeBookEnglishForm> &forms) {
    for (const WholeBookEnglishForm &form : forms) {
        const QRegularExpressionMatch match = form.pattern.match(message);
        if (!match.hasMatch()) continue;
        QString text;
        for (qsizetype i = 0; i < form.english.size(); ++i) {
            const QChar c = form.english.at(i);
            if (c == QLatin1Char('%') && i + 1 < form.english.size() && form.english.at(i + 1).isDigit()) {
                text += match.captured(form.english.at(++i).digitValue());
            } else {
                text += c;
            }
        }
        return text;
    }
    return message;
}

WholeBookEnglishForm wholeBookForm(const char *pattern, const char *english) {
    return {QRegularExpression(QString::fromUtf8(pattern)), QString::fromUtf8(english)};
}

} // namespace

// The runner and the preflight write their messages in Chinese; these are the ones a run shows.
QString _WholeBookStrings::progressMessage(const QString &message) const {
    if (_zh) return message;
    static const QList<WholeBookEnglishForm> forms = {
        wholeBookForm("^正在分析第 (\\d+)/(\\d+) 章$", "Analyzing chapter %1/%2"),
        wholeBookForm("^正在建立人物、关系与世界图谱（第 (\\d+) 章）$", "Building characters, relationships and world (chapter %1)"),
        wholeBookForm("^第 (\\d+) 章概要已更新，尚无新增图谱事实$", "Chapter %1 summary updated; no new graph facts yet"),
        wholeBookForm("^第 (\\d+) 章：图谱已更新 (\\d+) 项，待审核 (\\d+) 项$", "Chapter %1: %2 graph items updated, %3 to review"),
        wholeBookForm("^已累计 (\\d+) 个新角色、(\\d+) 个角色更新、(\\d+) 个事件、(\\d+) 条世界事实$",
             "So far %1 new characters, %2 character updates, %3 events, %4 world facts"),
        wholeBookForm("^第 (\\d+) 章失败（(.*)），(\\d+)/(\\d+) 次重试将于 (\\d+)s 后开始$", "Chapter %1 failed (%2); retry %3/%4 starts in %5s"),
        wholeBookForm("^本章失败（(.*)），已继续下一章；下次运行会重新分析本章$",
             "This chapter failed (%1); moved on, the next run analyzes it again"),
        wholeBookForm("^字数不足，跳过$", "Too short, skipped"),
        wholeBookForm("^跳过已是最新的章节$", "Skipped: already up to date"),
        wholeBookForm("^运行完成$", "Run complete"),
        wholeBookForm("^运行结束$", "Run ended"),
    };
    return wholeBookEnglish(message, forms);
}

QString _WholeBookStrings::warning(const QString &message) const {
    if (_zh) return message;
    static const QList<WholeBookEnglishForm> forms = {
        wholeBookForm("^当前 (\\d+) 章，超过单本建议上限 (\\d+) 章；可继续，但建议开新书。$",
             "%1 chapters, above the suggested %2 for one book; you can go on, but a new book is advised."),
        wholeBookForm("^(\\d+) 章正文不可读或缺少 hash，本次会跳过。$", "%1 chapters are unreadable or lack a hash and are skipped."),
        wholeBookForm("^(\\d+) 章字数不足 100，本次不分析。$", "%1 chapters are under 100 words and are not analyzed."),
        wholeBookForm("^(\\d+) 章缺少前章摘要，将降级为正文末尾片段。$",
             "%1 chapters lack the previous chapter's summary; its closing passage is used instead."),
        wholeBookForm("^(\\d+) 章因连续性窗口被一并重跑。$", "%1 chapters are rerun with them for continuity."),
        wholeBookForm("^所有章节都已是最新，本次没有需要分析的章节。$", "All chapters are up to date; nothing to analyze."),
        wholeBookForm("^缺少人物关系图：本次分析出的关系变化无法写入，建议先创建关系图。$",
             "No relationship graph: relationship changes cannot be written. Create one first."),
        wholeBookForm("^存在 (\\d+) 个人物关系图：关系变化无法确定落点，将保留为待审建议。$",
             "%1 relationship graphs: relationship changes have no single place and wait as suggestions."),
        wholeBookForm("^势力分区未开启：本次不会写入势力，识别到的组织会进入待审建议。$",
             "Factions are off: factions are not written; organizations found wait as suggestions."),
        wholeBookForm("^成长体系未开启：本次不会写入境界，识别到的境界会进入待审建议。$",
             "Power system is off: power stages are not written; stages found wait as suggestions."),
    };
    return wholeBookEnglish(message, forms);
}

} // namespace inkvale
