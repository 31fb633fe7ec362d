/*
 * Runs one search at a time against either the store repository or the academy repository and
 * rebuilds the page's content from the outcome. Text submitted in the field and entries chosen
 * from the history both enter through _doSearch, which stores results or a failure in members;
 * _render then turns those members into widgets. A generation counter shared by the searches
 * decides whose answer may still be written. History edits and successful searches go through
 * _loadHistory, which re-reads the store before drawing. Taps on results end in _push, which hands
 * a route name and one parameter to the router.
 */
#include "features/community/presentation/community_search_page.h"

#include "app/navigation/app_router.h"
#include "features/community/data/community_repository.h"
#include "features/community/data/search_history_store.h"
#include "features/community/presentation/community_alliance_card.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_work_card.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/app_bar_search_field.h"
#include "shared/presentation/shared_alliance_card_list.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_search_history_chips.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView searchSource{"community"};

// The identity of a work on this page: storeItemId, or id when that is empty, so an empty
// storeItemId with id "w7" gives "w7". _openWork matches the tapped card's id against this key.
QString storeWorkKey(const OnlineStoreWorkItem &work) { return work.storeItemId.isEmpty() ? work.id : work.storeItemId; }

} // namespace

// Sets up the search mode and the title bar only. The history is not read here but on the first
// show.
CommunitySearchPage::CommunitySearchPage(CommunitySearchPageInputs inputs, QWidget *parent)
    : SharedFeatureScaffold(1232, parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-search-page"));
    // Every tab other than directory means a work search. The mode is fixed for the page's
    // lifetime, and the texts, the repository used and the author lookup all depend on it.
    _isWorkSearch = _inputs.tab != CommunityHomeTab::directory;
    _field = new AppBarSearchField(
        QString(), [this](const QString &text) { detachTask(this, _doSearch(text), searchSource); }, {}, true);
    _field->setObjectName(QStringLiteral("community-search-field"));
    setTitleWidget(_field);
    _clear = addAction(QStringLiteral("community-search-clear-history"), QStringLiteral("delete"), [this] { _clearHistory(); });
    // Hidden until _render finds a history that is not empty.
    _clear->hide();
    connectRetranslate(this, [this] { _retranslate(); });
}

CommunitySearchPage::~CommunitySearchPage() = default;

// A widget gets a show event each time it becomes visible again, so _started limits the focus grab
// and the first history load to the first one. Later shows leave the current results and focus
// alone.
void CommunitySearchPage::showEvent(QShowEvent *event) {
    SharedFeatureScaffold::showEvent(event);
    if (_started) return;
    _started = true;
    _field->setFocus();
    _loadHistory();
}

// Re-reads the history and redraws the whole page, results included, so callers need no _render of
// their own. Without a store the history is simply empty.
void CommunitySearchPage::_loadHistory() {
    _history = _inputs.historyStore ? _inputs.historyStore->listHistory() : QStringList();
    _render();
}

// The text is taken by value because the coroutine outlives the caller's string once it suspends.
// Each co_await is followed by a generation check before any member is written.
UiTask<> CommunitySearchPage::_doSearch(QString text) {
    const QString query = TextRules::trim(text);
    // A blank query leaves the page as it is; since the counter is not raised, a search already
    // running still delivers its results.
    if (query.isEmpty()) co_return;
    // If search 1 is waiting when search 2 starts, the counter becomes 2; search 1 then wakes
    // holding 1, sees the mismatch and leaves. It must not clear _loading on the way out, because
    // that flag now belongs to search 2.
    const quint64 generation = ++_searchGeneration;
    _lastQuery = query;
    _loading = true;
    _failure.reset();
    // Brings the field in line with the query when it came from a history entry or had spaces
    // around it.
    if (_field->text() != query) _field->setText(query);
    _render();
    try {
        if (_isWorkSearch) {
            std::optional<OnlineStoreNumericAuthorMatch> match;
            if (isOnlineStoreNumericId(query)) match = co_await _inputs.storeRepository->findAuthorByNumericId(query);
            // Checked between the two requests as well, so an outdated search does not send the
            // second one.
            if (generation != _searchGeneration) co_return;
            const QList<OnlineStoreWorkItem> works = co_await _inputs.storeRepository->searchWorks(query);
            if (generation != _searchGeneration) co_return;
            // Members change only after both requests have answered, so an author match never
            // appears beside works from another query. If either request throws, the whole search
            // counts as failed.
            _works = works;
            _authorMatch = match;
            _communities.clear();
        } else {
            const QList<CommunityListItem> communities = co_await _inputs.communityRepository->searchCommunities(query);
            if (generation != _searchGeneration) co_return;
            _communities = communities;
            _authorMatch.reset();
            _works.clear();
        }
    } catch (const std::exception &error) {
        // A late failure of an outdated search must not wipe the results or the loading state of
        // the newer one.
        if (generation != _searchGeneration) co_return;
        const auto *social = dynamic_cast<const SocialApiException *>(&error);
        // Errors other than SocialApiException have no text of their own here and fall back to the
        // retry title, which _render recognises.
        _failure = social ? communityFailureText(*social) : appText(MessageKeys::communityRetryTitle);
        _works.clear();
        _communities.clear();
        _authorMatch.reset();
        _loading = false;
        _render();
        co_return;
    }
    _loading = false;
    // Reached by a search that answered, even with no results. Recording comes before _loadHistory
    // so that the reload picks up the new entry, and that reload also draws the results.
    if (_inputs.historyStore) _inputs.historyStore->recordSearch(query);
    _loadHistory();
}

// Looks the card up among the current works and stops at the first match. An unknown id or a blank
// key opens nothing.
void CommunitySearchPage::_openWork(const QString &cardId) {
    for (const OnlineStoreWorkItem &work : std::as_const(_works)) {
        const QString key = storeWorkKey(work);
        if (key != cardId) continue;
        if (!TextRules::isBlank(key)) _push(QStringLiteral("online-work-detail"), QStringLiteral("storeItemId"), key);
        return;
    }
}

void CommunitySearchPage::_removeHistory(const QString &entry) {
    if (_inputs.historyStore) _inputs.historyStore->removeSearch(entry);
    _loadHistory();
}

void CommunitySearchPage::_clearHistory() {
    if (_inputs.historyStore) _inputs.historyStore->clear();
    _loadHistory();
    // Clearing empties the history, which makes _render hide the button just pressed, so the focus
    // is moved to the field.
    _field->setFocus();
}

// Does nothing when the page has no router above it.
void CommunitySearchPage::_push(const QString &route, const QString &parameter, const QString &value) {
    if (AppRouter *router = AppRouter::of(this)) router->pushNamed(route, {{parameter, value}});
}

QWidget *CommunitySearchPage::_buildBanner() const {
    auto *banner = new SharedRoundedBox;
    banner->setObjectName(QStringLiteral("community-search-banner"));
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    banner->setLook(colors.surfaceContainer, QColor(Qt::transparent), 16);
    auto *column = new QVBoxLayout(banner);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *title = new SharedText(appText(_isWorkSearch ? MessageKeys::communitySearchHintWorks : MessageKeys::communitySearchHintAlliances),
                                 sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 2, banner);
    title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(title);
    auto *text = new SharedText(appText(_isWorkSearch ? MessageKeys::communitySearchBannerWorks : MessageKeys::communitySearchBannerAlliances),
                                sharedTextFont(SharedTextRole::bodySmall), QColor(), 3, banner);
    text->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(text);
    return banner;
}

// Requires _authorMatch to hold a value; _render checks that before calling.
QWidget *CommunitySearchPage::_buildAuthorCard() {
    const OnlineStoreNumericAuthorMatch match = *_authorMatch;
    auto *avatar = new QLabel;
    sharedBindLineIcon(avatar, QStringLiteral("personOutline"), [avatar] { return SharedSchemeColors::of(avatar).primary; }, 28);
    auto *chevron = new QLabel;
    sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [chevron] { return SharedSchemeColors::of(chevron).onSurfaceVariant; }, 20);
    const QString title = match.nickname.isEmpty() ? appText(MessageKeys::communitySearchAuthorFallback) : match.nickname;
    const QString subtitle = appText(MessageKeys::communitySearchUserIdLabel, {{QStringLiteral("id"), match.numericId}});
    // Copied for the tap handler, so the card does not depend on _authorMatch, which a later
    // search may reset.
    const QString authorId = match.authorId;
    auto *card = new SharedFeatureActionTile(avatar, title, subtitle, chevron, [this, authorId] {
        _push(QStringLiteral("community-author-profile"), QStringLiteral("authorId"), authorId);
    });
    card->setObjectName(QStringLiteral("numeric-author-search-result"));
    return card;
}

// Builds a fresh content widget from the members on each call and passes it to setContent. Loading
// takes precedence over failure, and failure over history and results, so results of the previous
// search that are still in the members stay out of sight while a new one runs.
void CommunitySearchPage::_render() {
    _clear->setVisible(!_history.isEmpty());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (_loading) {
        auto *ring = new SharedProgressRing(32, SharedSchemeColors::of(this).primary, content);
        ring->setObjectName(QStringLiteral("community-search-loading"));
        column->addSpacing(48);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        setContent(content);
        return;
    }
    column->addWidget(_buildBanner());
    if (_failure) {
        const QString title = appText(MessageKeys::communityRetryTitle);
        // When the failure is just the fallback text, the second line is left empty so the same
        // sentence does not appear twice.
        auto *panel = new CommunityStatePanel(title, *_failure == title ? QString() : *_failure, content);
        panel->setObjectName(QStringLiteral("community-search-failure"));
        column->addWidget(panel);
        setContent(content);
        return;
    }
    // Past queries are offered only before the first search. _lastQuery is not emptied again, so
    // they do not return afterwards, though the clear button still follows the history.
    if (_lastQuery.isEmpty() && !_history.isEmpty()) {
        column->addWidget(new SharedSearchHistoryChips(
            appText(MessageKeys::communitySearchHistoryTitle), _history, QStringLiteral("community-search-history"),
            [this](const QString &entry) { detachTask(this, _doSearch(entry), searchSource); },
            [this](const QString &entry) { _removeHistory(entry); }, content));
    }
    // An author found by number counts as a result: with no works but a match, the author card
    // appears without the empty panel. Before the first search nothing is also true, which is why
    // the next condition asks for a query too.
    const bool nothing = _works.isEmpty() && _communities.isEmpty() && !(_isWorkSearch && _authorMatch);
    if (!_lastQuery.isEmpty() && nothing) {
        auto *empty = new CommunityStatePanel(
            appText(MessageKeys::communitySearchEmptyResult),
            appText(_isWorkSearch ? MessageKeys::communitySearchBannerWorks : MessageKeys::communitySearchBannerAlliances), content);
        empty->setObjectName(QStringLiteral("community-search-empty"));
        column->addWidget(empty);
    }
    if (_isWorkSearch && _authorMatch) column->addWidget(_buildAuthorCard());
    if (!_works.isEmpty()) {
        QList<WorkCardData> cards;
        for (const OnlineStoreWorkItem &work : std::as_const(_works)) cards << workCardDataFromOnlineStoreItem(work);
        SharedWorkCardListConfig config;
        config.mode = WorkCardMode::grid;
        config.communityStyle = true;
        config.gridCaption = WorkCardGridCaption::compact;
        config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("community-search-work-") + card.id; };
        // The card carries only its id; _openWork finds the work for it in _works, the list these
        // cards were built from.
        config.onTap = [this](const WorkCardData &card, qsizetype) { _openWork(card.id); };
        auto *list = new SharedWorkCardList(cards, config, content);
        list->setObjectName(QStringLiteral("community-search-works"));
        column->addWidget(list);
    }
    if (!_communities.isEmpty()) {
        QList<AllianceCardData> cards;
        for (const CommunityListItem &item : std::as_const(_communities)) cards << allianceCardDataFromCommunityItem(item);
        auto *list = new SharedAllianceCardList(
            cards, AllianceCardMode::grid,
            [this](const AllianceCardData &card, qsizetype) { _push(QStringLiteral("community-detail"), QStringLiteral("id"), card.id); },
            QString(), content);
        list->setObjectName(QStringLiteral("community-search-academies"));
        column->addWidget(list);
    }
    setContent(content);
}

// Renews the texts held by the title bar, then redraws, because the banner, panels and cards take
// their texts when they are built. The field's hint also serves as the window title.
void CommunitySearchPage::_retranslate() {
    const QString hint = appText(_isWorkSearch ? MessageKeys::communitySearchHintWorks : MessageKeys::communitySearchHintAlliances);
    _field->setHint(hint);
    setWindowTitle(hint);
    setActionLabel(_clear, appText(MessageKeys::communitySearchClearHistory));
    _render();
}

} // namespace inkvale
