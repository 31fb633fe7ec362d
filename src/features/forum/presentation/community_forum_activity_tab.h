#pragma once

#include "app/platform/ui_task.h"
#include "features/social_core/domain/community_policy_snapshot.h"

#include <QString>
#include <QWidget>

namespace inkvale {

// The forum activity of an academy: its posts. Until the forum comes it shows that the page is
// not available yet, and starting a post does nothing.
class CommunityForumActivityTab : public QWidget {
    Q_OBJECT
public:
    CommunityForumActivityTab(QString communityId, QString communityName, CommunityPermissionSet permissions,
                              QWidget *parent = nullptr);

    const QString &communityId() const { return _communityId; }
    // Starts a new post in this academy's forum once the forum is loaded; nothing before.
    UiTask<> _handleCreateArticle();

private:
    QString _communityId;
    QString _communityName;
    CommunityPermissionSet _permissions;
};

} // namespace inkvale
