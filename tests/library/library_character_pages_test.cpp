/*
 * Tests the character pages of the library from the user's side: pages are opened, filled in and
 * clicked, then both the widgets and the stored rows are checked. Most tests share a fixture that
 * starts a runtime on temporary data, shows its router in a window and creates one work for the
 * characters to belong to. Work in the pages is asynchronous, so a test acts, polls until a state
 * or signal shows up, and only then asserts. Failures are forced with SQL triggers and table
 * renames, so the real storage path runs. Sorting, grouping and dialog sizing are checked without
 * the fixture, as plain function calls.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_character_library_page.h"
#include "features/library/presentation/library_character_pages.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_page.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_visuals.h"
#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "features/story/presentation/story_character_autofill_sheet.h"
#include "features/story/presentation/story_character_edit_sheet.h"
#include "l10n/localization_runtime.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;
using Tier = StoryCharacterRoleTier;
using LoadState = LibraryCharacterLibraryPage::LoadState;

namespace {

// Expected messages are taken from here, so the tests compare with the same strings class rather
// than with copied wording.
const StoryCharacterStrings english;

StoryCharacterProfile profile(const QString &name, Tier tier, qint64 mentions = 0) {
    StoryCharacterProfile p;
    // The name doubles as the block id, so two profiles made with the same name would also share
    // an id.
    p.characterBlockId = name;
    p.characterName = name;
    p.roleTier = tier;
    p.mentionCount = mentions;
    return p;
}

// Keeps the order of the input, so comparing the result with a list checks the sequence as well as
// the content.
QStringList namesOf(const QList<StoryCharacterProfile> &profiles) {
    QStringList names;
    for (const StoryCharacterProfile &p : profiles) names << p.characterName;
    return names;
}

// The library module over a real database and chapter files, with the router in a window.
class CharacterPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the router and the repositories come from the runtime, and creating
        // the work needs the repositories.
        runtime = test::bootstrapLibrary();
        test::showRouter(window, *runtime, QSize(1100, 800));
        work = create(QStringLiteral("Snow"));
    }
    void TearDown() override {
        // The window closes before the runtime is disposed, because the pages in it work with the
        // runtime's services.
        window.close();
        blockingWait(runtime->dispose());
    }

    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    // The page constructors take shared ownership of the repository, while works() is enough for a
    // call made on the spot.
    std::shared_ptr<StoryWorkspaceRepository> workspace() const { return runtime->services().get<StoryWorkspaceRepository>(); }
    StoryRepository &story() const { return *works().sharedStoryRepository(); }
    AppRouter &router() const { return *runtime->router(); }
    void exec(const QString &sql) {
        // Reports a change to story_blocks whatever the statement was, which suits the callers
        // here since each of them works on that table. A statement on another table would need its
        // own update entry.
        blockingWait(works().database().execute(sql, {}, {TableUpdate::any(QStringLiteral("story_blocks"))}));
    }

    PlumetWork create(const QString &title) {
        PlumetWorkDraft draft;
        draft.title = title;
        // Blocks until the work is stored, so its id can be used at once for characters and
        // routes.
        return blockingWait(works().createWork(draft));
    }
    StoryBlock character(const QString &name, Tier tier = Tier::supporting, qint64 mentions = 0,
                         QMap<QString, qint64> chapterCounts = {}, const QString &workId = {}) {
        // An empty workId stands for the fixture's work. Only a test that needs a character
        // elsewhere passes another id.
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        draft.mentionCount = mentions;
        draft.chapterMentionCounts = chapterCounts;
        return blockingWait(story().saveCharacter(draft, workId.isEmpty() ? work.id : workId));
    }
    QStringList stored(const QString &workId = {}) {
        // Reads the repository and not a page, so it shows what was really saved even when the
        // page's list is out of date.
        return namesOf(blockingWait(story().listCharacterProfiles(workId.isEmpty() ? work.id : workId)));
    }
    QStringList snackBars() const {
        QStringList texts;
        // Searches the fixture's window only. A page created without a parent keeps its messages
        // to itself and has to be searched directly.
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }
    template <typename Page>
    Page *top() const {
        // A page that was closed or covered can still exist as a child widget, so visibility
        // decides. The result is null when no page of the type is visible, which lets callers poll
        // with it.
        const QList<Page *> pages = window.findChildren<Page *>();
        for (Page *page : pages) {
            if (page->isVisible()) return page;
        }
        return nullptr;
    }
    LibraryCharacterLibraryPage *openLibrary() {
        router().pushNamed(QStringLiteral("library-character-library"), {{QStringLiteral("workId"), work.id}});
        LibraryCharacterLibraryPage *page = nullptr;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a pointer. After a timeout the page may be null or still
        // loading, hence callers assert the pointer themselves. Any state other than loading ends
        // the wait, so a failed load is returned too.
        EXPECT_TRUE(test::waitUntil([&] {
            page = top<LibraryCharacterLibraryPage>();
            return page && page->loadState() != LoadState::loading;
        }));
        return page;
    }
    static void typeName(StoryCharacterEditSheet *form, const QString &name) {
        // The field may already hold a generated or loaded name, and typed keys would be added to
        // it. Key events are used instead of setText so that the field reacts as it does to a
        // user, including signals sent only for user edits.
        form->nameField()->clear();
        QTest::keyClicks(form->nameField(), name);
    }

    // Members are destroyed in reverse order, so the window and its pages go before the runtime,
    // and the temporary data directory goes last. Moving root further down would remove the files
    // while the runtime still exists.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
    PlumetWork work;
};

// ---------------------------------------------------------------- create, edit, batch

TEST_F(CharacterPagesTest, CreateStoresWhatTheFormHoldsAndBackGivesNoResult) {
    LibraryCharacterLibraryPage *library = openLibrary();
    ASSERT_TRUE(library);
    // The spy collects signals over all the cases, so each case compares with the count taken at
    // its own start.
    QSignalSpy loads(library, &LibraryCharacterLibraryPage::loadFinished);
    // Pages already used, held weakly: a new page may take the address of one deleted since.
    QList<QPointer<LibraryCharacterCreatePage>> seen;
    const auto wasSeen = [&seen](LibraryCharacterCreatePage *candidate) {
        // A QPointer turns null once its page is deleted, and a candidate from findChildren is not
        // null, so entries for deleted pages can't match.
        return std::any_of(seen.cbegin(), seen.cend(), [candidate](const auto &old) { return old == candidate; });
    };

    // The cases run in order on one library page. Blank text counts as no name and stores nothing,
    // which is why stored() can be expected empty in the first case. " Ada " is stored trimmed as
    // "Ada". The last case replaces the generated name by typing, yet the source stays
    // "batch_generated": editing a draft does not make it manual.
    const struct {
        const char *name;
        bool autofill;
        QString typed; // empty: keep the generated name
        QString expectedName; // empty: nothing stored
        QString expectedSource;
    } cases[] = {
        {"blank", false, QStringLiteral("   "), {}, {}},
        {"manual", false, QStringLiteral(" Ada "), QStringLiteral("Ada"), QStringLiteral("manual")},
        {"autofill then edited", true, QStringLiteral("Lin Xi"), QStringLiteral("Lin Xi"), QStringLiteral("batch_generated")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int loadsBefore = int(loads.size());
        library->singleButton()->click();
        LibraryCharacterCreatePage *page = nullptr;
        // A new page: the one closed before may not be gone yet.
        ASSERT_TRUE(test::waitUntil([&] {
            // Cleared on each poll, so a pointer found in an earlier round can't be returned after
            // its page has gone.
            page = nullptr;
            for (LibraryCharacterCreatePage *candidate : window.findChildren<LibraryCharacterCreatePage *>()) {
                if (candidate->isVisible() && !wasSeen(candidate)) page = candidate;
            }
            return page != nullptr;
        }));
        seen << page;
        EXPECT_TRUE(page->backButton());
        EXPECT_FALSE(page->closeButton());
        if (c.autofill) {
            StoryCharacterAutofillOptions options;
            // A fixed seed makes the generated draft repeatable. The options must be set before
            // the click that opens the sheet.
            options.random = StoryCharacterRandomSource::seeded(3);
            page->setAutofillOptions(options);
            page->autofillButton()->click();
            StoryCharacterAutofillContent *sheet = nullptr;
            // The sheet exists before its draft does, so finding the widget is not enough:
            // applying is only meaningful once loading has ended and a draft is there.
            ASSERT_TRUE(test::waitUntil([&] {
                sheet = window.findChild<StoryCharacterAutofillContent *>();
                return sheet && !sheet->isLoading() && sheet->draft();
            }));
            sheet->applyButton()->click();
            // The source type shows that the draft has reached the page. After that the name field
            // must show the same name as the page's draft.
            ASSERT_TRUE(test::waitUntil([&] { return page->draft().sourceType == QLatin1String("batch_generated"); }));
            EXPECT_EQ(page->form()->nameField()->text(), page->draft().characterName);
        }
        typeName(page->form(), c.typed);
        page->confirmButton()->click();
        if (c.expectedName.isEmpty()) {
            // There is no event to wait for when nothing should happen, so a fixed time is given
            // in which an unwanted save or close would show.
            QTest::qWait(200);
            EXPECT_EQ(top<LibraryCharacterCreatePage>(), page);
            EXPECT_TRUE(stored().isEmpty());
            page->backButton()->click();
            ASSERT_TRUE(test::waitUntil([&] { return top<LibraryCharacterLibraryPage>() == library; }));
            // Again a fixed wait, to give an unwanted reload time to raise the count.
            QTest::qWait(100);
            EXPECT_EQ(loads.size(), loadsBefore) << "back gives no result";
            continue;
        }
        // Storing, showing the message and reloading the list need not happen in the same moment,
        // so each gets its own wait.
        ASSERT_TRUE(test::waitUntil([&] { return stored().contains(c.expectedName); }));
        EXPECT_TRUE(test::waitUntil([&] { return snackBars().contains(english.saveSuccess(c.expectedName)); }));
        EXPECT_TRUE(test::waitUntil([&] { return loads.size() > loadsBefore; })) << "a save reloads the list";
        // Read again as full profiles, because stored() gives names only and the source type is
        // needed here.
        const auto profiles = blockingWait(story().listCharacterProfiles(work.id));
        const auto found = std::find_if(profiles.begin(), profiles.end(),
                                        [&](const StoryCharacterProfile &p) { return p.characterName == c.expectedName; });
        ASSERT_NE(found, profiles.end());
        EXPECT_EQ(found->sourceType, c.expectedSource);
    }
}

TEST_F(CharacterPagesTest, AFailedSaveKeepsTheFormAndSaysWhy) {
    // The trigger aborts each insert of a character block, so the error comes from SQLite itself
    // and passes through the normal save path. Other kinds of block can still be inserted.
    exec(QStringLiteral("CREATE TRIGGER refuse_characters BEFORE INSERT ON story_blocks WHEN NEW.kind = 'character' "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    // The page stands alone, without the router and without a parent, so the test owns it and
    // deletes it at the end.
    auto *page = new LibraryCharacterCreatePage({workspace(), work.id, nullptr, false});
    page->resize(700, 700);
    page->show();
    typeName(page->form(), QStringLiteral("Ada"));
    page->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] {
        // This page is not inside the fixture's window, so snackBars() would not find its message.
        const QStringList shown = page->findChildren<QLabel *>(QStringLiteral("appSnackBar")).isEmpty()
                                      ? QStringList{}
                                      : QStringList{page->findChild<QLabel *>(QStringLiteral("appSnackBar"))->text()};
        return !shown.isEmpty() && shown.first().startsWith(QStringLiteral("Couldn't save the character: "));
    }));
    // The form must leave its submitting state and keep the typed name, so that the user can try
    // again without retyping.
    EXPECT_FALSE(page->form()->isSubmitting());
    EXPECT_EQ(page->form()->nameField()->text(), QStringLiteral("Ada"));
    EXPECT_TRUE(stored().isEmpty());
    delete page;
}

TEST_F(CharacterPagesTest, EditKeepsFieldsTheFormDoesNotTouchAndRefusesWhatIsNoCharacter) {
    // The power stage and story values are set here and not touched through the form later. They
    // would come back empty if the page built a new draft from the visible fields instead of
    // starting from the stored character.
    StoryCharacterDraft draft;
    draft.characterName = QStringLiteral("Ada");
    draft.roleTier = Tier::lead;
    draft.powerStageName = QStringLiteral("Golden core");
    draft.powerStageNodeId = QStringLiteral("stage-3");
    draft.story = QStringLiteral("Born in the snow.");
    const StoryBlock saved = blockingWait(story().saveCharacter(draft, work.id));

    // Pressing save before the character is there does nothing.
    auto *early = new LibraryCharacterEditPage({workspace(), work.id, nullptr, false}, saved.id);
    early->confirmButton()->click();
    EXPECT_FALSE(early->form());
    delete early;

    // The last value in the braces is true here, which gives a page without a back button. The spy
    // is attached before the page is shown so that no closing is missed.
    auto *page = new LibraryCharacterEditPage({workspace(), work.id, nullptr, true}, saved.id);
    QSignalSpy closed(page, &LibraryCharacterPageFrame::closed);
    page->resize(700, 800);
    page->show();
    ASSERT_TRUE(test::waitUntil([&] { return page->loadState() == LibraryCharacterEditPage::LoadState::loaded; }));
    EXPECT_FALSE(page->backButton());
    page->form()->summaryField()->setPlainText(QStringLiteral("A swordswoman."));
    page->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed.size() == 1; }));
    // The argument of closed is the result for the opener: true says that something was saved.
    EXPECT_TRUE(closed.first().first().toBool());
    // Read back from storage, so the check covers the merge of edited and untouched fields as it
    // was written and not just what the form shows.
    const auto after = blockingWait(story().getCharacterProfile(saved.id));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->summary, QStringLiteral("A swordswoman."));
    EXPECT_EQ(after->powerStageName, QStringLiteral("Golden core"));
    EXPECT_EQ(after->powerStageNodeId, QStringLiteral("stage-3"));
    EXPECT_EQ(after->story, QStringLiteral("Born in the snow."));
    EXPECT_EQ(after->roleTier, Tier::lead);
    delete page;

    const PlumetWork other = create(QStringLiteral("Other"));
    // A real character, but of another work. It must be refused as well, which shows that an id
    // alone does not give access: the work has to match.
    const StoryBlock foreign = character(QStringLiteral("Elsewhere"), Tier::supporting, 0, {}, other.id);
    exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, title, created_at, updated_at) "
                        "VALUES ('rule-1', '%1', 'world_rule', 'Snow law', 0, 0)").arg(work.id));
    // Four ways of not being a character of this work: a block of another kind, an unknown id, an
    // empty id and a character from another work. All of them must end in notFound, not in a
    // failure or an endless load.
    for (const QString &id : {QStringLiteral("rule-1"), QStringLiteral("missing"), QString(), foreign.id}) {
        SCOPED_TRACE(id.toStdString());
        auto *missing = new LibraryCharacterEditPage({workspace(), work.id, nullptr, false}, id);
        missing->show();
        // Waits for any end of loading rather than for notFound itself, so a wrong end state is
        // reported by the next check instead of as a timeout.
        ASSERT_TRUE(test::waitUntil([&] { return missing->loadState() != LibraryCharacterEditPage::LoadState::loading; }));
        EXPECT_EQ(missing->loadState(), LibraryCharacterEditPage::LoadState::notFound);
        auto *empty = missing->findChild<LibraryEmptyState *>(QStringLiteral("library-character-edit-not-found"));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->text(), appText(QStringLiteral("i18nCharacterNotFound")));
        // With no character there is no form to read, so pressing save has to be harmless here
        // too.
        missing->confirmButton()->click();
        delete missing;
    }
}

// A batch is one transaction: failing at its third draft stores none, keeps the drafts and a
// retry stores each once.
TEST_F(CharacterPagesTest, ABatchFailingPartWayStoresNothingAndARetryDoesNotDuplicate) {
    // The condition counts the characters already in the work before each insert: the first draft
    // sees 0, the second 1 and the third 2, which aborts. ABORT undoes only the failing statement,
    // so the two earlier rows disappear only if the whole transaction is rolled back. That is what
    // the empty list below proves.
    exec(QStringLiteral("CREATE TRIGGER third_fails BEFORE INSERT ON story_blocks WHEN NEW.kind = 'character' AND "
                        "(SELECT count(*) FROM story_blocks WHERE kind = 'character' AND work_id = NEW.work_id) >= 2 "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    StoryCharacterBatchGenerateEditorOptions options;
    options.random = StoryCharacterRandomSource::seeded(11);
    auto *page = new LibraryCharacterBatchCreatePage({workspace(), work.id, nullptr, true}, options);
    QSignalSpy closed(page, &LibraryCharacterPageFrame::closed);
    page->resize(720, 900);
    page->show();
    // The editor generates as soon as the page is shown. Four drafts are needed so that a third
    // insert exists and can fail.
    ASSERT_TRUE(test::waitUntil([&] { return !page->editor()->isGenerating() && page->editor()->drafts().size() == 4; }));
    // A copy taken before the first attempt. It later shows that the failure left the drafts alone
    // and that the retry stored exactly these.
    const QList<StoryCharacterDraft> drafts = page->editor()->drafts();

    page->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] {
        auto *bar = page->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return bar && bar->text().startsWith(QStringLiteral("Couldn't save the character: "));
    }));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(page->editor()->drafts(), drafts);
    // A failed save must not close the page, or the drafts would be lost.
    EXPECT_TRUE(closed.isEmpty());

    exec(QStringLiteral("DROP TRIGGER third_fails"));
    // The same page and the same drafts are used again, with only the cause of the failure
    // removed.
    page->confirmButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed.size() == 1; }));
    EXPECT_TRUE(closed.first().first().toBool());
    QStringList expected;
    for (const StoryCharacterDraft &d : drafts) expected << d.characterName;
    // Stored characters come back in an order of their own, so both lists are sorted first. They
    // are compared as lists, so a draft stored twice would make the result longer and fail.
    QStringList got = stored();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    delete page;
}

// ---------------------------------------------------------------- the library

TEST(CharacterLibraryOrderTest, SortsByTierThenMentionsThenUtf16NameAndHidesTemporary) {
    // The input is out of order on purpose. The tier decides first, so Lead comes first with 0
    // mentions and Ghost last with 50. Within supporting, Zed leads with 9 mentions, and the five
    // others tie at 2 and fall back to the name.
    const QList<StoryCharacterProfile> input{
        profile(QStringLiteral("b"), Tier::supporting, 2),        profile(QStringLiteral("a"), Tier::supporting, 2),
        profile(QStringLiteral("Zed"), Tier::supporting, 9),     profile(QStringLiteral("Lead"), Tier::lead, 0),
        profile(QStringLiteral("Ghost"), Tier::temporary, 50),   profile(QStringLiteral("Second"), Tier::secondaryLead, 1),
        profile(QStringLiteral("B"), Tier::supporting, 2),        profile(QStringLiteral("\u96ea"), Tier::supporting, 2),
        profile(QStringLiteral("\U0001F600"), Tier::supporting, 2),
    };
    const QList<StoryCharacterProfile> sorted = LibraryCharacterLibraryPage::_sortProfiles(input);
    // By UTF-16 units, not by locale: capitals first, and U+96EA before a surrogate pair (0xD83D).
    EXPECT_EQ(namesOf(sorted), (QStringList{QStringLiteral("Lead"), QStringLiteral("Second"), QStringLiteral("Zed"),
                                             QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"),
                                             QStringLiteral("\u96ea"), QStringLiteral("\U0001F600"), QStringLiteral("Ghost")}));
    // Grouping leaves the temporary tier out, although sorting kept it at the end. Supporting
    // holds six: Zed, B, a, b and the two non-Latin names.
    const auto groups = LibraryCharacterLibraryPage::_groupProfiles(sorted);
    EXPECT_EQ(groups.keys(), (QList<Tier>{Tier::lead, Tier::secondaryLead, Tier::supporting}));
    EXPECT_EQ(groups.value(Tier::supporting).size(), 6);
}

TEST(CharacterLibraryOrderTest, TheEditorDialogFollowsTheWindowWithinItsBounds) {
    // The box is the window less 32 in width and 48 in height, held between 320 by 320 and 640 by
    // 760. A window of 800 by 600 gives 768 by 552, so the width is cut to 640. One of 500 by 500
    // gives 468 by 452 and needs no limit. One of 300 by 300 gives 268 by 252, so both sides are
    // raised to 320.
    const struct {
        QSize window;
        QSize box;
    } cases[] = {
        {QSize(1920, 1080), QSize(640, 760)},
        {QSize(800, 600), QSize(640, 552)},
        {QSize(500, 500), QSize(468, 452)},
        {QSize(300, 300), QSize(320, 320)},
    };
    for (const auto &c : cases) EXPECT_EQ(LibraryCharacterLibraryPage::embeddedEditorSizeFor(c.window), c.box);
}

TEST_F(CharacterPagesTest, ShowsSectionsWithCountsOrTheEmptyState) {
    LibraryCharacterLibraryPage *page = openLibrary();
    ASSERT_TRUE(page);
    // A work without characters is a successful load with an empty state, distinct from notFound
    // and failed.
    EXPECT_EQ(page->loadState(), LoadState::loaded);
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("character-library-empty")));
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("character-library-notice")));
    EXPECT_TRUE(page->sectionTitles().isEmpty());

    character(QStringLiteral("Ada"), Tier::lead);
    character(QStringLiteral("Bo"));
    character(QStringLiteral("Cy"));
    // The characters were saved through the repository and not through the page, so the page is
    // told to reload. Waiting for the refresh means the sections can be read straight after it.
    blockingWait(page->_handleRefresh());
    // Only tiers that have characters get a section, in tier order. Each section has one badge
    // with its count and one grid of its own.
    EXPECT_EQ(page->sectionTitles(), (QStringList{QStringLiteral("Lead"), QStringLiteral("Supporting")}));
    QStringList badges;
    for (LibraryWorkBadge *badge : page->findChildren<LibraryWorkBadge *>()) badges << badge->text();
    EXPECT_EQ(badges, (QStringList{QStringLiteral("Lead · 1"), QStringLiteral("Supporting · 2")}));
    EXPECT_EQ(page->findChildren<CharacterGridList *>().size(), 2);
}

// The page in the router follows a switch of language or theme at once, there and back.
TEST_F(CharacterPagesTest, TheLibraryFollowsALanguageOrThemeSwitchAtOnce) {
    character(QStringLiteral("Ada"), Tier::lead);
    LibraryCharacterLibraryPage *page = openLibrary();
    ASSERT_TRUE(page);
    // The list shows the tier chips, whose colours are taken when they are built.
    if (page->viewMode() == CharacterLibraryViewMode::grid) page->viewToggle()->click();
    ASSERT_EQ(page->viewMode(), CharacterLibraryViewMode::list);
    // Looks the widgets up again on each call, so the check still holds if the switch replaces
    // them instead of changing their text.
    const auto shown = [page] {
        const QLabel *title = page->findChild<QLabel *>(QStringLiteral("character-library-title"));
        return QStringList{title ? title->text() : QString(), page->sectionTitles().join(QLatin1Char('|')),
                           page->singleButton()->text(), page->singleButton()->accessibleName()};
    };
    // This local list hides the file-level constant of the same name within this test.
    const QStringList english{QStringLiteral("Character Library"), QStringLiteral("Lead"), QStringLiteral("Add Character"),
                              QStringLiteral("Add Character")};
    EXPECT_EQ(shown(), english);
    LocalizationRuntime *texts = LocalizationRuntime::current();
    ASSERT_TRUE(texts);
    // Nothing is waited for between the end of the switch and the check, so the page must have its
    // new texts by the time setLocale completes.
    blockingWait(texts->setLocale(QStringLiteral("zh")));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("角色库"), QStringLiteral("主角"), QStringLiteral("新增角色"),
                                    QStringLiteral("新增角色")}));
    test::screenshot(window, QStringLiteral("character-library-zh"));
    blockingWait(texts->setLocale(QStringLiteral("en")));
    EXPECT_EQ(shown(), english);

    for (const char *preset : {"night_voyage", "warm_paper"}) {
        SCOPED_TRACE(preset);
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        // Gives the event loop a short turn before the chips are read, so that queued work after
        // the theme change can run.
        QTest::qWait(5);
        // The expected colour comes from the theme now in use, so a chip still holding the colour
        // of the theme before would fail.
        const QColor lead = StoryCharacterVisuals::tierColor(ThemeService::instance()->theme().scheme, Tier::lead);
        QStringList tierChips;
        for (CharacterMetaChip *chip : page->findChildren<CharacterMetaChip *>()) {
            if (chip->label() != QStringLiteral("Lead")) continue;
            tierChips << chip->label();
            EXPECT_EQ(chip->foreground(), lead);
        }
        // Exactly one chip is expected. None would mean that the colour check in the loop never
        // ran, and two that an old chip was left beside its replacement.
        EXPECT_EQ(tierChips.size(), 1);
        test::screenshot(window, QStringLiteral("character-library-en-") + QString::fromLatin1(preset));
    }
}

// Both preferences are global to all works and outlive the process.
TEST_F(CharacterPagesTest, ViewModeAndNoticeAreGlobalAndSurviveARestart) {
    // Both preference objects below use this one file in the temporary directory, which stands in
    // for settings kept between two runs.
    const QString path = root.file(QStringLiteral("character-preferences.ini"));
    const PlumetWork second = create(QStringLiteral("Second"));
    character(QStringLiteral("Ada"));
    {
        // The inner block ends the life of the first preferences object and its pages before the
        // file is opened again, so nothing can be carried over in memory.
        auto preferences = std::make_shared<FileAppPreferences>(path);
        LibraryCharacterLibraryPage first(workspace(), work.id, false, nullptr, preferences);
        first.show();
        ASSERT_TRUE(test::waitUntil([&] { return first.loadState() == LoadState::loaded; }));
        // The tooltip names the mode a click would switch to, not the current one: "List" while
        // the grid is shown, and "Grid" after the click.
        EXPECT_EQ(first.viewToggle()->toolTip(), QStringLiteral("List"));
        first.viewToggle()->click();
        EXPECT_EQ(first.viewMode(), CharacterLibraryViewMode::list);
        EXPECT_EQ(first.viewToggle()->toolTip(), QStringLiteral("Grid"));
        EXPECT_TRUE(first.findChild<CharacterDetailedListItem *>());
        first._dismissNotice();
        EXPECT_FALSE(first.findChild<QWidget *>(QStringLiteral("character-library-notice")));
        // Another work with the same preferences. The page is never shown or loaded, so the mode
        // and the notice must already be known once it is constructed.
        LibraryCharacterLibraryPage other(workspace(), second.id, true, nullptr, preferences);
        EXPECT_EQ(other.viewMode(), CharacterLibraryViewMode::list);
        EXPECT_FALSE(other.showsNotice());
        EXPECT_FALSE(other.viewToggle()) << "embedded: the stored mode, no toggle";
        EXPECT_FALSE(other.backButton());
    }
    // A new object on the same path, so the values checked next can only have come from the file.
    auto reopened = std::make_shared<FileAppPreferences>(path);
    LibraryCharacterLibraryPage again(workspace(), second.id, false, nullptr, reopened);
    EXPECT_EQ(again.viewMode(), CharacterLibraryViewMode::list);
    EXPECT_FALSE(again.showsNotice());
    // A stored value that names no known mode must fall back to the grid, so an unreadable setting
    // does not break the page.
    reopened->setValue(LibraryCharacterLibraryPage::viewModeKey, QStringLiteral("mosaic"));
    LibraryCharacterLibraryPage unknown(workspace(), second.id, false, nullptr, reopened);
    EXPECT_EQ(unknown.viewMode(), CharacterLibraryViewMode::grid);
}

TEST_F(CharacterPagesTest, DeletesOnlyWhatNothingRefersToAndSaysWhyOtherwise) {
    const StoryBlock lane = character(QStringLiteral("Lane"), Tier::lead);
    const StoryGraph graph = blockingWait(story().createEmptyBondGraph(work.id));
    // A column in the graph counts as a reference, even though this character has no mentions.
    blockingWait(story().addBondCharacterColumn(lane.id, graph.id, work.id));
    // Any kind of reference blocks the deletion even after the user confirms. A mention total of 0
    // is not enough to pass: the "chapter counts only" case has 2 mentions in one chapter and is
    // refused. A graph column has a message of its own. The characters are created while this
    // array is filled, before the page opens.
    const struct {
        const char *name;
        QString character;
        // The dialog's answer: true, false, or none for a tap outside.
        std::optional<bool> answer;
        QString message; // empty: none
        bool deleted;
    } cases[] = {
        {"free", character(QStringLiteral("Free")).id, true, english.deleteSuccess(QStringLiteral("Free")), true},
        {"mentioned", character(QStringLiteral("Said"), Tier::supporting, 3).id, true, english.deleteRefused(), false},
        {"chapter counts only",
         character(QStringLiteral("Counted"), Tier::supporting, 0, {{QStringLiteral("c1"), 2}}).id, true,
         english.deleteRefused(), false},
        {"relationship lane", lane.id, true, appText(QStringLiteral("libraryCharacterDeleteInGraph")), false},
        {"cancelled", character(QStringLiteral("Kept")).id, false, {}, false},
        {"outside tap", character(QStringLiteral("Tapped")).id, std::nullopt, {}, false},
    };
    LibraryCharacterLibraryPage *page = openLibrary();
    ASSERT_TRUE(page);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto profileOf = blockingWait(story().getCharacterProfile(c.character));
        ASSERT_TRUE(profileOf);
        const QStringList barsBefore = snackBars();
        // The deletion waits for the dialog's answer, so blocking on it here would never return.
        // It runs detached, and the flag behind done tells when it has ended.
        auto done = test::startDetached(page->_handleDeleteCharacter(*profileOf));
        AppSheetFrame *dialog = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            dialog = nullptr;
            for (AppSheetFrame *frame : window.findChildren<AppSheetFrame *>()) {
                // A dialog from an earlier case may still exist while it closes, so finished
                // frames are skipped.
                if (frame->isVisible() && !frame->isFinished()) dialog = frame;
            }
            return dialog != nullptr;
        }));
        // findChild looks only at descendants, so the surface's own name is checked separately.
        EXPECT_TRUE(dialog->findChild<QWidget *>(QStringLiteral("character-delete-dialog")) ||
                    dialog->surface()->objectName() == QLatin1String("character-delete-dialog"));
        if (!c.answer) {
            // Closes the dialog without either button, as a tap outside does. It must count as not
            // confirmed.
            dialog->reject();
        } else {
            auto *button = dialog->findChild<QPushButton *>(*c.answer ? QStringLiteral("library-confirm-delete")
                                                                      : QStringLiteral("library-confirm-cancel"));
            ASSERT_TRUE(button);
            button->click();
        }
        ASSERT_TRUE(test::waitUntil([&] { return *done; }));
        const bool exists = blockingWait(story().getCharacterProfile(c.character)).has_value();
        EXPECT_EQ(exists, !c.deleted);
        if (c.message.isEmpty()) {
            // Messages from earlier cases may still be on screen, so silence means an unchanged
            // list and not an empty one.
            EXPECT_EQ(snackBars(), barsBefore);
        } else {
            ASSERT_FALSE(snackBars().isEmpty());
            // Earlier messages may still be there, so the last one is taken as the one for this
            // case.
            EXPECT_EQ(snackBars().last(), c.message);
        }
    }
}

TEST_F(CharacterPagesTest, AFailedLoadOffersRetryAndAMissingWorkIsNotFound) {
    character(QStringLiteral("Ada"));
    // With the table renamed, the page's query fails. The character is stored before this, and
    // renaming keeps the rows, so the retry has something to find once the name is restored.
    exec(QStringLiteral("ALTER TABLE story_blocks RENAME TO story_blocks_away"));
    LibraryCharacterLibraryPage *page = openLibrary();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->loadState(), LoadState::failed);
    auto *message = page->findChild<LibraryEmptyState *>(QStringLiteral("character-library-load-failed"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Couldn't load the characters."));
    exec(QStringLiteral("ALTER TABLE story_blocks_away RENAME TO story_blocks"));
    // Retry has to recover in the same page, without it being opened again.
    page->findChild<QPushButton *>(QStringLiteral("character-library-retry"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return page->loadState() == LoadState::loaded; }));
    EXPECT_EQ(namesOf(page->profiles()), QStringList{QStringLiteral("Ada")});

    // An empty id and an unknown one are both notFound. That differs from failed: the query worked
    // but there is no such work, so retrying would not help.
    for (const QString &id : {QString(), QStringLiteral("no-such-work")}) {
        LibraryCharacterLibraryPage missing(workspace(), id);
        missing.show();
        ASSERT_TRUE(test::waitUntil([&] { return missing.loadState() != LoadState::loading; }));
        EXPECT_EQ(missing.loadState(), LoadState::notFound);
        EXPECT_TRUE(missing.findChild<QWidget *>(QStringLiteral("character-library-not-found")));
    }
}

TEST_F(CharacterPagesTest, BackWithoutHistoryGoesToTheDesignTabOfTheWork) {
    // goNamed is used instead of pushNamed so that no page lies beneath this one, which the canPop
    // check confirms. With nothing to return to, the back button must choose a destination itself.
    router().goNamed(QStringLiteral("library-character-library"), {{QStringLiteral("workId"), work.id}});
    LibraryCharacterLibraryPage *page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (page = top<LibraryCharacterLibraryPage>()); }));
    ASSERT_FALSE(router().canPop());
    page->backButton()->click();
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/library/work/%1?tab=design").arg(work.id));
}

// Embedded, create and edit open the fixed-size dialog; a save closes the dialog only.
TEST_F(CharacterPagesTest, EmbeddedSaveClosesOnlyTheDialogAndCloseGivesFalse) {
    // The window's router is set to a known page and its location noted. It must be the same after
    // a save in the dialog, or the save would have closed more than the dialog.
    router().pushNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), work.id}});
    const QString location = router().currentLocation();
    QWidget host;
    host.resize(800, 600);
    // The page is embedded in a host outside the router. The host is its parent and so deletes it,
    // and the dialog is searched for there.
    auto *page = new LibraryCharacterLibraryPage(workspace(), work.id, true, nullptr, nullptr, &host);
    page->resize(800, 600);
    host.show();
    QSignalSpy loads(page, &LibraryCharacterLibraryPage::loadFinished);
    ASSERT_TRUE(test::waitUntil([&] { return page->loadState() == LoadState::loaded; }));
    // The first load is finished, so this is the baseline against which later reloads are counted.
    const int loaded = int(loads.size());

    page->singleButton()->click();
    QWidget *box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = host.findChild<QWidget *>(QStringLiteral("desktop-character-editor-dialog"))); }));
    // The size follows the 800 by 600 host: the width stops at 640 and the height is 600 less 48.
    EXPECT_EQ(box->size(), QSize(640, 552));
    auto *create = box->findChild<LibraryCharacterCreatePage *>();
    ASSERT_TRUE(create);
    EXPECT_FALSE(create->backButton());
    create->closeButton()->click();
    // The dialog must be gone before the next one is opened, or the second search could find the
    // old box.
    ASSERT_TRUE(test::waitUntil([&] { return !host.findChild<QWidget *>(QStringLiteral("desktop-character-editor-dialog")); }));
    QTest::qWait(100);
    EXPECT_EQ(loads.size(), loaded) << "false reloads nothing";

    page->singleButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return (box = host.findChild<QWidget *>(QStringLiteral("desktop-character-editor-dialog"))); }));
    create = box->findChild<LibraryCharacterCreatePage *>();
    typeName(create->form(), QStringLiteral("Ada"));
    create->confirmButton()->click();
    // The count shows that a new load has finished, and the state that no further one is running,
    // so the list read below is current.
    ASSERT_TRUE(test::waitUntil([&] { return loads.size() > loaded && page->loadState() == LoadState::loaded; }));
    EXPECT_FALSE(host.findChild<QWidget *>(QStringLiteral("desktop-character-editor-dialog")));
    EXPECT_EQ(router().currentLocation(), location);
    EXPECT_EQ(namesOf(page->profiles()), QStringList{QStringLiteral("Ada")});

    // Edit through the row menu of the list.
    page->_toggleViewMode();
    const int beforeEdit = int(loads.size());
    const StoryCharacterProfile ada = page->profiles().first();
    // The future ends only when the dialog has closed, so it is started detached and the test
    // carries on to fill in the form.
    auto edit = test::startDetached(page->_openEditPage(ada));
    ASSERT_TRUE(test::waitUntil([&] { return (box = host.findChild<QWidget *>(QStringLiteral("desktop-character-editor-dialog"))); }));
    auto *editPage = box->findChild<LibraryCharacterEditPage *>();
    ASSERT_TRUE(editPage);
    // The edit page creates its form only after the character has loaded, so the name can't be
    // typed before this.
    ASSERT_TRUE(test::waitUntil([&] { return editPage->form(); }));
    typeName(editPage->form(), QStringLiteral("Ada Lin"));
    editPage->confirmButton()->click();
    // Waits for the edit to end and also for a finished reload, since the profiles checked next
    // come from the page's own list.
    ASSERT_TRUE(test::waitUntil([&] { return *edit && loads.size() > beforeEdit && page->loadState() == LoadState::loaded; }));
    EXPECT_EQ(namesOf(page->profiles()), QStringList{QStringLiteral("Ada Lin")});
}

TEST_F(CharacterPagesTest, TheWorkPageCharactersSectionOpensTheLibrary) {
    router().pushNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), work.id}},
                       {{QStringLiteral("tab"), QStringLiteral("characters")}});
    QAbstractButton *entry = nullptr;
    // The entry may exist before its tab is on screen, so it must be visible as well before it is
    // clicked.
    ASSERT_TRUE(test::waitUntil([&] {
        entry = window.findChild<QAbstractButton *>(QStringLiteral("work-people-library-entry"));
        return entry && entry->isVisible();
    }));
    EXPECT_EQ(entry->accessibleName(), QStringLiteral("Character library"));
    entry->click();
    // Checked without waiting, so the route must change during the click itself, even if the page
    // it opens is still loading.
    EXPECT_EQ(router().currentState().name, QStringLiteral("library-character-library"));
}

} // namespace
