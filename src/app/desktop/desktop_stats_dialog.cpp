#include "app/desktop/desktop_stats_dialog.h"

#include "app/desktop/desktop_modal_layer.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

QCoro::Task<> showDesktopStatsDialog(QWidget *context, StatsPageInputs inputs) {
    inputs.inDialog = true;
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-stats-dialog"));
    auto *column = new QVBoxLayout(surface);
    // Clear of the rounded corners: the page's bar and scroll bar are square.
    column->setContentsMargins(6, 8, 6, 10);
    auto *page = new StatsPage(std::move(inputs), surface);
    column->addWidget(page);
    const QPointer<DesktopModalLayer> guarded(layer);
    QObject::connect(page, &StatsPage::closeRequested, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    layer->setContent(surface, [](QSize window) {
        const int width = std::max(0, std::min(window.width() - 32, 640));
        const int height = std::max(0, std::min(window.height() - 32, 640));
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    });
    // Focus moves in once the layer is open, so the layer remembers where to give it back.
    const QPointer<StatsPage> focus(page);
    QTimer::singleShot(0, page, [focus] {
        if (focus) focus->setFocus(Qt::PopupFocusReason);
    });
    co_await DesktopModalLayer::run(layer);
}

} // namespace inkvale
