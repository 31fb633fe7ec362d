// The context an AI request is assembled from, on a generated long book: a preface and 1,000
// chapters of 3,000 characters with "@" and "#" markers, 200 outline beats, 200 characters,
// 500 world entries, 100 relationship lanes of 20 events, 100 foreshadowings and three graph
// constraints a chapter; 100 and 5,000 chapters for scaling. Reported per call: the median and
// p95 time, the SQL statements the database worker ran and the projection rows kept. The
// statement count must not grow with the book, and 5,000 chapters must cost at most 60 times
// what 100 cost.
#include "support/bench_application.h"
#include "support/bench_story_store.h"

#include "data/database/story_chapters_table.h"
#include "features/ai/data/context_assembler.h"
#include "features/ai/domain/ai_assist_context_recipe.h"
#include "features/ai/domain/mention_markers.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_character_profile.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace inkvale;

namespace {

// Builds a generated novel in a database and times two readers of it, the context assembler and
// the AI panel session, then times the marker parser on plain text. AssemblyBenchWork fills the
// database in its constructor, partly through the repository and partly through SQL batches, and
// later steps use ids that earlier ones produced. One shared slot keeps the finished work between
// benchmarks and rebuilds it when another chapter count is asked for. Every database call is
// waited for, so the clock and the statement counter are read only once its work is done.
QString assemblyBenchBody(int chapter) {
    // Chapter 33 mentions characters 33 and 34 (33 * 7 + 3 = 234, modulo 200) and world entry 33.
    // The two numbers differ by 6 * chapter + 3, which is odd, so modulo 200 they never name the
    // same character. The third name matches no name or alias that _addCharacters writes.
    QString text = QStringLiteral("@角色%1 与 @角色%2 在#设定%3 相遇，@无名氏 远远看着。\n\n")
                       .arg(chapter % 200)
                       .arg((chapter * 7 + 3) % 200)
                       .arg(chapter % 500);
    const QString sentence = QStringLiteral("海风吹过码头，灯火在雾里摇晃，远处传来低沉的汽笛声。");
    while (text.size() < 3000) text += sentence;
    // The last sentence added may overshoot, so the cut gives every body exactly 3,000 UTF-16
    // units.
    text.truncate(3000);
    return text;
}

// Gives predictable ids such as "beat-1", so that one row or JSON payload can name another without
// a lookup.
QString assemblyBenchId(const char *prefix, qint64 n) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(n); }

// The order of the steps in the constructor matters: the chapters must exist and chapterIds must
// be filled before _addCharacters and _addBonds index into it, and _addSuggestions names an
// outline node by its fixed id.
struct AssemblyBenchWork : bench::BenchStoryStore {
    StoryWork work;
    // Body chapters in order: index 0 is chapter 1.
    QStringList chapterIds;

    explicit AssemblyBenchWork(int chapters)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/context-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("雾港"));
        QList<StoryChapterImport> imports;
        for (int i = 1; i <= chapters; ++i) imports << StoryChapterImport{QStringLiteral("第%1章").arg(i), assemblyBenchBody(i)};
        blockingWait(repository->importChapters(work.id, imports));
        // The import holds body chapters only; the preface is added afterwards with its own kind
        // and gets body 0, which no imported chapter uses.
        const StoryChapter preface =
            blockingWait(repository->addChapter(StoryChapterDraft{QStringLiteral("序章"), PlumetChapterKind::preface}, work.id));
        blockingWait(repository->saveChapterMarkdown(preface.id, assemblyBenchBody(0)));
        // Appending sort_order lets summaries differ from chapter to chapter while their length
        // stays nearly equal. The WHERE clause takes in the preface as well.
        exec(QStringLiteral("UPDATE story_chapters SET summary = '本章中，林舟沿着旧信的线索走访码头，与沈雁交换情报，"
                            "潮帮的人在暗处盯梢，灯塔的光在雾里忽明忽暗，一个被遗忘的名字再次出现在众人口中。' || sort_order "
                            "WHERE work_id = ?"),
             {SqlValue(work.id)});
        for (const StoryChapter &chapter : blockingWait(repository->listChapters(work.id))) {
            // Leaving out the preface keeps index and chapter number in step. It also keeps
            // chapterIds.size() equal to the requested count, which assemblyBenchWork compares;
            // with the preface in the list, 1,001 would never equal 1,000 and the work would be
            // rebuilt on every request.
            if (chapter.kind == QLatin1String("chapter")) chapterIds << chapter.id;
        }
        _addOutline(chapters);
        _addCharacters(chapters);
        _addWorld();
        _addBonds(chapters);
        _addForeshadowing();
        _addSuggestions();
    }

    // Runs one statement and waits for it. Bulk rows are collected in a list and sent with
    // database->batch instead.
    void exec(const QString &sql, const SqlArgs &args = {}) { blockingWait(database->execute(sql, args, TableUpdates{})); }

    // Only queues the row: nothing reaches the database until the caller sends the batch. Chapter
    // ranges and other details travel in the payload as JSON text.
    void addBlock(QList<SqlStatement> &batch, const QString &id, const QString &kind, const QString &title,
                  const QString &summary, const QString &payload, const QString &source = QStringLiteral("manual")) {
        batch << SqlStatement{QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, title, summary, payload_json, "
                                             "source_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {SqlValue(id), SqlValue(work.id), SqlValue(kind), SqlValue(title), SqlValue(summary),
                               SqlValue(payload), SqlValue(source), SqlValue(_stamp), SqlValue(_stamp)},
                              {}};
        // Every queued row moves the stamp on, so creation times are distinct and follow the order
        // of insertion.
        ++_stamp;
    }
    // Queues a graph node. An empty blockId is stored as a default SqlValue rather than as an
    // empty string, which is how the bond nodes, having no block, are written.
    void addNode(QList<SqlStatement> &batch, const QString &id, const QString &graphId, const QString &type,
                 const QString &label, const QString &payload, qint64 sortOrder, const QString &blockId = {}) {
        batch << SqlStatement{QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, block_id, node_type, label, "
                                             "payload_json, sort_order, created_at, updated_at) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {SqlValue(id), SqlValue(graphId), blockId.isEmpty() ? SqlValue() : SqlValue(blockId),
                               SqlValue(type), SqlValue(label), SqlValue(payload), SqlValue(sortOrder), SqlValue(_stamp),
                               SqlValue(_stamp)},
                              {}};
        ++_stamp;
    }
    // Unlike addBlock and addNode this writes at once, so the graph row is there before the batch
    // whose nodes refer to it. The id joins the kind and the current stamp: the outline's graph,
    // the first to be added, becomes "rhythm_tree-1".
    QString addGraph(const QString &kind, const QString &payload) {
        // The temporary from toLatin1() lives until the end of this statement, so the pointer
        // stays valid during the call.
        const QString id = assemblyBenchId(kind.toLatin1().constData(), _stamp);
        exec(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, payload_json, created_at, updated_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {SqlValue(id), SqlValue(work.id), SqlValue(kind), SqlValue(kind), SqlValue(payload), SqlValue(_stamp),
              SqlValue(_stamp)});
        ++_stamp;
        return id;
    }

private:
    // Chapter numbers count the preface: body chapter i is number i + 1.
    void _addOutline(int chapters) {
        // The tree is written as nodes that each point at a block: the block carries the chapter
        // range, the node's own payload stays empty, and sort orders run book 0, stages 1 to 10,
        // beats 11 to 210.
        const QString tree = addGraph(QStringLiteral("rhythm_tree"), QStringLiteral("{}"));
        QList<SqlStatement> batch;
        const auto range = [](qint64 start, qint64 end) {
            return QStringLiteral("{\"startChapter\":%1,\"endChapter\":%2}").arg(start).arg(end);
        };
        // The book's range ends at chapters + 1 because the preface is number 1.
        addBlock(batch, QStringLiteral("book"), QStringLiteral("rhythm_book"), QStringLiteral("全书"),
                 QStringLiteral("一桩旧案牵出整座港城。"), range(1, chapters + 1));
        addNode(batch, QStringLiteral("book-node"), tree, QStringLiteral("rhythm_book"), QStringLiteral("全书"),
                QStringLiteral("{}"), 0, QStringLiteral("book"));
        // Stages start at number 2, after the preface. With 1,000 chapters each spans 100: the
        // first covers 2 to 101 and the last 902 to 1001.
        const int perStage = std::max(1, chapters / 10);
        for (int s = 0; s < 10; ++s) {
            const QString block = assemblyBenchId("stage", s);
            addBlock(batch, block, QStringLiteral("rhythm_major"), QStringLiteral("第%1卷").arg(s + 1),
                     QStringLiteral("第%1卷的走向。").arg(s + 1), range(2 + s * perStage, 1 + (s + 1) * perStage));
            addNode(batch, block + QStringLiteral("-node"), tree, QStringLiteral("rhythm_major"),
                    QStringLiteral("第%1卷").arg(s + 1), QStringLiteral("{}"), 1 + s, block);
        }
        // With 1,000 chapters a beat spans 5, the first covering 2 to 6 and the last 997 to 1001.
        // With 100 chapters the division gives 0, so the lower bound of 1 applies, and beats from
        // index 100 on start at number 102, past the last chapter. The number of beats stays 200
        // at every size.
        const int perBeat = std::max(1, chapters / 200);
        for (int b = 0; b < 200; ++b) {
            const QString block = assemblyBenchId("beat", b);
            addBlock(batch, block, QStringLiteral("rhythm_minor"), QStringLiteral("节奏%1").arg(b + 1),
                     QStringLiteral("第%1段节奏：林舟追查线索，局势步步收紧。").arg(b + 1),
                     range(2 + b * perBeat, 1 + (b + 1) * perBeat));
            addNode(batch, block + QStringLiteral("-node"), tree, QStringLiteral("rhythm_minor"),
                    QStringLiteral("节奏%1").arg(b + 1), QStringLiteral("{}"), 11 + b, block);
        }
        blockingWait(database->batch(batch));
    }

    // Characters go through the repository rather than raw SQL. The first five are leads, the
    // other 195 supporting.
    void _addCharacters(int chapters) {
        QList<StoryCharacterDraft> drafts;
        for (int c = 0; c < 200; ++c) {
            StoryCharacterDraft draft;
            draft.characterName = QStringLiteral("角色%1").arg(c);
            draft.roleTier = c < 5 ? StoryCharacterRoleTier::lead : StoryCharacterRoleTier::supporting;
            draft.aliases = {QStringLiteral("别名%1").arg(c)};
            draft.story = QStringLiteral("角色%1的来历：出身港城，卷入旧案。").arg(c);
            draft.powerStageName = QStringLiteral("境界%1").arg(c % 9);
            // Spreads 20 mention counts, 1 to 20, over the book. At 1,000 chapters character 2
            // starts at index 74 and steps by 53 to 127, 180 and so on, wrapping at the end. 53
            // shares no factor with 100, 1,000 or 5,000, so the 20 chapters are distinct and no
            // insert replaces another. The counts are set here, not taken from the bodies.
            for (int k = 0; k < 20; ++k) draft.chapterMentionCounts.insert(chapterIds[(c * 37 + k * 53) % chapters], k + 1);
            drafts << draft;
        }
        blockingWait(repository->batchSaveCharacters(drafts, work.id));
    }

    void _addWorld() {
        // The returned id is not needed, since the world entries below are blocks without nodes.
        addGraph(QStringLiteral("world"), QStringLiteral("{\"factionEnabled\":true,\"growthEnabled\":true}"));
        const char *categories[] = {"rule", "region", "item", "technique", "growth", "faction"};
        QList<SqlStatement> batch;
        for (int w = 0; w < 500; ++w) {
            QString payload;
            // Every tenth entry, 50 in all, is a writing rule with no category or scope. The
            // others cycle through the six categories, and multiples of 7 are global: entry 7 is a
            // global "region", entry 8 a local "item".
            if (w % 10 == 0) {
                payload = QStringLiteral("{\"ruleType\":\"writing\"}");
            } else {
                payload = QStringLiteral("{\"category\":\"%1\",\"scope\":\"%2\",\"characterIds\":[\"%3\"]}")
                              .arg(QLatin1String(categories[w % 6]), w % 7 == 0 ? QStringLiteral("global") : QStringLiteral("local"),
                                   QStringLiteral("none"));
            }
            // Every fifth entry is marked as coming from the AI, which includes all the writing
            // rules.
            addBlock(batch, assemblyBenchId("world", w), QStringLiteral("world_rule"), QStringLiteral("设定%1").arg(w),
                     QStringLiteral("设定%1的说明：港城的一条规矩。").arg(w), payload,
                     w % 5 == 0 ? QStringLiteral("ai") : QStringLiteral("manual"));
        }
        for (int f = 0; f < 20; ++f) {
            addBlock(batch, assemblyBenchId("faction", f), QStringLiteral("faction_faction"), QStringLiteral("势力%1").arg(f),
                     QStringLiteral("港城的第%1股势力。").arg(f), QStringLiteral("{}"));
        }
        blockingWait(database->batch(batch));
    }

    // Writes lanes and events as nodes of one graph. An event belongs to its lane through
    // characterGraphNodeId in its payload, not through an edge row.
    void _addBonds(int chapters) {
        const QString bond = addGraph(QStringLiteral("bond"), QStringLiteral("{}"));
        QList<SqlStatement> batch;
        for (int l = 0; l < 100; ++l) {
            const QString lane = assemblyBenchId("lane", l);
            addNode(batch, lane, bond, QStringLiteral("bond_character"), QStringLiteral("关系%1").arg(l),
                    QStringLiteral("{\"relationshipType\":\"搭档\",\"currentState\":\"试探\",\"relationshipSummary\":"
                                   "\"两人因旧案结识。\",\"stateSourceChapterId\":\"%1\"}")
                        .arg(chapterIds[(l * 13) % chapters]),
                    l);
            for (int e = 0; e < 20; ++e) {
                // Event 5 of lane 3 gets id "event-65" and sort order 165; starting at 100 places
                // events after the lanes, which use 0 to 99. Its source chapter is index 3 * 31 +
                // 5 * 47 = 328 at 1,000 chapters and 28 at 100. There are 2,000 events at every
                // size, so a shorter book has more of them per chapter.
                addNode(batch, assemblyBenchId("event", l * 20 + e), bond, QStringLiteral("bond_event"),
                        QStringLiteral("事件%1").arg(e),
                        QStringLiteral("{\"characterGraphNodeId\":\"%1\",\"sourceChapterId\":\"%2\",\"relationshipChange\":"
                                       "\"更近一步\",\"description\":\"一次并肩的夜航。\"}")
                            .arg(lane, chapterIds[(l * 31 + e * 47) % chapters]),
                        100 + l * 20 + e);
            }
        }
        blockingWait(database->batch(batch));
    }

    void _addForeshadowing() {
        QList<SqlStatement> batch;
        for (int f = 0; f < 100; ++f) {
            // Every fourth one is already paid off, leaving 75 of the 100 planted.
            addBlock(batch, assemblyBenchId("foreshadow", f), QStringLiteral("foreshadowing"), QStringLiteral("伏笔%1").arg(f),
                     QStringLiteral("第%1条线索。").arg(f),
                     QStringLiteral("{\"status\":\"%1\",\"payoffHint\":\"终局\"}")
                         .arg(f % 4 == 0 ? QStringLiteral("paid_off") : QStringLiteral("planted")));
        }
        blockingWait(database->batch(batch));
    }

    void _addSuggestions() {
        QList<SqlStatement> batch;
        qint64 n = 0;
        // Lists the chapters again because their content hashes are needed, not only their ids.
        // The preface is included, so 1,000 body chapters give 3,003 suggestions.
        for (const StoryChapter &chapter : blockingWait(repository->listChapters(work.id))) {
            for (int s = 0; s < 3; ++s) {
                // Each suggestion stores the hash its chapter has now, so this step has to follow
                // the saving of the preface text. The payload names "beat-1-node", the node
                // _addOutline made for its second beat.
                batch << SqlStatement{
                    QStringLiteral("INSERT INTO story_suggestions (id, work_id, chapter_id, kind, target_type, status, "
                                   "prompt_json, payload_json, context_hash, created_at, updated_at) "
                                   "VALUES (?, ?, ?, 'outline', 'chapter', 'proposed', '{}', ?, ?, ?, ?)"),
                    {SqlValue(assemblyBenchId("suggestion", n++)), SqlValue(work.id), SqlValue(chapter.id),
                     SqlValue(QStringLiteral("{\"prompt\":\"保持悬念%1\",\"nodeId\":\"beat-1-node\",\"nodeLabel\":\"节奏\"}").arg(s)),
                     SqlValue(chapter.contentHash.value_or(QString())), SqlValue(_stamp), SqlValue(_stamp)},
                    {}};
                ++_stamp;
            }
        }
        blockingWait(database->batch(batch));
    }

    // Serves both as the row time and as the number in graph ids, so it must only grow.
    qint64 _stamp = 1;
};

// The generated work of the size the benchmarks ask for, kept while they ask for that size.
std::unique_ptr<AssemblyBenchWork> &assemblyBenchSlot() {
    static std::unique_ptr<AssemblyBenchWork> work;
    // The initialiser of a function-local static runs once, so the callback is registered once
    // however often the slot is asked for. It frees the work before the application ends;
    // otherwise the database would be closed during static destruction.
    static const bool letGoAtTheEnd = (bench::beforeApplicationEnds().push_back([] { work.reset(); }), true);
    (void)letGoAtTheEnd;
    return work;
}

// The returned reference holds until a different size is requested or the slot is reset. In
// registration order the sizes are 1,000, then 100, 5,000 and 1,000 again, so a full run builds
// four works.
AssemblyBenchWork &assemblyBenchWork(int chapters) {
    std::unique_ptr<AssemblyBenchWork> &slot = assemblyBenchSlot();
    if (!slot || slot->chapterIds.size() != chapters) {
        // The old database closes while the event loop can still run.
        slot.reset();
        slot = std::make_unique<AssemblyBenchWork>(chapters);
    }
    return *slot;
}

// The benchmark's third argument indexes this array, so reordering it changes what the registered
// arguments mean.
const char *const assemblyBenchActions[] = {"continueWriting", "analyzeChapter", "writeChapter"};

// Arguments: chapter count, 1-based body chapter, action index.
void BM_AssembleWithReport(benchmark::State &state) {
    AssemblyBenchWork &setup = assemblyBenchWork(int(state.range(0)));
    const QString chapterId = setup.chapterIds[int(state.range(1)) - 1];
    const QString action = QString::fromLatin1(assemblyBenchActions[state.range(2)]);
    const ContinuePromptConfig config = AiAssistRecipeMap::builtIns().find(action)->toPromptConfig();
    const bool analysis = action == QLatin1String("analyzeChapter");
    ContextAssembler assembler(setup.repository);
    std::vector<double> millis;
    quint64 statements = 0;
    qint64 blocks = 0;
    for (auto _ : state) {
        // Read before the clock starts, so the timing covers the assembling alone.
        const quint64 before = setup.database->executedStatementCount();
        const auto start = std::chrono::steady_clock::now();
        const AssembledContext context =
            blockingWait(assembler.assembleWithReport(setup.work.id, chapterId, config, analysis));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Overwritten on each pass: the reported count is that of the last call, not a sum or a
        // mean.
        statements = setup.database->executedStatementCount() - before;
        blocks = context.blocks.size();
    }
    std::sort(millis.begin(), millis.end());
    state.SetLabel(action.toStdString());
    state.counters["median_ms"] = millis[millis.size() / 2];
    // With 20 samples the index is 19, the slowest call, so one slow first call shows here but not
    // in the median at index 10.
    state.counters["p95_ms"] = millis[millis.size() * 95 / 100];
    state.counters["statements_per_call"] = double(statements);
    state.counters["blocks"] = double(blocks);
    // Runs after the loop, so it adds to neither the times nor the statement count. The work is
    // shared, so any rows that earlier actions left for this chapter are counted too.
    state.counters["projection_rows"] = double(blockingWait(setup.database->select(
        QStringLiteral("SELECT COUNT(*) FROM story_projections WHERE chapter_id = ?"), {SqlValue(chapterId)})).at(0, 0).integer());
}
// Nine runs on 1,000 chapters, then the middle chapter of a small and a large book with the first
// action. Real time is used because the SQL runs on the database worker, whose CPU time the
// calling thread does not show.
BENCHMARK(BM_AssembleWithReport)
    ->ArgsProduct({{1000}, {1, 500, 1000}, {0, 1, 2}})
    ->Args({100, 50, 0})
    ->Args({5000, 2500, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// The AI panel session's loading of its context, without network (no gateway address), as
// the panel opens on chapter 1, 500 or 1,000 (goal: median at most 150 ms for chapter 1,000).
void BM_AiPanelSessionInitialize(benchmark::State &state) {
    AssemblyBenchWork &setup = assemblyBenchWork(1000);
    const QString chapterId = setup.chapterIds[int(state.range(0)) - 1];
    const AiFunctionType function = state.range(1) == 0 ? AiFunctionType::continueWriting : AiFunctionType::analyzeChapter;
    std::vector<double> millis;
    quint64 statements = 0;
    for (auto _ : state) {
        // A new session for each pass, so none starts with context that an earlier one loaded.
        // Creating it lies outside median_ms but inside the time Google Benchmark reports itself.
        AiPanelSessionParams params;
        params.functionType = function;
        params.workId = setup.work.id;
        params.chapterId = chapterId;
        params.repository = setup.repository;
        // The lambda captures nothing, so its coroutine does not depend on the lambda object
        // staying alive.
        params.access = AiAccess([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        AiPanelSessionController session(params);
        const quint64 before = setup.database->executedStatementCount();
        const auto start = std::chrono::steady_clock::now();
        blockingWait(session.initialize());
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        statements = setup.database->executedStatementCount() - before;
        // A session that loads nothing would finish quickly and look like a good result, so it is
        // reported as an error.
        if (session.snapshot().blocks.isEmpty()) state.SkipWithError("the session loaded no context");
    }
    std::sort(millis.begin(), millis.end());
    state.SetLabel(memberName(function).toStdString());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["statements_per_call"] = double(statements);
}
BENCHMARK(BM_AiPanelSessionInitialize)
    ->ArgsProduct({{1, 500, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);

void BM_MentionMarkersParse100KUnits(benchmark::State &state) {
    // Parsing needs no database, so the large work is released first.
    assemblyBenchSlot().reset();
    QString text;
    // 34 bodies of 3,000 units make 102,000, which is then cut to 100,000.
    for (int i = 0; text.size() < 100'000; ++i) text += assemblyBenchBody(i);
    text.truncate(100'000);
    for (auto _ : state) benchmark::DoNotOptimize(MentionMarkers::parse(text));
    // A QString unit takes two bytes, so each pass counts 200,000 bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_MentionMarkersParse100KUnits)->Unit(benchmark::kMillisecond);

} // namespace
