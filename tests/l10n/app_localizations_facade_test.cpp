#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace inkvale;

namespace {

class GeneratedFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto bundle = std::make_shared<test::MapAssetBundle>();
        bundle->put(QStringLiteral("assets/l10n/en.json"), R"({
            "cashWithdrawSectionTitleStatus": "Withdrawal status",
            "communityReviewQueueSummary": "{pending} of {total} waiting",
            "communityForumDetailStats": "{views} views · {comments} comments · {likes} likes",
            "messageAggregatedActors": "{name} and {count} others",
            "academyMasterApplyFailed": "Couldn't apply: {error}",
            "chapterWords": "{count} words",
            "numberingStyle_ke-cn": "Scene one",
            "estimatedWords_gte-2000k": "Over 2M words",
            "growth.title": "Growth"
        })");
        runtime = std::make_unique<LocalizationRuntime>(std::make_shared<MemoryAppPreferences>(), bundle);
        inkvale::blockingWait(runtime->initialize(QStringLiteral("en_US")));
        LocalizationRuntime::setCurrent(runtime.get());
    }
    void TearDown() override { LocalizationRuntime::setCurrent(nullptr); }

    std::unique_ptr<LocalizationRuntime> runtime;
    test::ConsoleCapture console;
};

TEST_F(GeneratedFacadeTest, AccessorsOperationsAndKeyConstants) {
    const auto l10n = AppLocalizations::of();
    ASSERT_TRUE(l10n.has_value());

    // The one accessor whose name differs from its key.
    EXPECT_EQ(l10n->cashWithdrawStatusSectionTitle(), QStringLiteral("Withdrawal status"));

    // Integers as plain digits: no grouping separator, a leading "-".
    EXPECT_EQ(l10n->communityReviewQueueSummary(3, 10), QStringLiteral("3 of 10 waiting"));
    EXPECT_EQ(l10n->communityReviewQueueSummary(1000, -2), QStringLiteral("1000 of -2 waiting"));
    EXPECT_EQ(l10n->communityForumDetailStats(1234567, 0, 12),
              QStringLiteral("1234567 views · 0 comments · 12 likes"));
    // Arguments fill their own placeholders whatever their kinds.
    EXPECT_EQ(l10n->messageAggregatedActors(QStringLiteral("Lin"), 4), QStringLiteral("Lin and 4 others"));
    // Texts pass unchanged: a count the caller already formatted stays as it is.
    EXPECT_EQ(l10n->chapterWords(QStringLiteral("1.2万")), QStringLiteral("1.2万 words"));

    // Error arguments take their text form, whether an exception or a text.
    EXPECT_EQ(l10n->academyMasterApplyFailed(AppException(QStringLiteral("network_timeout"), QStringLiteral("Timed out"))),
              QStringLiteral("Couldn't apply: Timed out"));
    EXPECT_EQ(l10n->academyMasterApplyFailed(std::runtime_error("disk full")), QStringLiteral("Couldn't apply: disk full"));
    EXPECT_EQ(l10n->academyMasterApplyFailed(QStringLiteral("offline")), QStringLiteral("Couldn't apply: offline"));

    // Keys built from an identifier.
    EXPECT_EQ(l10n->numberingStyleName(QStringLiteral("ke-cn")), QStringLiteral("Scene one"));
    EXPECT_EQ(l10n->estimatedWordsTag(QStringLiteral("gte-2000k")), QStringLiteral("Over 2M words"));
    EXPECT_EQ(l10n->numberingStyleName(QStringLiteral("unknown")), QStringLiteral("numberingStyle_unknown"));

    // A key without a text yields the key itself.
    EXPECT_EQ(l10n->communityTab(), QStringLiteral("communityTab"));

    // Key constants name the exact key, dotted ones included.
    EXPECT_EQ(QString(MessageKeys::growth_title), QStringLiteral("growth.title"));
    EXPECT_EQ(appText(MessageKeys::growth_title), QStringLiteral("Growth"));
    EXPECT_EQ(QString(MessageKeys::estimatedWords_gte_2000k), QStringLiteral("estimatedWords_gte-2000k"));
    EXPECT_EQ(QString(MessageKeys::cashWithdrawSectionTitleStatus), QStringLiteral("cashWithdrawSectionTitleStatus"));
}

} // namespace
