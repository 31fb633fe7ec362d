/*
 * Follows the quick-insert menu from stored characters to the one picked. The fixture creates a
 * work with one chapter, character() saves people into it, open() builds a menu and waits for it
 * to load, and cells() flattens its entries for comparison. A pick comes back through a callback
 * into chosen. Characters must be saved before open(), since each menu is checked against what was
 * stored by then.
 */
#include "shared_kit_test_support.h"
#include "story_test_support.h"
#include "data/database/story_blocks_table.h"

#include "app/platform/app_tasks.h"
#include "features/story/presentation/story_character_quick_insert_menu.h"
#include "test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Tier = StoryCharacterRoleTier;

// The menu's callback captures this fixture, so the tests keep their menus in local variables that
// end before it does.
class QuickInsertMenuTest : public ::testing::Test {
protected:
    // The sheets' texts are checked in Chinese.
    test::LocaleScope chinese{QStringLiteral("zh")};

    // The chapter is created under the work's id, so the work has to come first.
    void SetUp() override {
        work = fx.newWork();
        chapterId = fx.putChapter(work.id, PlumetChapterKind::chapter, 1).id;
    }
    void character(const QString &name, Tier tier, qint64 mentionsHere = 0) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        // With no mentions the draft's counts stay unset. A count of 5 is stored as {chapterId:
        // 5}, which later supplies the badge when open() gets no counts.
        if (mentionsHere > 0) draft.chapterMentionCounts = QMap<QString, qint64>{{chapterId, mentionsHere}};
        blockingWait(fx.repository->saveCharacter(draft, work.id));
    }
    // Empty counts make the menu fall back on those stored for the chapter.
    std::unique_ptr<StoryCharacterQuickInsertMenu> open(StoryCharacterMentionCounts counts) {
        auto menu = std::make_unique<StoryCharacterQuickInsertMenu>(
            fx.repository, work.id, chapterId, [this](const StoryCharacterProfile &p) { chosen.append(p); }, counts);
        // Loading is asynchronous, so entries mean nothing until this state has passed. EXPECT is
        // used since gtest's ASSERT macros cannot stand in a function that returns a value.
        EXPECT_EQ(menu->shown(), StoryCharacterQuickInsertMenu::Shown::loading);
        EXPECT_TRUE(test::waitUntil([&menu] { return menu->shown() != StoryCharacterQuickInsertMenu::Shown::loading; }));
        return menu;
    }
    // One text per entry, such as "林风:5"; without a badge the colon ends it, as in "苏晴:".
    static QStringList cells(const StoryCharacterQuickInsertMenu &menu) {
        QStringList out;
        for (const auto &entry : menu.entries()) out << entry.profile.characterName + QLatin1Char(':') + entry.badge;
        return out;
    }

    test::StoryFixture fx;
    StoryWork work;
    QString chapterId;
    QList<StoryCharacterProfile> chosen;
};

} // namespace

TEST_F(QuickInsertMenuTest, ListsFormalAndMentionedNamesMostMentionedFirst) {
    {
        // The braces destroy this menu before the next is opened.
        auto menu = open({});
        EXPECT_EQ(menu->shown(), StoryCharacterQuickInsertMenu::Shown::empty);
        auto *text = menu->findChild<QLabel *>(QStringLiteral("character-quick-insert-empty"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), QStringLiteral("还没有可插入的角色"));
    }
    {
        // A counted name with no saved character still gets an entry, as a temporary one.
        auto menu = open({{QStringLiteral("路人甲"), 3}});
        EXPECT_EQ(cells(*menu), QStringList{QStringLiteral("路人甲:3")});
        EXPECT_EQ(menu->entries().at(0).profile.roleTier, Tier::temporary);
    }

    character(QStringLiteral("林风"), Tier::lead, 5);
    character(QStringLiteral("苏晴"), Tier::secondaryLead);
    character(QStringLiteral("老周"), Tier::supporting, 120);
    // Without counts the repository's order stands and badges come from this chapter's counts.
    EXPECT_EQ(cells(*open({})),
              (QStringList{QStringLiteral("林风:5"), QStringLiteral("苏晴:"), QStringLiteral("老周:99+")}));

    // Given counts replace the stored ones: 林风 was saved with 5 but shows 2. A count of 0 brings
    // no entry for 无名, and 120 is shown as 99+.
    const StoryCharacterMentionCounts counts = {{QStringLiteral("苏晴"), 1},   {QStringLiteral("无名"), 0},
                                                {QStringLiteral("店小二"), 2}, {QStringLiteral("林风"), 2},
                                                {QStringLiteral("老周"), 120}};
    auto menu = open(counts);
    // Equal counts keep their order: formal characters first, then the mentioned names.
    EXPECT_EQ(cells(*menu), (QStringList{QStringLiteral("老周:99+"), QStringLiteral("林风:2"), QStringLiteral("店小二:2"),
                                         QStringLiteral("苏晴:1")}));

    // The cell's object name ends in the character's name, which singles out the unsaved one.
    auto *cell = menu->findChild<QWidget *>(QStringLiteral("character-quick-insert-name-店小二"));
    ASSERT_TRUE(cell);
    cell->setFocus();
    QTest::keyClick(cell, Qt::Key_Return);
    // Stops here if nothing was picked, since the lines below read the first element.
    ASSERT_EQ(chosen.size(), 1);
    // An unsaved character has no block id, so one is made from its name; its work id is still the
    // real one.
    EXPECT_EQ(chosen[0].characterBlockId, QStringLiteral("virtual-店小二"));
    EXPECT_EQ(chosen[0].workId, work.id);
    EXPECT_EQ(chosen[0].summary, QStringLiteral("自动识别的临时角色"));
    EXPECT_EQ(chosen[0].sourceType, QStringLiteral("auto"));
}
