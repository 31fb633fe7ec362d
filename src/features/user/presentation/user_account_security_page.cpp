/*
 * Shows the sign-in methods bound to an account and lets the user bind, replace or remove them,
 * link a legacy account or delete the account. The page keeps no long-lived widgets beyond its
 * frame: _rebuild makes a new body from the session state and the _bindings snapshot whenever
 * either changes. Buttons start coroutines that talk to the session and then reload or replace the
 * snapshot. _loadCounter numbers the loads so that only the latest answer counts, and _loadedFor
 * remembers whose bindings were asked for.
 */
#include "features/user/presentation/user_account_security_page.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "features/user/application/user_session_notifier.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/user/presentation/legacy_dav_odure_credentials_dialog.h"
#include "features/user/presentation/legacy_method_sheet.h"
#include "features/user/presentation/user_security_dialogs.h"
#include "shared/presentation/user_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// Built anew on each call from the current localization, so a rebuild after a language change gets
// the new texts.
AppLocalizations securityTexts() { return AppLocalizations(LocalizationRuntime::current()); }

QLabel *securityLabel(const QString &text, const char *role, QWidget *parent, const QString &objectName = {}) {
    auto *label = new QLabel(text, parent);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setProperty("appText", QLatin1String(role));
    // Server values (addresses, messages) are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame *securityCard(QWidget *parent, const QString &objectName) {
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("appCard", true);
    return card;
}

// No snapshot and a snapshot without this provider both give nothing, and bindingCard treats both
// as unbound. Should a provider occur twice, the first entry counts.
std::optional<UserAuthBindingSummary> bindingOf(const QString &provider,
                                                const std::optional<UserAuthBindingsSnapshot> &bindings) {
    if (!bindings) return std::nullopt;
    for (const UserAuthBindingSummary &summary : bindings->bindings) {
        if (summary.provider == provider) return summary;
    }
    return std::nullopt;
}

// Serves as the card's heading, as part of the buttons' accessible names and as the title of the
// unbind dialog, so that all of them name the same method. Any provider other than "phone" gets
// the e-mail title.
QString bindingTitle(const QString &provider) {
    return appText(provider == QLatin1String("phone") ? QStringLiteral("userSecurityBindPhoneTitle")
                                                      : QStringLiteral("userSecurityBindEmailTitle"));
}
} // namespace

UserAccountSecurityPage::UserAccountSecurityPage(std::shared_ptr<UserSessionNotifier> session,
                                                 QList<AccountSecurityContributionItem> contributedItems,
                                                 bool desktopSurface, QWidget *parent)
    : UserAuthPageChrome(desktopSurface, parent), _session(std::move(session)),
      _contributedItems(std::move(contributedItems)) {
    setObjectName(QStringLiteral("userAccountSecurityPage"));
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    // Recorded before the signal is connected, so the first change can be compared with the state
    // the page opened in.
    _lastStatus = state.status;
    if (_session) {
        connect(_session.get(), &UserSessionNotifier::stateChanged, this, &UserAccountSecurityPage::_onSessionChanged);
    }
    // While the session is still being restored it is not known whose bindings to ask for;
    // _onSessionChanged makes the request once that state ends.
    if (state.status != UserSessionStatus::bootstrapping) _reloadBindings();
    followUserTheme(this, [this] { _rebuild(); });
    connectRetranslate(this, [this] {
        setTitle(appText(QStringLiteral("userSecurityTitle")));
        _rebuild();
    });
}

// Works out what a card shows without creating widgets, from its two arguments and the current
// texts. _buildBindingCard turns the result into buttons and labels.
UserAccountSecurityPage::BindingCard
UserAccountSecurityPage::bindingCard(const QString &provider, const std::optional<UserAuthBindingsSnapshot> &bindings) {
    const std::optional<UserAuthBindingSummary> binding = bindingOf(provider, bindings);
    const bool bound = binding && binding->bound;
    BindingCard card;
    card.mainLabel = appText(bound ? QStringLiteral("userSecurityRebindAction") : QStringLiteral("userSecurityBindAction"));
    card.statusLabel = bindingStatusLabel(binding);
    const QString value = binding && binding->value ? *binding->value : QString();
    // A blank value becomes empty, so the card leaves out the value line instead of showing an
    // empty one.
    card.value = TextRules::isBlank(value) ? QString() : value;
    // Applies to e-mail alone, and goes by the missing verification time. A bound address without
    // that time shows the button; if its value is blank as well, the button is shown but disabled,
    // as there is no address to send to.
    card.showsResend = provider == QLatin1String("email") && bound && !binding->verifiedAt;
    card.resendEnabled = card.showsResend && !card.value.isEmpty();
    card.showsUnbind = bound;
    return card;
}

// The unbound check comes first, so a verification state left on an unbound entry is not shown.
QString UserAccountSecurityPage::bindingStatusLabel(const std::optional<UserAuthBindingSummary> &binding) {
    if (!binding || !binding->bound) return appText(QStringLiteral("userSecurityStatusUnbound"));
    switch (binding->verification) {
    case BindingVerification::verified: return appText(QStringLiteral("userSecurityStatusVerified"));
    case BindingVerification::pending: return appText(QStringLiteral("userSecurityStatusPending"));
    case BindingVerification::unverified: return appText(QStringLiteral("userSecurityStatusUnverified"));
    // An unknown state leaves the switch and is decided by the verification time instead: with a
    // time it reads as verified, without one as pending.
    case BindingVerification::unknown: break;
    }
    return appText(binding->verifiedAt ? QStringLiteral("userSecurityStatusVerified")
                                       : QStringLiteral("userSecurityStatusPending"));
}

// Keeps two texts apart: raw, which is searched for known codes, and shown, which the user sees
// when no code matches.
QString UserAccountSecurityPage::unbindErrorText(std::exception_ptr error) {
    QString shown = describeException(error);
    // The server's own words and code, before any translation of them, decide the mapping.
    QString raw = shown;
    try {
        // Throwing the stored exception again is the way to sort it by type, since an
        // exception_ptr gives no direct access to what it holds.
        if (error) std::rethrow_exception(error);
    } catch (const UserAuthError &failure) {
        // Message, code and described text are joined so that the code is found in whichever of
        // them carries it; a missing code adds nothing but a space.
        raw = failure.message() + QLatin1Char(' ') + failure.code().value_or(QString()) + QLatin1Char(' ') + shown;
    } catch (const AppException &failure) {
        raw = failure.message();
        // For this type the exception's own message replaces the description, both for the search
        // and for display.
        shown = failure.message();
    } catch (...) {
    }
    // Lower case makes the search independent of spelling: "CANNOT_UNBIND_LAST_METHOD" matches as
    // well and gives the text about the last remaining method.
    const QString lower = raw.toLower();
    if (lower.contains(QLatin1String("cannot_unbind_last_method"))) {
        return appText(QStringLiteral("userSecurityUnbindLastMethod"));
    }
    if (lower.contains(QLatin1String("bind_method_disabled"))) return appText(QStringLiteral("userSecurityUnbindDisabled"));
    return shown;
}

// Decides whether a state change calls for new bindings, then redraws in any case. The session is
// used without a check because the signal is connected only when there is one.
void UserAccountSecurityPage::_onSessionChanged() {
    const UserSessionState state = _session->state();
    const UserSessionStatus previous = _lastStatus;
    // The old status is saved first and the new one stored right away, so the next change is
    // compared with this one whichever branch runs.
    _lastStatus = state.status;
    if (previous == UserSessionStatus::bootstrapping && state.status != UserSessionStatus::bootstrapping) {
        // Restoring has ended. The request goes out even if nobody is signed in, and a failure
        // just leaves the page without bindings.
        _reloadBindings();
    } else if (state.isAuthenticated() && state.status != UserSessionStatus::busy &&
               state.identity->id != _loadedFor.value_or(QString())) {
        // Signed in again from this page, possibly as someone else: their bindings, not the last ones.
        _reloadBindings();
    }
    _rebuild();
}

void UserAccountSecurityPage::_reloadBindings() {
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    // Noted before the answer arrives, so state changes during the request see the id as handled
    // and do not start another load.
    _loadedFor = state.identity ? std::optional<QString>(state.identity->id) : std::nullopt;
    // Each load gets the next number, and the increment alone makes every earlier load outdated.
    detachTask(this, _loadBindings(++_loadCounter), QStringLiteral("user-security"));
}

// Keeps the previous snapshot on the page until the answer is there. A failed request that is
// still the latest replaces it with nothing.
UiTask<> UserAccountSecurityPage::_loadBindings(quint64 load) {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    std::optional<UserAuthBindingsSnapshot> loaded;
    try {
        loaded = co_await session->loadBindings();
    } catch (...) {
        // Both cards show the unbound state; the bindings are asked for again at the next trigger.
    }
    // With loads 1 and 2 under way, the counter stands at 2: if 1 answers last, it is dropped here
    // and cannot cover the newer result.
    if (load != _loadCounter) co_return;
    _bindings = loaded;
    _rebuild();
}

// Replaces the whole body instead of updating single widgets, so the buttons and their captured
// values match the state they were built from. Code that runs later must not hold on to widgets of
// the body.
void UserAccountSecurityPage::_rebuild() {
    const AppLocalizations t = securityTexts();
    setTitle(t.userSecurityTitle());
    if (_body) {
        // A button of the old body may be the one whose click led here.
        _body->hide();
        // Without a parent the old body leaves the page's layout at once, although its deletion
        // waits for the event loop. It is hidden first because a widget without a parent counts as
        // a window.
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("user-security-body"));
    auto *layout = new QVBoxLayout(_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const UserSessionState state = _session ? _session->state() : UserSessionState{};
    // Asked before the signed-in check, so a session still being restored shows the hint and not
    // the invitation to sign in.
    if (state.status == UserSessionStatus::bootstrapping) {
        auto *hint = securityLabel(t.userSessionRestoringHint(), "bodyMedium", _body, QStringLiteral("user-security-restoring"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(userTheme().scheme.onSurfaceVariant.name()));
        layout->addSpacing(40);
        layout->addWidget(hint);
    } else if (!state.isAuthenticated()) {
        auto *description =
            securityLabel(t.userSecurityDescription(), "bodyMedium", _body, QStringLiteral("user-security-description"));
        description->setAlignment(Qt::AlignCenter);
        auto *signIn = new QPushButton(t.userGoToLogin(), _body);
        signIn->setObjectName(QStringLiteral("user-security-go-to-login"));
        signIn->setAccessibleName(signIn->text());
        signIn->setProperty("appButton", QStringLiteral("filled"));
        connect(signIn, &QPushButton::clicked, this, [this] {
            if (AppRouter *router = AppRouter::of(this)) {
                // The return path is percent-encoded, "/user/security" becoming
                // "%2Fuser%2Fsecurity", so that its slashes stay inside the one query value.
                router->push(QStringLiteral("/login?from=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("/user/security"))));
            }
        });
        layout->addSpacing(40);
        layout->addWidget(description);
        layout->addWidget(signIn, 0, Qt::AlignHCenter);
    } else {
        // The builders use _body as the parent of what they create, so it has to be assigned
        // before this call.
        layout->addWidget(_buildSignedIn(state));
    }
    layout->addStretch(1);
    column()->addWidget(_body);
    // Shown now, not after the layout's queued show, so the page never has a frame without a body.
    _body->show();
}

// Expects an authenticated state, as the identity is read without a check. The state is used
// during the call alone; the click handlers capture their own copies of what they need.
QWidget *UserAccountSecurityPage::_buildSignedIn(const UserSessionState &state) {
    const AppLocalizations t = securityTexts();
    const AppTheme &theme = userTheme();
    // While the session works on something, the actions that would change the account are
    // disabled. The contributed entries stay enabled, since they only open another page.
    const bool busy = state.status == UserSessionStatus::busy;
    auto *list = new QWidget(_body);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const UserIdentity &identity = *state.identity;
    // The card appears when at least one of the two values is present. With an e-mail address and
    // no phone number, the second line reads "-", so the two lines keep their places.
    if (identity.email || identity.phone) {
        QFrame *info = securityCard(list, QStringLiteral("user-security-info"));
        auto *column = new QVBoxLayout(info);
        column->setContentsMargins(16, 14, 16, 14);
        column->addWidget(securityLabel(t.userSecurityCurrentAccount(), "titleMedium", info));
        const auto orDash = [](const std::optional<QString> &value) {
            return value && !TextRules::isBlank(*value) ? *value : QStringLiteral("-");
        };
        column->addWidget(securityLabel(orDash(identity.email) + QLatin1Char('\n') + orDash(identity.phone), "bodyMedium",
                                        info, QStringLiteral("user-security-info-body")));
        layout->addWidget(info);
    }

    // Both cards are created under _body and move into the list when its layout takes them.
    layout->addWidget(_buildBindingCard(QStringLiteral("email"), busy));
    layout->addWidget(_buildBindingCard(QStringLiteral("phone"), busy));

    for (const AccountSecurityContributionItem &item : _contributedItems) {
        auto *entry = new QPushButton(list);
        entry->setObjectName(QStringLiteral("user-security-entry-") + item.id);
        entry->setCursor(Qt::PointingHandCursor);
        // An item without a title builder falls back to its id, so the row is not left without a
        // name; a missing subtitle stays empty.
        const QString title = item.titleBuilder ? item.titleBuilder(t) : item.id;
        const QString subtitle = item.subtitleBuilder ? item.subtitleBuilder(t) : QString();
        entry->setAccessibleName(title);
        entry->setMinimumHeight(64);
        entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: %1; border: 1px solid %2;"
                                            " border-radius: 16px; }")
                                 .arg(AppColors::css(theme.tokens.cardSurface), AppColors::css(theme.scheme.outlineVariant)));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(16, 10, 16, 10);
        auto *icon = new QLabel(entry);
        icon->setPixmap(sharedLineIcon(item.icon, theme.scheme.primary, 24).pixmap(24, 24));
        auto *texts = new QVBoxLayout;
        auto *heading = securityLabel(title, "bodyMedium", entry);
        auto *detail = securityLabel(subtitle, "bodySmall", entry);
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        texts->addWidget(heading);
        texts->addWidget(detail);
        auto *chevron = new QLabel(entry);
        chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), theme.scheme.onSurfaceVariant, 20).pixmap(20, 20));
        // The labels and icons lie on top of the button. Making them transparent for the mouse
        // lets a click anywhere in the row reach the button itself.
        for (QWidget *part : {static_cast<QWidget *>(icon), static_cast<QWidget *>(heading), static_cast<QWidget *>(detail),
                              static_cast<QWidget *>(chevron)}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        row->addWidget(icon);
        row->addLayout(texts, 1);
        row->addWidget(chevron);
        // A copy for the click handler, which runs long after the loop's reference to the item is
        // gone.
        const QString routeName = item.routeName;
        connect(entry, &QPushButton::clicked, this, [this, routeName] {
            if (AppRouter *router = AppRouter::of(this)) router->pushNamed(routeName);
        });
        layout->addWidget(entry);
    }

    auto *legacy = new QPushButton(appText(QStringLiteral("migrationLegacyAccountBind")), list);
    legacy->setObjectName(QStringLiteral("user-security-legacy-link"));
    legacy->setAccessibleName(legacy->text());
    legacy->setProperty("appButton", QStringLiteral("outlined"));
    legacy->setIcon(sharedLineIcon(QStringLiteral("hub"), theme.scheme.primary, 18));
    legacy->setEnabled(!busy);
    connect(legacy, &QPushButton::clicked, this,
            [this] { detachTask(this, _bindLegacyDavOdure(), QStringLiteral("user-security")); });
    layout->addWidget(legacy);

    auto *remove = new QPushButton(t.userSecurityDeleteTitle(), list);
    remove->setObjectName(QStringLiteral("user-security-delete"));
    remove->setAccessibleName(remove->text());
    remove->setProperty("appButton", QStringLiteral("filled"));
    remove->setIcon(sharedLineIcon(QStringLiteral("delete"), theme.scheme.onError, 18));
    // The button brings its own colours, so it also needs its own disabled look: the surface's
    // text colour at 12 percent as background and at 38 percent as text.
    remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; }"
                                         " QPushButton:disabled { background: %3; color: %4; }")
                              .arg(AppColors::css(theme.scheme.error), AppColors::css(theme.scheme.onError),
                                   AppColors::css(AppColors::atAlpha(theme.scheme.onSurface, 0.12)),
                                   AppColors::css(AppColors::atAlpha(theme.scheme.onSurface, 0.38))));
    remove->setEnabled(!busy);
    connect(remove, &QPushButton::clicked, this,
            [this] { detachTask(this, _confirmDeleteAccount(), QStringLiteral("user-security")); });
    layout->addWidget(remove);

    // Stands last on the page, after the delete button. A failed deletion returns without a
    // message of its own, and this label is where the session's message appears.
    if (state.errorMessage && !TextRules::isBlank(*state.errorMessage)) {
        auto *error = securityLabel(*state.errorMessage, "bodyMedium", list, QStringLiteral("user-security-session-error"));
        error->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));
        layout->addWidget(error);
    }
    return list;
}

// The caller passes "email" or "phone"; the provider also goes into the object names, which keeps
// the two cards' widgets apart.
QWidget *UserAccountSecurityPage::_buildBindingCard(const QString &provider, bool busy) {
    const AppTheme &theme = userTheme();
    const bool email = provider == QLatin1String("email");
    // The model comes from the present snapshot, so a card drawn before the first answer shows the
    // unbound state until _loadBindings rebuilds the page.
    const BindingCard model = bindingCard(provider, _bindings);
    QFrame *card = securityCard(_body, QStringLiteral("user-security-card-") + provider);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    column->addWidget(securityLabel(bindingTitle(provider), "titleMedium", card));
    auto *description = securityLabel(appText(email ? QStringLiteral("userSecurityBindEmailDescription")
                                                    : QStringLiteral("userSecurityBindPhoneDescription")),
                                      "bodySmall", card);
    description->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(description);
    if (!model.value.isEmpty()) {
        column->addWidget(securityLabel(model.value, "bodyMedium", card, QStringLiteral("user-security-value-") + provider));
    }
    column->addWidget(securityLabel(model.statusLabel, "bodySmall", card, QStringLiteral("user-security-status-") + provider));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *main = new QPushButton(model.mainLabel, card);
    main->setObjectName(QStringLiteral("user-security-bind-") + provider);
    // Both cards can carry the same button text, so the accessible name adds the method's title to
    // tell them apart.
    main->setAccessibleName(model.mainLabel + QLatin1Char(' ') + bindingTitle(provider));
    main->setProperty("appButton", QStringLiteral("filled"));
    main->setEnabled(!busy);
    connect(main, &QPushButton::clicked, this, [this, email] {
        // The choice is made before the call, so only the dialog that belongs to this card is
        // started.
        detachTask(this, email ? _openBindEmailDialog() : _openBindPhoneDialog(), QStringLiteral("user-security"));
    });
    buttons->addWidget(main);
    if (model.showsResend) {
        auto *resend = new QPushButton(appText(QStringLiteral("userSecurityResendVerifyEmail")), card);
        resend->setObjectName(QStringLiteral("user-security-resend-email"));
        resend->setAccessibleName(resend->text());
        resend->setProperty("appButton", QStringLiteral("outlined"));
        resend->setEnabled(!busy && model.resendEnabled);
        // The handler sends to the address this card displays, taken over when the card was built.
        // A changed binding leads to a new card with a new handler.
        const QString address = model.value;
        connect(resend, &QPushButton::clicked, this,
                [this, address] { detachTask(this, _resendVerifyEmail(address), QStringLiteral("user-security")); });
        buttons->addWidget(resend);
    }
    if (model.showsUnbind) {
        auto *unbind = new QPushButton(appText(QStringLiteral("userSecurityUnbindAction")), card);
        unbind->setObjectName(QStringLiteral("user-security-unbind-") + provider);
        unbind->setAccessibleName(unbind->text() + QLatin1Char(' ') + bindingTitle(provider));
        unbind->setProperty("appButton", QStringLiteral("outlined"));
        // The error colour is used for text and border alone, which keeps the button lighter than
        // the filled one for deleting the account.
        unbind->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(theme.scheme.error.name()));
        unbind->setEnabled(!busy);
        connect(unbind, &QPushButton::clicked, this,
                [this, provider] { detachTask(this, _confirmUnbind(provider), QStringLiteral("user-security")); });
        buttons->addWidget(unbind);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

// Used for binding and for rebinding alike. The dialog reports whether anything was bound; after a
// cancel the snapshot still holds and no request is needed.
UiTask<> UserAccountSecurityPage::_openBindEmailDialog() {
    // Locals, not temporaries, go into a co_await: this compiler mishandles temporaries there.
    const std::shared_ptr<UserSessionNotifier> session = _session;
    const bool bound = co_await showUserSecurityBindEmailDialog(this, session);
    if (bound) _reloadBindings();
}

UiTask<> UserAccountSecurityPage::_openBindPhoneDialog() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    const bool bound = co_await showUserSecurityBindPhoneDialog(this, session);
    if (bound) _reloadBindings();
}

// The address is passed by value: a rebuild during the request deletes the button together with
// its handler, and a reference to the captured text would then dangle.
UiTask<> UserAccountSecurityPage::_resendVerifyEmail(QString email) {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    QString failure;
    // Success has a flag of its own instead of being read from an empty failure text, since an
    // exception may come with no description.
    bool sent = false;
    try {
        co_await session->resendVerifyEmail(email);
        sent = true;
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    AppSnackBar::show(this, sent ? appText(QStringLiteral("userSecurityVerifyEmailSent")) : failure);
}

// The provider is taken by value for the same reason as the address in _resendVerifyEmail. Nothing
// is sent until the dialog has been confirmed.
UiTask<> UserAccountSecurityPage::_confirmUnbind(QString provider) {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    const QString title = bindingTitle(provider);
    const QString body = appText(QStringLiteral("userSecurityUnbindConfirmBody"));
    const QString action = appText(QStringLiteral("userSecurityUnbindAction"));
    const QString key = QStringLiteral("user-security-unbind-confirm");
    const bool confirmed = co_await userConfirmDialog(this, title, body, action, false, key);
    if (!confirmed) co_return;
    std::optional<UserAuthBindingsSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        snapshot = co_await session->unbindProvider(provider);
    } catch (...) {
        // The exception itself is kept, not its text, because unbindErrorText needs its type and
        // code to choose the message.
        failure = std::current_exception();
    }
    if (failure) {
        // A refused unbind leaves the snapshot and the cards as they were.
        AppSnackBar::show(this, unbindErrorText(failure));
        co_return;
    }
    // The answer is the account's bindings now; no second request.
    ++_loadCounter;
    // The counter has been raised first, so a load started before the unbind fails its check in
    // _loadBindings and cannot bring the removed binding back.
    _bindings = snapshot;
    _rebuild();
    AppSnackBar::show(this, appText(QStringLiteral("userSecurityUnbindSuccess")));
}

// Each way of linking ends in one yes or no. Success leads to the migration centre; otherwise the
// session's message is shown, if it has one.
UiTask<> UserAccountSecurityPage::_bindLegacyDavOdure() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    const std::optional<QString> method = co_await LegacyMethodSheet::show(this);
    // Dismissing the sheet ends the action quietly, before a message left in the session from
    // earlier could be shown.
    if (!method) co_return;
    bool linked = false;
    if (*method == QLatin1String("email")) {
        // The dialog receives a function instead of the session and can call it with what was
        // typed. The function holds the shared pointer, not the page, and hands back the session's
        // task for the dialog to await.
        const LegacyCredentialsSubmit submit = [session](QString email, QString password) {
            return session->linkLegacyDavOdure(std::move(email), std::move(password));
        };
        linked = co_await showLegacyDavOdureCredentialsDialog(this, submit);
    } else if (*method == QLatin1String("wechat")) {
        linked = co_await session->linkLegacyDavOdureWithWechat();
    } else if (*method == QLatin1String("qq")) {
        linked = co_await session->linkLegacyDavOdureWithQQ();
    }
    if (linked) {
        if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("legacy-migration-center"));
        co_return;
    }
    // A method that matched none of the branches also arrives here with linked still false. A
    // missing or blank message shows nothing, so no empty notice appears.
    const std::optional<QString> message = session->state().errorMessage;
    if (message && !TextRules::isBlank(*message)) AppSnackBar::show(this, *message);
}

// Waits for a confirmation, then lets the session delete the account. The page closes on success
// and stays open on failure.
UiTask<> UserAccountSecurityPage::_confirmDeleteAccount() {
    const std::shared_ptr<UserSessionNotifier> session = _session;
    if (!session) co_return;
    const AppLocalizations t = securityTexts();
    const QString title = t.userSecurityDeleteTitle();
    const QString body = t.userSecurityDeleteConfirmBody();
    const QString key = QStringLiteral("user-security-delete-confirm");
    // The title doubles as the label of the confirming button, so the user presses the very words
    // the dialog asks about.
    const bool confirmed = co_await userConfirmDialog(this, title, body, title, true, key);
    if (!confirmed) co_return;
    try {
        co_await session->deleteAccount();
    } catch (...) {
        // The session keeps the account and carries the message, shown at the page's foot.
        co_return;
    }
    // The texts are fetched again because the language may have changed while the dialog and the
    // request were open.
    AppSnackBar::show(this, securityTexts().userSecurityDeleteSuccess());
    AppRouter *router = AppRouter::of(this);
    // Leaving comes last, since the message and the router lookup both start from this page. Where
    // there is nothing to go back to, the page stays and shows the state the session is in.
    if (router && router->canPop()) router->pop();
}

} // namespace inkvale
