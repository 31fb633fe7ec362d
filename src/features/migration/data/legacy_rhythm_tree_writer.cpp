/*
 * Turns the volume structure of an imported work into a three-level tree of story blocks, graph
 * nodes and edges. planLegacyRhythmTree measures the chapters and derives stages;
 * writeLegacyRhythmTree takes that plan and, if the work has no such tree yet, collects insert
 * statements in LegacyRhythmRows and sends them as one batch. The order of the statements matters:
 * the graph row comes first, a block before its node, and both nodes before the edge that joins
 * them. Parents are therefore written before their children, whose payloads and edges need the
 * returned ids.
 */
#include "features/migration/data/legacy_rhythm_tree_writer.h"

#include "data/database/app_database.h"
#include "features/migration/data/legacy_import_sql.h"
#include "features/migration/domain/legacy_rhythm_plan.h"
#include "features/story/data/story_repository_apply_outline_support.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// Appends the rows of one tree in the order they are written.
class LegacyRhythmRows {
public:
    LegacyRhythmRows(const LegacyWorkImportPlan &work, QString graphId, qint64 now)
        : _work(work), _graphId(std::move(graphId)), _now(now) {}

    // Queues one story_blocks row and hands back its id, so the caller can use it as a parent id
    // and for the matching node. The chapter_id stays null because a block here covers a range of
    // chapters.
    QString writeBlock(const QString &id, const QString &kind, const QString &title, const QString &summary,
                       Json payload, qint64 order) {
        // The payload is taken by value, so adding the order leaves the caller's object alone; an
        // "order" already in it would be overwritten.
        payload["order"] = order;
        const Json sourceRef{json::toStd(QStringLiteral("legacy_work:") + _work.legacyWorkId),
                             json::toStd(QStringLiteral("graph:") + _graphId)};
        static const QStringList columns{"id",         "work_id", "chapter_id",      "kind",       "title",     "summary",
                                         "payload_json", "source_type", "source_ref_json", "created_at", "updated_at"};
        statements.append(legacyInsertStatement(
            "story_blocks", columns,
            {SqlValue(id), SqlValue(_work.targetWorkId), SqlValue(), SqlValue(kind), SqlValue(title), SqlValue(summary),
             SqlValue(json::dump(payload)), SqlValue(QStringLiteral("legacy_import")), SqlValue(json::dump(sourceRef)),
             SqlValue(_now), SqlValue(_now)}));
        return id;
    }

    // Queues the graph node that stands for a block already queued. The node id is derived from
    // the block id, so one block can have just one node here.
    QString writeNode(const QString &blockId, const QString &nodeType, const QString &label, const char *level,
                      qint64 sortOrder) {
        const QString id = QStringLiteral("migration-rhythm-node-") + blockId;
        const Json payload{{"source", "block"}, {"level", level}};
        static const QStringList columns{"id",           "graph_id",   "block_id",  "node_type", "label",
                                         "payload_json", "sort_order", "created_at", "updated_at"};
        statements.append(legacyInsertStatement("story_graph_nodes", columns,
                                                {SqlValue(id), SqlValue(_graphId), SqlValue(blockId), SqlValue(nodeType),
                                                 SqlValue(label), SqlValue(json::dump(payload)), SqlValue(sortOrder),
                                                 SqlValue(_now), SqlValue(_now)}));
        return id;
    }

    // Takes node ids, not block ids. The edge id is built from both ends, so joining the same pair
    // twice would give the same id twice.
    void writeEdge(const QString &from, const QString &to, const QString &edgeType) {
        static const QStringList columns{"id",        "graph_id",  "from_node_id", "to_node_id",
                                         "edge_type", "created_at", "updated_at"};
        statements.append(legacyInsertStatement(
            "story_graph_edges", columns,
            {SqlValue(QStringLiteral("migration-rhythm-edge-") + from + QLatin1Char('-') + to), SqlValue(_graphId),
             SqlValue(from), SqlValue(to), SqlValue(edgeType), SqlValue(_now), SqlValue(_now)}));
    }

    // Grows in call order and is moved out as a whole once the tree is complete.
    QList<SqlStatement> statements;

private:
    // Held by reference, so the work must outlive this object.
    const LegacyWorkImportPlan &_work;
    QString _graphId;
    qint64 _now;
};

// Payload shared by stages and beats. Both ends of the range are inclusive: chapters 11 to 20 give
// a chapterCount of 10. An empty parent leaves parentBlockId out, and the planned word count stays
// 0 because the total is kept on the book block.
Json rhythmRange(const char *level, const QString &graphId, const QString &parent, qint64 start, qint64 end) {
    Json payload{{"level", level}, {"graphId", json::toStd(graphId)}};
    if (!parent.isEmpty()) payload["parentBlockId"] = json::toStd(parent);
    payload["startChapter"] = start;
    payload["endChapter"] = end;
    payload["chapterCount"] = end - start + 1;
    payload["plannedWordCount"] = 0;
    return payload;
}

} // namespace

// A blank volume title counts as no title, and titles on prefaces or appendices do not count. The
// empty plan returned in that case makes writeLegacyRhythmTree stop before it touches the
// database.
LegacyRhythmTreePlan planLegacyRhythmTree(const LegacyWorkImportPlan &work) {
    // Stages come only from volume titles: without one there is no tree to measure chapters for.
    const bool anyVolume = std::any_of(work.chapters.begin(), work.chapters.end(), [](const LegacyChapterImportPlan &chapter) {
        return chapter.kind == LegacyImportTargetChapterKind::chapter &&
               !TextRules::isBlank(chapter.legacyVolumeTitle.value_or(QString()));
    });
    if (!anyVolume) return {};
    LegacyRhythmTreePlan plan;
    // The stages are computed from the measured chapters, so this must run first.
    plan.chapters = legacyRhythmChaptersFrom(work.chapters);
    plan.stages = buildLegacyRhythmPlan(plan.chapters);
    return plan;
}

// The plan and the clock are taken by value, so the coroutine keeps its own copies across
// suspension. The transaction and the work are references, and the caller must keep them alive
// until the task has finished.
QCoro::Task<> writeLegacyRhythmTree(DatabaseTransaction &transaction, const LegacyWorkImportPlan &work,
                                    LegacyRhythmTreePlan plan, std::function<qint64()> nowMs) {
    const std::vector<LegacyRhythmChapterInput> &chapters = plan.chapters;
    const std::vector<LegacyRhythmStagePlan> &stages = plan.stages;
    // Past this point front() and back() on the chapters are valid.
    if (chapters.empty() || stages.empty()) co_return;
    const QString existingSql =
        QStringLiteral("SELECT 1 FROM \"story_graphs\" WHERE \"work_id\" = ? AND \"kind\" = ? LIMIT 1");
    SqlArgs existingArgs{SqlValue(work.targetWorkId), SqlValue(outline_apply::treeKind)};
    const SqlRows existing = co_await transaction.select(existingSql, std::move(existingArgs));
    // The test is on work and kind, not on the graph id, so a tree of this kind from any source
    // blocks the import's own one.
    if (!existing.isEmpty()) co_return;

    const qint64 now = nowMs();
    const QString workId = work.targetWorkId;
    // Ids are built from the work id and positions instead of being random. For work w1, the third
    // beat of the first stage becomes migration-rhythm-beat-0-2-w1.
    const QString graphId = QStringLiteral("migration-rhythm-") + workId;
    LegacyRhythmRows rows(work, graphId, now);

    const Json graphPayload{{"schemaVersion", 1},
                            {"layoutVersion", 1},
                            {"source", "legacy_import"},
                            {"legacyWorkId", json::toStd(work.legacyWorkId)},
                            {"stageCount", qint64(stages.size())}};
    static const QStringList graphColumns{"id",     "work_id",      "kind",       "title",
                                          "status", "payload_json", "created_at", "updated_at"};
    rows.statements.append(legacyInsertStatement(
        "story_graphs", graphColumns,
        {SqlValue(graphId), SqlValue(workId), SqlValue(outline_apply::treeKind), SqlValue(QStringLiteral("节奏树")),
         SqlValue(QStringLiteral("active")), SqlValue(json::dump(graphPayload)), SqlValue(now), SqlValue(now)}));

    // The book carries the word total of the regular chapters: 1200 and 800 words give 2000. Its
    // chapterCount is the number of measured chapters, whereas stages and beats derive theirs from
    // the range.
    qint64 plannedWords = 0;
    for (const LegacyRhythmChapterInput &chapter : chapters) plannedWords += chapter.wordCount;
    Json bookPayload{{"level", "book"},
                     {"graphId", json::toStd(graphId)},
                     {"startChapter", chapters.front().storageNumber},
                     {"endChapter", chapters.back().storageNumber},
                     {"chapterCount", qint64(chapters.size())},
                     {"plannedWordCount", plannedWords}};
    const QString bookBlock = rows.writeBlock(QStringLiteral("migration-rhythm-book-") + workId, outline_apply::bookType,
                                              work.title, QString(), std::move(bookPayload), 0);
    const QString bookNode = rows.writeNode(bookBlock, outline_apply::bookType, work.title, "book", 0);

    // Counts prefaces and appendices together, which keeps their block ids distinct. It is
    // separate from the position in work.chapters.
    qint64 ancillaryIndex = 0;
    for (const LegacyChapterImportPlan &chapter : work.chapters) {
        if (chapter.kind == LegacyImportTargetChapterKind::chapter) continue;
        // Every kind that is neither a regular chapter nor a preface is handled as an appendix
        // from here on.
        const bool preface = chapter.kind == LegacyImportTargetChapterKind::preface;
        const qint64 i = ancillaryIndex++;
        QString title = TextRules::trim(chapter.title);
        if (title.isEmpty()) title = preface ? QStringLiteral("序") : QStringLiteral("附注");
        // An ancillary block covers a single chapter, so start and end are equal; a sortOrder of 0
        // becomes chapter number 1.
        Json payload{{"level", "ancillary"},
                     {"graphId", json::toStd(graphId)},
                     {"parentBlockId", json::toStd(bookBlock)},
                     {"ancillaryKind", preface ? "preface" : "appendix"},
                     {"startChapter", chapter.sortOrder + 1},
                     {"endChapter", chapter.sortOrder + 1},
                     {"chapterCount", 1},
                     {"plannedWordCount", 0}};
        // Stage blocks under the same book are ordered from 0, so -1 puts a preface ahead of them
        // and 1000 puts an appendix after them as long as there are no more than 1000 stages.
        const QString block = rows.writeBlock(QStringLiteral("migration-rhythm-ancillary-") + QString::number(i) +
                                                  QLatin1Char('-') + workId,
                                              outline_apply::ancillaryType, title, QString(), std::move(payload),
                                              preface ? -1 : 1000);
        // The index i also counts prefaces: with one preface followed by one appendix, the
        // appendix gets i = 1 and sorts at 901.
        const QString node = rows.writeNode(block, outline_apply::ancillaryType, title, "ancillary", preface ? 0 : 900 + i);
        rows.writeEdge(bookNode, node, outline_apply::ancillaryEdge);
    }

    for (size_t j = 0; j < stages.size(); ++j) {
        const LegacyRhythmStagePlan &stage = stages[j];
        // The block order starts at 0 while the node order below starts at 1, since the book node
        // already holds 0.
        const QString stageBlock = rows.writeBlock(
            QStringLiteral("migration-rhythm-stage-") + QString::number(j) + QLatin1Char('-') + workId,
            outline_apply::stageType, stage.title, stage.summary,
            rhythmRange("major", graphId, bookBlock, stage.startChapter, stage.endChapter), qint64(j));
        const QString stageNode = rows.writeNode(stageBlock, outline_apply::stageType, stage.title, "major", qint64(j) + 1);
        rows.writeEdge(bookNode, stageNode, outline_apply::bookEdge);
        for (size_t k = 0; k < stage.beats.size(); ++k) {
            const LegacyRhythmBeatPlan &beat = stage.beats[k];
            const QString beatBlock = rows.writeBlock(QStringLiteral("migration-rhythm-beat-") + QString::number(j) +
                                                          QLatin1Char('-') + QString::number(k) + QLatin1Char('-') + workId,
                                                      outline_apply::beatType, beat.title, QString(),
                                                      rhythmRange("minor", graphId, stageBlock, beat.startChapter,
                                                                  beat.endChapter),
                                                      qint64(k));
            // Beat nodes are numbered in hundreds by stage: the third beat of the second stage (j
            // = 1, k = 2) gets 202.
            const QString beatNode = rows.writeNode(beatBlock, outline_apply::beatType, beat.title, "minor",
                                                    (qint64(j) + 1) * 100 + qint64(k));
            rows.writeEdge(stageNode, beatNode, outline_apply::stageEdge);
        }
    }
    // Nothing has been written until here. Commit and rollback stay with the owner of the
    // transaction.
    co_await transaction.batch(std::move(rows.statements));
}

} // namespace inkvale
