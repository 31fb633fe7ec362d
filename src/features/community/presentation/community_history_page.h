#pragma once

#include "app/platform/ui_task.h"
#include "features/online_store/domain/online_store_work_item.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class QToolButton;

namespace inkvale {

class OnlineStoreRepository;
class OnlineStoreWorkList;

// The store works opened on this device, newest first, twelve a page as the list scrolls. As
// a page of its own it has a bar with a clear button while there is something to clear;
// embedded in the reading home it is the body alone.
class CommunityHistoryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 180;

    CommunityHistoryPage(std::shared_ptr<OnlineStoreRepository> repository, bool embedded, QWidget *parent = nullptr);

    UiTask<> _loadFirstPage();
    UiTask<> _loadMore();
    UiTask<> _clearHistory();
    UiTask<> _toggleFavorite(OnlineStoreWorkItem item);
    void _replaceItem(const OnlineStoreWorkItem &updated);

    const QList<OnlineStoreWorkItem> &items() const { return _items; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    int nextPage() const { return _nextPage; }
    const std::optional<QString> &errorMessage() const { return _error; }
    // The bar's clear button (the routed form only; hidden while there is nothing to clear).
    QPushButton *barClearButton() const { return _barClear; }
    QToolButton *refreshButton() const { return _refresh; }
    QScrollArea *scrollArea() const { return _scroll; }
    QWidget *content() const { return _content; }
    // The list of the entries shown; none while a panel shows instead.
    OnlineStoreWorkList *workList() const;

signals:
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _render();

    std::shared_ptr<OnlineStoreRepository> _repository;
    bool _embedded;
    QList<OnlineStoreWorkItem> _items;
    bool _loading = false;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _nextPage = 1;
    std::optional<QString> _error;

    QPushButton *_barClear = nullptr;
    QToolButton *_refresh = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _content;
    QPointer<OnlineStoreWorkList> _list;
};

} // namespace inkvale
