#pragma once

#include "app/platform/ui_task.h"
#include "app/platform/app_clock.h"
#include "app/platform/platform_profile.h"
#include "features/user/presentation/user_auth_page_chrome.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace inkvale {

class SharedAgreementCheckbox;
class UserAuthFeatureConfig;
class UserSessionNotifier;

// Where a finished sign-in or registration may lead: `from` only when it is an address inside
// the application that is not itself one of the sign-in pages (a link could otherwise send the
// author in circles or elsewhere).
struct UserAuthReturn {
    static std::optional<QString> followable(const std::optional<QString> &from);
};

// The one sign-in screen: e-mail and password, phone and code, the providers of the platform,
// the password reset and registration links and the legacy account's sign-in.
class UserSignInPage : public UserAuthPageChrome {
    Q_OBJECT
public:
    enum class SignInTab { account, fast };

    struct Options {
        std::shared_ptr<AppClock> clock = AppClock::system();
        PlatformProfile platform = PlatformProfile::current();
        // The platform the configured methods are filtered for.
        UserLoginPlatform loginPlatform = UserAuthFeatureConfig::currentLoginPlatform();
    };

    UserSignInPage(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionNotifier> session,
                   std::optional<QString> from, Options options, QWidget *parent = nullptr);
    ~UserSignInPage() override;

    const std::optional<QString> &from() const { return _from; }
    const std::shared_ptr<UserAuthFeatureConfig> &config() const { return _config; }
    SignInTab shownTab() const;
    int countdown() const { return _countdown; }
    bool supportsEmail() const;
    bool supportsPhone() const;
    bool requiresAgreement() const;
    QList<UserLoginMethod> providerMethods() const;
    bool isWaitingForBrowser() const { return _browserWaiting; }

private:
    void _build();
    void _retranslate();
    void _refresh();
    bool _busy() const;
    void _selectTab(SignInTab tab);

    UiTask<> _submitLogin();
    UiTask<> _sendPhoneCode();
    void _startPhoneCountdown();
    void _tickCountdown();
    UiTask<> _submitPhoneLogin();
    UiTask<> _handleThirdPartyLogin(UserLoginMethod method);
    UiTask<> _openLegacyMigrationSignIn();
    UiTask<bool> _ensureAgreementAccepted();
    void _settleLogin(bool signedIn);
    void _finishLogin();
    void _showLoginError();
    UiTask<bool> _signInViaBrowser(QString provider);
    void _cancelBrowserSignIn();

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionNotifier> _session;
    std::optional<QString> _from;
    Options _options;

    SignInTab _selectedTab = SignInTab::account;
    std::optional<QString> _codeHint;
    bool _sendingCode = false;
    bool _submittingPhone = false;
    int _countdown = 0;
    std::unique_ptr<AppTimerHandle> _countdownTimer;
    bool _agreementAccepted = true;
    bool _browserWaiting = false;

    QLabel *_subtitle = nullptr;
    QWidget *_tabs = nullptr;
    QPushButton *_accountTab = nullptr;
    QPushButton *_fastTab = nullptr;
    QWidget *_accountForm = nullptr;
    QWidget *_phoneForm = nullptr;
    LabeledField _email;
    LabeledField _password;
    LabeledField _phone;
    LabeledField _code;
    QPushButton *_sendCode = nullptr;
    QPushButton *_submit = nullptr;
    QPushButton *_phoneSubmit = nullptr;
    QWidget *_accountLinks = nullptr;
    QPushButton *_forgot = nullptr;
    QPushButton *_register = nullptr;
    QPushButton *_legacy = nullptr;
    QLabel *_providerCaption = nullptr;
    QWidget *_providerRow = nullptr;
    QList<std::pair<UserLoginMethod, QToolButton *>> _providerButtons;
    QPushButton *_browserCancel = nullptr;
    SharedAgreementCheckbox *_agreement = nullptr;
};

} // namespace inkvale
