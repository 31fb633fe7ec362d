#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppPreferences;

// Whether the first-use guide of each design graph was dismissed, one flag per graph kind in
// the preferences store. Never fails: a store that cannot be read counts as not dismissed,
// and a write it refuses is dropped (and logged).
class StoryGraphGuideStore {
public:
    explicit StoryGraphGuideStore(std::shared_ptr<AppPreferences> preferences);
    // A store over the application's preferences.
    static QCoro::Task<std::shared_ptr<StoryGraphGuideStore>> create();

    bool isDismissed(const QString &graphKind) const;
    QCoro::Task<> markDismissed(QString graphKind);

    static QString _storageKey(const QString &graphKind);

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
