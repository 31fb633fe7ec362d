/*
 * Writes the rows of a backup payload over one work and checks the database table by table, both
 * when the call succeeds and when it fails. BackupRows holds the records and turns them into JSON;
 * the fixture stores an old state of the work beside a second work and hands the JSON to
 * _replaceWorkRows through replace, which reports the outcome as text. Id prefixes such as b-,
 * old- and other- tell backup rows, rows to be replaced and rows of the second work apart. A
 * success is compared with the records after the device columns are filled in, a failure with
 * dumps taken before the call.
 */
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_work_covers_table.h"
#include "data/database/story_works_table.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cloud_backup/data/portable_work_payload.h"

#include "portable_backup_test_support.h"
#include "story_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;
namespace payload = portable_work_payload;

namespace {

// The rows a backup of work `workId` would carry, as another device holds them.
struct BackupRows {
    // These records serve twice: toPayload makes the JSON from them, and the tests compare the
    // stored rows with them. A field changed here therefore changes both the input and the
    // expectation.
    StoryWork work;
    QList<StoryChapter> chapters;
    QList<StoryChapterCard> cards;
    QList<StoryBlock> blocks;
    QList<StoryGraph> graphs;
    QList<StoryGraphNode> nodes;
    QList<StoryGraphEdge> edges;

    // Every column gets a fixed value, mostly one that differs from its neighbours, so a swapped
    // or dropped column shows in the comparison. Columns that depend on the device, contentPath
    // and coverUri, stay unset here; the test fills them in on its expected copies.
    explicit BackupRows(const QString &workId) {
        work.id = workId;
        work.title = QStringLiteral("云端的书");
        work.author = QStringLiteral("Ann");
        work.status = QStringLiteral("draft");
        work.primaryGenre = QStringLiteral("long-novel");
        work.tagsJson = QStringLiteral("[\"a\"]");
        // The totals agree with the chapters below: two chapters of 60 words each give 120.
        work.wordCount = 120;
        work.chapterCount = 2;
        work.plannedWordCount = 9000;
        work.revision = 7;
        work.lastOpenedAt = 55;
        work.sourceType = QStringLiteral("user");
        work.createdAt = 10;
        work.updatedAt = 20;
        for (int i = 0; i < 2; ++i) {
            StoryChapter chapter;
            chapter.id = QStringLiteral("b-ch%1").arg(i);
            chapter.workId = workId;
            chapter.kind = QStringLiteral("chapter");
            chapter.title = QStringLiteral("第%1章").arg(i + 1);
            chapter.sortOrder = i;
            chapter.status = QStringLiteral("draft");
            // Chapter 0 has the raw text format of the document in staged(). Chapter 1 carries
            // another format name and has no staged document, so it must come through with its
            // format unchanged and no content path.
            chapter.contentFormat = i == 0 ? QStringLiteral("rawtext") : QStringLiteral("mystery");
            chapter.contentHash = QStringLiteral("0000000%1").arg(i);
            chapter.wordCount = 60;
            chapter.summarySource = QStringLiteral("manual");
            chapter.revision = 3;
            chapter.createdAt = 11;
            chapter.updatedAt = 12;
            chapters << chapter;
        }
        StoryChapterCard card;
        card.chapterId = QStringLiteral("b-ch0");
        card.workId = workId;
        card.functionKind = QStringLiteral("setup");
        card.signalsJson = QStringLiteral("{}");
        card.openThreadsJson = QStringLiteral("[]");
        card.updatedAt = 13;
        cards << card;
        for (int i = 0; i < 2; ++i) {
            StoryBlock block;
            block.id = QStringLiteral("b-block%1").arg(i);
            block.workId = workId;
            block.chapterId = QStringLiteral("b-ch0");
            block.kind = QStringLiteral("character");
            block.title = QStringLiteral("Li");
            block.payloadJson = QStringLiteral("{}");
            block.sourceType = QStringLiteral("ai");
            block.sourceRefJson = QStringLiteral("[]");
            // One block has a confidence and one has none, so the tests can tell a missing value
            // from a number. toPayload rewrites the first one as an integer.
            block.confidence = i == 0 ? std::optional<double>(1.0) : std::nullopt;
            block.revision = 1;
            block.createdAt = 14;
            block.updatedAt = 15;
            blocks << block;
        }
        StoryGraph graph;
        graph.id = QStringLiteral("b-graph");
        graph.workId = workId;
        graph.kind = QStringLiteral("bond");
        graph.title = QStringLiteral("Bonds");
        graph.status = QStringLiteral("draft");
        graph.revision = 2;
        graph.payloadJson = QStringLiteral("{}");
        graph.createdAt = 16;
        graph.updatedAt = 17;
        graphs << graph;
        for (int i = 0; i < 2; ++i) {
            StoryGraphNode node;
            node.id = QStringLiteral("b-node%1").arg(i);
            node.graphId = graph.id;
            // Both nodes point at the same block, so a block may be shared by several nodes of a
            // graph.
            node.blockId = QStringLiteral("b-block0");
            node.nodeType = QStringLiteral("character");
            node.label = QStringLiteral("N%1").arg(i);
            node.payloadJson = QStringLiteral("{}");
            node.sortOrder = i;
            node.createdAt = 18;
            node.updatedAt = 19;
            nodes << node;
        }
        StoryGraphEdge edge;
        edge.id = QStringLiteral("b-edge");
        edge.graphId = graph.id;
        // The ends must match the node ids made in the loop above, b-node0 and b-node1.
        edge.fromNodeId = QStringLiteral("b-node0");
        edge.toNodeId = QStringLiteral("b-node1");
        edge.edgeType = QStringLiteral("ally");
        edge.payloadJson = QStringLiteral("{}");
        edge.createdAt = 21;
        edge.updatedAt = 22;
        edges << edge;
    }

    // Builds the JSON through the same payload::build the application code offers, so the tests do
    // not spell out its layout. Without a cover the rows are built with an empty optional. The
    // list of blocks must not be empty when this is called, or the confidence written below lands
    // in an entry that stands for no block; a caller that wants no blocks has to reset the list
    // afterwards.
    Json toPayload(const std::optional<Json> &cover) const {
        payload::Rows rows;
        rows.work = work;
        rows.chapters = chapters;
        rows.chapterCards = cards;
        rows.blocks = blocks;
        rows.graphs = graphs;
        rows.graphNodes = nodes;
        rows.graphEdges = edges;
        rows.cover = cover;
        Json result = payload::build(rows);
        // Another device may write a real confidence as an integer.
        result["blocks"][0]["confidence"] = 1;
        return result;
    }
};

// Holds a database with two works, where workId is the one to be replaced and other must keep its
// own rows. Each test starts from a newly built fixture, so rows written by one test do not reach
// the next.
class PortableWorkRowsTest : public ::testing::Test {
public:
    PortableWorkRowsTest() : repository(f.repository) {
        workId = f.newWork(QStringLiteral("Old")).id;
        other = f.newWork(QStringLiteral("Other")).id;
        // The work starts with two chapters and the other work with one; the later chapter counts
        // rest on these numbers.
        const auto a = f.putChapter(workId, PlumetChapterKind::chapter, 0);
        const auto b = f.putChapter(workId, PlumetChapterKind::chapter, 1);
        f.putChapter(other, PlumetChapterKind::chapter, 0);
        f.addCard(a.id, workId);
        // The second work gets a block, a graph and nodes of its own, so a delete that forgets to
        // filter by work is noticed. Its block id is also used by a failure case, which tries to
        // insert it a second time.
        f.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, confidence, created_at, updated_at) "
                              "VALUES ('old-block', ?, 'character', 0.5, 1, 1), ('other-block', ?, 'character', 0.25, 1, 1)"),
               {SqlValue(workId), SqlValue(other)});
        f.exec(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, updated_at) VALUES "
                              "('old-graph', ?, 'bond', 'G', 1, 1), ('other-graph', ?, 'bond', 'H', 1, 1)"),
               {SqlValue(workId), SqlValue(other)});
        f.exec(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, node_type, label, created_at, updated_at) "
                              "VALUES ('old-node', 'old-graph', 'character', 'A', 1, 1), "
                              "('other-node', 'other-graph', 'character', 'B', 1, 1), "
                              "('other-node2', 'other-graph', 'character', 'C', 1, 1)"));
        // One edge inside the work, one from the other work's node to this work's node, one
        // that stays inside the other work.
        f.exec(QStringLiteral("INSERT INTO story_graph_edges (id, graph_id, from_node_id, to_node_id, edge_type, "
                              "created_at, updated_at) VALUES ('old-edge', 'old-graph', 'old-node', 'old-node', 'self', 1, 1), "
                              "('cross-edge', 'other-graph', 'other-node', 'old-node', 'ally', 1, 1), "
                              "('other-edge', 'other-graph', 'other-node', 'other-node2', 'ally', 1, 1)"));
        // This old cover has to make way for the restored one; a test later expects exactly one
        // cover row for the work.
        f.exec(QStringLiteral("INSERT INTO story_work_covers (work_id, cover_id, design_path, created_at, updated_at) "
                              "VALUES (?, 'old-cover', 'covers/x/old-cover.json', 1, 1)"),
               {SqlValue(workId)});
        // Each old chapter gets a snapshot row and a real file at the matching path. The paths are
        // kept in snapshotFiles, because after a successful restore the rows that led to them are
        // gone.
        for (const auto &chapter : {a, b}) {
            const QString snapshotId = f.addSnapshot(workId, chapter.id, QStringLiteral("snap"));
            snapshotFiles << f.bodyPath(workId, chapter.id + QStringLiteral(".snapshot.") + snapshotId);
            test::writeFile(snapshotFiles.last(), QByteArrayLiteral("old text"));
        }
        // These rows concern the work being replaced but sit in tables a restore leaves alone.
        // Without them the comparison of untouched tables could not show that such rows survive.
        f.addProjection(workId, a.id);
        f.addSuggestion(workId, a.id, QStringLiteral("chapter"), a.id);
        f.exec(QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES (?, '{}', 1)"),
               {SqlValue(QStringLiteral("reader.progress.") + workId)});
    }

    // Pairs a cover record with the places of its three files under a new cover id. For the
    // thumbnail the relative path is covers/<workId>/restore-u_thumb.png, and the absolute path is
    // the same with the workspace root in front. Only references are made here; no file is
    // written.
    RestoredCover restoredCover(const Json &record) const {
        const QString base = f.workspaceRoot() + QStringLiteral("/");
        const auto ref = [&](const QString &suffix) {
            const QString relative = QStringLiteral("covers/%1/restore-u%2").arg(workId, suffix);
            return CoverAssetRef{base + relative, relative};
        };
        return RestoredCover{record, QStringLiteral("restore-u"),
                              CoverStorageBundle{ref(QStringLiteral(".json")), ref(QStringLiteral(".png")),
                                                 ref(QStringLiteral("_thumb.png"))}};
    }

    // The record carries the id device-cover, which differs from restore-u on purpose of the
    // check: the stored row must take its id and paths from the bundle, but its metadata and
    // creation time from this record.
    Json coverRecord() const {
        StoryWorkCover cover;
        cover.coverId = QStringLiteral("device-cover");
        cover.storageType = QStringLiteral("local");
        cover.metadataJson = QStringLiteral("{\"k\":1}");
        cover.createdAt = 30;
        cover.updatedAt = 31;
        return payload::coverRecord(cover, std::nullopt);
    }

    // Maps a chapter id to its document already placed on the device. Only b-ch0 has an entry, so
    // the tests cover a chapter with a staged document and one without.
    QHash<QString, ChapterDocumentRef> staged() const {
        const QString relative = QStringLiteral("works/%1/chapters/b-ch0.restore.u1.txt").arg(workId);
        return {{QStringLiteral("b-ch0"), ChapterDocumentRef{QStringLiteral("b-ch0.restore.u1"),
                                                             ChapterContentFormat::rawText,
                                                             f.workspaceRoot() + QLatin1Char('/') + relative, relative}}};
    }

    // Runs the replacement to its end and returns the text of outcomeOf, so a test can compare
    // errors as plain strings. An empty target stands for workId; any other value is passed on as
    // the id of the work to write. With the defaults there is no still-current check and no
    // restored cover.
    std::string replace(const Json &rows, const std::function<void()> &stillCurrent = {},
                        std::optional<RestoredCover> cover = std::nullopt, QString target = {}) {
        return test::outcomeOf([&] {
            blockingWait(repository._replaceWorkRows(stillCurrent, staged(), std::move(cover), rows,
                                                     target.isEmpty() ? workId : target));
        });
    }

    // The two dumps split the database by what a restore may change. After a failure both must be
    // equal to their earlier text, after a success only the second.
    QString storyDump() { return test::dumpTables(f.db(), test::portableStoryTables()); }
    QString untouchedDump() { return test::dumpTables(f.db(), test::portableUntouchedTables()); }

    // The order of these members matters: the constructor builds repository from f.repository, and
    // members are initialised in the order they are declared, so f has to come first.
    test::StoryFixture f;
    PortableWorkBackupRepository repository;
    QString workId;
    QString other;
    QStringList snapshotFiles;
};

// Reads whole records back through the table mapping, so a comparison covers every mapped column.
// The table name and the condition are pasted into the SQL and must be fixed text from the tests;
// the condition needs exactly one question mark, to which the id is bound. Rows come in rowid
// order, so the result also depends on the order in which they were inserted.
template <typename Record>
QList<Record> rowsOf(AppDatabase &database, const QString &table, const QString &where, const QString &id) {
    const QString sql = QStringLiteral("SELECT * FROM \"%1\" WHERE %2 ORDER BY rowid").arg(table, where);
    const SqlRows rows = blockingWait(database.select(sql, {SqlValue(id)}));
    QList<Record> records;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        records << mapRecord<Record>(rows, row, table_mapping::columnPositions(rows, Record::tableSpec(), {}));
    }
    return records;
}

TEST_F(PortableWorkRowsTest, TheWorksRowsBecomeThePayloadsWithTheDeviceColumnsFilledAndNothingElseChanges) {
    BackupRows backup(workId);
    const Json rows = backup.toPayload(coverRecord());
    // Taken after the fixture is filled and before the replacement, so it holds the projection,
    // the suggestion and the reading progress of the work.
    const QString untouched = untouchedDump();
    const RestoredCover cover = restoredCover(coverRecord());
    int checks = 0;

    // The outcome is asserted, since the comparisons below mean nothing if the call failed.
    ASSERT_EQ(replace(rows, [&] { ++checks; }, cover), "ok");
    // The still-current callback has to run exactly once during a successful replacement.
    EXPECT_EQ(checks, 1);

    StoryWork expectedWork = backup.work;
    // The work row points at the thumbnail by its absolute path, while the cover row checked
    // further down stores relative paths.
    expectedWork.coverUri = cover.bundle.thumbnailPng.absolutePath;
    EXPECT_EQ(f.work(workId), expectedWork);

    QList<StoryChapter> expectedChapters = backup.chapters;
    // Only the chapter with a staged document gets a path, and it is the relative one. Chapter 1
    // keeps the default contentPath in the expected list.
    expectedChapters[0].contentPath = staged().value(QStringLiteral("b-ch0")).relativePath;
    EXPECT_EQ(rowsOf<StoryChapter>(f.db(), QStringLiteral("story_chapters"), QStringLiteral("work_id = ?"), workId),
              expectedChapters);
    // Together with the comparison above, this shows that the format name of chapter 1 was stored
    // as it came.
    EXPECT_EQ(expectedChapters[1].contentFormat, QStringLiteral("mystery"));
    EXPECT_EQ(rowsOf<StoryChapterCard>(f.db(), QStringLiteral("story_chapter_cards"), QStringLiteral("work_id = ?"), workId),
              backup.cards);
    EXPECT_EQ(rowsOf<StoryBlock>(f.db(), QStringLiteral("story_blocks"), QStringLiteral("work_id = ?"), workId),
              backup.blocks);
    // The payload held the integer 1. Reading it back as a double would hide how it is stored, so
    // SQLite itself is asked for the type.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE id = 'b-block0' AND typeof(confidence) = 'real'")), 1);
    // A missing confidence has to stay NULL and not turn into 0.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE id = 'b-block1' AND confidence IS NULL")), 1);
    EXPECT_EQ(rowsOf<StoryGraph>(f.db(), QStringLiteral("story_graphs"), QStringLiteral("work_id = ?"), workId),
              backup.graphs);
    // Nodes and edges have no work id of their own in these records, so they are looked up by
    // graph.
    EXPECT_EQ(rowsOf<StoryGraphNode>(f.db(), QStringLiteral("story_graph_nodes"), QStringLiteral("graph_id = ?"),
                                     QStringLiteral("b-graph")),
              backup.nodes);
    EXPECT_EQ(rowsOf<StoryGraphEdge>(f.db(), QStringLiteral("story_graph_edges"), QStringLiteral("graph_id = ?"),
                                     QStringLiteral("b-graph")),
              backup.edges);

    const auto covers =
        rowsOf<StoryWorkCover>(f.db(), QStringLiteral("story_work_covers"), QStringLiteral("work_id = ?"), workId);
    // Stops the test here if the number is wrong, because covers[0] needs an entry to read.
    ASSERT_EQ(covers.size(), 1);
    EXPECT_EQ(covers[0].coverId, QStringLiteral("restore-u"));
    EXPECT_EQ(covers[0].designPath, cover.bundle.designJson.relativePath);
    EXPECT_EQ(covers[0].imagePath, cover.bundle.imagePng.relativePath);
    EXPECT_EQ(covers[0].thumbnailPath, cover.bundle.thumbnailPng.relativePath);
    EXPECT_EQ(covers[0].metadataJson, QStringLiteral("{\"k\":1}"));
    EXPECT_EQ(covers[0].createdAt, 30);

    // The old rows are gone, the cross edge with them; the other work keeps its own.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_edges WHERE id IN ('old-edge', 'cross-edge')")), 0);
    // This edge has both ends in the other work. The cross edge also belonged to other-graph, but
    // one end was old-node, which the replacement removed.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_edges WHERE id = 'other-edge'")), 1);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes WHERE graph_id = 'other-graph'")), 2);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE id = 'other-block'")), 1);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE work_id = ?"), {SqlValue(other)}), 1);
    // Counts the whole table, which works because the fixture adds snapshots to this work only.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_content_snapshots")), 0);
    for (const QString &file : snapshotFiles) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(untouchedDump(), untouched);
}

TEST_F(PortableWorkRowsTest, AWorkNewOnTheDeviceIsInsertedUnderTheTargetId) {
    // No row has this id yet, so the call must insert the work where the other tests overwrite
    // one.
    const QString fresh = QStringLiteral("fresh-work");
    BackupRows backup(fresh);
    // The nodes still name b-block0, which is now in neither the payload nor the database. The
    // replacement is expected to accept them all the same.
    backup.blocks.clear();
    Json rows = backup.toPayload(std::nullopt);
    // toPayload sets a confidence on the first block even if there is none, which leaves a partial
    // entry in the list. Resetting the list makes it truly empty.
    rows["blocks"] = Json::array();
    ASSERT_EQ(replace(rows, {}, std::nullopt, fresh), "ok");
    // The whole work is compared without a change to coverUri, since no cover was restored.
    EXPECT_EQ(f.work(fresh), backup.work);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE work_id = ?"), {SqlValue(fresh)}), 2);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_work_covers WHERE work_id = ?"), {SqlValue(fresh)}), 0);
}

TEST_F(PortableWorkRowsTest, AnyFailureLeavesEveryStoryRowAndFileAsItWasAndAnnouncesNothing) {
    // Both dumps are taken once and serve every case, so the cases also prove that no earlier
    // failure left something behind.
    const QString before = storyDump();
    const QString untouched = untouchedDump();
    // Starts listening before the first case, so one announcement from any of them is enough to
    // fail the final count.
    QSignalSpy announcements(&f.db(), &AppDatabase::tablesUpdated);
    const Json good = BackupRows(workId).toPayload(std::nullopt);
    // Each case spoils one thing in a good payload or in the call. Some are caught by reading the
    // JSON; the block with the id other-block has a valid shape and fails only when SQLite refuses
    // the duplicate.
    const struct {
        const char *name;
        // Works on a copy of the good payload, so the changes of one case do not add up with those
        // of the next.
        std::function<void(Json &)> change;
        std::function<void()> stillCurrent;
        // Empty means the work of the fixture. The last case sets the target to a/b as well as the
        // id in the payload, so the two agree and the refusal comes from the separator, not from a
        // mismatch.
        QString target;
        // The kind of error is part of the check: a wordCount of 3.0 is a format error although
        // its value is whole, while a summary of 5 ends as a type error.
        const char *expected;
    } cases[] = {
        {"list missing", [](Json &p) { p.erase("graphNodes"); }, {}, {}, "format:portable_backup_payload_invalid"},
        {"list of non-objects", [](Json &p) { p["graphEdges"] = Json::array({1}); }, {}, {},
         "format:portable_backup_payload_invalid"},
        {"work not an object", [](Json &p) { p["work"] = Json::array(); }, {}, {}, "format:portable_backup_payload_invalid"},
        {"empty chapter title", [](Json &p) { p["chapters"][1]["title"] = ""; }, {}, {},
         "format:portable_backup_payload_invalid"},
        {"empty node label", [](Json &p) { p["graphNodes"][1]["label"] = ""; }, {}, {},
         "format:portable_backup_payload_invalid"},
        {"decimal word count", [](Json &p) { p["work"]["wordCount"] = 3.0; }, {}, {},
         "format:portable_backup_payload_invalid"},
        {"summary of another type", [](Json &p) { p["work"]["summary"] = 5; }, {}, {}, "type"},
        {"block id of another work", [](Json &p) { p["blocks"][1]["id"] = "other-block"; }, {}, {}, "other:sqlite_error"},
        {"still-current check throws inside", [](Json &) {}, [] { throw StateError(QStringLiteral("cancelled")); }, {},
         "state:cancelled"},
        {"another work's id", [](Json &p) { p["work"]["id"] = "someone-else"; }, {}, {},
         "state:portable_backup_work_mismatch"},
        {"chapter id with a separator", [](Json &p) { p["chapters"][0]["id"] = "a/b"; }, {}, {},
         "format:portable_backup_payload_invalid"},
        {"work id with a separator", [](Json &p) { p["work"]["id"] = "a/b"; }, {}, QStringLiteral("a/b"),
         "format:portable_backup_payload_invalid"},
    };
    for (const auto &c : cases) {
        Json rows = good;
        c.change(rows);
        const std::string result = replace(rows, c.stillCurrent, std::nullopt, c.target);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(storyDump(), before) << c.name;
        EXPECT_EQ(untouchedDump(), untouched) << c.name;
        // The snapshot files must survive too, as a file deleted before the failure could not be
        // brought back by undoing the database changes.
        for (const QString &file : snapshotFiles) EXPECT_TRUE(QFile::exists(file)) << c.name;
    }
    // An announcement may be waiting in the event loop, so pending events are run before the count
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(announcements.count(), 0);
}

} // namespace
