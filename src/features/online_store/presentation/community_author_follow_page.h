#pragma once

#include "app/platform/ui_task.h"
#include "features/community/presentation/community_list_page_frame.h"
#include "features/online_store/domain/online_store_author_records.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace inkvale {

class OnlineStoreRepository;
class UserSessionController;

struct CommunityAuthorFollowPageInputs {
    QString authorId;
    // Off for "tab=following": the accounts the author follows.
    bool followersMode = true;
    std::shared_ptr<OnlineStoreRepository> repository;
    std::shared_ptr<UserSessionController> session;
};

// The followers of one author, or whom the author follows, one person a row with a follow
// button. Signed in, the buttons start from whom the viewer follows; the viewer's own row and
// a row without an id have none. A button waits for its answer before it takes another tap.
class CommunityAuthorFollowPage : public QWidget {
    Q_OBJECT
public:
    explicit CommunityAuthorFollowPage(CommunityAuthorFollowPageInputs inputs, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _toggle(FollowUserItem user);
    void _openProfile(const QString &userId);

    const CommunityAuthorFollowPageInputs &inputs() const { return _inputs; }
    const QList<FollowUserItem> &users() const { return _users; }
    const QSet<QString> &followedUserIds() const { return _followed; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _error; }
    QWidget *content() const { return _frame.content(); }
    // The row's follow button, or none.
    QPushButton *followButtonOf(const QString &userId) const;

signals:
    void loadFinished();

private:
    void _render();
    QWidget *_row(const FollowUserItem &user, QWidget *parent);
    QString _viewerId() const;

    CommunityAuthorFollowPageInputs _inputs;
    QList<FollowUserItem> _users;
    QSet<QString> _followed;
    // Users whose follow change is on its way.
    QSet<QString> _pending;
    bool _loading = true;
    std::optional<QString> _error;
    CommunityListPageFrame _frame;
};

} // namespace inkvale
