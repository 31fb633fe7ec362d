#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "app/platform/app_clock.h"
#include "features/stats/application/stats_overview_loader.h"
#include "features/stats/domain/stat_snapshot.h"
#include "features/user/domain/checkin_repository.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppRouter;
class AppSettingsNotifier;
class SharedMetricCard;
class StatsHeatmap;
class StatsTrendChart;
class StatsRepository;
class UserSessionController;

struct StatsPageInputs {
    std::shared_ptr<StatsRepository> stats;
    std::shared_ptr<CheckinRepository> checkin;
    std::shared_ptr<UserSessionController> session;
    // The overview notice follows its setting; without settings it is not shown.
    std::shared_ptr<AppSettingsNotifier> settings;
    // How long today's streak may wait on the check-in service before it shows 0.
    std::chrono::milliseconds checkinBound = StatsOverviewLoader::defaultCheckinBound;
    std::shared_ptr<AppClock> clock = AppClock::system();
    // Inside the bookshelf's dialog: a close button instead of the back arrow.
    bool inDialog = false;
    // Where the page opens routes when it sits outside any router (the dialog).
    QPointer<AppRouter> router;
};

// Reading and writing at a glance: today's figures, the daily check-in, a month of reading as
// a calendar and two month charts (words written, minutes read). Every figure but the
// check-in comes from this device.
class StatsPage : public QWidget {
    Q_OBJECT
public:
    explicit StatsPage(StatsPageInputs inputs, QWidget *parent = nullptr);
    ~StatsPage() override;

    // Loads every figure again; a newer refresh wins over an older, slower one.
    UiTask<> refresh();
    // Loads the check-in status again (the rest stays).
    UiTask<> refreshCheckinStatus();
    UiTask<> claimCheckin();
    void shiftTrendMonth(int delta);
    void shiftHeatmapMonth(int delta);

    bool inDialog() const { return _inputs.inDialog; }
    QDate trendMonth() const { return _trendMonth; }
    QDate heatmapMonth() const { return _heatmapMonth; }
    // True when the month lies before the current one.
    bool canMoveToNextMonth(QDate month) const;
    bool hasLoaded() const { return _today.has_value(); }
    bool loadFailed() const { return _failed; }
    const std::optional<CheckinStatus> &checkinStatus() const { return _checkinStatus; }
    bool isCheckinLoading() const { return _checkinLoading; }
    bool isClaimingCheckin() const { return _claimingCheckin; }
    StatsHeatmap *heatmap() const { return _heatmap; }
    StatsTrendChart *writingChart() const { return _writingChart; }
    StatsTrendChart *readingChart() const { return _readingChart; }

signals:
    // The dialog's close button was pressed.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _token() const;
    QDate _currentMonth() const;
    AppRouter *_router() const;
    void _handleBack();
    void _buildContent();
    QWidget *_monthHeader(const QString &objectName, QLabel **title, QLabel **label, QToolButton **previous,
                          QToolButton **next, std::function<void(int)> shift);
    void _render();
    void _retranslate();
    void _renderMonthHeader(QLabel *label, QToolButton *previous, QToolButton *next, QDate month);
    void _renderCheckin();
    QWidget *_checkinUnauthorized();
    // The status could not be read: what the server did, and a way to ask again.
    QWidget *_checkinUnreachable();
    QLabel *_checkinFailureLabel() const;
    QWidget *_checkinStatusContent(const CheckinStatus &status);
    QString _rewardReceivedText(const CheckinStatus &status) const;
    void _showSnack(const QString &text);

    StatsPageInputs _inputs;
    AppGeneration _generation;
    AppGeneration _checkinGeneration;
    QDate _heatmapMonth;
    QDate _trendMonth;

    std::optional<StatsOverviewSnapshot> _today;
    QList<StatSnapshot> _readingData;
    QList<StatSnapshot> _writingData;
    QList<StatSnapshot> _heatmapData;
    bool _failed = false;
    std::optional<CheckinStatus> _checkinStatus;
    // Why the last status read failed (the server unreachable or failing); none once one came.
    std::optional<QString> _checkinFailure;
    bool _checkinLoading = false;
    bool _claimingCheckin = false;

    QLabel *_title = nullptr;
    QToolButton *_back = nullptr;
    QToolButton *_close = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_spinner = nullptr;
    QWidget *_error = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retry = nullptr;
    QWidget *_content = nullptr;

    QWidget *_notice = nullptr;
    QLabel *_noticeTitle = nullptr;
    QLabel *_noticeText = nullptr;
    QToolButton *_noticeClose = nullptr;
    SharedMetricCard *_readingCard = nullptr;
    SharedMetricCard *_writingCard = nullptr;
    SharedMetricCard *_streakCard = nullptr;
    QVBoxLayout *_checkinColumn = nullptr;
    QPointer<QWidget> _checkinContent;
    QLabel *_heatmapTitle = nullptr;
    QLabel *_heatmapMonthLabel = nullptr;
    QToolButton *_heatmapPrevious = nullptr;
    QToolButton *_heatmapNext = nullptr;
    StatsHeatmap *_heatmap = nullptr;
    QLabel *_writingTitle = nullptr;
    QLabel *_writingMonthLabel = nullptr;
    QToolButton *_writingPrevious = nullptr;
    QToolButton *_writingNext = nullptr;
    StatsTrendChart *_writingChart = nullptr;
    QLabel *_readingTitle = nullptr;
    QLabel *_readingMonthLabel = nullptr;
    QToolButton *_readingPrevious = nullptr;
    QToolButton *_readingNext = nullptr;
    StatsTrendChart *_readingChart = nullptr;
};

} // namespace inkvale
