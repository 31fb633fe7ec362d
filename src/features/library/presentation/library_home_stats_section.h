#pragma once

#include "app/platform/ui_task.h"
#include "features/stats/application/stats_overview_loader.h"
#include "features/social_core/domain/user_session_state.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class CheckinRepository;
class SharedMetricCard;
class StatsRepository;
class StoryWorkspaceRepository;
class UserSessionController;

// Connects the signal to `onChange` for as long as `context` lives.
using LibraryChangeSignal = std::function<QMetaObject::Connection(QObject *context, std::function<void()> onChange)>;
// The repository's signal after words were recorded.
LibraryChangeSignal libraryWritingStatsChanges(std::shared_ptr<StoryWorkspaceRepository> repository);

struct LibraryHomeStatsSectionInputs {
    LibraryChangeSignal changes;
    std::shared_ptr<StatsRepository> stats;
    // The streak's source; none gives a streak of 0.
    std::shared_ptr<CheckinRepository> checkin;
    // Whose token the streak is asked with; none counts as signed out.
    std::shared_ptr<UserSessionController> session;
    // Run by a press on any figure; none leaves the figures inert.
    std::function<void()> openStatistics;
    bool compact = false;
    bool dense = false;
    std::chrono::milliseconds checkinBound = StatsOverviewLoader::defaultCheckinBound;
};

// Today's words, check-in streak and reading minutes as three figure cards. Loads when first
// shown (or started), after every recording of words, back in the foreground and when the
// sign-in changes; one load runs at a time, and triggers that arrive meanwhile give one more
// load after it, so the figures never stay behind the last save.
class LibraryHomeStatsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 520;
    static constexpr int wideCardWidth = 148;
    static constexpr int wideSpacing = 10;
    static constexpr int narrowSpacing = 12;

    explicit LibraryHomeStatsSection(LibraryHomeStatsSectionInputs inputs, QWidget *parent = nullptr);
    ~LibraryHomeStatsSection() override;

    // The first show's work, for a host that is built but never shown: subscribes and loads.
    // Runs once; a later show does nothing more.
    void start();
    // A trigger: loads now, or once more after the load that runs.
    void requestLoad();

    // The writing, check-in and reading cards, in that order.
    QList<SharedMetricCard *> cards() const { return _cards; }
    const std::optional<StatsOverviewSnapshot> &snapshot() const { return _snapshot; }
    bool isLoading() const { return _loading; }
    // Loads begun since the section was made.
    int loadCount() const { return _loadCount; }

    // The values as shown: "—" without a figure; in Chinese, a digit followed by blanks and an
    // ideograph loses the blanks ("3 天" shows "3天").
    static QString tightenForChinese(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A load ended, with or without new figures.
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    UiTask<> _load();
    void _onSessionChanged();
    void _render();
    void _layoutCards();

    LibraryHomeStatsSectionInputs _inputs;
    QList<SharedMetricCard *> _cards;
    std::optional<StatsOverviewSnapshot> _snapshot;
    bool _started = false;
    bool _loading = false;
    bool _followUp = false;
    int _loadCount = 0;
    std::optional<QString> _lastToken;
    UserSessionStatus _lastStatus = UserSessionStatus::anonymous;
};

} // namespace inkvale
