/*
 * Follows AI failures on their way to the user: an exception is reduced to a code or text, and a
 * code is turned into a display message. The first two tests pin those two halves separately. The
 * tests after them cover the billing echo, credit amounts, the summary relay and the token reader,
 * and share no state with one another. Only the relay test needs the gateway fixture, because it
 * sends real requests to a scripted back end.
 */
#include "ai_gateway_fixture.h"
#include "shared_kit_test_support.h"
#include "features/ai/data/ai_access_token_reader.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/summary_ai_relay.h"
#include "shared/domain/credit_format.h"

#include <QSignalSpy>

namespace inkvale::test {
namespace {

// Without an installed message table a message is its key, which is what the table names.
TEST(AiErrorFeedback, EveryCodeHasItsMessageAndOthersTheFallback) {
    // Several codes share one message on purpose, such as upstream_timeout and network_timeout.
    // The last four rows, down to the empty code, end at the general aiErrorRequestFailed.
    const QList<std::pair<QString, QString>> rows{
        {"insufficient_credits", "aiInsufficientPoints"},
        {"unauthorized", "aiErrorUnauthorized"},
        {"ai_unavailable", "aiErrorUnavailable"},
        {"upstream_error", "aiErrorUpstream"},
        {"upstream_timeout", "aiErrorTimeout"},
        {"upstream_rejected", "aiErrorRejected"},
        {"operation_in_progress", "aiErrorInProgress"},
        {"upstream_stream_interrupted", "aiErrorUpstream"},
        {"upstream_empty_delivery", "aiErrorEmptyDelivery"},
        {"ai_stream_missing_terminal", "aiErrorStreamMissingTerminal"},
        {"billing_unavailable", "aiErrorBillingUnavailable"},
        {"billing_settlement_failed", "aiErrorBillingSettlementFailed"},
        {"invalid_action", "aiErrorInvalidRequest"},
        {"invalid_quality_tier", "aiErrorInvalidRequest"},
        {"invalid_action_result", "aiErrorInvalidResult"},
        {"backend_not_configured", "aiErrorBackendNotConfigured"},
        {"network_timeout", "aiErrorTimeout"},
        {aiPromptBudgetExceeded, "aiErrorPromptTooLong"},
        {"ai_request_failed", "aiErrorRequestFailed"},
        {"ai_network_error", "aiErrorRequestFailed"},
        {"ai_response_too_large", "aiErrorRequestFailed"},
        {"", "aiErrorRequestFailed"},
    };
    for (const auto &[code, key] : rows) EXPECT_EQ(aiDisplayErrorMessage(code), key) << code.toStdString();
    EXPECT_EQ(aiDisplayErrorMessage(std::nullopt), QStringLiteral("aiErrorRequestFailed"));
    // A caller's own text replaces the general message only.
    EXPECT_EQ(aiDisplayErrorMessage(QStringLiteral("ai_network_error"), QStringLiteral("封面生成失败")),
              QStringLiteral("封面生成失败"));
    // A code with a message of its own ignores the caller's text, so "x" does not show.
    EXPECT_EQ(aiDisplayErrorMessage(QStringLiteral("upstream_timeout"), QStringLiteral("x")),
              QStringLiteral("aiErrorTimeout"));
}

TEST(AiErrorFeedback, FailuresAreDescribedByTheirCode) {
    EXPECT_EQ(describeAnalysisError(aiExceptionForCode(QStringLiteral("upstream_timeout"))),
              QStringLiteral("upstream_timeout"));
    EXPECT_EQ(describeAnalysisError(aiExceptionForCode(QStringLiteral("insufficient_credits"))),
              QStringLiteral("insufficient_credits"));
    // This code comes back as its own exception type, so a caller can tell a shortage by type as
    // well as by code.
    EXPECT_TRUE(failureIs<AiInsufficientPointsException>(aiExceptionForCode(QStringLiteral("insufficient_credits"))));
    EXPECT_EQ(describeAnalysisError(std::make_exception_ptr(AiAuthRequiredException())), QStringLiteral("unauthorized"));
    // A StateError is described by its message, here unchanged.
    EXPECT_EQ(describeAnalysisError(std::make_exception_ptr(StateError(QStringLiteral("AI 摘要响应缺少有效 summary 字段")))),
              QStringLiteral("AI 摘要响应缺少有效 summary 字段"));
    // A plain exception loses its outer spaces and the "Bad state: " prefix, leaving only the last
    // word.
    EXPECT_EQ(describeAnalysisError(std::make_exception_ptr(std::runtime_error("  Bad state: 断开 "))),
              QStringLiteral("断开"));
    EXPECT_TRUE(isAiInsufficientPointsError(QStringLiteral("insufficient_credits")));
    EXPECT_FALSE(isAiInsufficientPointsError(std::nullopt));
    EXPECT_FALSE(isAiInsufficientPointsError(QStringLiteral("unauthorized")));
}

TEST(AiBillingSettlement, EqualEchoesNotifyEachTime) {
    AiBillingSettlementNotifier notifier;
    QSignalSpy changed(&notifier, &AiBillingSettlementNotifier::changed);
    EXPECT_FALSE(notifier.state());
    const AiBillingCallback callback = aiCoverBillingCallback(&notifier);
    callback(AiBillingResult{2, 96.0});
    const auto first = notifier.state();
    callback(AiBillingResult{2, 96.0});
    // A notifier that skipped unchanged values would count 1 here.
    EXPECT_EQ(changed.count(), 2);
    // Both echoes hold {2, 96.0}, so the inequality compares identity, not content: each echo is
    // stored as a new object.
    EXPECT_NE(first, notifier.state());
    EXPECT_EQ(*notifier.state(), (AiBillingResult{2, 96.0}));
}

TEST(CreditFormat, WholeValuesHaveNoDecimals) {
    // 1.005 has no exact double and is stored slightly below, so two decimals give 1.00 and not
    // 1.01. The values of 1e300 are far outside any 64-bit integer, so whole amounts cannot be
    // formatted through an integer cast.
    const QList<std::pair<double, QString>> rows{
        {12, "12"}, {12.0, "12"}, {0.5, "0.50"}, {12.3, "12.30"}, {-3, "-3"}, {0, "0"}, {1.005, "1.00"},
        {9007199254740992.0, "9007199254740992"}, {1e300, QString::number(1e300, 'f', 0)},
        {-1e300, QString::number(-1e300, 'f', 0)}};
    // A one followed by 300 zeros; this checks the length without relying on QString::number.
    EXPECT_EQ(formatCredits(1e300).size(), 301);
    for (const auto &[value, text] : rows) EXPECT_EQ(formatCredits(value), text) << value;
}

class SummaryAiRelayTest : public AiGatewayFixture {};

TEST_F(SummaryAiRelayTest, TakesTheFirstPresentSummaryMember) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    auto ai = service();
    SummaryAiRelay relay(*ai);
    const SummaryAiPrompt prompt{QStringLiteral("只输出 JSON。"), QStringLiteral("第一章正文")};
    EXPECT_EQ(blockingWait(relay.generate(prompt)), QStringLiteral("主角推开门，发现屋里一片漆黑。"));
    const Json body = *backEnd.last(QStringLiteral("POST"), fakeai::jsonPath).json;
    EXPECT_EQ(body["action"], "summarizeChapter");
    EXPECT_EQ(body["qualityTier"], "standard");
    EXPECT_EQ(body["messages"][0], Json({{"role", "system"}, {"content", "只输出 JSON。"}}));

    // An empty expected text marks a reply that must fail. In the third row "summary" is present
    // but empty, and it still wins over "text": the relay does not look further for a usable
    // member.
    const QList<std::pair<Json, QString>> cases{
        {Json{{"text", "  正文摘要  "}}, QStringLiteral("正文摘要")},
        {Json{{"content", "内容"}}, QStringLiteral("内容")},
        {Json{{"summary", ""}, {"text", "被忽略"}}, QString()},
        {Json{{"summary", 3}}, QString()},
        {Json::object(), QString()},
    };
    for (const auto &[data, expected] : cases) {
        // The reply is scripted before the call, one for each case.
        backEnd.script(QStringLiteral("POST"), fakeai::jsonPath, {fakeai::jsonOk(data)});
        if (expected.isEmpty()) {
            const auto error = failureOf(relay.generate(prompt));
            EXPECT_TRUE(failureIs<StateError>(error)) << data.dump();
            EXPECT_EQ(describeAnalysisError(error), QStringLiteral("AI 摘要响应缺少有效 summary 字段"));
        } else {
            EXPECT_EQ(blockingWait(relay.generate(prompt)), expected);
        }
    }
}

TEST(AiAccessTokenReader, ReadsTheSessionAtEachCall) {
    UserSessionState session;
    // The lambda reads the session by reference, so the token set below is seen by a reader built
    // before it.
    const AiAccessTokenReader reader = aiAccessTokenReaderFor([&session] { return session; });
    EXPECT_EQ(blockingWait(reader()), std::nullopt);
    session.jwt = QStringLiteral("t-2");
    EXPECT_EQ(blockingWait(reader()), QStringLiteral("t-2"));
}

} // namespace
} // namespace inkvale::test
