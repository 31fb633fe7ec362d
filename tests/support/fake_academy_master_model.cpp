/*
 * Keeps one record per user in a flat list and fills two demo records. Lookups scan the list by
 * user id, and ensure() adds a default record when the scan finds none. seedDemo() reaches its
 * users by e-mail through the account model, so those users must be added first; a user it can't
 * find is skipped.
 */
#include "fake_academy_master_model.h"

#include "fake_account_model.h"

namespace inkvale::test {

// A missing or non-boolean "isMaster" counts as false; the type check comes first because
// get<bool>() throws on another type.
bool FakeAcademyMasterAccount::isMaster() const {
    const auto found = status.find("isMaster");
    return found != status.end() && found->is_boolean() && found->get<bool>();
}

FakeAcademyMasterAccount *FakeAcademyMasterModel::byUser(const QString &userId) {
    for (FakeAcademyMasterAccount &account : accounts) {
        if (account.userId == userId) return &account;
    }
    return nullptr;
}

// The reference points into the list, so a later call that appends may leave it dangling.
FakeAcademyMasterAccount &FakeAcademyMasterModel::ensure(const QString &userId) {
    if (FakeAcademyMasterAccount *found = byUser(userId)) return *found;
    FakeAcademyMasterAccount account;
    account.userId = userId;
    account.status = Json{{"isDean", false}, {"isMaster", false}};
    accounts.append(account);
    return accounts.last();
}

void FakeAcademyMasterModel::seedDemo(FakeAccountModel &users) {
    if (const FakeUser *writer = users.userByEmail(QStringLiteral("writer@example.org"))) {
        FakeAcademyMasterAccount &dean = ensure(writer->id);
        dean.status = Json{{"isDean", true},          {"attributedDeans", 2}, {"requiredDeans", 3},
                           {"canApply", true},        {"isMaster", false},    {"canEarn", false},
                           {"directAcademies", 0},    {"activeAcademies", 0}, {"requiredActiveAcademies", 3},
                           {"application", nullptr}};
    }
    if (const FakeUser *reader = users.userByEmail(QStringLiteral("reader@example.org"))) {
        FakeAcademyMasterAccount &master = ensure(reader->id);
        master.status = Json{{"isDean", true},       {"attributedDeans", 4}, {"requiredDeans", 3},
                             {"canApply", false},    {"isMaster", true},     {"canEarn", true},
                             {"directAcademies", 3}, {"activeAcademies", 2}, {"requiredActiveAcademies", 2},
                             {"application", {{"id", "ama-1"}, {"status", "approved"}, {"reason", nullptr}}}};
        // These totals are set by hand and not summed from "performance": the two academies there
        // have 1320 + 40 = 1360 views, against 1840 here.
        master.promotion = Json{{"traffic", {{"pageViews", 1840}, {"inviteClicks", 212}}},
                                {"conversion", {{"joins", 37}, {"paidOrders", 9}}},
                                {"revenue", {{"pendingRevenueFen", 4560}, {"settledRevenueFen", 12890}}}};
        master.refundDebt = Json{{"outstandingFen", 1200}};
        // The net figure adds up: 25800 - 600 - 1500 = 23700.
        master.earnings = Json{{"totals", {{"creditedGrossFen", 25800}, {"settlementOffsetFen", -600}, {"settledRefundFen", -1500}, {"netFen", 23700}}},
                               {"complete", false}};
        master.academies = Json::array({{{"academyId", "c-night"}, {"name", "夜航书院"}, {"active", true}},
                                        {{"academyId", "c-harbor"}, {"active", false}},
                                        {{"name", "无名书社"}, {"active", true}}});
        // The third academy has no id to serve as a key, so it gets no entry.
        master.performance.insert(QStringLiteral("c-night"),
                                  Json{{"traffic", {{"pageViews", 1320}, {"inviteClicks", 150}}}, {"conversion", {{"joins", 28}, {"paidOrders", 7}}}});
        master.performance.insert(QStringLiteral("c-harbor"), Json{{"traffic", {{"pageViews", 40}}}});
    }
}

} // namespace inkvale::test
