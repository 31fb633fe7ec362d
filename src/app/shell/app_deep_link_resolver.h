#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace inkvale {

// Turns a link from outside (the "inkvale" scheme, the product website, or another host
// carrying one of our paths) into an in-app location, or nothing. Links are outside
// input: a path segment that could change the location's shape ("/", "?", "#", "\", ".",
// "..") at any stage of decoding refuses the link (which is logged), and every segment is
// percent-encoded when the location is rebuilt.
class AppDeepLinkResolver {
public:
    // `websiteHost` is the product website's domain; it matches bare and with "www.".
    explicit AppDeepLinkResolver(QString websiteHost = defaultWebsiteHost());

    std::optional<QString> resolve(const QUrl &uri) const;

    static QString defaultWebsiteHost();

    // "/writing-handoff/<token>" for ["writing", "handoff", token].
    static std::optional<QString> _handoffLocation(const QStringList &words);
    static std::optional<QString> _entityLocationFromSegments(const QStringList &words);
    static QString _buildLocation(const QString &path, const QList<std::pair<QString, QString>> &parameters);

    // A "from" return address is used only when it is an in-app path.
    static bool isInAppReturnLocation(const QString &location);

private:
    QString _websiteHost;
};

} // namespace inkvale
