#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class OnboardingAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
};

} // namespace inkvale
