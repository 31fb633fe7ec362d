#pragma once

#include "app/platform/app_clock.h"
#include "features/user/domain/checkin_repository.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

namespace detail {
class CheckinStatusFlight : public QObject {
    Q_OBJECT
public:
    QString token;
    bool done = false;
    std::optional<CheckinStatus> status;
    std::exception_ptr error;

signals:
    void finished();
};
} // namespace detail

// The check-in status shared by every statistics figure of the application, so that an
// autosave that changes today's words does not cost a request: a status fetched for the same
// token within five minutes is answered again, and a fetch in flight for that token is joined.
// A sign-in change and the return to the foreground call `invalidate`; a claim passes through,
// clears it and says so. Failures are never kept: the next ask fetches again.
class CheckinStreakCache final : public QObject, public CheckinRepository {
    Q_OBJECT
public:
    static constexpr qint64 freshForMs = 5 * 60 * 1000;

    explicit CheckinStreakCache(std::shared_ptr<CheckinRepository> inner,
                                std::shared_ptr<AppClock> clock = AppClock::system());

    QCoro::Task<std::optional<CheckinStatus>> fetchStatus(QString accessToken) override;
    QCoro::Task<CheckinClaimResult> claimToday(QString accessToken) override;

    // The next ask fetches anew (a fetch in flight still answers those already waiting).
    void invalidate();

signals:
    // A claim went through: every figure of the streak asks again (the bookshelf's too).
    void claimed();

private:
    std::shared_ptr<CheckinRepository> _inner;
    std::shared_ptr<AppClock> _clock;
    std::shared_ptr<detail::CheckinStatusFlight> _flight;
    std::optional<QString> _cachedToken;
    std::optional<CheckinStatus> _cached;
    qint64 _cachedAtMs = 0;
    quint64 _generation = 0;
};

} // namespace inkvale
