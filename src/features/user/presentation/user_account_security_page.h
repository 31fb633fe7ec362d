#pragma once

#include "app/platform/ui_task.h"
#include "app/modular/app_module.h"
#include "features/user/domain/user_auth_bindings.h"
#include "features/social_core/domain/user_session_state.h"
#include "features/user/presentation/user_auth_page_chrome.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class QPushButton;

namespace inkvale {

class UserSessionNotifier;

// How the signed-in account is reached: the current e-mail and phone, a card each for binding
// them, the security entries other modules contribute, linking an account of the legacy
// product, and deleting the account.
class UserAccountSecurityPage : public UserAuthPageChrome {
    Q_OBJECT
public:
    UserAccountSecurityPage(std::shared_ptr<UserSessionNotifier> session,
                            QList<AccountSecurityContributionItem> contributedItems, bool desktopSurface,
                            QWidget *parent = nullptr);

    // What one binding card shows for the provider's first summary in the snapshot.
    struct BindingCard {
        QString mainLabel;
        QString statusLabel;
        // Empty when blank.
        QString value;
        bool showsResend = false;
        bool resendEnabled = false;
        bool showsUnbind = false;
        bool operator==(const BindingCard &) const = default;
    };
    static BindingCard bindingCard(const QString &provider, const std::optional<UserAuthBindingsSnapshot> &bindings);
    static QString bindingStatusLabel(const std::optional<UserAuthBindingSummary> &binding);
    // The transient text for a failed unbind.
    static QString unbindErrorText(std::exception_ptr error);

    // The bindings shown (nothing before the first load answers, or after a failed one).
    const std::optional<UserAuthBindingsSnapshot> &bindings() const { return _bindings; }

private:
    void _onSessionChanged();
    void _reloadBindings();
    UiTask<> _loadBindings(quint64 load);
    void _rebuild();
    QWidget *_buildSignedIn(const UserSessionState &state);
    QWidget *_buildBindingCard(const QString &provider, bool busy);
    UiTask<> _openBindEmailDialog();
    UiTask<> _openBindPhoneDialog();
    UiTask<> _resendVerifyEmail(QString email);
    UiTask<> _confirmUnbind(QString provider);
    UiTask<> _bindLegacyDavOdure();
    UiTask<> _confirmDeleteAccount();

    std::shared_ptr<UserSessionNotifier> _session;
    QList<AccountSecurityContributionItem> _contributedItems;
    std::optional<UserAuthBindingsSnapshot> _bindings;
    quint64 _loadCounter = 0;
    UserSessionStatus _lastStatus = UserSessionStatus::bootstrapping;
    // The account the last load was for, so signing in as someone else loads again.
    std::optional<QString> _loadedFor;
    QWidget *_body = nullptr;
};

} // namespace inkvale
