#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

enum class UserAvatarSourceKind {
    none,         // no address: the placeholder alone
    network,      // an address that may be fetched (see isFetchablePictureAddress)
    localFile,    // a file inside the application's own folders
    refusedLocal, // any other address, path or scheme: never read, the placeholder alone
};

struct UserAvatarSource {
    UserAvatarSourceKind kind = UserAvatarSourceKind::none;
    // The trimmed address or path.
    QString value;
    // The text ends with ".svg" in any letter case.
    bool isVector = false;

    bool operator==(const UserAvatarSource &) const = default;
};

// Where a picture value from a server (an avatar, a cover) may be drawn from: only addresses
// that may be fetched are, and a local path is read only when it lies inside the
// application's own folders (its support folder or its cache); anything else (plain http to
// another host, another scheme, a bare file name, a path elsewhere on the disk) shows the
// placeholder.
UserAvatarSource classifyUserAvatarSource(const std::optional<QString> &imageUrl);
bool isInsideApplicationFolders(const QString &path);
// An address the one network image loader may fetch under its policy: https with a host;
// plain http only to the loopback address where the policy allows it (a test's own server).
bool isFetchablePictureAddress(const QUrl &url);

// A circular picture of diameter 2 x radius from an address or an allowed local file, with
// the placeholder while it loads and in place of one that cannot be shown. Without any
// picture to load the placeholder stands alone, unclipped.
class UserAvatar : public QWidget {
    Q_OBJECT
public:
    UserAvatar(const std::optional<QString> &imageUrl, double radius, QWidget *placeholder, QWidget *parent = nullptr);

    const UserAvatarSource &source() const { return _source; }
    // The picture view (nothing when the placeholder stands alone).
    QWidget *picture() const { return _picture; }
    QWidget *placeholder() const { return _placeholder; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UserAvatarSource _source;
    QPointer<QWidget> _picture;
    QPointer<QWidget> _placeholder;
};

// The fallback circle: a primary-container circle holding the icon, else the first
// user-perceived character of the (trimmed) name, or "?".
class UserAvatarCircle : public QWidget {
    Q_OBJECT
public:
    UserAvatarCircle(const QString &displayName, double radius, const QIcon &icon = {}, bool trimName = true,
                     QWidget *parent = nullptr);

    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _radius;
    QIcon _icon;
    QString _letter;
};

// A person's avatar: UserAvatar with the fallback circle of the display name or the icon.
class UserCircleAvatar : public UserAvatar {
    Q_OBJECT
public:
    UserCircleAvatar(const QString &displayName, const std::optional<QString> &imageUrl, double radius,
                     const QIcon &icon = {}, QWidget *parent = nullptr);
};

// The signed-in account's avatar, shown exactly as UserCircleAvatar.
class AccountAvatar : public UserCircleAvatar {
    Q_OBJECT
public:
    using UserCircleAvatar::UserCircleAvatar;
};

} // namespace inkvale
