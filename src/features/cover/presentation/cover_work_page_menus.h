#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppFilePicker;
class CoverDesignerController;

// What the work page lends its menus and toolbar. The page owns it and outlives every widget
// built on it; sheets the menus open live on the window (AppSheet), not inside the menu row.
struct CoverWorkPageMenuContext {
    // Stores picked image bytes for the design: the stored file's absolute path (already in the
    // picture cache), or none when nothing was stored (the caller reports the failure).
    // `forBackground` is true only for the page background; banner and item pictures never
    // replace the background's file.
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString mimeType, bool forBackground)>
        persistImageBytes;
    // For the local image pick (pickCoverImage); may be null.
    std::shared_ptr<AppFilePicker> filePicker;
    // A snack bar over the page; does nothing once the page is gone.
    std::function<void(const QString &text)> showSnackBar;
    // The widget sheets are opened from (AppSheet::show context): the page.
    QPointer<QWidget> sheetContext;
};

// The menu the property panel shows for the controller's currentMenu.
enum class CoverPropertyMenuKind {
    background,     // "background"
    banner,         // "banner"
    backgroundItem, // any menu starting with "bg-"
    text,           // "title", "author", "subtitle", "section"
};

// The kind for a menu key, or none (the panel then shows its placeholder text).
std::optional<CoverPropertyMenuKind> coverPropertyMenuKindFor(const QString &menu);

// One property menu row (chips, then the visibility button). The page builds a new one when the
// controller's currentMenu changes; otherwise the row keeps itself current on the controller's
// changed() signal.
QWidget *buildCoverPropertyMenu(CoverPropertyMenuKind kind, CoverDesignerController &controller,
                                CoverWorkPageMenuContext &context, QWidget *parent);

// The layer toolbar of the bottom dock: one button per layer in toolbar order, then the add
// button. Built once per controller; it keeps itself current on changed().
QWidget *buildCoverLayerToolbar(CoverDesignerController &controller, CoverWorkPageMenuContext &context,
                                QWidget *parent);

} // namespace inkvale
