#include "app/modular/app_service_registry.h"

#include "app/diagnostics/app_diagnostics.h"

namespace inkvale {

QString AppServiceRegistry::typeName(const std::type_info &type) { return readableTypeName(type); }

QCoro::Task<> AppServiceRegistry::dispose() {
    auto disposers = std::move(_disposers);
    _disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        try {
            co_await (*it)();
        } catch (...) {
            AppDiagnostics::logError(std::current_exception(), std::nullopt, QStringLiteral("platform"));
            AppDiagnostics::debugConsole(QStringLiteral("[registry] dispose failed: ") +
                                         describeException(std::current_exception()));
        }
    }
}

} // namespace inkvale
