#pragma once
// A store repository signed in as the demo writer against a fake back end.
#include "support/bench_cloud_backup.h"

#include "app/shell/app_secure_store.h"
#include "fake_back_end.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"

#include <memory>

namespace inkvale::bench {

// The store's repository as u-1001 (the demo writer) sees it on that back end.
inline std::shared_ptr<InkvaleOnlineStoreRepository> writersStore(test::FakeBackEnd &backEnd) {
    UserBackendAddresses addresses;
    addresses.apiBaseUrl = backEnd.baseUrl();
    addresses.devApiBaseUrl = backEnd.baseUrl();
    const auto config =
        std::make_shared<UserAuthFeatureConfig>(UserBackendEnvironment::remoteProd, addresses, QLocale(QLocale::English));
    const auto session = std::make_shared<BenchSession>(QStringLiteral("u-1001"),
                                                        backEnd.accounts().issueTokens(QStringLiteral("u-1001")).jwt);
    const auto tokens = std::make_shared<SecureUserTokenStore>(std::make_shared<MemoryAppSecureStore>());
    return std::make_shared<InkvaleOnlineStoreRepository>(std::make_shared<InkvaleSocialClient>(config, session, tokens));
}

} // namespace inkvale::bench
