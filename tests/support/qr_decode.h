#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace inkvale::test {

// The text of the one QR code in the picture, read by an independent decoder; nothing when
// it finds none.
std::optional<QString> decodeQrCode(const QImage &image);

} // namespace inkvale::test
