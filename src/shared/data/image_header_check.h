#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace inkvale {

// What image bytes declare about themselves, read from the header without decoding a pixel.
struct ImageHeader {
    // The reader's format name ("png", "jpeg", "webp", "svg", ...).
    QByteArray format;
    QSize size;

    bool operator==(const ImageHeader &) const = default;
};

struct ImageHeaderLimits {
    qint64 maxPixels = 100'000'000;
    // Longest allowed side; 0 for no limit of its own.
    int maxSide = 0;
};

// The header of bytes some reader recognises and whose declared size is within the limits;
// none for bytes no reader knows, a size that cannot be read, or one past the limits. A
// picture that declares 50,000 by 50,000 pixels is refused here, before any memory is taken.
std::optional<ImageHeader> checkImageHeader(const QByteArray &bytes, const ImageHeaderLimits &limits = {});

// Decodes bytes under a 512 MiB allocation limit, at `scaledSize` when given (the reader
// may then decode at reduced scale); a null image when they cannot be decoded.
QImage decodeImageBounded(const QByteArray &bytes, QSize scaledSize = {});

inline constexpr int imageDecodeAllocationLimitMiB = 512;

} // namespace inkvale
