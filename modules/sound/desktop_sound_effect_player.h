#pragma once

#include "app/desktop/desktop_typing_sound_pool.h"

#include <QSoundEffect>

namespace inkvale {

// A pool player over the system's audio output. The sound effect reads a file, so the bytes
// are kept in one file per sound in the application's cache folder, shared by every player of
// that sound and by later runs: nothing is left in the system's temporary folder.
class DesktopSoundEffectPlayer final : public DesktopTypingSoundPlayer {
    Q_OBJECT
public:
    explicit DesktopSoundEffectPlayer(QObject *parent = nullptr);
    ~DesktopSoundEffectPlayer() override;

    void warmUp(const QString &identity, const QByteArray &wav) override;
    std::optional<QString> outcome() const override { return _outcome; }
    void setVolume(double volume) override;
    void restart() override;

private:
    void _settle(const QString &error);

    QSoundEffect _effect;
    std::optional<QString> _outcome;
};

} // namespace inkvale

// The module's one entry point, found by name when the module is loaded.
extern "C" Q_DECL_EXPORT inkvale::DesktopTypingSoundPlayer *inkvale_create_sound_effect_player();
