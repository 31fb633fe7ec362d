#pragma once

#include "features/online_store/domain/online_store_work_item.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppPreferences;

// The store works opened on this device, newest first; no account and no server. Shared by
// every account on the device, as the local works are; "Clear all local data" removes it.
class CommunityReadHistoryStore {
public:
    virtual ~CommunityReadHistoryStore() = default;

    // Puts the work at the front, replacing an entry of the same identity.
    virtual void recordItem(const OnlineStoreWorkItem &item) = 0;
    virtual QList<OnlineStoreWorkItem> listItems() const = 0;
    virtual void clear() = 0;
};

// The history as one JSON array under one preferences key. Reads and writes are synchronous
// (the preferences are in memory), so two recordings can never both start from the same list.
class SharedPreferencesCommunityReadHistoryStore final : public CommunityReadHistoryStore {
public:
    static constexpr int maxEntries = 40;
    // A stored value longer than this is damage, not history, and reads as empty.
    static constexpr qsizetype maxStoredLength = 1024 * 1024;
    static constexpr QLatin1StringView key{"community.online_store.read_history.v1"};

    explicit SharedPreferencesCommunityReadHistoryStore(std::shared_ptr<AppPreferences> preferences);

    static QCoro::Task<std::shared_ptr<SharedPreferencesCommunityReadHistoryStore>>
    create(std::shared_ptr<AppPreferences> preferences);

    void recordItem(const OnlineStoreWorkItem &item) override;
    QList<OnlineStoreWorkItem> listItems() const override;
    void clear() override;

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
