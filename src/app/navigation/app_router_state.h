#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace inkvale {

// What a route builder knows of the navigation that built it.
struct AppRouterState {
    QUrl uri;                                  // the full location, path and query
    QString matchedLocation;                   // the path that matched
    QString fullPath;                          // the route's pattern
    QString name;                              // the route's name
    QHash<QString, QString> pathParameters;
    QHash<QString, QString> queryParameters;
    QVariant extra;

    QString location() const { return uri.toString(QUrl::FullyEncoded); }
};

} // namespace inkvale
