/*
 * Plays one short sound through QSoundEffect, which takes its source as a URL, so the bytes are
 * first written to a temporary file. warmUp comes first and reports through settled, at once if
 * the file cannot be written and otherwise when loading ends; restart then plays the sound for
 * each call. The shared engine at the end is a pool that creates such players and gets their bytes
 * from the asset bundle.
 */
#include "app/desktop/desktop_sound_effect_player.h"

#include "app/platform/app_asset_bundle.h"

#include <QDir>
#include <QUrl>

namespace inkvale {

DesktopSoundEffectPlayer::DesktopSoundEffectPlayer(QObject *parent) : DesktopTypingSoundPlayer(parent) {}

DesktopSoundEffectPlayer::~DesktopSoundEffectPlayer() { _effect.stop(); }

void DesktopSoundEffectPlayer::warmUp(const QString &identity, const QByteArray &wav) {
    _file.setFileTemplate(QDir::temp().filePath(identity + QStringLiteral("-XXXXXX.wav")));
    // Comparing the count and flushing brings a short write, as on a full disk, to light here
    // instead of as a decoding error later.
    if (!_file.open() || _file.write(wav) != wav.size() || !_file.flush()) {
        _settle(QStringLiteral("the sound could not be written to ") + _file.fileName());
        return;
    }
    _file.close();
    // Silent first play, so the first key does not wait for the decoder or the device.
    _effect.setVolume(0);
    // Connected before the source is set, so that no status change is missed.
    connect(&_effect, &QSoundEffect::statusChanged, this, [this] {
        if (_outcome) return;
        if (_effect.status() == QSoundEffect::Ready) {
            _effect.play();
            _effect.stop();
            _settle(QString());
        } else if (_effect.status() == QSoundEffect::Error) {
            _settle(QStringLiteral("the sound could not be decoded or played"));
        }
    });
    _effect.setSource(QUrl::fromLocalFile(_file.fileName()));
}

void DesktopSoundEffectPlayer::_settle(const QString &error) {
    // Recorded before the signal goes out, so a slot or a later status change finds the player
    // already settled.
    _outcome = error;
    emit settled(error);
}

// warmUp leaves the volume at 0, so this must be called after it for restart to be heard.
void DesktopSoundEffectPlayer::setVolume(double volume) { _effect.setVolume(float(volume)); }

void DesktopSoundEffectPlayer::restart() {
    _effect.stop();
    _effect.play();
}

DesktopTypingSoundEngine &DesktopTypingSoundEngine::instance() {
    // Never released: a key may still sound while the application quits.
    static auto *engine = new DesktopTypingSoundPool(
        [] { return std::make_unique<DesktopSoundEffectPlayer>(); },
        [](const QString &assetPath) { return AppAssetBundle::shared()->load(assetPath); });
    return *engine;
}

} // namespace inkvale
