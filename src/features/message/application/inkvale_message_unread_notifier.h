#pragma once

#include "app/platform/app_clock.h"
#include "features/message/application/message_unread_notifier.h"

namespace inkvale {

// Polls the four unread counts every 30 seconds while a user is set. Counts of one user never
// show for the next: a change of user zeros them at once, and an answer is published only when
// the user, the refresh generation and the notifier are still those it was asked for.
class InkvaleMessageUnreadNotifier final : public MessageUnreadNotifier {
    Q_OBJECT
public:
    static constexpr qint64 defaultIntervalMs = 30'000;

    explicit InkvaleMessageUnreadNotifier(std::shared_ptr<AppClock> clock = AppClock::system(),
                                          qint64 intervalMs = defaultIntervalMs, QObject *parent = nullptr);
    ~InkvaleMessageUnreadNotifier() override;

    QCoro::Task<> init(std::shared_ptr<MessageRepository> repository) override;
    void setUserId(std::optional<QString> userId) override;
    MessageUnreadState state() const override { return _state; }
    QCoro::Task<> refresh() override;
    QCoro::Task<> markAllRead(MessageType type) override;

    // Stops polling for good; later refreshes change nothing. The registry's disposer.
    void dispose();
    bool isPolling() const { return _timer != nullptr; }

private:
    void _startPolling();
    void _stopPolling();
    void _scheduleTick();
    QCoro::Task<> _refresh();
    void _publish(const MessageUnreadState &state);

    std::shared_ptr<AppClock> _clock;
    qint64 _intervalMs;
    std::shared_ptr<MessageRepository> _repository;
    std::optional<QString> _userId;
    std::unique_ptr<AppTimerHandle> _timer;
    bool _disposed = false;
    quint64 _generation = 0;
    MessageUnreadState _state;
};

} // namespace inkvale
