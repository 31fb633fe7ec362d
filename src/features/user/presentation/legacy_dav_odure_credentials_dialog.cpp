/*
 * Shows a sheet with an e-mail and password form, and reports whether the caller's callback
 * accepted them. The button or Return in the password field leads to _verify, which checks the
 * input and starts _runVerification as a detached task. That task awaits the callback and pops the
 * sheet with true on success. The _busy flag ties these together: while it is set, a second
 * submission, the cancel button and the sheet's own closing are held back.
 */
#include "features/user/presentation/legacy_dav_odure_credentials_dialog.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/user_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Adds a label and its field to the column and returns the field for further setup. Both widgets
// are owned by `parent`. The buddy link lets a mnemonic in the label move focus to the field, and
// the label's text also serves as the accessible name.
QLineEdit *credentialsField(QWidget *parent, QVBoxLayout *column, QLatin1StringView labelKey, const char *name) {
    auto *label = new QLabel(appText(QString(labelKey)), parent);
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(label->text());
    field->setMinimumHeight(40);
    label->setBuddy(field);
    column->addWidget(label);
    column->addWidget(field);
    return field;
}
} // namespace

// The frame is kept in a QPointer, which turns null when the frame is destroyed, so later uses
// test it first. The callback is kept for every attempt, since the user may try again after a
// failure.
LegacyDavOdureCredentialsForm::LegacyDavOdureCredentialsForm(AppSheetFrame &frame, LegacyCredentialsSubmit submit,
                                                             QWidget *parent)
    : QWidget(parent), _frame(&frame), _submit(std::move(submit)) {
    setObjectName(QStringLiteral("legacy-credentials-form"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *description = new QLabel(appText(QString(MessageKeys::migrationLegacyAccountDialogDescription)), this);
    description->setWordWrap(true);
    description->setTextFormat(Qt::PlainText);
    column->addWidget(description);
    column->addSpacing(10);
    _email = credentialsField(this, column, MessageKeys::userEmailLabel, "legacy-credentials-email");
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->addSpacing(6);
    _password = credentialsField(this, column, MessageKeys::userPasswordLabel, "legacy-credentials-password");
    _password->setEchoMode(QLineEdit::Password);
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 18, 0, 0);
    actions->addStretch(1);
    _cancel = new QPushButton(appText(QString(MessageKeys::cancel)), this);
    _cancel->setObjectName(QStringLiteral("legacy-credentials-cancel"));
    _cancel->setFlat(true);
    _verifyButton = new QPushButton(appText(QString(MessageKeys::migrationLegacyAccountVerifyAction)), this);
    _verifyButton->setObjectName(QStringLiteral("legacy-credentials-verify"));
    _verifyButton->setDefault(true);
    _verifyButton->setMinimumHeight(38);
    actions->addWidget(_cancel);
    actions->addWidget(_verifyButton);
    column->addLayout(actions);

    // The colours are written into the style sheet as text, so a theme change needs the whole
    // sheet built again. The disabled state has its own pair of colours because the button is
    // disabled during each verification.
    followUserTheme(this, [this] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        _verifyButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 19px; padding: 0 22px; }"
                           " QPushButton:disabled { background: %3; color: %4; }")
                .arg(AppColors::css(colors.primary), AppColors::css(colors.onPrimary),
                     AppColors::css(AppColors::atAlpha(colors.onSurface, 0.12)),
                     AppColors::css(AppColors::atAlpha(colors.onSurface, 0.38))));
    });

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame && !_busy) _frame->pop(false);
    });
    connect(_verifyButton, &QPushButton::clicked, this, &LegacyDavOdureCredentialsForm::_verify);
    connect(_password, &QLineEdit::returnPressed, this, &LegacyDavOdureCredentialsForm::_verify);
    // While a verification runs the dialog stays open.
    frame.canPop = [this] { return !_busy; };
}

// The flag and the buttons change together. Disabling the buttons is not enough: Return in the
// password field still reaches _verify, and canPop reads the flag.
void LegacyDavOdureCredentialsForm::_setBusy(bool busy) {
    _busy = busy;
    _cancel->setEnabled(!busy);
    _verifyButton->setEnabled(!busy);
}

void LegacyDavOdureCredentialsForm::_verify() {
    if (_busy) return;
    const QString email = _email->text();
    const QString password = _password->text();
    // The password is tested only for being empty and is passed on untrimmed, since spaces can be
    // part of it; the e-mail is trimmed.
    if (!FormInputRules::isEmail(email) || password.isEmpty()) return;
    detachTask(this, _runVerification(TextRules::trim(email), password), QStringLiteral("legacy-credentials"));
}

// A false answer and an exception both unlock the form for another try, with the typed text left
// in place. They differ only at the end, where the exception goes on to the task's owner.
UiTask<> LegacyDavOdureCredentialsForm::_runVerification(QString email, QString password) {
    // The callback's own state must outlive this form, which may close while it runs.
    const LegacyCredentialsSubmit submit = _submit;
    _setBusy(true);
    bool verified = false;
    // The exception is held rather than left to escape at once, so that the form is unlocked
    // before it is rethrown.
    std::exception_ptr failure;
    try {
        verified = co_await submit(std::move(email), std::move(password));
    } catch (...) {
        failure = std::current_exception();
    }
    if (verified && !failure) {
        if (_frame) _frame->pop(true);
        co_return;
    }
    // A failed callback must not leave the user locked in a dialog that cannot be closed.
    _setBusy(false);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> showLegacyDavOdureCredentialsDialog(QWidget *context, LegacyCredentialsSubmit submit) {
    AppSheetConfig config;
    config.title = appText(QString(MessageKeys::migrationLegacyAccountDialogTitle));
    config.maxWidth = 440;
    config.showDragHandle = false;
    // With this and dragging both off, a stray tap or swipe does not discard what was typed.
    config.dismissible = false;
    config.dragEnabled = false;
    config.headerSpacing = 8;
    config.contentKey = QStringLiteral("legacy-credentials-dialog");
    // A named builder: a temporary handed to a coroutine inside co_await is destroyed twice by
    // this compiler, which a callback holding shared state does not survive.
    const AppSheet::Builder builder = [submit](AppSheetFrame &frame) {
        return new LegacyDavOdureCredentialsForm(frame, submit);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // A sheet that closed without a result counts as cancelled, the same as the cancel button's
    // false.
    co_return result && result->toBool();
}

} // namespace inkvale
