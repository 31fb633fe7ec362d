/*
 * Pins down what a SocialApiException holds and how it prints, whether it comes from a server
 * response, a client-side factory or a bare message. Two codes run side by side: the optional one
 * the server sent, and a client code that is present even when the server sent none. A table
 * covers the server responses; the other tests cover the errors raised in the app and the texts
 * that change with the language.
 */
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "shared_kit_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// One server response and what is expected from it: name, status, body and headers go in, the
// remaining fields are compared with the exception.
struct ResponseCase {
    const char *name;
    int status;
    const char *body;
    // The cases spell the retry header both as Retry-After and as retry-after, so the lookup has
    // to ignore case.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The body's "error" text with outer spaces removed: " bad_input " becomes "bad_input". Empty
    // when the body has no such field.
    std::optional<QString> code;
    // Taken from the body's "message", else from its code, else built from the status, as in "HTTP
    // 502".
    QString message;
    // Whole seconds. A usable body value beats the header: "30" with a header of 5 gives 30, and
    // 12.9 is cut to 12. The body value "soon" falls back to the header's 7, while a header
    // holding a date gives no hint.
    std::optional<int> retryAfter;
    // Follows the status in these cases, not the server's code: 401, 403 and 429 have their own
    // names, 502 and 503 give server_error, and 302, 400 and 404 give http_error.
    QString clientCode;
};

TEST(SocialApiExceptionTest, FromResponseReadsCodeMessageAndRetryHint) {
    const std::vector<ResponseCase> cases = {
        {"forbidden without message", 403, R"({"error": "forbidden"})", {}, QStringLiteral("forbidden"),
         QStringLiteral("forbidden"), std::nullopt, QStringLiteral("forbidden")},
        {"502 without fields", 502, "{}", {}, std::nullopt, QStringLiteral("HTTP 502"), std::nullopt,
         QStringLiteral("server_error")},
        {"message beats code", 400, R"({"error": " bad_input ", "message": " Bad input "})", {},
         QStringLiteral("bad_input"), QStringLiteral("Bad input"), std::nullopt, QStringLiteral("http_error")},
        {"retry hint as text", 429, R"({"retryAfterSec": "30"})", {{"Retry-After", "5"}}, std::nullopt,
         QStringLiteral("HTTP 429"), 30, QStringLiteral("rate_limited")},
        {"retry hint as decimal", 429, R"({"retryAfterSec": 12.9})", {}, std::nullopt, QStringLiteral("HTTP 429"), 12,
         QStringLiteral("rate_limited")},
        {"retry hint from header", 429, "{}", {{"Retry-After", " 5 "}}, std::nullopt, QStringLiteral("HTTP 429"), 5,
         QStringLiteral("rate_limited")},
        {"unusable body hint falls back to header", 503, R"({"retryAfterSec": "soon"})", {{"retry-after", "7"}},
         std::nullopt, QStringLiteral("HTTP 503"), 7, QStringLiteral("server_error")},
        {"HTTP-date header", 429, "{}", {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}}, std::nullopt,
         QStringLiteral("HTTP 429"), std::nullopt, QStringLiteral("rate_limited")},
        {"401 from the server", 401, R"({"error": "auth_required"})", {}, QStringLiteral("auth_required"),
         QStringLiteral("auth_required"), std::nullopt, QStringLiteral("unauthorized")},
        {"redirect", 302, "{}", {}, std::nullopt, QStringLiteral("HTTP 302"), std::nullopt, QStringLiteral("http_error")},
        {"body not an object", 404, R"({"raw": [1]})", {}, std::nullopt, QStringLiteral("HTTP 404"), std::nullopt,
         QStringLiteral("http_error")},
    };
    for (const ResponseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = SocialApiException::fromResponse({c.status, c.headers}, Json::parse(c.body));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.retryAfter(), c.retryAfter);
        EXPECT_EQ(error.clientCode(), c.clientCode);
        // Through the base class, code() yields the client code; called on the derived type it
        // yields the server's optional one.
        EXPECT_EQ(static_cast<const AppException &>(error).code(), c.clientCode);
        // Even a 502 or 503 is an answer, so it does not count as a network error.
        EXPECT_FALSE(error.isNetworkError());
    }
}

TEST(SocialApiExceptionTest, ClientRaisedErrorsAndTheirTextForms) {
    const auto signIn = SocialApiException::authenticationRequired();
    EXPECT_EQ(signIn.toString(), QStringLiteral("SocialApiException (401) [auth_required]该操作需要先登录。"));
    // Raised in the app, this 401 keeps auth_required as its client code. The same status and code
    // from a server give unauthorized, as the table shows.
    EXPECT_EQ(signIn.clientCode(), QStringLiteral("auth_required"));
    // A blank action falls back to the default wording, but a usable one is inserted untrimmed, so
    // the next check keeps its leading space.
    EXPECT_EQ(SocialApiException::authenticationRequired(QStringLiteral("   ")).message(), QStringLiteral("该操作需要先登录。"));
    EXPECT_EQ(SocialApiException::authenticationRequired(QStringLiteral(" 发帖")).message(), QStringLiteral(" 发帖需要先登录。"));

    const auto timeout = SocialApiException::networkTimeout();
    // With no status the parentheses are left out of the text form; the code stays in brackets,
    // directly before the message.
    EXPECT_EQ(timeout.toString(), QStringLiteral("SocialApiException [network_timeout]请求超时，请检查网络后重试。"));
    EXPECT_TRUE(timeout.isNetworkError());
    EXPECT_EQ(timeout.statusCode(), std::nullopt);
    const auto unavailable = SocialApiException::networkUnavailable();
    EXPECT_EQ(unavailable.clientCode(), QStringLiteral("network_unavailable"));
    EXPECT_TRUE(unavailable.isNetworkError());

    // A repository's message-only error: no code, no status; the answer lacked something.
    const SocialApiException missing(QStringLiteral("Missing post"));
    EXPECT_EQ(missing.toString(), QStringLiteral("SocialApiException Missing post"));
    EXPECT_EQ(missing.clientCode(), QStringLiteral("malformed_response"));

    const auto limited = SocialApiException::fromResponse({429, {}}, Json::parse(R"({"error": "slow_down", "retryAfterSec": 9})"));
    // The body has no message, so its code appears twice: once in brackets and once as the
    // message.
    EXPECT_EQ(limited.toString(), QStringLiteral("SocialApiException (429) [slow_down]slow_down retryAfter=9"));
    // Only the message is replaced; status, code, retry hint and client code carry over.
    const auto renamed = limited.copyWith(QStringLiteral("Later"));
    EXPECT_EQ(renamed.toString(), QStringLiteral("SocialApiException (429) [slow_down]Later retryAfter=9"));
    EXPECT_EQ(renamed.clientCode(), QStringLiteral("rate_limited"));
}

TEST(SocialApiExceptionTest, NotConfiguredAndQuotaTextsFollowTheLanguage) {
    {
        // The inner block ends the English scope before the Chinese one starts, so the two do not
        // overlap.
        const test::LocaleScope english(QStringLiteral("en"));
        EXPECT_EQ(SocialApiException::backendNotConfigured().message(), QStringLiteral("No server is configured."));
        // This exception prints its message alone, without a class name or code in front.
        EXPECT_EQ(StorageQuotaExceededException().toString(), StorageQuotaExceededException::defaultMessage());
        EXPECT_TRUE(StorageQuotaExceededException().toString().startsWith(QStringLiteral("Your storage space is full")));
    }
    const test::LocaleScope chinese(QStringLiteral("zh"));
    const auto notConfigured = SocialApiException::backendNotConfigured();
    EXPECT_EQ(notConfigured.message(), QStringLiteral("未配置服务器。"));
    // The codes checked from here on are fixed identifiers and do not change with the language,
    // unlike the messages.
    EXPECT_EQ(notConfigured.clientCode(), QStringLiteral("backend_not_configured"));
    EXPECT_FALSE(notConfigured.isNetworkError());
    EXPECT_TRUE(StorageQuotaExceededException().toString().startsWith(QStringLiteral("存储空间已满")));
    EXPECT_EQ(StorageQuotaExceededException().code(), QStringLiteral("storage_quota_exceeded"));
}

} // namespace
