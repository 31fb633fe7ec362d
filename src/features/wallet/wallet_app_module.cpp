#include "features/wallet/wallet_app_module.h"

namespace inkvale {

AppManifest WalletAppModule::manifest() const {
    return {QStringLiteral("wallet"), QStringLiteral("Wallet"), QStringLiteral("/wallet"),
            QStringLiteral("Points balance and credit wallet.")};
}

} // namespace inkvale
