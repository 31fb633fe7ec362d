/*
 * Builds a REST path as already-encoded text. Chained calls add segments to the path at once,
 * while query pairs wait in a list. toString and resolve encode and join those pairs, so segments
 * may still be added after a query.
 */
#include "features/social_core/data/api_path.h"

#include "shared/data/path_segment.h"

namespace inkvale {

ApiPath::ApiPath(QString fixed) : _path(std::move(fixed)) {}

ApiPath &ApiPath::segment(const QString &value, const QString &label) {
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) {
        throw InvalidPathSegmentException(label, value);
    }
    // Encoding covers a slash, so "a/b" becomes "/a%2Fb", but it leaves dots alone, hence the
    // refusal above.
    _path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return *this;
}

ApiPath &ApiPath::query(const QString &key, const QString &value) {
    _query.append({key, value});
    return *this;
}

QString ApiPath::_encodedQuery() const {
    QString query;
    for (const auto &[key, value] : _query) {
        if (!query.isEmpty()) query += QLatin1Char('&');
        query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return query;
}

QString ApiPath::toString() const {
    const QString query = _encodedQuery();
    return query.isEmpty() ? _path : _path + QLatin1Char('?') + query;
}

QUrl ApiPath::resolve(const QString &baseUrl) const {
    QUrl url(baseUrl);
    // Both parts are already encoded; decoding them would turn %2F into a separator.
    url.setPath(url.path(QUrl::FullyEncoded) + _path, QUrl::StrictMode);
    const QString query = _encodedQuery();
    url.setQuery(query.isEmpty() ? QString() : query, QUrl::StrictMode);
    return url;
}

} // namespace inkvale
