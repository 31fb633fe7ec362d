#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppFilePicker;

// One image file the author picked, read whole.
struct CoverPickedImage {
    QString name;
    QByteArray bytes;
    // From the content when a reader recognises it ("image/png" for PNG bytes in a file named
    // photo.jpg), else from the name's extension; never "application/octet-stream".
    QString mimeType;
};

// Opens the picker for one image file and reads it (off the UI thread, at most 20 MiB); none
// when the author cancels, picks nothing, or the file is empty, unreadable or too large. An
// SVG is drawn into a PNG (long side 2048) and named ".png", so no SVG is stored as a bitmap.
QCoro::Task<std::optional<CoverPickedImage>> pickCoverImage(std::shared_ptr<AppFilePicker> picker);

// The MIME type of a file name's extension: jpg/jpeg, webp, gif, svg, else "image/png".
QString coverImageMimeTypeForName(const QString &fileName);
// The picked bytes as they are kept: typed by their content, SVG drawn as PNG.
CoverPickedImage coverPickedImageFromBytes(const QString &name, const QByteArray &bytes);

inline constexpr qint64 coverPickMaxBytes = 20LL * 1024 * 1024;
inline constexpr int coverSvgLongSide = 2048;

} // namespace inkvale
