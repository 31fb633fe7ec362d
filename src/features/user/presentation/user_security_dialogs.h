#pragma once

#include "app/platform/ui_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AppSheetFrame;
class UserSessionNotifier;

// A yes-or-no question with "Cancel" (the default button: Enter and dismissal answer no) and
// a filled confirming button, red when `destructive`. Buttons "user-confirm-cancel" and
// "user-confirm-accept".
QCoro::Task<bool> userConfirmDialog(QWidget *context, QString title, QString body, QString confirmText,
                                    bool destructive, QString contentKey);

// A text field of the account dialogs: its label above, a line below for the helper text or
// the error.
struct UserDialogField {
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
    QLabel *note = nullptr;

    static UserDialogField add(QWidget *parent, class QVBoxLayout *column, const QString &objectName,
                               const QString &label);
    void setNote(const QString &text, bool isError) const;
};

// Binds an e-mail address and password to the signed-in account. The result is true once the
// address is bound; failures are the session's message, shown by the page.
class UserSecurityBindEmailForm : public QWidget {
    Q_OBJECT
public:
    UserSecurityBindEmailForm(AppSheetFrame &frame, std::shared_ptr<UserSessionNotifier> session,
                              QWidget *parent = nullptr);

    bool isSubmitting() const { return _submitting; }
    // Checks both fields, shows every error at once, and binds when both pass.
    void submit();

private:
    UiTask<> _bind(QString email, QString password);
    void _setSubmitting(bool submitting);

    QPointer<AppSheetFrame> _frame;
    std::shared_ptr<UserSessionNotifier> _session;
    UserDialogField _email;
    UserDialogField _password;
    QPushButton *_cancel = nullptr;
    QPushButton *_submit = nullptr;
    bool _submitting = false;
};

// Binds a phone number with a code sent to it. The code field's line tells whether the code
// went out (with the code itself from a development server) or why it did not.
class UserSecurityBindPhoneForm : public QWidget {
    Q_OBJECT
public:
    UserSecurityBindPhoneForm(AppSheetFrame &frame, std::shared_ptr<UserSessionNotifier> session,
                              QWidget *parent = nullptr);

    bool isSubmitting() const { return _submitting; }

private:
    UiTask<> _sendCode();
    UiTask<> _bind();
    void _refreshButtons();

    QPointer<AppSheetFrame> _frame;
    std::shared_ptr<UserSessionNotifier> _session;
    UserDialogField _phone;
    UserDialogField _code;
    QPushButton *_cancel = nullptr;
    QPushButton *_send = nullptr;
    QPushButton *_submit = nullptr;
    bool _submitting = false;
    bool _sending = false;
};

// The two binding dialogs; a tap outside does not close them. True once bound.
QCoro::Task<bool> showUserSecurityBindEmailDialog(QWidget *context, std::shared_ptr<UserSessionNotifier> session);
QCoro::Task<bool> showUserSecurityBindPhoneDialog(QWidget *context, std::shared_ptr<UserSessionNotifier> session);

} // namespace inkvale
