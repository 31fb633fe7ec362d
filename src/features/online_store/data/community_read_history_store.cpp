/*
 * Keeps the opened works as a JSON array in one preferences value. Each recording reads the whole
 * list, changes it and writes it back, so recordItem depends on how listItems treats a bad value.
 * A value that cannot be read counts as no history, and the next recording writes over it.
 */
#include "features/online_store/data/community_read_history_store.h"

#include "app/platform/app_preferences.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

SharedPreferencesCommunityReadHistoryStore::SharedPreferencesCommunityReadHistoryStore(
    std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

QCoro::Task<std::shared_ptr<SharedPreferencesCommunityReadHistoryStore>>
SharedPreferencesCommunityReadHistoryStore::create(std::shared_ptr<AppPreferences> preferences) {
    co_return std::make_shared<SharedPreferencesCommunityReadHistoryStore>(std::move(preferences));
}

QList<OnlineStoreWorkItem> SharedPreferencesCommunityReadHistoryStore::listItems() const {
    const std::optional<QString> stored = _preferences->getString(key);
    // The length is tested before parsing, so an oversized value never reaches the JSON parser.
    if (!stored || stored->size() > maxStoredLength || TextRules::isBlank(*stored)) return {};
    const std::optional<Json> parsed = json::tryParse(*stored);
    if (!parsed || !parsed->is_array()) return {};
    QList<OnlineStoreWorkItem> items;
    try {
        for (const Json &entry : *parsed) {
            if (entry.is_object()) items << OnlineStoreWorkItem::fromPersistedJson(entry);
        }
    } catch (...) {
        // One object that cannot be read empties the whole list, while array elements that are not
        // objects are just skipped.
        return {};
    }
    return items;
}

void SharedPreferencesCommunityReadHistoryStore::recordItem(const OnlineStoreWorkItem &item) {
    const QString identity = item.identity();
    QList<OnlineStoreWorkItem> items = listItems();
    items.removeIf([&identity](const OnlineStoreWorkItem &entry) { return entry.identity() == identity; });
    items.prepend(item);
    Json array = Json::array();
    // With 40 entries stored and a new work in front there are 41, and the last, the oldest, is
    // dropped.
    for (qsizetype index = 0; index < items.size() && index < maxEntries; ++index) array.push_back(items.at(index).toJson());
    _preferences->setValue(key, json::dump(array));
}

void SharedPreferencesCommunityReadHistoryStore::clear() { _preferences->remove(key); }

} // namespace inkvale
