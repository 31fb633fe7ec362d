/*
 * Checks how message records are read from the server's JSON and how a query is written back as
 * parameters. Small JSON texts or values go through the fromJson functions of MessageItem and
 * MessageConversation, and the fields are compared with what a tolerant reader should find: other
 * spellings of a key, numbers as text, missing or odd values. The last test also covers reward
 * points, copies and the parameters of MessageQuery. No server is involved and no state is shared
 * between the tests.
 */
#include "features/message/domain/message_conversation.h"
#include "features/message/domain/message_item.h"
#include "features/message/domain/message_query.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

Json parsed(const char *text) { return json::parse(QString::fromUtf8(text)); }

// Text fields skip a key whose value is null and go on to the next spelling. A flag is settled by
// the first key present: isread "yes" is no true value, and the true under isRead is not asked.
TEST(MessageRecordsTest, ItemsReadTheFirstPresentKeyAndTheTextFormOfEachValue) {
    struct Case {
        const char *name;
        const char *json;
        // A function for each case, because each one looks at other fields of the message.
        std::function<void(const MessageItem &)> check;
    };
    // The event depends on the module too: a comment or subcomment in "grouparticle" becomes
    // forumArticleCommented, while the same comment in "group" stays a plain one. Event names are
    // case-sensitive, and those not known fall back to message; a missing type falls back to
    // notification. For created, digits in a text are accepted but the real 1.5 reads as 0.
    const std::vector<Case> cases = {
        {"numbers as text", R"({"id":7,"type":"user","event":"message","isread":"TRUE"})",
         [](const MessageItem &m) {
             // The server may send ids as numbers; they are kept as text, here 7 as "7".
             EXPECT_EQ(m.id, QStringLiteral("7"));
             EXPECT_EQ(m.type, MessageType::private_);
             EXPECT_EQ(m.event, MessageEvent::message);
             EXPECT_TRUE(m.isRead);
         }},
        {"_id wins", R"({"_id":"a","id":"b"})", [](const MessageItem &m) { EXPECT_EQ(m.id, QStringLiteral("a")); }},
        {"null name falls through", R"({"fromname":null,"fromName":"Mo"})",
         [](const MessageItem &m) { EXPECT_EQ(m.fromName, QStringLiteral("Mo")); }},
        {"nickname last", R"({"nickname":"Lin"})", [](const MessageItem &m) { EXPECT_EQ(m.fromName, QStringLiteral("Lin")); }},
        {"camel keys", R"({"fromId":"u1","toId":"u2","referId":"r","isRead":true})",
         [](const MessageItem &m) {
             EXPECT_EQ(m.fromId, QStringLiteral("u1"));
             EXPECT_EQ(m.toId, QStringLiteral("u2"));
             EXPECT_EQ(m.refer, QStringLiteral("r"));
             EXPECT_TRUE(m.isRead);
         }},
        {"a flag of 2", R"({"isread":2})", [](const MessageItem &m) { EXPECT_TRUE(m.isRead); }},
        {"a flag of yes", R"({"isread":"yes","isRead":true})", [](const MessageItem &m) { EXPECT_FALSE(m.isRead); }},
        {"a flag that is a list", R"({"isread":[1]})", [](const MessageItem &m) { EXPECT_FALSE(m.isRead); }},
        {"a flag of 0.0", R"({"isread":0.0})", [](const MessageItem &m) { EXPECT_FALSE(m.isRead); }},
        {"System is a notification", R"({"type":"System"})",
         [](const MessageItem &m) { EXPECT_EQ(m.type, MessageType::notification); }},
        {"no type", R"({})", [](const MessageItem &m) { EXPECT_EQ(m.type, MessageType::notification); }},
        {"private", R"({"type":"private"})", [](const MessageItem &m) { EXPECT_EQ(m.type, MessageType::private_); }},
        {"trend", R"({"type":"trend"})", [](const MessageItem &m) { EXPECT_EQ(m.type, MessageType::trend); }},
        {"forum comment", R"({"event":"comment","module":"grouparticle"})",
         [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::forumArticleCommented); }},
        {"forum reply", R"({"event":"subcomment","module":"grouparticle"})",
         [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::forumArticleCommented); }},
        {"work comment", R"({"event":"comment","module":"group"})",
         [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::comment); }},
        {"unknown social event", R"({"event":"social.community.exploded"})",
         [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::message); }},
        {"viewcount", R"({"event":"viewcount"})", [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::message); }},
        {"publish", R"({"event":"publish"})",
         [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::socialSubmissionApproved); }},
        {"case matters", R"({"event":"Favor"})", [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::message); }},
        {"wallet credit", R"({"event":"wallet.credit_granted"})",
         [](const MessageItem &m) { EXPECT_EQ(m.event, MessageEvent::walletCreditGranted); }},
        {"digits for created", R"({"created":"1700000000123"})",
         [](const MessageItem &m) { EXPECT_EQ(m.created, 1700000000123); }},
        {"a real for created", R"({"created":1.5})", [](const MessageItem &m) { EXPECT_EQ(m.created, 0); }},
        {"booleans as text", R"({"message":true,"refer":12})",
         [](const MessageItem &m) {
             EXPECT_EQ(m.message, QStringLiteral("true"));
             EXPECT_EQ(m.refer, QStringLiteral("12"));
         }},
    };
    for (const Case &c : cases) {
        // Adds the case's name to a failure inside the check function, which does not know the
        // name itself.
        SCOPED_TRACE(c.name);
        c.check(MessageItem::fromJson(parsed(c.json)));
    }
    // Nothing to read is an empty notification, never a failure.
    EXPECT_EQ(MessageItem::fromJson(Json::array()), MessageItem{});
}

// A payload counts only if something in it can be used. Anything else reads as no payload at all,
// so a bad one does not cost the rest of the message.
TEST(MessageRecordsTest, PayloadsAreObjectsOrTextHoldingOneWithSomeContent) {
    struct Case {
        const char *name;
        Json item;
        std::optional<MessagePayload> payload;
    };
    // Parameter values are kept as text, so the number 3 becomes "3". A null value keeps its key,
    // with an empty text.
    MessagePayload params;
    params.params = {{QStringLiteral("count"), QStringLiteral("3")}, {QStringLiteral("none"), QString()}};
    MessagePayload subject;
    subject.subject = MessageParty{QStringLiteral("w-1"), QStringLiteral("Fog Harbour"), QStringLiteral("work")};
    // The brackets are balanced, so the text is well-formed and only its depth of 100,000 is
    // unusual. A reader that called itself for each level could exhaust the stack on it.
    QString deep = QString(100'000, QLatin1Char('[')) + QString(100'000, QLatin1Char(']'));
    // In these initialisers, braces around pairs that begin with a string make a JSON object;
    // lists are therefore spelled Json::array or given as text. In the payloadJson case both keys
    // are present, and the "{}" under payload would give nothing if it were read first.
    const std::vector<Case> cases = {
        {"text with params", {{"payload", R"({"params":{"count":3,"none":null}})"}}, params},
        {"object used as is", {{"payload", {{"subject", {{"id", " w-1 "}, {"name", "Fog Harbour"}, {"type", "work"}}}}}}, subject},
        {"payloadJson first", {{"payloadJson", R"({"params":{"count":3,"none":null}})"}, {"payload", "{}"}}, params},
        {"empty object", {{"payload", "{}"}}, std::nullopt},
        {"blank text", {{"payload", "   "}}, std::nullopt},
        {"not JSON", {{"payload", "{oops"}}, std::nullopt},
        {"a list", {{"payload", "[1,2]"}}, std::nullopt},
        {"a blank actor", {{"payload", {{"actor", {{"id", " "}, {"name", ""}}}}}}, std::nullopt},
        {"an actor that is text", {{"payload", {{"actor", "me"}}}}, std::nullopt},
        {"params that are a list", {{"payload", {{"params", Json::array({1})}}}}, std::nullopt},
        {"nested far too deep", {{"payload", json::toStd(deep)}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole optional is compared: a payload without content must be nullopt, not an empty
        // MessagePayload.
        EXPECT_EQ(MessageItem::fromJson(c.item).payload, c.payload);
    }
}

TEST(MessageRecordsTest, RewardPointsCopiesAndConversations) {
    // The points travel as text in refer, a field that holds a route in other messages. Only a
    // whole number above zero counts: " 20 " gives 20, while "0", "-3", "2.5" and a path give
    // nothing.
    const auto points = [](const char *refer) {
        MessageItem item;
        item.refer = QString::fromUtf8(refer);
        return item.rewardPoints();
    };
    EXPECT_EQ(points(" 20 "), 20);
    EXPECT_EQ(points("0"), std::nullopt);
    EXPECT_EQ(points("-3"), std::nullopt);
    EXPECT_EQ(points("/messages/private/u-1"), std::nullopt);
    EXPECT_EQ(points("2.5"), std::nullopt);

    MessageItem unread = MessageItem::fromJson(parsed(R"({"_id":"m1","message":"hi","isread":0})"));
    const MessageItem read = unread.copyWith(true);
    EXPECT_TRUE(read.isRead);
    // Set only after the copy was taken. If the two are equal now, the copy differed from its
    // source in the flag and in nothing else.
    unread.isRead = true;
    EXPECT_EQ(read, unread);

    // The keys mix both spellings, peerId beside peername, and the text arrives as "message" but
    // ends up in lastMessage.
    const MessageConversation conversation = MessageConversation::fromJson(parsed(
        R"({"id":"c1","peerId":"u-2","peername":"Mo","peerAvatarUrl":"https://x/a.png","message":"hey",)"
        R"("created":1.5,"lastFromId":" u-1 ","unread":"4"})"));
    EXPECT_EQ(conversation.peerId, QStringLiteral("u-2"));
    EXPECT_EQ(conversation.peerName, QStringLiteral("Mo"));
    EXPECT_EQ(conversation.peerAvatarUrl, QStringLiteral("https://x/a.png"));
    EXPECT_EQ(conversation.lastMessage, QStringLiteral("hey"));
    // A conversation cuts 1.5 down to 1, whereas a message reads the same value as 0.
    EXPECT_EQ(conversation.created, 1);
    EXPECT_EQ(conversation.unread, 4);
    // Blanks are ignored on both sides: " u-1 " in the record matches "u-1 " in the argument.
    EXPECT_TRUE(conversation.isLastFromSelf(QStringLiteral("u-1 ")));
    EXPECT_FALSE(conversation.isLastFromSelf(QStringLiteral("u-2")));
    EXPECT_EQ(MessageConversation::fromJson(parsed(R"({"created":"17"})")).created, 17);

    MessageQuery query;
    query.start = 40;
    query.limit = 20;
    query.type = MessageType::private_;
    const SocialQuery plain = query.toQueryParameters();
    // Guards the at() calls below. Without a toId there are only start, limit and type.
    ASSERT_EQ(plain.size(), 3);
    EXPECT_EQ(plain.at(0).first, QStringLiteral("start"));
    EXPECT_EQ(plain.at(0).second.toString(), QStringLiteral("40"));
    // The server's word for private_ is "user".
    EXPECT_EQ(plain.at(2).second.toString(), QStringLiteral("user"));
    query.toId = QStringLiteral("u-2");
    // The recipient's key goes after the others and appears only once toId is set.
    EXPECT_EQ(query.toQueryParameters().constLast().first, QStringLiteral("toid"));
}

} // namespace
