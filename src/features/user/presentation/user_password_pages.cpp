/*
 * Builds two password pages, one requesting a reset for an e-mail address and one replacing the
 * current password. On both, edits, session changes and theme changes run _refresh, which works
 * out the button state, the notes and the message lines afresh from the fields, the page's stored
 * message and the session. A click starts a coroutine that checks the input again, awaits the
 * session and then updates the page. An exception from the session ends the coroutine quietly,
 * since its text is read from the session's state.
 */
#include "features/user/presentation/user_password_pages.h"

#include "app/app_theme.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "features/user/application/user_session_notifier.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Built anew on each call from the current runtime, so a retranslation does not work with texts
// taken before the language switch.
AppLocalizations passwordTexts() { return AppLocalizations(LocalizationRuntime::current()); }

// The line starts hidden and belongs to parent, but the caller still has to place it in a layout.
// Plain text format shows a message holding angle brackets literally, where Qt could otherwise lay
// it out as rich text.
QLabel *plainLine(const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The session's message, shown as plain text in the error colour when it is not blank.
void showSessionError(QLabel *label, const std::shared_ptr<UserSessionNotifier> &session) {
    const std::optional<QString> message = session ? session->state().errorMessage : std::nullopt;
    const bool shown = message && !TextRules::isBlank(*message);
    label->setText(shown ? *message : QString());
    label->setVisible(shown);
    // Set on each run and not once at construction, because the colour is fixed text in the style
    // sheet and a theme change reaches it only by writing it again.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(userTheme().scheme.error.name()));
}

// A missing session counts as not busy. The button may then be enabled, so both submit coroutines
// test for null themselves.
bool sessionBusy(const std::shared_ptr<UserSessionNotifier> &session) {
    return session && session->state().status == UserSessionStatus::busy;
}
} // namespace

// The parameter is null once it has been moved into _session, so the body has to use the member.
// Widgets are created before anything is connected, because _refresh dereferences them without a
// check.
UserForgotPasswordPage::UserForgotPasswordPage(std::shared_ptr<UserSessionNotifier> session, bool desktopSurface,
                                               QWidget *parent)
    : UserAuthPageChrome(desktopSurface, parent), _session(std::move(session)) {
    setObjectName(QStringLiteral("userForgotPasswordPage"));
    QVBoxLayout *layout = column();
    _subtitle = new QLabel(this);
    _subtitle->setProperty("appText", QStringLiteral("bodyMedium"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setWordWrap(true);
    layout->addWidget(_subtitle);
    _email = addField(layout, QStringLiteral("user-forgot-email"));
    _submit = new QPushButton(this);
    _submit->setObjectName(QStringLiteral("user-forgot-submit"));
    _submit->setProperty("appButton", QStringLiteral("filled"));
    layout->addWidget(_submit);
    _result = plainLine(QStringLiteral("user-forgot-result"), this);
    _sessionError = plainLine(QStringLiteral("user-forgot-session-error"), this);
    layout->addWidget(_result);
    layout->addWidget(_sessionError);
    layout->addStretch(1);
    connect(_submit, &QPushButton::clicked, this, [this] { detachTask(this, _requestReset(), QStringLiteral("user")); });
    connect(_email.edit, &QLineEdit::textChanged, this, &UserForgotPasswordPage::_refresh);
    // Return goes through the button, so it obeys the same conditions as a click and starts the
    // same coroutine.
    connect(_email.edit, &QLineEdit::returnPressed, this, [this] {
        if (_submit->isEnabled()) _submit->click();
    });
    if (_session) connect(_session.get(), &UserSessionNotifier::stateChanged, this, &UserForgotPasswordPage::_refresh);
    followUserTheme(this, [this] { _refresh(); });
    connectRetranslate(this, [this] { _retranslate(); });
}

void UserForgotPasswordPage::_retranslate() {
    const AppLocalizations t = passwordTexts();
    setTitle(appText(QStringLiteral("userForgotPasswordTitle")));
    _subtitle->setText(t.userForgotPasswordSubtitle());
    setFieldLabel(_email, appText(QStringLiteral("userEmailLabel")));
    _submit->setText(t.userForgotPasswordSubmit());
    _submit->setAccessibleName(_submit->text());
    _refresh();
}

void UserForgotPasswordPage::_refresh() {
    const QString email = _email.edit->text();
    const bool valid = FormInputRules::isEmail(email);
    // A blank field gets no complaint, only text that fails the e-mail check does; the button
    // stays tied to validity alone.
    setNote(_email, !TextRules::isBlank(email) && !valid ? appText(QStringLiteral("userRegisterEmailFormatInvalid")) : QString(),
            true);
    _submit->setEnabled(!sessionBusy(_session) && valid);
    _result->setText(_resultMessage.value_or(QString()));
    _result->setVisible(_resultMessage.has_value());
    showSessionError(_sessionError, _session);
}

// Copies the address and the session pointer before suspending: the field may be edited during the
// wait, and the local pointer keeps the notifier alive until the answer arrives. The answer goes
// into _resultMessage, not straight into the label, because _refresh rewrites the label from that
// member.
UiTask<> UserForgotPasswordPage::_requestReset() {
    const QString email = _email.edit->text();
    if (!FormInputRules::isEmail(email) || !_session) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    QString answer;
    try {
        answer = co_await session->requestPasswordReset(email);
    } catch (...) {
        // The session has published the failure with its message, which the page shows.
        co_return;
    }
    _resultMessage = answer;
    _refresh();
}

UserChangePasswordPage::UserChangePasswordPage(std::shared_ptr<UserSessionNotifier> session, bool desktopSurface,
                                               QWidget *parent)
    : UserAuthPageChrome(desktopSurface, parent), _session(std::move(session)) {
    setObjectName(QStringLiteral("userChangePasswordPage"));
    QVBoxLayout *layout = column();
    _current = addField(layout, QStringLiteral("user-change-password-current"), true);
    _new = addField(layout, QStringLiteral("user-change-password-new"), true);
    _confirm = addField(layout, QStringLiteral("user-change-password-confirm"), true);
    _submit = new QPushButton(this);
    _submit->setObjectName(QStringLiteral("user-change-password-submit"));
    _submit->setProperty("appButton", QStringLiteral("filled"));
    layout->addWidget(_submit);
    _localErrorLabel = plainLine(QStringLiteral("user-change-password-error"), this);
    _sessionError = plainLine(QStringLiteral("user-change-password-session-error"), this);
    layout->addWidget(_localErrorLabel);
    layout->addWidget(_sessionError);
    layout->addStretch(1);
    connect(_submit, &QPushButton::clicked, this, [this] { detachTask(this, _changePassword(), QStringLiteral("user")); });
    // The confirmation field matters as much as the other two, since the button depends on all
    // three texts.
    for (QLineEdit *edit : {_current.edit, _new.edit, _confirm.edit}) {
        connect(edit, &QLineEdit::textChanged, this, &UserChangePasswordPage::_refresh);
    }
    if (_session) connect(_session.get(), &UserSessionNotifier::stateChanged, this, &UserChangePasswordPage::_refresh);
    followUserTheme(this, [this] { _refresh(); });
    connectRetranslate(this, [this] { _retranslate(); });
}

void UserChangePasswordPage::_retranslate() {
    const AppLocalizations t = passwordTexts();
    setTitle(appText(QStringLiteral("userChangePasswordTitle")));
    setFieldLabel(_current, t.userCurrentPasswordLabel());
    setFieldLabel(_new, t.userNewPasswordLabel());
    setFieldLabel(_confirm, appText(QStringLiteral("userConfirmPasswordLabel")));
    _submit->setText(t.userChangePasswordSubmit());
    _submit->setAccessibleName(_submit->text());
    _refresh();
}

void UserChangePasswordPage::_refresh() {
    const QString next = _new.edit->text();
    // An empty field is not called too short, so the page opens with the neutral hint. With 5
    // characters the note turns into the length error, with 8 it is the hint again.
    // QString::size() counts UTF-16 units, so a character outside the basic plane counts as two.
    const bool tooShort = !next.isEmpty() && next.size() < 8;
    setNote(_new, tooShort ? appText(QStringLiteral("userPasswordLengthInvalid")) : appText(QStringLiteral("userRegisterPasswordHint")),
            tooShort);
    // The confirmation is compared exactly, with no trimming, so a trailing space in one field
    // keeps the button disabled. The limit of 8 also appears in tooShort and in _changePassword,
    // and the three must change together.
    _submit->setEnabled(!sessionBusy(_session) && !_current.edit->text().isEmpty() && next.size() >= 8 &&
                        _confirm.edit->text() == next);
    _localErrorLabel->setText(_localError.value_or(QString()));
    _localErrorLabel->setVisible(_localError.has_value());
    _localErrorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(userTheme().scheme.error.name()));
    showSessionError(_sessionError, _session);
}

// Repeats the checks behind the button and turns a mismatch or a short password into _localError.
// That error is cleared only at the start of the next attempt, so it stays on display while the
// author types.
UiTask<> UserChangePasswordPage::_changePassword() {
    if (!_session) co_return;
    _localError.reset();
    const QString current = _current.edit->text();
    const QString next = _new.edit->text();
    if (next != _confirm.edit->text()) {
        _localError = appText(QStringLiteral("userPasswordMismatch"));
    } else if (next.size() < 8) {
        _localError = appText(QStringLiteral("userPasswordLengthInvalid"));
    }
    // Runs before the early return so that a new local error appears, and an old one disappears,
    // before the session is asked.
    _refresh();
    if (_localError) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    bool changed = false;
    try {
        changed = co_await session->changePassword(current, next);
    } catch (...) {
        // Its message is the session's, shown under the button.
        co_return;
    }
    if (!changed) co_return;
    AppSnackBar::show(this, passwordTexts().userPasswordChangedSuccess());
    // Reached only after a confirmed change; on a refusal or an exception the fields keep their
    // text for another try. Each clear() that alters a field runs _refresh through textChanged,
    // which disables the button.
    for (QLineEdit *edit : {_current.edit, _new.edit, _confirm.edit}) edit->clear();
    _refresh();
}

} // namespace inkvale
