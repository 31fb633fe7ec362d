/*
 * Makes lazily registered services on first request and disposes of what was registered with a
 * disposer. A made instance moves from the factories to the singletons, so later gets find it
 * without coming here.
 */
#include "app/modular/app_service_registry.h"

#include "app/diagnostics/app_diagnostics.h"

namespace inkvale {

QString AppServiceRegistry::typeName(const std::type_info &type) { return readableTypeName(type); }

std::vector<AppServiceRegistration> AppServiceRegistry::registrations() const {
    std::vector<AppServiceRegistration> result;
    result.reserve(_registered.size());
    for (const _Registered &entry : _registered) {
        result.push_back({entry.step, entry.kind, typeName(*entry.type), entry.withDisposer});
    }
    return result;
}

std::shared_ptr<void> AppServiceRegistry::_make(const std::type_info &type) const {
    const auto it = _factories.find(std::type_index(type));
    if (it == _factories.end()) {
        throw StateError(QStringLiteral("Service not registered: ") + typeName(type));
    }
    // Taken out first: a factory asking for its own type fails instead of recursing.
    Factory factory = std::move(it->second);
    // If A's factory gets B and B's factory gets A, the second request for A finds no factory and
    // throws; both factories are then put back.
    _factories.erase(it);
    std::shared_ptr<void> instance;
    try {
        instance = factory(const_cast<AppServiceRegistry &>(*this));
    } catch (...) {
        // A failed making is tried again by the next caller.
        _factories.emplace(std::type_index(type), std::move(factory));
        throw;
    }
    ++_lazyMade;
    // Stored only after the factory has succeeded, so a failure leaves no empty entry behind.
    _singletons[std::type_index(type)] = instance;
    return instance;
}

QCoro::Task<> AppServiceRegistry::dispose() {
    // The list is taken over before the first await, so a second dispose finds nothing to run. The
    // singletons stay, and a disposer can still get other services.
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
