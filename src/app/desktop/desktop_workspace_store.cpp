/*
 * Stores the tabs snapshot and the layouts through one chain of futures, so writes land in the
 * order they were requested. Each write takes the current end of the chain as its predecessor and
 * becomes the new end; reads wait for the chain to settle before they touch the preferences. The
 * chain lives in a shared state that the running coroutines hold, not in the store object. A
 * failed write reaches only the task returned to its caller, and reads turn failures into empty or
 * default results.
 */
#include "app/desktop/desktop_workspace_store.h"

#include "app/navigation/app_location.h"
#include "app/platform/app_preferences.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace inkvale {

struct DesktopWorkspaceStore::State {
    std::shared_ptr<AppPreferences> preferences;
    // The last write started; a finished future at first.
    QFuture<void> pendingWrite;
    // Raised with every write, so a waiter can tell whether another was chained meanwhile.
    quint64 writeCount = 0;

    std::shared_ptr<AppPreferences> store() const { return preferences ? preferences : AppPreferences::shared(); }
};

namespace {
// Gives the first write a predecessor that has already ended, so the chain needs no special case
// for its start.
QFuture<void> finishedWrite() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Used where only the end of a write matters: awaiting a failed future rethrows its exception,
// which would otherwise stop the next write or a read.
QCoro::Task<> awaitIgnoringFailure(QFuture<void> future) {
    try {
        co_await future;
    } catch (...) {
    }
}

// Lets the exception through, so the caller of this one write learns that it failed.
QCoro::Task<> awaitWrite(QFuture<void> future) { co_await future; }

// Runs detached and holds the state: the write completes even when its store is gone.
QCoro::Task<> runChainedWrite(std::shared_ptr<DesktopWorkspaceStore::State> state, QFuture<void> previous,
                              QString key, QString text, std::shared_ptr<QPromise<void>> promise) {
    co_await awaitIgnoringFailure(previous);
    try {
        state->store()->setValue(key, text);
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Needed after a failure too: later writes and waiting reads resume only when this future
    // ends.
    promise->finish();
}

// Waits for every write of the chain, including those chained while waiting.
QCoro::Task<> awaitChain(std::shared_ptr<DesktopWorkspaceStore::State> state) {
    quint64 awaited = 0;
    do {
        awaited = state->writeCount;
        // Example: with writeCount at 2 the loop waits for write 2; if write 3 was chained
        // meanwhile, 2 differs from 3 and it waits again.
        co_await awaitIgnoringFailure(state->pendingWrite);
    } while (awaited != state->writeCount);
}

QCoro::Task<DesktopWorkLayoutPreferences> readDefaultLayoutAfterChain(
    std::shared_ptr<DesktopWorkspaceStore::State> state) {
    try {
        co_await awaitChain(state);
        co_return DesktopWorkLayoutPreferences::decode(state->store()->getString(DesktopWorkspaceStore::defaultLayoutKey));
    } catch (...) {
        co_return DesktopWorkLayoutPreferences{};
    }
}
} // namespace

DesktopWorkspaceStore::DesktopWorkspaceStore(std::shared_ptr<AppPreferences> preferences)
    : _state(std::make_shared<State>()) {
    _state->preferences = std::move(preferences);
    _state->pendingWrite = finishedWrite();
}

QString DesktopWorkspaceStore::_layoutKey(const QString &workId) {
    // The id is encoded as a URI component before it joins the key, so reads and writes must both
    // build the key here.
    return layoutKeyPrefix + AppLocation::encodeUriComponent(workId);
}

QCoro::Task<> DesktopWorkspaceStore::_chainWrite(QString key, QString text) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> previous = _state->pendingWrite;
    const QFuture<void> mine = promise->future();
    // The new end of the chain must be in place before the write starts, so that whatever is
    // chained or read from then on waits for this one too. There is no suspension between taking
    // the predecessor and replacing it, so two writes cannot follow the same one.
    _state->pendingWrite = mine;
    ++_state->writeCount;
    runChainedWrite(_state, previous, std::move(key), std::move(text), promise);
    // The returned task only watches the write; dropping it does not cancel anything.
    return awaitWrite(mine);
}

QCoro::Task<> DesktopWorkspaceStore::write(const DesktopWorkspaceSnapshot &snapshot) {
    // The snapshot is turned into text before the call returns, so the caller may change or
    // destroy it while the write is pending.
    return _chainWrite(snapshotKey, json::dump(snapshot.toJson()));
}

QCoro::Task<> DesktopWorkspaceStore::writeLayout(const QString &workId, const DesktopWorkLayoutPreferences &layout) {
    return _chainWrite(_layoutKey(workId), json::dump(layout.toJson()));
}

QCoro::Task<> DesktopWorkspaceStore::writeDefaultLayout(const DesktopWorkLayoutPreferences &layout) {
    return _chainWrite(defaultLayoutKey, json::dump(layout.toJson()));
}

QCoro::Task<> DesktopWorkspaceStore::_waitForPendingWrites() const {
    // The local copy keeps the state alive across the wait, even if the store is destroyed
    // meanwhile.
    const std::shared_ptr<State> state = _state;
    co_await awaitChain(state);
    state->store()->sync();
}

QCoro::Task<std::optional<DesktopWorkspaceSnapshot>> DesktopWorkspaceStore::read() const {
    const std::shared_ptr<State> state = _state;
    try {
        co_await awaitChain(state);
        const std::optional<QString> text = state->store()->getString(snapshotKey);
        if (!text) co_return std::nullopt;
        co_return DesktopWorkspaceSnapshot::decode(*text);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<DesktopWorkLayoutPreferences> DesktopWorkspaceStore::readLayout(const QString &workId) const {
    const std::shared_ptr<State> state = _state;
    // Built before the first suspension, because the referenced id may be gone once the coroutine
    // resumes.
    const QString key = _layoutKey(workId);
    try {
        co_await awaitChain(state);
        const std::optional<QString> text = state->store()->getString(key);
        if (text) {
            const std::optional<Json> parsed = json::tryParse(*text);
            // Text that is not a JSON object counts as no layout of its own and leads to the
            // default below, instead of being decoded.
            if (parsed && parsed->is_object()) co_return DesktopWorkLayoutPreferences::decode(text);
        }
    } catch (...) {
    }
    // Reached when the work has no usable layout or reading it threw. It waits for the chain
    // again, so a default written meanwhile is seen.
    co_return co_await readDefaultLayoutAfterChain(state);
}

QCoro::Task<DesktopWorkLayoutPreferences> DesktopWorkspaceStore::readDefaultLayout() const {
    return readDefaultLayoutAfterChain(_state);
}

} // namespace inkvale
