#pragma once

#include "app/platform/ui_task.h"
#include "shared/data/cover_legacy_catalog.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;

namespace inkvale {

// Hue, saturation and value (each 0 to 1) to 8-bit channels, worked out by hand so that the
// picker's starting colour is exactly #cc2929.
QColor coverHsvToRgb(double hue, double saturation, double value);
// The other way: hue as a fraction of a turn.
void coverRgbToHsv(const QColor &color, double *hue, double *saturation, double *value);
// "#rrggbb" in lower case.
QString coverHexOf(const QColor &color);
// Whether text is a colour the document stores: "#RRGGBB" or "#AARRGGBB".
bool coverIsHexColor(const QString &text);

// One slider row: a bold label, a slider over 0 to 1 whose filled track has the last colour
// of the list, and the value times 100.
class CoverColorSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int steps = 1000;

    CoverColorSlider(const QString &label, const QString &accessibleName, const QList<QColor> &colors,
                     std::function<void(double)> onChanged, QWidget *parent = nullptr);

    void setValue(double value);
    double value() const;
    QSlider *slider() const { return _slider; }
    QString readout() const;

private:
    QSlider *_slider;
    QLabel *_readout;
    QString _accessibleName;
    std::function<void(double)> _onChanged;
};

// Chooses one solid colour by hue, saturation and value, by its code or by a swatch, and
// hands on the colour's text. It always starts at H 0, S 0.8, V 0.8.
class CoverColorPickerContent : public QWidget {
    Q_OBJECT
public:
    static const QStringList &swatches();

    explicit CoverColorPickerContent(std::function<void(const QString &)> onChosen, QWidget *parent = nullptr);

    QColor color() const { return coverHsvToRgb(_hue, _saturation, _value); }
    double hue() const { return _hue; }
    double saturation() const { return _saturation; }
    double value() const { return _value; }
    QLineEdit *hexField() const { return _hex; }
    CoverColorSlider *slider(int index) const { return _sliders.value(index); }
    QLabel *errorLabel() const { return _error; }
    QAbstractButton *confirmButton() const { return _confirm; }
    QAbstractButton *swatchButton(const QString &hex) const;

    // Reads the field's colour into the sliders; text that is not a number changes nothing.
    void _sync();

private:
    void _build();
    void _choose(const QString &text);

    std::function<void(const QString &)> _onChosen;
    double _hue = 0;
    double _saturation = 0.8;
    double _value = 0.8;
    QWidget *_sample;
    QLineEdit *_hex;
    QAbstractButton *_confirm;
    QLabel *_error;
    QList<CoverColorSlider *> _sliders;
    QList<QAbstractButton *> _swatches;
};

// Paints one gradient layer of a preset over a whole area; nothing when it has no gradient.
class CoverGradientLayerPainter {
public:
    static void paint(QPainter &painter, const QRectF &area, const GradientLayerData &layer);
};

// The live preview of one preset, as a button that chooses it.
class CoverGradientCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit CoverGradientCell(GradientPreset preset, QWidget *parent = nullptr);
    const GradientPreset &preset() const { return _preset; }
    QSize sizeHint() const override { return {120, 120}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GradientPreset _preset;
};

// Chooses a page background: a gradient preset of the catalogue by segment, or one of 48
// solid colours. The presets are loaded once per grid; a failed load says so, and choosing
// a segment tries again.
class CoverGradientGrid : public QWidget {
    Q_OBJECT
public:
    enum class LoadState { idle, loading, loaded, failed };

    static const QStringList &segments();
    static const QList<QColor> &solidColors();

    CoverGradientGrid(std::shared_ptr<CoverLegacyCatalog> catalog, std::function<void(const GradientPreset &)> onPreset,
                      std::function<void(const QString &)> onSolid, QWidget *parent = nullptr);

    const QString &segment() const { return _segment; }
    void selectSegment(const QString &segment);
    LoadState loadState() const { return _state; }
    int loadCount() const { return _loads; }
    QAbstractButton *segmentButton(const QString &segment) const;
    // The cells of the segment shown.
    QList<CoverGradientCell *> cells() const;
    QList<QAbstractButton *> solidCells() const { return _solidCells; }
    QLabel *errorLabel() const { return _error; }

signals:
    void presetsSettled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static UiTask<> _load(QPointer<CoverGradientGrid> self);
    void _build();
    QList<GradientPreset> _visiblePresets() const;

    std::shared_ptr<CoverLegacyCatalog> _catalog;
    std::function<void(const GradientPreset &)> _onPreset;
    std::function<void(const QString &)> _onSolid;
    QString _segment = QStringLiteral("linear");
    LoadState _state = LoadState::idle;
    int _loads = 0;
    QList<GradientPreset> _presets;
    QButtonGroup *_segmentGroup;
    QStackedWidget *_pages;
    QWidget *_loading;
    QLabel *_error;
    QWidget *_presetPage;
    QGridLayout *_presetGrid;
    QWidget *_solidPage;
    QList<QAbstractButton *> _solidCells;
};

} // namespace inkvale
