/*
 * Checks how the reader joins a work's chapters, rhythm tree, summary blocks and cards into one
 * hierarchy, and which warnings it adds. A test spells the chapters as letters and the tree as
 * text, stores both through the fixture and loads the work. Ranges in the tree are storage
 * numbers, which count the preface too: in "pcca" the body chapters are 2 and 3.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/rhythm_hierarchy_reader.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class RhythmHierarchyReaderTest : public ::testing::Test {
protected:
    // Chapters from letters: p preface, c body chapter, a appendix; sort orders from 0.
    StoryWork workWith(const QString &kinds) {
        const StoryWork work = fx.newWork(QStringLiteral("长夜"));
        qint64 order = 0;
        // A letter other than p or a makes a body chapter. The ids are kept in the same order, so
        // storage number n is found at index n - 1.
        for (const QChar kind : kinds) {
            const PlumetChapterKind k = kind == u'p'   ? PlumetChapterKind::preface
                                        : kind == u'a' ? PlumetChapterKind::appendix
                                                       : PlumetChapterKind::chapter;
            chapterIds << fx.putChapter(work.id, k, order++).id;
        }
        return work;
    }
    RhythmHierarchy load(const QString &workId) { return blockingWait(reader.load(workId)); }
    // The ids of the chapters at these storage numbers.
    QStringList chaptersAt(std::initializer_list<int> numbers) const {
        QStringList ids;
        for (int n : numbers) ids << chapterIds.at(n - 1);
        return ids;
    }

    test::StoryFixture fx;
    RhythmHierarchyReader reader{fx.repository};
    QStringList chapterIds;
};

TEST_F(RhythmHierarchyReaderTest, AWorkWithoutATreeListsEveryBodyChapter) {
    // A missing tree is not an error: the chapters still load and both body chapters count as
    // uncovered. An unknown work id, by contrast, throws.
    const StoryWork work = workWith(QStringLiteral("pcca"));
    const RhythmHierarchy hierarchy = load(work.id);
    EXPECT_FALSE(hierarchy.graphId);
    EXPECT_FALSE(hierarchy.outline);
    EXPECT_EQ(hierarchy.chapters.size(), 4);
    EXPECT_EQ(hierarchy.uncoveredChapterIds, chaptersAt({2, 3}));
    EXPECT_EQ(hierarchy.warnings, QStringList{QStringLiteral("作品还没有节奏树，逐级摘要已跳过")});
    EXPECT_FALSE(hierarchy.hasBook());
    EXPECT_EQ(hierarchy.stageCount(), 0);
    EXPECT_EQ(hierarchy.beatCount(), 0);
    EXPECT_FALSE(hierarchy.beatCovering(2));
    EXPECT_THROW(load(QStringLiteral("missing")), StateError);
}

TEST_F(RhythmHierarchyReaderTest, OverlapsGapsCarriersAndTheEarliestTree) {
    // Storage number 1 is the preface, 2 to 9 are body chapters and 10 is the appendix. The beats
    // 2-4, 4-6 and 8-9 share chapter 4 and leave out 7.
    const StoryWork work = workWith(QStringLiteral("pcccccccca"));
    const test::RhythmTreeWritten tree = test::writeRhythmTree(
        *fx.repository, work.id,
        QStringLiteral("book 2-9 { stage 2-9 { beat \"A\" 2-4; beat \"B\" 4-6; beat \"C\" 8-9 } }"));
    // Written second, so it must lose to the first tree and leave nothing behind but a warning.
    test::writeRhythmTree(*fx.repository, work.id, QStringLiteral("book \"Later\" 1-2"));
    fx.addCard(chapterIds.at(1), work.id);

    const RhythmHierarchy hierarchy = load(work.id);
    EXPECT_EQ(hierarchy.graphId, tree.graphId);
    EXPECT_TRUE(hierarchy.hasBook());
    EXPECT_EQ(hierarchy.stageCount(), 1);
    EXPECT_EQ(hierarchy.beatCount(), 3);
    // The preface and appendix nodes are derived and carry no summary.
    EXPECT_EQ(hierarchy.warnings, QStringList({QStringLiteral("存在 2 个节奏树，已使用最早创建的一个"),
                                               QStringLiteral("「T0」缺少摘要载体，已跳过"),
                                               QStringLiteral("「T9」缺少摘要载体，已跳过"),
                                               QStringLiteral("小节奏「A」与「B」章节范围重叠")}));
    // Chapter 4 lies in two beats, 7 in none; the preface and the appendix are never listed.
    EXPECT_EQ(hierarchy.uncoveredChapterIds, chaptersAt({4, 7}));
    // Chapter 4 is listed as uncovered and yet has a covering beat. The list wants exactly one
    // beat per chapter, while the lookup settles for the first that matches.
    EXPECT_EQ(hierarchy.beatCovering(4)->title, QStringLiteral("A"));
    EXPECT_FALSE(hierarchy.beatCovering(7));
    EXPECT_EQ(hierarchy.blocksByNodeId.value(tree.nodeIds.value(QStringLiteral("B"))).id,
              tree.blockIds.value(QStringLiteral("B")));
    // The book, the stage and the three beats have a block. The two derived nodes have none.
    EXPECT_EQ(hierarchy.blocksByNodeId.size(), 5);
    EXPECT_EQ(hierarchy.chapterCards.keys(), QStringList{chapterIds.at(1)});
}

TEST_F(RhythmHierarchyReaderTest, AGraphWithoutABookHangsUnderThePlaceholder) {
    const StoryWork work = workWith(QStringLiteral("cc"));
    // The stage is the topmost node here. The reader puts a placeholder book above it that bears
    // the work's title and has no block, which accounts for the single warning.
    test::writeRhythmTree(*fx.repository, work.id, QStringLiteral("stage 1-2 { beat 1-2 }"));
    const RhythmHierarchy hierarchy = load(work.id);
    EXPECT_FALSE(hierarchy.hasBook());
    ASSERT_TRUE(hierarchy.outline);
    EXPECT_TRUE(hierarchy.outline->root.isPlaceholder());
    EXPECT_EQ(hierarchy.warnings, QStringList{QStringLiteral("「长夜」缺少摘要载体，已跳过")});
    EXPECT_TRUE(hierarchy.uncoveredChapterIds.isEmpty());
}

} // namespace
