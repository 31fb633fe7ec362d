/*
 * Asks the backend over one GET whether the signed-in account is linked to an old one, and turns
 * the JSON answer into a LegacyMigrationLinkStatus. readLinkStatus raises an exception for a
 * status outside 200 to 299 and hands other bodies to parseLinkStatus, which needs no network.
 * Both raise their failures through failLinkStatus, which the requester is given too, so a failure
 * is told apart by its code.
 */
#include "features/migration/data/legacy_migration_status_repository.h"

#include "shared/data/iso_date_time.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

[[noreturn]] void failLinkStatus(const QString &code) { throw LegacyMigrationStatusRepositoryException(code); }

[[noreturn]] void linkStatusInvalid() { failLinkStatus(QStringLiteral("legacy_migration_status_response_invalid")); }

// A text member that is not blank, trimmed; none when absent, not a text or blank.
std::optional<QString> linkStatusText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const QString text = TextRules::trim(json::toQString(found->get<std::string>()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

} // namespace

QString LegacyMigrationStatusRepositoryException::toString() const {
    return QStringLiteral("LegacyMigrationStatusRepositoryException(") + code() + QLatin1Char(')');
}

InkvaleLegacyMigrationStatusRepository::InkvaleLegacyMigrationStatusRepository(
    std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
    std::shared_ptr<AppClock> clock, qint64 timeoutMs)
    : _requests(std::move(config), std::move(session), std::move(clock), timeoutMs, backendAnswerMaxBytes, failLinkStatus) {}

LegacyMigrationLinkStatus InkvaleLegacyMigrationStatusRepository::parseLinkStatus(const QByteArray &body) {
    const std::optional<Json> parsed = json::tryParseBytes(body);
    if (!parsed || !parsed->is_object()) linkStatusInvalid();
    // The flag must be a real JSON boolean: 1, "true" or a missing member throws and does not
    // count as not linked.
    const auto linked = parsed->find("linked");
    if (linked == parsed->end() || !linked->is_boolean()) linkStatusInvalid();
    // An unlinked answer gives a default status, and its other members are not looked at.
    if (!linked->get<bool>()) return {};
    LegacyMigrationLinkStatus status;
    status.linked = true;
    status.legacyUserId = linkStatusText(*parsed, "legacyUserId");
    if (!status.legacyUserId) linkStatusInvalid();
    // Absent, null and blank all leave verifiedAt empty; a number, or a text that does not parse
    // as a date, throws.
    const auto verified = parsed->find("verifiedAt");
    if (verified != parsed->end() && !verified->is_null()) {
        if (!verified->is_string()) linkStatusInvalid();
        const QString text = json::toQString(verified->get<std::string>());
        if (!TextRules::isBlank(text)) {
            status.verifiedAt = parseIsoDateTime(TextRules::trim(text));
            if (!status.verifiedAt) linkStatusInvalid();
        }
    }
    // Unlike the id, a missing or mistyped provider is dropped, not refused.
    status.pendingProvider = linkStatusText(*parsed, "pendingProvider");
    return status;
}

QCoro::Task<LegacyMigrationLinkStatus> InkvaleLegacyMigrationStatusRepository::readLinkStatus() {
    const PlainApiClient::Answer answer =
        co_await _requests.get(QStringLiteral("/migration/dav-odure/status"), {},
                               QStringLiteral("legacy_migration_status_response_invalid"));
    if (answer.status < 200 || answer.status > 299) {
        // An error code found in the body wins; legacy_migration_status_request_failed stands in
        // when there is none.
        failLinkStatus(LegacyAccountRequester::errorCodeOf(answer.body, true)
                           .value_or(QStringLiteral("legacy_migration_status_request_failed")));
    }
    co_return parseLinkStatus(answer.body);
}

} // namespace inkvale
