#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QSlider;

namespace inkvale {

// A label 72 wide, a slider and a value text right-aligned in 44. The thumb shows the value
// clamped into the range; the value text is the caller's and may name a value outside it.
// Without divisions the slider is continuous. Each step of a drag calls back once.
class ReaderEditorSliderRow : public QWidget {
    Q_OBJECT
public:
    ReaderEditorSliderRow(const QString &label, double value, double minimum, double maximum, int divisions,
                          const QString &valueText, std::function<void(double)> onChanged,
                          const SharedPanelColors &colors, QWidget *parent = nullptr);

    // Moves the thumb without calling back.
    void setValue(double value, const QString &valueText);
    // The value the thumb stands at.
    double thumbValue() const;
    QSlider *slider() const { return _slider; }
    QLabel *valueLabel() const { return _value; }

    static constexpr int continuousSteps = 1000;

private:
    int _stepFor(double value) const;
    double _valueAt(int step) const;

    double _minimum;
    double _maximum;
    int _steps;
    bool _syncing = false;
    std::function<void(double)> _onChanged;
    QSlider *_slider = nullptr;
    QLabel *_value = nullptr;
};

// A bold title, a small description below it and a switch.
class ReaderEditorSwitchCard : public QWidget {
    Q_OBJECT
public:
    ReaderEditorSwitchCard(const QString &title, const QString &description, bool value,
                           std::function<void(bool)> onChanged, const SharedPanelColors &colors,
                           QWidget *parent = nullptr);

    void setDescription(const QString &description);
    QCheckBox *toggle() const { return _switch; }
    QLabel *descriptionLabel() const { return _description; }

private:
    QLabel *_description = nullptr;
    QCheckBox *_switch = nullptr;
};

// The sheets' small glyphs, from the shared catalogue at the sheets' size: "alignLeft",
// "alignCenter", "alignRight", "alignJustify", "densitySmall", "densityMedium", "densityLarge",
// "lineHeight", "paragraphSpacing", "speaker", "minus", "plus".
QIcon readerEditorSheetIcon(const QString &name, const QColor &color, int size = 20);

class SharedPanelCompactSegmentPicker;

// The typesetting sheets' row of two icon pickers: line height 1.4 / 1.6 / 1.8 and paragraph
// spacing 1.0 / 1.5 / 2.0. A segment is selected only when its value equals the given one
// exactly; a pick selects it and calls back with its value. Each segment names its value for
// a screen reader.
struct ReaderSpacingPickers {
    QWidget *row = nullptr;
    SharedPanelCompactSegmentPicker *lineHeight = nullptr;
    SharedPanelCompactSegmentPicker *paragraphSpacing = nullptr;
};
ReaderSpacingPickers readerSpacingPickers(const SharedPanelColors &colors, double lineHeight, double paragraphSpacing,
                                          std::function<void(double)> onLineHeight,
                                          std::function<void(double)> onParagraphSpacing);

// A label in the panel colours (bold for titles).
QLabel *readerEditorSheetLabel(const QString &text, const QColor &color, bool bold, QWidget *parent = nullptr);

} // namespace inkvale
