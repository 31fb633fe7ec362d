/*
 * Drives the user auth repository against a fake back end and checks both sides of a call: the
 * request that went out, and the state, stored token or exception that came back. A reply scripted
 * for a method and path is used first; without one, the back end's account model answers, so a
 * test scripts just the answers that have to differ. The helpers run() and failure() wait for a
 * task and give its result or the exception it ended with. Tokens are checked through the
 * repository's own store, and time limits through a fake clock. Cases inside one test share the
 * same back end and store, so the loops clear logs, scripts or tokens before a case where
 * leftovers would count.
 */
#include "features/social_core/domain/server_error_codes.h"
#include "shared/data/path_segment.h"
#include "user_auth_fixture.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace inkvale;
using test::discardResult;
using Reply = test::FakeBackEnd::Reply;

namespace {

// For calls whose request is what matters, not whether the server accepted it.
template <typename T> QCoro::Task<> ignoreFailure(QCoro::Task<T> task) {
    // Just AppException is swallowed. Another exception type still leaves through the task, so a
    // broken test is not mistaken for a refused sign-in.
    try {
        // The task is a by-value parameter and so lives in the coroutine frame until it has
        // finished. Its result is dropped, which gives the caller a plain Task<> whatever T is.
        co_await std::move(task);
    } catch (const AppException &) {
    }
}

// Adds nothing to the fixture; TEST_F takes the suite name from this class.
class UserAuthRepositoryTest : public test::UserAuthRepositoryFixture {};

// Every endpoint, in an order that keeps the account usable: method, path, exact body and the
// headers the request carries.
TEST_F(UserAuthRepositoryTest, EndpointsSendTheirExactRequests) {
    // The token is taken once, before the table runs. The bearer rows all send this one, so the
    // sign-ins made by other rows must leave it valid.
    const UserSessionState session = signIn();
    ASSERT_TRUE(session.isAuthenticated());
    const QString token = *session.jwt;
    test::FakeAccountModel &accounts = backEnd.accounts();
    // loginCode and bindCode are filled by a row's call and read by the same row's body. Both
    // lambdas capture them by reference, so a body built before its call has run would contain an
    // empty code.
    QString loginCode;
    QString bindCode;
    Json inviteContext = {{"kind", "community"}, {"code", "C-7"}};

    struct Row {
        const char *label;
        // A factory, not a task: a QCoro task starts running as soon as it is created, so tasks
        // stored in the table would all send their requests while the list is being built.
        std::function<QCoro::Task<>()> call;
        QString method;
        QString path;
        // Nothing: no body and no Content-Type.
        std::function<Json()> body;
        // False means that the Authorization header must be absent, not just that it goes
        // unchecked.
        bool bearer;
        // Compared, order included, only when it is not empty.
        QList<std::pair<QString, QString>> query = {};
    };
    const QString writer = QStringLiteral("writer@example.org");
    // Order matters in two places: "bind code" must come before "bind phone", which reads the code
    // it produced, and the deletion must be last because it removes the account behind the token.
    const QList<Row> rows = {
        {"password sign-in",
         [&] {
             // The address is trimmed but the password is sent as typed, leading space included.
             // That makes it a different password from the one the other sign-ins use, so the
             // server may refuse it, hence ignoreFailure.
             return ignoreFailure(
                 repository->signInWithPassword(QStringLiteral(" writer@example.org "), QStringLiteral(" inkvale-demo")));
         },
         "POST", "/auth/login",
         [] {
             return Json{{"email", "writer@example.org"}, {"password", " inkvale-demo"}};
         },
         false},
        {"login code", [&] { return discardResult(repository->sendPhoneLoginCode(QStringLiteral(" 13800000001 "))); },
         "POST", "/auth/phone/send-code",
         [] {
             return Json{{"phone", "13800000001"}, {"purpose", "login"}};
         },
         false},
        {"phone sign-in",
         [&] {
             // The code is issued straight from the account model when the call starts, so this
             // row does not depend on the one before it. The spaces around the phone number and
             // the code must be gone from the body.
             loginCode = accounts.issuePhoneCode(QStringLiteral("login"), QStringLiteral("13800000001"));
             return discardResult(repository->signInWithPhone(QStringLiteral("13800000001 "), QLatin1Char(' ') + loginCode));
         },
         "POST", "/auth/phone/login",
         [&] {
             return Json{{"phone", "13800000001"}, {"code", json::toStd(loginCode)}};
         },
         false},
        {"registration",
         [&] {
             // In order: e-mail, password, nickname, invite code, invite context. The invite code
             // is trimmed and put in upper case, so " ab12cd " goes out as "AB12CD"; the context
             // is passed through unchanged.
             UserRegistration registration{QStringLiteral(" new@example.org "), QStringLiteral("pw-12345678"),
                                           QStringLiteral("  "), QStringLiteral(" ab12cd "), inviteContext};
             return discardResult(repository->registerWithPasswordOutcome(registration));
         },
         "POST", "/auth/register",
         [&] {
             // There is no nickname key: a name that is blank after trimming is left out, not sent
             // as null.
             return Json{{"email", "new@example.org"},
                         {"password", "pw-12345678"},
                         {"inviteCode", "AB12CD"},
                         {"inviteContext", inviteContext}};
         },
         false},
        {"profile",
         [&] {
             // A field set to nullopt is left out of the PATCH, while a blank text is sent as
             // null. Of the three fields given here, two reach the body: the trimmed nickname and
             // a null bio.
             return discardResult(repository->updateProfile(
                 session, UserProfileChanges{QStringLiteral(" 林夕 "), std::nullopt, QStringLiteral("  ")}));
         },
         "PATCH", "/user/profile",
         [] {
             return Json{{"nickname", "林夕"}, {"bio", nullptr}};
         },
         true},
        {"change password",
         [&] { return repository->changePassword(token, QStringLiteral("inkvale-demo"), QStringLiteral("inkvale-demo")); },
         "POST", "/auth/change-password",
         [] {
             // Both passwords are the same text, so the account's password is unchanged after this
             // row. The repository passes such a pair on without refusing it.
             return Json{{"currentPassword", "inkvale-demo"}, {"newPassword", "inkvale-demo"}};
         },
         true},
        {"password reset",
         [&] { return discardResult(repository->requestPasswordReset(QStringLiteral(" writer@example.org"))); }, "POST",
         "/auth/forgot-password",
         [] {
             return Json{{"email", "writer@example.org"}};
         },
         false},
        {"bindings", [&] { return discardResult(repository->loadBindings(token)); }, "GET", "/auth/bindings", nullptr, true},
        {"bind code", [&] { return discardResult(repository->sendPhoneBindCode(QStringLiteral(" 13900000002"))); }, "POST",
         "/auth/phone/send-code",
         [] {
             // Same endpoint as the login code; only the purpose differs, and the server files the
             // code under it.
             return Json{{"phone", "13900000002"}, {"purpose", "bind"}};
         },
         false},
        {"bind phone",
         [&] {
             // Looks up the code that the "bind code" row made the server create, under the key
             // purpose:phone. Without that row there would be no entry to find.
             bindCode = accounts.phoneCodes.value(QStringLiteral("bind:13900000002"));
             return discardResult(
                 repository->bindPhone(session, QStringLiteral("13900000002 "), bindCode + QLatin1Char(' ')));
         },
         "POST", "/auth/bind/phone",
         [&] {
             return Json{{"phone", "13900000002"}, {"code", json::toStd(bindCode)}};
         },
         true},
        {"unbind", [&] { return discardResult(repository->unbindAuthProvider(token, QStringLiteral(" WeChat "))); },
         "DELETE", "/auth/bind/wechat", [] { return Json::object(); }, true},
        {"e-mail check",
         [&] { return discardResult(repository->checkEmailAvailability(QStringLiteral(" x@example.org "))); }, "POST",
         "/auth/check-email",
         [] {
             return Json{{"email", "x@example.org"}};
         },
         false},
        {"resend", [&] { return repository->resendVerifyEmail(QStringLiteral(" x@example.org")); }, "POST",
         "/auth/resend-verify",
         [] {
             return Json{{"email", "x@example.org"}};
         },
         false},
        {"categories",
         [&] { return discardResult(repository->listAvatarCategories()); },
         "GET",
         "/term",
         nullptr,
         false,
         {{"tid", "50025"}, {"limit", "100"}}},
        {"avatars",
         [&] { return discardResult(repository->listAvatarsByCategory(7, 0, 50)); },
         "GET",
         "/avatar",
         nullptr,
         false,
         {{"tid", "7"}, {"start", "0"}, {"limit", "50"}}},
        {"link",
         [&] {
             // Three rows post to this same link endpoint and differ only in the proof in the
             // body: e-mail with password, provider with uid and access token, or provider with a
             // one-time code.
             return repository->linkLegacyDavOdure(token, QStringLiteral(" old@example.org "),
                                                   QStringLiteral("legacy-pass"));
         },
         "POST", "/migration/dav-odure/link",
         [] {
             return Json{{"email", "old@example.org"}, {"password", "legacy-pass"}};
         },
         true},
        {"link QQ",
         [&] {
             // The arguments run access token, provider, uid; three strings in a row are easy to
             // swap, and the body below pins which is which.
             return discardResult(repository->linkLegacyDavOdureSocial(token, QStringLiteral("qq-token-42"),
                                                                       QStringLiteral("qq"), QStringLiteral("qq-uid-42")));
         },
         "POST", "/migration/dav-odure/link",
         [] {
             return Json{{"provider", "qq"}, {"uid", "qq-uid-42"}, {"accessToken", "qq-token-42"}};
         },
         true},
        {"link WeChat",
         [&] { return discardResult(repository->linkLegacyDavOdureWechatCode(token, QStringLiteral("wx-code-42"))); },
         "POST", "/migration/dav-odure/link",
         [] {
             // The provider name here is "weixin", while the unbind row above uses "wechat" for
             // its path. The two endpoints do not share one spelling.
             return Json{{"provider", "weixin"}, {"code", "wx-code-42"}};
         },
         true},
        {"card", [&] { return discardResult(repository->fetchLegacyDavOdureUserCard(token)); }, "GET",
         "/migration/dav-odure/user-card", nullptr, true},
        {"card update",
         [&] {
             // Blank text, a null string and fields left at their default all come out the same:
             // eight keys, each null. Unlike the profile PATCH, an unset field is still sent.
             LegacyDavOdureUserCardChanges blank;
             blank.age = QStringLiteral("  ");
             blank.location = QString();
             return discardResult(repository->updateLegacyDavOdureUserCard(token, blank));
         },
         "PATCH", "/migration/dav-odure/user-card",
         [] {
             return Json{
                 {"age", nullptr},          {"occupation", nullptr}, {"location", nullptr},   {"writingPreference", nullptr},
                 {"organization", nullptr}, {"imageUrl", nullptr},   {"genreLabel", nullptr}, {"styleLabel", nullptr}};
         },
         true},
        {"upgrade",
         [&] {
             // No bearer token: the legacy credentials themselves are the proof, so a guest can
             // make this call.
             return discardResult(
                 repository->upgradeFromLegacyDavOdure(QStringLiteral("old@example.org "), QStringLiteral("legacy-pass")));
         },
         "POST", "/migration/dav-odure/upgrade",
         [] {
             return Json{{"email", "old@example.org"}, {"password", "legacy-pass"}};
         },
         false},
        {"bind e-mail",
         [&] {
             return discardResult(
                 repository->bindEmail(session, QStringLiteral(" second@example.org "), QStringLiteral("pw-2")));
         },
         "POST", "/auth/bind/email",
         [] {
             return Json{{"email", "second@example.org"}, {"password", "pw-2"}};
         },
         true},
        {"account deletion", [&] { return repository->deleteAccount(token); }, "DELETE", "/user/account",
         [] { return Json::object(); }, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Some paths occur in more than one row, so without this last() could return an earlier
        // row's request.
        backEnd.clearLog();
        run(row.call());
        // Looked up by method and path because a call may send more than one request: a sign-in
        // also loads the user from /user/me afterwards.
        const test::FakeRequest request = backEnd.last(row.method, row.path);
        // A DELETE row does have a body function, but its empty object only marks that a
        // Content-Type is expected. The request itself must carry no bytes, so it takes the else
        // branch.
        if (row.body && row.method != QLatin1String("DELETE")) {
            ASSERT_TRUE(request.json) << request.body.toStdString();
            // body() is called here, after run(), when the codes it captures have been filled in.
            EXPECT_EQ(request.json->dump(), row.body().dump());
        } else {
            EXPECT_TRUE(request.body.isEmpty());
        }
        EXPECT_EQ(request.header("Content-Type"), row.body ? std::optional<QByteArray>("application/json") : std::nullopt);
        EXPECT_EQ(request.header("Accept-Language"), "en");
        EXPECT_EQ(request.header("Authorization"),
                  row.bearer ? std::optional<QByteArray>("Bearer " + token.toUtf8()) : std::nullopt);
        if (!row.query.isEmpty()) {
            EXPECT_EQ(request.queryItems, row.query);
        }
    }
    // The last call removed the account; its refresh token went with it, the guest id stays.
    EXPECT_EQ(accounts.userById(session.identity->id), nullptr);
    EXPECT_EQ(storedRefreshToken(), std::nullopt);

    // A Chinese interface asks for Chinese texts.
    AppLanguage::setOverride(QLocale(QLocale::Chinese));
    // The repository was created and used before the override, so this passes only if the language
    // is read anew for a request, not kept from construction.
    run(repository->requestPasswordReset(writer));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password")).header("Accept-Language"),
              "zh-CN");
}

TEST_F(UserAuthRepositoryTest, SignInStoresTheRefreshTokenBeforeLoadingTheUser) {
    const UserSessionState session = signIn();
    EXPECT_EQ(session.status, UserSessionStatus::authenticated);
    EXPECT_EQ(session.identity->id, QStringLiteral("u-1001"));
    EXPECT_EQ(session.identity->displayName, QStringLiteral("林夕"));
    EXPECT_EQ(session.identity->email, QStringLiteral("writer@example.org"));
    // Store and server must agree: the stored refresh token is one the server has issued, and the
    // access token in the session belongs to the same user.
    const std::optional<QString> stored = storedRefreshToken();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(backEnd.accounts().refreshTokens.contains(*stored));
    EXPECT_EQ(backEnd.accounts().accessTokens.value(*session.jwt), QStringLiteral("u-1001"));

    // Tokens, then the user: a user load that fails leaves the new refresh token stored.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/user/me"), {Reply::json(200, {{"profile", {}}})});
    // The status is 200 but the profile is not a usable object, so the sign-in fails while reading
    // the user, after the login itself has succeeded.
    const auto missingUser =
        failure(repository->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    EXPECT_EQ(describeException(missingUser), QStringLiteral("Expected map payload."));
    EXPECT_NE(storedRefreshToken(), stored);

    // Without either token nothing is stored.
    for (const auto &[answer, message] : QList<std::pair<Json, QString>>{
             {Json{{"jwt", "j"}}, QStringLiteral("Missing refresh token in auth response.")},
             {Json{{"refreshToken", "r"}, {"jwt", "  "}}, QStringLiteral("Missing access token in auth response.")}}) {
        // Taken anew for each answer, because the point is that this particular failure changed
        // nothing. The second answer does hold a refresh token, "r", next to a blank jwt, so both
        // tokens have to be checked before either is written.
        const std::optional<QString> before = storedRefreshToken();
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/login"), {Reply::json(200, answer)});
        const auto error =
            failure(repository->signInWithPassword(QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
        EXPECT_EQ(describeException(error), message);
        EXPECT_EQ(storedRefreshToken(), before);
    }
}

TEST_F(UserAuthRepositoryTest, RegistrationPendingVerificationStoresNothingUntilTheCode) {
    backEnd.accounts().registrationPending = true;
    const UserRegisterOutcome outcome = run(repository->registerWithPasswordOutcome(
        UserRegistration{QStringLiteral(" fresh@example.org "), QStringLiteral("pw-12345678"), QStringLiteral(" 新人 ")}));
    // An assertion, not an expectation: std::get on the wrong alternative in the next line would
    // throw.
    ASSERT_TRUE(std::holds_alternative<UserRegisterPendingVerification>(outcome));
    EXPECT_EQ(std::get<UserRegisterPendingVerification>(outcome).email, QStringLiteral("fresh@example.org"));
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/register")).text("nickname"),
              QStringLiteral("新人"));
    EXPECT_EQ(storedRefreshToken(), std::nullopt);

    // The code completes the registration and signs the user in at once. Address and code are both
    // trimmed, and the nickname given at registration is already on the account.
    const UserSessionState verified =
        run(repository->verifyEmailCode(QStringLiteral("fresh@example.org "), QStringLiteral(" 246810")));
    EXPECT_TRUE(verified.isAuthenticated());
    EXPECT_EQ(verified.identity->displayName, QStringLiteral("新人"));
    EXPECT_TRUE(storedRefreshToken());

    // The caller does not choose the outcome: the same method returns the completed alternative,
    // with a session state inside, when the server does not ask for verification.
    backEnd.accounts().registrationPending = false;
    const UserRegisterOutcome completed = run(repository->registerWithPasswordOutcome(
        UserRegistration{QStringLiteral("other@example.org"), QStringLiteral("pw-12345678")}));
    ASSERT_TRUE(std::holds_alternative<UserRegisterCompleted>(completed));
    EXPECT_EQ(std::get<UserRegisterCompleted>(completed).state.identity->displayName, QStringLiteral("other"));
}

// Every kind of failed answer: the client code, the server's code, the status and the text.
TEST_F(UserAuthRepositoryTest, FailedAnswersBecomeErrorsWithTheirCodes) {
    // A second listening server, so that a followed redirect would leave an entry in its log.
    test::LoopbackHttpServer elsewhere;
    Reply redirect = Reply::text(302, "moved");
    redirect.headers.append({"Location", (elsewhere.base() + QStringLiteral("/api/inkvale/auth/forgot-password")).toUtf8()});
    Reply hintedHtml = Reply::text(429, "<html>Too many requests</html>", "text/html");
    // The body is HTML and has no retryAfterSec to read, so the 7 seconds can only come from this
    // header.
    hintedHtml.headers = {{"retry-after", "7"}};
    // The client code follows from the kind of failure: 401 gives unauthorized, 429 rate_limited,
    // 5xx server_error and the unfollowed 302 http_error. Whether the body was JSON does not
    // change it, as the 401 and 429 rows show for both kinds.
    const struct {
        const char *label;
        Reply reply;
        QString clientCode;
        // The body's "code" is taken before its "error". With code auth.register_rate_limited and
        // error "slow down", the first is the server code and the second the text; with only error
        // "slow_down", that value serves as both.
        std::optional<QString> serverCode;
        // Empty when no failing status arrived: after a dropped connection, a timeout, or a 200
        // whose body could not be read.
        std::optional<int> status;
        // Taken from "message" if the answer has one, else from "error". An empty or HTML error
        // body is not quoted to the user; the text is then "HTTP" and the status, such as "HTTP
        // 502".
        QString message;
        std::optional<int> retryAfter = std::nullopt;
    } cases[] = {
        {"JSON 401", Reply::json(401, {{"error", "token_invalid"}, {"message", "Token expired"}}), "unauthorized",
         "token_invalid", 401, "Token expired"},
        {"429 with a code", Reply::json(429, {{"code", "auth.register_rate_limited"}, {"error", "slow down"}}),
         "rate_limited", "auth.register_rate_limited", 429, "slow down"},
        {"429 with a hint", Reply::json(429, {{"error", "slow_down"}, {"retryAfterSec", "30"}}), "rate_limited",
         "slow_down", 429, "slow_down", 30},
        {"HTML 429 with a retry-after header", hintedHtml, "rate_limited", std::nullopt, 429, "HTTP 429", 7},
        {"503 without a body", Reply::text(503, ""), "server_error", std::nullopt, 503, "HTTP 503"},
        {"HTML 401", Reply::text(401, "<html><body>Sign in to the proxy</body></html>", "text/html"), "unauthorized",
         std::nullopt, 401, "HTTP 401"},
        {"HTML 502", Reply::text(502, "<html>Bad gateway</html>", "text/html"), "server_error", std::nullopt, 502,
         "HTTP 502"},
        {"2xx HTML", Reply::text(200, "<html>portal</html>", "text/html"), "malformed_response", std::nullopt, std::nullopt,
         "The server's answer (HTTP 200) is not JSON."},
        {"302", redirect, "http_error", std::nullopt, 302, "HTTP 302"},
        {"reset", Reply::reset(), "network_unavailable", "network_unavailable", std::nullopt,
         "网络不可用，请检查连接后重试。"},
        {"no answer", Reply::noAnswer(), "network_timeout", "network_timeout", std::nullopt, "请求超时，请检查网络后重试。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        backEnd.clearLog();
        // Four replies are queued per case and normally one is used, so the rest would otherwise
        // answer the next case.
        backEnd.clearScripts();
        // The network layer tries again by itself when a connection drops before any answer.
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"), QList<Reply>(4, c.reply));
        // The task is started but not waited for, since the "no answer" case has to move the clock
        // while the request is still open.
        auto task = repository->requestPasswordReset(QStringLiteral("writer@example.org"));
        // The request must have reached the server before the clock moves, or the advance could
        // happen before the time limit starts to run.
        ASSERT_TRUE(test::waitUntil([&] { return !backEnd.requests().isEmpty(); }));
        if (c.reply.outcome == Reply::Outcome::noAnswer) {
            // Checks both sides of a limit of 15000 on the fake clock: at 14999 the task must
            // still be open, and one more step ends it.
            clock->advance(14999);
            // Gives a timer that fired too early the chance to finish the task; without it the
            // next check could pass just because the events were still queued.
            QCoreApplication::processEvents();
            EXPECT_FALSE(task.isReady());
            clock->advance(1);
        }
        const auto error = failure(std::move(task));
        try {
            std::rethrow_exception(error);
        } catch (const AppException &raised) {
            EXPECT_EQ(raised.code(), c.clientCode);
            EXPECT_EQ(raised.httpStatus(), c.status);
            EXPECT_EQ(raised.message(), c.message);
            EXPECT_EQ(raised.retryAfterSeconds(), c.retryAfter);
            // The same name answers differently by static type: code() through AppException is the
            // client code, through UserAuthError the optional code from the server.
            if (const auto *auth = dynamic_cast<const UserAuthError *>(&raised)) {
                EXPECT_EQ(auth->code(), c.serverCode);
            }
        }
        // A request with a body is never sent again by the network layer, not even after a drop.
        EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password")).size(), 1);
    }
    // The redirect was not followed: its target never heard of the request or its token.
    EXPECT_TRUE(elsewhere.log().isEmpty());
}

// The provider id becomes part of a DELETE path, so its separators must be escaped. Otherwise the
// first case could resolve to /user/account and delete the user instead of a binding.
TEST_F(UserAuthRepositoryTest, HostileProvidersStayOneSegment) {
    const UserSessionState session = signIn();
    const struct {
        QString provider;
        // The id is put in lower case first and escaped afterwards. So "%2F" becomes "%2f" and
        // then "%252f", while the escapes added for "/" keep their upper-case F. Escaping first
        // would spoil them.
        QString path;
    } cases[] = {
        {QStringLiteral("../../user/account"), QStringLiteral("/auth/bind/..%2F..%2Fuser%2Faccount")},
        {QStringLiteral("a/b"), QStringLiteral("/auth/bind/a%2Fb")},
        {QStringLiteral("%2F"), QStringLiteral("/auth/bind/%252f")},
        {QStringLiteral("?x"), QStringLiteral("/auth/bind/%3Fx")},
        {QStringLiteral("#top"), QStringLiteral("/auth/bind/%23top")},
    };
    for (const auto &c : cases) {
        backEnd.clearLog();
        // The server knows no such binding.
        failure(repository->unbindAuthProvider(*session.jwt, c.provider));
        // All requests are taken, not just those for the expected path, so an extra or misdirected
        // one fails the count.
        const QList<test::FakeRequest> sent = backEnd.requests();
        ASSERT_EQ(sent.size(), 1) << c.provider.toStdString();
        EXPECT_EQ(sent.first().method, QStringLiteral("DELETE"));
        EXPECT_EQ(sent.first().apiPath, c.path) << c.provider.toStdString();
    }
    // The account from the first case's target path must still be there.
    EXPECT_NE(backEnd.accounts().userById(QStringLiteral("u-1001")), nullptr);

    // Names that would mean another path, or none, are refused before anything is sent.
    backEnd.clearLog();
    // Percent-encoding leaves dots as they are, so "." and ".." would still act as path steps. The
    // second one, with its spaces, shows that the check comes after trimming.
    for (const QString &provider : {QStringLiteral("."), QStringLiteral(" .. ")}) {
        const auto error = failure(repository->unbindAuthProvider(*session.jwt, provider));
        EXPECT_THROW(std::rethrow_exception(error), InvalidPathSegmentException);
    }
    // A blank id is caught earlier, with a message of its own instead of the path segment
    // exception.
    EXPECT_EQ(describeException(failure(repository->unbindAuthProvider(*session.jwt, QStringLiteral("   ")))),
              QStringLiteral("Unbind requires a provider id."));
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(UserAuthRepositoryTest, RestoreKeepsOrClearsTheStoredToken) {
    // The state of the store after a restore. A token is cleared only when the server rejects it:
    // 401, 403, or 400 with refresh_token_expired. Other failures keep it, so an outage does not
    // sign the user out. "rotated" means that a new token has replaced the old one.
    enum class Stored { none, kept, cleared, rotated };
    const struct {
        const char *label;
        bool hasToken;
        // Replies for /auth/refresh; an empty list leaves the answer to the account model, which
        // accepts the token and issues a new one.
        QList<Reply> refresh;
        // A scripted answer for the user load after a successful refresh, or nothing to let the
        // model answer.
        std::optional<Reply> me;
        UserSessionStatus status;
        Stored stored;
    } cases[] = {
        {"no token", false, {}, std::nullopt, UserSessionStatus::anonymous, Stored::none},
        {"401",
         true,
         {Reply::json(401, {{"error", "invalid_refresh_token"}})},
         std::nullopt,
         UserSessionStatus::anonymous,
         Stored::cleared},
        {"403",
         true,
         {Reply::json(403, {{"error", "forbidden"}})},
         std::nullopt,
         UserSessionStatus::anonymous,
         Stored::cleared},
        {"400 refresh_token_expired",
         true,
         {Reply::json(400, {{"error", "refresh_token_expired"}})},
         std::nullopt,
         UserSessionStatus::anonymous,
         Stored::cleared},
        {"500", true, {Reply::json(500, {{"error", "boom"}})}, std::nullopt, UserSessionStatus::anonymous, Stored::kept},
        // The network layer tries a dropped connection again by itself.
        {"reset", true, QList<Reply>(4, Reply::reset()), std::nullopt, UserSessionStatus::anonymous, Stored::kept},
        {"answer without jwt",
         true,
         {Reply::json(200, {{"refreshToken", "rt-x"}})},
         std::nullopt,
         UserSessionStatus::anonymous,
         Stored::kept},
        {"user load fails", true, {}, Reply::json(500, {}), UserSessionStatus::anonymous, Stored::rotated},
        {"success", true, {}, std::nullopt, UserSessionStatus::authenticated, Stored::rotated},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        backEnd.clearScripts();
        backEnd.clearLog();
        run(tokens->clearRefreshToken());
        QString old;
        if (c.hasToken) {
            // A real token of the model, so that an unscripted refresh succeeds and the old token
            // can later be seen to be gone.
            old = backEnd.accounts().issueTokens(QStringLiteral("u-1001")).refreshToken;
            run(tokens->writeRefreshToken(old));
        }
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/refresh"), c.refresh);
        if (c.me) backEnd.script(QStringLiteral("GET"), QStringLiteral("/user/me"), {*c.me});
        // None of the failures may come out as an exception: restoring then ends in an anonymous
        // state, and run() would let a throw through.
        const UserSessionState state = run(repository->restoreSession());
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.isAuthenticated(), c.status == UserSessionStatus::authenticated);
        if (c.status == UserSessionStatus::anonymous) {
            EXPECT_EQ(state.identity->kind, UserIdentityKind::anonymous);
            EXPECT_EQ(state.identity->displayName, QStringLiteral("anonymous"));
        }
        const std::optional<QString> stored = storedRefreshToken();
        switch (c.stored) {
        case Stored::none:
            // With no token to refresh, the server is not contacted at all.
            EXPECT_TRUE(backEnd.requests().isEmpty());
            EXPECT_EQ(stored, std::nullopt);
            break;
        case Stored::kept: EXPECT_EQ(stored, old); break;
        case Stored::cleared: EXPECT_EQ(stored, std::nullopt); break;
        // This also covers the case where the user load fails after the refresh. The server has
        // already dropped the old token by then, so the new one must be stored before the user is
        // loaded, or the next start would have no working token.
        case Stored::rotated:
            ASSERT_TRUE(stored);
            EXPECT_NE(*stored, old);
            EXPECT_TRUE(backEnd.accounts().refreshTokens.contains(*stored));
            EXPECT_FALSE(backEnd.accounts().refreshTokens.contains(old));
            break;
        }
    }
}

TEST_F(UserAuthRepositoryTest, GuestIdAndSignOut) {
    const QRegularExpression uuidV4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // A blank stored id counts as none, so the first guest sign-in has to create one.
    run(tokens->writeAnonymousId(QStringLiteral("  ")));
    const UserSessionState first = run(repository->signInAnonymously());
    const UserSessionState second = run(repository->signInAnonymously());
    EXPECT_TRUE(uuidV4.match(first.identity->id).hasMatch()) << first.identity->id.toStdString();
    // The created id was written to the store, otherwise the second call would produce another.
    EXPECT_EQ(second.identity->id, first.identity->id);
    EXPECT_EQ(first.status, UserSessionStatus::anonymous);
    EXPECT_FALSE(first.jwt);
    EXPECT_FALSE(first.isAuthenticated());

    // Offline: the stored token is cleared all the same, after the request was tried with it.
    signIn();
    // Copied now, because signOut() removes it from the store and the request is compared with it
    // afterwards.
    const QString refreshToken = *storedRefreshToken();
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/logout"), QList<Reply>(4, Reply::reset()));
    run(repository->signOut());
    EXPECT_EQ(storedRefreshToken(), std::nullopt);
    const test::FakeRequest logout = backEnd.last(QStringLiteral("POST"), QStringLiteral("/auth/logout"));
    // The server learns which session to end from the body; no Authorization header is sent with
    // it.
    EXPECT_EQ(logout.text("refreshToken"), refreshToken);
    EXPECT_FALSE(logout.header("Authorization"));
    // Nothing stored: nothing to tell the server.
    backEnd.clearLog();
    run(repository->signOut());
    EXPECT_TRUE(backEnd.requests().isEmpty());
    // The guest id outlives a sign-in and two sign-outs, so the same guest comes back.
    EXPECT_EQ(run(repository->signInAnonymously()).identity->id, first.identity->id);
}

TEST_F(UserAuthRepositoryTest, AccountAnswersAndGuards) {
    const UserSessionState session = signIn();
    // Nothing to change: the same state back and no request.
    backEnd.clearLog();
    // Empty changes return the session as it was passed in, compared as a whole.
    EXPECT_EQ(run(repository->updateProfile(session, {})), session);
    EXPECT_TRUE(backEnd.requests().isEmpty());
    UserSessionState tokenless = session;
    // A blank jwt is treated like a missing one.
    tokenless.jwt = QStringLiteral(" ");
    EXPECT_EQ(describeException(failure(repository->updateProfile(tokenless, UserProfileChanges{QStringLiteral("x")}))),
              QStringLiteral("Missing access token for profile update."));
    EXPECT_EQ(describeException(failure(repository->bindEmail(tokenless, QStringLiteral("a@b.c"), QStringLiteral("p")))),
              QStringLiteral("Missing access token for email binding."));
    EXPECT_EQ(describeException(failure(repository->bindPhone(tokenless, QStringLiteral("1"), QStringLiteral("2")))),
              QStringLiteral("Missing access token for phone binding."));
    // The guards run before anything is sent; one check after all three calls is enough because
    // the log was cleared above.
    EXPECT_TRUE(backEnd.requests().isEmpty());

    // The avatar catalogue, read against the base URL in effect.
    const QList<OnlineAvatarCategory> categories = run(repository->listAvatarCategories());
    ASSERT_EQ(categories.size(), 4);
    EXPECT_EQ(categories.at(2), (OnlineAvatarCategory{7, QStringLiteral("卡通"), QStringLiteral("Carton")}));
    const OnlineAvatarPage page = run(repository->listAvatarsByCategory(7, 0, 50));
    ASSERT_EQ(page.items.size(), 2);
    EXPECT_EQ(page.items.at(0).imageUrl, backEnd.baseUrl() + QStringLiteral("/uploads/avatars/c1.png"));
    EXPECT_EQ(page.total, 2);

    // The availability check never fails.
    EXPECT_EQ(run(repository->checkEmailAvailability(QStringLiteral("writer@example.org"))), true);
    // There are three results: true for a registered address, false for an unknown one, and
    // nothing when the server gave no usable answer. A caller must not read the last as false.
    EXPECT_EQ(run(repository->checkEmailAvailability(QStringLiteral("nobody@example.org"))), false);
    // The two replies are used up in order by the next two calls. The second has status 200, but
    // "yes" is a text and not a boolean, so it counts as unknown too.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/check-email"),
                   {Reply::json(500, {}), Reply::json(200, {{"exists", "yes"}})});
    EXPECT_EQ(run(repository->checkEmailAvailability(QStringLiteral("writer@example.org"))), std::nullopt);
    EXPECT_EQ(run(repository->checkEmailAvailability(QStringLiteral("writer@example.org"))), std::nullopt);
    backEnd.clearLog();
    EXPECT_EQ(run(repository->checkEmailAvailability(QStringLiteral("  "))), std::nullopt);
    EXPECT_TRUE(backEnd.requests().isEmpty());

    EXPECT_EQ(run(repository->requestPasswordReset(QStringLiteral("writer@example.org"))),
              QStringLiteral("If the address is registered, a reset e-mail is on its way."));
    // An empty 200 is accepted here and gives the built-in text, unlike the HTML 200 in the error
    // table, which is reported as malformed.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/auth/forgot-password"), {Reply::text(200, "")});
    EXPECT_EQ(run(repository->requestPasswordReset(QStringLiteral("writer@example.org"))),
              QStringLiteral("Password reset requested."));

    // A failed deletion leaves the stored token.
    backEnd.script(QStringLiteral("DELETE"), QStringLiteral("/user/account"), {Reply::json(500, {})});
    // The stored token may go only after the server has confirmed the deletion; dropping it first
    // would sign the user out of an account that still exists.
    failure(repository->deleteAccount(*session.jwt));
    EXPECT_TRUE(storedRefreshToken());
}

TEST_F(UserAuthRepositoryTest, LegacyUpgradeNeedsAValidLegacyUserId) {
    const struct {
        Json legacyUserId;
        // Accepted are a positive whole number and the same number as plain decimal text. "042"
        // fails for its leading zero, and 42.0 because it is a floating-point value in JSON, even
        // though it equals 42.
        bool accepted;
    } cases[] = {
        {Json(42), true},       {Json("42"), true}, {Json(0), false},    {Json("042"), false},
        {Json(nullptr), false}, {Json(-3), false},  {Json(42.0), false}, {Json(true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legacyUserId.dump());
        // Starts from an empty store, so a token found afterwards must come from this upgrade.
        run(tokens->clearRefreshToken());
        // A valid token answer for an existing user, so the legacy id is the one thing that
        // decides the case.
        Json answer = backEnd.accounts().tokenAnswer(QStringLiteral("u-1001"));
        answer["migration"] = {{"legacyUserId", c.legacyUserId}};
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/migration/dav-odure/upgrade"), {Reply::json(200, answer)});
        if (c.accepted) {
            EXPECT_TRUE(run(repository->upgradeFromLegacyDavOdureWechatCode(QStringLiteral("wx"))).isAuthenticated());
            EXPECT_TRUE(storedRefreshToken());
        } else {
            EXPECT_EQ(describeException(failure(repository->upgradeFromLegacyDavOdureWechatCode(QStringLiteral("wx")))),
                      QStringLiteral("Legacy account verification did not return a valid legacy user id."));
            // The id has to be checked before the tokens are written: the refused answer did carry
            // a valid pair.
            EXPECT_EQ(storedRefreshToken(), std::nullopt);
        }
    }
    // Through the model: the legacy account's QQ proof signs a guest in as its account.
    const UserSessionState upgraded = run(repository->upgradeFromLegacyDavOdureSocial(
        QStringLiteral("qq-token-42"), QStringLiteral("qq"), QStringLiteral("qq-uid-42")));
    // The loop's scripted replies are used up by now, so the account model answers and picks the
    // account by the QQ uid and token.
    EXPECT_EQ(upgraded.identity->email, QStringLiteral("old@example.org"));
}

} // namespace
