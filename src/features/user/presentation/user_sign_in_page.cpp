/*
 * Shows the sign-in page and runs its ways in: password, phone code, outside providers and legacy
 * accounts. _build creates the widgets once, _retranslate fills in texts and colours, and _refresh
 * derives visibility and enabled state from the fields, the flags and the session's status, so
 * code that changes a flag calls _refresh afterwards. Each sign-in is a coroutine that takes a
 * share of the session, awaits it and ends in _finishLogin or _showLoginError. Phone and provider
 * sign-ins first pass the agreement check. On success the page leaves for the return address, if
 * that may be followed, or for a fallback.
 */
#include "features/user/presentation/user_sign_in_page.h"

#include "app/app_theme.h"
#include "app/navigation/app_router.h"
#include "app/navigation/app_shell_tabs.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/user/application/user_session_notifier.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/user/presentation/legacy_dav_odure_credentials_dialog.h"
#include "features/user/presentation/legacy_method_sheet.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_agreement_checkbox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Made anew at each call, so the texts are those of the language in force at that moment.
AppLocalizations userSignInTexts() { return AppLocalizations(LocalizationRuntime::current()); }

// Comes without a text: _retranslate or _refresh sets it, together with the accessible name.
QPushButton *textButton(const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

// Decides whether a return address may be followed after sign-in. Blank or outside addresses give
// nothing, and so do sign-in pages, which would bring the author back to what was just completed.
std::optional<QString> UserAuthReturn::followable(const std::optional<QString> &from) {
    if (!from) return std::nullopt;
    const QString trimmed = TextRules::trim(*from);
    if (trimmed.isEmpty()) return std::nullopt;
    // A prefix test, so an address with a query, such as "/login?from=/x", is dropped as well.
    if (trimmed.startsWith(QLatin1String("/login")) || trimmed.startsWith(QLatin1String("/user/login"))) {
        return std::nullopt;
    }
    if (!trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("//")) ||
        trimmed.contains(QLatin1Char('\\'))) {
        return std::nullopt;
    }
    // Reduces the address to its bare path for the lookup below: "/x/?a=1#b" becomes "/x/" and
    // then "/x". The length test in the loop keeps a lone "/" from shrinking to nothing.
    QString path = trimmed.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    // The bare path serves this comparison alone; the caller gets the trimmed address with its
    // query and fragment intact.
    if (AppShellTabs::desktopSignInLocations().contains(path)) return std::nullopt;
    return trimmed;
}

// The base class is initialised before the members, so it can still read options.platform although
// the last initialiser moves options away.
UserSignInPage::UserSignInPage(std::shared_ptr<UserAuthFeatureConfig> config,
                               std::shared_ptr<UserSessionNotifier> session, std::optional<QString> from,
                               Options options, QWidget *parent)
    : UserAuthPageChrome(options.platform.isDesktopPlatform(), parent), _config(std::move(config)),
      _session(std::move(session)), _from(std::move(from)), _options(std::move(options)) {
    setObjectName(QStringLiteral("userSignInPage"));
    // Starts false on Android, where the author has to accept. On iOS the consent row is shown
    // too, but its flag starts true.
    _agreementAccepted = !_options.platform.isAndroid;
    // Has to come before the connections, because _refresh and _retranslate use the widgets
    // without testing them for null.
    _build();
    // A null session is tolerated: the page still builds, and the sign-in coroutines return early.
    if (_session) connect(_session.get(), &UserSessionNotifier::stateChanged, this, &UserSignInPage::_refresh);
    followUserTheme(this, [this] { _retranslate(); });
    connectRetranslate(this, [this] { _retranslate(); });
}

UserSignInPage::~UserSignInPage() {
    // Leaving the page gives up a browser sign-in that still waits: its port closes now.
    if (_browserWaiting) _cancelBrowserSignIn();
}

bool UserSignInPage::supportsEmail() const {
    return _config && _config->loginMethods().contains(UserLoginMethod::emailPassword);
}

// Looks at the methods in effect for the login platform, while the e-mail test above reads the
// configured list as it is.
bool UserSignInPage::supportsPhone() const {
    return _config && _config->effectiveLoginMethods(_options.loginPlatform).contains(UserLoginMethod::phoneOtp);
}

bool UserSignInPage::requiresAgreement() const { return _options.platform.isAndroid || _options.platform.isIOS; }

// Leaves out the two methods that have forms of their own and keeps the configured order, which
// becomes the order of the buttons. For example e-mail, wechat, phone, google gives wechat,
// google.
QList<UserLoginMethod> UserSignInPage::providerMethods() const {
    QList<UserLoginMethod> methods;
    if (!_config) return methods;
    for (UserLoginMethod method : _config->effectiveLoginMethods(_options.loginPlatform)) {
        if (method != UserLoginMethod::emailPassword && method != UserLoginMethod::phoneOtp) methods << method;
    }
    return methods;
}

// With phone but no e-mail the fast tab is forced, whatever was selected, since the tab row is
// hidden then and the author could not switch. In other cases the selection stands.
UserSignInPage::SignInTab UserSignInPage::shownTab() const {
    if (_config && !_config->supportsEmailPassword() && supportsPhone()) return SignInTab::fast;
    return _selectedTab;
}

// Without a session the page counts as idle.
bool UserSignInPage::_busy() const { return _session && _session->state().status == UserSessionStatus::busy; }

// Creates both forms whatever the configuration says; _refresh shows the right one. Most labels
// stay empty here, because _retranslate writes them and has to be able to do so again later.
void UserSignInPage::_build() {
    QVBoxLayout *layout = column();
    _subtitle = new QLabel(this);
    _subtitle->setObjectName(QStringLiteral("user-login-subtitle"));
    _subtitle->setProperty("appText", QStringLiteral("bodyMedium"));
    _subtitle->setTextFormat(Qt::PlainText);
    _subtitle->setWordWrap(true);
    layout->addWidget(_subtitle);

    _tabs = new QWidget(this);
    auto *tabRow = new QHBoxLayout(_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    _accountTab = new QPushButton(_tabs);
    _accountTab->setObjectName(QStringLiteral("user-login-tab-account"));
    _fastTab = new QPushButton(_tabs);
    _fastTab->setObjectName(QStringLiteral("user-login-tab-fast"));
    // Being exclusive siblings, the two buttons uncheck each other on a click; _refresh then sets
    // both from shownTab, which has the last word.
    for (QPushButton *tab : {_accountTab, _fastTab}) {
        tab->setCheckable(true);
        tab->setAutoExclusive(true);
        tab->setProperty("appButton", QStringLiteral("outlined"));
        tabRow->addWidget(tab, 1);
    }
    connect(_accountTab, &QPushButton::clicked, this, [this] { _selectTab(SignInTab::account); });
    connect(_fastTab, &QPushButton::clicked, this, [this] { _selectTab(SignInTab::fast); });
    layout->addWidget(_tabs);

    _accountForm = new QWidget(this);
    auto *accountLayout = new QVBoxLayout(_accountForm);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    accountLayout->setSpacing(10);
    _email = addField(accountLayout, QStringLiteral("user-login-email"));
    _password = addField(accountLayout, QStringLiteral("user-login-password"), true);
    // Created without a parent; adding it to the layout below makes the form its parent and owner.
    _submit = new AppPrimaryActionButton(QString(), [this] { detachTask(this, _submitLogin(), QStringLiteral("user")); });
    _submit->setObjectName(QStringLiteral("user-login-submit"));
    accountLayout->addWidget(_submit);
    connect(_email.edit, &QLineEdit::returnPressed, _password.edit, [this] { _password.edit->setFocus(); });
    // Return goes through the button and its enabled state, so it cannot start a sign-in that a
    // click could not.
    connect(_password.edit, &QLineEdit::returnPressed, this, [this] {
        if (_submit->isEnabled()) _submit->click();
    });
    layout->addWidget(_accountForm);

    _phoneForm = new QWidget(this);
    auto *phoneLayout = new QVBoxLayout(_phoneForm);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    phoneLayout->setSpacing(10);
    _phone = addField(phoneLayout, QStringLiteral("user-login-phone"));
    _phone.edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _code = addField(phoneLayout, QStringLiteral("user-login-code"));
    _code.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Room for two lines: the "code sent" text and the debug code that may follow it.
    _code.note->setMaximumHeight(_code.note->fontMetrics().lineSpacing() * 2 + 4);
    // The send button sits at the end of the code field.
    _sendCode = textButton(QStringLiteral("user-login-send-code"), _code.edit);
    // A layout inside the line edit: the stretch pushes the button to the right end. The edit
    // knows nothing of the button, so _refresh reserves the space through its text margins.
    auto *codeRow = new QHBoxLayout(_code.edit);
    codeRow->setContentsMargins(0, 0, 4, 0);
    codeRow->addStretch(1);
    codeRow->addWidget(_sendCode);
    connect(_sendCode, &QPushButton::clicked, this, [this] { detachTask(this, _sendPhoneCode(), QStringLiteral("user")); });
    _phoneSubmit = new AppPrimaryActionButton(QString(), [this] { detachTask(this, _submitPhoneLogin(), QStringLiteral("user")); });
    _phoneSubmit->setObjectName(QStringLiteral("user-login-phone-submit"));
    phoneLayout->addWidget(_phoneSubmit);
    layout->addWidget(_phoneForm);

    _accountLinks = new QWidget(this);
    auto *linkRow = new QHBoxLayout(_accountLinks);
    linkRow->setContentsMargins(0, 0, 0, 0);
    _forgot = textButton(QStringLiteral("user-login-forgot-password"), _accountLinks);
    _register = textButton(QStringLiteral("user-login-register"), _accountLinks);
    linkRow->addWidget(_forgot);
    linkRow->addStretch(1);
    linkRow->addWidget(_register);
    connect(_forgot, &QPushButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("user-forgot-password"));
    });
    connect(_register, &QPushButton::clicked, this, [this] {
        AppRouter *router = AppRouter::of(this);
        if (!router) return;
        // The return address travels on to registration, so an author who makes an account there
        // need not lose the place first asked for.
        QList<std::pair<QString, QString>> query;
        if (_from) query << std::pair{QStringLiteral("from"), *_from};
        router->pushNamed(QStringLiteral("user-register"), {}, query);
    });
    layout->addWidget(_accountLinks);
    _legacy = new QPushButton(this);
    _legacy->setObjectName(QStringLiteral("user-login-legacy-account"));
    _legacy->setProperty("appButton", QStringLiteral("outlined"));
    connect(_legacy, &QPushButton::clicked, this, [this] { detachTask(this, _openLegacyMigrationSignIn(), QStringLiteral("user")); });
    layout->addWidget(_legacy);

    _providerCaption = new QLabel(this);
    _providerCaption->setObjectName(QStringLiteral("user-login-third-party-caption"));
    _providerCaption->setAlignment(Qt::AlignCenter);
    _providerCaption->setProperty("appText", QStringLiteral("bodySmall"));
    _providerCaption->setTextFormat(Qt::PlainText);
    layout->addSpacing(8);
    layout->addWidget(_providerCaption);
    _providerRow = new QWidget(this);
    auto *providerLayout = new QHBoxLayout(_providerRow);
    providerLayout->setContentsMargins(0, 0, 0, 0);
    providerLayout->setSpacing(16);
    providerLayout->addStretch(1);
    // The buttons are made once, from the configuration at construction. A different list of
    // methods would need a new page.
    for (UserLoginMethod method : providerMethods()) {
        auto *button = new QToolButton(_providerRow);
        button->setObjectName(QStringLiteral("user-login-provider-") + UserLoginMethodPresentation::wireName(method));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(28, 28));
        button->setMinimumWidth(72);
        connect(button, &QToolButton::clicked, this,
                [this, method] { detachTask(this, _handleThirdPartyLogin(method), QStringLiteral("user")); });
        providerLayout->addWidget(button);
        // Kept with its method, because _retranslate needs the method again to look up the label
        // and icon.
        _providerButtons << std::pair{method, button};
    }
    providerLayout->addStretch(1);
    layout->addWidget(_providerRow);
    _browserCancel = new QPushButton(this);
    _browserCancel->setObjectName(QStringLiteral("user-login-browser-cancel"));
    _browserCancel->setProperty("appButton", QStringLiteral("outlined"));
    connect(_browserCancel, &QPushButton::clicked, this, &UserSignInPage::_cancelBrowserSignIn);
    layout->addWidget(_browserCancel);

    // Where no consent is required _agreement stays null, and later uses test for that.
    if (requiresAgreement()) {
        _agreement = makeAgreement(
            _agreementAccepted, [this](bool value) { _agreementAccepted = value; }, QStringLiteral("user-login-agreement"),
            this);
        layout->addWidget(_agreement);
    }
    layout->addStretch(1);

    // Connected last, when every widget that _refresh touches exists. textChanged also reports
    // text set by code, so the buttons follow that too.
    for (QLineEdit *edit : {_email.edit, _password.edit, _phone.edit, _code.edit}) {
        connect(edit, &QLineEdit::textChanged, this, &UserSignInPage::_refresh);
    }
}

// Serves a change of language as well as a change of theme, which is why it sets icons and colours
// besides the texts.
void UserSignInPage::_retranslate() {
    const AppLocalizations t = userSignInTexts();
    setTitle(t.userLoginTitle());
    _subtitle->setText(t.userLoginSubtitle());
    _accountTab->setText(t.userLoginSectionAccount());
    _fastTab->setText(t.userLoginTabFast());
    _accountTab->setAccessibleName(_accountTab->text());
    _fastTab->setAccessibleName(_fastTab->text());
    setFieldLabel(_email, appText(QStringLiteral("userEmailLabel")));
    setFieldLabel(_password, t.userPasswordLabel());
    setFieldLabel(_phone, t.userPhoneLabel());
    setFieldLabel(_code, t.userPhoneCodeLabel());
    _submit->setText(t.userLoginSubmit());
    _phoneSubmit->setText(appText(QStringLiteral("userLoginSubmit")));
    _submit->setAccessibleName(_submit->text());
    _phoneSubmit->setAccessibleName(_phoneSubmit->text());
    _forgot->setText(t.userForgotPasswordTitle());
    _register->setText(t.userRegisterSubmit());
    _legacy->setText(appText(QStringLiteral("migrationLegacyAccountSignIn")));
    _providerCaption->setText(t.userLoginSectionThirdParty());
    _browserCancel->setText(t.cancel());
    for (const auto &[method, button] : _providerButtons) {
        const QString label = UserLoginMethodPresentation::label(method);
        button->setText(label);
        button->setToolTip(label);
        button->setAccessibleName(label);
        button->setIcon(UserLoginMethodPresentation::icon(method, 28));
    }
    if (_agreement) {
        // The consent row holds its texts; a new language builds it anew.
        auto *replacement = makeAgreement(
            _agreementAccepted, [this](bool value) { _agreementAccepted = value; }, QStringLiteral("user-login-agreement"),
            this);
        // The new row takes the old one's place in the layout and starts from _agreementAccepted,
        // so a tick already given survives the exchange.
        column()->replaceWidget(_agreement, replacement);
        // Deleted later, once control is back in the event loop, in case the old row is still
        // handling an event.
        _agreement->deleteLater();
        _agreement = replacement;
    }
    // The colours are written into style sheets as fixed values, so they have to be rebuilt when
    // the theme changes.
    const QColor primary = userTheme().scheme.primary;
    for (QPushButton *button : {_forgot, _register, _sendCode}) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }"
                                             " QPushButton:disabled { color: %2; }")
                                  .arg(primary.name(), userTheme().scheme.onSurfaceVariant.name()));
        button->setAccessibleName(button->text());
    }
    _legacy->setAccessibleName(_legacy->text());
    _browserCancel->setAccessibleName(_browserCancel->text());
    // Comes last because it writes the texts that depend on state. The send button's label is one
    // of them, and its accessible name, taken from the old label in the loop above, is corrected
    // here.
    _refresh();
}

void UserSignInPage::_selectTab(SignInTab tab) {
    _selectedTab = tab;
    _refresh();
}

// Recomputes the page's changing state from scratch, so it can be called at any time and
// repeatedly. It does not alter the text of the four fields, hence their textChanged signal does
// not lead back into it.
void UserSignInPage::_refresh() {
    const AppLocalizations t = userSignInTexts();
    const bool busy = _busy();
    const bool both = supportsEmail() && supportsPhone();
    const SignInTab tab = shownTab();
    // A choice of tabs makes sense with both forms on offer; with one, shownTab picks it and the
    // row disappears.
    _tabs->setVisible(both);
    _accountTab->setChecked(tab == SignInTab::account);
    _fastTab->setChecked(tab == SignInTab::fast);
    _accountForm->setVisible(tab == SignInTab::account);
    _phoneForm->setVisible(tab == SignInTab::fast);
    _accountLinks->setVisible(tab == SignInTab::account);
    _legacy->setVisible(tab == SignInTab::account);

    const QString email = _email.edit->text();
    const bool emailShape = FormInputRules::isEmail(email);
    // A blank field is not marked as wrong, although the button stays off. "abc" gets the note, an
    // empty field does not.
    setNote(_email, !TextRules::isBlank(email) && !emailShape ? t.userRegisterEmailFormatInvalid() : QString(), true);
    // The password is tested for being non-empty and nothing more: length rules belong to choosing
    // a password, not to entering an existing one.
    _submit->setEnabled(supportsEmail() && !busy && emailShape && !_password.edit->text().isEmpty());
    _forgot->setEnabled(!busy);
    _register->setEnabled(!busy);
    _legacy->setEnabled(!busy);

    // At 0 the label offers to send a code; at 42 it tells that another can be sent in 42 seconds.
    _sendCode->setText(_countdown < 1 ? t.userPhoneSendCode() : t.userPhoneResendCodeIn(_countdown));
    _sendCode->setAccessibleName(_sendCode->text());
    _sendCode->adjustSize();
    // Keeps typed digits from running under the button. It is set anew each time because the
    // label's width changes with the language and the countdown.
    _code.edit->setTextMargins(0, 0, _sendCode->sizeHint().width() + 4, 0);
    // _sendingCode covers the time until the server answers, and the countdown the time after a
    // successful send.
    _sendCode->setEnabled(!busy && !_sendingCode && _countdown == 0);
    setNote(_code, _codeHint.value_or(QString()), false);
    // Blanks alone do not count as a phone number or a code, in line with the trimming done before
    // both are sent.
    _phoneSubmit->setEnabled(!busy && !_submittingPhone && !TextRules::trim(_phone.edit->text()).isEmpty() &&
                             !TextRules::trim(_code.edit->text()).isEmpty());

    _providerCaption->setVisible(!_providerButtons.isEmpty());
    _providerRow->setVisible(!_providerButtons.isEmpty());
    for (const auto &[method, button] : _providerButtons) button->setEnabled(!busy);
    // Offers the way out while the browser has the sign-in. The provider buttons depend on the
    // session's status instead.
    _browserCancel->setVisible(_browserWaiting);
}

UiTask<> UserSignInPage::_submitLogin() {
    // Repeats part of the button's condition, so the coroutine does not depend on how it was
    // started.
    if (!FormInputRules::isEmail(_email.edit->text())) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    const bool signedIn = co_await session->signInWithPassword(_email.edit->text(), _password.edit->text());
    _settleLogin(signedIn);
}

// Asks for a code and leaves the outcome in _codeHint, from which _refresh fills the note under
// the code field.
UiTask<> UserSignInPage::_sendPhoneCode() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    _sendingCode = true;
    // An earlier outcome would be misleading while the new request runs.
    _codeHint.reset();
    _refresh();
    const QString phone = TextRules::trim(_phone.edit->text());
    std::optional<UserPhoneBindCodeResult> result;
    QString failure;
    try {
        // An authentication error brings its own text; any other exception gets the general one.
        // Both leave result empty.
        result = co_await session->sendPhoneLoginCode(phone);
    } catch (const UserAuthError &error) {
        failure = error.toString();
    } catch (...) {
        failure = userSignInTexts().userPhoneCodeSendFailed();
    }
    // Fetched after the wait, because the language may have changed in the meantime.
    const AppLocalizations t = userSignInTexts();
    if (result) {
        QString hint = t.userPhoneCodeSent();
        if (result->debugCode) {
            hint += QLatin1Char('\n') + appText(QStringLiteral("userPhoneCodeLabel")) + QStringLiteral(": ") +
                    *result->debugCode;
        }
        _codeHint = hint;
        // The countdown begins after a success and not after a failure, so a failed send can be
        // repeated at once.
        _startPhoneCountdown();
    } else {
        _codeHint = failure;
    }
    // Lowered after the countdown has started, so the button has no moment in between where it is
    // enabled.
    _sendingCode = false;
    _refresh();
}

void UserSignInPage::_startPhoneCountdown() {
    // Dropping the old handle first leaves one timer in charge of the count.
    _countdownTimer.reset();
    // One step each 1000 milliseconds makes this about a minute of waiting.
    _countdown = 60;
    _countdownTimer = _options.clock->schedule(1000, [this] { _tickCountdown(); });
    _refresh();
}

void UserSignInPage::_tickCountdown() {
    // The handle is owned by the page, so a tick never outlives it.
    _countdown -= 1;
    // The timer is scheduled step by step: 60 becomes 59 and schedules the next tick, and so on
    // until 1 becomes 0, where none follows and the send button is enabled again.
    if (_countdown < 1) {
        _countdown = 0;
        _countdownTimer.reset();
    } else {
        _countdownTimer = _options.clock->schedule(1000, [this] { _tickCountdown(); });
    }
    _refresh();
}

UiTask<> UserSignInPage::_submitPhoneLogin() {
    // Asked before the flag is raised, so declining leaves the form exactly as it was.
    const bool accepted = co_await _ensureAgreementAccepted();
    if (!accepted) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    _submittingPhone = true;
    _refresh();
    const bool signedIn =
        co_await session->signInWithPhone(TextRules::trim(_phone.edit->text()), TextRules::trim(_code.edit->text()));
    _submittingPhone = false;
    _refresh();
    if (signedIn) {
        // The page is about to be left, so the running countdown has no more use.
        _countdownTimer.reset();
        _finishLogin();
    } else {
        _showLoginError();
    }
}

// Runs the provider the author picked. On a desktop wechat, google and qq go through the browser,
// elsewhere through their own session calls; apple and huawei take one course everywhere.
UiTask<> UserSignInPage::_handleThirdPartyLogin(UserLoginMethod method) {
    const bool accepted = co_await _ensureAgreementAccepted();
    if (!accepted) co_return;
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    const bool desktop = _options.platform.isDesktopPlatform();
    // No embedded web view here: where the browser is not used, a provider's web page
    // cannot be shown, and the attempt ends as cancelled.
    const UserAuthPageOpener noWebView = [](QUrl) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    bool signedIn = false;
    switch (method) {
    case UserLoginMethod::wechat:
        if (desktop) {
            signedIn = co_await _signInViaBrowser(QStringLiteral("wechat"));
        } else {
            signedIn = co_await session->signInWithWechat(noWebView);
        }
        break;
    case UserLoginMethod::google:
        if (desktop) {
            signedIn = co_await _signInViaBrowser(QStringLiteral("google"));
        } else {
            signedIn = co_await session->signInWithGoogle(noWebView);
        }
        break;
    case UserLoginMethod::qq:
        if (desktop) {
            signedIn = co_await _signInViaBrowser(QStringLiteral("qq"));
        } else {
            signedIn = co_await session->signInWithQQ();
        }
        break;
    case UserLoginMethod::apple:
        signedIn = co_await session->signInWithApple();
        break;
    case UserLoginMethod::huawei:
        signedIn = co_await session->signInWithHuawei();
        break;
    // Has its own form, so picking it amounts to switching tabs; nothing has been signed in and no
    // result is settled.
    case UserLoginMethod::phoneOtp:
        _selectTab(SignInTab::fast);
        co_return;
    // The provider buttons leave out e-mail, so among them github is the one that leads to this
    // notice.
    case UserLoginMethod::emailPassword:
    case UserLoginMethod::github:
        AppSnackBar::show(this, userSignInTexts().userLoginMethodComingSoon(UserLoginMethodPresentation::label(method)));
        co_return;
    }
    _settleLogin(signedIn);
}

// Expects a session: the caller has tested it. The flag raised around the wait shows the cancel
// button and tells the destructor that there is something to give up.
UiTask<bool> UserSignInPage::_signInViaBrowser(QString provider) {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    _browserWaiting = true;
    _refresh();
    const bool signedIn = co_await session->signInWithDesktopSocial(provider);
    _browserWaiting = false;
    _refresh();
    co_return signedIn;
}

// Does not lower _browserWaiting itself. The coroutine that waits does so when its call returns,
// so the cancel button goes away together with the attempt.
void UserSignInPage::_cancelBrowserSignIn() {
    if (!_session) return;
    try {
        _session->cancelDesktopSocialSignIn();
    } catch (const StateError &) {
        // No session attached: nothing waits.
    }
}

UiTask<> UserSignInPage::_openLegacyMigrationSignIn() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    // The sheet answers with the name of a method, or with nothing when it was left; then no
    // attempt was made and no message is due.
    const std::optional<QString> choice = co_await LegacyMethodSheet::show(this);
    if (!choice) co_return;
    bool signedIn = false;
    if (*choice == QLatin1String("email")) {
        // The dialog receives the sign-in as a function, which holds its own share of the session
        // and moves the typed texts into the call.
        const LegacyCredentialsSubmit submit = [session](QString email, QString password) {
            return session->signInWithLegacyDavOdure(std::move(email), std::move(password));
        };
        signedIn = co_await showLegacyDavOdureCredentialsDialog(this, submit);
    } else if (*choice == QLatin1String("wechat")) {
        signedIn = co_await session->signInWithLegacyDavOdureWechat();
    } else if (*choice == QLatin1String("qq")) {
        signedIn = co_await session->signInWithLegacyDavOdureQQ();
    }
    // An answer that matches none of the names leaves signedIn false and is settled like a failed
    // attempt.
    _settleLogin(signedIn);
}

// Passes at once where no consent is needed or it was already given; otherwise it asks in a dialog
// and remembers a yes, so the next attempt is not asked again.
UiTask<bool> UserSignInPage::_ensureAgreementAccepted() {
    if (!requiresAgreement() || _agreementAccepted) co_return true;
    const AppLocalizations t = userSignInTexts();
    AppSheetConfig config;
    config.title = t.userLoginAgreementDialogTitle();
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.contentKey = QStringLiteral("user-login-agreement-dialog");
    // The texts are captured by value, so the builder does not refer to a local of the coroutine.
    const AppSheet::Builder builder = [t](AppSheetFrame &frame) {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(24, 0, 24, 20);
        auto *text = new QLabel(t.userLoginAgreementDialogBody(), body);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = new QPushButton(t.cancel(), body);
        cancel->setObjectName(QStringLiteral("user-login-agreement-cancel"));
        cancel->setAccessibleName(cancel->text());
        cancel->setFlat(true);
        auto *confirm = new QPushButton(t.userLoginAgreementDialogConfirm(), body);
        confirm->setObjectName(QStringLiteral("user-login-agreement-confirm"));
        confirm->setAccessibleName(confirm->text());
        confirm->setProperty("appButton", QStringLiteral("filled"));
        confirm->setDefault(true);
        // The frame is also the receiver of the connection, so the connection ends with it and the
        // captured reference is not used afterwards.
        QObject::connect(cancel, &QPushButton::clicked, &frame, [&frame] { frame.pop(false); });
        QObject::connect(confirm, &QPushButton::clicked, &frame, [&frame] { frame.pop(true); });
        row->addWidget(cancel);
        row->addWidget(confirm);
        layout->addLayout(row);
        return body;
    };
    const std::optional<QVariant> answer = co_await AppSheet::show(this, config, builder);
    // Leaving the dialog without an answer counts as no, just like Cancel.
    if (!answer || !answer->toBool()) co_return false;
    _agreementAccepted = true;
    // Brings the visible row into step with the flag, which was set by the dialog and not by a
    // click on the row.
    if (_agreement) _agreement->setChecked(true);
    co_return true;
}

// The common end of password, provider and legacy sign-ins. The phone sign-in branches itself
// because it also has a timer to stop.
void UserSignInPage::_settleLogin(bool signedIn) {
    if (signedIn) {
        _finishLogin();
    } else {
        _showLoginError();
    }
}

void UserSignInPage::_finishLogin() {
    // The router and the destination are put into locals before anything is popped, as the page
    // itself may be on its way out after that.
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    const std::optional<QString> destination = UserAuthReturn::followable(_from);
    // If this page lies on top of another, that one is uncovered first. Opened over "/a" with "/a"
    // as destination, the pop is enough; with "/b", "/b" is pushed on top of "/a".
    if (router->canPop()) {
        router->pop();
        // Asked for by another page than the one below (a row of My that needs an account):
        // on to the page the author asked for.
        if (destination && router->currentLocation() != *destination) router->push(*destination);
    } else if (destination) {
        router->go(*destination);
    } else {
        // Nothing below and no address to follow: the profile is the fallback.
        router->goNamed(QStringLiteral("user-profile"));
    }
}

// Shows the session's message if there is one. An attempt that ended without a message, as a
// cancelled one may, passes in silence.
void UserSignInPage::_showLoginError() {
    if (!_session) return;
    const std::optional<QString> &message = _session->state().errorMessage;
    if (message && !TextRules::isBlank(*message)) AppSnackBar::show(this, *message);
}

} // namespace inkvale
