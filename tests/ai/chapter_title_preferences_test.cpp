/*
 * Checks how chapter title preferences are read from JSON, written back and copied. A table sends
 * JSON texts through fromJson and compares the fields that are clamped or fall back to a default,
 * while values of a wrong type must end in an AppException. The second test takes one changed
 * object through toJson and back, then shows that copyWith skips the limits fromJson applies.
 */
#include "ai_test_support.h"

#include "features/ai/domain/chapter_title_preferences.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::aiJson;

TEST(ChapterTitlePreferencesTest, FromJsonFillsAndClamps) {
    using Strategy = ChapterTitleBodyStrategy;
    // A row names only the keys it changes; the rest must come out as 2, 12, 3, summaryFirst and
    // medium. Lengths end up within 2 to 12, and a maximum below the minimum is raised to it, so 8
    // and 4 give 8 and 8. A null maximum counts as absent. Title counts stay within 1 to 5, and
    // strategy names are case-sensitive.
    const struct {
        const char *json;
        qint64 minLength, maxLength, previousTitleCount;
        Strategy strategy;
        QString spoilerLevel;
    } cases[] = {
        {"{}", 2, 12, 3, Strategy::summaryFirst, QStringLiteral("medium")},
        {R"({"minLength": 1, "maxLength": 20})", 2, 12, 3, Strategy::summaryFirst, QStringLiteral("medium")},
        {R"({"minLength": 8, "maxLength": 4})", 8, 8, 3, Strategy::summaryFirst, QStringLiteral("medium")},
        {R"({"minLength": 30, "maxLength": null})", 12, 12, 3, Strategy::summaryFirst, QStringLiteral("medium")},
        {R"({"previousTitleCount": 0})", 2, 12, 1, Strategy::summaryFirst, QStringLiteral("medium")},
        {R"({"previousTitleCount": 9})", 2, 12, 5, Strategy::summaryFirst, QStringLiteral("medium")},
        {R"({"bodyStrategy": "summary_with_excerpt"})", 2, 12, 3, Strategy::summaryWithExcerpt,
         QStringLiteral("medium")},
        {R"({"bodyStrategy": "fulltext"})", 2, 12, 3, Strategy::fulltext, QStringLiteral("medium")},
        {R"({"bodyStrategy": "Fulltext"})", 2, 12, 3, Strategy::summaryFirst, QStringLiteral("medium")},
        // Kept unchecked; it behaves as "medium" where it is used.
        {R"({"spoilerLevel": "extreme"})", 2, 12, 3, Strategy::summaryFirst, QStringLiteral("extreme")},
    };
    for (const auto &c : cases) {
        const auto preferences = ChapterTitleGenerationPreferences::fromJson(aiJson(c.json));
        EXPECT_EQ(preferences.minLength, c.minLength) << c.json;
        EXPECT_EQ(preferences.maxLength, c.maxLength) << c.json;
        EXPECT_EQ(preferences.previousTitleCount, c.previousTitleCount) << c.json;
        EXPECT_EQ(preferences.bodyStrategy, c.strategy) << c.json;
        EXPECT_EQ(preferences.spoilerLevel, c.spoilerLevel) << c.json;
    }
    // The defaults for absent keys have to agree with those of a default-constructed object.
    EXPECT_EQ(ChapterTitleGenerationPreferences::fromJson(aiJson("{}")), ChapterTitleGenerationPreferences{});

    // A wrong type is refused, not converted: 3.0 is no integer and 1 is no boolean.
    for (const char *wrong : {R"({"minLength": "3"})", R"({"minLength": 3.0})", R"({"keepOriginalKeywords": 1})",
                              R"({"bodyStrategy": 2})", R"({"spoilerLevel": false})"}) {
        try {
            ChapterTitleGenerationPreferences::fromJson(aiJson(wrong));
            ADD_FAILURE() << wrong;
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("json_type_error")) << wrong;
        }
    }
}

TEST(ChapterTitlePreferencesTest, JsonFormAndUnclampedCopy) {
    ChapterTitleGenerationPreferences preferences;
    preferences.keepOriginalKeywords = true;
    preferences.bodyStrategy = ChapterTitleBodyStrategy::summaryWithExcerpt;
    const QString stored = json::dump(preferences.toJson());
    // Compared as one text, so the key order is part of the stored form.
    EXPECT_EQ(stored, QStringLiteral(R"({"minLength":2,"maxLength":12,"keepOriginalKeywords":true,)"
                                     R"("spoilerLevel":"medium","bodyStrategy":"summary_with_excerpt",)"
                                     R"("includeThemeSummary":true,"includePreviousTitles":true,"previousTitleCount":3})"));
    EXPECT_EQ(ChapterTitleGenerationPreferences::fromJson(json::parse(stored)), preferences);

    // fromJson would turn 20 and 0 into 12 and 1; copyWith keeps both, even with the minimum above
    // the maximum.
    const auto copy = preferences.copyWith({.minLength = 20, .previousTitleCount = 0});
    EXPECT_EQ(copy.minLength, 20);
    EXPECT_EQ(copy.maxLength, 12);
    EXPECT_EQ(copy.previousTitleCount, 0);
    EXPECT_TRUE(copy.keepOriginalKeywords);
}
