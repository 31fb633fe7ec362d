/*
 * Registers an account in two stages that live in one page and are shown in turn: the form, then
 * the entry of an e-mailed code. Field edits, session changes, theme and language changes all end
 * in _refresh, which derives notes, visibility and enabled buttons from the members, so a handler
 * changes state first and refreshes after. Network work runs in coroutines started with
 * detachTask; since the user can type while one is suspended, they work on captured values or look
 * at the field again after resuming. A registration that needs no code, and a code that is
 * accepted, both leave through _goAfterAuth.
 */
#include "features/user/presentation/user_register_page.h"

#include "app/app_theme.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/domain/invite_records.h"
#include "features/invite/presentation/invite_reward_sheet.h"
#include "features/user/application/user_session_notifier.h"
#include "features/user/presentation/user_sign_in_page.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_agreement_checkbox.h"
#include "shared/presentation/shared_line_icons.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Built anew on each call from the current localization, so text fetched after a language change
// is in the new language.
AppLocalizations registerTexts() { return AppLocalizations(LocalizationRuntime::current()); }

// One form for typed, stored and community codes, which lets them be compared with ==: " ab12 "
// and "AB12" both give "AB12".
QString normalizedInvite(const QString &text) { return TextRules::trim(text).toUpper(); }

QLabel *sectionTitle(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setProperty("appText", QStringLiteral("titleMedium"));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Tells the page when the e-mail field gains or loses focus.
class RegisterFocusWatcher : public QObject {
public:
    // The parent owns the watcher, so the callback may capture the page that is passed as parent.
    RegisterFocusWatcher(QObject *parent, std::function<void(bool)> changed)
        : QObject(parent), _changed(std::move(changed)) {}

protected:
    // Only observes: the base implementation returns false, so the field still receives its focus
    // events.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn) _changed(true);
        if (event->type() == QEvent::FocusOut) _changed(false);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> _changed;
};
} // namespace

// Maps the error codes known here to localized text. Anything else comes back trimmed but
// otherwise unchanged, so a message that is already readable still reaches the user.
QString UserRegisterPage::resolveAuthError(const QString &message) {
    const QString code = TextRules::trim(message);
    const AppLocalizations t = registerTexts();
    if (code == QLatin1String("user.email_exists")) return t.authErrorEmailExists();
    if (code == QLatin1String("pen_name_exists") || code == QLatin1String("user.pen_name_exists")) {
        return t.authErrorPenNameExists();
    }
    if (code == QLatin1String("auth.password_too_short")) return t.authErrorPasswordTooShort();
    if (code == QLatin1String("auth.register_rate_limited")) return t.authErrorRegisterRateLimited();
    if (code == QLatin1String("invite_required")) return t.authErrorInviteRequired();
    if (code == QLatin1String("invalid_invite_code")) return t.authErrorInvalidInviteCode();
    return code;
}

// The base class is initialized before the members, so inputs.platform is read while inputs is
// still whole; only afterwards is it moved into _inputs.
UserRegisterPage::UserRegisterPage(std::shared_ptr<UserSessionNotifier> session, Inputs inputs, QWidget *parent)
    : UserAuthPageChrome(inputs.platform.isDesktopPlatform(), parent), _session(std::move(session)),
      _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("userRegisterPage"));
    _build();
    _nickname.edit->setText(_inputs.penName);
    // Must come before the restore below, which gives up when the field is already filled: an
    // invite passed in wins over a stored one.
    if (_inputs.invite) _invite.edit->setText(normalizedInvite(*_inputs.invite));
    if (_inputs.restorePendingInvite) {
        detachTask(this, _restorePendingInviteCode(), QStringLiteral("user"));
    } else {
        _pendingInviteSettled = true;
    }
    // Needs the field that _build creates. Leaving the field, not each keystroke, is what triggers
    // the availability request.
    _email.edit->installEventFilter(new RegisterFocusWatcher(this, [this](bool focused) { _handleEmailFocusChange(focused); }));
    if (_session) connect(_session.get(), &UserSessionNotifier::stateChanged, this, &UserRegisterPage::_refresh);
    followUserTheme(this, [this] { _retranslate(); });
    connectRetranslate(this, [this] { _retranslate(); });
}

UserRegisterPage::~UserRegisterPage() = default;

// Without a session the page counts as idle; the submit, verify and resend coroutines then return
// before doing anything.
bool UserRegisterPage::_busy() const { return _session && _session->state().status == UserSessionStatus::busy; }

// Creates both stages up front and switches them by visibility, so the form keeps its contents
// while the code is entered. Texts are left to _retranslate, apart from those that depend on
// state, which _refresh sets.
void UserRegisterPage::_build() {
    QVBoxLayout *layout = column();
    _formStage = new QWidget(this);
    auto *form = new QVBoxLayout(_formStage);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    _subtitle = new QLabel(_formStage);
    _subtitle->setProperty("appText", QStringLiteral("bodyMedium"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setWordWrap(true);
    form->addWidget(_subtitle);
    _accountSection = sectionTitle(_formStage);
    form->addWidget(_accountSection);
    _email = addField(form, QStringLiteral("user-register-email"));
    _password = addField(form, QStringLiteral("user-register-password"), true);
    _confirm = addField(form, QStringLiteral("user-register-confirm"), true);
    _profileSection = sectionTitle(_formStage);
    form->addWidget(_profileSection);
    _nickname = addField(form, QStringLiteral("user-register-pen-name"));
    _inviteSection = sectionTitle(_formStage);
    form->addWidget(_inviteSection);
    _invite = addField(form, QStringLiteral("user-register-invite"));
    _rewardEntry = new QPushButton(_formStage);
    _rewardEntry->setObjectName(QStringLiteral("user-register-invite-reward"));
    _rewardEntry->setFlat(true);
    _rewardEntry->setCursor(Qt::PointingHandCursor);
    connect(_rewardEntry, &QPushButton::clicked, this, [this] { detachTask(this, _openInviteRewardSheet(), QStringLiteral("user")); });
    form->addWidget(_rewardEntry, 0, Qt::AlignLeft);
    // Without a repository the invite widgets are hidden but still created, so _refresh,
    // _retranslate and the restore can use them with no null checks.
    const bool withInvites = _inputs.inviteRepository != nullptr;
    _inviteSection->setVisible(withInvites);
    _invite.edit->parentWidget()->setVisible(withInvites);
    _rewardEntry->setVisible(withInvites);
    if (requiresAgreement()) {
        // A placeholder that holds the position in the layout; _retranslate swaps in the real
        // checkbox with its text and callback. _agreement stays null where no agreement is
        // required.
        _agreement = new SharedAgreementCheckbox(false, {}, {}, {}, {}, _formStage);
        form->addWidget(_agreement);
    }
    _submit = new AppPrimaryActionButton(QString(), [this] { detachTask(this, _submitRegister(), QStringLiteral("user")); });
    _submit->setObjectName(QStringLiteral("user-register-submit"));
    form->addWidget(_submit);
    layout->addWidget(_formStage);

    _verifyStage = new QWidget(this);
    auto *verify = new QVBoxLayout(_verifyStage);
    verify->setContentsMargins(0, 0, 0, 0);
    verify->setSpacing(10);
    _sentTo = new QLabel(_verifyStage);
    _sentTo->setObjectName(QStringLiteral("user-register-sent-to"));
    // Plain text matters here because the label includes the address the user typed: markup
    // characters in it are shown literally.
    _sentTo->setTextFormat(Qt::PlainText);
    _sentTo->setWordWrap(true);
    verify->addWidget(_sentTo);
    _inviteHint = new QLabel(_verifyStage);
    _inviteHint->setObjectName(QStringLiteral("user-register-verify-invite-hint"));
    _inviteHint->setProperty("appText", QStringLiteral("bodySmall"));
    _inviteHint->setTextFormat(Qt::PlainText);
    _inviteHint->setWordWrap(true);
    verify->addWidget(_inviteHint);
    _code = addField(verify, QStringLiteral("user-register-code"));
    _code.edit->setMaxLength(6);
    // Merely a hint to on-screen keyboards; letters can still be typed or pasted, so
    // _submitVerifyCode checks the digits itself.
    _code.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    _verify = new AppPrimaryActionButton(QString(), [this] { detachTask(this, _submitVerifyCode(), QStringLiteral("user")); });
    _verify->setObjectName(QStringLiteral("user-register-verify"));
    verify->addWidget(_verify);
    _resend = new QPushButton(_verifyStage);
    _resend->setObjectName(QStringLiteral("user-register-resend"));
    _resend->setProperty("appButton", QStringLiteral("outlined"));
    connect(_resend, &QPushButton::clicked, this, [this] { detachTask(this, _resendVerifyCode(), QStringLiteral("user")); });
    verify->addWidget(_resend);
    _back = new QPushButton(_verifyStage);
    _back->setObjectName(QStringLiteral("user-register-verify-back"));
    _back->setFlat(true);
    // Changes the stage and nothing else: _pendingEmail stays and the resend countdown keeps
    // running. Registering again replaces both.
    connect(_back, &QPushButton::clicked, this, [this] {
        _stage = RegisterStage::form;
        _refresh();
    });
    verify->addWidget(_back);
    layout->addWidget(_verifyStage);
    layout->addStretch(1);

    connect(_email.edit, &QLineEdit::textEdited, this, [this] {
        // An edit makes any running check obsolete: its answer concerns the old address and is
        // dropped when the revision no longer matches. Resetting the availability also stops an
        // earlier "taken" from blocking the new address.
        _emailRevision.invalidate();
        _availability = EmailAvailability::unknown;
    });
    connect(_invite.edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText moves the cursor to the end, so the position is saved and put back; otherwise
        // typing in the middle of a code would jump. setText does not emit textEdited, so this
        // handler does not call itself.
        const int cursor = _invite.edit->cursorPosition();
        _invite.edit->setText(text.toUpper());
        _invite.edit->setCursorPosition(cursor);
    });
    // Connected last, when the widgets of both stages that _refresh touches exist. Unlike
    // textEdited, textChanged also fires for setText, so a restored invite or the preset pen name
    // refreshes the page too.
    for (QLineEdit *edit : {_email.edit, _password.edit, _confirm.edit, _nickname.edit, _invite.edit, _code.edit}) {
        connect(edit, &QLineEdit::textChanged, this, &UserRegisterPage::_refresh);
    }
}

// Serves as the theme handler as well as the language handler, because the style sheet of the
// reward link has the colour written into it and must be rebuilt when the scheme changes.
void UserRegisterPage::_retranslate() {
    const AppLocalizations t = registerTexts();
    _subtitle->setText(t.userRegisterSubtitle());
    _accountSection->setText(t.userRegisterSectionAccount());
    _profileSection->setText(t.userRegisterSectionProfile());
    _inviteSection->setText(t.userRegisterSectionInvite());
    setFieldLabel(_email, t.userEmailLabel());
    setFieldLabel(_password, t.userPasswordLabel());
    setFieldLabel(_confirm, t.userConfirmPasswordLabel());
    setFieldLabel(_nickname, t.settingsPenNameTitle());
    _nickname.edit->setPlaceholderText(t.settingsPenNamePlaceholder());
    setFieldLabel(_invite, t.userInviteCodeLabel());
    setFieldLabel(_code, t.userRegisterVerifyCodeLabel());
    _rewardEntry->setText(t.userRegisterInviteRewardEntry());
    _rewardEntry->setAccessibleName(_rewardEntry->text());
    sharedBindLineIcon(_rewardEntry, QStringLiteral("help"), [] { return userTheme().scheme.primary; }, 18);
    _rewardEntry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 0; }")
                                    .arg(userTheme().scheme.primary.name()));
    _submit->setText(t.userRegisterSubmit());
    _submit->setAccessibleName(_submit->text());
    _verify->setText(t.userRegisterVerifySubmit());
    _verify->setAccessibleName(_verify->text());
    _back->setText(t.userRegisterVerifyBack());
    _back->setAccessibleName(_back->text());
    _inviteHint->setText(t.userRegisterVerifyInviteHint());
    if (_agreement) {
        // The checkbox is rebuilt rather than relabelled. Its tick survives because the state is
        // kept in _agreementAccepted, which seeds the replacement and is updated by its callback.
        auto *replacement = makeAgreement(
            _agreementAccepted,
            [this](bool value) {
                _agreementAccepted = value;
                _refresh();
            },
            QStringLiteral("user-register-agreement"), _formStage);
        _formStage->layout()->replaceWidget(_agreement, replacement);
        // Deferred deletion keeps the old checkbox alive until control is back in the event loop,
        // in case one of its own events is still being handled.
        _agreement->deleteLater();
        _agreement = replacement;
    }
    // Comes last to redo the texts that depend on state: title, field notes, the sent-to line and
    // the resend label.
    _refresh();
}

// Only a known "taken" blocks the button; an unknown or still checking address does not, since
// _submitRegister asks again. Password length is counted untrimmed: 7 characters fail, 8 pass.
bool UserRegisterPage::_canSubmit() const {
    return !_busy() && FormInputRules::isEmail(_email.edit->text()) && _availability != EmailAvailability::taken &&
           _password.edit->text().size() >= 8 && _confirm.edit->text() == _password.edit->text() &&
           FormInputRules::isPenName(_nickname.edit->text()) && (!requiresAgreement() || _agreementAccepted);
}

void UserRegisterPage::_refresh() {
    const AppLocalizations t = registerTexts();
    setTitle(_stage == RegisterStage::form ? t.userRegisterTitle() : t.userRegisterVerifyTitle());
    _formStage->setVisible(_stage == RegisterStage::form);
    _verifyStage->setVisible(_stage == RegisterStage::verify);
    const bool busy = _busy();

    const QString email = TextRules::trim(_email.edit->text());
    // The order sets the priority. "Taken" beats everything, and a malformed address is reported
    // only after the field was left once, so the user isn't corrected while still typing the first
    // part.
    if (_availability == EmailAvailability::taken) {
        setNote(_email, t.userRegisterEmailTaken(), true);
    } else if (_emailTouched && !email.isEmpty() && !FormInputRules::isEmail(email)) {
        setNote(_email, t.userRegisterEmailFormatInvalid(), true);
    } else if (_availability == EmailAvailability::checking) {
        setNote(_email, t.userRegisterEmailChecking(), false);
    } else if (_availability == EmailAvailability::available) {
        setNote(_email, t.userRegisterEmailAvailable(), false);
    } else {
        setNote(_email, QString(), false);
    }
    const QString password = _password.edit->text();
    const bool shortPassword = !password.isEmpty() && password.size() < 8;
    setNote(_password, shortPassword ? t.userPasswordLengthInvalid() : t.userRegisterPasswordHint(), shortPassword);
    const QString confirmation = _confirm.edit->text();
    setNote(_confirm, !confirmation.isEmpty() && confirmation != password ? t.userPasswordMismatch() : QString(), true);
    const QString nickname = _nickname.edit->text();
    const bool badName = !nickname.isEmpty() && !FormInputRules::isPenName(nickname);
    setNote(_nickname, badName ? t.userDisplayNameInvalid() : t.userDisplayNameHint(), badName);
    setNote(_invite, t.userInviteCodeHint(), false);
    _submit->setEnabled(_canSubmit());

    _sentTo->setText(t.userRegisterVerifySentTo(_pendingEmail.value_or(QString())));
    _inviteHint->setVisible(_inviteUsed);
    // Counts characters only: "12a456" enables the button, and _submitVerifyCode then refuses it
    // with a toast.
    _verify->setEnabled(!busy && TextRules::trim(_code.edit->text()).size() == 6);
    _resend->setText(_countdown < 1 ? t.userRegisterVerifyResend() : t.userRegisterVerifyResendIn(_countdown));
    _resend->setAccessibleName(_resend->text());
    // Compares with exactly 0, which is why _tickResend clamps the countdown there.
    _resend->setEnabled(!busy && _countdown == 0);
    _back->setEnabled(!busy);
}

void UserRegisterPage::_toast(const QString &text) { AppSnackBar::show(this, text); }

// Fills the field from the stored invite, then has the code checked. It is shown before the answer
// arrives, so a slow or failed check does not hold it back.
UiTask<> UserRegisterPage::_restorePendingInviteCode() {
    if (!TextRules::isBlank(_invite.edit->text())) {
        _settlePendingInvite();
        co_return;
    }
    const std::shared_ptr<InviteRepository> repository = _inputs.inviteRepository;
    const std::optional<QString> stored = co_await PendingPersonalInviteStore::read();
    if (!stored || TextRules::isBlank(*stored)) {
        _settlePendingInvite();
        co_return;
    }
    const QString code = normalizedInvite(*stored);
    // Looks at the field again because the user may have typed a code while the store was being
    // read; that input is kept.
    if (TextRules::isBlank(_invite.edit->text())) {
        _invite.edit->setText(code);
        _invite.edit->setCursorPosition(int(code.size()));
    }
    if (!repository) {
        _settlePendingInvite();
        co_return;
    }
    InviteCodeValidationResult result;
    try {
        // A throw is treated like a network failure: the code stays both in the store and in the
        // field.
        result = co_await repository->validateInviteCode(code);
    } catch (...) {
        _settlePendingInvite();
        co_return;
    }
    // Only a server's judgement removes the code; an unanswered check keeps it for later.
    if (result.valid || result.networkFailure) {
        _settlePendingInvite();
        co_return;
    }
    co_await PendingPersonalInviteStore::clearIfMatches(code);
    // Clears the field only if it still holds the rejected code; one typed during the check is
    // left alone. Normalizing first means differences in case or outer spaces do not matter.
    if (normalizedInvite(_invite.edit->text()) == code) _invite.edit->clear();
    _settlePendingInvite();
}

void UserRegisterPage::_settlePendingInvite() {
    _pendingInviteSettled = true;
}

// Gaining focus changes nothing. On leaving, a well-formed address is checked, which refreshes by
// itself; a malformed or empty one only needs the note updated, without a request.
void UserRegisterPage::_handleEmailFocusChange(bool focused) {
    if (focused) return;
    _emailTouched = true;
    const QString email = TextRules::trim(_email.edit->text());
    if (FormInputRules::isEmail(email)) {
        detachTask(this, _checkEmailAvailability(email), QStringLiteral("user"));
    } else {
        _refresh();
    }
}

// The address is taken by value so that the coroutine has its own copy after the caller has
// returned. The outcome lands in _availability, where _submitRegister reads it after awaiting
// this.
UiTask<> UserRegisterPage::_checkEmailAvailability(QString email) {
    if (!_session) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    // Remembers which state of the field the question belongs to; compared again once the answer
    // is in.
    const quint64 revision = _emailRevision.current();
    _availability = EmailAvailability::checking;
    _refresh();
    // Three outcomes: true is taken, false is available, and empty means no answer. A failed
    // request thus ends as unknown and never as taken.
    std::optional<bool> taken;
    try {
        taken = co_await session->checkEmailAvailability(email);
    } catch (...) {
        taken.reset();
    }
    if (!_emailRevision.isCurrent(revision)) co_return;
    _availability = !taken ? EmailAvailability::unknown : (*taken ? EmailAvailability::taken : EmailAvailability::available);
    _refresh();
}

// Repeats the conditions of _canSubmit with a toast for each, running the local checks before the
// requests so that bad input costs no round trip. E-mail, password and pen name are captured
// before the first await, so what was validated is what gets sent.
UiTask<> UserRegisterPage::_submitRegister() {
    if (!_session) co_return;
    const AppLocalizations t = registerTexts();
    if (requiresAgreement() && !_agreementAccepted) {
        _toast(t.userRegisterAgreementRequired());
        co_return;
    }
    const QString email = TextRules::trim(_email.edit->text());
    _emailTouched = true;
    if (!FormInputRules::isEmail(email)) {
        _refresh();
        _toast(t.userRegisterEmailFormatInvalid());
        co_return;
    }
    const QString password = _password.edit->text();
    if (password.size() < 8) {
        _toast(t.userPasswordLengthInvalid());
        co_return;
    }
    if (_confirm.edit->text() != password) {
        _toast(t.userPasswordMismatch());
        co_return;
    }
    const QString nickname = _nickname.edit->text();
    if (!FormInputRules::isPenName(nickname)) {
        _toast(t.userDisplayNameInvalid());
        co_return;
    }
    const std::shared_ptr<UserSessionNotifier> session = _session;
    // Asks again even if the address was found available earlier, since that may have changed. An
    // unknown result goes on to registration, whose own "e-mail exists" error is translated by
    // resolveAuthError.
    co_await _checkEmailAvailability(email);
    if (_availability == EmailAvailability::taken) {
        _toast(t.userRegisterEmailTaken());
        co_return;
    }
    const QString inviteCode = normalizedInvite(_invite.edit->text());
    if (const std::shared_ptr<InviteRepository> repository = _inputs.inviteRepository; repository && !inviteCode.isEmpty()) {
        const InviteCodeValidationResult result = co_await repository->validateInviteCode(inviteCode);
        // A rejected invite stops the registration instead of being dropped silently; the
        // repository's message is preferred and the general text is the fallback when it is absent
        // or blank.
        if (!result.valid) {
            _toast(result.message && !TextRules::isBlank(*result.message) ? *result.message : t.userInviteCodeInvalid());
            co_return;
        }
    }
    // Stays empty unless a community code was passed in, so a plain registration carries no
    // context.
    std::optional<Json> context;
    const QString communityCode = _inputs.communityCode ? normalizedInvite(*_inputs.communityCode) : QString();
    if (!communityCode.isEmpty()) context = InviteTargetContext::community(communityCode, _inputs.communityName).toJson();
    std::optional<QString> sentInvite;
    // An empty field is sent as no invite rather than as an empty string. A filled one is sent
    // even when there is no repository to check it beforehand.
    if (!inviteCode.isEmpty()) sentInvite = inviteCode;
    const std::optional<UserRegisterOutcome> outcome =
        co_await session->registerWithPassword(email, password, nickname, sentInvite, context);
    // No outcome means failure; the reason is read from the session state, not from a return
    // value.
    if (!outcome) {
        _showSessionError();
        co_return;
    }
    if (const auto *pending = std::get_if<UserRegisterPendingVerification>(&*outcome)) {
        // This call refreshes while the form stage is still set; the refresh below, after all
        // members are updated, is the one that shows the code stage.
        _startResendCooldown();
        _stage = RegisterStage::verify;
        _pendingEmail = pending->email;
        // Removes a code left over from an earlier attempt, made before going back to the form.
        _code.edit->clear();
        _inviteUsed = !inviteCode.isEmpty();
        _refresh();
        co_return;
    }
    _goAfterAuth();
}

UiTask<> UserRegisterPage::_submitVerifyCode() {
    if (!_pendingEmail || !_session) co_return;
    const QString code = TextRules::trim(_code.edit->text());
    // Accepts ASCII digits only, and \z ties the match to the very end, where $ would also allow a
    // trailing newline.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}\\z"));
    if (!sixDigits.match(code).hasMatch()) {
        _toast(registerTexts().userRegisterVerifyInvalidCode());
        co_return;
    }
    const std::shared_ptr<UserSessionNotifier> session = _session;
    // Uses the address reported by the registration, not the e-mail field, which may have been
    // edited since.
    const bool verified = co_await session->verifyEmailCode(*_pendingEmail, code);
    if (verified) {
        _goAfterAuth();
    } else {
        _showSessionError();
    }
}

// Here failure arrives as an exception, not through the session state. The cooldown starts only
// after success, so a failed resend can be repeated at once.
UiTask<> UserRegisterPage::_resendVerifyCode() {
    if (!_pendingEmail || !_session) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    const QString email = *_pendingEmail;
    try {
        co_await session->resendVerifyEmail(email);
    } catch (const std::exception &error) {
        _toast(describeException(error));
        co_return;
    }
    _startResendCooldown();
    _toast(registerTexts().userRegisterVerifySentTo(email));
}

UiTask<> UserRegisterPage::_openInviteRewardSheet() {
    if (!_inputs.inviteRepository) co_return;
    co_await showInviteRewardSheet(this, _inputs.inviteRepository, QStringLiteral("user-register-invite-reward-sheet"));
}

// Dropping the old handle first keeps a single chain of ticks; with two, the countdown would run
// at double speed.
void UserRegisterPage::_startResendCooldown() {
    _resendTimer.reset();
    _countdown = 60;
    _resendTimer = _inputs.clock->schedule(1000, [this] { _tickResend(); });
    _refresh();
}

// Each tick schedules the next, one second apart. From 60 the label counts down to 1, and the
// sixtieth tick reaches 0, releases the handle and enables the button again.
void UserRegisterPage::_tickResend() {
    // The handle belongs to the page, so no tick arrives after it is gone.
    _countdown -= 1;
    if (_countdown <= 0) {
        _countdown = 0;
        _resendTimer.reset();
    } else {
        _resendTimer = _inputs.clock->schedule(1000, [this] { _tickResend(); });
    }
    _refresh();
}

// Shows why registerWithPassword or verifyEmailCode failed. With no message, or a blank one, no
// toast appears.
void UserRegisterPage::_showSessionError() {
    if (!_session) return;
    const std::optional<QString> &message = _session->state().errorMessage;
    if (!message || TextRules::isBlank(*message)) return;
    _toast(resolveAuthError(*message));
}

// Navigation can close this page, so the router is looked up first and no member is read after
// go(). Callers keep this as their last step for the same reason. A followable return address
// takes precedence over home and profile.
void UserRegisterPage::_goAfterAuth() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    if (const std::optional<QString> destination = UserAuthReturn::followable(_inputs.from)) {
        router->go(*destination);
        return;
    }
    // Going home closes this page (and the sign-in dialog), so the router itself then opens
    // the profile above home.
    router->go(QStringLiteral("/home"));
    router->pushNamed(QStringLiteral("user-profile"));
}

} // namespace inkvale
