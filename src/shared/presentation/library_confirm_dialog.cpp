/*
 * Both questions fill one SharedConfirmSheet and hand back its answer. The permanent-deletion form
 * only chooses the confirming label and passes the rest on, leaving the cancel text to its
 * default.
 */
#include "shared/presentation/library_confirm_dialog.h"

#include "l10n/app_localizations.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_scheme_colors.h"

namespace inkvale {

QCoro::Task<bool> libraryConfirmPermanentDeletion(QWidget *context, QString title, QString body, QString contentKey) {
    const auto l10n = AppLocalizations::of(context);
    const QString deleteText = l10n ? l10n->actionDeletePermanently() : QStringLiteral("Delete permanently");
    co_return co_await libraryConfirmAction(context, title, body, deleteText, contentKey);
}

// The strings are taken by value because the coroutine's frame then keeps its own copies, which
// stay valid while the dialog is open.
QCoro::Task<bool> libraryConfirmAction(QWidget *context, QString title, QString body, QString deleteText,
                                       QString contentKey, QString cancelText) {
    const auto l10n = AppLocalizations::of(context);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    SharedConfirmSheet sheet;
    sheet.title = title;
    sheet.body = body;
    sheet.confirmText = deleteText;
    // An empty cancelText stands for the localized "Cancel", or the English word where no
    // localizations are found.
    if (cancelText.isEmpty()) cancelText = l10n ? l10n->cancel() : QStringLiteral("Cancel");
    sheet.cancelText = cancelText;
    sheet.objectPrefix = QStringLiteral("library-confirm");
    // The name stays "delete" whatever label deleteText carries.
    sheet.confirmName = QStringLiteral("delete");
    sheet.contentKey = contentKey;
    sheet.confirmColors = std::pair{colors.primary, colors.onPrimary};
    co_return co_await showSharedConfirmSheet(context, sheet);
}

} // namespace inkvale
