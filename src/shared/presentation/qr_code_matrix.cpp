/*
 * Encodes text as UTF-8 through libqrencode and copies the result row by row into bytes of 0 or 1.
 */
#include "shared/presentation/qr_code_matrix.h"

#include <qrencode.h>

#include <memory>

namespace inkvale {

std::optional<QrCodeMatrix> QrCodeMatrix::encode(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) return std::nullopt;
    // Version 0 lets the library pick the size. The deleter frees the code on every return.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    const int size = code->width;
    QByteArray modules(size * size, '\0');
    // Only the lowest bit tells dark from light; the higher bits describe the module's role.
    for (int i = 0; i < size * size; ++i) modules[i] = (code->data[i] & 1) ? 1 : 0;
    return QrCodeMatrix(size, std::move(modules));
}

} // namespace inkvale
