#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/summary_sync.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AppSheetFrame;
class StoryRepository;

// The name an id is shown by: a beat's label or a chapter's number and title; the id only
// when nothing names it.
QString summaryTargetName(const QHash<QString, QString> &names, const QString &id);
// What a failed summary flow tells the author: the AI's message for a gateway failure, a
// refusal's own text, never a code or an exception's wording.
QString summaryFlowErrorText(std::exception_ptr error);

// What the impact sheet offers: the two sync directions only with a runner and something on
// that side. The chosen direction, or nothing when closed.
QCoro::Task<std::optional<SummaryPropagationIntent>> showSummaryImpactSheet(QWidget *context, SummaryImpactPlan plan,
                                                                            QHash<QString, QString> names,
                                                                            bool canSync);

// True when the author accepted the suggestion and it was written.
QCoro::Task<bool> showSummaryChangeReviewSheet(QWidget *context, QString graphId, SummaryPreparedChange change,
                                               std::shared_ptr<StoryRepository> repository, QString workId,
                                               QString targetName = {});

struct SummarySyncResultsOptions {
    QHash<QString, QString> names;
    // The review of one change; the change review sheet when empty.
    std::function<QCoro::Task<bool>(QWidget *, SummaryPreparedChange)> review;
};

// Lists a sync's outcome and lets each pending change be reviewed; once closed, in whatever
// way, hands each accepted target to `onAncestorReview`, in acceptance order.
QCoro::Task<> showSummarySyncResultsSheet(QWidget *context, QString graphId,
                                          std::function<QCoro::Task<>(QString targetId)> onAncestorReview,
                                          std::shared_ptr<StoryRepository> repository, SummaryBatchResult result,
                                          QString workId, SummarySyncResultsOptions options = {});

// The list of the results sheet; its two sets outlive it, so they are read after it closed.
class SummarySyncResultsView : public QWidget {
    Q_OBJECT
public:
    struct State {
        QStringList accepted;
        QStringList kept;
    };

    SummarySyncResultsView(SummaryBatchResult result, std::shared_ptr<State> state, SummarySyncResultsOptions options,
                           AppSheetFrame *frame, QWidget *parent = nullptr);

    QPushButton *keepAllButton() const { return _keepAll; }
    // The button of a pending row, by target id.
    QPushButton *pendingRow(const QString &targetId) const;
    QString countsText() const { return _counts; }
    void keepAll();

private:
    UiTask<> _review(SummaryPreparedChange change);
    void _rebuild();

    SummaryBatchResult _result;
    std::shared_ptr<State> _state;
    SummarySyncResultsOptions _options;
    QPointer<AppSheetFrame> _frame;
    QString _counts;
    QWidget *_list = nullptr;
    QVBoxLayout *_rows = nullptr;
    QPushButton *_keepAll = nullptr;
};

} // namespace inkvale
