/*
 * Screens image bytes by their declared format and size, and separately decodes them to pixels
 * under a memory cap; the two calls share no state, so decoding does not repeat the size check.
 */
#include "shared/data/image_header_check.h"

#include <QBuffer>
#include <QImageReader>

namespace inkvale {

std::optional<ImageHeader> checkImageHeader(const QByteArray &bytes, const ImageHeaderLimits &limits) {
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty()) return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // Widened before multiplying: 50,000 by 50,000 is 2,500,000,000, past what a 32-bit int holds.
    if (qint64(size.width()) * qint64(size.height()) > limits.maxPixels) return std::nullopt;
    if (limits.maxSide > 0 && std::max(size.width(), size.height()) > limits.maxSide) return std::nullopt;
    return ImageHeader{format, size};
}

QImage decodeImageBounded(const QByteArray &bytes, QSize scaledSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    // A static setting in Qt: it stays in force for other readers in the process.
    reader.setAllocationLimit(imageDecodeAllocationLimitMiB);
    if (scaledSize.isValid() && !scaledSize.isEmpty()) reader.setScaledSize(scaledSize);
    return reader.read();
}

} // namespace inkvale
