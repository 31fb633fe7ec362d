/*
 * Drives the character picker with several choices against a story database filled anew for each
 * test. The fixture stores five characters, and embed places a picker in a shared window and
 * returns once its asynchronous load has ended, so that tests can work with the rows at once. The
 * tests cover the order and scope of the list, the maximum, the order in which ticks are handed
 * over, a sheet closed without confirming, rows built late and a list that cannot be read.
 * Selection is compared by id and includes characters that have no row.
 */
#include "story_test_support.h"
#include "data/database/story_blocks_table.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/sql_value.h"
#include "features/story/graph/character_multi_picker_sheet.h"
#include "features/story/presentation/character_list_items.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using Tier = StoryCharacterRoleTier;
using Scope = StoryCharacterReferenceScope;

namespace {

// A work of four characters in a real database: two leads (the busier first), a secondary lead,
// a supporting character and one stored as temporary.
class MultiPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = fx.newWork();
        // Saved in an order that differs from the expected ranking: 林晚 comes before the busier
        // 沈知夏. 小满 has the most mentions, 20, yet has to be listed last, which shows that the tier
        // counts before the mentions.
        quiet = add(QStringLiteral("林晚"), Tier::lead, 1);
        busy = add(QStringLiteral("沈知夏"), Tier::lead, 9);
        second = add(QStringLiteral("顾衡"), Tier::secondaryLead, 3);
        support = add(QStringLiteral("小满"), Tier::supporting, 20);
        temporary = add(QStringLiteral("路人"), Tier::supporting, 0);
        // Saved as supporting and then changed directly in the stored JSON, so the row carries the
        // temporary tier however saveCharacter would treat it.
        fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = json_set(payload_json, '$.roleTier', 'temporary') "
                               "WHERE id = ?"),
                {SqlValue(temporary)});
        window.resize(800, 800);
        window.show();
    }
    // Closes sheets that a failed assertion may have left open, skipping those already finished,
    // and then runs the event loop briefly so that their pending work can end while the window and
    // the database still exist.
    void TearDown() override {
        for (auto *frame : window.findChildren<AppSheetFrame *>()) {
            if (!frame->isFinished()) frame->reject();
        }
        QTest::qWait(10);
    }

    QString add(const QString &name, Tier tier, qint64 mentions) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        draft.mentionCount = mentions;
        return blockingWait(fx.repository->saveCharacter(draft, work.id)).id;
    }
    // The window is the parent, so a picker that a test does not delete goes with it. Every
    // confirmation appends one whole list to confirmed, so two confirmations would show up as two
    // entries.
    CharacterMultiPickerSheet *embed(Scope scope, QStringList initial = {}, QSet<QString> excluded = {},
                                     std::optional<int> maximum = std::nullopt) {
        auto *picker = new CharacterMultiPickerSheet(fx.repository, work.id, initial, scope, excluded, maximum,
                                                     [this](const QStringList &ids) { confirmed << ids; }, &window);
        picker->resize(640, 600);
        picker->show();
        EXPECT_TRUE(test::waitUntil([picker] { return !picker->isLoading(); }));
        return picker;
    }
    static QStringList listed(const CharacterMultiPickerSheet *picker) {
        QStringList names;
        for (const StoryCharacterProfile &profile : picker->characters()) names << profile.characterName;
        return names;
    }

    test::StoryFixture fx;
    StoryWork work;
    QString quiet, busy, second, support, temporary;
    // Declared after fx and so destroyed before it: the pickers it owns are gone before the
    // database fixture is.
    QWidget window;
    QList<QStringList> confirmed;
};

TEST_F(MultiPickerTest, ListsTheScopeInRankingOrderWithoutTemporaryOrExcludedCharacters) {
    const struct {
        const char *label;
        Scope scope;
        QSet<QString> excluded;
        QStringList expected;
    } cases[] = {
        {"formal", Scope::formal, {}, {"沈知夏", "林晚", "顾衡", "小满"}},
        {"core", Scope::core, {}, {"沈知夏", "林晚", "顾衡"}},
        {"core without existing lanes", Scope::core, {busy, second}, {"林晚"}},
    };
    for (const auto &c : cases) {
        CharacterMultiPickerSheet *picker = embed(c.scope, {}, c.excluded);
        EXPECT_EQ(listed(picker), c.expected) << c.label;
        EXPECT_EQ(picker->tiles().size(), c.expected.size()) << c.label;
        // Removes the picker from the window before the next case puts its own there.
        delete picker;
    }
    CharacterMultiPickerSheet *picker = embed(Scope::formal);
    // The first row is 沈知夏, the lead with more mentions, hence the 9 in the expected text.
    const QLabel *subtitle = picker->tiles().first()->findChild<QLabel *>(QStringLiteral("character-list-tile-subtitle"));
    ASSERT_TRUE(subtitle);
    const StoryCharacterStrings strings = StoryCharacterStrings::of(picker);
    EXPECT_EQ(subtitle->text(), strings.tierLabel(Tier::lead) + " · " + strings.mentionCountPrefix() + " 9");
    EXPECT_EQ(picker->title(), strings.pickerTitleFormal());
    EXPECT_EQ(picker->checkBoxFor(busy)->accessibleName(), QStringLiteral("沈知夏"));
}

TEST_F(MultiPickerTest, TicksFollowTheMaximumAndConfirmHandsThemOverInTickOrder) {
    // One choice: a second tick replaces the first.
    CharacterMultiPickerSheet *single = embed(Scope::core, {}, {}, 1);
    // The ranking puts busy in row 0 and quiet in row 1, so the second tap has to leave quiet as
    // the only choice.
    single->tiles().at(0)->tap();
    single->tiles().at(1)->tap();
    EXPECT_EQ(single->selectedIds(), QStringList{quiet});
    EXPECT_FALSE(single->checkBoxFor(busy)->isChecked());
    EXPECT_TRUE(single->tiles().at(1)->isSelected());
    delete single;

    // Two at most, one of them a character deleted since and one excluded: both count, both stay.
    const QString deleted = add(QStringLiteral("旧人"), Tier::lead, 0);
    blockingWait(fx.repository->deleteCharacter(deleted));
    CharacterMultiPickerSheet *two = embed(Scope::formal, {deleted}, {}, 2);
    // The subtitle counts 1 although no listed row is ticked: the deleted character takes up a
    // place.
    EXPECT_EQ(two->subtitle(), StoryCharacterStrings::of(two).pickerSubtitle(Scope::formal, 1));
    two->checkBoxFor(support)->click();
    two->checkBoxFor(second)->click();
    // With the deleted character and support both places are taken, so the tick on second is
    // refused and its box goes back. Unlike with a maximum of one, nothing is replaced.
    EXPECT_EQ(two->selectedIds(), (QStringList{deleted, support}));
    EXPECT_FALSE(two->checkBoxFor(second)->isChecked());
    // Unticking support frees a place, second takes it, and the tick on busy is refused in turn.
    two->checkBoxFor(support)->click();
    two->checkBoxFor(second)->click();
    two->checkBoxFor(busy)->click();
    EXPECT_EQ(two->selectedIds(), (QStringList{deleted, second}));
    two->confirmButton()->click();
    EXPECT_EQ(confirmed, QList<QStringList>{(QStringList{deleted, second})});
    delete two;

    confirmed.clear();
    CharacterMultiPickerSheet *excluded = embed(Scope::formal, {second, busy}, {second});
    EXPECT_FALSE(listed(excluded).contains(QStringLiteral("顾衡")));
    // The rows are 沈知夏, 林晚 and 小满. The first tap adds support, the next unticks busy, and the last
    // ticks busy again, which moves it to the end. The excluded second has no row but keeps its
    // place at the front.
    excluded->tiles().last()->tap();
    excluded->tiles().first()->tap();
    excluded->tiles().first()->tap();
    excluded->confirm();
    EXPECT_EQ(confirmed, QList<QStringList>{(QStringList{second, support, busy})});
}

TEST_F(MultiPickerTest, TheSheetConfirmsOrIsDismissedWithoutACall) {
    int calls = 0;
    QStringList received;
    auto shown = test::startDetached(showCharacterMultiPickerSheet(
        &window, [&](const QStringList &ids) { ++calls, received = ids; }, fx.repository, {support}, work.id));
    // Found without waiting, as the call builds the sheet before it first suspends. The flag
    // behind shown turns true only once the call has finished.
    auto *picker = window.findChild<CharacterMultiPickerSheet *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(test::waitUntil([&] { return !picker->isLoading(); }));
    EXPECT_EQ(picker->tiles().size(), 4);
    picker->checkBoxFor(busy)->click();
    picker->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return *shown; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, (QStringList{support, busy}));

    shown = test::startDetached(showCharacterMultiPickerSheet(
        &window, [&](const QStringList &) { ++calls; }, fx.repository, {}, work.id));
    AppSheetFrame *frame = nullptr;
    for (auto *candidate : window.findChildren<AppSheetFrame *>()) {
        // The first sheet's frame may still be a child of the window, so only a frame that is not
        // finished is taken.
        if (!candidate->isFinished()) frame = candidate;
    }
    ASSERT_TRUE(frame);
    frame->reject();
    ASSERT_TRUE(test::waitUntil([&] { return *shown; }));
    // Still 1 from the first sheet: a dismissal makes no call, not even one with an empty list.
    EXPECT_EQ(calls, 1);
}

// Rows past the first screenful are built later; they show the ticks made meanwhile.
TEST_F(MultiPickerTest, RowsBuiltLaterShowTheCurrentTicks) {
    QList<StoryCharacterDraft> many;
    for (int i = 0; i < 60; ++i) many << StoryCharacterDraft{.characterName = QStringLiteral("配角%1").arg(i)};
    const QList<StoryBlock> saved = blockingWait(fx.repository->batchSaveCharacters(many, work.id));
    const QString last = saved.last().id;
    auto *picker = new CharacterMultiPickerSheet(fx.repository, work.id, {last}, Scope::formal, {}, std::nullopt, {}, &window);
    picker->show();
    qsizetype builtAtFirst = 0;
    // Connected before the event loop runs again, so the signal cannot be missed. The handler
    // changes ticks at the moment of loading, while part of the rows is still to be built: it
    // ticks the last but one of the saved batch and unticks the last, which was chosen from the
    // start.
    QObject::connect(picker, &CharacterMultiPickerSheet::loaded, picker, [&] {
        builtAtFirst = picker->tiles().size();
        picker->_toggleSelection(saved.at(58).id, true);
        picker->_toggleSelection(last, false);
    });
    ASSERT_TRUE(test::waitUntil([picker] { return !picker->isLoading(); }));
    // The sixty new characters and the four listed ones of the fixture make 64; fewer at this
    // moment proves that the rows were not all built on loading.
    EXPECT_LT(builtAtFirst, 64);
    ASSERT_TRUE(test::waitUntil([picker] { return picker->isFullyBuilt(); }));
    EXPECT_EQ(picker->tiles().size(), 64);
    EXPECT_TRUE(picker->checkBoxFor(saved.at(58).id)->isChecked());
    EXPECT_FALSE(picker->checkBoxFor(last)->isChecked());
    // The initial choice must not come back when its row is built.
    EXPECT_EQ(picker->selectedIds(), QStringList{saved.at(58).id});
}

TEST_F(MultiPickerTest, AListThatCannotBeReadShowsTheEmptyText) {
    // Renaming the table makes the picker's query fail. Loading still has to end, or the wait in
    // embed would record a failure.
    fx.exec(QStringLiteral("ALTER TABLE story_blocks RENAME TO story_blocks_gone"));
    CharacterMultiPickerSheet *picker = embed(Scope::formal, {busy});
    EXPECT_TRUE(picker->characters().isEmpty());
    auto *empty = picker->findChild<QLabel *>(QStringLiteral("character-multi-picker-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), StoryCharacterStrings::of(picker).pickerEmpty());
    // The choice passed in survives the failed read, although no row can show it.
    EXPECT_EQ(picker->selectedIds(), QStringList{busy});
}

} // namespace
