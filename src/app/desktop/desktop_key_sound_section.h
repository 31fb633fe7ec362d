#pragma once

#include "features/settings/domain/app_settings_state.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QLabel;
class QSlider;

namespace inkvale {

class AppSettingsNotifier;
class DesktopSwitchRow;

// The key sounds in the editor settings panel: the switch and, while it is on, the five styles
// and the volume. The slider spans 0.05 to 0.8; a stored volume outside that range stays as it
// is until the author moves the slider.
class DesktopKeySoundSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int volumeSteps = 16; // 0.05 .. 0.8

    explicit DesktopKeySoundSection(std::shared_ptr<AppSettingsNotifier> settings, QWidget *parent = nullptr);

    static QString styleLabel(EditorKeySoundStyle style);

private:
    void _sync();

    std::shared_ptr<AppSettingsNotifier> _settings;
    DesktopSwitchRow *_switch = nullptr;
    QWidget *_details = nullptr;
    QButtonGroup *_styles = nullptr;
    QLabel *_percent = nullptr;
    QSlider *_slider = nullptr;
};

} // namespace inkvale
