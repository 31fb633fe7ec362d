#pragma once

#include "app/platform/ui_task.h"
#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/ai_analysis_runs_table.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/ai/presentation/selectable_card_list_page.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QTimeZone;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AnalysisHistoryService;
class StoryWorkspaceRepository;
class WholeBookAnalysisRepository;

// How the history names and draws a run's status, its figures and its items.
struct AnalysisHistoryFormat {
    static QString statusLabel(WholeBookAnalysisRunStatus status);
    static QColor statusColor(WholeBookAnalysisRunStatus status);
    // "2024-03-07 09:05" in local time (or in `zone` when given).
    static QString formatTime(qint64 epochMs, const QTimeZone *zone = nullptr);
    static QString formatDuration(std::chrono::microseconds elapsed);
    static QString formatCost(double cost);
    // The figures every view of a run shows: new and updated entries together.
    static qint64 charactersWritten(const WholeBookAnalysisMetrics &metrics);
    static qint64 worldFactsWritten(const WholeBookAnalysisMetrics &metrics);
    static qint64 factsWritten(const WholeBookAnalysisMetrics &metrics);
    // The run's metrics; unreadable JSON reads as all counters 0.
    static WholeBookAnalysisMetrics metricsOf(const AiAnalysisRun &run);
    static QString kindLabel(const QString &kind);
    static QString reasonLabel(const QString &reason);
    static QString normalizeReasonCode(const QString &reason);
    // Whole-book runs that no runner drives any more: completed, failed, cancelled or rolled back.
    static bool isReversible(const AiAnalysisRun &run);
};

// What a run's items say: written ones per kind, skipped ones per reason with an example,
// each in the order first seen.
struct AnalysisRunItemSummary {
    struct Count {
        QString key;
        qint64 count = 0;
        QString example;
        bool operator==(const Count &) const = default;
    };
    QList<Count> written;
    QList<Count> skipped;
    qint64 skippedTotal = 0;

    static AnalysisRunItemSummary of(const QList<AiAnalysisRunItem> &items);
    // The lines the detail dialog shows under the figures.
    QStringList lines() const;
};

// One run in a card: status badge (or a check box in selection mode), title, figures,
// duration and cost.
class AnalysisRunTile : public QWidget {
    Q_OBJECT
public:
    AnalysisRunTile(AiAnalysisRun run, bool selected, bool selectionMode, std::function<void()> onTap,
                    QWidget *parent = nullptr);

    const AiAnalysisRun &run() const { return _run; }
    QString titleText() const;
    QString subtitleText() const;
    QString trailingText() const;
    QCheckBox *checkBox() const { return _check; }
    // What a tap on the row does.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AiAnalysisRun _run;
    std::function<void()> _onTap;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_trailing = nullptr;
    QCheckBox *_check = nullptr;
};

// The analysis runs of one work, newest first, with totals over the whole-book runs, a
// detail dialog per run and the batch rollback of finished whole-book runs. Pushed, it has
// its own app bar; embedded, only a row with the selection toggle.
class AnalysisHistoryPage : public SelectableCardListPage {
    Q_OBJECT
public:
    AnalysisHistoryPage(std::shared_ptr<AnalysisHistoryService> service,
                        std::shared_ptr<WholeBookAnalysisRepository> runs, QString workId, bool embedded,
                        QWidget *parent = nullptr, std::function<void()> onClose = {});

    enum class BodyState { loading, failed, empty, list };

    BodyState bodyState() const { return _bodyState; }
    QList<AnalysisRunTile *> tiles() const;
    AnalysisRunTile *tileFor(const QString &runId) const;
    // The summary card's chips as label and value, in order.
    QList<std::pair<QString, QString>> summaryChips() const;
    QPushButton *rollbackButton() const { return _rollback; }
    QStringList bodyTexts() const;

    UiTask<> refresh();

protected:
    UiTask<> load(quint64 generation) override;
    QString titleText() const override;
    QString selectionToggleTip() const override;
    QWidget *buildBody() override;
    QWidget *buildActionRow() override;
    std::optional<QString> cardIdOf(QWidget *widget) const override;
    void restoreFocus(const QString &focusName, const QString &focusCard) override;

private:
    void _handleTap(const AiAnalysisRun &run);
    UiTask<> _rollbackSelected();
    UiTask<> _showDetails(AiAnalysisRun run);

    std::shared_ptr<AnalysisHistoryService> _service;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    QString _workId;

    QList<AiAnalysisRun> _rows;
    BodyState _bodyState = BodyState::loading;

    QPointer<QPushButton> _rollback;
    QPointer<QWidget> _summary;
};

// The detail dialog's content for one run: the figures, then what its items wrote and
// skipped, loaded when it is made.
class AnalysisRunDetails : public QWidget {
    Q_OBJECT
public:
    AnalysisRunDetails(AiAnalysisRun run, std::shared_ptr<WholeBookAnalysisRepository> runs,
                       std::function<void()> onClose, QWidget *parent = nullptr);

    bool loading() const { return _loading; }
    QStringList lines() const;

private:
    UiTask<> _loadItems();

    AiAnalysisRun _run;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
    QVBoxLayout *_items = nullptr;
    bool _loading = true;
};

// Builds the services for the work and shows the history in its pushed form over the window
// of `context`; completes when it is closed.
QCoro::Task<> showAnalysisHistoryPage(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                                      QString workId);

} // namespace inkvale
