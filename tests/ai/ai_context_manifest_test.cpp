/*
 * Checks the manifest that tells which context sources go into an AI request and why. The tests
 * hand blocks, settings, a selection and the user's text to AiContextManifestBuilder::build, then
 * pick entries by key and compare their state, reason, counts and preview. The parameterised tests
 * run once in English and once in Chinese and look the expected reasons up in the table; a last
 * test compares literal texts to show that the language really changes.
 */
#include "ai_test_support.h"
#include "features/ai/domain/ai_context_manifest.h"
#include "l10n/localization_runtime.h"
#include "prompt_test_blocks.h"
#include "shared_kit_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Serves both as the expected order and as the index for entryOf. A new source has to be added at
// its exact place, or every lookup after it lands on the wrong entry.
const QStringList manifestOrder = {
    "currentChapter", "currentChapterFulltext", "outlineTargets", "unresolvedForeshadowing", "workInfo",
    "chapterSummaries", "chapterFulltext", "prevChapterTail", "nextChapterSummary", "chapterPrompt",
    "character", "rhythm", "rhythmNeighbors", "bondEvent", "faction", "powerStage", "worldRule",
    "writingNorms", "selectedText", "nearbyText", "userInput",
};

// Finds the entry by position, which holds only while the manifest follows manifestOrder. The
// reference points into the manifest, so that must outlive it. A key missing from the list gives
// -1, which is out of range for at().
const AiContextManifestEntry &entryOf(const AiContextManifest &manifest, const QString &key) {
    return manifest.entries.at(manifestOrder.indexOf(key));
}

// The record and token counts are set by hand and not worked out from the content, so the tests
// can see them carried through unchanged. The label prefix sets a block's own label apart from the
// fallback one.
ContextBlock manifestBlock(const QString &key, const QString &content, qint64 loaded, qint64 tokens,
                           bool smartFiltered = false) {
    ContextBlock block = test::promptBlock(key, content);
    block.label = QStringLiteral("标签·") + key;
    block.loaded = loaded;
    block.tokens = tokens;
    block.smartFiltered = smartFiltered;
    return block;
}

class AiContextManifestTest : public ::testing::TestWithParam<const char *> {
protected:
    // Being a member, it is in force before the test body starts and until after it ends, so the
    // manifest and the expected texts are made in the same language.
    test::LocaleScope locale{QString::fromLatin1(GetParam())};
};

TEST_P(AiContextManifestTest, WithoutBlocksEveryEntryIsOutWithItsFallbackLabel) {
    const AiContextManifest manifest =
        AiContextManifestBuilder::build({}, ContinuePromptConfig{}, std::nullopt, AiFunctionType::continueWriting, QString());
    ASSERT_EQ(manifest.entries.size(), 21);
    EXPECT_TRUE(manifest.includedEntries().isEmpty());
    EXPECT_EQ(manifest.excludedEntries(), manifest.entries);
    EXPECT_EQ(manifest.includedTokenEstimate(), 0);

    QStringList labels;
    QStringList keys;
    for (const AiContextManifestEntry &entry : manifest.entries) {
        labels << entry.label;
        keys << entry.key;
    }
    EXPECT_EQ(keys, manifestOrder);
    // The same Chinese labels are expected in both runs: the fallback labels do not follow the
    // locale, unlike the reasons below.
    EXPECT_EQ(labels.join(QLatin1Char('|')),
              QStringLiteral("当前章节|本章全文|已关联大纲节点|未回收伏笔|作品信息|前章摘要|前章全文|前章末尾|后章概要|"
                             "图谱创作约束|角色|节奏|相邻节奏|情感/关系|势力|能力成长|世界规则|写作规范|选中文本|选区前后文|用户补充要求"));
    EXPECT_EQ(entryOf(manifest, "currentChapter").reason, appText("aiManifestReasonChapterAnchorMissing"));
    EXPECT_EQ(entryOf(manifest, "outlineTargets").reason, appText("aiManifestReasonRequiredEmpty"));
    EXPECT_EQ(entryOf(manifest, "workInfo").reason, appText("aiManifestReasonNoContent"));
    // Switched off in the default settings, and smart-filtered there.
    EXPECT_EQ(entryOf(manifest, "writingNorms").reason, appText("aiManifestReasonDisabled"));
    EXPECT_TRUE(entryOf(manifest, "character").smartFiltered);
    // Continuing a text makes no use of a selection, so the reason is "unused" and not "missing".
    EXPECT_EQ(entryOf(manifest, "selectedText").reason, appText("aiManifestReasonSelectionUnused"));
    EXPECT_EQ(entryOf(manifest, "userInput").reason, appText("aiManifestReasonUserInputMissing"));
}

TEST_P(AiContextManifestTest, EachSourceReportsWhyItIsInOrOut) {
    ContinuePromptConfig config;
    config.rhythm = {true, 3, false};
    config.worldRule = {false, 10, true};
    // One character over the preview limit: this text is cut to 120 and gets "...", while the 120
    // characters of currentChapter are shown whole.
    const QString long121 = QString(121, QChar(u'灯'));
    // The mix separates text from record counts: outlineTargets and faction have records but no
    // text and stay out, while rhythm has text but no records and goes in. workInfo comes twice to
    // show which block is used.
    const QList<ContextBlock> blocks = {
        manifestBlock("currentChapter", QString(120, QChar(u'潮')), 1, 84),
        manifestBlock("outlineTargets", QString(), 2, 0),
        manifestBlock("workInfo", QStringLiteral("旧的"), 1, 1),
        manifestBlock("workInfo", long121, 1, 85),
        // A placeholder: text, but no records.
        manifestBlock("rhythm", QStringLiteral("暂无节奏"), 0, 0),
        manifestBlock("character", QStringLiteral("林舟"), 2, 2, true),
        manifestBlock("bondEvent", QStringLiteral("互相试探"), 1, 3),
        manifestBlock("worldRule", QStringLiteral("雾起不点灯"), 3, 4),
        manifestBlock("faction", QString(), 4, 0, true),
    };
    // The selection and the user's text are trimmed first, the ideographic space included. That
    // leaves five and four characters, estimated at 4 and 3 tokens.
    const AiContextManifest manifest = AiContextManifestBuilder::build(
        blocks, config, QStringLiteral("  他推开门。 "), AiFunctionType::expand, QStringLiteral("\u3000多写声音"));

    struct Row {
        const char *key;
        bool included;
        const char *reason;
        qint64 tokens;
        qint64 loaded;
        bool smartFiltered;
    };
    // A source switched off reports nothing of its block: worldRule has 3 records and 4 tokens but
    // shows 0 and 0, and its smart flag is the setting's, not the block's. A source that is on but
    // empty keeps its record count, as faction does with 4.
    const Row rows[] = {
        {"currentChapter", true, "aiManifestReasonChapterAnchor", 84, 1, false},
        {"outlineTargets", false, "aiManifestReasonRequiredEmpty", 0, 2, false},
        {"workInfo", true, "aiManifestReasonEnabledRecords", 85, 1, false},
        {"rhythm", true, "aiManifestReasonFallbackNote", 0, 0, false},
        {"character", true, "aiManifestReasonSmartFiltered", 2, 2, true},
        {"bondEvent", true, "aiManifestReasonEnabledRecords", 3, 1, false},
        {"worldRule", false, "aiManifestReasonDisabled", 0, 0, true},
        // Dropped by the budget: the setting is on but there is nothing.
        {"powerStage", false, "aiManifestReasonNoContent", 0, 0, true},
        {"faction", false, "aiManifestReasonNoContent", 0, 4, true},
        {"selectedText", true, "aiManifestReasonSelection", 4, 1, false},
        {"userInput", true, "aiManifestReasonUserInput", 3, 1, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const AiContextManifestEntry &entry = entryOf(manifest, QString::fromLatin1(row.key));
        EXPECT_EQ(entry.included, row.included);
        EXPECT_EQ(entry.reason, appText(QString::fromLatin1(row.reason)));
        EXPECT_NE(entry.reason, QString::fromLatin1(row.reason)) << "a text of the table, not the key";
        EXPECT_EQ(entry.tokens, row.tokens);
        EXPECT_EQ(entry.loaded, row.loaded);
        EXPECT_EQ(entry.smartFiltered, row.smartFiltered);
        if (!entry.included) {
            EXPECT_TRUE(entry.preview.isEmpty());
        }
    }
    EXPECT_EQ(entryOf(manifest, "workInfo").label, QStringLiteral("标签·workInfo")) << "the later block wins";
    EXPECT_EQ(entryOf(manifest, "currentChapter").preview, QString(120, QChar(u'潮')));
    EXPECT_EQ(entryOf(manifest, "workInfo").preview, long121.left(120) + QStringLiteral("..."));
    EXPECT_EQ(entryOf(manifest, "selectedText").preview, QStringLiteral("他推开门。"));
    EXPECT_EQ(entryOf(manifest, "userInput").preview, QStringLiteral("多写声音"));
    // Makes 181. The replaced workInfo block and the 4 tokens of the disabled worldRule are not in
    // it; the 4 here belongs to the selection.
    EXPECT_EQ(manifest.includedTokenEstimate(), 84 + 85 + 0 + 2 + 3 + 4 + 3);
    EXPECT_EQ(manifest.includedEntries().size() + manifest.excludedEntries().size(), 21);
}

TEST_P(AiContextManifestTest, ASelectionOfSpacesCountsAsNone) {
    const std::optional<QString> spaces = QStringLiteral("   ");
    // The entry is out for every function tried; only the reason depends on whether the function
    // works on a selection. The reason is returned as a copy, since the manifest ends with the
    // call.
    const auto reasonFor = [&](AiFunctionType function) {
        const AiContextManifest manifest = AiContextManifestBuilder::build({}, ContinuePromptConfig{}, spaces, function, QString());
        EXPECT_FALSE(entryOf(manifest, "selectedText").included);
        return entryOf(manifest, "selectedText").reason;
    };
    EXPECT_EQ(reasonFor(AiFunctionType::expand), appText("aiManifestReasonSelectionMissing"));
    EXPECT_EQ(reasonFor(AiFunctionType::polish), appText("aiManifestReasonSelectionMissing"));
    EXPECT_EQ(reasonFor(AiFunctionType::continueWriting), appText("aiManifestReasonSelectionUnused"));
}

INSTANTIATE_TEST_SUITE_P(Languages, AiContextManifestTest, ::testing::Values("en", "zh"));

TEST(AiContextManifestLanguageTest, ReasonsAreInTheLanguageOfTheBuild) {
    // Entry 4 is workInfo in manifestOrder. The text is copied out before the scope ends, so each
    // call sees only its own language.
    const auto reason = [](const char *locale) {
        test::LocaleScope scope{QString::fromLatin1(locale)};
        return AiContextManifestBuilder::build({}, ContinuePromptConfig{}, std::nullopt, AiFunctionType::expand, QString())
            .entries.at(4)
            .reason;
    };
    // Literal texts on purpose: comparing with appText would also pass if both sides ignored the
    // locale.
    EXPECT_EQ(reason("en"), QStringLiteral("On, but nothing to include"));
    EXPECT_EQ(reason("zh"), QStringLiteral("已开启，但没有可用内容"));
}

} // namespace
