// An outline made for a book that is already written: the tree covers the written chapters,
// every stage lies inside the book and every beat inside its stage after each edit, and no
// edit of the outline changes the number of a written chapter.
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/rhythm_tree_blocks.h"
#include "features/story/domain/story_graph_bundle.h"

#include <gtest/gtest.h>

#include <memory>

using namespace inkvale;

namespace {

using Range = RhythmChapterNumberRange;

// Holds one work, its outline graph and a record of the chapters as they stood before the outline
// was made. The test refills all of it for each case, and expectNested compares against it, so
// graphId, lastWritten and written must be set before the first call.
class RhythmTreeWrittenBookTest : public ::testing::Test {
protected:
    RhythmTreeBlocks tree() {
        return blockingWait(fx->repository->_rhythmBlocks(fx->db(), graphId));
    }
    // Goes from the graph node to its block, then looks the block up in a tree read afresh, so the
    // range is the one after the latest edit. A block without facts gives a default range, not an
    // error.
    Range rangeOf(const QString &nodeId) {
        const StoryGraphNode node = blockingWait(fx->db().storyGraphNodes().getByKeyOrThrow(fx->db(), SqlValue(nodeId)));
        const RhythmTreeBlocks blocks = tree();
        return blocks.facts.value(node.blockId.value_or(QString())).range;
    }
    // Gives each chapter as title@number, turning the zero-based sortOrder into a one-based
    // number: 4 reads as @5. Comparing two such lists catches a changed title, number, count or
    // listing order.
    QStringList chapterNumbers() {
        QStringList out;
        for (const StoryChapter &chapter : blockingWait(fx->repository->listChapters(workId))) {
            out << QStringLiteral("%1@%2").arg(chapter.title).arg(chapter.sortOrder + 1);
        }
        return out;
    }
    // Children of a parent follow each other without gap or overlap, each holds a chapter at
    // least, and together they cover the parent exactly.
    void expectNested(const char *step) {
        SCOPED_TRACE(step);
        const RhythmTreeBlocks blocks = tree();
        // An ASSERT in a void helper leaves only the helper; the test body goes on with its next
        // edit.
        ASSERT_TRUE(blocks.book);
        const Range book = blocks.factsOf(*blocks.book).range;
        EXPECT_EQ(book.startChapter, 1);
        EXPECT_GE(book.endChapter, lastWritten) << "the outline no longer covers what is written";
        // The first and last child pin the parent's ends, and each later start must be one past
        // the end before it. Under a parent 1-40, children 1-20 and 21-40 pass; 1-20 and 22-40
        // leave a gap and fail.
        const auto expectCover = [](const Range &parent, const QList<Range> &children, const QString &what) {
            // Having no children is a legal state: a new act has no beats yet.
            if (children.isEmpty()) return;
            EXPECT_EQ(children.first().startChapter, parent.startChapter) << what.toStdString();
            EXPECT_EQ(children.last().endChapter, parent.endChapter) << what.toStdString();
            for (qsizetype i = 0; i < children.size(); ++i) {
                EXPECT_FALSE(children[i].isEmpty()) << what.toStdString() << " #" << i;
                EXPECT_GE(children[i].startChapter, parent.startChapter) << what.toStdString() << " #" << i;
                EXPECT_LE(children[i].endChapter, parent.endChapter) << what.toStdString() << " #" << i;
                if (i > 0) {
                    EXPECT_EQ(children[i].startChapter, children[i - 1].endChapter + 1) << what.toStdString() << " #" << i;
                }
            }
        };
        QList<Range> stages;
        for (const StoryBlock &stage : blocks.majors) {
            stages << blocks.factsOf(stage).range;
            QList<Range> beats;
            for (const StoryBlock &beat : blocks.minors) {
                // All beats lie in one flat list, so those of a stage are found by the parent id
                // in their facts. Their order in that list is taken as their chapter order.
                if (blocks.factsOf(beat).parent == stage.id) beats << blocks.factsOf(beat).range;
            }
            expectCover(blocks.factsOf(stage).range, beats, QStringLiteral("beats of ") + stage.title);
        }
        expectCover(book, stages, QStringLiteral("stages"));
        EXPECT_EQ(chapterNumbers(), written) << "a written chapter was renumbered";
    }

    std::unique_ptr<test::StoryFixture> fx;
    QString workId;
    QString graphId;
    // The number of rows put in before the outline, a preface included, and so the lowest chapter
    // the book may end at.
    qint64 lastWritten = 0;
    QStringList written;
};

TEST_F(RhythmTreeWrittenBookTest, TheOutlineFitsTheBookAsItIsEdited) {
    const struct {
        const char *name;
        int chapters;
        bool preface;
        std::optional<qint64> plannedWords;
        std::optional<qint64> plannedChapters;
        // The last chapter expected of the new outline: the larger of plan and written count, so 8
        // over 6 but 300 over 250. A plan of 60000 words comes to 30 chapters, 2000 words each.
        qint64 book;
    } cases[] = {
        {"6 written, nothing planned", 6, false, {}, {}, 6},
        {"40 written, nothing planned", 40, false, {}, {}, 40},
        {"300 written, nothing planned", 300, false, {}, {}, 300},
        {"a preface and 40 chapters", 40, true, {}, {}, 41},
        {"6 written, 8 planned", 6, false, {}, 8, 8},
        {"300 written, 250 planned", 300, false, {}, 250, 300},
        {"6 written, 60000 words planned", 6, false, 60000, {}, 30},
        {"nothing written, nothing planned", 0, false, {}, {}, 250},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fx = std::make_unique<test::StoryFixture>();
        workId = fx->newWork().id;
        int place = 0;
        if (c.preface) fx->putChapter(workId, PlumetChapterKind::preface, place++);
        for (int i = 0; i < c.chapters; ++i) fx->putChapter(workId, PlumetChapterKind::chapter, place++);
        fx->exec(QStringLiteral("UPDATE story_works SET planned_word_count = ?, planned_chapter_count = ? WHERE id = ?"),
                 {c.plannedWords ? SqlValue(*c.plannedWords) : SqlValue(), c.plannedChapters ? SqlValue(*c.plannedChapters) : SqlValue(),
                  SqlValue(workId)});
        lastWritten = c.chapters + (c.preface ? 1 : 0);
        // Taken before the graph exists, so making the outline is held to the same rule as the
        // edits after it.
        written = chapterNumbers();
        // Built anew in each case, because it works on the repository of the fixture just
        // replaced.
        RhythmTreeMutationService service(fx->repository);

        graphId = blockingWait(fx->repository->createEmptyRhythmGraph(workId)).id;
        QString bookNode;
        for (const StoryGraphNode &node : blockingWait(fx->repository->getGraphBundle(graphId)).nodes) bookNode = node.id;
        EXPECT_EQ(rangeOf(bookNode), (Range{1, c.book}));
        // Making the outline also writes the book's length back to the work, even over a smaller
        // plan: 250 becomes 300.
        EXPECT_EQ(fx->work(workId).plannedChapterCount, c.book);

        const QString actA = blockingWait(service.createChildNode(bookNode)).id;
        expectNested("an act");
        QStringList beatsA;
        for (int i = 0; i < 3; ++i) {
            beatsA << blockingWait(service.createChildNode(actA)).id;
            expectNested("a beat in the first act");
        }
        const QString actB = blockingWait(service.createSiblingNode(actA)).id;
        expectNested("a second act");
        QStringList beatsB;
        // In a book of 6, two acts of three beats leave every beat exactly one chapter, the
        // tightest fit the nesting rule allows.
        for (int i = 0; i < 3; ++i) {
            beatsB << blockingWait(service.createChildNode(actB)).id;
            expectNested("a beat in the second act");
        }
        EXPECT_LE(rangeOf(beatsB.last()).endChapter, c.book);

        blockingWait(service.moveSiblingToIndex(beatsA.last(), 0));
        expectNested("the last beat moved first");
        // beatsA keeps the order of creation while the beats now stand as 2, 0, 1. With this act
        // last, beatsA[1] is the last beat of the book.
        blockingWait(service.moveSiblingToIndex(actB, 0));
        expectNested("the second act moved first");

        // The last beat of the book reaches its last chapter: past 250 when the book is longer.
        const Range last = rangeOf(beatsA[1]);
        // The start is never asked to move forward of where it is. For a book of 300 the range is
        // 251-300 unless the beat starts later; for a book of 6, c.book - 49 is -43 and the
        // present start wins.
        const Range wanted{std::max(last.startChapter, c.book - 49), c.book};
        blockingWait(fx->repository->rebalanceRhythmBeatChapterRange(
            *blockingWait(fx->db().storyGraphNodes().getByKeyOrThrow(fx->db(), SqlValue(beatsA[1]))).blockId,
            wanted.startChapter, wanted.endChapter));
        EXPECT_EQ(rangeOf(beatsA[1]), wanted);
        expectNested("the last beat widened to the book's end");

        // This beat opens the book, as its act now comes first, so the beats left must start at
        // chapter 1 again.
        blockingWait(service.deleteNode(beatsB.first()));
        expectNested("a beat deleted");
        // The act removed held the end of the book, so the other one and its last beat must now
        // reach the last chapter.
        blockingWait(service.deleteNode(actA));
        expectNested("an act deleted");
    }
}

} // namespace
