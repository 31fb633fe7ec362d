/*
 * Covers a window with a scrim and lays one surface on it where the caller's placement function
 * says. The placement is worked out from the layer's current size and applied again after the base
 * frame has handled a layout or size change, so it has the last word. run carries a layer from
 * opening to deletion. The remaining helpers supply the parts of a dialog: its rounded body, its
 * close button and scaled fonts.
 */
#include "app/desktop/desktop_modal_layer.h"
#include "l10n/localization_runtime.h"

#include "app/app_theme_tokens.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

namespace inkvale {

DesktopModalLayer::DesktopModalLayer(QWidget *window, bool barrierDismisses, double scrimOpacity)
    : AppSheetFrame(window, AppSheetForm::dialog, barrierDismisses), _scrimOpacity(scrimOpacity) {
    setObjectName(QStringLiteral("desktop-modal-layer"));
}

void DesktopModalLayer::setContent(QWidget *surface, Placement placement) {
    // Stored before the surface is set, so that a place() reached from setSurface would already
    // use the new function.
    _placement = std::move(placement);
    setSurface(surface, width(), std::nullopt, std::nullopt);
    place();
}

void DesktopModalLayer::place() {
    if (surface() && _placement) surface()->setGeometry(_placement(size()));
}

bool DesktopModalLayer::event(QEvent *event) {
    const bool handled = AppSheetFrame::event(event);
    // The sheet frame measures a changed surface again; a desktop dialog keeps its own placement.
    if (event->type() == QEvent::LayoutRequest) place();
    return handled;
}

void DesktopModalLayer::resizeEvent(QResizeEvent *event) {
    AppSheetFrame::resizeEvent(event);
    place();
}

void DesktopModalLayer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::atAlpha(Qt::black, _scrimOpacity));
}

QWidget *DesktopModalLayer::hostOf(QWidget *context) { return context ? context->window() : nullptr; }

// Takes over the layer: it is scheduled for deletion once closed, so the caller must not use it
// after the task completes.
QCoro::Task<std::optional<QVariant>> DesktopModalLayer::run(DesktopModalLayer *layer) {
    QPointer<DesktopModalLayer> guarded(layer);
    layer->open();
    layer->place();
    // A layer that finished while opening has already sent its signal, and waiting for it would
    // hang.
    if (!layer->isFinished()) co_await qCoro(layer, &AppSheetFrame::finished);
    // The layer can be destroyed during the wait, for instance with its window, and then there is
    // no result to read.
    if (!guarded) co_return std::nullopt;
    std::optional<QVariant> result = guarded->result();
    guarded->deleteLater();
    co_return result;
}

QToolButton *desktopDialogCloseButton(const QString &objectName, QWidget *parent) {
    auto *close = new QToolButton(parent);
    close->setObjectName(objectName);
    close->setAutoRaise(true);
    sharedBindLineIcon(close, QStringLiteral("close"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
    const auto name = [close] {
        close->setToolTip(appText(QStringLiteral("desktopClose")));
        close->setAccessibleName(close->toolTip());
    };
    name();
    // The same lambda renames the button after a language change; the accessible name is taken
    // from the tooltip, so the two stay equal.
    connectRetranslate(close, name);
    return close;
}

QFont desktopScaledFont(QFont font, double factor) {
    // Qt reports -1 for the unit a font is not sized in, so the positive one is scaled. A font
    // with neither comes back unchanged.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else if (font.pixelSize() > 0) {
        // Rounds to the nearest pixel and stays at 1 or more: 13 * 1.1 = 14.3 gives 14.
        font.setPixelSize(std::max(1, int(font.pixelSize() * factor + 0.5)));
    }
    return font;
}

DesktopDialogSurface::DesktopDialogSurface(int radius, QWidget *parent) : QWidget(parent), _left(radius), _right(radius) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void DesktopDialogSurface::setRadii(int left, int right) {
    _left = left;
    _right = right;
    update();
}

void DesktopDialogSurface::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath path;
    path.moveTo(box.left() + _left, box.top());
    path.lineTo(box.right() - _right, box.top());
    // The outline runs clockwise. Qt counts angles anticlockwise from three o'clock, so each
    // corner sweeps -90; this one goes from the top (90) to the right (0). The arc's box is twice
    // the radius wide, and a radius of 0 leaves a square corner.
    path.arcTo(QRectF(box.right() - 2 * _right, box.top(), 2 * _right, 2 * _right), 90, -90);
    path.lineTo(box.right(), box.bottom() - _right);
    path.arcTo(QRectF(box.right() - 2 * _right, box.bottom() - 2 * _right, 2 * _right, 2 * _right), 0, -90);
    path.lineTo(box.left() + _left, box.bottom());
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * _left, 2 * _left, 2 * _left), 270, -90);
    path.lineTo(box.left(), box.top() + _left);
    path.arcTo(QRectF(box.left(), box.top(), 2 * _left, 2 * _left), 180, -90);
    path.closeSubpath();
    painter.fillPath(path, colors.surface);
}

} // namespace inkvale
