#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace inkvale {

// One registration, as the registry saw it: tests read what a step registered, in order.
struct AppServiceRegistration {
    enum class Kind { singleton, lazySingleton, contribution };
    QString step; // the bootstrap step that registered it; empty outside the module steps
    Kind kind = Kind::singleton;
    QString type;
    bool withDisposer = false;
    bool operator==(const AppServiceRegistration &) const = default;
};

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
        _record(AppServiceRegistration::Kind::singleton, typeid(T), bool(dispose));
        if (dispose) {
            _disposers.push_back([instance, dispose = std::move(dispose)]() { return dispose(instance); });
        }
        _factories.erase(std::type_index(typeid(T)));
        _singletons[std::type_index(typeid(T))] = std::move(instance);
    }

    // Stores how to make the instance under T: it is made on the first get<T>() and kept, so
    // a feature nobody opens costs no object. The disposer runs only for an instance made.
    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>(AppServiceRegistry &)> factory,
                               std::function<QCoro::Task<>(std::shared_ptr<T>)> dispose = {}) {
        auto made = std::make_shared<std::shared_ptr<T>>();
        _record(AppServiceRegistration::Kind::lazySingleton, typeid(T), bool(dispose));
        if (dispose) {
            _disposers.push_back([made, dispose = std::move(dispose)]() { return _disposeMade<T>(made, dispose); });
        }
        _singletons.erase(std::type_index(typeid(T)));
        _factories[std::type_index(typeid(T))] = [made, factory = std::move(factory)](AppServiceRegistry &registry) {
            *made = factory(registry);
            return std::shared_ptr<void>(*made);
        };
    }

    template <typename T>
    std::shared_ptr<T> get() const {
        const auto it = _singletons.find(std::type_index(typeid(T)));
        if (it != _singletons.end()) return std::static_pointer_cast<T>(it->second);
        return std::static_pointer_cast<T>(_make(typeid(T)));
    }

    template <typename T>
    bool contains() const {
        return containsType(typeid(T));
    }

    bool containsType(const std::type_info &type) const {
        const std::type_index key(type);
        return _singletons.count(key) > 0 || _factories.count(key) > 0;
    }

    // Names the bootstrap step whose registrations follow.
    void enterStep(QString step) {
        _step = std::move(step);
        _steps << _step;
    }
    // The steps entered, in the order they ran.
    const QStringList &steps() const { return _steps; }
    // Every registration so far, in order.
    std::vector<AppServiceRegistration> registrations() const;

    // How many disposers wait for dispose(); tests see what a module added.
    std::size_t disposerCount() const { return _disposers.size(); }

    // How many lazily registered services have been made so far, and how many wait unmade.
    int lazyMadeCount() const { return _lazyMade; }
    int lazyPendingCount() const { return int(_factories.size()); }

    template <typename T>
    void registerContribution(std::shared_ptr<T> item) {
        _record(AppServiceRegistration::Kind::contribution, typeid(T), false);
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
    using Factory = std::function<std::shared_ptr<void>(AppServiceRegistry &)>;

    // The coroutine holds its own copies, whatever becomes of the disposer that started it.
    template <typename T>
    static QCoro::Task<> _disposeMade(std::shared_ptr<std::shared_ptr<T>> made,
                                      std::function<QCoro::Task<>(std::shared_ptr<T>)> dispose) {
        if (*made) co_await dispose(*made);
    }

    struct _Registered {
        QString step;
        AppServiceRegistration::Kind kind;
        const std::type_info *type;
        bool withDisposer;
    };
    // The type's name is read only when asked for: a start makes hundreds of registrations.
    void _record(AppServiceRegistration::Kind kind, const std::type_info &type, bool withDisposer) {
        _registered.push_back({_step, kind, &type, withDisposer});
    }

    // Makes the lazily registered instance of the type, or fails as an unregistered one.
    std::shared_ptr<void> _make(const std::type_info &type) const;

    // Lazy instances join the singletons when first asked for, through a const get.
    mutable std::unordered_map<std::type_index, std::shared_ptr<void>> _singletons;
    mutable std::unordered_map<std::type_index, Factory> _factories;
    mutable int _lazyMade = 0;
    std::unordered_map<std::type_index, std::vector<std::shared_ptr<void>>> _contributions;
    std::vector<Disposer> _disposers;
    QString _step;
    QStringList _steps;
    std::vector<_Registered> _registered;
};

} // namespace inkvale
