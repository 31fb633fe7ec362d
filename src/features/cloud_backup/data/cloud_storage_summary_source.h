#pragma once

#include "app/platform/app_clock.h"
#include "shared/data/json_support.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class PlainApiClient;
class UserAuthFeatureConfig;

// The account's cloud storage: what it uses and what it may use, in bytes.
struct CloudStorageSummary {
    qint64 usedBytes = 0;
    qint64 quotaBytes = 0;

    bool operator==(const CloudStorageSummary &) const = default;
};

// Where the cloud space page reads the account's storage from.
class CloudStorageSummarySource {
public:
    virtual ~CloudStorageSummarySource() = default;
    // None when the back end refuses the token (401); every other failure throws.
    virtual QCoro::Task<std::optional<CloudStorageSummary>> fetch(QString token) = 0;
};

// GET "/user/storage-summary" of the configured back end with the given token, through a
// client of its own (15 s, no redirects). The answer's "storageUsedBytes" and
// "storageQuotaBytes" are integers; anything else counts as 0 (a number truncated, a decimal
// text parsed).
class InkvaleCloudStorageSummarySource final : public CloudStorageSummarySource {
public:
    static constexpr qint64 timeoutMs = 15'000;
    static constexpr QLatin1StringView path{"/user/storage-summary"};

    InkvaleCloudStorageSummarySource(std::shared_ptr<UserAuthFeatureConfig> config,
                                     std::shared_ptr<AppClock> clock = AppClock::system());
    ~InkvaleCloudStorageSummarySource() override;

    QCoro::Task<std::optional<CloudStorageSummary>> fetch(QString token) override;

    static CloudStorageSummary _summaryFromJson(const Json &answer);
    static qint64 _bytesOf(const Json &value);

private:
    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::unique_ptr<PlainApiClient> _client;
};

} // namespace inkvale
