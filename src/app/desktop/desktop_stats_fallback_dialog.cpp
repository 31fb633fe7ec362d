/*
 * Puts a title row and a statistics section on a dialog surface, hands the surface to a modal
 * layer and suspends until the layer has run its course. The close button merely asks the layer to
 * reject; the end of the layer's run is what completes the task. Content, connections and focus
 * are therefore all set up before the await.
 */
#include "app/desktop/desktop_stats_fallback_dialog.h"

#include "app/desktop/desktop_modal_layer.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

QCoro::Task<> showDesktopStatsFallbackDialog(QWidget *context, LibraryHomeStatsSectionInputs inputs) {
    auto *layer = new DesktopModalLayer(DesktopModalLayer::hostOf(context), true, 0.32);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-stats-dialog-fallback"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    auto *titleRow = new QHBoxLayout;
    const QString title = appText(QStringLiteral("statsWritingStatisticsTitle"));
    auto *heading = new SharedText(title, sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 1, surface);
    heading->setObjectName(QStringLiteral("desktop-stats-dialog-title"));
    titleRow->addWidget(heading, 1);
    auto *close = new QToolButton(surface);
    close->setObjectName(QStringLiteral("desktop-stats-dialog-close"));
    close->setAutoRaise(true);
    close->setIcon(sharedLineIcon(QStringLiteral("close"), SharedSchemeColors::current().onSurfaceVariant, 18));
    close->setToolTip(appText(MessageKeys::close));
    close->setAccessibleName(appText(MessageKeys::close));
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    // The full form of the figures, and no action of their own: the dialog is the statistics.
    inputs.openStatistics = {};
    inputs.compact = false;
    inputs.dense = false;
    // The inputs are moved away here, so any change to them has to come earlier.
    auto *section = new LibraryHomeStatsSection(std::move(inputs), surface);
    column->addWidget(section);
    column->addStretch(1);
    // The pointer turns null when the layer is destroyed, so the handler never calls into a
    // deleted layer.
    const QPointer<DesktopModalLayer> guarded(layer);
    QObject::connect(close, &QToolButton::clicked, layer, [guarded] {
        if (guarded) guarded->reject();
    });
    layer->setContent(surface, [](QSize window) {
        // The 32 leaves 16 on each side. A window of 800 by 500 gives a dialog of 640 by 468 at
        // (80, 16); one narrower than 32 gives width 0, not a negative one.
        const int width = std::max(0, std::min(window.width() - 32, 640));
        const int height = std::max(0, std::min(window.height() - 32, 640));
        return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
    });
    const QPointer<QToolButton> focus(close);
    // The timer fires only when control is back in the event loop, hence after run has been called
    // below. With the button as its context it is dropped if the button goes first.
    QTimer::singleShot(0, close, [focus] {
        if (focus) focus->setFocus(Qt::PopupFocusReason);
    });
    co_await DesktopModalLayer::run(layer);
}

} // namespace inkvale
