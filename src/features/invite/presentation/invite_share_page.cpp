/*
 * Presents an invite or share link as a QR card, with ways to copy and share it, for signed-in
 * authors and for guests. _loadData() fetches the author's own invite data first and then, in
 * community mode, the community's share code; each step stores its outcome in members and calls
 * _rebuild(), which builds the whole content again from them. Links and poster details pass
 * through _shareContext(), so they agree on target and avatar. A generation number guards the
 * members against answers that arrive after a sign-out or a newer load. A small wrapper page
 * reuses all this for a given path and title.
 */
#include "features/invite/presentation/invite_share_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/invite/data/invite_repository.h"
#include "features/invite/domain/invite_api_exception.h"
#include "features/invite/domain/invite_session.h"
#include "features/invite/presentation/invite_page_parts.h"
#include "features/invite/presentation/invite_qr_card.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_text.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace inkvale {

namespace {

AppLocalizations shareTexts() { return AppLocalizations(LocalizationRuntime::current()); }

// Missing, empty and blank text all come out as an empty string, so callers need only isEmpty() to
// tell whether something was given.
QString trimmed(const std::optional<QString> &text) { return TextRules::trim(text.value_or(QString())); }

// The column has no parent when it is returned. Adding the children to its layout makes it their
// owner, so the caller has just this one widget to place.
QWidget *shareColumn(const QList<QWidget *> &children) {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget *child : children) layout->addWidget(child);
    return column;
}

QWidget *shareSpinner(const QString &objectName) {
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 24, 0, 24);
    auto *spinner = new SharedProgressRing(28);
    spinner->setObjectName(objectName);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    return holder;
}

QLabel *shareErrorLabel(const QString &text, const QString &objectName) {
    QLabel *label = invitePlainLabel(text, "bodyMedium", objectName);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeService::instance()->theme().scheme.error.name()));
    return label;
}

QString qrSectionTitle() { return shareTexts().inviteShareQrSection(); }
QString posterFailure() { return shareTexts().invitePosterQrFailed(); }

} // namespace

InviteSharePage::InviteSharePage(InviteSharePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("invite-share-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    // Logged once at construction, not while building the content, which happens many times in the
    // life of the page.
    if (isUnsupported()) {
        AppDiagnostics::log(QStringLiteral("[invite] unsupported share path: ") + _targetPath());
    }
    // Signing out invalidates the generation first, so an answer still under way for the former
    // author cannot fill the page again. Signing in needs no load here: the rebuild sees that
    // nothing is loaded and schedules one.
    _inputs.session->addListener(this, [this] {
        if (!_inputs.session->isAuthenticated()) {
            _generation.invalidate();
            _inviteMe.reset();
            _communityShareCode.reset();
            _shareCodeError.reset();
            _error.reset();
            // The load that was cut off returns at its generation check without clearing this
            // flag. Left true, it would keep _scheduleAutoLoad() from loading after the next
            // sign-in.
            _loading = false;
        }
        _rebuild();
    });
    connectRetranslate(this, [this] {
        _scaffold->setTitle(shareTexts().inviteShareTitle());
        _rebuild();
    });
    if (_inputs.session->isAuthenticated()) detachTask(this, _loadData(), QStringLiteral("invite"));
}

// An id made only of spaces does not count as a community.
bool InviteSharePage::_isCommunityMode() const { return !trimmed(_inputs.communityId).isEmpty(); }

// An explicit target from the share context wins over the community id. The id is percent-encoded,
// slashes included, so that it stays one path segment: "a b/c" gives "/community/a%20b%2Fc". An
// empty result means that no target was given.
QString InviteSharePage::_targetPath() const {
    const QString target = _inputs.shareContext ? trimmed(_inputs.shareContext->targetPath) : QString();
    if (!target.isEmpty()) return target;
    const QString community = trimmed(_inputs.communityId);
    if (!community.isEmpty()) return QStringLiteral("/community/") + QString::fromUtf8(QUrl::toPercentEncoding(community));
    return {};
}

// The code may be empty, as it is for a guest's link. Title and subtitle come only from the given
// context, while a missing avatar falls back to the one in the session.
ShareContext InviteSharePage::_shareContext(const QString &code) const {
    ShareContext context;
    const QString target = _targetPath();
    if (!target.isEmpty()) context.targetPath = target;
    context.inviteCode = code;
    if (_inputs.shareContext) {
        context.title = _inputs.shareContext->title;
        context.subtitle = _inputs.shareContext->subtitle;
        context.posterAvatarUrl = _inputs.shareContext->posterAvatarUrl;
    }
    if (!context.posterAvatarUrl) context.posterAvatarUrl = _inputs.session->posterAvatarUrl();
    return context;
}

// A context that cannot form a public address raises ArgumentError, which becomes an empty result
// here so that callers can choose another display. Other exceptions pass through.
std::optional<QString> InviteSharePage::_publicLink(const QString &code) const {
    try {
        return _shareContext(code).publicUrl();
    } catch (const ArgumentError &) {
        return std::nullopt;
    }
}

// The source order is the same as in _displayedCode() and has to stay so, or the card would show
// one code and link to another. In community mode only the community's code counts: until it is
// loaded the link is empty, and neither the route's code nor the author's own takes its place.
// Otherwise a route code wins over the author's own.
QString InviteSharePage::_effectiveLink() const {
    if (_isCommunityMode()) return _communityShareCode ? _publicLink(_communityShareCode->code).value_or(QString()) : QString();
    const QString routeCode = trimmed(_inputs.communityInviteCode);
    if (!routeCode.isEmpty()) return _publicLink(routeCode).value_or(QString());
    return _inviteMe ? _publicLink(_inviteMe->code).value_or(QString()) : QString();
}

// Two refusals the reader can understand get their own message: not being a member, and sharing
// switched off for the community. Everything else, network failures included, gets the general
// load error.
QString InviteSharePage::_mapShareCodeError(std::exception_ptr error) {
    if (inviteFailureHasCode(error, QStringLiteral("not_a_member"))) {
        return shareTexts().inviteShareNotMember();
    }
    if (inviteFailureHasCode(error, QStringLiteral("share_code_disabled"))) {
        return shareTexts().inviteShareCommunityDisabled();
    }
    return shareTexts().inviteLoadError();
}

// The name is tested as it is, so the caller trims it first; a blank name would otherwise be
// printed in place of the code.
QString InviteSharePage::_posterInviterLabel(const QString &name, const QString &code) {
    if (!name.isEmpty()) return shareTexts().invitePosterInviter(name);
    return shareTexts().invitePosterInviterCode(code);
}

QString InviteSharePage::_displayedCode() const {
    if (_isCommunityMode()) return _communityShareCode ? _communityShareCode->code : QString();
    const QString routeCode = trimmed(_inputs.communityInviteCode);
    if (!routeCode.isEmpty()) return routeCode;
    return _inviteMe ? _inviteMe->code : QString();
}

// The name that came with the share code is preferred to the one from the route, and a general
// text stands in when both are blank, so the poster title never has a gap.
QString InviteSharePage::_posterCommunityName() const {
    const QString loaded = _communityShareCode ? trimmed(_communityShareCode->communityName) : QString();
    if (!loaded.isEmpty()) return loaded;
    const QString routeName = trimmed(_inputs.communityName);
    if (!routeName.isEmpty()) return routeName;
    return shareTexts().inviteShareCommunityFallback();
}

// One generation covers both fetches. _loadInviteMe() reads it with current(); if it took a new
// one, the check after the first await would fail and the community code would never be asked for.
UiTask<> InviteSharePage::_loadData() {
    const quint64 generation = _generation.next();
    co_await _loadInviteMe();
    if (!_generation.isCurrent(generation)) co_return;
    const QString community = trimmed(_inputs.communityId);
    const QString token = _inputs.session->accessToken().value_or(QString());
    // A failed fetch of the author's own data does not stop the load here, because _loadInviteMe()
    // handles its failure itself. Only a missing community or token does.
    if (community.isEmpty() || token.isEmpty()) co_return;
    _shareCodeError.reset();
    _rebuild();
    const std::shared_ptr<InviteRepository> repository = _inputs.repository;
    std::optional<CommunityShareCodeData> code;
    std::exception_ptr failure;
    try {
        code = co_await repository->fetchCommunityShareCode(token, community);
    } catch (...) {
        // The exception is kept and mapped further down, so that the generation check comes before
        // either outcome is stored.
        failure = std::current_exception();
    }
    if (!_generation.isCurrent(generation)) co_return;
    if (code) {
        _communityShareCode = code;
    } else {
        _shareCodeError = _mapShareCodeError(failure);
    }
    _rebuild();
}

UiTask<> InviteSharePage::_loadInviteMe() {
    const quint64 generation = _generation.current();
    const QString token = _inputs.session->accessToken().value_or(QString());
    if (token.isEmpty()) {
        _error.reset();
        _inviteMe.reset();
        _loading = false;
        _rebuild();
        co_return;
    }
    // The flag is raised before the rebuild because _rebuild() also calls _scheduleAutoLoad(),
    // which would otherwise queue a second load beside this one.
    _loading = true;
    _error.reset();
    _rebuild();
    const std::shared_ptr<InviteRepository> repository = _inputs.repository;
    std::optional<InviteMeData> me;
    try {
        me = co_await repository->fetchInviteMe(token);
    } catch (...) {
    }
    // An outdated load leaves without touching _loading: the flag now belongs to the newer load,
    // or was already cleared by the sign-out.
    if (!_generation.isCurrent(generation)) co_return;
    // Either the data or the error is set before the rebuild. With both empty and _loading false,
    // the rebuild would schedule another load, and a lasting failure would repeat without end.
    if (me) {
        _inviteMe = me;
    } else {
        _error = shareTexts().inviteLoadError();
    }
    _loading = false;
    _rebuild();
}

// Both texts are taken by value because the coroutine goes on after the caller's own strings are
// gone. The message appears only once the copy has finished; without a clipboard service there is
// neither copy nor message.
UiTask<> InviteSharePage::_copyToClipboard(QString text, QString snack) {
    const std::shared_ptr<AppClipboardService> clipboard = _inputs.clipboard;
    if (!clipboard) co_return;
    co_await clipboard->copyText(text);
    AppSnackBar::show(this, snack);
}

void InviteSharePage::_copyDownloadLink() {
    const QString link = _effectiveLink();
    if (link.isEmpty()) return;
    detachTask(this, _copyToClipboard(link, shareTexts().inviteShareLinkCopied()), QStringLiteral("invite"));
}

// Trimming serves only to turn away a blank code. What is copied is the code as it was given.
void InviteSharePage::_copyInviteCode(const QString &code) {
    if (TextRules::trim(code).isEmpty()) return;
    detachTask(this, _copyToClipboard(code, shareTexts().inviteShareCodeCopied()), QStringLiteral("invite"));
}

// Starts a load when the author is signed in and there is no data, no error and no load under way.
// An error blocks it on purpose, so after a failure the next attempt waits for the retry button.
// The scheduled flag lets many rebuilds in a row lead to a single timer.
void InviteSharePage::_scheduleAutoLoad() {
    if (!_inputs.session->isAuthenticated() || _inviteMe || _error || _loading || _autoLoadScheduled) return;
    _autoLoadScheduled = true;
    // The zero timer lets the current rebuild finish first, since a load itself calls _rebuild().
    // The conditions are tested again because the session or another load may have changed them by
    // the time it fires.
    QTimer::singleShot(0, this, [this] {
        _autoLoadScheduled = false;
        if (_inputs.session->isAuthenticated() && !_inviteMe && !_error && !_loading) {
            detachTask(this, _loadData(), QStringLiteral("invite"));
        }
    });
}

void InviteSharePage::_rebuild() {
    _scaffold->setContent(_inputs.session->isAuthenticated() ? _buildSignedIn() : _buildGuest());
    _scheduleAutoLoad();
}

QWidget *InviteSharePage::_buildUnsupported() {
    return shareErrorLabel(shareTexts().inviteShareUnsupported(), QStringLiteral("invite-share-unsupported"));
}

QWidget *InviteSharePage::_buildQrSection(QWidget *content) {
    auto *card = new SharedFeatureSectionCard(qrSectionTitle(), nullptr, {content});
    card->setObjectName(QStringLiteral("invite-share-qr-section"));
    return card;
}

QWidget *InviteSharePage::_buildSignedIn() {
    const AppLocalizations t = shareTexts();
    // The spinner and the error card appear only while there is no invite data; once it is there,
    // the content stays in view.
    if (_loading && !_inviteMe) return shareSpinner(QStringLiteral("invite-share-spinner"));
    if (_error && !_inviteMe) {
        auto *retry = inviteButton(t.inviteRetry(), QStringLiteral("filled"), QStringLiteral("invite-share-retry"),
                                   QStringLiteral("restart"));
        // Retry runs the whole load, so in community mode the share code is fetched again as well.
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadData(), QStringLiteral("invite")); });
        auto *card = new SharedFeatureSectionCard(t.inviteShareTitle(), nullptr,
                                                  {shareErrorLabel(*_error, QStringLiteral("invite-share-error")),
                                                   inviteLeading(retry)});
        card->setObjectName(QStringLiteral("invite-share-error-card"));
        return shareColumn({card});
    }
    // Neither loading nor failed, with nothing loaded yet: a blank page stands here until the
    // scheduled load begins and brings the spinner.
    if (!_inviteMe) return new QWidget;

    QList<QWidget *> children;
    if (isUnsupported()) {
        children << _buildQrSection(_buildUnsupported());
        return shareColumn(children);
    }
    const QString link = _effectiveLink();
    const bool community = _isCommunityMode();
    // Outside community mode the author's own code must be active, even when the route supplies
    // the code shown. In community mode that status is ignored, but the community's code must have
    // arrived: an inactive author with a loaded community code sees the card, the same author
    // without a community does not. Both cases need a link that could be formed.
    const bool showsQr = (_inviteMe->status == InviteCodeStatus::active || community) &&
                         (!community || _communityShareCode) && !link.isEmpty();
    if (showsQr) {
        const QString displayed = _displayedCode();
        const QString code = !displayed.isEmpty() ? displayed : _inviteMe->code;
        const bool communityPoster = community && _communityShareCode;
        const QString contextTitle = _inputs.shareContext ? trimmed(_inputs.shareContext->title) : QString();
        const QString contextSubtitle = _inputs.shareContext ? trimmed(_inputs.shareContext->subtitle) : QString();
        InviteQrCardInputs card;
        card.poster.link = link;
        card.poster.inviteCode = code;
        card.poster.appTitle = t.appTitleDual();
        card.poster.posterType = communityPoster ? InviteSharePosterType::community : InviteSharePosterType::friendPoster;
        // Text from the share context comes first, then the community's, then the app's. A context
        // title of only spaces was trimmed to nothing above and so falls through; the subtitle
        // follows the same order.
        card.poster.posterTitle =
            !contextTitle.isEmpty() ? contextTitle
            : communityPoster
                ? t.invitePosterCommunityTitle(_posterCommunityName())
                : t.appTitle();
        card.poster.posterSubtitle = !contextSubtitle.isEmpty() ? contextSubtitle
                                     : communityPoster
                                         ? t.invitePosterCommunitySubtitle()
                                         : t.invitePosterAppSubtitle();
        card.poster.inviterLabel =
            _posterInviterLabel(TextRules::trim(_inputs.session->displayName().value_or(QString())), displayed);
        // Taken from _shareContext() to get the same avatar fallback as the link's context.
        card.poster.inviterAvatarUrl = _shareContext(displayed).posterAvatarUrl;
        card.poster.codeLabel = t.invitePosterCodeLabel();
        card.shareService = _inputs.shareService;
        card.filePicker = _inputs.filePicker;
        card.description = t.inviteShareCodeDescription();
        card.primaryLabel = t.inviteShareQrAction();
        card.shareSubject = t.inviteShareSubject();
        card.failureMessage = posterFailure();
        // The code is captured as this card shows it, while the link is worked out again at the
        // moment of the click.
        card.onCopyCode = [this, code] { _copyInviteCode(code); };
        card.onCopyLink = [this] { _copyDownloadLink(); };
        card.copyCodeTooltip = t.inviteShareCopyCode();
        card.copyLinkTooltip = t.inviteShareCopyLink();
        children << _buildQrSection(new InviteQrCard(card));
    }
    // The community code is fetched only after the author's own data, so this section can appear
    // while that data is already in. No error means that the answer is still awaited.
    if (community && !_communityShareCode) {
        if (_shareCodeError) {
            children << shareErrorLabel(*_shareCodeError, QStringLiteral("invite-share-code-error"));
        } else {
            children << shareSpinner(QStringLiteral("invite-share-code-spinner"));
        }
    }
    return shareColumn(children);
}

QWidget *InviteSharePage::_buildGuest() {
    const AppLocalizations t = shareTexts();
    QList<QWidget *> children;
    // The guest's link carries an empty code. If no link can be formed for the target, the notice
    // replaces the card, but the tile and the sign-in button below still appear.
    const std::optional<QString> siteLink = _publicLink(QString());
    if (!siteLink) {
        children << _buildQrSection(_buildUnsupported());
    } else {
        const QString contextTitle = _inputs.shareContext ? trimmed(_inputs.shareContext->title) : QString();
        const QString contextSubtitle = _inputs.shareContext ? trimmed(_inputs.shareContext->subtitle) : QString();
        // The code, the inviter's label and the copy-code action are left unset, as a guest has no
        // code to show.
        InviteQrCardInputs card;
        card.poster.link = *siteLink;
        card.poster.appTitle = t.appTitleDual();
        card.poster.posterTitle = !contextTitle.isEmpty() ? contextTitle : t.appTitle();
        card.poster.posterSubtitle = !contextSubtitle.isEmpty() ? contextSubtitle : t.invitePosterAppSubtitle();
        card.shareService = _inputs.shareService;
        card.filePicker = _inputs.filePicker;
        card.description = t.inviteShareLinkDescription();
        card.primaryLabel = t.inviteShareQrAction();
        card.shareSubject = t.inviteShareSubject();
        card.failureMessage = posterFailure();
        card.onCopyLink = [this] { _copyDownloadLink(); };
        card.copyLinkTooltip = t.inviteShareCopyLink();
        children << _buildQrSection(new InviteQrCard(card));
    }

    auto *copy = new QToolButton;
    copy->setObjectName(QStringLiteral("invite-share-site-copy"));
    copy->setAutoRaise(true);
    copy->setIconSize(QSize(20, 20));
    copy->setCursor(Qt::PointingHandCursor);
    copy->setToolTip(sharedPlainToolTip(appText(QStringLiteral("copy"))));
    copy->setAccessibleName(appText(QStringLiteral("copy")));
    sharedBindLineIcon(copy, QStringLiteral("copy"), [] { return ThemeService::instance()->theme().scheme.primary; }, 20);
    const QString link = siteLink.value_or(QString());
    copy->setEnabled(siteLink.has_value());
    // The tile and its button share this action. Only the button is disabled when there is no
    // link, so the check is what keeps the tile from copying an empty text.
    const auto copyLink = [this, link] {
        if (!link.isEmpty()) detachTask(this, _copyToClipboard(link, appText(QStringLiteral("copied"))), QStringLiteral("invite"));
    };
    connect(copy, &QToolButton::clicked, this, copyLink);
    auto *icon = inviteLineIcon(QStringLiteral("link"));
    auto *tile = new SharedFeatureActionTile(icon, t.inviteShareSiteLinkLabel(), link, copy, copyLink);
    tile->setObjectName(QStringLiteral("invite-share-site-link"));
    auto *signIn = inviteButton(t.userGoToLogin(), QStringLiteral("filled"), QStringLiteral("invite-share-sign-in"),
                                QStringLiteral("login"));
    connect(signIn, &QPushButton::clicked, this, [this] {
        // Without a router for this page the click does nothing.
        if (AppRouter *router = AppRouter::of(this)) {
            router->pushNamed(QStringLiteral("user-login"), {}, {{QStringLiteral("from"), QStringLiteral("/invite")}});
        }
    });
    auto *card = new SharedFeatureSectionCard(
        t.inviteShareTitle(), nullptr,
        {invitePlainLabel(t.inviteShareGuestHint(), "bodySmall", QStringLiteral("invite-share-guest-hint")), tile, signIn});
    card->setObjectName(QStringLiteral("invite-share-guest-card"));
    children << card;
    return shareColumn(children);
}

EntitySharePage::EntitySharePage(QString title, QString path, std::optional<QString> subtitle, InviteSharePageInputs inputs,
                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("entity-share-page"));
    ShareContext context;
    context.targetPath = path;
    context.title = title;
    context.subtitle = subtitle;
    // A route code would win over the author's own in _effectiveLink(), so it is dropped here. The
    // community id is kept, and when it is not blank the inner page still works in community mode,
    // with the given path as its target.
    inputs.communityInviteCode.reset();
    inputs.shareContext = context;
    // Built before the inputs are moved into the page, since the community id must not be read
    // after that. Path "/book/7" with community "c1" gives "unified-share-/book/7-c1"; without a
    // community the name ends in the dash.
    const QString key = QStringLiteral("unified-share-") + path + QLatin1Char('-') + inputs.communityId.value_or(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _page = new InviteSharePage(std::move(inputs), this);
    // Replaces the general object name the page gave itself in its constructor, so that shared
    // pages for different paths can be told apart.
    _page->setObjectName(key);
    layout->addWidget(_page);
}

} // namespace inkvale
