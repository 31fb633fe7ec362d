/*
 * Holds cooperation records, each tying an invite code and an academy to a prepared item and a
 * base summary. Visits are counted beside the base summary, and summaryJson adds the two together
 * when asked. seedDemo builds its records from academies already in the community model, so that
 * model has to be seeded first.
 */
#include "fake_cooperation_model.h"

#include "fake_account_model.h"
#include "fake_community_model.h"

namespace inkvale::test {

namespace {

// Picks out selected fields, so the invite code and owner id in the record are not copied along.
// Absent counts become 0 and an absent verification status "unverified".
Json fakeCooperationCommunity(const FakeCommunity &community) {
    const Json &record = community.record;
    return Json{{"id", json::toStd(community.id())},
                {"name", record.value("name", Json(nullptr))},
                {"description", record.value("description", Json(nullptr))},
                {"memberCount", record.value("memberCount", Json(0))},
                {"articleCount", record.value("articleCount", Json(0))},
                {"coverUrl", record.value("coverUrl", Json(nullptr))},
                {"verificationStatus", record.value("verificationStatus", Json("unverified"))},
                {"isPublic", community.isPublic()}};
}

Json fakeCooperationSettlement() {
    return Json{{"communityShareRate", 0.3}, {"ownerShareRate", 0.5}, {"mentorSeatRate", 0.1}, {"masterShareRate", 0.07},
                {"maxMentors", 3},           {"refundHoldDays", 15},   {"minWithdrawFen", 10000}, {"currency", "CNY"}};
}

} // namespace

// Exact, case-sensitive match. The pointer leads into records, which lets the event route raise
// the counters in place.
FakeCooperationRecord *FakeCooperationModel::byCode(const QString &inviteCode) {
    for (FakeCooperationRecord &record : records) {
        if (record.inviteCode == inviteCode) return &record;
    }
    return nullptr;
}

FakeCooperationRecord *FakeCooperationModel::byCommunity(const QString &communityId) {
    for (FakeCooperationRecord &record : records) {
        if (record.communityId == communityId) return &record;
    }
    return nullptr;
}

// Works on a copy, so repeated calls do not add the counters twice. With a base of 1280 page views
// and 2 counted, the answer is 1282 each time.
Json FakeCooperationModel::summaryJson(const FakeCooperationRecord &record) const {
    Json summary = record.summary;
    Json &traffic = summary["traffic"];
    // Indexing creates a null entry when the base has no traffic, as with c-night. It must become
    // an object before value can read from it; the counts then start from 0.
    if (!traffic.is_object()) traffic = Json::object();
    traffic["pageViews"] = traffic.value("pageViews", qint64(0)) + record.pageViews;
    traffic["inviteClicks"] = traffic.value("inviteClicks", qint64(0)) + record.inviteClicks;
    return summary;
}

// An academy that is not found is skipped without an error. Items are snapshots: later changes to
// an academy's record do not show in them.
void FakeCooperationModel::seedDemo(FakeAccountModel &accounts, FakeCommunityModel &communities) {
    if (FakeCommunity *qingdeng = communities.byId(QStringLiteral("c-qingdeng"))) {
        FakeCooperationRecord record;
        // Read from the academy's record so that both models answer to the same code; the literal
        // is the fallback.
        record.inviteCode = json::readString(qingdeng->record, "inviteCode", QStringLiteral("QDSY2345"));
        record.communityId = qingdeng->id();
        Json owner = nullptr;
        // owner stays null when no account has the owner's id.
        if (const FakeUser *writer = accounts.userById(qingdeng->ownerId())) {
            owner = Json{{"id", json::toStd(writer->id)},
                         {"nickname", json::toStd(writer->nickname)},
                         {"shortId", "100001"},
                         {"avatarUrl", nullptr},
                         {"bio", "写长夜里的灯，也写灯下的人。"}};
        }
        // The third work has a null id and summary and no workKind, so readers of the list also
        // meet an incomplete entry.
        record.item = Json{
            {"community", fakeCooperationCommunity(*qingdeng)},
            {"invite", {{"code", json::toStd(record.inviteCode)}}},
            {"cooperation",
             {{"copyVersion", "academy-cooperation-v1"},
              {"benefitCodes", {"community_content", "submission_review", "creator_growth", "revenue_share", "early_access"}},
              {"materialCodes",
               {"alliance_intro", "author_recruit", "community_recruit", "social_post", "rights", "refund_settlement", "faq",
                "poster_kit"}},
              {"settlementPolicy", fakeCooperationSettlement()}}},
            {"owner", owner},
            {"representativeWorks",
             {{{"id", "s-001"}, {"title", "灯下长夜"}, {"summary", "书院成员的连载作品。"}, {"workKind", "novel"}},
              {{"id", "s-002"}, {"title", "海港来信"}, {"summary", "书院成员的连载作品。"}, {"workKind", "novel"}},
              {{"id", nullptr}, {"title", "未上架的旧稿"}, {"summary", nullptr}}}},
        };
        // The full form of a summary, with the refund adjustment as a negative amount; c-night
        // below has only the period and the attribution basis.
        record.summary = Json{
            {"period", {{"days", 30}}},
            {"traffic", {{"pageViews", 1280}, {"inviteClicks", 342}}},
            {"conversion",
             {{"joins", 57}, {"newAttributions", 41}, {"paidUsers", 12}, {"paidOrders", 19}, {"grossFen", 123450},
              {"refundGrossFen", 3000}}},
            {"revenue", {{"pendingRevenueFen", 8800}, {"settledRevenueFen", 21500}, {"refundAdjustmentFen", -150}}},
            {"attributionBasis", "business_truth"},
        };
        records.append(record);
    }
    if (FakeCommunity *night = communities.byId(QStringLiteral("c-night"))) {
        FakeCooperationRecord record;
        record.inviteCode = json::readString(night->record, "inviteCode", QStringLiteral("NGHT2345"));
        record.communityId = night->id();
        // The sparse counterpart: owner is null although the academy has one, and the list of
        // works is an explicit empty array.
        record.item = Json{{"community", fakeCooperationCommunity(*night)},
                           {"invite", {{"code", json::toStd(record.inviteCode)}}},
                           {"cooperation",
                            {{"copyVersion", "v0"},
                             {"benefitCodes", {"community_content"}},
                             {"materialCodes", {"alliance_intro"}},
                             {"settlementPolicy", fakeCooperationSettlement()}}},
                           {"owner", nullptr},
                           {"representativeWorks", Json::array()}};
        record.summary = Json{{"period", {{"days", 30}}}, {"attributionBasis", "event_estimate"}};
        // The record is copied into the list, so it has to be complete by now.
        records.append(record);
    }
}

} // namespace inkvale::test
