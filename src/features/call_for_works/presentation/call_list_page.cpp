/*
 * Shows the calls of one source page by page and fetches the next page when the scroll bar nears
 * its end. A first-page load raises the generation, resets the paging state and replaces the
 * items, while a further page keeps the generation it started under and appends only if that is
 * still current. Applying a filter goes through the same first-page load. The dictionary for the
 * filter bar loads on its own, so its failure does not hold up the list. Items and cards share
 * their indexes, which lets a favourite change update a single card.
 */
#include "features/call_for_works/presentation/call_list_page.h"

#include "app/platform/app_clock.h"
#include "app/shell/app_snack_bar.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/presentation/call_error_message.h"
#include "features/call_for_works/presentation/call_filter_bar.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &callListSource() {
    static const QString source = QStringLiteral("call.list");
    return source;
}

} // namespace

// With 45 calls and pages of 20, page 2 gives 40 < 45 and more is left, while page 3 gives 60 < 45
// and the list ends. A total of exactly 40 ends after page 2, and a total of 0 ends at once.
bool CallListPage::hasMoreAfter(qint64 page, qint64 size, qint64 total) { return page * size < total; }

CallListPage::CallListPage(std::shared_ptr<CallRepository> repository, QString source, std::shared_ptr<AppClock> clock,
                           QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _source(std::move(source)),
      _clock(clock ? std::move(clock) : AppClock::system()) {
    setObjectName(QStringLiteral("call-list-page"));
    // Set before the filter bar is built from _filter, so the bar begins with a filter that
    // already names this page's source.
    _filter.source = _source;
    _chrome = new CallPageChrome(this, QStringLiteral("call-list"), [this] { detachTask(this, _loadFirstPage(), callListSource()); });
    // The dictionary is still empty at this point, so the bar takes no space until _loadDictionary
    // hands it the sections.
    _filterBar = new CallFilterBar(_dictionary, _filter, [this](CallFilter filter) { _handleApplyFilter(std::move(filter)); });
    _chrome->scaffold()->addBarRow(_filterBar);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::NoFrame);
    divider->setProperty("appDivider", true);
    divider->setFixedHeight(1);
    _chrome->scaffold()->addBarRow(divider);
    connect(_chrome->scaffold()->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _handleScroll(); });
    connectRetranslate(this, [this] {
        _chrome->retranslate(_title());
        _render();
    });
    // The two loads do not wait for each other, so calls can appear before the filter does.
    detachTask(this, _loadDictionary(), callListSource());
    detachTask(this, _loadFirstPage(), callListSource());
}

QString CallListPage::_title() const {
    if (_source == QLatin1String("aggregated")) return appText(MessageKeys::callListAggregatedTitle);
    if (_source == QLatin1String("platform")) return appText(MessageKeys::callListCommunityTitle);
    return appText(MessageKeys::callListTitle);
}

UiTask<> CallListPage::_loadDictionary() {
    try {
        CallDictionary dictionary = co_await _repository->loadDictionary();
        _dictionary = std::move(dictionary);
        _filterBar->setDictionary(_dictionary);
    } catch (const std::exception &error) {
        // Without the dictionary there is nothing to filter by; the list loads all the same.
        qInfo().noquote() << "call dictionary unavailable:" << error.what();
    }
    emit dictionaryFinished();
}

// May be started while an earlier load of either kind is running. Raising the generation makes the
// older answers stale, and the fields below are set back as if no page had been fetched.
UiTask<> CallListPage::_loadFirstPage() {
    const quint64 generation = ++_generation;
    _loading = true;
    // A further page still in flight will see a changed generation and leave this flag alone, so
    // it has to be cleared here or _loadMore would stay blocked.
    _loadingMore = false;
    _hasMore = true;
    _nextPage = 1;
    _retryNotBeforeMs = 0;
    _errorMessage.reset();
    // A reload over existing items keeps them on screen until the answer arrives; the loading view
    // is for an empty list.
    if (_items.isEmpty()) _render();
    try {
        SocialPagedResponse<CallItem> page = co_await _repository->listCalls(_filter, 1, pageSize);
        // A newer load now owns _loading and the items, so this one leaves without rendering or
        // signalling.
        if (generation != _generation) co_return;
        _items = std::move(page.items);
        _nextPage = 2;
        // Page and size are taken from the answer, so the sum follows what the server reports and
        // not the size that was asked for.
        _hasMore = hasMoreAfter(page.page, page.pageSize, page.total);
    } catch (...) {
        if (generation != _generation) co_return;
        _errorMessage = callErrorMessage(*_repository, std::current_exception());
    }
    _loading = false;
    _render();
    emit firstPageFinished();
}

void CallListPage::_handleScroll() {
    const QScrollBar *bar = _chrome->scaffold()->scrollArea()->verticalScrollBar();
    // Without a scroll range the distance to the end is 0 and would pass the test below, so that
    // case is turned away first.
    if (!_list || bar->maximum() <= 0) return;
    // With a maximum of 1000, a value of 820 leaves 180 and asks for more, while 819 leaves 181
    // and does not. Scrolling on calls this repeatedly, and _loadMore itself turns away the extra
    // requests.
    if (bar->maximum() - bar->value() <= loadMoreDistance) detachTask(this, _loadMore(), callListSource());
}

UiTask<> CallListPage::_loadMore() {
    if (_loading || _loadingMore || !_hasMore) co_return;
    // A further page that just failed is not asked again on every scroll.
    if (_retryNotBeforeMs && _clock->monotonicMs() < _retryNotBeforeMs) co_return;
    // Read without raising it: a further page belongs to the current list, and a first-page load
    // started meanwhile makes its answer stale.
    const quint64 generation = _generation;
    _loadingMore = true;
    if (_list && !_moreIndicator) {
        _moreIndicator = new QWidget;
        _moreIndicator->setObjectName(QStringLiteral("call-list-more"));
        auto *row = new QVBoxLayout(_moreIndicator);
        row->addWidget(new SharedProgressRing(22, SharedSchemeColors::current().primary, _moreIndicator), 0, Qt::AlignHCenter);
        _list->append(_moreIndicator);
    }
    std::exception_ptr failure;
    try {
        SocialPagedResponse<CallItem> page = co_await _repository->listCalls(_filter, _nextPage, pageSize);
        if (generation == _generation) {
            // Taken before the append, so _appendCards builds just the new cards. With 20 items
            // shown and 20 more arriving, it starts at index 20.
            const qsizetype from = _items.size();
            _items += page.items;
            ++_nextPage;
            _hasMore = hasMoreAfter(page.page, page.pageSize, page.total);
            _retryNotBeforeMs = 0;
            // The ring goes before the cards are added, otherwise they would land below it.
            // Deleting it makes the QPointer null, so the second delete further down does nothing.
            delete _moreIndicator;
            _appendCards(from);
        }
    } catch (...) {
        failure = std::current_exception();
        // A failure at 10000 ms blocks requests until 12000 ms, when the scroll handler may ask
        // again. The monotonic clock keeps the pause independent of changes to the system time.
        if (generation == _generation) _retryNotBeforeMs = _clock->monotonicMs() + retryPauseMs;
    }
    if (generation == _generation) {
        _loadingMore = false;
        // Gone at once: the cards appended above it stay where they are.
        delete _moreIndicator;
    }
    emit moreFinished();
    // The page shows nothing of it; the failure goes to the log of unhandled work.
    if (failure) std::rethrow_exception(failure);
}

// The bar is given the filter back so that its pending edits match what is applied, and paging
// then restarts from page 1.
void CallListPage::_handleApplyFilter(CallFilter filter) {
    _filter = std::move(filter);
    _filterBar->setAppliedFilter(_filter);
    detachTask(this, _loadFirstPage(), callListSource());
}

UiTask<> CallListPage::_handleToggleFavorite(CallItem item) {
    try {
        const CallItem updated = co_await _repository->setFavorite(item.id, !item.isFavorited);
        // Searched by id after the await, because the list may have grown or been replaced while
        // the request ran.
        for (qsizetype i = 0; i < _items.size(); ++i) {
            if (_items.at(i).id != item.id) continue;
            _items[i] = updated;
            if (i < _cards.size() && _cards.at(i)) _cards.at(i)->setItem(updated);
            break;
        }
        AppSnackBar::show(this, appText(updated.isFavorited ? MessageKeys::callFavoriteAdded : MessageKeys::callFavoriteRemoved));
    } catch (...) {
        AppSnackBar::show(this, callErrorMessage(*_repository, std::current_exception()));
    }
    emit favoriteFinished();
}

// The captured index stays right because items are appended or replaced in place, and when the
// whole list is exchanged _render builds new cards in the same step.
CallCardBase *CallListPage::_cardFor(const CallItem &item, qsizetype index, QWidget *parent) {
    // The entry as it is when pressed: a favourite change replaces it in place.
    const auto current = [this, index] { return _items.value(index); };
    CallCardCallbacks callbacks;
    callbacks.onTap = [this, current] {
        callPushNamed(this, QStringLiteral("call-detail"), {{QStringLiteral("callId"), current().id}});
    };
    callbacks.onFavorite = [this, current] { detachTask(this, _handleToggleFavorite(current()), callListSource()); };
    if (_source == QLatin1String("aggregated")) return new CallInfoRow(item, std::move(callbacks), parent);
    if (_source == QLatin1String("platform")) return new CallPostCard(item, std::move(callbacks), parent);
    return new CallCard(item, std::move(callbacks), parent);
}

void CallListPage::_appendCards(qsizetype from) {
    // With no list on screen the items are still kept, and the next _render creates cards for them
    // from index 0.
    if (!_list) return;
    for (qsizetype i = from; i < _items.size(); ++i) {
        CallCardBase *card = _cardFor(_items.at(i), i, _list);
        _cards << card;
        _list->append(card);
    }
}

void CallListPage::_render() {
    SharedFeatureScaffold *scaffold = _chrome->scaffold();
    // Clearing a QPointer only forgets the widget and does not delete it; the old content is
    // replaced through setContent.
    _list.clear();
    _moreIndicator.clear();
    _cards.clear();
    // Items take precedence over the loading and error states, so those two views appear only
    // while there is nothing to list.
    if (_items.isEmpty()) {
        if (_loading) {
            scaffold->setContent(callLoadingView());
        } else if (_errorMessage) {
            scaffold->setContent(callStatePanel(QStringLiteral("call-list-error"), appText(MessageKeys::callRetryTitle),
                                                *_errorMessage, appText(MessageKeys::callRetryAction),
                                                [this] { detachTask(this, _loadFirstPage(), callListSource()); }));
        } else {
            scaffold->setContent(callStatePanel(QStringLiteral("call-list-empty"), appText(MessageKeys::callListEmptyTitle),
                                                appText(MessageKeys::callListEmptyDescription)));
        }
        return;
    }
    auto *list = new CallCardColumn;
    list->setObjectName(QStringLiteral("call-list-items"));
    // Has to be set before _appendCards, which returns at once when _list is null.
    _list = list;
    _appendCards(0);
    scaffold->setContent(list);
}

} // namespace inkvale
