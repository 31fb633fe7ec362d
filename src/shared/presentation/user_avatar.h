#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

enum class UserAvatarSourceKind {
    none,         // no address: the placeholder alone
    network,      // an http(s) address
    localFile,    // a file inside the application's own folders
    refusedLocal, // any other local path or scheme: never read, the placeholder alone
};

struct UserAvatarSource {
    UserAvatarSourceKind kind = UserAvatarSourceKind::none;
    // The trimmed address or path.
    QString value;
    // The text ends with ".svg" in any letter case.
    bool isVector = false;

    bool operator==(const UserAvatarSource &) const = default;
};

// Where an avatar value may be drawn from. Avatar values mostly come from the server, so only
// http(s) addresses are fetched, and a local path is read only when it lies inside the
// application's own folders (its support folder or its cache); anything else (another
// scheme, a bare file name, a path elsewhere on the disk) shows the placeholder.
UserAvatarSource classifyUserAvatarSource(const std::optional<QString> &imageUrl);
bool isInsideApplicationFolders(const QString &path);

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
