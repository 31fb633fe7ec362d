/*
 * Plays one cached WAV through a QSoundEffect that is readied by warmUp and then triggered by
 * restart. warmUp puts the bytes on disk, loads them asynchronously and ends in _settle, which
 * records the outcome and signals it. An unset outcome means not settled yet, an empty string
 * means ready, and other text is the error.
 */
#include "desktop_sound_effect_player.h"

#include "app/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace inkvale {

DesktopSoundEffectPlayer::DesktopSoundEffectPlayer(QObject *parent) : DesktopTypingSoundPlayer(parent) {}

DesktopSoundEffectPlayer::~DesktopSoundEffectPlayer() { _effect.stop(); }

namespace {

// The cached sound, written (atomically) only when it is missing or differs.
bool desktopCachedSound(const QString &path, const QByteArray &wav) {
    QFile existing(path);
    // The size is compared first, so a file of another length is rewritten without being read.
    if (existing.size() == wav.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == wav) return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    // A short write skips commit, and QSaveFile then drops its temporary file and leaves the old
    // one in place.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() && file.commit();
}

} // namespace

void DesktopSoundEffectPlayer::warmUp(const QString &identity, const QByteArray &wav) {
    const QString path = AppPaths::cacheDirectory() + QStringLiteral("/sounds/") + identity + QStringLiteral(".wav");
    if (!desktopCachedSound(path, wav)) {
        _settle(QStringLiteral("the sound could not be written to ") + path);
        return;
    }
    // Silent first play, so the first key does not wait for the decoder or the device.
    _effect.setVolume(0);
    // Connected before setSource, so a status change during loading is not missed. The volume
    // stays at 0 afterwards: setVolume must follow before restart can be heard.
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
    _effect.setSource(QUrl::fromLocalFile(path));
}

void DesktopSoundEffectPlayer::_settle(const QString &error) {
    _outcome = error;
    emit settled(error);
}

void DesktopSoundEffectPlayer::setVolume(double volume) { _effect.setVolume(float(volume)); }

void DesktopSoundEffectPlayer::restart() {
    _effect.stop();
    _effect.play();
}

} // namespace inkvale

inkvale::DesktopTypingSoundPlayer *inkvale_create_sound_effect_player() {
    return new inkvale::DesktopSoundEffectPlayer();
}
