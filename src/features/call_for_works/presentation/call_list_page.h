#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_dictionary.h"
#include "features/call_for_works/domain/call_filter.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/call_for_works/presentation/call_cards.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class AppClock;
class CallFilterBar;
class CallPageChrome;
class CallRepository;

// The full list of one source's calls: the filter bar over an endlessly scrolling list.
class CallListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    // How near the end a scroll asks for the next page.
    static constexpr int loadMoreDistance = 180;
    // After a further page failed, how long the list waits before it may ask again.
    static constexpr qint64 retryPauseMs = 2000;

    CallListPage(std::shared_ptr<CallRepository> repository, QString source, std::shared_ptr<AppClock> clock = nullptr,
                 QWidget *parent = nullptr);

    UiTask<> _loadDictionary();
    UiTask<> _loadFirstPage();
    UiTask<> _loadMore();
    UiTask<> _handleToggleFavorite(CallItem item);
    void _handleApplyFilter(CallFilter filter);
    void _handleScroll();

    const QString &source() const { return _source; }
    const QList<CallItem> &items() const { return _items; }
    const CallFilter &filter() const { return _filter; }
    const CallDictionary &dictionary() const { return _dictionary; }
    CallFilterBar *filterBar() const { return _filterBar; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    qint64 nextPage() const { return _nextPage; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }

    // Whether a page answer leaves more to load.
    static bool hasMoreAfter(qint64 page, qint64 pageSize, qint64 total);

signals:
    void firstPageFinished();
    void moreFinished();
    void dictionaryFinished();
    void favoriteFinished();

private:
    void _render();
    void _appendCards(qsizetype from);
    QString _title() const;
    CallCardBase *_cardFor(const CallItem &item, qsizetype index, QWidget *parent);

    std::shared_ptr<CallRepository> _repository;
    QString _source;
    std::shared_ptr<AppClock> _clock;
    CallPageChrome *_chrome = nullptr;
    CallFilterBar *_filterBar = nullptr;
    QList<CallItem> _items;
    CallDictionary _dictionary;
    CallFilter _filter;
    bool _loading = false;
    bool _loadingMore = false;
    bool _hasMore = true;
    qint64 _nextPage = 1;
    quint64 _generation = 0;
    // Monotonic time before which no further page is asked; zero when there is no pause.
    qint64 _retryNotBeforeMs = 0;
    std::optional<QString> _errorMessage;
    // The list shown while there are items; cards are appended to it.
    QPointer<CallCardColumn> _list;
    QPointer<QWidget> _moreIndicator;
    QList<QPointer<CallCardBase>> _cards;
};

} // namespace inkvale
