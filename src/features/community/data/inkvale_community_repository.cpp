#include "features/community/data/inkvale_community_repository.h"

#include "features/community/data/community_path_segment.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/data/path_segment.h"
#include "shared/domain/text_rules.h"

#include <cstdlib>
#include <utility>

namespace inkvale {

QString communitySegment(const QString &value, const QString &label) {
    if (TextRules::isBlank(value)) throw InvalidPathSegmentException(label, value);
    return ApiPath(QString()).segment(value, label).toString();
}

namespace {

QString communityPathOf(const QString &communityId) {
    return QStringLiteral("/community") + communitySegment(communityId, QStringLiteral("community id"));
}

// Reading an answer never lets a JSON library error out of a call.
template <typename Read>
auto communityRead(Read &&read) -> decltype(read()) {
    try {
        return read();
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable community answer: ") + QString::fromUtf8(error.what()));
    }
}

const Json &communityItemObject(const Json &answer, const char *missing) {
    if (answer.is_object()) {
        const auto it = answer.find("item");
        if (it != answer.end() && it->is_object()) return *it;
    }
    throw MalformedResponseError(QString::fromUtf8(missing));
}

// The object entries of "items"; others are skipped. Nothing when "items" is not a list.
template <typename T>
std::optional<QList<T>> communityItemList(const Json &answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto it = answer.find("items");
    if (it == answer.end() || !it->is_array()) return std::nullopt;
    QList<T> list;
    for (const Json &entry : *it) {
        if (entry.is_object()) list.append(T::fromJson(entry));
    }
    return list;
}

template <typename T>
QList<T> communityRequiredList(const Json &answer, const char *missing) {
    std::optional<QList<T>> list = communityItemList<T>(answer);
    if (!list) throw MalformedResponseError(QString::fromUtf8(missing));
    return std::move(*list);
}

Json communityOptionalText(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }

std::weak_ptr<InkvaleCommunityRepository> &communityLatestSlot() {
    static std::weak_ptr<InkvaleCommunityRepository> slot;
    return slot;
}

const QString &communityKind() {
    static const QString kind = QStringLiteral("novel_circle");
    return kind;
}

} // namespace

// ---- The instance

InkvaleCommunityRepository::InkvaleCommunityRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

std::shared_ptr<InkvaleCommunityRepository> InkvaleCommunityRepository::create(std::shared_ptr<InkvaleSocialClient> client) {
    std::shared_ptr<InkvaleCommunityRepository> repository(new InkvaleCommunityRepository(std::move(client)));
    communityLatestSlot() = repository;
    return repository;
}

std::shared_ptr<InkvaleCommunityRepository> InkvaleCommunityRepository::latestInstance() {
    std::shared_ptr<InkvaleCommunityRepository> latest = communityLatestSlot().lock();
    if (latest && latest->_client->isClosed()) return nullptr;
    return latest;
}

QString InkvaleCommunityRepository::muteUntilText(const QDateTime &until) {
    const QDateTime local = until.toLocalTime();
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// ---- Academies and the home

QCoro::Task<CommunityListItem> InkvaleCommunityRepository::getCommunity(QString communityId) {
    const Json answer = co_await _client->getJson(communityPathOf(communityId));
    co_return communityRead([&] { return CommunityListItem::fromJson(communityItemObject(answer, "Missing community item.")); });
}

QCoro::Task<CommunityPolicySnapshot> InkvaleCommunityRepository::getCommunityPolicySnapshot(QString communityId) {
    communitySegment(communityId, QStringLiteral("community id"));
    co_return co_await _client->fetchCommunityPolicySnapshot(communityId);
}

QCoro::Task<std::optional<CommunityHomeFeed>> InkvaleCommunityRepository::findHomeFeed() {
    try {
        const SocialQuery query = {{QStringLiteral("recommendedSize"), 6}, {QStringLiteral("latestSize"), 12}};
        const Json answer = co_await _client->getJson(QStringLiteral("/community/home"), query, _client->isAuthenticated());
        if (!answer.is_object()) co_return std::nullopt;
        const auto part = [&answer](const char *key) -> const Json * {
            const auto it = answer.find(key);
            return it != answer.end() && it->is_object() ? &*it : nullptr;
        };
        const Json *summary = part("summary");
        const Json *recommended = part("recommended");
        const Json *latest = part("latest");
        if (!summary || !recommended || !latest) co_return std::nullopt;
        CommunityHomeFeed feed;
        feed.summary = CommunityPublicOverview::fromJson(*summary);
        feed.recommended = _client->parsePaged<CommunityListItem>(*recommended, &CommunityListItem::fromJson, 6);
        feed.latest = _client->parsePaged<CommunityListItem>(*latest, &CommunityListItem::fromJson, 12);
        if (const Json *mine = part("mine")) feed.mine = communityItemList<CommunityListItem>(*mine).value_or(QList<CommunityListItem>());
        co_return feed;
    } catch (const std::exception &) {
        // The home feed page loads the parts one by one instead.
        co_return std::nullopt;
    }
}

QCoro::Task<CommunityPublicOverview> InkvaleCommunityRepository::getPublicOverview() {
    const Json answer = co_await _client->getJson(QStringLiteral("/community/public-overview"));
    co_return communityRead([&] {
        const auto summary = answer.is_object() ? answer.find("summary") : answer.end();
        if (summary == answer.end() || !summary->is_object()) {
            throw MalformedResponseError(QStringLiteral("Missing public community overview."));
        }
        return CommunityPublicOverview::fromJson(*summary);
    });
}

QCoro::Task<SocialPagedResponse<CommunityListItem>> InkvaleCommunityRepository::listPublicCommunities(CommunityAllianceMode mode,
                                                                                                      int page, int pageSize) {
    const SocialQuery query = {{QStringLiteral("kind"), communityKind()},
                               {QStringLiteral("sort"), toWire(mode)},
                               {QStringLiteral("take"), pageSize},
                               {QStringLiteral("skip"), pageSize * (page - 1)}};
    const Json answer = co_await _client->getJson(QStringLiteral("/community/public"), query);
    co_return communityRead(
        [&] { return _client->parsePaged<CommunityListItem>(answer, &CommunityListItem::fromJson, pageSize, page); });
}

QCoro::Task<QList<CommunityListItem>> InkvaleCommunityRepository::searchCommunities(QString query) {
    const SocialQuery parameters = {{QStringLiteral("kind"), communityKind()},
                                    {QStringLiteral("search"), query},
                                    {QStringLiteral("take"), 20},
                                    {QStringLiteral("skip"), 0}};
    const Json answer = co_await _client->getJson(QStringLiteral("/community/public"), parameters);
    co_return communityRead([&] { return communityItemList<CommunityListItem>(answer).value_or(QList<CommunityListItem>()); });
}

QCoro::Task<SocialPagedResponse<CommunityListItem>> InkvaleCommunityRepository::listMineCommunities(int pageSize) {
    if (!_client->isAuthenticated()) co_return SocialPagedResponse<CommunityListItem>{{}, 0, 1, 10};
    const SocialQuery query = {{QStringLiteral("kind"), communityKind()}};
    const Json answer = co_await _client->getJson(QStringLiteral("/community/mine"), query, true);
    const QList<CommunityListItem> all =
        communityRead([&] { return communityRequiredList<CommunityListItem>(answer, "Missing community items."); });
    SocialPagedResponse<CommunityListItem> page;
    page.items = all.mid(0, std::max(0, pageSize));
    page.total = all.size();
    page.page = 1;
    page.pageSize = pageSize;
    co_return page;
}

QCoro::Task<CommunityListItem> InkvaleCommunityRepository::resolveInviteCode(QString code) {
    const QString normalized = TextRules::trim(code).toUpper();
    if (normalized.isEmpty()) {
        throw SocialApiException(QStringLiteral("Invite code is required."), QStringLiteral("invite_code_required"), 400);
    }
    const Json answer = co_await _client->getJson(QStringLiteral("/community/resolve-invite") +
                                                  communitySegment(normalized, QStringLiteral("invite code")));
    co_return communityRead([&] { return CommunityListItem::fromJson(communityItemObject(answer, "Missing community item.")); });
}

// ---- Creating, editing and dissolving

QCoro::Task<CommunityListItem> InkvaleCommunityRepository::createCommunity(CommunityUpsertDraft draft) {
    _client->requireAuthenticatedWrite(QStringLiteral("创建书院"));
    const Json answer = co_await _client->postJson(QStringLiteral("/community"), draft.toRequestJson());
    co_return communityRead([&] { return CommunityListItem::fromJson(communityItemObject(answer, "Missing community item.")); });
}

QCoro::Task<CommunityListItem> InkvaleCommunityRepository::updateCommunity(CommunityUpsertDraft draft) {
    if (!draft.id || draft.id->isEmpty()) throw StateError(QStringLiteral("Missing community id for update."));
    _client->requireAuthenticatedWrite(QStringLiteral("编辑书院"));
    co_return co_await _putCommunity(*draft.id, draft.toRequestJson());
}

QCoro::Task<CommunityListItem> InkvaleCommunityRepository::updateCommunityCover(QString communityId,
                                                                                std::optional<QString> coverId,
                                                                                std::optional<QString> coverSource,
                                                                                std::optional<QString> coverUrl) {
    _client->requireAuthenticatedWrite(QStringLiteral("更换书院封面"));
    Json body{{"coverSource", communityOptionalText(coverSource)},
              {"coverId", communityOptionalText(coverId)},
              {"coverUrl", communityOptionalText(coverUrl)}};
    co_return co_await _putCommunity(communityId, std::move(body));
}

QCoro::Task<CommunityListItem> InkvaleCommunityRepository::_putCommunity(QString communityId, Json body) {
    const Json answer = co_await _client->putJson(communityPathOf(communityId), std::move(body));
    co_return communityRead([&] { return CommunityListItem::fromJson(communityItemObject(answer, "Missing community item.")); });
}

QCoro::Task<> InkvaleCommunityRepository::dissolveCommunity(QString communityId) {
    _client->requireAuthenticatedWrite(QStringLiteral("解散书院"));
    co_await _client->deleteJson(communityPathOf(communityId));
}

// ---- Membership of the signed-in user

QCoro::Task<> InkvaleCommunityRepository::joinCommunity(QString communityId, std::optional<QString> inviteCode,
                                                        std::optional<QString> inviterCode) {
    _client->requireAuthenticatedWrite(QStringLiteral("加入书院"));
    Json body{{"inviteCode", communityOptionalText(inviteCode)}};
    const QString inviter = inviterCode ? TextRules::trim(*inviterCode).toUpper() : QString();
    if (!inviter.isEmpty()) body["inviterCode"] = json::toStd(inviter);
    co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/join"), std::move(body));
}

QCoro::Task<> InkvaleCommunityRepository::leaveCommunity(QString communityId) {
    _client->requireAuthenticatedWrite(QStringLiteral("退出书院"));
    co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/leave"), Json::object());
}

// ---- Members

QCoro::Task<QList<CommunityMemberItem>> InkvaleCommunityRepository::listMembers(QString communityId, int pageSize) {
    const SocialQuery query = {{QStringLiteral("take"), pageSize}, {QStringLiteral("skip"), 0}};
    const Json answer = co_await _client->getJson(communityPathOf(communityId) + QStringLiteral("/members"), query);
    co_return communityRead([&] { return communityRequiredList<CommunityMemberItem>(answer, "Missing community members."); });
}

QCoro::Task<QList<CommunityMemberItem>> InkvaleCommunityRepository::listActiveMembers(QString communityId, int limit) {
    const SocialQuery query = {
        {QStringLiteral("take"), limit}, {QStringLiteral("skip"), 0}, {QStringLiteral("sort"), QStringLiteral("active")}};
    const Json answer = co_await _client->getJson(communityPathOf(communityId) + QStringLiteral("/members"), query);
    co_return communityRead(
        [&] { return communityRequiredList<CommunityMemberItem>(answer, "Missing active community members."); });
}

QCoro::Task<CommunityMemberItem> InkvaleCommunityRepository::setMemberRole(QString communityId, QString role, QString userId) {
    _client->requireAuthenticatedWrite(QStringLiteral("管理书院成员"));
    const QString path = communityPathOf(communityId) + QStringLiteral("/members") +
                         communitySegment(userId, QStringLiteral("user id")) + QStringLiteral("/role");
    Json body{{"role", json::toStd(role)}};
    const Json answer = co_await _client->postJson(path, std::move(body));
    co_return communityRead(
        [&] { return CommunityMemberItem::fromJson(communityItemObject(answer, "Missing community member item.")); });
}

QCoro::Task<> InkvaleCommunityRepository::muteMember(QString communityId, QString userId, std::optional<QDateTime> until) {
    _client->requireAuthenticatedWrite(QStringLiteral("禁言成员"));
    const QString path = communityPathOf(communityId) + QStringLiteral("/members") +
                         communitySegment(userId, QStringLiteral("user id")) + QStringLiteral("/mute");
    Json body{{"until", until ? json::string(muteUntilText(*until)) : Json(nullptr)}};
    co_await _client->postJson(path, std::move(body));
}

QCoro::Task<> InkvaleCommunityRepository::removeMember(QString communityId, QString userId) {
    _client->requireAuthenticatedWrite(QStringLiteral("移除成员"));
    co_await _client->deleteJson(communityPathOf(communityId) + QStringLiteral("/members") +
                                 communitySegment(userId, QStringLiteral("user id")));
}

QCoro::Task<> InkvaleCommunityRepository::transferPrimaryOwner(QString communityId, QString userId) {
    _client->requireAuthenticatedWrite(QStringLiteral("转移院长"));
    Json body{{"userId", json::toStd(userId)}};
    co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/owner/transfer"), std::move(body));
}

// ---- Join requests

QCoro::Task<CommunityJoinRequestPage> InkvaleCommunityRepository::listJoinRequestPage(QString communityId) {
    _client->requireAuthenticatedWrite();
    const SocialQuery query = {{QStringLiteral("status"), QStringLiteral("pending")}};
    const Json answer = co_await _client->getJson(communityPathOf(communityId) + QStringLiteral("/join-requests"), query, true);
    co_return communityRead([&] {
        CommunityJoinRequestPage page;
        page.items = communityRequiredList<CommunityJoinRequest>(answer, "Missing community join request items.");
        page.total = socialjson::readInteger(answer, "total").value_or(page.items.size());
        return page;
    });
}

QCoro::Task<> InkvaleCommunityRepository::approveJoinRequest(QString communityId, QString requestId) {
    _client->requireAuthenticatedWrite(QStringLiteral("通过加入申请"));
    co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/join-requests") +
                                   communitySegment(requestId, QStringLiteral("request id")) + QStringLiteral("/approve"),
                               Json::object());
}

QCoro::Task<> InkvaleCommunityRepository::rejectJoinRequest(QString communityId, QString requestId,
                                                            std::optional<QString> note) {
    _client->requireAuthenticatedWrite(QStringLiteral("拒绝加入申请"));
    Json body{{"note", communityOptionalText(note)}};
    co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/join-requests") +
                                   communitySegment(requestId, QStringLiteral("request id")) + QStringLiteral("/reject"),
                               std::move(body));
}

// ---- Verification and the public application

QCoro::Task<std::optional<CommunityVerificationRequest>> InkvaleCommunityRepository::getCommunityVerification(
    QString communityId) {
    _client->requireAuthenticatedWrite();
    const Json answer = co_await _client->getJson(communityPathOf(communityId) + QStringLiteral("/verification"), {}, true);
    co_return communityRead([&]() -> std::optional<CommunityVerificationRequest> {
        const auto item = answer.is_object() ? answer.find("item") : answer.end();
        if (item == answer.end() || item->is_null()) return std::nullopt;
        return CommunityVerificationRequest::fromJson(communityItemObject(answer, "Missing community verification item."));
    });
}

QCoro::Task<CommunityVerificationRequest> InkvaleCommunityRepository::submitCommunityVerification(
    QString communityId, CommunityVerificationDraft draft) {
    _client->requireAuthenticatedWrite(QStringLiteral("申请书院认证"));
    const Json answer =
        co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/verification"), draft.toRequestJson());
    co_return communityRead([&] {
        return CommunityVerificationRequest::fromJson(communityItemObject(answer, "Missing community verification item."));
    });
}

QCoro::Task<SocialPagedResponse<CommunityVerificationRequest>> InkvaleCommunityRepository::listCommunityVerificationRequests(
    std::optional<QString> status) {
    _client->requireAuthenticatedWrite();
    const SocialQuery query = {{QStringLiteral("status"), status ? QVariant(*status) : QVariant()},
                               {QStringLiteral("take"), 20},
                               {QStringLiteral("skip"), 0}};
    const Json answer = co_await _client->getJson(QStringLiteral("/community/verification/requests"), query, true);
    co_return communityRead([&] {
        return _client->parsePaged<CommunityVerificationRequest>(answer, &CommunityVerificationRequest::fromJson, 20, 1);
    });
}

QCoro::Task<CommunityVerificationRequest> InkvaleCommunityRepository::reviewCommunityVerification(std::optional<QString> note,
                                                                                                  QString requestId,
                                                                                                  QString status) {
    _client->requireAuthenticatedWrite(QStringLiteral("审核书院认证"));
    const QString trimmedNote = note ? TextRules::trim(*note) : QString();
    const Json body{{"status", json::toStd(status)}, {"note", trimmedNote.isEmpty() ? Json(nullptr) : json::string(trimmedNote)}};
    const Json answer = co_await _client->postJson(QStringLiteral("/community/verification") +
                                                       communitySegment(requestId, QStringLiteral("request id")) +
                                                       QStringLiteral("/review"),
                                                   body);
    co_return communityRead([&] {
        return CommunityVerificationRequest::fromJson(communityItemObject(answer, "Missing community verification item."));
    });
}

QCoro::Task<Json> InkvaleCommunityRepository::getPublicApplication(QString communityId) {
    co_return co_await _client->getJson(communityPathOf(communityId) + QStringLiteral("/public-application"));
}

QCoro::Task<Json> InkvaleCommunityRepository::setPublicApplication(QString communityId, bool isPublic, QString joinType) {
    _client->requireAuthenticatedWrite(QStringLiteral("申请公开书院"));
    Json body{{"isPublic", isPublic}};
    const QString type = TextRules::trim(joinType);
    if (isPublic && !type.isEmpty()) body["joinType"] = json::toStd(type);
    co_return co_await _client->postJson(communityPathOf(communityId) + QStringLiteral("/public-application"), std::move(body));
}

// ---- Authors

QCoro::Task<> InkvaleCommunityRepository::followAuthor(QString authorId) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) co_return;
    Json body{{"appId", "plumet"}};
    co_await _client->putJson(QStringLiteral("/social/store/authors") + communitySegment(id, QStringLiteral("author id")) +
                                  QStringLiteral("/follow"),
                              std::move(body));
}

QCoro::Task<> InkvaleCommunityRepository::unfollowAuthor(QString authorId) {
    const QString id = TextRules::trim(authorId);
    if (id.isEmpty()) co_return;
    const SocialQuery query = {{QStringLiteral("appId"), QStringLiteral("plumet")}};
    co_await _client->deleteJson(QStringLiteral("/social/store/authors") + communitySegment(id, QStringLiteral("author id")) +
                                     QStringLiteral("/follow"),
                                 query);
}

} // namespace inkvale
