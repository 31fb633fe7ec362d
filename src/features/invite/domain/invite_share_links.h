#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// The public site the share links point at: "https://" + the website host the deep-link
// resolver takes as the application's own, with the path "/".
QString inviteShareSiteBase();

// "<site>/invite/entry", with "invite" = the trimmed code when there is one.
QString buildInviteShareLink(const QString &code);

// The site's link to an entity of the community side: the path (a leading "/" added when
// missing) must be a relative reference under "/community-author/", "/work/",
// "/community-forum-article/" or "/community/", with no "..", no fragment, no scheme and no
// host (also when percent-encoded); its own query is kept and "invite" set to the trimmed
// code when there is one. Anything else raises ArgumentError ("path", "Unsupported shared
// entity path").
QString buildEntityShareLink(const QString &code, const QString &path);

// What a share page shares: an entity of the community side or, without a target, the
// application itself.
struct ShareContext {
    std::optional<QString> targetPath;
    std::optional<QString> inviteCode;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> posterAvatarUrl;

    // The link for the trimmed target and code; raises as buildEntityShareLink does.
    QString publicUrl() const;
};

} // namespace inkvale
