#pragma once

#include "app/modular/app_module.h"

namespace inkvale {

class ReaderAppModule final : public AppModule {
public:
    AppManifest manifest() const override;
    int shellBranch() const override { return 2; }
};

} // namespace inkvale
