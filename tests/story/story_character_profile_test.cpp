/*
 * Pins down how character data is read and cleaned: tier and gender words, tag lists, and the JSON
 * payload of a story block. A profile draws on two sources, the block's own columns and the parsed
 * payload, and toDraft then copies it into an editable draft with optional overrides. The helpers
 * keep the block constant and vary the payload, so a difference between two profiles comes from
 * the JSON. Reading is expected to be lenient: odd values fall back to defaults.
 */
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_character_profile.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The title carries spaces on purpose, to show later that the profile keeps the name as stored.
StoryBlock characterProfileBlock(const QString &payloadJson = QStringLiteral("{}")) {
    StoryBlock block;
    block.id = QStringLiteral("c1");
    block.workId = QStringLiteral("w1");
    block.chapterId = QStringLiteral("ch1");
    block.kind = QStringLiteral("character");
    block.title = QStringLiteral(" 沈知夏 ");
    block.summary = QStringLiteral("s");
    block.payloadJson = payloadJson;
    block.sourceType = QStringLiteral("model_essay");
    return block;
}

// Only the parsed second argument varies; the block keeps its default "{}" as payload text.
StoryCharacterProfile profileOf(const char *payload) {
    return StoryCharacterProfile::fromBlock(characterProfileBlock(), Json::parse(payload));
}

} // namespace

TEST(StoryCharacterVocabulary, TiersGendersAndScopes) {
    // Case, outer whitespace and the separator between the words do not matter. Whatever is left
    // unrecognised, empty or missing reads as supporting, so a tier always results.
    const struct {
        std::optional<QString> text;
        StoryCharacterRoleTier tier;
    } tiers[] = {
        {QStringLiteral("Secondary-Lead"), StoryCharacterRoleTier::secondaryLead},
        {QStringLiteral("secondary_lead"), StoryCharacterRoleTier::secondaryLead},
        {QStringLiteral("SECONDARY LEAD"), StoryCharacterRoleTier::secondaryLead},
        {QStringLiteral("secondaryLead"), StoryCharacterRoleTier::secondaryLead},
        {QStringLiteral(" LEAD\t"), StoryCharacterRoleTier::lead},
        {QStringLiteral("temporary"), StoryCharacterRoleTier::temporary},
        {QStringLiteral("_-"), StoryCharacterRoleTier::supporting},
        {QString(), StoryCharacterRoleTier::supporting},
        {QStringLiteral("major"), StoryCharacterRoleTier::supporting},
        {std::nullopt, StoryCharacterRoleTier::supporting},
    };
    for (const auto &c : tiers) {
        // The placeholder tells a missing text from an empty one in a failure message.
        EXPECT_EQ(storyCharacterRoleTierFromStorageValue(c.text), c.tier) << c.text.value_or("<none>").toStdString();
    }
    // Many spellings are read, but this one is written.
    EXPECT_EQ(storageValue(StoryCharacterRoleTier::secondaryLead), QStringLiteral("secondary_lead"));

    // Gender has no default tier to fall back on: an unknown word gives nullopt. Case and outer
    // spaces, the ideographic one included, are ignored, while the short form "m" and the Chinese
    // word are not recognised.
    const struct {
        std::optional<QString> text;
        std::optional<StoryCharacterGender> gender;
    } genders[] = {
        {QStringLiteral(" Male "), StoryCharacterGender::male},
        {QStringLiteral("FEMALE\u3000"), StoryCharacterGender::female},
        {QStringLiteral("other"), StoryCharacterGender::other},
        {QStringLiteral("m"), std::nullopt},
        {QStringLiteral("男"), std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : genders) {
        EXPECT_EQ(storyCharacterGenderFromValue(c.text), c.gender) << c.text.value_or("<none>").toStdString();
    }

    using Tier = StoryCharacterRoleTier;
    using Scope = StoryCharacterReferenceScope;
    // The scopes nest: core takes secondaryLead but not supporting, formal takes supporting too,
    // and temporary is in neither. isFormalRole below draws the same line between supporting and
    // temporary.
    EXPECT_TRUE(storyCharacterMatchesScope(Tier::supporting, Scope::formal));
    EXPECT_FALSE(storyCharacterMatchesScope(Tier::supporting, Scope::core));
    EXPECT_TRUE(storyCharacterMatchesScope(Tier::secondaryLead, Scope::core));
    EXPECT_FALSE(storyCharacterMatchesScope(Tier::temporary, Scope::formal));
    EXPECT_FALSE(storyCharacterMatchesScope(Tier::temporary, Scope::core));
    EXPECT_FALSE(StoryCharacterDraft{.roleTier = Tier::temporary}.isFormalRole());
    EXPECT_TRUE(StoryCharacterDraft{.roleTier = Tier::supporting}.isFormalRole());
}

TEST(StoryCharacterTags, NormaliseAndMerge) {
    // Each of these characters is one UTF-16 unit, so twenty of them exceed the limit of twelve by
    // eight.
    const QString twentyHan = QString(20, QChar(0x5B57));
    // An emoji straddling the cut: the lone high half is dropped, never stored.
    const QString pairAtCut = QStringLiteral("abcdefghijk😀z");
    // t0 to t14, three more than a tag list may hold.
    QStringList fifteen;
    for (int k = 0; k < 15; ++k) fifteen << QStringLiteral("t%1").arg(k);
    // The length limit counts UTF-16 units. In pairAtCut the letters fill units 0 to 10 and the
    // emoji takes 11 and 12, so a cut after twelve would halve it and eleven letters remain. With
    // ten letters the emoji fills units 10 and 11 and stays. Full-width letters become plain ones,
    // and of tags differing only in case the first spelling wins. In the last case a, A and
    // fifteen more give a plus t0 to t10, twelve in all.
    const struct {
        const char *name;
        QStringList input;
        QStringList expected;
    } cases[] = {
        {"full width and case", {QStringLiteral("ＡＢＣ"), QStringLiteral("abc"), QStringLiteral("Abc")}, {QStringLiteral("ABC")}},
        {"whitespace runs", {QStringLiteral("a\u3000 b\tc")}, {QStringLiteral("a b c")}},
        {"blank skipped", {QStringLiteral(" \u3000 "), QString(), QStringLiteral(" x ")}, {QStringLiteral("x")}},
        {"cut to twelve", {twentyHan}, {QString(12, QChar(0x5B57))}},
        {"pair at the cut", {pairAtCut}, {QStringLiteral("abcdefghijk")}},
        {"pair before the cut", {QStringLiteral("abcdefghij😀z")}, {QStringLiteral("abcdefghij😀")}},
        {"first twelve", fifteen, fifteen.mid(0, 12)},
        {"duplicates do not count toward twelve",
         QStringList{QStringLiteral("a"), QStringLiteral("A")} + fifteen,
         QStringList{QStringLiteral("a")} + fifteen.mid(0, 11)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(normalizeStoryCharacterTags(c.input), c.expected) << c.name;
    }

    // The shared tag appears once, and three new ones follow it. The last, 温柔, is left out
    // although a list may hold twelve, so the merge also limits what it takes from the second
    // list.
    EXPECT_EQ(mergeStoryCharacterTags({QStringLiteral("冷静")}, {QStringLiteral("冷静"), QStringLiteral("机警"),
                                                               QStringLiteral("寡言"), QStringLiteral("倔强"),
                                                               QStringLiteral("温柔")}),
              (QStringList{QStringLiteral("冷静"), QStringLiteral("机警"), QStringLiteral("寡言"), QStringLiteral("倔强")}));
    // The result still holds at most twelve.
    EXPECT_EQ(mergeStoryCharacterTags(fifteen.mid(0, 11), {QStringLiteral("n1"), QStringLiteral("n2")}),
              fifteen.mid(0, 11) + QStringList{QStringLiteral("n1")});
    // Merging normalises too: the full-width letter becomes "A", and the "a" offered next is then
    // its duplicate.
    EXPECT_EQ(mergeStoryCharacterTags({QStringLiteral("Ａ")}, {QStringLiteral("a"), QStringLiteral("b")}),
              (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
}

TEST(StoryCharacterProfileRead, ReadsEveryKeyAndToleratesMistypedValues) {
    // A payload with every key filled, some with awkward values, plus an unknown key that must do
    // no harm.
    const StoryCharacterProfile full = profileOf(R"({
        "roleTier": "lead", "gender": "Female ", "avatarUri": "/a.png", "story": "past",
        "aliases": ["小沈", "", 7, null], "tags": ["刑警", "冷静"], "job": "  刑警 ", "home": "临江城",
        "mentionCount": 3.9, "chapterMentionCounts": {"ch1": 2, "ch2": "4", "ch3": -1.5},
        "promotedFromTemporary": true, "powerStageNodeId": "n1", "powerStageName": "筑基", "extra": 1})");
    EXPECT_EQ(full.characterBlockId, QStringLiteral("c1"));
    EXPECT_EQ(full.workId, QStringLiteral("w1"));
    // Taken from the block title untrimmed; cleaning the name is not part of reading.
    EXPECT_EQ(full.characterName, QStringLiteral(" 沈知夏 "));
    EXPECT_EQ(full.chapterId, QStringLiteral("ch1"));
    EXPECT_EQ(full.sourceType, QStringLiteral("model_essay"));
    EXPECT_EQ(full.roleTier, StoryCharacterRoleTier::lead);
    // The raw text is kept with its trailing space, and genderValue() interprets it on demand.
    EXPECT_EQ(full.gender, QStringLiteral("Female "));
    EXPECT_EQ(full.genderValue(), StoryCharacterGender::female);
    // Elements that are not text are turned into text and not skipped: 7 becomes "7", null becomes
    // "null", and the empty string stays.
    EXPECT_EQ(full.aliases, (QStringList{QStringLiteral("小沈"), QString(), QStringLiteral("7"), QStringLiteral("null")}));
    // job and home join the tags and come first. The trimmed job equals the tag 刑警, so that tag
    // appears once, followed by the home and the remaining tag.
    EXPECT_EQ(full.tags, (QStringList{QStringLiteral("刑警"), QStringLiteral("临江城"), QStringLiteral("冷静")}));
    // Fractions are cut toward zero, so 3.9 gives 3.
    EXPECT_EQ(full.mentionCount, 3);
    // A chapter keeps its key even when its count is unusable: the text "4" counts as 0, and -1.5
    // is cut to -1.
    const QMap<QString, qint64> counts{{QStringLiteral("ch1"), 2}, {QStringLiteral("ch2"), 0}, {QStringLiteral("ch3"), -1}};
    EXPECT_EQ(full.chapterMentionCounts, counts);
    EXPECT_TRUE(full.promotedFromTemporary);
    EXPECT_EQ(full.powerStageName, QStringLiteral("筑基"));

    // Each key holding a type the layout does not use reads as absent.
    const StoryCharacterProfile mistyped = profileOf(R"({
        "roleTier": 1, "gender": 2, "avatarUri": {}, "story": [], "aliases": "a", "tags": {"x": 1},
        "job": 5, "home": "  ", "mentionCount": "3", "chapterMentionCounts": [1],
        "promotedFromTemporary": "true", "powerStageNodeId": false, "powerStageName": 3})");
    // The yardstick for the mistyped payload. Both use the same block, so comparing whole profiles
    // covers all payload keys at once; the checks that follow fix what the defaults are.
    StoryCharacterProfile absent = StoryCharacterProfile::fromBlock(characterProfileBlock(), Json::object());
    EXPECT_EQ(mistyped, absent);
    EXPECT_EQ(absent.roleTier, StoryCharacterRoleTier::supporting);
    EXPECT_EQ(absent.gender, std::nullopt);
    EXPECT_TRUE(absent.tags.isEmpty());
    EXPECT_EQ(absent.mentionCount, 0);
    EXPECT_FALSE(absent.promotedFromTemporary);
    // A payload that is not an object is read as an empty one.
    EXPECT_EQ(StoryCharacterProfile::fromBlock(characterProfileBlock(), Json::array()), absent);
}

TEST(StoryCharacterProfileRead, ToDraftCarriesEveryFieldAndTheOverrides) {
    const StoryCharacterProfile profile = profileOf(R"({"roleTier": "secondary_lead", "gender": "male",
        "aliases": ["a"], "tags": ["t"], "mentionCount": 4, "chapterMentionCounts": {"ch1": 4},
        "promotedFromTemporary": true, "powerStageNodeId": "n1", "powerStageName": "金丹", "story": "s"})");
    // Without overrides the draft mirrors the profile, block columns and payload values alike.
    const StoryCharacterDraft draft = profile.toDraft();
    EXPECT_EQ(draft.characterBlockId, QStringLiteral("c1"));
    EXPECT_EQ(draft.characterName, profile.characterName);
    EXPECT_EQ(draft.roleTier, StoryCharacterRoleTier::secondaryLead);
    EXPECT_EQ(draft.chapterId, QStringLiteral("ch1"));
    EXPECT_EQ(draft.gender, QStringLiteral("male"));
    EXPECT_EQ(draft.story, QStringLiteral("s"));
    EXPECT_EQ(draft.aliases, QStringList{QStringLiteral("a")});
    EXPECT_EQ(draft.tags, QStringList{QStringLiteral("t")});
    EXPECT_EQ(draft.mentionCount, 4);
    EXPECT_EQ(draft.chapterMentionCounts, profile.chapterMentionCounts);
    EXPECT_TRUE(draft.promotedFromTemporary);
    EXPECT_EQ(draft.powerStageNodeId, QStringLiteral("n1"));
    EXPECT_EQ(draft.powerStageName, QStringLiteral("金丹"));
    // Comes from the block's column, as the payload holds no summary key.
    EXPECT_EQ(draft.summary, QStringLiteral("s"));
    EXPECT_EQ(draft.sourceType, QStringLiteral("model_essay"));

    // Only the fields assigned here should replace the profile's values.
    StoryCharacterDraftOverrides overrides;
    // An empty map and a zero are real overrides, not "leave as is". The profile holds {"ch1": 4}
    // and 4, and the draft must come out empty and 0.
    overrides.chapterMentionCounts = QMap<QString, qint64>();
    overrides.mentionCount = 0;
    overrides.powerStageName = QStringLiteral("元婴");
    overrides.powerStageNodeId = QStringLiteral("n2");
    overrides.sourceType = QStringLiteral("manual");
    const StoryCharacterDraft changed = profile.toDraft(overrides);
    EXPECT_TRUE(changed.chapterMentionCounts.isEmpty());
    EXPECT_EQ(changed.mentionCount, 0);
    EXPECT_EQ(changed.powerStageName, QStringLiteral("元婴"));
    EXPECT_EQ(changed.powerStageNodeId, QStringLiteral("n2"));
    EXPECT_EQ(changed.sourceType, QStringLiteral("manual"));
    // Tags were not overridden, so they carry over unchanged.
    EXPECT_EQ(changed.tags, draft.tags);
}
