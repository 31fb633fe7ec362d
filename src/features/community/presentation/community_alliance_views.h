#pragma once

#include "features/community/domain/community_member_item.h"
#include "features/community/domain/community_notice_item.h"
#include "features/forum/domain/forum_models.h"
#include "shared/presentation/shared_ink_box.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace inkvale {

// Pushes a named route over the context's router; a route this build does not have is
// logged rather than thrown out of a click.
void communityPushNamed(QWidget *context, const QString &name, const QHash<QString, QString> &pathParameters = {},
                        const QList<std::pair<QString, QString>> &queryParameters = {});

// A progress ring of that size centred on the button while it is busy (the caller clears the
// button's text or icon meanwhile); none otherwise.
void communityButtonProgress(QPushButton *button, int size, bool busy);

// Month and day as written in the value's own zone, "03/07" for 7 March.
QString communityShortDate(const QDateTime &value);

// Placeholder blocks while the first feed loads.
class CommunityAllianceSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit CommunityAllianceSkeleton(double topInset, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _topInset;
};

// A section's title in bold with an optional control at the end.
class CommunityAllianceSectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit CommunityAllianceSectionTitle(const QString &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);
};

// The first public notice: title, its subtitle and body, and its short date.
class CommunityAllianceNoticeHeadline : public QWidget {
    Q_OBJECT
public:
    explicit CommunityAllianceNoticeHeadline(const CommunityNoticeItem &notice, QWidget *parent = nullptr);
};

// One person to meet; a tap opens the profile, Greet a conversation.
class CommunityMeetPersonCard : public SharedInkBox {
    Q_OBJECT
public:
    CommunityMeetPersonCard(const CommunityMemberItem &member, const QString &communityName, QWidget *parent = nullptr);

    QPushButton *greetButton() const { return _greet; }

signals:
    void opened();
    void greeted();

private:
    QPushButton *_greet = nullptr;
};

// One hot topic: title, content, academy, pinned chip, date, likes and comments.
class CommunityAllianceTopicCard : public SharedInkBox {
    Q_OBJECT
public:
    CommunityAllianceTopicCard(const ForumArticleItem &article, const QString &communityName, QWidget *parent = nullptr);
};

} // namespace inkvale
