#include "features/social_core/domain/server_error_codes.h"
#include "features/user/data/desktop_social_sign_in.h"
#include "session_fixture.h"
#include "shared_kit_test_support.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;

namespace {

// A call left running while the test decides when the server answers.
struct Running {
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<> runToEnd(QCoro::Task<> task, std::shared_ptr<Running> running) {
    try {
        co_await std::move(task);
    } catch (...) {
        running->error = std::current_exception();
    }
    running->done = true;
}

template <typename T> std::shared_ptr<Running> start(QCoro::Task<T> task) {
    auto running = std::make_shared<Running>();
    runToEnd(test::discardResult(std::move(task)), running);
    return running;
}

// Two accounts on the fake back end; answers on the paths the test holds wait for i
class SessionRaceTest : public test::SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        test::FakeUser second;
        second.email = QStringLiteral("second@example.org");
        second.password = QStringLiteral("second-pass");
        second.nickname = QStringLiteral("Second");
        second.avatarUrl = QStringLiteral("https://cdn.example.org/avatars/second.png");
        secondId = backEnd.accounts().addUser(second).id;
        english = std::make_unique<test::LocaleScope>(QStringLiteral("en"));
    }
    void TearDown() override {
        english.reset();
        SessionFixture::TearDown();
    }

    void hold(const QString &apiPath, bool held = true) { backEnd.server().setHeld(test::FakeBackEnd::basePath + apiPath, held); }
    void waitHeld(qsizetype count) { ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == count; })); }
    static void waitDone(const std::shared_ptr<Running> &running) { ASSERT_TRUE(test::waitUntil([&] { return running->done; })); }

    QCoro::Task<bool> signInSecond() {
        return session->signInWithPassword(QStringLiteral("second@example.org"), QStringLiteral("second-pass"));
    }
    QCoro::Task<bool> signInWriterTask() {
        return session->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"));
    }

    // Whose refresh token the keychain holds: a user id, or "none".
    QString storedTokenOwner() {
        const std::optional<QString> stored = storedRefreshToken();
        return stored ? backEnd.accounts().refreshTokens.value(*stored, QStringLiteral("unknown")) : QStringLiteral("none");
    }
    // The signed-in account's id, or "guest".
    QString shownAccount() const {
        return session->isAuthenticated() ? session->state().identity->id : QStringLiteral("guest");
    }

    QString secondId;
    std::unique_ptr<test::LocaleScope> english;
};

// A token refresh whose answer comes after the session changed: the answer is dropped, the
// session and the keychain stay as the change left them.
TEST_F(SessionRaceTest, ARefreshAnsweredAfterTheSessionChangedTouchesNothing) {
    const struct {
        const char *label;
        // The server refuses the old refresh token instead of rotating i
        bool refused;
        // What the author does while the refresh waits.
        bool signInAnotherAccount;
    } cases[] = {
        {"signed out meanwhile", false, false},
        {"another account signed in meanwhile", false, true},
        {"refusal after another account signed in", true, true},
        {"refusal after a sign-out", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        backEnd.clearScripts();
        hold(QStringLiteral("/auth/refresh"), false);
        run(tokens->clearRefreshToken());
        session = makeController();
        InkvaleSocialClient client(config, session, tokens, InkvaleSocialClientOptions{clock});
        signInWriter();

        backEnd.script(QStringLiteral("GET"), QStringLiteral("/items"), {test::FakeBackEnd::unauthorized()});
        if (c.refused) {
            backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"),
                           {Reply::json(401, {{"error", "invalid_refresh_token"}})});
        }
        hold(QStringLiteral("/auth/refresh"));
        const auto read = start(client.getJson(QStringLiteral("/items"), {}, true));
        waitHeld(1);

        if (c.signInAnotherAccount) {
            ASSERT_TRUE(run(signInSecond()));
        } else {
            run(session->signOut());
        }
        const UserSessionState before = session->state();
        const QString ownerBefore = storedTokenOwner();
        const bool snapshotBefore = snapshots->read().has_value();
        test::PublishedStates published(*session);

        backEnd.server().releaseAll();
        waitDone(read);
        EXPECT_TRUE(read->error) << "the read of the earlier session succeeded";
        test::waitUntil([] { return false; }, 50);
        EXPECT_TRUE(published.states.isEmpty()) << published.names().join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(session->state(), before);
        EXPECT_EQ(storedTokenOwner(), ownerBefore);
        EXPECT_EQ(ownerBefore, c.signInAnotherAccount ? secondId : QStringLiteral("none"));
        EXPECT_EQ(snapshots->read().has_value(), snapshotBefore);
    }
}

// Requests sent with the same token and answered 401 one after another: the first refreshes,
// the others find a newer token and are repeated with it, so the refresh token turns once.
TEST_F(SessionRaceTest, StaggeredUnauthorizedAnswersRefreshOnce) {
    InkvaleSocialClient client(config, session, tokens, InkvaleSocialClientOptions{clock});
    signInWriter();
    const QString oldToken = *session->state().jwt;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/items"), [&](test::FakeRequest &request) {
        return request.bearer() == oldToken ? test::FakeBackEnd::unauthorized()
                                            : test::FakeBackEnd::json({{"token", json::toStd(*request.bearer())}});
    });
    hold(QStringLiteral("/items"));
    backEnd.clearLog();
    QList<std::shared_ptr<Running>> reads;
    for (int i = 0; i < 5; ++i) reads << start(client.getJson(QStringLiteral("/items"), {}, true));
    waitHeld(5);

    // One 401 at a time (the oldest held answer), each once its repeat has reached the server.
    for (int answered = 0; answered < 5; ++answered) {
        backEnd.server().release(0);
        ASSERT_TRUE(test::waitUntil([&] {
            return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/items")).size() == 6 + answered;
        }));
    }
    hold(QStringLiteral("/items"), false);
    backEnd.server().releaseAll();
    for (const auto &read : reads) {
        waitDone(read);
        EXPECT_FALSE(read->error) << describeException(read->error).toStdString();
    }
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/refresh")).size(), 1);
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/items")).size(), 10);
    EXPECT_NE(*session->state().jwt, oldToken);
}

// A sign-in answer that arrives after a newer sign-in or a sign-out stores no token and shows
// nothing: the keychain always holds the token of the account on screen, or none.
TEST_F(SessionRaceTest, ALateSignInAnswerStoresNothing) {
    const struct {
        const char *label;
        std::function<void()> race;
        QString shown;
        QString stored;
        // Who the next start signs in; the account shown when empty.
        QString nextStart = {};
    } cases[] = {
        {"overlapping sign-ins, the later answered first",
         [this] {
             hold(QStringLiteral("/auth/login"));
             const auto writer = start(signInWriterTask());
             const auto second = start(signInSecond());
             waitHeld(2);
             backEnd.server().release(1);
             waitDone(second);
             backEnd.server().release(0);
             waitDone(writer);
         },
         "second", "second"},
        {"sign-out during a slow sign-in",
         [this] {
             hold(QStringLiteral("/auth/login"));
             const auto writer = start(signInWriterTask());
             waitHeld(1);
             run(session->signOut());
             backEnd.server().releaseAll();
             waitDone(writer);
         },
         "guest", "none"},
        {"browser callback after a password sign-in",
         [this] {
             hold(QStringLiteral("/auth/desktop/google/exchange"));
             const auto viaBrowser = start(session->signInWithDesktopSocial(QStringLiteral("google")));
             waitHeld(1);
             hold(QStringLiteral("/auth/desktop/google/exchange"), false);
             ASSERT_TRUE(run(signInWriterTask()));
             backEnd.server().releaseAll();
             waitDone(viaBrowser);
         },
         "u-1001", "u-1001"},
        {"restore answered after another sign-in",
         [this] {
             signInWriter();
             session = makeController();
             hold(QStringLiteral("/auth/refresh"));
             session->startBackgroundRestore();
             waitHeld(1);
             clock->advance(6000);
             ASSERT_TRUE(test::waitUntil([&] { return session->isAnonymousGuest(); }));
             hold(QStringLiteral("/auth/refresh"), false);
             ASSERT_TRUE(run(signInSecond()));
             backEnd.server().releaseAll();
         },
         "second", "second"},
        // Nothing else happened: the token the abandoned restore rotated is kept, so the next
        // start signs in again.
        {"restore answered after its bound",
         [this] {
             signInWriter();
             session = makeController();
             hold(QStringLiteral("/auth/refresh"));
             session->startBackgroundRestore();
             waitHeld(1);
             clock->advance(6000);
             ASSERT_TRUE(test::waitUntil([&] { return session->isAnonymousGuest(); }));
             hold(QStringLiteral("/auth/refresh"), false);
             const qsizetype userReads = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/user/me")).size();
             backEnd.server().releaseAll();
             // The rotated token is stored before the user is read.
             ASSERT_TRUE(test::waitUntil([&] {
                 return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/user/me")).size() > userReads;
             }));
         },
         "guest", "u-1001", "u-1001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        hold(QStringLiteral("/auth/login"), false);
        run(tokens->clearRefreshToken());
        session = makeController();
        run(session->bootstrap());
        c.race();
        test::waitUntil([] { return false; }, 50);
        const QString shown = c.shown == QLatin1String("second") ? secondId : c.shown;
        const QString stored = c.stored == QLatin1String("second") ? secondId : c.stored;
        EXPECT_EQ(shownAccount(), shown);
        EXPECT_EQ(storedTokenOwner(), stored);
        run(session->bootstrap());
        EXPECT_EQ(shownAccount(), c.nextStart.isEmpty() ? shown : c.nextStart);
    }
}

// The sign-in page cancels a browser sign-in through the session: the loopback port closes at
// once and the session is what it was before.
TEST_F(SessionRaceTest, ABrowserSignInIsCancelledThroughTheSession) {
    signInWriter();
    const UserSessionState before = session->state();
    browser->silent = true;
    const auto waiting = start(session->signInWithDesktopSocial(QStringLiteral("google")));
    ASSERT_TRUE(test::waitUntil([&] { return browser->opened.size() == 1; }));
    const quint16 port = quint16(QUrlQuery(QUrl(browser->opened.first())).queryItemValue(QStringLiteral("port")).toUInt());
    ASSERT_NE(port, 0);
    EXPECT_EQ(session->state().status, UserSessionStatus::busy);

    session->cancelDesktopSocialSignIn();
    waitDone(waiting);
    EXPECT_FALSE(waiting->error);
    EXPECT_EQ(session->state(), before);
    EXPECT_EQ(storedTokenOwner(), QStringLiteral("u-1001"));
    EXPECT_TRUE(test::sendRawHttp(port, "GET /callback HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").refused);

    // A new sign-in also ends a browser wait that is still open.
    const auto second = start(session->signInWithDesktopSocial(QStringLiteral("wechat")));
    ASSERT_TRUE(test::waitUntil([&] { return browser->opened.size() == 2; }));
    const quint16 secondPort = quint16(QUrlQuery(QUrl(browser->opened.last())).queryItemValue(QStringLiteral("port")).toUInt());
    ASSERT_TRUE(run(signInSecond()));
    waitDone(second);
    EXPECT_EQ(shownAccount(), secondId);
    EXPECT_TRUE(test::sendRawHttp(secondPort, "GET /callback HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").refused);
}

} // namespace
