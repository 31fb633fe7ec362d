/*
 * Shows the academy home as one of three stacked views: a skeleton, a failure panel or a scrolling
 * feed. _loadFirstPage applies a cached snapshot if there is one, fetches the home feed or falls
 * back to separate calls, stores the result and leaves the choice of view to _render. Scrolling
 * near the end runs _loadMore, which extends _latest and, where it can, appends cards without
 * rebuilding the feed. A number from _loads ties these page loads together, so their results are
 * dropped once a newer first load has begun. While the viewer has no academies, the feed holds a
 * card for joining by code.
 */
#include "features/community/presentation/community_alliance_page.h"

#include "app/app_background.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/shell/shell_chrome_scope.h"
#include "app/theme_service.h"
#include "features/community/application/community_membership_revision.h"
#include "features/community/data/community_notice_repository.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_card.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_mine_academy_card.h"
#include "features/community/presentation/community_overview_row.h"
#include "features/invite/presentation/invite_code_field.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_alliance_card_list.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr auto allianceSource = "community";

// Academies without an id cannot be opened or told apart: no list shows them.
QList<CommunityListItem> allianceWithIds(const QList<CommunityListItem> &items) {
    QList<CommunityListItem> kept;
    for (const CommunityListItem &item : items) {
        if (!TextRules::isBlank(item.id)) kept.append(item);
    }
    return kept;
}

// Only the items are filtered; page, pageSize and total stay as they were answered, so
// alliancePageHasMore still counts with the full numbers.
SocialPagedResponse<CommunityListItem> allianceWithIds(SocialPagedResponse<CommunityListItem> page) {
    page.items = allianceWithIds(page.items);
    return page;
}

// With a page size of 10 and a total of 25, page 2 gives 20 < 25, so more follows; page 3 gives 30
// < 25, which is false and ends the paging.
bool alliancePageHasMore(const SocialPagedResponse<CommunityListItem> &page) { return page.page * page.pageSize < page.total; }

} // namespace

// ---- Join by code

CommunityMineEmptyCard::CommunityMineEmptyCard(std::function<QCoro::Task<std::optional<QString>>(QString)> submit,
                                               QWidget *parent)
    : QWidget(parent), _submitAction(std::move(submit)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *footer = new QWidget;
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _edit = new QLineEdit;
    _edit->setObjectName(QStringLiteral("community-mine-invite-field"));
    InviteCodeField::Options options;
    options.hintText = appText(MessageKeys::communityInviteCodeFieldLabel);
    // Enter in the field and a click on the button both start _submit, which itself turns away a
    // second start while one is running.
    options.onSubmitted = [this](const QString &) { detachTask(this, _submit(), allianceSource); };
    _field = new InviteCodeField(_edit, options, footer);
    _edit->setAccessibleName(appText(MessageKeys::communityInviteCodeFieldLabel));
    row->addWidget(_field, 1);
    _button = sharedAppButton(appText(MessageKeys::communityOpenAction), QStringLiteral("community-mine-invite-submit"),
                              QStringLiteral("filled"), footer);
    connect(_button, &QPushButton::clicked, this, [this] { detachTask(this, _submit(), allianceSource); });
    row->addWidget(_button);
    footerColumn->addLayout(row);
    _errorLabel = new QLabel(footer);
    _errorLabel->setObjectName(QStringLiteral("community-mine-invite-error"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    _errorLabel->hide();
    footerColumn->addWidget(_errorLabel);
    auto *card = new SharedPanelCard(appText(MessageKeys::communityAllianceMineEmptyTitle),
                                     appText(MessageKeys::communityAllianceMineEmptyHint),
                                     sharedLineIcon(QStringLiteral("people"), SharedSchemeColors::current().primary, 18),
                                     nullptr, footer, this);
    card->setObjectName(QStringLiteral("community-mine-empty-card"));
    column->addWidget(card);
    // Comes last because _refresh writes to the field, the button and the error label, which must
    // all exist by then.
    _refresh();
}

// Hands the trimmed code to the action given at construction. The action's answer is the message
// to show: an empty optional hides the error label, a text fills it, and an exception turns into
// the general retry text.
UiTask<> CommunityMineEmptyCard::_submit() {
    const QString text = TextRules::trim(_edit->text());
    if (_submitting || text.isEmpty() || !_submitAction) co_return;
    // The flag goes up before the first await, so another Enter or click finds it set. Clearing
    // the error in the same step takes the last message away while the new attempt runs.
    _submitting = true;
    _error.reset();
    _refresh();
    std::optional<QString> failure;
    try {
        failure = co_await _submitAction(text);
    } catch (const std::exception &) {
        failure = appText(MessageKeys::communityRetryTitle);
    }
    _error = failure;
    _submitting = false;
    _refresh();
}

// Brings the card in line with _submitting and _error; it has to be called after either changes.
// The accessible name is set apart from the text because the text is empty while the progress
// shows.
void CommunityMineEmptyCard::_refresh() {
    _field->setFieldEnabled(!_submitting);
    _button->setEnabled(!_submitting);
    _button->setText(_submitting ? QString() : appText(MessageKeys::communityOpenAction));
    _button->setMinimumWidth(_button->sizeHint().width());
    communityButtonProgress(_button, 16, _submitting);
    _button->setAccessibleName(appText(MessageKeys::communityOpenAction));
    _errorLabel->setVisible(_error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    // The error colour is read from the theme on each call and put into the label's own palette.
    QPalette palette = _errorLabel->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
    _errorLabel->setPalette(palette);
}

// ---- The page

CommunityAlliancePage::CommunityAlliancePage(CommunityAlliancePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-alliance-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _body = new QStackedWidget(this);
    outer->addWidget(_body);

    _skeleton = new CommunityAllianceSkeleton(glassTopBarOffset(this) + 24, _body);
    _body->addWidget(_skeleton);

    _statePanel = new QWidget(_body);
    _statePanel->setObjectName(QStringLiteral("community-alliance-state-panel"));
    auto *stateColumn = new QVBoxLayout(_statePanel);
    stateColumn->setContentsMargins(24, 24, 24, 24);
    stateColumn->setSpacing(12);
    stateColumn->addStretch(1);
    auto *stateTitle = new QLabel(appText(MessageKeys::communityRetryTitle), _statePanel);
    stateTitle->setObjectName(QStringLiteral("community-alliance-state-title"));
    stateTitle->setTextFormat(Qt::PlainText);
    stateTitle->setAlignment(Qt::AlignCenter);
    stateTitle->setFont(sharedTextFont(SharedTextRole::titleMedium, 700));
    stateColumn->addWidget(stateTitle);
    _stateMessage = new QLabel(_statePanel);
    _stateMessage->setTextFormat(Qt::PlainText);
    _stateMessage->setAlignment(Qt::AlignCenter);
    _stateMessage->setWordWrap(true);
    stateColumn->addWidget(_stateMessage);
    auto *retry = sharedAppButton(appText(MessageKeys::communityRetryAction), QStringLiteral("community-alliance-retry"),
                                  QStringLiteral("filled"), _statePanel);
    connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _loadFirstPage(), allianceSource); });
    stateColumn->addWidget(retry, 0, Qt::AlignHCenter);
    stateColumn->addStretch(1);
    _body->addWidget(_statePanel);

    _scroll = new QScrollArea(_body);
    _scroll->setObjectName(QStringLiteral("community-alliance-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a filled viewport, whatever is painted behind the scroll area shows through the
    // feed.
    _scroll->viewport()->setAutoFillBackground(false);
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("community-alliance-content"));
    _rows = new QVBoxLayout(_content);
    _rows->setSpacing(0);
    _scroll->setWidget(_content);
    // Installed after _rows exists, since a resize of the viewport leads to _applyInsets, which
    // sets the margins of that layout.
    _scroll->viewport()->installEventFilter(this);
    _body->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CommunityAlliancePage::_handleScroll);

    // Built once and kept for the life of the content widget, unlike the other rows. A code half
    // typed or a submission under way therefore survives a rebuild of the feed. It starts hidden
    // because it is in no layout until _renderFeed places it.
    _emptyCard = new CommunityMineEmptyCard(_inputs.submitInviteCode, _content);
    _emptyCard->hide();

    connect(&communityMembershipRevision(), &CommunityMembershipRevision::changed, this,
            &CommunityAlliancePage::_onMembershipChanged);
    connectRetranslate(this, [this] { _render(); });
    _render();
    detachTask(this, _loadFirstPage(), allianceSource);
}

CommunityAlliancePage::~CommunityAlliancePage() = default;

// The key depends on the viewer's id and signed-in state, so it changes with the viewer.
// _loadFirstPage compares it before and after its awaits for that reason.
QString CommunityAlliancePage::_cacheKey() const {
    return CommunityAllianceSnapshotCache::keyFor(_inputs.currentUserId, _inputs.signedIn);
}

QString CommunityAlliancePage::view() const {
    if (_body->currentWidget() == _skeleton) return QStringLiteral("skeleton");
    if (_body->currentWidget() == _statePanel) return QStringLiteral("state");
    return QStringLiteral("feed");
}

// Reloads for another viewer and does nothing if both values are unchanged. _latest is left in
// place, so a feed that already has entries there stays on screen during the load instead of
// giving way to the skeleton.
void CommunityAlliancePage::setViewer(bool signedIn, std::optional<QString> currentUserId) {
    if (signedIn == _inputs.signedIn && currentUserId == _inputs.currentUserId) return;
    _inputs.signedIn = signedIn;
    _inputs.currentUserId = std::move(currentUserId);
    // Nothing of the previous viewer stays in sight while the new load runs.
    _mine.clear();
    _people.clear();
    _peopleWindow = 0;
    _hotTopics.clear();
    _render();
    detachTask(this, _loadFirstPage(), allianceSource);
}

void CommunityAlliancePage::_onMembershipChanged() {
    // The snapshot must go before the load starts: _loadFirstPage reads the cache first and would
    // otherwise put the old list of joined academies back on screen.
    CommunityAllianceSnapshotCache::instance().invalidate(_cacheKey());
    detachTask(this, _loadFirstPage(), allianceSource);
}

// ---- Loading

QCoro::Task<CommunityHomeFeed> CommunityAlliancePage::_loadHomeFeedFallback(bool signedIn) {
    // This copy shares ownership for as long as the coroutine's frame lives, whatever happens to
    // _inputs between the awaits.
    const std::shared_ptr<CommunityRepository> repository = _inputs.communityRepository;
    // All four are under way before any is awaited.
    QCoro::Task<SocialPagedResponse<CommunityListItem>> recommendedTask =
        repository->listPublicCommunities(CommunityAllianceMode::recommended, 1, 6);
    QCoro::Task<SocialPagedResponse<CommunityListItem>> latestTask =
        repository->listPublicCommunities(CommunityAllianceMode::latest, 1, 12);
    QCoro::Task<std::optional<CommunityPublicOverview>> overviewTask = communityIsolate(repository->getPublicOverview());
    std::optional<QCoro::Task<std::optional<SocialPagedResponse<CommunityListItem>>>> mineTask;
    // The viewer's own academies are asked for only when signed in; otherwise mineTask stays empty
    // and feed.mine stays an empty list.
    if (signedIn) mineTask.emplace(communityIsolate(repository->listMineCommunities(20)));
    std::optional<SocialPagedResponse<CommunityListItem>> recommended;
    std::optional<SocialPagedResponse<CommunityListItem>> latest;
    // The first failure goes on as it came, so the page can say why (no server, no connection).
    std::exception_ptr failure;
    // The recommended and latest lists are required, so their exceptions are kept and thrown again
    // at the end. The overview and the viewer's own list are optional: an empty result there still
    // gives a feed.
    try {
        recommended = co_await std::move(recommendedTask);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    try {
        latest = co_await std::move(latestTask);
    } catch (const std::exception &) {
        if (!failure) failure = std::current_exception();
    }
    const std::optional<CommunityPublicOverview> overview = co_await std::move(overviewTask);
    std::optional<SocialPagedResponse<CommunityListItem>> mine;
    if (mineTask) mine = co_await std::move(*mineTask);
    // Thrown only after all started calls have been awaited. If both required lists failed, the
    // exception from the recommended list is the one passed on. Past this line both optionals hold
    // a value and can be dereferenced.
    if (failure) std::rethrow_exception(failure);
    CommunityHomeFeed feed;
    feed.summary = overview.value_or(CommunityPublicOverview{});
    feed.recommended = std::move(*recommended);
    feed.latest = std::move(*latest);
    if (mine) feed.mine = mine->items;
    co_return feed;
}

// Runs the first load from cache to finished feed. It can be started again at any time: each start
// takes a new number, and an older run then ends at its check without changing the page or
// emitting loadFinished.
UiTask<> CommunityAlliancePage::_loadFirstPage() {
    const quint64 load = _loads.next();
    const QString key = _cacheKey();
    // Copied before the first await because setViewer can change _inputs while this coroutine is
    // suspended.
    const bool signedIn = _inputs.signedIn;
    // Work of an older load (a further page, a people search) no longer counts.
    _loadingMore = false;
    _peopleLoading = false;
    CommunityAllianceSnapshotCache &cache = CommunityAllianceSnapshotCache::instance();
    if (const std::optional<CommunityAllianceSnapshot> cached = cache.read(key)) _applySnapshot(*cached);
    _loading = true;
    // Overrides the paging values that _applySnapshot may just have set. _loadMore is refused
    // while _loading is true, so they matter only if this load fails: scrolling then asks for page
    // 1, and ids already in _latest are skipped.
    _hasMore = true;
    _nextPage = 1;
    _error.reset();
    _render();

    // Started before the home feed is awaited, so that both requests run side by side; the result
    // is collected further down.
    QCoro::Task<std::optional<QList<CommunityNoticeItem>>> noticesTask =
        communityIsolate(_inputs.noticeRepository->listPublicNotices(3));
    std::optional<CommunityHomeFeed> feed;
    // The outer optional comes from communityIsolate, the inner one from findHomeFeed itself. If
    // either is empty, feed stays unset and the fallback below takes over.
    if (std::optional<std::optional<CommunityHomeFeed>> home = co_await communityIsolate(_inputs.communityRepository->findHomeFeed())) {
        feed = std::move(*home);
    }
    bool failed = false;
    std::optional<QString> reason;
    if (!feed) {
        try {
            feed = co_await _loadHomeFeedFallback(signedIn);
        } catch (const std::exception &error) {
            failed = true;
            reason = communityLoadFailureText(error);
        }
    }
    const std::optional<QList<CommunityNoticeItem>> notices = co_await std::move(noticesTask);
    // Stands after the last await, so nothing can change the viewer or start another load between
    // this check and the writes below.
    if (!_loads.isCurrent(load) || _cacheKey() != key) co_return;
    if (failed || !feed) {
        // Content already shown stays; only an empty feed shows the panel, with why it failed.
        _error = reason.value_or(appText(MessageKeys::communityRetryTitle));
        _loading = false;
        _render();
        emit loadFinished();
        co_return;
    }
    // Collects only entries with usable ids, and the viewer's own academies only for a signed-in
    // load. Notices that could not be loaded become an empty list, which _renderFeed leaves out,
    // instead of failing the whole page.
    CommunityAllianceSnapshot snapshot;
    snapshot.createdAt = cache.nowMicros();
    snapshot.summary = feed->summary;
    snapshot.recommended = allianceWithIds(feed->recommended.items);
    snapshot.notices = notices.value_or(QList<CommunityNoticeItem>());
    if (signedIn) snapshot.mine = allianceWithIds(feed->mine);
    snapshot.latestPage = allianceWithIds(feed->latest);
    // Written under the key taken at the start, which the check above has shown to be the current
    // viewer's key as well.
    cache.write(key, snapshot);
    _applySnapshot(snapshot);
    _loading = false;
    _render();
    emit loadFinished();

    // The deferred sections start after loadFinished, so that signal tells only of the main feed.
    // The same academy may occur more than once in this joined list, as nothing here removes
    // repeats.
    QList<CommunityListItem> communities = snapshot.mine;
    communities += snapshot.recommended;
    communities += snapshot.latestPage.items;
    // Keeps the paging numbers of the recommended answer but swaps in the items that have ids.
    SocialPagedResponse<CommunityListItem> recommendedPage = feed->recommended;
    recommendedPage.items = snapshot.recommended;
    detachTask(this, _loadDeferredSections(load, {recommendedPage, snapshot.latestPage}, communities), allianceSource);
}

// Replaces the feed's data and resets paging and the recommended window, without drawing anything;
// callers run _render afterwards. Hot topics are cleared because they are not part of a snapshot.
void CommunityAlliancePage::_applySnapshot(const CommunityAllianceSnapshot &snapshot) {
    _overview = snapshot.summary;
    _recommended = snapshot.recommended;
    _notices = snapshot.notices;
    _mine = _inputs.signedIn ? snapshot.mine : QList<CommunityListItem>();
    _recommendedWindow = 0;
    _latest.clear();
    // The first entry with an id wins and later repeats are dropped, which keeps _latest free of
    // duplicates for the paging code that extends it.
    QSet<QString> seen;
    for (const CommunityListItem &item : snapshot.latestPage.items) {
        if (seen.contains(item.id)) continue;
        seen.insert(item.id);
        _latest.append(item);
    }
    // A snapshot holds page 1, so the next request is for page 2. Whether there is one follows
    // from the answer's own numbers and not from the length of _latest, which may be shorter after
    // filtering.
    _nextPage = 2;
    _hasMore = alliancePageHasMore(snapshot.latestPage);
    _peopleNextPage = 2;
    _peopleHasMore = _hasMore;
    _hotTopics.clear();
}

// Runs on each change of the scroll bar. A maximum of 0 means that the content fits without
// scrolling, and a feed behind another view is ignored. Near the end this can fire many times in a
// row; the flags in _loadMore let only one request through.
void CommunityAlliancePage::_handleScroll() {
    QScrollBar *bar = _scroll->verticalScrollBar();
    if (_body->currentWidget() != _scroll || bar->maximum() <= 0) return;
    if (bar->value() >= bar->maximum() - loadMoreThreshold) detachTask(this, _loadMore(), allianceSource);
}

UiTask<> CommunityAlliancePage::_loadMore() {
    if (_loading || _loadingMore || !_hasMore) co_return;
    // Takes the current number instead of a new one, because a further page belongs to the running
    // load and must not make it outdated.
    const quint64 load = _loads.current();
    const int page = _nextPage;
    _loadingMore = true;
    _showMoreProgress();
    std::optional<SocialPagedResponse<CommunityListItem>> answer;
    try {
        answer = co_await _inputs.communityRepository->listPublicCommunities(CommunityAllianceMode::latest, page, 10);
    } catch (const std::exception &) {
    }
    // A first load started meanwhile owns the list now and has cleared the flag.
    if (!_loads.isCurrent(load)) co_return;
    // After a failed request _nextPage and _hasMore stay as they are, so a later scroll asks for
    // the same page again. _appendMore still runs, with an empty list, to take the progress row
    // away.
    QList<CommunityListItem> added;
    if (answer) {
        // Pages can overlap. The fallback's first page has 12 entries while further pages have 10,
        // so page 2 begins at entry 11 and brings entries 11 and 12 again; those are skipped here.
        QSet<QString> present;
        for (const CommunityListItem &item : std::as_const(_latest)) present.insert(item.id);
        for (const CommunityListItem &item : allianceWithIds(answer->items)) {
            if (present.contains(item.id)) continue;
            present.insert(item.id);
            _latest.append(item);
            added.append(item);
        }
        // Moves on even if every entry was a repeat, otherwise the same page would be requested
        // over and over.
        _nextPage = page + 1;
        _hasMore = alliancePageHasMore(*answer);
    }
    _loadingMore = false;
    _appendMore(added);
}

// Only toggles the existing progress row when the feed is in front; a full _render is left for the
// case where there is no such row to toggle.
void CommunityAlliancePage::_showMoreProgress() {
    if (_moreProgress && _body->currentWidget() == _scroll) {
        _moreProgress->setVisible(_loadingMore);
        return;
    }
    _render();
}

// A further page adds its cards under the ones shown; the rest of the feed stays as it is, so
// scrolling far never rebuilds what was loaded before.
void CommunityAlliancePage::_appendMore(const QList<CommunityListItem> &added) {
    // Without a column there is nothing to append to, for example when every earlier entry was
    // already shown in another section. The full render picks up the new entries too, since
    // _loadMore has put them into _latest.
    if (!_moreColumn || _body->currentWidget() != _scroll) {
        _render();
        return;
    }
    // Applies the same exclusions as moreCommunities, so an academy shown as joined or recommended
    // does not turn up again. Repeats within _latest were already dropped by _loadMore.
    QSet<QString> excluded;
    for (const CommunityListItem &item : std::as_const(_mine)) excluded.insert(item.id);
    for (const CommunityListItem &item : std::as_const(_recommended)) excluded.insert(item.id);
    QList<AllianceCardData> cards;
    for (const CommunityListItem &item : added) {
        if (!excluded.contains(item.id)) cards.append(allianceCardDataFromCommunityItem(item));
    }
    if (!cards.isEmpty()) {
        auto *list = new SharedAllianceCardList(cards, AllianceCardMode::list,
                                                [this](const AllianceCardData &card, qsizetype) { _openAlliance(card.id); },
                                                appText(MessageKeys::communityAllianceEmptyTitle), _moreColumn);
        // Each further page becomes a list of its own below the earlier ones, under the same
        // object name, so a lookup by that name can match several lists.
        list->setObjectName(QStringLiteral("community-more-list"));
        _moreColumn->layout()->addWidget(list);
        list->show();
    }
    if (_moreProgress) _moreProgress->setVisible(false);
}

QList<CommunityListItem> CommunityAlliancePage::_visibleRecommended() const {
    if (_recommended.size() <= 2) return _recommended;
    QList<CommunityListItem> visible;
    // Windows are two entries wide and wrap around. With 5 entries and window 2 the indexes are (0
    // + 4) % 5 = 4 and (1 + 4) % 5 = 0, so the last entry is paired with the first.
    for (int i = 0; i < 2; ++i) visible.append(_recommended.at((i + 2 * _recommendedWindow) % _recommended.size()));
    return visible;
}

void CommunityAlliancePage::_shuffleRecommended() {
    if (_recommended.size() <= 2) return;
    // Rounds up so that an odd last entry gets its turn: 5 entries give 3 windows, showing 0 and
    // 1, then 2 and 3, then 4 and 0, before starting over.
    const int pairs = int((_recommended.size() + 1) / 2);
    _recommendedWindow = (_recommendedWindow + 1) % pairs;
    _render();
}

QList<CommunityListItem> CommunityAlliancePage::moreCommunities() const {
    QSet<QString> excluded;
    for (const CommunityListItem &item : _mine) excluded.insert(item.id);
    for (const CommunityListItem &item : _recommended) excluded.insert(item.id);
    QList<CommunityListItem> more;
    for (const CommunityListItem &item : _latest) {
        if (excluded.contains(item.id)) continue;
        // Adding each accepted id to the excluded set also drops repeats within _latest itself.
        excluded.insert(item.id);
        more.append(item);
    }
    return more;
}

void CommunityAlliancePage::_openAlliance(const QString &communityId) {
    communityPushNamed(this, QStringLiteral("community-detail"), {{QStringLiteral("id"), communityId}});
}

// ---- What the page shows

bool CommunityAlliancePage::eventFilter(QObject *watched, QEvent *event) {
    // The resize is only observed; the event still goes on to the base class and is not swallowed.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) _applyInsets();
    return QWidget::eventFilter(watched, event);
}

void CommunityAlliancePage::_applyInsets() {
    const int width = _scroll->viewport()->width();
    // Keeps the column at most 1200 wide. At 1400 each side gets 100; at 1232 or less it gets 16.
    // Since 1232 is 1200 plus twice 16, the margin does not jump at the switch.
    const int side = width > 1232 ? (width - 1200) / 2 : 16;
    const int top = int(glassTopBarOffset(this)) + 10;
    const int bottom = int(ShellChromeScope::bottomOverlapOf(this)) + 24;
    _rows->setContentsMargins(side, top, side, bottom);
}

// An empty _latest is what allows the skeleton or the failure panel to appear. Once there are
// entries, a reload or a failure leaves the feed in view.
void CommunityAlliancePage::_render() {
    if (_loading && _latest.isEmpty()) {
        _body->setCurrentWidget(_skeleton);
        return;
    }
    if (_error && _latest.isEmpty()) {
        _stateMessage->setText(*_error);
        // The retry text under the same retry title would say it twice.
        _stateMessage->setVisible(*_error != appText(MessageKeys::communityRetryTitle));
        _body->setCurrentWidget(_statePanel);
        return;
    }
    _renderFeed();
    _body->setCurrentWidget(_scroll);
}

// Empties the layout. Deleting a layout item frees a gap but not the widget it stands for, so
// widgets are handled separately. _emptyCard is only hidden and stays a child of _content, ready
// for the next render.
void CommunityAlliancePage::_clearFeedRows() {
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            if (widget == _emptyCard) {
                widget->hide();
            } else {
                // Out of the tree at once (a search finds only the new rows), deleted once
                // whatever signal is running has returned.
                widget->hide();
                widget->setParent(nullptr);
                widget->deleteLater();
            }
        }
        delete item;
    }
}

void CommunityAlliancePage::_addRow(QWidget *row) {
    // Qt hides a widget when it gets a new parent, and _emptyCard was hidden while clearing, so
    // the row has to be shown explicitly.
    row->setParent(_content);
    _rows->addWidget(row);
    row->show();
}

void CommunityAlliancePage::_addGap(int height) { _rows->addSpacing(height); }

QWidget *CommunityAlliancePage::_sectionTitle(const QString &title, QWidget *trailing) {
    return new CommunityAllianceSectionTitle(title, trailing);
}

// Rebuilds all rows from the page's current data and puts the scroll position back afterwards.
// Updates are switched off in between so that the half-built feed is not painted.
void CommunityAlliancePage::_renderFeed() {
    QScrollBar *bar = _scroll->verticalScrollBar();
    const int offset = bar->value();
    _content->setUpdatesEnabled(false);
    _clearFeedRows();
    _applyInsets();

    _addRow(new CommunityAllianceOverviewRow(_overview));
    _addGap(14);

    QWidget *mineTrailing = nullptr;
    if (!_mine.isEmpty()) {
        mineTrailing = new QWidget;
        auto *controls = new QHBoxLayout(mineTrailing);
        controls->setContentsMargins(0, 0, 0, 0);
        auto *all = sharedAppButton(appText(MessageKeys::communityAllAction), QStringLiteral("community-home-mine-all"),
                                    QStringLiteral("text"), mineTrailing);
        connect(all, &QPushButton::clicked, this, [this] {
            communityPushNamed(this, QStringLiteral("community-mine"));
        });
        controls->addWidget(all);
        auto *key = new QPushButton(mineTrailing);
        key->setObjectName(QStringLiteral("community-home-invite-code-button"));
        key->setProperty("appButton", QStringLiteral("icon"));
        key->setIcon(sharedLineIcon(QStringLiteral("password"), SharedSchemeColors::current().onSurface, 18));
        key->setToolTip(appText(MessageKeys::communityInviteCodeTitle));
        key->setAccessibleName(appText(MessageKeys::communityInviteCodeTitle));
        key->setCursor(Qt::PointingHandCursor);
        connect(key, &QPushButton::clicked, this, [this] {
            // The callback is optional; without one a click does nothing.
            if (_inputs.openInviteCode) _inputs.openInviteCode();
        });
        controls->addWidget(key);
    }
    _addRow(_sectionTitle(appText(MessageKeys::communityAllianceMyCommunitiesTitle), mineTrailing));
    _addGap(12);
    if (_mine.isEmpty()) {
        _addRow(_emptyCard);
    } else {
        for (const CommunityListItem &item : _mine) {
            // The id is copied into the handler because item refers to an element of _mine, which
            // a later load replaces.
            const QString id = item.id;
            _addRow(new CommunityMineAcademyCard(item, [this, id] { _openAlliance(id); }));
            _addGap(10);
        }
    }
    _addGap(14);

    if (!_people.isEmpty()) {
        _addRow(_peopleSection());
        _addGap(18);
    }

    if (!_recommended.isEmpty()) {
        QWidget *shuffle = nullptr;
        // Matches the check in _shuffleRecommended: with two entries or fewer everything is
        // already visible and there is nothing to turn to.
        if (_recommended.size() >= 3) {
            auto *button = sharedAppButton(appText(MessageKeys::communityAllianceShuffle) + QStringLiteral(" ›"),
                                           QStringLiteral("community-recommended-shuffle"), QStringLiteral("text"));
            // Leaves the arrow out of the name that assistive tools read.
            button->setAccessibleName(appText(MessageKeys::communityAllianceShuffle));
            connect(button, &QPushButton::clicked, this, [this] { _shuffleRecommended(); });
            shuffle = button;
        }
        _addRow(_sectionTitle(appText(MessageKeys::communityAllianceRecommendedTitle), shuffle));
        _addGap(12);
        QList<AllianceCardData> cards;
        for (const CommunityListItem &item : _visibleRecommended()) cards.append(allianceCardDataFromCommunityItem(item));
        auto *list = new SharedAllianceCardList(cards, AllianceCardMode::grid,
                                                [this](const AllianceCardData &card, qsizetype) { _openAlliance(card.id); },
                                                appText(MessageKeys::communityAllianceEmptyTitle));
        list->setObjectName(QStringLiteral("community-recommended-list"));
        _addRow(list);
        _addGap(14);
    }

    if (!_notices.isEmpty()) {
        _addRow(new CommunityAllianceNoticeHeadline(_notices.first()));
        _addGap(20);
    }

    if (!_hotTopics.isEmpty()) {
        _addRow(_topicSection());
        _addGap(20);
    }

    // Cleared first because the old column has just been removed; if no further academies follow,
    // the null tells _appendMore to render in full.
    _moreColumn = nullptr;
    const QList<CommunityListItem> more = moreCommunities();
    if (!more.isEmpty()) {
        _addRow(_sectionTitle(appText(MessageKeys::communityAllianceMoreTitle)));
        _addGap(12);
        QList<AllianceCardData> cards;
        cards.reserve(more.size());
        for (const CommunityListItem &item : more) cards.append(allianceCardDataFromCommunityItem(item));
        // The wrapper exists so that _appendMore can add later lists to its layout, directly below
        // the first one and above the progress row.
        auto *column = new QWidget;
        column->setObjectName(QStringLiteral("community-more"));
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(0);
        auto *list = new SharedAllianceCardList(cards, AllianceCardMode::list,
                                                [this](const AllianceCardData &card, qsizetype) { _openAlliance(card.id); },
                                                appText(MessageKeys::communityAllianceEmptyTitle), column);
        list->setObjectName(QStringLiteral("community-more-list"));
        columnLayout->addWidget(list);
        _addRow(column);
        _moreColumn = column;
    }

    auto *ring = new SharedProgressRing(24, SharedSchemeColors::current().primary);
    ring->setObjectName(QStringLiteral("community-more-loading"));
    auto *holder = new QWidget;
    auto *holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 16, 0, 16);
    holderRow->addWidget(ring, 0, Qt::AlignHCenter);
    _addRow(holder);
    // Has to follow _addRow, which shows every row it adds and would otherwise undo this.
    holder->setVisible(_loadingMore);
    _moreProgress = holder;
    _rows->addStretch(1);
    _content->setUpdatesEnabled(true);
    // The layout is settled and the content resized before the offset returns, because a scroll
    // bar clamps its value to the range it has at that moment. If the new feed is shorter, the
    // position ends at the new maximum.
    _rows->activate();
    _content->adjustSize();
    bar->setValue(offset);
}

} // namespace inkvale
