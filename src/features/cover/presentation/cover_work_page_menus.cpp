/*
 * Connects the cover page to its designer widgets: it sorts a menu key into one of four kinds, or
 * none, and passes the page's shared context on to the code that builds the menu row and the layer
 * toolbar.
 */
#include "features/cover/presentation/cover_work_page_menus.h"

#include "features/cover/presentation/designer/cover_bottom_toolbar.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_property_menus.h"

namespace inkvale {

std::optional<CoverPropertyMenuKind> coverPropertyMenuKindFor(const QString &menu) {
    if (menu == QLatin1String("background"))
        return CoverPropertyMenuKind::background;
    if (menu == QLatin1String("banner"))
        return CoverPropertyMenuKind::banner;
    // The prefix covers background items, however many there are: bg-3 gives backgroundItem, while
    // background does not start with bg- and is matched above.
    if (menu.startsWith(QLatin1String("bg-")))
        return CoverPropertyMenuKind::backgroundItem;
    if (menu == QLatin1String("title") || menu == QLatin1String("author") || menu == QLatin1String("subtitle") ||
        menu == QLatin1String("section"))
        return CoverPropertyMenuKind::text;
    return std::nullopt;
}

namespace {

// A fresh copy of the callbacks and pointers is made on each call, so changing the context later
// does not reach a row that is already built.
CoverMenuServices coverMenuServicesOf(const CoverWorkPageMenuContext &context) {
    CoverMenuServices services;
    services.persistImageBytes = context.persistImageBytes;
    services.filePicker = context.filePicker;
    services.showSnackBar = context.showSnackBar;
    services.sheetContext = context.sheetContext;
    return services;
}

} // namespace

QWidget *buildCoverPropertyMenu(CoverPropertyMenuKind kind, CoverDesignerController &controller,
                                CoverWorkPageMenuContext &context, QWidget *parent) {
    return coverPropertyMenu(kind, controller, coverMenuServicesOf(context), parent);
}

QWidget *buildCoverLayerToolbar(CoverDesignerController &controller, CoverWorkPageMenuContext &context,
                                QWidget *parent) {
    return new CoverBottomToolbar(controller, context.sheetContext, parent);
}

} // namespace inkvale
