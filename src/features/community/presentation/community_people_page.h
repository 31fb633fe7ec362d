#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_member_item.h"
#include "features/community/presentation/community_list_page_frame.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace inkvale {

class AppClock;
class CommunityFilterChips;
class CommunityRepository;
class SharedViewModeButton;
class UserSessionController;

struct CommunityPeoplePageInputs {
    QString communityId;
    std::optional<QString> communityName;
    bool initialGridView = true;
    std::shared_ptr<CommunityRepository> repository;
    std::shared_ptr<UserSessionController> session;
    // Decides who counts as new; the system clock when none is given.
    std::shared_ptr<AppClock> clock;
};

// One academy's members as people to discover: filters, a grid or a list, and a button to
// follow each person or, once followed, to write to them. Loaded once, when opened.
class CommunityPeoplePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 50;
    static constexpr qint64 newMemberSeconds = 2'592'000;

    explicit CommunityPeoplePage(CommunityPeoplePageInputs inputs, QWidget *parent = nullptr);

    UiTask<> _load();
    // The people shown under the current filter, from a copy of the loaded ones.
    QList<CommunityMemberItem> _visible() const;
    void _onAction(const CommunityMemberItem &member);
    UiTask<> _toggleFollow(CommunityMemberItem member);
    void _openMessage(const CommunityMemberItem &member);
    void _openProfile(const CommunityMemberItem &member);
    QString _academyLabel() const;

    const QList<CommunityMemberItem> &members() const { return _members; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorMessage() const { return _error; }
    bool isGridView() const { return _gridView; }
    int filter() const { return _filter; }
    SharedViewModeButton *viewSwitch() const { return _viewSwitch; }
    // What shows below the bar once loaded (rebuilt on every change); none before.
    QWidget *content() const { return _frame.content(); }

signals:
    void loadFinished();

private:
    QString _currentUserId() const;
    void _setFollowed(const QString &userId, bool followed);
    void _render();
    QWidget *_personCard(const CommunityMemberItem &member, bool isSelf, QWidget *parent);
    QWidget *_personRow(const CommunityMemberItem &member, bool isSelf, QWidget *parent);
    QWidget *_endOf(const CommunityMemberItem &member, bool isSelf, QWidget *parent);

    CommunityPeoplePageInputs _inputs;
    QList<CommunityMemberItem> _members;
    bool _loading = true;
    bool _gridView = true;
    int _filter = 0;
    std::optional<QString> _error;

    CommunityListPageFrame _frame;
    SharedViewModeButton *_viewSwitch = nullptr;
};

// The follow button of a person: "Follow" in the primary colour, or "Message" with a quiet
// outline once followed. Always enabled.
QPushButton *communityPeopleFollowButton(bool followed, QWidget *parent = nullptr);

} // namespace inkvale
