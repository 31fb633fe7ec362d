#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace inkvale {

// Awaits two requests that are both under way, the second even after the first failed, so no
// request is left running unawaited; then the first failure, if any, passes on.
template <typename A, typename B>
QCoro::Task<std::pair<A, B>> communityAwaitBoth(QCoro::Task<A> first, QCoro::Task<B> second) {
    std::exception_ptr failure;
    std::optional<A> a;
    std::optional<B> b;
    try {
        a = co_await std::move(first);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    try {
        b = co_await std::move(second);
    } catch (const std::exception &) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    co_return std::pair<A, B>(std::move(*a), std::move(*b));
}

} // namespace inkvale
