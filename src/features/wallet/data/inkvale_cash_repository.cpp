/*
 * Turns the cash endpoints into records: each read builds a path, awaits _get and hands the JSON
 * to the parsers of cash_records. _get joins the path to the configured base URL and leaves the
 * status to walletGetJson, so the parsers see only 2xx bodies. The paged reads share pagePath,
 * readCashItems and readPageNumber for the query, the list and the page numbers. submitWithdraw
 * stands apart: it sends its own POST and examines the status itself, because a refusal has to
 * become a CashWithdrawSubmitException with a specific reason.
 */
#include "features/wallet/data/inkvale_cash_repository.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/wallet/data/wallet_answer.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr int cashPageSize = 20;

// The JSON objects of the answer's "items" list, each through `read`; anything else in the
// list is skipped. A reader's JSON error surfaces as an AppException, never as another type.
template <typename Item, typename Read>
QList<Item> readCashItems(const Json &answer, const QString &missing, Read read) {
    // An empty list is a valid answer and gives no items; only a missing key or a value that is
    // not an array raises the error.
    const auto it = answer.find("items");
    if (it == answer.end() || !it->is_array()) throw StateError(missing);
    QList<Item> items;
    try {
        for (const Json &element : *it) {
            if (element.is_object()) items.append(read(element));
        }
    } catch (const AppException &) {
        // Keeps the text of an error the reader raised itself, such as the one naming a withdraw
        // field that is not text.
        throw;
    } catch (const std::exception &error) {
        throw MalformedResponseError(QString::fromUtf8(error.what()));
    }
    return items;
}

int readPageNumber(const Json &answer, const char *key, int fallback) {
    // Read as 64 bits so that the range is checked before narrowing: 3000000000 or -1 gives the
    // fallback, while 0 is kept.
    const qint64 value = cashjson::readInt(answer, key, fallback);
    return value >= 0 && value <= std::numeric_limits<int>::max() ? int(value) : fallback;
}

// Expects a page already raised to at least 1, as both callers do.
ApiPath pagePath(const char *path, int page) {
    ApiPath api{QLatin1String(path)};
    api.query(QStringLiteral("page"), QString::number(page)).query(QStringLiteral("pageSize"), QString::number(cashPageSize));
    return api;
}

} // namespace

InkvaleCashRepository::InkvaleCashRepository(std::shared_ptr<UserAuthFeatureConfig> config, InkvaleCashRepositoryOptions options)
    : _config(std::move(config)), _client(std::move(options.clock), options.timeoutMs) {}

InkvaleCashRepository::~InkvaleCashRepository() = default;

QCoro::Task<std::optional<CashSummary>> InkvaleCashRepository::fetchSummary(QString jwt) {
    // Declared outside the try so that the catch covers the request alone; an error from
    // parseCashSummary is never taken for a refused token.
    Json answer;
    try {
        const ApiPath path(QStringLiteral("/cash/summary"));
        answer = co_await _get(path, jwt);
    } catch (const AppException &error) {
        // Decided by the status: a message that merely mentions the word is a failure.
        if (error.httpStatus() == 401) co_return std::nullopt;
        throw;
    }
    co_return parseCashSummary(answer);
}

QCoro::Task<QList<CashWithdrawRequest>> InkvaleCashRepository::fetchWithdrawHistory(QString jwt) {
    const ApiPath path(QStringLiteral("/cash/withdraw"));
    const Json answer = co_await _get(path, jwt);
    co_return readCashItems<CashWithdrawRequest>(answer, QStringLiteral("Missing withdraw history items."), parseCashWithdrawRequest);
}

QCoro::Task<CashLedgerPage> InkvaleCashRepository::fetchLedger(QString jwt, int page) {
    const int requested = page > 0 ? page : 1;
    const ApiPath path = pagePath("/cash/ledger", requested);
    const Json answer = co_await _get(path, jwt);
    CashLedgerPage result;
    result.items = readCashItems<CashLedgerItem>(answer, QStringLiteral("Missing cash ledger items."), parseCashLedgerItem);
    // The server's page number wins over the requested one, which stands in only when the answer
    // has none that fits.
    result.page = readPageNumber(answer, "page", requested);
    result.pageSize = readPageNumber(answer, "pageSize", cashPageSize);
    // Stays empty when the answer gives no total, so an unknown total is not mistaken for 0.
    result.total = cashjson::readNullableInt(answer, "total");
    co_return result;
}

QCoro::Task<CashSettlementPage> InkvaleCashRepository::fetchSettlements(QString jwt, int page) {
    const int requested = page > 0 ? page : 1;
    const ApiPath path = pagePath("/cash/settlements", requested);
    const Json answer = co_await _get(path, jwt);
    CashSettlementPage result;
    result.items = readCashItems<CashSettlementItem>(answer, QStringLiteral("Missing cash settlement items."), parseCashSettlementItem);
    result.page = readPageNumber(answer, "page", requested);
    result.pageSize = readPageNumber(answer, "pageSize", cashPageSize);
    result.total = cashjson::readInt(answer, "total");
    // Only a JSON true counts; a missing key, null, 1 or the text "true" leaves the flag false.
    const auto truncated = answer.find("truncated");
    result.truncated = truncated != answer.end() && truncated->is_boolean() && truncated->get<bool>();
    co_return result;
}

QByteArray InkvaleCashRepository::withdrawBody(qint64 amountFen, const QString &payeeInfo, const std::optional<QString> &taxNote) {
    Json body = Json::object();
    body["amountFen"] = amountFen;
    body["payeeInfo"] = json::toStd(payeeInfo);
    // A note of "  a " is sent as "a"; without a usable note the key is left out. The payee text
    // is sent as given, untrimmed.
    if (taxNote && !TextRules::isBlank(*taxNote)) body["taxNote"] = json::toStd(TextRules::trim(*taxNote));
    return json::dump(body).toUtf8();
}

QCoro::Task<CashWithdrawRequest> InkvaleCashRepository::submitWithdraw(QString jwt, qint64 amountFen, QString payeeInfo,
                                                                      std::optional<QString> taxNote) {
    // Resolved before the send, so a failure to get the base URL comes while nothing has gone out.
    const QUrl url = ApiPath(QStringLiteral("/cash/withdraw")).resolve(_config->requireApiBaseUrl());
    const QByteArray body = withdrawBody(amountFen, payeeInfo, taxNote);
    const QByteArray verb = QByteArrayLiteral("POST");
    const QByteArray contentType = QByteArrayLiteral("application/json");
    const std::optional<QString> bearer = jwt;
    const PlainApiClient::Answer answer = co_await _client.send(verb, url, body, contentType, bearer);
    // The body only supplies the error code here. If it is not JSON, the code stays empty and
    // fromErrorCode reports the reason as unknown, still with the HTTP status.
    if (answer.status < 200 || answer.status >= 300) {
        std::optional<QString> code;
        try {
            code = cashjson::readText(walletAnswerBody(answer), "error");
        } catch (const AppException &) {
        }
        throw CashWithdrawSubmitException::fromErrorCode(code, answer.status);
    }
    // The server has answered 2xx by now, so an unreadable body or a missing item must not look
    // like a refusal; it raises a different exception type.
    const Json decoded = walletAnswerBody(answer);
    const auto item = decoded.find("item");
    if (item == decoded.end() || !item->is_object()) throw StateError(QStringLiteral("Missing withdraw response item."));
    co_return parseCashWithdrawRequest(*item);
}

// The path and token are taken by value so that the coroutine owns them while suspended. The
// repository must outlive the task, since _client is passed on by reference.
QCoro::Task<Json> InkvaleCashRepository::_get(ApiPath path, QString jwt) {
    const QUrl url = path.resolve(_config->requireApiBaseUrl());
    co_return co_await walletGetJson(_client, url, jwt);
}

} // namespace inkvale
