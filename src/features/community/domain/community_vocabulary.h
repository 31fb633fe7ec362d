#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace inkvale {

// The words the community records carry as plain text, and the rules that read them.

// "open", "review" or "invite" as written (case counts, blanks trimmed); anything else is
// "open" for a public academy and "invite" for a private one.
QString normalizeCommunityJoinType(const QString &value, bool isPublic);
// One of the ten category keys (blanks trimmed); anything else is "general".
QString normalizeCommunityCategory(const QString &value);
// The server's "admin" is an editor; "owner", "editor" and "member" stay; any other word is
// left as it is.
QString normalizeCommunityRole(const QString &value);
// The ten category keys, "general" first.
const QStringList &communityCategoryKeys();
// What a record holds where it needs a date and the server gave none: the Unix epoch, held as
// local time.
QDateTime communityEpoch();

} // namespace inkvale
