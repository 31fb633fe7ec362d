#pragma once

#include "app/platform/ui_task.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace inkvale {

class SharedText;
class UserCircleAvatar;

// The author page's cover: the picture scaled to cover the card, or the theme's diagonal
// gradient without one (or when it does not load), darkened towards the bottom, with the bio
// in quotation marks on it; the avatar overlaps its lower edge.
class AuthorProfileCover : public QWidget {
    Q_OBJECT
public:
    static constexpr int coverHeight = 168;
    static constexpr int avatarRadius = 36;
    static constexpr int bioLines = 3;

    AuthorProfileCover(const std::optional<QString> &picture, const QString &bio, const QString &authorName,
                       const std::optional<QString> &avatarUrl, QWidget *parent = nullptr);

    // The address the cover shows; none for the gradient.
    const std::optional<QString> &pictureAddress() const { return _address; }
    bool hasPicture() const { return !_picture.isNull(); }
    // The quoted bio on the cover; null without one.
    SharedText *bioText() const { return _bio; }
    UserCircleAvatar *avatar() const { return _avatar; }

    QSize sizeHint() const override { return {360, coverHeight + avatarRadius}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    UiTask<> _fetch(QString address);

    std::optional<QString> _address;
    QImage _picture;
    QWidget *_card = nullptr;
    SharedText *_bio = nullptr;
    UserCircleAvatar *_avatar = nullptr;
};

} // namespace inkvale
