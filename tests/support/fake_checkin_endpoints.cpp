/*
 * Serves the daily check-in from each account's last day and streak, and pays the reward into the
 * shared wallet. The status preview and the claim work out the bonus separately from the same
 * three-day threshold, so a change to one needs the same change in the other. A claim updates the
 * check-in first and the wallet after it, within one handler.
 */
#include "fake_back_end.h"

#include <QDateTime>

namespace inkvale::test {

int FakeCheckinModel::currentStreak(const QString &userId) const {
    const FakeCheckinAccount account = accounts.value(userId);
    if (!account.lastCheckin) return 0;
    const QDate day = today();
    // A gap doesn't reset the stored streak; it is reported as 0 until the next claim overwrites
    // it.
    return (*account.lastCheckin == day || *account.lastCheckin == day.addDays(-1)) ? account.streak : 0;
}

Json FakeCheckinModel::statusJson(const QString &userId) const {
    const FakeCheckinAccount account = accounts.value(userId);
    const QDate day = today();
    const bool checkedIn = account.lastCheckin == day;
    const int streak = currentStreak(userId);
    // The reward of today's check-in: the one earned when it is done, else the one a claim gets.
    const int rewardedStreak = checkedIn ? streak : streak + 1;
    // With a streak of 2 and no check-in today, the claim would be day 3, so the preview is 1 + 2
    // = 3. After that claim the streak is 3 and the reward shown stays 3.
    const int bonus = rewardedStreak >= 3 ? streakReward : 0;
    Json body{{"checkedIn", checkedIn},
              {"canClaim", !checkedIn},
              {"streakDays", streak},
              {"reward", baseReward + bonus},
              {"rewardDetail", {{"baseReward", baseReward}, {"streakReward", bonus}, {"totalReward", baseReward + bonus}}}};
    if (account.lastCheckin) {
        // Just the day is stored, so the time is a fixed 08:00 UTC.
        body["lastCheckinAt"] = json::toStd(QDateTime(*account.lastCheckin, QTime(8, 0), Qt::UTC).toString(Qt::ISODate));
    }
    return body;
}

FakeCheckinModel::Claim FakeCheckinModel::claim(const QString &userId) {
    const QDate day = today();
    FakeCheckinAccount &checkin = account(userId);
    if (checkin.lastCheckin == day) return {};
    // Has to run before lastCheckin is overwritten. A check-in yesterday with a streak of 2 gives
    // 3; a longer gap or a first check-in gives 1.
    checkin.streak = checkin.lastCheckin == day.addDays(-1) ? checkin.streak + 1 : 1;
    checkin.lastCheckin = day;
    return {true, baseReward, checkin.streak >= 3 ? streakReward : 0};
}

void FakeCheckinModel::seedDemo(const QString &writerId) {
    FakeCheckinAccount &writer = account(writerId);
    writer.lastCheckin = today().addDays(-1);
    writer.streak = 2;
}

void installFakeCheckinEndpoints(FakeBackEnd &backEnd, FakeCheckinModel &model) {
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/checkin/status"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        FakeBackEnd::Reply reply = user ? FakeBackEnd::json(model.statusJson(user->id)) : FakeBackEnd::unauthorized();
        // Set on the refusal too, so a 401 is just as late.
        reply.delayMs = model.statusDelayMs;
        return reply;
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/checkin/claim"), [&backEnd, &model](FakeRequest &request) {
        FakeUser *user = backEnd.authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        // Fails before the claim is made, so the day stays open and a later try can succeed.
        if (model.claimFails) return FakeBackEnd::Reply::json(500, Json{{"message", "签到服务暂不可用"}});
        const FakeCheckinModel::Claim claim = model.claim(user->id);
        const Json reward{{"baseReward", claim.baseReward}, {"streakReward", claim.streakReward}, {"totalReward", claim.total()}};
        if (!claim.ok) return FakeBackEnd::json(Json{{"ok", false}, {"reward", reward}});
        FakeWalletAccount &wallet = backEnd.wallet().account(user->id);
        // Changed before the entry is built, because balanceAfter must include this reward.
        wallet.balance += claim.total();
        wallet.totalIn += claim.total();
        FakeLedgerEntry entry;
        // One paid claim a day keeps this id unique among the account's check-in entries.
        entry.id = QStringLiteral("checkin-") + model.today().toString(Qt::ISODate);
        entry.type = QStringLiteral("credit");
        entry.amount = claim.total();
        entry.balanceAfter = wallet.balance;
        entry.source = QStringLiteral("checkin_reward");
        entry.noteCode = QStringLiteral("checkin_reward");
        entry.noteParams = Json{{"day", model.currentStreak(user->id)}, {"streak", model.currentStreak(user->id)}};
        entry.note = QStringLiteral("每日签到");
        entry.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        wallet.ledger.prepend(entry);
        return FakeBackEnd::json(Json{{"ok", true}, {"reward", reward}, {"balanceAfter", wallet.balance}});
    });
}

} // namespace inkvale::test
