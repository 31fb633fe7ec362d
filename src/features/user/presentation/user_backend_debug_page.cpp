/*
 * Builds a scrolling page that shows the current session as text lines and offers four buttons
 * leading to other account routes. The constructor creates the widgets once; after that, session
 * changes go to _refresh, theme changes to _applyTheme and language changes to _retranslate, which
 * ends in _refresh because the session lines contain translated labels. The optional return path
 * in _from is read once by the route builder and handed on by _open. A null controller is accepted
 * and shown as a default session state.
 */
#include "features/user/presentation/user_backend_debug_page.h"

#include "app/app_theme.h"
#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/user/presentation/user_route_arguments.h"
#include "shared/presentation/user_theme.h"
#include "features/social_core/user_build_settings.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

// Every child widget has to exist before the hooks at the end are connected, because _applyTheme,
// _retranslate and _refresh dereference the member pointers without a check.
UserBackendDebugPage::UserBackendDebugPage(std::shared_ptr<UserSessionController> controller,
                                           std::optional<QString> from, QWidget *parent)
    : QWidget(parent), _controller(std::move(controller)), _from(std::move(from)) {
    setObjectName(QStringLiteral("userBackendDebugPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    _backButton = new QToolButton(this);
    _backButton->setObjectName(QStringLiteral("userBackendDebugBack"));
    _backButton->setAutoRaise(true);
    _backButton->setIconSize(QSize(24, 24));
    connect(_backButton, &QToolButton::clicked, this, &UserBackendDebugPage::_back);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("userBackendDebugTitle"));
    _title->setProperty("appText", QStringLiteral("titleLarge"));
    bar->addWidget(_backButton);
    bar->addWidget(_title, 1);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 24);
    column->setSpacing(12);

    auto *card = new QFrame(body);
    card->setObjectName(QStringLiteral("userBackendDebugSessionCard"));
    card->setProperty("appCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 18);
    cardLayout->setSpacing(6);
    _sessionTitle = new QLabel(card);
    _sessionTitle->setProperty("appText", QStringLiteral("titleMedium"));
    cardLayout->addWidget(_sessionTitle);
    // Makes one selectable, wrapping line in the card. The lines appear in the order of the calls
    // below, and the object name is the handle by which a line can be found from outside.
    const auto line = [card, cardLayout](const char *name) {
        auto *label = new QLabel(card);
        label->setObjectName(QLatin1String(name));
        label->setProperty("appText", QStringLiteral("bodyMedium"));
        label->setWordWrap(true);
        // Names, addresses and errors come from the account and a server: never markup.
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cardLayout->addWidget(label);
        return label;
    };
    _status = line("userBackendDebugStatus");
    _authenticated = line("userBackendDebugAuthenticated");
    _anonymous = line("userBackendDebugAnonymous");
    _displayName = line("userBackendDebugDisplayName");
    _email = line("userBackendDebugEmail");
    _error = line("userBackendDebugError");
    // An invalid QVariant removes the dynamic property, so the error line has no text role and its
    // colour comes from the style sheet set in _applyTheme.
    _error->setProperty("appText", QVariant());
    column->addWidget(card);

    const auto button = [body, column](const char *name, const char *kind) {
        auto *pushButton = new QPushButton(body);
        pushButton->setObjectName(QLatin1String(name));
        pushButton->setProperty("appButton", QLatin1String(kind));
        column->addWidget(pushButton);
        return pushButton;
    };
    _login = button("userBackendDebugLogin", "filled");
    _register = button("userBackendDebugRegister", "outlined");
    _forgotPassword = button("userBackendDebugForgotPassword", "outlined");
    _profile = button("userBackendDebugProfile", "outlined");
    // Login and register pass the return path on; password reset and profile open without it.
    connect(_login, &QPushButton::clicked, this, [this] { _open(QStringLiteral("user-login"), true); });
    connect(_register, &QPushButton::clicked, this, [this] { _open(QStringLiteral("user-register"), true); });
    connect(_forgotPassword, &QPushButton::clicked, this,
            [this] { _open(QStringLiteral("user-forgot-password"), false); });
    connect(_profile, &QPushButton::clicked, this, [this] { _open(QStringLiteral("user-profile"), false); });
    column->addStretch(1);

    // Centred, at most 560 wide.
    auto *row = new QHBoxLayout;
    auto *holder = new QWidget(this);
    auto *holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch factors 1, 100, 1 give the body nearly the full width until this cap applies. A
    // holder 408 wide gives it about 400; a holder 1020 wide stops it at 560 and leaves about 230
    // on each side.
    body->setMaximumWidth(560);
    holderLayout->addStretch(1);
    holderLayout->addWidget(body, 100);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    row->addWidget(scroll);
    outer->addLayout(row, 1);

    // The page shares ownership of the controller, so the controller lives at least as long as the
    // page that reads it.
    if (_controller) connect(_controller.get(), &UserSessionController::stateChanged, this, &UserBackendDebugPage::_refresh);
    followUserTheme(this, [this] { _applyTheme(); });
    connectRetranslate(this, [this] { _retranslate(); });
    // Fills the texts for the first time, and through _refresh the session lines too.
    _retranslate();
}

bool UserBackendDebugPage::includedInBuild() { return INKVALE_DEV_PAGES != 0; }

// An empty result means there is no route to register. The flag is a parameter, so a caller can
// ask for either outcome whatever the build setting is.
std::optional<AppRouteSpec> UserBackendDebugPage::routeSpec(bool developmentPages) {
    if (!developmentPages) return std::nullopt;
    return AppRouteSpec{routeName, routePath,
                        [](QWidget *, AppServiceRegistry &registry, const AppRouterState &state) -> QWidget * {
                            // Stays empty when the query has no "from". Without the contains test,
                            // a missing parameter would still go through inAppReturnPath as if it
                            // had been given.
                            std::optional<QString> from;
                            if (state.queryParameters.contains(QStringLiteral("from"))) {
                                from = UserRouteArguments::inAppReturnPath(state.queryParameters.value(QStringLiteral("from")));
                            }
                            // The page is returned without a parent, so the receiver of the
                            // pointer has to take ownership of it.
                            return new UserBackendDebugPage(registry.get<UserSessionController>(), from);
                        }};
}

void UserBackendDebugPage::_applyTheme() {
    const AppTheme &theme = userTheme();
    _backButton->setIcon(sharedLineIcon(QStringLiteral("back"), theme.scheme.onSurface));
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
}

// The back button's text comes from appText and is set even when no AppLocalizations is found for
// this widget; the other texts then keep their former value.
void UserBackendDebugPage::_retranslate() {
    const QString back = appText(MessageKeys::commonBack);
    _backButton->setToolTip(back);
    _backButton->setAccessibleName(back);
    if (const auto l10n = AppLocalizations::of(this)) {
        _title->setText(l10n->userAuthDebugTitle());
        setWindowTitle(_title->text());
        _sessionTitle->setText(l10n->userAuthDebugSessionTitle());
        _login->setText(l10n->userLoginTitle());
        _register->setText(l10n->userRegisterTitle());
        _forgotPassword->setText(l10n->userForgotPasswordTitle());
        _profile->setText(l10n->userProfileTitle());
    }
    _refresh();
}

// Works on one copy of the state, so all lines describe the same moment. With no identity, the
// name and email read "-" and the anonymous flag reads "false".
void UserBackendDebugPage::_refresh() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return;
    const UserSessionState state = _controller ? _controller->state() : UserSessionState{};
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto orDash = [](const std::optional<QString> &text) {
        return text && !text->isEmpty() ? *text : QStringLiteral("-");
    };
    const std::optional<UserIdentity> &identity = state.identity;
    const QString separator = QStringLiteral(": ");
    _status->setText(l10n->userAuthDebugStatusLabel() + separator + userSessionStatusName(state.status));
    _authenticated->setText(l10n->userAuthDebugAuthenticatedLabel() + separator + flag(state.isAuthenticated()));
    _anonymous->setText(l10n->userAuthDebugAnonymousLabel() + separator +
                        flag(identity && identity->kind == UserIdentityKind::anonymous));
    // The display name is wrapped in an optional so that both branches have one type and an absent
    // identity takes the same path to "-" as an empty name.
    _displayName->setText(l10n->userAuthDebugDisplayNameLabel() + separator +
                          orDash(identity ? std::optional<QString>(identity->displayName) : std::nullopt));
    _email->setText(l10n->userAuthDebugEmailLabel() + separator + orDash(identity ? identity->email : std::nullopt));
    // A blank message counts as no error: the line is emptied and hidden, so an earlier error does
    // not linger after the state recovers.
    const bool hasError = state.errorMessage && !TextRules::isBlank(*state.errorMessage);
    _error->setText(hasError ? *state.errorMessage : QString());
    _error->setVisible(hasError);
}

// When the page was opened directly there is nothing to pop, and the profile route takes its
// place.
void UserBackendDebugPage::_back() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->goNamed(QStringLiteral("user-profile"));
    }
}

// The query gets "from" when the caller asks for it and the page was given one. With _from set to
// "/mine", login opens with from=/mine and password reset with an empty query.
void UserBackendDebugPage::_open(const QString &name, bool withFrom) {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    QList<std::pair<QString, QString>> query;
    if (withFrom && _from) query << std::pair{QStringLiteral("from"), *_from};
    router->pushNamed(name, {}, query);
}

} // namespace inkvale
