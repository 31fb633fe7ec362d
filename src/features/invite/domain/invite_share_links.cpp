/*
 * Builds the web links that share pages hand out, either to the application or to one entity.
 * ShareContext::publicUrl picks between the two builders, and both start from the same site base
 * and replace its path. The entity builder checks the path first, then merges the code into the
 * path's own query and assembles the link last.
 */
#include "features/invite/domain/invite_share_links.h"

#include "app/shell/app_deep_link_resolver.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

namespace {

// The closing slash makes a prefix match a whole segment: "/work/12" passes and "/worker/12" does
// not. For the same reason "/community/" does not cover "/community-author/5", which needs its own
// entry.
const QStringList &entityPrefixes() {
    static const QStringList prefixes = {QStringLiteral("/community-author/"), QStringLiteral("/work/"),
                                         QStringLiteral("/community-forum-article/"), QStringLiteral("/community/")};
    return prefixes;
}

[[noreturn]] void refusePath(const QString &path) {
    throw ArgumentError(QStringLiteral("path"), path, QStringLiteral("Unsupported shared entity path"));
}

} // namespace

QString inviteShareSiteBase() {
    return QStringLiteral("https://") + AppDeepLinkResolver::defaultWebsiteHost() + QLatin1Char('/');
}

QString buildInviteShareLink(const QString &code) {
    QUrl url(inviteShareSiteBase());
    url.setPath(QStringLiteral("/invite/entry"));
    const QString trimmed = TextRules::trim(code);
    if (!trimmed.isEmpty()) {
        QUrlQuery query;
        // addQueryItem expects percent-encoded text, so "a+b" is passed as "a%2Bb"; a bare plus
        // would stay as it is, and form decoders read that as a space.
        query.addQueryItem(QStringLiteral("invite"), QString::fromUtf8(QUrl::toPercentEncoding(trimmed)));
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded);
}

QString buildEntityShareLink(const QString &code, const QString &path) {
    const QString given = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    // "//host/..." is a reference with an authority; a backslash turns into one in browsers.
    if (given.startsWith(QStringLiteral("//")) || given.contains(QLatin1Char('\\'))) refusePath(path);
    QUrl reference(given, QUrl::StrictMode);
    if (!reference.isValid() || !reference.scheme().isEmpty() || reference.hasFragment() ||
        !reference.authority().isEmpty()) {
        refusePath(path);
    }
    // Segments are checked as they will be read: percent-decoded, so "%2e%2e" counts as "..",
    // and one that decodes to a "/" or a backslash would change the link's shape.
    for (const QString &segment : reference.path(QUrl::FullyEncoded).split(QLatin1Char('/'))) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String("..") || decoded.contains(QLatin1Char('/')) || decoded.contains(QLatin1Char('\\'))) {
            refusePath(path);
        }
    }
    // Single-dot segments are folded before the prefix test, so the test sees the path the link
    // will carry: "/work/./12" becomes "/work/12".
    reference = reference.adjusted(QUrl::NormalizePathSegments);
    const QString encodedPath = reference.path(QUrl::FullyEncoded);
    const QString decodedPath = reference.path(QUrl::FullyDecoded);
    const bool prefixed = std::any_of(entityPrefixes().cbegin(), entityPrefixes().cend(),
                                      [&](const QString &prefix) { return decodedPath.startsWith(prefix); });
    if (!prefixed) refusePath(path);

    // One value per key, in the reference's order; "invite" replaced by a code when there is one.
    QList<std::pair<QString, QString>> items;
    const QUrlQuery own(reference);
    for (const auto &[key, value] : own.queryItems(QUrl::FullyEncoded)) {
        // The first value of a repeated key wins: "a=1&a=2" keeps a=1.
        if (std::any_of(items.cbegin(), items.cend(), [&](const auto &item) { return item.first == key; })) continue;
        items.append({key, value});
    }
    const QString trimmedCode = TextRules::trim(code);
    if (!trimmedCode.isEmpty()) {
        const QString encodedCode = QString::fromUtf8(QUrl::toPercentEncoding(trimmedCode));
        // Replacing in place keeps the order: "invite=OLD&tab=2" with code NEW gives
        // "invite=NEW&tab=2". With a blank code the path's own "invite" stays.
        auto it = std::find_if(items.begin(), items.end(),
                               [](const auto &item) { return item.first == QLatin1String("invite"); });
        if (it != items.end()) {
            it->second = encodedCode;
        } else {
            items.append({QStringLiteral("invite"), encodedCode});
        }
    }
    QUrl url(inviteShareSiteBase());
    // setPath takes decoded text by default and would turn "%20" into "%2520"; StrictMode reads
    // the path as already encoded.
    url.setPath(encodedPath, QUrl::StrictMode);
    if (!items.isEmpty()) {
        QUrlQuery query;
        query.setQueryItems(items);
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url.toString(QUrl::FullyEncoded);
}

QString ShareContext::publicUrl() const {
    // A missing target and a blank one count the same, so both lead to the application link.
    const QString target = TextRules::trim(targetPath.value_or(QString()));
    const QString code = TextRules::trim(inviteCode.value_or(QString()));
    return target.isEmpty() ? buildInviteShareLink(code) : buildEntityShareLink(code, target);
}

} // namespace inkvale
