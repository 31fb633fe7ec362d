/*
 * Checks that a story operation made of several writes takes effect as a whole or leaves nothing
 * behind. The first test runs a table of cases: it arranges a scene, snapshots the story tables,
 * installs a trigger that refuses a later write, and expects a throw with the tables unchanged. It
 * then drops the trigger and runs the same closure again, which must succeed and change rows. The
 * second test covers refusals by the operation itself, from a callback or because a reviewed
 * chapter has changed.
 */
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace story_operation_transactions_test {

// Every story table an operation of a page or of the outline editor writes, row by row.
QList<SqlRows> storyRows(test::StoryFixture &fx) {
    QList<SqlRows> rows;
    for (const char *table : {"story_works", "story_chapters", "story_blocks", "story_graphs", "story_graph_nodes",
                              "story_graph_edges"}) {
        // Sorting by id keeps two snapshots comparable whatever order the rows come back in. The
        // table name is spliced into the text because SQL cannot bind an identifier as a
        // parameter.
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table));
        rows << blockingWait(fx.db().select(sql));
    }
    return rows;
}

// Awaits a task and drops its result, so that operations with different result types fit the
// signature of Arranged::run. An exception from the task passes through co_await to whoever waits
// here.
template <typename T>
QCoro::Task<> storyOperationDone(QCoro::Task<T> task) {
    co_await std::move(task);
}

// Members are initialised in declaration order, and work, repo and mutations read fx, so fx has to
// stay first.
struct Scene {
    test::StoryFixture fx;
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    std::shared_ptr<StoryRepository> repo = fx.repository;
    RhythmTreeMutationService mutations{fx.repository};

    QString graph(const QString &kind) { return blockingWait(repo->createManualGraph(work.id, kind, kind)).id; }
};

// A trigger that refuses a later write of the operation only once its first write is there,
// inside the same transaction, and the operation itself.
struct Arranged {
    QString trigger;
    // A closure and not a started task, because it is called twice, with the trigger and without
    // it, and each call has to give a new task.
    std::function<QCoro::Task<>()> run;
};

// RAISE(ABORT) undoes just the statement that fired the trigger and leaves earlier writes of the
// open transaction in place, so the rollback has to come from the operation under test. The event
// "INSERT ON story_graph_nodes", for example, becomes "BEFORE INSERT ON story_graph_nodes". The
// loop drops the trigger by its fixed name.
QString failWhen(const QString &event, const QString &condition) {
    return QStringLiteral("CREATE TRIGGER fail_later BEFORE %1 WHEN %2 BEGIN SELECT RAISE(ABORT, 'injected'); END")
        .arg(event, condition);
}

Json regionPayload() {
    return Json{{"category", "region"}, {"enabled", true}, {"content", "Cold"}, {"sourceType", "user"}};
}

// A condition looks for a trace of an earlier write, so it also pins the order: if the refused
// write came first, the trigger would stay quiet and the expected exception would be missing.
TEST(StoryOperationTransactionsTest, AFailureAfterTheFirstWriteLeavesNothing) {
    const struct {
        const char *name;
        // The returned closures capture ids by value, because the locals of arrange are gone when
        // run is called, and the Scene by reference, because it outlives both runs.
        std::function<Arranged(Scene &)> arrange;
    } cases[] = {
        {"world entry, node and region link",
         [](Scene &s) {
             const QString world = s.graph(QStringLiteral("world"));
             // North is in the snapshot already. The link to it is refused once the Azure node is
             // there, so a node kept without its link would show as a difference.
             const StoryGraphNode north = blockingWait(s.repo->addWorldEntry(
                 s.work.id, world, QStringLiteral("North"), QStringLiteral("Cold"), regionPayload(), 0));
             const Json faction{{"category", "faction"}, {"enabled", true}, {"content", "About"}};
             const QString workId = s.work.id;
             return Arranged{
                 failWhen(QStringLiteral("INSERT ON story_graph_edges"),
                          QStringLiteral("EXISTS (SELECT 1 FROM story_graph_nodes WHERE label = 'Azure')")),
                 [&s, workId, world, faction, north] {
                     return storyOperationDone(s.repo->addWorldEntry(workId, world, QStringLiteral("Azure"),
                                                                     QStringLiteral("About"), faction, 1, north.id));
                 }};
         }},
        {"power stage block and node",
         [](Scene &s) {
             const QString power = s.graph(QStringLiteral("power"));
             const QString workId = s.work.id;
             return Arranged{
                 failWhen(QStringLiteral("INSERT ON story_graph_nodes"),
                          QStringLiteral("EXISTS (SELECT 1 FROM story_blocks WHERE kind = 'power_stage')")),
                 [&s, workId, power] {
                     const Json payload{{"powerValue", 8}, {"characterCount", 0}, {"sourceType", "manual"}};
                     return storyOperationDone(s.repo->addPowerStage(workId, power, QStringLiteral("Stage"), payload, 0));
                 }};
         }},
        {"faction region node and block",
         [](Scene &s) {
             const QString factions = s.graph(QStringLiteral("faction"));
             const StoryGraphNode east = blockingWait(
                 s.repo->addFactionRegion(factions, QStringLiteral("East"), QStringLiteral("Old"), s.work.id));
             const QString eastId = east.id;
             // The node starts as East, so the subquery gives 'Far East' only after the rename.
             // The id is put into the text because a trigger definition cannot hold bound
             // parameters.
             return Arranged{failWhen(QStringLiteral("UPDATE ON story_blocks"),
                                      QStringLiteral("(SELECT label FROM story_graph_nodes WHERE id = '%1') = 'Far East'")
                                          .arg(eastId)),
                             [&s, eastId] {
                                 const Json payload{{"title", "Misty"}, {"summary", "Misty"}};
                                 return s.repo->saveFactionDetails(eastId, QStringLiteral("Far East"),
                                                                   QStringLiteral("Misty"), payload);
                             }};
         }},
        {"rhythm beat created with its fields",
         [](Scene &s) {
             const test::RhythmTreeWritten tree =
                 test::writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-6 { stage 1-6 { beat 1-3; beat 4-6 } }"));
             const QString graphId = tree.graphId;
             const QString anchor = tree.nodeIds.value(QStringLiteral("Beat 1"));
             // The new beat's block is there, under its first title, when its fields are written.
             return Arranged{failWhen(QStringLiteral("UPDATE ON story_blocks"),
                                      QStringLiteral("OLD.title = '新小节奏' AND NEW.title = 'Typed'")),
                             [&s, graphId, anchor] {
                                 return storyOperationDone(s.mutations.addNode(graphId, anchor, false,
                                                                               QStringLiteral("Typed"),
                                                                               QStringLiteral("About"), 2, 2));
                             }};
         }},
        {"first stage of an outline without a book",
         [](Scene &s) {
             const QString outline = s.graph(QStringLiteral("rhythm_tree"));
             // The outline has no book row yet, so the anchor is a placeholder id and addNode has
             // to create the book too. A book left behind by the failed call would show in the
             // snapshot.
             const QString anchor = RhythmTreeOutlineNode::placeholderBookId;
             return Arranged{
                 failWhen(QStringLiteral("INSERT ON story_blocks"),
                          QStringLiteral("EXISTS (SELECT 1 FROM story_graph_nodes WHERE node_type = 'rhythm_book')")),
                 [&s, outline, anchor] {
                     return storyOperationDone(
                         s.mutations.addNode(outline, anchor, true, QStringLiteral("Act"), QStringLiteral("About")));
                 }};
         }},
        {"rhythm stage deleted with its beat",
         [](Scene &s) {
             const test::RhythmTreeWritten tree = test::writeRhythmTree(
                 *s.repo, s.work.id, QStringLiteral("book 1-6 { stage 1-3 { beat 1-3 }; stage 4-6 { beat 4-6 } }"));
             const QString stage = tree.nodeIds.value(QStringLiteral("Stage 2"));
             // Blocks may go while the node of Stage 2 still exists; the refusal starts once that
             // node is deleted. The rollback therefore has to bring a deleted row back, not just
             // remove new ones.
             return Arranged{failWhen(QStringLiteral("DELETE ON story_blocks"),
                                      QStringLiteral("NOT EXISTS (SELECT 1 FROM story_graph_nodes WHERE id = '%1')")
                                          .arg(stage)),
                             [&s, stage] { return s.mutations.deleteNode(stage); }};
         }},
        {"rhythm children planned together",
         [](Scene &s) {
             const test::RhythmTreeWritten tree =
                 test::writeRhythmTree(*s.repo, s.work.id, QStringLiteral("book 1-6 { stage 1-6 }"));
             const QString stage = tree.nodeIds.value(QStringLiteral("Stage 1"));
             return Arranged{failWhen(QStringLiteral("INSERT ON story_blocks"),
                                      QStringLiteral("NEW.title = 'Two' AND "
                                                     "EXISTS (SELECT 1 FROM story_blocks WHERE title = 'One')")),
                             [&s, stage] {
                                 // The order matters: One is let in, then Two is refused because
                                 // One is stored. With the two swapped, neither insert would meet
                                 // the condition and nothing would be thrown.
                                 const QList<RhythmAiChildBatchCandidate> children{
                                     {QStringLiteral("One"), QStringLiteral("First")},
                                     {QStringLiteral("Two"), QStringLiteral("Second")}};
                                 return storyOperationDone(s.mutations.createChildrenBatch(children, stage));
                             }};
         }},
        {"reviewed chapter outlines",
         [](Scene &s) {
             const QString first = s.fx.putChapter(s.work.id, PlumetChapterKind::chapter, 0).id;
             const QString second = s.fx.putChapter(s.work.id, PlumetChapterKind::chapter, 1).id;
             // These copies hold the chapters as reviewed. A full rollback leaves the rows equal
             // to them, which is what lets the second run use the same copies without being
             // refused.
             const QList<StoryChapter> targets{s.fx.chapter(first), s.fx.chapter(second)};
             const QHash<QString, QString> outlines{{first, QStringLiteral("Arrival")},
                                                    {second, QStringLiteral("Departure")}};
             return Arranged{failWhen(QStringLiteral("UPDATE ON story_chapters"),
                                      QStringLiteral("OLD.id = '%1' AND EXISTS (SELECT 1 FROM story_chapters "
                                                     "WHERE id = '%2' AND summary = 'Arrival')")
                                          .arg(second, first)),
                             [&s, targets, outlines] {
                                 return s.repo->saveReviewedChapterOutlines(std::nullopt, targets, outlines);
                             }};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const Arranged arranged = c.arrange(s);
        const QList<SqlRows> before = storyRows(s.fx);
        s.fx.exec(arranged.trigger);
        EXPECT_ANY_THROW(blockingWait(arranged.run()));
        EXPECT_EQ(storyRows(s.fx), before);
        // Without the failure the same operation goes through: the trigger did stop it part-way.
        s.fx.exec(QStringLiteral("DROP TRIGGER fail_later"));
        EXPECT_NO_THROW(blockingWait(arranged.run()));
        // Guards the comparison above: an operation that wrote to none of these tables would pass
        // it without proving anything.
        EXPECT_NE(storyRows(s.fx), before);
    }
}

// A review whose chapter or beat moved on meanwhile writes nothing, and the page's own check
// runs inside the writing transaction.
TEST(StoryOperationTransactionsTest, ReviewedOutlinesAreRefusedWhenWhatWasReviewedChanged) {
    Scene s;
    const QString first = s.fx.putChapter(s.work.id, PlumetChapterKind::chapter, 0).id;
    const QString second = s.fx.putChapter(s.work.id, PlumetChapterKind::chapter, 1).id;
    const QList<StoryChapter> targets{s.fx.chapter(first), s.fx.chapter(second)};
    const QHash<QString, QString> outlines{{first, QStringLiteral("Arrival")}, {second, QStringLiteral("Departure")}};
    const QList<SqlRows> before = storyRows(s.fx);

    bool asked = false;
    // Records that it ran before it throws, as a StateError alone would not tell this refusal from
    // one raised by the operation's own check of the chapters.
    const std::function<void()> refuse = [&asked] {
        asked = true;
        throw StateError(QStringLiteral("Selected rhythm changed while reviewing"));
    };
    EXPECT_THROW(blockingWait(s.repo->saveReviewedChapterOutlines(std::nullopt, targets, outlines, refuse)),
                 StateError);
    EXPECT_TRUE(asked);

    s.fx.exec(QStringLiteral("UPDATE story_chapters SET title = 'Renamed' WHERE id = ?"), {SqlValue(second)});
    const QList<SqlRows> renamed = storyRows(s.fx);
    EXPECT_NE(renamed, before);
    // No callback is passed now, so the refusal has to come from comparing the stored chapters
    // with targets.
    EXPECT_THROW(blockingWait(s.repo->saveReviewedChapterOutlines(std::nullopt, targets, outlines)), StateError);
    EXPECT_EQ(storyRows(s.fx), renamed);
    // One outdated chapter blocks the whole batch: Arrival reached the unchanged first chapter in
    // neither attempt.
    EXPECT_TRUE(s.fx.chapter(first).summary.isEmpty());
}

} // namespace story_operation_transactions_test
