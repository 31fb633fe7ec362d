/*
 * Checks how a character draft is put together from random draws. One test scripts each draw and
 * compares the resulting names, tags and summaries exactly, then checks the order and bounds of
 * the draws. The other runs a seeded source many times and measures how often compound surnames
 * and one-character given names come up. The scripted source fails the test on a draw nobody
 * planned, and the test itself checks for draws left over, so an added or removed draw is noticed
 * either way.
 */
#include "features/story/domain/story_character_generator.h"

#include <gtest/gtest.h>

#include <deque>

using namespace inkvale;

namespace {

// Answers the scripted draws in order and records the bound of each integer draw.
class ScriptedRandom final : public StoryCharacterRandomSource {
public:
    std::deque<int> ints;
    std::deque<bool> bools;
    // Boolean draws are recorded as -1, so their place among the integer draws can be checked too.
    QList<int> bounds;

    int nextInt(int bound) override {
        bounds << bound;
        EXPECT_FALSE(ints.empty()) << "an integer draw nobody scripted";
        // The expectation above does not stop the run; returning 0 lets the generator finish
        // instead of reading an empty queue.
        if (ints.empty()) return 0;
        const int value = ints.front();
        ints.pop_front();
        // Catches a scripted index that lies outside the list the generator is choosing from.
        EXPECT_LT(value, bound);
        return value;
    }
    bool nextBool() override {
        bounds << -1;
        EXPECT_FALSE(bools.empty()) << "a boolean draw nobody scripted";
        if (bools.empty()) return false;
        const bool value = bools.front();
        bools.pop_front();
        return value;
    }
};

} // namespace

TEST(StoryCharacterGenerator, ScriptedDrawsReachEveryBranch) {
    // The first two rows sit on the thresholds of the two draws out of 100: 17 gives a compound
    // surname and 18 a single one, 34 a one-character given name and 35 a two-character one. So
    // {…, 17, 7, 34, 11} yields 尉迟 plus 霁.
    const struct {
        const char *name;
        StoryCharacterGenerationRequest request;
        // Empty for a fixed tendency, since the gender is drawn just for the balanced one.
        std::deque<bool> bools;
        // role, trait, place, surname kind, surname, given kind, given name
        std::deque<int> ints;
        QString gender;
        QString name_;
        QStringList tags;
        QString summary;
    } cases[] = {
        {"urban, male tendency, single surname, two-character given name",
         {1, StoryCharacterRoleTier::lead, StoryCharacterGenerationStyle::urban, StoryCharacterGenderTendency::male},
         {}, {4, 4, 0, 18, 0, 35, 0}, QStringLiteral("male"), QStringLiteral("沈景行"),
         {QStringLiteral("刑警"), QStringLiteral("理性"), QStringLiteral("临江城")}, QStringLiteral("刑警，理性，来自临江城。")},
        {"campus, female tendency, compound surname, one-character given name",
         {5, StoryCharacterRoleTier::supporting, StoryCharacterGenerationStyle::campus, StoryCharacterGenderTendency::female},
         {}, {5, 0, 5, 17, 7, 34, 11}, QStringLiteral("female"), QStringLiteral("尉迟霁"),
         {QStringLiteral("班长"), QStringLiteral("明亮"), QStringLiteral("附中")}, QStringLiteral("班长，明亮，来自附中。")},
        {"balanced drawing true is male",
         {1, StoryCharacterRoleTier::secondaryLead, StoryCharacterGenerationStyle::xianxia, StoryCharacterGenderTendency::balanced},
         {true}, {0, 0, 0, 99, 23, 0, 0}, QStringLiteral("male"), QStringLiteral("秦川"),
         {QStringLiteral("外门弟子"), QStringLiteral("清冷"), QStringLiteral("青崖峰")}, QStringLiteral("外门弟子，清冷，来自青崖峰。")},
        {"balanced drawing false is female",
         {1, StoryCharacterRoleTier::lead, StoryCharacterGenerationStyle::sciFi, StoryCharacterGenderTendency::balanced},
         {false}, {1, 1, 1, 0, 0, 99, 11}, QStringLiteral("female"), QStringLiteral("司徒景溪"),
         {QStringLiteral("系统工程师"), QStringLiteral("高敏"), QStringLiteral("外环殖民带")},
         QStringLiteral("系统工程师，高敏，来自外环殖民带。")},
    };
    for (const auto &c : cases) {
        auto random = std::make_shared<ScriptedRandom>();
        random->bools = c.bools;
        random->ints = c.ints;
        StoryCharacterGenerator generator(random);
        const StoryCharacterDraft draft = generator.generateSingleDraft(c.request);
        // Leftover values mean the generator drew less than the row planned.
        EXPECT_TRUE(random->ints.empty() && random->bools.empty()) << c.name << ": draws left over";
        EXPECT_EQ(draft.gender, c.gender) << c.name;
        EXPECT_EQ(draft.characterName, c.name_) << c.name;
        EXPECT_EQ(draft.tags, c.tags) << c.name;
        EXPECT_EQ(draft.summary, c.summary) << c.name;
        EXPECT_EQ(draft.roleTier, c.request.roleTier) << c.name;
        EXPECT_EQ(draft.sourceType, QStringLiteral("batch_generated")) << c.name;
        // These optional fields must be unset, not merely empty.
        EXPECT_FALSE(draft.characterBlockId || draft.chapterId || draft.avatarUri || draft.story) << c.name;
        EXPECT_TRUE(draft.aliases.isEmpty() && draft.chapterMentionCounts.isEmpty()) << c.name;
        EXPECT_EQ(draft.mentionCount, 0) << c.name;
    }

    // The draws come in the stated order: gender, role, trait, place, then the name.
    auto random = std::make_shared<ScriptedRandom>();
    random->bools = {true};
    // 50 is past both thresholds, so the single-surname list of 24 and the two-character list of
    // 12 are the ones used.
    random->ints = {0, 0, 0, 50, 0, 50, 0};
    StoryCharacterGenerator(random).generateSingleDraft({3, StoryCharacterRoleTier::lead, StoryCharacterGenerationStyle::fantasy,
                                                         StoryCharacterGenderTendency::balanced});
    // One gender draw, three choices out of 6, then kind and index for the surname and for the
    // given name. The request starts with 3, yet one draft's worth of draws is made.
    EXPECT_EQ(random->bounds, (QList<int>{-1, 6, 6, 6, 100, 24, 100, 12}));
}

TEST(StoryCharacterGenerator, SeededRunHasTheStatedShares) {
    // The fixed seed makes the measured shares the same on each run.
    StoryCharacterGenerator generator(StoryCharacterRandomSource::seeded(20261217));
    const QStringList compound{QStringLiteral("司徒"), QStringLiteral("上官"), QStringLiteral("慕容"), QStringLiteral("欧阳"),
                               QStringLiteral("诸葛"), QStringLiteral("夏侯"), QStringLiteral("东方"), QStringLiteral("尉迟")};
    constexpr int runs = 10000;
    int compoundCount = 0;
    int oneCharacterGiven = 0;
    int other = 0;
    for (int k = 0; k < runs; ++k) {
        // Remainders by 5 and by 6 together pass through all 30 pairs of first value and style.
        const StoryCharacterDraft draft = generator.generateSingleDraft(
            {k % 5 + 1, StoryCharacterRoleTier::supporting, StoryCharacterGenerationStyle(k % 6), StoryCharacterGenderTendency::balanced});
        const QString name = draft.characterName;
        const bool isCompound = compound.contains(name.left(2));
        compoundCount += isCompound;
        // What is left after the surname: 尉迟霁 gives 3 - 2 = 1 and counts, 沈景行 gives 3 - 1 = 2 and
        // does not.
        oneCharacterGiven += name.size() - (isCompound ? 2 : 1) == 1;
        other += draft.gender == QLatin1String("other");
        // The shortest name is 1 + 1 characters, the longest 2 + 2.
        ASSERT_TRUE(name.size() >= 2 && name.size() <= 4) << name.toStdString();
    }
    // With 10000 runs the standard deviation is below half a percentage point for both shares, so
    // a margin of 2 points leaves ample room for chance.
    EXPECT_NEAR(compoundCount * 100.0 / runs, 18.0, 2.0);
    EXPECT_NEAR(oneCharacterGiven * 100.0 / runs, 35.0, 2.0);
    EXPECT_EQ(other, 0);
}
