#include "features/onboarding/onboarding_app_module.h"

namespace inkvale {

AppManifest OnboardingAppModule::manifest() const {
    return {QStringLiteral("onboarding"), QStringLiteral("Onboarding"), QStringLiteral("/onboarding"),
            QStringLiteral("First-run feature introduction and consent gate.")};
}

} // namespace inkvale
