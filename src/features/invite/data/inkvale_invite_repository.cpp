/*
 * Turns each invite operation into one HTTP request and the JSON answer into a domain record. Most
 * calls build an ApiPath and go through _sendStrict, which runs _send for the transport and
 * decodeStrict for the answer, before a record's fromJson picks the fields. validateInviteCode and
 * probeFirstLaunch use _send directly, because for them a refused status is an ordinary result and
 * not an exception. The calls share only the configuration and the HTTP client, so they need no
 * particular order.
 */
#include "features/invite/data/inkvale_invite_repository.h"

#include "features/invite/domain/invite_api_exception.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Builds the exception without throwing it; callers write the throw. It carries neither a server
// error nor an HTTP status, because it reports a readable answer that lacks something required.
InviteApiException inviteMissing(const QString &text) {
    return InviteApiException(ServerErrorCodes::malformedResponse, text);
}

// Only trims and upper-cases, so " ab12 " becomes "AB12". The code's shape is not checked here,
// which leaves that verdict to the server.
QString inviteNormalizedCode(const QString &code) { return TextRules::trim(code).toUpper(); }

} // namespace

// A null config is accepted here; each request then fails in _send with backendNotConfigured.
InkvaleInviteRepository::InkvaleInviteRepository(std::shared_ptr<InviteAuthConfig> config,
                                                 std::shared_ptr<AppClock> clock, qint64 timeoutMs)
    : _config(std::move(config)), _client(std::move(clock), timeoutMs) {}

InkvaleInviteRepository::~InkvaleInviteRepository() = default;

// The body is parsed before the status is looked at, so an HTML page sent with status 502 fails as
// malformedResponse, with 502 kept as the HTTP status. A returned value is an object in every
// case, which lets callers use find() and value() on it without a type check.
Json InkvaleInviteRepository::decodeStrict(int status, const QByteArray &body) {
    Json value = Json::object();
    if (!body.isEmpty()) {
        try {
            value = json::parseBytes(body);
        } catch (const AppException &error) {
            throw InviteApiException(ServerErrorCodes::malformedResponse, error.message(), std::nullopt, status);
        }
        // Wrapping keeps the promise of an object: a body of [1] becomes {"raw": [1]}.
        if (!value.is_object()) value = Json{{"raw", std::move(value)}};
    }
    if (status >= 200 && status <= 299) return value;
    // "error" is read separately from the text, because it also travels in the exception as the
    // machine code that inviteFailureHasCode compares. An empty body with status 500 has neither
    // member and gives "HTTP 500".
    const std::optional<QString> error = invitejson::readText(value, "error");
    const QString message = invitejson::readText(value, "message")
                                .value_or(error.value_or(QStringLiteral("HTTP %1").arg(status)));
    throw InviteApiException(ServerErrorCodes::forStatus(status), message, error, status);
}

// Performs the request and returns any answered status as it is, 4xx and 5xx included; only
// transport failures and a missing base URL throw. The parameters are taken by value because the
// coroutine can be suspended while the caller's own variables go away.
QCoro::Task<InkvaleInviteRepository::RawAnswer> InkvaleInviteRepository::_send(QByteArray verb, ApiPath path,
                                                                             std::optional<Json> body,
                                                                             std::optional<QString> token) {
    // The base URL is asked for again on each request and is not kept from construction. No
    // config, no URL and a blank URL are all treated alike, before anything is sent.
    const std::optional<QString> base = _config ? _config->apiBaseUrl() : std::nullopt;
    if (!base || TextRules::isBlank(*base)) throw InviteApiException::backendNotConfigured();
    const QUrl url = path.resolve(*base);
    const QByteArray payload = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    // A named value: GCC frees a temporary of a conditional passed to a coroutine twice.
    const QByteArray contentType = body ? QByteArrayLiteral("application/json") : QByteArray();
    PlainApiClient::Answer answer;
    // Carries the transport's error code out of the handler, to be translated below. It stays
    // empty on success, and an empty optional equals none of the codes. Exceptions of other types
    // pass through untranslated.
    std::optional<QString> failure;
    try {
        answer = co_await _client.send(std::move(verb), url, payload, contentType, std::move(token));
    } catch (const SocialApiException &error) {
        failure = error.code();
    }
    // The invite calls report the same failures as their own.
    if (failure == ServerErrorCodes::networkTimeout) throw InviteApiException::networkTimeout();
    if (failure == ServerErrorCodes::responseTooLarge) throw InviteApiException::responseTooLarge();
    // Any remaining transport code ends here, so callers see just three kinds of transport
    // failure.
    if (failure) throw InviteApiException::networkUnavailable();
    co_return RawAnswer{answer.status, std::move(answer.body)};
}

// The usual route for calls that need a 2xx answer: it returns a JSON object or throws.
QCoro::Task<Json> InkvaleInviteRepository::_sendStrict(QByteArray verb, ApiPath path, std::optional<Json> body,
                                                       std::optional<QString> token) {
    const RawAnswer answer = co_await _send(std::move(verb), std::move(path), std::move(body), std::move(token));
    // Redirects are not followed, so a 3xx arrives here as an answer. It is refused before
    // decoding, since its body may not be JSON and would otherwise turn the failure into
    // malformedResponse. A 302 is reported as httpError with the text "HTTP 302".
    if (answer.status >= 300 && answer.status <= 399) {
        throw InviteApiException(ServerErrorCodes::httpError, QStringLiteral("HTTP %1").arg(answer.status),
                                 std::nullopt, answer.status);
    }
    co_return decodeStrict(answer.status, answer.body);
}

QCoro::Task<InviteMeData> InkvaleInviteRepository::fetchInviteMe(QString accessToken) {
    ApiPath path(QStringLiteral("/invite/me"));
    const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, accessToken);
    InviteMeData data = InviteMeData::fromJson(answer);
    // fromJson turns an absent code into an empty string, so this check is what makes the code
    // mandatory; the other fields fall back to defaults.
    if (data.code.isEmpty()) throw inviteMissing(QStringLiteral("Missing invite code in invite response."));
    co_return data;
}

// An empty result has two meanings that the caller cannot tell apart: the request failed, or the
// answer held neither credits nor invitation data.
QCoro::Task<std::optional<InviteRewardSummary>> InkvaleInviteRepository::fetchRewardSummary(QString accessToken) {
    try {
        ApiPath path(QStringLiteral("/invite/reward-summary"));
        // The co_await has to stay inside the try block, since a failed request is rethrown at
        // this point.
        const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, accessToken);
        co_return InviteRewardSummary::fromJson(answer);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<InviteRewardProgressData> InkvaleInviteRepository::fetchRewardProgress(QString accessToken) {
    ApiPath path(QStringLiteral("/invite/reward-progress"));
    const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, accessToken);
    const auto progress = answer.find("progress");
    // Only the shape of "progress" is checked, and its content is not passed on. An absent member
    // is accepted, but an explicit null is not an object and fails.
    if (progress != answer.end() && !progress->is_object()) {
        throw inviteMissing(QStringLiteral("Invalid reward progress in invite response."));
    }
    // A missing policy is replaced by a null value, for which InviteRewardPolicy::fromJson returns
    // its default policy and does not throw.
    co_return InviteRewardProgressData{InviteRewardPolicy::fromJson(answer.value("rewardPolicy", Json()))};
}

QCoro::Task<InviteRewardPolicy> InkvaleInviteRepository::fetchRewardPolicy() {
    ApiPath path(QStringLiteral("/invite/reward-policy"));
    const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, std::nullopt);
    co_return InviteRewardPolicy::fromJson(answer.value("rewardPolicy", Json()));
}

QCoro::Task<QString> InkvaleInviteRepository::retryInviteRewardSettlement(QString accessToken) {
    // An empty object is not the same as no body: it sends "{}" with the JSON content type, where
    // std::nullopt would send neither.
    Json body = Json::object();
    ApiPath path(QStringLiteral("/invite/reward-settle"));
    const Json answer = co_await _sendStrict("POST", std::move(path), std::move(body), accessToken);
    const auto settlement = invitejson::readObject(answer, "rewardSettlement");
    // An accepted request without a settlement object, or with no status in it, counts as still
    // pending.
    if (!settlement) co_return QStringLiteral("pending");
    const auto status = settlement->find("status");
    if (status == settlement->end() || status->is_null()) co_return QStringLiteral("pending");
    // Text is returned without its JSON quotes; any other type is returned as its JSON text, so a
    // status of 3 becomes "3".
    co_return status->is_string() ? json::toQString(status->get<std::string>()) : json::toQString(status->dump());
}

QCoro::Task<InviteMeData> InkvaleInviteRepository::setInviter(QString accessToken, QString identifier,
                                                              std::optional<QString> source) {
    Json body = {{"identifier", json::toStd(identifier)}};
    // An empty source is left out of the body, just like an absent one.
    if (source && !source->isEmpty()) body["source"] = json::toStd(*source);
    ApiPath path(QStringLiteral("/invite/inviter"));
    const Json answer = co_await _sendStrict("PUT", std::move(path), std::move(body), accessToken);
    // The returned inviter is the proof that the binding took place, so a 2xx answer without it is
    // a failure. The invite code, mandatory in fetchInviteMe, is not checked here.
    if (!invitejson::readObject(answer, "inviter")) {
        throw inviteMissing(QStringLiteral("Missing inviter in setInviter response."));
    }
    InviteMeData data = InviteMeData::fromJson(answer);
    // The result of a binding carries no invite link, even if the answer contains one.
    data.inviteUrl = std::nullopt;
    if (const auto settlement = invitejson::readObject(answer, "rewardSettlement")) {
        // Stays empty when the server sends no status; the "pending" default of
        // retryInviteRewardSettlement does not apply here.
        data.rewardSettlementStatus = invitejson::readText(*settlement, "status");
    }
    co_return data;
}

// Reports every outcome as a result: whether the code is valid, a text for the user, and a flag
// set when the server gave no verdict. An empty code is answered locally without a request.
QCoro::Task<InviteCodeValidationResult> InkvaleInviteRepository::validateInviteCode(QString code) {
    const QString normalized = inviteNormalizedCode(code);
    if (normalized.isEmpty()) co_return InviteCodeValidationResult{false, appText(QString(MessageKeys::inviteValidateEmpty))};
    try {
        Json body = {{"code", json::toStd(normalized)}};
        ApiPath path(QStringLiteral("/invite/validate"));
        const RawAnswer answer = co_await _send("POST", std::move(path), std::move(body), std::nullopt);
        // Handled before decodeStrict, which would throw for these statuses. The lenient parse
        // lets an error page that is not JSON end in the localized fallback text. Here "error"
        // wins over "message", the reverse of decodeStrict: {"error": "a", "message": "b"} gives
        // "a".
        if (answer.status < 200 || answer.status > 299) {
            Json value = json::tryParseBytes(answer.body).value_or(Json());
            if (!value.is_object()) value = Json::object();
            const std::optional<QString> message = invitejson::readText(value, "error").has_value()
                                                       ? invitejson::readText(value, "error")
                                                       : invitejson::readText(value, "message");
            co_return InviteCodeValidationResult{false, message.value_or(appText(QString(MessageKeys::inviteValidateFailed)))};
        }
        const Json value = decodeStrict(answer.status, answer.body);
        const auto valid = value.find("valid");
        // Only a JSON true is a yes. The text "true", the number 1 and a missing member all count
        // as invalid.
        if (valid != value.end() && valid->is_boolean() && valid->get<bool>()) {
            co_return InviteCodeValidationResult{true, std::nullopt};
        }
        co_return InviteCodeValidationResult{false, invitejson::readText(value, "error")};
    } catch (const InviteApiException &error) {
        // With these three codes no answer was received, so the code itself may still be good.
        // Failures such as malformedResponse or responseTooLarge are left out, because there the
        // server did respond.
        const bool unanswered = error.code() == ServerErrorCodes::networkTimeout ||
                                error.code() == ServerErrorCodes::networkUnavailable ||
                                error.code() == ServerErrorCodes::backendNotConfigured;
        co_return InviteCodeValidationResult{false, describeException(std::current_exception()), unanswered};
    } catch (...) {
        co_return InviteCodeValidationResult{false, describeException(std::current_exception())};
    }
}

// An empty code returns a default record without a request. Unlike validateInviteCode, a failed
// request is thrown to the caller.
QCoro::Task<InviteResolveData> InkvaleInviteRepository::resolveInvite(QString code) {
    const QString normalized = inviteNormalizedCode(code);
    if (normalized.isEmpty()) co_return InviteResolveData{};
    ApiPath path(QStringLiteral("/invite/resolve"));
    path.query(QStringLiteral("code"), normalized);
    const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, std::nullopt);
    co_return InviteResolveData::fromJson(answer);
}

QCoro::Task<InviteRelationsPageData> InkvaleInviteRepository::fetchInviteRelations(QString accessToken, int page) {
    ApiPath path(QStringLiteral("/invite/relations"));
    path.query(QStringLiteral("page"), QString::number(page))
        .query(QStringLiteral("pageSize"), QString::number(relationsPageSize));
    const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, accessToken);
    const auto items = answer.find("items");
    // The list is mandatory: an empty array is a valid empty page, a missing one is an error.
    if (items == answer.end() || !items->is_array()) {
        throw inviteMissing(QStringLiteral("Missing invite relations list."));
    }
    InviteRelationsPageData data;
    for (const Json &entry : *items) {
        // Entries that are not objects are skipped, but an object without its ids makes fromJson
        // throw and fails the whole page. The list can therefore be shorter than the counts below
        // suggest.
        if (entry.is_object()) data.items.append(InviteRelationItem::fromJson(entry));
    }
    data.total = invitejson::readInteger(answer, "total", 0);
    // When the server does not echo the paging values, the requested ones are used, so asking for
    // page 3 yields page 3 with size 20.
    data.page = invitejson::readInteger(answer, "page", page);
    data.pageSize = invitejson::readInteger(answer, "pageSize", relationsPageSize);
    co_return data;
}

QCoro::Task<CommunityShareCodeData> InkvaleInviteRepository::fetchCommunityShareCode(QString accessToken,
                                                                                     QString communityId) {
    ApiPath path(QStringLiteral("/community"));
    path.segment(communityId, QStringLiteral("community id"));
    // The fixed tail comes after the variable id, so the path is rebuilt from its text with the
    // tail joined on.
    path = ApiPath(path.toString() + QStringLiteral("/share-code"));
    const Json answer = co_await _sendStrict("GET", std::move(path), std::nullopt, accessToken);
    const auto code = invitejson::readText(answer, "code");
    if (!code) throw inviteMissing(QStringLiteral("Missing share code in response."));
    co_return CommunityShareCodeData{*code, invitejson::readText(answer, "communityName")};
}

// A best-effort question: a transport failure, a status outside 2xx, an unreadable body and an
// answer without a candidate all give nothing.
QCoro::Task<std::optional<QString>> InkvaleInviteRepository::probeFirstLaunch(QString modelHint) {
    try {
        Json body = {{"model", json::toStd(modelHint)}};
        ApiPath path(QStringLiteral("/attribution/first-launch"));
        const RawAnswer answer = co_await _send("POST", std::move(path), std::move(body), std::nullopt);
        if (answer.status < 200 || answer.status > 299) co_return std::nullopt;
        co_return invitejson::readText(decodeStrict(answer.status, answer.body), "candidateCode");
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace inkvale
