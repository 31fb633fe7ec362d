#pragma once
// The store notification of the demo messages, reached as an author reaches it.
#include "e2e_window_driver.h"

#include "features/message/presentation/message_tile.h"
#include "test_support.h"

#include <QStringList>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace inkvale::e2e {

// Under `within` (the "My" panel or a window showing it), Messages, then the notification tile
// whose name or description holds `text`, which is clicked; false, saying what the tiles show,
// when a step finds nothing.
inline bool openNotice(QWidget *within, const QString &text) {
    click(waitObject(within, QStringLiteral("mine-messages-entry")));
    auto *tabs = qobject_cast<QTabWidget *>(waitObject(within, QStringLiteral("message-center-tabs")));
    if (!tabs) return false;
    tabs->setCurrentIndex(1);
    MessageTile *tile = nullptr;
    test::waitUntil(
        [&] {
            for (MessageTile *candidate : tabs->findChildren<MessageTile *>()) {
                if (candidate->isVisible() &&
                    (candidate->accessibleName().contains(text) || candidate->accessibleDescription().contains(text))) {
                    tile = candidate;
                }
            }
            return tile != nullptr;
        },
        20000);
    if (!tile) {
        QStringList shown;
        for (MessageTile *candidate : tabs->findChildren<MessageTile *>()) shown << candidate->accessibleDescription();
        ADD_FAILURE() << "Messages show no notice of " << text.toStdString() << "; they show "
                      << shown.join(QStringLiteral(" | ")).toStdString();
        return false;
    }
    click(tile);
    return true;
}

// From the top bar through "My" and Messages to the notification tile naming `title`.
inline bool openStoreNotification(QWidget *window, const QString &title) {
    if (!shownObject(window, QStringLiteral("desktop-utility-dialog-user"))) {
        click(waitObject(window, QStringLiteral("desktop-top-user")));
    }
    QWidget *panel = waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    return panel && openNotice(panel, title);
}

} // namespace inkvale::e2e
