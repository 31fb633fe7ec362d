/*
 * Builds the reader's settings sheet and the parts it shares with other reader sheets: the colour
 * mapping, the surface theme and the labelled slider. Two tables describe the sliders, and the
 * typesetting widget builds, looks up and refreshes them through those entries. A change made by
 * the user runs from a control through its callback into the sheet's update step, which writes to
 * the style controller, shows the controller's state in the controls again and then tells the
 * opener. Refreshing must stay silent, or the controls would report their own update as a new
 * change; switches, sliders and alignment buttons each keep to that in their own way.
 */
#include "features/reader/presentation/reader_settings_sheet.h"

#include "features/reader/presentation/reader_colors.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "features/reader/application/reader_style_controller.h"
#include "features/reader/domain/reader_copy.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// HexArgb writes the alpha first, as in #80ff0000 for a half-transparent red, so a translucent
// colour keeps its alpha inside a style sheet.
QString sheetCss(const QColor &color) { return color.name(QColor::HexArgb); }

QFrame *thinDivider(const QColor &color, QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(sheetCss(color)));
    return line;
}

// The label on the left, the switch at the right end; the switch carries the label's name.
QCheckBox *switchRow(const QString &label, bool value, const std::function<void(bool)> &onChanged, QWidget *parent,
                     QVBoxLayout *column) {
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(label, parent);
    text->setMinimumHeight(40);
    row->addWidget(text, 1);
    auto *toggle = new QCheckBox(parent);
    // Set before the connection below, so the starting state is not reported as a change.
    toggle->setChecked(value);
    toggle->setAccessibleName(label);
    text->setBuddy(toggle);
    row->addWidget(toggle);
    column->addLayout(row);
    // toggled also fires on setChecked, not only on a click, so code that sets the switch later
    // has to block its signals, as sync does. The callback is copied into the connection and may
    // be empty.
    QObject::connect(toggle, &QCheckBox::toggled, toggle, [onChanged](bool on) {
        if (onChanged) onChanged(on);
    });
    return toggle;
}

} // namespace

// The values are positional: surface, text, secondary text, accent, divider. Swapping two would
// still compile, since they are handed over as colours alike, and would only show on screen.
SharedPanelColors ReaderPanelColorMapping::panel(const ReaderColors &colors) {
    return SharedPanelColors{colors.surface, colors.text, colors.secondaryText, colors.accent, colors.divider};
}

SharedDrawerColors ReaderPanelColorMapping::drawerPanel(const ReaderColors &colors) {
    return SharedDrawerColors{colors.text, colors.secondaryText, colors.accent};
}

// Works on two levels. The palette reaches widgets that paint themselves from palette roles, and
// the style sheet covers the fields, tabs and scroll areas that need borders, padding or
// transparency. Where both name a colour, the style sheet wins. The function reads the object
// name, so a caller that wants its own name must set it first.
void _readerSurfaceTheme(QWidget *content, const ReaderColors &colors) {
    QPalette palette = content->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, colors.text);
    }
    palette.setColor(QPalette::Window, colors.surface);
    palette.setColor(QPalette::Base, colors.surface);
    palette.setColor(QPalette::Button, colors.surface);
    palette.setColor(QPalette::Highlight, colors.accent);
    palette.setColor(QPalette::PlaceholderText, colors.secondaryText);
    palette.setColor(QPalette::Mid, colors.divider);
    content->setPalette(palette);
    content->setAutoFillBackground(true);
    // The style sheet below paints the background through an id selector, which needs a name to
    // match. A name given by the caller is kept; renaming the widget afterwards would leave that
    // rule without a match.
    if (content->objectName().isEmpty()) content->setObjectName(QStringLiteral("reader-surface"));
    // Fields take the divider colour at about a third of its own alpha: an opaque divider gives
    // 0.35, one at 0.5 gives 0.175. The result stays translucent, so the surface shows through.
    QColor fieldFill = colors.divider;
    fieldFill.setAlphaF(std::min(1.0, fieldFill.alphaF() * 0.35));
    // The six values go in through a single arg call, which fills the placeholders in one pass, so
    // nothing inserted is scanned for placeholders again. Only the named widget gets the surface
    // as its background; the text colour applies to the widgets below it as well.
    content->setStyleSheet(
        QStringLiteral("#%5 { background: %6; }"
                       "QWidget { color: %1; }"
                       "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                       "QLineEdit, QPlainTextEdit { background: %2; border: 1px solid transparent; border-radius: 10px;"
                       " padding: 6px 10px; color: %1; }"
                       "QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid %3; }"
                       "QTabBar::tab { color: %4; background: transparent; padding: 8px 12px; border: none; }"
                       "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }"
                       "QScrollArea, QListWidget { background: transparent; border: none; }")
            .arg(sheetCss(colors.text), sheetCss(fieldFill), sheetCss(colors.accent), sheetCss(colors.secondaryText),
                 content->objectName(), sheetCss(colors.surface)));
}

// ---------------------------------------------------------------- slider

ReaderSettingSlider::ReaderSettingSlider(const QString &label, const QString &valueText, double value, double minimum,
                                         double maximum, int divisions, std::function<void(double)> onChanged,
                                         const SharedPanelColors &colors, QWidget *parent)
    : QWidget(parent), _minimum(minimum), _maximum(maximum), _divisions(std::max(1, divisions)),
      _onChanged(std::move(onChanged)) {
    // The slider works in whole steps from 0 to the number of divisions, and values are converted
    // on the way in and out. The division count is held at 1 or more because it is a divisor;
    // maximum must be greater than minimum for the same reason.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    _name = new QLabel(label, this);
    row->addWidget(_name, 1);
    _value = new QLabel(this);
    _value->setObjectName(QStringLiteral("reader-setting-value"));
    row->addWidget(_value);
    // setColors styles both the name and the value label, so it can only run once the two exist.
    setColors(colors);
    column->addLayout(row);
    _slider = new QSlider(Qt::Horizontal, this);
    _slider->setRange(0, _divisions);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    _slider->setAccessibleName(label);
    column->addWidget(_slider);
    // Needs the range set above, since QSlider would otherwise bound the position to its default
    // range. It comes before the connection, so the opening value reaches no callback.
    setValue(value, valueText);
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        if (_syncing) return;
        // Turns a step back into a value. For a range of 20 to 160 in 10 divisions, step 3 gives
        // 20 + 140 * 3 / 10 = 62. The span is a double, so the division keeps its fraction.
        const double next = _minimum + (_maximum - _minimum) * step / _divisions;
        if (_onChanged) _onChanged(next);
    });
}

// May be called again at any time to recolour the slider; it replaces both label styles and leaves
// value and position alone.
void ReaderSettingSlider::setColors(const SharedPanelColors &colors) {
    _name->setStyleSheet(QStringLiteral("color: %1;").arg(sheetCss(colors.text)));
    // Opaque, so the value's contrast does not depend on the cards under it.
    const ReaderAccentTint chip = readerAccentTint(colors.accent, colors.surface, colors.text, 0.12);
    _value->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 10px; }")
                              .arg(sheetCss(chip.ink), sheetCss(chip.ground)));
}

void ReaderSettingSlider::setValue(double value, const QString &valueText) {
    // QSlider emits valueChanged during setValue, so raising the flag around that one call is
    // enough to keep the handler quiet.
    _syncing = true;
    // NaN and both infinities go to the minimum, even positive infinity, because std::clamp cannot
    // order NaN and lround has no usable result for either.
    const double clamped = std::isfinite(value) ? std::clamp(value, _minimum, _maximum) : _minimum;
    // Rounds to the nearest step. With 20 to 160 in 10 divisions, 50 gives 30 / 140 * 10 = 2.14,
    // so step 2. The thumb then stands for 48 while the chip still reads 50.
    _slider->setValue(int(std::lround((clamped - _minimum) / (_maximum - _minimum) * _divisions)));
    _syncing = false;
    _value->setText(valueText);
    _slider->setAccessibleDescription(valueText);
    _slider->setToolTip(valueText);
}

// The value of the thumb's step, which can differ from the value last passed to setValue when that
// lay between two steps or outside the range.
double ReaderSettingSlider::thumbValue() const { return _minimum + (_maximum - _minimum) * _slider->value() / _divisions; }

// llround takes halves away from zero, so 62.5 reads 63. Only the text is rounded; the value
// handed to the callback is not.
QString ReaderSettingSlider::wholeText(double value) { return QString::number(std::llround(value)); }

QString ReaderSettingSlider::twoDecimalsText(double value) { return QString::number(value, 'f', 2); }

ReaderSectionCard::ReaderSectionCard(const SharedPanelColors &colors, const QString &title, QWidget *content,
                                     QWidget *parent)
    : SharedPanelSectionCard(colors, title, content, nullptr, true, parent) {}

// ---------------------------------------------------------------- typesetting settings

namespace {

// One row of the slider tables. The pointers to members let the same loop read the right style
// field and pick the right callback for each slider, so a new slider needs a table row and
// matching members rather than code of its own. The field text is also the lookup key and the end
// of the object name, so it must be unique across both tables.
struct SliderSpec {
    const char *field;
    // A function rather than a finished string, so the label is fetched when the slider is built
    // and not when the table is initialised.
    QString (*label)();
    double ReaderStyleState::*value;
    double minimum;
    double maximum;
    int divisions;
    bool decimals;
    std::function<void(double)> ReaderTypesetSettings::Callbacks::*callback;
};

// The range and the divisions set the step: 14 for the top margin (140 / 10), 15 for the bottom
// (180 / 12) and 2 for left and right (32 / 16).
const SliderSpec spacingSliders[] = {
    {"marginTop", &ReaderCopy::marginTop, &ReaderStyleState::marginTop, 20, 160, 10, false,
     &ReaderTypesetSettings::Callbacks::marginTop},
    {"marginBottom", &ReaderCopy::marginBottom, &ReaderStyleState::marginBottom, 20, 200, 12, false,
     &ReaderTypesetSettings::Callbacks::marginBottom},
    {"marginLeft", &ReaderCopy::marginLeft, &ReaderStyleState::marginLeft, 16, 48, 16, false,
     &ReaderTypesetSettings::Callbacks::marginLeft},
    {"marginRight", &ReaderCopy::marginRight, &ReaderStyleState::marginRight, 16, 48, 16, false,
     &ReaderTypesetSettings::Callbacks::marginRight},
};

// The steps are 100 for the weight (400 / 4), 0.25 for letter spacing (2.5 / 10) and 0.5 for word
// spacing (4 / 8). The two spacings need decimals in their text, as whole numbers would hide most
// of their steps. Letter spacing starts below zero, so 0 sits at step 2.
const SliderSpec detailSliders[] = {
    {"fontWeight", &ReaderCopy::fontWeight, &ReaderStyleState::fontWeight, 300, 700, 4, false,
     &ReaderTypesetSettings::Callbacks::fontWeight},
    {"letterSpacing", &ReaderCopy::letterSpacing, &ReaderStyleState::letterSpacing, -0.5, 2, 10, true,
     &ReaderTypesetSettings::Callbacks::letterSpacing},
    {"wordSpacing", &ReaderCopy::wordSpacing, &ReaderStyleState::wordSpacing, 0, 4, 8, true,
     &ReaderTypesetSettings::Callbacks::wordSpacing},
};

QString sliderText(const SliderSpec &spec, double value) {
    return spec.decimals ? ReaderSettingSlider::twoDecimalsText(value) : ReaderSettingSlider::wholeText(value);
}

// Searches both tables and returns a pointer into them, which stays valid because they are static.
// An unknown name gives null.
const SliderSpec *findSpec(const QString &field) {
    for (const SliderSpec &spec : spacingSliders) {
        if (field == QLatin1String(spec.field)) return &spec;
    }
    for (const SliderSpec &spec : detailSliders) {
        if (field == QLatin1String(spec.field)) return &spec;
    }
    return nullptr;
}

// The position here is also the button's id in the group and the index of its label, so this array
// and the label array in the constructor must keep the same order.
const ReaderTextAlign alignOrder[] = {ReaderTextAlign::left, ReaderTextAlign::center, ReaderTextAlign::justify,
                                      ReaderTextAlign::right};

} // namespace

ReaderTypesetSettings::ReaderTypesetSettings(const ReaderColors &colors, const ReaderStyleState &style,
                                             Callbacks callbacks, QWidget *parent)
    : QWidget(parent), _callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("reader-settings-typeset"));
    const SharedPanelColors panel = ReaderPanelColorMapping::panel(colors);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *reading = new QWidget(this);
    auto *readingColumn = new QVBoxLayout(reading);
    readingColumn->setContentsMargins(0, 0, 0, 0);
    readingColumn->setSpacing(4);
    // The switches and sliders take copies of their callbacks here, so changing _callbacks
    // afterwards would not reach them. The alignment buttons read theirs at each click.
    _immersive = switchRow(ReaderCopy::immersive(), style.immersive, _callbacks.immersive, reading, readingColumn);
    readingColumn->addWidget(thinDivider(colors.divider, reading));
    _header = switchRow(ReaderCopy::pageHeader(), style.showHeader, _callbacks.showHeader, reading, readingColumn);
    readingColumn->addWidget(thinDivider(colors.divider, reading));
    _footer = switchRow(ReaderCopy::pageFooter(), style.showFooter, _callbacks.showFooter, reading, readingColumn);
    column->addWidget(new ReaderSectionCard(panel, ReaderCopy::readingPanel(), reading, this));

    // The tables arrive as references to arrays, which keeps their lengths (4 and 3) for the loop.
    // The layout is returned so that the alignment row can be added below the detail sliders.
    const auto sliderColumn = [&](const auto &specs, QWidget *holder) {
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (const SliderSpec &spec : specs) {
            const double value = style.*spec.value;
            // Reads the member and not the constructor's parameter, which has already been moved
            // from.
            std::function<void(double)> callback = _callbacks.*spec.callback;
            auto *slider = new ReaderSettingSlider(spec.label(), sliderText(spec, value), value, spec.minimum, spec.maximum,
                                                   spec.divisions, callback, panel, holder);
            slider->setObjectName(QStringLiteral("reader-setting-") + QLatin1String(spec.field));
            // The key comes from the table, which is why sync can use the result of findSpec
            // without a null check. A slider added here under another key would break that.
            _sliders.insert(QLatin1String(spec.field), slider);
            layout->addWidget(slider);
        }
        return layout;
    };
    auto *spacing = new QWidget(this);
    sliderColumn(spacingSliders, spacing);
    column->addWidget(new ReaderSectionCard(panel, ReaderCopy::pageSpacingSection(), spacing, this));

    auto *details = new QWidget(this);
    QVBoxLayout *detailColumn = sliderColumn(detailSliders, details);
    auto *alignLabel = new QLabel(ReaderCopy::textAlign(), details);
    detailColumn->addWidget(alignLabel);
    auto *segments = new QWidget(details);
    segments->setAccessibleName(ReaderCopy::textAlign());
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    _align = new QButtonGroup(this);
    _align->setExclusive(true);
    const QString segmentStyle =
        QStringLiteral("QToolButton { border: 1px solid %1; padding: 6px 12px; color: %2; background: transparent; }"
                       "QToolButton:checked { background: %3; color: %4; }")
            .arg(sheetCss(colors.divider), sheetCss(colors.text), sheetCss(colors.accent), sheetCss(colors.surface));
    const QString alignLabels[] = {ReaderCopy::alignLeft(), ReaderCopy::alignCenter(), ReaderCopy::alignJustify(),
                                   ReaderCopy::alignRight()};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(segments);
        button->setText(alignLabels[i]);
        button->setAccessibleName(alignLabels[i]);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(segmentStyle);
        _align->addButton(button, i);
        segmentRow->addWidget(button);
        const ReaderTextAlign align = alignOrder[i];
        // clicked is not emitted by setChecked, so sync can move the check without blocking
        // signals. Connecting to toggled would send each refresh back as a change.
        connect(button, &QToolButton::clicked, this, [this, align] {
            if (_callbacks.textAlign) _callbacks.textAlign(align);
        });
    }
    detailColumn->addWidget(segments);
    column->addWidget(new ReaderSectionCard(panel, ReaderCopy::detailSection(), details, this));
    // Runs last because it touches the switches, the sliders and the buttons. The first two
    // already show the style; this call checks the starting alignment button.
    sync(style);
}

void ReaderTypesetSettings::sync(const ReaderStyleState &style) {
    // setChecked would emit toggled and call back into the controller for a state that came from
    // it.
    for (QCheckBox *toggle : {_immersive, _header, _footer}) toggle->blockSignals(true);
    _immersive->setChecked(style.immersive);
    _header->setChecked(style.showHeader);
    _footer->setChecked(style.showFooter);
    for (QCheckBox *toggle : {_immersive, _header, _footer}) toggle->blockSignals(false);
    for (auto it = _sliders.begin(); it != _sliders.end(); ++it) {
        const SliderSpec *spec = findSpec(it.key());
        const double value = style.*spec->value;
        it.value()->setValue(value, sliderText(*spec, value));
    }
    for (int i = 0; i < 4; ++i) {
        // The group is exclusive, so checking one button unchecks the one before it.
        if (alignOrder[i] == style.textAlign) _align->button(i)->setChecked(true);
    }
}

ReaderSettingSlider *ReaderTypesetSettings::slider(const QString &field) const { return _sliders.value(field); }

// Null when the alignment is not in alignOrder.
QAbstractButton *ReaderTypesetSettings::alignSegment(ReaderTextAlign align) const {
    for (int i = 0; i < 4; ++i) {
        if (alignOrder[i] == align) return _align->button(i);
    }
    return nullptr;
}

// ---------------------------------------------------------------- sheet

ReaderSettingsSheet::ReaderSettingsSheet(ReaderStyleController *controller, const ReaderColors &colors,
                                         std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), _controller(controller), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("reader-settings-sheet"));
    _readerSurfaceTheme(this, colors);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 24);

    // Builds one callback from a controller method. The inner lambda is generic, so the same
    // helper serves switches, sliders and the alignment. The controller is tested at each call
    // because it can be destroyed while the sheet is open; capturing the sheet itself works
    // because the callbacks live in its child widget.
    const auto call = [this](auto method) {
        return [this, method](auto value) {
            _update([this, method, value] {
                if (_controller) (_controller->*method)(value);
            });
        };
    };
    ReaderTypesetSettings::Callbacks callbacks;
    callbacks.immersive = call(&ReaderStyleController::updateImmersive);
    callbacks.showHeader = call(&ReaderStyleController::updateShowHeader);
    callbacks.showFooter = call(&ReaderStyleController::updateShowFooter);
    callbacks.marginTop = call(&ReaderStyleController::updateMarginTop);
    callbacks.marginBottom = call(&ReaderStyleController::updateMarginBottom);
    callbacks.marginLeft = call(&ReaderStyleController::updateMarginLeft);
    callbacks.marginRight = call(&ReaderStyleController::updateMarginRight);
    callbacks.fontWeight = call(&ReaderStyleController::updateFontWeight);
    callbacks.letterSpacing = call(&ReaderStyleController::updateLetterSpacing);
    callbacks.wordSpacing = call(&ReaderStyleController::updateWordSpacing);
    callbacks.textAlign = call(&ReaderStyleController::updateTextAlign);
    // Reads the controller directly, so it must not be null when the sheet is built; the null
    // tests elsewhere cover only its later loss.
    _typeset = new ReaderTypesetSettings(colors, controller->state(), std::move(callbacks), body);
    column->addWidget(_typeset);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);
}

// The order matters: the controller changes first, the controls then show what it really holds,
// and the opener is told last, when both agree. A slider moved to 62 comes back to the same step
// 3, so a drag is not disturbed when the controller keeps the value.
void ReaderSettingsSheet::_update(const std::function<void()> &change) {
    change();
    if (_controller) _typeset->sync(_controller->state());
    if (_onChanged) _onChanged();
}

QCoro::Task<> ReaderSettingsSheet::show(QWidget *context, ReaderStyleController *controller,
                                        const ReaderColors &colors, std::function<void()> onChanged) {
    AppSheetConfig config;
    config.title = QString();
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 0;
    config.maxHeightFraction = 0.5;
    config.contentKey = QStringLiteral("reader-settings");
    config.surfaceColor = colors.surface;
    // The builder runs inside the awaited call and may find the controller gone, so it holds a
    // guarded pointer. The colours come in by reference and are copied into the builder as well.
    const QPointer<ReaderStyleController> guarded(controller);
    // Held in a local: a temporary converted inside the awaited call is destroyed twice.
    const AppSheet::Builder builder = [guarded, colors, onChanged](AppSheetFrame &) -> QWidget * {
        // The builder has to return a widget, so a lost controller gives an empty one; the sheet's
        // constructor would dereference null.
        if (!guarded) return new QWidget;
        return new ReaderSettingsSheet(guarded, colors, onChanged);
    };
    co_await AppSheet::show(context, config, builder);
}

} // namespace inkvale
