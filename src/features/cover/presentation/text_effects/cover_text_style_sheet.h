#pragma once

#include "features/cover/presentation/text_effects/cover_text_style_presets.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace inkvale {

class CoverDesignerController;
class CoverTextEffectPreview;

// One parameter slider of the studio: a label column, the slider and its readout. It snaps to
// its steps, shows a stored value as given (the handle clamped to the ends) and reports each
// step it moves to, during a drag too.
class CoverTextStyleValueSlider : public QWidget {
    Q_OBJECT
public:
    CoverTextStyleValueSlider(const QString &label, double min, double max, int divisions, int fractionDigits,
                              std::function<void(double)> onChanged, QWidget *parent = nullptr);

    // Takes over a value without reporting it.
    void setValue(double value);
    double value() const { return _value; }
    QString readout() const;
    QSlider *slider() const { return _slider; }
    double valueAt(int step) const;

    std::function<void()> onDragStarted;
    std::function<void()> onDragEnded;

private:
    void _showValue();

    QString _label;
    double _min;
    double _max;
    int _divisions;
    int _fractionDigits;
    double _value = 0;
    std::function<void(double)> _onChanged;
    QSlider *_slider;
    QLabel *_readout;
};

// The text style studio: a live preview of one text layer, chips for its layout, effect and
// shape presets and sliders for the effect's parameters. It keeps no style of its own; every
// choice goes out through the callbacks and comes back through setInputs.
class CoverTextStyleSheet : public QWidget {
    Q_OBJECT
public:
    CoverTextStyleSheet(QString text, Json style, std::function<void(CoverTextLayoutPreset)> onLayoutChanged,
                        std::function<void(CoverTextEffectPreset)> onEffectChanged,
                        std::function<void(CoverTextShapePreset)> onShapeChanged,
                        std::function<void(const QString &key, double value)> onValueChanged,
                        QWidget *parent = nullptr);

    // Half the available height, at least 280 and never more than all of it.
    static int heightFor(int available);

    // A sheet that edits the controller's menu layer: its inputs follow every change, the
    // choices go to the controller's edits and a slider drag is one gesture (one undo step).
    static CoverTextStyleSheet *forController(CoverDesignerController *controller, QWidget *parent = nullptr);
    // What an opener shows for the controller's menu layer: its text or the demo title, and
    // its current values with the studio's defaults.
    static QString textFor(const CoverDesignerController &controller);
    static Json styleFor(const CoverDesignerController &controller);

    // Shows another text and style without building the controls again.
    void setInputs(QString text, Json style);
    const Json &style() const { return _style; }

    // Called when a slider drag starts and ends; keys and clicks report single steps only.
    std::function<void()> onDragStarted;
    std::function<void()> onDragEnded;

    CoverTextEffectPreview *preview() const { return _preview; }
    const QList<QToolButton *> &layoutChips() const { return _layoutChips; }
    const QList<QToolButton *> &effectChips() const { return _effectChips; }
    const QList<QToolButton *> &shapeChips() const { return _shapeChips; }
    CoverTextStyleValueSlider *slider(const QString &key) const;
    // The keys of the sliders shown now, in their order.
    QStringList visibleSliders() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _refresh();
    void _fitHeight();
    QToolButton *_chip(const QString &label, std::function<void()> onTap);

    QString _text;
    Json _style;
    std::function<void(CoverTextLayoutPreset)> _onLayoutChanged;
    std::function<void(CoverTextEffectPreset)> _onEffectChanged;
    std::function<void(CoverTextShapePreset)> _onShapeChanged;
    std::function<void(const QString &, double)> _onValueChanged;
    CoverTextEffectPreview *_preview = nullptr;
    QList<QToolButton *> _layoutChips;
    QList<QToolButton *> _effectChips;
    QList<QToolButton *> _shapeChips;
    // While the chips take the marks of the style: their toggles are not choices.
    bool _marking = false;
    QList<std::pair<QString, CoverTextStyleValueSlider *>> _sliders;
    QWidget *_watchedWindow = nullptr;
};

} // namespace inkvale
