#include "features/wallet/data/inkvale_wallet_repository.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/user/domain/user_auth_feature_config.h"
#include "shared/data/capped_reply_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

namespace inkvale {

namespace {

Json decodeWalletAnswer(int status, const QByteArray &body) {
    const bool ok = status >= 200 && status < 300;
    Json value = Json::object();
    if (!body.isEmpty()) {
        std::optional<Json> parsed = json::tryParseBytes(body);
        if (!parsed) {
            if (ok) throw MalformedResponseError(QStringLiteral("The server's answer (HTTP %1) is not JSON.").arg(status));
        } else {
            value = parsed->is_object() ? std::move(*parsed) : Json{{"raw", std::move(*parsed)}};
        }
    }
    if (ok) return value;
    const QString message = status == 401 ? InkvaleWalletRepository::unauthorizedMessage
                                          : socialjson::readText(value, "message")
                                                .value_or(socialjson::readText(value, "error")
                                                              .value_or(QStringLiteral("HTTP %1").arg(status)));
    throw AppException(ServerErrorCodes::forStatus(status), message, status);
}

// The answer's "items" list; each map read in order, anything else skipped. A reader's JSON
// type error surfaces as an AppException here, never out of the coroutine as another type.
template <typename Item>
QList<Item> readItems(const Json &answer, const QString &missing) {
    const auto it = answer.find("items");
    if (it == answer.end() || !it->is_array()) throw AppException(QStringLiteral("bad_state"), missing);
    QList<Item> items;
    try {
        for (const Json &element : *it) {
            if (element.is_object()) items.append(Item::fromJson(element));
        }
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &error) {
        throw MalformedResponseError(QString::fromUtf8(error.what()));
    }
    return items;
}

} // namespace

InkvaleWalletRepository::InkvaleWalletRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                 InkvaleWalletRepositoryOptions options)
    : _config(std::move(config)), _options(std::move(options)), _network(std::make_unique<QNetworkAccessManager>()) {}

InkvaleWalletRepository::~InkvaleWalletRepository() = default;

QCoro::Task<std::optional<WalletBalance>> InkvaleWalletRepository::fetchBalance(QString accessToken) {
    Json answer;
    try {
        answer = co_await _get(ApiPath(QStringLiteral("/wallet/balance")), accessToken);
    } catch (const AppException &error) {
        // Decided by the status: a message that merely mentions the word is a failure.
        if (error.httpStatus() == 401) co_return std::nullopt;
        throw;
    }
    co_return WalletBalance::fromJson(answer);
}

QCoro::Task<WalletLedgerPage> InkvaleWalletRepository::fetchLedger(QString accessToken, WalletLedgerDirection direction,
                                                                   int page) {
    const int requested = page > 0 ? page : 1;
    ApiPath path(QStringLiteral("/wallet/ledger"));
    path.query(QStringLiteral("page"), QString::number(requested)).query(QStringLiteral("pageSize"), QStringLiteral("20"));
    if (direction != WalletLedgerDirection::all) path.query(QStringLiteral("direction"), walletLedgerDirectionWire(direction));
    const Json answer = co_await _get(path, accessToken);
    WalletLedgerPage result;
    result.items = readItems<WalletLedgerItem>(answer, QStringLiteral("Missing wallet ledger items."));
    result.page = walletjson::readInt(answer, "page", requested);
    result.pageSize = walletjson::readInt(answer, "pageSize", 20);
    result.total = walletjson::readNullableInt(answer, "total");
    co_return result;
}

QCoro::Task<QList<CreditCapability>> InkvaleWalletRepository::fetchCreditCapabilities(QString accessToken) {
    const Json answer = co_await _get(ApiPath(QStringLiteral("/credit/capabilities")), accessToken);
    co_return readItems<CreditCapability>(answer, QStringLiteral("Missing credit capability items."));
}

QCoro::Task<Json> InkvaleWalletRepository::_get(ApiPath path, QString accessToken) {
    QNetworkRequest request(path.resolve(_config->requireApiBaseUrl()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    QNetworkReply *reply = _network->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    CappedReplyBody answer(reply);
    bool timedOut = false;
    {
        const std::unique_ptr<AppTimerHandle> limit =
            _options.clock->schedule(_options.timeoutMs, [guard = QPointer<QNetworkReply>(reply), &timedOut] {
                timedOut = true;
                // The reply goes with its network manager when the application closes first.
                if (guard) guard->abort();
            });
        co_await reply;
    }
    if (answer.exceeded()) throw SocialApiException::responseTooLarge();
    if (timedOut) throw SocialApiException::networkTimeout();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw SocialApiException::networkUnavailable();
    const QByteArray body = answer.take();
    if (answer.exceeded()) throw SocialApiException::responseTooLarge();
    co_return decodeWalletAnswer(status.toInt(), body);
}

} // namespace inkvale
