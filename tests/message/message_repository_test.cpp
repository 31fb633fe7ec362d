/*
 * Runs the message repository against a fake back end and checks both directions: the requests it
 * sends and what it makes of the answers. The back end logs requests, can be scripted to answer
 * with errors, and otherwise answers from its own message store. In these tests run() gives a
 * call's result, and failure() gives the exception it ended with. Log and scripts outlive a single
 * call, so tests clear them before they count requests. The repository also remembers whether the
 * server lists conversations, which decides if a conversation can be marked read.
 */
#include "message_test_support.h"

#include "features/message/domain/private_message_route_resolver.h"
#include "features/social_core/domain/social_api_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Starts each test signed in and with an empty log. The log is cleared last, so that requests made
// while signing in are not counted as the test's own.
class MessageRepositoryTest : public MessageFixture {
protected:
    void SetUp() override {
        MessageFixture::SetUp();
        signInWriter();
        backEnd.clearLog();
    }
    // A query is a list of pairs and not a map, so comparing two of them also compares the order
    // of their keys.
    static Query q(std::initializer_list<std::pair<const char *, const char *>> items) {
        Query query;
        for (const auto &[key, value] : items) query.append({QLatin1String(key), QString::fromUtf8(value)});
        return query;
    }
};

TEST_F(MessageRepositoryTest, EachCallSendsItsKeysInOrder) {
    struct Case {
        const char *name;
        // Held as a function so that the request is made in the loop, after the log was cleared,
        // and not while the table is built.
        std::function<QCoro::Task<>()> call;
        QList<Query> queries;
        // Only the conversations case overrides this; the other calls all go to the same path.
        QString path = QStringLiteral("/message");
    };
    MessageQuery trend;
    trend.start = 20;
    trend.limit = 20;
    trend.type = MessageType::trend;
    // The type travels under the server's own words: private_ as "user", notification as "system".
    // The two list calls and the conversation call take no uid argument and still send one, which
    // is the session's; the others send the uid they are given.
    const std::vector<Case> cases = {
        {"list", [&] { return discardResult(repository->fetchMessages(trend)); },
         {q({{"start", "20"}, {"limit", "20"}, {"type", "trend"}, {"uid", "u-1001"}})}},
        {"conversation", [&] { return discardResult(repository->fetchPrivateConversation(QStringLiteral("u-1002"))); },
         {q({{"start", "0"}, {"limit", "50"}, {"type", "user"}, {"toid", "u-1002"}, {"uid", "u-1001"}})}},
        {"total unread", [&] { return discardResult(repository->fetchUnreadCount(QStringLiteral("u-1001"))); },
         {q({{"uid", "u-1001"}, {"unread", "1"}})}},
        {"unread by type", [&] { return discardResult(repository->fetchUnreadCountByType(MessageType::private_, QStringLiteral("u-1001"))); },
         {q({{"uid", "u-1001"}, {"unread", "1"}, {"type", "user"}, {"limit", "1"}})}},
        {"mark read", [&] { return discardResult(repository->markAsRead(QStringLiteral("m-8"), QStringLiteral("u-1001"))); },
         {q({{"id", "m-8"}, {"read", "1"}, {"uid", "u-1001"}})}},
        // A blank uid is dropped by the client, and the session's id is not added either.
        {"mark read without uid", [&] { return discardResult(repository->markAsRead(QStringLiteral("m-8"), QStringLiteral(" "))); },
         {q({{"id", "m-8"}, {"read", "1"}})}},
        {"mark all", [&] { return discardResult(repository->markAllRead(MessageType::notification, QStringLiteral("u-1001"))); },
         {q({{"type", "system"}, {"allread", "1"}, {"uid", "u-1001"}})}},
        {"conversations", [&] { return discardResult(repository->fetchPrivateConversations()); },
         {q({{"start", "0"}, {"limit", "30"}, {"uid", "u-1001"}})}, QStringLiteral("/message/conversations")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.clearLog();
        run(c.call());
        EXPECT_EQ(messageQueries(c.path), c.queries);
    }

    // Marking a conversation read first asks whether the server lists conversations at all.
    repository = makeMessageRepository(sessionIdentity());
    // The repository was replaced just above because the old one had already fetched the
    // conversations in the last case. The new one knows nothing about them yet and has to ask.
    backEnd.clearLog();
    EXPECT_TRUE(run(repository->markConversationRead(QStringLiteral("u-1002"), QStringLiteral("u-1001"))));
    // The question is an ordinary list request for a single entry, enough to see whether the path
    // exists.
    EXPECT_EQ(messageQueries(QStringLiteral("/message/conversations")), QList<Query>({q({{"start", "0"}, {"limit", "1"}, {"uid", "u-1001"}})}));
    // In the mark itself toid is the peer whose messages become read, and uid is the reader.
    EXPECT_EQ(messageQueries(), QList<Query>({q({{"type", "user"}, {"allread", "1"}, {"toid", "u-1002"}, {"uid", "u-1001"}})}));
}

TEST_F(MessageRepositoryTest, TheUidOfTheTwoPageCallsComesFromTheSessionIdentityTrimmed) {
    // Returns what both list calls sent, the messages query first and the conversations query
    // second. The identity is the only thing that differs between the repositories passed in.
    const auto listQuery = [this](const std::shared_ptr<InkvaleMessageRepository> &messages) {
        backEnd.clearLog();
        run(messages->fetchMessages(MessageQuery{}));
        run(messages->fetchPrivateConversations());
        QList<Query> sent = messageQueries();
        sent << messageQueries(QStringLiteral("/message/conversations"));
        return sent;
    };
    const QList<Query> padded = listQuery(makeMessageRepository([] { return std::optional<QString>(QStringLiteral(" u-1001 ")); }));
    EXPECT_EQ(padded, QList<Query>({q({{"start", "0"}, {"limit", "20"}, {"type", "system"}, {"uid", "u-1001"}}),
                                    q({{"start", "0"}, {"limit", "30"}, {"uid", "u-1001"}})}));
    // A guest's anonymous id goes along too; the server then decides.
    const QList<Query> guest = listQuery(makeMessageRepository([] { return std::optional<QString>(QStringLiteral("anon-7")); }));
    EXPECT_EQ(guest.first().constLast(), (std::pair<QString, QString>(QStringLiteral("uid"), QStringLiteral("anon-7"))));
    const QList<Query> nobody = listQuery(makeMessageRepository([] { return std::optional<QString>(); }));
    // Without an identity the uid key is left out altogether, not sent empty.
    EXPECT_EQ(nobody, QList<Query>({q({{"start", "0"}, {"limit", "20"}, {"type", "system"}}), q({{"start", "0"}, {"limit", "30"}})}));
    const QList<Query> blank = listQuery(makeMessageRepository([] { return std::optional<QString>(QStringLiteral("  ")); }));
    // A blank identity is treated exactly like none.
    EXPECT_EQ(blank, nobody);
}

// An answer of unexpected shape still gives a page: what can be read is kept, and the rest is
// skipped or counts as missing.
TEST_F(MessageRepositoryTest, PagesReadTheServersListTolerantly) {
    backEnd.messages().seedDemo(1'700'000'000'000);
    MessageQuery system;
    system.type = MessageType::notification;
    const MessagePage page = run(repository->fetchMessages(system));
    EXPECT_FALSE(page.failed);
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items.at(0).event, MessageEvent::walletCreditGranted);
    EXPECT_EQ(page.items.at(0).rewardPoints(), 50);
    // Both optionals must hold a value before the next line reads through them.
    ASSERT_TRUE(page.items.at(1).payload && page.items.at(1).payload->subject);
    EXPECT_EQ(page.items.at(1).payload->subject->name, QStringLiteral("《雾港》"));
    EXPECT_FALSE(page.hasMore);

    struct Case {
        const char *name;
        Json answer;
        qint64 start;
        int items;
        bool hasMore;
    };
    // More is to come while start plus the entries read is below total. With a total of 5, one
    // entry at start 0 gives 1 < 5, so there is more; one entry at start 4 gives 5, so there is
    // not. If data is no list, 0 entries are still below 5. Json::array is spelled out because
    // nested braces around such pairs would be read as an object.
    const std::vector<Case> cases = {
        {"more to come", {{"data", Json::array({{{"id", 7}, {"type", "user"}}})}, {"total", 5}}, 0, 1, true},
        {"the last page", {{"data", Json::array({{{"id", 7}}})}, {"total", 5}}, 4, 1, false},
        {"total truncated", {{"data", Json::array({{{"id", 7}}})}, {"total", 2.9}}, 0, 1, true},
        {"data not a list", {{"data", {{"id", 7}}}, {"total", 5}}, 0, 0, true},
        {"entries not objects skipped", {{"data", Json::array({1, "x", {{"id", 7}}, nullptr})}}, 0, 1, false},
        // A total of another type counts as missing: the number of entries.
        {"total as text", {{"data", Json::array({{{"id", 7}}, {{"id", 8}}})}, {"total", "9"}}, 0, 2, false},
        {"no data", Json::object(), 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/message"), {Reply::json(200, c.answer)});
        MessageQuery query;
        // Part of what is tested: the same single entry is followed by more at start 0 and is the
        // last one at start 4.
        query.start = c.start;
        const MessagePage answered = run(repository->fetchMessages(query));
        EXPECT_EQ(answered.items.size(), c.items);
        EXPECT_EQ(answered.hasMore, c.hasMore);
    }
}

// Listing gives an empty page marked as failed, the total unread count gives 0, and marking gives
// false or 0. Only the unread count by type passes the exception on.
TEST_F(MessageRepositoryTest, EachCallHasItsOwnFailurePolicy) {
    struct Failure {
        const char *name;
        QList<Reply> replies;
        // The exact number of requests expected, or 0 where only a lower bound can be checked.
        int tries;
    };
    const Reply serverError = Reply::json(500, {{"error", "boom"}});
    // A server error is tried once and then twice more, hence three replies. A 404 and a body that
    // is not JSON are final at once. Twelve resets are enough for three tries even if some of them
    // are repeated below the client.
    const std::vector<Failure> failures = {
        {"500 after two retries", {serverError, serverError, serverError}, 3},
        // Qt itself sends a read again once when its connection was dropped: more tries than three.
        {"connection reset", QList<Reply>(12, Reply::reset()), 0},
        {"404", {Reply::json(404, {{"error", "not_found"}})}, 1},
        {"not JSON", {Reply::text(200, "<html>")}, 1},
    };
    const QString get = QStringLiteral("GET");
    const QString path = QStringLiteral("/message");
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        // Has to run before each call. It drops replies the previous call did not use, empties the
        // log so that tries are counted for one call, and queues the failure anew.
        const auto fail = [&] {
            backEnd.clearScripts();
            backEnd.clearLog();
            backEnd.script(get, path, f.replies);
        };
        fail();
        const MessagePage page = run(repository->fetchMessages(MessageQuery{}));
        EXPECT_TRUE(page.items.isEmpty());
        EXPECT_FALSE(page.hasMore);
        // Empty because it failed, which the list says, not "nothing yet".
        EXPECT_TRUE(page.failed);
        if (f.tries > 0) {
            EXPECT_EQ(backEnd.requests(get, path).size(), f.tries);
        } else {
            EXPECT_GE(backEnd.requests(get, path).size(), 3);
        }

        fail();
        // The caller cannot tell this 0 from a real one, unlike the page above with its failed
        // flag.
        EXPECT_EQ(run(repository->fetchUnreadCount(QStringLiteral("u-1001"))), 0);

        fail();
        EXPECT_TRUE(failure(repository->fetchUnreadCountByType(MessageType::trend, QStringLiteral("u-1001"))));

        fail();
        {
            // The inner block keeps the capture to this one call, so that lines from the others
            // are not counted.
            ConsoleCapture console;
            EXPECT_FALSE(run(repository->markAsRead(QStringLiteral("m-3"), QStringLiteral("u-1001"))));
            ASSERT_EQ(console.lines().size(), 1);
            // Only the beginning is compared, since the text after the colon depends on the
            // failure.
            EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("[message] markAsRead failed messageId=m-3: ")))
                << console.lines().first().toStdString();
        }

        fail();
        EXPECT_EQ(run(repository->markAllRead(MessageType::trend, QStringLiteral("u-1001"))), 0);
    }
    // From here on the back end has to answer from its own store, not from replies left over.
    backEnd.clearScripts();

    // A uid that is not the token's user (a former account's) is refused by the server.
    backEnd.messages().add(serverMessage("m-3", "system", "", "u-1001", 10, "notice"));
    EXPECT_FALSE(run(repository->markAsRead(QStringLiteral("m-3"), QStringLiteral("u-1002"))));
    // Read back from the server's store: the refused call must have changed nothing there.
    EXPECT_EQ(json::readInt(*backEnd.messages().byId(QStringLiteral("m-3")), "isread"), 0);
    EXPECT_TRUE(run(repository->markAsRead(QStringLiteral("m-3"), QStringLiteral("u-1001"))));
    EXPECT_EQ(json::readInt(*backEnd.messages().byId(QStringLiteral("m-3")), "isread"), 1);

    // The conversation mark writes its own line.
    backEnd.script(get, path, {Reply::json(403, {{"error", "forbidden"}})});
    ConsoleCapture console;
    // Only the mark is scripted to fail. This repository has not listed conversations yet, so it
    // first asks for them on the other path, and that request is not scripted.
    EXPECT_FALSE(run(repository->markConversationRead(QStringLiteral("u-1002"), QStringLiteral("u-1001"))));
    ASSERT_FALSE(console.lines().isEmpty());
    EXPECT_TRUE(console.lines().constLast().startsWith(QStringLiteral("[message] markConversationRead failed peerId=u-1002: ")));
}

// What the repository knows has three states: nullopt before any clear answer, true after a list
// that worked, false after a status that says the path is not there.
TEST_F(MessageRepositoryTest, ConversationReadsFollowWhatTheConversationListSaid) {
    const QString get = QStringLiteral("GET");
    const QString conversations = QStringLiteral("/message/conversations");
    // Counts GET requests to the message path itself. In this test only a conversation mark makes
    // them, as the lists use the other path.
    const auto marks = [&] { return backEnd.requests(get, QStringLiteral("/message")).size(); };
    EXPECT_EQ(repository->conversationReadSupported(), std::nullopt);

    // A failure of the network tells nothing: the next mark probes again.
    backEnd.script(get, conversations, QList<Reply>(12, Reply::reset()));
    EXPECT_FALSE(run(repository->markConversationRead(QStringLiteral("u-1002"), QStringLiteral("u-1001"))));
    EXPECT_EQ(repository->conversationReadSupported(), std::nullopt);
    // Without an answer to its question the repository does not send the mark at all.
    EXPECT_EQ(marks(), 0);
    backEnd.clearScripts();

    // These three statuses are taken to mean that the server has no conversation list. That
    // differs from the dropped connection above, which left the state open.
    for (const int status : {404, 405, 501}) {
        SCOPED_TRACE(status);
        backEnd.clearLog();
        // Each round begins with a list that works, so that every status is seen turning true into
        // false and does not merely find the false of the round before.
        backEnd.messages().conversationsSupported = true;
        run(repository->fetchPrivateConversations());
        EXPECT_EQ(repository->conversationReadSupported(), true);
        // A 501 is a server error the client reads again twice before it gives up.
        backEnd.script(get, conversations, QList<Reply>(3, Reply::json(status, {{"error", "unsupported"}})));
        EXPECT_TRUE(run(repository->fetchPrivateConversations()).items.isEmpty());
        EXPECT_EQ(repository->conversationReadSupported(), false);
        // Replies can be left over: a 404 is not tried again and uses one of the three. They would
        // otherwise answer the list that opens the next round.
        backEnd.clearScripts();
        // Unsupported: false at once, without a request.
        backEnd.clearLog();
        EXPECT_FALSE(run(repository->markConversationRead(QStringLiteral("u-1002"), QStringLiteral("u-1001"))));
        EXPECT_TRUE(backEnd.requests().isEmpty());
    }
    // A later list that succeeds turns them on again.
    run(repository->fetchPrivateConversations());
    // The mark works again because the list just before it succeeded; the false of the last round
    // is not final.
    EXPECT_TRUE(run(repository->markConversationRead(QStringLiteral("u-1002"), QStringLiteral("u-1001"))));
}

TEST_F(MessageRepositoryTest, SendingPostsTheSevenKeysAndTheServerStoresTheTokensSender) {
    // A fixed clock makes the created value of the request predictable.
    auto sendClock = std::make_shared<ManualClock>(1'700'000'123'456);
    const auto messages = makeMessageRepository(sessionIdentity(), sendClock);
    // The arguments are sender, text and recipient, in that order.
    const MessageItem stored = run(messages->sendPrivateMessage(QStringLiteral("u-1001"), QStringLiteral(" hello "), QStringLiteral("u-1002")));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/message"));
    ASSERT_TRUE(sent.json);
    QStringList keys;
    // Walks the body in the order of its keys, so the comparison below covers the order as well as
    // the names.
    for (auto it = sent.json->begin(); it != sent.json->end(); ++it) keys << json::toQString(it.key());
    EXPECT_EQ(keys, QStringList({"fromid", "toid", "type", "event", "message", "refer", "created"}));
    // The route names the sender, because it is the recipient who opens it and wants to reach the
    // other side.
    EXPECT_EQ((*sent.json)["refer"], "/messages/private/u-1001");
    // The text goes out as typed; unlike ids, it is not trimmed.
    EXPECT_EQ((*sent.json)["message"], " hello ");
    ASSERT_TRUE((*sent.json)["created"].is_number_integer());
    EXPECT_EQ((*sent.json)["created"].get<qint64>(), 1'700'000'123'456);
    EXPECT_EQ(stored.type, MessageType::private_);
    EXPECT_EQ(stored.fromId, QStringLiteral("u-1001"));
    // The name is not among the keys sent, so it can only come from the server's answer.
    EXPECT_EQ(stored.fromName, QStringLiteral("林夕"));
    EXPECT_FALSE(stored.id.isEmpty());

    // A forged sender is the server's to refuse; the failure reaches the caller as it came.
    const std::exception_ptr forged =
        failure(messages->sendPrivateMessage(QStringLiteral("u-1002"), QStringLiteral("hi"), QStringLiteral("u-1001")));
    // An exception_ptr does not show what it holds; rethrowing is the way to reach the code and
    // the status.
    try {
        std::rethrow_exception(forged);
    } catch (const SocialApiException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("sender_mismatch"));
        EXPECT_EQ(error.statusCode(), 403);
    } catch (...) {
        ADD_FAILURE() << "another failure";
    }
    // A recipient the server does not know is an error for the caller as well, not an empty
    // message.
    EXPECT_TRUE(failure(messages->sendPrivateMessage(QStringLiteral("u-1001"), QStringLiteral("hi"), QStringLiteral("u-404"))));
}

// The refer is a route the recipient opens: an id with "/" or "?" stays one segment of it.
TEST_F(MessageRepositoryTest, TheReferCarriesTheSendersIdAsOneSegment) {
    const auto messages = makeMessageRepository(sessionIdentity(), std::make_shared<ManualClock>(1'700'000'123'456));
    // Put into the path unescaped, this id would add segments and a query of its own, and the
    // route would lead to another peer.
    const QString forged = QStringLiteral("u/../1?tab=2");
    // The server refuses this sender, and the result is ignored on purpose: only the request that
    // went out matters here.
    failure(messages->sendPrivateMessage(forged, QStringLiteral("hi"), QStringLiteral("u-1002")));
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/message"));
    ASSERT_TRUE(sent.json);
    const QString refer = json::toQString((*sent.json)["refer"].get<std::string>());
    // The slash becomes %2F, the question mark %3F and the equals sign %3D. Dots need no escaping
    // and stay.
    EXPECT_EQ(refer, QStringLiteral("/messages/private/u%2F..%2F1%3Ftab%3D2"));
    MessageItem notice;
    notice.type = MessageType::notification;
    notice.refer = refer;
    // The way back: the resolver has to undo the escaping and return the very id that was sent.
    const std::optional<MessageRouteTarget> target = PrivateMessageRouteResolver().resolve(notice);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->pathParameters.value(QStringLiteral("peerId")), forged);
    // The "?tab=2" stayed part of the id and did not turn into a query.
    EXPECT_TRUE(target->queryParameters.isEmpty());
}

TEST_F(MessageRepositoryTest, DeletingSendsTheIdAsOneSegment) {
    // One message sent by the signed-in user and one between two others; only the first may be
    // deleted with this session.
    backEnd.messages().add(serverMessage("m-own", "user", "u-1001", "u-1002", 10, "mine"));
    backEnd.messages().add(serverMessage("m-other", "user", "u-1002", "u-9", 11, "theirs"));
    run(repository->deleteMessage(QStringLiteral("m-own")));
    EXPECT_EQ(backEnd.messages().byId(QStringLiteral("m-own")), nullptr);
    EXPECT_TRUE(failure(repository->deleteMessage(QStringLiteral("m-other"))));
    EXPECT_NE(backEnd.messages().byId(QStringLiteral("m-other")), nullptr);

    // The deletions above made requests, and the check after the loop expects none.
    backEnd.clearLog();
    // An empty id leaves no segment at all, and escaping does not change dots, so "." and ".."
    // would be taken as steps in the path. These ids fail before a request is made.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_TRUE(failure(repository->deleteMessage(bad))) << bad.toStdString();
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());
    EXPECT_TRUE(failure(repository->deleteMessage(QStringLiteral("../m-own?x=1"))));
    // This id can be escaped, so the request does go out; the call fails because no message has
    // such an id. A single request also means it was not tried again.
    ASSERT_EQ(backEnd.requests().size(), 1);
    // The dots survive, but with the slash and the question mark escaped the whole id is one
    // segment and cannot reach the path of another message.
    EXPECT_EQ(backEnd.requests().first().apiPath, QStringLiteral("/message/..%2Fm-own%3Fx%3D1"));
}

} // namespace
