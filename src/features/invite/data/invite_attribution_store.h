#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppPreferences;

// The stored flags of the first-launch invitation attribution.
class InviteAttributionStore {
public:
    virtual ~InviteAttributionStore() = default;
    virtual QCoro::Task<bool> isSettled() = 0;
    virtual QCoro::Task<> markSettled() = 0;
    virtual QCoro::Task<bool> isDeepLinkHandled() = 0;
    // An invitation link was opened: the first-launch attribution settles without asking.
    virtual QCoro::Task<> markDeepLinkHandled() = 0;
};

// Two flags in the preferences store, only ever set to true.
class SharedPreferencesInviteAttributionStore final : public InviteAttributionStore {
public:
    static constexpr QLatin1StringView settledKey{"invite.attribution.settled.v1"};
    static constexpr QLatin1StringView deepLinkHandledKey{"invite.attribution.deep_link_handled.v1"};

    explicit SharedPreferencesInviteAttributionStore(std::shared_ptr<AppPreferences> preferences);
    // Over the process-wide preferences store.
    static QCoro::Task<std::shared_ptr<SharedPreferencesInviteAttributionStore>> create();

    QCoro::Task<bool> isSettled() override;
    QCoro::Task<> markSettled() override;
    QCoro::Task<bool> isDeepLinkHandled() override;
    QCoro::Task<> markDeepLinkHandled() override;

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
