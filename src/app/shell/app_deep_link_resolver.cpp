/*
 * Turns an outside URL into an in-app location. The path is split and decoded, each segment is
 * tested for hidden separators, and resolve() then picks a route, where the first match wins. A
 * link on the website host has its own branch and never reaches the word search used for other
 * links. Locations are rebuilt from decoded parts and encoded again, except the website's "path"
 * parameter, which is checked and then used as written.
 */
#include "app/shell/app_deep_link_resolver.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_location.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace inkvale {

namespace {

const QStringList &entityHeads() {
    static const QStringList heads = {QStringLiteral("community-author"), QStringLiteral("work"),
                                      QStringLiteral("community-forum-article"), QStringLiteral("alliance")};
    return heads;
}

// The closing slash is part of the match: "/work/12" passes, "/workshop" and a bare "/work" do
// not.
const QStringList &allowedPathPrefixes() {
    static const QStringList prefixes = {QStringLiteral("/community-author/"), QStringLiteral("/work/"),
                                         QStringLiteral("/community-forum-article/"), QStringLiteral("/community/")};
    return prefixes;
}

// A decoded segment that would add a separator, a query, a fragment or a parent step.
bool deepLinkSegmentIsHostile(const QString &segment) {
    return segment == QLatin1String(".") || segment == QLatin1String("..") || segment.contains(QLatin1Char('/')) ||
           segment.contains(QLatin1Char('?')) || segment.contains(QLatin1Char('#')) || segment.contains(QLatin1Char('\\'));
}

// The router and the pages decode a parameter again, so a segment is checked at every stage
// of decoding ("%252F" is "%2F" after one step and "/" after the next). One that still
// changes after a few rounds is no id of ours either.
bool deepLinkSegmentSmuggles(QString segment) {
    constexpr int decodingRounds = 4;
    // Tests the segment as given and after one to four decodings. "%252F" passes round 0, becomes
    // "%2F", passes round 1, becomes "/" and is refused in round 2.
    for (int round = 0; round <= decodingRounds; ++round) {
        if (deepLinkSegmentIsHostile(segment)) return true;
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == segment) return false;
        segment = decoded;
    }
    return true;
}

// Every segment of a location's path (before any "?") passes the segment rules at every
// decoding stage.
bool deepLinkPathSmuggles(const QString &location) {
    // Only the part before "?" is tested. A "#" there stays inside its segment and so refuses the
    // location.
    const QString path = location.section(QLatin1Char('?'), 0, 0);
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(segments.cbegin(), segments.cend(), deepLinkSegmentSmuggles);
}

void logRefusedDeepLink(const QUrl &uri, const QString &why) {
    // Only the scheme and host: the rest may hold a hand-off token or an invitation code.
    const QString origin = uri.scheme() + QStringLiteral("://") + uri.host();
    AppDiagnostics::logFlow(QStringLiteral("deep_link"), QStringLiteral("refused a link of %1: %2").arg(origin, why));
    AppDiagnostics::debugConsole(QStringLiteral("[deep_link] refused a link of %1: %2").arg(origin, why));
}

QString joinEncoded(const QStringList &segments) {
    QStringList encoded;
    for (const QString &segment : segments) encoded << AppLocation::encodePathSegment(segment);
    return encoded.join(QLatin1Char('/'));
}

struct DeepLinkParts {
    QStringList segments;    // decoded, empty ones kept
    QStringList nonEmpty;
    QList<std::pair<QString, QString>> query;
    bool hostile = false;
};

DeepLinkParts splitDeepLink(const QUrl &uri) {
    DeepLinkParts parts;
    // Split while still encoded, so "a%2Fb" stays one segment and is caught as hostile instead of
    // quietly becoming two.
    const QString encodedPath = uri.path(QUrl::FullyEncoded);
    QStringList raw = encodedPath.split(QLatin1Char('/'));
    if (!raw.isEmpty() && raw.first().isEmpty()) raw.removeFirst(); // leading "/"
    if (encodedPath.isEmpty()) raw.clear();
    for (const QString &piece : raw) {
        const QString decoded = QUrl::fromPercentEncoding(piece.toUtf8());
        if (deepLinkSegmentSmuggles(decoded)) parts.hostile = true;
        parts.segments << decoded;
        // Both lists are needed: "/work/12/" gives the segments "work", "12" and "", but only
        // "work" and "12" here. Routes that count segments therefore see a trailing slash.
        if (!decoded.isEmpty()) parts.nonEmpty << decoded;
    }
    const QUrlQuery query(uri);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) parts.query << item;
    return parts;
}

// With a repeated key the first value wins. A key that is present without a value gives an empty
// string, not nullopt.
std::optional<QString> queryValue(const QList<std::pair<QString, QString>> &query, const QString &key) {
    for (const auto &[name, value] : query) {
        if (name == key) return value;
    }
    return std::nullopt;
}

} // namespace

// Lower-cased once here because resolve() compares it with a lower-cased host.
AppDeepLinkResolver::AppDeepLinkResolver(QString websiteHost) : _websiteHost(std::move(websiteHost).toLower()) {}

QString AppDeepLinkResolver::defaultWebsiteHost() {
    const QString configured = qEnvironmentVariable("INKVALE_WEBSITE_HOST");
    return configured.isEmpty() ? QStringLiteral("inkvale.app") : configured;
}

QString AppDeepLinkResolver::_buildLocation(const QString &path, const QList<std::pair<QString, QString>> &parameters) {
    if (parameters.isEmpty()) return path;
    // A path that already has a query is extended with "&", since a second "?" would not start a
    // new one.
    const QChar separator = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return path + separator + AppLocation::encodeQuery(parameters);
}

std::optional<QString> AppDeepLinkResolver::_handoffLocation(const QStringList &words) {
    // "\z" matches only at the very end, whereas "$" would also accept a token followed by a
    // newline.
    static const QRegularExpression token(QStringLiteral("^[a-zA-Z0-9_-]{30,64}\\z"));
    // Exactly three words are required. Website links pass their empty segments too, so a trailing
    // slash makes four and fails; links of the app's scheme pass words with the empty ones
    // dropped.
    if (words.size() == 3 && words.at(0) == QLatin1String("writing") && words.at(1) == QLatin1String("handoff") &&
        token.match(words.at(2)).hasMatch()) {
        return QStringLiteral("/writing-handoff/") + AppLocation::encodePathSegment(words.at(2));
    }
    return std::nullopt;
}

// Only the first non-empty word is compared with the known heads; the rest are encoded and kept,
// so "work", "", "12" becomes "/work/12".
std::optional<QString> AppDeepLinkResolver::_entityLocationFromSegments(const QStringList &words) {
    QStringList nonEmpty;
    for (const QString &word : words) {
        if (!word.isEmpty()) nonEmpty << word;
    }
    if (!nonEmpty.isEmpty() && entityHeads().contains(nonEmpty.first())) {
        return QLatin1Char('/') + joinEncoded(nonEmpty);
    }
    return std::nullopt;
}

bool AppDeepLinkResolver::isInAppReturnLocation(const QString &location) {
    // A leading "//" is refused because a URL parser takes what follows as a host:
    // "//example.com/x" fails, "/work/12?tab=1" passes.
    if (!location.startsWith(QLatin1Char('/')) || location.startsWith(QStringLiteral("//")) ||
        location.contains(QLatin1Char('\\')) || deepLinkPathSmuggles(location)) {
        return false;
    }
    const QUrl parsed(location, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme().isEmpty() && parsed.host().isEmpty();
}

std::optional<QString> AppDeepLinkResolver::resolve(const QUrl &uri) const {
    if (!uri.isValid()) return std::nullopt;
    const DeepLinkParts parts = splitDeepLink(uri);
    // Tested before any route is chosen, so it covers the website, the app's scheme and other
    // hosts alike.
    if (parts.hostile) {
        logRefusedDeepLink(uri, QStringLiteral("a path segment would change the location's shape"));
        return std::nullopt;
    }
    const QString host = uri.host().toLower();
    // The empty check keeps a link without a host, such as "inkvale:/work/12", from matching an
    // unset website host.
    const bool website = !_websiteHost.isEmpty() &&
                         (host == _websiteHost || host == QStringLiteral("www.") + _websiteHost);

    if (website) {
        if (auto handoff = _handoffLocation(parts.segments)) return handoff;
        // A "path" parameter goes ahead of the link's own segments. A value that does not start
        // with a single "/" is ignored, and the segment routes below still get their turn.
        if (const auto path = queryValue(parts.query, QStringLiteral("path"))) {
            const QString value = TextRules::trim(*path);
            if (value.startsWith(QLatin1Char('/')) && !value.startsWith(QStringLiteral("//"))) {
                // Normalised first, so "/community/../settings" cannot pass as a community path.
                const QString cleaned = QDir::cleanPath(value);
                // cleanPath() drops a trailing slash, so "/work/12/" is accepted through the
                // second comparison, while "/community/../settings" becomes "/settings" and is
                // refused.
                const bool unchanged = cleaned == value || cleaned + QLatin1Char('/') == value;
                const bool plainPath = !value.contains(QLatin1Char('?')) && !value.contains(QLatin1Char('#')) &&
                                       !value.contains(QLatin1Char('\\'));
                bool allowed = false;
                for (const QString &prefix : allowedPathPrefixes()) {
                    if (value.startsWith(prefix)) allowed = true;
                }
                // An unlisted prefix ends the whole resolution without a log entry; only a listed
                // path with a suspicious shape is logged.
                if (!allowed) return std::nullopt;
                if (!unchanged || !plainPath || deepLinkPathSmuggles(value)) {
                    logRefusedDeepLink(uri, QStringLiteral("its \"path\" would change the location's shape"));
                    return std::nullopt;
                }
                QList<std::pair<QString, QString>> parameters;
                // Of the link's parameters only "invite" is carried over to a location taken from
                // "path".
                const QString invite = TextRules::trim(queryValue(parts.query, QStringLiteral("invite")).value_or(QString()));
                if (!invite.isEmpty()) parameters << std::pair{QStringLiteral("invite"), invite};
                return _buildLocation(value, parameters);
            }
        }
        if (!parts.segments.isEmpty() && parts.segments.first() == QLatin1String("invite")) {
            return _buildLocation(QLatin1Char('/') + joinEncoded(parts.nonEmpty), parts.query);
        }
        // Exactly one non-empty segment may follow, so "/community/7" matches but "/community/7/"
        // and "/community/7/posts" do not.
        if (parts.segments.size() == 2 && parts.segments.at(0) == QLatin1String("community") &&
            !parts.segments.at(1).isEmpty()) {
            return _buildLocation(QStringLiteral("/community/") + AppLocation::encodePathSegment(parts.segments.at(1)),
                                  parts.query);
        }
        if (auto entity = _entityLocationFromSegments(parts.segments)) {
            return _buildLocation(*entity, parts.query);
        }
        // Last resort for the website: an invitation on an otherwise unmatched page, such as
        // "/?invite=AB", opens the entry page with that code.
        const QString invite = TextRules::trim(queryValue(parts.query, QStringLiteral("invite")).value_or(QString()));
        if (!invite.isEmpty()) {
            return _buildLocation(QStringLiteral("/invite/entry"), {{QStringLiteral("invite"), invite}});
        }
        return std::nullopt;
    }

    QStringList words;
    if (!host.isEmpty() && !host.contains(QLatin1Char('.'))) words << host;
    words += parts.nonEmpty;
    if (words.isEmpty()) return std::nullopt;

    if (uri.scheme().toLower() == QLatin1String("inkvale")) {
        if (auto handoff = _handoffLocation(words)) return handoff;
    }
    // Looked for at any position and before the other routes, so "register" wins over "invite" or
    // "community" in the same link.
    if (words.contains(QStringLiteral("register"))) {
        QList<std::pair<QString, QString>> parameters;
        for (const QString &key : {QStringLiteral("invite"), QStringLiteral("communityCode"),
                                  QStringLiteral("communityName"), QStringLiteral("from")}) {
            const QString value = TextRules::trim(queryValue(parts.query, key).value_or(QString()));
            if (value.isEmpty()) continue;
            // A bad return address drops only this parameter; the registration page still opens
            // with the others.
            if (key == QLatin1String("from") && !isInAppReturnLocation(value)) continue;
            parameters << std::pair{key, value};
        }
        return _buildLocation(QStringLiteral("/user/register"), parameters);
    }
    QString location;
    // Words before "invite" are skipped: "app", "invite", "AB" becomes "/invite/AB". "community"
    // is searched the same way but needs a word after it, while an entity head must come first.
    if (const qsizetype at = words.indexOf(QStringLiteral("invite")); at >= 0) {
        const QStringList after = words.mid(at + 1);
        location = after.isEmpty() ? QStringLiteral("/invite") : QStringLiteral("/invite/") + joinEncoded(after);
    } else if (const qsizetype community = words.indexOf(QStringLiteral("community"));
               community >= 0 && community + 1 < words.size()) {
        location = QStringLiteral("/community/") + joinEncoded(words.mid(community + 1));
    } else if (auto entity = _entityLocationFromSegments(words)) {
        location = *entity;
    } else {
        return std::nullopt;
    }
    return _buildLocation(location, parts.query);
}

} // namespace inkvale
