/*
 * Checks what deleting a chapter takes from the database and the disk, and what it has to leave.
 * The fixture builds a work of three chapters, gives the middle one dependent rows and files, and
 * uses counts() to turn eight tables into a list that can be compared before and after
 * deleteChapter. The tests cover a full delete, a delete that fails part way, an unknown id, and
 * document paths that differ from the usual ones. Files are checked next to rows because they may
 * go only when the rows do.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A work of three chapters; the middle one carries a block that a graph node stands for
// (with edges and a suggestion aimed at it), a block of its own, a suggestion, a
// projection, a history snapshot with its file, and a card.
class StoryDeleteChapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = fx.newWork();
        for (const char *title : {"一", "二", "三"}) {
            StoryChapterDraft draft{QString::fromUtf8(title), PlumetChapterKind::chapter};
            chapters << blockingWait(fx.repository->addChapter(draft, work.id));
        }
        // Each body is the one-character title plus two characters, so a chapter adds three to the
        // work's word count.
        for (const StoryChapter &chapter : chapters) {
            blockingWait(fx.repository->saveChapterMarkdown(chapter.id, chapter.title + QStringLiteral("正文")));
        }
        // The list was filled before the bodies were saved, so these records serve for their ids,
        // not for current chapter state.
        middle = chapters[1];

        const StoryGraph bond =
            blockingWait(fx.repository->createManualGraph(work.id, QStringLiteral("bond"), QStringLiteral("关系")));
        StoryBlockDraft blockDraft{work.id,     middle.id,      QStringLiteral("character"), QStringLiteral("配角"),
                                   QString(),   Json::object(), QStringLiteral("manual"),    {},
                                   std::nullopt};
        const StoryBlock noded = blockingWait(fx.repository->createBlock(blockDraft));
        // The same draft gives a second block that no node stands for. A cascade that reached
        // blocks through nodes alone would leave it behind.
        blockingWait(fx.repository->createBlock(blockDraft));
        // This block belongs to the first chapter, so it and its node must outlive the middle one.
        blockDraft.chapterId = chapters[0].id;
        const StoryBlock elsewhere = blockingWait(fx.repository->createBlock(blockDraft));
        StoryGraphNodeDraft nodeDraft{bond.id,        noded.id, QStringLiteral("character"), QStringLiteral("配角"),
                                      Json::object(), 0};
        node = blockingWait(fx.repository->createGraphNode(nodeDraft));
        nodeDraft.blockId = elsewhere.id;
        keptNode = blockingWait(fx.repository->createGraphNode(nodeDraft));
        // Two edges join the same nodes in opposite directions, so the delete has to match the
        // removed node both as source and as target.
        StoryGraphEdgeDraft edgeDraft{bond.id, node.id, keptNode.id, QStringLiteral("knows"), QString(), {}};
        blockingWait(fx.repository->createGraphEdge(edgeDraft));
        edgeDraft.fromNodeId = keptNode.id;
        edgeDraft.toNodeId = node.id;
        blockingWait(fx.repository->createGraphEdge(edgeDraft));

        // This suggestion names no chapter and can be found through the node id alone.
        fx.addSuggestion(work.id, std::nullopt, QStringLiteral("graph_node"), node.id);
        fx.addSuggestion(work.id, middle.id, QStringLiteral("chapter"), middle.id);
        fx.addSuggestion(work.id, chapters[0].id, QStringLiteral("chapter"), chapters[0].id);
        fx.addProjection(work.id, middle.id);
        fx.addProjection(work.id, chapters[2].id);
        // The document name is built on the chapter id, which ties the snapshot to this chapter; a
        // snapshot path naming another document is left on disk.
        snapshotFile =
            fx.bodyPath(work.id, middle.id + QStringLiteral(".snapshot.4f1c2d3e-0000-4000-8000-000000000001"));
        test::writeFile(snapshotFile, "older text");
        fx.addSnapshot(work.id, middle.id, snapshotFile);
        fx.addCard(middle.id, work.id);
        fx.addCard(chapters[2].id, work.id);
    }

    // Whole tables are counted, not one work's share, so the expected numbers hold while the
    // fixture's work is the sole one. The order of the tables fixes the order of the strings a
    // test lists.
    QStringList counts() {
        QStringList result;
        for (const char *table :
             {"story_chapters", "story_blocks", "story_graph_nodes", "story_graph_edges", "story_suggestions",
              "story_projections", "story_content_snapshots", "story_chapter_cards"}) {
            result << QStringLiteral("%1=%2").arg(QLatin1String(table)).arg(fx.rows(QString::fromLatin1(table)));
        }
        return result;
    }

    test::StoryFixture fx;
    StoryWork work;
    QList<StoryChapter> chapters;
    StoryChapter middle;
    StoryGraphNode node;
    StoryGraphNode keptNode;
    QString snapshotFile;
};

TEST_F(StoryDeleteChapterTest, RemovesTheChapterWithEverythingThatHangsOnIt) {
    const StoryWork before = fx.work(work.id);
    const QString recoveryFile = fx.bodyPath(work.id, ChapterDocumentStore::recoveryDocumentId(middle.id));
    test::writeFile(recoveryFile, "unsaved edits");
    blockingWait(fx.repository->deleteChapter(middle.id));

    // Blocks fall from 3 to 1 because two belong to the middle chapter, and both edges go with its
    // node. Suggestions also fall from 3 to 1: the one aimed at the node and the one on the
    // chapter itself.
    EXPECT_EQ(counts(), (QStringList{"story_chapters=2", "story_blocks=1", "story_graph_nodes=1", "story_graph_edges=0",
                                     "story_suggestions=1", "story_projections=1", "story_content_snapshots=0",
                                     "story_chapter_cards=1"}));
    const QList<StoryChapter> rest = blockingWait(fx.repository->listChapters(work.id));
    ASSERT_EQ(rest.size(), 2);
    EXPECT_EQ(rest[0].sortOrder, 0);
    EXPECT_EQ(rest[1].sortOrder, 2); // the gap stays
    const StoryWork after = fx.work(work.id);
    EXPECT_EQ(after.chapterCount, 2);
    EXPECT_EQ(after.wordCount, before.wordCount - 3); // "二正文"
    // The count of one block does not tell which survived; this pins it to the first chapter's.
    EXPECT_TRUE(blockingWait(fx.repository->getBlock(*keptNode.blockId)));
    EXPECT_EQ(test::findOrphans(fx.db()), QStringList());

    // The files go once the rows are gone; the other chapters keep theirs.
    EXPECT_FALSE(QFileInfo::exists(fx.bodyPath(work.id, middle.id)));
    EXPECT_FALSE(QFileInfo::exists(snapshotFile));
    EXPECT_FALSE(QFileInfo::exists(recoveryFile));
    EXPECT_TRUE(QFileInfo::exists(fx.bodyPath(work.id, chapters[0].id)));
    EXPECT_TRUE(QFileInfo::exists(fx.bodyPath(work.id, chapters[2].id)));
}

TEST_F(StoryDeleteChapterTest, AFailingLaterStatementDeletesNothing) {
    const QStringList before = counts();
    const StoryWork workBefore = fx.work(work.id);
    // The chapter row goes seventh, after the nodes, suggestions, projections, blocks,
    // snapshots and card.
    fx.exec(QStringLiteral("CREATE TRIGGER fail_chapter_delete BEFORE DELETE ON story_chapters "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // In SQLite, ABORT undoes the failing statement but keeps the earlier ones of an open
    // transaction. Unchanged counts therefore mean that the deletes before it were rolled back as
    // well.
    EXPECT_ANY_THROW(blockingWait(fx.repository->deleteChapter(middle.id)));
    fx.exec(QStringLiteral("DROP TRIGGER fail_chapter_delete"));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(fx.work(work.id), workBefore);
    EXPECT_TRUE(QFileInfo::exists(fx.bodyPath(work.id, middle.id)));
    EXPECT_TRUE(QFileInfo::exists(snapshotFile));
    // No document deletion was even requested, so the files wait until the rows are gone.
    EXPECT_TRUE(fx.store->deletedDocuments.isEmpty());
    EXPECT_EQ(test::findOrphans(fx.db()), QStringList());
}

TEST_F(StoryDeleteChapterTest, AMissingChapterFailsBeforeAnyWrite) {
    const QStringList before = counts();
    try {
        blockingWait(fx.repository->deleteChapter(QStringLiteral("gone")));
        ADD_FAILURE() << "no failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No element"));
    }
    EXPECT_EQ(counts(), before);
}

// A body held in a restored document goes with the chapter; a snapshot path that does not
// name one of this chapter's snapshot documents is left alone.
TEST_F(StoryDeleteChapterTest, OnlyTheChaptersOwnDocumentsAreDeleted) {
    const QString restored = middle.id + QStringLiteral(".restore.0b6f6c1e-1111-4222-8333-444455556666");
    test::writeFile(fx.bodyPath(work.id, restored), "restored");
    // The stored path now differs from the default body path, and both files have to go.
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_path = ? WHERE id = ?"),
            {SqlValue(QStringLiteral("works/%1/chapters/%2.md").arg(work.id, restored)), SqlValue(middle.id)});
    // The first chapter's body is entered as a snapshot of the middle one; trusting the path would
    // destroy a living chapter's text.
    const QString foreign = fx.bodyPath(work.id, chapters[0].id);
    fx.addSnapshot(work.id, middle.id, foreign);
    blockingWait(fx.repository->deleteChapter(middle.id));
    EXPECT_FALSE(QFileInfo::exists(fx.bodyPath(work.id, restored)));
    EXPECT_FALSE(QFileInfo::exists(fx.bodyPath(work.id, middle.id)));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    // Following the foreign path as well would make this five.
    EXPECT_EQ(fx.store->deletedDocuments.size(), 4); // body, recovery draft, restored body, own snapshot
}

} // namespace
