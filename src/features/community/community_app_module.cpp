#include "features/community/community_app_module.h"

namespace inkvale {

AppManifest CommunityAppModule::manifest() const {
    return {QStringLiteral("community"), QStringLiteral("Community"), QStringLiteral("/community-home"),
            QStringLiteral("Community shell and social core entry for plumet migration.")};
}

} // namespace inkvale
