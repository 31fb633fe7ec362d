#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace inkvale::test {

class FakeAccountModel;

struct FakeCashRequest {
    QString id;
    qint64 amountFen = 0;
    // "pending", "approved", "rejected" or "paid".
    QString status = QStringLiteral("pending");
    QString payeeInfoMasked;
    QString taxNote;
    QString reviewNote;
    QString createdAt;
    // "YYYY-MM": the month it counts for.
    QString monthKey;

    Json toJson() const;
};

// One account's cash: amounts in fen, role shares, settlements and ledger entries as the
// server sends them (newest first), and its withdrawal requests (newest first).
struct FakeCashAccount {
    qint64 balanceFen = 0;
    qint64 lockedFen = 0;
    qint64 monthShareFen = 0;
    qint64 pendingShareFen = 0;
    qint64 lifetimeEarnedFen = 0;
    qint64 openRefundAdjustmentFen = 0;
    Json byRole = Json::array();
    bool attributionTruncated = false;
    QList<Json> settlements;
    bool settlementsTruncated = false;
    QList<Json> ledger;
    QList<FakeCashRequest> requests;
};

// The back end's cash earnings by account id. Who may see them is the account's own
// "cashWalletEligible" flag (FakeUser).
struct FakeCashModel {
    QHash<QString, FakeCashAccount> accounts;
    // The month of the withdrawal plan; the current UTC month when not set.
    std::optional<QString> month;
    qint64 minAmountFen = 10000;
    // Ledger pages leave out "total".
    bool omitLedgerTotal = false;
    // The next withdrawal is made, then its connection is closed unanswered.
    bool dropNextWithdrawAnswer = false;

    FakeCashAccount &account(const QString &userId) { return accounts[userId]; }
    QString currentMonth() const;
    // The summary with the plan worked out from the balance and this month's request.
    Json summaryJson(const QString &userId);
    // The writer eligible with ¥268.40, two role shares (one without academy), 45 settlements
    // of every kind and status, 30 ledger entries over three months (one month coming back)
    // and a request rejected last month; the reader not eligible.
    void seedDemo(FakeAccountModel &accounts);
};

} // namespace inkvale::test
