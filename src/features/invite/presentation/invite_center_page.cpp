/*
 * Shows and drives the invitation page by keeping its state in members and redrawing all cards
 * from them. The load coroutines change that state and call _rebuild, which picks the cards to
 * show and ends by scheduling a first load if one is due. _loadInviteMe is the main path: it reads
 * the account's invite data, may offer to bind a pending code, then starts the follow-up requests
 * for the summary and a missing policy. A generation number shared by these loads and the session
 * listener keeps outdated answers out. The line edit for the inviter's code belongs to the page
 * and is moved between redraws.
 */
#include "features/invite/presentation/invite_center_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/invite/application/pending_personal_invite_binder.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/data/pending_personal_invite_store.h"
#include "features/invite/domain/invite_api_exception.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/presentation/invite_attribution_sheet.h"
#include "features/invite/presentation/invite_code_field.h"
#include "features/invite/presentation/invite_page_parts.h"
#include "features/invite/presentation/invite_reward_sheet.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/domain/credit_format.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Built anew for each call from the current runtime, so a redraw after a language change gets the
// new texts.
AppLocalizations centerTexts() { return AppLocalizations(LocalizationRuntime::current()); }

const AppColorScheme &centerScheme() { return ThemeService::instance()->theme().scheme; }

// The colour is written into the style sheet as a fixed value. A theme change reaches it because
// the page rebuilds its cards on ThemeService::changed.
QLabel *centerErrorLabel(const QString &text, const QString &objectName) {
    QLabel *label = invitePlainLabel(text, "bodySmall", objectName);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(centerScheme().error.name()));
    return label;
}

// Stacks the widgets in list order. They may come without a parent: the layout hands them to the
// column, which then owns them.
QWidget *centerColumn(const QList<QWidget *> &children, int spacing = 12) {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children) layout->addWidget(child);
    return column;
}

// A card of the page, keyed for tests and screen readers.
QWidget *centerCard(const QString &objectName, const QString &title, const QList<QWidget *> &children) {
    auto *card = new SharedFeatureSectionCard(title, nullptr, children);
    card->setObjectName(objectName);
    return card;
}

// A short value for the right end of a row. Wrapping is turned off so that a count or an amount
// stays on one line.
QLabel *centerTrailing(const QString &text, bool bold, const QString &objectName) {
    QLabel *label = invitePlainLabel(text, nullptr, objectName);
    label->setWordWrap(false);
    if (bold) {
        QFont font = label->font();
        font.setWeight(QFont::Bold);
        label->setFont(font);
    }
    return label;
}


// Binds the pending code's inviter and settles the pending code: kept unless bound or finally
// refused. One run, which ends also when the page closed meanwhile.
QCoro::Task<std::optional<InviteMeData>> bindPendingInviter(std::shared_ptr<InviteRepository> repository, QString token,
                                                            QString pending) {
    // C++ forbids co_await inside a catch handler, so the handler just stores the exception and
    // the decision about the pending code is made after it.
    std::exception_ptr failure;
    try {
        InviteMeData bound = co_await repository->setInviter(token, pending, QStringLiteral("deep_link"));
        co_await PendingPersonalInviteStore::clearIfMatches(pending);
        co_return bound;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refusal no later attempt can change drops the code; anything else keeps it.
    if (isFinalInviterRefusal(failure)) co_await PendingPersonalInviteStore::clearIfMatches(pending);
    co_return std::nullopt;
}
} // namespace

// The scaffold and the line edit have to exist before the loads at the end start, because those
// call _rebuild, which uses both without a null check.
InviteCenterPage::InviteCenterPage(std::shared_ptr<InviteRepository> repository,
                                   std::shared_ptr<InviteSession> session,
                                   std::shared_ptr<PendingPersonalInviteBinder> binder, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _session(std::move(session)), _binder(std::move(binder)) {
    setObjectName(QStringLiteral("invite-center-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    auto *refresh = _scaffold->addAction(QStringLiteral("invite-center-refresh"), QStringLiteral("restart"),
                                         [this] { detachTask(this, _loadInviteMe(), QStringLiteral("invite")); });
    _refresh = refresh;

    // The field's text outlives every redraw of the cards, as long as the page.
    _inviterEdit = new QLineEdit(this);
    // The edit is a child of the page but in no layout yet. Unless hidden, it would appear at the
    // page's corner together with the page.
    _inviterEdit->hide();

    _session->addListener(this, [this] { _onSessionChanged(); });
    if (_binder) {
        connect(_binder.get(), &PendingPersonalInviteBinder::bindingFinished, this, [this] {
            // The signal matters here just when a load found the binder busy and left this flag.
            // Otherwise the page has nothing to catch up on.
            if (!_reloadAfterBinder) return;
            _reloadAfterBinder = false;
            detachTask(this, _loadInviteMe(), QStringLiteral("invite"));
        });
    }
    connectRetranslate(this, [this, refresh] {
        _scaffold->setTitle(centerTexts().inviteCenterTitle());
        SharedFeatureScaffold::setActionLabel(refresh, appText(QStringLiteral("retry")));
        _rebuild();
    });
    // Cards take some colours at build time, so a theme change needs new cards.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _rebuild(); });

    // The reward policy is requested without a token, so it loads for signed-out visitors too; the
    // account's own data waits for a sign-in.
    detachTask(this, _loadPolicy(), QStringLiteral("invite"));
    if (_session->isAuthenticated()) detachTask(this, _loadInviteMe(), QStringLiteral("invite"));
}

// Disabled wins over the link: a disabled code with a URL still reads as disabled. A URL of blanks
// alone counts as no link.
QString InviteCenterPage::_statusDescription(const InviteMeData &data) {
    const AppLocalizations t = centerTexts();
    if (data.status == InviteCodeStatus::disabled) return t.inviteStatusDisabled();
    if (data.inviteUrl && !TextRules::isBlank(*data.inviteUrl)) return t.inviteStatusActiveWithLink();
    return t.inviteStatusActiveNoLink();
}

// Server codes are tried in list order and the first match decides. The fallback cuts 11
// characters, the length of "Exception: ", so "Exception: timeout" becomes "timeout".
QString InviteCenterPage::_bindErrorText(std::exception_ptr error) {
    const AppLocalizations t = centerTexts();
    const QList<std::pair<const char *, QString>> known = {
        {"inviter_already_set", t.inviterAlreadySet()}, {"inviter_not_found", t.inviterNotFound()},
        {"cannot_invite_self", t.inviterCannotSelf()},  {"inviter_has_no_code", t.inviterNoCode()},
        {"inviter_circular", t.inviterCircular()},
    };
    for (const auto &[code, text] : known) {
        if (inviteFailureHasCode(error, QLatin1String(code))) return text;
    }
    QString text = describeException(error);
    const qsizetype prefix = text.indexOf(QLatin1String("Exception: "));
    if (prefix >= 0) text.remove(prefix, 11);
    return text;
}

// Signing in clears nothing here; the rebuild at the end sees an account without data and
// schedules its load. The reward policy survives a sign-out, since it is not tied to an account
// and the signed-out page shows it as well.
void InviteCenterPage::_onSessionChanged() {
    if (!_session->isAuthenticated()) {
        // What was shown belonged to the account that left; a load still running for it
        // stores nothing.
        _loadGeneration.invalidate();
        _inviteMe.reset();
        _summary.reset();
        _inviter.reset();
        _loadError.reset();
        // The load that was cut off returns at its generation check without touching this flag, so
        // it has to be cleared here. Left true, it would block the automatic load after the next
        // sign-in.
        _loading = false;
        _rewardsPending = false;
    }
    _rebuild();
}

// Starts the first load for a signed-in account that has no data yet. It runs after each _rebuild,
// so the conditions also prevent a loop: without the _loadError test, a failed load would rebuild,
// load, fail and rebuild again. After a failure, a new try comes from the retry or refresh button.
void InviteCenterPage::_scheduleAutoLoad() {
    const QString token = _session->accessToken().value_or(QString());
    if (!_session->isAuthenticated() || token.isEmpty() || _inviteMe || _loading || _loadError || _autoLoadScheduled ||
        _reloadAfterBinder) {
        return;
    }
    // Several rebuilds in a row share one timer.
    _autoLoadScheduled = true;
    // The load itself calls _rebuild, so it starts from the event loop and not from inside the
    // rebuild that is still running. State may change before the timer fires, which is why the
    // conditions are tested again.
    QTimer::singleShot(0, this, [this] {
        _autoLoadScheduled = false;
        if (_session->isAuthenticated() && !_inviteMe && !_loading && !_loadError && !_reloadAfterBinder) {
            detachTask(this, _loadInviteMe(), QStringLiteral("invite"));
        }
    });
}

// Reads the account's invite data and settles a pending code before storing the result. While it
// runs, _loading keeps the refresh button disabled and, on a first load, shows the spinner.
UiTask<> InviteCenterPage::_loadInviteMe() {
    // The coroutine holds its own reference, so the repository outlives the awaits whatever
    // happens to the page's member.
    const std::shared_ptr<InviteRepository> repository = _repository;
    const QString token = _session->accessToken().value_or(QString());
    // Without a token there is nothing to ask for. The account data and the error are dropped, and
    // no request is sent.
    if (token.isEmpty()) {
        _inviteMe.reset();
        _loadError.reset();
        _loading = false;
        _rebuild();
        co_return;
    }
    // Taking a new number outdates loads that are still running. If one load holds 4 and another
    // then takes 5, the answer for 4 fails the check below and leaves data, error and _loading to
    // the load with 5.
    const quint64 generation = _loadGeneration.next();
    _loading = true;
    _loadError.reset();
    _rebuild();

    std::optional<InviteMeData> loaded;
    bool failed = false;
    std::exception_ptr failure;
    try {
        InviteMeData me = co_await repository->fetchInviteMe(token);
        // Asked after the fetch, because the binder may have started while the request was
        // running. The data just read is still stored and shown in the meantime.
        if (_binder && _binder->isBinding()) {
            // One sheet, one binding: the binder has the pending code; this page looks again
            // when it has finished.
            _reloadAfterBinder = true;
        } else {
            std::optional<InviteMeData> bound = co_await _bindPendingInvite(token, me);
            if (bound) {
                // A binding's answer may leave the code out; the one just read stays then.
                if (bound->code.isEmpty()) bound->code = me.code;
                me = *bound;
            }
        }
        // Set as the last step of the try block, so an exception in the fetch or in the binding
        // leaves it empty and sets failed instead.
        loaded = me;
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    // Must come before any member is written: the sheet may have stayed open for long, and the
    // account may have changed by then.
    if (!_loadGeneration.isCurrent(generation)) co_return;
    if (loaded) {
        _inviteMe = loaded;
        // Kept apart from _inviteMe because _bindInviter can set the inviter later without a new
        // load.
        _inviter = loaded->inviter;
        // Detached, so the cards appear without waiting for these two answers; each redraws the
        // page when it has something to add.
        detachTask(this, _loadPolicyFallback(token), QStringLiteral("invite"));
        detachTask(this, _loadSummary(token), QStringLiteral("invite"));
    }
    if (failed) {
        // A message the error codes supply for this failure is preferred over the general one.
        // With older data on the page, _rebuild keeps showing the cards, and the snack bar is
        // where the error becomes visible.
        _loadError = ServerErrorCodes::reachMessage(failure).value_or(centerTexts().inviteLoadError());
        // What was shown stays; the author is told why it is not new.
        if (_inviteMe) AppSnackBar::show(this, *_loadError);
    }
    _loading = false;
    _rebuild();
}

// Returns data just when a binding went through; the caller keeps what it read in the other cases.
// The load awaits this, so it is not finished while the sheet is open.
UiTask<std::optional<InviteMeData>> InviteCenterPage::_bindPendingInvite(QString token, InviteMeData me) {
    const std::shared_ptr<InviteRepository> repository = _repository;
    const std::optional<QString> pending = co_await PendingPersonalInviteStore::read();
    if (!pending) co_return std::nullopt;
    // An account that already has an inviter is not asked; the code is dropped so that later loads
    // do not come back to it.
    if (me.inviter) {
        co_await PendingPersonalInviteStore::clearIfMatches(*pending);
        co_return std::nullopt;
    }
    // A link alone never binds: the author says yes first, as on the entry page.
    const InviteAttributionCandidate candidate{*pending, InviteAttributionSource::fingerprint};
    const std::optional<bool> answer = co_await showInviteAttributionSheet(candidate, this);
    // An empty optional also differs from true, so dismissing the sheet drops the code just as
    // Skip does. After that it is not offered again by the next load.
    if (answer != true) {
        co_await PendingPersonalInviteStore::clearIfMatches(*pending);
        co_return std::nullopt;
    }
    // Left to a free function that takes everything by value and touches no member, so the binding
    // and the clean-up of the stored code do not depend on the page.
    co_return co_await bindPendingInviter(repository, token, *pending);
}

// The page's constructor and the retry button of the rule card both come here.
UiTask<> InviteCenterPage::_loadPolicy() {
    const std::shared_ptr<InviteRepository> repository = _repository;
    _loadingPolicy = true;
    _policyFailed = false;
    _rebuild();
    std::optional<InviteRewardPolicy> policy;
    try {
        policy = co_await repository->fetchRewardPolicy();
    } catch (...) {
    }
    // A failed request does not erase a policy already held. The rule card tests for a missing
    // policy before it shows the error, so older rules stay visible.
    if (policy) {
        _policy = policy;
    } else {
        _policyFailed = true;
    }
    _loadingPolicy = false;
    _rebuild();
}

// A second source for the rules: the reward progress answer carries the policy too. A failure is
// ignored, since the rule card has its own error and retry.
UiTask<> InviteCenterPage::_loadPolicyFallback(QString token) {
    if (token.isEmpty()) co_return;
    const std::shared_ptr<InviteRepository> repository = _repository;
    std::optional<InviteRewardProgressData> progress;
    try {
        progress = co_await repository->fetchRewardProgress(token);
    } catch (...) {
    }
    // Only a policy still missing is filled.
    if (!progress || _policy) co_return;
    // _policyFailed may still be true from the direct request. That does no harm, because the rule
    // card looks at the flag just while no policy is held.
    _policy = progress->rewardPolicy;
    _rebuild();
}

UiTask<> InviteCenterPage::_loadSummary(QString token) {
    if (token.isEmpty()) co_return;
    const std::shared_ptr<InviteRepository> repository = _repository;
    // Reads the number without raising it. This request belongs to the load that started it, and
    // taking a new number would outdate that load.
    const quint64 generation = _loadGeneration.current();
    const std::optional<InviteRewardSummary> summary = co_await repository->fetchRewardSummary(token);
    // An empty answer leaves the summary as it was; with none held, _rebuild leaves its card out.
    if (!summary || !_loadGeneration.isCurrent(generation)) co_return;
    _summary = summary;
    _rebuild();
}

// Binds the inviter typed into the backfill card. The button and the field's submit both start it,
// and _binding admits one run at a time.
UiTask<> InviteCenterPage::_bindInviter() {
    const std::shared_ptr<InviteRepository> repository = _repository;
    const QString text = TextRules::trim(_inviterEdit->text());
    // Blank input is answered with the "not found" text and no request is sent. For example, three
    // spaces trim to an empty string.
    if (text.isEmpty()) {
        _bindError = centerTexts().inviterNotFound();
        _rebuild();
        co_return;
    }
    const QString token = _session->accessToken().value_or(QString());
    if (token.isEmpty() || _binding) co_return;
    _binding = true;
    _bindError.reset();
    _rebuild();

    std::optional<InviteMeData> answer;
    std::exception_ptr failure;
    try {
        // As typed: trimmed, not upper-cased, and with no source.
        answer = co_await repository->setInviter(token, text, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the outcome is looked at, so the rebuild on either path enables the field and
    // the button again.
    _binding = false;
    if (!answer) {
        // The text stays in the field, so the author can correct it and try again.
        _bindError = _bindErrorText(failure);
        _rebuild();
        co_return;
    }
    // Once this holds a value, the next rebuild shows the inviter card in place of the backfill
    // card. The pending flag gives that card's button its warning icon.
    _inviter = answer->inviter;
    _rewardsPending = answer->rewardSettlementStatus == QLatin1String("pending");
    _bindError.reset();
    _inviterEdit->clear();
    _rebuild();
    AppSnackBar::show(this, _rewardsPending ? centerTexts().inviteCenterBoundRewardsPending()
                                            : centerTexts().inviteBackfillSuccess());
}

// Asks the server to settle outstanding rewards and reports the outcome in a snack bar.
// _retryingRewards keeps a second click from starting another request.
UiTask<> InviteCenterPage::_retryRewardSettlement() {
    const std::shared_ptr<InviteRepository> repository = _repository;
    const QString token = _session->accessToken().value_or(QString());
    if (token.isEmpty() || _retryingRewards) co_return;
    _retryingRewards = true;
    _rebuild();
    std::optional<QString> status;
    try {
        status = co_await repository->retryInviteRewardSettlement(token);
    } catch (...) {
    }
    QString message;
    // A failed request and an empty status end up here alike. _rewardsPending is left alone, since
    // nothing new is known about the rewards.
    if (!status) {
        message = centerTexts().inviteCenterSettlementUnavailable();
    } else {
        // "pending" keeps the warning icon and says so; "settled" clears it and reports the
        // rewards as settled.
        _rewardsPending = *status == QLatin1String("pending");
        message = *status == QLatin1String("settled")
                      ? centerTexts().inviteCenterRewardsSettled()
                      : centerTexts().inviteCenterRewardsPending();
    }
    _retryingRewards = false;
    _rebuild();
    AppSnackBar::show(this, message);
}

void InviteCenterPage::_push(const QString &route, const QHash<QString, QString> &parameters,
                             const QList<std::pair<QString, QString>> &query) {
    // Without a router the call does nothing.
    if (AppRouter *router = AppRouter::of(this)) router->pushNamed(route, parameters, query);
}

// Throws the cards away and builds new ones from the current members, so a change of state needs
// no update of single widgets. It may run while the author is typing, which is why the line edit
// and its focus are carried over.
void InviteCenterPage::_rebuild() {
    const bool signedIn = _session->isAuthenticated();
    if (_refresh) {
        _refresh->setVisible(signedIn);
        _refresh->setEnabled(!_loading);
    }
    // Has to be read first, because hiding the edit takes the focus away.
    const bool editFocused = _inviterEdit->hasFocus();
    // The field's text holder leaves the old cards before they go.
    _inviterEdit->hide();
    _inviterEdit->setParent(this);
    // Stays null unless _buildBackfillCard runs below, so afterwards it tells whether this rebuild
    // has placed the field.
    _inviterField.clear();

    QList<QWidget *> cards;
    // The order matters: data already held wins over a running or failed load, so a refresh keeps
    // the cards on screen. Signed in with no data, no load and no error, the page is empty until
    // the scheduled load begins.
    if (!signedIn) {
        cards << _buildRuleCard() << _buildSignInCard();
    } else if (!_inviteMe && _loading) {
        auto *spinner = new SharedProgressRing(32);
        spinner->setObjectName(QStringLiteral("invite-center-spinner"));
        auto *holder = new QWidget;
        auto *centred = new QVBoxLayout(holder);
        centred->setContentsMargins(0, 48, 0, 48);
        centred->addWidget(spinner, 0, Qt::AlignHCenter);
        cards << holder;
    } else if (!_inviteMe && _loadError) {
        cards << _buildLoadErrorCard();
    } else if (_inviteMe) {
        cards << _buildRuleCard() << _buildInviteCard();
        if (_summary) cards << _buildSummaryCard();
        // The two cards exclude each other: the field to name an inviter is offered just while
        // none is known.
        cards << (_inviter ? _buildInviterCard() : _buildBackfillCard());
        cards << _buildRelationsCard();
    }
    _scaffold->setContent(centerColumn(cards, 16));
    // Typing can go on after a redraw if the field was placed again. A disabled field, as during a
    // binding, does not get the focus back.
    if (editFocused && _inviterField && _inviterEdit->isEnabled()) _inviterEdit->setFocus(Qt::OtherFocusReason);
    _scheduleAutoLoad();
}

// The subtitle is shown in all states. A policy already held is preferred to the spinner and the
// error, so a reload does not hide the rules.
QWidget *InviteCenterPage::_buildRuleCard() {
    const AppLocalizations t = centerTexts();
    QList<QWidget *> children;
    children << invitePlainLabel(t.inviteRewardRuleSubtitle(), "bodySmall", QStringLiteral("invite-rule-subtitle"));
    if (_loadingPolicy && !_policy) {
        auto *spinner = new SharedProgressRing(24);
        spinner->setObjectName(QStringLiteral("invite-rule-spinner"));
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 8, 0, 8);
        row->addWidget(spinner, 0, Qt::AlignHCenter);
        children << holder;
    } else if (_policyFailed && !_policy) {
        children << centerErrorLabel(t.inviteRewardPolicyLoadError(), QStringLiteral("invite-rule-error"));
        auto *retry = inviteButton(t.inviteRetry(), QStringLiteral("text"), QStringLiteral("invite-rule-retry"));
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadPolicy(), QStringLiteral("invite")); });
        children << inviteLeading(retry);
    } else if (_policy && !_policy->enabled) {
        children << invitePlainLabel(t.inviteRewardDisabled(), "bodySmall", QStringLiteral("invite-rule-disabled"));
    } else if (_policy && !_policy->hasAnyReward()) {
        children << invitePlainLabel(t.inviteRewardEmpty(), "bodySmall", QStringLiteral("invite-rule-empty"));
    } else if (_policy) {
        QList<QWidget *> rows;
        // The rows come from the reward sheet's own builders, so both places present a rule alike.
        // The cap row may be null and is then left out.
        for (const auto &[key, rule] : _policy->events) rows << InviteRewardSheetContent::_buildRuleRows(key, rule);
        if (QWidget *cap = InviteRewardSheetContent::_buildCapRow(*_policy)) rows << cap;
        children << centerColumn(rows, 0);
        children << invitePlainLabel(t.inviteRewardNotice(), "bodySmall", QStringLiteral("invite-reward-notice"));
    }
    return centerCard(QStringLiteral("invite-rule-card"), t.inviteRewardRuleTitle(), children);
}

// Needs _inviteMe, which _rebuild checks before calling.
QWidget *InviteCenterPage::_buildInviteCard() {
    const AppLocalizations t = centerTexts();
    const InviteMeData &me = *_inviteMe;
    const bool active = me.status == InviteCodeStatus::active;
    auto *status = new SharedFeatureActionTile(inviteLineIcon(active ? QStringLiteral("verified") : QStringLiteral("pause")),
                                               t.inviteStatusLabel(), _statusDescription(me), nullptr, {});
    status->setObjectName(QStringLiteral("invite-status-row"));
    status->setProperty("statusIcon", active ? QStringLiteral("verified") : QStringLiteral("pause"));
    // A code that is not active stays readable, with the disabled notice on a second line, but
    // cannot be shared. The accessible name below carries the code without that notice.
    const QString codeText = active ? me.code : me.code + QLatin1Char('\n') + t.inviteCodeDisabled();
    auto *code = new SharedFeatureActionTile(inviteLineIcon(QStringLiteral("qrCode")), t.inviteMyCode(), codeText,
                                             centerTrailing(t.inviteInvitedCount(me.invitedCount), false,
                                                            QStringLiteral("invite-invited-count")),
                                             {});
    code->setObjectName(QStringLiteral("invite-code-row"));
    code->setAccessibleName(t.inviteMyCode() + QLatin1Char(' ') + me.code);
    auto *share = inviteButton(t.settingsShareWithFriends(), QStringLiteral("filled"),
                               QStringLiteral("invite-share-button"), QStringLiteral("share"));
    share->setEnabled(active);
    connect(share, &QPushButton::clicked, this, [this] { _push(QStringLiteral("invite-share")); });
    return centerCard(QStringLiteral("invite-code-card"), t.inviteCenterTitle(),
                      {invitePlainLabel(t.inviteCenterSubtitle(), "bodySmall"), status, code, share});
}

QWidget *InviteCenterPage::_buildSummaryCard() {
    const AppLocalizations t = centerTexts();
    const InviteRewardSummary &summary = *_summary;
    auto *earned = new SharedFeatureActionTile(
        inviteLineIcon(QStringLiteral("savings")), t.invitePartnerEarned(), t.walletCurrencyName(),
        centerTrailing(formatCredits(summary.earnedCredits), true, QStringLiteral("invite-summary-earned")), {});
    // With 3 invited people pending, the row's second line is the pending text followed by 3; with
    // 0 it is the currency name.
    const QString pending = summary.pendingInvitedCount > 0
                                ? t.invitePartnerPending() + QString::number(summary.pendingInvitedCount)
                                : t.walletCurrencyName();
    auto *effective = new SharedFeatureActionTile(
        inviteLineIcon(QStringLiteral("howToReg")), t.invitePartnerEffectiveInvited(), pending,
        centerTrailing(QString::number(summary.effectiveInvitedCount), true, QStringLiteral("invite-summary-effective")),
        {});
    effective->setObjectName(QStringLiteral("invite-summary-effective-row"));
    return centerCard(QStringLiteral("invite-summary-card"), t.invitePartnerTitle(), {earned, effective});
}

QWidget *InviteCenterPage::_buildBackfillCard() {
    const AppLocalizations t = centerTexts();
    InviteCodeField::Options options;
    options.labelText = t.userInviteCodeLabel();
    options.hintText = t.inviteBackfillHint();
    options.errorText = _bindError;
    options.enabled = !_binding;
    // Removes the error in place. A _rebuild here would move the edit to another parent in the
    // middle of a keystroke.
    options.onChanged = [this](const QString &) {
        if (!_bindError) return;
        _bindError.reset();
        if (_inviterField) _inviterField->setErrorText(std::nullopt);
    };
    options.onSubmitted = [this](const QString &) {
        if (!_binding) detachTask(this, _bindInviter(), QStringLiteral("invite"));
    };
    // Wraps the page's own line edit, so text typed before the redraw is still there. _rebuild hid
    // the edit explicitly, and a new parent does not undo that, hence the show().
    auto *field = new InviteCodeField(_inviterEdit, options);
    _inviterEdit->show();
    _inviterField = field;

    auto *bind = inviteButton(t.inviteBackfillAction(), QStringLiteral("filled"), QStringLiteral("invite-backfill-action"));
    bind->setEnabled(!_binding);
    connect(bind, &QPushButton::clicked, this, [this] { detachTask(this, _bindInviter(), QStringLiteral("invite")); });
    QWidget *action = bind;
    if (_binding) {
        // The button holds a small spinner while the binding runs.
        auto *inside = new QHBoxLayout(bind);
        inside->setContentsMargins(12, 0, 12, 0);
        auto *spinner = new SharedProgressRing(16, centerScheme().onSurface, bind);
        spinner->setObjectName(QStringLiteral("invite-backfill-spinner"));
        inside->addWidget(spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
        inside->addStretch(1);
        action = bind;
    }
    return centerCard(QStringLiteral("invite-backfill-card"), t.inviteBackfillTitle(),
                      {invitePlainLabel(t.inviteBackfillSubtitle(), "bodySmall"), field, action});
}

// Needs _inviter, which _rebuild checks. It works on a copy, and the click handler keeps its own
// copy of the user id.
QWidget *InviteCenterPage::_buildInviterCard() {
    const InviterInfo inviter = *_inviter;
    const QString name = inviter.displayName();
    // A missing or blank URL becomes nullopt, so the avatar gets no address and has the
    // placeholder made from the name.
    const QString avatarUrl = TextRules::trim(inviter.avatarUrl.value_or(QString()));
    auto *placeholder = new UserAvatarCircle(name, 20, sharedLineIcon(QStringLiteral("personOutline"),
                                                                      centerScheme().onPrimaryContainer, 22));
    auto *avatar = new UserAvatar(avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(avatarUrl), 20, placeholder);
    auto *chevron = new QLabel;
    chevron->setFixedSize(20, 20);
    sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return centerScheme().onSurfaceVariant; }, 20);
    const QString userId = inviter.userId;
    // The name comes from the server: a very long one is cut to two lines at most.
    QString title = name;
    // Lengths are UTF-16 units. A name of 100 units keeps 79 and gains the ellipsis, 80 in all;
    // one of exactly 80 stays whole. If the unit at index 78 opens a surrogate pair, 78 are kept,
    // so the pair is not cut in half.
    if (title.size() > 80) {
        const qsizetype keep = title.at(78).isHighSurrogate() ? 78 : 79;
        title = title.left(keep) + QChar(0x2026);
    }
    auto *row = new SharedFeatureActionTile(avatar, title, QString(), chevron, [this, userId] {
        _push(QStringLiteral("community-author-profile"), {{QStringLiteral("authorId"), userId}},
              {{QStringLiteral("returnTo"), QStringLiteral("/invite")}});
    });
    row->setObjectName(QStringLiteral("invite-inviter-row"));
    // Screen readers get the full name even when the title is cut; the tooltip is set just in that
    // case.
    row->setAccessibleName(name);
    row->setToolTip(title == name ? QString() : name);

    auto *check = inviteButton(centerTexts().inviteCenterCheckRewards(), QStringLiteral("text"),
                               QStringLiteral("invite-check-rewards"));
    QString icon = QStringLiteral("restart");
    if (_retryingRewards) {
        check->setEnabled(false);
        auto *inside = new QHBoxLayout(check);
        inside->setContentsMargins(10, 0, 10, 0);
        auto *spinner = new SharedProgressRing(14, centerScheme().primary, check);
        spinner->setObjectName(QStringLiteral("invite-check-rewards-spinner"));
        inside->addWidget(spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
        inside->addStretch(1);
        icon = QString();
        // Makes room for the spinner: a margin of 10 and a ring of 14 take 24, which leaves 8
        // before the text. The icon name is emptied above so that no icon is bound as well.
        check->setStyleSheet(QStringLiteral("QPushButton { padding-left: 32px; }"));
    } else if (_rewardsPending) {
        icon = QStringLiteral("warning");
    }
    check->setProperty("stateIcon", _retryingRewards ? QStringLiteral("spinner") : icon);
    if (!icon.isEmpty()) sharedBindLineIcon(check, icon, [] { return centerScheme().primary; }, 18);
    connect(check, &QPushButton::clicked, this, [this] { detachTask(this, _retryRewardSettlement(), QStringLiteral("invite")); });
    auto *end = new QWidget;
    auto *line = new QHBoxLayout(end);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    line->addWidget(check);
    return centerCard(QStringLiteral("invite-inviter-card"), centerTexts().inviteCenterMyInviter(), {row, end});
}

// Reads the count from _inviteMe, so it belongs to the branch of _rebuild where that is set.
QWidget *InviteCenterPage::_buildRelationsCard() {
    const AppLocalizations t = centerTexts();
    auto *chevron = new QLabel;
    chevron->setFixedSize(20, 20);
    sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return centerScheme().onSurfaceVariant; }, 20);
    auto *row = new SharedFeatureActionTile(inviteLineIcon(QStringLiteral("people")), t.inviteOpenRelations(),
                                            t.inviteInvitedCount(_inviteMe->invitedCount), chevron,
                                            [this] { _push(QStringLiteral("invite-relations")); });
    row->setObjectName(QStringLiteral("invite-relations-row"));
    return centerCard(QStringLiteral("invite-relations-card"), t.inviteOpenRelations(), {row});
}

QWidget *InviteCenterPage::_buildSignInCard() {
    const AppLocalizations t = centerTexts();
    auto *signIn = inviteButton(t.userGoToLogin(), QStringLiteral("filled"), QStringLiteral("invite-center-sign-in"),
                                QStringLiteral("login"));
    // The from parameter names this page's path for the login route.
    connect(signIn, &QPushButton::clicked, this,
            [this] { _push(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), QStringLiteral("/invite")}}); });
    return centerCard(QStringLiteral("invite-sign-in-card"), t.inviteCenterTitle(),
                      {invitePlainLabel(t.inviteCenterSubtitle(), "bodySmall"), signIn});
}

// Stands alone on the page when the first load failed. Its retry starts a load that clears the
// error, so the spinner takes this card's place.
QWidget *InviteCenterPage::_buildLoadErrorCard() {
    const AppLocalizations t = centerTexts();
    auto *retry = inviteButton(t.inviteRetry(), QStringLiteral("filled"), QStringLiteral("invite-center-retry"),
                               QStringLiteral("restart"));
    connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadInviteMe(), QStringLiteral("invite")); });
    return centerCard(QStringLiteral("invite-load-error-card"), t.inviteCenterTitle(),
                      {centerErrorLabel(_loadError.value_or(QString()), QStringLiteral("invite-center-error")),
                       inviteLeading(retry)});
}

} // namespace inkvale
