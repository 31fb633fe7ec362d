/*
 * Checks how community records are read from JSON, written into request bodies and turned into
 * card data, along with the small rules around them, all without a page or a server. Most tests
 * run a table of inputs through one function and use SCOPED_TRACE to name the row that failed. The
 * readers mostly fall back to a default on bad input, while two of them throw for certain wrong
 * types, and the tables mark where that line runs. The membership revision is an object shared by
 * the whole process, so its test resets it before counting.
 */
#include "features/community/application/community_membership_revision.h"
#include "features/community/domain/community_auto_join_policy.h"
#include "features/community/domain/community_join_request.h"
#include "features/community/domain/community_list_item.h"
#include "features/community/domain/community_member_item.h"
#include "features/community/domain/community_notice_item.h"
#include "features/community/domain/community_public_overview.h"
#include "features/community/domain/community_upsert_draft.h"
#include "features/community/domain/community_verification.h"
#include "features/community/domain/community_vocabulary.h"
#include "features/community/presentation/community_alliance_card.h"
#include "features/online_store/presentation/online_store_work_card.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The date a record carries when the server sent none or one that cannot be read. It is in local
// time, and since QDateTime compares instants, the time spec needs a check of its own.
QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime); }

TEST(CommunityRecordsTest, AnAcademyReadsLenientlyWithItsDefaults) {
    const CommunityListItem empty = CommunityListItem::fromJson(Json::object());
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.name, QString());
    EXPECT_EQ(empty.category, QString());
    EXPECT_EQ(empty.kind, QStringLiteral("novel_circle"));
    EXPECT_EQ(empty.coverSource, QStringLiteral("default"));
    // Follows from isPublic being false: without a usable join type a private academy is invite
    // and a public one open.
    EXPECT_EQ(empty.joinType, QStringLiteral("invite"));
    EXPECT_FALSE(empty.isPublic);
    EXPECT_EQ(empty.verificationStatus, QStringLiteral("unverified"));
    EXPECT_EQ(empty.memberCount, 0);
    EXPECT_EQ(empty.articleCount, 0);
    EXPECT_EQ(empty.updatedAt, epoch());
    EXPECT_EQ(empty.updatedAt.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(empty.isMember);
    // An absent role stays absent and gets no default word, so a visitor can be told from a
    // member.
    EXPECT_EQ(empty.myRole, std::nullopt);
    // Not an object at all reads the same.
    EXPECT_EQ(CommunityListItem::fromJson(Json::array()), empty);

    struct Case {
        const char *name;
        Json json;
        // Each row tests just the fields it is about, so a new default elsewhere in the record
        // does not disturb it.
        std::function<bool(const CommunityListItem &)> holds;
    };
    // Words are trimmed but must match in case: review is kept, while Review counts as unknown and
    // becomes open or invite depending on isPublic. A sortOrder of 0 gives way to sort, and 1e300,
    // too large for the field, reads as 0. For isPublic, TRUE in any of the tested spellings and a
    // non-zero number mean yes; the texts yes and 0 mean no. The role admin is stored as editor,
    // but moderator stays. A number is not taken as a name, whereas counts may arrive as text, so
    // " 128 " gives 128 and x gives 0.
    const QList<Case> cases = {
        {"review on a public academy", {{"joinType", "review"}, {"isPublic", true}}, [](auto &i) { return i.joinType == "review"; }},
        {"Review public", {{"joinType", "Review"}, {"isPublic", true}}, [](auto &i) { return i.joinType == "open"; }},
        {"Review private", {{"joinType", "Review"}}, [](auto &i) { return i.joinType == "invite"; }},
        {"no join type, public", {{"isPublic", true}}, [](auto &i) { return i.joinType == "open"; }},
        {"sortOrder 0 then sort 5", {{"sortOrder", 0}, {"sort", 5}}, [](auto &i) { return i.sortOrder == 5; }},
        {"sortOrder text", {{"sortOrder", "7"}}, [](auto &i) { return i.sortOrder == 7; }},
        {"sortOrder 1e300", {{"sortOrder", 1e300}}, [](auto &i) { return i.sortOrder == 0; }},
        {"isPublic TRUE", {{"isPublic", "TRUE"}}, [](auto &i) { return i.isPublic; }},
        {"isPublic 2", {{"isPublic", 2}}, [](auto &i) { return i.isPublic; }},
        {"isPublic yes", {{"isPublic", "yes"}}, [](auto &i) { return !i.isPublic; }},
        {"isPublic \"0\"", {{"isPublic", "0"}}, [](auto &i) { return !i.isPublic; }},
        {"myRole admin", {{"myRole", "admin"}}, [](auto &i) { return i.myRole == QStringLiteral("editor"); }},
        {"myRole moderator", {{"myRole", "moderator"}}, [](auto &i) { return i.myRole == QStringLiteral("moderator"); }},
        {"coverSource Custom", {{"coverSource", "Custom"}}, [](auto &i) { return i.coverSource == "default"; }},
        {"coverSource custom", {{"coverSource", " custom "}}, [](auto &i) { return i.coverSource == "custom"; }},
        {"blank name", {{"name", "   "}, {"inviteCode", ""}}, [](auto &i) { return i.name.isEmpty() && !i.inviteCode; }},
        {"a number for a name", {{"name", 12}}, [](auto &i) { return i.name.isEmpty(); }},
        {"count text", {{"memberCount", " 128 "}, {"articleCount", "x"}}, [](auto &i) { return i.memberCount == 128 && i.articleCount == 0; }},
        {"updated with a zone", {{"updatedAt", "2026-03-21T01:05:07.5Z"}},
         [](auto &i) { return i.updatedAt == QDateTime(QDate(2026, 3, 21), QTime(1, 5, 7, 500), Qt::UTC); }},
        {"updated unreadable", {{"updatedAt", "soon"}}, [](auto &i) { return i.updatedAt == epoch(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.holds(CommunityListItem::fromJson(c.json)));
    }
}

TEST(CommunityRecordsTest, MembersReadTheirRoleStatusAndNicknameAndCopyWithKeepsWhatIsNotGiven) {
    struct Case {
        const char *name;
        Json json;
        const char *role, *status, *nickname;
    };
    // A missing or blank nickname is replaced by the user id, and by an empty text when there is
    // no id either. An unknown status such as banned reads as active, while " muted " is trimmed
    // and kept. A user that is not an object is ignored, so the rest of the record still loads.
    const QList<Case> cases = {
        {"admin", {{"role", "admin"}, {"userId", "u-1"}, {"user", {{"nickname", "白露"}}}}, "editor", "active", "白露"},
        {"no role", {{"userId", "u-1"}}, "member", "active", "u-1"},
        {"moderator", {{"role", "moderator"}, {"status", "banned"}}, "moderator", "active", ""},
        {"muted with spaces", {{"status", " muted "}, {"user", "not an object"}, {"userId", "u-2"}}, "member", "muted", "u-2"},
        {"pending", {{"status", "pending"}, {"user", {{"nickname", "  "}}}}, "member", "pending", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CommunityMemberItem member = CommunityMemberItem::fromJson(c.json);
        EXPECT_EQ(member.role, QLatin1String(c.role));
        EXPECT_EQ(member.status, QLatin1String(c.status));
        EXPECT_EQ(member.nickname, QString::fromUtf8(c.nickname));
    }

    const CommunityMemberItem member = CommunityMemberItem::fromJson(
        {{"id", "m"}, {"role", "editor"}, {"muteEndAt", "2026-03-28T09:00:00+08:00"}, {"joinedAt", nullptr}});
    EXPECT_EQ(member.joinedAt, epoch());
    ASSERT_TRUE(member.muteEndAt);
    // 09:00 at +08:00 is 01:00 UTC; comparing milliseconds leaves the offset out of it.
    EXPECT_EQ(member.muteEndAt->toMSecsSinceEpoch(), QDateTime(QDate(2026, 3, 28), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_TRUE(member.copyWith(true).isFollowed);
    EXPECT_EQ(member.copyWith(true).role, QStringLiteral("editor"));
    // A new role goes through a mapping as well: admin is stored as editor, just as when reading.
    EXPECT_EQ(member.copyWith(std::nullopt, QStringLiteral("admin")).role, QStringLiteral("editor"));
    EXPECT_EQ(member.copyWith(std::nullopt, QStringLiteral("member")).role, QStringLiteral("member"));
    // Asked for moderator, the copy still says editor, although fromJson keeps moderator as it is.
    // The two paths differ, so a change to one should not be assumed to cover the other.
    EXPECT_EQ(member.copyWith(std::nullopt, QStringLiteral("moderator")).role, QStringLiteral("editor"));
    // Once the two given fields are put back, the copy has to equal the original, which shows that
    // copyWith touched nothing else.
    CommunityMemberItem followed = member.copyWith(true, QStringLiteral("owner"));
    followed.isFollowed = false;
    followed.role = member.role;
    EXPECT_EQ(followed, member);
}

TEST(CommunityRecordsTest, TheTwoStrictReadsFailAsMalformedAnswersAndOnlyThen) {
    // Fractions are cut off and not rounded, so 12.9 gives 12. Null and a number out of range both
    // count as 0 and do not throw.
    const CommunityPublicOverview overview =
        CommunityPublicOverview::fromJson({{"communityCount", 18}, {"workCount", 12.9}, {"postCount", nullptr}, {"memberCount", 1e300}});
    EXPECT_EQ(overview, (CommunityPublicOverview{18, 12, 0, 0}));
    // Text is refused here even when it holds digits, unlike memberCount of an academy, which
    // accepts it.
    EXPECT_THROW(CommunityPublicOverview::fromJson({{"workCount", "12"}}), MalformedResponseError);
    EXPECT_THROW(CommunityPublicOverview::fromJson({{"postCount", Json::array()}}), MalformedResponseError);

    // The applicant's name is trimmed, an empty reason becomes no reason, and a request without a
    // status is pending.
    const CommunityJoinRequest request = CommunityJoinRequest::fromJson(
        {{"id", "r"}, {"applicantUserId", "u-1002"}, {"applicant", {{"displayName", " 沈砚 "}}}, {"reason", ""}});
    EXPECT_EQ(request.applicantDisplayName, QStringLiteral("沈砚"));
    EXPECT_EQ(request.status, QStringLiteral("pending"));
    EXPECT_EQ(request.reason, std::nullopt);
    EXPECT_EQ(request.createdAt, epoch());
    // A null applicant is simply an unnamed one; an applicant of another type, as in the next
    // check, makes the whole answer malformed.
    EXPECT_EQ(CommunityJoinRequest::fromJson({{"applicant", nullptr}}).applicantDisplayName, std::nullopt);
    EXPECT_THROW(CommunityJoinRequest::fromJson({{"applicant", "沈砚"}}), MalformedResponseError);
}

TEST(CommunityRecordsTest, RequestBodiesKeepTheirKeysInOrderWithNullsAndTrimmedTexts) {
    const CommunityVerificationDraft verification{QStringLiteral(" 青灯文化 "), QStringLiteral(" a@b.c "), QStringLiteral(" 每月共写 "),
                                                  QStringLiteral("   ")};
    // The serialised text is compared as a whole, so renaming, reordering or dropping a key fails.
    // The blank proof link is sent as null and not as an empty string.
    EXPECT_EQ(verification.toRequestJson().dump(),
              R"({"subjectName":"青灯文化","contact":"a@b.c","plan":"每月共写","proofUrl":null})");

    // Fields left unset show the draft's own defaults: novel_circle, the default cover and not
    // public.
    CommunityUpsertDraft draft;
    draft.category = QStringLiteral("literary");
    draft.name = QStringLiteral("  青灯书院 ");
    draft.description = QStringLiteral(" 夜读 ");
    draft.joinType = QStringLiteral("review");
    draft.coverUrl = QStringLiteral("https://cdn.example.org/c.png");
    // The two raw strings are joined by the compiler into one line. Missing links and ids appear
    // as null, so the server sees every key each time.
    EXPECT_EQ(draft.toRequestJson().dump(),
              R"({"kind":"novel_circle","category":"literary","name":"青灯书院","description":"夜读","avatarUrl":null,)"
              R"("coverId":null,"coverUrl":"https://cdn.example.org/c.png","coverSource":"default","joinType":"review","isPublic":false})");

    // Values that differ from the draft's defaults, such as the custom cover, open and public, so
    // that a field fromItem() forgot to copy would show.
    const CommunityListItem item = CommunityListItem::fromJson({{"id", "c-1"}, {"kind", "novel_circle"}, {"category", "fantasy"},
                                                                {"name", "墨池"}, {"description", "d"}, {"coverSource", "custom"},
                                                                {"coverId", "preset:color:tint4"}, {"joinType", "open"},
                                                                {"isPublic", true}, {"avatarUrl", "https://a"}});
    const CommunityUpsertDraft fromItem = CommunityUpsertDraft::fromItem(item);
    EXPECT_EQ(fromItem.id, QStringLiteral("c-1"));
    EXPECT_EQ(fromItem.coverId, QStringLiteral("preset:color:tint4"));
    EXPECT_EQ(fromItem.coverSource, QStringLiteral("custom"));
    EXPECT_TRUE(fromItem.isPublic);
    EXPECT_EQ(fromItem.joinType, QStringLiteral("open"));
    // The editor's update keeps the look and the id, and sends an invite-only private academy.
    const CommunityUpsertDraft edited = fromItem.copyWith(QStringLiteral("urban"), QStringLiteral("新名"), QStringLiteral("新介绍"));
    EXPECT_EQ(edited.id, QStringLiteral("c-1"));
    EXPECT_EQ(edited.avatarUrl, QStringLiteral("https://a"));
    EXPECT_EQ(edited.coverId, QStringLiteral("preset:color:tint4"));
    EXPECT_EQ(edited.category, QStringLiteral("urban"));
    EXPECT_EQ(edited.name, QStringLiteral("新名"));
    EXPECT_EQ(edited.joinType, QStringLiteral("invite"));
    EXPECT_FALSE(edited.isPublic);
}

TEST(CommunityRecordsTest, DateTimesKeepTheZoneTheyWereWrittenIn) {
    const QTime time(9, 5, 7, 123);
    const QDate day(2026, 3, 21);
    struct Case {
        const char *text;
        std::optional<QDateTime> expected;
    };
    // Up to six digits of fraction are read and cut to milliseconds, so .123456 gives 123 and .9
    // gives 900; seven digits are refused. An offset may be written without a colon: -0530 is
    // -19,800 seconds. Impossible days, hour 24, an offset of 25 hours and full-width digits yield
    // nothing rather than a shifted date. Without a zone the time is local.
    const QList<Case> cases = {
        {"2026-03-21T09:05:07.123Z", QDateTime(day, time, Qt::UTC)},
        {"2026-03-21 09:05:07.123Z", QDateTime(day, time, Qt::UTC)},
        {" 2026-03-21T09:05:07.1234567Z ", std::nullopt},
        {"2026-03-21T09:05:07.123456Z", QDateTime(day, time, Qt::UTC)},
        {"2026-03-21T09:05:07.9Z", QDateTime(day, QTime(9, 5, 7, 900), Qt::UTC)},
        {"2026-03-21T09:05Z", QDateTime(day, QTime(9, 5), Qt::UTC)},
        {"2026-03-21T09:05:07.123+08:00", QDateTime(day, time, Qt::OffsetFromUTC, 8 * 3600)},
        {"2026-03-21T09:05:07.123-0530", QDateTime(day, time, Qt::OffsetFromUTC, -(5 * 3600 + 30 * 60))},
        {"2026-03-21T09:05:07.123", QDateTime(day, time, Qt::LocalTime)},
        {"2026-02-30T09:05:07Z", std::nullopt},
        {"2026-03-21T24:00:00Z", std::nullopt},
        {"2026-03-21T09:05:07+25:00", std::nullopt},
        // A date alone is its local midnight (calls send deadlines so).
        {"2026-03-21", QDateTime(day, QTime(0, 0), Qt::LocalTime)},
        {"soon", std::nullopt},
        {"２０２６-03-21T09:05:07Z", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> read = socialjson::readDateTime(Json(c.text));
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        // Rows that expect a refusal end here, as there is no value to look into.
        if (!read) continue;
        EXPECT_EQ(read->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch());
        // Equal instants are not enough: 09:05 at +08:00 and 01:05 UTC would match, so the kind of
        // zone and its offset are compared separately.
        EXPECT_EQ(read->timeSpec(), c.expected->timeSpec());
        EXPECT_EQ(read->offsetFromUtc(), c.expected->offsetFromUtc());
    }
    // A plain number is not a date for this reader. Notices accept counts of milliseconds, so they
    // need handling beyond it.
    EXPECT_EQ(socialjson::readDateTime(Json(1700000000000LL)), std::nullopt);
}

TEST(CommunityRecordsTest, NormalisersKeepTheKnownWordsAndFallBack) {
    // Surrounding spaces are dropped but case is not forgiven, which is why OPEN below is unknown
    // and a private academy falls back to invite.
    EXPECT_EQ(normalizeCommunityJoinType(QStringLiteral(" review "), false), QStringLiteral("review"));
    EXPECT_EQ(normalizeCommunityJoinType(QStringLiteral("OPEN"), false), QStringLiteral("invite"));
    EXPECT_EQ(normalizeCommunityJoinType(QString(), true), QStringLiteral("open"));
    EXPECT_EQ(normalizeCommunityCategory(QStringLiteral(" healing ")), QStringLiteral("healing"));
    // A known word in the wrong case ends up as general, the same as a word that is not known at
    // all.
    EXPECT_EQ(normalizeCommunityCategory(QStringLiteral("Fantasy")), QStringLiteral("general"));
    EXPECT_EQ(normalizeCommunityCategory(QStringLiteral("xianxia")), QStringLiteral("general"));
}

TEST(CommunityRecordsTest, NoticesReadNumbersAsTextAndTimesFromCountsOrDates) {
    // The same instant as the ISO text in the table, 2026-03-21T01:05:07.123Z, so all readable
    // forms have one expected value.
    const qint64 count = 1774055107123;
    struct Case {
        const char *name;
        Json updated;
        qint64 expected;
    };
    // The decimal count loses its fraction and is not rounded up to 1774055107124. Unreadable text
    // and a list both end at the epoch, which is 0 here.
    const QList<Case> cases = {
        {"milliseconds", count, count},
        {"milliseconds as text", " 1774055107123 ", count},
        {"a decimal count", 1774055107123.9, count},
        {"ISO with a zone", "2026-03-21T01:05:07.123Z", count},
        {"soon", "soon", 0},
        {"a list", Json::array(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime updated = CommunityNoticeItem::fromJson({{"updated", c.updated}}).updatedAt;
        EXPECT_EQ(updated.toMSecsSinceEpoch(), c.expected);
    }
    // Notice texts accept numbers and write them out, so 12 becomes "12" and 0.1 stays "0.1"; a
    // boolean gives an empty text. An academy's name is stricter and drops a number.
    const CommunityNoticeItem notice =
        CommunityNoticeItem::fromJson({{"id", 12}, {"title", " 春季共写 "}, {"subtitle", 0.1}, {"body", true}});
    EXPECT_EQ(notice.id, QStringLiteral("12"));
    EXPECT_EQ(notice.title, QStringLiteral("春季共写"));
    EXPECT_EQ(notice.subtitle, QStringLiteral("0.1"));
    EXPECT_EQ(notice.body, QString());
    EXPECT_EQ(CommunityNoticeItem::fromJson({{"updated", count}}).updatedAt.timeSpec(), Qt::LocalTime);
}

TEST(CommunityRecordsTest, AutoJoinOnlyForASignedInNonMemberWithACodeOrAPublicOpenAcademy) {
    struct Case {
        bool signedIn;
        const char *code;
        bool member, isPublic;
        const char *joinType;
        bool expected;
    };
    // Being signed out or already a member rules joining out whatever else is given. In a private
    // academy the code decides, and one made of spaces counts as none. In a public one the join
    // type decides: open needs no code, and review is not bypassed by having one.
    const Case cases[] = {
        {true, "   ", false, false, "invite", false}, {true, "QDSY2345", false, false, "invite", true},
        {true, "", false, true, "open", true},      {true, "", false, false, "open", false},
        {true, "QDSY2345", false, true, "review", false}, {true, "QDSY2345", true, true, "open", false},
        {true, "QDSY2345", true, false, "invite", false}, {false, "QDSY2345", false, true, "open", false},
    };
    for (const Case &c : cases) {
        // The rows have no names, so the trace is put together from the two fields that tell them
        // apart best.
        SCOPED_TRACE(std::string(c.joinType) + " code '" + c.code + "'");
        EXPECT_EQ(shouldAutoJoinAcademy(c.signedIn, QLatin1String(c.code), c.member, c.isPublic, QLatin1String(c.joinType)),
                  c.expected);
    }
}

TEST(CommunityRecordsTest, EachMembershipChangeTellsEveryListenerInOrder) {
    CommunityMembershipRevision &revision = communityMembershipRevision();
    // Other tests in the process may have raised the shared counter; after the reset the first
    // change is number 1.
    revision.resetForTesting();
    QStringList heard;
    // The two objects are the contexts of the connections, which end when they are destroyed. They
    // are declared after heard, so they go first and no lambda is left holding a dead reference.
    QObject first;
    QObject second;
    QObject::connect(&revision, &CommunityMembershipRevision::changed, &first,
                     [&heard](qint64 value) { heard << QStringLiteral("first %1").arg(value); });
    QObject::connect(&revision, &CommunityMembershipRevision::changed, &second,
                     [&heard](qint64 value) { heard << QStringLiteral("second %1").arg(value); });
    notifyCommunityMembershipChanged();
    notifyCommunityMembershipChanged();
    // Listeners on the same thread are called directly, in the order they connected and within the
    // notifying call, so no event loop has to run before this check.
    EXPECT_EQ(heard, (QStringList{"first 1", "second 1", "first 2", "second 2"}));
    EXPECT_EQ(revision.value(), 2);
}

TEST(CommunityRecordsTest, CardsCarryTheIdentityTheirListsMatchOn) {
    // Only a few fields are set; the rest keep their defaults, which the card must pass on as 0
    // chapters and not collected.
    OnlineStoreWorkItem work;
    work.id = "w-1";
    work.title = "Lamp";
    work.viewCount = 12;
    work.isAuthorFollowed = true;
    EXPECT_EQ(workCardDataFromOnlineStoreItem(work).id, "w-1");
    // Once there is a store item id it takes the place of the work's own id on the card, so w-1
    // becomes s-9. A list that looks up cards by id has to use the same preference.
    work.storeItemId = "s-9";
    const WorkCardData card = workCardDataFromOnlineStoreItem(work);
    EXPECT_EQ(card.id, "s-9");
    EXPECT_EQ(card.viewCount, 12);
    EXPECT_EQ(card.chapterCount, 0);
    EXPECT_TRUE(card.isAuthorFollowed);
    EXPECT_FALSE(card.isCollected);

    CommunityListItem academy;
    academy.id = "c-1";
    academy.articleCount = 7;
    academy.coverSource = "custom";
    academy.coverId = "gradient-2";
    // The academy's articleCount arrives on the card as workCount, and the cover's source and id
    // are handed over unchanged.
    const AllianceCardData alliance = allianceCardDataFromCommunityItem(academy);
    EXPECT_EQ(alliance.id, "c-1");
    EXPECT_EQ(alliance.workCount, 7);
    EXPECT_EQ(alliance.coverSource, QStringLiteral("custom"));
    EXPECT_EQ(alliance.coverId, QStringLiteral("gradient-2"));
}

} // namespace
