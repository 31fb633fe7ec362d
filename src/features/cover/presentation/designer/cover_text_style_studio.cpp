/*
 * Builds a preview of the controller's current text, with its style attached as JSON in a widget
 * property. The preview is filled once at construction and again on each changed signal that
 * arrives outside a gesture.
 */
#include "features/cover/presentation/designer/cover_text_style_studio.h"

#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_text_menu.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace inkvale {

QWidget *coverTextStyleStudio(CoverDesignerController &controller, QWidget *parent) {
    auto *host = new QWidget(parent);
    host->setObjectName(QStringLiteral("cover-text-style-studio"));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(16, 16, 16, 16);
    auto *preview = new QLabel(host);
    preview->setObjectName(QStringLiteral("cover-text-style-studio-preview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setTextFormat(Qt::PlainText);
    column->addWidget(preview, 1);
    const QPointer<CoverDesignerController> guarded(&controller);
    // The label pointer can be raw because the label is a child of host, and host is also the
    // connection's context, so both end together.
    const auto follow = [guarded, preview] {
        // A drag in the studio ends in one change; following every step would rebuild under it.
        if (!guarded || guarded->inGesture()) return;
        preview->setText(coverTextStudioText(*guarded));
        preview->setProperty("studioStyle", QString::fromStdString(coverTextStudioStyle(*guarded).dump()));
    };
    follow();
    QObject::connect(&controller, &CoverDesignerController::changed, host, follow);
    return host;
}

} // namespace inkvale
