/*
 * Drives the graph detail body through its real repository and database, from loading and editing
 * to selection, export and sharing. A host object builds the database, the window and the body,
 * and replaces the dialogs the body would open with coroutines that record the request and return
 * an answer set by the test. A test therefore seeds a graph, sets the answers, opens the body,
 * runs one of its tasks to the end and then compares the stored rows, the reported states and the
 * snack bar text. Answers that shape the opening, such as extra views or the real picker, have to
 * be set before the body is opened.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/platform_profile.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/presentation/bond_relationship_workspace.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/tree_graph_view.h"
#include "l10n/localization_runtime.h"
#include "shared/data/atomic_file.h"
#include "manual_clock.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"
#include "shared_kit_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace library_graph_detail_body_test {

// One pass of the event loop is not enough when a handled event posts another, so six short rounds
// give such follow-up work time to run. It is a bounded wait without a condition; tests that need
// a certain state use waitUntil.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// Sets the interface language for as long as it lives. The locale is loaded before the runtime is
// made current, and the destructor clears both globals rather than restoring what was there
// before, so instances must not overlap.
struct Texts {
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Records what the share sheet was handed and whether the file was there at that moment.
class RecordingShare final : public AppShareService {
public:
    // Reads the files during the call, because the body removes them once sharing is over and a
    // later read would find nothing. A file that cannot be opened adds no entry, so sharedBytes
    // can be shorter than the list of paths.
    QCoro::Task<ShareResult> share(SharePayload payload) override {
        payloads << payload;
        for (const QString &path : payload.filePaths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) sharedBytes << file.readAll();
        }
        co_return ShareResult::success;
    }
    QList<SharePayload> payloads;
    QList<QByteArray> sharedBytes;
};

// A work over a real database with its graphs; bodies are hosted in a window and every sheet
// they open is answered by the test.
struct Host {
    // Declaration order is construction order here: the language comes first, the clock and the
    // fixture must exist before the repository is built from them, and the work is created last.
    // Destruction runs the other way, so the window with its body goes before the database.
    Texts texts{QStringLiteral("en")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    // Puts a repository on the manual clock into the fixture and keeps the same instance here, so
    // that fixture helpers, test and body do not work through different repositories.
    std::shared_ptr<StoryRepository> repo = [this] {
        fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
        return fx.repository;
    }();
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    QWidget window;
    // Becomes null by itself when a test deletes the body or the window destroys it as its child.
    QPointer<LibraryGraphDetailBody> body;

    // From here on come the records of what the body reported or asked for, next to the answers it
    // will get. They pile up over the whole life of the host, so a test that opens several bodies
    // clears a list or looks at its last entry.
    QStringList titles;
    QStringList kinds;
    QList<RhythmTreeToolbarState> rhythmStates;
    QList<BondToolbarState> bondStates;
    QList<std::optional<RhythmTreeMinorBeatSelection>> plannerBeats;
    int selectionChanges = 0;
    QStringList confirmTitles;
    bool confirmAnswer = true;
    QList<QSet<QString>> pickerExclusions;
    // No value stands for a picker that was dismissed, an empty list for one that was confirmed
    // without a choice.
    std::optional<QStringList> pickerAnswer;
    QStringList editedLanes;
    bool editorAnswer = false;
    std::function<void()> duringEditor;
    QStringList inspectedEvents;
    std::optional<QString> newTitleAnswer;
    std::optional<GraphNodeInspectorResult> inspectorAnswer;
    std::optional<QString> savePathAnswer;
    QStringList suggestedPaths;
    // Views registered beside the built-in ones.
    QList<std::shared_ptr<const StoryGraphViewContribution>> extraViews;
    // Keeps the body's own character picker sheet instead of answering it.
    bool realPicker = false;

    // Turns canvas animations off through a static flag, so that positions are final at once. The
    // window is shown and exposed before a body is put in, as visibility checks and rendering need
    // a window that is really on screen.
    Host() {
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1100, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString character(const QString &name, StoryCharacterRoleTier tier) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(repo->saveCharacter(draft, work.id)).id;
    }

    // Builds the body with all callbacks connected, swaps its dialogs for recorded answers, and
    // only then adds it to the window, so nothing can open a real sheet by surprise. It returns
    // after the loading state has ended and follow-up events have run. The window owns the body. A
    // test that opens a second one deletes the first, or both would share the layout.
    LibraryGraphDetailBody *open(const QString &graphId, std::shared_ptr<AppShareService> share = nullptr) {
        LibraryGraphDetailBodyParams p;
        p.repository = repo;
        // The registry is put together on each call, so views added to extraViews after this point
        // do not reach the body.
        p.registry = std::make_shared<StoryGraphViewRegistry>(builtInStoryGraphViewContributions() + extraViews);
        p.workId = work.id;
        p.graphId = graphId;
        p.shareService = std::move(share);
        p.onTitleChanged = [this](const QString &t) { titles << t; };
        p.onActiveGraphKindChanged = [this](const QString &k) { kinds << k; };
        p.onSelectionChanged = [this] { ++selectionChanges; };
        p.onRhythmToolbarStateChanged = [this](const RhythmTreeToolbarState &s) { rhythmStates << s; };
        p.onBondToolbarStateChanged = [this](const BondToolbarState &s) { bondStates << s; };
        p.onRhythmMinorPlannerChanged = [this](const std::optional<RhythmTreeMinorBeatSelection> &b) {
            plannerBeats << b;
        };
        body = new LibraryGraphDetailBody(std::move(p), &window);
        body->confirm = [this](QWidget *, SharedConfirmSheet sheet) -> QCoro::Task<bool> {
            confirmTitles << sheet.title;
            const bool answer = confirmAnswer;
            co_return answer;
        };
        // With realPicker set the body keeps its own picker. The flag is read here once, so it has
        // to be set before the call.
        if (!realPicker) {
            body->characterPicker = [this](QWidget *, QSet<QString> excluded,
                                           bool) -> QCoro::Task<std::optional<QStringList>> {
                pickerExclusions << excluded;
                const std::optional<QStringList> answer = pickerAnswer;
                co_return answer;
            };
        }
        body->relationshipEditor = [this](QWidget *, StoryGraphNode lane) -> QCoro::Task<bool> {
            editedLanes << lane.id;
            if (duringEditor) duringEditor();
            const bool answer = editorAnswer;
            co_return answer;
        };
        // Behaves like an inspector closed without saving: it notes the label the event had on
        // opening and never calls the callback it is given.
        body->eventInspector = [this](QWidget *, StoryGraphNode event, std::function<void()>) -> QCoro::Task<> {
            inspectedEvents << event.label;
            co_return;
        };
        // Copies first: a coroutine lambda's `co_return member` moves the member away.
        body->askNewNodeTitle = [this](QWidget *) -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> answer = newTitleAnswer;
            co_return answer;
        };
        // No value means the inspector was cancelled. A result with an empty summary is a
        // different answer and does get written.
        body->nodeInspector = [this](QWidget *, StoryGraphNode) -> QCoro::Task<std::optional<GraphNodeInspectorResult>> {
            const std::optional<GraphNodeInspectorResult> answer = inspectorAnswer;
            co_return answer;
        };
        body->savePathPicker = [this](QWidget *, QString suggested) -> QCoro::Task<std::optional<QString>> {
            suggestedPaths << suggested;
            const std::optional<QString> answer = savePathAnswer;
            co_return answer;
        };
        window.layout()->addWidget(body);
        // The wait ends on any state but loading, failures and "not found" included, so the test
        // still has to check which one it got.
        EXPECT_TRUE(waitUntil([&] { return body->shown() != LibraryGraphDetailBody::Shown::loading; }));
        drain();
        return body;
    }

    StoryGraphBundle bundle(const QString &graphId) { return blockingWait(repo->getGraphBundle(graphId)); }
    std::optional<StoryGraphNode> node(const QString &graphId, const QString &id) {
        for (const StoryGraphNode &n : bundle(graphId).nodes) {
            if (n.id == id) return n;
        }
        return std::nullopt;
    }
    // Looks among the window's direct children alone and returns an empty string when there is no
    // snack bar, which is how tests check that nothing was said.
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
    // A plain or an owner-bound task.
    template <typename Task>
    void run(Task task) {
        // Blocks until the task has finished and then drains, so that rows, selection and snack
        // bar have settled before the next check.
        blockingWait(std::move(task));
        drain();
    }
};

// A bond graph: the lead as protagonist, lanes of the two given secondary leads with events.
struct BondGraph {
    StoryGraph graph;
    StoryGraphNode laneA;
    StoryGraphNode laneB;
    // The event "Meeting", the first of two in lane A.
    StoryGraphNode eventA;
    // The id of the protagonist's node in the graph, which is what selection works with. The field
    // after it holds the id of the character record, which is what the character picker works
    // with.
    QString protagonistId;
    QString protagonistBlockId;
};

// Leaves five nodes: the protagonist, lanes for Ada and Bo, and the events "Meeting" and
// "Quarrel", both in Ada's lane. Several tests count on these numbers and on Bo's lane being
// empty. The lead is saved before the first lane is added, because the protagonist's node comes
// about on the way and not through a call of its own.
BondGraph seedBond(Host &host) {
    BondGraph g;
    g.graph = blockingWait(host.repo->createEmptyBondGraph(host.work.id));
    g.protagonistBlockId = host.character(QStringLiteral("Lin Zhou"), StoryCharacterRoleTier::lead);
    const QString a = host.character(QStringLiteral("Ada"), StoryCharacterRoleTier::secondaryLead);
    const QString b = host.character(QStringLiteral("Bo"), StoryCharacterRoleTier::secondaryLead);
    g.laneA = blockingWait(host.repo->addBondCharacterColumn(a, g.graph.id, host.work.id));
    g.laneB = blockingWait(host.repo->addBondCharacterColumn(b, g.graph.id, host.work.id));
    g.eventA = blockingWait(host.repo->addBondEventNode(g.laneA.id, g.graph.id, host.work.id,
                                                       QStringLiteral("manual"), QStringLiteral("Meeting")));
    blockingWait(host.repo->addBondEventNode(g.laneA.id, g.graph.id, host.work.id, QStringLiteral("manual"),
                                             QStringLiteral("Quarrel")));
    // No call returned the protagonist's node, so it is picked out of the stored graph by its
    // type.
    for (const StoryGraphNode &n : host.bundle(g.graph.id).nodes) {
        if (n.nodeType == QLatin1String("bond_protagonist")) g.protagonistId = n.id;
    }
    return g;
}

// Counts in the table itself, so the result does not depend on whether the body has refreshed its
// cached bundle.
qint64 nodeCount(Host &host, const QString &graphId, const QString &type) {
    return host.fx.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes WHERE graph_id = ? AND node_type = ?"),
                         {SqlValue(graphId), SqlValue(type)});
}

// ---------------------------------------------------------------- loading and canvases

TEST(LibraryGraphDetailBodyTest, EachGraphGetsItsCanvasAPlaceholderOrNotFound) {
    using Shown = LibraryGraphDetailBody::Shown;
    Host host;
    // A second work in the same database, whose graph exists but must not open from the first
    // work.
    const StoryWork other = host.fx.newWork(QStringLiteral("Other"));
    const QString rhythm = writeRhythmTree(*host.repo, host.work.id, QStringLiteral("book 1-4 { stage \"S1\" 1-4 { beat \"B1\" 1-4 } }")).graphId;
    const QString bond = blockingWait(host.repo->createEmptyBondGraph(host.work.id)).id;
    const QString world = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("world"), QStringLiteral("World"))).id;
    const QString power = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("power"), QStringLiteral("Power"))).id;
    const QString faction = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("faction"), QStringLiteral("Factions"))).id;
    const QString custom = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("custom"), QStringLiteral("Custom"))).id;
    const QString foreign = blockingWait(host.repo->createManualGraph(other.id, QStringLiteral("custom"), QStringLiteral("Theirs"))).id;
    // A kind with a view but no dedicated workspace is what the free canvas is for.
    auto timelineView = std::make_shared<StoryGraphViewContribution>();
    timelineView->kind = QStringLiteral("timeline");
    // Lays the nodes out in one row: node 0 starts at x = 0 and node 1 at x = 200, and with a
    // width of 160 that leaves a gap of 40 between cards.
    timelineView->layout = [](const StoryGraphBundle &bundle, const StoryGraphLayoutContext &) {
        StoryGraphLayoutSnapshot snapshot;
        for (qsizetype i = 0; i < bundle.nodes.size(); ++i) snapshot.frames.insert(bundle.nodes[i].id, {i * 200.0, 0, 160, 80});
        return snapshot;
    };
    // Has to happen before the first open, which is when the registry is built.
    host.extraViews << timelineView;
    const QString timeline = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("timeline"), QStringLiteral("Timeline"))).id;
    blockingWait(host.repo->createGraphNode(
        StoryGraphNodeDraft{timeline, std::nullopt, QStringLiteral("manual"), QStringLiteral("Dawn"), Json::object(), 1}));
    // Pairs each graph with the state it must end in and the kind it must report. The custom graph
    // has no view registered by this test and gets the placeholder, while the timeline, equally
    // without a workspace, gets the free canvas thanks to its view.
    const struct {
        QString graphId;
        Shown shown;
        QString kind;
    } cases[] = {
        {rhythm, Shown::rhythm, QStringLiteral("rhythm_tree")},
        {bond, Shown::bond, QStringLiteral("bond")},
        {world, Shown::world, QStringLiteral("world")},
        {power, Shown::power, QStringLiteral("power")},
        {faction, Shown::faction, QStringLiteral("faction")},
        {custom, Shown::placeholder, QStringLiteral("custom")},
        {timeline, Shown::freeCanvas, QStringLiteral("timeline")},
        // Unknown ids and graphs of another work end in "not found", never an endless spinner.
        {QStringLiteral("no-such-graph"), Shown::notFound, QString()},
        {foreign, Shown::notFound, QString()},
        {QString(), Shown::notFound, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.graphId.toStdString());
        // Forgets the reports of the previous case. The check further down then proves that each
        // opening reports its kind exactly once, and that "not found" reports an empty kind rather
        // than staying silent.
        host.kinds.clear();
        LibraryGraphDetailBody *body = host.open(c.graphId);
        ASSERT_TRUE(waitUntil([&] {
            // The rhythm state can be reached before its workspace has been built, so this case
            // waits for both.
            return body->shown() == c.shown && (c.shown != Shown::rhythm || (body->rhythmWorkspace()));
        })) << int(body->shown());
        EXPECT_EQ(host.kinds, QStringList{c.kind});
        if (c.shown == Shown::notFound) {
            EXPECT_EQ(body->findChild<QWidget *>(QStringLiteral("graph-body-not-found"))->isVisible(), true);
        }
        if (c.shown == Shown::freeCanvas) {
            ASSERT_TRUE(body->freeCanvas());
            EXPECT_TRUE(body->freeCanvas()->isVisible());
            EXPECT_EQ(body->freeCanvas()->cardList().size(), 1);
        }
        // Takes the body out of the window, so that the next case is laid out and searched alone.
        delete body;
    }
}

TEST(LibraryGraphDetailBodyTest, AFailedRefreshKeepsTheCachedBundleOnScreen) {
    Host host;
    const BondGraph g = seedBond(host);
    LibraryGraphDetailBody *body = host.open(g.graph.id);
    ASSERT_EQ(body->shown(), LibraryGraphDetailBody::Shown::bond);
    BondRelationshipWorkspace *workspace = body->bondWorkspace();
    // Removes the graph behind the body's back, edges first, then nodes, then the graph, so that
    // no row is left pointing at a deleted one in between.
    host.fx.exec(QStringLiteral("DELETE FROM story_graph_edges WHERE graph_id = ?"), {SqlValue(g.graph.id)});
    host.fx.exec(QStringLiteral("DELETE FROM story_graph_nodes WHERE graph_id = ?"), {SqlValue(g.graph.id)});
    host.fx.exec(QStringLiteral("DELETE FROM story_graphs WHERE id = ?"), {SqlValue(g.graph.id)});
    // The read now finds no graph. The body must keep its state, the very same workspace object
    // and the bundle loaded earlier, which still has the five seeded nodes.
    host.run(body->_refreshGraphFutures());
    EXPECT_EQ(body->shown(), LibraryGraphDetailBody::Shown::bond);
    EXPECT_EQ(body->bondWorkspace(), workspace);
    ASSERT_TRUE(body->bundle());
    EXPECT_EQ(body->bundle()->nodes.size(), 5);
}

// ---------------------------------------------------------------- read-only works

TEST(LibraryGraphDetailBodyTest, SampleAndArchivedWorksOfferNoWritesButStillExport) {
    // Three separate reasons make a work read-only: its source type, being archived and being in
    // the trash. Each gets a fresh host, so one update cannot cover for another.
    for (const QString &sql : {QStringLiteral("UPDATE story_works SET source_type = 'model_essay' WHERE id = ?"),
                               QStringLiteral("UPDATE story_works SET status = 'archived' WHERE id = ?"),
                               QStringLiteral("UPDATE story_works SET status = 'trash' WHERE id = ?")}) {
        SCOPED_TRACE(sql.toStdString());
        Host host;
        const BondGraph g = seedBond(host);
        const QString rhythm = writeRhythmTree(*host.repo, host.work.id, QStringLiteral("book 1-4 { stage \"S1\" 1-4 { beat \"B1\" 1-4 } }")).graphId;
        const QString power = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("power"), QStringLiteral("Power"))).id;
        // Runs after seeding and before opening, so the graphs are complete and the body sees the
        // new state when it loads.
        host.fx.exec(sql, {SqlValue(host.work.id)});

        LibraryGraphDetailBody *bond = host.open(g.graph.id);
        EXPECT_TRUE(bond->isReadOnly());
        const BondRelationshipWorkspaceParams &bp = bond->bondWorkspace()->params();
        EXPECT_TRUE(bp.readOnly);
        // The chain is true as soon as one handler is set, so a single expectation shows that the
        // workspace was given none of them.
        EXPECT_FALSE(bp.onAddRelationship || bp.onAddEvent || bp.onEditNode || bp.onDeleteNode || bp.onReorderRelationship);
        // A selected lane and a ready picker answer give every action below something to work on.
        // If the row count stays the same, it is because the body refused and not because there
        // was nothing to do.
        bond->_setSelectedNodeId(g.laneA.id);
        host.pickerAnswer = QStringList{g.protagonistBlockId};
        const qint64 before = host.fx.rows(QStringLiteral("story_graph_nodes"));
        host.run(bond->addNode());
        host.run(bond->_addBondEventForSelection());
        host.run(bond->deleteSelectedNode());
        host.run(bond->_reorderBondRelationship(g.laneB.id, 0));
        EXPECT_EQ(host.fx.rows(QStringLiteral("story_graph_nodes")), before);
        // The refusal comes before any dialog: the user is neither asked to pick a character nor
        // to confirm a deletion that would then not happen.
        EXPECT_TRUE(host.pickerExclusions.isEmpty());
        EXPECT_TRUE(host.confirmTitles.isEmpty());
        // Export still runs.
        EXPECT_TRUE(bond->_captureCanvasPngBytes());
        delete bond;

        LibraryGraphDetailBody *outline = host.open(rhythm);
        ASSERT_TRUE(waitUntil([&] { return outline->rhythmWorkspace(); }));
        const RhythmTreeWorkspaceParams &rp = outline->rhythmWorkspace()->params();
        EXPECT_TRUE(rp.readOnly);
        EXPECT_FALSE(rp.onAddChild || rp.onAddSibling || rp.onDeleteNode || rp.onReorderNode || rp.onSaveNode ||
                     rp.onChangeBeatRange || rp.onOpenChapterPlanner);
        delete outline;

        LibraryGraphDetailBody *free = host.open(power);
        // The repository itself still accepts this node although the work is read-only. What is
        // tested here is therefore the body's own refusal to write a frame.
        const StoryGraphNode stage = blockingWait(host.repo->createGraphNode(
            StoryGraphNodeDraft{power, std::nullopt, QStringLiteral("manual"), QStringLiteral("S"), Json::object(), 1}));
        host.run(free->_persistNodeFrame(stage, StoryGraphNodeFrame{1, 2, 3, 4}));
        EXPECT_EQ(host.node(power, stage.id)->payloadJson, stage.payloadJson);
        delete free;
    }
}

// ---------------------------------------------------------------- generic graphs

TEST(LibraryGraphDetailBodyTest, GenericAddTakesTheNextOrderAndIgnoresABlankTitle) {
    Host host;
    const QString custom = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("custom"), QStringLiteral("Custom"))).id;
    // Leaves a gap in the order on purpose. The next node must get 8, the highest order 7 plus
    // one; counting the two nodes would give 3 and put it among the old ones.
    for (const qint64 order : {3, 7}) {
        blockingWait(host.repo->createGraphNode(StoryGraphNodeDraft{custom, std::nullopt, QStringLiteral("manual"),
                                                                    QStringLiteral("N%1").arg(order), Json::object(), order}));
    }
    LibraryGraphDetailBody *body = host.open(custom);
    // Blank includes the ideographic space U+3000, so a title made of it and plain spaces must not
    // create a node.
    host.newTitleAnswer = QStringLiteral(" \u3000 ");
    host.run(body->addNode());
    EXPECT_EQ(host.bundle(custom).nodes.size(), 2);
    // The spaces around the title are cut off before it is stored, which is why the node is found
    // as "Harbour" below.
    host.newTitleAnswer = QStringLiteral("  Harbour  ");
    host.run(body->addNode());
    const StoryGraphBundle after = host.bundle(custom);
    ASSERT_EQ(after.nodes.size(), 3);
    const StoryGraphNode added = *std::find_if(after.nodes.begin(), after.nodes.end(),
                                               [](const StoryGraphNode &n) { return n.label == QLatin1String("Harbour"); });
    EXPECT_EQ(added.sortOrder, 8);
    EXPECT_EQ(added.nodeType, QStringLiteral("manual"));
    EXPECT_EQ(json::parse(added.payloadJson), (Json{{"source", "manual"}}));
    EXPECT_TRUE(added.blockId);
    // The body read the graph again.
    EXPECT_EQ(body->bundle()->nodes.size(), 3);
}

TEST(LibraryGraphDetailBodyTest, InspectorAndFrameWritesKeepEveryOtherPayloadEntry) {
    Host host;
    const QString custom = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("custom"), QStringLiteral("Custom"))).id;
    // The payload mixes entries the inspector edits with others it knows nothing about. A write
    // that rebuilt the payload from the form alone would lose "source", "layout" and "keep".
    const StoryGraphNode node = blockingWait(host.repo->createGraphNode(StoryGraphNodeDraft{
        custom, std::nullopt, QStringLiteral("manual"), QStringLiteral("Old"),
        Json{{"summary", "old"}, {"source", "block"}, {"layout", {{"x", 1}}}, {"keep", 1}}, 1}));
    LibraryGraphDetailBody *body = host.open(custom);

    // A cancelled inspector must leave the stored node as it was.
    host.inspectorAnswer = std::nullopt;
    host.run(body->_editSelectedNode(node));
    EXPECT_EQ(host.node(custom, node.id)->label, QStringLiteral("Old"));

    // An emptied summary is stored as an empty string; the key is not removed and the old text
    // does not come back.
    host.inspectorAnswer = GraphNodeInspectorResult{QStringLiteral("New"), QString()};
    host.run(body->_editSelectedNode(node));
    StoryGraphNode stored = *host.node(custom, node.id);
    EXPECT_EQ(stored.label, QStringLiteral("New"));
    EXPECT_EQ(json::parse(stored.payloadJson),
              (Json{{"summary", ""}, {"source", "block"}, {"layout", {{"x", 1}}}, {"keep", 1}}));
    EXPECT_EQ(host.snack(), QStringLiteral("Saved “New”"));

    // The frame replaces the whole "layout" entry: the single x = 1 becomes x, y, width and
    // height, while the label and the other entries stay as the inspector left them.
    host.run(body->_persistNodeFrame(stored, StoryGraphNodeFrame{10.5, 20, 180, 64}));
    stored = *host.node(custom, node.id);
    EXPECT_EQ(json::parse(stored.payloadJson),
              (Json{{"summary", ""},
                    {"source", "block"},
                    {"layout", {{"x", 10.5}, {"y", 20.0}, {"width", 180.0}, {"height", 64.0}}},
                    {"keep", 1}}));
    EXPECT_EQ(stored.label, QStringLiteral("New"));
    EXPECT_EQ(host.snack(), QStringLiteral("Position saved"));
}

// ---------------------------------------------------------------- selection and toolbars

TEST(LibraryGraphDetailBodyTest, SelectionReportsToolbarStatesOnlyOnChange) {
    Host host;
    const RhythmTreeWritten tree = writeRhythmTree(*host.repo, host.work.id,
                                                   QStringLiteral("book 1-9 { stage \"S1\" 1-9 { beat \"B1\" 1-4; beat \"B2\" 5-9 } }"));
    LibraryGraphDetailBody *outline = host.open(tree.graphId);
    ASSERT_TRUE(waitUntil([&] { return outline->rhythmSnapshot().has_value(); }));
    QString book;
    for (const StoryGraphNode &n : outline->bundle()->nodes) {
        if (n.nodeType == QLatin1String("rhythm_book")) book = n.id;
    }
    // The same selection twice must lead to one report.
    outline->_setSelectedNodeId(book);
    outline->_setSelectedNodeId(book);
    outline->_setSelectedNodeId(tree.nodeIds.value(QStringLiteral("S1")));
    // Opening the planner for a beat adds no toolbar entry, since the state is the same as for the
    // stage selected just before. That is why the five calls here end in three states.
    outline->openRhythmMinorPlanner(tree.nodeIds.value(QStringLiteral("B2")));
    outline->_setSelectedNodeId(std::nullopt);
    const QList<RhythmTreeToolbarState> expected{
        {true, false, false, true}, {true, true, true, true}, {false, false, false, false}};
    EXPECT_EQ(host.rhythmStates, expected);
    ASSERT_EQ(host.plannerBeats.size(), 2);
    ASSERT_TRUE(host.plannerBeats[0]);
    EXPECT_EQ(host.plannerBeats[0]->title, QStringLiteral("B2"));
    // B2 covers chapters 5 to 9 with both ends counted, so it starts at 5 and has 9 - 5 + 1 = 5
    // chapters.
    EXPECT_EQ(host.plannerBeats[0]->startChapter, 5);
    EXPECT_EQ(host.plannerBeats[0]->chapterCount, 5);
    // Clearing the selection closed the planner.
    EXPECT_FALSE(host.plannerBeats[1]);
    // Rhythm graphs report a selection through their toolbar state and not through the general
    // callback, and the same is checked for the bond graph at the end.
    EXPECT_EQ(host.selectionChanges, 0);
    delete outline;

    const BondGraph g = seedBond(host);
    LibraryGraphDetailBody *bond = host.open(g.graph.id);
    // The state before any selection. It can be read from the body but was not reported, as the
    // list compared below begins with the protagonist.
    EXPECT_EQ(bond->bondToolbarState(), (BondToolbarState{false, false, true, false}));
    EXPECT_TRUE(bond->bondToolbarState().canAddCharacter);
    bond->_setSelectedNodeId(g.protagonistId);
    bond->_setSelectedNodeId(g.laneA.id);
    bond->_setSelectedNodeId(g.eventA.id);
    // An id that is not in the graph counts as no selection: the state falls back to the one the
    // body had on opening.
    bond->_setSelectedNodeId(QStringLiteral("gone"));
    // Four selections give three entries, because the event allows the same actions as the lane
    // before it.
    const QList<BondToolbarState> bondExpected{
        {true, false, true, false}, {true, true, true, true}, {false, false, true, false}};
    EXPECT_EQ(host.bondStates, bondExpected);
    EXPECT_EQ(host.selectionChanges, 0);
}

TEST(LibraryGraphDetailBodyTest, ABeatRangeChangeAnswersWhyItCannot) {
    Host host;
    const RhythmTreeWritten tree = writeRhythmTree(*host.repo, host.work.id,
                                                   QStringLiteral("book 1-9 { stage \"S1\" 1-9 { beat \"B1\" 1-4; beat \"B2\" 5-9 } }"));
    LibraryGraphDetailBody *body = host.open(tree.graphId);
    StoryGraphNode noBlock;
    noBlock.id = QStringLiteral("n");
    // The answer is a message for the user, and no value means success. A node without a block and
    // a node whose block does not exist are told apart, so each gets its own sentence.
    EXPECT_EQ(blockingWait(body->_changeBeatRange(noBlock, 1, 2)), QStringLiteral("This node has no record to write to."));
    StoryGraphNode missing = noBlock;
    missing.blockId = QStringLiteral("no-such-block");
    EXPECT_EQ(blockingWait(body->_changeBeatRange(missing, 1, 2)), QStringLiteral("This rhythm node was not found."));
    const StoryGraphNode b1 = *host.node(tree.graphId, tree.nodeIds.value(QStringLiteral("B1")));
    EXPECT_EQ(blockingWait(body->_changeBeatRange(b1, 1, 3)), std::nullopt);
    // Shortening B1 from 1-4 to 1-3 frees chapter 4, and B2 takes it by moving its start from 5 to
    // 4, so the stage stays covered without a gap. mid(2) skips the first two entries and leaves
    // the beats.
    EXPECT_EQ(storedRhythmRanges(*host.repo, host.work.id).mid(2), (QStringList{"B1 1-3", "B2 4-9"}));
}

// ---------------------------------------------------------------- relationship graphs

TEST(LibraryGraphDetailBodyTest, AddDispatchDependsOnWhatIsSelected) {
    Host host;
    const BondGraph g = seedBond(host);
    LibraryGraphDetailBody *body = host.open(g.graph.id);
    // The two ways to add differ for a selected event: the general one opens the character picker,
    // while the one for events adds another event to the same lane. With the protagonist or
    // nothing selected, neither adds an event.
    const struct {
        QString selected;
        bool addNodeAddsEvent;
        bool forSelectionAddsEvent;
    } cases[] = {
        {QString(), false, false},
        {g.protagonistId, false, false},
        {g.laneA.id, true, true},
        {g.eventA.id, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected.toStdString());
        body->_setSelectedNodeId(c.selected.isEmpty() ? std::nullopt : std::optional<QString>(c.selected));
        host.pickerExclusions.clear();
        // An empty choice lets the picker open and be recorded without a lane being written, so
        // the counts below concern events alone.
        host.pickerAnswer = QStringList();
        const qint64 events = nodeCount(host, g.graph.id, QStringLiteral("bond_event"));
        host.run(body->_addBondNode());
        // Exactly one of the two things happens: either an event is added or the picker is asked.
        EXPECT_EQ(host.pickerExclusions.size(), c.addNodeAddsEvent ? 0 : 1);
        EXPECT_EQ(nodeCount(host, g.graph.id, QStringLiteral("bond_event")), events + (c.addNodeAddsEvent ? 1 : 0));

        // Selects the node of the case again, because an event added above has become the
        // selection and would turn this into a different case.
        body->_setSelectedNodeId(c.selected.isEmpty() ? std::nullopt : std::optional<QString>(c.selected));
        const qint64 before = nodeCount(host, g.graph.id, QStringLiteral("bond_event"));
        host.run(body->_addBondEventForSelection());
        EXPECT_EQ(nodeCount(host, g.graph.id, QStringLiteral("bond_event")), before + (c.forSelectionAddsEvent ? 1 : 0));
        if (!c.forSelectionAddsEvent) {
            EXPECT_EQ(host.snack(), QStringLiteral("Select a node first"));
        }
    }
    // Events went into lane A (the event's lane too), kept their default title after the
    // inspector closed unsaved, and each was shown selected before its inspector opened.
    EXPECT_EQ(host.inspectedEvents, (QStringList{"New event", "New event", "New event"}));
    const StoryGraphBundle stored = host.bundle(g.graph.id);
    int inLaneA = 0;
    for (const StoryGraphNode &n : stored.nodes) {
        if (n.nodeType == QLatin1String("bond_event") &&
            json::readString(json::parse(n.payloadJson), "characterGraphNodeId") == g.laneA.id) {
            ++inLaneA;
        }
    }
    // The two seeded events, one from the general action on the lane, and two from the event
    // action, once on the lane and once on the event: 2 + 1 + 2 = 5. The lane is read from each
    // event's payload.
    EXPECT_EQ(inLaneA, 5);
}

TEST(LibraryGraphDetailBodyTest, ANewLaneLeavesTheMapAgainWhenItsEditorIsCancelled) {
    Host host;
    const StoryGraph graph = blockingWait(host.repo->createEmptyBondGraph(host.work.id));
    const QString lead = host.character(QStringLiteral("Lin Zhou"), StoryCharacterRoleTier::lead);
    const QString ada = host.character(QStringLiteral("Ada"), StoryCharacterRoleTier::secondaryLead);
    const QString extra = host.character(QStringLiteral("Extra"), StoryCharacterRoleTier::supporting);
    LibraryGraphDetailBody *body = host.open(graph.id);

    // Nothing chosen: nothing written.
    host.pickerAnswer = QStringList();
    host.run(body->_addBondCharacterColumnOnly());
    // Both counts together are zero, so an empty choice does not even create the protagonist.
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_character")) +
                  nodeCount(host, graph.id, QStringLiteral("bond_protagonist")),
              0);

    // Cancelled: the lane goes, the protagonist made on the way stays.
    host.pickerAnswer = QStringList{ada};
    host.editorAnswer = false;
    host.run(body->_addBondCharacterColumnOnly());
    ASSERT_EQ(host.editedLanes.size(), 1);
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_character")), 0);
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_protagonist")), 1);
    // The graph had no nodes when the picker opened, so there was nobody to leave out.
    EXPECT_EQ(host.pickerExclusions.last(), QSet<QString>{});

    // Saved: it stays, and the picker leaves out the lane and the protagonist from then on.
    host.editorAnswer = true;
    host.run(body->_addBondCharacterColumnOnly());
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_character")), 1);
    EXPECT_EQ(body->selectedNodeId(), host.editedLanes.last());
    host.run(body->_addBondCharacterColumnOnly());
    EXPECT_EQ(host.pickerExclusions.last(), (QSet<QString>{lead, ada}));
    EXPECT_EQ(host.snack(), QStringLiteral("This character is already in the relationship graph."));

    host.pickerAnswer = QStringList{extra};
    host.run(body->_addBondCharacterColumnOnly());
    EXPECT_EQ(host.snack(), QStringLiteral("A relationship can only name a lead or a secondary lead."));
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_character")), 1);

    // The page closes while the editor is open: the unsaved lane is still taken back.
    host.pickerAnswer = QStringList{host.character(QStringLiteral("Bo"), StoryCharacterRoleTier::secondaryLead)};
    host.editorAnswer = false;
    QPointer<LibraryGraphDetailBody> guard(body);
    host.duringEditor = [guard] { delete guard.data(); };
    auto task = body->_addBondCharacterColumnOnly();
    blockingWait(std::move(task));
    drain();
    EXPECT_FALSE(guard);
    // Ada's lane is the one that remains; Bo's was added before the editor opened and is gone
    // again.
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_character")), 1);
}

TEST(LibraryGraphDetailBodyTest, TheLanePickerOfAWorkWithoutLeadsSaysSoInsteadOfClaimingNoCharacters) {
    Host host;
    // Must be set before the body is opened, as this test is about the text in the picker's own
    // sheet.
    host.realPicker = true;
    const StoryGraph graph = blockingWait(host.repo->createEmptyBondGraph(host.work.id));
    host.character(QStringLiteral("Extra"), StoryCharacterRoleTier::supporting);
    LibraryGraphDetailBody *body = host.open(graph.id);

    bool finished = false;
    // The coroutine is started without waiting, since it stays suspended until the sheet is closed
    // further down. Body and flag go in as parameters because those are copied into the
    // coroutine's frame; captures would live in the temporary lambda, which is gone by the time
    // the coroutine resumes.
    detachTask([](LibraryGraphDetailBody *b, bool *done) -> QCoro::Task<> {
        co_await b->_addBondCharacterColumnOnly();
        *done = true;
    }(body, &finished));
    QLabel *empty = nullptr;
    // The sheet appears some time after the task has started, so the label is looked up again on
    // each poll and has to be visible, not merely created.
    ASSERT_TRUE(waitUntil([&] {
        empty = host.window.findChild<QLabel *>(QStringLiteral("character-multi-picker-empty"));
        return empty && empty->isVisible();
    }));
    EXPECT_EQ(empty->text(), QStringLiteral("No lead or secondary lead characters left to choose. Mark a character "
                                            "as lead or secondary lead in the character library."));
    test::screenshot(host.window, QStringLiteral("lane-picker-no-leads"));
    // Dismissing the sheet is what lets the waiting task go on.
    for (AppSheetFrame *frame : host.window.findChildren<AppSheetFrame *>()) frame->reject();
    // The task writes to a local flag through a pointer, so it has to finish before this function
    // returns.
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(nodeCount(host, graph.id, QStringLiteral("bond_character")), 0);
}

TEST(LibraryGraphDetailBodyTest, DeletingAsksByKindAndLeavesTheProtagonistAlone) {
    Host host;
    const BondGraph g = seedBond(host);
    LibraryGraphDetailBody *body = host.open(g.graph.id);

    host.run(body->deleteSelectedNode());
    EXPECT_EQ(host.snack(), QStringLiteral("Select a node first"));

    body->_setSelectedNodeId(g.protagonistId);
    const qint64 nodes = host.fx.rows(QStringLiteral("story_graph_nodes"));
    // The protagonist is refused before the question is put: no confirmation is recorded and the
    // number of rows stays the same.
    host.run(body->deleteSelectedNode());
    EXPECT_TRUE(host.confirmTitles.isEmpty());
    EXPECT_EQ(host.fx.rows(QStringLiteral("story_graph_nodes")), nodes);

    body->_setSelectedNodeId(g.laneB.id);
    // Saying no to the question must leave the lane in place.
    host.confirmAnswer = false;
    host.run(body->deleteSelectedNode());
    EXPECT_EQ(host.fx.rows(QStringLiteral("story_graph_nodes")), nodes);

    host.confirmAnswer = true;
    body->_setSelectedNodeId(g.eventA.id);
    host.run(body->deleteSelectedNode());
    EXPECT_EQ(host.snack(), QStringLiteral("Deleted “Meeting”"));
    EXPECT_EQ(body->selectedNodeId(), std::nullopt);

    body->_setSelectedNodeId(g.laneA.id);
    host.run(body->deleteSelectedNode());
    // Three questions for three attempts, the declined one included. The wording follows the kind
    // of node, lane or event.
    EXPECT_EQ(host.confirmTitles, (QStringList{"Delete character column", "Delete event", "Delete character column"}));
    // The lane took its remaining event with it.
    EXPECT_EQ(nodeCount(host, g.graph.id, QStringLiteral("bond_event")), 0);
    EXPECT_EQ(nodeCount(host, g.graph.id, QStringLiteral("bond_character")), 1);
    EXPECT_EQ(host.snack(), QStringLiteral("Deleted “Ada”"));
    // Of five nodes "Meeting" went first, then Ada's lane together with "Quarrel". The protagonist
    // and Bo's lane are left.
    EXPECT_EQ(body->bundle()->nodes.size(), 2);
}

TEST(LibraryGraphDetailBodyTest, ReorderingClampsAndAMissingLaneSaysSo) {
    Host host;
    const BondGraph g = seedBond(host);
    LibraryGraphDetailBody *body = host.open(g.graph.id);
    // Reads the lanes from the database each time and sorts them by their stored order, so that it
    // checks what was written and not what the body shows.
    const auto laneOrder = [&] {
        QList<StoryGraphNode> lanes;
        for (const StoryGraphNode &n : host.bundle(g.graph.id).nodes) {
            if (n.nodeType == QLatin1String("bond_character")) lanes << n;
        }
        std::sort(lanes.begin(), lanes.end(), [](const auto &a, const auto &b) { return a.sortOrder < b.sortOrder; });
        QStringList labels;
        for (const StoryGraphNode &n : lanes) labels << n.label;
        return labels;
    };
    // With two lanes an index of 99 is cut to the last place: Ada, who was first, ends up behind
    // Bo.
    host.run(body->_reorderBondRelationship(g.laneA.id, 99));
    EXPECT_EQ(laneOrder(), (QStringList{"Bo", "Ada"}));
    // The id of an event is a node of the graph but not a lane. The call must end in a message and
    // leave the order alone.
    host.run(body->_reorderBondRelationship(g.eventA.id, 0));
    EXPECT_EQ(host.snack(), QStringLiteral("人物关系不存在。"));
    EXPECT_EQ(laneOrder(), (QStringList{"Bo", "Ada"}));
}

// ---------------------------------------------------------------- export and share

TEST(LibraryGraphDetailBodyTest, FileNamesAreCleanedAndCut) {
    // Each unwanted character becomes one underscore and runs are not merged: in "Act 1: The Fall"
    // the colon and the space after it give two. A blank title falls back to "graph". Control
    // characters and the ideographic space are replaced as well. The title is cut to 100
    // characters before "_42.png" is added, so the longest name here has 107. The literal with
    // \x01 is split because the c after it would otherwise be read as part of the hex escape.
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {QStringLiteral("Act 1: The Fall"), QStringLiteral("Act_1__The_Fall_42.png")},
        {QStringLiteral("   "), QStringLiteral("graph_42.png")},
        {QStringLiteral("a\\b/c:d*e?f\"g<h>i|j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j_42.png")},
        {QStringLiteral("a\tb\x01" "c\u0085d"), QStringLiteral("a_b_c_d_42.png")},
        {QStringLiteral("夜\u3000航"), QStringLiteral("夜_航_42.png")},
        {QString(300, QLatin1Char('x')), QString(100, QLatin1Char('x')) + QStringLiteral("_42.png")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LibraryGraphDetailBody::_buildGraphPngFileName(c.title, 42), c.expected) << c.title.toStdString();
    }
}

TEST(LibraryGraphDetailBodyTest, ExportWritesTheWholeCaptureOrNothing) {
    Host host;
    const BondGraph g = seedBond(host);
    LibraryGraphDetailBody *body = host.open(g.graph.id);
    const std::optional<QByteArray> capture = body->_captureCanvasPngBytes();
    ASSERT_TRUE(capture);
    const QImage picture = QImage::fromData(*capture);
    // The whole drawing with a margin, not the viewport; opaque paper where the zoom buttons
    // and the node toolbar lay over the map.
    TreeGraphView *map = body->bondWorkspace()->canvas();
    ASSERT_TRUE(map);
    // Adds 48 to the width and the height of the drawing, and the picture has two pixels per unit.
    // A drawing of 400 by 300 would give 448 by 348 and so 896 by 696 pixels.
    const QSizeF drawing = map->contentBounds().size() + QSizeF(48, 48);
    EXPECT_EQ(picture.size(), (drawing * 2).toSize());
    // Guards against a capture of the visible area, which would have the size of the boundary
    // widget times two.
    EXPECT_NE(picture.size(), body->canvasBoundary()->size() * 2);
    const QColor paper = ThemeService::instance()->theme().scheme.surface;
    // The corners lie in the margin and must show plain paper. The last pixel of a row is width -
    // 1, so width - 3 is as far from the right edge as 2 is from the left.
    for (const QPoint corner : {QPoint(2, 2), QPoint(picture.width() - 3, 2), QPoint(2, picture.height() - 3),
                                QPoint(picture.width() - 3, picture.height() - 3)}) {
        EXPECT_EQ(picture.pixelColor(corner), paper) << corner.x() << "," << corner.y();
    }
    bool opaque = true;
    // Looks at every seventh pixel in both directions, which is enough to find a transparent area
    // without going through the whole picture, and stops at the first one that is not opaque.
    for (int y = 0; y < picture.height() && opaque; y += 7) {
        for (int x = 0; x < picture.width() && opaque; x += 7) opaque = picture.pixelColor(x, y).alpha() == 255;
    }
    EXPECT_TRUE(opaque);
    test::screenshot(*body, QStringLiteral("graph-export-host"));
    // Keeps the exported picture for a person to look at when the variable is set; no check
    // depends on it.
    if (!qEnvironmentVariableIsEmpty("INKVALE_SCREENSHOT_DIR")) {
        picture.save(QDir(qEnvironmentVariable("INKVALE_SCREENSHOT_DIR")).filePath(QStringLiteral("graph-export.png")));
    }

    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("map.png"));
    // Cancelled: nothing written, nothing said.
    host.savePathAnswer = std::nullopt;
    host.run(body->exportPng());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(host.snack().isEmpty());
    ASSERT_EQ(host.suggestedPaths.size(), 1);
    EXPECT_TRUE(host.suggestedPaths[0].endsWith(QStringLiteral(".png")));
    // The suggested name must be a title part without slashes, an underscore, digits and the
    // extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[^/]+_\\d+\\.png$"))
                    .match(QFileInfo(host.suggestedPaths[0]).fileName())
                    .hasMatch())
        << host.suggestedPaths[0].toStdString();

    host.savePathAnswer = target;
    host.run(body->exportPng());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is decoded again, so a cut or empty file would fail here even though it exists.
    EXPECT_EQ(QImage::fromData(written.readAll()).size(), picture.size());
    written.close();
    EXPECT_EQ(host.snack(), QStringLiteral("Image saved"));

    // A rename that fails: the message says why, the older file stays whole, no leftovers.
    QFile::remove(target);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    // Makes the save fail at the step that replaces the target, the point where a careless save
    // could already have damaged the older file.
    AtomicFile::setStepHookForTesting([](AtomicFile::Step step, const QString &) {
        if (step == AtomicFile::Step::replaceTarget) throw AppException(QStringLiteral("io"), QStringLiteral("disk full"));
    });
    host.run(body->exportPng());
    // The hook is global, so it is removed right after the export. The ASSERT below may leave the
    // function early, and a hook still in place would break the saves of later tests.
    AtomicFile::setStepHookForTesting({});
    EXPECT_EQ(host.snack(), QStringLiteral("Couldn't save the image: disk full"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older"));
    // The folder holds the older file and nothing else, so the failed save has cleared away its
    // temporary file.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("map.png")});
}

TEST(LibraryGraphDetailBodyTest, ShareHandsOverAPrivateFileAndRemovesIt) {
    Host host;
    const BondGraph g = seedBond(host);
    auto share = std::make_shared<RecordingShare>();
    LibraryGraphDetailBody *body = host.open(g.graph.id, share);
    host.run(body->sharePng());
    ASSERT_EQ(share->payloads.size(), 1);
    const SharePayload &payload = share->payloads[0];
    EXPECT_EQ(payload.type, SharePayloadType::file);
    EXPECT_EQ(payload.mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(payload.subject, g.graph.title);
    ASSERT_EQ(payload.filePaths.size(), 1);
    // The file must not lie directly in the shared temporary folder: its path is compared with
    // that folder plus its own name, which leaves a subfolder or another place.
    EXPECT_FALSE(payload.filePaths[0].startsWith(QDir::tempPath() + QStringLiteral("/") +
                                                 QFileInfo(payload.filePaths[0]).fileName()));
    // Uses the bytes recorded during the call, since the file itself is already gone. If nothing
    // had been read, value(0) would give an empty array and the sizes would differ.
    EXPECT_EQ(QImage::fromData(share->sharedBytes.value(0)).size(), QImage::fromData(*body->_captureCanvasPngBytes()).size());
    EXPECT_FALSE(QFile::exists(payload.filePaths[0]));
    // Frees the window for the second body, which gets another share service.
    delete body;

    // A desktop without a share sheet is never asked.
    LibraryGraphDetailBody *plain = host.open(g.graph.id, std::make_shared<SystemShareService>());
    host.run(plain->sharePng());
    EXPECT_TRUE(host.snack().isEmpty());
}

} // namespace library_graph_detail_body_test
