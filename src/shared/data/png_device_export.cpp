/*
 * Suggests a name and folder for a PNG, lets the caller's picker choose the final path, then
 * writes the bytes there in a file task.
 */
#include "shared/data/png_device_export.h"

#include "shared/data/atomic_file.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QStandardPaths>

namespace inkvale {

QString suggestedPicturePath(const QString &fileName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

QString exportPngFileName(const QString &fileName) {
    QString name = TextRules::trim(fileName);
    if (name.isEmpty()) return QStringLiteral("cover.png");
    // The suggestion stays a plain name inside the Pictures folder.
    for (QChar &c : name) {
        // QDir::filePath returns an absolute name unchanged, so "/tmp/x.png" would leave the
        // suggested folder; here it becomes "_tmp_x.png".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('_');
    }
    return name;
}

QCoro::Task<bool> exportPngToDeviceImpl(QByteArray bytes, QString fileName, PngSavePathPicker pickPath) {
    const QString suggested = suggestedPicturePath(exportPngFileName(fileName));
    const std::optional<QString> path = co_await pickPath(suggested);
    if (!path || path->isEmpty()) co_return false;
    const QString target = *path;
    // The task gets its own copies of the path and the bytes; QByteArray shares its data, so the
    // picture itself is not duplicated.
    const auto write = [target, bytes]() { AtomicFile::replace(target, bytes); };
    co_await runFileTask(write);
    co_return true;
}

} // namespace inkvale
