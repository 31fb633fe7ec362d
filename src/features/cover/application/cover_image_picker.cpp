/*
 * Asks the picker for one image and returns its name, bytes and a MIME type taken from the name
 * alone, not from the content.
 */
#include "features/cover/application/cover_image_picker.h"

#include "app/shell/app_file_picker.h"

#include <QFileInfo>

namespace inkvale {

QCoro::Task<std::optional<CoverPickedImage>> pickCoverImage(AppFilePicker &picker) {
    const QStringList anyImage;
    const std::optional<FilePickResult> result = co_await picker.pickFiles(FilePickType::image, false, anyImage);
    if (!result || result->files.isEmpty()) co_return std::nullopt;
    const PickedFile &file = result->files.first();
    if (!file.bytes || file.bytes->isEmpty()) co_return std::nullopt;
    const QString extension = QFileInfo(file.name).suffix().toLower();
    // "photo.JPG" gives "jpg" and so image/jpeg, "a.png" gives image/png; a name without a suffix
    // gets the general binary type below.
    QString mime = QStringLiteral("image/") + (extension == QLatin1String("jpg") ? QStringLiteral("jpeg") : extension);
    if (extension.isEmpty()) mime = QStringLiteral("application/octet-stream");
    co_return CoverPickedImage{file.name, *file.bytes, mime};
}

} // namespace inkvale
