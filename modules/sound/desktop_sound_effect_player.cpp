#include "desktop_sound_effect_player.h"

#include <QDir>
#include <QUrl>

namespace inkvale {

DesktopSoundEffectPlayer::DesktopSoundEffectPlayer(QObject *parent) : DesktopTypingSoundPlayer(parent) {}

DesktopSoundEffectPlayer::~DesktopSoundEffectPlayer() { _effect.stop(); }

void DesktopSoundEffectPlayer::warmUp(const QString &identity, const QByteArray &wav) {
    _file.setFileTemplate(QDir::temp().filePath(identity + QStringLiteral("-XXXXXX.wav")));
    if (!_file.open() || _file.write(wav) != wav.size() || !_file.flush()) {
        _settle(QStringLiteral("the sound could not be written to ") + _file.fileName());
        return;
    }
    _file.close();
    // Silent first play, so the first key does not wait for the decoder or the device.
    _effect.setVolume(0);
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
