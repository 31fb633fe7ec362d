#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QTransform>
#include <QWidget>

#include <functional>

class QLabel;

class QGraphicsView;

namespace inkvale {

// The pan-and-zoom matrix of a tree canvas (scale and translation, canvas to viewport), told
// to whoever listens whenever it changes.
class TreeTransformationHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QTransform &value() const { return _value; }
    void setValue(const QTransform &value);
    // The largest scale factor on any axis: the length of the longer matrix column.
    qreal largestScale() const;
    static qreal largestScaleOf(const QTransform &value);
    // Gives the view the holder's scale and scroll position.
    void applyTo(QGraphicsView *view) const;
    // Follows a scroll the view made on its own, at the holder's scale.
    void followScroll(const QGraphicsView *view);

signals:
    void changed();

private:
    QTransform _value;
};

// The round expand/collapse toggle on a card's trailing edge. The hit area is a square that
// takes taps everywhere, even where nothing is drawn. Following a transformation, it keeps the
// hit area 48 screen pixels while the circle keeps its canvas size; scaling whole, the toggle
// ignores the zoom altogether.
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
                           TreeTransformationHolder *transformation = nullptr, Scaling scaling = Scaling::hitAreaOnly,
                           QGraphicsItem *parent = nullptr);

    bool collapsed() const { return _collapsed; }
    void setCollapsed(bool collapsed);
    // The side of the hit area in canvas units.
    qreal side() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool _collapsed;
    Style _style;
    std::function<void()> _onTap;
    QPointer<TreeTransformationHolder> _transformation;
    Scaling _scaling;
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
