#include "features/reader/reader_app_module.h"

namespace inkvale {

AppManifest ReaderAppModule::manifest() const {
    return {QStringLiteral("reader"), QStringLiteral("Reader"), QStringLiteral("/reader"),
            QStringLiteral("Creative and published reading routes.")};
}

} // namespace inkvale
