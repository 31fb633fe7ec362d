/*
 * Splits a router address into path and still-encoded query, and encodes the pieces for building
 * one. Parsing decodes nothing: the query and path are first cut at their raw separators and each
 * piece is decoded afterwards, so an encoded "&", "=" or "/" stays inside its piece.
 */
#include "app/navigation/app_location.h"

#include <QUrl>

namespace inkvale {

// The fragment is cut first, so a "?" after "#" never starts a query. Only the first "?" splits:
// "/a?x=1?y#z" gives path "/a" and query "x=1?y".
AppLocation AppLocation::parse(const QString &text) {
    QString rest = text;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) rest.truncate(hash);
    AppLocation location;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question < 0) {
        location.path = rest;
    } else {
        location.path = rest.left(question);
        location.query = rest.mid(question + 1);
    }
    return location;
}

QString AppLocation::toString() const {
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

QString AppLocation::decodeComponent(const QString &text) {
    QString spaced = text;
    // Must come before percent-decoding, or a real plus would turn into a space: "a+b%2Bc" becomes
    // "a b+c".
    spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(spaced.toUtf8());
}

QList<std::pair<QString, QString>> AppLocation::queryItems() const {
    QList<std::pair<QString, QString>> items;
    if (query.isEmpty()) return items;
    const QStringList pairs = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // Only the first "=" separates, so "a=b=c" is key "a" with value "b=c"; a bare "flag" gets
        // a null value.
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0) {
            items.append({decodeComponent(pair), QString()});
        } else {
            items.append({decodeComponent(pair.left(equals)), decodeComponent(pair.mid(equals + 1))});
        }
    }
    return items;
}

QStringList AppLocation::pathSegments(const QString &path) {
    if (path.isEmpty() || path == QLatin1String("/")) return {};
    QString body = path;
    // One leading slash is dropped, and a trailing one counts: "/a//b/" gives "a", "", "b", "".
    if (body.startsWith(QLatin1Char('/'))) body.remove(0, 1);
    QStringList segments;
    for (const QString &raw : body.split(QLatin1Char('/'))) {
        segments << QUrl::fromPercentEncoding(raw.toUtf8());
    }
    return segments;
}

QString AppLocation::encodeQueryComponent(const QString &text) {
    // Spaces are left out of the percent-encoding so they can become "+" here; a literal plus is
    // already "%2B" by then.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, " ")).replace(QLatin1Char(' '), QLatin1Char('+'));
}

QString AppLocation::encodePathSegment(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString AppLocation::encodeUriComponent(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString AppLocation::encodeQuery(const QList<std::pair<QString, QString>> &items) {
    QStringList pairs;
    for (const auto &[key, value] : items) {
        pairs << encodeQueryComponent(key) + QLatin1Char('=') + encodeQueryComponent(value);
    }
    return pairs.join(QLatin1Char('&'));
}

} // namespace inkvale
