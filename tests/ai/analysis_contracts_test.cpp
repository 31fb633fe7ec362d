/*
 * Checks three small contracts that the analysis results rest on: how severities combine, which
 * suggestion modes count as read-only, and how numbers survive JSON. Severity is tested first for
 * one section and then for a report built from several, using the same helper.
 */
#include "ai_test_support.h"

#include "features/ai/domain/ai_number.h"
#include "features/story/domain/ai_story_suggestion_modes.h"
#include "features/ai/domain/graph_health_report.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Only the severities matter to these tests, so the other finding fields stay empty.
GraphHealthSectionReport healthSection(QList<GraphHealthSeverity> severities) {
    GraphHealthSectionReport out;
    out.title = QStringLiteral("人物");
    for (const GraphHealthSeverity severity : severities) out.findings.append(GraphHealthFinding{severity, {}, {}, {}});
    return out;
}

} // namespace

TEST(AnalysisContractsTest, GraphHealthSeverityIsTheGravestFinding) {
    using S = GraphHealthSeverity;
    // No findings at all reads as info, the lowest grade.
    EXPECT_EQ(healthSection({}).severity(), S::info);
    EXPECT_EQ(healthSection({S::warning, S::critical, S::warning}).severity(), S::critical);
    EXPECT_EQ(healthSection({S::info, S::warning}).severity(), S::warning);

    // The gravest finding must win wherever it stands, and empty sections must not change the
    // result. In the last row one critical finding in the second section outweighs a later
    // warning.
    const struct {
        QList<QList<S>> sections;
        S expected;
    } reports[] = {
        {{}, S::info},
        {{{}, {S::info, S::info}}, S::info},
        {{{S::info}, {}, {S::warning}}, S::warning},
        {{{S::info}, {S::critical}, {S::warning, S::info}}, S::critical},
    };
    for (const auto &c : reports) {
        GraphHealthReport report;
        for (const auto &severities : c.sections) report.sections.append(healthSection(severities));
        EXPECT_EQ(report.severity(), c.expected) << c.sections.size();
    }
}

TEST(AnalysisContractsTest, ReadOnlyAnalysisModesMatchExactly) {
    for (const char *mode : {"rhythm_assessment", "book_rhythm", "book_quality", "chapter_analysis_review_note"})
        EXPECT_TRUE(AiStorySuggestionModes::isReadOnlyAnalysis(QString::fromLatin1(mode))) << mode;
    // No trimming or case folding takes place: a leading space or capitals make the mode an
    // unknown one.
    for (const char *mode : {"BOOK_QUALITY", " book_quality", "chapter_patch", ""})
        EXPECT_FALSE(AiStorySuggestionModes::isReadOnlyAnalysis(QString::fromLatin1(mode))) << mode;
    EXPECT_FALSE(AiStorySuggestionModes::isReadOnlyAnalysis(std::nullopt));
}

// A sum of two integers stays an integer (5), and one fractional operand makes it fractional
// (2.5). Equality includes the form, so 2 and 2.0 differ even though their values match.
TEST(AnalysisContractsTest, NumbersKeepTheirJsonForm) {
    EXPECT_EQ(json::dump((AiNumber(2) + AiNumber(3)).toJson()), QStringLiteral("5"));
    EXPECT_EQ(json::dump((AiNumber(2) + AiNumber(0.5)).toJson()), QStringLiteral("2.5"));
    EXPECT_EQ(json::dump(AiNumber(2.0).toJson()), QStringLiteral("2.0"));
    EXPECT_NE(AiNumber(2), AiNumber(2.0));
    EXPECT_EQ(AiNumber::read(Json::parse(R"({"n": 7})"), "n"), AiNumber(7));
    EXPECT_EQ(AiNumber::read(Json::parse(R"({"n": 7.0})"), "n"), AiNumber(7.0));
    // The fallback is used when the key is absent.
    EXPECT_EQ(AiNumber::read(Json::parse(R"({})"), "n", AiNumber(1.5)), AiNumber(1.5));
}
