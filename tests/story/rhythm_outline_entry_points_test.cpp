/*
 * Checks that the tree service refuses an impossible new node without writing, that the book
 * summary read skips blank blocks, and that the outline enums keep their text and depth. The first
 * two tests work on a fixture database with a fresh work per test, while the last needs no
 * database. Refusals are reduced to plain strings, and table snapshots taken before and after show
 * whether anything was stored.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/domain/rhythm_tree_refusal.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/rhythm_ai_proposal_prompts.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class RhythmOutlineEntryPointsTest : public ::testing::Test {
protected:
    // Ordering by id makes two snapshots of unchanged tables compare equal, whatever order the
    // database would otherwise return the rows in.
    QList<SqlRows> rows() {
        QList<SqlRows> out;
        for (const char *table : {"story_blocks", "story_graph_nodes", "story_graph_edges"}) {
            out << blockingWait(fx.db().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
        }
        return out;
    }

    // Members initialise in declaration order. Both work and service read fx, so fx has to stay
    // first.
    test::StoryFixture fx;
    StoryWork work = fx.newWork();
    RhythmTreeMutationService service{fx.repository};
};

TEST_F(RhythmOutlineEntryPointsTest, CreationGuardsComeBeforeAnyWrite) {
    const test::RhythmTreeWritten tree = test::writeRhythmTree(
        *fx.repository, work.id, QStringLiteral(R"(book 1-10 { stage "S" 1-10 { beat "X" 1-10 } })"));
    const QList<SqlRows> before = rows();
    // Reduces an outcome to one string: a tree refusal gives its code, a StateError its message,
    // and success an empty string, so an unexpected success fails the comparison too.
    const auto refusal = [](QCoro::Task<StoryGraphNode> task) -> QString {
        try {
            blockingWait(std::move(task));
        } catch (const RhythmTreeRefusal &refused) {
            return refused.code();
        } catch (const StateError &error) {
            return error.message();
        }
        return {};
    };
    EXPECT_EQ(refusal(service.createSiblingNode(tree.nodeIds.value("Book"))), RhythmTreeRefusal::bookTakesNoSibling);
    EXPECT_EQ(refusal(service.createChildNode(tree.nodeIds.value("X"))), RhythmTreeRefusal::beatTakesNoChildren);
    EXPECT_EQ(rows(), before);

    // These calls do write, so they come after the snapshot check. The same operations pass on the
    // other node: a beat takes a sibling and a book takes a child stage.
    const StoryGraphNode beat = blockingWait(service.createSiblingNode(tree.nodeIds.value("X")));
    EXPECT_EQ(beat.nodeType, QStringLiteral("rhythm_minor"));
    const StoryGraphNode stage = blockingWait(service.createChildNode(tree.nodeIds.value("Book")));
    EXPECT_EQ(stage.nodeType, QStringLiteral("rhythm_major"));
}

TEST_F(RhythmOutlineEntryPointsTest, BookSummaryIsTheOldestNonBlankOne) {
    const auto book = [this](const QString &summary) {
        StoryBlockDraft draft;
        draft.workId = work.id;
        draft.kind = QStringLiteral("rhythm_book");
        draft.summary = summary;
        blockingWait(fx.repository->createBlock(draft));
    };
    // Null and empty QStrings compare equal, so this accepts either for a work with no book block.
    EXPECT_EQ(blockingWait(fx.repository->loadOutlineBookSummary(work.id)), QString());
    // U+3000 is the ideographic space and counts as whitespace. This block is the oldest, yet the
    // next one wins, with its outer blanks trimmed.
    book(QStringLiteral(" \u3000 "));
    book(QStringLiteral("  Newer summary \n"));
    book(QStringLiteral("Newest"));
    EXPECT_EQ(blockingWait(fx.repository->loadOutlineBookSummary(work.id)), QStringLiteral("Newer summary"));
}

TEST(RhythmEnumerationTextTest, NamesAndMembers) {
    EXPECT_EQ(enumText(RhythmTreeOutlineLevel::ancillary), QStringLiteral("RhythmTreeOutlineLevel.ancillary"));
    EXPECT_EQ(enumText(RhythmAiProposalKind::optimize), QStringLiteral("RhythmAiProposalKind.optimize"));
    // Depth does not follow from listing the levels one by one: stage and ancillary share depth 1.
    const std::pair<RhythmTreeOutlineLevel, int> depths[] = {{RhythmTreeOutlineLevel::book, 0},
                                                             {RhythmTreeOutlineLevel::stage, 1},
                                                             {RhythmTreeOutlineLevel::ancillary, 1},
                                                             {RhythmTreeOutlineLevel::beat, 2},
                                                             {RhythmTreeOutlineLevel::chapter, 3}};
    for (const auto &[level, depth] : depths) EXPECT_EQ(depthOf(level), depth);
}

} // namespace
