/*
 * Recognises a message's `refer` as a link to an online revision and turns it into a named route
 * with path and query parameters. Each check that fails ends in no target, so a target is built
 * only after the whole shape has matched.
 */
#include "features/reader/application/reader_message_route_resolver.h"

#include "shared/domain/text_rules.h"

#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

std::optional<MessageRouteTarget> ReaderMessageRouteResolver::resolve(const MessageItem &message) const {
    const QString refer = TextRules::trim(message.refer);
    if (!refer.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QUrl url(refer, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // Split the encoded path, then decode each segment once: an encoded "/" stays inside its
    // segment.
    QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    if (!segments.isEmpty() && segments.first().isEmpty()) segments.removeFirst();
    // Fewer than five parts cannot hold both ids. "/reader/online/42/revision/7" loses its leading
    // empty part and leaves 42 at index 2 and 7 at index 4; parts beyond the fifth are ignored.
    if (segments.size() < 5) return std::nullopt;
    for (QString &segment : segments) segment = QUrl::fromPercentEncoding(segment.toUtf8());
    if (segments.at(0) != QStringLiteral("reader") || segments.at(1) != QStringLiteral("online") ||
        segments.at(3) != QStringLiteral("revision")) {
        return std::nullopt;
    }
    MessageRouteTarget target;
    target.name = QStringLiteral("reader-online-revision");
    target.pathParameters.insert(QStringLiteral("storeItemId"), segments.at(2));
    target.pathParameters.insert(QStringLiteral("revisionId"), segments.at(4));
    // A key given twice keeps its last value.
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        target.queryParameters.insert(item.first, item.second);
    }
    return target;
}

} // namespace inkvale
