#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class ReadingAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 0; }
};

} // namespace inkvale
