/*
 * Shows works by followed authors or favourite works, with totals for both, in one scrolling list.
 * Loads write their results into shared state (_items, the totals, _followedAuthorIds and the
 * paging flags), and _render builds the whole content anew from that state. A further page is the
 * exception: it is normally appended to the list on screen. Each first load takes a new number
 * from _loads, and a load whose number is no longer current drops its result, so switching views
 * or refreshing cannot mix pages. Follow and favourite toggles change the same state once the
 * repository has answered.
 */
#include "features/community/presentation/community_follow_page.h"

#include "app/navigation/app_auth_navigation.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// An empty `followed` means that the authors were not read with this page, which differs from a
// reader who follows nobody: that is a present answer without items.
struct FollowFetched {
    SocialPagedResponse<OnlineStoreWorkItem> page;
    std::optional<SocialPagedResponse<FollowedAuthorItem>> followed;
};

// One page of a view; the authors' first page also reads whom the reader follows.
QCoro::Task<FollowFetched> followFetch(std::shared_ptr<OnlineStoreRepository> repository, CommunityFollowTab tab, int page) {
    FollowFetched fetched;
    if (tab == CommunityFollowTab::favorites) {
        QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> favorites =
            repository->listFavoriteWorks(page, OnlineStoreRepository::followFeedPageSize);
        fetched.page = co_await std::move(favorites);
        co_return fetched;
    }
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> works = repository->listFollowedAuthorWorks(page);
    fetched.page = co_await std::move(works);
    // Later pages leave `followed` empty, and _takePage then marks their works from the ids kept
    // since the first page.
    if (page == 1) {
        QCoro::Task<SocialPagedResponse<FollowedAuthorItem>> followed =
            repository->listFollowedAuthors(OnlineStoreRepository::maxFollowedAuthors);
        fetched.followed = co_await std::move(followed);
    }
    co_return fetched;
}

// The two totals, from requests of one entry each.
QCoro::Task<std::pair<qint64, qint64>> followTotals(std::shared_ptr<OnlineStoreRepository> repository) {
    QCoro::Task<SocialPagedResponse<FollowedAuthorItem>> authorsCounting = repository->listFollowedAuthors(1);
    // Just the total of each answer is used, so one entry per page is enough. The favourites are
    // asked for after the authors' answer has come, and a failure of either request fails both
    // totals.
    const SocialPagedResponse<FollowedAuthorItem> authors = co_await std::move(authorsCounting);
    QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> favoritesCounting = repository->listFavoriteWorks(1, 1);
    const SocialPagedResponse<OnlineStoreWorkItem> favorites = co_await std::move(favoritesCounting);
    co_return std::pair<qint64, qint64>{authors.total, favorites.total};
}

// Page 2 of 20 entries covers 40, so a total of 41 means more and a total of 40 does not. The
// product is computed in 64 bits, since two large ints could overflow.
bool followHasMore(const SocialPagedResponse<OnlineStoreWorkItem> &page) { return qint64(page.page) * page.pageSize < page.total; }

// The colour comes from a callback that reads the current scheme, so it is not fixed to the scheme
// in force when the text was made.
SharedText *followText(const QString &text, const QFont &font, bool muted, int lines, QWidget *parent) {
    auto *shown = new SharedText(text, font, QColor(), lines, parent);
    shown->setColorSource([muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return muted ? colors.onSurfaceVariant : colors.onSurface;
    });
    return shown;
}

// Unlike the texts, a card takes its colours once, when it is built; a later _render makes new
// cards with the colours current by then.
SharedRoundedBox *followCard(const QString &name, QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *card = new SharedRoundedBox(parent);
    card->setObjectName(name);
    card->setLook(colors.surface, colors.outlineVariant, 16);
    return card;
}

// An icon, a title and a text beside it.
QWidget *followTile(const char *icon, const QString &title, const QString &text, QWidget *parent) {
    auto *tile = new QWidget(parent);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 4, 0, 4);
    auto *glyph = new QLabel(tile);
    glyph->setPixmap(sharedLineIcon(QString::fromLatin1(icon), SharedSchemeColors::current().primary, 22).pixmap(22, 22));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(followText(title, sharedTextFont(SharedTextRole::titleSmall, 700), false, 1, tile));
    texts->addWidget(followText(text, sharedTextFont(SharedTextRole::bodySmall), true, 3, tile));
    row->addLayout(texts, 1);
    return tile;
}

} // namespace

// The order matters here: onlineStoreListFrame sets _refresh and _scroll, so they can go into the
// layouts only after it, and the first load comes last because its _render needs the segment
// buttons and the scroll area.
CommunityFollowPage::CommunityFollowPage(std::shared_ptr<OnlineStoreRepository> repository,
                                         std::shared_ptr<UserSessionController> session, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _session(std::move(session)) {
    setObjectName(QStringLiteral("community-follow-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _segmentBar = new QWidget(this);
    auto *bar = new QHBoxLayout(_segmentBar);
    bar->setContentsMargins(12, 4, 12, 4);
    bar->setSpacing(0);
    const auto segment = [this, bar](const char *name, CommunityFollowTab tab) {
        auto *button = new QToolButton(_segmentBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumHeight(30);
        connect(button, &QToolButton::clicked, this, [this, tab] { _selectTab(tab); });
        bar->addWidget(button);
        return button;
    };
    _authorsSegment = segment("community-follow-segment-authors", CommunityFollowTab::authors);
    _favoritesSegment = segment("community-follow-segment-favorites", CommunityFollowTab::favorites);
    // The stretch stands between the segments and the refresh button, which is added after it and
    // so ends up at the far side of the bar.
    bar->addStretch(1);
    onlineStoreListFrame(
        this, QStringLiteral("community-follow"), loadMoreDistance, _refresh, _scroll,
        [this] { detachTask(this, _loadFirstPage(), QStringLiteral("online_store")); },
        [this] { detachTask(this, _loadMore(), QStringLiteral("online_store")); }, [this] { _render(); });
    bar->addWidget(_refresh);
    column->addWidget(_segmentBar);
    column->addWidget(_scroll, 1);

    // Signing in or out changes which branch _render takes, so a change of the session draws the
    // page again without a new load.
    if (_session) connect(_session.get(), &UserSessionController::stateChanged, this, [this] { _render(); });
    detachTask(this, _loadFirstPage(), QStringLiteral("online_store"));
}

// A page built without a session counts as signed out.
bool CommunityFollowPage::_signedIn() const { return _session && _session->state().isAuthenticated(); }

QToolButton *CommunityFollowPage::segmentButton(CommunityFollowTab tab) const {
    return tab == CommunityFollowTab::authors ? _authorsSegment : _favoritesSegment;
}

QString CommunityFollowPage::_activeTabLabel() const {
    return appText(_activeTab == CommunityFollowTab::favorites ? MessageKeys::communityFollowFavoritesTab
                                                                : MessageKeys::communityFollowAuthorsTab);
}

// Brings a fetched page in line with what is known about followed authors. When the followed list
// came along it replaces the stored ids first, because the loop below sets the flag of each work
// from them. In the favourites view the works pass through as they came.
SocialPagedResponse<OnlineStoreWorkItem> CommunityFollowPage::_takePage(
    SocialPagedResponse<OnlineStoreWorkItem> page, const std::optional<SocialPagedResponse<FollowedAuthorItem>> &followed) {
    if (followed) {
        _followedAuthorIds.clear();
        for (const FollowedAuthorItem &author : followed->items) _followedAuthorIds.insert(author.authorId);
        _authorsTotal = followed->total;
    }
    if (_activeTab == CommunityFollowTab::authors) {
        for (OnlineStoreWorkItem &work : page.items) work = work.copyWith(_followedAuthorIds.contains(work.authorId));
    }
    return page;
}

// Starts the active view over from page 1. It renders once before waiting, to show the new state,
// and once more when the answers or an error are in. The items on screen are not cleared at the
// start, so a reload that fails leaves them in place.
UiTask<> CommunityFollowPage::_loadFirstPage() {
    const quint64 load = _loads.next();
    const CommunityFollowTab tab = _activeTab;
    _loading = true;
    // A further page still on its way is outdated by the new number and will return without
    // touching this flag, so it is cleared here; otherwise _loadMore would stay blocked.
    _loadingMore = false;
    _hasMore = true;
    _nextPage = 1;
    _error.reset();
    _render();
    try {
        // Both under way before either answer is awaited.
        QCoro::Task<FollowFetched> fetching = followFetch(_repository, tab, 1);
        // An error from either task ends in the catch below, so a page whose totals could not be
        // read is not taken over.
        QCoro::Task<std::pair<qint64, qint64>> counting = followTotals(_repository);
        FollowFetched fetched = co_await std::move(fetching);
        const std::pair<qint64, qint64> totals = co_await std::move(counting);
        // Leaves everything to the newer load, which owns the flags by now. An outdated load does
        // not emit loadFinished either.
        if (!_loads.isCurrent(load)) co_return;
        // Set before _takePage, which overwrites the authors' total if the followed list was read
        // with the page. The favourites' total is likewise overwritten below by that of the page
        // itself.
        _authorsTotal = totals.first;
        _favoritesTotal = totals.second;
        const SocialPagedResponse<OnlineStoreWorkItem> page = _takePage(std::move(fetched.page), fetched.followed);
        _items = page.items;
        _nextPage = 2;
        _hasMore = followHasMore(page);
        if (tab == CommunityFollowTab::favorites) _favoritesTotal = page.total;
    } catch (const std::exception &error) {
        // An outdated load must not put its error over the state of the newer one.
        if (!_loads.isCurrent(load)) co_return;
        _error = communityLoadFailureText(error);
    }
    _loading = false;
    _render();
    emit loadFinished();
}

// Appends the next page. Scrolling can ask for this many times in a row, and the first test lets
// one request through at a time, so the same page is not added twice.
UiTask<> CommunityFollowPage::_loadMore() {
    if (_loading || _loadingMore || !_hasMore) co_return;
    // Uses the current number instead of taking a new one: a further page belongs to the first
    // load before it, and a new first load makes both outdated.
    const quint64 load = _loads.current();
    const CommunityFollowTab tab = _activeTab;
    const int next = _nextPage;
    // Set before the ring is asked for, since _showMoreRing may fall back to _render, which reads
    // this flag.
    _loadingMore = true;
    _showMoreRing(true);
    QList<OnlineStoreWorkItem> added;
    // A page that also read whom the reader follows may change the totals and flags shown.
    bool followedRead = false;
    try {
        QCoro::Task<FollowFetched> fetching = followFetch(_repository, tab, next);
        FollowFetched fetched = co_await std::move(fetching);
        if (!_loads.isCurrent(load)) co_return;
        // After a failed first load _nextPage is still 1 and _hasMore still true, so this path can
        // fetch page 1 and receive the followed authors with it.
        followedRead = fetched.followed.has_value();
        const SocialPagedResponse<OnlineStoreWorkItem> page = _takePage(std::move(fetched.page), fetched.followed);
        added = page.items;
        _items.append(added);
        // Moved on only after success; after a failure the same page is asked for again.
        _nextPage = next + 1;
        _hasMore = followHasMore(page);
    } catch (...) {
        // Not shown: the log records it, and the next scroll near the end asks again.
        if (_loads.isCurrent(load)) {
            _loadingMore = false;
            _showMoreRing(false);
        }
        // Passed on after the flag and the ring are reset, so that the next attempt is not turned
        // away by the test at the top.
        throw;
    }
    _loadingMore = false;
    // Appending keeps the widgets already shown. A full render is needed when there is no list yet
    // or when the followed authors were read anew, since the summary above the list may then be
    // out of date.
    if (_list && !followedRead) {
        _showMoreRing(false);
        onlineStoreAppendToList(_list, added, _content);
    } else {
        _render();
    }
}

// Changes the ring inside the present content. Without a list or a column to put it in, a full
// render takes over, and that adds the ring itself if _loadingMore is set.
void CommunityFollowPage::_showMoreRing(bool shown) {
    auto *column = _content ? qobject_cast<QVBoxLayout *>(_content->layout()) : nullptr;
    if (!_list || !column) {
        _render();
        return;
    }
    onlineStoreShowMoreRing(_moreRing, column, QStringLiteral("community-follow-loading-more"), shown);
}

OnlineStoreWorkList *CommunityFollowPage::workList() const { return _list; }

void CommunityFollowPage::_selectTab(CommunityFollowTab tab) {
    // A click flips a checkable button, so a tap on the active segment would leave it unchecked.
    // Rendering the segments sets it back, and no load is started.
    if (tab == _activeTab) {
        _renderSegments();
        return;
    }
    _activeTab = tab;
    detachTask(this, _loadFirstPage(), QStringLiteral("online_store"));
}

// Follows or unfollows the author of a work and applies the answer to all loaded works by that
// author, not just the one tapped. The work is taken by value because it must outlast the wait.
UiTask<> CommunityFollowPage::_toggleAuthorFollow(OnlineStoreWorkItem work) {
    bool failed = false;
    try {
        QCoro::Task<OnlineStoreWorkItem> sending = _repository->setAuthorFollow(work, !work.isAuthorFollowed);
        const OnlineStoreWorkItem updated = co_await std::move(sending);
        const bool followed = updated.isAuthorFollowed;
        // The id set is kept in step with the answer, because pages loaded later take their follow
        // flags from it.
        if (followed) {
            _followedAuthorIds.insert(updated.authorId);
        } else {
            _followedAuthorIds.remove(updated.authorId);
        }
        // An unfollowed author has no place in the authors view: if three loaded works are by that
        // author, all three go. The favourites view keeps them and changes their flag.
        if (_activeTab == CommunityFollowTab::authors && !followed) {
            _items.removeIf([&](const OnlineStoreWorkItem &item) { return item.authorId == updated.authorId; });
        } else {
            for (OnlineStoreWorkItem &item : _items) {
                if (item.authorId == updated.authorId) item = item.copyWith(followed);
            }
        }
        _render();
    } catch (const std::exception &) {
        failed = true;
    }
    // C++ does not allow co_await inside a catch handler, so the handler just notes the failure
    // and the waiting is done here.
    if (failed) {
        QCoro::Task<bool> telling = openLoginRequiredPage(this);
        co_await std::move(telling);
    }
}

// Switches the favourite mark of one work. Unlike a follow, this concerns a single entry, which is
// found by the identity of the work and not by its author.
UiTask<> CommunityFollowPage::_toggleFavorite(OnlineStoreWorkItem work) {
    bool failed = false;
    try {
        QCoro::Task<OnlineStoreWorkItem> sending = _repository->setFavorite(work, !work.isCollected);
        const OnlineStoreWorkItem updated = co_await std::move(sending);
        // In the favourites view an entry that is no longer collected is removed; in the other
        // cases the answer replaces the entry and it stays in the list.
        if (_activeTab == CommunityFollowTab::favorites && !updated.isCollected) {
            const QString identity = work.identity();
            _items.removeIf([&](const OnlineStoreWorkItem &item) { return item.identity() == identity; });
            _render();
        } else {
            _replaceItem(updated);
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) {
        QCoro::Task<bool> telling = openLoginRequiredPage(this);
        co_await std::move(telling);
    }
}

// The follow flag is set from _followedAuthorIds and not taken from the given work, so the entry
// agrees with the stored ids.
void CommunityFollowPage::_replaceItem(const OnlineStoreWorkItem &work) {
    onlineStoreReplaceFirst(_items, work.copyWith(_followedAuthorIds.contains(work.authorId)));
    _render();
}

// Brings both buttons in line with _activeTab, whatever a click has done to their checked state.
// The authors segment is hidden while signed out.
void CommunityFollowPage::_renderSegments() {
    const bool signedIn = _signedIn();
    _authorsSegment->setVisible(signedIn);
    _authorsSegment->setText(appText(MessageKeys::communityFollowAuthorsTab));
    _authorsSegment->setAccessibleName(_authorsSegment->text());
    _favoritesSegment->setText(appText(MessageKeys::communityFollowFavoritesTab));
    _favoritesSegment->setAccessibleName(_favoritesSegment->text());
    _authorsSegment->setChecked(_activeTab == CommunityFollowTab::authors);
    _favoritesSegment->setChecked(_activeTab == CommunityFollowTab::favorites);
}

// Builds the card with both totals from the values passed in, not from the members, so the
// signed-out page can show zeros.
QWidget *CommunityFollowPage::_summary(const QString &title, qint64 authors, qint64 favorites, QWidget *parent) const {
    SharedRoundedBox *card = followCard(QStringLiteral("community-follow-summary"), parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(followText(title, sharedTextFont(SharedTextRole::titleMedium, 700), false, 1, card));
    auto *metrics = new QHBoxLayout;
    const auto metric = [card, metrics](const char *name, const char *icon, const QString &label, qint64 value) {
        auto *box = new QWidget(card);
        box->setObjectName(QString::fromLatin1(name));
        // Gives a screen reader the label and the number together: with a value of 12 it is the
        // label followed by " 12".
        box->setAccessibleName(label + QStringLiteral(" ") + QString::number(value));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 6, 0, 0);
        auto *glyph = new QLabel(box);
        glyph->setPixmap(sharedLineIcon(QString::fromLatin1(icon), SharedSchemeColors::current().primary, 20).pixmap(20, 20));
        row->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->addWidget(followText(label, sharedTextFont(SharedTextRole::labelSmall), true, 1, box));
        auto *number = new SharedText(QString::number(value), sharedTextFont(SharedTextRole::titleLarge, 800), QColor(), 1, box);
        number->setObjectName(QString::fromLatin1(name) + QStringLiteral("-value"));
        number->setColorSource([] { return SharedSchemeColors::current().primary; });
        texts->addWidget(number);
        row->addLayout(texts, 1);
        metrics->addWidget(box, 1);
    };
    metric("community-follow-authors-total", "personAdd", appText(MessageKeys::communityFollowAuthorsTab), authors);
    metric("community-follow-favorites-total", "heart", appText(MessageKeys::communityFollowFavoritesTab), favorites);
    column->addLayout(metrics);
    return card;
}

// Builds the content for exactly one state, tested in this order: signed out, loading with nothing
// to show, failed with nothing to show, works, empty. Because works on hand come after the two
// tests for an empty list, a reload or an error does not take them off the screen.
void CommunityFollowPage::_render() {
    // Signed out the authors view is not offered: the favourites show instead, after this turn.
    if (!_signedIn() && _activeTab == CommunityFollowTab::authors) {
        QTimer::singleShot(0, this, [this] {
            // Tested again because the session or the view may have changed before the timer
            // fires. With `this` as its context the timer does nothing once the page is gone.
            if (!_signedIn() && _activeTab == CommunityFollowTab::authors) {
                _activeTab = CommunityFollowTab::favorites;
                _render();
            }
        });
    }
    _renderSegments();
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("community-follow-content"));
    // Both pointers refer to widgets of the content about to be replaced, so they are cleared
    // before the new content is built; _list stays null in the states without works.
    _list = nullptr;
    _moreRing = nullptr;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    const auto panel = [&](const QString &title, const QString &message, const std::optional<QString> &action,
                           std::function<void()> run) {
        auto *shown = new OnlineStoreStatePanel(title, message, action, std::move(run), content);
        shown->setObjectName(QStringLiteral("community-follow-state"));
        column->addWidget(shown);
    };
    // Comes first so that works loaded earlier are not shown after signing out.
    if (!_signedIn()) {
        column->addWidget(_summary(appText(MessageKeys::communityFollowFavoritesTab), 0, 0, content));
        SharedRoundedBox *preview = followCard(QStringLiteral("community-follow-preview"), content);
        auto *previewColumn = new QVBoxLayout(preview);
        previewColumn->setContentsMargins(16, 12, 16, 12);
        previewColumn->addWidget(followText(appText(MessageKeys::communityHomeFollowTab),
                                            sharedTextFont(SharedTextRole::titleMedium, 700), false, 1, preview));
        previewColumn->addWidget(followTile("personAdd", appText(MessageKeys::communityFollowAuthorsTab),
                                            appText(MessageKeys::communityAuthorFollowLoginHint), preview));
        previewColumn->addWidget(followTile("heart", appText(MessageKeys::communityFollowFavoritesTab),
                                            appText(MessageKeys::communityFollowFavoritesEmptyDescription), preview));
        column->addWidget(preview);
        panel(appText(MessageKeys::communityHomeFollowTab), appText(MessageKeys::communityAuthorFollowLoginHint),
              appText(MessageKeys::userGoToLogin), [this] { AppAuthNavigation::pushLoginRequired(this); });
    } else if (_loading && _items.isEmpty()) {
        column->addStretch(1);
        column->addWidget(new SharedProgressRing(28, colors.primary, content), 0, Qt::AlignCenter);
    } else if (_error && _items.isEmpty()) {
        // The button runs a new first load, which clears the error before it renders.
        panel(appText(MessageKeys::communityRetryTitle), *_error, appText(MessageKeys::communityRetryAction),
              [this] { detachTask(this, _loadFirstPage(), QStringLiteral("online_store")); });
    } else if (!_items.isEmpty()) {
        column->addWidget(_summary(_activeTabLabel(), _authorsTotal, _favoritesTotal, content));
        SharedRoundedBox *banner = followCard(QStringLiteral("community-follow-banner"), content);
        auto *bannerColumn = new QVBoxLayout(banner);
        bannerColumn->setContentsMargins(16, 12, 16, 12);
        bannerColumn->addWidget(followText(_activeTabLabel(), sharedTextFont(SharedTextRole::titleSmall, 700), false, 1, banner));
        bannerColumn->addWidget(followText(appText(_activeTab == CommunityFollowTab::favorites
                                                       ? MessageKeys::communityFollowFavoritesEmptyDescription
                                                       : MessageKeys::communityFollowAuthorsEmptyDescription),
                                           sharedTextFont(SharedTextRole::bodySmall), true, 2, banner));
        column->addWidget(banner);
        OnlineStoreWorkListInputs list;
        // The list gets its own copy, so a later change to _items shows only after a render or an
        // explicit append.
        list.works = _items;
        list.metricLabel = [](const OnlineStoreWorkItem &work) {
            // A count of 1 has its own text; 0 and the others share the one with the number.
            return appText(work.favoriteCount == 1 ? MessageKeys::communityWorkFavoriteCountOne : MessageKeys::communityWorkFavoriteCount,
                           {{QStringLiteral("count"), QString::number(work.favoriteCount)}});
        };
        list.onOpenWork = [this](const OnlineStoreWorkItem &work) { openOnlineStoreWork(this, work); };
        list.onOpenAuthor = [this](const OnlineStoreWorkItem &work) { openOnlineStoreAuthor(this, work); };
        list.onToggleFavorite = [this](const OnlineStoreWorkItem &work) {
            detachTask(this, _toggleFavorite(work), QStringLiteral("online_store"));
        };
        list.onToggleAuthorFollow = [this](const OnlineStoreWorkItem &work) {
            detachTask(this, _toggleAuthorFollow(work), QStringLiteral("online_store"));
        };
        _list = new OnlineStoreWorkList(std::move(list), content);
        column->addWidget(_list);
    } else {
        const bool favorites = _activeTab == CommunityFollowTab::favorites;
        panel(appText(favorites ? MessageKeys::communityFollowFavoritesEmptyTitle : MessageKeys::communityFollowAuthorsEmptyTitle),
              appText(favorites ? MessageKeys::communityFollowFavoritesEmptyDescription
                                : MessageKeys::communityFollowAuthorsEmptyDescription),
              std::nullopt, {});
    }
    column->addStretch(1);
    // A render in the middle of loading a further page would otherwise lose the ring, since it was
    // part of the old content.
    if (_list && _loadingMore) onlineStoreShowMoreRing(_moreRing, column, QStringLiteral("community-follow-loading-more"), true);
    // The old content is still in _content during this call; the member moves to the new one
    // afterwards.
    onlineStoreReplaceContent(_scroll, _content, content);
    _content = content;
}

} // namespace inkvale
