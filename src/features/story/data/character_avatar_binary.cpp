/*
 * Turns avatar bytes into files in one folder and finds them again. Saving takes only an extension
 * from the caller's file name and builds the rest from a timestamp, and the full path it returns
 * is what the two lookups accept later. One lookup reads the bytes of a path, the other only
 * confirms that a path leads into the folder.
 */
#include "features/story/data/character_avatar_binary.h"

#include "app/platform/app_paths.h"
#include "shared/domain/app_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace inkvale {

QString characterAvatarDirectory() {
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace/avatars");
}

QString characterAvatarExtension(const QString &fileName) {
    static const QStringList allowed = {QStringLiteral(".png"), QStringLiteral(".jpg"),  QStringLiteral(".jpeg"),
                                        QStringLiteral(".gif"), QStringLiteral(".webp"), QStringLiteral(".svg")};
    // Only the part from the last dot counts: "a.b.JPEG" gives ".jpeg", while "photo." gives "."
    // and so falls back to ".png". Since the result is one of the listed values, nothing else from
    // the name can reach the saved path.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral(".png");
    const QString extension = fileName.mid(dot).toLower();
    return allowed.contains(extension) ? extension : QStringLiteral(".png");
}

QString savePlatformCharacterAvatarBinary(const QByteArray &bytes, const QString &fileName, qint64 nowMs) {
    const QString directory = characterAvatarDirectory();
    if (!QDir().mkpath(directory)) {
        throw AppException(QStringLiteral("avatar_save_failed"), QStringLiteral("Cannot create the avatar folder."));
    }
    const QString extension = characterAvatarExtension(fileName);
    const QString stem = directory + QStringLiteral("/avatar_") + QString::number(nowMs);
    for (int n = 0;; ++n) {
        const QString path = n == 0 ? stem + extension : stem + QLatin1Char('_') + QString::number(n) + extension;
        QFile file(path);
        // Two avatars saved in the same millisecond must both survive.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // NewOnly fails for a taken name and for a real error alike; the existence check tells
            // them apart. With nowMs 1700 the names tried are avatar_1700.png, avatar_1700_1.png
            // and so on up to _10000.
            if (file.exists() && n < 10'000) continue;
            throw AppException(QStringLiteral("avatar_save_failed"), QStringLiteral("Cannot write the avatar file."));
        }
        // QFile buffers writes, so the flush is needed to notice a full disk before the path is
        // handed out. A partial file is removed.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.remove();
            throw AppException(QStringLiteral("avatar_save_failed"), QStringLiteral("Cannot write the avatar file."));
        }
        return QFileInfo(path).absoluteFilePath();
    }
}

std::optional<QByteArray> readPlatformCharacterAvatarBinary(const QString &uri) {
    if (uri.isEmpty() || uri.startsWith(QLatin1String("http://")) || uri.startsWith(QLatin1String("https://")) ||
        uri.startsWith(QLatin1String("opfs://"))) {
        return std::nullopt;
    }
    QFile file(uri);
    // An existing file that cannot be opened also gives nothing, whereas an empty file gives empty
    // bytes.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<QString> characterAvatarLocalFile(const QString &uri) {
    if (uri.isEmpty()) return std::nullopt;
    // The folder is resolved too, or a symlink above it would make the prefix test below fail for
    // its own files. The result is empty while the folder does not exist yet.
    const QString folder = QFileInfo(characterAvatarDirectory()).canonicalFilePath();
    if (folder.isEmpty()) return std::nullopt;
    const QFileInfo info(uri);
    // Relative paths would resolve against the working folder, never the avatar folder.
    if (info.isRelative()) return std::nullopt;
    const QString canonical = info.canonicalFilePath();
    // The added slash keeps a sibling such as "avatars-old" from matching "avatars".
    if (canonical.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/'))) return std::nullopt;
    const QFileInfo target(canonical);
    if (!target.isFile() || target.size() > characterAvatarMaxLocalBytes) return std::nullopt;
    return canonical;
}

} // namespace inkvale
