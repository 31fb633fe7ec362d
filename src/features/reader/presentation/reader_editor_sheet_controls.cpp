/*
 * Builds the controls of the reader's editor sheets: labels, a slider row, a switch card and a
 * pair of spacing pickers. The slider row works in whole steps inside and in doubles outside, so a
 * value passes through a step on its way to the thumb and back. Its callback fires for moves of
 * the slider, while setValue is muted by a flag. The switch card and the pickers report through
 * callbacks too, and the pickers need a second stage of wiring after they are built.
 */
#include "features/reader/presentation/reader_editor_sheet_controls.h"

#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace inkvale {

QLabel *readerEditorSheetLabel(const QString &text, const QColor &color, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // instead of shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(sharedTextFont(bold ? SharedTextRole::titleSmall : SharedTextRole::bodyMedium,
                                  bold ? std::optional<int>(700) : std::nullopt));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// ---- Slider row

ReaderEditorSliderRow::ReaderEditorSliderRow(const QString &label, double value, double minimum, double maximum,
                                             int divisions, const QString &valueText,
                                             std::function<void(double)> onChanged, const SharedPanelColors &colors,
                                             QWidget *parent)
    : QWidget(parent), _minimum(minimum), _maximum(maximum), _steps(divisions > 0 ? divisions : continuousSteps),
      _onChanged(std::move(onChanged)) {
    // The callback is connected last, after the slider and the value label exist, because setValue
    // writes to both.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *name = readerEditorSheetLabel(label, colors.text, false, this);
    name->setFixedWidth(72);
    name->setWordWrap(true);
    _slider = new QSlider(Qt::Horizontal, this);
    // QSlider holds only integers, so it counts steps from 0 to _steps, and the real range lives
    // in _minimum and _maximum. With divisions of 0 or less, _steps is 1000, which also keeps the
    // divisor in _valueAt from being zero.
    _slider->setRange(0, _steps);
    _slider->setAccessibleName(label);
    // HexArgb keeps the alpha of the panel colours; plain name() would drop it and draw a
    // translucent outline as opaque.
    _slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                                          "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                                          "QSlider::handle:horizontal { width: 16px; margin: -6px 0; border-radius: 8px;"
                                          " background: %2; }")
                               .arg(colors.outline.name(QColor::HexArgb), colors.accent.name(QColor::HexArgb)));
    _value = readerEditorSheetLabel(valueText, colors.mutedText, false, this);
    _value->setFixedWidth(44);
    _value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name);
    row->addWidget(_slider, 1);
    row->addWidget(_value);
    setValue(value, valueText);
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        // _syncing is true only while setValue moves the thumb, so a value pushed in by the owner
        // is not reported back as a change by the user.
        if (_syncing || !_onChanged) return;
        _onChanged(_valueAt(step));
    });
}

int ReaderEditorSliderRow::_stepFor(double value) const {
    // Written as a negation so that a NaN bound is caught along with an empty or reversed range.
    // Each of these, and a value that is NaN or infinite, lands on step 0 instead of reaching the
    // division or lround.
    if (!(_maximum > _minimum) || !std::isfinite(value)) return 0;
    const double clamped = std::clamp(value, _minimum, _maximum);
    // For a range of 1 to 3 with 20 divisions, 1.52 gives 0.52 / 2 * 20 = 5.2 and so step 5, which
    // _valueAt turns back into 1.5.
    return int(std::lround((clamped - _minimum) / (_maximum - _minimum) * _steps));
}

double ReaderEditorSliderRow::_valueAt(int step) const {
    return _minimum + (_maximum - _minimum) * double(step) / double(_steps);
}

void ReaderEditorSliderRow::setValue(double value, const QString &valueText) {
    // QSlider emits valueChanged from within its setValue call, so the flag has to be up around
    // exactly that call. The text is set separately and unchanged: in a range of 1 to 3, a value
    // of 5 puts the thumb at 3 while the label can still read 5.
    _syncing = true;
    _slider->setValue(_stepFor(value));
    _syncing = false;
    _value->setText(valueText);
}

// Read back from the step, so it can differ from the value last given to setValue by the rounding
// and the clamping.
double ReaderEditorSliderRow::thumbValue() const { return _valueAt(_slider->value()); }

// ---- Switch card

ReaderEditorSwitchCard::ReaderEditorSwitchCard(const QString &title, const QString &description, bool value,
                                               std::function<void(bool)> onChanged, const SharedPanelColors &colors,
                                               QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(readerEditorSheetLabel(title, colors.text, true, this));
    _description = readerEditorSheetLabel(description, colors.mutedText, false, this);
    // Replaces the bodyMedium font that readerEditorSheetLabel has just set.
    _description->setFont(sharedTextFont(SharedTextRole::bodySmall));
    _description->setWordWrap(true);
    texts->addWidget(_description);
    row->addLayout(texts, 1);
    _switch = new QCheckBox(this);
    _switch->setAccessibleName(title);
    // Set before toggled is connected, so the starting state does not call onChanged. A later
    // setChecked through toggle() does call it when the state changes, as this card has no muting
    // flag.
    _switch->setChecked(value);
    _switch->setCursor(Qt::PointingHandCursor);
    _switch->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 40px; height: 22px; border-radius: 11px;"
                                          " background: %1; }"
                                          "QCheckBox::indicator:checked { background: %2; }")
                               .arg(colors.outline.name(QColor::HexArgb), colors.accent.name(QColor::HexArgb)));
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    connect(_switch, &QCheckBox::toggled, this, [onChanged = std::move(onChanged)](bool checked) {
        if (onChanged) onChanged(checked);
    });
}

void ReaderEditorSwitchCard::setDescription(const QString &description) { _description->setText(description); }

// ---- Icons

QIcon readerEditorSheetIcon(const QString &name, const QColor &color, int size) {
    return sharedLineIcon(name, color, size);
}

ReaderSpacingPickers readerSpacingPickers(const SharedPanelColors &colors, double lineHeight, double paragraphSpacing,
                                          std::function<void(double)> onLineHeight,
                                          std::function<void(double)> onParagraphSpacing) {
    ReaderSpacingPickers made;
    // The row has no parent, so it belongs to the caller, who has to place it in a layout or give
    // it a parent. Both pickers are created with the row as parent.
    made.row = new QWidget;
    // Each picker selects the picked segment, then reports its value; the picker is known only
    // once built, so its callback reaches it through a shared slot.
    using PickerSlot = std::shared_ptr<QPointer<SharedPanelCompactSegmentPicker>>;
    // The slot is passed by value, so the returned callback shares ownership of it and stays valid
    // after this function has returned.
    const auto picked = [](PickerSlot picker, std::function<void(double)> report) {
        return [picker, report](const QVariant &value) {
            // The QPointer is null until the slot is filled below and again once the picker is
            // destroyed; in either case the selection is skipped and the value is still reported.
            if (*picker) (*picker)->setSelected(value);
            if (report) report(value.toDouble());
        };
    };
    const PickerSlot lineHeightPicker = std::make_shared<QPointer<SharedPanelCompactSegmentPicker>>();
    const PickerSlot spacingPicker = std::make_shared<QPointer<SharedPanelCompactSegmentPicker>>();
    // The order ties three things together: the value at index i goes with icon i and with segment
    // i, which is named in the loop below. A fourth value would need an icon and a higher loop
    // bound.
    const QVariantList heights = {1.4, 1.6, 1.8};
    made.lineHeight = new SharedPanelCompactSegmentPicker(
        readerEditorSheetIcon(QStringLiteral("lineHeight"), colors.mutedText), colors, heights, lineHeight,
        {readerEditorSheetIcon(QStringLiteral("densitySmall"), colors.text),
         readerEditorSheetIcon(QStringLiteral("densityMedium"), colors.text),
         readerEditorSheetIcon(QStringLiteral("densityLarge"), colors.text)},
        picked(lineHeightPicker, std::move(onLineHeight)), made.row);
    const QVariantList spacings = {1.0, 1.5, 2.0};
    made.paragraphSpacing = new SharedPanelCompactSegmentPicker(
        readerEditorSheetIcon(QStringLiteral("paragraphSpacing"), colors.mutedText), colors, spacings, paragraphSpacing,
        {readerEditorSheetIcon(QStringLiteral("densitySmall"), colors.text),
         readerEditorSheetIcon(QStringLiteral("densityMedium"), colors.text),
         readerEditorSheetIcon(QStringLiteral("densityLarge"), colors.text)},
        picked(spacingPicker, std::move(onParagraphSpacing)), made.row);
    *lineHeightPicker = made.lineHeight;
    *spacingPicker = made.paragraphSpacing;
    // A bare number says nothing to a screen reader: each segment names what it sets.
    const QString heightLabel = appText(QStringLiteral("editorLineHeight"));
    const QString spacingLabel = appText(QStringLiteral("writerParagraphSpacing"));
    for (int i = 0; i < 3; ++i) {
        // One fixed decimal keeps the names uniform: 1.0 reads "1.0", where the default format
        // would give "1".
        const QString height = QString::number(heights.at(i).toDouble(), 'f', 1);
        made.lineHeight->segments().at(i)->setAccessibleName(heightLabel + QLatin1Char(' ') + height);
        made.lineHeight->segments().at(i)->setToolTip(height);
        const QString spacing = QString::number(spacings.at(i).toDouble(), 'f', 1);
        made.paragraphSpacing->segments().at(i)->setAccessibleName(spacingLabel + QLatin1Char(' ') + spacing);
        made.paragraphSpacing->segments().at(i)->setToolTip(spacing);
    }
    auto *pickerRow = new QHBoxLayout(made.row);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(12);
    // Equal stretch factors share the row's spare width evenly between the two pickers.
    pickerRow->addWidget(made.lineHeight, 1);
    pickerRow->addWidget(made.paragraphSpacing, 1);
    return made;
}

} // namespace inkvale
