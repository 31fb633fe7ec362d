#pragma once

#include "app/desktop/desktop_typing_sound_engine.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

// One audio player of the pool: holds one sound, warmed up once, then restarted per key.
class DesktopTypingSoundPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Loads the sound named `identity` (the same for every player of one sound) and plays it
    // once at volume 0, then stops; `settled` follows (an empty error when ready), unless
    // `outcome` is already known when this returns.
    virtual void warmUp(const QString &identity, const QByteArray &wav) = 0;
    // None while the warm-up runs; an empty text once ready; else the error.
    virtual std::optional<QString> outcome() const = 0;
    virtual void setVolume(double volume) = 0;
    // Plays from the start, cutting off a sound still playing.
    virtual void restart() = 0;

signals:
    void settled(const QString &error);
};

namespace detail {
// A load others may wait for: `done` once it has ended, `finished` as it ends.
class DesktopTypingSoundLoadSignal : public QObject {
    Q_OBJECT
public:
    bool done = false;
signals:
    void finished();
};
} // namespace detail

using DesktopTypingSoundPlayerFactory = std::function<std::unique_ptr<DesktopTypingSoundPlayer>()>;
// The bytes of an asset; throws when there is none.
using DesktopTypingSoundReader = std::function<QByteArray(const QString &assetPath)>;

// The sound module that plays through the system's audio output.
inline constexpr QLatin1StringView desktopSoundModuleName{"inkvale_sound"};
// Players from the named module, loaded on the first call; without the module it makes none
// and key sounds stay off.
DesktopTypingSoundPlayerFactory desktopSoundEffectPlayerFactory(const QString &moduleName = desktopSoundModuleName);

// The engine over a pool of four players of the loaded style. Loads run one after another and
// only the newest request installs its players (a generation counter tells them apart); a
// key plays the next player in turn at once, without any throttling. Errors go to the debug
// console as "[AUDIO-DIAG] ..." lines and leave no style loaded.
class DesktopTypingSoundPool final : public QObject, public DesktopTypingSoundEngine {
    Q_OBJECT
public:
    static constexpr int poolSize = 4;
    static constexpr std::chrono::milliseconds timeLimit{4000};

    DesktopTypingSoundPool(DesktopTypingSoundPlayerFactory factory, DesktopTypingSoundReader reader,
                           QObject *parent = nullptr);
    ~DesktopTypingSoundPool() override;

    void prepare(EditorKeySoundStyle style) override;
    void play(EditorKeySoundStyle style, double volume) override;
    // The same, ending when the style is loaded (or its load ended) and when the sound started
    // (or nothing played).
    QCoro::Task<> prepareAsync(EditorKeySoundStyle style);
    QCoro::Task<> playAsync(EditorKeySoundStyle style, double volume);

    std::optional<EditorKeySoundStyle> loadedStyle() const { return _loadedStyle; }
    const std::vector<std::unique_ptr<DesktopTypingSoundPlayer>> &players() const { return _players; }
    int loadGeneration() const { return _loadGeneration; }

private:
    using Load = detail::DesktopTypingSoundLoadSignal;

    std::shared_ptr<Load> _prepare(EditorKeySoundStyle style);
    QCoro::Task<> _run(std::shared_ptr<Load> previous, std::shared_ptr<Load> load, EditorKeySoundStyle style,
                       int generation);
    QCoro::Task<> _load(EditorKeySoundStyle style, int generation);

    DesktopTypingSoundPlayerFactory _factory;
    DesktopTypingSoundReader _reader;
    std::vector<std::unique_ptr<DesktopTypingSoundPlayer>> _players;
    std::optional<EditorKeySoundStyle> _loadedStyle;
    std::shared_ptr<Load> _pending;
    std::optional<EditorKeySoundStyle> _pendingStyle;
    std::optional<int> _pendingGeneration;
    int _loadGeneration = 0;
    quint64 _nextPlayer = 0;
};


} // namespace inkvale
