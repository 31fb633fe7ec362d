#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <optional>

namespace inkvale {

// One edge or corner of the frameless window that resizes it, with the matching cursor.
class DesktopWindowResizeGrip : public QWidget {
    Q_OBJECT
public:
    DesktopWindowResizeGrip(Qt::Edges edges, QWidget *parent);
    Qt::Edges edges() const { return _edges; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::Edges _edges;
    // Resizing by the pointer where the window system does not resize the window itself.
    std::optional<QPoint> _pressed;
    QRect _startGeometry;
};

// The 6-pixel border of the frameless window, laid over the edges of `host` (which fills the
// window). Hidden while the window is maximised or full screen.
class DesktopWindowResizeGrips : public QObject {
    Q_OBJECT
public:
    static constexpr int border = 6;

    explicit DesktopWindowResizeGrips(QWidget *host);

    void place();
    void setEnabled(bool enabled);
    const QList<DesktopWindowResizeGrip *> &grips() const { return _grips; }

private:
    QWidget *_host;
    QList<DesktopWindowResizeGrip *> _grips;
};

} // namespace inkvale
