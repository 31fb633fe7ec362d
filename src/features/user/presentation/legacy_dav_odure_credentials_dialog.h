#pragma once

#include "app/platform/ui_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLineEdit;
class QPushButton;

namespace inkvale {

class AppSheetFrame;

// Verifies the legacy account's e-mail and password: true on success. A failure it shows
// itself (through the session's error message) and answers false.
using LegacyCredentialsSubmit = std::function<QCoro::Task<bool>(QString email, QString password)>;

// Asks for the e-mail and password of the legacy account and runs `submit` with them. True
// when `submit` reported success; false when the dialog was cancelled. A tap outside does not
// close it.
QCoro::Task<bool> showLegacyDavOdureCredentialsDialog(QWidget *context, LegacyCredentialsSubmit submit);

// The dialog's body: "legacy-credentials-email", "legacy-credentials-password",
// "legacy-credentials-cancel" and "legacy-credentials-verify".
class LegacyDavOdureCredentialsForm : public QWidget {
    Q_OBJECT
public:
    LegacyDavOdureCredentialsForm(AppSheetFrame &frame, LegacyCredentialsSubmit submit, QWidget *parent = nullptr);

    bool isBusy() const { return _busy; }

private:
    // Does nothing unless the e-mail is well formed and a password is given.
    void _verify();
    UiTask<> _runVerification(QString email, QString password);
    void _setBusy(bool busy);

    QPointer<AppSheetFrame> _frame;
    LegacyCredentialsSubmit _submit;
    QLineEdit *_email;
    QLineEdit *_password;
    QPushButton *_cancel;
    QPushButton *_verifyButton;
    bool _busy = false;
};

} // namespace inkvale
