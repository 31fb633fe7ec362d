/*
 * Checks with tables of cases how a fact found in a book is judged: whether it is promoted,
 * updates something known, stays with its chapter or goes to review. Two neighbouring checks are
 * covered as well, one that holds back weak world rule suggestions and one that rejects scraps of
 * punctuation as names. The functions are called directly on values, without a database, so the
 * cases do not depend on each other.
 */
#include "ai_test_support.h"

#include "features/ai/domain/book_fact_admission.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::aiJson;

TEST(BookFactAdmissionTest, FirstMatchingRuleDecides) {
    using Kind = BookFactAdmissionKind;
    // Decodes UTF-8 because some rows hold Chinese text. The reasons are plain ASCII, so Latin-1
    // is enough for them further down.
    const auto text = [](const char *value) { return QString::fromUtf8(value); };
    // The rows show the order of the rules: unverified evidence, author-owned target, existing
    // target, core role, strong importance, durable world constraint, and otherwise chapter only.
    // The second row has an existing target too, yet ends in review, because ownership is asked
    // first.
    const struct {
        const char *name;
        // Fields a row leaves out keep their defaults, and evidenceVerified defaults to false. A
        // new row has to set it, or the first rule decides. Designators must follow the order in
        // which the struct declares its fields.
        BookFactAdmissionRequest request;
        Kind kind;
        // Compared as well as the kind, since two rules can share a kind: promoteNew comes with
        // three different reasons here.
        const char *reason;
    } cases[] = {
        {"unverified lead",
         {.kind = text("character"), .importance = text("core"), .analysisRoleTier = text("lead")},
         Kind::reviewConflict, "unverified_evidence"},
        {"author-owned target before importance",
         {.kind = text("character"), .hasExistingTarget = true, .evidenceVerified = true, .authorOwnedTarget = true,
          .analysisRoleTier = text("lead")},
         Kind::reviewConflict, "author_owned_target"},
        {"existing target",
         {.kind = text("relationship"), .hasExistingTarget = true, .evidenceVerified = true},
         Kind::existingUpdate, "existing_canonical_entity"},
        {"core role tier by mode",
         {.kind = text("block"), .evidenceVerified = true, .mode = text("character_block_create"),
          .analysisRoleTier = text(" Secondary_Lead ")},
         Kind::promoteNew, "core_character_first_appearance"},
        {"minor role tier",
         {.kind = text("character"), .evidenceVerified = true, .analysisRoleTier = text("minor")},
         Kind::chapterOnly, "no_long_term_importance_evidence"},
        {"strong world rule",
         {.kind = text("world_rule"), .evidenceVerified = true, .importance = text("  MAJOR ")},
         Kind::promoteNew, "strong_narrative_importance"},
        {"strong faction by mode",
         {.kind = text("faction"), .evidenceVerified = true, .importance = text("关键"), .mode = text("faction_create")},
         Kind::promoteNew, "strong_narrative_importance"},
        {"strong relationship",
         {.kind = text("relationship"), .evidenceVerified = true, .importance = text("major")},
         Kind::chapterOnly, "no_long_term_importance_evidence"},
        {"durable law",
         {.kind = text("world_rule"), .evidenceVerified = true, .statement = text("Mages MUST register"),
          .worldCategory = text(" LAW ")},
         Kind::promoteNew, "durable_world_constraint"},
        {"durable 规则",
         {.kind = text("world_rule"), .evidenceVerified = true, .statement = text("城内不得御剑"),
          .worldCategory = text("规则")},
         Kind::promoteNew, "durable_world_constraint"},
        // No word boundaries: "mustard" holds "must".
        {"mustard",
         {.kind = text("world_rule"), .evidenceVerified = true, .statement = text("a mustard field"),
          .worldCategory = text("rule")},
         Kind::promoteNew, "durable_world_constraint"},
        {"durable custom category",
         {.kind = text("world_rule"), .evidenceVerified = true, .statement = text("never"),
          .worldCategory = text("custom")},
         Kind::chapterOnly, "no_long_term_importance_evidence"},
    };
    for (const auto &c : cases) {
        const auto decision = decideBookFactAdmission(c.request);
        EXPECT_EQ(decision.kind, c.kind) << c.name;
        EXPECT_EQ(decision.reason, QString::fromLatin1(c.reason)) << c.name;
    }
}

TEST(BookFactAdmissionTest, WorldRuleSuggestionReview) {
    // A rule needs review when neither its importance nor its wording supports it. 城中多雾 with low
    // importance is held back, the same text passes with 核心, and 城中永远多雾 passes by its wording
    // alone. Modes other than create and update, and other block kinds, are not held back.
    const struct {
        const char *payload;
        bool needsReview;
    } cases[] = {
        {R"({"mode":"block_update","blockKind":"world_rule","worldCategory":"rule","analysisImportance":"low","summary":"城中多雾"})", true},
        {R"({"mode":" block_create ","blockKind":" world_rule","worldCategory":" RULE ","summary":"城中多雾"})", true},
        // Only "rule" counts here, while admission also takes "law".
        {R"({"mode":"block_update","blockKind":"world_rule","worldCategory":"law","summary":"城中多雾"})", false},
        {R"({"mode":"block_update","blockKind":"world_rule","worldCategory":"rule","analysisImportance":"核心","summary":"城中多雾"})", false},
        {R"({"mode":"block_update","blockKind":"world_rule","worldCategory":"rule","summary":"城中永远多雾"})", false},
        {R"({"mode":"block_delete","blockKind":"world_rule","worldCategory":"rule","summary":"x"})", false},
        {R"({"mode":"block_update","blockKind":"world_entry","worldCategory":"rule","summary":"x"})", false},
        {R"({})", false},
    };
    for (const auto &c : cases) EXPECT_EQ(worldRuleSuggestionNeedsReview(aiJson(c.payload)), c.needsReview) << c.payload;

    // A category of the wrong JSON type must throw instead of reading as "no match", which would
    // let the suggestion through without review.
    try {
        worldRuleSuggestionNeedsReview(aiJson(R"({"mode":"block_update","blockKind":"world_rule","worldCategory":5})"));
        ADD_FAILURE() << "a number as category";
    } catch (const AppException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("json_type_error"));
    }
}

// A name that is only punctuation, or punctuation around one character, is a scrap the model
// cut from the text, not a name.
TEST(BookFactAdmissionTest, PunctuationFragmentsAreNoNames) {
    // Both the punctuation and the number of other characters matter. "了，" leaves one character
    // beside a mark and is a scrap, 林 has no mark and is a name, and 「林舟」 leaves two characters
    // and is a name. An empty name counts as a scrap.
    const struct {
        QString name;
        bool fragment;
    } cases[] = {
        {QString::fromUtf8("了，"), true},   {QString::fromUtf8("\u201d林"), true}, {QString::fromUtf8("\u201c\u201d"), true},
        {QString::fromUtf8(" ，。 "), true}, {QString(), true},                  {QStringLiteral("A."), true},
        {QString::fromUtf8("林"), false},    {QString::fromUtf8("林舟"), false},  {QString::fromUtf8("「林舟」"), false},
        {QStringLiteral("O'Neil"), false},   {QStringLiteral("Dr. Li"), false},
    };
    for (const auto &c : cases) EXPECT_EQ(isPunctuationFragmentName(c.name), c.fragment) << c.name.toStdString();
}
