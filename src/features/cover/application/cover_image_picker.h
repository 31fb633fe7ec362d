#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

class AppFilePicker;

struct CoverPickedImage {
    QString fileName;
    QByteArray bytes;
    // From the file's extension.
    QString mimeType;
};

// One image file with its bytes; none when the author cancels, picks nothing or the file is
// empty.
QCoro::Task<std::optional<CoverPickedImage>> pickCoverImage(AppFilePicker &picker);

} // namespace inkvale
