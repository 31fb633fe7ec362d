#pragma once

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace inkvale {

// The selected node of a tree canvas: its id or none. Every card listens to it.
class TreeSelectionHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QString> &value() const { return _value; }
    // Tells the listeners only when the value changes.
    void setValue(std::optional<QString> value);

signals:
    void changed();

private:
    std::optional<QString> _value;
};

// The outline over a selected node card: a rounded rectangle over the whole area, stroked
// 2 px in the outline colour, drawn only while the selection holds the card's node.
class TreeSelectionPainter {
public:
    TreeSelectionPainter(std::shared_ptr<TreeSelectionHolder> selection, QString nodeId, QColor color, qreal radius);

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const TreeSelectionPainter &old) const;

    // Repaint whenever it changes.
    const std::shared_ptr<TreeSelectionHolder> &selection() const { return _selection; }
    const QString &nodeId() const { return _nodeId; }

private:
    std::shared_ptr<TreeSelectionHolder> _selection;
    QString _nodeId;
    QColor _color;
    qreal _radius;
};

// A layer in front of a node card that draws its selection painter and lets the mouse
// through; it repaints when the selection changes or a painter that needs it arrives.
class TreeSelectionLayer : public QWidget {
    Q_OBJECT
public:
    explicit TreeSelectionLayer(TreeSelectionPainter painter, QWidget *parent = nullptr);

    void setPainter(TreeSelectionPainter painter);
    const TreeSelectionPainter &painter() const { return _painter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _listen();

    TreeSelectionPainter _painter;
    QMetaObject::Connection _listening;
};

} // namespace inkvale
