#pragma once
// The store notification of the demo messages, reached as an author reaches it.
#include "e2e_window_driver.h"

#include "features/message/presentation/message_tile.h"
#include "test_support.h"

#include <QTabWidget>

namespace inkvale::e2e {

// From the top bar through "My" and Messages to the notification tile naming `title`, which is
// clicked; false when a step finds nothing.
inline bool openStoreNotification(QWidget *window, const QString &title) {
    if (!shownObject(window, QStringLiteral("desktop-utility-dialog-user"))) {
        click(waitObject(window, QStringLiteral("desktop-top-user")));
    }
    QWidget *panel = waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    if (!panel) return false;
    click(waitObject(panel, QStringLiteral("mine-messages-entry")));
    auto *tabs = qobject_cast<QTabWidget *>(waitObject(panel, QStringLiteral("message-center-tabs")));
    if (!tabs) return false;
    tabs->setCurrentIndex(1);
    MessageTile *tile = nullptr;
    test::waitUntil(
        [&] {
            for (MessageTile *candidate : tabs->findChildren<MessageTile *>()) {
                if (candidate->isVisible() && candidate->accessibleName().contains(title)) tile = candidate;
            }
            return tile != nullptr;
        },
        20000);
    if (!tile) return false;
    click(tile);
    return true;
}

} // namespace inkvale::e2e
