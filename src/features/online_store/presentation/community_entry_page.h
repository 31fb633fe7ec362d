#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/online_store/domain/online_store_work_item.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClock;
class AppPreferences;
class OnlineStoreRepository;
class OnlineStoreWorkList;
class UserSessionController;

struct RecommendedAuthorDigest {
    // As the works carry it, untrimmed.
    QString authorId;
    QString authorName;
    int workCount = 0;
    QString topWorkTitle;
    qint64 score = 0;

    bool operator==(const RecommendedAuthorDigest &) const = default;
};

struct EntryPageGenreSnapshot {
    QList<OnlineStoreWorkItem> dailyPicks;
    QList<OnlineStoreWorkItem> hotWorks;
    QList<OnlineStoreWorkItem> latestWorks;
    QList<RecommendedAuthorDigest> authorDigests;
    QList<OnlineStoreWorkItem> recommendedWorks;
    int nextPage = 2;
    bool hasMore = true;
    QSet<QString> followedAuthorIds;
    qint64 savedAtMs = 0;
};

struct CommunityEntryPageInputs {
    std::shared_ptr<OnlineStoreRepository> repository;
    OnlineStoreGenre genre = OnlineStoreGenre::longNovel;
    std::function<void(OnlineStoreGenre)> onGenreChanged;
    std::shared_ptr<UserSessionController> session;
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<AppClock> clock;
};

// The store's entry for one genre: the guide, the daily picks, recommended authors, popular and
// new works and a list of further recommendations that grows as it scrolls. Each load belongs
// to the genre it started for: a late answer of another genre never lands in the lists shown.
class CommunityEntryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 220;
    static constexpr int sectionWorks = 6;
    static constexpr int digestCount = 6;
    static constexpr qint64 snapshotLifetimeMs = 120000;
    static QString guideDismissedKey() { return QStringLiteral("community_entry_guide_dismissed"); }

    explicit CommunityEntryPage(CommunityEntryPageInputs inputs, QWidget *parent = nullptr);

    // Digests of the authors among `works`: first appearance order, blank ids skipped, a work
    // listed twice counted twice; the top six by score (equal scores keep their order).
    static QList<RecommendedAuthorDigest> _buildAuthorDigests(const QList<OnlineStoreWorkItem> &works);

    UiTask<> _loadFirstPage();
    UiTask<> _loadMore();
    void _selectGenre(OnlineStoreGenre genre);
    void _dismissGuide();
    UiTask<> _toggleFavorite(OnlineStoreWorkItem work);
    UiTask<> _toggleAuthorFollow(OnlineStoreWorkItem work);
    void _applyWorkUpdate(const OnlineStoreWorkItem &updated);
    void _applyAuthorFollowToAuthor(const QString &authorId, bool followed);
    void _openWork(const OnlineStoreWorkItem &work);
    void _openAuthorProfile(const OnlineStoreWorkItem &work);
    void _openAuthorProfileByDigest(const RecommendedAuthorDigest &digest);

    OnlineStoreGenre activeGenre() const { return _activeGenre; }
    const QList<OnlineStoreWorkItem> &dailyPicks() const { return _dailyPicks; }
    const QList<OnlineStoreWorkItem> &hotWorks() const { return _hotWorks; }
    const QList<OnlineStoreWorkItem> &latestWorks() const { return _latestWorks; }
    const QList<RecommendedAuthorDigest> &authorDigests() const { return _authorDigests; }
    const QList<OnlineStoreWorkItem> &recommendedWorks() const { return _recommendedWorks; }
    const QSet<QString> &followedAuthorIds() const { return _followedAuthorIds; }
    bool isLoading() const { return _loading; }
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    int nextPage() const { return _nextPage; }
    bool isGuideDismissed() const { return _guideDismissed; }
    bool hasSnapshotFor(OnlineStoreGenre genre) const { return _snapshots.contains(int(genre)); }
    const std::optional<QString> &errorMessage() const { return _error; }
    QScrollArea *scrollArea() const { return _scroll; }
    QToolButton *refreshButton() const { return _refresh; }
    QWidget *content() const { return _content; }

signals:
    void loadFinished();
    void moreLoaded();

private:
    void _restoreGuideDismissed();
    QList<OnlineStoreWorkItem> _applyAuthorFollowFlags(const QList<OnlineStoreWorkItem> &works) const;
    QList<OnlineStoreWorkItem> _allLoaded() const;
    void _applySnapshot(const EntryPageGenreSnapshot &snapshot);
    void _takeLists(const EntryPageGenreSnapshot &snapshot);
    bool _signedIn() const;
    void _render();
    QWidget *_buildGuide(QWidget *parent);
    QWidget *_buildAuthorStrip(QWidget *parent);
    QWidget *_buildGrid(const QList<OnlineStoreWorkItem> &works, const QString &key, QWidget *parent);
    QWidget *_buildSwiper(QWidget *parent);
    const OnlineStoreWorkItem *_findShown(const QString &cardId) const;
    // A further page changes the content shown in place: the ring under the list, the new
    // cards appended, the authors strip replaced when its digests changed. False when the
    // content shown has no list to grow (the whole content is built again).
    void _showMoreRing(bool shown);
    bool _appendMore(const QList<OnlineStoreWorkItem> &page);

    CommunityEntryPageInputs _inputs;
    OnlineStoreGenre _activeGenre;
    QList<OnlineStoreWorkItem> _dailyPicks;
    QList<OnlineStoreWorkItem> _hotWorks;
    QList<OnlineStoreWorkItem> _latestWorks;
    QList<RecommendedAuthorDigest> _authorDigests;
    QList<OnlineStoreWorkItem> _recommendedWorks;
    QSet<QString> _followedAuthorIds;
    QHash<int, EntryPageGenreSnapshot> _snapshots;
    bool _loading = false;
    bool _loadingMore = false;
    bool _hasMore = true;
    int _nextPage = 1;
    std::optional<QString> _error;
    bool _guideDismissed = false;
    // Every first load takes a generation; a genre switch or a new first load makes the
    // recommended list's generation move on, so a further page of an older list is dropped.
    AppGeneration _firstLoads;
    AppGeneration _listGeneration;
    QHash<int, quint64> _latestLoadOf;

    QToolButton *_refresh = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _content;
    QVBoxLayout *_column = nullptr;
    QPointer<OnlineStoreWorkList> _moreList;
    QPointer<QWidget> _authorsSection;
    QPointer<QWidget> _moreRing;
    QList<RecommendedAuthorDigest> _shownDigests;
};

} // namespace inkvale
