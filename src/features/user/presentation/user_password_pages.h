/*
 * Declares two pages on a common chrome, each sharing ownership of the session and following its
 * state. Their coroutines record messages in optional members, and _refresh turns those into
 * visible labels.
 */
#pragma once

#include "app/platform/ui_task.h"
#include "features/user/presentation/user_auth_page_chrome.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

class UserSessionNotifier;

// Asks the back end to mail a password-reset link for an e-mail address.
class UserForgotPasswordPage : public UserAuthPageChrome {
    Q_OBJECT
public:
    // A null session is accepted: the page is built, but submitting does nothing.
    UserForgotPasswordPage(std::shared_ptr<UserSessionNotifier> session, bool desktopSurface, QWidget *parent = nullptr);

private:
    void _retranslate();
    void _refresh();
    UiTask<> _requestReset();

    std::shared_ptr<UserSessionNotifier> _session;
    // Empty until a request is answered; _refresh shows the line only while this holds a value.
    std::optional<QString> _resultMessage;
    QLabel *_subtitle = nullptr;
    LabeledField _email;
    QPushButton *_submit = nullptr;
    QLabel *_result = nullptr;
    QLabel *_sessionError = nullptr;
};

// Lets a signed-in author set a new password.
class UserChangePasswordPage : public UserAuthPageChrome {
    Q_OBJECT
public:
    UserChangePasswordPage(std::shared_ptr<UserSessionNotifier> session, bool desktopSurface, QWidget *parent = nullptr);

private:
    void _retranslate();
    void _refresh();
    UiTask<> _changePassword();

    std::shared_ptr<UserSessionNotifier> _session;
    // The page's own input error, kept apart from the session's message because both lines can
    // show at once.
    std::optional<QString> _localError;
    LabeledField _current;
    LabeledField _new;
    LabeledField _confirm;
    QPushButton *_submit = nullptr;
    QLabel *_localErrorLabel = nullptr;
    QLabel *_sessionError = nullptr;
};

} // namespace inkvale
