#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CommunityAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 1; }
};

} // namespace inkvale
