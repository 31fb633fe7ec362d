/*
 * Builds a rhythm tree in memory, then times deriving an outline from it and rebuilding,
 * selecting, folding, panning and zooming the workspace that shows it. One generator supplies the
 * data for both kinds of benchmark: the outline one reads it directly, the others through a host
 * that opens a real window and settles its events before timing starts. Nodes are addressed by
 * generated ids such as s5 or s0b0, so the id pattern and the ids written into the benchmarks must
 * change together.
 */
#include "app/platform/app_tasks.h"
#include "features/story/presentation/rhythm_outline_chapter_nodes.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "support/canvas_frames.h"

#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// A rhythm tree of `stages` × `beats` spread evenly over `chapters` body chapters, as stored.
struct RhythmData {
    StoryGraphBundle bundle;
    QList<StoryBlock> blocks;
    StoryWork work;
    QList<StoryChapter> chapters;
    // A node id, not a block id; the matching block has "-block" appended.
    QString firstStage;
    QString firstBeat;
};

// Fills the bundle, blocks and chapters without a database. Beats get equal runs of chapters,
// handed out from chapter 1 upwards.
RhythmData rhythmData(int stages, int beats, int chapters) {
    RhythmData data;
    data.work.id = QStringLiteral("work");
    data.work.title = QStringLiteral("Harbour Lights");
    data.work.plannedChapterCount = chapters;
    data.bundle.graph.id = QStringLiteral("rhythm");
    data.bundle.graph.workId = data.work.id;
    data.bundle.graph.kind = QStringLiteral("rhythm_tree");
    // Adds a block and the node that refers to it. The parent is passed as a node id and turned
    // into a block id inside the payload, so callers deal in node ids only.
    const auto add = [&](const QString &id, const char *kind, const QString &title, const QString &parent, int order,
                         qint64 start, qint64 end) {
        StoryBlock block;
        block.id = id + QStringLiteral("-block");
        block.workId = data.work.id;
        block.kind = QString::fromLatin1(kind);
        block.title = title;
        // The parent is either a bare null or a quoted id, so the quotes belong to the argument
        // and not to the template. Ids are inserted unescaped and must stay plain text.
        block.payloadJson = QStringLiteral(R"({"parentBlockId":%1,"order":%2,"startChapter":%3,"endChapter":%4})")
                                .arg(parent.isEmpty() ? QStringLiteral("null") : '"' + parent + QStringLiteral("-block\""))
                                .arg(order)
                                .arg(start)
                                .arg(end);
        data.blocks << block;
        StoryGraphNode node;
        node.id = id;
        node.graphId = data.bundle.graph.id;
        node.blockId = block.id;
        node.nodeType = block.kind;
        node.label = title;
        node.sortOrder = order;
        node.payloadJson = QStringLiteral("{}");
        data.bundle.nodes << node;
    };
    add(QStringLiteral("book"), "rhythm_book", data.work.title, {}, 0, 1, chapters);
    // Whole chapters per beat, at least one. With 4 × 4 beats and 250 chapters it is 250 / 16 =
    // 15, so beats cover 1 to 240 and the last ten chapters belong to no beat. The two larger
    // sizes divide evenly at 10.
    const int perBeat = std::max(1, chapters / (stages * beats));
    qint64 next = 1;
    for (int s = 0; s < stages; ++s) {
        const QString stage = QStringLiteral("s%1").arg(s);
        // The stage's range is worked out before its beats advance the counter: four beats of 15
        // give the first stage 1 to 60, and the second starts at 61.
        add(stage, "rhythm_major", QStringLiteral("Stage %1").arg(s + 1), QStringLiteral("book"), s, next,
            next + qint64(perBeat) * beats - 1);
        for (int b = 0; b < beats; ++b) {
            add(stage + QStringLiteral("b%1").arg(b), "rhythm_minor", QStringLiteral("Beat %1").arg(b + 1), stage, b,
                next, next + perBeat - 1);
            next += perBeat;
        }
    }
    data.firstStage = QStringLiteral("s0");
    data.firstBeat = QStringLiteral("s0b0");
    for (int i = 0; i < chapters; ++i) {
        StoryChapter chapter;
        chapter.id = QStringLiteral("c%1").arg(i);
        chapter.workId = data.work.id;
        chapter.sortOrder = i;
        chapter.kind = QStringLiteral("chapter");
        chapter.title = QStringLiteral("Chapter %1").arg(i + 1);
        data.chapters << chapter;
    }
    return data;
}

// Stages, beats per stage and chapters. With the book on top these make trees of 21, 221 and 1,051
// nodes.
const int sizes[][3] = {{4, 4, 250}, {20, 10, 2000}, {50, 20, 10000}};

void sizeArgs(benchmark::internal::Benchmark *bench) {
    for (const auto &size : sizes) bench->Args({size[0], size[1], size[2]});
}

// The outline, its visible nodes and the ownership of every chapter, as each map build makes them.
void BM_OutlineFlattenOwnership(benchmark::State &state) {
    const RhythmData data = rhythmData(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    RhythmOutlineChapters chapters;
    // Done once before the loop, which reads the numbering and body chapters from here; preparing
    // them is not part of the measured time.
    chapters._applyOutlineChapters(data.chapters);
    for (auto _ : state) {
        const RhythmTreeOutline outline =
            RhythmTreeOutline::fromData(data.blocks, data.bundle, data.work, chapters.numbering)
                .withDerivedAncillary(chapters.chapters);
        const QList<RhythmTreeOutlineNode> shown = outline.flatten({}, 2);
        const RhythmChapterOwners owners = RhythmChapterOwners::compute(outline.root, chapters.bodyChapters);
        // Using both sizes keeps the flattened list and the ownership result from being optimised
        // away.
        benchmark::DoNotOptimize(shown.size() + owners.unassigned.size());
    }
}
BENCHMARK(BM_OutlineFlattenOwnership)->Apply(sizeArgs)->Unit(benchmark::kMillisecond);

// The list is taken by value so that the coroutine frame holds its own copy; a reference could
// outlive the caller's list if the task were resumed later.
QCoro::Task<QList<StoryChapter>> chaptersOf(QList<StoryChapter> chapters) { co_return chapters; }

// The workspace over such a tree in a 1,280 × 800 window, every stage unfolded and one beat's
// chapters shown.
struct Hosted {
    QWidget window;
    // Owned by the window as its Qt parent, so it is deleted with the window and must not be
    // deleted here.
    RhythmTreeWorkspace *workspace;
    RhythmData data;

    Hosted(int stages, int beats, int chapters) : data(rhythmData(stages, beats, chapters)) {
        // A static switch: it stays off for whatever runs later in the same process.
        CanvasViewController::animationsEnabled = false;
        // Installs itself as the window's layout, which has to exist before window.layout() is
        // used below.
        new QVBoxLayout(&window);
        window.resize(1280, 800);
        RhythmTreeWorkspaceParams params;
        params.bundle = std::make_shared<const StoryGraphBundle>(data.bundle);
        params.blocks = std::make_shared<const QList<StoryBlock>>(data.blocks);
        params.work = data.work;
        const QList<StoryChapter> list = data.chapters;
        // Captures its own copy of the list, so the loader does not depend on this object's
        // address or lifetime.
        params.loadChapters = [list] { return chaptersOf(list); };
        workspace = new RhythmTreeWorkspace(params, &window);
        window.layout()->addWidget(workspace);
        window.show();
        // Several rounds, because handling one batch of events can queue more, such as layout and
        // paint requests after the window is shown.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        TreeViewSettings settings = workspace->viewSettings();
        // Switched off before the loop below, which opens the stages one after another and needs
        // them all to stay open.
        settings.singleExpand = false;
        blockingWait(workspace->_updatePreferences(settings));
        for (const RhythmTreeOutlineNode &stage : workspace->outline().root.children) workspace->_expandNode(stage.id());
        workspace->refresh();
        workspace->_toggleChapterExpansion(data.firstBeat);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

// One whole build: outline, ownership, the scene measured and laid out.
void BM_MapBuild(benchmark::State &state) {
    Hosted hosted(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    // No events are processed inside the loop, so painting left to the event loop is not counted.
    for (auto _ : state) hosted.workspace->refresh();
    state.counters["nodes"] = hosted.workspace->canvas()->graph().nodeCount();
}
BENCHMARK(BM_MapBuild)->Apply(sizeArgs)->Unit(benchmark::kMillisecond);

// In a map of about 1,000 nodes: a selection moving between two stages (no layout), and a
// stage folded and unfolded.
void BM_SelectionInLargeMap(benchmark::State &state) {
    Hosted hosted(50, 20, 10000);
    int step = 0;
    for (auto _ : state) {
        // Step 0 selects s7, step 1 s3, and so on, so every iteration really changes the
        // selection. The events are processed within the timed part to include the repaint it
        // queues.
        hosted.workspace->_selectNode(step++ % 2 ? QStringLiteral("s3") : QStringLiteral("s7"));
        QCoreApplication::processEvents();
    }
    state.counters["nodes"] = hosted.workspace->canvas()->graph().nodeCount();
}
BENCHMARK(BM_SelectionInLargeMap)->Unit(benchmark::kMillisecond);

void BM_StageToggleInLargeMap(benchmark::State &state) {
    Hosted hosted(50, 20, 10000);
    // Iterations alternate between folding and unfolding, so the reported time is a mean of the
    // two.
    for (auto _ : state) hosted.workspace->_toggleCollapse(QStringLiteral("s5"));
}
BENCHMARK(BM_StageToggleInLargeMap)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The outline map of about 1,000 and 5,000 cards, fitted, then a pan or a zoom step.
void BM_PanZoomFrame(benchmark::State &state) {
    // Four chapters per beat, which divides evenly: 50 × 20 beats use 4,000 chapters and 100 × 50
    // use 20,000.
    Hosted hosted(int(state.range(0)), int(state.range(1)), int(state.range(0)) * int(state.range(1)) * 4);
    hosted.workspace->_recenter();
    TreeGraphView *view = hosted.workspace->canvas();
    bench::runCanvasFrames(state, view, state.range(2) != 0, view->graph().nodeCount());
}
// Two separate products give four runs. A single product over both sizes would also cross 50
// stages with 50 beats and 100 with 20.
BENCHMARK(BM_PanZoomFrame)->ArgsProduct({{50}, {20}, {0, 1}})->ArgsProduct({{100}, {50}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
