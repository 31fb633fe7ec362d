#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace inkvale {

// The library's deletion question: a dialog with the title, the body, "Cancel" (false) and
// a filled "Delete permanently" (true). Dismissing it answers false. The buttons are named
// "library-confirm-cancel" and "library-confirm-delete"; the dialog's content is keyed by
// `contentKey`.
QCoro::Task<bool> libraryConfirmPermanentDeletion(QWidget *context, QString title, QString body, QString contentKey);
// The same question with another confirming label (and, for pages that carry their own texts,
// another cancelling one).
QCoro::Task<bool> libraryConfirmAction(QWidget *context, QString title, QString body, QString confirmText,
                                       QString contentKey, QString cancelText = {});

} // namespace inkvale
