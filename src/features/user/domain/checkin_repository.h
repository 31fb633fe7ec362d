#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace inkvale {

struct CheckinReward {
    int baseReward = 0;
    int streakReward = 0;
    int totalReward = 0;

    static CheckinReward fromJson(const Json &json);
    bool operator==(const CheckinReward &) const = default;
};

// The day's check-in state of the signed-in account.
struct CheckinStatus {
    bool checkedIn = false;
    bool canClaim = false;
    int streakDays = 0;
    int reward = 0;
    CheckinReward rewardDetail;
    // Any string, the empty one included, as the server sent it.
    std::optional<QString> lastCheckinAt;

    // Fails with "Expected map in \"rewardDetail\"." when that member is not an object.
    static CheckinStatus fromJson(const Json &json);
    bool operator==(const CheckinStatus &) const = default;
};

struct CheckinClaimResult {
    bool ok = false;
    CheckinReward reward;
    // A string is read as a number; absent when it is not one.
    std::optional<double> balanceAfter;

    // Fails with "Expected map in \"reward\"." when that member is not an object.
    static CheckinClaimResult fromJson(const Json &json);
    bool operator==(const CheckinClaimResult &) const = default;
};

// The daily check-in of the signed-in account; the server decides the rewards and pays them
// into the credit wallet. Both calls take the session's access token.
class CheckinRepository {
public:
    virtual ~CheckinRepository() = default;
    // Nothing when the server refuses the token.
    virtual QCoro::Task<std::optional<CheckinStatus>> fetchStatus(QString accessToken) = 0;
    virtual QCoro::Task<CheckinClaimResult> claimToday(QString accessToken) = 0;
};

} // namespace inkvale
