/*
 * Keeps one boolean preference and turns failures of the store into a debug line naming only the
 * exception's type.
 */
#include "features/user/data/explicit_sign_out_marker.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "shared/domain/app_exception.h"

namespace inkvale {

ExplicitSignOutMarker::ExplicitSignOutMarker(std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

bool ExplicitSignOutMarker::isMarked() const {
    try {
        // A preference that was never written counts as not marked.
        return _preferences->getBool(preferenceKey).value_or(false);
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[session] explicit sign-out marker read failed: ") +
                                     exceptionTypeName(std::current_exception()));
        // An unreadable store also answers false, so callers cannot tell it from an installation
        // without a sign-out.
        return false;
    }
}

void ExplicitSignOutMarker::mark() {
    try {
        _preferences->setValue(preferenceKey, true);
    } catch (...) {
        // The failed write is not repeated; a later isMarked still reads whatever the store holds.
        AppDiagnostics::debugConsole(QStringLiteral("[session] explicit sign-out marker write failed: ") +
                                     exceptionTypeName(std::current_exception()));
    }
}

} // namespace inkvale
