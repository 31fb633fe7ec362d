/*
 * Checks how works leave the library: permanent deletion, pruning of old trash, the detached
 * pruning at start-up, and the moves between draft, archive and trash. A helper fills a work with
 * dependant rows and real files, so a deletion can be checked in the tables and on disk. The
 * failure tests block deletes on story_works with a trigger, check that nothing was lost, then
 * remove the trigger and run the same operation again. Pruning measures age by updated_at, which
 * is why those tests set it by hand.
 */
#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include "story_workspace_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Every table whose rows name their work.
const QStringList trashTestWorkTables{
    QStringLiteral("story_chapters"),       QStringLiteral("story_chapter_cards"),
    QStringLiteral("story_blocks"),         QStringLiteral("story_graphs"),
    QStringLiteral("story_projections"),    QStringLiteral("story_suggestions"),
    QStringLiteral("story_content_snapshots"), QStringLiteral("story_work_covers"),
    QStringLiteral("story_published_works"), QStringLiteral("story_published_revisions"),
    QStringLiteral("ai_analysis_runs")};

// Full paths of one work's files, gathered while its rows still exist; after the deletion, the ids
// and the cover row needed to build them are gone.
struct TrashTestFiles {
    QString body;
    QString snapshot;
    QString coverThumbnail;
};

// A work with a row in every dependant table, a body, a history snapshot and a cover.
TrashTestFiles trashTestPopulate(WorkspaceFixture &f, const QString &workId) {
    // The chapter comes first because the document, snapshot, card, suggestion and projection
    // below all refer to it.
    const PlumetChapter chapter = f.addChapter(workId);
    blockingWait(f.ws().saveChapterMarkdownDocument(chapter.id, QStringLiteral("# 正文\n\n内容"), {}, 2));
    blockingWait(f.ws().saveChapterSnapshot(chapter.id, QStringLiteral("旧稿")));
    WorkCoverSave cover;
    cover.workId = workId;
    // Ids are built from the work id here and below, so two works can be filled in one database
    // without clashing.
    cover.coverId = QStringLiteral("cover-") + workId;
    cover.designJson = QStringLiteral("{}");
    cover.imagePng = QByteArrayLiteral("png");
    cover.thumbnailPng = QByteArrayLiteral("thumb");
    const StoryWorkCover coverRow = blockingWait(f.ws().saveWorkCover(cover));

    f.addCard(chapter.id, workId);
    f.addSuggestion(workId, chapter.id, QStringLiteral("chapter"), chapter.id);
    f.addProjection(workId, chapter.id);
    const QString block = QStringLiteral("block-") + workId;
    // Parent rows are inserted before the rows that point to them, here and in the groups that
    // follow. Columns not named get putRow's filler.
    putRow(f.db(), QStringLiteral("story_blocks"), {{"id", SqlValue(block)}, {"work_id", SqlValue(workId)}});
    const QString graph = QStringLiteral("graph-") + workId;
    putRow(f.db(), QStringLiteral("story_graphs"), {{"id", SqlValue(graph)}, {"work_id", SqlValue(workId)}});
    // Two nodes, because the edge below needs one to start from and another to end at. Nodes and
    // edges name only their graph, so a deletion has to reach them through it.
    for (const QString &node : {QStringLiteral("n1-"), QStringLiteral("n2-")}) {
        putRow(f.db(), QStringLiteral("story_graph_nodes"),
               {{"id", SqlValue(node + workId)}, {"graph_id", SqlValue(graph)}, {"block_id", SqlValue(block)}});
    }
    putRow(f.db(), QStringLiteral("story_graph_edges"),
           {{"id", SqlValue(QStringLiteral("e-") + workId)},
            {"graph_id", SqlValue(graph)},
            {"from_node_id", SqlValue(QStringLiteral("n1-") + workId)},
            {"to_node_id", SqlValue(QStringLiteral("n2-") + workId)}});
    // A chain of three levels: the published work, its revision, then the units and assets, which
    // name only the revision.
    const QString published = QStringLiteral("pub-") + workId;
    const QString revision = QStringLiteral("rev-") + workId;
    putRow(f.db(), QStringLiteral("story_published_works"), {{"id", SqlValue(published)}, {"work_id", SqlValue(workId)}});
    putRow(f.db(), QStringLiteral("story_published_revisions"),
           {{"id", SqlValue(revision)}, {"published_work_id", SqlValue(published)}, {"work_id", SqlValue(workId)}});
    putRow(f.db(), QStringLiteral("story_published_units"),
           {{"id", SqlValue(QStringLiteral("unit-") + workId)}, {"revision_id", SqlValue(revision)}});
    putRow(f.db(), QStringLiteral("story_published_assets"),
           {{"id", SqlValue(QStringLiteral("asset-") + workId)}, {"revision_id", SqlValue(revision)}});
    // The run names the work, but its item names only the run.
    const QString run = QStringLiteral("run-") + workId;
    putRow(f.db(), QStringLiteral("ai_analysis_runs"), {{"id", SqlValue(run)}, {"work_id", SqlValue(workId)}});
    putRow(f.db(), QStringLiteral("ai_analysis_run_items"),
           {{"id", SqlValue(QStringLiteral("item-") + workId)}, {"run_id", SqlValue(run)}});

    // The snapshot saved above guarantees an entry at index 0. Its generated id is needed for the
    // file's path.
    const QList<ChapterSnapshotVersion> snapshots = blockingWait(f.ws().listChapterSnapshots(chapter.id));
    return TrashTestFiles{f.bodyPath(workId, chapter.id),
                          f.bodyPath(workId, StoryWorkspaceRepository::snapshotDocumentId(chapter.id, snapshots.at(0).id)),
                          f.workspaceRoot() + QLatin1Char('/') + *coverRow.thumbnailPath};
}

// Adds up the rows that carry the work's id over all listed tables. Zero proves that each table is
// clear of the work; an unchanged total shows that nothing was lost, as long as no other rows were
// added. The story_works row is not included, and tables that hang from a graph, revision or run
// have to be counted separately.
qint64 trashTestRowsOf(WorkspaceFixture &f, const QString &workId) {
    qint64 total = 0;
    for (const QString &table : trashTestWorkTables) {
        // A table name cannot be a bound parameter, so it is put into the text; the work id is
        // bound.
        total += f.count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"work_id\" = ?").arg(table),
                         {SqlValue(workId)});
    }
    return total;
}

TEST(StoryWorkspaceTrashTest, PermanentDeletionTakesEveryDependantRowAndThenTheFiles) {
    WorkspaceFixture f;
    const PlumetWork doomed = f.createWork(QStringLiteral("Doomed"));
    // The second work shows that the deletion is limited to one id: its rows and files have to
    // come through untouched.
    const PlumetWork kept = f.createWork(QStringLiteral("Kept"));
    const TrashTestFiles doomedFiles = trashTestPopulate(f, doomed.id);
    const TrashTestFiles keptFiles = trashTestPopulate(f, kept.id);
    // Taken as a baseline instead of a fixed number, because creating a work already adds rows of
    // its own, such as the block with the default writing norms.
    const qint64 keptRows = trashTestRowsOf(f, kept.id);
    // These tables have no part in trashTestRowsOf. Each work brings 2 nodes, 1 edge, 1 unit, 1
    // asset and 1 run item, which is 6, so two works make 12.
    const qint64 allRows = f.rows(QStringLiteral("story_graph_nodes")) + f.rows(QStringLiteral("story_graph_edges")) +
                           f.rows(QStringLiteral("story_published_units")) +
                           f.rows(QStringLiteral("story_published_assets")) +
                           f.rows(QStringLiteral("ai_analysis_run_items"));
    ASSERT_EQ(allRows, 12);
    // The files must be seen to exist first; otherwise a wrongly built path would make the checks
    // for their absence pass.
    for (const QString &path : {doomedFiles.body, doomedFiles.snapshot, doomedFiles.coverThumbnail}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }

    blockingWait(f.ws().permanentlyDeleteWork(doomed.id));

    EXPECT_FALSE(f.workExists(doomed.id));
    EXPECT_EQ(trashTestRowsOf(f, doomed.id), 0);
    EXPECT_EQ(trashTestRowsOf(f, kept.id), keptRows);
    // From here on exactly one work's share of the 12 rows is left: 2 nodes and one row in each of
    // the other four tables.
    EXPECT_EQ(f.rows(QStringLiteral("story_graph_nodes")), 2);
    EXPECT_EQ(f.rows(QStringLiteral("story_graph_edges")), 1);
    EXPECT_EQ(f.rows(QStringLiteral("story_published_units")), 1);
    EXPECT_EQ(f.rows(QStringLiteral("story_published_assets")), 1);
    EXPECT_EQ(f.rows(QStringLiteral("ai_analysis_run_items")), 1);
    EXPECT_EQ(findOrphans(f.db()), QStringList());
    // The work's whole folder has to go, not just the known files in it. The thumbnail is checked
    // by the path that its cover row recorded.
    EXPECT_FALSE(QFileInfo::exists(f.workspaceRoot() + QStringLiteral("/works/") + doomed.id));
    EXPECT_FALSE(QFileInfo::exists(doomedFiles.coverThumbnail));
    for (const QString &path : {keptFiles.body, keptFiles.snapshot, keptFiles.coverThumbnail}) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }

    // A second call finds nothing and does nothing.
    blockingWait(f.ws().permanentlyDeleteWork(doomed.id));
    EXPECT_EQ(trashTestRowsOf(f, kept.id), keptRows);
}

// A deletion whose transaction cannot commit leaves the rows, and the rows keep their files.
TEST(StoryWorkspaceTrashTest, AFailedCommitLeavesRowsAndFilesTogether) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("Work"));
    const TrashTestFiles files = trashTestPopulate(f, work.id);
    const qint64 rowsBefore = trashTestRowsOf(f, work.id);
    // The block is on the work's own row. Dependant rows that were deleted earlier in the same
    // transaction have to come back when it fails, which the unchanged total below confirms.
    f.failWrites(QStringLiteral("story_works"), QStringLiteral("DELETE"));

    EXPECT_THROW(blockingWait(f.ws().permanentlyDeleteWork(work.id)), AppException);
    EXPECT_TRUE(f.workExists(work.id));
    EXPECT_EQ(trashTestRowsOf(f, work.id), rowsBefore);
    for (const QString &path : {files.body, files.snapshot, files.coverThumbnail}) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    // Reading the document through the repository shows that row and file still fit together,
    // beyond the file merely being there.
    const PlumetChapter chapter = blockingWait(f.ws().listChapters(work.id)).at(0);
    EXPECT_EQ(blockingWait(f.ws().getChapterMarkdownDocument(chapter.id)), QStringLiteral("# 正文\n\n内容"));

    // With the trigger gone the same call succeeds, so the failed attempt left nothing behind that
    // stands in the way of another.
    f.allowWrites(QStringLiteral("story_works"), QStringLiteral("DELETE"));
    blockingWait(f.ws().permanentlyDeleteWork(work.id));
    EXPECT_FALSE(f.workExists(work.id));
    EXPECT_FALSE(QFileInfo::exists(files.body));
}

// Trash older than 90 days goes; the cut-off itself counts as old enough. Works in the trash
// with a time after now (a clock that was set ahead) and works outside the trash stay.
TEST(StoryWorkspaceTrashTest, PruningTakesTrashAtOrBeforeTheNinetyDayCutOff) {
    WorkspaceFixture f;
    // Ninety days are 7,776,000,000 ms, more than a 32-bit int can hold. The leading qint64 makes
    // the whole product 64-bit.
    const qint64 cutoff = f.nowMs() - qint64(90) * 24 * 3600 * 1000;
    struct Case {
        const char *status;
        qint64 updatedAt;
        bool pruned;
    };
    // One millisecond separates the first row from the third: at the cut-off a work goes, just
    // after it the work stays. The archived and draft rows are old enough, so only their status
    // keeps them.
    const Case cases[] = {
        {"trash", cutoff, true},
        {"trash", cutoff - 86'400'000, true},
        {"trash", cutoff + 1, false},
        {"trash", f.nowMs() + 60'000, false},
        {"archived", cutoff - 1, false},
        {"draft", cutoff - 1, false},
    };
    QStringList ids;
    for (const Case &c : cases) {
        const PlumetWork work = f.createWork(QStringLiteral("W%1").arg(ids.size()));
        // Set after the creation, which gives the work a status and time of its own.
        f.setWorkState(work.id, QLatin1String(c.status), c.updatedAt);
        ids << work.id;
    }

    // A single run over all six works, so those that stay must survive next to those that go. ids
    // and cases share their index.
    blockingWait(f.ws().pruneExpiredTrashWorks());

    for (qsizetype i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(f.workExists(ids.at(i)), !cases[i].pruned) << "case " << i;
    }
}

// A work restored after the pruning listed it, but before its turn came, stays.
TEST(StoryWorkspaceTrashTest, PruningSparesAWorkRestoredMeanwhile) {
    WorkspaceFixture f;
    // One hundred days back, ten days past the cut-off, so age alone would remove both works.
    const qint64 old = f.nowMs() - qint64(100) * 24 * 3600 * 1000;
    const PlumetWork first = f.createWork(QStringLiteral("First"));
    const PlumetWork restored = f.createWork(QStringLiteral("Restored"));
    // The chapter lets the end of the test show that the restored work kept its content as well as
    // its row.
    f.addChapter(restored.id);
    f.setWorkState(first.id, QStringLiteral("trash"), old);
    f.setWorkState(restored.id, QStringLiteral("trash"), old + 1);

    // Both start at once: the pruning's list is read before the restore is written, its
    // deletions after.
    QCoro::Task<> prune = f.ws().pruneExpiredTrashWorks();
    QCoro::Task<> restore = f.ws().restoreWork(restored.id);
    // The waits come only after both calls. A wait between them would let the pruning finish first
    // and delete the work before the restore could start.
    blockingWait(std::move(restore));
    blockingWait(std::move(prune));

    // The first work being gone proves that the pruning did run and was not simply called off by
    // the restore.
    EXPECT_FALSE(f.workExists(first.id));
    ASSERT_TRUE(f.workExists(restored.id));
    EXPECT_EQ(f.work(restored.id).status, QStringLiteral("draft"));
    EXPECT_EQ(blockingWait(f.ws().listChapters(restored.id)).size(), 1);
    EXPECT_EQ(findOrphans(f.db()), QStringList());
}

// The start-up pruning returns at once; a failure is logged, and the next start tries again.
TEST(StoryWorkspaceTrashTest, StartUpPruningRunsDetachedAndLogsItsFailure) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("Old"));
    // A time of 1 ms is far before the cut-off whatever the clock says.
    f.setWorkState(work.id, QStringLiteral("trash"), 1);
    f.failWrites(QStringLiteral("story_works"), QStringLiteral("DELETE"));
    {
        ConsoleCapture console;
        f.workspace->startTrashPruning();
        EXPECT_TRUE(f.workExists(work.id));
        // The caller gets no exception from a detached run, so the log is polled until the failure
        // appears in it.
        ASSERT_TRUE(waitUntil([&] {
            return console.lines().join(QLatin1Char('\n')).contains(
                QStringLiteral("[story_workspace_repository] unhandled failure"));
        }));
        // Waits for the first run to end, so it cannot delete the work itself once the trigger is
        // dropped below.
        blockingWait(f.ws().stopTrashPruning());
        EXPECT_TRUE(f.workExists(work.id));
    }
    f.allowWrites(QStringLiteral("story_works"), QStringLiteral("DELETE"));
    // Starting again after a stop must work: the second run finds the same old work and this time
    // removes it.
    f.workspace->startTrashPruning();
    EXPECT_TRUE(waitUntil([&] { return !f.workExists(work.id); }));
}

TEST(StoryWorkspaceTrashTest, StatusChangesAndClearingTheTrash) {
    WorkspaceFixture f;
    const PlumetWork a = f.createWork(QStringLiteral("A"));
    const PlumetWork b = f.createWork(QStringLiteral("B"));
    const PlumetWork c = f.createWork(QStringLiteral("C"));

    // Moves the clock away from the creation time, so the trashed time checked below can come only
    // from deleteWork.
    f.setNowMs(f.nowMs() + 5000);
    // deleteWork only moves a work to the trash; its row can still be read afterwards, unlike
    // after permanentlyDeleteWork.
    blockingWait(f.ws().deleteWork(a.id));
    PlumetWork trashed = *blockingWait(f.ws().getWork(a.id));
    EXPECT_EQ(trashed.trashedAt, f.nowMs());
    EXPECT_FALSE(trashed.isArchived);
    blockingWait(f.ws().archiveWork(b.id));
    const PlumetWork archived = *blockingWait(f.ws().getWork(b.id));
    EXPECT_TRUE(archived.isArchived);
    EXPECT_FALSE(archived.trashedAt.has_value());
    // One operation under two names: either one brings a work back from either place.
    blockingWait(f.ws().restoreWork(b.id));
    EXPECT_EQ(f.work(b.id).status, QStringLiteral("draft"));
    blockingWait(f.ws().unarchiveWork(a.id));
    EXPECT_EQ(f.work(a.id).status, QStringLiteral("draft"));
    // A missing work is no error.
    blockingWait(f.ws().archiveWork(QStringLiteral("missing")));

    blockingWait(f.ws().deleteWork(a.id));
    blockingWait(f.ws().deleteWork(c.id));
    // Clearing pays no attention to age: both works were trashed at the current clock time, far
    // from the ninety days pruning asks for. The restored draft b has to stay.
    blockingWait(f.ws().clearTrash());
    EXPECT_FALSE(f.workExists(a.id));
    EXPECT_FALSE(f.workExists(c.id));
    EXPECT_TRUE(f.workExists(b.id));
}

} // namespace
