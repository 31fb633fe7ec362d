/*
 * Proposes a path in the pictures folder, or the home folder without one, lets the passed picker
 * settle the real path and writes the PNG bytes there.
 */
#include "features/cover/application/png_device_export.h"

#include "shared/data/atomic_file.h"
#include "shared/data/file_task.h"

#include <QDir>
#include <QStandardPaths>

namespace inkvale {

QString suggestedPicturePath(const QString &fileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

QCoro::Task<bool> exportPngToDeviceImpl(QByteArray bytes, QString fileName, PngSavePathPicker pickPath) {
    const QString suggested = suggestedPicturePath(fileName);
    const std::optional<QString> path = co_await pickPath(suggested);
    // A missing or empty path gives false with nothing written; true comes only after the awaited
    // write.
    if (!path || path->isEmpty()) co_return false;
    const QString target = *path;
    const auto write = [target, bytes]() { AtomicFile::replace(target, bytes); };
    co_await runFileTask(write);
    co_return true;
}

} // namespace inkvale
