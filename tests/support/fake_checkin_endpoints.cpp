#include "fake_back_end.h"

#include <QDateTime>

namespace inkvale::test {

int FakeCheckinModel::currentStreak(const QString &userId) const {
    const FakeCheckinAccount account = accounts.value(userId);
    if (!account.lastCheckin) return 0;
    const QDate day = today();
    return (*account.lastCheckin == day || *account.lastCheckin == day.addDays(-1)) ? account.streak : 0;
}

Json FakeCheckinModel::statusJson(const QString &userId) const {
    const FakeCheckinAccount account = accounts.value(userId);
    const QDate day = today();
    const bool checkedIn = account.lastCheckin == day;
    const int streak = currentStreak(userId);
    // The reward of today's check-in: the one earned when it is done, else the one a claim gets.
    const int rewardedStreak = checkedIn ? streak : streak + 1;
    const int bonus = rewardedStreak >= 3 ? streakReward : 0;
    Json body{{"checkedIn", checkedIn},
              {"canClaim", !checkedIn},
              {"streakDays", streak},
              {"reward", baseReward + bonus},
              {"rewardDetail", {{"baseReward", baseReward}, {"streakReward", bonus}, {"totalReward", baseReward + bonus}}}};
    if (account.lastCheckin) {
        body["lastCheckinAt"] = json::toStd(QDateTime(*account.lastCheckin, QTime(8, 0), Qt::UTC).toString(Qt::ISODate));
    }
    return body;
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
        reply.delayMs = model.statusDelayMs;
        return reply;
    });
}

} // namespace inkvale::test
