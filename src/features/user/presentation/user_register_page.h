#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "app/platform/app_clock.h"
#include "app/platform/platform_profile.h"
#include "features/user/presentation/user_auth_page_chrome.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

class InviteRepository;
class SharedAgreementCheckbox;
class UserSessionNotifier;

// Creates an account with an e-mail address, a password and a pen name, optionally with an
// invite code; when the back end asks for it, a second stage takes the mailed six-digit code.
class UserRegisterPage : public UserAuthPageChrome {
    Q_OBJECT
public:
    enum class RegisterStage { form, verify };
    enum class EmailAvailability { unknown, checking, available, taken };

    struct Inputs {
        std::optional<QString> from;
        std::optional<QString> invite;
        std::optional<QString> communityCode;
        std::optional<QString> communityName;
        std::shared_ptr<InviteRepository> inviteRepository;
        QString penName;
        PlatformProfile platform = PlatformProfile::current();
        std::shared_ptr<AppClock> clock = AppClock::system();
        // Whether a stored pending invite code is read at start (tests of other behaviour
        // turn it off).
        bool restorePendingInvite = true;
    };

    UserRegisterPage(std::shared_ptr<UserSessionNotifier> session, Inputs inputs, QWidget *parent = nullptr);
    ~UserRegisterPage() override;

    const Inputs &inputs() const { return _inputs; }
    RegisterStage stage() const { return _stage; }
    EmailAvailability availability() const { return _availability; }
    int countdown() const { return _countdown; }
    bool requiresAgreement() const { return _inputs.platform.isAndroid; }
    // The server code of a session error mapped to its catalogue text; other texts trimmed.
    static QString resolveAuthError(const QString &message);
    // The pending-invite restore has finished, or never ran.
    bool pendingInviteSettled() const { return _pendingInviteSettled; }

private:
    void _build();
    void _retranslate();
    void _refresh();
    bool _busy() const;
    bool _canSubmit() const;
    void _handleEmailFocusChange(bool focused);
    UiTask<> _restorePendingInviteCode();
    UiTask<> _checkEmailAvailability(QString email);
    UiTask<> _submitRegister();
    UiTask<> _submitVerifyCode();
    UiTask<> _resendVerifyCode();
    UiTask<> _openInviteRewardSheet();
    void _startResendCooldown();
    void _tickResend();
    void _showSessionError();
    void _settlePendingInvite();
    void _goAfterAuth();
    void _toast(const QString &text);

    std::shared_ptr<UserSessionNotifier> _session;
    Inputs _inputs;
    RegisterStage _stage = RegisterStage::form;
    std::optional<QString> _pendingEmail;
    int _countdown = 0;
    std::unique_ptr<AppTimerHandle> _resendTimer;
    EmailAvailability _availability = EmailAvailability::unknown;
    // Raised by every edit of the address, so a late availability answer for an older text
    // changes nothing.
    AppGeneration _emailRevision;
    bool _emailTouched = false;
    bool _agreementAccepted = false;
    bool _inviteUsed = false;
    bool _pendingInviteSettled = false;

    QWidget *_formStage = nullptr;
    QWidget *_verifyStage = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_accountSection = nullptr;
    QLabel *_profileSection = nullptr;
    QLabel *_inviteSection = nullptr;
    LabeledField _email;
    LabeledField _password;
    LabeledField _confirm;
    LabeledField _nickname;
    LabeledField _invite;
    QPushButton *_rewardEntry = nullptr;
    SharedAgreementCheckbox *_agreement = nullptr;
    QPushButton *_submit = nullptr;
    QLabel *_sentTo = nullptr;
    QLabel *_inviteHint = nullptr;
    LabeledField _code;
    QPushButton *_verify = nullptr;
    QPushButton *_resend = nullptr;
    QPushButton *_back = nullptr;
};

} // namespace inkvale
