// "Continue" in the AI panel on chapter 3,000 of a 3,000-chapter work (3,000-character
// bodies with summaries, 200 characters, 100 relationship lanes of 5 events), against the fake
// gateway on 127.0.0.1 answering at once: from the click on the "continue" card of the AI menu,
// through the panel's context and an immediate Start, to the first paint of the panel after
// the first streamed character arrived. Reported: that span (the iteration time), its two
// parts, and the longest the window thread went without running a 1 ms timer meanwhile.
// Targets: 100 ms, and no gap over 16 ms.
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "support/bench_story_store.h"
#include "support/paint_probe.h"

#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/ai/presentation/ai_panel_sheet.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/chapter_editor_writing_aids.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/domain/story_block_draft.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_workspace_repository.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace inkvale;

namespace {

// Seeds itself in the constructor and waits for each write before going on, because later rows
// need the ids that earlier ones return: the lanes take character ids, and the events take their
// lane's id.
struct ContinueBenchBook : bench::BenchStoryStore {
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    StoryWork work;
    QString lastChapter;

    ContinueBenchBook() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/ai-continue-bench-XXXXXX")) {
        workspace = std::make_shared<StoryWorkspaceRepository>(database, repository);
        work = newLongNovel(QStringLiteral("雾港"));
        const QString sentence = QStringLiteral("海风吹过码头，灯火在雾里摇晃，远处传来低沉的汽笛声。");
        // A sentence is 26 units long and a paragraph break adds 2, so the growing size never
        // jumps over the 30-unit window after a multiple of 300 and each window gets at least one
        // break. Sizes 0 and 28 both lie in the first window, so the first two sentences each end
        // a paragraph.
        QString body;
        while (body.size() < 3000) body += sentence + (body.size() % 300 < 30 ? QStringLiteral("\n\n") : QString());
        body.truncate(3000);
        QList<StoryChapterImport> imports;
        for (int i = 1; i <= 3000; ++i) imports << StoryChapterImport{QStringLiteral("第%1章").arg(i), body};
        blockingWait(repository->importChapters(work.id, imports));
        // Appending sort_order gives the chapters different summaries with a single statement
        // instead of 3,000 updates.
        blockingWait(database->execute(
            QStringLiteral("UPDATE story_chapters SET summary = '林舟沿着旧信的线索走访码头，与沈雁交换情报。' || sort_order "
                           "WHERE work_id = ?"),
            {SqlValue(work.id)}));
        const SqlRows last = blockingWait(database->select(
            QStringLiteral("SELECT id FROM story_chapters WHERE work_id = ? ORDER BY sort_order DESC LIMIT 1"),
            {SqlValue(work.id)}));
        lastChapter = last.at(0, 0).text();

        // Kept in creation order, so characters.at(l) is the id of the block titled 角色l, which the
        // lanes below count on.
        QStringList characters;
        for (int c = 0; c < 200; ++c) {
            StoryBlockDraft draft;
            draft.workId = work.id;
            draft.kind = QStringLiteral("character");
            draft.title = QStringLiteral("角色%1").arg(c);
            draft.summary = QStringLiteral("码头上的第%1个人。").arg(c);
            // Characters 0 to 9 are leads and the other 190 are supporting.
            draft.payload = Json{{"roleTier", c < 10 ? "lead" : "supporting"}};
            draft.sourceType = QStringLiteral("manual");
            characters << blockingWait(repository->createBlock(draft)).id;
        }
        StoryGraphDraft bond;
        bond.workId = work.id;
        bond.kind = QStringLiteral("bond");
        bond.title = QStringLiteral("bond");
        const QString graph = blockingWait(repository->createGraph(bond)).id;
        for (int l = 0; l < 100; ++l) {
            StoryGraphNodeDraft lane;
            lane.graphId = graph;
            lane.nodeType = QStringLiteral("bond_character");
            lane.label = QStringLiteral("角色%1").arg(l);
            lane.payload = Json{{"characterBlockId", json::toStd(characters.at(l))}, {"relationshipType", "旧友"}};
            // Steps of ten leave room for a lane's events right behind it: lane 3 sorts at 30, its
            // events at 31 to 35, and lane 4 at 40. More than nine events per lane would run into
            // the next lane's numbers.
            lane.sortOrder = l * 10;
            lane.blockId = characters.at(l);
            const QString laneId = blockingWait(repository->createGraphNode(lane)).id;
            for (int e = 0; e < 5; ++e) {
                StoryGraphNodeDraft event;
                event.graphId = graph;
                event.nodeType = QStringLiteral("bond_event");
                event.label = QStringLiteral("事件%1-%2").arg(l).arg(e);
                // An event names its lane by the lane's node id, so the lane has to be created
                // first.
                event.payload = Json{{"characterGraphNodeId", json::toStd(laneId)}, {"description", "在码头相遇"}};
                event.sortOrder = l * 10 + e + 1;
                blockingWait(repository->createGraphNode(event));
            }
        }
    }
};

// Used only for the printed window. The reported times come from QElapsedTimer.
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Counts the paints that happen while `ready` answers true.
class TextPaintProbe : public QObject {
public:
    // The predicate runs inside the event filter for each paint of a watched widget, so it has to
    // stay cheap and must not itself cause a paint.
    explicit TextPaintProbe(std::function<bool()> ready) : _ready(std::move(ready)) {}
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && _ready()) ++paints;
        // The base class returns false, so the widget still gets its paint event. Returning true
        // would swallow it and leave the panel undrawn. The count therefore rises just before the
        // widget draws.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> _ready;
};

// The longest stretch the window thread went without running a 1 ms timer.
class WindowThreadGaps : public QObject {
public:
    WindowThreadGaps() {
        // A coarse timer may drift from its interval, and that drift would show up as gaps the
        // window thread did not cause.
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, [this] {
            // The time since the previous tick is one gap. The timeout is delivered by the event
            // loop of the thread that made this object, so work that blocks that loop delays the
            // tick and lengthens the gap.
            _longest = std::max(_longest, _clock.nsecsElapsed());
            _clock.restart();
        });
    }
    // Clears the previous result, so one object can serve all rounds.
    void start() {
        _longest = 0;
        _clock.start();
        _timer.start(1);
    }
    double stopMs() {
        _timer.stop();
        // The stretch since the last tick counts too. If the last tick came at 40 ms and the
        // thread was then busy until the stop at 65 ms, no tick has recorded those 25 ms, and they
        // would be lost without this.
        return double(std::max(_longest, _clock.nsecsElapsed())) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _longest = 0;
};

// Book, back end and page are built once, outside the timed loop. Each round opens the menu,
// clicks the card, waits for the context, starts, waits for the paint and closes the panel again,
// so the next round finds the page as this one did.
void BM_ContinueToFirstStreamedCharacter3000(benchmark::State &state) {
    ContinueBenchBook book;
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    const QString token = backEnd.accounts().issueTokens(backEnd.accounts().users.first().id).jwt;
    const QString base = backEnd.baseUrl();
    AiPromptConfigStore::installBackendUrlResolver([base] { return base; });

    // The token is copied into the callbacks and returned without waiting, so signing in adds no
    // network time to the span.
    auto launcher = std::make_shared<AiPanelSheetLauncher>([token] {
        AiPanelServices services;
        services.access = AiAccess([token]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); });
        return services;
    });
    LibraryChapterRouteArguments arguments;
    arguments.aiPanelLauncher = launcher;
    arguments.repository = book.workspace;
    arguments.workId = book.work.id;
    arguments.chapterId = book.lastChapter;
    arguments.isDesktop = true;
    LibraryChapterEditorPage page(arguments);
    page.resize(1200, 860);
    page.show();
    QApplication::setActiveWindow(&page);
    // The three conditions together make page.content()->editorState() usable, which the rounds
    // dereference without a further check.
    const bool loaded = bench::waitUntil([&] {
        return page.bodyState() == LibraryChapterEditorPage::BodyState::editor && page.editorShell() &&
               page.content() && page.content()->editorState();
    });
    if (!loaded) {
        state.SkipWithError("the chapter never loaded");
        return;
    }
    // Looked up once per round: a search of the page's widgets on every poll would load the
    // window thread it measures.
    QPointer<AiPanelBody> shownPanel;
    // Returns the remembered panel while it is visible and searches again only when it is gone or
    // hidden. The QPointer turns null when the panel is destroyed, so a closed panel is never
    // touched through it. The result is null while no panel is showing.
    const auto panel = [&]() -> AiPanelBody * {
        if (shownPanel && shownPanel->isVisible()) return shownPanel;
        shownPanel = nullptr;
        for (AiPanelBody *found : page.findChildren<AiPanelBody *>()) {
            if (found->isVisible()) shownPanel = found;
        }
        return shownPanel;
    };

    WindowThreadGaps gaps;
    const double firstClick = monotonicSeconds();
    double contextMs = 0;
    double streamMs = 0;
    double longestGapMs = 0;
    for (auto _ : state) {
        // Scripted in each round before the menu opens, so the answer is in place by the time
        // Start sends its request.
        backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath,
                       {test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("潮水退去，")),
                                              test::fakeai::chunkLine(QStringLiteral("码头露出了旧木桩。")),
                                              test::fakeai::doneLine()},
                                             0)});
        EditorState &editor = *page.content()->editorState();
        const int lastBlock = int(editor.document().root().children.size()) - 1;
        // Puts an empty selection at the start of the last top-level block, so the menu opens at
        // the end of the chapter.
        editor.updateSelection(TextSelection::inBlock({lastBlock}, 0, 0));
        // The task is not waited for. The poll below runs until the card it brings up is visible.
        detachTask(page.writingAids(), page.writingAids()->openSelectionAiMenu(&editor), QStringLiteral("[bench]"));
        QPushButton *card = nullptr;
        bench::waitUntil([&] {
            card = page.window()->findChild<QPushButton *>(QStringLiteral("novel-ai-card-continueWriting"));
            return card && card->isVisible();
        });
        if (!card) {
            state.SkipWithError("no continue card");
            return;
        }

        // Both clocks start only now, with the menu already open, so neither the seeding nor the
        // opening of the menu is in the span.
        gaps.start();
        QElapsedTimer span;
        span.start();
        // click() runs the directly connected handlers before it returns, so their work falls into
        // the span and into the first gap.
        card->click();
        const bool ready = bench::waitUntil([&] {
            AiPanelBody *body = panel();
            return body && body->controller()->snapshot().phase == AiSessionPhase::ready;
        });
        // Splits the span in two. Finding and clicking the Start button below already belongs to
        // the second part.
        const qint64 readyAt = span.nsecsElapsed();
        auto *start = ready ? panel()->findChild<QAbstractButton *>(QStringLiteral("aiPanelStart")) : nullptr;
        if (!start) {
            gaps.stopMs();
            state.SkipWithError("the panel never became ready");
            return;
        }
        // Paints of the panel count once the text has arrived. The probe is on the panel before
        // the start, and on the parts the text brings as they come: the text and its first paint
        // may land in the same pass of the event loop.
        AiPanelBody *running = panel();
        // A new probe in each round starts at zero paints. It holds the panel through a QPointer,
        // so a paint that comes after the panel is destroyed answers false instead of reading a
        // dead object.
        TextPaintProbe probe([running = QPointer<AiPanelBody>(running)] {
            return running && !running->controller()->snapshot().streamingText.isEmpty();
        });
        // May run twice on the same widgets: Qt moves a filter that is already installed to the
        // front instead of adding it again, so no paint is counted twice.
        const auto watch = [&] {
            running->installEventFilter(&probe);
            for (QWidget *part : running->findChildren<QWidget *>()) part->installEventFilter(&probe);
        };
        watch();
        start->click();
        // Makes the second watch() happen once, at the first poll that sees text, because walking
        // the panel's children on each poll would add to the gaps being measured.
        bool watching = false;
        const bool shown = bench::waitUntil([&] {
            AiPanelBody *body = panel();
            if (!body) return false;
            if (!watching && !body->controller()->snapshot().streamingText.isEmpty()) {
                watch();
                watching = true;
            }
            return probe.paints > 0;
        });
        const qint64 shownAt = span.nsecsElapsed();
        // Keeps the worst gap of all rounds, where the two time parts are averaged. One long stall
        // stays visible instead of being thinned out by seven smooth rounds.
        longestGapMs = std::max(longestGapMs, gaps.stopMs());
        if (!shown) {
            state.SkipWithError("no streamed character was shown");
            return;
        }
        // Google Benchmark takes seconds here, while the counters are in milliseconds. A shownAt
        // of 62,000,000 ns and a readyAt of 40,000,000 ns give 0.062 s, 40 ms of context and 22 ms
        // from start to character.
        state.SetIterationTime(double(shownAt) / 1e9);
        contextMs += double(readyAt) / 1e6;
        streamMs += double(shownAt - readyAt) / 1e6;

        // Back to the chapter for the next round.
        if (QAbstractButton *close = panel()->findChild<QAbstractButton *>(QStringLiteral("aiSheetClose"))) close->click();
        // The old panel must be gone before the next round, or panel() would return it in place of
        // the one that round opens. The call also clears the remembered pointer.
        bench::waitUntil([&] { return panel() == nullptr; });
        // Handles events the closing left behind, so they do not run inside the next round's span.
        QCoreApplication::processEvents();
    }
    // For `perf record -k CLOCK_MONOTONIC` and `perf report --time <from>,<to>`.
    if (qEnvironmentVariableIsSet("INKVALE_BENCH_PRINT_WINDOWS")) std::printf("window: %.6f,%.6f\n", firstClick, monotonicSeconds());
    // At least 1, so the averages below never divide by zero.
    const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["context_ms"] = contextMs / rounds;
    state.counters["start_to_char_ms"] = streamMs / rounds;
    state.counters["longest_gap_ms"] = longestGapMs;
    // The resolver hands out the address of backEnd, which is destroyed when this function
    // returns.
    AiPromptConfigStore::installBackendUrlResolver(nullptr);
}
// Manual time makes the value from SetIterationTime the reported one, so the menu, the closing and
// the scripting stay out of it.
BENCHMARK(BM_ContinueToFirstStreamedCharacter3000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

} // namespace
