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

} // namespace inkvale
