/*
 * Stores image bytes as new files in one folder and removes them again on request. Saving checks
 * the size, reads the clock, then hands a job to runFileTask that sniffs the format, writes a
 * temporary file and links it under its final name. Problems are raised as AppException with a
 * code, while empty input simply gives no path. Discarding works only on files directly in that
 * folder, and storedFor joins the two by discarding a stored file whose owner has gone.
 */
#include "features/editor/data/editor_local_cover_image.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_paths.h"
#include "app/platform/ui_task.h"
#include "shared/data/file_task.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace inkvale {

namespace {

// Being marked noreturn lets coverImageWrite end in a call to this without a return statement
// after it.
[[noreturn]] void coverImageFail(const QString &code, const QString &message) { throw AppException(code, message); }

// Syncing the file doesn't cover its directory entry, so the folder is synced too, or a power loss
// could drop the new name. Errors are ignored because the image is already in place by then.
void coverImageSyncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

QString coverImageWrite(const QByteArray &bytes, const QString &extension, qint64 micros) {
    const QString folder = EditorLocalCoverImages::folder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        coverImageFail(QStringLiteral("io_error"), QStringLiteral("cannot create the folder %1").arg(folder));
    }
    // The temporary file sits in the target folder because a hard link can't cross file systems.
    // QTemporaryFile deletes it on destruction, so the throwing paths below leave no partial file
    // behind.
    QTemporaryFile temporary(folder + QStringLiteral("/.cover-XXXXXX.part"));
    if (!temporary.open()) {
        coverImageFail(QStringLiteral("io_error"), QStringLiteral("cannot write in %1: %2").arg(folder, temporary.errorString()));
    }
    // The order matters: flush() hands Qt's buffer to the system and fsync() then forces it to
    // disk, all before the final name exists. A short write counts as a failure.
    if (temporary.write(bytes) != bytes.size() || !temporary.flush() || ::fsync(temporary.handle()) != 0) {
        coverImageFail(QStringLiteral("io_error"), QStringLiteral("cannot write the image: %1").arg(temporary.errorString()));
    }
    const QByteArray from = QFile::encodeName(temporary.fileName());
    // A hard link never replaces an existing name, so two saves can never share a file.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The random number is padded to eight hex digits: 5 microseconds, random value 42 and
        // "png" give "cover_5_0000002a.png".
        const QString name = QStringLiteral("cover_%1_%2.%3")
                                 .arg(micros)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(extension);
        const QString target = folder + u'/' + name;
        if (::link(from.constData(), QFile::encodeName(target).constData()) == 0) {
            coverImageSyncFolder(folder);
            return target; // the temporary name goes with `temporary`
        }
        // Only a name already taken is worth another try, with a fresh random number. Any other
        // error would come back each time, so it is raised at once.
        if (errno != EEXIST) {
            coverImageFail(QStringLiteral("io_error"),
                           QStringLiteral("cannot name the image: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    coverImageFail(QStringLiteral("io_error"), QStringLiteral("no free image name"));
}

} // namespace

QString EditorLocalCoverImages::folder() {
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace/editor_covers");
}

std::optional<QString> EditorLocalCoverImages::sniffedExtension(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // canRead() is a quick test of the format and doesn't decode the picture, so an image damaged
    // further in can still pass.
    if (!reader.canRead()) return std::nullopt;
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty()) return std::nullopt;
    if (format == "jpeg") return QStringLiteral("jpg");
    if (format == "tiff") return QStringLiteral("tif");
    return QString::fromLatin1(format);
}

QCoro::Task<bool> EditorLocalCoverImages::discard(QString path) {
    const QString inside = QDir::cleanPath(folder()) + u'/';
    const QString cleaned = QDir::cleanPath(path);
    // Cleaning first resolves "..", so a path that climbs out of the folder fails the prefix test.
    // The slash at the end of `inside` rules out the folder itself and siblings whose names merely
    // begin alike, and the second test rules out subfolders.
    if (!cleaned.startsWith(inside) || cleaned.mid(inside.size()).contains(u'/')) co_return false;
    auto remove = [cleaned] { return QFile::remove(cleaned); };
    co_return co_await runFileTask(remove);
}

QCoro::Task<std::optional<QString>> EditorLocalCoverImages::storedFor(const QObject *owner,
                                                                      QCoro::Task<std::optional<QString>> storing) {
    // The clean-up captures nothing, so it can run after the owner is gone. An empty result means
    // no file was written and leaves nothing to discard.
    return heldFor(owner, std::move(storing), [](const std::optional<QString> &stored) -> QCoro::Task<> {
        if (stored) co_await discard(*stored);
    });
}

QCoro::Task<std::optional<QString>> saveEditorLocalCoverImagePlatform(QByteArray bytes, std::shared_ptr<AppClock> clock) {
    if (bytes.isEmpty()) co_return std::nullopt;
    // Exactly 20971520 bytes still pass. The check comes before the file task, so oversized data
    // is never sniffed or written.
    if (bytes.size() > EditorLocalCoverImages::maxBytes) {
        throw AppException(QStringLiteral("image_too_large"),
                           QStringLiteral("the image has %1 bytes, more than the 20 MB allowed").arg(bytes.size()));
    }
    const qint64 micros = (clock ? clock : AppClock::system())->nowMicros();
    auto write = [bytes, micros]() -> QString {
        const std::optional<QString> extension = EditorLocalCoverImages::sniffedExtension(bytes);
        if (!extension) coverImageFail(QStringLiteral("image_unreadable"), QStringLiteral("the bytes are not an image"));
        return coverImageWrite(bytes, *extension, micros);
    };
    co_return co_await runFileTask(write);
}

} // namespace inkvale
