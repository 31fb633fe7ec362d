#pragma once

#include "app/modular/app_module.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace inkvale {

class UserSessionController;

// A diagnostic page of development builds: the current session at a glance, and the way into
// the account screens. Nothing on it switches the back end. It follows the session as it
// changes.
class UserBackendDebugPage : public QWidget {
    Q_OBJECT
public:
    explicit UserBackendDebugPage(std::shared_ptr<UserSessionController> controller,
                                  std::optional<QString> from = std::nullopt, QWidget *parent = nullptr);

    static constexpr QLatin1StringView routeName{"user-backend-debug"};
    static constexpr QLatin1StringView routePath{"/user/dev-auth-entry"};

    // Whether the build includes development pages (the CMake option INKVALE_DEV_PAGES,
    // off by default): release builds never register this page's route.
    static bool includedInBuild();
    // The page's route over the registered session controller and the query parameter
    // "from"; nothing unless development pages are included.
    static std::optional<AppRouteSpec> routeSpec(bool developmentPages = includedInBuild());

private:
    void _refresh();
    void _retranslate();
    void _applyTheme();
    void _back();
    void _open(const QString &routeName, bool withFrom);

    std::shared_ptr<UserSessionController> _controller;
    std::optional<QString> _from;
    QToolButton *_backButton = nullptr;
    QLabel *_title = nullptr;
    QLabel *_sessionTitle = nullptr;
    QLabel *_status = nullptr;
    QLabel *_authenticated = nullptr;
    QLabel *_anonymous = nullptr;
    QLabel *_displayName = nullptr;
    QLabel *_email = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_login = nullptr;
    QPushButton *_register = nullptr;
    QPushButton *_forgotPassword = nullptr;
    QPushButton *_profile = nullptr;
};

} // namespace inkvale
