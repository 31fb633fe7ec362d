/*
 * Checks two steps that work on finished import plans: cutting chapters into rhythm stages and
 * beats, and auditing what a migration would create against what the old data held. The rhythm
 * tests make chapter plans by hand, turn them into numbered inputs and render the stages as short
 * texts. The audit test instead runs both planners on one payload and hands their plans to the
 * audit together with that payload, so its expected counts depend on the planners' behaviour as
 * well.
 */
#include "legacy_plan_test_support.h"
#include "migration_test_support.h"

#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/domain/legacy_migration_audit.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/domain/legacy_rhythm_plan.h"
#include "features/story/domain/word_count_calculator.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The sort is zero-based while chapter numbers start at 1, so sort 0 is expected as chapter 1. The
// kind keeps its default, which the tests count as a regular chapter; a preface or appendix has to
// set it afterwards.
LegacyChapterImportPlan regularChapter(qint64 sort, std::optional<QString> volume = std::nullopt,
                                       QString markdown = {}) {
    LegacyChapterImportPlan chapter;
    chapter.targetChapterId = QStringLiteral("c%1").arg(sort);
    chapter.sortOrder = sort;
    chapter.legacyVolumeTitle = std::move(volume);
    chapter.markdown = std::move(markdown);
    return chapter;
}

// "title:start-end[beat,beat]" per stage.
QStringList stageTexts(const std::vector<LegacyRhythmStagePlan> &stages) {
    QStringList out;
    for (const auto &stage : stages) {
        QStringList beats;
        for (const auto &beat : stage.beats) {
            beats.append(QStringLiteral("%1:%2-%3").arg(beat.title).arg(beat.startChapter).arg(beat.endChapter));
        }
        out.append(QStringLiteral("%1:%2-%3[%4]")
                       .arg(stage.title)
                       .arg(stage.startChapter)
                       .arg(stage.endChapter)
                       .arg(beats.join(QLatin1Char(','))));
    }
    return out;
}

// An empty parent leaves "parentid" out altogether instead of writing an empty one, which is how
// the root topics are made.
Json auditTopic(const std::string &id, const std::string &type, const std::string &parent, Json extra,
                const std::string &work) {
    Json data = std::move(extra);
    data["bid"] = work;
    data["type"] = type;
    if (!parent.empty()) {
        data["parentid"] = parent;
    }
    return test::legacyPlanRecord(id, std::move(data));
}

} // namespace

TEST(LegacyRhythmPlanTest, VolumesBecomeStagesCutIntoBeatsOfFive) {
    const QString v = QStringLiteral("V");
    struct Row {
        const char *name;
        std::vector<LegacyChapterImportPlan> chapters;
        QStringList stages;
    };
    std::vector<LegacyChapterImportPlan> twelve;
    for (int i = 0; i < 12; ++i) {
        twelve.push_back(regularChapter(i, v));
    }
    // Chapters 1 to 3 have no volume and 4 to 7 have V, with chapter 5 spelling it "  V ". The
    // titles must be trimmed before they are compared, or V would break into three stages.
    std::vector<LegacyChapterImportPlan> mixed;
    for (int i = 0; i < 7; ++i) {
        mixed.push_back(regularChapter(i, i < 3 ? std::nullopt : std::optional(i == 4 ? QStringLiteral("  V ") : v)));
    }
    LegacyChapterImportPlan preface = regularChapter(-1);
    preface.kind = LegacyImportTargetChapterKind::preface;
    LegacyChapterImportPlan appendix = regularChapter(1);
    appendix.kind = LegacyImportTargetChapterKind::appendix;
    // Stages follow runs of equal titles, so a title that returns after another opens a new stage.
    // Beats are cut inside a stage: twelve chapters give 5 + 5 + 2. An untitled run beside a
    // titled one is named by its range, but when no chapter has a title, blank ones included,
    // there are no stages at all.
    const std::vector<Row> rows{
        {"twelve chapters in V", twelve, {"V:1-12[第1–5章:1-5,第6–10章:6-10,第11–12章:11-12]"}},
        {"no volume titles", {regularChapter(0), regularChapter(1, QStringLiteral("  "))}, {}},
        {"untitled run then V; blanks around a title do not split it",
         mixed,
         {"第1–3章:1-3[第1–3章:1-3]", "V:4-7[第4–7章:4-7]"}},
        {"one title in two runs gives two stages",
         {regularChapter(0, v), regularChapter(1, QStringLiteral("W")), regularChapter(2, v)},
         {"V:1-1[第1章:1-1]", "W:2-2[第2章:2-2]", "V:3-3[第3章:3-3]"}},
        {"a preface and an appendix move nothing", {preface, regularChapter(0, v), appendix}, {"V:1-1[第1章:1-1]"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stageTexts(buildLegacyRhythmPlan(legacyRhythmChaptersFrom(row.chapters))), row.stages);
    }
    EXPECT_TRUE(buildLegacyRhythmPlan({}).empty());
    // A lone input numbered 7 keeps its number in the range, so ranges come from the inputs'
    // numbers and not from their position in the list.
    LegacyRhythmChapterInput seventh{7, 7, 0, v, QStringLiteral(" Summary ")};
    const auto single = buildLegacyRhythmPlan({seventh});
    EXPECT_EQ(stageTexts(single), QStringList{QStringLiteral("V:7-7[第7章:7-7]")});
    EXPECT_EQ(single.front().summary, QStringLiteral("Summary"));
}

TEST(LegacyRhythmPlanTest, ChapterInputsNumberRegularChaptersAndMeasureTheirText) {
    LegacyChapterImportPlan preface = regularChapter(-1, std::nullopt, QStringLiteral("preface"));
    preface.kind = LegacyImportTargetChapterKind::preface;
    // The preface is dropped before numbering, so four plans give three inputs and sort 0 becomes
    // chapter 1.
    const auto inputs = legacyRhythmChaptersFrom({
        preface,
        regularChapter(0, QStringLiteral("V"), QStringLiteral(" \n```\ncode\n```\u3000\u00a0\t")),
        regularChapter(1, std::nullopt, QStringLiteral("a b```x```c```y```d\n```unclosed")),
        regularChapter(2, std::nullopt, QStringLiteral("中文 字")),
    });
    ASSERT_EQ(inputs.size(), 3u);
    // The count is 0 because the closed code fence is left out and the rest is white space,
    // including the ideographic and no-break spaces.
    EXPECT_EQ(inputs[0], (LegacyRhythmChapterInput{1, 1, 0, QStringLiteral("V"), std::nullopt}));
    // Both closed fences go, leaving a, b, c and d, but an unclosed fence is ordinary text and its
    // backticks count too: 4 + 3 + 8 = 15.
    EXPECT_EQ(inputs[1].wordCount, QStringLiteral("abcd```unclosed").size());
    EXPECT_EQ(inputs[2].storageNumber, 3);
    EXPECT_EQ(inputs[2].displayNumber, 3);
    EXPECT_EQ(inputs[2].wordCount, 3);
}

TEST(LegacyMigrationAuditTest, ComparesSourceWordsAndCastWithWhatThePlansCreate) {
    // w2 is both unnamed and password-protected, so one work shows the default title and the
    // blocking issue.
    Json blocked = test::legacyNovel("w2", "");
    blocked["data"]["ispassword"] = true;
    const Json payload = test::legacyPlanPayload(Json{
        {"QJ_Books", Json::array({test::legacyNovel("w1"), blocked})},
        {"QJ_Topics", Json::array({
                          auditTopic("r", "root", "", {{"body", "root words here"}}, "w1"),
                          auditTopic("s", "section", "r", {{"body", "abc"}, {"sort", 1}}, "w1"),
                          auditTopic("sc", "screen", "s", {{"title", "x"}, {"body", "de\r\nfg"}}, "w1"),
                          auditTopic("i", "idea", "r", {{"body", "idea words"}}, "w1"),
                          auditTopic("r2", "root", "", Json::object(), "w2"),
                      })},
        {"QJ_Actors", Json::array({test::legacyPlanRecord("a1", {{"bid", "w1"}, {"name", "A"}}),
                                   test::legacyPlanRecord("a2", {{"bid", "w2"}, {"name", "B"}}),
                                   test::legacyPlanRecord("a3", {{"name", "no work"}}), Json("skipped")})},
        {"QJ_ActorLines", Json::array({test::legacyPlanRecord("l1", {{"bid", "w1"}, {"from", "a1"}, {"to", "a2"}})})},
    });
    // The people planner refuses a store holding a non-object element; the audit reads past it.
    Json peoplePayload = payload;
    // Index 3 is the plain string after the three actor records; an actor added before it would
    // shift the index.
    peoplePayload["stores"]["QJ_Actors"].erase(3);
    const auto source = test::legacyPlanSource();
    const LegacyImportPlan importPlan = LegacyImportPreflightPlanner().build(payload, source);
    const LegacyPeopleImportPlan peoplePlan = LegacyPeoplePreflightPlanner().build(peoplePayload, source);
    const auto audits = auditLegacyIkvxMigration(payload, peoplePlan, importPlan);
    ASSERT_EQ(audits.size(), 2u);

    const auto &ready = audits[0];
    EXPECT_TRUE(ready.ready);
    ASSERT_EQ(ready.chapters.size(), 2u);
    // The root and ideas bring no source words, even where the root's body became a chapter.
    EXPECT_EQ(ready.chapters[0], (LegacyIkvxMigrationChapterAudit{QStringLiteral("正文"), 1, 0, 3}));
    // Section "abc" (1) and scene "x\nde\nfg" (3); the Markdown adds the heading's "###".
    EXPECT_EQ(ready.chapters[1].topicCount, 2);
    EXPECT_EQ(ready.chapters[1].sourceWordCount, 4);
    // The expected value is counted from the planned Markdown, so it follows the planner's output
    // if the heading format changes.
    EXPECT_EQ(ready.chapters[1].targetWordCount,
              countMixedLanguageWords(importPlan.works()[0].chapters[1].markdown));
    EXPECT_EQ(ready.sourceWordCount, 4);
    // a2 belongs to w2 and a3 names no work, which leaves a1 for this one.
    EXPECT_EQ(ready.sourceActorCount, 1);
    EXPECT_EQ(ready.plannedCharacterCount, 1);
    EXPECT_EQ(ready.sourceRelationshipCount, 1);
    // The line belongs to w1 but ends at a2 in w2, so the people planner retains it. The audit
    // shows the loss as 1 in the source against 0 planned.
    EXPECT_EQ(ready.plannedRelationshipCount, 0);

    // Blocking stops the chapters of a protected work but not its cast: the people plan still
    // holds one character for w2.
    const auto &locked = audits[1];
    EXPECT_FALSE(locked.ready);
    EXPECT_EQ(locked.title, QStringLiteral("未命名作品"));
    EXPECT_TRUE(locked.chapters.empty());
    EXPECT_EQ(locked.blockingIssueCodes, QStringList{QStringLiteral("protected_work_requires_policy")});
    EXPECT_EQ(locked.sourceActorCount, 1);
    EXPECT_EQ(locked.plannedCharacterCount, 1);

    // With stores that are not an object the audit returns an empty list, where the people planner
    // throws for the same shape.
    Json storeless = payload;
    storeless["stores"] = Json::array();
    EXPECT_TRUE(auditLegacyIkvxMigration(storeless, peoplePlan, importPlan).empty());
}
