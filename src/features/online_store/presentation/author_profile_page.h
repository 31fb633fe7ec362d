#pragma once

#include "app/platform/ui_task.h"
#include "features/cover/presentation/cover_picker_sheet.h"
#include "features/online_store/domain/online_store_author_records.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class CommunitySegmentTabBar;
class GrowthRepository;
class OnlineStoreRepository;
class RemoteStorageRepository;
class UserSessionController;
class UserSessionNotifier;

enum class AuthorProfileTab { works, favorites, following, followers };

struct CommunityAuthorProfilePageInputs {
    // Empty when the route had none; the profile call then refuses it.
    QString authorId;
    std::optional<QString> returnTo;
    std::shared_ptr<OnlineStoreRepository> repository;
    // Each only when registered.
    std::shared_ptr<GrowthRepository> growth;
    std::shared_ptr<RemoteStorageRepository> storage;
    std::shared_ptr<UserSessionController> session;
    std::shared_ptr<UserSessionNotifier> account;
    std::shared_ptr<AppClipboardService> clipboard;
    // Stands in for the cover picker in tests; the real sheet when empty.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, CoverUploadCallback upload)> coverSheet;
};

// One author's public page: the cover, avatar, name, role, growth badge and account number,
// the actions that fit the viewer, and the works, favourites, following and followers tabs
// under a tab track that stays at the top once the header has scrolled away.
class CommunityAuthorProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit CommunityAuthorProfilePage(CommunityAuthorProfilePageInputs inputs, QWidget *parent = nullptr);

    // "/invite" for the invite pages, else the community home.
    static QString fallbackLocation(const std::optional<QString> &returnTo);
    // The profile's own cover, else its first work's, else none (the gradient).
    static std::optional<QString> coverPicture(const OnlineStoreAuthorProfile &profile);
    // The role badge's message key.
    static QString badgeLabelKey(const OnlineStoreAuthorProfile &profile);
    // The share page's query, its subtitle in the screen's language.
    static QList<std::pair<QString, QString>> shareQuery(const OnlineStoreAuthorProfile &profile);
    // A work's line on the works tab: the rating, then the compact readers (or views) and the unit.
    static QString workMetaLine(const OnlineStoreWorkItem &work, const QString &languageCode);

    UiTask<> _loadProfile();
    UiTask<> _refreshFavorites();
    UiTask<> _toggleAuthorFollow();
    UiTask<> _toggleUserFollow(FollowUserItem user, bool wasFollowed);
    UiTask<> _copyNumericId();
    UiTask<> _changeCover();
    void _openMessageConversation();
    void _shareProfile();
    void _openUserProfile(const QString &userId);
    void _openWork(const OnlineStoreWorkItem &work);
    bool _isOwnProfile() const;

    void selectTab(AuthorProfileTab tab);
    AuthorProfileTab currentTab() const { return _tab; }

    const CommunityAuthorProfilePageInputs &inputs() const { return _inputs; }
    const std::optional<OnlineStoreAuthorProfile> &profile() const { return _profile; }
    bool isLoading() const { return _loading; }
    bool isFollowBusy() const { return _followBusy; }
    bool areListsLoading() const { return _listsLoading; }
    const std::optional<QString> &errorText() const { return _error; }
    const QList<FollowUserItem> &followers() const { return _followers; }
    const QList<FollowUserItem> &following() const { return _following; }
    const QList<OnlineStoreWorkItem> &favorites() const { return _favorites; }
    const QSet<QString> &followedUserIds() const { return _followedIds; }
    // The listed user's follow button on the shown tab, or none.
    QPushButton *userFollowButton(const QString &userId) const;
    QToolButton *menuButton() const { return _menuButton; }
    // The overflow menu while it is open.
    QMenu *menu() const;
    CommunitySegmentTabBar *tabTrack() const { return _tabs; }
    CommunitySegmentTabBar *pinnedTabTrack() const { return _pinnedTabs; }
    QScrollArea *scroll() const { return _scroll; }
    QWidget *header() const { return _header; }
    QWidget *tabPage() const { return _tabPage; }

signals:
    void loadFinished();
    void listsLoaded();
    void favoritesRefreshed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UiTask<> _loadFollowLists(QString authorId, quint64 generation);
    QCoro::Task<std::optional<QString>> _uploadCoverBytes(std::shared_ptr<RemoteStorageRepository> storage, QByteArray bytes);
    UiTask<std::optional<QString>> _uploadCover(QByteArray bytes);
    UiTask<> _applyCover(QString address);
    void _render();
    void _renderHeader();
    void _renderTabs();
    void _renderTabPage();
    void _renderMenu();
    void _placePinnedTabs();
    void _refocus(const QString &name);
    QString _viewerId() const { return _viewer; }

    CommunityAuthorProfilePageInputs _inputs;
    // The signed-in identity when the page was built.
    QString _viewer;
    std::optional<OnlineStoreAuthorProfile> _profile;
    bool _loading = true;
    std::optional<QString> _error;
    QList<FollowUserItem> _followers;
    QList<FollowUserItem> _following;
    QList<OnlineStoreWorkItem> _favorites;
    QSet<QString> _followedIds;
    // Listed users whose follow change is on its way.
    QSet<QString> _pendingUsers;
    bool _followBusy = false;
    bool _listsLoading = false;
    // A later load or list request makes the answers of earlier ones stale.
    quint64 _loadGeneration = 0;
    quint64 _favoritesGeneration = 0;
    AuthorProfileTab _tab = AuthorProfileTab::works;
    // The header control that had the keyboard while a rebuild left it disabled.
    QString _keptFocus;

    QToolButton *_refresh = nullptr;
    QToolButton *_menuButton = nullptr;
    QPointer<QMenu> _menu;
    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QWidget *_profileView = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _header;
    CommunitySegmentTabBar *_tabs = nullptr;
    CommunitySegmentTabBar *_pinnedTabs = nullptr;
    QPointer<QWidget> _tabPage;
};

} // namespace inkvale
