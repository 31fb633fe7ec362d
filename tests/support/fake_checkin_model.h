#pragma once

#include "shared/data/json_support.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace inkvale::test {

struct FakeCheckinAccount {
    // The UTC day of the last check-in; none before the first.
    std::optional<QDate> lastCheckin;
    // Days in a row up to the last check-in.
    int streak = 0;
};

// The back end's daily check-in by account: the last check-in and the streak. A claim on the
// day after the last one continues the streak; from the third day in a row it pays the streak
// reward on top of the base reward. The credits go to the account's wallet (the wallet model
// keeps the one balance every page reads).
struct FakeCheckinModel {
    QHash<QString, FakeCheckinAccount> accounts;
    // The server's day; the UTC date unless a test sets its own.
    std::function<QDate()> today = [] { return QDateTime::currentDateTimeUtc().date(); };
    int baseReward = 1;
    int streakReward = 2;
    // The status answer leaves this long after the request, as a slow server's does.
    int statusDelayMs = 0;
    // Claims fail with 500 {"message": "签到服务暂不可用"}.
    bool claimFails = false;

    FakeCheckinAccount &account(const QString &userId) { return accounts[userId]; }
    // The streak as of today: the stored one while it is unbroken (checked in today or
    // yesterday), else 0.
    int currentStreak(const QString &userId) const;
    // {checkedIn, canClaim, streakDays, reward, rewardDetail {baseReward, streakReward,
    // totalReward}, lastCheckinAt (ISO, "Z"; absent before the first)}.
    Json statusJson(const QString &userId) const;
    // Today's check-in of the account: the reward it brought (zeros when the account had
    // checked in today already).
    struct Claim {
        bool ok = false;
        int baseReward = 0;
        int streakReward = 0;
        int total() const { return baseReward + streakReward; }
    };
    Claim claim(const QString &userId);
    // The demo writer checked in yesterday, two days in a row.
    void seedDemo(const QString &writerId);
};

} // namespace inkvale::test
