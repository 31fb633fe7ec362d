/*
 * Keeps academies, their members and join requests in memory and renders them as the JSON one
 * particular viewer would receive. A viewer's rights come from finding their id in the academy's
 * member list; an empty id stands for a signed-out viewer. Rendering builds new objects, so hiding
 * a field leaves the stored record whole. seedDemo fills the model through add, with a passed-in
 * time and index arithmetic instead of random numbers. It takes owner ids from the account model,
 * so the accounts have to exist first, and then posts messages that refer to the academies it
 * built.
 */
#include "fake_community_model.h"

#include "fake_account_model.h"
#include "fake_message_model.h"

#include <QDateTime>

namespace inkvale::test {

// The first exact match wins. The pointer leads into members, so callers can change the member in
// place but must drop it before adding to or removing from that list.
FakeCommunityMember *FakeCommunity::member(const QString &userId) {
    for (FakeCommunityMember &member : members) {
        if (member.userId == userId) return &member;
    }
    return nullptr;
}

const FakeCommunityMember *FakeCommunity::member(const QString &userId) const {
    return const_cast<FakeCommunity *>(this)->member(userId);
}

// Null for an unknown id. Adding an academy may move the others, so look the id up again after
// add.
FakeCommunity *FakeCommunityModel::byId(const QString &id) {
    for (FakeCommunity &community : communities) {
        if (community.id() == id) return &community;
    }
    return nullptr;
}

// Takes the academy by value so that an id can be filled in before the move into the list. A given
// id is not compared with those present; among duplicates byId finds the earliest. The returned
// reference holds only until the list next changes.
FakeCommunity &FakeCommunityModel::add(FakeCommunity community) {
    // The counter is shared with addPendingRequests: on a fresh model an academy without id
    // becomes c-new-1, two requests then end in 2 and 3, and the next such academy is c-new-4.
    if (community.id().isEmpty()) community.record["id"] = json::toStd(QStringLiteral("c-new-%1").arg(_nextId++));
    communities.append(std::move(community));
    return communities.last();
}

Json FakeCommunityModel::viewJson(const FakeCommunity &community, const QString &viewerId) const {
    Json view = community.record;
    const FakeCommunityMember *member = viewerId.isEmpty() ? nullptr : community.member(viewerId);
    view["isMember"] = member != nullptr;
    view["myRole"] = member ? json::string(member->role) : Json(nullptr);
    // Erased from the copy only; the record keeps the code, which the cooperation demo reads from
    // there. Plain members lose it just as strangers do, and erasing an absent key does nothing.
    if (!member || !member->isManager()) view.erase("inviteCode");
    return view;
}

Json FakeCommunityModel::memberJson(const FakeCommunity &community, const FakeCommunityMember &member,
                                    const QString &viewerId) const {
    Json user = Json::object();
    if (!member.nickname.isEmpty()) user["nickname"] = json::toStd(member.nickname);
    if (!member.avatarUrl.isEmpty()) user["avatarUrl"] = json::toStd(member.avatarUrl);
    // The membership id joins academy and user, as in "c-night:u-3011". An empty nickname or
    // avatar was left out of user above, while an empty muteEndAt is sent as null. For a viewer
    // who follows nobody, follows.value yields an empty set, so isFollowed is false.
    Json item{{"id", json::toStd(community.id() + QLatin1Char(':') + member.userId)},
              {"communityId", json::toStd(community.id())},
              {"userId", json::toStd(member.userId)},
              {"role", json::toStd(member.role)},
              {"joinedAt", json::toStd(member.joinedAt)},
              {"user", user},
              {"status", json::toStd(member.status)},
              {"muteEndAt", member.muteEndAt.isEmpty() ? Json(nullptr) : json::string(member.muteEndAt)},
              {"workCount", member.workCount},
              {"followerCount", member.followerCount},
              {"isFollowed", follows.value(viewerId).contains(member.userId)}};
    return item;
}

// Without a display name the whole applicant object is null, though applicantUserId is still sent.
// The request's note is not passed on.
Json FakeCommunityModel::joinRequestJson(const FakeCommunity &community, const FakeJoinRequest &request) {
    return Json{{"id", json::toStd(request.id)},
                {"groupId", json::toStd(community.id())},
                {"applicantUserId", json::toStd(request.applicantUserId)},
                {"reason", request.reason.isEmpty() ? Json(nullptr) : json::string(request.reason)},
                {"status", json::toStd(request.status)},
                {"createdAt", json::toStd(request.createdAt)},
                {"applicant", request.displayName.isEmpty()
                                  ? Json(nullptr)
                                  : Json{{"displayName", json::toStd(request.displayName)}, {"avatar", nullptr}}}};
}

// Membership, role and mute status are judged separately: a muted plain member of a private
// academy keeps canView and canSubmitWork but loses canPost and canComment, and a muted editor
// keeps the manager rights.
Json FakeCommunityModel::policyJson(const FakeCommunity &community, const QString &viewerId) const {
    const FakeCommunityMember *member = viewerId.isEmpty() ? nullptr : community.member(viewerId);
    const bool manager = member && member->isManager();
    // Only the status word counts; muteEndAt is not compared with a clock, so a mute lasts until
    // status changes.
    const bool speaking = member && member->status != QLatin1String("muted");
    std::optional<QString> requestStatus;
    for (const FakeJoinRequest &request : community.joinRequests) {
        // There is no break, so the last match in list order wins: a rejected request followed by
        // a pending one reports "pending".
        if (request.applicantUserId == viewerId && request.status != QLatin1String("approved")) requestStatus = request.status;
    }
    const Json record = community.record;
    // Record fields fall back to null, so a partly filled record still yields these keys. canJoin
    // ignores the join mode and a waiting request; joinMode and joinRequestStatus report those.
    return Json{
        {"ok", true},
        {"community",
         {{"id", json::toStd(community.id())},
          {"name", record.value("name", Json(nullptr))},
          {"kind", record.value("kind", Json(nullptr))},
          {"description", record.value("description", Json(nullptr))},
          {"avatarUrl", record.value("avatarUrl", Json(nullptr))},
          {"coverUrl", record.value("coverUrl", Json(nullptr))},
          {"isPublic", community.isPublic()},
          {"isMember", member != nullptr},
          {"memberRole", member ? json::string(member->role) : Json(nullptr)}}},
        {"actor",
         {{"isAuthenticated", !viewerId.isEmpty()},
          {"userId", viewerId.isEmpty() ? Json(nullptr) : json::string(viewerId)},
          {"isGlobalAdmin", false},
          {"isElder", false},
          {"communityRole", member ? json::string(member->role) : Json(nullptr)}}},
        {"permissions",
         {{"canView", community.isPublic() || member != nullptr},
          {"canJoin", !viewerId.isEmpty() && member == nullptr},
          {"canPost", speaking},
          {"canComment", speaking},
          {"canSubmitWork", member != nullptr},
          {"canReviewSubmission", manager},
          {"canRecommendWork", manager},
          {"canManageMembers", manager},
          {"canManageForum", manager},
          {"canEditCommunity", manager},
          {"canModerate", manager},
          {"canViewModerationQueue", manager}}},
        {"policies", {{"submission", community.submissionPolicy}}},
        {"joinMode", json::toStd(community.joinType())},
        {"joinRequestStatus", requestStatus ? json::string(*requestStatus) : Json(nullptr)}};
}

void FakeCommunityModel::addPendingRequests(const QString &communityId, int count) {
    FakeCommunity *community = byId(communityId);
    if (!community) return;
    // A count below one adds nothing. Applicant numbers restart at 1 on each call while request
    // ids keep counting, so a second call brings the same applicants under new ids.
    for (int index = 1; index <= count; ++index) {
        FakeJoinRequest request;
        request.id = QStringLiteral("jr-%1-%2").arg(communityId).arg(_nextId++);
        request.applicantUserId = QStringLiteral("u-applicant-%1").arg(index);
        request.displayName = QStringLiteral("申请人%1").arg(index);
        request.createdAt = QStringLiteral("2026-03-01T08:00:00Z");
        community->joinRequests.append(request);
    }
}

namespace {

// Negative hours lie ahead of nowMs: -72 gives a mute end three days in the future. The 64-bit
// parameter matters, since the 9600 hours used for owners come to 34,560,000,000 ms, beyond a
// 32-bit int.
QString fakeCommunityTime(qint64 nowMs, qint64 hoursAgo) {
    return QDateTime::fromMSecsSinceEpoch(nowMs - hoursAgo * 3'600'000, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Starts with the default cover and the hot and recommend flags off; callers override single keys
// afterwards. memberCount is taken as given, not counted: c-qingdeng says 128 but lists 12. The C
// strings are copied, so they need to last only for the call.
Json fakeCommunityRecord(const char *id, const char *name, const char *description, const char *category,
                         const char *joinType, bool isPublic, const QString &ownerId, const char *inviteCode,
                         qint64 memberCount, qint64 articleCount, const QString &updatedAt) {
    return Json{{"id", id},
                {"kind", "novel_circle"},
                {"category", category},
                {"coverSource", "default"},
                {"joinType", joinType},
                {"isRecommend", false},
                {"isHot", false},
                {"sortOrder", 0},
                {"ownerId", json::toStd(ownerId)},
                {"name", name},
                {"description", description},
                {"inviteCode", inviteCode},
                {"avatarUrl", nullptr},
                {"coverId", nullptr},
                {"coverUrl", nullptr},
                {"verificationStatus", "unverified"},
                {"isPublic", isPublic},
                {"memberCount", memberCount},
                {"articleCount", articleCount},
                {"updatedAt", json::toStd(updatedAt)}};
}

void fakeCommunityCover(Json &record, const char *coverId) {
    record["coverSource"] = "custom";
    record["coverId"] = coverId;
}

// Made-up writers for the member lists of the demo academies.
FakeCommunityMember fakeCommunityPerson(int index, qint64 nowMs) {
    static const char *const names[] = {"白露", "秋池", "晚舟", "青岚", "砚秋", "柳溪", "南星", "山月", "闻笛", "松烟", "听泉", "夏至"};
    FakeCommunityMember member;
    member.userId = QStringLiteral("u-%1").arg(3000 + index);
    // The 12 is the length of names and must change with it. Later rounds get a number: index 13
    // is the second name followed by 1.
    member.nickname = QString::fromUtf8(names[index % 12]) + (index >= 12 ? QString::number(index / 12) : QString());
    member.joinedAt = fakeCommunityTime(nowMs, 24 * (10 + index));
    // Index 5 gives 35 % 13 = 9 works, 185 followers and 265 % 97 = 71 activity. Activity stays at
    // or below 96, under the 100 of seedDemo's owners, so owners lead when sorted by it.
    member.workCount = (index * 7) % 13;
    member.followerCount = (index * 37) % 400;
    member.activity = (index * 53) % 97;
    return member;
}

} // namespace

// Call it once per model: the academies are appended without a check, and byId would not reach a
// second set.
void FakeCommunityModel::seedDemo(FakeAccountModel &accounts, FakeMessageModel &messages, qint64 nowMs) {
    const FakeUser *writerAccount = accounts.userByEmail(QStringLiteral("writer@example.org"));
    const FakeUser *readerAccount = accounts.userByEmail(QStringLiteral("reader@example.org"));
    const QString writer = writerAccount ? writerAccount->id : QStringLiteral("u-1001");
    const QString reader = readerAccount ? readerAccount->id : QStringLiteral("u-1002");
    const QString writerName = writerAccount ? writerAccount->nickname : QStringLiteral("林夕");
    const QString readerName = readerAccount ? readerAccount->nickname : QStringLiteral("沈砚");
    // Shared by all academies, so no made-up person is in two of them: 11 go to the first, then 7,
    // 7 and 5, and the generated ones start at 30. Resizing or reordering these loops shifts the
    // ids of everyone after.
    int person = 0;
    const auto owner = [nowMs](const QString &id, const QString &nickname) {
        FakeCommunityMember member;
        member.userId = id;
        member.role = QStringLiteral("owner");
        member.nickname = nickname;
        member.joinedAt = fakeCommunityTime(nowMs, 24 * 400);
        member.workCount = 12;
        member.followerCount = 320;
        member.activity = 100;
        return member;
    };

    // The writer's own academy.
    FakeCommunity qingdeng;
    qingdeng.record = fakeCommunityRecord("c-qingdeng", "青灯书院", "夜读长篇，互评章节，每月一次主题共写。", "literary", "review",
                                          false, writer, "QDSY2345", 128, 56, fakeCommunityTime(nowMs, 3));
    fakeCommunityCover(qingdeng.record, "preset:gradient:gradient5");
    qingdeng.members << owner(writer, writerName);
    for (int index = 0; index < 11; ++index) qingdeng.members << fakeCommunityPerson(person++, nowMs);
    // Index 0 is the owner, so these are persons 0, 1 and 2: a manager under the older word, a
    // muted member, and one whose user object has no nickname.
    qingdeng.members[1].role = QStringLiteral("admin");
    qingdeng.members[2].status = QStringLiteral("muted");
    qingdeng.members[2].muteEndAt = fakeCommunityTime(nowMs, -72);
    qingdeng.members[3].nickname.clear();
    FakeJoinRequest request;
    request.id = QStringLiteral("jr-qingdeng-1");
    request.applicantUserId = reader;
    request.displayName = readerName;
    request.reason = QStringLiteral("在写一部关于海港的长篇，想和大家互评。");
    request.createdAt = fakeCommunityTime(nowMs, 2);
    qingdeng.joinRequests << request;
    qingdeng.submissionPolicy = Json{{"minWords", 500}, {"requireCover", false}, {"pendingReviewLimitPerUser", 3}};
    add(std::move(qingdeng));

    // The reader's academy, with the writer as a member.
    FakeCommunity night;
    night.record = fakeCommunityRecord("c-night", "夜航书院", "写给深夜的短篇与连载，欢迎新人。", "urban", "open", true, reader,
                                       "NGHT2345", 12345, 20, fakeCommunityTime(nowMs, 5));
    fakeCommunityCover(night.record, "preset:color:tint4");
    night.record["isRecommend"] = true;
    night.record["isHot"] = true;
    night.record["sortOrder"] = 1;
    night.members << owner(reader, readerName);
    // Borrows the owner's work and follower figures, so the role must be set back; left as
    // "owner", the writer could read this academy's cooperation summary.
    FakeCommunityMember writerMember = owner(writer, writerName);
    writerMember.role = QStringLiteral("member");
    writerMember.joinedAt = fakeCommunityTime(nowMs, 24 * 30);
    writerMember.activity = 60;
    night.members << writerMember;
    for (int index = 0; index < 7; ++index) night.members << fakeCommunityPerson(person++, nowMs);
    add(std::move(night));

    FakeCommunity pine;
    pine.record = fakeCommunityRecord("c-pine", "松风书院", "古风与武侠的读写会，投稿需审核。", "martial", "review", true,
                                      QStringLiteral("u-2001"), "SFSY2345", 8, 24, fakeCommunityTime(nowMs, 9));
    fakeCommunityCover(pine.record, "preset:image:2");
    pine.record["isRecommend"] = true;
    pine.record["sortOrder"] = 2;
    pine.members << owner(QStringLiteral("u-2001"), QStringLiteral("顾长风"));
    // minWords is a string here and a number in c-qingdeng, so readers of the policy meet both
    // forms.
    pine.submissionPolicy = Json{{"minWords", "800"}, {"requireCover", true}};
    for (int index = 0; index < 7; ++index) pine.members << fakeCommunityPerson(person++, nowMs);
    add(std::move(pine));

    FakeCommunity harbor;
    harbor.record = fakeCommunityRecord("c-harbor", "Harbour Writers' Circle", "Long-form fiction in English, weekly critique.",
                                        "general", "open", true, QStringLiteral("u-2002"), "HRBR2345", 6, 12,
                                        fakeCommunityTime(nowMs, 14));
    harbor.record["isRecommend"] = true;
    harbor.record["sortOrder"] = 3;
    harbor.members << owner(QStringLiteral("u-2002"), QStringLiteral("Mara Lind"));
    for (int index = 0; index < 5; ++index) harbor.members << fakeCommunityPerson(person++, nowMs);
    add(std::move(harbor));

    struct More {
        const char *name;
        const char *description;
        const char *category;
        const char *joinType;
    };
    static const More more[] = {
        {"听雨书院", "雨夜写作打卡，每日五百字。", "healing", "open"},
        {"墨池书院", "幻想长篇的设定讨论与互评。", "fantasy", "open"},
        {"星槎书院", "硬科幻与太空歌剧的写作小组。", "scifi", "review"},
        {"剑庐书院", "武侠新写，招式与江湖都要讲究。", "martial", "open"},
        {"城南书院", "都市故事与职场小说。", "urban", "open"},
        {"红笺书院", "言情长篇的节奏与人物。", "romance", "review"},
        {"长安书院", "历史与古风，考据爱好者之家。", "ancient", "open"},
        {"拾光书院", "纯文学短篇与随笔。", "literary", "open"},
        {"纸鸢书院", "随笔、散文与生活记录。", "essay", "open"},
        {"暖灯书院", "治愈系故事，温柔地写。", "healing", "open"},
        {"群山书院", "综合书院，各类题材都欢迎。", "general", "open"},
        {"浮岛书院", "奇幻世界观共建。", "fantasy", "review"},
        {"微光书院", "新人写作营，从第一章开始。", "general", "open"},
        {"渡口书院", "悬疑与推理的写作会。", "general", "open"},
    };
    for (int index = 0; index < 14; ++index) {
        const More &row = more[index];
        FakeCommunity community;
        const QString id = QStringLiteral("c-demo-%1").arg(index + 1);
        const int members = 6 + index % 5;
        // The temporaries behind constData live until this statement ends, long enough to be
        // copied. For index 3, members is 6 + 3 = 9 including the owner, the record says 9 + 33 =
        // 42 members and 14 articles, the code is DMDSY234 and the update 41 hours old.
        community.record = fakeCommunityRecord(id.toUtf8().constData(), row.name, row.description, row.category, row.joinType,
                                               true, QStringLiteral("u-%1").arg(2100 + index),
                                               QStringLiteral("DM%1SY234").arg(QChar(char16_t(u'A' + index))).toUtf8().constData(),
                                               members + index * 11, 5 + index * 3, fakeCommunityTime(nowMs, 20 + index * 7));
        community.record["isHot"] = index % 4 == 0;
        // Orders 4 and 5 continue after the 1 to 3 given to the recommended academies above.
        if (index < 2) {
            community.record["isRecommend"] = true;
            community.record["sortOrder"] = 4 + index;
        }
        // Only the nickname is used. Numbers from 200 keep owners' names apart from those of the
        // members, whose counter gets no further than 125.
        community.members << owner(QStringLiteral("u-%1").arg(2100 + index), fakeCommunityPerson(200 + index, nowMs).nickname);
        for (int count = 1; count < members; ++count) community.members << fakeCommunityPerson(person++, nowMs);
        add(std::move(community));
    }

    // communityCount matches the 4 + 14 academies above and has to change with them; the other
    // totals are set figures, not sums.
    summary = Json{{"communityCount", 18}, {"workCount", 12345}, {"postCount", 860}, {"memberCount", 1050000}};
    notices = Json::array({
        Json{{"id", "n-1"},
             {"title", "春季共写活动开始报名"},
             {"subtitle", "三月二十日截止"},
             {"body", "以“归途”为题，书院成员可合写一部中篇。"},
             {"updated", nowMs - 6 * 3'600'000}},
        Json{{"id", 2}, {"title", "  "}, {"subtitle", "维护通知"}, {"body", "今晚零点维护一小时。"}, {"updated", nowMs - 30 * 3'600'000}},
    });
    // Ids vary in type, but terms is keyed by integer, so the string "13" belongs to key 13 below.
    // 50025 gets no terms here.
    taxonomies = Json::array({Json{{"id", 12}, {"title", "墨汀分类·小说"}},
                              Json{{"id", "13"}, {"title", " 分类·电子书 "}},
                              Json{{"id", 50025}, {"title", "头像分类"}}});
    // A null C string cannot become JSON text, hence the check on english; the last term of
    // taxonomy 12 relies on it.
    const auto term = [](const char *name, const char *title, const char *english) {
        return Json{{"name", name}, {"title", title}, {"titleEn", english ? Json(english) : Json(nullptr)}};
    };
    terms.insert(12, Json::array({term("fantasy", "玄幻", "Fantasy"), term("scifi", "科幻", "Science fiction"),
                                  term("martial", "武侠", "Martial arts"), term("urban", "都市", "Urban"),
                                  term("romance", "言情", "Romance"), term("ancient", "古风", "Historical"),
                                  term("literary", "文学", "Literary"), term("healing", "治愈", "Healing"),
                                  term("general", "综合", "General"), term("xianxia", "仙侠", nullptr)}));
    terms.insert(13, Json::array({term("essay", "随笔", "Essays"), term("tutorial", "教程", "Guides"),
                                  term("poetry", "诗集", "Poetry")}));

    // The offset is divided by four, so hoursAgo counts quarter hours: 1, 2 and 3 place the
    // messages 15, 30 and 45 minutes before nowMs.
    const auto system = [&](const char *event, const QString &from, const QString &fromName, const char *text,
                            const char *refer, qint64 hoursAgo) {
        messages.add(Json{{"type", "system"},
                          {"event", event},
                          {"module", ""},
                          {"fromid", json::toStd(from)},
                          {"toid", json::toStd(writer)},
                          {"created", nowMs - hoursAgo * 3'600'000 / 4},
                          {"fromname", json::toStd(fromName)},
                          {"picture", ""},
                          {"message", text},
                          {"refer", refer},
                          {"isread", 0}});
    };
    seedGovernanceDemo(nowMs);

    // These messages repeat data built above: the reader's pending request, person 0 in
    // c-qingdeng, and the invite code of c-night inside the link. Change them together.
    system("social.community.join.requested", reader, readerName, "申请加入青灯书院", "c-qingdeng", 1);
    system("social.community.member.joined", QStringLiteral("u-3000"), QStringLiteral("白露"), "白露加入了青灯书院", "c-qingdeng", 2);
    system("social.store.recommended", reader, readerName, "夜航书院推荐你认识书院的成员",
           "/community/c-night?tab=members&inviteCode=NGHT2345", 3);
}

} // namespace inkvale::test
