#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace inkvale {

// The avatar folder: "plumet_workspace/avatars" in the application-support folder.
QString characterAvatarDirectory();

// ".png", ".jpg", ".jpeg", ".gif", ".webp" or ".svg" taken from the name (compared without
// case, stored lower-case); any other extension, or none, is ".png".
QString characterAvatarExtension(const QString &fileName);

// Writes the bytes to "avatar_<nowMs><ext>" in the avatar folder, or "avatar_<nowMs>_<n><ext>"
// when that name is taken: an avatar already written is never replaced. Returns the full
// path; a failure to write is an AppException ("avatar_save_failed").
QString savePlatformCharacterAvatarBinary(const QByteArray &bytes, const QString &fileName, qint64 nowMs);

// The bytes of a local avatar file; nothing for an empty text, a remote address
// ("http://", "https://", "opfs://") or a file that does not exist.
std::optional<QByteArray> readPlatformCharacterAvatarBinary(const QString &uri);

// Avatar addresses come from imports, restores and AI answers, so a list only reads files the
// avatar folder itself holds.
inline constexpr qint64 characterAvatarMaxLocalBytes = 5LL * 1024 * 1024;

// The canonical path of the file the URI names when that file, symlinks resolved, lies inside
// the avatar folder, is a regular file and holds at most `characterAvatarMaxLocalBytes`;
// otherwise nothing. Touches only file metadata.
std::optional<QString> characterAvatarLocalFile(const QString &uri);

} // namespace inkvale
