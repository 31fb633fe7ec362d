/*
 * Builds a work's cover from the picture at its image address, or from a picture drawn for its
 * genre. The cover widget creates the genre picture first, then hands it to the image widget as
 * its fallback when the address is of a kind that may be read. One of the two becomes the content
 * of the cover frame. The genre picture is settled when it is constructed and then only painted.
 */
#include "features/library/presentation/library_work_cover.h"

#include "app/platform/app_asset_bundle.h"
#include "features/cover/presentation/cover_display.h"
#include "features/cover/presentation/cover_resolved_image.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/user_avatar.h"

#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

LibraryGenreLook LibraryGenreLook::of(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel:
        return {QColor::fromRgba(0xFF4C64B8), QStringLiteral("openBook")};
    case PlumetGenre::mediumShort:
        return {QColor::fromRgba(0xFF8B5CF6), QStringLiteral("article")};
    case PlumetGenre::ebook:
        return {QColor::fromRgba(0xFFDD7A33), QStringLiteral("shelf")};
    case PlumetGenre::article:
        return {QColor::fromRgba(0xFF2F9C7A), QStringLiteral("notes")};
    }
    // Reached only by a value outside the enumerators; it gets the long novel's look.
    return {QColor::fromRgba(0xFF4C64B8), QStringLiteral("openBook")};
}

LibraryWorkCoverFallback::LibraryWorkCoverFallback(PlumetGenre genre, const std::optional<QString> &workId,
                                                   QWidget *parent)
    : QWidget(parent), _genre(genre) {
    setObjectName(QStringLiteral("libraryWorkCoverFallback"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty optional equals neither name, so a cover without a work id gets the gradient.
    if (workId == QLatin1String("essay-shushan") || workId == QLatin1String("essay-shushan-en")) {
        try {
            // Bytes that cannot be decoded give a null image, so a broken picture ends in the
            // gradient just as a failed load does.
            _sample = QImage::fromData(AppAssetBundle::shared()->load(QStringLiteral("assets/model_essays/shushan-cover.webp")));
        } catch (const AppException &) {
            _sample = QImage();
        }
    }
}

void LibraryWorkCoverFallback::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    if (!_sample.isNull()) {
        // The picture fills the box and its overflow is cut evenly. A 300 by 400 sample in a 120
        // by 120 box scales to 120 by 160 and starts at y = 60 - 80 = -20, losing 20 at the top
        // and at the bottom.
        const QSizeF scaled = QSizeF(_sample.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.setClipRect(box);
        painter.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                                 scaled.width(), scaled.height()),
                          _sample);
        return;
    }
    const LibraryGenreLook look = LibraryGenreLook::of(_genre);
    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0, look.color);
    QColor faded = look.color;
    faded.setAlphaF(0.6);
    ground.setColorAt(1, faded);
    painter.fillRect(box, ground);
    const QPixmap glyph = sharedLineIcon(look.glyph, Qt::white, 28).pixmap(28, 28);
    // The glyph keeps 14 from the left and bottom edges: in a box 160 high it starts at y = 118.
    painter.drawPixmap(QPointF(14, box.height() - 14 - 28), glyph);
}

LibraryWorkCover::LibraryWorkCover(PlumetGenre genre, const std::optional<QString> &workId, const QString &coverUri,
                                   const std::optional<QString> &coverImageUrl, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("libraryWorkCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _fallback = new LibraryWorkCoverFallback(genre, workId);
    // The address comes from the server: it follows the avatar rule, so nothing but an
    // address that may be fetched, or a file inside the application's own folders, is read.
    const UserAvatarSource source = classifyUserAvatarSource(coverImageUrl);
    QWidget *content = _fallback;
    // A local file gets the image widget too, so a non-null image() does not mean a network
    // address.
    if (source.kind == UserAvatarSourceKind::network || source.kind == UserAvatarSourceKind::localFile) {
        _image = new CoverResolvedImage;
        _image->setFit(CoverResolvedImage::Fit::cover);
        _image->setFallback(_fallback);
        _image->setSource(source.value);
        content = _image;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CoverDisplay(content, this));
}

} // namespace inkvale
