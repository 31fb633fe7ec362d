#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QWheelEvent;

namespace inkvale {

// Lets the page show through a scroll view and its content (no frame, no fill).
void sharedClearScrollBackground(QAbstractScrollArea *area);

// A bar-less scroll view over `content` (made transparent) that lets the page show through:
// what a sideways strip of cards sits in.
QScrollArea *sharedStripScrollArea(QWidget *context, QWidget *content, bool widgetResizable);

// A sideways scroller that also answers the mouse wheel (a plain wheel scrolls it
// sideways) and dragging with the mouse. The builder makes the horizontal scroll view.
class SharedHorizontalScroll : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QAbstractScrollArea *(QWidget *context)>;

    explicit SharedHorizontalScroll(const Builder &builder, QWidget *parent = nullptr);

    QAbstractScrollArea *scrollView() const { return _view; }
    // Scrolls by the wheel's larger delta; false when there is nothing to scroll, so the
    // event goes on to the next scrollable.
    bool handleWheel(QWheelEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractScrollArea> _view;
};

} // namespace inkvale
