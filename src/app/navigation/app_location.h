#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace inkvale {

// A router address split into its path and query. Addresses are split by hand rather than
// through QUrl: to the router "//x" is a path, not a host.
struct AppLocation {
    QString path;
    QString query; // still encoded, without "?"; empty when there is none

    static AppLocation parse(const QString &text);
    QString toString() const;

    // Decoded query parameters in order; "+" stands for a space.
    QList<std::pair<QString, QString>> queryItems() const;

    // The path's segments, decoded; "/" and "" have none. Empty segments are kept ("//x").
    static QStringList pathSegments(const QString &path);

    static QString decodeComponent(const QString &text);
    // A query in form encoding: a space becomes "+", everything but letters, digits and
    // "-._~" is percent-encoded.
    static QString encodeQuery(const QList<std::pair<QString, QString>> &items);
    static QString encodeQueryComponent(const QString &text);
    static QString encodePathSegment(const QString &text);
    // One URI component: everything but letters, digits and "-_.!~*'()" is percent-encoded.
    // Work ids in locations and preference keys are written this way.
    static QString encodeUriComponent(const QString &text);
};

} // namespace inkvale
