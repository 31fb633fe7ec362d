/*
 * Decodes the icon from the resource system with the format fixed to PNG; a failed read gives a
 * null image.
 */
#include "app/platform/app_icon_picture.h"

#include <QImageReader>

namespace inkvale {

QImage readAppIconPicture(QSize scaledTo) {
    QImageReader reader(QStringLiteral(":/assets/icon/app_icon.png"), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    // A default QSize is invalid, which keeps the picture's own size.
    if (scaledTo.isValid()) reader.setScaledSize(scaledTo);
    return reader.read();
}

} // namespace inkvale
