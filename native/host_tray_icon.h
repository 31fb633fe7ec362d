#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace inkvale {

class AppDelegate;

// The dock of this platform: a tray icon, where the desktop has a tray, whose menu is the
// delegate's dock menu followed by a quit item in the application's language. The menu is
// built again on every update of the dock state; a click on the icon brings the window back.
class HostTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit HostTrayIcon(AppDelegate *delegate, QObject *parent = nullptr);
    ~HostTrayIcon() override;

    // Shows the icon when the desktop has a tray; false when it has none.
    bool showWhereAvailable();
    bool isShown() const;
    // The menu as it stands (also without a tray).
    QMenu *menu() const { return _menu; }
    // Fills `menu` from the delegate's state.
    static void fillMenu(QMenu *menu, AppDelegate *delegate);
    static QString quitTitle();

private:
    void _rebuild();

    QPointer<AppDelegate> _delegate;
    QMenu *_menu = nullptr;
    QSystemTrayIcon *_icon = nullptr;
};

} // namespace inkvale
