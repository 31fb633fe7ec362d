#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <QWidget>

namespace inkvale {

class DesktopTypingSoundEngine;

// Shows the editor it wraps unchanged and gets the key sound ready while the sound is on: the
// style is prepared when the listener is first shown, and again when the style changes or the
// sound is turned on. It never plays, stops or unloads anything; turning the sound off leaves
// the engine loaded.
class DesktopTypingSoundListener : public QWidget {
    Q_OBJECT
public:
    DesktopTypingSoundListener(DesktopTypingSoundEngine &engine, bool enabled, EditorKeySoundStyle style,
                               QWidget *child, QWidget *parent = nullptr);

    bool isSoundEnabled() const { return _enabled; }
    EditorKeySoundStyle style() const { return _style; }
    QWidget *child() const { return _child; }
    // New settings from the page.
    void update(bool enabled, EditorKeySoundStyle style);

protected:
    void showEvent(QShowEvent *event) override;

private:
    DesktopTypingSoundEngine &_engine;
    bool _enabled;
    EditorKeySoundStyle _style;
    QWidget *_child;
    bool _shownOnce = false;
};

} // namespace inkvale
