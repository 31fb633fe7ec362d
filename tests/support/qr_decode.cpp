/*
 * Packs the picture into 8-bit grey rows, has ZBar scan them and returns the text of the first QR
 * symbol.
 */
#include "qr_decode.h"

#include <zbar.h>

namespace inkvale::test {

std::optional<QString> decodeQrCode(const QImage &image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(grey.width() * grey.height());
    for (int y = 0; y < grey.height(); ++y) {
        // QImage pads each row to four bytes: a width of 30 takes 32, and only the first 30 are
        // copied, as ZBar expects rows without gaps.
        pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    }
    zbar::ImageScanner scanner;
    // Disables all symbologies first; after the next line this would switch QR off again.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(unsigned(grey.width()), unsigned(grey.height()), "Y800", pixels.constData(),
                      static_cast<unsigned long>(pixels.size()));
    if (scanner.scan(frame) <= 0) return std::nullopt;
    for (zbar::Image::SymbolIterator symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol) {
        if (symbol->get_type() == zbar::ZBAR_QRCODE) return QString::fromStdString(symbol->get_data());
    }
    return std::nullopt;
}

} // namespace inkvale::test
