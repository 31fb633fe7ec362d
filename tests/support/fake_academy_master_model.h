#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

namespace inkvale::test {

class FakeAccountModel;

// One user's place in the academy-master programme. "status" is the whole "/academy/master/me"
// object; a master's figures are the other members, as the server would send them.
struct FakeAcademyMasterAccount {
    QString userId;
    Json status = Json::object();
    // "traffic", "conversion", "revenue"; the answer adds the asked "days".
    Json promotion = Json::object();
    Json refundDebt = Json::object();
    Json earnings = Json::object();
    // The "items" of the direct academies.
    Json academies = Json::array();
    // Academy id → its "performance".
    QHash<QString, Json> performance;

    bool isMaster() const;
};

// The programme by user. A user without an account here is neither dean nor master. An
// application is accepted only while the status allows it; a master's figures are for masters
// only (403 "not_master").
struct FakeAcademyMasterModel {
    QList<FakeAcademyMasterAccount> accounts;

    FakeAcademyMasterAccount *byUser(const QString &userId);
    FakeAcademyMasterAccount &ensure(const QString &userId);

    // For the program: the writer a dean with 2 of 3 deans attributed who may apply and has no
    // application; the reader a certified master of three direct academies (one inactive, one
    // without "academyId", one without "name") with 30-day figures, earnings built from
    // incomplete order data and 1,200 fen of refund debt.
    void seedDemo(FakeAccountModel &accounts);
};

} // namespace inkvale::test
