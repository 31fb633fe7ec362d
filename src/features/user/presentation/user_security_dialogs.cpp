/*
 * Builds the account dialogs: a yes-or-no question and two forms that bind an e-mail address or a
 * phone number. A show function prepares a sheet configuration and a builder, the builder creates
 * the form for the sheet's frame, and the form answers by popping that frame with true or false,
 * which becomes the function's bool. Each form raises a busy flag around its bind; the buttons,
 * the frame's pop check and the Escape action consult it, so the dialog stays while the answer is
 * pending. A failed bind lowers the flag and leaves the form open for another try.
 */
#include "features/user/presentation/user_security_dialogs.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/user/application/user_session_notifier.h"
#include "features/social_core/domain/user_auth_error.h"
#include "shared/presentation/user_theme.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_confirm_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// A null kind gives the flat look that Cancel uses; otherwise the kind, such as "filled" or
// "outlined", is stored as the appButton property.
QPushButton *dialogButton(const QString &objectName, const QString &text, const char *kind, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (kind) {
        button->setProperty("appButton", QLatin1String(kind));
    } else {
        button->setFlat(true);
    }
    return button;
}

// Shared by both binding forms. With outside clicks and dragging off, closing is left to the
// form's buttons and to the Escape action it installs on the frame.
AppSheetConfig formDialogConfig(const QString &title, const QString &contentKey) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 440;
    config.showDragHandle = false;
    // Typed text is not thrown away by a stray click beside the dialog.
    config.dismissible = false;
    config.dragEnabled = false;
    config.headerSpacing = 8;
    config.contentKey = contentKey;
    return config;
}
} // namespace

// The strings are taken by value: a coroutine keeps copies of such parameters in its frame, while
// references could dangle as the question waits for its answer.
QCoro::Task<bool> userConfirmDialog(QWidget *context, QString title, QString body, QString confirmText,
                                    bool destructive, QString contentKey) {
    SharedConfirmSheet sheet;
    sheet.title = title;
    sheet.body = body;
    sheet.confirmText = confirmText;
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.objectPrefix = QStringLiteral("user-confirm");
    sheet.contentKey = contentKey;
    // Enter answers no: the harmless answer is the one a reflex gives.
    sheet.cancelIsDefault = true;
    // The colours go in as a pair so that the label's colour changes together with the error
    // colour behind it.
    if (destructive) {
        const AppTheme &theme = userTheme();
        sheet.confirmColors = std::pair{theme.scheme.error, theme.scheme.onError};
    }
    co_return co_await showSharedConfirmSheet(context, sheet);
}

// The parent owns the three widgets. The returned struct holds plain pointers to them, so it can
// be copied freely and is valid for as long as the widgets live.
UserDialogField UserDialogField::add(QWidget *parent, QVBoxLayout *column, const QString &objectName,
                                     const QString &label) {
    UserDialogField field;
    field.label = new QLabel(label, parent);
    field.label->setTextFormat(Qt::PlainText);
    field.label->setProperty("appText", QStringLiteral("bodySmall"));
    field.edit = new QLineEdit(parent);
    field.edit->setObjectName(objectName);
    field.edit->setAccessibleName(label);
    field.edit->setMinimumHeight(40);
    field.label->setBuddy(field.edit);
    field.note = new QLabel(parent);
    // The note's name follows the field's, for example "user-security-email-field-note".
    field.note->setObjectName(objectName + QStringLiteral("-note"));
    // A failure text may be put here, and plain format shows any markup in it as characters
    // instead of rendering it.
    field.note->setTextFormat(Qt::PlainText);
    field.note->setWordWrap(true);
    // The line keeps its room while empty: the dialog is sized once, when it opens.
    field.note->setMinimumHeight(field.note->fontMetrics().lineSpacing());
    column->addWidget(field.label);
    column->addWidget(field.edit);
    column->addWidget(field.note);
    return field;
}

// Const because it changes the widgets pointed to, not the struct. An empty text clears the line.
// The colour is set with every text, so an error followed by a hint does not leave the hint red.
void UserDialogField::setNote(const QString &text, bool isError) const {
    note->setText(text);
    const AppTheme &theme = userTheme();
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                            .arg((isError ? theme.scheme.error : theme.scheme.onSurfaceVariant).name()));
}

// The frame is held in a QPointer, which turns null when the frame is destroyed; that is why each
// later pop tests it first.
UserSecurityBindEmailForm::UserSecurityBindEmailForm(AppSheetFrame &frame, std::shared_ptr<UserSessionNotifier> session,
                                                     QWidget *parent)
    : QWidget(parent), _frame(&frame), _session(std::move(session)) {
    setObjectName(QStringLiteral("user-security-bind-email-form"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _email = UserDialogField::add(this, column, QStringLiteral("user-security-email-field"),
                                  appText(QStringLiteral("userEmailLabel")));
    _email.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addSpacing(6);
    _password = UserDialogField::add(this, column, QStringLiteral("user-security-password-field"),
                                     appText(QStringLiteral("userPasswordLabel")));
    _password.edit->setEchoMode(QLineEdit::Password);
    _password.edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    _password.setNote(appText(QStringLiteral("userRegisterPasswordHint")), false);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 18, 0, 0);
    actions->addStretch(1);
    _cancel = dialogButton(QStringLiteral("user-security-dialog-cancel"), appText(QStringLiteral("cancel")), nullptr, this);
    _submit = dialogButton(QStringLiteral("user-security-dialog-submit"), appText(QStringLiteral("userSecurityBindSubmit")),
                           "filled", this);
    _submit->setDefault(true);
    actions->addWidget(_cancel);
    actions->addWidget(_submit);
    column->addLayout(actions);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame && !_submitting) _frame->pop(false);
    });
    // The button and Return in the password field share one entry point, so both meet the same
    // checks.
    connect(_submit, &QPushButton::clicked, this, &UserSecurityBindEmailForm::submit);
    connect(_password.edit, &QLineEdit::returnPressed, this, &UserSecurityBindEmailForm::submit);
    // Editing a field takes its error away; the password's line goes back to its hint.
    connect(_email.edit, &QLineEdit::textEdited, this, [this] { _email.setNote({}, false); });
    connect(_password.edit, &QLineEdit::textEdited, this,
            [this] { _password.setNote(appText(QStringLiteral("userRegisterPasswordHint")), false); });
    // The frame's own pop check and Escape refuse under the same condition as Cancel; otherwise
    // the dialog could close in the middle of a request whose outcome it has yet to report.
    frame.canPop = [this] { return !_submitting; };
    frame.escapeAction = [this] {
        if (_frame && !_submitting) _frame->pop(false);
    };
}

void UserSecurityBindEmailForm::submit() {
    // Return in the password field gets here without passing the disabled button, so the flag is
    // what stops a second request.
    if (_submitting) return;
    const QString email = _email.edit->text();
    const QString password = _password.edit->text();
    const bool emailValid = FormInputRules::isEmail(email);
    // The length is counted on the text as typed, blanks included: "1234567" fails with 7,
    // "1234567 " passes with 8.
    const bool passwordValid = password.size() >= 8;
    if (!emailValid) _email.setNote(appText(QStringLiteral("userRegisterEmailFormatInvalid")), true);
    if (!passwordValid) _password.setNote(appText(QStringLiteral("userPasswordLengthInvalid")), true);
    if (!emailValid || !passwordValid) return;
    // The address is trimmed on its way out, but the password is not, since a blank may belong to
    // it.
    detachTask(this, _bind(TextRules::trim(email), password), QStringLiteral("user-security"));
}

// The fields stay editable meanwhile; that does not affect the running request, because _bind
// received its own copies of both texts.
void UserSecurityBindEmailForm::_setSubmitting(bool submitting) {
    _submitting = submitting;
    _cancel->setEnabled(!submitting);
    _submit->setEnabled(!submitting);
}

UiTask<> UserSecurityBindEmailForm::_bind(QString email, QString password) {
    // The local shared pointer keeps the session alive for as long as the coroutine is suspended.
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    _setSubmitting(true);
    // Stays false when the call throws, so an exception and a plain refusal end the same way:
    // buttons back on, dialog still open.
    bool bound = false;
    try {
        bound = co_await session->bindEmail(email, password);
    } catch (...) {
        // The session carries the failure; the page shows its message.
    }
    // Lowered before the pop, because canPop answers no while the flag is up.
    _setSubmitting(false);
    if (bound && _frame) _frame->pop(true);
}

UserSecurityBindPhoneForm::UserSecurityBindPhoneForm(AppSheetFrame &frame, std::shared_ptr<UserSessionNotifier> session,
                                                     QWidget *parent)
    : QWidget(parent), _frame(&frame), _session(std::move(session)) {
    setObjectName(QStringLiteral("user-security-bind-phone-form"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _phone = UserDialogField::add(this, column, QStringLiteral("user-security-phone-field"),
                                  appText(QStringLiteral("userPhoneLabel")));
    _phone.edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addSpacing(6);
    _code = UserDialogField::add(this, column, QStringLiteral("user-security-code-field"),
                                 appText(QStringLiteral("userPhoneCodeLabel")));
    _code.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Room for "code sent" and the debug code line under it.
    _code.note->setMinimumHeight(_code.note->fontMetrics().lineSpacing() * 2);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 18, 0, 0);
    actions->addStretch(1);
    _cancel = dialogButton(QStringLiteral("user-security-dialog-cancel"), appText(QStringLiteral("cancel")), nullptr, this);
    _send = dialogButton(QStringLiteral("user-security-dialog-send-code"), appText(QStringLiteral("userPhoneSendCode")),
                         "outlined", this);
    _submit = dialogButton(QStringLiteral("user-security-dialog-submit"), appText(QStringLiteral("userSecurityBindSubmit")),
                           "filled", this);
    _submit->setDefault(true);
    actions->addWidget(_cancel);
    actions->addWidget(_send);
    actions->addWidget(_submit);
    column->addLayout(actions);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame && !_submitting) _frame->pop(false);
    });
    // Both flags must be clear here, whereas submitting looks at _submitting alone: a code that
    // already arrived can be used while another send is still running.
    connect(_send, &QPushButton::clicked, this, [this] {
        if (!_submitting && !_sending) detachTask(this, _sendCode(), QStringLiteral("user-security"));
    });
    connect(_submit, &QPushButton::clicked, this, [this] {
        if (!_submitting) detachTask(this, _bind(), QStringLiteral("user-security"));
    });
    frame.canPop = [this] { return !_submitting; };
    frame.escapeAction = [this] {
        if (_frame && !_submitting) _frame->pop(false);
    };
}

// Derives the buttons from the two flags. While a code is being sent, Send is off and the other
// two stay on; while binding, all three are off.
void UserSecurityBindPhoneForm::_refreshButtons() {
    _cancel->setEnabled(!_submitting);
    _send->setEnabled(!_submitting && !_sending);
    _submit->setEnabled(!_submitting);
}

// Sends the code and writes the outcome to the code field's note. It does not close the dialog, as
// the code still has to be typed.
UiTask<> UserSecurityBindPhoneForm::_sendCode() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    _sending = true;
    _refreshButtons();
    // Arguments are locals: temporaries inside a co_await that throws are not safe with this compiler.
    const QString phone = TextRules::trim(_phone.edit->text());
    // Remains empty when the call throws, which is how the code after the try block tells failure
    // from success.
    std::optional<UserPhoneBindCodeResult> result;
    QString failure;
    try {
        result = co_await session->sendPhoneBindCode(phone);
    } catch (const std::exception &error) {
        // A standard exception supplies its own description; anything else falls back to the
        // general catalogue text.
        failure = describeException(error);
    } catch (...) {
        failure = appText(QStringLiteral("userPhoneCodeSendFailed"));
    }
    // Lowered before the outcome is examined, so Send is available again after a failure as well.
    _sending = false;
    _refreshButtons();
    if (!result) {
        _code.setNote(failure, true);
        co_return;
    }
    QString hint = appText(QStringLiteral("userPhoneCodeSent"));
    // The debug code is optional in the result. When present it goes on a second line, the one the
    // constructor made room for.
    if (result->debugCode) {
        hint += QLatin1Char('\n') + appText(QStringLiteral("userSecurityDebugCodeLabel")) + QStringLiteral(": ") +
                *result->debugCode;
    }
    _code.setNote(hint, false);
}

// Unlike the e-mail form this one checks no format first; it cuts surrounding blanks and passes
// both texts to the session.
UiTask<> UserSecurityBindPhoneForm::_bind() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    _submitting = true;
    _refreshButtons();
    const QString phone = TextRules::trim(_phone.edit->text());
    const QString code = TextRules::trim(_code.edit->text());
    bool bound = false;
    try {
        bound = co_await session->bindPhone(phone, code);
    } catch (...) {
        // The session carries the failure; the page shows its message.
    }
    // As in the e-mail form, the flag must be down before the pop, and a refused bind leaves the
    // typed values in place.
    _submitting = false;
    _refreshButtons();
    if (bound && _frame) _frame->pop(true);
}

QCoro::Task<bool> showUserSecurityBindEmailDialog(QWidget *context, std::shared_ptr<UserSessionNotifier> session) {
    // Locals, not temporaries, go into a co_await: this compiler mishandles temporaries there.
    const AppSheetConfig config =
        formDialogConfig(appText(QStringLiteral("userSecurityBindEmailTitle")), QStringLiteral("user-security-bind-email"));
    // The builder holds its own share of the session and hands a copy to the form it creates.
    const AppSheet::Builder builder = [session](AppSheetFrame &frame) { return new UserSecurityBindEmailForm(frame, session); };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // True needs a pop(true). Cancel yields a stored false, and a dialog that ends without a value
    // yields an empty optional; both come out as false.
    co_return result && result->toBool();
}

// Same course as the e-mail dialog, with the phone form in the frame.
QCoro::Task<bool> showUserSecurityBindPhoneDialog(QWidget *context, std::shared_ptr<UserSessionNotifier> session) {
    const AppSheetConfig config =
        formDialogConfig(appText(QStringLiteral("userSecurityBindPhoneTitle")), QStringLiteral("user-security-bind-phone"));
    const AppSheet::Builder builder = [session](AppSheetFrame &frame) { return new UserSecurityBindPhoneForm(frame, session); };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    co_return result && result->toBool();
}

} // namespace inkvale
