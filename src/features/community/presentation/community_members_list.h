#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_member_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace inkvale {

class CommunitySegmentTabBar;

enum class CommunityMemberFilter { all, active, newMembers };
enum class CommunityMemberMenuAction { message, makeEditor, makeMember, transferPrimaryOwner, mute, unmute, remove };

// What the academy page hands the list: the members, who is who, and the page's actions.
struct CommunityMembersListInputs {
    QList<CommunityMemberItem> members;
    QString primaryOwnerId;
    std::optional<QString> currentUserId;
    bool canManageMembers = false;
    std::function<void(const CommunityMemberItem &)> onMessage;
    std::function<UiTask<>(CommunityMemberItem, QString)> onChangeRole;
    std::function<UiTask<>(CommunityMemberItem)> onTransferPrimaryOwner;
    std::function<UiTask<>(CommunityMemberItem)> onRemove;
    std::function<UiTask<>(CommunityMemberItem, bool)> onSetMuted;
    std::function<UiTask<>(CommunityMemberItem, bool)> onSetFollow;
};

// What the viewer may do with one member.
struct CommunityMemberAccess {
    bool isPrimaryOwner = false;
    bool isSelf = false;
    bool canMessage = false;
    bool canManage = false;
};

// The academy's members: a filter, the read-only note for viewers who cannot manage, and a
// three-column grid of cells with follow or message and, for managers, the member's actions.
// It owns no member data and calls no server: the page does, and hands new members in.
class CommunityMembersList : public QWidget {
    Q_OBJECT
public:
    static constexpr int columns = 3;

    explicit CommunityMembersList(CommunityMembersListInputs inputs, QWidget *parent = nullptr);

    // New members from the page; the filter stays.
    void setMembers(QList<CommunityMemberItem> members);
    // A reload's members and viewer; the filter and the follows under way stay.
    void setInputs(CommunityMembersListInputs inputs);
    const CommunityMembersListInputs &inputs() const { return _inputs; }

    CommunityMemberFilter filter() const { return _filter; }
    void setFilter(CommunityMemberFilter filter);
    const QSet<QString> &followBusyIds() const { return _followBusyIds; }

    // The primary owner, then owners, editors and everyone else, each by joining time.
    static QList<CommunityMemberItem> sortedMembers(const QList<CommunityMemberItem> &members, const QString &primaryOwnerId);
    static QList<CommunityMemberItem> visibleMembers(const QList<CommunityMemberItem> &members, const QString &primaryOwnerId,
                                                     CommunityMemberFilter filter);
    static CommunityMemberAccess memberAccess(const CommunityMemberItem &member, const QString &primaryOwnerId,
                                              const std::optional<QString> &currentUserId, bool canManageMembers);
    static QList<CommunityMemberMenuAction> memberActions(const CommunityMemberItem &member, const CommunityMemberAccess &access);
    // 204 + 64 x (s - 1) for the application's text scale s, taken within [1.0, 1.6].
    static double memberCellExtent(double textScale);
    static QString roleLabel(const QString &role);
    static QString memberActionLabel(CommunityMemberMenuAction action);

    QList<CommunityMemberItem> visible() const;
    QWidget *cell(const QString &userId) const;
    CommunitySegmentTabBar *filterBar() const { return _filterBar; }
    QLabel *readOnlyBanner() const { return _banner; }
    QLabel *emptyText() const { return _empty; }

    UiTask<> _handleFollow(CommunityMemberItem member);

signals:
    // The cells were built again (new members, another filter): the height may differ.
    void rebuilt();

public:
    UiTask<> _showMemberActions(CommunityMemberItem member);
    UiTask<> _dispatchMemberAction(CommunityMemberMenuAction action, CommunityMemberItem member);
    void _openMemberProfile(const CommunityMemberItem &member);

private:
    void _rebuild();
    void _retranslate();
    QWidget *_buildGridCell(const CommunityMemberItem &member);

    CommunityMembersListInputs _inputs;
    CommunityMemberFilter _filter = CommunityMemberFilter::all;
    QSet<QString> _followBusyIds;
    CommunitySegmentTabBar *_filterBar = nullptr;
    QLabel *_banner = nullptr;
    QLabel *_empty = nullptr;
    QWidget *_grid = nullptr;
    QGridLayout *_gridLayout = nullptr;
};

} // namespace inkvale
