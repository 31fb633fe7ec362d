#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace inkvale {

// What a route builder, a guard or the redirect function knows of one navigation.
struct AppRouterState {
    QString uri;             // the full address as navigated to: path and query
    QString path;            // the address's path
    QString matchedLocation; // the path that matched a route; empty when none did
    QString fullPath;        // the matched route's pattern
    QString name;            // the matched route's name
    QHash<QString, QString> pathParameters;  // decoded
    QHash<QString, QString> queryParameters; // decoded; the last value of a repeated key
    QList<std::pair<QString, QString>> queryItems; // decoded, in order
    QString pageKey;         // unique per built page
    QVariant extra;

    QString location() const { return uri; }
};

} // namespace inkvale
