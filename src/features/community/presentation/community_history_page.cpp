/*
 * Shows the reading history kept on this device as a list that grows page by page, with a way to
 * clear it and to toggle favourites. The loads change the items and paging fields, and _render
 * then builds the whole content anew from them; only a further page is added to the list already
 * on show. The history is read synchronously, while changing a favourite is awaited. The loading
 * flags keep a scroll or a show event from starting a second read during a load.
 */
#include "features/community/presentation/community_history_page.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/online_store/data/online_store_repository.h"
#include "features/online_store/presentation/online_store_state_panel.h"
#include "features/online_store/presentation/online_store_work_list.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Only a count of exactly 1 takes the singular text; 0 takes the plural one.
QString historyFavoriteCount(qint64 count) {
    return appText(count == 1 ? MessageKeys::communityWorkFavoriteCountOne : MessageKeys::communityWorkFavoriteCount,
                   {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

// An embedded page leaves out the back button, the title and the bar's clear button, so those
// pointers stay null and later code tests them. The first load starts here, before the page is
// ever shown.
CommunityHistoryPage::CommunityHistoryPage(std::shared_ptr<OnlineStoreRepository> repository, bool embedded, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _embedded(embedded) {
    setObjectName(QStringLiteral("community-history-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("community-history-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 12, 4);
    QToolButton *back = nullptr;
    SharedText *title = nullptr;
    if (!_embedded) {
        back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("community-history-back"));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, QStringLiteral("/community-home")); });
        barRow->addWidget(back);
        title = new SharedText(QString(), sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 1, bar);
        title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        barRow->addWidget(title, 1);
        _barClear = new QPushButton(bar);
        _barClear->setObjectName(QStringLiteral("community-history-bar-clear"));
        _barClear->setProperty("appButton", QStringLiteral("text"));
        connect(_barClear, &QPushButton::clicked, this, [this] { detachTask(this, _clearHistory(), QStringLiteral("online_store")); });
        barRow->addWidget(_barClear);
    } else {
        // Takes the place of the title and pushes the refresh button to the right end.
        barRow->addStretch(1);
    }
    // Holds the texts and icon colours that depend on language and theme, so they can be set again
    // later. `back` and `title` are captured by value and must have their final values by this
    // point.
    const auto redraw = [this, back, title] {
        const QColor ink = SharedSchemeColors::current().onSurfaceVariant;
        if (back) {
            back->setIcon(sharedLineIcon(QStringLiteral("back"), ink, 22));
            back->setToolTip(appText(MessageKeys::commonBack));
            back->setAccessibleName(appText(MessageKeys::commonBack));
        }
        if (title) title->setText(appText(MessageKeys::communityFollowHistoryTab));
        if (_barClear) {
            _barClear->setText(appText(MessageKeys::communityFollowClearHistory));
            _barClear->setAccessibleName(appText(MessageKeys::communityFollowClearHistory));
        }
        _render();
    };
    onlineStoreListFrame(
        this, QStringLiteral("community-history"), loadMoreDistance, _refresh, _scroll,
        [this] { detachTask(this, _loadFirstPage(), QStringLiteral("online_store")); },
        [this] { detachTask(this, _loadMore(), QStringLiteral("online_store")); }, redraw);
    // Has to follow onlineStoreListFrame, which is given _refresh and _scroll before they are
    // placed in the layout.
    barRow->addWidget(_refresh);
    column->addWidget(bar);
    column->addWidget(_scroll, 1);
    detachTask(this, _loadFirstPage(), QStringLiteral("online_store"));
}

void CommunityHistoryPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; they do not read the history again.
    if (event->spontaneous()) return;
    // The list is this device's and read at once: works opened while it was hidden (the reading
    // home builds it long before its segment is chosen) come first when it shows; an unchanged
    // first page keeps the list where it was scrolled.
    if (_loading || _loadingMore) return;
    try {
        const QList<OnlineStoreWorkItem> first = _repository->listReadHistory(1).items;
        // Compares the fresh first page with the same number of leading items: with 40 shown and
        // 20 read, the first 20 must match. An empty page matches trivially, so it needs the
        // second test: it ends here only if nothing is shown either, and a history emptied
        // elsewhere is loaded again.
        if (first == _items.mid(0, first.size()) && (!first.isEmpty() || _items.isEmpty())) return;
    } catch (const std::exception &) {
        // The load below says so.
    }
    detachTask(this, _loadFirstPage(), QStringLiteral("online_store"));
}

// Starts over at page 1. _items is kept until the read succeeds, so after a failure the earlier
// works stay on show and the error panel appears only if there were none.
UiTask<> CommunityHistoryPage::_loadFirstPage() {
    _loading = true;
    _loadingMore = false;
    _hasMore = true;
    _nextPage = 1;
    _error.reset();
    _render();
    try {
        const SocialPagedResponse<OnlineStoreWorkItem> page = _repository->listReadHistory(1);
        _items = page.items;
        _nextPage = 2;
        // Compares the works covered so far with the total: with 45 works in pages of 20, page 2
        // covers 40 and leaves more, page 3 reaches 60 and ends the list. The cast makes the
        // product 64 bits wide.
        _hasMore = qint64(page.page) * page.pageSize < page.total;
    } catch (const std::exception &) {
        _error = appText(MessageKeys::communityRetryTitle);
    }
    _loading = false;
    _render();
    // Sent after a failed load as well, so a listener has to look at the state to tell the two
    // apart.
    emit loadFinished();
    co_return;
}

UiTask<> CommunityHistoryPage::_loadMore() {
    // Scrolling can ask again and again near the end of the list; the call does nothing during a
    // load or after the last page.
    if (_loading || _loadingMore || !_hasMore) co_return;
    _loadingMore = true;
    QList<OnlineStoreWorkItem> added;
    try {
        // Read from this device at once: there is no wait to show a ring for.
        const SocialPagedResponse<OnlineStoreWorkItem> page = _repository->listReadHistory(_nextPage);
        added = page.items;
        _items.append(added);
        // Moves on only after the read succeeded, so a failed page is not skipped.
        _nextPage += 1;
        _hasMore = qint64(page.page) * page.pageSize < page.total;
    } catch (...) {
        // Not shown: the log records it, and the next scroll asks for the same page.
        _loadingMore = false;
        // The flag is cleared before the exception goes on, since otherwise the test at the top
        // would refuse each later page until a first load resets it.
        throw;
    }
    _loadingMore = false;
    // The cards shown stay as they are; only a list not shown yet needs the whole content.
    if (_list) {
        // Passes just the new works, as _items already holds them together with the earlier ones.
        onlineStoreAppendToList(_list, added, _content);
    } else {
        _render();
    }
    co_return;
}

OnlineStoreWorkList *CommunityHistoryPage::workList() const { return _list; }

UiTask<> CommunityHistoryPage::_clearHistory() {
    // No question first: the history is this device's own list of visits.
    _repository->clearHistory();
    // Reading page 1 again replaces the old items and resets the paging fields, which leads to the
    // empty panel once nothing is stored.
    co_await _loadFirstPage();
}

// Asks for the opposite of the state the card had when it was clicked. The item is a copy, so it
// stays valid during the await even if the list is rebuilt meanwhile.
UiTask<> CommunityHistoryPage::_toggleFavorite(OnlineStoreWorkItem item) {
    bool failed = false;
    try {
        const OnlineStoreWorkItem updated = co_await _repository->setFavorite(item, !item.isCollected);
        _replaceItem(updated);
    } catch (const std::exception &) {
        failed = true;
    }
    // C++ does not allow co_await inside a catch handler, so the handler only notes the failure
    // and the login page is awaited here. Any standard exception takes this way, whatever its
    // cause.
    if (failed) co_await openLoginRequiredPage(this);
}

// Builds the content anew, so the card and its favourite count come from the updated work.
void CommunityHistoryPage::_replaceItem(const OnlineStoreWorkItem &updated) {
    onlineStoreReplaceFirst(_items, updated);
    _render();
}

// Builds a complete new content widget and swaps it in at the end. The ring and the panels need an
// empty _items, so works already loaded stay on show during a reload or after an error.
void CommunityHistoryPage::_render() {
    if (_barClear) _barClear->setVisible(!_items.isEmpty());
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("community-history-content"));
    // Cleared first and set again only in the branch with works. While a ring or panel shows,
    // workList therefore gives null and _loadMore draws the whole content.
    _list = nullptr;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    // The stretches above and below keep the panel in the middle of the height.
    const auto panel = [&](OnlineStoreStatePanel *shown) {
        shown->setObjectName(QStringLiteral("community-history-state"));
        column->addStretch(1);
        column->addWidget(shown);
        column->addStretch(1);
    };
    if (_loading && _items.isEmpty()) {
        column->addStretch(1);
        column->addWidget(new SharedProgressRing(28, colors.primary, content), 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (_error && _items.isEmpty()) {
        panel(new OnlineStoreStatePanel(appText(MessageKeys::communityRetryTitle), *_error,
                                        appText(MessageKeys::communityRetryAction),
                                        [this] { detachTask(this, _loadFirstPage(), QStringLiteral("online_store")); }, content));
    } else if (_items.isEmpty()) {
        panel(new OnlineStoreStatePanel(appText(MessageKeys::communityFollowHistoryEmptyTitle),
                                        appText(MessageKeys::communityFollowHistoryEmptyDescription), std::nullopt, {}, content));
    } else {
        auto *banner = new SharedRoundedBox(content);
        banner->setObjectName(QStringLiteral("community-history-banner"));
        banner->setLook(colors.primaryContainer, Qt::transparent, 16);
        auto *row = new QHBoxLayout(banner);
        row->setContentsMargins(16, 12, 12, 12);
        auto *texts = new QVBoxLayout;
        auto *title = new SharedText(appText(MessageKeys::communityFollowHistoryTab), sharedTextFont(SharedTextRole::titleSmall, 700),
                                     QColor(), 1, banner);
        // Passes a function instead of a fixed colour, so the label can ask for the current
        // scheme's colour again.
        title->setColorSource([] { return SharedSchemeColors::current().onPrimaryContainer; });
        texts->addWidget(title);
        auto *text = new SharedText(appText(MessageKeys::communityFollowHistoryEmptyDescription),
                                    sharedTextFont(SharedTextRole::bodySmall), QColor(), 2, banner);
        text->setColorSource([] { return SharedSchemeColors::current().onPrimaryContainer; });
        texts->addWidget(text);
        row->addLayout(texts, 1);
        auto *clear = new QPushButton(sharedLineIcon(QStringLiteral("sweep"), colors.primary, 18),
                                      appText(MessageKeys::communityFollowClearHistory), banner);
        clear->setObjectName(QStringLiteral("community-history-clear"));
        clear->setProperty("appButton", QStringLiteral("outlined"));
        clear->setAccessibleName(clear->text());
        connect(clear, &QPushButton::clicked, this, [this] { detachTask(this, _clearHistory(), QStringLiteral("online_store")); });
        row->addWidget(clear, 0, Qt::AlignVCenter);
        column->addWidget(banner);

        OnlineStoreWorkListInputs list;
        // The list gets all pages loaded so far, not just the latest one.
        list.works = _items;
        list.metricLabel = [](const OnlineStoreWorkItem &work) { return historyFavoriteCount(work.favoriteCount); };
        list.onOpenWork = [this](const OnlineStoreWorkItem &work) { openOnlineStoreWork(this, work); };
        list.onToggleFavorite = [this](const OnlineStoreWorkItem &work) {
            detachTask(this, _toggleFavorite(work), QStringLiteral("online_store"));
        };
        list.onOpenAuthor = [this](const OnlineStoreWorkItem &work) { openOnlineStoreAuthor(this, work); };
        _list = new OnlineStoreWorkList(std::move(list), content);
        column->addWidget(_list);
        column->addStretch(1);
    }
    // The old content is still in _content at this call, which needs it for the swap; the member
    // is updated only afterwards.
    onlineStoreReplaceContent(_scroll, _content, content);
    _content = content;
}

} // namespace inkvale
