#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppClock;

// Image files the editor keeps for image blocks and covers, under "plumet_workspace/
// editor_covers" of the application-support folder.
class EditorLocalCoverImages {
public:
    static constexpr qint64 maxBytes = 20 * 1024 * 1024;

    static QString folder();
    // The extension for the image format sniffed from the bytes ("jpg", "png", ...); none
    // when the bytes are not an image Qt can read.
    static std::optional<QString> sniffedExtension(const QByteArray &bytes);
    // Removes a file this writer made that the caller no longer needs (a menu closed before
    // the image was used). Paths outside the folder are left alone; false when nothing went.
    static QCoro::Task<bool> discard(QString path);
    // Awaits a file being stored for `owner`. When the owner went meanwhile the file is
    // discarded at once: the owner's own work ends at that wait and can no longer take it back.
    static QCoro::Task<std::optional<QString>> storedFor(const QObject *owner, QCoro::Task<std::optional<QString>> storing);
};

// Writes the bytes unchanged into a new file named "cover_<microseconds>_<random>.<ext>",
// the extension taken from the sniffed format; never overwrites. The file appears whole or
// not at all. Empty bytes: nothing is written, no folder made, the answer is empty. Bytes
// that are not an image ("image_unreadable") or larger than 20 MB ("image_too_large"), and
// failures to make the folder or write the file, are raised.
QCoro::Task<std::optional<QString>> saveEditorLocalCoverImagePlatform(QByteArray bytes,
                                                                      std::shared_ptr<AppClock> clock = nullptr);

} // namespace inkvale
