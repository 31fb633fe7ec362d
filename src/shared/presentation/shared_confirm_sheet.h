#pragma once

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace inkvale {

// A yes-or-no question in a sheet: the body as plain text, a flat cancel and a filled confirm
// button. Cancel and dismissal answer false. The parts are named "<prefix>-body",
// "<prefix>-cancel" and "<prefix>-<confirmName>".
struct SharedConfirmSheet {
    QString title;
    QString body;
    QString confirmText;
    QString cancelText;
    QString objectPrefix;
    QString confirmName = QStringLiteral("accept");
    QString contentKey;
    // The confirm button's fill and ink; the theme's filled button without them.
    std::optional<std::pair<QColor, QColor>> confirmColors;
    // Enter answers no: for questions whose yes cannot be undone.
    bool cancelIsDefault = false;
};

QCoro::Task<bool> showSharedConfirmSheet(QWidget *context, SharedConfirmSheet sheet);

} // namespace inkvale
