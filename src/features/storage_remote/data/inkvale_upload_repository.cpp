/*
 * Posts a file's raw bytes to the back end and turns the JSON answer into a
 * RemoteObjectDescriptor. createUploadTicket builds the target URL locally, with the scene and the
 * cleaned file name in its query; uploadFile takes that ticket, checks session, ticket and
 * transport, sends one request and reads the answer through uploadAnswerBody. The transport is the
 * member that changes after construction: close() drops it, after which uploadFile throws while
 * createUploadTicket still works.
 */
#include "features/storage_remote/data/inkvale_upload_repository.h"

#include "features/social_core/data/social_http_answer.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace inkvale {

namespace {
constexpr QLatin1StringView uploadQuotaCode{"upload_storage_quota_exceeded"};

// Yields a JSON object whenever it does not throw, so uploadFile can look up keys without testing
// the type. An empty body gives an empty object, which under a 2xx status then fails for lack of
// "item".
Json uploadAnswerBody(int status, const QByteArray &body) {
    if (body.isEmpty()) return Json::object();
    std::optional<Json> value = json::tryParseBytes(body);
    if (!value) {
        // A proxy's error page still fails with the upload's own status text below.
        if (status < 200 || status >= 300) return Json::object();
        throw SocialApiException(QStringLiteral("The server's answer (HTTP %1) is not JSON.").arg(status));
    }
    // A bare value such as [1, 2] becomes {"raw": [1, 2]}, which keeps the promise of an object;
    // with status 200 it ends in the missing "item" error.
    if (!value->is_object()) return Json{{"raw", std::move(*value)}};
    return std::move(*value);
}
} // namespace

// The transport's clock is read from _options because options has been moved from by then; this
// relies on _options being declared before _transport.
InkvaleUploadRepository::InkvaleUploadRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                 std::shared_ptr<UserSessionController> session,
                                                 InkvaleUploadRepositoryOptions options)
    : _config(std::move(config)),
      _session(std::move(session)),
      _options(std::move(options)),
      _transport(std::make_unique<HttpTransport>(_options.clock)) {}

InkvaleUploadRepository::~InkvaleUploadRepository() = default;

void InkvaleUploadRepository::close() { _transport.reset(); }

// Splits at the last dot and cleans both halves by different rules. "My Cover!.PNG" gives base
// "My-Cover-", then "My-Cover", and the result "My-Cover.png"; "封面.png" loses its whole base and
// becomes "upload-<nowMs>.png". A name whose only dot comes first, such as ".png", counts as a
// base without extension.
QString InkvaleUploadRepository::asciiSafeFileName(const QString &name, qint64 nowMs) {
    const QString trimmed = TextRules::trim(name);
    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    QString base = dot <= 0 ? trimmed : trimmed.left(dot);
    QString extension = dot <= 0 ? QString() : trimmed.mid(dot + 1);
    static const QRegularExpression notAlphanumeric(QStringLiteral("[^A-Za-z0-9]"));
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    static const QRegularExpression dashes(QStringLiteral("-+"));
    extension = extension.remove(notAlphanumeric).toLower();
    base = base.replace(unsafe, QStringLiteral("-")).replace(dashes, QStringLiteral("-"));
    // Removing one dash at each end is enough, since runs of dashes were just collapsed to one.
    if (base.startsWith(QLatin1Char('-'))) base.remove(0, 1);
    if (base.endsWith(QLatin1Char('-'))) base.chop(1);
    if (base.isEmpty()) base = QStringLiteral("upload-") + QString::number(nowMs);
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

QCoro::Task<UploadTicket> InkvaleUploadRepository::createUploadTicket(QString fileName, UploadScene scene) {
    QUrl url(_config->requireApiBaseUrl());
    QString path = url.path(QUrl::FullyEncoded) + QStringLiteral("/upload/file");
    // A base path ending in a slash would otherwise give "/api//upload/file".
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The path was read in encoded form; tolerant mode keeps its percent sequences, where decoded
    // mode would encode the "%" again.
    url.setPath(path, QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("scene"), uploadSceneName(scene));
    query.addQueryItem(QStringLiteral("fileName"),
                       QString::fromLatin1(QUrl::toPercentEncoding(asciiSafeFileName(fileName, _options.clock->nowMs()))));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    co_return UploadTicket{url.toString(QUrl::FullyEncoded)};
}

QCoro::Task<RemoteObjectDescriptor> InkvaleUploadRepository::uploadFile(QByteArray bytes, QString contentType,
                                                                        UploadTicket ticket) {
    // The token is read at upload time, not when the ticket is made, so a ticket created before a
    // new sign-in goes out with the current token.
    const std::optional<QString> token = _session->state().jwt;
    if (!token || token->isEmpty()) throw StateError(appText(QStringLiteral("storageUploadNotSignedIn")));
    if (ticket.uploadUrl.isEmpty()) throw StateError(appText(QStringLiteral("storageUploadTicketWithoutAddress")));
    if (!_transport) throw StateError(QStringLiteral("The upload client is closed."));

    HttpExchange exchange;
    exchange.verb = QByteArrayLiteral("POST");
    exchange.request = QNetworkRequest(QUrl(ticket.uploadUrl, QUrl::StrictMode));
    exchange.request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    exchange.request.setRawHeader("Content-Type", contentType.toUtf8());
    // Sent twice after a dropped connection, the file would be stored twice: the transport
    // sends a body at most once.
    exchange.body = std::move(bytes);
    exchange.timeoutMs = 0;
    // The limit is on time without progress, so it need not grow with the size of the file.
    exchange.idleTimeoutMs = _options.stallTimeoutMs;
    const HttpAnswer reply = requireSocialAnswer(co_await _transport->send(std::move(exchange)));

    SocialHttpResponse head;
    head.statusCode = reply.status;
    for (const auto &[name, value] : reply.headers) head.headers.append({name, value});
    const QByteArray &bodyBytes = reply.body;
    const Json answer = uploadAnswerBody(head.statusCode, bodyBytes);

    if (head.statusCode < 200 || head.statusCode >= 300) {
        const std::optional<QString> error = socialjson::readText(answer, "error");
        // Either sign is enough: the status alone, or the code in "error" under another failing
        // status.
        if (head.statusCode == 507 || error == uploadQuotaCode) throw StorageQuotaExceededException();
        // With a 502 and an HTML page the parsed answer is empty, so both reads find nothing and
        // the text is "上传失败（HTTP 502）".
        const QString message =
            error.value_or(socialjson::readText(answer, "message")
                               .value_or(QStringLiteral("上传失败（HTTP %1）").arg(head.statusCode)));
        throw SocialApiException::fromResponse(head, answer).copyWith(message);
    }

    const auto item = answer.find("item");
    if (item == answer.end() || !item->is_object()) throw SocialApiException(QStringLiteral("上传响应缺少 item。"));
    const std::optional<QString> url = socialjson::readText(*item, "url");
    const std::optional<QString> objectKey = socialjson::readText(*item, "objectKey");
    // Both are required even for a "local" file, whose url is replaced below.
    if (!url || !objectKey) throw SocialApiException(QStringLiteral("上传响应缺少 url 或 objectKey。"));

    RemoteObjectDescriptor descriptor;
    descriptor.url = *url;
    descriptor.objectKey = *objectKey;
    if (socialjson::readText(*item, "provider") == QLatin1String("local")) {
        // Files kept by the back end itself are served under the API base URL in effect.
        QString base = _config->requireApiBaseUrl();
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        // Strips a copy: descriptor.objectKey keeps the key exactly as the server sent it. A base
        // ending in "/api/" and the key "/cover/a.png" join to "/api/upload/files/cover/a.png".
        QString key = *objectKey;
        while (key.startsWith(QLatin1Char('/'))) key.remove(0, 1);
        descriptor.url = base + QStringLiteral("/upload/files/") + key;
    }
    // Size and type are optional, so their absence does not fail an upload that is already stored.
    descriptor.size = socialjson::readInteger(*item, "size");
    descriptor.mimeType = socialjson::readText(*item, "mimeType");
    co_return descriptor;
}

} // namespace inkvale
