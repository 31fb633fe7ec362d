#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/online_store/domain/online_store_author_records.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QScrollArea;
class QToolButton;

namespace inkvale {

class OnlineStoreRepository;
class OnlineStoreWorkList;
class UserSessionController;

enum class CommunityFollowTab { authors, favorites };

// The works of the authors the reader follows and the reader's favourite works, each a list that
// grows as it scrolls, under the two totals. Signed out it shows what the view offers and the
// way to sign in. It does not reload on a sign-in by itself.
class CommunityFollowPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 180;

    CommunityFollowPage(std::shared_ptr<OnlineStoreRepository> repository, std::shared_ptr<UserSessionController> session,
                        QWidget *parent = nullptr);

    UiTask<> _loadFirstPage();
    UiTask<> _loadMore();
    void _selectTab(CommunityFollowTab tab);
    UiTask<> _toggleAuthorFollow(OnlineStoreWorkItem work);
    UiTask<> _toggleFavorite(OnlineStoreWorkItem work);
    void _replaceItem(const OnlineStoreWorkItem &work);

    CommunityFollowTab activeTab() const { return _activeTab; }
    const QList<OnlineStoreWorkItem> &items() const { return _items; }
    qint64 authorsTotal() const { return _authorsTotal; }
    qint64 favoritesTotal() const { return _favoritesTotal; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    const std::optional<QString> &errorText() const { return _error; }
    QScrollArea *scrollArea() const { return _scroll; }
    QWidget *content() const { return _content; }
    // The list of the works shown; none while a panel shows instead.
    OnlineStoreWorkList *workList() const;
    QToolButton *segmentButton(CommunityFollowTab tab) const;

signals:
    void loadFinished();

private:
    bool _signedIn() const;
    // The page as fetched: its works flagged by the followed authors (read anew with page 1).
    SocialPagedResponse<OnlineStoreWorkItem> _takePage(SocialPagedResponse<OnlineStoreWorkItem> page,
                                                       const std::optional<SocialPagedResponse<FollowedAuthorItem>> &followed);
    void _render();
    // The ring under the list while a further page is on its way; the whole content without a list.
    void _showMoreRing(bool shown);
    void _renderSegments();
    QWidget *_summary(const QString &title, qint64 authors, qint64 favorites, QWidget *parent) const;
    QString _activeTabLabel() const;

    std::shared_ptr<OnlineStoreRepository> _repository;
    std::shared_ptr<UserSessionController> _session;
    CommunityFollowTab _activeTab = CommunityFollowTab::authors;
    QList<OnlineStoreWorkItem> _items;
    QSet<QString> _followedAuthorIds;
    qint64 _authorsTotal = 0;
    qint64 _favoritesTotal = 0;
    bool _loading = false;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _nextPage = 1;
    std::optional<QString> _error;
    // A first load of another view or a newer one makes older answers stale.
    AppGeneration _loads;

    QWidget *_segmentBar = nullptr;
    QToolButton *_authorsSegment = nullptr;
    QToolButton *_favoritesSegment = nullptr;
    QToolButton *_refresh = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _content;
    QPointer<OnlineStoreWorkList> _list;
    QPointer<QWidget> _moreRing;
};

} // namespace inkvale
