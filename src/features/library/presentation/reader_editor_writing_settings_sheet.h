#pragma once

#include "features/library/presentation/reader_editor_palette.h"
#include "features/settings/domain/app_settings_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAbstractButton;

namespace inkvale {

class DesktopTypingSoundEngine;
class ReaderEditorSliderRow;
class ReaderEditorSwitchCard;
class ReaderStyleController;
class SharedPanelCompactSegmentPicker;

// What the writing settings sheet is opened with: the application settings it shows (read
// once) and the callbacks that store each change.
struct ReaderEditorWritingSettingsInputs {
    bool autosaveEnabled = true;
    qint64 autosaveDelayMillis = 800;
    bool keySoundEnabled = false;
    EditorKeySoundStyle keySoundStyle = EditorKeySoundStyle::typewriter;
    double keySoundVolume = 0.35;
    // Desktop platforms only.
    bool keySoundsOffered = false;
    std::function<QCoro::Task<>(bool)> onAutosaveEnabledChanged;
    std::function<QCoro::Task<>(int)> onAutosaveDelayChanged;
    std::function<QCoro::Task<>(bool)> onKeySoundEnabledChanged;
    std::function<QCoro::Task<>(EditorKeySoundStyle)> onKeySoundStyleChanged;
    std::function<QCoro::Task<>(double)> onKeySoundVolumeChanged;
    // The application's engine when not given.
    DesktopTypingSoundEngine *soundEngine = nullptr;
};

// Font weight, spacing, alignment, content width and margins of the editor's style, and the
// key sound and autosave settings. Style changes go to the controller at once; the settings
// are kept as copies that follow the sheet's own changes while the callbacks store them.
class ReaderEditorWritingSettingsSheet : public QWidget {
    Q_OBJECT
public:
    ReaderEditorWritingSettingsSheet(ReaderStyleController *controller, ReaderEditorWritingSettingsInputs inputs,
                                     const ReaderEditorPalette &palette, QWidget *parent = nullptr);

    // The label of a key sound style in the interface language.
    static QString _keySoundStyleLabel(EditorKeySoundStyle style);

    ReaderEditorSliderRow *fontWeightSlider() const { return _fontWeight; }
    ReaderEditorSliderRow *letterSpacingSlider() const { return _letterSpacing; }
    ReaderEditorSliderRow *wordSpacingSlider() const { return _wordSpacing; }
    SharedPanelCompactSegmentPicker *alignmentPicker() const { return _alignment; }
    ReaderEditorSliderRow *contentWidthSlider() const { return _contentWidth; }
    ReaderEditorSliderRow *horizontalMarginSlider() const { return _horizontalMargin; }
    ReaderEditorSliderRow *topMarginSlider() const { return _topMargin; }
    // Null when key sounds are not offered.
    QWidget *keySoundSection() const { return _keySoundSection; }
    ReaderEditorSwitchCard *keySoundSwitch() const { return _keySoundSwitch; }
    QList<QAbstractButton *> keySoundStyleChips() const { return _styleChips; }
    ReaderEditorSliderRow *keySoundVolumeSlider() const { return _volume; }
    QAbstractButton *keySoundPreviewButton() const { return _preview; }
    ReaderEditorSwitchCard *autosaveSwitch() const { return _autosaveSwitch; }
    ReaderEditorSliderRow *autosaveDelaySlider() const { return _autosaveDelay; }

    double autosaveDelayMillis() const { return _autosaveDelayMillis; }
    double keySoundVolume() const { return _keySoundVolume; }
    EditorKeySoundStyle keySoundStyle() const { return _keySoundStyle; }

private:
    void _refreshStyle();
    void _refreshSettings();
    DesktopTypingSoundEngine &_engine() const;

    QPointer<ReaderStyleController> _controller;
    ReaderEditorWritingSettingsInputs _inputs;
    bool _autosaveEnabled;
    double _autosaveDelayMillis;
    bool _keySoundEnabled;
    EditorKeySoundStyle _keySoundStyle;
    double _keySoundVolume;

    ReaderEditorSliderRow *_fontWeight = nullptr;
    ReaderEditorSliderRow *_letterSpacing = nullptr;
    ReaderEditorSliderRow *_wordSpacing = nullptr;
    SharedPanelCompactSegmentPicker *_alignment = nullptr;
    ReaderEditorSliderRow *_contentWidth = nullptr;
    ReaderEditorSliderRow *_horizontalMargin = nullptr;
    ReaderEditorSliderRow *_topMargin = nullptr;
    QWidget *_keySoundSection = nullptr;
    ReaderEditorSwitchCard *_keySoundSwitch = nullptr;
    QWidget *_keySoundDetails = nullptr;
    QList<QAbstractButton *> _styleChips;
    ReaderEditorSliderRow *_volume = nullptr;
    QAbstractButton *_preview = nullptr;
    ReaderEditorSwitchCard *_autosaveSwitch = nullptr;
    ReaderEditorSliderRow *_autosaveDelay = nullptr;
    QWidget *_autosaveDelayHost = nullptr;
};

} // namespace inkvale
