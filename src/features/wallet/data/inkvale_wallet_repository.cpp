/*
 * Reads the credit wallet over HTTP: each fetch builds a path, awaits _get for the decoded JSON of
 * a 2xx answer and maps it to records. _get joins the path to the config's base URL and passes the
 * shared _client to walletGetJson, which raises an AppException for any other status. Both list
 * reads go through readItems, while the balance is a single object and has its own handling of a
 * refused token.
 */
#include "features/wallet/data/inkvale_wallet_repository.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"
#include "features/social_core/domain/user_auth_feature_config.h"

namespace inkvale {

namespace {

// The answer's "items" list; each map read in order, anything else skipped. A reader's JSON
// type error surfaces as an AppException here, never out of the coroutine as another type.
template <typename Item>
QList<Item> readItems(const Json &answer, const QString &missing) {
    // A missing list is an error, not an empty result: {"items": []} gives no items, {} raises
    // bad_state with the caller's text.
    const auto it = answer.find("items");
    if (it == answer.end() || !it->is_array()) throw AppException(QStringLiteral("bad_state"), missing);
    QList<Item> items;
    try {
        for (const Json &element : *it) {
            if (element.is_object()) items.append(Item::fromJson(element));
        }
    } catch (const AppException &) {
        // Passed on unchanged, so that its code and message are not replaced by the
        // malformed-response error below.
        throw;
    } catch (const std::exception &error) {
        throw MalformedResponseError(QString::fromUtf8(error.what()));
    }
    return items;
}

} // namespace

InkvaleWalletRepository::InkvaleWalletRepository(std::shared_ptr<UserAuthFeatureConfig> config,
                                                 InkvaleWalletRepositoryOptions options)
    : _config(std::move(config)), _client(std::move(options.clock), options.timeoutMs) {}

InkvaleWalletRepository::~InkvaleWalletRepository() = default;

QCoro::Task<std::optional<WalletBalance>> InkvaleWalletRepository::fetchBalance(QString accessToken) {
    // Filled inside the try but parsed after it, so only a failed request can end as "no balance".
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
    // The value all is expressed by leaving the key out of the query; only a narrower direction is
    // sent.
    if (direction != WalletLedgerDirection::all) path.query(QStringLiteral("direction"), walletLedgerDirectionWire(direction));
    const Json answer = co_await _get(path, accessToken);
    WalletLedgerPage result;
    result.items = readItems<WalletLedgerItem>(answer, QStringLiteral("Missing wallet ledger items."));
    // The answer's page and size win; the requested page and 20 are the fallbacks.
    result.page = walletjson::readInt(answer, "page", requested);
    result.pageSize = walletjson::readInt(answer, "pageSize", 20);
    result.total = walletjson::readNullableInt(answer, "total");
    co_return result;
}

QCoro::Task<QList<CreditCapability>> InkvaleWalletRepository::fetchCreditCapabilities(QString accessToken) {
    const Json answer = co_await _get(ApiPath(QStringLiteral("/credit/capabilities")), accessToken);
    co_return readItems<CreditCapability>(answer, QStringLiteral("Missing credit capability items."));
}

// Takes its arguments by value because they must survive suspension; the repository has to live
// until the task ends.
QCoro::Task<Json> InkvaleWalletRepository::_get(ApiPath path, QString accessToken) {
    const QUrl url = path.resolve(_config->requireApiBaseUrl());
    co_return co_await walletGetJson(_client, url, accessToken);
}

} // namespace inkvale
