#pragma once

#include "app/modular/app_registry.h"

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

    AppRouter *router() const { return _router; }

    // "Page unavailable" in English, "页面暂不可用" otherwise.
    static QString unavailableText();

private:
    AppRouter *_router = nullptr;
};

} // namespace inkvale
