#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

// Bytes of local images the running process has already read or written, by path. Lives
// until the process ends; no limit, no eviction.
class CoverSessionImageCache {
public:
    static void put(const QString &path, const QByteArray &bytes);
    static std::optional<QByteArray> get(const QString &path);
    static void clear();
};

// Whether a local file may be drawn: its canonical path (links and ".." resolved) lies inside
// the application-support folder (covers, appearance pictures, imports).
bool isCoverLocalReadAllowed(const QString &path);

// The bytes of a local image file, read off the UI thread; nothing for an empty path, an
// http(s) address, a path that names no file, a file outside the application-support folder
// (logged once), or a file too large to be an image we show.
QCoro::Task<std::optional<QByteArray>> readPlatformCoverBinaryAsset(QString path);

} // namespace inkvale
