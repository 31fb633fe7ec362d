#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkvale {

// The modules of a QR code (error correction level M, the smallest version that holds the
// text, byte mode): the program's one encoder. Without quiet zone; `dark(x, y)` is true for a
// dark module.
class QrCodeMatrix {
public:
    // Nothing when the text cannot be encoded (empty, or longer than a code holds).
    static std::optional<QrCodeMatrix> encode(const QString &text);

    int size() const { return _size; }
    bool dark(int x, int y) const { return _modules.at(y * _size + x) != 0; }

private:
    QrCodeMatrix(int size, QByteArray modules) : _size(size), _modules(std::move(modules)) {}

    int _size = 0;
    QByteArray _modules;
};

} // namespace inkvale
