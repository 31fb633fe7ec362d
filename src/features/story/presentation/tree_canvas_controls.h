#pragma once

#include "shared/presentation/canvas_transformation.h"

#include <QColor>
#include <QGraphicsObject>
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QTransform>
#include <QWidget>

#include <functional>

class QLabel;

namespace inkvale {

// The round expand/collapse toggle on a card's trailing edge. The hit area is a square that
// takes taps everywhere, even where nothing is drawn. Following a transformation, it keeps the
// hit area 48 screen pixels while the circle keeps its canvas size; scaling whole, the circle
// keeps its screen size too.
class TreeNodeCollapseToggle : public QGraphicsObject {
    Q_OBJECT
public:
    enum class Scaling { hitAreaOnly, whole };

    static constexpr qreal hitSide = 48;
    static constexpr qreal circleSide = 16;
    static constexpr qreal signSide = 12;

    struct Style {
        QColor fillColor;
        QColor iconColor;
        QColor borderColor;
    };

    TreeNodeCollapseToggle(bool collapsed, Style style, QString toolTip, std::function<void()> onTap,
                           CanvasTransformation *transformation = nullptr, Scaling scaling = Scaling::hitAreaOnly,
                           QGraphicsItem *parent = nullptr);

    bool collapsed() const { return _collapsed; }
    void setCollapsed(bool collapsed);
    // The side of the hit area in canvas units.
    qreal side() const;

    QRectF boundingRect() const override;
    // The hit area.
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    qreal _screenScale() const;

    bool _collapsed;
    Style _style;
    std::function<void()> _onTap;
    QPointer<CanvasTransformation> _transformation;
    Scaling _scaling;
    // The zoom the scene index knows the toggle's box at.
    qreal _indexedScale = 1.0;
};

// A floating zoom control: an icon button at icon size 20 whose tooltip is its accessible name.
class TreeCanvasControlButton : public QToolButton {
    Q_OBJECT
public:
    TreeCanvasControlButton(const QIcon &icon, const QString &toolTip, std::function<void()> onPressed,
                            QWidget *parent = nullptr);
};

// A labelled row of the display settings: the label above, 6 apart, the control under it.
class TreeSettingsRow : public QWidget {
    Q_OBJECT
public:
    TreeSettingsRow(const QString &label, QWidget *child, QWidget *parent = nullptr);

    QLabel *label() const { return _label; }

private:
    QLabel *_label;
};

} // namespace inkvale
