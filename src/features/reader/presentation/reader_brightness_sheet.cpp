/*
 * Shows a brightness slider above the shared theme and background panel and reports changes
 * through callbacks. The draft brightness and draft theme hold what the sheet shows, while
 * `_style` holds the last style handed in, which setStyle() compares against to decide what to
 * refresh. Slider moves run through _moveBrightness() and a release through _endBrightnessDrag().
 * When the look supplies theme colours, a theme change recolours the sheet at once but gives the
 * appearance panel its new configuration on a later turn of the event loop.
 */
#include "features/reader/presentation/reader_brightness_sheet.h"

#include "features/reader/presentation/reader_editor_sheet_controls.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "shared/presentation/shared_panels.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Rounded for display only: 0.456 shows as 46%, while the callbacks still get the unrounded value.
QString brightnessPercentText(double value) { return QString::number(std::llround(value * 100)) + QStringLiteral("%"); }

// The pick lives in the coroutine: the sheet holding the lambda may close meanwhile.
QCoro::Task<std::optional<QString>> brightnessRunPick(std::function<QCoro::Task<std::optional<QString>>()> pick) {
    // Without a pick function the result is the same as a pick that chose nothing.
    if (!pick) co_return std::nullopt;
    co_return co_await pick();
}

} // namespace

// Keeps brightness between the look's minimum and 1.0: with a minimum of 0.1, 0.05 becomes 0.1 and
// 1.4 becomes 1.0. NaN and infinity become full brightness. The minimum must not exceed 1.0, or
// std::clamp has no defined result.
double ReaderBrightnessSheet::_normalizeBrightness(double value) const {
    return std::isfinite(value) ? std::clamp(value, _look.minBrightness, 1.0) : 1.0;
}

// Each entry holds its own copy of `apply` and wraps the new value in a closure that captures it
// by value, so `apply` may run that closure after the callback has returned.
ReaderBrightnessSheet::Callbacks ReaderBrightnessSheet::Callbacks::forController(
    std::function<void(const std::function<void(ReaderStyleController &)> &)> apply) {
    // `pickCustomImage` stays empty here; until a caller sets it, asking for a custom image yields
    // none.
    Callbacks callbacks;
    callbacks.theme = [apply](ReaderThemePreset preset) { apply([preset](ReaderStyleController &c) { c.updateTheme(preset); }); };
    callbacks.brightness = [apply](double value) {
        apply([value](ReaderStyleController &c) { c.updatePageBrightness(value); });
    };
    callbacks.backgroundImagePath = [apply](std::optional<QString> path) {
        apply([path](ReaderStyleController &c) { c.updateBackgroundImagePath(path); });
    };
    callbacks.backgroundOpacity = [apply](double value) {
        apply([value](ReaderStyleController &c) { c.updateBackgroundOpacity(value); });
    };
    return callbacks;
}

ReaderBrightnessSheet::ReaderBrightnessSheet(ReaderBrightnessLook look, const ReaderStyleState &style,
                                             Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _look(std::move(look)), _style(style), _callbacks(std::move(callbacks)),
      _draftThemePreset(style.themePreset) {
    setObjectName(_look.objectName);
    // Set in the body because normalizing reads `_look`; _panel() below likewise needs the look
    // and the draft theme in place.
    _draftBrightness = _normalizeBrightness(style.pageBrightness);
    const SharedPanelColors panel = _panel();
    // The slider callback holds a guarded pointer, so a move that arrives after the sheet is
    // destroyed does nothing.
    QPointer<ReaderBrightnessSheet> self(this);
    const auto move = [self](double value) {
        if (self) self->_moveBrightness(value);
    };
    const double minimum = _look.minBrightness;
    // Exactly one of `_labelledRow` and `_chipSlider` is created, and the other stays null. The
    // accessors and _showBrightness() rely on this to choose between them.
    if (_look.labelledRow) {
        _labelledRow = new ReaderEditorSliderRow(_look.brightnessTitle, _draftBrightness, minimum, 1.0, 0,
                                                 brightnessPercentText(_draftBrightness), move, panel);
        _brightnessCard = new SharedPanelSectionCard(panel, _look.brightnessTitle, _labelledRow);
    } else {
        // The section's title names it; the slider carries the name for a screen reader.
        _chipSlider = new ReaderSettingSlider(QString(), brightnessPercentText(_draftBrightness), _draftBrightness,
                                              minimum, 1.0, 900, move, panel);
        _chipSlider->slider()->setAccessibleName(_look.brightnessTitle);
        _brightnessCard = new ReaderSectionCard(panel, _look.brightnessTitle, new SharedPanelSliderCard(panel, _chipSlider));
    }
    _brightnessCard->setObjectName(_look.sectionObjectName);
    // Moves arrive through the callback given to the row; the release needs its own connection,
    // made once the slider exists.
    connect(brightnessSlider(), &QSlider::sliderReleased, this, [this] { _endBrightnessDrag(); });

    SharedAppearanceSheetConfig config = _appearanceConfig();
    config.leadingSections = {_brightnessCard};
    _appearance = new SharedAppearanceSheet(config, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_appearance);
    // Runs last because _restyle() works on the brightness card and the appearance panel. Without
    // a colour function the sheet keeps the fixed panel colours it was built with.
    if (_look.themeColors) _restyle();
}

QSlider *ReaderBrightnessSheet::brightnessSlider() const {
    return _labelledRow ? _labelledRow->slider() : _chipSlider->slider();
}

QLabel *ReaderBrightnessSheet::brightnessValueLabel() const {
    return _labelledRow ? _labelledRow->valueLabel() : _chipSlider->valueLabel();
}

double ReaderBrightnessSheet::brightnessThumbValue() const {
    return _labelledRow ? _labelledRow->thumbValue() : _chipSlider->thumbValue();
}

// Follows the draft theme, so the colours change as soon as a theme is picked, before a newer
// style comes back through setStyle().
ReaderColors ReaderBrightnessSheet::sheetColors() const {
    return _look.themeColors ? _look.themeColors(_draftThemePreset) : ReaderColors::fromReaderTheme(_draftThemePreset);
}

SharedPanelColors ReaderBrightnessSheet::_panel() const {
    return _look.themeColors ? ReaderPanelColorMapping::panel(sheetColors()) : _look.panel;
}

// Builds a whole configuration from the current state. The selected theme comes from the draft,
// but the background path and opacity come from the last style handed in.
SharedAppearanceSheetConfig ReaderBrightnessSheet::_appearanceConfig() const {
    // The method is const, yet the callbacks stored in the configuration change the sheet later,
    // hence the cast.
    QPointer<ReaderBrightnessSheet> self(const_cast<ReaderBrightnessSheet *>(this));
    SharedAppearanceSheetConfig config;
    config.scene = _look.scene;
    config.showTitle = _look.showTitle;
    config.panelColors = _panel();
    config.themeSectionTitle = _look.themeSectionTitle;
    config.backgroundSectionTitle = _look.backgroundSectionTitle;
    config.opacityLabel = _look.opacityLabel;
    config.themeLabel = _look.themeLabel;
    config.backgroundLabel = _look.backgroundLabel;
    config.selectedThemeId = SharedAppearanceCatalog::themeIdForReaderPreset(_draftThemePreset);
    config.backgroundPath = _style.backgroundImagePath;
    config.backgroundOpacity = _style.backgroundOpacity;
    config.onThemeSelected = [self](const QString &themeId) {
        if (!self) return;
        const std::optional<ReaderThemePreset> preset = SharedAppearanceCatalog::readerPresetForThemeId(themeId);
        // An id with no matching reader preset is ignored: the draft stays and nothing is
        // reported.
        if (!preset) return;
        // The draft has to change before _restyle(), which takes its colours from it.
        self->_draftThemePreset = *preset;
        if (self->_look.themeColors) self->_restyle();
        if (self && self->_callbacks.theme) self->_callbacks.theme(*preset);
    };
    config.onBackgroundPathChanged = [self](const std::optional<QString> &path) {
        if (self && self->_callbacks.backgroundImagePath) self->_callbacks.backgroundImagePath(path);
    };
    config.onBackgroundOpacityChanged = [self](double opacity) {
        if (self && self->_callbacks.backgroundOpacity) self->_callbacks.backgroundOpacity(std::clamp(opacity, 0.0, 1.0));
    };
    // The caller's side applies and stores a picked image even when this sheet is gone.
    const std::function<QCoro::Task<std::optional<QString>>()> pick = _callbacks.pickCustomImage;
    // `pick` is captured by value, so opening the picker needs nothing from the sheet.
    config.onPickCustomBackground = [pick] { return brightnessRunPick(pick); };
    return config;
}

void ReaderBrightnessSheet::_restyle() {
    const ReaderColors colors = sheetColors();
    const SharedPanelColors panel = ReaderPanelColorMapping::panel(colors);
    _readerSurfaceTheme(this, colors);
    // The cast gives null when the card is of another type, and that card is then left as it is.
    if (auto *section = qobject_cast<SharedPanelSectionCard *>(_brightnessCard)) section->setColors(panel);
    for (SharedPanelSliderCard *card : _brightnessCard->findChildren<SharedPanelSliderCard *>()) card->setColors(panel);
    if (_chipSlider) _chipSlider->setColors(panel);
    // The appearance sheet may be inside one of its own callbacks: its configuration, and the
    // callback running, are replaced once that has returned.
    if (_appearance && !_appearanceUpdateQueued) {
        // Several theme changes before the event loop runs share one queued update. It builds the
        // configuration when it runs, so the last theme wins, and Qt drops the call if the sheet
        // is destroyed first.
        _appearanceUpdateQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            _appearanceUpdateQueued = false;
            _appearance->updateConfig(_appearanceConfig());
        }, Qt::QueuedConnection);
    }
    update();
}

void ReaderBrightnessSheet::setStyle(const ReaderStyleState &style) {
    // Both comparisons use the previous style, not the drafts, so a style that repeats the old
    // brightness leaves the user's newer draft alone. They must come before `_style` is
    // overwritten.
    const bool themeChanged = style.themePreset != _style.themePreset;
    const bool brightnessChanged = style.pageBrightness != _style.pageBrightness;
    _style = style;
    if (themeChanged) {
        _draftThemePreset = style.themePreset;
        if (_look.themeColors) _restyle();
    }
    // During a drag the incoming value is not shown, since it would pull the thumb from under the
    // pointer; the release then reports where the thumb stands.
    if (brightnessChanged && !_dragging) {
        _draftBrightness = _normalizeBrightness(style.pageBrightness);
        _showBrightness();
    }
}

void ReaderBrightnessSheet::_showBrightness() {
    const QString text = brightnessPercentText(_draftBrightness);
    if (_labelledRow) {
        _labelledRow->setValue(_draftBrightness, text);
    } else {
        _chipSlider->setValue(_draftBrightness, text);
    }
}

void ReaderBrightnessSheet::_moveBrightness(double value) {
    // Keyboard steps move without a press: they count as a whole drag.
    _dragging = brightnessSlider()->isSliderDown();
    _draftBrightness = _normalizeBrightness(value);
    // Only the label needs updating, because the slider has already moved itself.
    brightnessValueLabel()->setText(brightnessPercentText(_draftBrightness));
    if (_callbacks.brightness) _callbacks.brightness(_draftBrightness);
}

void ReaderBrightnessSheet::_endBrightnessDrag() {
    // Cleared before the callback runs, so a setStyle() call made from inside it is no longer held
    // back as part of the drag.
    _dragging = false;
    // Reads the thumb again rather than trusting the last move, so the final report matches what
    // is on screen.
    _draftBrightness = _normalizeBrightness(brightnessThumbValue());
    brightnessValueLabel()->setText(brightnessPercentText(_draftBrightness));
    if (_callbacks.brightness) _callbacks.brightness(_draftBrightness);
}

} // namespace inkvale
