#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class QTextEdit;

namespace inkvale {

// The text widget repaints a whole block whenever its text changes, so a key typed into a long
// paragraph redraws every line of it. This narrows that repaint, for text typed or deleted
// inside one block that keeps its lines and its height, to the lines whose text or place
// changed; every other repaint of the layout passes unchanged.
class EditorLineRepaint : public QObject {
    Q_OBJECT

public:
    // Takes over the layout's repaint requests of `view`; does nothing when the widget's
    // internals are not as expected (the widget then repaints as before).
    explicit EditorLineRepaint(QTextEdit *view);

    bool isActive() const { return !_control.isNull(); }

private:
    struct Line {
        int start = 0;
        int length = 0;
        QRectF rect;
        bool operator==(const Line &) const = default;
    };
    struct Shape {
        int blockNumber = -1;
        int position = 0;
        int length = 0;
        int blockCount = 0;
        QRectF bounds;
        // Where the blocks before and after it end and begin.
        qreal above = 0;
        qreal below = 0;
        QList<Line> lines;
    };
    struct Change {
        int position = 0;
        int removed = 0;
        int added = 0;
    };

    void _onContentsChange(int position, int removed, int added);
    void _onLayoutUpdate(const QRectF &rect);
    // The part of `rect` to repaint for `change`; none when it cannot be narrowed.
    std::optional<QRectF> _narrowed(const QRectF &rect, const Change &change) const;
    std::optional<Shape> _shapeAt(int position) const;

    QTextEdit *_view = nullptr;
    QPointer<QObject> _control;
    std::optional<Change> _pending;
    std::optional<Shape> _shape;
};

} // namespace inkvale
