/*
 * Asks the configured back end for the account's storage figures and turns the answer into two
 * byte counts. fetch settles the configuration and the token before it sends anything, then judges
 * status and body, and passes an accepted object on to a lenient reading of the numbers. A missing
 * configuration or a refused answer is thrown, while a blank token or a 401 gives nothing.
 */
#include "features/cloud_backup/data/cloud_storage_summary_source.h"

#include "features/cloud_backup/domain/cloud_backup_remote_records.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/data/plain_api_client.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "shared/domain/text_rules.h"

#include <cmath>
#include <limits>

namespace inkvale {

InkvaleCloudStorageSummarySource::InkvaleCloudStorageSummarySource(std::shared_ptr<UserAuthFeatureConfig> config,
                                                                   std::shared_ptr<AppClock> clock)
    : _config(std::move(config)), _client(std::make_unique<PlainApiClient>(std::move(clock), timeoutMs)) {}

// Defined here because the unique_ptr needs the complete PlainApiClient to delete it, and the
// header only declares that class.
InkvaleCloudStorageSummarySource::~InkvaleCloudStorageSummarySource() = default;

// Examples: 12.9 gives 12, "1e3" gives 1000, and true or null gives 0. Negative values keep their
// sign.
qint64 InkvaleCloudStorageSummarySource::_bytesOf(const Json &value) {
    const auto clamp = [](double number) -> qint64 {
        if (!std::isfinite(number)) return 0;
        const double truncated = std::trunc(number);
        // The largest qint64 rounds up to 2^63 as a double, which no longer fits: hence >= and a
        // return before the cast, which would be undefined there.
        if (truncated >= double(std::numeric_limits<qint64>::max())) return std::numeric_limits<qint64>::max();
        if (truncated <= double(std::numeric_limits<qint64>::min())) return std::numeric_limits<qint64>::min();
        return qint64(truncated);
    };
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
            return std::numeric_limits<qint64>::max();
        }
        return value.get<qint64>();
    }
    if (value.is_number_float()) return clamp(value.get<double>());
    if (value.is_string()) {
        const QString text = TextRules::trim(json::toQString(value.get<std::string>()));
        bool ok = false;
        // Whole numbers are tried first to keep all their digits: by way of a double,
        // "9007199254740993" would end in 2.
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return whole;
        const double number = text.toDouble(&ok);
        return ok ? clamp(number) : 0;
    }
    return 0;
}

CloudStorageSummary InkvaleCloudStorageSummarySource::_summaryFromJson(const Json &answer) {
    CloudStorageSummary summary;
    if (!answer.is_object()) return summary;
    if (const auto used = answer.find("storageUsedBytes"); used != answer.end()) summary.usedBytes = _bytesOf(*used);
    if (const auto quota = answer.find("storageQuotaBytes"); quota != answer.end()) summary.quotaBytes = _bytesOf(*quota);
    return summary;
}

QCoro::Task<std::optional<CloudStorageSummary>> InkvaleCloudStorageSummarySource::fetch(QString token) {
    const std::optional<QString> base = _config ? _config->apiBaseUrl() : std::nullopt;
    if (!base) throw CloudBackupRemoteException(QStringLiteral("backend_not_configured"));
    const QString bearer = TextRules::trim(token);
    if (bearer.isEmpty()) co_return std::nullopt;
    const PlainApiClient::Answer answer =
        co_await _client->send(QByteArrayLiteral("GET"), ApiPath(path).resolve(*base), {}, {}, bearer);
    // Decided before the body is parsed, so a 401 gives nothing whatever its body holds.
    if (answer.status == 401) co_return std::nullopt;
    Json body = Json::object();
    if (!answer.body.isEmpty()) body = json::parseBytes(answer.body);
    const auto ok = body.is_object() ? body.find("ok") : body.end();
    // Only a boolean false refuses; a missing "ok" or one of another type does not.
    const bool refused = body.is_object() && ok != body.end() && ok->is_boolean() && !ok->get<bool>();
    if (answer.status < 200 || answer.status > 299 || refused || !body.is_object()) {
        throw CloudBackupRemoteException(QStringLiteral("cloud_storage_summary_failed"), answer.status);
    }
    co_return _summaryFromJson(body);
}

} // namespace inkvale
