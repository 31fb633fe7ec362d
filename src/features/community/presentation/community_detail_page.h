#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "shared/domain/community_header_background.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_member_item.h"
#include "features/community/presentation/community_members_list.h"
#include "features/community/presentation/community_works_tab.h"
#include "features/forum/presentation/community_forum_activity_tab.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "features/social_core/domain/community_policy_snapshot.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace inkvale {

class AppClipboardService;
class AppClock;

class AppFilePicker;
class CommunityDetailCoverHeader;
class CommunityImmersiveDetailAppBar;
class CommunityMembershipButton;
class CommunityRepository;
class ForumRepository;
class CommunitySegmentTabBar;
class InkvaleOnlineStoreRepository;
class MessageUnreadNotifier;
class StoryWorkspaceRepository;
class UploadOrchestrator;
class UserSessionController;

// The four tabs of an academy's page, in their order.
enum class CommunityDetailTab { activity, works, featured, members };

// The tab a location's "tab" value opens: "works", "featured" and "members" theirs, anything
// else the activity.
CommunityDetailTab communityDetailTabFromQuery(const QString &value);

struct CommunityDetailPageInputs {
    // "" when the location has none.
    QString communityId;
    CommunityDetailTab initialTab = CommunityDetailTab::activity;
    // An academy invite code and a personal inviter code from the location.
    std::optional<QString> inviteCode;
    std::optional<QString> inviterCode;
    std::shared_ptr<CommunityRepository> communityRepository;
    std::shared_ptr<InkvaleOnlineStoreRepository> storeRepository;
    std::shared_ptr<UserSessionController> session;
    std::shared_ptr<AppClipboardService> clipboard;
    // Local works for submitting; none without the library.
    std::shared_ptr<StoryWorkspaceRepository> workspaceRepository;
    // Without it no picture is uploaded.
    std::shared_ptr<UploadOrchestrator> uploader;
    // Without it the message button carries no count.
    std::shared_ptr<MessageUnreadNotifier> unread;
    // Where a photo from the computer is picked; the system's file dialog when absent.
    std::shared_ptr<AppFilePicker> filePicker;
    // The academy's forum; without it the forum tab shows no forum.
    std::shared_ptr<ForumRepository> forumRepository;
    // The time a mute counts from; the system's when absent.
    std::shared_ptr<AppClock> clock;
};

// One academy's page: the header in the academy's look with its name, membership button,
// counts and description; the activity, works, featured and members tabs under a strip that
// pins below the bar; the bar that fades in as the page scrolls, with the messages and the
// overflow rows (header background, invite, console). Everything is loaded together and
// replaced whole on each load; work that ends after the page is gone changes nothing.
class CommunityDetailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 56;
    static constexpr int segmentStripHeight = 54;
    static constexpr int worksPageSize = 24;

    explicit CommunityDetailPage(CommunityDetailPageInputs inputs, QWidget *parent = nullptr);
    ~CommunityDetailPage() override;

    // (Re)loads the academy, the viewer's policy, the members and both work lists.
    UiTask<> _loadData();
    // The picker, then the upload of a local picture and the save.
    UiTask<> _changeHeaderBackground();
    // Saves a chosen look: a local picture is uploaded first; a failure keeps the old look.
    UiTask<> applyHeaderBackground(CommunityHeaderBackground chosen);
    // The membership button's press: sign-in, leave, a join request or a join.
    UiTask<> _handleMembershipAction();
    // Opens the invite-share page of the academy.
    void _openInviteShare();
    void selectTab(CommunityDetailTab tab);

    // Members: what the list's callbacks run. Each waits for the server; a refusal shows its
    // message and changes nothing.
    void _openMemberConversation(const CommunityMemberItem &member);
    UiTask<> _setMemberFollow(CommunityMemberItem member, bool follow);
    UiTask<> _toggleMuteMember(CommunityMemberItem member, bool mute);
    UiTask<> _removeMember(CommunityMemberItem member);
    UiTask<> _transferPrimaryOwner(CommunityMemberItem member);
    UiTask<> _changeMemberRole(CommunityMemberItem member, QString role);

    // Works: opening, the author, and a reviewer's operations with their reason.
    void _openWork(const OnlineStoreWorkItem &work);
    void _openAuthorProfile(const OnlineStoreWorkItem &work);
    UiTask<> _showWorkOperationsSheet(OnlineStoreWorkItem work);
    UiTask<std::optional<QString>> _promptWorkOperationReason(CommunityWorkOperation operation);
    UiTask<> _operateCommunityWork(OnlineStoreWorkItem work, CommunityWorkOperation operation);
    // The list with the work in place of the entry of the same key, else at its front.
    static QList<OnlineStoreWorkItem> _upsertWork(const QList<OnlineStoreWorkItem> &list, const OnlineStoreWorkItem &work);
    void setWorkFilter(int filter);
    int workFilter() const { return _workFilter; }

    // The floating button: a post on the activity tab, a submission on the works tab.
    UiTask<> _openPostComposer();
    UiTask<> _openSubmitWorkPicker(CommunityListItem academy);
    QAbstractButton *primaryFab() const { return _fab; }
    CommunityMembersList *membersList() const { return _membersList; }
    CommunityWorksTab *worksTab() const { return _worksTab; }
    CommunityWorksTab *featuredTab() const { return _featuredTab; }

    // The overflow rows offered now, by their message keys.
    QStringList overflowEntryKeys() const;
    void runOverflowEntry(const QString &key);

    bool isLoading() const { return _loading; }
    bool isLoaded() const { return !_loading && _community && _policy; }
    bool showsContent() const { return isLoaded() && !_error; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<CommunityListItem> &community() const { return _community; }
    const std::optional<CommunityPolicySnapshot> &policy() const { return _policy; }
    const QList<CommunityMemberItem> &members() const { return _members; }
    const QList<OnlineStoreWorkItem> &works() const { return _works; }
    const QList<OnlineStoreWorkItem> &featuredWorks() const { return _featuredWorks; }
    const CommunityHeaderBackground &headerBackground() const { return _headerBackground; }
    CommunityDetailTab currentTab() const { return _tab; }
    const CommunityDetailPageInputs &inputs() const { return _inputs; }
    double appBarOpacity() const { return _appBarOpacity; }
    bool membershipBusy() const { return _membershipBusy; }
    bool autoJoinAttempted() const { return _autoJoinAttempted; }
    CommunityImmersiveDetailAppBar *appBar() const { return _appBar; }
    QScrollArea *scrollArea() const { return _scroll; }
    CommunityForumActivityTab *forumTab() const { return _forumTab; }

    // The scroll offset at which the bar is fully opaque.
    static int _appBarFadeHeight() { return toolbarHeight; }
    // Whether the value is a network address rather than a local file.
    static bool _isHttpUrl(const QString &text);

    // The membership rules, as the button follows them.
    bool _shouldShowMembershipAction(const CommunityPolicySnapshot &policy, const CommunityListItem &academy) const;
    bool _canTriggerMembershipAction(const CommunityPolicySnapshot &policy, const CommunityListItem &academy,
                                     const CommunityPermissionSet &permissions) const;
    QString _joinActionLabel(const CommunityPolicySnapshot &policy, const CommunityListItem &academy) const;

signals:
    // The bar's background opacity changed (only in steps of 0.1 or to an end).
    void appBarOpacityChanged(double opacity);
    // A load finished, with content or with the error panel.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UiTask<> _runMemberAction(QCoro::Task<> action, QString successText);
    void _buildMembersTab();
    void _buildWorksTabs();
    void _buildPrimaryFab();
    void _placeFab();
    void _setTabPage(int index, QWidget *page);
    bool _isOwner() const;
    bool _canManageCover() const;
    bool _signedIn() const;
    void _onOuterScroll(int offset);
    void _setAppBarOpacity(double opacity);
    void _handleTabChanged(int index);
    void _render();
    void _buildContent();
    void _buildAppBarActions();
    void _placeOverlays();
    void _layoutContentHeight();
    void _syncAppBar();
    void _retranslate();
    void _openMessageCenter();
    void _openConsole();
    void _openOverflowMenu();
    void _refreshMembershipButton();
    void _onSessionChanged();

    UiTask<std::optional<QString>> _uploadCoverImage(QString path);
    UiTask<> _joinFromDeepLink(QString communityId, std::optional<QString> code);
    UiTask<std::optional<QString>> _askInviteCode();
    UiTask<bool> _confirmDeepLinkJoin(CommunityListItem academy);

    CommunityDetailPageInputs _inputs;
    AppGeneration _loads;

    std::optional<CommunityListItem> _community;
    std::optional<CommunityPolicySnapshot> _policy;
    QList<CommunityMemberItem> _members;
    QList<OnlineStoreWorkItem> _works;
    QList<OnlineStoreWorkItem> _featuredWorks;
    CommunityHeaderBackground _headerBackground;
    double _appBarOpacity = 1.0;
    bool _appBarSynced = false;
    bool _loading = true;
    bool _membershipBusy = false;
    bool _autoJoinAttempted = false;
    std::optional<QString> _error;
    int _workFilter = 0;
    CommunityDetailTab _tab = CommunityDetailTab::activity;
    bool _wasSignedIn = false;

    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorTitle = nullptr;
    QLabel *_errorMessage = nullptr;
    QPushButton *_retry = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_content = nullptr;
    QWidget *_headerSlot = nullptr;
    QPointer<CommunityDetailCoverHeader> _header;
    QWidget *_stripPlaceholder = nullptr;
    QStackedWidget *_tabStack = nullptr;
    QPointer<CommunityForumActivityTab> _forumTab;
    CommunitySegmentTabBar *_strip = nullptr;
    QPointer<CommunityMembersList> _membersList;
    QPointer<CommunityWorksTab> _worksTab;
    QPointer<CommunityWorksTab> _featuredTab;
    QPointer<QAbstractButton> _fab;
    CommunityImmersiveDetailAppBar *_appBar = nullptr;
};

} // namespace inkvale
