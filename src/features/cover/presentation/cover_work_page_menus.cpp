#include "features/cover/presentation/cover_work_page_menus.h"

#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "l10n/localization_runtime.h"

#include <QHBoxLayout>
#include <QLabel>

namespace inkvale {

std::optional<CoverPropertyMenuKind> coverPropertyMenuKindFor(const QString &menu) {
    if (menu == QLatin1String("background"))
        return CoverPropertyMenuKind::background;
    if (menu == QLatin1String("banner"))
        return CoverPropertyMenuKind::banner;
    if (menu.startsWith(QLatin1String("bg-")))
        return CoverPropertyMenuKind::backgroundItem;
    if (menu == QLatin1String("title") || menu == QLatin1String("author") || menu == QLatin1String("subtitle") ||
        menu == QLatin1String("section"))
        return CoverPropertyMenuKind::text;
    return std::nullopt;
}

namespace {

QWidget *placeholderRow(const QString &menu, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("coverWorkMenuPlaceholder"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(appText(QStringLiteral("coverWorkPropertyPlaceholder"), {{QStringLiteral("menu"), menu}}), row);
    label->setObjectName(QStringLiteral("coverWorkPropertyPlaceholderText"));
    layout->addWidget(label);
    layout->addStretch(1);
    return row;
}

} // namespace

// Stand-ins until the menus land: they name the menu they stand for.
QWidget *buildCoverPropertyMenu(CoverPropertyMenuKind, CoverDesignerController &controller,
                                CoverWorkPageMenuContext &, QWidget *parent) {
    return placeholderRow(controller.currentMenu(), parent);
}

QWidget *buildCoverLayerToolbar(CoverDesignerController &, CoverWorkPageMenuContext &, QWidget *parent) {
    return placeholderRow(QStringLiteral("toolbar"), parent);
}

} // namespace inkvale
