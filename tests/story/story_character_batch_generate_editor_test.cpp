/*
 * Drives the batch character editor and the single-draft autofill sheet against a story database
 * and a fake back end that serves the preset pictures. Both start generating as soon as they open,
 * so tests wait for that to end before reading drafts. Random sources are seeded, and a second
 * generator with the same seed predicts the drafts when no avatars are attached. Delayed pictures
 * make older work finish after newer work, to check that late results are dropped. Saving runs
 * through confirmSave, which stores the batch and then awaits a callback that records the result
 * and runs the replaceable onSaved.
 */
#include "shared_kit_test_support.h"
#include "../user/session_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/sql_value.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/character_list_items.h"
#include "app/shell/app_sheet.h"
#include "features/story/presentation/story_character_autofill_sheet.h"
#include "features/story/presentation/story_character_batch_generate_editor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using Reply = test::FakeBackEnd::Reply;
using Tier = StoryCharacterRoleTier;

namespace {

// Given to the editor and also used to build the expected texts, so the tests do not repeat the
// wording.
const StoryCharacterStrings batchEnglish;

// The editor over a real database and the real avatar repository. Female preset pictures come
// slowly (700 ms), male ones at once, so a batch's speed follows its gender tendency.
class BatchEditorTest : public test::SessionFixture {
protected:
    // The form reads its texts from the English tables.
    test::LocaleScope english{QStringLiteral("en")};

    // The base SetUp runs first, before the back end is filled. The picture route decides by file
    // name: f1.png is held back 700 ms, m1.png is answered at once.
    void SetUp() override {
        SessionFixture::SetUp();
        backEnd.accounts().avatarItems.insert(
            5, Json::array({{{"id", 51}, {"picture", "/uploads/avatars/m1.png"}, {"tid", 5}}}));
        backEnd.handle(QStringLiteral("GET"), QStringLiteral("/uploads/avatars/{name}"), [](test::FakeRequest &request) {
            Reply reply = Reply::text(200, test::solidPng(Qt::blue), "image/png");
            if (request.params.value(QStringLiteral("name")).startsWith(u'f')) reply.delayMs = 700;
            return reply;
        });
        work = fx.newWork();
        window.resize(720, 900);
        // Widgets inside a window count as visible only while the window itself is shown, and the
        // autofill test picks its sheet by visibility.
        window.show();
    }

    // Opens an editor that starts its first batch at once. The fixed seed makes the drafts
    // repeatable, and the 5000 ms limit lies well above the 700 ms delay, so slow pictures arrive
    // instead of timing out. Without avatars the editor gets a null repository and the drafts
    // carry no picture.
    StoryCharacterBatchGenerateEditor *open(bool withAvatars, int initialCount = 4) {
        StoryCharacterBatchGenerateEditorOptions options;
        options.random = StoryCharacterRandomSource::seeded(7);
        options.randomAvatarLimit = std::chrono::milliseconds(5000);
        auto *created = new StoryCharacterBatchGenerateEditor(
            fx.repository, work.id, initialCount, batchEnglish, withAvatars ? avatars : nullptr,
            [this](StoryCharacterBatchGenerateResult result) -> QCoro::Task<> {
                // Recorded before onSaved runs, so a callback that hangs or throws still leaves
                // its result in the list. onSaved is looked up at the time of the call, which lets
                // a test replace it after the editor is open.
                results << result;
                co_await onSaved();
            },
            options, &window);
        created->resize(720, 900);
        created->show();
        return created;
    }
    bool settled(StoryCharacterBatchGenerateEditor *editor) { return !editor->isGenerating(); }
    // Reads back from the database, so it shows what was really stored and not what the editor
    // holds.
    QList<StoryCharacterProfile> stored() { return blockingWait(fx.repository->listCharacterProfiles(work.id)); }
    static QStringList names(const QList<StoryCharacterDraft> &drafts) {
        QStringList result;
        for (const StoryCharacterDraft &draft : drafts) result << draft.characterName;
        return result;
    }
    // The value must be among the items' data: findData gives -1 for an unknown one, and
    // setCurrentIndex(-1) would clear the selection without any error.
    static void choose(QComboBox *box, int value) { box->setCurrentIndex(box->findData(value)); }

    test::StoryFixture fx;
    StoryWork work;
    std::shared_ptr<InkvaleUploadRepository> uploads = [this] {
        InkvaleUploadRepositoryOptions options;
        options.clock = clock;
        return std::make_shared<InkvaleUploadRepository>(config, session, options);
    }();
    // Uses uploads, so it has to stay below it: members are initialised in the order of their
    // declaration.
    std::shared_ptr<CharacterAvatarRepository> avatars = [this] {
        CharacterAvatarRepositoryOptions options;
        options.clock = clock;
        options.openPreferences = [] { return std::make_shared<MemoryAppPreferences>(); };
        options.allowLoopbackHttp = true;
        return std::make_shared<CharacterAvatarRepository>(forwarding, uploads, options);
    }();
    std::function<QCoro::Task<>()> onSaved = []() -> QCoro::Task<> { co_return; };
    QList<StoryCharacterBatchGenerateResult> results;
    // Declared last and therefore destroyed first. The widgets inside it go while the
    // repositories, the callback and the result list they refer to still exist.
    QWidget window;
};

TEST_F(BatchEditorTest, OpensGeneratingFourSupportingXianxiaDraftsAndKeepsTheCountWithinBounds) {
    StoryCharacterBatchGenerateEditor *editor = open(false);
    // Checked before any wait, so the progress display must be there as soon as the editor opens.
    EXPECT_TRUE(editor->findChild<QWidget *>(QStringLiteral("story-character-batch-progress")));
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));

    // Each draw moves the random source on, so the twin has to make the same four draws with the
    // same request. Equal lists then prove the editor's defaults too: supporting, xianxia,
    // balanced.
    StoryCharacterGenerator same(StoryCharacterRandomSource::seeded(7));
    const StoryCharacterGenerationRequest request{4, Tier::supporting, StoryCharacterGenerationStyle::xianxia,
                                                  StoryCharacterGenderTendency::balanced};
    QList<StoryCharacterDraft> expected;
    for (int i = 0; i < 4; ++i) expected << same.generateSingleDraft(request);
    EXPECT_EQ(editor->drafts(), expected);
    EXPECT_EQ(editor->heading()->text(), batchEnglish.batchGeneratedCount(4));
    EXPECT_EQ(editor->cards().size(), 4);
    EXPECT_EQ(editor->refreshButtons().first()->accessibleName(), batchEnglish.refreshDraft());
    // The cards show no tags although every draft has them.
    ASSERT_FALSE(expected.first().tags.isEmpty());
    for (CharacterDetailedListItem *card : editor->cards()) EXPECT_EQ(card->chips().size(), 1);

    // Starting from 4, eight clicks reach 12 and the other twelve do nothing, as a disabled button
    // ignores click(). On the way down eleven clicks reach 1. The drafts stay as they are, because
    // the count applies to the next generation.
    for (int i = 0; i < 20; ++i) editor->plusButton()->click();
    EXPECT_EQ(editor->count(), 12);
    EXPECT_FALSE(editor->plusButton()->isEnabled());
    EXPECT_TRUE(editor->minusButton()->isEnabled());
    for (int i = 0; i < 20; ++i) editor->minusButton()->click();
    EXPECT_EQ(editor->count(), 1);
    EXPECT_FALSE(editor->minusButton()->isEnabled());
    EXPECT_EQ(editor->drafts(), expected);
}

TEST_F(BatchEditorTest, SettingsWaitForTheNextGenerationButASingleRefreshUsesThem) {
    StoryCharacterBatchGenerateEditor *editor = open(false);
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    const QList<StoryCharacterDraft> before = editor->drafts();
    choose(editor->tierField(), int(Tier::lead));
    choose(editor->styleField(), int(StoryCharacterGenerationStyle::campus));
    EXPECT_EQ(editor->drafts(), before);

    // Card 2 alone is drawn again, with the new tier, while cards 0, 1 and 3 must stay equal to
    // their old drafts. The wait watches the drafts themselves, since the change in the list is
    // the sign that the refresh has landed.
    editor->refreshButtons().at(2)->click();
    ASSERT_TRUE(test::waitUntil([&] { return editor->drafts() != before; }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(editor->drafts().at(i).roleTier, i == 2 ? Tier::lead : Tier::supporting) << i;
        if (i != 2) {
            EXPECT_EQ(editor->drafts().at(i), before.at(i)) << i;
        }
    }

    editor->generateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    for (const StoryCharacterDraft &draft : editor->drafts()) EXPECT_EQ(draft.roleTier, Tier::lead);
}

// The batch started first waits for slow female pictures; the one started after it with new
// settings shows, and the old one is dropped when it finally arrives.
TEST_F(BatchEditorTest, AnOlderBatchOrRefreshFinishingLateIsDropped) {
    StoryCharacterBatchGenerateEditor *editor = open(true);
    // The first batch is deliberately not awaited: it is still running with the default settings
    // when the second one starts.
    choose(editor->tierField(), int(Tier::lead));
    choose(editor->tendencyField(), int(StoryCharacterGenderTendency::male));
    editor->generateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    const QList<StoryCharacterDraft> shown = editor->drafts();
    ASSERT_EQ(shown.size(), 4);
    for (const StoryCharacterDraft &draft : shown) {
        EXPECT_EQ(draft.roleTier, Tier::lead);
        EXPECT_TRUE(draft.avatarUri) << draft.characterName.toStdString();
    }
    // Makes sure the first batch really asked for a slow picture; without that request the check
    // below would prove nothing. The pause of 1000 ms outlasts the 700 ms delay, so the old batch
    // has had time to arrive.
    ASSERT_TRUE(test::waitUntil([&] {
        return !backEnd.requests(QStringLiteral("GET"), QStringLiteral("/uploads/avatars/f1.png")).isEmpty();
    }));
    QTest::qWait(1000);
    EXPECT_EQ(editor->drafts(), shown);

    // Slow refreshes of the second and the last card outlive a new, shorter batch: one would land
    // on a draft of the new batch, the other past its end.
    choose(editor->tendencyField(), int(StoryCharacterGenderTendency::female));
    // The first batch has already fetched this picture, so the count is taken before the clicks
    // and the later wait looks for two more requests.
    const qsizetype slowBefore = backEnd.requests(QStringLiteral("GET"), QStringLiteral("/uploads/avatars/f1.png")).size();
    editor->refreshButtons().at(1)->click();
    editor->refreshButtons().at(3)->click();
    choose(editor->tendencyField(), int(StoryCharacterGenderTendency::male));
    // Brings the count from 4 to 2. Of the two refreshes under way, index 1 then falls inside the
    // new batch and index 3 beyond its end.
    for (int i = 0; i < 2; ++i) editor->minusButton()->click();
    editor->generateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    const QList<StoryCharacterDraft> shorter = editor->drafts();
    ASSERT_EQ(shorter.size(), 2);
    // The new batch can settle before both refreshes have sent their requests. Waiting for the two
    // requests first ensures that the pause covers both delayed replies.
    ASSERT_TRUE(test::waitUntil([&] {
        return backEnd.requests(QStringLiteral("GET"), QStringLiteral("/uploads/avatars/f1.png")).size() >= slowBefore + 2;
    }));
    QTest::qWait(1000);
    EXPECT_EQ(editor->drafts(), shorter);
}

// Twelve pictures attached in the same (frozen) millisecond are twelve files.
TEST_F(BatchEditorTest, TwelveAvatarsOfOneMillisecondAreTwelveFiles) {
    // Opening starts a balanced batch; the male one started right after replaces it, so the test
    // need not wait for slow pictures.
    StoryCharacterBatchGenerateEditor *editor = open(true, 12);
    choose(editor->tendencyField(), int(StoryCharacterGenderTendency::male));
    editor->generateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    QSet<QString> files;
    for (const StoryCharacterDraft &draft : editor->drafts()) {
        ASSERT_TRUE(draft.avatarUri);
        EXPECT_TRUE(QFileInfo(*draft.avatarUri).isFile()) << draft.avatarUri->toStdString();
        // A set drops duplicates, so its size reaches 12 only if each draft has a path of its own.
        // Names built from the time alone would collide here.
        files << *draft.avatarUri;
    }
    EXPECT_EQ(files.size(), 12);
}

TEST_F(BatchEditorTest, SavesTheBatchOnceWithItsTags) {
    StoryCharacterBatchGenerateEditor *editor = open(false);
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    bool release = false;
    // Holds the first save open inside its callback until the test lets go. It sleeps on the
    // system clock because the fixture's clock is frozen and would not end the sleep.
    onSaved = [&]() -> QCoro::Task<> {
        while (!release) co_await AppClock::sleep(AppClock::system(), 5);
    };
    const auto first = test::startDetached(editor->confirmSave());
    // The second save must return while the first is still held. If it waited for the first or ran
    // the callback itself, this line would block, as release is set only afterwards.
    blockingWait(editor->confirmSave());
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return *first; }));
    EXPECT_FALSE(editor->isSaving());
    // Exactly one entry of four characters: the second call neither stored the batch nor reported
    // it.
    EXPECT_EQ(results, QList<StoryCharacterBatchGenerateResult>{{4}});
    const QList<StoryCharacterProfile> saved = stored();
    ASSERT_EQ(saved.size(), 4);
    // Matches by name, so the order in which the database returns the characters does not matter.
    // The tags must be stored although the cards leave them out.
    for (const StoryCharacterDraft &draft : editor->drafts()) {
        bool found = false;
        for (const StoryCharacterProfile &profile : saved) {
            if (profile.characterName != draft.characterName) continue;
            found = true;
            EXPECT_EQ(profile.tags, draft.tags);
            EXPECT_EQ(profile.sourceType, QStringLiteral("batch_generated"));
        }
        EXPECT_TRUE(found) << draft.characterName.toStdString();
    }
}

// The third insert fails: nothing of the batch is stored, the drafts stay, and the retry
// stores each of them once.
TEST_F(BatchEditorTest, AFailingSaveStoresNothingAndARetryStoresTheBatchOnce) {
    StoryCharacterBatchGenerateEditor *editor = open(false);
    ASSERT_TRUE(test::waitUntil([&] { return settled(editor); }));
    const QList<StoryCharacterDraft> drafts = editor->drafts();
    // The first two inserts see counts of 0 and 1 and pass; the third sees 2 and is aborted. In
    // SQLite, ABORT undoes just the failing statement and keeps earlier ones of the transaction,
    // so an empty table afterwards shows that the save rolled back as a whole.
    fx.exec(QStringLiteral("CREATE TRIGGER third_character_fails BEFORE INSERT ON story_blocks "
                           "WHEN NEW.kind = 'character' AND (SELECT COUNT(*) FROM story_blocks "
                           "WHERE kind = 'character' AND work_id = NEW.work_id) >= 2 "
                           "BEGIN SELECT RAISE(ABORT, 'third draft refused'); END"));
    EXPECT_ANY_THROW(blockingWait(editor->confirmSave()));
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(stored().isEmpty());
    // The callback belongs to a successful save, so a failed one must leave no result.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(editor->drafts(), drafts);

    fx.exec(QStringLiteral("DROP TRIGGER third_character_fails"));
    blockingWait(editor->confirmSave());
    QStringList storedNames;
    for (const StoryCharacterProfile &profile : stored()) storedNames << profile.characterName;
    // Both lists are sorted because the stored order is not part of the check. Comparing lists
    // instead of sets also catches a draft stored twice.
    storedNames.sort();
    QStringList expected = names(drafts);
    expected.sort();
    EXPECT_EQ(storedNames, expected);
    EXPECT_EQ(results, QList<StoryCharacterBatchGenerateResult>{{4}});

    // A failing saved callback is passed on and leaves the editor usable.
    onSaved = []() -> QCoro::Task<> {
        throw StateError(QStringLiteral("page gone"));
        // Not reached, yet needed: co_return turns the lambda into a coroutine, so the exception
        // is kept in the task and comes out where it is awaited instead of at the call.
        co_return;
    };
    EXPECT_THROW(blockingWait(editor->confirmSave()), StateError);
    EXPECT_FALSE(editor->isSaving());
}

using AutofillSheetTest = BatchEditorTest;

TEST_F(AutofillSheetTest, ShowsASupportingXianxiaDraftAndAppliesTheOneOnScreen) {
    StoryCharacterAutofillOptions options;
    options.random = StoryCharacterRandomSource::seeded(3);
    // With no avatar repository the sheet has no picture to add, so the draft can equal the bare
    // output of the twin generator.
    auto result = test::startDetached(StoryCharacterAutofillSheet::show(nullptr, &window, options));
    auto *content = window.findChild<StoryCharacterAutofillContent *>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(test::waitUntil([&] { return !content->isLoading(); }));
    StoryCharacterGenerator same(StoryCharacterRandomSource::seeded(3));
    const StoryCharacterDraft expected = same.generateSingleDraft(
        {1, Tier::supporting, StoryCharacterGenerationStyle::xianxia, StoryCharacterGenderTendency::balanced});
    ASSERT_EQ(content->draft(), expected);
    EXPECT_EQ(content->draft()->avatarUri, std::nullopt);
    ASSERT_TRUE(content->preview());
    // An unsaved draft has no stored id, so the preview gets one made from its name. It also drops
    // the tags, as the batch cards do.
    EXPECT_EQ(content->preview()->profile().characterBlockId, "draft-" + expected.characterName);
    EXPECT_TRUE(content->preview()->profile().tags.isEmpty());

    // A new style waits for the button.
    choose(content->styleField(), int(StoryCharacterGenerationStyle::campus));
    EXPECT_EQ(content->draft(), expected);
    content->applyButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));
    // The outer optional says that the sheet has closed, the inner one holds the chosen draft.
    // After a cancel the inner one is empty.
    EXPECT_EQ(**result, expected);

    result = test::startDetached(StoryCharacterAutofillSheet::show(nullptr, &window, options));
    // The first sheet's content may still be among the window's children after closing, so
    // findChild could return the old one. Resetting the pointer and taking the visible candidate
    // selects the new sheet.
    content = nullptr;
    for (auto *candidate : window.findChildren<StoryCharacterAutofillContent *>()) {
        if (candidate->isVisible()) content = candidate;
    }
    ASSERT_TRUE(content);
    content->cancelButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, std::nullopt);
}

// The female picture takes 700 ms: while it comes, Apply hands over the draft on screen, and a
// newer male draft is not replaced when the older one arrives.
TEST_F(AutofillSheetTest, ApplyWhileGeneratingGivesThePreviousDraftAndOnlyTheLatestDraftShows) {
    StoryCharacterAutofillOptions options;
    options.random = StoryCharacterRandomSource::seeded(5);
    options.randomAvatarLimit = std::chrono::milliseconds(5000);
    auto result = test::startDetached(StoryCharacterAutofillSheet::show(avatars, &window, options));
    auto *content = window.findChild<StoryCharacterAutofillContent *>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->findChild<QWidget *>(QStringLiteral("story-character-autofill-progress")));
    // No draft exists yet, so there is nothing to apply. Later in the test the button stays
    // enabled during loading, because a finished draft is on screen.
    EXPECT_FALSE(content->applyButton()->isEnabled());
    choose(content->tendencyField(), int(StoryCharacterGenderTendency::male));
    content->generateButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !content->isLoading(); }));
    const StoryCharacterDraft male = *content->draft();
    EXPECT_EQ(male.gender, QStringLiteral("male"));
    EXPECT_TRUE(male.avatarUri);
    // Outlasts the 700 ms delay, so the first, replaced generation has had its chance to overwrite
    // the male draft.
    QTest::qWait(1000);
    EXPECT_EQ(content->draft(), male);

    choose(content->tendencyField(), int(StoryCharacterGenderTendency::female));
    content->generateButton()->click();
    EXPECT_TRUE(content->isLoading());
    EXPECT_TRUE(content->applyButton()->isEnabled());
    // Clicked while the female draft is still waiting for its picture; the result must be the male
    // draft that was on screen at that moment.
    content->applyButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, male);
}

} // namespace
