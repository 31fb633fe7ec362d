#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace inkvale {

// The type-keyed service locator of one runtime. A service is found only under the exact
// type it was registered under (an interface, not its implementation, and the reverse).
class AppServiceRegistry {
public:
    using Disposer = std::function<QCoro::Task<>()>;

    AppServiceRegistry() = default;
    AppServiceRegistry(const AppServiceRegistry &) = delete;
    AppServiceRegistry &operator=(const AppServiceRegistry &) = delete;

    // Stores the instance under T, replacing an earlier one; a disposer registered with the
    // earlier instance still runs on dispose.
    template <typename T>
    void registerSingleton(std::shared_ptr<T> instance,
                           std::function<QCoro::Task<>(std::shared_ptr<T>)> dispose = {}) {
        if (dispose) {
            _disposers.push_back([instance, dispose = std::move(dispose)]() { return dispose(instance); });
        }
        _singletons[std::type_index(typeid(T))] = std::move(instance);
    }

    template <typename T>
    std::shared_ptr<T> get() const {
        const auto it = _singletons.find(std::type_index(typeid(T)));
        if (it == _singletons.end()) {
            throw StateError(QStringLiteral("Service not registered: ") + typeName(typeid(T)));
        }
        return std::static_pointer_cast<T>(it->second);
    }

    template <typename T>
    bool contains() const {
        return _singletons.count(std::type_index(typeid(T))) > 0;
    }

    template <typename T>
    void registerContribution(std::shared_ptr<T> item) {
        _contributions[std::type_index(typeid(T))].push_back(std::move(item));
    }

    // A copy of the contributions of T in registration order; changing it changes nothing here.
    template <typename T>
    std::vector<std::shared_ptr<T>> getAll() const {
        std::vector<std::shared_ptr<T>> result;
        const auto it = _contributions.find(std::type_index(typeid(T)));
        if (it != _contributions.end()) {
            result.reserve(it->second.size());
            for (const auto &item : it->second) {
                result.push_back(std::static_pointer_cast<T>(item));
            }
        }
        return result;
    }

    // Runs every disposer, last registered first, awaiting each. A failing disposer is
    // logged and the walk goes on, so the ones registered earlier (the database among
    // them) still run.
    QCoro::Task<> dispose();

    static QString typeName(const std::type_info &type);

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> _singletons;
    std::unordered_map<std::type_index, std::vector<std::shared_ptr<void>>> _contributions;
    std::vector<Disposer> _disposers;
};

} // namespace inkvale
