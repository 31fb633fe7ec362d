/*
 * Reads the current theme from the shared ThemeService and reruns a callback on each of its change
 * signals.
 */
#include "shared/presentation/user_theme.h"

#include "app/theme_service.h"

namespace inkvale {

const AppTheme &userTheme() { return ThemeService::instance()->theme(); }

void followUserTheme(QObject *receiver, std::function<void()> apply) {
    QObject::connect(ThemeService::instance(), &ThemeService::changed, receiver, [apply] { apply(); });
    apply();
}

} // namespace inkvale
