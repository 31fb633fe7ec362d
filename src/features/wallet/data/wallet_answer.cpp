/*
 * Sends wallet GET requests and turns the answers into JSON or an AppException. walletGetJson
 * awaits the client and passes the answer to decodeWalletAnswer, which checks the status and reads
 * success and failure bodies alike through walletAnswerBody.
 */
#include "features/wallet/data/wallet_answer.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/wallet/domain/wallet_records.h"

namespace inkvale {

Json walletAnswerBody(const PlainApiClient::Answer &answer) {
    if (answer.body.isEmpty()) return Json::object();
    std::optional<Json> parsed = json::tryParseBytes(answer.body);
    if (!parsed) throw MalformedResponseError(QStringLiteral("The server's answer (HTTP %1) is not JSON.").arg(answer.status));
    // Wrapping keeps the result an object, so callers can look keys up without testing its type:
    // [1,2] becomes {"raw": [1,2]}.
    return parsed->is_object() ? std::move(*parsed) : Json{{"raw", std::move(*parsed)}};
}

Json decodeWalletAnswer(const PlainApiClient::Answer &answer) {
    const int status = answer.status;
    if (status >= 200 && status < 300) return walletAnswerBody(answer);
    // Stays {} when the body cannot be parsed, so a 502 with an HTML page finds neither key and
    // reads "HTTP 502".
    Json value = Json::object();
    // A refusal whose body is no JSON still says what its status says.
    try {
        value = walletAnswerBody(answer);
    } catch (const AppException &) {
    }
    const QString message = status == 401 ? walletUnauthorizedMessage
                                          : walletjson::readText(value, "message")
                                                .value_or(walletjson::readText(value, "error")
                                                              .value_or(QStringLiteral("HTTP %1").arg(status)));
    throw AppException(ServerErrorCodes::forStatus(status), message, status);
}

QCoro::Task<Json> walletGetJson(PlainApiClient &client, QUrl url, QString token) {
    // Arguments are locals: temporaries inside a co_await are not safe with this compiler.
    const QByteArray verb = QByteArrayLiteral("GET");
    const QByteArray none;
    const std::optional<QString> bearer = token;
    const PlainApiClient::Answer answer = co_await client.send(verb, url, none, none, bearer);
    co_return decodeWalletAnswer(answer);
}

} // namespace inkvale
