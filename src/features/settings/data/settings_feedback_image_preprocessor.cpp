/*
 * Turns a picked picture into a bounded JPEG for feedback, and makes square thumbnails of picture
 * bytes. prepare runs in a fixed order: contents, declared size, decode, shrink, flatten onto
 * white, encode; a step that fails throws StateError, so a returned result is complete. thumbnail
 * is separate and answers undecodable bytes with a null image instead of throwing.
 */
#include "features/settings/data/settings_feedback_image_preprocessor.h"

#include "shared/data/image_header_check.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace inkvale {

namespace {

// Each target pixel is the mean of the source pixels its area covers, weighted by overlap.
QImage feedbackBoxAverage(const QImage &source, QSize target) {
    // A decoded JPEG is already 32-bit with full alpha: read as it is, without a second copy.
    const bool direct = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32_Premultiplied;
    // Premultiplied colour makes a pixel count in proportion to its opacity, so the hidden colour
    // of transparent pixels does not bleed into the mean.
    const QImage in = direct ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    const double scaleX = double(in.width()) / target.width();
    const double scaleY = double(in.height()) / target.height();
    // Four running sums (red, green, blue, alpha) for each target pixel of one row, cleared and
    // reused for the next row.
    std::vector<double> sums(std::size_t(target.width()) * 4);
    for (int ty = 0; ty < target.height(); ++ty) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const double y0 = ty * scaleY;
        // The product can land slightly above the height through floating-point error; without the
        // cap, the rounding up below could ask for a row past the end.
        const double y1 = std::min(double(in.height()), (ty + 1) * scaleY);
        for (int sy = int(y0); sy < int(std::ceil(y1)); ++sy) {
            const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
            if (wy <= 0) continue;
            const auto *row = reinterpret_cast<const QRgb *>(in.constScanLine(sy));
            for (int tx = 0; tx < target.width(); ++tx) {
                const double x0 = tx * scaleX;
                const double x1 = std::min(double(in.width()), (tx + 1) * scaleX);
                double *sum = &sums[std::size_t(tx) * 4];
                for (int sx = int(x0); sx < int(std::ceil(x1)); ++sx) {
                    // Overlap width times overlap height. Shrinking 3 columns to 2 gives scaleX
                    // 1.5: target 0 spans 0 to 1.5 and takes column 0 with 1 and column 1 with
                    // 0.5; target 1 takes column 1 with 0.5 and column 2 with 1.
                    const double w = (std::min(x1, sx + 1.0) - std::max(x0, double(sx))) * wy;
                    if (w <= 0) continue;
                    const QRgb pixel = row[sx];
                    sum[0] += qRed(pixel) * w;
                    sum[1] += qGreen(pixel) * w;
                    sum[2] += qBlue(pixel) * w;
                    sum[3] += qAlpha(pixel) * w;
                }
            }
        }
        auto *outRow = reinterpret_cast<QRgb *>(out.scanLine(ty));
        // The weights of one target pixel add up to this area, so dividing by it yields the mean;
        // the clamp keeps rounding inside a byte.
        const double area = scaleX * scaleY;
        for (int tx = 0; tx < target.width(); ++tx) {
            const double *sum = &sums[std::size_t(tx) * 4];
            const auto channel = [area](double value) { return std::clamp(int(std::lround(value / area)), 0, 255); };
            outRow[tx] = qRgba(channel(sum[0]), channel(sum[1]), channel(sum[2]), channel(sum[3]));
        }
    }
    return out;
}

int feedbackRoundHalfAway(double value) { return int(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5)); }

} // namespace

bool SettingsFeedbackImagePreprocessor::hasContents(const PickedFile &file) {
    // A file of exactly maxSourceBytes still passes. The null test comes first because the later
    // ones dereference bytes.
    return file.bytes && !file.bytes->isEmpty() && file.bytes->size() <= maxSourceBytes;
}

QImage SettingsFeedbackImagePreprocessor::thumbnail(const QByteArray &bytes, int side) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const QSize covering = stored.scaled(side, side, Qt::KeepAspectRatioByExpanding);
        // The header size lets the decoder deliver a smaller picture and save memory. It is used
        // only when both sides shrink, so decoding never enlarges.
        if (covering.width() < stored.width() && covering.height() < stored.height()) reader.setScaledSize(covering);
    }
    const QImage image = reader.read();
    if (image.isNull()) return {};
    // Covers the square whatever size the decoder delivered, then the middle is cut out: 400x200
    // with side 100 becomes 200x100, and the copy starts at x = 50.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
}

QSize SettingsFeedbackImagePreprocessor::_targetSize(QSize source) const {
    const int width = source.width();
    const int height = source.height();
    if (width <= _maxEdge && height <= _maxEdge) return source;
    const int longer = width < height ? height : width;
    const double factor = double(_maxEdge) / longer;
    // The lower bound keeps thin pictures from vanishing: with _maxEdge 1000, 5000x1 has factor
    // 0.2, the height rounds to 0 and is raised to 1. The clamp needs _maxEdge to be at least 1.
    return {std::clamp(feedbackRoundHalfAway(width * factor), 1, _maxEdge),
            std::clamp(feedbackRoundHalfAway(height * factor), 1, _maxEdge)};
}

QImage SettingsFeedbackImagePreprocessor::_resizeIfNeeded(const QImage &image) const {
    const QSize target = _targetSize(image.size());
    if (target == image.size()) return image;
    return feedbackBoxAverage(image, target);
}

QString SettingsFeedbackImagePreprocessor::_fileNameFor(const QString &pickedName) {
    QString name = pickedName;
    // Both separators are accepted, whichever system the name came from. The folder goes before
    // the dot is searched, so "my.dir/shot" gives "shot.jpg" rather than being cut at the folder's
    // dot.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is dropped, so "a.b.png" becomes "a.b.jpg". A dot in first place is
    // not an extension: ".png" becomes ".png.jpg".
    if (dot > 0) name = name.left(dot);
    name = TextRules::trim(name);
    if (name.isEmpty()) name = QStringLiteral("feedback-image");
    return name + QStringLiteral(".jpg");
}

ProcessedFeedbackScreenshot SettingsFeedbackImagePreprocessor::prepare(const PickedFile &file) const {
    if (!hasContents(file)) throw StateError(QStringLiteral("Selected screenshot bytes are unavailable."));
    QByteArray bytes = *file.bytes;
    // The declared size is checked before a pixel is decoded: the reader's allocation limit
    // is one setting for the whole process, which other decoders raise.
    if (!checkImageHeader(bytes, {maxSourcePixels})) throw StateError(QStringLiteral("Selected screenshot could not be decoded."));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage decoded = reader.read();
    if (decoded.isNull()) throw StateError(QStringLiteral("Selected screenshot could not be decoded."));
    QImage image = _resizeIfNeeded(decoded);
    // Frees the full-size pixels before encoding. If no resize was needed, image shares them and
    // only a reference is dropped.
    decoded = QImage();
    // JPEG stores no alpha, so transparency is composited onto white. A resized picture always
    // passes through here, even an opaque one, because feedbackBoxAverage returns a format with
    // alpha.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    ProcessedFeedbackScreenshot result;
    result.fileName = _fileNameFor(file.name);
    QBuffer out(&result.bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(image)) throw StateError(QStringLiteral("Selected screenshot could not be decoded."));
    // These are the dimensions after shrinking, matching the encoded bytes and not the picked
    // file.
    result.width = image.width();
    result.height = image.height();
    return result;
}

} // namespace inkvale
