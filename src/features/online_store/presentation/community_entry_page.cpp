/*
 * Runs a scrolling store page for one genre at a time, with each load, tap and genre switch ending
 * in a redraw from the member lists. A first load gathers all lists into a snapshot, which is kept
 * per genre and copied into the members if that genre still shows; further pages then extend the
 * recommendations alone. Since a coroutine can resume after the user has moved on, two generation
 * counters decide whether its answer still counts. Most changes rebuild the whole content widget,
 * while a further page is added in place so that the scroll position holds.
 */
#include "features/online_store/presentation/community_entry_page.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_preferences.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_card.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "features/social_core/domain/user_session_controller.h"
#include "app/shell/app_snack_bar.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// A titled section of the entry page.
QWidget *entrySection(const char *name, const QString &title, QWidget *child, QWidget *parent) {
    auto *card = new SharedSectionCard(title, child, QMargins(16, 16, 16, 12), QMargins(), parent);
    card->setObjectName(QString::fromLatin1(name));
    return card;
}

// A count of exactly 1 takes the singular message; 0, 2 and the rest take the plural one.
QString entryCountText(const char *key, const char *oneKey, qint64 count) {
    return appText(QString::fromLatin1(count == 1 ? oneKey : key), {{QStringLiteral("count"), QString::number(count)}});
}

// Changes each work of the author, since one author can have several in a list. The ids are
// compared as they stand, without trimming.
void entryFollowAuthor(QList<OnlineStoreWorkItem> &works, const QString &authorId, bool followed) {
    for (OnlineStoreWorkItem &work : works) {
        if (work.authorId == authorId) work = work.copyWith(followed);
    }
}

// The server's flag gives way to the followed authors read with the lists.
QList<OnlineStoreWorkItem> entryFlagFollowed(const QList<OnlineStoreWorkItem> &works, const QSet<QString> &followed) {
    QList<OnlineStoreWorkItem> flagged;
    flagged.reserve(works.size());
    // Works both ways: a flag the server had set is cleared when the author is not in the set.
    for (const OnlineStoreWorkItem &work : works) flagged << work.copyWith(followed.contains(work.authorId));
    return flagged;
}

} // namespace

// _inputs is declared before _activeGenre in the class, so it is initialised first and the genre
// is read from the moved-in inputs, not from the emptied parameter.
CommunityEntryPage::CommunityEntryPage(CommunityEntryPageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _activeGenre(_inputs.genre) {
    setObjectName(QStringLiteral("community-entry-page"));
    // Clock and preferences may be left out by the caller; from here on the page uses both without
    // a null check, so these defaults must come before the first load.
    if (!_inputs.clock) _inputs.clock = AppClock::system();
    if (!_inputs.preferences) _inputs.preferences = AppPreferences::shared();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 4, 12, 0);
    bar->addStretch(1);
    // Supplies the refresh button and the scroll area, which are null until this call, so it has
    // to come before the layout takes them and before the first _render.
    onlineStoreListFrame(
        this, QStringLiteral("community-entry"), loadMoreDistance, _refresh, _scroll,
        [this] { detachTask(this, _loadFirstPage(), QStringLiteral("online_store")); },
        [this] { detachTask(this, _loadMore(), QStringLiteral("online_store")); }, [this] { _render(); });
    bar->addWidget(_refresh);
    column->addLayout(bar);
    column->addWidget(_scroll, 1);

    // The follow controls follow the sign-in.
    if (_inputs.session) connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _render(); });
    // Comes before the load, so the first drawing already knows whether to show the guide. The
    // load draws once itself before it waits for an answer.
    _restoreGuideDismissed();
    detachTask(this, _loadFirstPage(), QStringLiteral("online_store"));
}

// A page without a session counts as signed out.
bool CommunityEntryPage::_signedIn() const { return _inputs.session && _inputs.session->state().isAuthenticated(); }

// A missing preference means not dismissed. As the member starts out false too, the page is
// redrawn here just when the guide has to go.
void CommunityEntryPage::_restoreGuideDismissed() {
    const bool dismissed = _inputs.preferences->getBool(guideDismissedKey()).value_or(false);
    if (dismissed != _guideDismissed) {
        _guideDismissed = dismissed;
        _render();
    }
}

// The key holds no genre, so closing the guide in one genre closes it for the others as well.
void CommunityEntryPage::_dismissGuide() {
    _guideDismissed = true;
    _render();
    _inputs.preferences->setValue(guideDismissedKey(), true);
}

// Further pages go through here: they come without a new read of the followed authors, so the set
// held by the page, including follows made since the load, decides their flags.
QList<OnlineStoreWorkItem> CommunityEntryPage::_applyAuthorFollowFlags(const QList<OnlineStoreWorkItem> &works) const {
    return entryFlagFollowed(works, _followedAuthorIds);
}

QList<RecommendedAuthorDigest> CommunityEntryPage::_buildAuthorDigests(const QList<OnlineStoreWorkItem> &works) {
    // A hash has no dependable order, so the ids are also listed as they first appear. The stable
    // sort below needs that order to settle equal scores.
    QList<QString> order;
    QHash<QString, QList<const OnlineStoreWorkItem *>> groups;
    for (const OnlineStoreWorkItem &work : works) {
        if (TextRules::isBlank(work.authorId)) continue;
        if (!groups.contains(work.authorId)) order << work.authorId;
        // The groups hold pointers into `works`, which stays unchanged during this call; the
        // digests copy what they need, so no pointer outlives it.
        groups[work.authorId] << &work;
    }
    QList<RecommendedAuthorDigest> digests;
    for (const QString &authorId : order) {
        QList<const OnlineStoreWorkItem *> group = groups.value(authorId);
        // Favourites weigh three times here, just to pick the title shown. With 100 views and 10
        // favourites a work rates 130, and one with 90 views and 20 favourites rates 150, so the
        // second gives the title.
        std::stable_sort(group.begin(), group.end(), [](const OnlineStoreWorkItem *a, const OnlineStoreWorkItem *b) {
            return a->viewCount + 3 * a->favoriteCount > b->viewCount + 3 * b->favoriteCount;
        });
        RecommendedAuthorDigest digest;
        digest.authorId = group.first()->authorId;
        digest.authorName = group.first()->authorName;
        digest.workCount = int(group.size());
        digest.topWorkTitle = group.first()->title;
        // The author's score counts a favourite once, unlike the sort above. The same two works
        // give 110 + 110 = 220.
        for (const OnlineStoreWorkItem *work : group) digest.score += work->viewCount + work->favoriteCount;
        digests << digest;
    }
    // Equal scores keep the order of first appearance.
    std::stable_sort(digests.begin(), digests.end(),
                     [](const RecommendedAuthorDigest &a, const RecommendedAuthorDigest &b) { return a.score > b.score; });
    // Fewer than digestCount authors are returned as they are, as mid stops at the end of the
    // list.
    return digests.mid(0, digestCount);
}

// The lists are joined in the same order as in _loadFirstPage, so digests of equal score come out
// in the same order from both places. A work that stands in two lists appears twice.
QList<OnlineStoreWorkItem> CommunityEntryPage::_allLoaded() const {
    return _dailyPicks + _hotWorks + _latestWorks + _recommendedWorks;
}

UiTask<> CommunityEntryPage::_loadFirstPage() {
    const OnlineStoreGenre genre = _activeGenre;
    // A refresh while this genre's first page loads is the same load.
    if (_loading) co_return;
    // Two marks are taken: the generation tells whether this load may still change the page, and
    // the entry per genre tells whether it may still write that genre's snapshot.
    const quint64 load = _firstLoads.next();
    _latestLoadOf.insert(int(genre), load);
    _loading = true;
    // A further page still under way is given up. Its coroutine will find the list generation
    // moved on and leave this flag alone, so the flag has to be cleared here.
    _loadingMore = false;
    _hasMore = true;
    _nextPage = 1;
    _error.reset();
    _listGeneration.invalidate();
    _render();
    const bool signedIn = _signedIn();
    try {
        // All at once: each request is under way before the first answer is awaited.
        QCoro::Task<QList<OnlineStoreWorkItem>> daily = _inputs.repository->listDailyPicks(genre);
        QCoro::Task<QList<OnlineStoreWorkItem>> hot = _inputs.repository->listHotWorks(genre);
        QCoro::Task<QList<OnlineStoreWorkItem>> latest = _inputs.repository->listLatestWorks(genre);
        QCoro::Task<SocialPagedResponse<OnlineStoreWorkItem>> recommended =
            _inputs.repository->listRecommendedWorks(genre, 1);
        // Optional because the request is made just for a signed-in viewer; below, its presence
        // decides whether there is an answer to wait for.
        std::optional<QCoro::Task<SocialPagedResponse<FollowedAuthorItem>>> followed;
        if (signedIn) followed.emplace(_inputs.repository->listFollowedAuthors(OnlineStoreRepository::maxFollowedAuthors));
        // The answers are taken in turn, and one failure ends the whole load: the lists and the
        // snapshot are filled after the last answer, so no half-read state is shown.
        const QList<OnlineStoreWorkItem> dailyItems = co_await daily;
        const QList<OnlineStoreWorkItem> hotItems = co_await hot;
        const QList<OnlineStoreWorkItem> latestItems = co_await latest;
        const SocialPagedResponse<OnlineStoreWorkItem> page = co_await recommended;
        QSet<QString> followedIds;
        // Signed out, the set stays empty, and entryFlagFollowed then marks each work as not
        // followed, whatever the server sent.
        if (followed) {
            const SocialPagedResponse<FollowedAuthorItem> authors = co_await *followed;
            for (const FollowedAuthorItem &author : authors.items) {
                if (!TextRules::isBlank(author.authorId)) followedIds.insert(author.authorId);
            }
        }
        // What this load read belongs to its genre, also when another genre shows by now.
        EntryPageGenreSnapshot snapshot;
        snapshot.followedAuthorIds = followedIds;
        snapshot.dailyPicks = entryFlagFollowed(dailyItems, followedIds);
        snapshot.hotWorks = entryFlagFollowed(hotItems, followedIds);
        snapshot.latestWorks = entryFlagFollowed(latestItems, followedIds);
        snapshot.recommendedWorks = entryFlagFollowed(page.items, followedIds);
        snapshot.authorDigests = _buildAuthorDigests(dailyItems + hotItems + latestItems + page.items);
        snapshot.nextPage = 2;
        // True while the pages read so far do not reach the total. Page 1 of 20 with a total of 45
        // gives 20 < 45, so there is more; page 3 gives 60 < 45, so there is not. The product is
        // computed in 64 bits.
        snapshot.hasMore = qint64(page.page) * page.pageSize < page.total;
        // Taken after the answers have arrived, so a slow load does not use up the snapshot's
        // lifetime.
        snapshot.savedAtMs = _inputs.clock->nowMs();
        // Suppose the user leaves genre A during its load, then returns and starts a second one.
        // The first answer may be stored while A has no newer load, but once the second has begun,
        // a late first answer must not overwrite it.
        if (_latestLoadOf.value(int(genre)) == load) _snapshots.insert(int(genre), snapshot);
        if (_firstLoads.isCurrent(load) && genre == _activeGenre) {
            _takeLists(snapshot);
            _listGeneration.invalidate();
        }
    } catch (const std::exception &) {
        if (_firstLoads.isCurrent(load) && genre == _activeGenre) _error = appText(MessageKeys::communityRetryTitle);
    }
    // A load that was overtaken leaves _loading alone, as the flag may by now belong to a newer
    // one. For the current load, loadFinished follows success and a caught failure alike.
    if (_firstLoads.isCurrent(load)) {
        _loading = false;
        _render();
        emit loadFinished();
    }
}

UiTask<> CommunityEntryPage::_loadMore() {
    // Scrolling can ask many times near the end of the list; the flags let one request through at
    // a time and none after the last page.
    if (_loading || _loadingMore || !_hasMore) co_return;
    const OnlineStoreGenre genre = _activeGenre;
    // Genre, generation and page are noted before the wait, because the members may stand for
    // another list when the answer comes.
    const quint64 list = _listGeneration.current();
    const int page = _nextPage;
    // Set before the ring is asked for: without a list to grow, _showMoreRing falls back to
    // _render, which reads this flag.
    _loadingMore = true;
    _showMoreRing(true);
    bool current = true;
    QList<OnlineStoreWorkItem> added;
    try {
        const SocialPagedResponse<OnlineStoreWorkItem> response = co_await _inputs.repository->listRecommendedWorks(genre, page);
        current = _listGeneration.isCurrent(list) && genre == _activeGenre;
        if (current) {
            added = _applyAuthorFollowFlags(response.items);
            _recommendedWorks.append(added);
            // Built again from all loaded works, since the new page may bring new authors or
            // change the scores of those already shown.
            _authorDigests = _buildAuthorDigests(_allLoaded());
            // Moves on just after success, so a failed page keeps its number and can be asked for
            // again.
            _nextPage = page + 1;
            _hasMore = qint64(response.page) * response.pageSize < response.total;
        }
    } catch (...) {
        // Not shown: the log records it, and the next scroll to the end asks for this page again.
        if (_listGeneration.isCurrent(list) && genre == _activeGenre) {
            _loadingMore = false;
            _showMoreRing(false);
        }
        throw;
    }
    // A page of a list that was replaced meanwhile is dropped, and so is its flag.
    if (!current) co_return;
    _loadingMore = false;
    if (!_appendMore(added)) _render();
    emit moreLoaded();
}

// The flag _loadingMore must already hold the new state, because the fallback draws the ring from
// it and not from `shown`.
void CommunityEntryPage::_showMoreRing(bool shown) {
    if (!_moreList || !_column) {
        _render();
        return;
    }
    onlineStoreShowMoreRing(_moreRing, _column, QStringLiteral("community-entry-loading-more"), shown);
}

// Changes the widgets alone; the caller has already added the page to _recommendedWorks and
// rebuilt _authorDigests. On false the caller draws everything again from those members.
bool CommunityEntryPage::_appendMore(const QList<OnlineStoreWorkItem> &page) {
    if (!_moreList || !_column) return false;
    if (_authorDigests != _shownDigests) {
        // The strip is rebuilt alone; a strip that appears or goes changes the whole column.
        if (!_authorsSection || _authorDigests.isEmpty()) return false;
        const int index = _column->indexOf(_authorsSection);
        if (index < 0) return false;
        QWidget *section = entrySection("community-entry-authors", appText(MessageKeys::communityEntryAuthorsTitle),
                                        _buildAuthorStrip(_content), _content);
        // Put at the old strip's index, so the new one takes its place and the old one moves down
        // until it is deleted below.
        _column->insertWidget(index, section);
        // Shown now, not a turn later: a column without it for a moment would pull the view up.
        section->show();
        // Deleted at once rather than later, so that the column does not hold both strips when it
        // is next laid out.
        delete _authorsSection;
        _authorsSection = section;
        // Notes what the strip now shows; otherwise the next page would replace it again without a
        // change.
        _shownDigests = _authorDigests;
    }
    // The page has arrived, so the ring goes. _moreList and _column were checked above, so this
    // call works in place and does not rebuild the content.
    _showMoreRing(false);
    onlineStoreAppendToList(_moreList, page, _content);
    return true;
}

void CommunityEntryPage::_selectGenre(OnlineStoreGenre genre) {
    if (genre == _activeGenre) return;
    _activeGenre = genre;
    if (_inputs.onGenreChanged) _inputs.onGenreChanged(genre);
    // Whatever runs for the genre left behind no longer decides what shows.
    _firstLoads.invalidate();
    _listGeneration.invalidate();
    // Must be cleared before the load below: _loadFirstPage returns at once while _loading is set,
    // and the new genre would then not be read.
    _loading = false;
    _loadingMore = false;
    const auto snapshot = _snapshots.constFind(int(genre));
    // A snapshot saved at 1000000 ms is used up to 1119999 ms; at 1120000 ms the difference equals
    // the lifetime and the genre is loaded anew.
    if (snapshot != _snapshots.constEnd() && _inputs.clock->nowMs() - snapshot->savedAtMs < snapshotLifetimeMs) {
        _applySnapshot(*snapshot);
        return;
    }
    detachTask(this, _loadFirstPage(), QStringLiteral("online_store"));
}

void CommunityEntryPage::_applySnapshot(const EntryPageGenreSnapshot &snapshot) {
    _takeLists(snapshot);
    _loading = false;
    _error.reset();
    _render();
}

// Copies without drawing. _applySnapshot and _loadFirstPage each draw afterwards, once they have
// settled _loading, so the page is not drawn in between with a flag that is out of date.
void CommunityEntryPage::_takeLists(const EntryPageGenreSnapshot &snapshot) {
    _followedAuthorIds = snapshot.followedAuthorIds;
    _dailyPicks = snapshot.dailyPicks;
    _hotWorks = snapshot.hotWorks;
    _latestWorks = snapshot.latestWorks;
    _authorDigests = snapshot.authorDigests;
    _recommendedWorks = snapshot.recommendedWorks;
    _nextPage = snapshot.nextPage;
    _hasMore = snapshot.hasMore;
}

UiTask<> CommunityEntryPage::_toggleFavorite(OnlineStoreWorkItem work) {
    // C++ does not allow co_await inside a catch handler, so the failure is noted there and the
    // login page opened after it.
    bool failed = false;
    try {
        const OnlineStoreWorkItem updated = co_await _inputs.repository->setFavorite(work, !work.isCollected);
        _applyWorkUpdate(updated);
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) co_await openLoginRequiredPage(this);
}

void CommunityEntryPage::_applyWorkUpdate(const OnlineStoreWorkItem &updated) {
    // The follow flag comes from the page's own set and not from the answer, so this work stays in
    // line with the author's others.
    const OnlineStoreWorkItem replacement = updated.copyWith(_followedAuthorIds.contains(updated.authorId));
    QList<OnlineStoreWorkItem> latest = _latestWorks;
    QList<OnlineStoreWorkItem> daily = _dailyPicks;
    QList<OnlineStoreWorkItem> hot = _hotWorks;
    // One work can stand in several lists, so the replacement is offered to each of them.
    onlineStoreReplaceFirst(latest, replacement);
    onlineStoreReplaceFirst(daily, replacement);
    onlineStoreReplaceFirst(hot, replacement);
    onlineStoreReplaceFirst(_recommendedWorks, replacement);
    _latestWorks = latest;
    _dailyPicks = daily;
    _hotWorks = hot;
    _render();
}

UiTask<> CommunityEntryPage::_toggleAuthorFollow(OnlineStoreWorkItem work) {
    bool failed = false;
    try {
        const OnlineStoreWorkItem updated = co_await _inputs.repository->setAuthorFollow(work, !work.isAuthorFollowed);
        // The set follows the state in the answer, not the one asked for. It is updated along with
        // the lists because later pages and favourite changes take their flags from it.
        if (updated.isAuthorFollowed) {
            _followedAuthorIds.insert(updated.authorId);
        } else {
            _followedAuthorIds.remove(updated.authorId);
        }
        _applyAuthorFollowToAuthor(updated.authorId, updated.isAuthorFollowed);
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) co_await openLoginRequiredPage(this);
}

void CommunityEntryPage::_applyAuthorFollowToAuthor(const QString &authorId, bool followed) {
    QList<OnlineStoreWorkItem> daily = _dailyPicks;
    QList<OnlineStoreWorkItem> hot = _hotWorks;
    QList<OnlineStoreWorkItem> latest = _latestWorks;
    entryFollowAuthor(daily, authorId, followed);
    entryFollowAuthor(hot, authorId, followed);
    entryFollowAuthor(latest, authorId, followed);
    entryFollowAuthor(_recommendedWorks, authorId, followed);
    _dailyPicks = daily;
    _hotWorks = hot;
    _latestWorks = latest;
    _render();
}

void CommunityEntryPage::_openWork(const OnlineStoreWorkItem &work) { openOnlineStoreWork(this, work); }

void CommunityEntryPage::_openAuthorProfile(const OnlineStoreWorkItem &work) { openOnlineStoreAuthor(this, work); }

// A digest holds no work, while the profile is opened from one, so the first loaded work of the
// author serves. Without a match the tap does nothing.
void CommunityEntryPage::_openAuthorProfileByDigest(const RecommendedAuthorDigest &digest) {
    for (const OnlineStoreWorkItem &work : _allLoaded()) {
        if (work.authorId == digest.authorId) {
            _openAuthorProfile(work);
            return;
        }
    }
}

// The pointer leads into a member list and holds until that list changes, so callers use it at
// once. Null means the work is no longer loaded.
const OnlineStoreWorkItem *CommunityEntryPage::_findShown(const QString &cardId) const {
    for (const QList<OnlineStoreWorkItem> *list : {&_dailyPicks, &_hotWorks, &_latestWorks, &_recommendedWorks}) {
        for (const OnlineStoreWorkItem &work : *list) {
            if (work.identity() == cardId) return &work;
        }
    }
    return nullptr;
}

void CommunityEntryPage::_render() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("community-entry-content"));
    auto *column = new QVBoxLayout(content);
    // Cleared while the new content is built, so that _showMoreRing and _appendMore cannot reach
    // into the old one. _column is set again last, when the new content is in place.
    _column = nullptr;
    _moreList = nullptr;
    _authorsSection = nullptr;
    _moreRing = nullptr;
    // Remembers which digests the strip is built from; _appendMore compares against this to tell
    // whether the strip must change.
    _shownDigests = _authorDigests;
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(14);
    // The ring takes the whole page just when there are no recommendations; a refresh over a
    // filled list leaves that list in view until the answers come.
    if (_loading && _recommendedWorks.isEmpty()) {
        column->addStretch(1);
        column->addWidget(new SharedProgressRing(28, colors.primary, content), 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (_error && _recommendedWorks.isEmpty()) {
        column->addStretch(1);
        column->addWidget(new OnlineStoreStatePanel(appText(MessageKeys::communityRetryTitle), *_error,
                                                    appText(MessageKeys::communityRetryAction),
                                                    [this] { detachTask(this, _loadFirstPage(), QStringLiteral("online_store")); },
                                                    content));
        column->addStretch(1);
    } else {
        if (!_guideDismissed) column->addWidget(_buildGuide(content));
        const bool any = !_dailyPicks.isEmpty() || !_authorDigests.isEmpty() || !_hotWorks.isEmpty() ||
                         !_latestWorks.isEmpty() || !_recommendedWorks.isEmpty();
        if (!any) {
            column->addWidget(new OnlineStoreStatePanel(appText(MessageKeys::communityEntryWorksEmptyTitle),
                                                        appText(MessageKeys::communityEntryWorksEmpty), std::nullopt, {},
                                                        content));
        } else {
            const auto section = [&](const char *name, const QString &title, QWidget *child) {
                QWidget *card = entrySection(name, title, child, content);
                column->addWidget(card);
                return card;
            };
            if (!_dailyPicks.isEmpty()) {
                section("community-entry-daily", appText(MessageKeys::communityEntryDailyPicksTitle), _buildSwiper(content));
            }
            if (!_authorDigests.isEmpty()) {
                _authorsSection =
                    section("community-entry-authors", appText(MessageKeys::communityEntryAuthorsTitle), _buildAuthorStrip(content));
            }
            if (!_hotWorks.isEmpty()) {
                section("community-entry-hot", appText(MessageKeys::communityEntryHotWorksTitle),
                        _buildGrid(_hotWorks.mid(0, sectionWorks), QStringLiteral("community-entry-hot-"), content));
            }
            if (!_latestWorks.isEmpty()) {
                section("community-entry-latest", appText(MessageKeys::communityEntryLatestWorksTitle),
                        _buildGrid(_latestWorks.mid(0, sectionWorks), QStringLiteral("community-entry-latest-"), content));
            }
            if (!_recommendedWorks.isEmpty()) {
                OnlineStoreWorkListInputs list;
                list.works = _recommendedWorks;
                list.metricLabel = [](const OnlineStoreWorkItem &work) {
                    return entryCountText("communityWorkViewCount", "communityWorkViewCountOne", work.viewCount);
                };
                list.onOpenWork = [this](const OnlineStoreWorkItem &work) { _openWork(work); };
                list.onToggleFavorite = [this](const OnlineStoreWorkItem &work) {
                    detachTask(this, _toggleFavorite(work), QStringLiteral("online_store"));
                };
                list.onOpenAuthor = [this](const OnlineStoreWorkItem &work) { _openAuthorProfile(work); };
                // Without this callback no follow action is handed to the list. A change of the
                // session draws the page again, which sets or omits it anew.
                if (_signedIn()) {
                    list.onToggleAuthorFollow = [this](const OnlineStoreWorkItem &work) {
                        detachTask(this, _toggleAuthorFollow(work), QStringLiteral("online_store"));
                    };
                }
                auto *more = new OnlineStoreWorkList(std::move(list), content);
                more->setObjectName(QStringLiteral("community-entry-more-list"));
                // Kept so that _appendMore can add cards to this list; without recommendations it
                // stays null and a further page leads to a full rebuild.
                _moreList = more;
                section("community-entry-more", appText(MessageKeys::communityEntryMoreWorksTitle), more);
            }
        }
        // Needed when something else, such as a favourite change, rebuilds the content while a
        // further page is under way; the ring would otherwise vanish early.
        if (_loadingMore) {
            auto *ring = new SharedProgressRing(24, colors.primary, content);
            ring->setObjectName(QStringLiteral("community-entry-loading-more"));
            column->addWidget(ring, 0, Qt::AlignCenter);
            _moreRing = ring;
        }
        column->addStretch(1);
    }
    onlineStoreReplaceContent(_scroll, _content, content);
    _content = content;
    _column = column;
}

QWidget *CommunityEntryPage::_buildGuide(QWidget *parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *guide = new SharedRoundedBox(parent);
    guide->setObjectName(QStringLiteral("community-entry-guide"));
    guide->setLook(colors.primaryContainer, Qt::transparent, 16);
    auto *row = new QHBoxLayout(guide);
    row->setContentsMargins(16, 12, 8, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new SharedText(appText(MessageKeys::communityHomeRecommendTab), sharedTextFont(SharedTextRole::titleSmall, 700),
                                 QColor(), 1, guide);
    // Given as a function, so each call reads the scheme current at that time, while `colors`
    // above is fixed when the guide is built.
    title->setColorSource([] { return SharedSchemeColors::current().onPrimaryContainer; });
    texts->addWidget(title);
    auto *text = new SharedText(appText(MessageKeys::communityEntryDescription), sharedTextFont(SharedTextRole::bodySmall),
                                QColor(), 3, guide);
    text->setColorSource([] { return SharedSchemeColors::current().onPrimaryContainer; });
    texts->addWidget(text);
    row->addLayout(texts, 1);
    auto *close = new QToolButton(guide);
    close->setObjectName(QStringLiteral("community-entry-guide-close"));
    close->setAutoRaise(true);
    close->setIcon(sharedLineIcon(QStringLiteral("close"), colors.onPrimaryContainer, 18));
    close->setToolTip(appText(MessageKeys::cancel));
    close->setAccessibleName(appText(MessageKeys::cancel));
    connect(close, &QToolButton::clicked, this, [this] { _dismissGuide(); });
    row->addWidget(close, 0, Qt::AlignTop);
    return guide;
}

QWidget *CommunityEntryPage::_buildSwiper(QWidget *parent) {
    QList<WorkCardData> cards;
    for (const OnlineStoreWorkItem &work : _dailyPicks) cards << workCardDataFromOnlineStoreItem(work);
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::swiper;
    config.communityStyle = true;
    // Each section has its own prefix, so a work with id 42 that is both a daily pick and popular
    // gets community-entry-daily-42 here and community-entry-hot-42 in the grid.
    config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("community-entry-daily-") + card.id; };
    // The work is looked up at the moment of the tap, so the handler gets the copy now in the
    // lists, with its current flags. This relies on the card's id being the work's identity().
    config.onTap = [this](const WorkCardData &card, qsizetype) {
        if (const OnlineStoreWorkItem *work = _findShown(card.id)) _openWork(*work);
    };
    config.onAuthorTap = [this](const WorkCardData &card, qsizetype) {
        if (const OnlineStoreWorkItem *work = _findShown(card.id)) _openAuthorProfile(*work);
    };
    auto *list = new SharedWorkCardList(std::move(cards), std::move(config), parent);
    list->setObjectName(QStringLiteral("community-entry-daily-list"));
    return list;
}

// `key` is the section's prefix for the card keys; the lambda holds its own copy, as it is kept in
// the config after this call ends.
QWidget *CommunityEntryPage::_buildGrid(const QList<OnlineStoreWorkItem> &works, const QString &key, QWidget *parent) {
    QList<WorkCardData> cards;
    for (const OnlineStoreWorkItem &work : works) cards << workCardDataFromOnlineStoreItem(work);
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::grid;
    config.communityStyle = true;
    config.gridCaption = WorkCardGridCaption::titled;
    config.keyBuilder = [key](const WorkCardData &card) { return key + card.id; };
    // The second line is the author, never the academy.
    config.subtitleBuilder = [](const WorkCardData &card) -> std::optional<QString> { return card.authorName.value_or(QString()); };
    config.onTap = [this](const WorkCardData &card, qsizetype) {
        if (const OnlineStoreWorkItem *work = _findShown(card.id)) _openWork(*work);
    };
    config.onAuthorTap = [this](const WorkCardData &card, qsizetype) {
        if (const OnlineStoreWorkItem *work = _findShown(card.id)) _openAuthorProfile(*work);
    };
    return new SharedWorkCardList(std::move(cards), std::move(config), parent);
}

QWidget *CommunityEntryPage::_buildAuthorStrip(QWidget *parent) {
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(10);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    for (const RecommendedAuthorDigest &digest : _authorDigests) {
        auto *card = new SharedInkBox(strip);
        card->setObjectName(QStringLiteral("community-entry-author-") + digest.authorId);
        card->setLook(colors.surfaceContainerLow, colors.outlineVariant, 14);
        card->setTappable(true);
        card->setFocusPolicy(Qt::StrongFocus);
        card->setFixedWidth(132);
        const QString count = entryCountText("communityEntryAuthorWorkCount", "communityEntryAuthorWorkCountOne", digest.workCount);
        card->setAccessibleName(digest.authorName + QStringLiteral(", ") + count);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(4);
        // Cut by grapheme, so a letter made of several code units stays whole. Leading spaces are
        // trimmed first, or the badge could show a blank.
        auto *badge = new QLabel(TextRules::graphemePrefix(TextRules::trim(digest.authorName), 1), card);
        badge->setTextFormat(Qt::PlainText);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(36, 36);
        badge->setFont(sharedSizedFont(16, 700));
        // The radius of 18 is half the fixed side of 36, which makes the badge a circle.
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 18px; }")
                                 .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name()));
        column->addWidget(badge);
        // `column` may be captured by reference because the helper is used within this pass of the
        // loop alone; the colour function inside outlives it and so copies `muted`.
        const auto line = [card, &column](const QString &text, const QFont &font, bool muted) {
            auto *shown = new SharedText(text, font, QColor(), 1, card);
            shown->setColorSource([muted] {
                const SharedSchemeColors now = SharedSchemeColors::current();
                return muted ? now.onSurfaceVariant : now.onSurface;
            });
            column->addWidget(shown);
        };
        line(digest.authorName, sharedTextFont(SharedTextRole::titleSmall, 600), false);
        line(count, sharedTextFont(SharedTextRole::labelSmall), true);
        line(digest.topWorkTitle, sharedTextFont(SharedTextRole::labelSmall), true);
        // The tap can come after _authorDigests has been replaced, so the handler keeps its own
        // copy and no reference into the list.
        const RecommendedAuthorDigest opened = digest;
        connect(card, &SharedInkBox::tapped, this, [this, opened] { _openAuthorProfileByDigest(opened); });
        row->addWidget(card);
    }
    row->addStretch(1);
    auto *scroller = new SharedHorizontalScroll([strip](QWidget *context) { return sharedStripScrollArea(context, strip, true); },
                                                parent);
    // Measured after all cards are in the row, since the size hint depends on them. A strip 100
    // high gives a scroller 108 high.
    scroller->setFixedHeight(strip->sizeHint().height() + 8);
    return scroller;
}

} // namespace inkvale
