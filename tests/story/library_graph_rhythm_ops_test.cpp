/*
 * Checks how rhythm outlines are created, edited, moved and deleted, from the computed chapter
 * bounds through the form to the stored rows. The first tests feed hand-built blocks to the range
 * functions and drive the form alone. The others use Host, which writes a twelve-chapter outline,
 * shows it in a LibraryGraphDetailBody and replaces the body's sheets with functions that record
 * the request and return a prepared answer. An operation runs through Host::run, after which the
 * test compares snack text, selection, row counts and stored ranges. Refused operations are
 * expected to leave rows and ranges exactly as they were.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/library_rhythm_node_sheets.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/tree_graph_view.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_range_slider.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace library_graph_rhythm_ops_test {

void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// Uses English throughout, because the tests compare button labels and messages word for word. As
// the destructor clears the global pointer, it must outlive the widgets that read texts.
struct Texts {
    Texts() {
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
    }
    ~Texts() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// The ranges tile without gaps: S1 covers 1-6 with B1 and B2, S2 covers 7-12 with B3 and B4. The
// refusals and moves expected below follow from these numbers. Just the book and B1 have a
// summary, which matters for the edit test.
const QString outline = QStringLiteral(
    "book 1-12 = \"The whole\" { stage \"S1\" 1-6 { beat \"B1\" 1-3 = \"Leaving\"; beat \"B2\" 4-6 }; "
    "stage \"S2\" 7-12 { beat \"B3\" 7-10; beat \"B4\" 11-12 } }");

// The outline of a twelve-chapter work in a body whose sheets the test answers.
struct Host {
    // Order matters here: the tree is written through the fixture for the work above it, and the
    // window, declared later, is destroyed first and takes the body with it.
    Texts texts;
    StoryFixture fx;
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    RhythmTreeWritten tree = writeRhythmTree(*fx.repository, work.id, outline);
    QWidget window;
    QPointer<LibraryGraphDetailBody> body;

    // What a sheet was opened with. For a create sheet the title is the sheet's heading, for an
    // edit sheet the title of the edited block. An empty range means that the sheet offered no
    // chapters.
    struct Opened {
        QString title;
        std::optional<RhythmRangeConfig> range;
    };
    QList<Opened> sheets;
    // While this is unset, a sheet returns no result, as if it had been dismissed.
    std::function<std::optional<RhythmNodeSheetResult>(const Opened &)> answer;
    QStringList impacts;
    // One entry per change of the planner; an empty string records that no beat is selected any
    // more.
    QStringList plannerNodes;

    Host() {
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.resize(1100, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        LibraryGraphDetailBodyParams p;
        p.repository = fx.repository;
        p.workId = work.id;
        p.graphId = tree.graphId;
        p.onRhythmMinorPlannerChanged = [this](const std::optional<RhythmTreeMinorBeatSelection> &beat) {
            plannerNodes << (beat ? beat->nodeId : QString());
        };
        body = new LibraryGraphDetailBody(std::move(p), &window);
        // Agrees to each confirmation, so a deletion goes straight on to its own checks.
        body->confirm = [](QWidget *, SharedConfirmSheet) -> QCoro::Task<bool> { co_return true; };
        body->rhythmCreateSheet = [this](QWidget *, QString title,
                                         std::optional<RhythmRangeConfig> range) -> QCoro::Task<std::optional<RhythmNodeSheetResult>> {
            // Recorded before answering, so the answer function can look at the range this very
            // sheet offered.
            sheets.append({title, range});
            const std::optional<RhythmNodeSheetResult> given = answer ? answer(sheets.last()) : std::nullopt;
            co_return given;
        };
        // The stored start and end chapters are passed to the sheet as well but not recorded; the
        // tests look at the title and the offered range.
        body->rhythmEditSheet = [this](QWidget *, StoryBlock block, std::optional<RhythmRangeConfig> range,
                                       std::optional<qint64>, std::optional<qint64>) -> QCoro::Task<std::optional<RhythmNodeSheetResult>> {
            sheets.append({block.title, range});
            const std::optional<RhythmNodeSheetResult> given = answer ? answer(sheets.last()) : std::nullopt;
            co_return given;
        };
        // Counts its openings and returns no intent, so a test sees that the impact was shown
        // without going on to propagate anything.
        body->summaryImpactSheet = [this](QWidget *, SummaryImpactPlan, QHash<QString, QString>,
                                          bool) -> QCoro::Task<std::optional<SummaryPropagationIntent>> {
            impacts << QStringLiteral("shown");
            co_return std::nullopt;
        };
        window.layout()->addWidget(body);
        // The tests reach for the rhythm workspace and its nodes, so construction ends when the
        // body shows the rhythm view.
        EXPECT_TRUE(waitUntil([&] { return body->shown() == LibraryGraphDetailBody::Shown::rhythm; }));
        drain();
    }

    // Looks the node up by the id from the first write, so the original title still finds it after
    // a rename. The bundle is read anew each time, so the returned label is the stored one. A
    // deleted node reports a failure and yields an empty node.
    StoryGraphNode node(const QString &title) {
        const QString id = tree.nodeIds.value(title);
        for (const StoryGraphNode &n : blockingWait(fx.repository->getGraphBundle(tree.graphId)).nodes) {
            if (n.id == id) return n;
        }
        ADD_FAILURE() << "no node " << title.toStdString();
        return {};
    }
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
    // One string per rhythm, title and chapters together, such as "B1 4-6".
    QStringList ranges() { return storedRhythmRanges(*fx.repository, work.id); }
    // Sums blocks, nodes and edges, so one number reveals a leftover in any of the three tables.
    qint64 rows() {
        return fx.count(QStringLiteral("SELECT (SELECT COUNT(*) FROM story_blocks) + (SELECT COUNT(*) FROM story_graph_nodes)"
                                       " + (SELECT COUNT(*) FROM story_graph_edges)"));
    }
    // A plain or an owner-bound task.
    template <typename Task>
    void run(Task task) {
        // The task is moved because it has a single owner. Draining afterwards lets the body take
        // in the new data before the test looks at it.
        blockingWait(std::move(task));
        drain();
    }
};

// Without chapters this equals the answer of a form that has no range section.
RhythmNodeSheetResult typed(const QString &title, std::optional<qint64> start = std::nullopt,
                            std::optional<qint64> end = std::nullopt, const QString &summary = {}) {
    return RhythmNodeSheetResult{title, summary, start, end};
}

// ---------------------------------------------------------------- range configurations

StoryBlock beatBlock(const QString &id, const QString &kind, const QString &parent, int order,
                     std::optional<qint64> start, std::optional<qint64> end) {
    // Builds a block in memory with its place in the outline held in the payload. Chapters that
    // are not given stay out of the payload altogether and are not written as zero.
    StoryBlock block;
    block.id = id;
    block.kind = kind;
    Json payload = Json::object();
    // The book is the root and passes an empty parent, so its payload has no parent key.
    if (!parent.isEmpty()) payload["parentBlockId"] = json::toStd(parent);
    payload["order"] = order;
    if (start) payload["startChapter"] = *start;
    if (end) payload["endChapter"] = *end;
    block.payloadJson = json::dump(payload);
    return block;
}

// Gives each block a node named "n-" plus the block id. No edges are added, so parent and order
// can be found just in the block payloads.
StoryGraphBundle bundleOf(const QList<StoryBlock> &blocks) {
    StoryGraphBundle bundle;
    for (const StoryBlock &block : blocks) {
        StoryGraphNode node;
        node.id = QStringLiteral("n-") + block.id;
        node.blockId = block.id;
        node.nodeType = block.kind;
        bundle.nodes << node;
    }
    return bundle;
}

// The first two numbers of a config are the outer bounds. They run from the start of the rhythm
// before to the end of the one after, or to the parent's limits where there is none: between 3-5
// and 6-9 that is 3 to 9, and after a last child 7-10 under 1-12 it is 7 to 12. Bounds that would
// invert, such as 8 to 3, give no config at all.
TEST(RhythmRangeConfigTest, BoundsComeFromTheNeighboursAndNeverInvert) {
    const QString major = QStringLiteral("rhythm_major");
    const QString minor = QStringLiteral("rhythm_minor");
    // Covers 1-20, wider than any stage in the cases, so the bounds come from the stage and its
    // beats.
    const StoryBlock book = beatBlock("book", "rhythm_book", {}, 0, 1, 20);
    const struct Case {
        const char *name;
        QList<StoryBlock> blocks;
        bool create;
        bool asChild;
        // A block id without the node prefix; it has to name one of the blocks in the same case.
        QString selected;
        // Empty where no range can be offered: for the book itself, below a beat, or between
        // inverted neighbours.
        std::optional<RhythmRangeConfig> expected;
    } cases[] = {
        {"first child of a stage covering 11-20",
         {book, beatBlock("m", major, "book", 0, 11, 20)}, true, true, "m", RhythmRangeConfig{11, 20, 11, 20, 11, 20}},
        {"sibling after a beat 3-5 whose next covers 6-9",
         {book, beatBlock("m", major, "book", 0, 1, 12), beatBlock("a", minor, "m", 0, 3, 5),
          beatBlock("b", minor, "m", 1, 6, 9), beatBlock("c", minor, "m", 2, 10, 12)},
         true, false, "a", RhythmRangeConfig{3, 9, 5, 6, 5, 6}},
        {"child after children ending with 7-10 under 1-12",
         {book, beatBlock("m", major, "book", 0, 1, 12), beatBlock("a", minor, "m", 0, 1, 6),
          beatBlock("b", minor, "m", 1, 7, 10)},
         true, true, "m", RhythmRangeConfig{7, 12, 10, 12, 10, 12}},
        {"editing the last beat 7-10 after 1-6 under 1-10",
         {book, beatBlock("m", major, "book", 0, 1, 10), beatBlock("a", minor, "m", 0, 1, 6),
          beatBlock("b", minor, "m", 1, 7, 10)},
         false, false, "b", RhythmRangeConfig{1, 10, 7, 10, 6, 10}},
        {"equal bounds", {book, beatBlock("m", major, "book", 0, 5, 5)}, true, true, "m", RhythmRangeConfig{5, 5, 5, 5, 5, 5}},
        // Stored out of order: the lower bound would lie above the upper one.
        {"inverted neighbours",
         {book, beatBlock("m", major, "book", 0, 1, 12), beatBlock("a", minor, "m", 0, 8, 9),
          beatBlock("b", minor, "m", 1, 2, 3)},
         true, false, "a", std::nullopt},
        {"inverted neighbours on edit",
         {book, beatBlock("m", major, "book", 0, 1, 12), beatBlock("a", minor, "m", 0, 8, 9),
          beatBlock("b", minor, "m", 1, 5, 6), beatBlock("c", minor, "m", 2, 2, 3)},
         false, false, "b", std::nullopt},
        {"a stored range outside its bounds starts clamped",
         {book, beatBlock("m", major, "book", 0, 1, 10), beatBlock("a", minor, "m", 0, 15, 20)},
         false, false, "a", RhythmRangeConfig{1, 10, 10, 10, 15, 20}},
        {"sibling of the book", {book}, true, false, "book", std::nullopt},
        {"editing the book", {book}, false, false, "book", std::nullopt},
        {"child of a beat",
         {book, beatBlock("m", major, "book", 0, 1, 12), beatBlock("a", minor, "m", 0, 1, 12)}, true, true, "a",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RhythmRangeConfig> got;
        if (c.create) {
            // Creating starts from a selected node, hence the prefix, while editing below is
            // handed the block itself.
            got = buildRhythmCreateRangeConfig(bundleOf(c.blocks), c.blocks, c.asChild, QStringLiteral("n-") + c.selected);
        } else {
            for (const StoryBlock &block : c.blocks) {
                if (block.id == c.selected) got = buildRhythmRangeConfig(c.blocks, block);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

// ---------------------------------------------------------------- the form

TEST(RhythmNodeFormSheetTest, OnlyANamedBeatWithAnUprightRangeCloses) {
    Texts texts;
    RhythmNodeFormSheet::Options options;
    options.edit = true;
    options.title = QStringLiteral("Old");
    options.rangeConfig = RhythmRangeConfig{3, 9, 5, 6, 5, 6};
    options.startChapter = 4;
    // Past the upper bound of 9. The start of 4 lies inside 3 to 9 and is kept, so the form opens
    // at 4-9.
    options.endChapter = 12;
    RhythmNodeFormSheet form(options, nullptr);
    // The stored end lies past the bounds: the slider starts clamped.
    EXPECT_EQ(form.rangeValues(), (std::pair<qint64, qint64>(4, 9)));
    EXPECT_EQ(form.pill()->text(), QStringLiteral("4-9"));
    EXPECT_EQ(form.slider()->low(), 4);
    EXPECT_EQ(form.slider()->high(), 9);
    // Moves the thumb itself and not the form's values, which shows that the pill follows the
    // slider.
    form.slider()->endThumb()->setValue(7);
    EXPECT_EQ(form.pill()->text(), QStringLiteral("4-7"));

    // Holds an ideographic space between plain ones; both kinds count as blank, so there is no
    // title and no result.
    form.titleField()->setText(QStringLiteral(" \u3000 "));
    EXPECT_FALSE(form.result());
    form.titleField()->setText(QStringLiteral("  Dawn "));
    // The title comes back trimmed, and the end is the 7 set on the thumb, not the stored 12.
    EXPECT_EQ(form.result(), typed(QStringLiteral("Dawn"), 4, 7));
    // The setter accepts an end before the start; it is the result that is withheld, so such a
    // form cannot close.
    form.setRangeValues(8, 6);
    EXPECT_FALSE(form.result());

    options.edit = false;
    // The options still carry chapters 4 and 12. Without a config no range section is built, and
    // the result leaves the chapters out.
    options.rangeConfig.reset();
    RhythmNodeFormSheet compact(options, nullptr);
    EXPECT_EQ(compact.slider(), nullptr);
    EXPECT_EQ(compact.findChild<QWidget *>(QStringLiteral("rhythm-range-section")), nullptr);
    EXPECT_EQ(compact.result(), typed(QStringLiteral("Old")));
}

TEST(RhythmNodeFormSheetTest, TheCreateSheetStaysOpenOnABlankTitleAndAnswersOnSubmit) {
    Texts texts;
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // One chapter leaves the slider no room, so both thumbs rest on 5 and the answer must still be
    // 5-5.
    const RhythmRangeConfig equal{5, 5, 5, 5, 5, 5};
    // Started detached because the sheet ends through the clicks below; blocking on it here would
    // wait without end. The returned pointer holds an empty optional until the sheet has closed.
    const auto answer = startDetached(showRhythmNodeCreateSheet(&window, QStringLiteral("Add beat"), equal));
    ASSERT_TRUE(waitUntil([&] { return window.findChild<RhythmNodeFormSheet *>() != nullptr; }));
    auto *form = window.findChild<RhythmNodeFormSheet *>();
    EXPECT_EQ(form->slider()->low(), 5);
    EXPECT_EQ(form->slider()->high(), 5);
    EXPECT_EQ(form->submitButton()->text(), QStringLiteral("Add"));
    for (QWidget *control : form->findChildren<QWidget *>()) {
        // Limited to buttons and line edits that can take focus, which a screen reader announces
        // by their accessible name. isVisibleTo leaves out controls hidden within the form.
        if (control->focusPolicy() != Qt::NoFocus && control->isVisibleTo(form) &&
            (qobject_cast<QPushButton *>(control) || qobject_cast<QLineEdit *>(control))) {
            EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        }
    }
    form->titleField()->setText(QStringLiteral("   "));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    drain();
    // The outer optional is still empty: the click was handled, but a blank title kept the sheet
    // open.
    EXPECT_FALSE(*answer);
    ASSERT_TRUE(window.findChild<RhythmNodeFormSheet *>());
    form->titleField()->setText(QStringLiteral("Dawn"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }));
    // Dereferenced twice: first to the stored outcome, then to the sheet's own optional result.
    EXPECT_EQ(**answer, typed(QStringLiteral("Dawn"), 5, 5));
}

// ---------------------------------------------------------------- operations on the outline

TEST(LibraryGraphRhythmOpsTest, CreateTitlesFollowTheTargetAndRefusalsAreShownVerbatim) {
    Host host;
    // The heading names what the target can hold: an act under the book, a beat under a stage or
    // beside a beat. The two refused targets still open a sheet, with a neutral heading and no
    // range, and the refusal follows on submit. A compact sheet offers no range even where one
    // exists.
    const struct Case {
        const char *selected;
        bool asChild;
        bool compact;
        QString sheetTitle;
        bool range;
        QString refusal;
    } cases[] = {
        {"Book", true, false, "Add act", true, {}},
        {"S1", true, false, "Add beat", true, {}},
        {"B1", false, true, "Add beat", false, {}},
        {"B4", true, false, "Add child node", false, QStringLiteral("A minor rhythm cannot have rhythms under it.")},
        {"Book", false, false, "Add sibling node", false, QStringLiteral("The book node cannot have a sibling.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        host.sheets.clear();
        // Hands back the offered range unchanged, so the range cannot be the reason for a refusal
        // here.
        host.answer = [](const Host::Opened &opened) {
            return typed(QStringLiteral("Fresh"), opened.range ? std::optional(opened.range->startChapter) : std::nullopt,
                         opened.range ? std::optional(opened.range->endChapter) : std::nullopt, QStringLiteral("why"));
        };
        // Counted anew in each pass, because all cases share one host and the outline grows with
        // each success.
        const qint64 before = host.rows();
        host.run(host.body->_createRhythmNode(host.node(c.selected), c.asChild, c.compact));
        ASSERT_EQ(host.sheets.size(), 1);
        EXPECT_EQ(host.sheets[0].title, c.sheetTitle);
        EXPECT_EQ(host.sheets[0].range.has_value(), c.range);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(host.snack(), c.refusal);
            EXPECT_EQ(host.rows(), before);
            continue;
        }
        // A created rhythm adds one block, one node and one edge. Here the count rises by exactly
        // 3, so no neighbour was written twice.
        EXPECT_EQ(host.rows(), before + 3);
        const std::optional<StoryGraphNode> selected = host.body->_findSelectedNode();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->label, QStringLiteral("Fresh"));
        // The summary is read from the block behind the selected node, which shows that the typed
        // text was stored and not just displayed.
        const StoryBlock block = blockingWait(host.fx.repository->getBlock(*selected->blockId)).value();
        EXPECT_EQ(block.summary, QStringLiteral("why"));
    }

    // Nothing selected: only the hint, no sheet.
    host.body->_setSelectedNodeId(std::nullopt);
    // Cleared so that the emptiness check below speaks for this call alone, not for the loop
    // before it.
    host.sheets.clear();
    host.run(host.body->addChildNode());
    EXPECT_TRUE(host.sheets.isEmpty());
    EXPECT_EQ(host.snack(), QStringLiteral("Select a node first"));
}

TEST(LibraryGraphRhythmOpsTest, ANewActOrBeatIsSelectedOnTheMapAndInThePanel) {
    // Both cases run on this one host, the act under the book first and then the beat under S2.
    Host host;
    RhythmTreeWorkspace *workspace = host.body->rhythmWorkspace();
    ASSERT_TRUE(workspace);
    const struct {
        const char *parent;
        const char *title;
    } cases[] = {{"Book", "New act"}, {"S2", "New beat"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parent);
        const StoryGraphNode parent = host.node(c.parent);
        // The author picked the parent on the map; a folded parent shows its new child too.
        workspace->_selectNode(parent.id);
        // Folding is a toggle, so a parent that is already folded is skipped; toggling it would
        // open it again. The book is left unfolded.
        if (!workspace->collapsedIds().contains(parent.id) && parent.nodeType != QLatin1String("rhythm_book")) {
            workspace->_toggleCollapse(parent.id);
        }
        drain();
        // The capture by reference holds because the operation ends within this pass and the next
        // pass installs a new function.
        host.answer = [&c](const Host::Opened &opened) {
            return typed(QString::fromUtf8(c.title), opened.range ? std::optional(opened.range->startChapter) : std::nullopt,
                         opened.range ? std::optional(opened.range->endChapter) : std::nullopt);
        };
        // No third argument, so the body chooses its default form. The answer copies whatever
        // range that form offers.
        host.run(host.body->_createRhythmNode(parent, true));
        const std::optional<StoryGraphNode> created = host.body->_findSelectedNode();
        ASSERT_TRUE(created);
        EXPECT_EQ(created->label, QString::fromUtf8(c.title));
        // The panel's selection, the map's selection and the map's toolbar are separate values,
        // and all three must move to the new node.
        EXPECT_EQ(workspace->selectedId()->value(), created->id);
        EXPECT_EQ(workspace->toolbarId()->value(), created->id);
        // The new node would be out of sight under a folded parent, so creating it must have
        // unfolded the parent.
        EXPECT_FALSE(workspace->collapsedIds().contains(parent.id));
        // A tap on the parent now selects it instead of opening its reader.
        int readersOpened = 0;
        // The replacement refers to a counter that lives for one pass, so the original opener is
        // put back before the pass ends.
        const auto opener = workspace->nodeReaderOpener;
        workspace->nodeReaderOpener = [&readersOpened](const RhythmTreeOutlineNode &) { ++readersOpened; };
        // Press comes before tap, as in a real click. The tap opens the reader when the card was
        // already selected, so a leftover selection on the parent would raise the counter.
        workspace->_onCardPressed(parent.id);
        workspace->_onCardTapped(parent.id);
        drain();
        workspace->nodeReaderOpener = opener;
        EXPECT_EQ(workspace->selectedId()->value(), parent.id);
        EXPECT_EQ(readersOpened, 0);
    }
}

TEST(LibraryGraphRhythmOpsTest, ARefusedRangeTakesTheNewBeatBackWithIt) {
    Host host;
    // Taken once before the loop: since each case is refused, the same snapshot must match after
    // all of them.
    const QStringList ranges = host.ranges();
    const qint64 rows = host.rows();
    // The new beat would stand between B1 and B2 inside 1-6. Starting at 1 leaves no chapter for
    // B1, ending at 6 leaves none for B2, and 5-4 is inverted in itself.
    const struct {
        qint64 start;
        qint64 end;
        QString refusal;
    } cases[] = {
        {5, 4, QStringLiteral("The end chapter cannot come before the start chapter.")},
        {1, 2, QStringLiteral("The start chapter is too early to leave room for the rhythms before it.")},
        {4, 6, QStringLiteral("The end chapter is too late to leave room for the rhythms after it.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        host.answer = [&c](const Host::Opened &) { return typed(QStringLiteral("Typed"), c.start, c.end); };
        // A sibling right after B1 under S1 (1-6), with B2 still to follow.
        host.run(host.body->_createRhythmNode(host.node(QStringLiteral("B1")), false));
        EXPECT_EQ(host.snack(), c.refusal);
        // Covers the whole outline, so a neighbour that had been shifted to make room and not
        // shifted back would show up here.
        EXPECT_EQ(host.ranges(), ranges);
        EXPECT_EQ(host.rows(), rows);
        // Equal row counts could hide a swapped row, so this also looks for a beat left behind
        // under either of the two titles.
        EXPECT_EQ(host.fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE title IN ('新小节奏', 'Typed')")), 0);
    }
}

// An outline without its book: the first stage brings the book, and a refused range takes
// both back.
TEST(LibraryGraphRhythmOpsTest, ARefusedFirstStageLeavesNoBookBehind) {
    Host host;
    // Edges go before nodes and nodes before blocks, so that no remaining row points at a deleted
    // one. The graph row itself stays, because the new stage is created in it.
    host.fx.exec(QStringLiteral("DELETE FROM story_graph_edges WHERE graph_id = ?"), {SqlValue(host.tree.graphId)});
    host.fx.exec(QStringLiteral("DELETE FROM story_graph_nodes WHERE graph_id = ?"), {SqlValue(host.tree.graphId)});
    host.fx.exec(QStringLiteral("DELETE FROM story_blocks WHERE work_id = ?"), {SqlValue(host.work.id)});
    // The rows were removed behind the body's back, so it has to be told to load again.
    host.body->refreshRhythmData();
    drain();
    StoryGraphNode placeholder;
    // This id marks a book that the outline displays but the database does not hold. Creating a
    // child under it has to store a book first.
    placeholder.id = RhythmTreeOutlineNode::placeholderBookId;
    placeholder.graphId = host.tree.graphId;
    placeholder.nodeType = QStringLiteral("rhythm_book");
    const QString books = QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes WHERE node_type = 'rhythm_book'");

    // The inverted range 5-4 is refused by the time the book would be needed, so the zero counts
    // below show that neither book nor stage remains.
    host.answer = [](const Host::Opened &) { return typed(QStringLiteral("Act"), 5, 4); };
    host.run(host.body->_createRhythmNode(placeholder, true));
    EXPECT_EQ(host.snack(), QStringLiteral("The end chapter cannot come before the start chapter."));
    EXPECT_EQ(host.rows(), 0);
    EXPECT_EQ(host.fx.count(books), 0);

    // The same placeholder serves again, because the refused attempt stored no book that could
    // take its place.
    host.answer = [](const Host::Opened &) { return typed(QStringLiteral("Act"), 1, 6); };
    host.run(host.body->_createRhythmNode(placeholder, true));
    EXPECT_EQ(host.fx.count(books), 1);
    const std::optional<StoryGraphNode> selected = host.body->_findSelectedNode();
    ASSERT_TRUE(selected);
    // The selection goes to the typed stage and not to the book that was stored along with it.
    EXPECT_EQ(selected->label, QStringLiteral("Act"));
}

TEST(LibraryGraphRhythmOpsTest, EditShowsTheImpactOnlyAfterASavedSummaryChange) {
    Host host;
    // The first case differs from the stored "Leaving" just by outer blanks, so it counts as no
    // change. B3 at 7-12 leaves B4 nothing inside S2, and S1 at 1-1 cannot hold two beats, so
    // neither is saved and neither shows the impact. The book is offered no range, and the 3-4 in
    // its answer is ignored.
    const struct {
        const char *beat;
        bool compact;
        QString summary;
        std::optional<qint64> start;
        std::optional<qint64> end;
        bool rangeOffered;
        int impacts;
        QString refusal;
    } cases[] = {
        {"B1", false, QStringLiteral("  Leaving \n"), 1, 3, true, 0, {}},
        {"B1", true, QStringLiteral("Leaving home"), std::nullopt, std::nullopt, false, 1, {}},
        {"B3", false, QStringLiteral("Changed"), 7, 12, true, 0, QStringLiteral("The end chapter is too late to leave room for the rhythms after it.")},
        {"S1", false, QStringLiteral("Changed"), 1, 1, true, 0,
         QStringLiteral("The chapter range is too small to hold every minor rhythm of this major rhythm.")},
        {"Book", false, QStringLiteral("A new whole"), 3, 4, false, 1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.beat);
        host.sheets.clear();
        // Cleared in each pass, so the sizes below count the sheets of one edit.
        host.impacts.clear();
        host.answer = [&c](const Host::Opened &) { return typed(QStringLiteral("Named"), c.start, c.end, c.summary); };
        // Taken per pass and not once, because an accepted edit changes the title inside these
        // strings.
        const QStringList before = host.ranges();
        host.run(host.body->_editRhythmNode(host.node(c.beat), c.compact));
        ASSERT_EQ(host.sheets.size(), 1);
        EXPECT_EQ(host.sheets[0].range.has_value(), c.rangeOffered);
        EXPECT_EQ(host.impacts.size(), c.impacts);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(host.snack(), c.refusal);
            EXPECT_EQ(host.ranges(), before);
        } else {
            // Found by the original id, so the node called B1 here already bears the new title
            // after the first case.
            EXPECT_EQ(host.node(c.beat).label, QStringLiteral("Named"));
        }
    }
    // The book's range never moves, whatever the sheet answered.
    EXPECT_TRUE(host.ranges().contains(QStringLiteral("Named 1-12")));
}

TEST(LibraryGraphRhythmOpsTest, DeleteAndMoveConfirmAndSelect) {
    Host host;
    // Opens the planner on the beat about to be deleted, so that the deletion has to close it. The
    // closing arrives as a change without a beat, recorded as an empty string.
    host.body->openRhythmMinorPlanner(host.node(QStringLiteral("B4")).id);
    host.run(host.body->_confirmDeleteRhythmNode(host.node(QStringLiteral("B4"))));
    EXPECT_EQ(host.body->selectedNodeId(), std::nullopt);
    EXPECT_EQ(host.plannerNodes.last(), QString());
    // With B4 gone, B3 is the last beat of S2, and a stage must keep one.
    host.run(host.body->_confirmDeleteRhythmNode(host.node(QStringLiteral("B3"))));
    EXPECT_EQ(host.snack(), QStringLiteral("Keep at least one minor rhythm."));
    host.run(host.body->_confirmDeleteRhythmNode(host.node(QStringLiteral("Book"))));
    EXPECT_EQ(host.snack(), QStringLiteral("The book node cannot be deleted."));

    // Moving to its own place writes nothing and keeps it selected.
    const QString latest = QStringLiteral("SELECT MAX(updated_at) FROM story_blocks");
    // The latest change time over all blocks, together with the revision of B1, shows whether the
    // move wrote anything.
    const qint64 latestBefore = host.fx.count(latest);
    const QStringList ranges = host.ranges();
    const StoryBlock b1 = rhythmBlock(*host.fx.repository, host.work.id, QStringLiteral("B1"));
    // B1 already stands at index 0 of S1, so this move changes nothing but the selection.
    host.run(host.body->_reorderRhythmNode(host.node(QStringLiteral("B1")), 0));
    EXPECT_EQ(host.body->selectedNodeId(), host.node(QStringLiteral("B1")).id);
    EXPECT_EQ(host.ranges(), ranges);
    EXPECT_EQ(rhythmBlock(*host.fx.repository, host.work.id, QStringLiteral("B1")).revision, b1.revision);
    EXPECT_EQ(host.fx.count(latest), latestBefore);
    // Past the end clamps to the last place; the chapters move with the beat.
    host.run(host.body->_reorderRhythmNode(host.node(QStringLiteral("B1")), 5));
    // S1 has two beats, so index 5 becomes the last place. Both beats keep their length of three
    // chapters and are laid out again in the new order: B2 takes 1-3 and B1 takes 4-6.
    EXPECT_TRUE(host.ranges().contains(QStringLiteral("B1 4-6"))) << host.ranges().join(", ").toStdString();
    EXPECT_TRUE(host.ranges().contains(QStringLiteral("B2 1-3")));
    host.run(host.body->_reorderRhythmNode(host.node(QStringLiteral("Book")), 1));
    EXPECT_EQ(host.snack(), QStringLiteral("The book node cannot be moved."));
}

TEST(LibraryGraphRhythmOpsTest, ThePlannerBeatFillsAMissingRangeAndTakesOnlyBeats) {
    Host host;
    // A missing end falls back to the start, so B3 becomes 7-7. A missing start falls back to
    // chapter 1, so B4 becomes 1-12. S1 is a stage, and the planner yields no beat for it whatever
    // its payload holds.
    const struct {
        const char *node;
        const char *drop;
        std::optional<std::pair<qint64, qint64>> range;
    } cases[] = {
        {"B3", "$.endChapter", std::pair<qint64, qint64>(7, 7)},
        {"B4", "$.startChapter", std::pair<qint64, qint64>(1, 12)},
        {"S1", "$.order", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.node);
        // Removes one key from the stored payload and leaves the rest as it was. The change lasts
        // into later cases, which is harmless because each case uses a different node.
        host.fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = json_remove(payload_json, ?) WHERE id = ?"),
                     {SqlValue(QLatin1String(c.drop)), SqlValue(host.tree.blockIds.value(QLatin1String(c.node)))});
        // The update went straight to the database, so the body must load the graph again before
        // the planner reads it.
        host.run(host.body->_refreshGraphFutures());
        host.body->openRhythmMinorPlanner(host.node(QLatin1String(c.node)).id);
        const std::optional<RhythmTreeMinorBeatSelection> beat = host.body->selectedRhythmMinorBeat();
        ASSERT_EQ(beat.has_value(), c.range.has_value());
        if (!beat) continue;
        EXPECT_EQ(beat->startChapter, c.range->first);
        EXPECT_EQ(beat->endChapter, c.range->second);
        // Both ends count: 7-7 is one chapter and 1-12 is twelve.
        EXPECT_EQ(beat->chapterCount, c.range->second - c.range->first + 1);
    }
}

} // namespace library_graph_rhythm_ops_test
