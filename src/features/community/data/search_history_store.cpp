/*
 * Keeps recent searches as a JSON array in one preferences entry. No list is cached here:
 * recording or removing a search reads the stored list, changes a copy and writes the whole array
 * back. A value that cannot be read as an array counts as an empty history, and the next recorded
 * search overwrites it.
 */
#include "features/community/data/search_history_store.h"

#include "app/platform/app_preferences.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

SharedPreferencesSearchHistoryStore::SharedPreferencesSearchHistoryStore(std::shared_ptr<AppPreferences> preferences,
                                                                         QString key)
    : _preferences(std::move(preferences)), _key(std::move(key)) {}

std::shared_ptr<SharedPreferencesSearchHistoryStore>
SharedPreferencesSearchHistoryStore::forCommunity(std::shared_ptr<AppPreferences> preferences) {
    return std::make_shared<SharedPreferencesSearchHistoryStore>(std::move(preferences), communityKey);
}

std::shared_ptr<SharedPreferencesSearchHistoryStore>
SharedPreferencesSearchHistoryStore::fromPrefs(std::shared_ptr<AppPreferences> preferences) {
    return std::make_shared<SharedPreferencesSearchHistoryStore>(std::move(preferences), libraryKey);
}

QStringList SharedPreferencesSearchHistoryStore::listHistory() const {
    const std::optional<QString> stored = _preferences->getString(_key);
    // The length is checked before parsing, so an oversized value costs no parse.
    if (!stored || TextRules::isBlank(*stored) || stored->size() > maxStoredLength) return {};
    const std::optional<Json> parsed = json::tryParse(*stored);
    if (!parsed || !parsed->is_array()) return {};
    QStringList entries;
    for (const Json &element : *parsed) {
        // Elements that are not texts are skipped, and the next write drops them from the store.
        if (element.is_string()) entries << json::toQString(element.get<std::string>());
    }
    return entries;
}

void SharedPreferencesSearchHistoryStore::recordSearch(const QString &query) {
    const QString trimmed = TextRules::trim(query);
    if (trimmed.isEmpty()) return;
    QStringList entries = listHistory();
    // Removing first turns a repeat into a move: recording "b" on [a, b, c] stores [b, a, c].
    entries.removeAll(trimmed);
    entries.prepend(trimmed);
    _write(entries.mid(0, maxEntries));
}

void SharedPreferencesSearchHistoryStore::removeSearch(const QString &query) {
    QStringList entries = listHistory();
    entries.removeAll(query);
    // Removing the last entry stores an empty array, whereas clear removes the key itself.
    _write(entries);
}

void SharedPreferencesSearchHistoryStore::clear() { _preferences->remove(_key); }

void SharedPreferencesSearchHistoryStore::_write(const QStringList &entries) {
    Json array = Json::array();
    for (const QString &entry : entries) array.push_back(json::string(entry));
    _preferences->setValue(_key, json::dump(array));
}

} // namespace inkvale
