#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppFilePicker;

// One image file the author picked, read whole.
struct CoverPickedImage {
    QString name;
    QByteArray bytes;
    // From the file's extension ("image/png", ...); "application/octet-stream" when unknown.
    QString mimeType;
};

// Opens the picker for one image file and reads it (off the UI thread, at most 20 MB); none
// when the author cancels, picks nothing, or the file is empty, unreadable or too large.
QCoro::Task<std::optional<CoverPickedImage>> pickCoverImage(std::shared_ptr<AppFilePicker> picker);

} // namespace inkvale
