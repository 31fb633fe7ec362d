#include "features/forum/presentation/community_forum_activity_tab.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

CommunityForumActivityTab::CommunityForumActivityTab(QString communityId, QString communityName,
                                                     CommunityPermissionSet permissions, QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _communityName(std::move(communityName)),
      _permissions(permissions) {
    setObjectName(QStringLiteral("community-forum-activity-tab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 32, 16, 32);
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("community-forum-activity-stand-in"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    connectRetranslate(this, [text] { text->setText(appText(MessageKeys::appPageUnavailable)); });
}

UiTask<> CommunityForumActivityTab::_handleCreateArticle() { co_return; }

} // namespace inkvale
