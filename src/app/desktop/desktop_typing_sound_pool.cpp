/*
 * Keeps the ready players of one style and plays keys on them in turn, loading them in coroutines
 * that run one after another. Preparing and playing both go through _prepare, which answers with a
 * Load that is already done, shared with a running request, or queued behind the previous one.
 * _loadGeneration marks the newest request, and a load with an older number installs nothing. Code
 * that uses the pool after a co_await first checks a QPointer, because the pool may be gone by
 * then.
 */
#include "app/desktop/desktop_typing_sound_pool.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

namespace inkvale {

namespace {

constexpr QLatin1StringView typingSoundSource{"typing_sound"};

void typingSoundDiagnostic(const QString &what, const QString &error) {
    AppDiagnostics::debugConsole(QStringLiteral("[AUDIO-DIAG] ") + what + QStringLiteral(": ") + error);
}

} // namespace

QString desktopTypingSoundAssetPath(EditorKeySoundStyle style) {
    return QStringLiteral("sounds/typing/") + toWire(style) + QStringLiteral(".wav");
}

DesktopTypingSoundPool::DesktopTypingSoundPool(DesktopTypingSoundPlayerFactory factory, DesktopTypingSoundReader reader,
                                               QObject *parent)
    : QObject(parent), _factory(std::move(factory)), _reader(std::move(reader)) {}

DesktopTypingSoundPool::~DesktopTypingSoundPool() = default;

void DesktopTypingSoundPool::prepare(EditorKeySoundStyle style) { detachTask(prepareAsync(style), typingSoundSource); }

void DesktopTypingSoundPool::play(EditorKeySoundStyle style, double volume) {
    detachTask(playAsync(style, volume), typingSoundSource);
}

QCoro::Task<> DesktopTypingSoundPool::prepareAsync(EditorKeySoundStyle style) {
    const std::shared_ptr<Load> load = _prepare(style);
    // finished is emitted once, possibly before _prepare even returns, so waiting on a Load that
    // is already done would never end.
    if (!load->done) co_await qCoro(load.get(), &Load::finished);
}

std::shared_ptr<DesktopTypingSoundPool::Load> DesktopTypingSoundPool::_prepare(EditorKeySoundStyle style) {
    if (_loadedStyle == style && !_players.empty()) {
        // A load still under way for another style must not replace this one.
        if (_pending) ++_loadGeneration;
        auto done = std::make_shared<Load>();
        done->done = true;
        return done;
    }
    // Requests for one style while its load runs share that load.
    if (_pending && _pendingStyle == style && _pendingGeneration == _loadGeneration) return _pending;
    const int generation = ++_loadGeneration;
    auto load = std::make_shared<Load>();
    const std::shared_ptr<Load> previous = _pending;
    // The pending fields are set before _run starts, because the coroutine runs at once and may
    // finish and clear them before this function returns.
    _pending = load;
    _pendingStyle = style;
    _pendingGeneration = generation;
    detachTask(_run(previous, load, style, generation), typingSoundSource);
    return load;
}

QCoro::Task<> DesktopTypingSoundPool::_run(std::shared_ptr<Load> previous, std::shared_ptr<Load> load,
                                           EditorKeySoundStyle style, int generation) {
    const QPointer<DesktopTypingSoundPool> self(this);
    // Loads run one after another; an older one's outcome does not matter here.
    if (previous && !previous->done) co_await qCoro(previous.get(), &Load::finished);
    if (self && _loadGeneration == generation) co_await _load(style, generation);
    // done is set before the signal, so code resumed by it sees the load as over. The signal is
    // sent even for a skipped load or a deleted pool, or the waiters would hang.
    load->done = true;
    emit load->finished();
    // A waiter resumed by the signal may have queued a newer load, which must not be cleared here.
    if (self && _pending == load) {
        _pending.reset();
        _pendingStyle.reset();
        _pendingGeneration.reset();
    }
}

QCoro::Task<> DesktopTypingSoundPool::_load(EditorKeySoundStyle style, int generation) {
    const QPointer<DesktopTypingSoundPool> self(this);
    {
        // The old style's players go first, one by one.
        std::vector<std::unique_ptr<DesktopTypingSoundPlayer>> old = std::move(_players);
        _players.clear();
        _loadedStyle.reset();
        for (auto &player : old) player.reset();
    }
    std::optional<QString> error;
    QByteArray wav;
    try {
        // The assets are read from the resource file at once: no time limit needed here.
        wav = _reader(QStringLiteral("assets/") + desktopTypingSoundAssetPath(style));
    } catch (...) {
        error = describeException(std::current_exception());
    }
    std::vector<std::unique_ptr<DesktopTypingSoundPlayer>> fresh;
    for (int i = 0; !error && i < poolSize; ++i) {
        std::unique_ptr<DesktopTypingSoundPlayer> player = _factory ? _factory() : nullptr;
        if (!player) {
            error = QStringLiteral("no audio player");
            break;
        }
        // The players of a style share one sound file.
        player->warmUp(QStringLiteral("typing-") + toWire(style), wav);
        std::optional<QString> outcome = player->outcome();
        // No outcome means the player is still getting ready, an empty one means success, and text
        // is an error. The wait itself gives none when the time limit passes.
        if (!outcome) {
            const std::optional<QString> settled = co_await qCoro(player.get(), &DesktopTypingSoundPlayer::settled, timeLimit);
            if (!self) co_return;
            outcome = settled ? *settled : QStringLiteral("the player was not ready within 4 seconds");
        }
        if (!outcome->isEmpty()) {
            error = *outcome;
            break;
        }
        fresh.push_back(std::move(player));
    }
    // One failed player fails the whole style, and those already in fresh are dropped. The loaded
    // style stays unset, so the next key tries the load again.
    if (error) {
        typingSoundDiagnostic(QStringLiteral("load error"), *error);
        if (_loadGeneration == generation) {
            _players.clear();
            _loadedStyle.reset();
        }
        co_return;
    }
    // A newer request came in meanwhile: these players are not wanted.
    if (_loadGeneration != generation) co_return;
    _players = std::move(fresh);
    _loadedStyle = style;
}

QCoro::Task<> DesktopTypingSoundPool::playAsync(EditorKeySoundStyle style, double volume) {
    const QPointer<DesktopTypingSoundPool> self(this);
    const std::shared_ptr<Load> load = _prepare(style);
    if (!load->done) co_await qCoro(load.get(), &Load::finished);
    // The load may have failed or been overtaken by another style; the key then stays silent.
    if (!self || _loadedStyle != style || _players.empty()) co_return;
    // With three players the keys use 0, 1, 2 and then 0 again, so a quick key restarts the player
    // used longest ago and lets the latest sounds ring on.
    DesktopTypingSoundPlayer *player = _players.at(_nextPlayer % _players.size()).get();
    ++_nextPlayer;
    try {
        player->setVolume(std::clamp(volume, 0.0, 1.0));
        player->restart();
    } catch (...) {
        typingSoundDiagnostic(QStringLiteral("play error"), describeException(std::current_exception()));
    }
}

} // namespace inkvale
