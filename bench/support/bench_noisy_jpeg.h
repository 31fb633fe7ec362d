/*
 * Fills an image with random pixels and encodes it at falling quality until it fits the size
 * limit.
 */
#pragma once
// The worst picture the cover picker lets through: a noisy 6000 by 4000 JPEG of about 20 MiB.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>

namespace inkvale::bench {

inline const QByteArray &noisyCoverJpeg() {
    // Built on the first call and kept for the process, so call once before timing starts.
    static const QByteArray bytes = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        // The fixed seed gives the same pixels in each run.
        QRandomGenerator random(11);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        // Tries 88, 84, 80 and so on; the return is the only way out.
        for (int quality = 88;; quality -= 4) {
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", quality);
            if (encoded.size() <= 20 * 1024 * 1024) return encoded;
        }
    }();
    return bytes;
}

} // namespace inkvale::bench
