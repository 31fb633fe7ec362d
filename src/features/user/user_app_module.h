#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class UserAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 4; }
};

} // namespace inkvale
