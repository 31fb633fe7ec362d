#include "features/community/data/inkvale_community_cooperation_repository.h"

#include "features/invite/domain/invite_share_links.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

#include <utility>

namespace inkvale {

namespace {

// "/community/cooperation/<code>"; a blank code fails before anything is sent.
QString cooperationPagePath(const QString &inviteCode) {
    if (inviteCode.isEmpty()) throw StateError(QStringLiteral("Missing invite code."));
    return ApiPath(QStringLiteral("/community/cooperation")).segment(inviteCode, QStringLiteral("invite code")).toString();
}

// The answer's member as an object: absent or null is the missing-payload failure, another
// type a type error.
const Json &cooperationPayload(const Json &answer, const char *key, const char *missing) {
    const auto found = answer.is_object() ? answer.find(key) : answer.end();
    if (!answer.is_object() || found == answer.end() || found->is_null()) throw StateError(QString::fromUtf8(missing));
    if (!found->is_object()) {
        throw AppException(QStringLiteral("type_error"), QStringLiteral("Cooperation field \"%1\" is not an object.").arg(QLatin1String(key)));
    }
    return *found;
}

// Encoded as every path segment sent to the back end is; the dots of "." and ".." are
// written encoded, so no code can step out of the folder; an empty code leaves the bare folder.
QString cooperationLinkPath(const QString &code) {
    if (code.isEmpty()) return QStringLiteral("/alliance/");
    if (code == QLatin1String(".") || code == QLatin1String("..")) {
        return QStringLiteral("/alliance/") + QString(code).replace(QLatin1Char('.'), QStringLiteral("%2E"));
    }
    return ApiPath(QStringLiteral("/alliance")).segment(code, QStringLiteral("invite code")).toString();
}

} // namespace

QString buildCommunityCooperationLink(const QString &inviteCode, const QString &base) {
    const QString code = TextRules::trim(inviteCode);
    const QString path = cooperationLinkPath(code);
    const QUrl url(base);
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
        QUrl link;
        link.setScheme(scheme);
        link.setHost(url.host());
        if (url.port() != -1) link.setPort(url.port());
        // The path added as text: a URL would turn an encoded dot back into a parent step.
        return link.toString(QUrl::FullyEncoded) + path;
    }
    return path;
}

QString buildCommunityCooperationLink(const QString &inviteCode) {
    return buildCommunityCooperationLink(inviteCode, inviteShareSiteBase());
}

InkvaleCommunityCooperationRepository::InkvaleCommunityCooperationRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

QCoro::Task<CommunityCooperationData> InkvaleCommunityCooperationRepository::fetchCooperationPage(QString inviteCode) {
    const QString path = cooperationPagePath(TextRules::trim(inviteCode));
    const Json answer = co_await _client->getJson(path, SocialQuery(), false);
    co_return CommunityCooperationData::fromJson(cooperationPayload(answer, "item", "Missing cooperation page payload."));
}

QCoro::Task<CommunityPromotionSummary> InkvaleCommunityCooperationRepository::fetchPromotionSummary(QString communityId) {
    const QString path = ApiPath(QStringLiteral("/community")).segment(communityId, QStringLiteral("community id")).toString() +
                         QStringLiteral("/promotion-summary");
    const SocialQuery query = {{QStringLiteral("days"), 30}};
    const Json answer = co_await _client->getJson(path, query, true);
    co_return CommunityPromotionSummary::fromJson(cooperationPayload(answer, "summary", "Missing promotion summary payload."));
}

QCoro::Task<> InkvaleCommunityCooperationRepository::recordPromotionEvent(QString inviteCode, QString eventType) {
    const QString code = TextRules::trim(inviteCode);
    if (code.isEmpty()) co_return;
    if (eventType != QLatin1String("page_view") && eventType != QLatin1String("invite_click")) {
        throw ArgumentError(QStringLiteral("eventType"), eventType, QStringLiteral("unsupported promotion event"));
    }
    Json body = Json::object();
    body["eventType"] = json::toStd(eventType);
    co_await _client->postJson(cooperationPagePath(code) + QStringLiteral("/events"), std::move(body), false);
}

} // namespace inkvale
