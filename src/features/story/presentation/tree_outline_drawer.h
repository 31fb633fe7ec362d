#pragma once

#include "app/shell/app_sheet.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QToolButton;
class QVariantAnimation;

namespace inkvale {

// The outline as a drawer of a narrow window: a modal layer over the whole window with a
// dark barrier, and a panel 84 % of the window wide that slides in from the left. A tap on
// the barrier leaves it open unless asked otherwise; Escape and its close button close it, and the keyboard goes
// back to whatever had it before.
class TreeOutlineDrawer : public AppSheetFrame {
    Q_OBJECT
public:
    static constexpr double widthShare = 0.84;
    static constexpr int slideMilliseconds = 220;
    static constexpr double barrierOpacity = 0.32;

    // `content` goes into the panel under the close button; `barrierLabel` names the layer for
    // screen readers.
    TreeOutlineDrawer(QWidget *window, QWidget *content, const QString &barrierLabel, bool closeOnBarrierTap = false);

    QWidget *panel() const { return _panel; }
    QToolButton *closeButton() const { return _close; }
    // Slides the panel out, then closes.
    void close();

    // Shows the drawer over the context's window and completes when it has closed. It closes
    // by itself when the context goes, as its content may belong to it.
    static QCoro::Task<> show(QWidget *context, QWidget *content, const QString &barrierLabel,
                              bool closeOnBarrierTap = false);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _slide(bool in);
    int _panelWidth() const;

    QWidget *_panel;
    QToolButton *_close;
    QPointer<QVariantAnimation> _animation;
    bool _closing = false;
    bool _closeOnBarrierTap;
};

} // namespace inkvale
