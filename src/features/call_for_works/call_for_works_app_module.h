#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class CallForWorksAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 3; }
};

} // namespace inkvale
