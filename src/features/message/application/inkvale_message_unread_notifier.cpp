/*
 * Polls the unread message counts of the current user and publishes the four numbers together as
 * one state. setUserId() clears the state and starts or stops the polling; each tick schedules the
 * next one and starts a refresh. Refreshes may overlap, so a generation number decides whose
 * result counts: just the newest one, and only while the user is unchanged.
 */
#include "features/message/application/inkvale_message_unread_notifier.h"

#include "app/platform/app_tasks.h"
#include "features/message/data/message_repository.h"

#include <QPointer>

namespace inkvale {

namespace {

// Started at once, awaited later: the four counts of one refresh run side by side.
template <typename T>
std::shared_ptr<detail::TaskRaceState<T>> messageStarted(QCoro::Task<T> task) {
    auto state = std::make_shared<detail::TaskRaceState<T>>();
    detail::runRace<T>(state, std::move(task));
    return state;
}

template <typename T>
QCoro::Task<> messageFinished(std::shared_ptr<detail::TaskRaceState<T>> state) {
    // A task that has already finished sends no further signal, so waiting without this check
    // would never end.
    if (!state->done) co_await qCoro(&state->signal, &detail::TaskRaceSignal::finished);
}

} // namespace

InkvaleMessageUnreadNotifier::InkvaleMessageUnreadNotifier(std::shared_ptr<AppClock> clock, qint64 intervalMs,
                                                           QObject *parent)
    : MessageUnreadNotifier(parent), _clock(clock ? std::move(clock) : AppClock::system()), _intervalMs(intervalMs) {}

InkvaleMessageUnreadNotifier::~InkvaleMessageUnreadNotifier() = default;

QCoro::Task<> InkvaleMessageUnreadNotifier::init(std::shared_ptr<MessageRepository> repository) {
    // Starts no refresh by itself. If a user was set earlier, the ticks are already running and
    // the next one uses the repository.
    _repository = std::move(repository);
    co_return;
}

void InkvaleMessageUnreadNotifier::dispose() {
    _disposed = true;
    _stopPolling();
}

void InkvaleMessageUnreadNotifier::_publish(const MessageUnreadState &state) {
    // Equal counts emit nothing, so listeners are not woken by each poll.
    if (_state == state) return;
    _state = state;
    emit changed();
}

void InkvaleMessageUnreadNotifier::setUserId(std::optional<QString> userId) {
    if (userId == _userId) return;
    _userId = std::move(userId);
    // Makes refreshes still under way stale. The user id alone would not do: after a switch from A
    // to B and back to A, an old answer for A would match again.
    ++_generation;
    // The previous user's counts are cleared at once instead of staying until the new ones arrive.
    _publish(MessageUnreadState{});
    if (!_userId) {
        _stopPolling();
        return;
    }
    _startPolling();
}

void InkvaleMessageUnreadNotifier::_startPolling() {
    _stopPolling();
    if (!_userId || _disposed) return;
    _scheduleTick();
    detachTask(_refresh(), QStringLiteral("message"));
}

void InkvaleMessageUnreadNotifier::_scheduleTick() {
    const QPointer<InkvaleMessageUnreadNotifier> self(this);
    _timer = _clock->schedule(_intervalMs, [self] {
        if (!self || !self->_timer) return;
        // The next tick is due one interval after this one.
        self->_scheduleTick();
        detachTask(self->_refresh(), QStringLiteral("message"));
    });
}

void InkvaleMessageUnreadNotifier::_stopPolling() { _timer.reset(); }

// Runs beside the polling and does not move the next tick.
QCoro::Task<> InkvaleMessageUnreadNotifier::refresh() { co_await _refresh(); }

QCoro::Task<> InkvaleMessageUnreadNotifier::_refresh() {
    if (!_userId || _disposed || !_repository) co_return;
    const QPointer<InkvaleMessageUnreadNotifier> self(this);
    // Repository and user id are held in locals because init() or setUserId() may replace the
    // members during the waits.
    const std::shared_ptr<MessageRepository> repository = _repository;
    const QString userId = *_userId;
    // If refresh 5 starts while 4 is still waiting, 4 finds the generation changed and drops its
    // counts, whichever finishes first.
    const quint64 generation = ++_generation;

    auto total = messageStarted(repository->fetchUnreadCount(userId));
    auto trend = messageStarted(repository->fetchUnreadCountByType(MessageType::trend, userId));
    auto system = messageStarted(repository->fetchUnreadCountByType(MessageType::notification, userId));
    auto direct = messageStarted(repository->fetchUnreadCountByType(MessageType::private_, userId));
    co_await messageFinished(total);
    co_await messageFinished(trend);
    co_await messageFinished(system);
    co_await messageFinished(direct);

    // A failing count drops the whole refresh; the previous counts stay.
    if (total->error || trend->error || system->error || direct->error) co_return;
    if (!self || self->_disposed || self->_userId != userId || self->_generation != generation) co_return;
    self->_publish(MessageUnreadState{*total->value, *trend->value, *system->value, *direct->value});
}

QCoro::Task<> InkvaleMessageUnreadNotifier::markAllRead(MessageType type) {
    if (!_userId || !_repository) co_return;
    const QPointer<InkvaleMessageUnreadNotifier> self(this);
    const std::shared_ptr<MessageRepository> repository = _repository;
    const QString userId = *_userId;
    // A failure here goes to the caller and skips the refresh, so the counts stay as they were.
    co_await repository->markAllRead(type, userId);
    // After a change of user, setUserId() has already dealt with the counts, so none are fetched
    // here.
    if (!self || self->_disposed || self->_userId != userId) co_return;
    co_await self->_refresh();
}

} // namespace inkvale
