/*
 * Decides whether a picture value may be loaded and builds the round avatar around that decision.
 * The value is trimmed and classified before the UserAvatar constructor body runs; the resulting
 * kind selects a network image, a local file image or no image. The placeholder is passed to the
 * image when one is made and otherwise becomes a direct child filling the avatar. UserCircleAvatar
 * supplies a UserAvatarCircle, with an icon or a letter, as that placeholder.
 */
#include "shared/presentation/user_avatar.h"

#include "shared/data/network_image_loader.h"

#include "app/platform/app_paths.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/local_file_avatar.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

namespace inkvale {

namespace {
// Follows links and ".." so that a path is judged by where it really leads. canonicalFilePath is
// empty for a file that does not exist; such a path is only tidied as text.
QString userAvatarResolved(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

bool isInsideApplicationFolders(const QString &path) {
    // A relative path would depend on the working directory, so it is turned down before any
    // resolving.
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return false;
    }
    const QString candidate = userAvatarResolved(path);
    const QStringList roots = {AppPaths::applicationSupportDirectory(),
                               QStandardPaths::writableLocation(QStandardPaths::CacheLocation)};
    for (const QString &root : roots) {
        if (root.isEmpty()) continue;
        // The root is resolved like the candidate; otherwise a linked root folder would not match
        // the files in it.
        const QString base = userAvatarResolved(root);
        // The added slash keeps a sibling with the same prefix out: for the base /data/app,
        // /data/app/a.png matches and /data/app2/a.png does not.
        if (candidate.startsWith(base + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

bool isFetchablePictureAddress(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    return NetworkImageLoader::acceptedUrl(url.toString(), NetworkImageLoader::shared().policy()).has_value();
}

UserAvatarSource classifyUserAvatarSource(const std::optional<QString> &imageUrl) {
    // A missing value and one of blanks alone both end as kind none.
    const QString text = TextRules::trim(imageUrl.value_or(QString()));
    if (text.isEmpty()) {
        return {};
    }
    const bool isVector = text.toLower().endsWith(QLatin1String(".svg"));
    // Strict parsing makes a malformed address invalid instead of repairing it; the text is then
    // tried as a local path.
    const QUrl url(text, QUrl::StrictMode);
    if (isFetchablePictureAddress(url)) {
        return {UserAvatarSourceKind::network, text, isVector};
    }
    return {isInsideApplicationFolders(text) ? UserAvatarSourceKind::localFile : UserAvatarSourceKind::refusedLocal, text,
            isVector};
}

UserAvatar::UserAvatar(const std::optional<QString> &imageUrl, double radius, QWidget *placeholder, QWidget *parent)
    : QWidget(parent), _source(classifyUserAvatarSource(imageUrl)), _placeholder(placeholder) {
    setObjectName(QStringLiteral("userAvatar"));
    // Rounded to whole pixels and never below 1: a radius of 18.3 gives 37, a radius of 0 gives 1.
    const int size = std::max(1, int(std::lround(2 * radius)));
    setFixedSize(size, size);
    if (_source.kind == UserAvatarSourceKind::network) {
        auto *image = new SharedAvatarImage(SharedAvatarImage::Origin::network, _source.value, _source.isVector, size,
                                            placeholder, this);
        image->setCircular(true);
        _picture = image;
    } else if (_source.kind == UserAvatarSourceKind::localFile) {
        // When the cast gives null, _picture stays unset and the placeholder is shown by itself
        // below.
        if (auto *image = qobject_cast<SharedAvatarImage *>(
                buildLocalFileAvatar(_source.value, placeholder, _source.isVector, size))) {
            image->setParent(this);
            image->setCircular(true);
            _picture = image;
        }
    }
    if (!_picture && placeholder) {
        placeholder->setParent(this);
    }
    if (_picture) _picture->setGeometry(rect());
    if (!_picture && placeholder) placeholder->setGeometry(rect());
}

void UserAvatar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_picture) {
        _picture->setGeometry(rect());
    } else if (_placeholder) {
        _placeholder->setGeometry(rect());
    }
}

UserAvatarCircle::UserAvatarCircle(const QString &displayName, double radius, const QIcon &icon, bool trimName,
                                   QWidget *parent)
    : QWidget(parent), _radius(radius), _icon(icon) {
    setObjectName(QStringLiteral("userAvatarCircle"));
    // Mouse events pass through to what lies beneath, so the circle does not block clicks meant
    // for the avatar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int size = std::max(1, int(std::lround(2 * radius)));
    setFixedSize(size, size);
    const QString name = trimName ? TextRules::trim(displayName) : displayName;
    // Takes a whole grapheme, so a letter with combining marks is not cut apart. With trimName
    // off, a name of blanks counts as not empty and gives a blank letter instead of "?".
    _letter = name.isEmpty() ? QStringLiteral("?") : TextRules::graphemePrefix(name, 1);
}

void UserAvatarCircle::paintEvent(QPaintEvent *) {
    // Read at each paint, so a repaint picks up the colours then current.
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primaryContainer);
    painter.drawEllipse(QRectF(rect()));
    // An icon takes precedence over the letter. For radius 20 it is 20 pixels wide, drawn 10 in
    // from each edge of the 40 pixel circle; the letter would be set at size 18.
    if (!_icon.isNull()) {
        const int iconSize = std::max(1, int(std::lround(_radius)));
        const QPixmap pixmap = sharedTintedIcon(_icon, colors.onPrimaryContainer, iconSize).pixmap(iconSize, iconSize);
        painter.drawPixmap(QPointF((width() - iconSize) / 2.0, (height() - iconSize) / 2.0), pixmap);
        return;
    }
    painter.setPen(colors.onPrimaryContainer);
    painter.setFont(sharedSizedFont(0.9 * _radius, 700));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _letter);
}

// The circle starts without a parent; the UserAvatar constructor passes it to the image or adopts
// it.
UserCircleAvatar::UserCircleAvatar(const QString &displayName, const std::optional<QString> &imageUrl, double radius,
                                   const QIcon &icon, QWidget *parent)
    : UserAvatar(imageUrl, radius, new UserAvatarCircle(displayName, radius, icon), parent) {}

} // namespace inkvale
