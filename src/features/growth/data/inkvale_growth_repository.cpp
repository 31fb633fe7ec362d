/*
 * Turns the growth reads into JSON GETs through one injected function and hands the answers to the
 * record parsers. Each fetch builds its path, awaits _read() and parses what comes back. None can
 * arise in two ways: a 404 in _read(), or a parser that finds growth switched off; format errors
 * and other failures travel to the caller as exceptions.
 */
#include "features/growth/data/inkvale_growth_repository.h"

#include "features/social_core/data/api_path.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

InkvaleGrowthRepository::InkvaleGrowthRepository(GrowthGetJson getJson) : _getJson(std::move(getJson)) {}

QCoro::Task<std::optional<Json>> InkvaleGrowthRepository::_read(QString path, SocialQuery query, bool requiresAuth) {
    // The copy lives in the coroutine's frame, so the function and what it captured outlast the
    // wait even if the repository is destroyed meanwhile.
    const GrowthGetJson get = _getJson;
    try {
        Json answer = co_await get(path, query, requiresAuth);
        co_return answer;
    } catch (const SocialApiException &error) {
        // A 404 falls through to the none below; any other status is thrown on, and exceptions of
        // other types are not caught here at all.
        if (error.statusCode() != 404) throw;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<GrowthSummary>> InkvaleGrowthRepository::fetchMe() {
    const QString path = QStringLiteral("/growth/me");
    const std::optional<Json> answer = co_await _read(path, {}, true);
    if (!answer) co_return std::nullopt;
    co_return GrowthSummary::tryParse(*answer);
}

QCoro::Task<std::optional<GrowthLedgerPage>> InkvaleGrowthRepository::fetchLedger(std::optional<QString> cursor) {
    const QString path = QStringLiteral("/growth/me/ledger");
    SocialQuery query;
    query.append({QStringLiteral("limit"), QVariant(ledgerPageSize)});
    // The first page goes out with the limit alone. An empty cursor counts as no cursor and is not
    // sent as an empty parameter.
    if (cursor && !cursor->isEmpty()) query.append({QStringLiteral("cursor"), QVariant(*cursor)});
    const std::optional<Json> answer = co_await _read(path, query, true);
    if (!answer) co_return std::nullopt;
    co_return GrowthLedgerPage::fromJson(*answer);
}

QCoro::Task<std::optional<QList<GrowthRule>>> InkvaleGrowthRepository::fetchRules() {
    const QString path = QStringLiteral("/growth/rules");
    const std::optional<Json> answer = co_await _read(path);
    if (!answer) co_return std::nullopt;
    co_return GrowthRule::listFromJson(*answer);
}

QCoro::Task<std::optional<GrowthPublicSummary>> InkvaleGrowthRepository::fetchPublicSummary(QString userId) {
    if (TextRules::isBlank(userId)) co_return std::nullopt;
    // One encoded segment: "a/b" stays one id, "." and ".." are refused before sending.
    const QString path = ApiPath(QStringLiteral("/growth/users")).segment(userId, QStringLiteral("user id")).toString()
                         + QStringLiteral("/summary");
    const std::optional<Json> answer = co_await _read(path);
    if (!answer) co_return std::nullopt;
    co_return GrowthPublicSummary::tryParse(*answer);
}

std::shared_ptr<InkvaleGrowthRepository> growthRepositoryFromClient(std::shared_ptr<InkvaleSocialClient> client) {
    return std::make_shared<InkvaleGrowthRepository>(
        [client = std::move(client)](QString path, SocialQuery query, bool requiresAuth) {
            return client->getJson(std::move(path), std::move(query), requiresAuth);
        });
}

} // namespace inkvale
