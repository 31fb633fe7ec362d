#include "features/onboarding/data/onboarding_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"

namespace inkvale {

OnboardingStore::OnboardingStore(std::shared_ptr<AppPreferences> preferences) : _preferences(std::move(preferences)) {}

std::shared_ptr<OnboardingStore> OnboardingStore::create() {
    return std::make_shared<OnboardingStore>(AppPreferences::shared());
}

bool OnboardingStore::hasCompletedFlag() const {
    return _preferences && _preferences->getBool(completedKey).value_or(false);
}

bool OnboardingStore::isCompleted() const { return _completedForThisRun || hasCompletedFlag(); }

QCoro::Task<> OnboardingStore::markCompleted(bool analyticsOptIn) {
    if (!_preferences) co_return;
    _preferences->setValue(analyticsOptInKey, analyticsOptIn);
    _preferences->sync();
    try {
        _preferences->setValue(completedKey, true);
        _preferences->sync();
    } catch (...) {
        // The store would otherwise answer from what it holds in memory and let the author pass
        // on a flag the next start does not find.
        _preferences->remove(completedKey);
        throw;
    }
}

void OnboardingStore::adoptExistingInstallation() {
    _completedForThisRun = true;
    if (!_preferences) return;
    try {
        _preferences->setValue(completedKey, true);
        _preferences->sync();
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("onboarding"));
    }
}

} // namespace inkvale
