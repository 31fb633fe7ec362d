/*
 * Lays a feed over the whole page with a glass bar on top, and runs the announcement and
 * invite-code flows as coroutines that the buttons start through detachTask. Session changes reach
 * the feed through setViewer, while the look of the announcement button follows from _channel and
 * _publishing and is brought up to date by _refreshBar. An invite code comes either from the
 * prompt opened here or from the feed's callback. Both ways end in _submitInviteCode, which
 * returns an error text instead of showing it, so the caller decides where it appears.
 */
#include "features/community/presentation/community_home_page.h"

#include "app/app_background.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "features/comments/data/comment_repository.h"
#include "features/community/data/community_notice_repository.h"
#include "features/community/data/community_repository.h"
#include "features/community/domain/community_invite_code.h"
#include "features/community/presentation/community_alliance_page.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_text_prompt.h"
#include "features/forum/data/forum_repository.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/community/presentation/community_alliance_views.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

namespace inkvale {

namespace {

constexpr auto homeSource = "community";

// The button shows an icon and no text, so the tooltip doubles as the accessible name for screen
// readers. The colour is passed as a function that reads the current scheme when called, not as a
// value fixed here.
QPushButton *homeIconButton(const QString &icon, const QString &tooltip, const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("appButton", QStringLiteral("icon"));
    button->setFlat(true);
    button->setFixedSize(40, 40);
    sharedBindLineIcon(button, icon, [] { return SharedSchemeColors::current().onSurface; }, 22);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Static, with the page in a QPointer kept in the coroutine's own frame, so the null check works
// even when the page was destroyed before the task started; a member coroutine would already need
// a live page. OwnerGone raised during the wait becomes the same empty answer, so the awaiting
// card sees no exception.
QCoro::Task<std::optional<QString>> CommunityHomePage::_submitInviteCodeWhileShown(QPointer<CommunityHomePage> page,
                                                                                    QString raw) {
    if (!page) co_return std::nullopt;
    try {
        co_return co_await page->_submitInviteCode(std::move(raw));
    } catch (const OwnerGone &) {
        co_return std::nullopt;
    }
}

CommunityHomePage::CommunityHomePage(CommunityHomePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-home-page"));

    CommunityAlliancePageInputs feedInputs;
    feedInputs.communityRepository = _inputs.communityRepository;
    feedInputs.noticeRepository = _inputs.noticeRepository;
    feedInputs.forumRepository = _inputs.forumRepository;
    feedInputs.commentRepository = _inputs.commentRepository;
    // Only the state at construction; later sign-ins and sign-outs reach the feed through
    // _onSessionChanged.
    feedInputs.signedIn = _signedIn();
    feedInputs.currentUserId = _identityId();
    feedInputs.openInviteCode = [this] { detachTask(this, _openInviteCodeResolver(), homeSource); };
    // The feed may call this or still be waiting on it when the page goes away, so it holds a
    // QPointer, which turns null then, and not a bare this.
    feedInputs.submitInviteCode = [self = QPointer<CommunityHomePage>(this)](QString raw) {
        return _submitInviteCodeWhileShown(self, std::move(raw));
    };
    _feed = new CommunityAlliancePage(std::move(feedInputs), this);

    auto *bar = new QWidget;
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    auto *search = homeIconButton(QStringLiteral("search"), appText(MessageKeys::communityHomeSearchTooltip),
                                  QStringLiteral("community-home-search-button"), bar);
    connect(search, &QPushButton::clicked, this, [this] {
        // The search page reads "tab" to choose its scope, and "directory" opens it on academies
        // instead of works.
        communityPushNamed(this, QStringLiteral("community-search"), {}, {{QStringLiteral("tab"), QStringLiteral("directory")}});
    });
    row->addWidget(search);
    row->addStretch(1);
    _announce = homeIconButton(QStringLiteral("notifications"), appText(MessageKeys::communityPlatformAnnouncementEntry),
                               QStringLiteral("community-home-announcement-button"), bar);
    connect(_announce, &QPushButton::clicked, this, [this] { detachTask(this, _composePlatformAnnouncement(), homeSource); });
    row->addWidget(_announce);
    auto *refresh = homeIconButton(QStringLiteral("restart"), appText(MessageKeys::retry),
                                   QStringLiteral("community-home-refresh-button"), bar);
    // The feed is named as the task's owner, not this page, because the coroutine is a member of
    // the feed and works on its state.
    connect(refresh, &QPushButton::clicked, this, [this] { detachTask(_feed, _feed->_loadFirstPage(), homeSource); });
    row->addWidget(refresh);
    auto *create = homeIconButton(QStringLiteral("add"), appText(MessageKeys::communityCreateAction),
                                  QStringLiteral("community-home-create-button"), bar);
    connect(create, &QPushButton::clicked, this, &CommunityHomePage::_openCreateCommunity);
    row->addWidget(create);
    _glassBar = new AppGlassAppBar(bar, this);
    _glassBar->setObjectName(QStringLiteral("community-home-bar"));
    _glassBar->raise();

    auto *reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The key acts only while the focus is in this page or one of its children. The default
    // context would react anywhere in the window, even when another page has the focus.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { detachTask(_feed, _feed->_loadFirstPage(), homeSource); });

    // The session is optional: without one, _signedIn() stays false and _identityId() stays empty,
    // and there is nothing to listen to.
    if (_inputs.session) {
        connect(_inputs.session.get(), &UserSessionController::stateChanged, this, &CommunityHomePage::_onSessionChanged);
    }
    // The first refresh works on the default _channel, so the button has a definite state before
    // the server answers. A successful load then refreshes it again.
    _refreshBar();
    detachTask(this, _loadAnnouncementChannel(), homeSource);
}

CommunityHomePage::~CommunityHomePage() = default;

bool CommunityHomePage::_signedIn() const { return _inputs.session && _inputs.session->state().isAuthenticated(); }

// Empty both without a session and for a session that holds no identity.
std::optional<QString> CommunityHomePage::_identityId() const {
    if (!_inputs.session || !_inputs.session->state().identity) return std::nullopt;
    return _inputs.session->state().identity->id;
}

void CommunityHomePage::_onSessionChanged() { _feed->setViewer(_signedIn(), _identityId()); }

// Feed and bar overlap, which a box layout can't express, so both are placed by hand on each
// resize. The bar takes the full width and its own preferred height, and is raised last to stay
// above the feed.
void CommunityHomePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The feed runs under the glass bar.
    _feed->setGeometry(rect());
    _glassBar->setGeometry(0, 0, width(), _glassBar->sizeHint().height());
    _glassBar->raise();
}

void CommunityHomePage::_refreshBar() {
    _announce->setVisible(_channel.canPost);
    _announce->setEnabled(!_publishing);
    _announce->setToolTip(appText(MessageKeys::communityPlatformAnnouncementEntry));
    // The icon is taken away while publishing to leave the button to the progress ring, so it has
    // to be bound again once publishing ends.
    if (_publishing) {
        _announce->setIcon(QIcon());
    } else {
        sharedBindLineIcon(_announce, QStringLiteral("notifications"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    }
    communityButtonProgress(_announce, 18, _publishing);
}

// Signed out or without a forum repository nothing is fetched. A failed fetch keeps the former
// _channel and leaves quietly: channelLoaded is emitted after a success only, so a listener must
// not count on it for every call.
UiTask<> CommunityHomePage::_loadAnnouncementChannel() {
    if (!_signedIn() || !_inputs.forumRepository) co_return;
    try {
        _channel = co_await _inputs.forumRepository->fetchPlatformAnnouncementChannel();
    } catch (const std::exception &) {
        co_return;
    }
    _refreshBar();
    emit channelLoaded();
}

void CommunityHomePage::_openCreateCommunity() {
    if (_signedIn()) {
        communityPushNamed(this, QStringLiteral("community-add-edit"));
        return;
    }
    // A signed-out visitor is sent to the login step, which is given the path of the page that was
    // asked for.
    AppAuthNavigation::pushLoginRequired(this, QStringLiteral("/community-add-edit"));
}

UiTask<> CommunityHomePage::_composePlatformAnnouncement() {
    if (_publishing) co_return;
    std::optional<ForumArticleDraft> draft;
    // Without an editor the draft stays empty, just as when the editor is cancelled, and the next
    // line ends both cases before the button changes.
    if (_inputs.articleEditor) draft = co_await _inputs.articleEditor(this, ForumArticleDraft{});
    if (!draft) co_return;
    _publishing = true;
    _refreshBar();
    std::optional<QString> failure;
    bool published = false;
    try {
        co_await _inputs.forumRepository->createPlatformAnnouncement(draft->content, draft->tags, draft->title);
        published = true;
    } catch (const SocialApiException &error) {
        failure = communityFailureText(error);
    } catch (const std::exception &) {
        failure = appText(MessageKeys::communityRetryTitle);
    }
    if (published) {
        AppSnackBar::show(this, appText(MessageKeys::communityPlatformAnnouncementPublished));
        // _publishing is still true here, so the refresh inside the reload keeps the progress
        // showing, and the button comes back only after the reload has ended, whether it succeeded
        // or not.
        co_await _loadAnnouncementChannel();
    } else if (failure) {
        AppSnackBar::show(this, *failure);
    }
    _publishing = false;
    _refreshBar();
}

UiTask<> CommunityHomePage::_openInviteCodeResolver() {
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::communityInviteCodeTitle);
    prompt.label = appText(MessageKeys::communityInviteCodeFieldLabel);
    prompt.upperCase = true;
    prompt.confirmText = appText(MessageKeys::communityOpenAction);
    prompt.objectPrefix = QStringLiteral("community-home-invite-code");
    prompt.extraText = appText(MessageKeys::importFromClipboard);
    // The callback holds its own share of the clipboard service and does not touch the page.
    prompt.extra = [clipboard = _inputs.clipboard] { return communityClipboardInviteCode(clipboard); };
    const std::optional<QString> typed = co_await showCommunityTextPrompt(this, prompt);
    // A cancelled prompt goes on as an empty text, like a blank entry. Neither needs a check here,
    // since _submitInviteCode stops before the lookup when no code is left after normalising.
    const std::optional<QString> failure = co_await _submitInviteCode(TextRules::trim(typed.value_or(QString())));
    if (failure) AppSnackBar::show(this, *failure);
}

// The normalised code, not the raw text, is used for both the lookup and the route. An empty
// result means either that there was nothing to open or that the visit is over; only a failed
// lookup gives a text.
UiTask<std::optional<QString>> CommunityHomePage::_submitInviteCode(QString raw) {
    const QString code = normalizeCommunityInviteCodeInput(raw);
    if (code.isEmpty()) co_return std::nullopt;
    std::optional<QString> failure;
    std::optional<CommunityListItem> community;
    try {
        community = co_await _inputs.communityRepository->resolveInviteCode(code);
    } catch (const SocialApiException &error) {
        // An unknown code is an ordinary user mistake and gets its own message; other API errors
        // share the common wording.
        if (error.code() == QLatin1String("invite_code_not_found")) {
            failure = appText(MessageKeys::communityInviteCodeNotFound);
        } else {
            failure = communityFailureText(error);
        }
    } catch (const std::exception &) {
        failure = appText(MessageKeys::communityRetryTitle);
    }
    if (failure) co_return failure;
    AppRouter *router = AppRouter::of(this);
    if (!router || !community) co_return std::nullopt;
    QHash<QString, QString> path;
    path.insert(QStringLiteral("id"), community->id);
    QList<std::pair<QString, QString>> query;
    query.append({QStringLiteral("inviteCode"), code});
    // For an academy with id "c7" and code "AB12" this opens community-detail with id=c7 in the
    // path and inviteCode=AB12 in the query. The await lasts until that page closes, so the
    // caller's wait covers the whole visit.
    co_await AppRouteResult::pushNamed(router, QStringLiteral("community-detail"), std::move(path), std::move(query));
    co_return std::nullopt;
}

} // namespace inkvale
