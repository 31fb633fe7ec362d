#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace inkvale {

// A vertical grip that resizes something beside it: a drag starting anywhere in its box
// reports each horizontal movement, and a line through its middle fades in while the pointer
// is over it (1 wide at alpha 0.34) and thickens while dragging (2 wide at alpha 0.72).
class DesktopEditorResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit DesktopEditorResizeHandle(QWidget *parent = nullptr);

    std::function<void(double movement)> onDrag;
    std::function<void()> onDragEnd;
    // A double click; nothing when unset.
    std::function<void()> onDoubleTap;

    bool hovered() const { return _hovered; }
    bool dragging() const { return _dragging; }
    // 0 hidden, 1 fully shown; follows `hovered` over 120 ms.
    double lineOpacity() const { return _opacity; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _setHovered(bool hovered);
    void _endDrag();

    bool _hovered = false;
    bool _dragging = false;
    double _lastX = 0;
    double _opacity = 0;
    QVariantAnimation *_fade = nullptr;
};

enum class DesktopRailSide { left, right };

// The tab at the inner edge of the chapter column (left) or the tool rail (right) that hides
// or shows it: a 14 x 56 tab with a chevron pointing the way the element would move, and a
// 2 x 56 strip on the element's side.
class DesktopRailHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabWidth = 14;
    static constexpr int stripWidth = 2;
    static constexpr int handleHeight = 56;

    explicit DesktopRailHandle(DesktopRailSide side, QWidget *parent = nullptr);

    DesktopRailSide side() const { return _side; }
    bool expanded() const { return _expanded; }
    void setExpanded(bool expanded);
    std::function<void()> onTap;

    QSize sizeHint() const override { return {tabWidth + stripWidth, handleHeight}; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _retranslate();

    DesktopRailSide _side;
    bool _expanded = true;
};

} // namespace inkvale
