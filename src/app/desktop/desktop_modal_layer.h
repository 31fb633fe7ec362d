#pragma once

#include "app/shell/app_sheet.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QToolButton;

namespace inkvale {

// A modal layer of the desktop window whose surface the caller places (the palette at the top,
// the utility dialogs at the right edge, the reader preview beside its button). It keeps the
// sheet layer's focus trap and blocks the shortcuts of the page below.
class DesktopModalLayer : public AppSheetFrame {
    Q_OBJECT
public:
    using Placement = std::function<QRect(QSize host)>;

    DesktopModalLayer(QWidget *window, bool barrierDismisses, double scrimOpacity);

    void setContent(QWidget *surface, Placement placement);
    void place();
    double scrimOpacity() const { return _scrimOpacity; }

    // The window the layer covers: the context's top-level window.
    static QWidget *hostOf(QWidget *context);
    // Opens the layer and completes with its result once it closes (nothing when dismissed).
    static QCoro::Task<std::optional<QVariant>> run(DesktopModalLayer *layer);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Placement _placement;
    double _scrimOpacity;
};

// The font made larger or smaller, whether it is sized in points or in pixels.
QFont desktopScaledFont(QFont font, double factor);

// A dialog header's close button: the close glyph in the theme's muted ink, named "Close"/"关闭".
QToolButton *desktopDialogCloseButton(const QString &objectName, QWidget *parent);

// A rounded opaque panel in the theme's surface colour, the body of a desktop dialog.
class DesktopDialogSurface : public QWidget {
    Q_OBJECT
public:
    explicit DesktopDialogSurface(int radius = 18, QWidget *parent = nullptr);
    void setRadii(int left, int right);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _left;
    int _right;
};

} // namespace inkvale
