#pragma once

#include "shared/data/json_support.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale::test {

class FakeAccountModel;

struct FakeGrowthEvent {
    QString id;
    QString eventType;
    qint64 xpDelta = 0;
    QString occurredAt;
    bool reversed = false;
    std::optional<QString> reversalOf;
};

struct FakeGrowthAccount {
    bool enabled = true;
    qint64 xpTotal = 0;
    qint64 recentSevenDaysXp = 0;
    QString updatedAt = QStringLiteral("2026-12-01T08:00:00Z");
    // Newest first.
    QList<FakeGrowthEvent> events;
};

struct FakeGrowthRule {
    QString ruleId;
    qint64 xp = 0;
    std::optional<int> maxPerUtcDay;
    bool enabled = true;
};

// The server's growth ledger: per account the enabled flag, totals and events; the rules are
// global. Levels follow `levelStarts` (level n begins at levelStarts[n - 1] XP).
struct FakeGrowthModel {
    static const QList<qint64> &levelStarts();
    static int levelFor(qint64 xpTotal);

    QHash<QString, FakeGrowthAccount> accounts;
    QList<FakeGrowthRule> rules;
    // The whole feature switched off on the server ("--growth-disabled").
    bool switchedOff = false;

    FakeGrowthAccount &account(const QString &userId) { return accounts[userId]; }
    // The summary of "/growth/me"; {"enabled": false} for an account switched off.
    Json summaryJson(const QString &userId) const;
    // One page of at most `limit` events after `cursor` (an event id); none for an unknown cursor.
    std::optional<Json> ledgerJson(const QString &userId, const std::optional<QString> &cursor, int limit) const;
    Json rulesJson() const;
    // None for an account the server does not know.
    std::optional<Json> publicJson(const QString &userId) const;
    // `count` events of `xp` each, newest first, ids "<prefix>1"…, an hour apart from `newest`.
    static QList<FakeGrowthEvent> events(const QString &prefix, int count, qint64 xp, const QDateTime &newest);

    // The demo writer at level 7 (1,240 XP, +85 this week, 45 events, two of them reversed and
    // one of -30), the reader at level 19, six rules.
    void seedDemo(FakeAccountModel &accountModel);
};

} // namespace inkvale::test
