#pragma once

#include "app/platform/app_tasks.h"
#include "features/growth/data/growth_repository.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

// The growth repository in force: the one most recently installed by the growth module.
void installGrowthRepository(std::shared_ptr<GrowthRepository> repository);
// Throws "GrowthRepository must be provided" while none is installed.
std::shared_ptr<GrowthRepository> growthRepositoryProvider();
// For tests: forgets the installed repository.
void resetGrowthRepositoryForTest();

// The change signal of a growth loader.
class GrowthLoaderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// One asynchronous value a growth screen watches: loading, a result or a failure. While it
// fetches again the last result (or failure) stays in place; only the newest fetch counts.
template <typename T>
class GrowthLoader final : public GrowthLoaderBase {
public:
    using Fetch = std::function<QCoro::Task<T>()>;

    explicit GrowthLoader(Fetch fetch, QObject *parent = nullptr) : GrowthLoaderBase(parent), _fetch(std::move(fetch)) {}

    // True until the first fetch has ended.
    bool isFirstLoad() const { return !_value && !_failure; }
    bool isFetching() const { return _fetching; }
    const std::optional<T> &value() const { return _value; }
    std::exception_ptr failure() const { return _failure; }

    // Fetches again; the task ends when this fetch has ended (or was superseded).
    QCoro::Task<> reload() {
        const quint64 generation = ++_generation;
        _fetching = true;
        const QPointer<GrowthLoaderBase> self(this);
        const Fetch fetch = _fetch;
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            result = co_await fetch();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || generation != _generation) co_return;
        _fetching = false;
        _failure = failure;
        if (!failure) _value = std::move(result);
        else _value.reset();
        emit changed();
    }
    void invalidate() { detachTask(reload(), QStringLiteral("growth")); }

private:
    Fetch _fetch;
    quint64 _generation = 0;
    bool _fetching = false;
    std::optional<T> _value;
    std::exception_ptr _failure;
};

} // namespace inkvale
