#include "features/cover/data/cover_image_picker.h"

#include "app/shell/app_file_picker.h"
#include "shared/data/file_task.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace inkvale {

namespace {
constexpr qint64 coverPickMaxBytes = 20LL * 1024 * 1024;
} // namespace

QCoro::Task<std::optional<CoverPickedImage>> pickCoverImage(std::shared_ptr<AppFilePicker> picker) {
    if (!picker) co_return std::nullopt;
    const QStringList extensions;
    const std::optional<FilePickResult> result = co_await picker->pickFiles(FilePickType::image, false, extensions);
    if (!result || result->files.isEmpty()) co_return std::nullopt;
    const PickedFile file = result->files.first();
    QByteArray bytes = file.bytes.value_or(QByteArray());
    if (bytes.isEmpty() && !file.path.isEmpty()) {
        const QString path = file.path;
        const auto read = [path] {
            QFile source(path);
            if (source.size() > coverPickMaxBytes || !source.open(QIODevice::ReadOnly)) return QByteArray();
            return source.read(coverPickMaxBytes + 1);
        };
        bytes = co_await runFileTask(read);
    }
    if (bytes.isEmpty() || bytes.size() > coverPickMaxBytes) co_return std::nullopt;
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    co_return CoverPickedImage{name, bytes,
                               type.isDefault() ? QStringLiteral("application/octet-stream") : type.name()};
}

} // namespace inkvale
