#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppPreferences;

// Whether the author has been through the introduction, and their answer on its improvement
// box, kept in the preferences store.
class OnboardingStore {
public:
    static constexpr QLatin1StringView completedKey{"onboarding_completed_v1"};
    static constexpr QLatin1StringView analyticsOptInKey{"onboarding_analytics_opt_in_v1"};

    explicit OnboardingStore(std::shared_ptr<AppPreferences> preferences);
    // A store over the application's preferences.
    static std::shared_ptr<OnboardingStore> create();

    bool isCompleted() const;
    bool hasCompletedFlag() const;
    // Writes the answer, then the completed flag, each made durable before the next. A write
    // that cannot be made durable fails, and the completed flag is then not left set.
    QCoro::Task<> markCompleted(bool analyticsOptIn);
    // An installation from before the introduction existed: the author is not sent through it.
    // Written like a completion without an answer; when that write fails the store still counts
    // as completed for this run, and the failure is logged.
    void adoptExistingInstallation();
    // After a wipe of the local data: a completion that held for this run only holds no more,
    // so the introduction shows again.
    void forgetRunCompletion() { _completedForThisRun = false; }

private:
    std::shared_ptr<AppPreferences> _preferences;
    bool _completedForThisRun = false;
};

} // namespace inkvale
