#pragma once

#include "shared/data/json_support.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

// One text layer as drawn: its text, its style map, the base colour used when the style has no
// usable fill, and the alignment of straight lines.
struct CoverTextEffectInput {
    QString text;
    Json style = Json::object();
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Horizontal lines wrap at this width (the page's, on a cover); none for no limit.
    std::optional<double> maxWidth;
};

// The size the drawing takes (straight text: its lines plus what the label adds; path text:
// its canvas).
QSizeF coverTextEffectNaturalSize(const CoverTextEffectInput &input);
// Draws the layer with its top-left corner at `topLeft`. Blurred layers are drawn through a
// buffer covering only what lands on the painter's device, so a huge text costs no more than
// the page.
void paintCoverTextEffect(QPainter &painter, const QPointF &topLeft, const CoverTextEffectInput &input);

// The blur of a shadow of radius r: σ = 0.57735 r + 0.5 (r > 0), as shadows usually convert.
double coverBlurSigma(double radius);
// One separable Gaussian on a premultiplied image, in place.
void coverBlurImage(QImage &image, double sigma);

// The live preview of one text layer, drawn centred in the widget.
class CoverTextEffectPreview : public QWidget {
    Q_OBJECT
public:
    explicit CoverTextEffectPreview(CoverTextEffectInput input, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    const CoverTextEffectInput &input() const { return _input; }
    void setInput(CoverTextEffectInput input);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CoverTextEffectInput _input;
};

} // namespace inkvale
