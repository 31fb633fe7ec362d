/*
 * Paints an author's cover card and places the avatar and the quoted bio on it as child widgets.
 * The constructor takes the picture from the loader's cache or starts a fetch that repaints when
 * it arrives; until then, or if it never does, the theme gradient is drawn. Resizing places the
 * children, while painting draws only the background.
 */
#include "features/online_store/presentation/author_profile_cover.h"

#include "app/theme_service.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace inkvale {

AuthorProfileCover::AuthorProfileCover(const std::optional<QString> &picture, const QString &bio, const QString &authorName,
                                       const std::optional<QString> &avatarUrl, QWidget *parent)
    : QWidget(parent), _address(picture) {
    setObjectName(QStringLiteral("community-author-cover"));
    // 168 + 36 = 204: the avatar is centred on the card's lower edge, so its lower half needs room
    // beneath the card.
    setMinimumHeight(coverHeight + avatarRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a bio `_bio` stays null, which resizeEvent tests for.
    if (!bio.isEmpty()) {
        _bio = new SharedText(QStringLiteral("“") + bio + QStringLiteral("”"), sharedTextFont(SharedTextRole::bodyMedium, 500),
                              Qt::white, bioLines, this);
        _bio->setObjectName(QStringLiteral("community-author-bio"));
    }
    _avatar = new UserCircleAvatar(authorName, avatarUrl, avatarRadius, {}, this);
    _avatar->setObjectName(QStringLiteral("community-author-avatar"));
    _avatar->setAccessibleName(authorName);
    // Only what the image loader may fetch; anything else keeps the gradient.
    if (_address && NetworkImageLoader::acceptedUrl(*_address, NetworkImageLoader::shared().policy())) {
        // A cached picture is there for the first paint, so the gradient does not flash up before
        // it.
        if (const std::optional<QImage> cached = NetworkImageLoader::shared().cached(*_address)) {
            _picture = *cached;
        } else {
            detachTask(this, _fetch(*_address), QStringLiteral("online_store"));
        }
    }
}

// The address is taken by value so that the coroutine keeps its own copy while it is suspended.
UiTask<> AuthorProfileCover::_fetch(QString address) {
    QCoro::Task<QImage> loading = NetworkImageLoader::shared().load(address);
    const QImage picture = co_await std::move(loading);
    // A null image means nothing to show, so the gradient stays and no repaint is needed.
    if (picture.isNull()) co_return;
    _picture = picture;
    update();
}

void AuthorProfileCover::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int diameter = avatarRadius * 2;
    _avatar->setGeometry(16, coverHeight - avatarRadius, diameter, diameter);
    if (_bio) {
        const int left = 16 + diameter + 12;
        // At a width of 360 the bio starts at 100 and gets 360 - 100 - 16 = 244; a very narrow
        // widget gets 0 instead of a negative width.
        const int width = std::max(0, this->width() - left - 16);
        const int height = _bio->heightForWidth(width);
        // Placed from the bottom up: the text ends 12 above the card's edge, and longer bios grow
        // upwards.
        _bio->setGeometry(left, coverHeight - 12 - height, width, height);
    }
}

void AuthorProfileCover::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect card(0, 0, width(), coverHeight);
    if (_picture.isNull()) {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        QLinearGradient diagonal(card.topLeft(), card.bottomRight());
        diagonal.setColorAt(0, scheme.primaryContainer);
        diagonal.setColorAt(1, scheme.secondaryContainer);
        painter.fillRect(card, diagonal);
    } else {
        // Scaled until both sides cover the card, then centred: 800 x 600 on a 360 x 168 card
        // becomes 360 x 270, drawn from y = -51.
        const QSize covered = _picture.size().scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        painter.save();
        // Without the clip the overhanging part would be painted into the strip below the card,
        // beside the avatar.
        painter.setClipRect(card);
        painter.drawImage(QRect((card.width() - covered.width()) / 2, (card.height() - covered.height()) / 2, covered.width(),
                                covered.height()),
                          _picture);
        painter.restore();
    }
    // Text on the cover stays readable on any picture.
    QLinearGradient shade(card.topLeft(), card.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 20));
    shade.setColorAt(1, QColor(0, 0, 0, 150));
    painter.fillRect(card, shade);
}

} // namespace inkvale
