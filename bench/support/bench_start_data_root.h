#pragma once
// Data folders a measured start of the program runs on: past the first-run introduction (a
// fresh folder would stop there and never paint the home). The interface language follows the
// system's (LANG) as for an author who never chose one.
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "features/onboarding/data/onboarding_store.h"

#include <QDir>
#include <QTemporaryDir>

namespace inkvale::bench {

// Marks the folder's first run done.
inline void prepareStartFolder(const QString &folder) {
    AppPaths::setDataRoot(folder);
    FileAppPreferences preferences(AppPaths::preferencesDirectory() + QStringLiteral("/preferences.ini"));
    preferences.setValue(OnboardingStore::completedKey, true);
    preferences.sync();
    AppPaths::setDataRoot({});
}

// An empty shelf in a temporary folder under `parent`, removed with the object.
struct EmptyStartFolder {
    QTemporaryDir dir;
    explicit EmptyStartFolder(const QString &parent) : dir(QDir(parent).filePath(QStringLiteral("empty-XXXXXX"))) {
        prepareStartFolder(dir.path());
    }
    QString path() const { return dir.path(); }
};

} // namespace inkvale::bench
