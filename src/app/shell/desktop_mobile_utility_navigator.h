#pragma once

#include "app/modular/app_registry.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace inkvale {

class AppRouter;
class AppServiceRegistry;

// The content of a desktop utility dialog: a router of its own over every module's
// routes, starting at the panel's location. Pages inside navigate with it.
class DesktopMobileUtilityNavigator : public QWidget {
    Q_OBJECT
public:
    DesktopMobileUtilityNavigator(AppRegistry modules, std::shared_ptr<AppServiceRegistry> services,
                                  QString initialLocation, QWidget *parent = nullptr);
    ~DesktopMobileUtilityNavigator() override;

    AppRouter *router() const { return _router; }

    // "Page unavailable" in English, "页面暂不可用" otherwise.
    static QString unavailableText();

private:
    void _rememberFocus(QWidget *now);
    void _keepFocusFor(QWidget *page, QWidget *previous);
    void _giveFocusBack(QWidget *page, QWidget *previous);

    AppRouter *_router = nullptr;
    QMetaObject::Connection _focusWatch;
    // The last widgets that had the keyboard in this dialog, newest last: a page pushed over
    // another remembers the one it came from, and gives the keyboard back to it when popped.
    QList<QPointer<QWidget>> _recentFocus;
    QHash<QWidget *, QPointer<QWidget>> _focusBelow;
};

} // namespace inkvale
