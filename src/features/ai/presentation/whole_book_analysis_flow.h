#pragma once

#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/domain/whole_book_analysis_records.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QWidget;

namespace inkvale {

class StoryWorkspaceRepository;

// The author's way into a whole-book analysis of one work: the AI checks, the choice of an
// unfinished run, the preview, the run with pause and cancel, and the result with rollback
// and retry. Never throws; every failure ends in a message or in silence. One flow per work
// at a time: a second start while one is open or a run of the work is driven says so.
// Billing echoes also reach `notifier` when one is given.
QCoro::Task<> showWholeBookAnalysisFlow(AiAccess access, QWidget *context,
                                        std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                        QPointer<AiBillingSettlementNotifier> notifier = {});

// "<m>m <ss>s", or "<s>s" under a minute, in the interface's language.
QString _formatDuration(std::chrono::microseconds duration);
// The per-chapter caps of the default options over short, middle and long chapters.
QString _quotaRange();

// The flow's formatted texts, read from the catalogue in the interface's language.
class WholeBookStrings {
public:
    static WholeBookStrings of() { return {}; }

    QString duration(std::chrono::microseconds value) const { return _formatDuration(value); }
    QString costValue(double cost) const;
    QString summaryLadderScopeValue(qint64 beats, bool hasBook, qint64 stages, qint64 uncovered) const;
    QString progressCounts(qint64 completed, qint64 facts, qint64 failed, qint64 skipped) const;
    QString chapterWithIndex(qint64 number) const;
    QStringList resultSummary(const WholeBookAnalysisMetrics &metrics) const;
    QString summaryLadderLine(qint64 beats, qint64 blocked, qint64 book, qint64 skipped, qint64 stages) const;
    QString structureFactsLine(qint64 factions, qint64 powerStages) const;
    QString foreshadowingFactsLine(qint64 count) const;
    QString factsFailedLine(qint64 count) const;
    QString needsReviewLine(qint64 count) const;
    QString failuresByKindLine(qint64 chapter, qint64 fact, qint64 segmentation, qint64 summary) const;
    QString failuresOverflow(qint64 total) const;
    // The runner's progress message in the interface's language; one it does not know stays as it is.
    QString progressMessage(const QString &message) const;
    // A preflight warning in the interface's language; one it does not know stays as it is.
    QString warning(const QString &message) const;
};

} // namespace inkvale
