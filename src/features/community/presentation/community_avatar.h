#pragma once

#include "shared/presentation/user_avatar.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

// The circle behind a community person's picture: the name's first user-perceived character
// up to radius 16, its first two above, in bold at 0.8 x radius within [9, 16]; an empty
// name leaves the circle empty.
class CommunityAvatarInitials : public QWidget {
    Q_OBJECT
public:
    CommunityAvatarInitials(const QString &name, double radius, QWidget *parent = nullptr);

    const QString &initials() const { return _initials; }
    double fontSize() const { return _fontSize; }

    static QString initialsFor(const QString &name, double radius);
    static double fontSizeFor(double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initials;
    double _fontSize;
};

// A community person's avatar: the picture through the shared avatar's rules (a network
// address through the image loader, never a file elsewhere on disk) over the initials.
class CommunityAvatar : public UserAvatar {
    Q_OBJECT
public:
    CommunityAvatar(const QString &name, const std::optional<QString> &avatarUrl, double radius, QWidget *parent = nullptr);

    CommunityAvatarInitials *initials() const;
};

} // namespace inkvale
