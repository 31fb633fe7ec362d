#pragma once
// Data folders a measured start of the program runs on: past the first-run introduction (a
// fresh folder would stop there and never paint the home), in a chosen interface language.
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "features/onboarding/data/onboarding_store.h"
#include "l10n/localization_runtime.h"

#include <QDir>
#include <QTemporaryDir>

namespace inkvale::bench {

// Marks the folder's first run done and, unless `locale` is empty, stores its language.
inline void prepareStartFolder(const QString &folder, const QString &locale = {}) {
    AppPaths::setDataRoot(folder);
    FileAppPreferences preferences(AppPaths::preferencesDirectory() + QStringLiteral("/preferences.ini"));
    preferences.setValue(OnboardingStore::completedKey, true);
    if (!locale.isEmpty()) preferences.setValue(LocalizationRuntime::savedLocaleKey, locale);
    preferences.sync();
    AppPaths::setDataRoot({});
}

// An empty shelf in a temporary folder under `parent`, removed with the object.
struct EmptyStartFolder {
    QTemporaryDir dir;
    explicit EmptyStartFolder(const QString &parent, const QString &locale = {})
        : dir(QDir(parent).filePath(QStringLiteral("empty-XXXXXX"))) {
        prepareStartFolder(dir.path(), locale);
    }
    QString path() const { return dir.path(); }
};

} // namespace inkvale::bench
