#pragma once

#include <QString>

namespace inkvale {

// The two scopes of the community search: works in the recommended scope, academies in the
// directory.
enum class CommunityHomeTab { recommend, directory };

// A route's "tab" value: exactly "recommend" is the recommended scope, anything else the directory.
inline CommunityHomeTab communityHomeTabFromQuery(const QString &value) {
    return value == QLatin1String("recommend") ? CommunityHomeTab::recommend : CommunityHomeTab::directory;
}

} // namespace inkvale
