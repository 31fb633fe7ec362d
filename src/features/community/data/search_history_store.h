#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace inkvale {

class AppPreferences;

// Recent search queries, newest first.
class SearchHistoryStore {
public:
    virtual ~SearchHistoryStore() = default;

    virtual QStringList listHistory() const = 0;
    // Puts the trimmed query first; a blank one changes nothing.
    virtual void recordSearch(const QString &query) = 0;
    // Removes every entry equal to the query as given.
    virtual void removeSearch(const QString &query) = 0;
    virtual void clear() = 0;
};

// The history as one JSON array of texts under one preferences key. Reads are synchronous:
// the preferences store is already in memory.
class SharedPreferencesSearchHistoryStore final : public SearchHistoryStore {
public:
    static constexpr int maxEntries = 10;
    // A stored value longer than this is damage, not history, and reads as empty.
    static constexpr int maxStoredLength = 64 * 1024;
    static constexpr QLatin1StringView communityKey{"community.search_history.v1"};
    static constexpr QLatin1StringView libraryKey{"library.search_history.v1"};

    SharedPreferencesSearchHistoryStore(std::shared_ptr<AppPreferences> preferences, QString key);

    static std::shared_ptr<SharedPreferencesSearchHistoryStore> forCommunity(std::shared_ptr<AppPreferences> preferences);
    static std::shared_ptr<SharedPreferencesSearchHistoryStore> fromPrefs(std::shared_ptr<AppPreferences> preferences);

    const QString &key() const { return _key; }

    QStringList listHistory() const override;
    void recordSearch(const QString &query) override;
    void removeSearch(const QString &query) override;
    void clear() override;

private:
    void _write(const QStringList &entries);

    std::shared_ptr<AppPreferences> _preferences;
    QString _key;
};

} // namespace inkvale
