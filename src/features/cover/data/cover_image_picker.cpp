/*
 * Turns one picked file into named, typed image bytes. The picking coroutine awaits the dialog,
 * then hands a self-contained job to a file task, which takes the bytes the picker supplied or
 * reads them from the path and applies the size limit. The job ends in the conversion from bytes,
 * where the content decides the type before the name does and an SVG is redrawn as a PNG. No state
 * is kept between calls.
 */
#include "features/cover/data/cover_image_picker.h"

#include "app/shell/app_file_picker.h"
#include "shared/data/file_task.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace inkvale {

namespace {

// "png" simply becomes "image/png"; "jpg", "svg" and "svgz" have their own cases because their
// MIME subtypes differ from Qt's format names.
QString coverMimeTypeForFormat(const QByteArray &format) {
    if (format == "jpeg" || format == "jpg") return QStringLiteral("image/jpeg");
    if (format == "svg" || format == "svgz") return QStringLiteral("image/svg+xml");
    return QStringLiteral("image/") + QString::fromLatin1(format);
}

QByteArray coverSniffedFormat(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    return QImageReader::imageFormat(&buffer);
}

// The SVG drawn with its aspect kept and its long side 2048; nothing when QtSvg cannot read it.
std::optional<QByteArray> coverRasterizedSvg(const QByteArray &bytes) {
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return std::nullopt;
    QSizeF size = renderer.defaultSize();
    // A drawing without a default size falls back to its view box. When both are empty it is
    // refused, since the scale below divides by the longer side.
    if (size.isEmpty()) size = renderer.viewBoxF().size();
    if (size.isEmpty()) return std::nullopt;
    const double scale = coverSvgLongSide / std::max(size.width(), size.height());
    // A 100 by 50 drawing has scale 20.48 and becomes 2048 by 1024. For 1 by 5000 the width rounds
    // to 0, so it is raised to 1 to keep the image valid.
    const QSize target(std::max(1, int(std::round(size.width() * scale))), std::max(1, int(std::round(size.height() * scale))));
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so parts the drawing leaves bare would otherwise
    // show garbage.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(target)));
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG")) return std::nullopt;
    return png;
}

QString coverPngName(const QString &name) {
    // A leading dot is not taken as the start of an extension: "art.v2.svg" gives "art.v2.png",
    // but ".svg" gives ".svg.png".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".png");
}

} // namespace

QString coverImageMimeTypeForName(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot >= 0 ? fileName.mid(dot + 1) : fileName).toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (extension == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (extension == QLatin1String("svg")) return QStringLiteral("image/svg+xml");
    return QStringLiteral("image/png");
}

CoverPickedImage coverPickedImageFromBytes(const QString &name, const QByteArray &bytes) {
    const QByteArray format = coverSniffedFormat(bytes);
    // The name counts only when no reader knows the content, so PNG bytes named "a.svg" stay a
    // PNG.
    const bool svg = format == "svg" || format == "svgz" ||
                     (format.isEmpty() && coverImageMimeTypeForName(name) == QLatin1String("image/svg+xml"));
    if (svg) {
        if (const std::optional<QByteArray> png = coverRasterizedSvg(bytes)) {
            return {coverPngName(name), *png, QStringLiteral("image/png")};
        }
    }
    // Bytes no reader recognises are still handed over; the caller reports its own failure.
    return {name, bytes, format.isEmpty() ? coverImageMimeTypeForName(name) : coverMimeTypeForFormat(format)};
}

QCoro::Task<std::optional<CoverPickedImage>> pickCoverImage(std::shared_ptr<AppFilePicker> picker) {
    if (!picker) co_return std::nullopt;
    const QStringList extensions;
    const std::optional<FilePickResult> result = co_await picker->pickFiles(FilePickType::image, false, extensions);
    if (!result || result->files.isEmpty()) co_return std::nullopt;
    const PickedFile file = result->files.first();
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    const QByteArray given = file.bytes.value_or(QByteArray());
    const QString path = file.path;
    const auto read = [given, path, name]() -> std::optional<CoverPickedImage> {
        QByteArray bytes = given;
        if (bytes.isEmpty() && !path.isEmpty()) {
            QFile source(path);
            // The size is checked before reading. Asking for one byte more than the limit lets the
            // check below notice a file that grew in between; exactly 20 MiB still passes.
            if (source.size() > coverPickMaxBytes || !source.open(QIODevice::ReadOnly)) return std::nullopt;
            bytes = source.read(coverPickMaxBytes + 1);
        }
        if (bytes.isEmpty() || bytes.size() > coverPickMaxBytes) return std::nullopt;
        return coverPickedImageFromBytes(name, bytes);
    };
    co_return co_await runFileTask(read);
}

} // namespace inkvale
