/*
 * Builds the panel for styling one text layer and ties it to the cover controller. A chip toggle
 * or a slider step leaves through a callback, the controller edits its layer, and its changed
 * signal brings the new text and style back through setInputs. From there _refresh rewrites the
 * preview, the chip marks and the slider values. Because _refresh writes into the same controls
 * that report choices, _marking and a signal blocker keep its writes from going out as edits.
 * Chips and sliders are matched to their presets and specs by position, so the build order and the
 * lookup order must agree.
 */
#include "features/cover/presentation/text_effects/cover_text_style_sheet.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/text_effects/cover_text_effect_painter.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// One slider row. The key names the value in the style map and ends the slider's object name;
// fallback is shown when the style gives no number. The step is (max - min) / divisions:
// effectStrength moves by 0.85 / 17 = 0.05, arcDegrees by 150 / 15 = 10, waveCycles by 1.8 / 18 =
// 0.1. A fallback need not lie on a step: 1.25 falls between 1.2 and 1.3.
struct StudioSliderSpec {
    const char *key;
    const char *labelKey;
    double fallback;
    double min;
    double max;
    int divisions;
    int decimals;
};

// In the order the studio lists them.
constexpr StudioSliderSpec studioSliderSpecs[] = {
    {"effectStrength", "coverTextStyleEffectStrength", 0.62, 0.15, 1.0, 17, 2},
    {"shapeStrength", "coverTextStyleShapeStrength", 0.55, 0.15, 1.0, 17, 2},
    {"arcDegrees", "coverTextStyleArcDegrees", 140.0, 70.0, 220.0, 15, 0},
    {"waveCycles", "coverTextStyleWaveCycles", 1.25, 0.6, 2.4, 18, 2},
};

// The last return takes every key not named above it, so a further slider would appear for the
// wave shape alone until it gets its own branch.
bool studioSliderShown(const QString &key, CoverTextShapePreset shape) {
    if (key == QLatin1String("effectStrength")) return true;
    if (key == QLatin1String("shapeStrength")) return shape != CoverTextShapePreset::straight;
    if (key == QLatin1String("arcDegrees")) return shape == CoverTextShapePreset::arcUp || shape == CoverTextShapePreset::arcDown;
    return shape == CoverTextShapePreset::wave;
}

// The size is cut to whole pixels, not rounded: 13.9 gives 13.
QFont studioFont(double size, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(int(size));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel *studioSectionTitle(const QString &key, const SharedPanelColors &colors) {
    auto *label = new QLabel(appText(key));
    label->setFont(studioFont(14, QFont::Bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colors.text);
    label->setPalette(palette);
    return label;
}

// The arg call with four strings fills all the markers in one pass, so %3 can stand in several
// rules: %1 outline, %2 text, %3 accent, %4 the accent through atAlpha with 0.14.
QString studioChipStyle(const SharedPanelColors &colors) {
    return QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; padding: 6px 12px; color: %2;"
                          " background: transparent; font-size: 13px; }"
                          "QToolButton:checked { border-color: %3; background: %4; color: %3; font-weight: 600; }"
                          "QToolButton:focus { border-color: %3; }")
        .arg(AppColors::css(colors.outline), AppColors::css(colors.text), AppColors::css(colors.accent),
             AppColors::css(AppColors::atAlpha(colors.accent, 0.14)));
}

} // namespace

// ---- slider ----

CoverTextStyleValueSlider::CoverTextStyleValueSlider(const QString &label, double min, double max, int divisions,
                                                     int fractionDigits, std::function<void(double)> onChanged,
                                                     QWidget *parent)
    : QWidget(parent), _label(label), _min(min), _max(max), _divisions(std::max(1, divisions)),
      _fractionDigits(fractionDigits), _onChanged(std::move(onChanged)), _slider(new QSlider(Qt::Horizontal)),
      _readout(new QLabel) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *name = new QLabel(label);
    name->setFont(studioFont(13));
    name->setFixedWidth(72);
    _readout->setFont(studioFont(13));
    _readout->setFixedWidth(48);
    _readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // QSlider holds integers only, so its range counts steps and valueAt turns a step into a
    // value. At least one division is ensured above, which keeps valueAt from dividing by zero.
    _slider->setRange(0, _divisions);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    _slider->setTracking(true);
    row->addWidget(name);
    row->addWidget(_slider, 1);
    row->addWidget(_readout);
    // Fires only when the step changes. _value is set before the callback runs, so an owner that
    // reads value() or calls setValue from inside it finds the new state.
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        _value = valueAt(step);
        _showValue();
        if (_onChanged) _onChanged(_value);
    });
    connect(_slider, &QSlider::sliderPressed, this, [this] {
        if (onDragStarted) onDragStarted();
    });
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        if (onDragEnded) onDragEnded();
    });
    // Shows the initial 0 until the owner calls setValue, even where 0 lies below the range.
    _showValue();
}

// Maps a step linearly onto the range: for effectStrength, step 9 gives 0.15 + 0.85 * 9 / 17 =
// 0.6.
double CoverTextStyleValueSlider::valueAt(int step) const {
    const double raw = _min + (_max - _min) * double(step) / double(_divisions);
    // Whole steps, without the float dust of the division.
    const double scale = std::pow(10.0, _fractionDigits + 2);
    // Rounds to two digits more than the readout shows, so steps finer than the readout stay
    // distinct; two decimals mean a scale of 10000.
    return std::round(raw * scale) / scale;
}

void CoverTextStyleValueSlider::setValue(double value) {
    if (!std::isfinite(value)) value = _min;
    _value = value;
    const double position = (std::clamp(value, _min, _max) - _min) / (_max - _min) * _divisions;
    // Unblocked, valueChanged would replace _value with the step's value (0.62 would become 0.6)
    // and report it as a user's edit.
    const QSignalBlocker blocker(_slider);
    _slider->setValue(int(std::lround(position)));
    _showValue();
}

QString CoverTextStyleValueSlider::readout() const { return QString::number(_value, 'f', _fractionDigits); }

void CoverTextStyleValueSlider::_showValue() {
    _readout->setText(readout());
    // The slider's own value is a bare step number, so the label and the formatted value go into
    // the accessible name.
    _slider->setAccessibleName(_label + QStringLiteral(" ") + readout());
}

// ---- sheet ----

int CoverTextStyleSheet::heightFor(int available) {
    if (available <= 0) return 0;
    // A window 1000 high gives 500, one of 400 gives the minimum 280, and one of 200 gives all its
    // 200.
    return std::min(available, std::max(280, available / 2));
}

// Builds each control once, and _refresh fills them at the end. A style that is not an object
// becomes an empty one, and each of the callbacks may be left empty.
CoverTextStyleSheet::CoverTextStyleSheet(QString text, Json style,
                                         std::function<void(CoverTextLayoutPreset)> onLayoutChanged,
                                         std::function<void(CoverTextEffectPreset)> onEffectChanged,
                                         std::function<void(CoverTextShapePreset)> onShapeChanged,
                                         std::function<void(const QString &, double)> onValueChanged, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _style(style.is_object() ? std::move(style) : Json::object()),
      _onLayoutChanged(std::move(onLayoutChanged)), _onEffectChanged(std::move(onEffectChanged)),
      _onShapeChanged(std::move(onShapeChanged)), _onValueChanged(std::move(onValueChanged)) {
    setObjectName(QStringLiteral("cover-text-style-sheet"));
    const SharedPanelColors colors = SharedPanelColors::fromTheme(ThemeService::instance()->theme());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("cover-text-style-preview-panel"));
    panel->setFixedHeight(220);
    panel->setStyleSheet(QStringLiteral("#cover-text-style-preview-panel { background: #171414; border-radius: 18px; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    _preview = new CoverTextEffectPreview({});
    // With its size hint ignored, the preview takes the room the panel's margins leave: 220 - 12 -
    // 12 = 196 pixels in height.
    _preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    panelLayout->addWidget(_preview);
    column->addWidget(panel);

    // Lays out the chips already in the list, so each list must be filled before its row is made.
    const auto chipRow = [&](QList<QToolButton *> &chips) {
        auto *row = new QWidget;
        auto *wrap = new SharedWrapLayout(8, 8, row);
        for (QToolButton *chip : std::as_const(chips)) {
            chip->setStyleSheet(studioChipStyle(colors));
            wrap->addWidget(chip);
        }
        return row;
    };

    column->addSpacing(18);
    column->addWidget(studioSectionTitle(QStringLiteral("coverTextStyleSectionLayout"), colors));
    column->addSpacing(8);
    // _refresh marks index 0 for horizontal and 1 for vertical, so this order must hold.
    for (const CoverTextLayoutPreset preset : {CoverTextLayoutPreset::horizontal, CoverTextLayoutPreset::vertical}) {
        _layoutChips.append(_chip(appText(coverTextPresetLabelKey(preset)), [this, preset] {
            if (_onLayoutChanged) _onLayoutChanged(preset);
        }));
    }
    column->addWidget(chipRow(_layoutChips));

    column->addSpacing(16);
    column->addWidget(studioSectionTitle(QStringLiteral("coverTextStyleSectionEffect"), colors));
    column->addSpacing(8);
    // A chip's place is its preset's index in coverTextEffectPresets(), which _refresh looks up
    // again; the shape chips below work the same way with their own list.
    for (const CoverTextEffectPreset preset : coverTextEffectPresets()) {
        _effectChips.append(_chip(coverTextEffectPresetLabel(preset), [this, preset] {
            if (_onEffectChanged) _onEffectChanged(preset);
        }));
    }
    column->addWidget(chipRow(_effectChips));

    column->addSpacing(16);
    column->addWidget(studioSectionTitle(QStringLiteral("coverTextStyleSectionShape"), colors));
    column->addSpacing(8);
    for (const CoverTextShapePreset preset : coverTextShapePresets()) {
        _shapeChips.append(_chip(coverTextShapePresetLabel(preset), [this, preset] {
            if (_onShapeChanged) _onShapeChanged(preset);
        }));
    }
    column->addWidget(chipRow(_shapeChips));

    column->addSpacing(18);
    column->addWidget(studioSectionTitle(QStringLiteral("coverTextStyleSectionParams"), colors));
    column->addSpacing(8);
    for (const StudioSliderSpec &spec : studioSliderSpecs) {
        const QString key = QString::fromLatin1(spec.key);
        auto *slider = new CoverTextStyleValueSlider(appText(QString::fromLatin1(spec.labelKey)), spec.min, spec.max,
                                                     spec.divisions, spec.decimals, [this, key](double value) {
                                                         if (_onValueChanged) _onValueChanged(key, value);
                                                     });
        slider->setObjectName(QStringLiteral("cover-text-style-slider-") + key);
        // The sheet's own callback is looked up when the drag starts, since an owner can assign it
        // only after this constructor has returned.
        slider->onDragStarted = [this] {
            if (onDragStarted) onDragStarted();
        };
        slider->onDragEnded = [this] {
            if (onDragEnded) onDragEnded();
        };
        // Appended in the order of studioSliderSpecs: _refresh reads the spec for a slider by the
        // same index.
        _sliders.append({key, slider});
        column->addWidget(slider);
    }

    column->addSpacing(10);
    auto *hint = new QLabel(appText(QStringLiteral("coverTextStyleHint")));
    hint->setWordWrap(true);
    hint->setFont(ThemeService::instance()->theme().font(AppTextRole::bodySmall));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, colors.mutedText);
    hint->setPalette(hintPalette);
    column->addWidget(hint);
    column->addStretch(1);

    // Needs the preview, all the chips and all the sliders in place, so it comes last.
    _refresh();
}

QToolButton *CoverTextStyleSheet::_chip(const QString &label, std::function<void()> onTap) {
    auto *chip = new QToolButton;
    chip->setText(label);
    chip->setAccessibleName(label);
    chip->setCheckable(true);
    chip->setFocusPolicy(Qt::StrongFocus);
    chip->setCursor(Qt::PointingHandCursor);
    // Toggled, not clicked: a screen reader toggles a chip without a click, and must choose
    // as a click does.
    connect(chip, &QToolButton::toggled, this, [this, onTap = std::move(onTap)] {
        // setChecked emits toggled too, so without this test the marks set by _refresh would be
        // reported as choices and call _refresh again.
        if (_marking) return;
        // The mark follows the style map, not the click: it comes back through setInputs.
        _refresh();
        // Also runs for the chip already chosen: the click switches it off, _refresh switches it
        // back on, and the same preset is reported again.
        onTap();
    });
    return chip;
}

void CoverTextStyleSheet::setInputs(QString text, Json style) {
    _text = std::move(text);
    _style = style.is_object() ? std::move(style) : Json::object();
    _refresh();
}

// Brings every control in line with _style. The completed copy, with defaults added, serves the
// preview and the sliders only; _style stays as it was given.
void CoverTextStyleSheet::_refresh() {
    const CoverTextStyleSelection current = coverTextStyleSelectionFromStyle(_style);
    const Json completed = ensureCoverTextEffectDefaults(_style);
    _preview->setInput({_text, completed, Qt::white, Qt::AlignHCenter, std::nullopt});

    // An index of -1, from a preset absent from its list, leaves every chip unmarked.
    const auto mark = [](const QList<QToolButton *> &chips, int selected) {
        for (int i = 0; i < chips.size(); ++i) chips[i]->setChecked(i == selected);
    };
    _marking = true;
    mark(_layoutChips, current.layout == CoverTextLayoutPreset::vertical ? 1 : 0);
    mark(_effectChips, int(coverTextEffectPresets().indexOf(current.effect)));
    mark(_shapeChips, int(coverTextShapePresets().indexOf(current.shape)));
    _marking = false;

    for (qsizetype i = 0; i < _sliders.size(); ++i) {
        const auto &[key, slider] = _sliders.at(i);
        const StudioSliderSpec &spec = studioSliderSpecs[i];
        // styleFor stores null for a value the controller lacks, and ensureCoverTextEffectDefaults
        // keeps nulls, so the spec's fallback steps in wherever asDouble yields no number. Sliders
        // about to be hidden are set as well, so they are right when a shape brings them back.
        slider->setValue(asDouble(jsonMember(completed, spec.key)).value_or(spec.fallback));
        slider->setVisible(studioSliderShown(key, current.shape));
    }
}

CoverTextStyleValueSlider *CoverTextStyleSheet::slider(const QString &key) const {
    for (const auto &[name, slider] : _sliders) {
        if (name == key) return slider;
    }
    return nullptr;
}

QStringList CoverTextStyleSheet::visibleSliders() const {
    QStringList keys;
    for (const auto &[name, slider] : _sliders) {
        // isVisible would be false for all sliders while the sheet itself is not on screen;
        // isHidden tells only whether _refresh has hidden this one.
        if (!slider->isHidden()) keys.append(name);
    }
    return keys;
}

// The height depends on the window around the sheet, which is settled once the sheet is shown, so
// the fit is made here and repeated when that window is resized. A sheet that is its own window
// gets no filter and keeps its own size.
void CoverTextStyleSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (window() != _watchedWindow) {
        if (_watchedWindow) _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        if (_watchedWindow && _watchedWindow != this) _watchedWindow->installEventFilter(this);
    }
    _fitHeight();
}

bool CoverTextStyleSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _watchedWindow && event->type() == QEvent::Resize) _fitHeight();
    // The resize is only observed and still reaches the window.
    return QWidget::eventFilter(watched, event);
}

void CoverTextStyleSheet::_fitHeight() {
    QWidget *host = window();
    if (!host || host == this) return;
    const int height = heightFor(host->height());
    // An equal height alone is not enough to skip the call: a layout may have given that height
    // without fixing it, which the minimum reveals.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

// ---- the controller's studio ----

QString CoverTextStyleSheet::textFor(const CoverDesignerController &controller) {
    // A selected text that is empty is still returned; the demo title stands in only when there is
    // none.
    if (const std::optional<QString> text = controller.selectedText()) return *text;
    return appText(QStringLiteral("textEffectDemoDefaultTitle"));
}

// Writes every key, with null where the controller has no value and no default is given here, as
// for fontFamily or lineHeight. Numbers go through asDouble, so one it cannot read counts as
// missing: a fontSize of that kind becomes 28.
Json CoverTextStyleSheet::styleFor(const CoverDesignerController &controller) {
    const auto stored = [&controller](const char *key) -> Json {
        const std::optional<Json> value = controller.getTextStyleValue(QString::fromLatin1(key));
        return value ? *value : Json();
    };
    const auto number = [&stored](const char *key) -> Json {
        const std::optional<double> value = asDouble(stored(key));
        return value ? Json(*value) : Json();
    };
    const auto orDefault = [](Json value, Json fallback) { return value.is_null() ? fallback : value; };
    Json style = Json::object();
    style["fontSize"] = orDefault(number("fontSize"), 28.0);
    style["fontFamily"] = stored("fontFamily");
    style["fill"] = orDefault(stored("fill"), "#FFFFFF");
    style["lineHeight"] = number("lineHeight");
    style["letterSpacing"] = number("letterSpacing");
    // Only a stored value equal to true switches a flag on; a missing one gives false, not null.
    for (const char *key : {"bold", "italic", "upper"}) style[key] = stored(key) == Json(true);
    style["textAlign"] = orDefault(stored("textAlign"), "center");
    style["opacity"] = orDefault(number("opacity"), 1.0);
    for (const char *key : {"layoutPreset", "effectPreset", "shapePreset", "strokeColor", "gradientStartColor",
                            "gradientEndColor", "shadowColor", "labelBackgroundColor", "waveAmplitude", "waveCycles",
                            "arcDegrees", "effectStrength", "shapeStrength"}) {
        style[key] = stored(key);
    }
    return style;
}

// The controller must not be null, as its text and style are read at once. Later calls go through
// a QPointer, because the sheet may outlive the controller.
CoverTextStyleSheet *CoverTextStyleSheet::forController(CoverDesignerController *controller, QWidget *parent) {
    QPointer<CoverDesignerController> owner(controller);
    auto *sheet = new CoverTextStyleSheet(
        textFor(*controller), styleFor(*controller),
        [owner](CoverTextLayoutPreset preset) {
            if (owner) owner->updateTextLayoutPreset(preset);
        },
        [owner](CoverTextEffectPreset preset) {
            if (owner) owner->updateTextEffectPreset(preset);
        },
        [owner](CoverTextShapePreset preset) {
            if (owner) owner->updateTextShapePreset(preset);
        },
        [owner](const QString &key, double value) {
            if (owner) owner->updateTextStyleValue(key, value);
        },
        parent);
    // One drag is one undo step; a drag cut short by the sheet closing still ends.
    auto dragging = std::make_shared<bool>(false);
    // The flag is shared by the three handlers below. The one for destroyed runs after the sheet's
    // members are gone, so the flag cannot live in the sheet.
    sheet->onDragStarted = [owner, dragging] {
        if (!owner) return;
        *dragging = true;
        owner->beginGesture();
    };
    sheet->onDragEnded = [owner, dragging] {
        // Without a drag begun here there is nothing to end, so each endGesture answers one
        // beginGesture.
        if (!owner || !*dragging) return;
        *dragging = false;
        owner->endGesture();
    };
    QObject::connect(sheet, &QObject::destroyed, controller, [owner, dragging] {
        if (owner && *dragging) owner->endGesture();
    });
    // With the sheet as context the connection ends with it. This can run inside a chip's or
    // slider's own callback, where the guards in _refresh and setValue stop a loop.
    QObject::connect(controller, &CoverDesignerController::changed, sheet, [sheet, owner] {
        if (owner) sheet->setInputs(textFor(*owner), styleFor(*owner));
    });
    return sheet;
}

} // namespace inkvale
