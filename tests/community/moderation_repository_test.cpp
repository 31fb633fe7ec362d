/*
 * Tests the moderation repository through the requests it sends and the pages or errors it
 * returns. Most tests script a reply for the fake back end, then look at the recorded request or
 * the parsed result; the last one uses the fake's own seeded queue and its rules on who may see
 * it. run() gives the result of a call expected to succeed, and failureOf() gives the error as a
 * text led by its code, which is why many checks compare a prefix. A user must be signed in before
 * a call can reach the back end.
 */
#include "community_fixture.h"

#include "features/community/data/inkvale_moderation_repository.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;
using Reply = FakeBackEnd::Reply;
using Query = QList<std::pair<QString, QString>>;

namespace {

class ModerationRepositoryTest : public CommunityFixture {
protected:
    // Initialised while the test object is being built, before SetUp() runs, so the base fixture's
    // client has to exist by then.
    std::shared_ptr<InkvaleModerationRepository> moderation = std::make_shared<InkvaleModerationRepository>(client);

    // Scripts one reply to the list request, whatever its query. A test calls it again before each
    // listing whose answer it wants to set.
    void answerList(const Json &body) {
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/moderation"), {Reply::json(200, body)});
    }
};

TEST_F(ModerationRepositoryTest, ListsAndActsWithTheirQueriesBodiesAndEncodedIds) {
    signIn();
    answerList(Json{{"items", Json::array()}});
    run(moderation->listItems(QStringLiteral("c-qingdeng")));
    answerList(Json{{"items", Json::array()}});
    run(moderation->listItems(QString()));
    // The path is scripted in its encoded form. A plain slash in "a/b" would split the id into two
    // segments and address something else.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/moderation/a%2Fb/action"), {Reply::json(200, Json::object())});
    run(moderation->performAction(QStringLiteral("ignore"), QStringLiteral("a/b")));
    const QList<FakeRequest> sent = backEnd.requests();
    ASSERT_EQ(sent.size(), 3);
    // Compared as an ordered list, so the position of the academy between the paging and the
    // status is fixed too.
    EXPECT_EQ(sent[0].queryItems, (Query{{"take", "50"}, {"skip", "0"}, {"communityId", "c-qingdeng"}, {"queueStatus", "open"}}));
    // No academy: every academy's queue, with the rest of the query unchanged.
    EXPECT_EQ(sent[1].queryItems, (Query{{"take", "50"}, {"skip", "0"}, {"queueStatus", "open"}}));
    EXPECT_EQ(sent[2].method, QStringLiteral("POST"));
    EXPECT_EQ(sent[2].apiPath, QStringLiteral("/social/moderation/a%2Fb/action"));
    EXPECT_EQ(sent[2].body, QByteArray(R"({"action":"ignore"})"));
    for (const FakeRequest &request : sent) EXPECT_TRUE(request.bearer());
}

TEST_F(ModerationRepositoryTest, RefusesBeforeSendingWhenSignedOutOrTheIdIsNoSegment) {
    // No one is signed in yet, and the ids here are well formed, so the missing login alone causes
    // both failures.
    EXPECT_EQ(failureOf(moderation->listItems(QStringLiteral("c-1"))), "auth_required: 该操作需要先登录。");
    EXPECT_EQ(failureOf(moderation->performAction(QStringLiteral("approve"), QStringLiteral("m-1"))),
              "auth_required: 该操作需要先登录。");
    signIn();
    // Empty and blank ids name nothing, and "." and ".." have a special meaning in a URL path: the
    // current and the parent segment. None of them can be sent as an id.
    for (const char *id : {"", "  ", ".", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(failureOf(moderation->performAction(QStringLiteral("approve"), QLatin1String(id))).substr(0, 21),
                  "path_segment_invalid:");
    }
    // Covers the whole test: neither the signed-out calls nor the bad ids led to a request.
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(ModerationRepositoryTest, ReadsItemsStrictlyAndFailsTheWholeListOnAWrongType) {
    signIn();
    // The first entry has its fields filled, with odd spacing and case; the second has nulls and
    // gaps, to show the defaults.
    answerList(Json{{"items", Json::array({Json{{"id", " m-1 "},
                                                 {"target", {{"kind", "comment"}, {"label", " 标题 "}, {"id", "t-1"}, {"communityId", "c-1"}}},
                                                 {"riskLevel", "HIGH"},
                                                 {"reasonCodes", Json::array({"spam", "link"})},
                                                 {"source", "auto"},
                                                 {"queueStatus", "open"},
                                                 {"createdAt", "2026-03-14T23:30:00Z"}},
                                            Json{{"id", "m-2"}, {"target", nullptr}, {"riskLevel", nullptr}}})}});
    SocialPagedResponse<ModerationItem> page = run(moderation->listItems(QStringLiteral("c-1")));
    ASSERT_EQ(page.items.size(), 2);
    // Texts as sent; no total counts the items; the page is always the first of 50.
    EXPECT_EQ(page.items[0].id, QStringLiteral(" m-1 "));
    EXPECT_EQ(page.items[0].label, QStringLiteral(" 标题 "));
    EXPECT_EQ(page.items[0].riskLevel, QStringLiteral("HIGH"));
    EXPECT_EQ(page.items[0].reasonCodes, (QStringList{"spam", "link"}));
    EXPECT_EQ(page.items[0].createdAt, QDateTime(QDate(2026, 3, 14), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(page.items[1].kind, QString());
    EXPECT_EQ(page.items[1].label, QString());
    // A null risk level becomes "none", while a null target leaves its texts empty and a missing
    // creation time becomes the epoch.
    EXPECT_EQ(page.items[1].riskLevel, QStringLiteral("none"));
    EXPECT_TRUE(page.items[1].reasonCodes.isEmpty());
    EXPECT_EQ(page.items[1].createdAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(page.total, 2);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.pageSize, 50);

    // An answer without "items" is an empty page, not an error. A value of the wrong type is one,
    // as the last row below shows.
    answerList(Json::object());
    page = run(moderation->listItems(QStringLiteral("c-1")));
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.total, 0);
    answerList(Json{{"items", Json::array()}, {"total", 7}});
    // A total that is sent wins over the count, even with no items in the page: 7, not 0.
    EXPECT_EQ(run(moderation->listItems(QStringLiteral("c-1"))).total, 7);

    // Placed before a bad entry in two of the rows, to show that a readable item does not save the
    // list: the whole call fails.
    const Json good{{"id", "m-1"}};
    struct Row {
        const char *name;
        Json items;
    };
    const QList<Row> rows{
        {"numeric id", Json::array({good, Json{{"id", 42}}})},
        {"target a text", Json::array({Json{{"id", "m-3"}, {"target", "x"}}})},
        {"reason codes a text", Json::array({Json{{"id", "m-4"}, {"reasonCodes", "a"}}})},
        {"a reason code a number", Json::array({Json{{"id", "m-5"}, {"reasonCodes", Json::array({"a", 1})}}})},
        {"label an object", Json::array({Json{{"id", "m-6"}, {"target", {{"label", Json::object()}}}}})},
        {"an entry not an object", Json::array({good, "m-7"})},
        {"items an object", Json::object()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        answerList(Json{{"items", row.items}});
        EXPECT_EQ(failureOf(moderation->listItems(QStringLiteral("c-1"))).substr(0, 11), "type_error:");
    }
}

TEST_F(ModerationRepositoryTest, HostileAnswersFailAsErrors) {
    signIn();
    QByteArray deep = "{\"items\":";
    // Properly closed brackets, 100000 deep. The check asks for a failure of any kind instead of a
    // certain code, since "no failure" is what failureOf() gives on success.
    deep += QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/moderation"), {Reply::text(200, deep, "application/json")});
    EXPECT_NE(failureOf(moderation->listItems(QStringLiteral("c-1"))), "no failure");
    // Well-formed JSON of a little over 20 MiB, so it is the size and not the syntax that is
    // refused, with a code of its own.
    const QByteArray huge = "{\"items\":[{\"id\":\"" + QByteArray(20 * 1024 * 1024, 'x') + "\"}]}";
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/social/moderation"), {Reply::text(200, huge, "application/json")});
    EXPECT_EQ(failureOf(moderation->listItems(QStringLiteral("c-1"))).substr(0, 18), "response_too_large");
}

TEST_F(ModerationRepositoryTest, TheStandInListsOpenItemsOnlyToModeratorsAndStaff) {
    seedCommunity();
    // 沈砚 is no member of 青灯书院.
    signIn("u-1002");
    EXPECT_EQ(failureOf(moderation->listItems(QStringLiteral("c-qingdeng"))).substr(0, 10), "forbidden:");
    EXPECT_EQ(failureOf(moderation->performAction(QStringLiteral("approve"), QStringLiteral("mod-1"))).substr(0, 10), "forbidden:");
    // This account may moderate c-qingdeng but not the whole platform, so the same call fails
    // without an academy and succeeds with one.
    signIn("u-1001");
    // Every academy's queue is the platform's.
    EXPECT_EQ(failureOf(moderation->listItems(QString())).substr(0, 10), "forbidden:");
    SocialPagedResponse<ModerationItem> page = run(moderation->listItems(QStringLiteral("c-qingdeng")));
    ASSERT_EQ(page.items.size(), 5);
    EXPECT_EQ(page.items[3].riskLevel, QStringLiteral("CRITICAL"));
    // An unknown action and, next, an unknown item are refused. Neither changes the queue, as the
    // count further down confirms.
    EXPECT_EQ(failureOf(moderation->performAction(QStringLiteral("mute"), QStringLiteral("mod-1"))).substr(0, 14), "invalid_action");
    EXPECT_EQ(failureOf(moderation->performAction(QStringLiteral("approve"), QStringLiteral("mod-404"))).substr(0, 9), "moderatio");
    run(moderation->performAction(QStringLiteral("approve"), QStringLiteral("mod-1")));
    run(moderation->performAction(QStringLiteral("ignore"), QStringLiteral("mod-2")));
    // Approving and ignoring both take an item out of the open queue: 5 less 2 leaves 3, in the
    // items and in the total.
    page = run(moderation->listItems(QStringLiteral("c-qingdeng")));
    EXPECT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.total, 3);
    signIn("u-1003");
    // This account may list all academies at once. It also gets 3, so the items still open in the
    // seed all belong to c-qingdeng.
    EXPECT_EQ(run(moderation->listItems(QString())).items.size(), 3);
}

} // namespace
