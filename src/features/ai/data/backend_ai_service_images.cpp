/*
 * Requests cover images from the gateway and looks up the images of an earlier operation. Both
 * calls send through one helper that renews a refused token once, then turn the reply's "data"
 * array into candidates numbered by position. Generation raises its refusals as exceptions, while
 * the lookup answers nothing for a 404 or for a 200 without images. A generation that times out
 * raises its key, which can serve as the operation id of a later lookup.
 */
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/backend_ai_service_core.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/domain/server_error_codes.h"

namespace inkvale {

namespace {

// A non-object, a missing field, a non-string and a blank string all give an empty result, so
// callers need only one isEmpty() test.
QString imageRequestText(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? json::toQString(it->get<std::string>()).trimmed() : QString();
}

// Unlike the request helper it keeps the text untrimmed and tells absent from empty: value_or()
// fallbacks apply to a missing or non-string field, not to "".
std::optional<QString> imageReplyText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return json::toQString(it->get<std::string>());
}

Json imageCandidateJson(const QString &candidateId, const QString &prompt, const Json &image) {
    // An entry without a usable "url" still becomes a candidate with empty URIs, so the candidates
    // match the reply's entries in number and order.
    const QString url = image.is_object() ? imageReplyText(image, "url").value_or(QString()) : QString();
    Json candidate = Json::object();
    candidate["candidateId"] = json::toStd(candidateId);
    candidate["prompt"] = json::toStd(prompt);
    candidate["assetUri"] = json::toStd(url);
    candidate["thumbnailUri"] = json::toStd(url);
    return candidate;
}

// Renews the token once on a 401 and repeats the request with the same key.
QCoro::Task<AiExchange> exchangeWithRenewal(std::shared_ptr<BackendAiService::Core> core, QByteArray verb, QUrl url,
                                            QString token, std::optional<QString> key, QByteArray payload,
                                            AiExchangeLimits limits) {
    // Verb, URL, key and payload are copied, not moved, because the repeat needs them again.
    AiExchange exchange =
        co_await aiExchange(core, verb, url, aiRequestHeaders("application/json", token, key), payload, limits);
    if (exchange.failure == AiExchange::Failure::none && exchange.status == 401) {
        // When renewal gives nothing, the first 401 is returned and the caller maps it like any
        // other refused status.
        if (const auto renewed = co_await core->renewToken()) {
            exchange = co_await aiExchange(core, verb, url, aiRequestHeaders("application/json", *renewed, key),
                                           payload, limits);
            if (exchange.failure == AiExchange::Failure::none && exchange.status == 401) {
                co_await core->endRefusedSession(*renewed);
            }
        }
    }
    co_return exchange;
}

} // namespace

QCoro::Task<Json> BackendAiService::generateCoverImages(QString qualityTier, Json request,
                                                        std::optional<QString> operationId) {
    // A reference of its own keeps the Core alive if the service is destroyed during an await.
    const auto core = _core;
    QStringList parts;
    // The order is fixed and blanks are skipped: prompt "Night sea", no brief and hint "no text"
    // give "Night sea\nno text".
    for (const QString &part : {imageRequestText(request, "prompt"),
                                imageRequestText(request.is_object() && request.contains("brief") ? request["brief"] : Json(),
                                            "prompt"),
                                imageRequestText(request, "userHint")}) {
        if (!part.isEmpty()) parts << part;
    }
    const QString prompt = parts.join(QLatin1Char('\n'));
    // Raised before a key is made or a token read, so an empty request causes no traffic.
    if (prompt.isEmpty())
        throw ArgumentError(QStringLiteral("request"), json::dump(request), QStringLiteral("A cover prompt is required."));
    QString size = imageRequestText(request, "size");
    if (size.isEmpty()) size = QStringLiteral("1024x1536");

    const QUrl url = core->url(QStringLiteral("/ai/images/generate"));
    // Made before the token is read, so a refused request still used its key.
    const QString key = operationId.value_or(newOperationId());
    const QString token = co_await core->requireToken();
    Json body = Json::object();
    body["action"] = "generateCoverImage";
    body["qualityTier"] = json::toStd(qualityTier);
    body["prompt"] = json::toStd(prompt);
    body["size"] = json::toStd(size);
    // Only a JSON integer is passed on; 2.0 or "2" is dropped and the count left to the gateway.
    if (request.is_object() && request.contains("imageCount") && request["imageCount"].is_number_integer())
        body["imageCount"] = request["imageCount"];
    aiLogPromptRequest(QStringLiteral("/ai/images/generate"), body);

    // Limits the whole exchange, not the silence between bytes. Each attempt gets the full time,
    // so with the default a repeat after a 401 can bring the wait to about 600 s.
    const AiExchangeLimits limits{0, core->options.imageGenerateTimeoutMs, core->options.maxImageReplyBytes};
    const AiExchange exchange =
        co_await exchangeWithRenewal(core, "POST", url, token, key, QByteArray::fromStdString(body.dump()), limits);
    // Must precede the general mapping, which would raise a plain network timeout and lose the
    // key.
    if (exchange.failure == AiExchange::Failure::timedOut) throw AiImageTimeoutException(key);
    if (exchange.failure != AiExchange::Failure::none) aiThrowExchangeFailure(exchange);
    const QString replyText = aiDecodeReplyText(exchange.body, exchange.contentType);
    if (exchange.status != 200)
        std::rethrow_exception(aiExceptionForCode(aiFailedReplyCode(exchange.status, replyText)));
    const Json reply = json::tryParse(replyText).value_or(Json());
    if (!reply.is_object()) throw MalformedResponseError(QStringLiteral("The AI gateway's answer is not a JSON object."));
    const auto ok = reply.find("ok");
    if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>())
        std::rethrow_exception(aiExceptionForCode(imageReplyText(reply, "code").value_or(AiClientCodes::requestFailed)));
    // Settled before the images are read, so a charge is reported even if the reply holds none.
    core->settleBilling(reply.contains("billing") ? reply["billing"] : Json());
    // With requestId "r7" and two entries the ids are "r7-0" and "r7-1"; without one they start at
    // "image-0".
    const QString prefix = imageReplyText(reply, "requestId").value_or(QStringLiteral("image"));
    Json images = Json::array();
    const auto data = reply.find("data");
    // Missing or non-array data gives an empty "images" list, not an exception.
    if (data != reply.end() && data->is_array()) {
        for (std::size_t k = 0; k < data->size(); ++k)
            images.push_back(imageCandidateJson(QStringLiteral("%1-%2").arg(prefix).arg(k), prompt, (*data)[k]));
    }
    co_return Json{{"images", std::move(images)}};
}

QCoro::Task<std::optional<Json>> BackendAiService::fetchCoverImagesByOperation(QString operationId) {
    const auto core = _core;
    const QString id = operationId.trimmed();
    // A blank id names no operation and is answered without any request.
    if (id.isEmpty()) co_return std::nullopt;
    const QUrl url = core->url(ApiPath(QStringLiteral("/ai/images/tasks")).segment(id, QStringLiteral("operationId")).toString());
    const QString token = co_await core->requireToken();
    const AiExchangeLimits limits{0, core->options.imageTaskTimeoutMs, core->options.maxImageReplyBytes};
    // As a plain read it carries no idempotency key and no body.
    const AiExchange exchange = co_await exchangeWithRenewal(core, "GET", url, token, std::nullopt, {}, limits);
    if (exchange.failure != AiExchange::Failure::none) aiThrowExchangeFailure(exchange);
    // Tested before decoding, so a 404 page in a malformed charset still means "nothing found".
    if (exchange.status == 404) co_return std::nullopt;
    const QString replyText = aiDecodeReplyText(exchange.body, exchange.contentType);
    if (exchange.status != 200)
        std::rethrow_exception(aiExceptionForCode(aiFailedReplyCode(exchange.status, replyText)));
    const Json reply = json::tryParse(replyText).value_or(Json());
    // Generation throws on such a reply; here it counts as no result.
    if (!reply.is_object()) co_return std::nullopt;
    const auto ok = reply.find("ok");
    const auto data = reply.find("data");
    // The end() tests stand before the dereferences they guard. An empty array also means no
    // result, so a returned list holds at least one candidate.
    if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>() || data == reply.end() || !data->is_array() ||
        data->empty())
        co_return std::nullopt;
    // Each successful lookup reports the billing it finds, so a listener may be told of one
    // operation more than once.
    core->settleBilling(reply.contains("billing") ? reply["billing"] : Json());
    const QString prefix = imageReplyText(reply, "operationId").value_or(QStringLiteral("recovered"));
    Json images = Json::array();
    // The prompt stays empty because the lookup knows only the operation id.
    for (std::size_t k = 0; k < data->size(); ++k)
        images.push_back(imageCandidateJson(QStringLiteral("%1-%2").arg(prefix).arg(k), QString(), (*data)[k]));
    co_return Json{{"images", std::move(images)}};
}

} // namespace inkvale
