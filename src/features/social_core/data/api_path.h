#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace inkvale {

// A path of the REST API under its base URL. The fixed parts are the client's own; every
// value that comes from elsewhere (an id, a provider name) is added as one percent-encoded
// segment, so it can never add segments, a query or a fragment of its own.
class ApiPath {
public:
    // `fixed` starts with "/" and is already a valid path ("/auth/bind").
    explicit ApiPath(QString fixed);

    // Appends "/" and the encoded value. An empty, "." or ".." value is refused with an
    // InvalidPathSegmentException (code "path_segment_invalid"): it would name another path.
    ApiPath &segment(const QString &value, const QString &label = QStringLiteral("path segment"));
    // Adds a query parameter; values are percent-encoded.
    ApiPath &query(const QString &key, const QString &value);

    // The encoded path with its query, as it goes under the base URL ("/auth/bind/we%2Fchat").
    QString toString() const;
    // The base URL with this path appended to its path; scheme, host and port are the base's.
    QUrl resolve(const QString &baseUrl) const;

private:
    QString _encodedQuery() const;

    QString _path;
    QList<std::pair<QString, QString>> _query;
};

} // namespace inkvale
