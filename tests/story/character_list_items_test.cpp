/*
 * Checks the character grid, the chips, the detailed row and the list tile by their geometry,
 * texts and reactions to input, using profiles built in memory. Small helpers make the profiles
 * and tags and read chips back as plain text, so that a whole row can be compared as one list.
 * MenuAnswer takes over the grid's static menu hook, which lets a test answer a menu from code.
 * Each test holds a Chinese locale scope, as several expected texts are Chinese.
 */
#include "app/theme_service.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_strings.h"
#include "features/story/presentation/story_character_visuals.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The id is derived from the name, so different names give different ids. The tier is always the
// secondary lead, which the chip text 次主角 and the tier colour expected further down rely on.
StoryCharacterProfile named(const QString &name, QStringList tags = {}, std::optional<QString> stage = {}) {
    StoryCharacterProfile profile;
    profile.characterBlockId = QStringLiteral("c-") + name;
    profile.characterName = name;
    profile.roleTier = StoryCharacterRoleTier::secondaryLead;
    profile.tags = std::move(tags);
    profile.powerStageName = std::move(stage);
    return profile;
}

QStringList tagsOf(int count) {
    QStringList tags;
    for (int i = 1; i <= count; ++i) tags << QStringLiteral("t%1").arg(i);
    return tags;
}

QStringList labelsOf(const QList<CharacterMetaChip *> &chips) {
    QStringList labels;
    for (const CharacterMetaChip *chip : chips) labels << chip->label();
    return labels;
}

// Answers the grid's menus in a test: the entry with this text, or a dismissal.
class MenuAnswer {
public:
    // The hook stores this pointer, so the object has to live as long as menus may open; the
    // destructor removes the hook again. The entry texts are all recorded before any answer is
    // given. The answer emits the menu's own triggered signal, so it reaches handlers connected to
    // the menu, not those connected to a single action. With nullopt nothing is emitted, which
    // stands for a dismissal.
    explicit MenuAnswer(std::optional<QString> entry) {
        CharacterGridList::menuShown() = [this, entry](QMenu &menu) {
            ++shown;
            for (QAction *action : menu.actions()) entries << action->text();
            for (QAction *action : menu.actions()) {
                if (entry && action->text() == *entry) emit menu.triggered(action);
            }
        };
    }
    ~MenuAnswer() { CharacterGridList::menuShown() = nullptr; }
    int shown = 0;
    QStringList entries;
};

} // namespace

TEST(CharacterGridListTest, ColumnsTilesAndHeightFollowTheWidth) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    const struct {
        double width;
        int columns;
    } cases[] = {{100, 2}, {400, 4}, {2000, 8}, {0, 2}, {230, 3}};
    // The expected counts fit rounding to the nearest column of 84 + 8 = 92, held between 2 and 8:
    // 230 / 92 = 2.5 gives 3, 400 / 92 = 4.35 gives 4, 100 and 0 stop at 2, and 2000 stops at 8.
    for (const auto &c : cases) EXPECT_EQ(CharacterGridList::columnsFor(c.width, 84, 8), c.columns) << c.width;

    QList<StoryCharacterProfile> profiles;
    for (int i = 0; i < 10; ++i) profiles << named(QStringLiteral("角色%1").arg(i));
    CharacterGridList grid(profiles, {}, {}, {}, 56);
    // Gives the grid the height it asks for at this width, as a layout would, so the tile
    // positions can be checked.
    grid.resize(400, grid.heightForWidth(400));
    grid.show();
    // Three rows of 56 + 44, 8 apart.
    EXPECT_EQ(grid.heightForWidth(400), 3 * 100 + 2 * 8);
    // Four columns share 400 less three gaps of 8, so a tile is 376 / 4 = 94 wide and the second
    // starts at 94 + 8 = 102. The fifth opens the second row at 100 + 8 = 108. The fourth starts
    // at 306 and ends at 399, because QRect::right() is the last pixel inside.
    EXPECT_EQ(grid.tiles().at(1)->geometry(), QRect(102, 0, 94, 100));
    EXPECT_EQ(grid.tiles().at(4)->geometry().topLeft(), QPoint(0, 108));
    EXPECT_EQ(grid.tiles().at(3)->geometry().right(), 399);

    // Without profiles there is no row and no gap, so the height must be exactly 0.
    CharacterGridList empty({}, {});
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    EXPECT_EQ(empty.heightForWidth(400), 0);
}

TEST(CharacterGridListTest, TheTileMenuOffersOnlyTheGivenActions) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    QList<StoryCharacterProfile> profiles = {named(QStringLiteral("林风")), named(QStringLiteral("苏晴"))};
    QStringList calls;
    // Builds a callback that logs its label and the character's name, such as tap:林风. It refers to
    // calls, which therefore has to outlive the grids.
    const auto record = [&calls](const char *what) {
        return [&calls, what](const StoryCharacterProfile &p) { calls << QString::fromLatin1(what) + p.characterName; };
    };

    {
        MenuAnswer answer(std::nullopt);
        CharacterGridList bare(profiles, record("tap:"));
        bare.openMenu(0);
        // With neither edit nor delete given, the hook must not run at all; an empty menu would
        // count as shown.
        EXPECT_EQ(answer.shown, 0);
        EXPECT_TRUE(bare.menuEntries().isEmpty());
    }
    {
        MenuAnswer answer(QStringLiteral("删除角色"));
        CharacterGridList onlyDelete(profiles, record("tap:"), {}, record("delete:"));
        // Sent straight to the second tile, so the logged name 苏晴 proves that the menu acts on the
        // tile under the pointer and not on the first one. Delivery is synchronous, so the checks
        // can follow without waiting.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(4, 4), onlyDelete.tiles().at(1)->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(onlyDelete.tiles().at(1), &rightClick);
        EXPECT_EQ(answer.entries, QStringList{QStringLiteral("删除角色")});
        EXPECT_EQ(calls, QStringList{QStringLiteral("delete:苏晴")});
    }
    calls.clear();
    {
        MenuAnswer dismissed(std::nullopt);
        CharacterGridList both(profiles, record("tap:"), record("edit:"), record("delete:"));
        both.openMenu(0);
        EXPECT_EQ(dismissed.entries, (QStringList{QStringLiteral("编辑角色"), QStringLiteral("删除角色")}));
        EXPECT_TRUE(calls.isEmpty());
    }
    {
        // A long press opens the menu and its release is no tap; a short click taps.
        MenuAnswer answer(QStringLiteral("编辑角色"));
        CharacterGridList both(profiles, record("tap:"), record("edit:"), record("delete:"));
        both.resize(400, 200);
        both.show();
        QWidget *tile = both.tiles().at(0);
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(10, 10));
        // The button stays down until the grid opens the menu by itself; an earlier release would
        // be a short click.
        ASSERT_TRUE(test::waitUntil([&] { return answer.shown == 1; }));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, 10));
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Return);
        // The edit comes from the menu, the first tap from the click and the second from the
        // Return key. A tap from the release after the long press would show up as a fourth entry.
        EXPECT_EQ(calls, (QStringList{QStringLiteral("edit:林风"), QStringLiteral("tap:林风"), QStringLiteral("tap:林风")}));
    }
}

TEST(CharacterChipsTest, TagChipsStopAtTwelveAndCountTheRest) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    // Of fifteen tags t1 to t12 are shown and the last chip counts the other three; exactly twelve
    // get no counter. The temporary owner lives until the end of the statement, so its chips are
    // still valid while labelsOf reads them.
    EXPECT_EQ(labelsOf(CharacterTagChips(tagsOf(15)).chips()), tagsOf(12) << QStringLiteral("+3"));
    EXPECT_EQ(labelsOf(CharacterTagChips(tagsOf(12)).chips()), tagsOf(12));
    CharacterTagChips none({});
    EXPECT_TRUE(none.chips().isEmpty());
    EXPECT_EQ(none.size(), QSize(0, 0));
}

TEST(CharacterChipsTest, DetailedRowShowsTierTagsAndStageInOrder) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    // The row keeps the first four of six tags and adds no counter for the other two. The stage
    // name is expected without its surrounding blanks.
    CharacterDetailedListItem full(named(QStringLiteral("林风"), tagsOf(6), QStringLiteral(" 筑基 ")), nullptr, {}, true, 64);
    EXPECT_EQ(labelsOf(full.chips()), (QStringList{QStringLiteral("次主角"), QStringLiteral("t1"), QStringLiteral("t2"),
                                                   QStringLiteral("t3"), QStringLiteral("t4"),
                                                   StoryCharacterStrings::of().powerStageLabel(
                                                       QStringLiteral("筑基"))}));

    StoryCharacterProfile plain = named(QStringLiteral("苏晴"), {}, QStringLiteral("  "));
    // An ordinary space and an ideographic one (U+3000): a summary of blanks counts as missing, as
    // does the blank stage name above.
    plain.summary = QStringLiteral(" \u3000");
    CharacterDetailedListItem bare(plain, nullptr, {}, false, 48);
    EXPECT_EQ(labelsOf(bare.chips()), QStringList{QStringLiteral("次主角")});
    EXPECT_FALSE(bare.showsSummary());
    plain.summary = QStringLiteral("剑修");
    EXPECT_TRUE(CharacterDetailedListItem(plain, nullptr, {}, false, 48).showsSummary());
}

TEST(CharacterListTileTest, SelectionTintsAndBordersInTheTierColour) {
    const test::LocaleScope chinese(QStringLiteral("zh"));
    // The theme is shared, so it is reset before the expected colour is read; the tile and the
    // expectation then use the same scheme.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    const QColor tier = StoryCharacterVisuals::tierColor(ThemeService::instance()->theme().scheme,
                                                         StoryCharacterRoleTier::secondaryLead);
    int taps = 0;
    CharacterListTile tile(named(QStringLiteral("林风")), QStringLiteral("副标题"), nullptr, true,
                           [&taps](const StoryCharacterProfile &) { ++taps; });
    tile.resize(320, 64);
    // Samples the top pixel row at half of the width of 320, on the border and far from the
    // corners.
    const auto borderColour = [&tile] { return tile.grab().toImage().pixelColor(160, 0); };
    const QColor selectedBorder = borderColour();
    // Allows a few degrees of hue, so the border need not match the tier colour exactly.
    EXPECT_LT(std::abs(selectedBorder.hue() - tier.hue()), 8);
    tile.setSelected(false);
    EXPECT_NE(borderColour(), selectedBorder);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(taps, 1);
}
