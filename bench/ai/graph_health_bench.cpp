// The design-data check and the beat consolidation on a long book in a real database file:
// 3,000 chapters with fresh cards, a rhythm tree of 300 one-chapter scaffold beats in runs of
// ten (no arc closes, so consolidation proposes nothing: the read it repeats after every
// adopted analysis), 2,000 characters and 500 world entries.
//
// Target: each at most 500 ms; "statements" counts what the database ran per call.
#include "support/bench_story_store.h"

#include "features/ai/data/graph_health_diagnostic_service.h"
#include "features/ai/data/rhythm_consolidation_service.h"
#include "features/story/data/story_chapter_draft.h"

#include <QDir>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Builds a long book and measures two services that read its design data, reporting the last
// call's statement count beside one figure from the result. The LongBook constructor first imports
// the chapters through the repository, since the other rows need the work and chapter ids. Its
// helpers then queue SQL rows and hand back new ids at once, so later rows can refer to earlier
// ones before anything is written. A single batch sends the queue at the end, and each benchmark
// builds its own book outside the measured loop.
constexpr int chapterCount = 3000;
// The gaps between runs put the last beat on chapter 329 (299 + 29 + 1), so chapterCount must not
// fall below that or writeOutline reads past the chapter list.
constexpr int beatCount = 300;
constexpr int characterCount = 2000;
constexpr int worldEntryCount = 500;

// The statements list is a queue shared by all helpers. Its order is the order of execution, so a
// graph, block or node is queued before the rows that refer to it.
struct LongBook : bench::BenchStoryStore {
    StoryWork work;
    QList<StoryChapter> chapters;
    QList<SqlStatement> statements;

    LongBook() : BenchStoryStore(QDir::currentPath() + QStringLiteral("/graph-health-bench-XXXXXX")) {
        StoryWorkDraft draft;
        draft.title = QStringLiteral("长篇");
        draft.primaryGenre = QStringLiteral("long-novel");
        draft.sourceType = QStringLiteral("user");
        QList<StoryChapterImport> imports;
        for (int n = 1; n <= chapterCount; ++n) {
            imports.append({QStringLiteral("第%1章").arg(n), QStringLiteral("第%1章的正文，风从山那边吹来。").arg(n)});
        }
        work = blockingWait(repository->importWork(draft, imports));
        chapters = blockingWait(repository->listChapters(work.id));
        // A card is fresh because it stores the content hash its chapter has now, which is why the
        // chapters are listed after the import. OR REPLACE lets the row take the place of a card
        // that conflicts with it.
        for (const StoryChapter &chapter : std::as_const(chapters)) {
            add(QStringLiteral("INSERT OR REPLACE INTO story_chapter_cards (chapter_id, work_id, function_kind, "
                               "signals_json, open_threads_json, content_hash, updated_at) "
                               "VALUES (?, ?, 'escalation', '{\"goalAdvanced\":true}', '[]', ?, 1)"),
                {SqlValue(chapter.id), SqlValue(work.id), SqlValue(chapter.contentHash.value_or(QString()))});
        }
        // Needs work.id and the filled chapter list, and only adds to the queue.
        writeOutline();
        for (int i = 0; i < characterCount; ++i) {
            // Character 0 is the lead, 1 to 3 are secondary leads and the other 1,996 are
            // supporting.
            const char *tier = i == 0 ? "lead" : i < 4 ? "secondary_lead" : "supporting";
            // Characters whose number divides by 3, the lead among them, get an empty story: 667
            // of 2,000. Characters have no graph node, so the returned id is dropped.
            block(QStringLiteral("character"), QStringLiteral("角色%1").arg(i),
                  Json{{"roleTier", tier}, {"story", i % 3 ? "来历" : ""}}, QStringLiteral("有摘要"));
        }
        const QString world = graph(QStringLiteral("world"));
        for (int i = 0; i < worldEntryCount; ++i) {
            // Remainders 0, 1 and 2 give 100 entries each of growth, region and faction; 3 and 4
            // both give rule, 200 in all.
            const char *category = i % 5 == 0 ? "growth" : i % 5 == 1 ? "region" : i % 5 == 2 ? "faction" : "rule";
            // An entry is split in two: the block holds content and power value, the node that
            // points at it holds the category.
            const QString blockId = block(QStringLiteral("world_rule"), QStringLiteral("条目%1").arg(i),
                                          Json{{"content", "内容"}, {"powerValue", i}}, QStringLiteral("摘要"));
            node(world, blockId, QStringLiteral("world_rule"), QStringLiteral("条目%1").arg(i),
                 Json{{"category", category}}, i);
        }
        // Sends 6,907 statements together: 3,000 cards, 906 for the outline, 2,000 characters and
        // 1,001 for the world. Until this returns, the ids handed out by the helpers name rows
        // that do not exist yet.
        blockingWait(database->batch(statements));
        statements.clear();
    }

    // Queues without running. A call made after the constructor's batch would stay in the list
    // unless another batch is sent.
    void add(const QString &sql, SqlArgs args) { statements.append({sql, std::move(args), {}}); }

    QString graph(const QString &kind) {
        const QString id = StoryRepository::newId();
        add(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, updated_at) VALUES (?, ?, ?, 'G', 1, 1)"),
            {SqlValue(id), SqlValue(work.id), SqlValue(kind)});
        return id;
    }
    // Returns the id used both by the node that shows the block and, in the outline, by children
    // as parentBlockId.
    QString block(const QString &kind, const QString &title, const Json &payload, const QString &summary,
                  const QString &sourceType = QStringLiteral("ai")) {
        const QString id = StoryRepository::newId();
        add(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, title, summary, payload_json, source_type, "
                           "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)"),
            {SqlValue(id), SqlValue(work.id), SqlValue(kind), SqlValue(title), SqlValue(summary),
             SqlValue(json::dump(payload)), SqlValue(sourceType)});
        return id;
    }
    QString node(const QString &graphId, const QString &blockId, const QString &type, const QString &label,
                 const Json &payload, qint64 sortOrder) {
        const QString id = StoryRepository::newId();
        add(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, block_id, node_type, label, payload_json, "
                           "sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)"),
            {SqlValue(id), SqlValue(graphId), SqlValue(blockId), SqlValue(type), SqlValue(label),
             SqlValue(json::dump(payload)), SqlValue(sortOrder)});
        return id;
    }
    void edge(const QString &graphId, const QString &from, const QString &to, const QString &type) {
        add(QStringLiteral("INSERT INTO story_graph_edges (id, graph_id, from_node_id, to_node_id, edge_type, created_at, "
                           "updated_at) VALUES (?, ?, ?, ?, ?, 1, 1)"),
            {SqlValue(StoryRepository::newId()), SqlValue(graphId), SqlValue(from), SqlValue(to), SqlValue(type)});
    }

    // Links each level twice: blocks name their parent block in the payload, and nodes are joined
    // by edges. Both have to agree when a level is added or moved.
    void writeOutline() {
        const QString tree = graph(QStringLiteral("rhythm_tree"));
        // The book and the single stage span all 3,000 chapters, although the beats cover only 300
        // of the first 329.
        const Json range{{"startChapter", 1}, {"endChapter", chapterCount}};
        const QString bookBlock = block(QStringLiteral("rhythm_book"), QStringLiteral("长篇"),
                                        Json{{"level", "book"}, {"graphId", json::toStd(tree)}, {"order", 0},
                                             {"startChapter", 1}, {"endChapter", chapterCount}},
                                        QString(), QStringLiteral("template"));
        const QString bookNode = node(tree, bookBlock, QStringLiteral("rhythm_book"), QStringLiteral("长篇"), range, 0);
        const QString stageBlock = block(QStringLiteral("rhythm_major"), QStringLiteral("已写章节"),
                                         Json{{"level", "major"}, {"graphId", json::toStd(tree)}, {"parentBlockId", json::toStd(bookBlock)},
                                              {"order", 0}, {"startChapter", 1}, {"endChapter", chapterCount}},
                                         QString(), QStringLiteral("ai"));
        const QString stageNode = node(tree, stageBlock, QStringLiteral("rhythm_major"), QStringLiteral("已写章节"), range, 1);
        edge(tree, bookNode, stageNode, QStringLiteral("book_to_major"));
        for (int i = 0; i < beatCount; ++i) {
            // Runs of ten consecutive chapters, one chapter apart.
            const int number = i + i / 10 + 1;
            // Chapter numbers start at 1, list positions at 0.
            const StoryChapter &chapter = chapters.at(number - 1);
            const QString beatBlock = block(
                QStringLiteral("rhythm_minor"), chapter.title,
                Json{{"level", "minor"}, {"graphId", json::toStd(tree)}, {"parentBlockId", json::toStd(stageBlock)},
                     {"order", i}, {"startChapter", number}, {"endChapter", number}, {"sourceChapterId", json::toStd(chapter.id)}},
                QStringLiteral("本章概要"));
            // Sort orders from 1000 up place the beats after the book at 0 and the stage at 1.
            const QString beatNode = node(tree, beatBlock, QStringLiteral("rhythm_minor"), chapter.title,
                                          Json{{"source", "block"}, {"level", "minor"}}, 1000 + i);
            edge(tree, stageNode, beatNode, QStringLiteral("major_to_minor"));
        }
    }
};

// The book is built once per call of this function and dropped at its end, so the service's passes
// all work on the same rows.
void BM_GraphHealthRun(benchmark::State &state) {
    LongBook book;
    GraphHealthDiagnosticService service(book.repository);
    quint64 statements = 0;
    qint64 score = 0;
    for (auto _ : state) {
        const quint64 before = book.database->executedStatementCount();
        score = blockingWait(service.run(book.work.id)).score;
        statements = book.database->executedStatementCount() - before;
    }
    state.counters["statements"] = double(statements);
    // Reporting the score shows whether the check still reaches the same result when its speed
    // changes.
    state.counters["score"] = double(score);
}

// Reports how many notes came back with the proposal, so a run that did different work can be told
// apart from a faster one.
void BM_ProposeBeatMerges(benchmark::State &state) {
    LongBook book;
    RhythmConsolidationService service(book.repository);
    quint64 statements = 0;
    qsizetype notes = 0;
    for (auto _ : state) {
        const quint64 before = book.database->executedStatementCount();
        notes = blockingWait(service.proposeBeatMerges(book.work.id)).notes.size();
        statements = book.database->executedStatementCount() - before;
    }
    state.counters["statements"] = double(statements);
    state.counters["notes"] = double(notes);
}

} // namespace

// With a fixed iteration count Google Benchmark calls the function once. Letting it search for a
// count would build the 3,000-chapter book again for every trial.
BENCHMARK(BM_GraphHealthRun)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProposeBeatMerges)->Unit(benchmark::kMillisecond)->Iterations(5);
