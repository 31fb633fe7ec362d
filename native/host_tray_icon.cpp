/*
 * Mirrors the delegate's dock menu in a tray icon's context menu. A dockMenuChanged signal or a
 * language switch rebuilds the whole menu through fillMenu, which reads the delegate's items,
 * connects those that carry an action and appends the quit item. Choices go straight back to the
 * delegate. The menu exists from construction on, while the icon is created by the first
 * showWhereAvailable that finds a tray.
 */
#include "host_tray_icon.h"

#include "app/desktop/desktop_texts.h"
#include "app/platform/app_icon_picture.h"
#include "app_delegate.h"
#include "l10n/retranslate.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace inkvale {

HostTrayIcon::HostTrayIcon(AppDelegate *delegate, QObject *parent)
    : QObject(parent), _delegate(delegate), _menu(new QMenu) {
    _menu->setObjectName(QStringLiteral("host-tray-menu"));
    connect(delegate, &AppDelegate::dockMenuChanged, this, &HostTrayIcon::_rebuild);
    // The quit item follows the application's language: the application sends the menu again
    // whenever its language switches to or from English, and a tray made once the application
    // runs also hears of the switch itself.
    connectRetranslate(this, [this] { _rebuild(); });
}

HostTrayIcon::~HostTrayIcon() {
    // The icon goes first because it still points to the menu; setContextMenu does not take
    // ownership, so both are deleted here.
    delete _icon;
    delete _menu;
}

QString HostTrayIcon::quitTitle() { return desktopUsesEnglish() ? QStringLiteral("Quit") : QStringLiteral("退出"); }

void HostTrayIcon::fillMenu(QMenu *menu, AppDelegate *delegate) {
    // Deletes the old actions this menu owns, and their connections with them. A null delegate
    // leaves the menu empty, without even a quit item.
    menu->clear();
    if (!delegate) return;
    const QPointer<AppDelegate> target(delegate);
    for (const DockMenuItem &item : delegate->applicationDockMenu()) {
        if (item.kind == DockMenuItem::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        // The work id travels in the action and is read back on the click.
        action->setData(item.representedObject);
        switch (item.action) {
        case DockMenuItem::Action::openBookshelf:
            QObject::connect(action, &QAction::triggered, delegate, [target] {
                if (target) target->openBookshelfFromDock();
            });
            break;
        case DockMenuItem::Action::newWork:
            QObject::connect(action, &QAction::triggered, delegate, [target] {
                if (target) target->newWorkFromDock();
            });
            break;
        case DockMenuItem::Action::openRecentWork:
            // The captured action cannot dangle here, since the connection ends when the action is
            // destroyed.
            QObject::connect(action, &QAction::triggered, delegate, [target, action] {
                if (target) target->openRecentWorkFromDock(action->data());
            });
            break;
        case DockMenuItem::Action::none:
            break;
        }
    }
    menu->addSeparator();
    QAction *quit = menu->addAction(quitTitle());
    quit->setObjectName(QStringLiteral("host-tray-quit"));
    QObject::connect(quit, &QAction::triggered, delegate, [target] {
        if (target) target->requestTermination();
    });
}

void HostTrayIcon::_rebuild() { fillMenu(_menu, _delegate); }

bool HostTrayIcon::showWhereAvailable() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    // Built once; a later call just shows the same icon.
    if (!_icon) {
        _icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(readAppIconPicture())));
        _icon->setToolTip(QStringLiteral("Inkvale"));
        _icon->setContextMenu(_menu);
        connect(_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // This reason is a request for the context menu, which the icon opens itself, so the
            // window is not raised as well.
            if (reason == QSystemTrayIcon::Context) return;
            if (_delegate) _delegate->applicationShouldHandleReopen();
        });
    }
    _icon->show();
    return true;
}

bool HostTrayIcon::isShown() const { return _icon && _icon->isVisible(); }

} // namespace inkvale
