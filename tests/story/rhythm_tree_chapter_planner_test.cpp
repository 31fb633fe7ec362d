/*
 * Drives the drawer that plans the chapters of one beat, over a real database and chapter files,
 * with dialogs and AI answers scripted by the test. Rig sets up language, workspace and window.
 * Its open() builds the drawer with callbacks that log each question and hand back the prepared
 * answer, so answers, reply and dialog functions must be set before the flow that uses them runs.
 * A test then awaits a drawer flow and checks the stored chapters, the logged questions and the
 * snack bar text. Further tests cover the dialogs alone, the look in several themes, languages and
 * text scales, and the library page's own generator against a fake server.
 */
#include "fake_back_end.h"
#include "story_workspace_test_support.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace planner_test {

// Installs a language for the lifetime of the object. Both the current runtime and the language
// override are global, so two of these must not overlap, and a test that needs texts has to keep
// one alive throughout.
struct Texts {
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    // Runs before the runtime member is destroyed, so the global pointer never refers to a dead
    // runtime.
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Expected texts go through the same lookup as the drawer's own, so the tests compare which
// message is shown and do not depend on its wording.
QString drawerText(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QStringLiteral("rhythmTree.drawer.") + QString::fromLatin1(key), named);
}
QString numbered(const char *key, qint64 number) {
    return drawerText(key, {{QStringLiteral("number"), QString::number(number)}});
}

// An in-memory chapter with just the fields the slot functions are tested on; nothing is stored.
StoryChapter row(const QString &id, qint64 sortOrder, const QString &kind = QStringLiteral("chapter")) {
    StoryChapter chapter;
    chapter.id = id;
    chapter.sortOrder = sortOrder;
    chapter.kind = kind;
    return chapter;
}

// A drawer over a real database and chapter files, with its dialogs and AI scripted.
struct Rig {
    // Members are built from top to bottom and destroyed in reverse. The texts come first, so the
    // language is in place before the workspace and the window exist and stays until both are
    // gone.
    Texts texts{QStringLiteral("en")};
    WorkspaceFixture fx;
    // Uses the workspace to create the work, so it has to stay declared after fx.
    QString workId = fx.createWork(QStringLiteral("Lantern")).id;
    QWidget window;
    // Turns null by itself when the drawer is deleted, which lets a test delete the drawer early
    // without a second delete at the end.
    QPointer<RhythmTreeChapterPlannerDrawer> drawer;

    // Every scripted dialog adds its key here in the order it was opened: the drawer's own key for
    // a choice, then "review", "prose" or "edit:" with the chapter number. An empty list shows
    // that the user was not asked anything.
    QStringList asked;
    QString lastBody;
    QList<PlannerDialogAction> lastActions;
    // Answers for the choice dialogs, used up from the front. Once the list is empty, each further
    // question is answered "yes", so a test that merely has to get past a consent needs no entry.
    QList<std::optional<QString>> answers;
    // Stands in for the user in the outline review and may change the list or the database while
    // the review is open. When unset, all candidates are accepted unchanged.
    std::function<std::optional<QList<RhythmChapterOutlineCandidate>>(QList<RhythmChapterOutlineCandidate>)> review;
    std::function<std::optional<QString>(QString)> proseDialog;
    // What the edit dialog returns. Left empty, it stands for an edit that yields no result.
    std::optional<ChapterEditResult> edit;
    QList<SummaryAiPrompt> prompts;
    QString aiReply;
    bool aiOn = true;
    QStringList analyzed;
    QStringList offered;
    bool offerFails = false;

    Rig() : Rig(QStringLiteral("en")) {}
    explicit Rig(const QString &locale) : texts(locale) {
        new QVBoxLayout(&window);
        window.resize(420, 800);
        // The window is really shown, because widget visibility in Qt depends on shown parents and
        // some tests ask for it.
        window.show();
    }
    // The drawer's callbacks capture this rig, and the drawer works on its repository. Deleting it
    // here, before the members go, keeps it from outliving either of them.
    ~Rig() { delete drawer; }

    StoryRepository &repo() { return fx.ws().storyRepository(); }
    QList<StoryChapter> chapters() { return blockingWait(repo().listChapters(workId)); }
    void addChapters(int count) {
        // The title continues the count of stored chapters, read again on each pass: a work with
        // four chapters gets "Ch 5" next.
        for (int i = 0; i < count; ++i) fx.addChapter(workId, QStringLiteral("Ch %1").arg(chapters().size() + 1));
    }
    // The index counts from zero, so index 2 is chapter 3 on the cards. The current title is
    // passed along because the call takes both, and the title should stay as it is.
    void summarise(int index, const QString &summary) {
        const StoryChapter chapter = chapters().at(index);
        blockingWait(repo().updateChapterOutline(chapter.id, summary, chapter.title));
    }
    // Stores a new beat block on each call and returns its id. The outline flow tests use it where
    // a stored block has to stand behind the selection.
    QString blockId(const QString &summary) {
        StoryBlockDraft draft;
        draft.workId = workId;
        draft.kind = QStringLiteral("rhythm_minor");
        draft.title = QStringLiteral("Into the city");
        draft.summary = summary;
        draft.sourceType = QStringLiteral("manual");
        return blockingWait(repo().createBlock(draft)).id;
    }
    // The default block id names no stored block. The chapter count includes both ends: 3 to 5
    // gives 3, and 3 to 2 gives 0, an empty range.
    static RhythmTreeMinorBeatSelection beat(qint64 start, qint64 end, const QString &blockId = QStringLiteral("none")) {
        RhythmTreeMinorBeatSelection selection;
        selection.nodeId = QStringLiteral("node-1");
        selection.blockId = blockId;
        selection.title = QStringLiteral("Into the city");
        selection.summary = QStringLiteral("Lin Zhou reaches the city and finds the token swapped.");
        selection.startChapter = start;
        selection.endChapter = end;
        selection.chapterCount = end - start + 1;
        return selection;
    }

    // Opens a drawer on the rig's work and returns once its listing is done. It overwrites the
    // drawer pointer, so a test that opens a second drawer deletes the first one beforehand.
    RhythmTreeChapterPlannerDrawer *open(RhythmTreeMinorBeatSelection selection, bool withAi = true,
                                         bool readOnly = false) {
        selection.workId = workId;
        RhythmTreeChapterPlannerParams params;
        params.repository = fx.workspace->sharedStoryRepository();
        params.selection = selection;
        params.readOnly = readOnly;
        // Without AI the generator stays unset, which is a different state from a generator that
        // exists while the AI setting is off.
        if (withAi) {
            params.generateText = [this](SummaryAiPrompt prompt) -> QCoro::Task<QString> {
                prompts << prompt;
                // Read when the request runs, so a test can change the reply between two flows on
                // the same drawer.
                const QString reply = aiReply;
                co_return reply;
            };
        }
        params.offerAncestorReview = [this](QString chapterId) -> QCoro::Task<> {
            // Logged before the failure is raised, so a test can see that the offer was made even
            // when it fails.
            offered << chapterId;
            if (offerFails) throw StateError(QStringLiteral("offer failed"));
            co_return;
        };
        params.openAnalysisPanel = [this](QWidget *, QString chapterId, QString) -> QCoro::Task<> {
            analyzed << chapterId;
            co_return;
        };
        params.loadAiEnabled = [this]() -> QCoro::Task<bool> {
            // Read at the time of the call, so flipping aiOn takes effect for the next drawer that
            // asks.
            const bool on = aiOn;
            co_return on;
        };
        params.dialogs.choose = [this](QWidget *, QString, QString body, QList<PlannerDialogAction> actions,
                                       QString key) -> QCoro::Task<std::optional<QString>> {
            asked << key;
            lastBody = body;
            lastActions = actions;
            // An entry in the queue may itself be empty, which is why an empty queue and an empty
            // answer are told apart here.
            const std::optional<QString> answer = answers.isEmpty() ? std::optional<QString>(QStringLiteral("yes"))
                                                                    : answers.takeFirst();
            co_return answer;
        };
        params.dialogs.reviewOutlines =
            [this](QWidget *, QList<RhythmChapterOutlineCandidate> candidates)
            -> QCoro::Task<std::optional<QList<RhythmChapterOutlineCandidate>>> {
            asked << QStringLiteral("review");
            const std::optional<QList<RhythmChapterOutlineCandidate>> answer =
                review ? review(candidates) : std::optional(candidates);
            co_return answer;
        };
        params.dialogs.proseCandidate = [this](QWidget *, QString candidate) -> QCoro::Task<std::optional<QString>> {
            asked << QStringLiteral("prose");
            const std::optional<QString> answer = proseDialog ? proseDialog(candidate) : std::optional(candidate);
            co_return answer;
        };
        params.dialogs.editChapter = [this](QWidget *, qint64 number, QString, QString)
            -> QCoro::Task<std::optional<ChapterEditResult>> {
            asked << QStringLiteral("edit:%1").arg(number);
            const std::optional<ChapterEditResult> answer = edit;
            co_return answer;
        };
        drawer = new RhythmTreeChapterPlannerDrawer(std::move(params), &window);
        window.layout()->addWidget(drawer);
        // Waits until the listing has ended and the analysis statuses have been asked for at least
        // once. EXPECT is used since the ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return !drawer->loading() && drawer->statusReads() > 0; }));
        // Gives events queued by the last redraw a turn before the test looks at the cards.
        QTest::qWait(5);
        return drawer;
    }

    // Looks only among the window's direct children, where the snack bar is placed, and gives an
    // empty string while none exists.
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
    // Null stands for a missing card as well as for a card without this button. A test that
    // expects no button therefore first makes sure elsewhere that the card is there, if that
    // matters.
    QToolButton *button(qint64 number, const char *name) {
        QWidget *card = drawer->card(number);
        return card ? card->findChild<QToolButton *>(QString::fromLatin1(name)) : nullptr;
    }
    // Read from the database and not from the drawer, so these lists show what was really saved.
    QStringList summaries() {
        QStringList list;
        for (const StoryChapter &chapter : chapters()) list << chapter.summary;
        return list;
    }
    QStringList titles() {
        QStringList list;
        for (const StoryChapter &chapter : chapters()) list << chapter.title;
        return list;
    }
};

// ---------------------------------------------------------------- slots

TEST(RhythmTreeChapterPlannerTest, SlotsFollowStorageNumbers) {
    // Slot numbers are sort orders plus one: "c" with sort order 2 fills slot 3, and "d" fills
    // slot 4. Slot 5 in the first case has no chapter and remains empty.
    const QList<StoryChapter> four{row("a", 0), row("b", 1), row("c", 2), row("d", 3)};
    struct Case {
        const char *name;
        QList<StoryChapter> chapters;
        qint64 start, end;
        QList<std::pair<qint64, QString>> expected;  // number, chapter id ("" for an empty slot)
    };
    // The number comes from the storage place whatever the chapter's kind, so a preface at place 0
    // is number 1. When two chapters share a place, as "x" and "late" do here under "b" and
    // "late", the one later in the list fills the slot.
    const QList<Case> cases{
        {"range past the work", four, 3, 5, {{3, "c"}, {4, "d"}, {5, ""}}},
        {"end below start", four, 4, 3, {}},
        {"later duplicate wins", {row("a", 0), row("b", 1), row("late", 1)}, 1, 2, {{1, "a"}, {2, "late"}}},
        {"preface and appendix count", {row("p", 0, "preface"), row("x", 1), row("z", 2, "appendix")}, 1, 3,
         {{1, "p"}, {2, "x"}, {3, "z"}}},
    };
    for (const Case &c : cases) {
        QList<std::pair<qint64, QString>> got;
        for (const PlannerChapterSlot &slot : plannerBuildSlots(c.chapters, c.start, c.end)) {
            // An empty slot is written as an empty id, so that filled and empty slots compare in
            // one list.
            got << std::pair{slot.number, slot.chapter ? slot.chapter->id : QString()};
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_EQ(plannerInRangeChapters(four, 2, 3).size(), 2);
}

// Four chapters are stored and the beat asks for 3 to 5. Chapter 3 has a summary, chapter 4 has
// none and chapter 5 does not exist, so the chips show one outlined of three and one missing.
TEST(RhythmTreeChapterPlannerTest, CardsChipsAndButtonsOfARangePastTheWork) {
    Rig rig;
    rig.addChapters(4);
    rig.summarise(2, QStringLiteral("The gate."));
    auto *drawer = rig.open(Rig::beat(3, 5));
    // One opening costs one listing and one status query. The counts are compared again after the
    // redraw at the end.
    EXPECT_EQ(drawer->listReads(), 1);
    EXPECT_EQ(drawer->statusReads(), 1);
    QStringList chips;
    for (const QLabel *label : drawer->chipRow()->findChildren<QLabel *>()) chips << label->text();
    EXPECT_EQ(chips, (QStringList{drawerText("range", {{"start", "3"}, {"end", "5"}}),
                                  drawerText("chapterCount", {{"count", "3"}}),
                                  drawerText("expansionProgress", {{"outlined", "1"}, {"total", "3"}}),
                                  drawerText("missingCount", {{"count", "1"}})}));
    ASSERT_TRUE(drawer->card(3) && drawer->card(4) && drawer->card(5));
    EXPECT_EQ(drawer->card(3)->accessibleName(), QStringLiteral("3 Ch 3"));
    // The analysis status arrives after the listing: wait for its badge. The chapters are read
    // before the wait: reading them turns the event loop, which may rebuild the card being asked.
    const QString statusName = QStringLiteral("chapter-analysis-status-") + rig.chapters()[2].id;
    EXPECT_TRUE(waitUntil([&] {
        const QWidget *card = drawer->card(3);
        return card && card->findChild<QWidget *>(statusName);
    }));
    // An empty slot offers creation and nothing to open; a stored chapter offers the full set of
    // buttons.
    EXPECT_TRUE(rig.button(5, "rhythm-planner-create-to-here"));
    EXPECT_FALSE(rig.button(5, "rhythm-planner-open"));
    for (const char *name : {"rhythm-planner-prose-review", "rhythm-planner-analyze", "rhythm-planner-edit",
                             "rhythm-planner-open"}) {
        EXPECT_TRUE(rig.button(4, name)) << name;
    }
    // Redrawing for a new range of the same beat reads nothing again.
    drawer->setSelection([&] {
        // open() fills in the work on its own copy of the selection, so a selection passed
        // directly has to name the same work itself.
        auto beat = Rig::beat(3, 4);
        beat.workId = rig.workId;
        return beat;
    }());
    EXPECT_EQ(drawer->listReads(), 1);
    EXPECT_EQ(drawer->statusReads(), 1);
    // With the range now ending at 4, the card of the empty slot is gone.
    EXPECT_FALSE(drawer->card(5));
}

// Three separate causes are told apart: the AI setting switched off, no generator supplied, and a
// drawer opened for reading only. Each gets its own drawer over the same two chapters.
TEST(RhythmTreeChapterPlannerTest, AiOffReadOnlyAndNoGeneratorTrimTheButtons) {
    Rig rig;
    rig.addChapters(2);
    rig.aiOn = false;
    auto *off = rig.open(Rig::beat(1, 3));
    EXPECT_FALSE(rig.button(1, "rhythm-planner-prose-review"));
    ASSERT_TRUE(rig.button(1, "rhythm-planner-analyze"));
    // With the setting off, the analysis button stays in view but cannot be used, while the button
    // for a summary from the text is left out altogether.
    EXPECT_FALSE(rig.button(1, "rhythm-planner-analyze")->isEnabled());
    // The three numbers match this range: one chapter missing, none with a summary, three in all.
    // With AI off, the dialog offers creation as the only way on besides cancelling.
    blockingWait(off->_openChapterExpansion(1, 0, 3));
    QStringList ids;
    for (const PlannerDialogAction &action : rig.lastActions) ids << action.id;
    EXPECT_EQ(ids, (QStringList{"cancel", "create"}));
    delete off;

    rig.aiOn = true;
    rig.open(Rig::beat(1, 3), false);
    // Without a generator no summary can be written from the text, but the analysis does not
    // depend on the generator and stays enabled.
    EXPECT_FALSE(rig.button(1, "rhythm-planner-prose-review"));
    EXPECT_TRUE(rig.button(1, "rhythm-planner-analyze")->isEnabled());
    delete rig.drawer;

    auto *readOnly = rig.open(Rig::beat(1, 3), true, true);
    // Reading only hides whatever would change the work or start an analysis, and opening a
    // chapter is what remains on its card.
    EXPECT_FALSE(readOnly->expandButton()->isVisible());
    EXPECT_FALSE(rig.button(3, "rhythm-planner-create-to-here"));
    for (const char *name : {"rhythm-planner-prose-review", "rhythm-planner-analyze", "rhythm-planner-edit"}) {
        EXPECT_FALSE(rig.button(1, name)) << name;
    }
    EXPECT_TRUE(rig.button(1, "rhythm-planner-open"));
}

TEST(RhythmTreeChapterPlannerTest, AFailedListingOffersRefreshAndCloseStillWorks) {
    Rig rig;
    rig.addChapters(2);
    // With the table renamed, the listing query fails inside the real database, so the drawer
    // meets a genuine error and not a scripted one.
    rig.fx.exec(QStringLiteral("ALTER TABLE story_chapters RENAME TO story_chapters_away"));
    bool closed = false;
    RhythmTreeChapterPlannerParams params;
    params.repository = rig.fx.workspace->sharedStoryRepository();
    params.selection = Rig::beat(1, 2);
    params.selection.workId = rig.workId;
    params.onClose = [&] { closed = true; };
    params.loadAiEnabled = []() -> QCoro::Task<bool> { co_return true; };
    // Built by hand because open() has no close callback and waits for a status read after the
    // listing. Being declared after the rig, this drawer is destroyed first and takes itself out
    // of the rig's window.
    RhythmTreeChapterPlannerDrawer drawer(std::move(params), &rig.window);
    ASSERT_TRUE(waitUntil([&] { return drawer.loadFailed(); }));
    EXPECT_FALSE(drawer.loading());
    EXPECT_TRUE(drawer.refreshButton()->isEnabled());
    // With no known chapters there is nothing to expand, so refresh and close are the actions that
    // remain.
    EXPECT_FALSE(drawer.expandButton()->isEnabled());
    EXPECT_TRUE(drawer.slotList()->findChild<QLabel *>(QStringLiteral("rhythm-planner-load-failed")));
    QTest::mouseClick(drawer.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(closed);

    rig.fx.exec(QStringLiteral("ALTER TABLE story_chapters_away RENAME TO story_chapters"));
    QTest::mouseClick(drawer.refreshButton(), Qt::LeftButton);
    // Card 2 is the last of the range, so its presence shows that the whole range was drawn after
    // the retry.
    ASSERT_TRUE(waitUntil([&] { return !drawer.loading() && drawer.card(2); }));
    EXPECT_FALSE(drawer.loadFailed());
}

// ---------------------------------------------------------------- creating chapters

TEST(RhythmTreeChapterPlannerTest, CreatingUpToASlot) {
    // The drawer lists four chapters and shows slots 5 to 7 as empty. Chapter 5 is then added
    // behind its back, so creating up to 7 must add only 6 and 7 and not a second chapter 5.
    Rig rig;
    rig.addChapters(4);
    auto *drawer = rig.open(Rig::beat(5, 7));
    // Another window adds chapter 5 after the drawer listed four.
    rig.fx.addChapter(rig.workId, QStringLiteral("Elsewhere"));
    QTest::mouseClick(rig.button(7, "rhythm-planner-create-to-here"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return drawer->chapters().size() == 7 && !drawer->busy(); }));
    // The chapter added elsewhere keeps its title. The two new ones are named after their own
    // numbers, which shows that the numbering followed the database and not the drawer's old list.
    EXPECT_EQ(rig.titles().mid(4), (QStringList{"Elsewhere", numbered("aiOutlineChapterLabel", 6),
                                                 numbered("aiOutlineChapterLabel", 7)}));
    EXPECT_EQ(rig.snack(), drawerText("fillSuccess"));

    // Nothing to create still says the chapters are ready.
    rig.window.findChild<QLabel *>(QStringLiteral("appSnackBar"))->setText({});
    // The label was emptied just before, since the same message from the first run would otherwise
    // still be there. Six lies below the seven stored chapters, so none is added.
    blockingWait(drawer->_ensureChaptersTo(6));
    EXPECT_EQ(rig.chapters().size(), 7);
    EXPECT_EQ(rig.snack(), drawerText("fillSuccess"));
}

TEST(RhythmTreeChapterPlannerTest, AnAppendixStopsCreationWithItsMessage) {
    Rig rig;
    rig.addChapters(2);
    // Sort order 2 is storage number 3, so the appendix sits at the first place the drawer would
    // otherwise have to fill for the range 3 to 5.
    rig.fx.putChapter(rig.workId, PlumetChapterKind::appendix, 2);
    auto *drawer = rig.open(Rig::beat(3, 5));
    blockingWait(drawer->_ensureChaptersTo(5));
    // Two chapters plus the appendix: the flow stops before adding the first new one.
    EXPECT_EQ(rig.chapters().size(), 3);
    EXPECT_EQ(rig.snack(), drawerText("appendixBlocksCreate"));
    EXPECT_FALSE(drawer->busy());
}

TEST(RhythmTreeChapterPlannerTest, AFailedSecondAddReloadsKeepsTheFirstAndSaysSo) {
    Rig rig;
    rig.addChapters(1);
    auto *drawer = rig.open(Rig::beat(1, 4));
    int ensures = 0;
    // The hook runs while a chapter's file is being set up. Chapter 2 goes through, and chapter 3
    // fails on the second call.
    rig.fx.store->beforeEnsure = [&](QString) -> QCoro::Task<> {
        if (++ensures == 2) throw StateError(QStringLiteral("disk full"));
        co_return;
    };
    blockingWait(drawer->_ensureChaptersTo(4));
    // The chapter whose file failed leaves no row behind, and chapter 4 is not tried. The one
    // added before the failure is kept.
    EXPECT_EQ(rig.titles(), (QStringList{"Ch 1", numbered("aiOutlineChapterLabel", 2)}));
    // The drawer has listed the chapters again after the failure, so it shows chapter 2 along with
    // the first.
    EXPECT_EQ(drawer->chapters().size(), 2);
    EXPECT_EQ(rig.snack(), drawerText("expansionCreateFailed"));
    EXPECT_FALSE(drawer->busy());
}

TEST(RhythmTreeChapterPlannerTest, ClosingTheDrawerMidwayStillCreatesEveryChapter) {
    Rig rig;
    rig.addChapters(1);
    auto *drawer = rig.open(Rig::beat(1, 4));
    int ensures = 0;
    rig.fx.store->beforeEnsure = [&](QString) -> QCoro::Task<> {
        // Deletes the drawer from within its own flow, during the first of three creations. What
        // follows must therefore work without touching the drawer.
        if (++ensures == 1) delete rig.drawer;
        co_return;
    };
    // The flow is started on its own and watched through a flag that does not belong to the
    // drawer, because the drawer is gone by the time the flow ends.
    const auto done = startDetached(drawer->_ensureChaptersTo(4));
    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_FALSE(rig.drawer);
    // Chapter 1 was there before; 2, 3 and 4 were created, two of them after the drawer was
    // deleted.
    EXPECT_EQ(rig.chapters().size(), 4);
}

// ---------------------------------------------------------------- AI outlines

TEST(RhythmTreeChapterPlannerTest, OutlinesAskForThreeAndWriteOnlyTheAcceptedInOneGo) {
    Rig rig;
    rig.addChapters(6);
    // Chapter 1 already has a summary, so it serves as context and is not a target. The first
    // three without one are 2, 3 and 4; chapters 5 and 6 are left for a later run.
    rig.summarise(0, QStringLiteral("Leaving home."));
    auto *drawer = rig.open(Rig::beat(1, 6, rig.blockId(QStringLiteral("Lin Zhou reaches the city."))));
    rig.aiReply = QStringLiteral("2｜城门外会合。\n3｜茶楼结盟。\n4｜旧宅起火。");
    rig.review = [](QList<RhythmChapterOutlineCandidate> candidates) {
        // Drops the candidate for chapter 3, as a user who unticks it would. The remaining ones
        // belong to 2 and 4, so results must be matched by chapter number and not by position.
        candidates.removeAt(1);
        candidates[0].summary = QStringLiteral("  改过的概要  ");
        candidates[0].summary = candidates[0].summary.trimmed();
        return std::optional(candidates);
    };
    const QString before = rig.chapters()[1].title;
    blockingWait(drawer->_proposeChapterOutlines());
    // The consent names the number of chapters before anything is sent. The rig's default answer
    // of "yes" lets the flow go on.
    EXPECT_EQ(rig.lastBody, drawerText("aiOutlineConsentBody", {{"count", "3"}}));
    ASSERT_EQ(rig.prompts.size(), 1);
    // The prompt carries the known summary of chapter 1, then the targets with number and title,
    // one to a line.
    EXPECT_TRUE(rig.prompts[0].user.contains(QStringLiteral("Ch 1：Leaving home.")));
    EXPECT_TRUE(rig.prompts[0].user.contains(QStringLiteral("2：Ch 2\n3：Ch 3\n4：Ch 4")));
    // Chapter 2 has the text changed in the review, chapter 4 the AI's own, and chapter 3 stays
    // empty because it was dropped.
    EXPECT_EQ(rig.summaries(), (QStringList{"Leaving home.", "改过的概要", "", "旧宅起火。", "", ""}));
    const QList<StoryChapter> after = rig.chapters();
    // A summary changed in the review still counts as the AI's. The title is not touched.
    EXPECT_EQ(after[1].summarySource, QStringLiteral("ai"));
    EXPECT_EQ(after[1].title, before);
    EXPECT_EQ(rig.snack(), drawerText("aiOutlineSuccess", {{"count", "2"}}));
    EXPECT_FALSE(drawer->busy());
}

// Covers two stages of one flow. The first three cases give a valid reply and change something
// while the review is open; the others give a reply that does not fit the request, so no review
// opens.
TEST(RhythmTreeChapterPlannerTest, ChangesDuringReviewOrABadAnswerWriteNothing) {
    struct Case {
        const char *name;
        QString reply;
        std::function<void(Rig &)> duringReview;
    };
    // The accepted form is one line for each target, in the shape number, full-width bar, summary.
    // The faulty replies below each differ from it in one point.
    const QString good = QStringLiteral("1｜甲。\n2｜乙。\n3｜丙。");
    const QList<Case> cases{
        {"beat block changed", good,
         [](Rig &rig) {
             // Changes the stored block and leaves the drawer's selection alone. The case with
             // setSelection does the opposite, so both sources of the beat's text are checked
             // again after the review.
             blockingWait(rig.repo().updateBlock(rig.drawer->selection().blockId, std::nullopt, std::nullopt,
                                                 QStringLiteral("A new beat summary.")));
         }},
        {"a target got a summary", good, [](Rig &rig) { rig.summarise(2, QStringLiteral("Written meanwhile.")); }},
        {"selection changed", good,
         [](Rig &rig) {
             RhythmTreeMinorBeatSelection changed = rig.drawer->selection();
             changed.summary = QStringLiteral("Edited while reviewing.");
             rig.drawer->setSelection(changed);
         }},
        {"two lines for three", QStringLiteral("1｜甲。\n2｜乙。"), nullptr},
        {"no bar", QStringLiteral("1 甲。\n2｜乙。\n3｜丙。"), nullptr},
        {"wrong number", QStringLiteral("1｜甲。\n5｜乙。\n3｜丙。"), nullptr},
        {"601 characters", QStringLiteral("1｜") + QString(601, QChar(0x7532)) + QStringLiteral("\n2｜乙。\n3｜丙。"),
         nullptr},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.addChapters(3);
        auto *drawer = rig.open(Rig::beat(1, 3, rig.blockId(QStringLiteral("Lin Zhou reaches the city."))));
        rig.aiReply = c.reply;
        const std::function<void(Rig &)> during = c.duringReview;
        rig.review = [&rig, during](QList<RhythmChapterOutlineCandidate> candidates) {
            if (during) during(rig);
            return std::optional(candidates);
        };
        blockingWait(drawer->_proposeChapterOutlines());
        QStringList expected{QString(), QString(), QString()};
        // In this case the summary written during the review has to survive, so chapter 3 is
        // expected to hold it while the other two stay empty.
        if (QLatin1String(c.name) == QLatin1String("a target got a summary")) expected[2] = QStringLiteral("Written meanwhile.");
        EXPECT_EQ(rig.summaries(), expected) << c.name;
        EXPECT_EQ(rig.snack(), drawerText("aiOutlineFailed")) << c.name;
        // The review is asked for exactly in the cases that act during it, which shows that a
        // faulty reply is turned down before the user sees any candidates.
        EXPECT_EQ(rig.asked.contains(QStringLiteral("review")), c.duringReview != nullptr) << c.name;
        EXPECT_FALSE(drawer->busy()) << c.name;
    }
}

// The one chapter in range already has a summary, so the flow ends with its message and without a
// consent dialog.
TEST(RhythmTreeChapterPlannerTest, NoChapterNeedingASummaryEndsBeforeAnything) {
    Rig rig;
    rig.addChapters(1);
    rig.summarise(0, QStringLiteral("Done."));
    auto *drawer = rig.open(Rig::beat(1, 1));
    blockingWait(drawer->_proposeChapterOutlines());
    EXPECT_EQ(rig.snack(), drawerText("aiOutlineEmpty"));
    EXPECT_TRUE(rig.asked.isEmpty());
}

// A beat without a summary has nothing to draft chapters from: the planner says so before it
// asks for consent or sends anything.
TEST(RhythmTreeChapterPlannerTest, ABeatWithoutASummarySaysWhyNothingIsDrafted) {
    // The second value mixes plain spaces with U+3000, the full-width space, and must count as
    // empty as well.
    for (const QString &summary : {QString(), QStringLiteral("  \u3000 ")}) {
        Rig rig;
        rig.addChapters(2);
        RhythmTreeMinorBeatSelection beat = Rig::beat(1, 2, rig.blockId(summary));
        // The helper fills in a summary of its own, so it is replaced here. Block and selection
        // then agree, and the refusal cannot come from a difference between them.
        beat.summary = summary;
        auto *drawer = rig.open(beat);
        // A reply that would fit both chapters. If the flow went on by mistake, summaries would be
        // written and the checks below would fail.
        rig.aiReply = QStringLiteral("1｜甲。\n2｜乙。");
        blockingWait(drawer->_proposeChapterOutlines());
        EXPECT_EQ(rig.snack(), drawerText("aiOutlineNeedsSummary"));
        EXPECT_NE(rig.snack(), drawerText("aiOutlineFailed"));
        EXPECT_TRUE(rig.asked.isEmpty()) << "no consent asked";
        EXPECT_TRUE(rig.prompts.isEmpty()) << "no request sent";
        EXPECT_EQ(rig.summaries(), (QStringList{QString(), QString()}));
    }
}

// ---------------------------------------------------------------- summary from the text

TEST(RhythmTreeChapterPlannerTest, SummaryFromTheText) {
    Rig rig;
    rig.addChapters(2);
    const QString id = rig.chapters()[0].id;
    auto *drawer = rig.open(Rig::beat(1, 2));

    // A blank body fails before any question.
    blockingWait(drawer->_reviewProseSummary(rig.chapters()[0]));
    // The reason is placed inside the general failure text, so the user reads why no summary could
    // be made.
    EXPECT_EQ(rig.snack(), drawerText("proseFailed", {{"error", drawerText("proseEmpty")}}));
    EXPECT_TRUE(rig.asked.isEmpty());

    blockingWait(rig.repo().saveChapterMarkdown(id, QStringLiteral("林舟推开城门，走进了临川城。")));
    rig.summarise(0, QStringLiteral("Old."));
    // Equal to the stored summary once the spaces at both ends are gone. The flow reports no
    // change and does not open the candidate dialog.
    rig.aiReply = QStringLiteral("  Old.  ");
    blockingWait(drawer->_reviewProseSummary(rig.chapters()[0]));
    EXPECT_EQ(rig.snack(), drawerText("proseUnchanged"));
    EXPECT_FALSE(rig.asked.contains(QStringLiteral("prose")));

    // A save while the candidate is open: nothing is written.
    rig.aiReply = QStringLiteral("林舟进城。");
    // Saves another text for the same chapter while the candidate is on screen. The candidate was
    // made from the former text, so accepting it must not replace the summary.
    rig.proseDialog = [&](QString candidate) {
        blockingWait(rig.repo().saveChapterMarkdown(id, QStringLiteral("林舟推开城门，又退了回来。")));
        return std::optional(candidate);
    };
    blockingWait(drawer->_reviewProseSummary(rig.chapters()[0]));
    EXPECT_EQ(rig.snack(), drawerText("proseFailed", {{"error", drawerText("proseStale")}}));
    EXPECT_EQ(rig.chapters()[0].summary, QStringLiteral("Old."));
    // A summary that was not saved leads to no offer to look at the levels above it.
    EXPECT_TRUE(rig.offered.isEmpty());

    // Accepted: written as the AI's, then one ancestor offer whose failure is ignored.
    rig.proseDialog = nullptr;
    // The offer comes after the summary is stored, so its failure must neither undo the summary
    // nor replace the success message.
    rig.offerFails = true;
    blockingWait(drawer->_reviewProseSummary(rig.chapters()[0]));
    EXPECT_EQ(rig.chapters()[0].summary, QStringLiteral("林舟进城。"));
    EXPECT_EQ(rig.chapters()[0].summarySource, QStringLiteral("ai"));
    // Holds a single entry: the accepted run made one offer, and the earlier runs made none.
    EXPECT_EQ(rig.offered, QStringList{id});
    EXPECT_EQ(rig.snack(), drawerText("proseSaved"));
    EXPECT_FALSE(drawer->busy());
}

// ---------------------------------------------------------------- analysis and editing

TEST(RhythmTreeChapterPlannerTest, ShortChaptersAskBeforeTheAnalysis) {
    Rig rig;
    rig.addChapters(1);
    auto *drawer = rig.open(Rig::beat(1, 1));
    StoryChapter chapter = rig.chapters()[0];
    // Changed on a local copy only. The flow goes by the chapter it is handed, so the limit can be
    // tested without writing a text of that length.
    chapter.wordCount = 99;
    // Declining ends the flow, and the analysis panel is not opened.
    rig.answers = {QStringLiteral("no")};
    blockingWait(drawer->_analyzeChapter(chapter));
    EXPECT_EQ(rig.asked, QStringList{"rhythm-analyze-short"});
    EXPECT_EQ(rig.lastBody, RhythmDrawerAiStrings::shortChapterWarning(99));
    EXPECT_TRUE(rig.analyzed.isEmpty());
    // 100 is the first count that passes without a warning, so the list of questions stays at one
    // entry.
    chapter.wordCount = 100;
    blockingWait(drawer->_analyzeChapter(chapter));
    EXPECT_EQ(rig.asked.size(), 1);
    EXPECT_EQ(rig.analyzed, QStringList{chapter.id});
}

TEST(RhythmTreeChapterPlannerTest, ManualEditsAndTheirFailure) {
    Rig rig;
    rig.addChapters(3);
    rig.summarise(0, QStringLiteral("Known."));
    auto *drawer = rig.open(Rig::beat(1, 3));
    // With nothing missing the primary action edits the first chapter without a summary.
    rig.answers = {QStringLiteral("manual")};
    // The result the edit dialog will hand back. It stays set, so the failing edit further down
    // uses the same values.
    rig.edit = ChapterEditResult{QStringLiteral("The gate"), QStringLiteral("Lin Zhou arrives.")};
    // No chapter missing, one with a summary, three in all. Chapter 1 is the one with the summary,
    // so the edit opens on chapter 2.
    blockingWait(drawer->_openChapterExpansion(0, 1, 3));
    EXPECT_EQ(rig.lastActions.last().id, QStringLiteral("manual"));
    EXPECT_TRUE(rig.asked.contains(QStringLiteral("edit:2")));
    EXPECT_EQ(rig.chapters()[1].title, QStringLiteral("The gate"));
    EXPECT_EQ(rig.chapters()[1].summarySource, QStringLiteral("manual"));

    // Makes each update of the chapter table fail from here on. The dialog still returns a result,
    // so the error arises while saving and the drawer must come out of its busy state.
    rig.fx.failWrites(QStringLiteral("story_chapters"), QStringLiteral("UPDATE"));
    blockingWait(drawer->_editChapter(rig.chapters()[2]));
    EXPECT_FALSE(rig.snack().isEmpty());
    EXPECT_FALSE(drawer->busy());
    // Lifted again, so that the empty range below is tested on a database that works.
    rig.fx.allowWrites(QStringLiteral("story_chapters"), QStringLiteral("UPDATE"));

    // An empty range offers the edit, which then does nothing.
    rig.asked.clear();
    rig.answers = {QStringLiteral("manual")};
    delete rig.drawer;
    auto *empty = rig.open(Rig::beat(3, 2));
    blockingWait(empty->_openChapterExpansion(0, 0, 0));
    // The list was emptied before, and only the expansion dialog is in it now: there is no chapter
    // to edit, so no edit dialog follows.
    EXPECT_EQ(rig.asked, QStringList{"rhythm-expansion-dialog"});
}

// ---------------------------------------------------------------- dialogs

TEST(RhythmTreeChapterPlannerTest, OutlineReviewAndEditDialogs) {
    Texts texts(QStringLiteral("en"));
    QWidget window;
    window.resize(600, 700);
    // The outer level tells whether the callback has run at all, the inner one whether it carried
    // a list. A refused apply leaves the outer level empty.
    std::optional<std::optional<QList<RhythmChapterOutlineCandidate>>> reviewed;
    auto *review = new ChapterOutlineReviewSheet(
        {{1, QStringLiteral("甲")}, {2, QStringLiteral("乙")}, {3, QStringLiteral("丙")}},
        [&](auto result) { reviewed = result; }, &window);
    window.show();
    ASSERT_TRUE(review->findChild<QWidget *>(QStringLiteral("rhythm-ai-chapter-summary-2")));
    // Unticking all disables apply; an unticked field is disabled and not returned.
    for (QCheckBox *check : review->checks()) check->setChecked(false);
    EXPECT_FALSE(review->applyButton()->isEnabled());
    review->checks()[0]->setChecked(true);
    EXPECT_TRUE(review->applyButton()->isEnabled());
    EXPECT_FALSE(review->fields()[1]->isEnabled());
    review->checks()[2]->setChecked(true);
    // A ticked line with only spaces blocks the whole apply: the callback does not run, and a
    // message tells the user instead.
    review->fields()[2]->setText(QStringLiteral("   "));
    review->_accept();
    EXPECT_FALSE(reviewed);
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("appSnackBar"))->text(), drawerText("aiOutlineInvalid"));
    // Exactly the allowed length, so the apply below goes through. 601 characters would be one too
    // many, and the field itself cuts them down, as the last check shows.
    review->fields()[2]->setText(QString(600, QChar(0x4e19)));
    review->fields()[0]->setText(QStringLiteral("  甲  "));
    review->fields()[1]->setText(QStringLiteral("edited but unticked"));
    review->_accept();
    ASSERT_TRUE(reviewed && *reviewed);
    // The spaces around the first text are gone, and the second line is missing although its text
    // was changed, since it is not ticked.
    EXPECT_EQ(**reviewed, (QList<RhythmChapterOutlineCandidate>{{1, QStringLiteral("甲")},
                                                                {3, QString(600, QChar(0x4e19))}}));
    // The field keeps 600 characters at most.
    review->fields()[0]->setText(QString(601, QChar(0x7532)));
    EXPECT_EQ(review->fields()[0]->text().size(), 600);

    // An empty expected result means that the submit is refused: the callback does not run, and
    // the error beside the title shows.
    struct EditCase {
        const char *name;
        QString title, summary;
        std::optional<ChapterEditResult> expected;
    };
    // The title is required once it is trimmed, while an empty summary is allowed and returned as
    // it is.
    const QList<EditCase> cases{
        {"spaces only", QStringLiteral("   "), QStringLiteral("x"), std::nullopt},
        {"trimmed", QStringLiteral("  Gate  "), QStringLiteral("  Arrives.  "),
         ChapterEditResult{QStringLiteral("Gate"), QStringLiteral("Arrives.")}},
        {"empty summary", QStringLiteral("Gate"), QString(), ChapterEditResult{QStringLiteral("Gate"), QString()}},
    };
    for (const EditCase &c : cases) {
        std::optional<ChapterEditResult> got;
        ChapterEditSheet dialog(4, c.title, c.summary, [&](auto result) { got = result; });
        EXPECT_EQ(dialog.width(), ChapterEditSheet::contentWidth) << c.name;
        dialog._submit();
        EXPECT_EQ(got, c.expected) << c.name;
        // Asked relative to the dialog, because the dialog is never shown here and a plain
        // visibility query would be false in every case.
        EXPECT_EQ(dialog.titleError()->isVisibleTo(&dialog), !c.expected) << c.name;
        if (!c.expected) {
            EXPECT_EQ(dialog.titleError()->text(), drawerText("titleRequired")) << c.name;
        }
    }
}

// The drawer and its dialogs as drawn, written to INKVALE_SCREENSHOT_DIR when that is set.
QImage screenshot(QWidget &widget, const QString &name) {
    // The image is taken whether or not a folder is set, so the drawing itself is exercised on
    // every run and just the saving is optional.
    const QImage image = widget.grab().toImage();
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

TEST(RhythmTreeChapterPlannerLookTest, TheDrawerAndItsDialogsInThemesAndLanguages) {
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        // The theme is global and outlives the test, so the default appearance is applied again
        // after the loops.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        for (const char *language : {"en", "zh"}) {
            const QString tag = QString::fromLatin1(preset) + u'-' + QString::fromLatin1(language);
            SCOPED_TRACE(tag.toStdString());
            // A new rig for each language, because the texts are looked up while the drawer is
            // built and drawn.
            Rig rig{QString::fromLatin1(language)};
            rig.addChapters(4);
            rig.summarise(2, QStringLiteral("林舟在城门口与守卫周旋，借着商队的掩护混入城中，却发现师父留下的信物早已被人调包。"));
            auto *drawer = rig.open(Rig::beat(3, 5));
            rig.window.resize(380, 640);
            QTest::qWait(20);
            EXPECT_FALSE(screenshot(rig.window, QStringLiteral("planner-") + tag).isNull());
            // Card 5 lies past the four stored chapters and shows the title of an empty slot.
            auto *emptyTitle = drawer->card(5)->findChild<QLabel *>(QStringLiteral("rhythm-planner-slot-title"));
            EXPECT_EQ(emptyTitle->text(), numbered("emptyChapter", 5));
            // Guards against a key without a translation being shown as it is. Comparing with the
            // looked-up text alone would not notice, since both sides would show the key.
            EXPECT_NE(emptyTitle->text(), QStringLiteral("rhythmTree.drawer.emptyChapter"));

            QWidget host;
            host.resize(500, 560);
            new QVBoxLayout(&host);
            host.layout()->addWidget(new ChapterOutlineReviewSheet(
                {{3, QStringLiteral("林舟在城门外与商队会合。")}, {4, QStringLiteral("苏晚在茶楼认出林舟。")}}, {}, &host));
            host.show();
            screenshot(host, QStringLiteral("planner-review-") + tag);
            ChapterEditSheet edit(4, QStringLiteral("Ch 4"), QString(), {});
            edit.show();
            edit._submit();
            // An empty title is refused, so the picture shows the sheet with its title error.
            edit.titleField()->clear();
            edit._submit();
            screenshot(edit, QStringLiteral("planner-edit-") + tag);
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// The chips show their whole text at every drawer width the page gives (the whole area of a
// narrow panel, 88 % of a middle one, 372 beside a wide canvas) and at large text scales.
TEST(RhythmTreeChapterPlannerLookTest, ChipsShowTheirWholeTextAtEveryWidthAndTextScale) {
    // Every language is combined with every scale, and each pair gets a new rig, so the chips are
    // laid out afresh for the scale set before.
    for (const char *language : {"en", "zh"}) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            ThemeService::instance()->apply(AppAppearanceState::defaults(), scale);
            Rig rig{QString::fromLatin1(language)};
            // Without margins the drawer is exactly as wide as the window, so the widths below are
            // the drawer's own.
            rig.window.layout()->setContentsMargins(0, 0, 0, 0);
            rig.addChapters(4);
            // A range of 126 chapters with 124 of them missing puts long numbers into the chips.
            auto *drawer = rig.open(Rig::beat(3, 128));
            // The statuses arrive after the list and draw the drawer once more; its chips show a turn later.
            const QString status = QStringLiteral("chapter-analysis-status-") + rig.chapters()[2].id;
            ASSERT_TRUE(waitUntil([&] { return drawer->card(3) && drawer->card(3)->findChild<QWidget *>(status); }));
            // Checks that the chips are visible first: the sizes of chips not yet shown would say
            // nothing about the layout.
            ASSERT_TRUE(waitUntil([&] {
                const QList<QLabel *> shown = drawer->chipRow()->findChildren<QLabel *>();
                return std::all_of(shown.begin(), shown.end(), [](const QLabel *chip) { return chip->isVisible(); });
            }));
            // One fixed narrow width and the two widths the page itself computes for areas of 1200
            // and 520, so a change in the page's rule is tested here too.
            for (const int width : {300, int(graphPlannerDrawerWidth(1200)), int(graphPlannerDrawerWidth(520))}) {
                const QString tag = QStringLiteral("%1 x%2 at %3").arg(QString::fromLatin1(language)).arg(scale).arg(width);
                rig.window.resize(width, 720);
                const QWidget *row = drawer->chipRow();
                // Gives the layout time to follow the resize before the positions are read.
                QTest::qWait(10);
                const QList<QLabel *> chips = row->findChildren<QLabel *>();
                ASSERT_EQ(chips.size(), 4) << tag.toStdString();
                for (const QLabel *chip : chips) {
                    EXPECT_TRUE(chip->isVisible()) << tag.toStdString();
                    // The width the text needs in the chip's own font, which grows with the text
                    // scale. It is compared with the area inside the chip's borders and not with
                    // its outer size.
                    const int needed = chip->fontMetrics().horizontalAdvance(chip->text());
                    EXPECT_GE(chip->contentsRect().width(), needed) << tag.toStdString() << ' ' << chip->text().toStdString();
                    // Qt's right() and bottom() name the last pixel inside a rectangle, so the
                    // limit is the row's size minus one.
                    EXPECT_LE(chip->geometry().right(), row->width() - 1) << tag.toStdString();
                    EXPECT_LE(chip->geometry().bottom(), row->height() - 1) << tag.toStdString();
                }
                // The row grows with its runs, so the button below never covers a chip.
                const QWidget *expand = drawer->findChild<QWidget *>(QStringLiteral("rhythm-expand-chapters"));
                EXPECT_LE(row->geometry().bottom(), expand->geometry().top()) << tag.toStdString();
                // Only the narrowest width at the largest scale is saved, one picture for each
                // language.
                if (width == 300 && scale == 2.0) screenshot(rig.window, QStringLiteral("planner-chips-") + QString::fromLatin1(language));
            }
        }
    }
    // The scale is part of the global theme state, so it goes back to the default for the tests
    // that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

// ---------------------------------------------------------------- the page's generator

TEST(RhythmTreeChapterPlannerTest, ThePageGeneratorOnTheFakeGateway) {
    Texts texts(QStringLiteral("en"));
    WorkspaceFixture fx;
    const QString workId = fx.createWork(QStringLiteral("Lantern")).id;
    FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    // A token of a seeded account, so that the request reaches the fake server as a signed-in
    // user's would.
    const QString token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
    QString baseUrl = backEnd.baseUrl();
    // The resolver reads the local address by reference, so emptying it later takes the server
    // away from the page while the page is open.
    AiPromptConfigStore::installBackendUrlResolver([&] { return baseUrl; });
    bool aiOn = true;
    LibraryGraphPageHooks hooks;
    // The page gets its AI setting and services through these hooks, while the generator under
    // test is the page's own.
    hooks.aiEnabled = [&]() -> QCoro::Task<bool> {
        const bool on = aiOn;
        co_return on;
    };
    hooks.aiServices = [token] {
        AiSheetServices services;
        services.access = AiAccess([token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        return services;
    };
    QWidget window;
    new QVBoxLayout(&window);
    window.resize(1000, 700);
    window.show();
    auto *page = new LibraryGraphPage(fx.workspace, std::make_shared<StoryGraphViewRegistry>(), workId,
                                      QStringLiteral("missing"), false, std::nullopt, {}, std::move(hooks), &window);
    window.layout()->addWidget(page);
    // The page opens on a graph id that does not exist, so the test waits for the startup to
    // settle and not for a graph to appear.
    ASSERT_TRUE(waitUntil([&] { return page->startupSettled(); }));

    const SummaryAiPrompt prompt = buildRhythmChapterOutlinePrompt(
        {}, QStringLiteral("进城"), QStringLiteral("入城"), {{2, QStringLiteral("城门")}, {3, QStringLiteral("茶楼")}});
    const QString answer = blockingWait(page->_generateChapterOutlines(prompt));
    // Parsed against the numbers asked for, 2 and 3, so the fake server's answer has to hold a
    // line for both.
    EXPECT_EQ(parseRhythmChapterOutlineCandidates(answer, {2, 3}).size(), 2);
    const FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/ai/text/json"));
    // The outlines travel as a chapter summary action at the standard tier, which is what the page
    // puts into the request.
    EXPECT_EQ(sent.text("action"), QStringLiteral("summarizeChapter"));
    EXPECT_EQ(sent.text("qualityTier"), QStringLiteral("standard"));
    // A second call works too: the first one's client was its own.
    EXPECT_FALSE(blockingWait(page->_generateChapterOutlines(prompt)).isEmpty());

    // No AI server: the call fails before any request.
    const qsizetype before = backEnd.requests().size();
    // From here the resolver gives an empty address, which counts as no server set up.
    baseUrl.clear();
    try {
        blockingWait(page->_generateChapterOutlines(prompt));
        // Reached only when the call returns normally, which would mean that the missing server
        // went unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (...) {
        EXPECT_EQ(aiSheetFailureCode(std::current_exception()), QStringLiteral("backend_not_configured"));
    }
    // The request count has not moved, so the failure came before anything was sent.
    EXPECT_EQ(backEnd.requests().size(), before);

    page->deleteLater();
    // The resolver refers to a local variable of this test and is stored globally, so it has to be
    // removed before the test returns.
    AiPromptConfigStore::installBackendUrlResolver(nullptr);
}

TEST(RhythmTreeChapterPlannerTest, WithoutAnAiServerBothFlowsSayItIsNotSetUp) {
    Rig rig;
    rig.addChapters(1);
    const QString id = rig.chapters()[0].id;
    // The summary flow turns down a chapter without text before it calls the generator, so a body
    // is needed to get as far as the server error.
    blockingWait(rig.repo().saveChapterMarkdown(id, QStringLiteral("林舟推开城门。")));
    auto *drawer = rig.open(Rig::beat(1, 1));
    // Replaces the rig's generator with one that fails as an unconfigured server does. Both flows
    // should show the specific text for that code and not their own general failure message.
    drawer->setGenerateText([](SummaryAiPrompt) -> QCoro::Task<QString> {
        throw AppException(QStringLiteral("backend_not_configured"), QStringLiteral("no server"));
        // Never reached, but its presence makes the lambda a coroutine, so the exception travels
        // through the returned task to whoever awaits it.
        co_return QString();
    });
    blockingWait(drawer->_proposeChapterOutlines());
    EXPECT_EQ(rig.snack(), appText(QStringLiteral("aiErrorBackendNotConfigured")));
    // Emptied so that the second check cannot pass on the message left by the first flow.
    rig.window.findChild<QLabel *>(QStringLiteral("appSnackBar"))->setText({});
    blockingWait(drawer->_reviewProseSummary(rig.chapters()[0]));
    EXPECT_EQ(rig.snack(), appText(QStringLiteral("aiErrorBackendNotConfigured")));
}

} // namespace planner_test
