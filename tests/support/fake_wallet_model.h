#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

namespace inkvale::test {

struct FakeLedgerEntry {
    QString id;
    QString type = QStringLiteral("debit");
    double amount = 0;
    double balanceAfter = 0;
    QString source;
    QString note;
    QString noteCode;
    Json noteParams;
    QString createdAt;

    Json toJson() const;
};

struct FakeWalletAccount {
    double balance = 0;
    double totalIn = 0;
    double totalOut = 0;
    bool overdraftUsed = false;
    QString currencyName = QStringLiteral("砚点");
    double monthSpent = 0;
    double reserved = 0;
    // Newest first.
    QList<FakeLedgerEntry> ledger;

    Json balanceJson() const;
};

// The back end's credit wallets by account, and the capability price list shared by all.
struct FakeWalletModel {
    QHash<QString, FakeWalletAccount> accounts;
    Json capabilities = Json::array();
    // Leaves "total" out of ledger pages.
    bool omitTotal = false;

    FakeWalletAccount &account(const QString &userId) { return accounts[userId]; }
    // The demo writer's wallet: 120 credits, 45 entries over every source, and a price list
    // of every kind of rule.
    void seedDemo(const QString &writerId);
};

} // namespace inkvale::test
