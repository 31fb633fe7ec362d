#include "features/call_for_works/call_for_works_app_module.h"

namespace inkvale {

AppManifest CallForWorksAppModule::manifest() const {
    return {QStringLiteral("call_for_works"), QStringLiteral("Call for Works"), QStringLiteral("/calls"),
            QStringLiteral("Call-for-works browsing (AU-CALL-001) + user publishing (AU-CALL-002).")};
}

} // namespace inkvale
