/*
 * Checks that a refusal keeps its code and tells its text in the current interface language, with
 * its named values filled in. Each row builds the refusal once under an English and once under a
 * Chinese locale scope, and the text is read after throwing it and catching it as its base class.
 */
#include "shared_kit_test_support.h"

#include "features/story/domain/story_refusal.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The text a refusal tells, caught as the StateError every screen handles.
QString toldText(const StoryRefusal &refusal) {
    // Catching by reference to the base keeps the thrown object whole, so the text is the
    // refusal's own and not that of a plain StateError.
    try {
        throw refusal;
    } catch (const StateError &error) {
        return error.toString();
    }
}

TEST(StoryRefusalTest, IsToldInTheInterfaceLanguageUnderItsCode) {
    struct Case {
        // A function instead of a finished refusal, so that it is built inside the locale scope; a
        // refusal built while the table is set up would exist before either language is chosen.
        StoryRefusal (*make)();
        const char *code;
        const char *english;
        const char *chinese;
    };
    // Values are passed as name and text pairs, and one set must serve both languages: "3-4"
    // becomes "chapters 3-4" in one and "第3-4章" in the other.
    const Case cases[] = {
        {[] { return StoryRefusal(StoryRefusal::summaryBlank); }, "summaryBlank", "A summary cannot be empty.",
         "概要不能为空"},
        {[] { return StoryRefusal(StoryRefusal::regionAmbiguous, {{QStringLiteral("name"), QStringLiteral("北境")}}); },
         "regionAmbiguous", "Several regions are named “北境”, so the faction’s region is unclear.",
         "地域「北境」重复，无法确定势力归属。"},
        {[] {
             return StoryRefusal(StoryRefusal::mergeRangeHoldsOther,
                                 {{QStringLiteral("title"), QStringLiteral("Duel")}, {QStringLiteral("range"), QStringLiteral("3-4")}});
         },
         "mergeRangeHoldsOther",
         "Another minor rhythm, “Duel” (chapters 3-4), lies within the merged range; review the outline’s ranges first.",
         "合并范围内还有其它小节奏「Duel」（第3-4章），请先审核大纲区间。"},
        {[] { return StoryRefusal(StoryRefusal::proseSummaryTooShort, {{QStringLiteral("count"), QStringLiteral("50")}}); },
         "proseSummaryTooShort", "The chapter summary has fewer than 50 characters.", "本章概要不足 50 字"},
        {[] { return StoryRefusal(StoryRefusal::suggestionTargetKindChanged); }, "suggestionTargetKindChanged",
         "The entry this suggestion changes is no longer of the same kind.", "该建议要修改的条目类型已改变。"},
        // Read under the AI notice and the world entry form, which say the same.
        {[] { return StoryRefusal(StoryRefusal::childSummaryBlank, {{QStringLiteral("title"), QStringLiteral("Act")}}); },
         "childSummaryBlank", "The rhythm “Act” below has an empty summary, so this level cannot be summed up in full",
         "下级节奏「Act」概要为空，无法完整归纳"},
        {[] { return StoryRefusal::worldEntry(WorldEntryRefusal::titleTooLong); }, "worldEntryTitleTooLong",
         "The title can be at most 20 characters.", "标题不能超过 20 字"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        {
            // The braces end this scope before the Chinese one begins, so the two locales never
            // overlap.
            const test::LocaleScope english(QStringLiteral("en"));
            const StoryRefusal refusal = c.make();
            EXPECT_EQ(refusal.code(), QLatin1String(c.code));
            EXPECT_EQ(toldText(refusal), QString::fromUtf8(c.english));
        }
        {
            const test::LocaleScope chinese(QStringLiteral("zh"));
            EXPECT_EQ(toldText(c.make()), QString::fromUtf8(c.chinese));
        }
    }
}

} // namespace
