/*
 * Turns a community message into a route name with its parameters. resolve() trims the refer once
 * and first tries it as a path inside the application; when that gives nothing, the message's
 * event picks the page and the refer becomes an identifier in the target. Comment events need one
 * step more, since the type of the payload's subject decides between academy, article and work. A
 * step that does not recognize its input returns nullopt, and the resolver keeps no state between
 * calls.
 */
#include "features/community/application/community_message_route_resolver.h"

#include "shared/domain/text_rules.h"

#include <QUrl>
#include <QUrlQuery>

namespace inkvale {

namespace {
// A null parameter stands for a route without path parameters, and value is then ignored. The null
// check has to come before the key is built from the pointer.
MessageRouteTarget communityTarget(const char *name, const char *parameter, const QString &value) {
    MessageRouteTarget target;
    target.name = QLatin1String(name);
    if (parameter) target.pathParameters.insert(QLatin1String(parameter), value);
    return target;
}
} // namespace

// These are exactly the names that the steps below can put into a target, so a target added there
// belongs in this list too.
QStringList CommunityMessageRouteResolver::routeNames() const {
    return {QStringLiteral("community-detail"),        QStringLiteral("community-console"),
            QStringLiteral("community-forum-article"), QStringLiteral("online-work-detail"),
            QStringLiteral("social-review-community"), QStringLiteral("social-my-submissions")};
}

std::optional<MessageRouteTarget> CommunityMessageRouteResolver::resolve(const MessageItem &message) const {
    const QString refer = TextRules::trim(message.refer);
    if (std::optional<MessageRouteTarget> target = _resolveDirectRoute(refer)) return target;
    return _resolveEvent(message, refer);
}

// Tests the path patterns in order and builds a target from the first that fits.
// "/community/a%2Fb?tab=x" splits into "community" and "a%2Fb", which gives community-detail with
// id "a/b" and the query parameter tab "x".
std::optional<MessageRouteTarget> CommunityMessageRouteResolver::_resolveDirectRoute(const QString &refer) {
    // A refer without a leading "/" is taken for a bare identifier and left to _resolveEvent().
    if (!refer.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QUrl url(refer, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // Split while still encoded, so an encoded "/" stays inside its segment; a trailing "/"
    // adds an empty segment.
    QStringList segments;
    const QStringList encoded = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // Starts at 1 because the leading "/" makes the first element of the split empty.
    for (qsizetype i = 1; i < encoded.size(); ++i) segments << QUrl::fromPercentEncoding(encoded.at(i).toUtf8());
    // value() gives an empty string for an index past the end, so a short path cannot cause an
    // out-of-range access.
    const auto at = [&segments](qsizetype index) { return segments.value(index); };

    std::optional<MessageRouteTarget> target;
    // Only this pattern asks for an exact length; the others ignore further segments, so
    // "/community/7/more" still opens academy 7.
    if (segments.size() == 2 && at(0) == QLatin1String("work")) {
        target = communityTarget("online-work-detail", "storeItemId", at(1));
    } else if (segments.size() >= 2 && at(0) == QLatin1String("community")) {
        target = communityTarget("community-detail", "id", at(1));
    } else if (segments.size() >= 2 && at(0) == QLatin1String("community-forum-article")) {
        target = communityTarget("community-forum-article", "articleId", at(1));
    } else if (segments.size() >= 3 && at(0) == QLatin1String("social") && at(1) == QLatin1String("review-community")) {
        target = communityTarget("social-review-community", "communityId", at(2));
    } else if (segments.size() >= 2 && at(0) == QLatin1String("social") && at(1) == QLatin1String("my-submissions")) {
        target = communityTarget("social-my-submissions", nullptr, QString());
    }
    if (!target) return std::nullopt;
    // Only the tab travels: invite and inviter codes in a link would join for the user.
    const QUrlQuery query(url);
    // Testing for the key keeps "?tab=" (present but empty) distinct from an address without a
    // tab.
    if (query.hasQueryItem(QStringLiteral("tab"))) {
        target->queryParameters.insert(QStringLiteral("tab"), query.queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded));
    }
    return target;
}

// Expects the refer already trimmed by resolve(). A join request with refer "42" gives
// community-console with id "42".
std::optional<MessageRouteTarget> CommunityMessageRouteResolver::_resolveEvent(const MessageItem &message, const QString &refer) {
    if (refer.isEmpty()) return std::nullopt;
    switch (message.event) {
    case MessageEvent::socialCommunityMemberJoined:
    case MessageEvent::socialCommunityMemberRoleChanged:
    case MessageEvent::socialCommunityOwnerGranted:
    case MessageEvent::socialCommunityOwnerRevoked:
    case MessageEvent::socialCommunityOwnerTransferred:
    case MessageEvent::socialCommunityOwnerTransferredOut:
    case MessageEvent::socialCommunityVerificationApproved:
    case MessageEvent::socialCommunityVerificationRejected:
    case MessageEvent::socialCommunityVerificationNeedsMoreInfo:
    case MessageEvent::socialCommunityMemberRemoved:
    case MessageEvent::socialCommunityMemberMuted:
    case MessageEvent::socialCommunityMemberUnmuted:
    case MessageEvent::socialCommunityJoinApproved:
    case MessageEvent::socialCommunityJoinRejected:
    case MessageEvent::socialStoreRecommended: return communityTarget("community-detail", "id", refer);
    // For these two events the refer alone does not say what kind of thing was commented on.
    case MessageEvent::socialWorkCommented:
    case MessageEvent::socialCommentReplied: return _resolveCommentTarget(message, refer);
    case MessageEvent::socialCommunityJoinRequested: return communityTarget("community-console", "id", refer);
    case MessageEvent::socialSubmissionCreated: return communityTarget("social-review-community", "communityId", refer);
    case MessageEvent::socialSubmissionReviewing:
    case MessageEvent::socialSubmissionRevisionRequired:
    case MessageEvent::socialSubmissionApproved:
    case MessageEvent::socialSubmissionRejected:
    case MessageEvent::socialStoreDelisted: {
        // This page has no path parameter, so the academy travels in the query instead.
        MessageRouteTarget target = communityTarget("social-my-submissions", nullptr, QString());
        target.queryParameters.insert(QStringLiteral("communityId"), refer);
        return target;
    }
    case MessageEvent::forumArticleCommented:
    case MessageEvent::forumArticlePinned: return communityTarget("community-forum-article", "articleId", refer);
    default: return std::nullopt;
    }
}

// Chooses the page by subject type, compared trimmed and in lower case, so " Article " counts as
// "article". Without a payload or subject the type stays empty, matches nothing and the result is
// nullopt.
std::optional<MessageRouteTarget> CommunityMessageRouteResolver::_resolveCommentTarget(const MessageItem &message,
                                                                                      const QString &refer) {
    if (refer.isEmpty()) return std::nullopt;
    QString type;
    if (message.payload && message.payload->subject) type = TextRules::trim(message.payload->subject->type).toLower();
    if (type == QLatin1String("community")) return communityTarget("community-detail", "id", refer);
    if (type == QLatin1String("forum_article") || type == QLatin1String("article")) {
        return communityTarget("community-forum-article", "articleId", refer);
    }
    if (type == QLatin1String("work") || type == QLatin1String("store_item")) {
        return communityTarget("online-work-detail", "storeItemId", refer);
    }
    return std::nullopt;
}

} // namespace inkvale
