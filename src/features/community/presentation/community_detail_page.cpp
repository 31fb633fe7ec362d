/*
 * Loads an academy with its policy, members and two work lists, then shows it as a scrolling page
 * with a cover header, four tabs and a bar that fades in. _loadData fetches everything and stores
 * it only when all of it arrived, _render picks the loading, error or content view, and
 * _buildContent rebuilds the header and tabs. The tab strip and the bar are children of the page,
 * not of the scroll area, so _placeOverlays must run whenever the content moves. Membership
 * presses, cover changes and sign-ins come back through _loadData or _render.
 */
#include "features/community/presentation/community_detail_page.h"

#include "app/app_theme_tokens.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/community/data/community_repository.h"
#include "features/community/domain/community_auto_join_policy.h"
#include "features/community/domain/community_invite_code.h"
#include "features/community/presentation/community_detail_chrome.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_header_background_sheet.h"
#include "features/cover/data/cover_image_preprocessor.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "features/message/application/message_unread_notifier.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/upload/application/upload_orchestrator.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/data/file_task.h"
#include "shared/data/path_segment.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr auto communityDetailSource = "community";
constexpr auto communityDetailFallback = "/community-home";

// The key is both the entry's identity in overflowEntryKeys and the message key of its text. The
// icon is a name for sharedLineIcon.
struct CommunityOverflowEntry {
    QLatin1StringView key;
    const char *icon;
};

// Prepares a picture as an academy cover and stores it; nothing without an uploader, for an
// empty address and on any failure.
QCoro::Task<std::optional<QString>> communityUploadHeaderPicture(std::shared_ptr<UploadOrchestrator> uploader, QByteArray bytes,
                                                                  QString fileName) {
    // The parameters are taken by value because the coroutine outlives the call that started it.
    // Its own shared pointer keeps the uploader alive until the upload ends.
    if (!uploader) co_return std::nullopt;
    try {
        const CoverImagePreprocessor preprocessor = CoverImagePreprocessor::communityCover();
        const ProcessedCoverImage prepared = co_await preprocessor.prepare(std::move(bytes), std::move(fileName));
        const UploadedAsset stored = co_await uploader->uploadBytes(prepared.bytes, prepared.fileName, UploadScene::community);
        const QString url = TextRules::trim(stored.url);
        if (url.isEmpty()) co_return std::nullopt;
        co_return url;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Solid colors, gradients and built-in pictures count as not immersive. The remaining kinds, among
// them the theme's own look and uploaded or online pictures, do. The answer only feeds the bar's
// look.
bool communityHeaderIsImmersive(const CommunityHeaderBackground &background) {
    return background.kind != CommunityHeaderBackgroundKind::color &&
           background.kind != CommunityHeaderBackgroundKind::gradient &&
           background.kind != CommunityHeaderBackgroundKind::builtInImage;
}

} // namespace

// Matches exactly, so an empty, unknown or differently cased value such as "Works" opens the
// activity tab.
CommunityDetailTab communityDetailTabFromQuery(const QString &value) {
    if (value == QLatin1String("works")) return CommunityDetailTab::works;
    if (value == QLatin1String("featured")) return CommunityDetailTab::featured;
    if (value == QLatin1String("members")) return CommunityDetailTab::members;
    return CommunityDetailTab::activity;
}

CommunityDetailPage::CommunityDetailPage(CommunityDetailPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-detail-page"));
    _tab = _inputs.initialTab;
    // Taken before the session signal is connected, so that _onSessionChanged has a true starting
    // point to compare with.
    _wasSignedIn = _signedIn();

    _body = new QStackedWidget(this);
    _loadingView = new QWidget(_body);
    auto *loadingColumn = new QVBoxLayout(_loadingView);
    loadingColumn->addStretch(1);
    auto *ring = new SharedProgressRing(28, SharedSchemeColors::current().primary, _loadingView);
    ring->setObjectName(QStringLiteral("community-detail-loading"));
    loadingColumn->addWidget(ring, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    _body->addWidget(_loadingView);

    _errorView = new QWidget(_body);
    _errorView->setObjectName(QStringLiteral("community-detail-error"));
    auto *errorColumn = new QVBoxLayout(_errorView);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(12);
    errorColumn->addStretch(1);
    _errorTitle = new QLabel(_errorView);
    _errorTitle->setObjectName(QStringLiteral("community-detail-error-title"));
    _errorTitle->setTextFormat(Qt::PlainText);
    _errorTitle->setAlignment(Qt::AlignCenter);
    _errorTitle->setWordWrap(true);
    _errorTitle->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    errorColumn->addWidget(_errorTitle);
    _errorMessage = new QLabel(_errorView);
    _errorMessage->setObjectName(QStringLiteral("community-detail-error-message"));
    _errorMessage->setTextFormat(Qt::PlainText);
    _errorMessage->setAlignment(Qt::AlignCenter);
    _errorMessage->setWordWrap(true);
    errorColumn->addWidget(_errorMessage);
    _retry = sharedAppButton(QString(), QStringLiteral("community-detail-retry"), QStringLiteral("filled"), _errorView);
    connect(_retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadData(), communityDetailSource); });
    errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    _body->addWidget(_errorView);

    _scroll = new QScrollArea(_body);
    _scroll->setObjectName(QStringLiteral("community-detail-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _content = new SharedPaintedLayer([](QPainter &painter, const QRectF &box) {
        painter.fillRect(box, ThemeService::instance()->theme().scheme.surfaceContainerLowest);
    });
    // With this attribute on, Qt would pass mouse events by the layer and by its children too, and
    // the buttons and lists inside could not be clicked.
    _content->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *contentColumn = new QVBoxLayout(_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    _headerSlot = new QWidget(_content);
    auto *headerColumn = new QVBoxLayout(_headerSlot);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->addWidget(_headerSlot);
    // Reserves the strip's room in the scrolled column. The real strip lies over the page and
    // reads its position from this widget, which lets it stop under the bar while the content
    // scrolls on.
    _stripPlaceholder = new QWidget(_content);
    _stripPlaceholder->setFixedHeight(segmentStripHeight);
    contentColumn->addWidget(_stripPlaceholder);
    // The header arrives after the first layout: the strip follows its slot whenever it moves.
    _stripPlaceholder->installEventFilter(this);
    _tabStack = new QStackedWidget(_content);
    _tabStack->setObjectName(QStringLiteral("community-detail-tabs"));
    _tabStack->addWidget(new CommunityTabStandIn);
    for (int index = 1; index < 4; ++index) _tabStack->addWidget(new CommunityTabStandIn);
    contentColumn->addWidget(_tabStack);
    contentColumn->addStretch(1);
    _scroll->setWidget(_content);
    _scroll->viewport()->installEventFilter(this);
    _body->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CommunityDetailPage::_onOuterScroll);

    _strip = new CommunitySegmentTabBar(this);
    _strip->hide();
    // The segment index is cast straight to the enum. The order of the labels in _retranslate, the
    // pages in _tabStack and the values of CommunityDetailTab must therefore stay the same.
    connect(_strip, &CommunitySegmentTabBar::segmentTapped, this, [this](int index) { selectTab(CommunityDetailTab(index)); });
    _appBar = new CommunityImmersiveDetailAppBar(this);
    connect(_appBar->backButton(), &QAbstractButton::clicked, this,
            [this] { returnFromDetail(this, QLatin1String(communityDetailFallback)); });
    connect(_appBar->messageButton(), &QAbstractButton::clicked, this, &CommunityDetailPage::_openMessageCenter);
    connect(_appBar->overflowButton(), &QAbstractButton::clicked, this, &CommunityDetailPage::_openOverflowMenu);

    auto *reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // Limits the key to focus inside this page, so other pages in the same window do not react to
    // it.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] {
        detachTask(this, _loadData(), communityDetailSource);
        // The forum tab is reloaded by itself, because _buildContent keeps the existing one when
        // the academy and the rights are unchanged.
        if (_forumTab) detachTask(_forumTab, _forumTab->_loadData(), communityDetailSource);
    });
    auto *back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { returnFromDetail(this, QLatin1String(communityDetailFallback)); });

    if (_inputs.session) {
        connect(_inputs.session.get(), &UserSessionController::stateChanged, this, &CommunityDetailPage::_onSessionChanged);
    }
    if (_inputs.unread) {
        const auto badge = [this] { _appBar->messageButton()->setBadgeCount(_inputs.unread->totalUnread()); };
        connect(_inputs.unread.get(), &MessageUnreadNotifier::changed, this, badge);
        // Called once by hand, since the signal reports only later changes and the badge would
        // otherwise miss the present count.
        badge();
    }
    connectRetranslate(this, [this] { _retranslate(); });
    // The first tab comes from the inputs. selectTab would return early here because _tab already
    // holds that value, so the strip is set directly.
    _strip->setCurrent(int(_tab));
    detachTask(this, _loadData(), communityDetailSource);
}

CommunityDetailPage::~CommunityDetailPage() = default;

bool CommunityDetailPage::_isHttpUrl(const QString &text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

bool CommunityDetailPage::_signedIn() const { return _inputs.session && _inputs.session->state().isAuthenticated(); }

// Either proof is enough: the user's id equals the academy's owner id, or the policy gives the
// role "owner". The test for an empty owner id keeps an empty user id from matching an academy
// without one. Before a first load the answer is false.
bool CommunityDetailPage::_isOwner() const {
    if (!_community || !_policy) return false;
    const CommunityActorSnapshot &actor = _policy->actor;
    return (actor.userId && !_community->ownerId.isEmpty() && *actor.userId == _community->ownerId) ||
           actor.communityRole == QLatin1String("owner");
}

bool CommunityDetailPage::_canManageCover() const { return _isOwner() || (_policy && _policy->actor.isGlobalAdmin); }

// ---- Loading

UiTask<> CommunityDetailPage::_loadData() {
    // Every call takes a new ticket, and after the awaits only the newest may store its results.
    // With two quick reloads the first ends without drawing or emitting loadFinished, and the
    // second does both.
    const quint64 load = _loads.next();
    // The earlier academy and policy are kept during the load and after a failed one. The title
    // therefore stays, and code that reads _community must not take its presence as a sign that
    // the load succeeded.
    _loading = true;
    _error.reset();
    _render();
    const QString id = _inputs.communityId;
    // An id from a link that would name another path is refused before anything is sent.
    if (TextRules::isBlank(id) || !isValidPathSegment(id)) {
        _error = appText(MessageKeys::communityRetryTitle);
        _loading = false;
        _render();
        emit loadFinished();
        co_return;
    }
    // All five are under way before any is awaited; each is awaited even after one failed.
    QCoro::Task<CommunityListItem> communityTask = _inputs.communityRepository->getCommunity(id);
    QCoro::Task<CommunityPolicySnapshot> policyTask = _inputs.communityRepository->getCommunityPolicySnapshot(id);
    QCoro::Task<QList<CommunityMemberItem>> membersTask = _inputs.communityRepository->listMembers(id);
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> worksTask =
        _inputs.storeRepository->listCommunityWorks(id, worksPageSize);
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> featuredTask =
        _inputs.storeRepository->listCommunityWorks(id, worksPageSize, true);
    // One failure is enough to drop all five results, so the page never mixes new and old data. If
    // members and works both fail, the text comes from members, which is awaited first.
    bool failed = false;
    // The first failure's text says why (no server, no connection), not only that it failed.
    std::optional<QString> reason;
    std::optional<CommunityListItem> community;
    std::optional<CommunityPolicySnapshot> policy;
    QList<CommunityMemberItem> members;
    QList<OnlineStoreWorkItem> works;
    QList<OnlineStoreWorkItem> featured;
    try {
        community = co_await std::move(communityTask);
    } catch (const std::exception &error) {
        failed = true;
        if (!reason) reason = communityLoadFailureText(error);
    }
    try {
        policy = co_await std::move(policyTask);
    } catch (const std::exception &error) {
        failed = true;
        if (!reason) reason = communityLoadFailureText(error);
    }
    try {
        members = co_await std::move(membersTask);
    } catch (const std::exception &error) {
        failed = true;
        if (!reason) reason = communityLoadFailureText(error);
    }
    try {
        works = (co_await std::move(worksTask)).items;
    } catch (const std::exception &error) {
        failed = true;
        if (!reason) reason = communityLoadFailureText(error);
    }
    try {
        featured = (co_await std::move(featuredTask)).items;
    } catch (const std::exception &error) {
        failed = true;
        if (!reason) reason = communityLoadFailureText(error);
    }
    // Must come before any member is written, otherwise a slow older load could overwrite the data
    // of a newer one.
    if (!_loads.isCurrent(load)) co_return;
    if (failed) {
        _error = reason.value_or(appText(MessageKeys::communityRetryTitle));
        _loading = false;
        _render();
        emit loadFinished();
        co_return;
    }
    _community = std::move(community);
    _policy = std::move(policy);
    _members = std::move(members);
    _works = std::move(works);
    _featuredWorks = std::move(featured);
    // Derived from the academy just stored, so the header follows the cover fields of the server's
    // answer.
    _headerBackground =
        CommunityHeaderBackground::fromCommunityCover(_community->coverId, _community->coverSource, _community->coverUrl);
    // Cleared before _render, which would otherwise choose the loading view again.
    _loading = false;
    _render();
    emit loadFinished();

    // A link's invite joins only once per page, and only after the user confirmed it.
    const QString candidate = normalizeCommunityInviteCodeInput(_inputs.inviteCode.value_or(_inputs.inviterCode.value_or(QString())));
    if (!_autoJoinAttempted &&
        shouldAutoJoinAcademy(_signedIn(), candidate, _community->isMember, _community->isPublic, _community->joinType)) {
        // Set before the question is asked. _joinFromDeepLink calls _loadData, which ends here
        // again, and a user who declined would be asked anew at the next reload.
        _autoJoinAttempted = true;
        // An empty candidate becomes nullopt, so the join carries no code instead of an empty one.
        detachTask(this, _joinFromDeepLink(_community->id, candidate.isEmpty() ? std::nullopt : std::optional<QString>(candidate)),
                   communityDetailSource);
    }
}

void CommunityDetailPage::_onSessionChanged() {
    const bool signedIn = _signedIn();
    // Stores the new state and returns the old one in a single step. Only the change from signed
    // out to signed in goes on: false before and true now reloads, while a signal that leaves the
    // sign-in as it was does nothing. The reload fetches the policy again and repeats the link's
    // join check.
    const bool before = std::exchange(_wasSignedIn, signedIn);
    if (signedIn && !before && !_autoJoinAttempted) detachTask(this, _loadData(), communityDetailSource);
}

// ---- What the page shows

void CommunityDetailPage::_render() {
    // Loading is tested first, so a reload shows the ring even while an academy from before is
    // still held.
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        _strip->hide();
        _buildPrimaryFab();
    } else if (_error || !_community || !_policy) {
        _errorTitle->setText(appText(MessageKeys::communityRetryTitle));
        _errorMessage->setText(_error.value_or(appText(MessageKeys::communityDetailMissing)));
        // The retry text as both title and message would say the same thing twice.
        _errorMessage->setVisible(_errorMessage->text() != _errorTitle->text());
        _body->setCurrentWidget(_errorView);
        _strip->hide();
        _buildPrimaryFab();
    } else {
        _buildContent();
        _body->setCurrentWidget(_scroll);
        _strip->show();
        // Waits one turn of the event loop, so the new content is laid out before the scroll
        // position is read.
        if (!_appBarSynced) QTimer::singleShot(0, this, [this] { _syncAppBar(); });
    }
    _appBar->setTitle(_community ? _community->name : appText(MessageKeys::communityDetailTitle));
    _appBar->setLook(_appBarOpacity, communityHeaderIsImmersive(_headerBackground));
    _buildAppBarActions();
    _placeOverlays();
}

void CommunityDetailPage::_buildContent() {
    if (_header) {
        _headerSlot->layout()->removeWidget(_header);
        _header->hide();
        // Deleted later, not at once: the old header holds the membership button, and the press
        // that led here may have come from its clicked signal.
        _header->deleteLater();
    }
    _header = new CommunityDetailCoverHeader(*_community, _headerBackground, toolbarHeight, _headerSlot);
    _headerSlot->layout()->addWidget(_header);
    if (_shouldShowMembershipAction(*_policy, *_community)) {
        auto *button = new CommunityMembershipButton;
        connect(button, &QAbstractButton::clicked, this,
                [this] { detachTask(this, _handleMembershipAction(), communityDetailSource); });
        _header->setMembershipButton(button);
    }
    // The button is new and has no look yet. During a press the busy flag is still set, so it
    // appears busy until the press ends.
    _refreshMembershipButton();

    // The forum keeps its lists and filter while the page is only drawn again; a reload of the
    // page reloads it (F5), and another academy or other rights give a new one.
    if (!_forumTab || _forumTab->communityId() != _community->id || _forumTab->permissions() != _policy->permissions) {
        auto *forum = new CommunityForumActivityTab(_community->id, _community->name, _policy->permissions,
                                                    _inputs.forumRepository, _inputs.clock);
        // The forum's height changes when it rebuilds its list. Without a new minimum height for
        // the content, the longer list would be squeezed.
        connect(forum, &CommunityForumActivityTab::rebuilt, this, [this] {
            _tabStack->adjustSize();
            _layoutContentHeight();
        });
        _setTabPage(int(CommunityDetailTab::activity), forum);
        _forumTab = forum;
    }
    _buildWorksTabs();
    _buildMembersTab();
    // Swapping pages can make the stack show another one, so the chosen tab is set again once all
    // pages are in place.
    _handleTabChanged(int(_tab));
    _scroll->verticalScrollBar()->setValue(0);
    _layoutContentHeight();
}

void CommunityDetailPage::_setTabPage(int index, QWidget *page) {
    QWidget *previous = _tabStack->widget(index);
    if (previous == page) return;
    // The new page goes in before the old one leaves. For index 1 the old page moves to 2 for a
    // moment, and its removal puts the later pages back on their indexes.
    _tabStack->insertWidget(index, page);
    if (previous) {
        _tabStack->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
}

void CommunityDetailPage::_refreshMembershipButton() {
    // There may be no header before the first load, and no button when _shouldShowMembershipAction
    // said no. Both cases end quietly, so callers need not check.
    CommunityMembershipButton *button = _header ? _header->membershipButton() : nullptr;
    if (!button || !_community || !_policy) return;
    const bool member = _community->isMember;
    button->setLook(member, _membershipBusy,
                    member ? appText(MessageKeys::communityLeaveAction) : _joinActionLabel(*_policy, *_community));
    button->setEnabled(_canTriggerMembershipAction(*_policy, *_community, _policy->permissions));
}

void CommunityDetailPage::selectTab(CommunityDetailTab tab) {
    if (tab == _tab) return;
    _tab = tab;
    _strip->setCurrent(int(tab));
    _handleTabChanged(int(tab));
}

void CommunityDetailPage::_handleTabChanged(int index) {
    _tabStack->setCurrentIndex(index);
    // The stack is as tall as the tab shown, not as the tallest one.
    for (int page = 0; page < _tabStack->count(); ++page) {
        // A stacked widget takes its size from its largest page. A page with the Ignored policy
        // counts as zero high, so a short tab does not inherit the blank space of a long one.
        _tabStack->widget(page)->setSizePolicy(QSizePolicy::Preferred, page == index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    _tabStack->adjustSize();
    _layoutContentHeight();
    _buildPrimaryFab();
}

void CommunityDetailPage::_layoutContentHeight() {
    // The header can always scroll away far enough for the strip to pin under the bar.
    const int headerHeight = _header ? _header->height() : toolbarHeight + CommunityDetailCoverHeader::bandBelowBar;
    // Example with a viewport of 800, a header of 300 and a bar of 56: the content is at least
    // 1044 high, so it can scroll by 244. That moves the strip's slot from 300 to 56, just under
    // the bar.
    const int scrollAway = _scroll->viewport()->height() + headerHeight - toolbarHeight;
    // An explicit minimum overrides the layout's own, so a tab taller than that must be
    // counted here, or its rows would be squeezed on top of each other.
    QLayout *column = _content->layout();
    const int width = _scroll->viewport()->width();
    // Wrapped text makes the height depend on the width, so the column is asked for its height at
    // the viewport's width when it supports that.
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalMinimumSize().height();
    _content->setMinimumHeight(std::max(scrollAway, needed));
}

void CommunityDetailPage::_placeOverlays() {
    _body->setGeometry(rect());
    _appBar->setGeometry(0, 0, width(), toolbarHeight);
    // isVisible is false while the page itself is not shown yet, even after show(). Testing the
    // current view as well places the strip in that case.
    if (_strip->isVisible() || _body->currentWidget() == _scroll) {
        const int top = _stripPlaceholder->mapTo(this, QPoint(0, 0)).y();
        // The strip follows its slot until it would slide under the bar. With a bar of 56, a slot
        // at 200 puts the strip at 200, and a slot at 10 leaves it at 56.
        _strip->setGeometry(0, std::max(top, toolbarHeight), _scroll->viewport()->width(), segmentStripHeight);
    }
    _strip->raise();
    // Raised after the strip, so the bar stays on top where they meet.
    _appBar->raise();
    _placeFab();
}

void CommunityDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placeOverlays();
}

bool CommunityDetailPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) {
        _layoutContentHeight();
        // The slot still has its old position while the viewport's resize event is handled, so the
        // overlays are placed on the next turn, after the layout has run.
        QTimer::singleShot(0, this, [this] { _placeOverlays(); });
    } else if (watched == _stripPlaceholder && event->type() == QEvent::Move) {
        _placeOverlays();
    }
    // Passes the event on to the base class, so the watched widgets still handle their own resize
    // and move.
    return QWidget::eventFilter(watched, event);
}

void CommunityDetailPage::_retranslate() {
    _strip->setLabels({appText(MessageKeys::communityTabActivity), appText(MessageKeys::communityTabWorks),
                       appText(MessageKeys::communityTabFeatured), appText(MessageKeys::communityTabMembers)});
    const auto name = [](QAbstractButton *button, const QString &text) {
        button->setToolTip(sharedPlainToolTip(text));
        button->setAccessibleName(text);
    };
    name(_appBar->backButton(), appText(MessageKeys::commonBack));
    name(_appBar->messageButton(), appText(MessageKeys::communityMessageCenter));
    name(_appBar->overflowButton(), appText(MessageKeys::commonMore));
    _retry->setText(appText(MessageKeys::communityRetryAction));
    _retry->setAccessibleName(_retry->text());
    // Texts built from the data, such as the title, the error and the membership button, are made
    // again by drawing the page.
    _render();
}

// ---- The bar

void CommunityDetailPage::_onOuterScroll(int offset) {
    _placeOverlays();
    const double next = std::clamp(double(offset) / _appBarFadeHeight(), 0.0, 1.0);
    if (next == _appBarOpacity) return;
    // Small steps are dropped to spare redraws: from 0.40, a scroll to 0.45 changes nothing and
    // one to 0.52 is applied. 0 and 1 get through, so the bar ends fully clear or fully opaque and
    // does not stop at 0.95.
    if (std::abs(next - _appBarOpacity) >= 0.1 || next == 0.0 || next == 1.0) _setAppBarOpacity(next);
}

void CommunityDetailPage::_syncAppBar() {
    // Runs to its end once per page. While the content is not on show it leaves the flag unset, so
    // a later _render tries again.
    if (_appBarSynced || !showsContent()) return;
    _appBarSynced = true;
    _setAppBarOpacity(std::clamp(double(_scroll->verticalScrollBar()->value()) / _appBarFadeHeight(), 0.0, 1.0));
}

void CommunityDetailPage::_setAppBarOpacity(double opacity) {
    if (opacity == _appBarOpacity) return;
    _appBarOpacity = opacity;
    _appBar->setLook(opacity, communityHeaderIsImmersive(_headerBackground));
    emit appBarOpacityChanged(opacity);
}

// The one place that decides which entries the user may use. The menu, the overflow button's
// visibility and runOverflowEntry all ask it, so a changed rule belongs here.
QStringList CommunityDetailPage::overflowEntryKeys() const {
    QStringList keys;
    if (!isLoaded()) return keys;
    const CommunityPolicySnapshot &policy = *_policy;
    if (_canManageCover()) keys << QString(MessageKeys::communityHeaderBackgroundEntry);
    // A role in the academy is enough, and so is an invite code that is not blank, even for
    // someone without a role.
    if (policy.actor.communityRole || !TextRules::isBlank(_community->inviteCode.value_or(QString()))) {
        keys << QString(MessageKeys::communityInviteEntry);
    }
    const CommunityPermissionSet &can = policy.permissions;
    if (_isOwner() || policy.actor.isGlobalAdmin || policy.actor.isElder || can.canReviewSubmission || can.canManageMembers ||
        can.canEditCommunity) {
        keys << QString(MessageKeys::communityConsoleEntry);
    }
    return keys;
}

void CommunityDetailPage::runOverflowEntry(const QString &key) {
    // Checked again when the entry runs, because a reload may have changed the rights while the
    // menu was open.
    if (!overflowEntryKeys().contains(key)) return;
    if (key == MessageKeys::communityHeaderBackgroundEntry) {
        detachTask(this, _changeHeaderBackground(), communityDetailSource);
    } else if (key == MessageKeys::communityInviteEntry) {
        _openInviteShare();
    } else if (key == MessageKeys::communityConsoleEntry) {
        _openConsole();
    }
}

void CommunityDetailPage::_buildAppBarActions() { _appBar->overflowButton()->setVisible(!overflowEntryKeys().isEmpty()); }

void CommunityDetailPage::_openOverflowMenu() {
    const QStringList keys = overflowEntryKeys();
    if (keys.isEmpty()) return;
    // This order is the order in the menu. A new entry needs a row here, a rule in
    // overflowEntryKeys and a branch in runOverflowEntry.
    static constexpr CommunityOverflowEntry entries[] = {
        {MessageKeys::communityHeaderBackgroundEntry, "image"},
        {MessageKeys::communityInviteEntry, "personAdd"},
        {MessageKeys::communityConsoleEntry, "dashboard"},
    };
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("community-detail-menu"));
    // popup() returns at once, so the menu has to delete itself when it closes. Otherwise each
    // opening would leave one more child on the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 20px 0 12px; }"));
    const QColor ink = SharedSchemeColors::current().onSurface;
    for (const CommunityOverflowEntry &entry : entries) {
        const QString key(entry.key);
        if (!keys.contains(key)) continue;
        QAction *action = menu->addAction(sharedLineIcon(QString::fromLatin1(entry.icon), ink, 20), appText(key));
        action->setObjectName(QStringLiteral("community-overflow-") + key);
        connect(action, &QAction::triggered, this, [this, key] { runOverflowEntry(key); });
    }
    CommunityImmersiveIconButton *button = _appBar->overflowButton();
    // Lines up the right edges: a button 48 wide and a menu 200 wide give an x of -152, and the
    // menu opens just below the button.
    menu->popup(button->mapToGlobal(QPoint(button->width() - menu->sizeHint().width(), button->height())));
}

void CommunityDetailPage::_openMessageCenter() {
    if (AppRouter *router = AppRouter::of(this)) router->pushNamed(QStringLiteral("message-center"));
}

void CommunityDetailPage::_openInviteShare() {
    if (!_community) return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("invite-share"), {},
                          {{QStringLiteral("communityId"), _community->id}, {QStringLiteral("communityName"), _community->name}});
    }
}

void CommunityDetailPage::_openConsole() {
    if (!_community) return;
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("community-console"), {{QStringLiteral("id"), _community->id}});
    }
}

// ---- The header's look

UiTask<> CommunityDetailPage::_changeHeaderBackground() {
    if (!_community) co_return;
    // Captures the uploader and not the page, so an upload started from the sheet does not depend
    // on the page's members. The callback's third argument is not used.
    const CoverUploadCallback upload = [uploader = _inputs.uploader](QByteArray bytes, QString fileName, QString) {
        return communityUploadHeaderPicture(uploader, std::move(bytes), std::move(fileName));
    };
    const std::optional<CommunityHeaderBackground> chosen =
        co_await showCommunityHeaderBackgroundSheet(this, _headerBackground, upload, _inputs.filePicker);
    if (!chosen) co_return;
    co_await applyHeaderBackground(*chosen);
}

UiTask<> CommunityDetailPage::applyHeaderBackground(CommunityHeaderBackground chosen) {
    if (!_community) co_return;
    // Copied before the first co_await, so the save goes to this academy even if _community is
    // replaced during an upload.
    const QString communityId = _community->id;
    std::optional<QString> coverId;
    std::optional<QString> coverSource = QStringLiteral("custom");
    std::optional<QString> coverUrl;
    // The kind decides which fields are sent. The theme's look sends "default" with neither id nor
    // address, a color, gradient or built-in picture sends "custom" with a preset id, and a
    // picture sends "custom" with an address.
    switch (chosen.kind) {
    case CommunityHeaderBackgroundKind::theme:
        coverSource = QStringLiteral("default");
        break;
    case CommunityHeaderBackgroundKind::color:
    case CommunityHeaderBackgroundKind::gradient:
    case CommunityHeaderBackgroundKind::builtInImage:
        coverId = chosen.communityCoverPresetId();
        break;
    case CommunityHeaderBackgroundKind::localImage:
    case CommunityHeaderBackgroundKind::onlineImage:
        // No co_await inside a conditional expression: GCC 12 frees its temporary too early.
        if (_isHttpUrl(chosen.value)) {
            coverUrl = chosen.value;
        } else {
            std::optional<QString> uploaded = co_await _uploadCoverImage(chosen.value);
            coverUrl = std::move(uploaded);
        }
        if (!coverUrl) {
            AppSnackBar::show(this, appText(MessageKeys::communityHeaderBackgroundSaveFailed));
            co_return;
        }
        break;
    }
    CommunityListItem updated;
    try {
        updated = co_await _inputs.communityRepository->updateCommunityCover(communityId, coverId, coverSource, coverUrl);
    } catch (const std::exception &) {
        AppSnackBar::show(this, appText(MessageKeys::communityHeaderBackgroundSaveFailed));
        co_return;
    }
    // The page changes only after the server accepted the cover and uses the academy it returned.
    // A failed save leaves the old header in place.
    _community = updated;
    _headerBackground = CommunityHeaderBackground::fromCommunityCover(updated.coverId, updated.coverSource, updated.coverUrl);
    // A load under way draws the page itself when it ends.
    if (!_loading) _render();
}

UiTask<std::optional<QString>> CommunityDetailPage::_uploadCoverImage(QString path) {
    if (!_inputs.uploader) co_return std::nullopt;
    const qint64 limit = CoverImagePreprocessor::communityCover().maxInputBytes;
    // Only a regular file within the limit is read, and never on this thread.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > limit) co_return std::nullopt;
    // Works on copies of the path and the limit only, because it runs on another thread and must
    // not touch the page.
    const auto read = [path, limit]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        // Asks for one byte more than allowed, since the file may have grown after its size was
        // checked. With a limit of 10, a file of 10 bytes passes, and a larger one yields 11 and
        // is refused.
        QByteArray bytes = file.read(limit + 1);
        if (bytes.size() > limit) return std::nullopt;
        return bytes;
    };
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await runFileTask(read);
    } catch (const std::exception &) {
        // A failed read is treated like a file that could not be opened, so applyHeaderBackground
        // gets nullopt and shows its one failure message.
        bytes.reset();
    }
    if (!bytes) co_return std::nullopt;
    const QString name = info.fileName().isEmpty() ? QStringLiteral("community_cover.png") : info.fileName();
    co_return co_await communityUploadHeaderPicture(_inputs.uploader, std::move(*bytes), name);
}

} // namespace inkvale
