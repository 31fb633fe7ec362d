/*
 * Exercises the repository's chapter projections, its chapter analysis statuses and the creation
 * of suggestions against a test database. The fixture makes one work and one chapter before a
 * test; the tests then call the repository, wait for the answer and compare it with expected
 * values or stored rows. Where a test needs a particular hash, revision, format or creation time,
 * it writes the column by direct SQL after the row has been made. The analysis helper does this to
 * give suggestions fixed ages for the status test.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_suggestion_draft.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class StoryProjectionsTest : public ::testing::Test {
public:
    void SetUp() override {
        work = fx.newWork(QStringLiteral("Tide"));
        StoryChapterDraft draft{QStringLiteral("Harbour"), PlumetChapterKind::chapter};
        chapter = blockingWait(fx.repository->addChapter(draft, work.id));
    }

    StoryProjection build() { return blockingWait(fx.repository->buildChapterProjection(chapter.id)); }
    Json payloadOf(const StoryProjection &projection) { return Json::parse(projection.payloadJson.toStdString()); }

    // A "ai_analyzeChapter" suggestion for the chapter made from the text with this hash.
    QString analysis(const QString &chapterId, const std::optional<QString> &hash, qint64 createdAt) {
        StorySuggestionDraft draft;
        draft.workId = work.id;
        draft.chapterId = chapterId;
        draft.kind = QStringLiteral("ai_analyzeChapter");
        draft.targetType = QStringLiteral("chapter");
        draft.targetId = chapterId;
        draft.sourceContentHash = hash;
        const StorySuggestion row = blockingWait(fx.repository->createSuggestion(draft));
        // The creation time is overwritten so that the newest row follows the number given by the
        // test and not the order or speed of the inserts.
        fx.exec(QStringLiteral("UPDATE story_suggestions SET created_at = ? WHERE id = ?"),
                {SqlValue(createdAt), SqlValue(row.id)});
        return row.id;
    }

    test::StoryFixture fx;
    StoryWork work;
    StoryChapter chapter;
};

} // namespace

TEST_F(StoryProjectionsTest, ProjectionHoldsTheChapterContext) {
    blockingWait(fx.repository->saveChapterMarkdown(chapter.id, QStringLiteral("The tide *turns*.")));
    StoryBlockDraft blockDraft;
    blockDraft.workId = work.id;
    blockDraft.chapterId = chapter.id;
    blockDraft.kind = QStringLiteral("event");
    blockDraft.title = QStringLiteral("Storm");
    blockDraft.summary = QStringLiteral("A storm breaks");
    const StoryBlock block = blockingWait(fx.repository->createBlock(blockDraft));
    const StoryGraph graph =
        blockingWait(fx.repository->createManualGraph(work.id, QStringLiteral("bond"), QStringLiteral("Bonds")));
    const StoryGraphNode node = blockingWait(fx.repository->createRawGraphNode(graph.id, QStringLiteral("Lin")));
    Json nodePayload = Json::object();
    // The graph and the node are made without naming the chapter; this payload entry is what ties
    // the node to it.
    nodePayload["chapterId"] = json::string(chapter.id);
    nodePayload["weight"] = 2;
    blockingWait(fx.repository->updateGraphNode(node.id, std::nullopt, nodePayload));

    // Saving the text changes the chapter row, so the copy taken in SetUp no longer serves; hash,
    // revision and word count are read afresh.
    const StoryChapter row = fx.chapter(chapter.id);
    const StoryProjection projection = build();
    EXPECT_EQ(projection.kind, QStringLiteral("chapter_context"));
    // The input hash joins content hash and revision with a colon: hash ab at revision 2 gives
    // ab:2. The dereference relies on the save above having set a hash.
    EXPECT_EQ(projection.inputHash, *row.contentHash + QStringLiteral(":") + QString::number(row.revision));
    EXPECT_EQ(projection.expiresAt, std::nullopt);
    Json expected = Json::object();
    expected["work"] = {{"id", work.id.toStdString()}, {"title", "Tide"}, {"summary", ""}, {"genre", "long-novel"}};
    expected["chapter"] = {{"id", chapter.id.toStdString()}, {"title", "Harbour"}, {"summary", row.summary.toStdString()},
                           {"wordCount", row.wordCount}, {"revision", row.revision}};
    expected["content"] = {{"markdown", "The tide *turns*."}};
    expected["blocks"] = Json::array({Json{{"id", block.id.toStdString()}, {"kind", "event"}, {"title", "Storm"},
                                           {"summary", "A storm breaks"}}});
    expected["graphNodes"] = Json::array({Json{{"id", node.id.toStdString()}, {"graphId", graph.id.toStdString()},
                                               {"nodeType", node.nodeType.toStdString()}, {"label", "Lin"},
                                               {"payload", nodePayload}}});
    EXPECT_EQ(json::dump(payloadOf(projection)), json::dump(expected));
}

TEST_F(StoryProjectionsTest, EveryBuildStoresARowAndOnlyTheNewestFewStay) {
    // No hash yet at revision 1; a body that is paragraph JSON has no Markdown.
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_hash = NULL, revision = 1, content_format = "
                           "'paragraph_json'"));
    // A NULL hash counts as empty text here, so the joined value is just ":1".
    const StoryProjection first = build();
    EXPECT_EQ(first.inputHash, QStringLiteral(":1"));
    EXPECT_TRUE(payloadOf(first)["content"]["markdown"].is_null());

    // Equal input does not reuse the stored row: the input hash stays the same while a second row
    // is made.
    const StoryProjection second = build();
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.inputHash, first.inputHash);

    // Another chapter's projections are not touched by the pruning.
    const StoryChapter other = fx.putChapter(work.id, PlumetChapterKind::chapter, 5);
    // Built between the older and the newer projections of the first chapter, so pruning that
    // ignored the chapter would upset the counts below.
    blockingWait(fx.repository->buildChapterProjection(other.id));

    QStringList ids{first.id, second.id};
    for (int i = 0; i < 3; ++i) ids << build().id;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM story_projections WHERE chapter_id = ?");
    EXPECT_EQ(fx.count(sql, {SqlValue(chapter.id)}), StoryRepository::projectionsKeptPerChapter);
    EXPECT_EQ(fx.count(sql, {SqlValue(other.id)}), 1);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Ids are in build order, so the last ones must survive. If the limit were 3, the five
        // builds would keep indexes 2, 3 and 4 and lose 0 and 1.
        const bool kept = i >= ids.size() - StoryRepository::projectionsKeptPerChapter;
        EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_projections WHERE id = ?"), {SqlValue(ids.at(i))}),
                  kept ? 1 : 0)
            << "build " << i;
    }

    EXPECT_ANY_THROW(blockingWait(fx.repository->buildChapterProjection(QStringLiteral("missing"))));
}

// Chapter words, hash and analyses -> status.
TEST_F(StoryProjectionsTest, AnalysisStatuses) {
    struct Case {
        const char *name;
        qint64 words;
        std::optional<QString> hash;
        // (context hash, created at), in creation order.
        QList<std::pair<std::optional<QString>, qint64>> analyses;
        ChapterAnalysisState state;
        // Index into `analyses` of the matched one, -1 for none.
        int matched;
    };
    // The first two rows fix the limit: 99 words are insufficient even with a matching hash, 100
    // are enough. " h " matches "h", so surrounding spaces do not count. Among several matches the
    // greatest creation time wins, hence index 1 with time 9 over the later insert with time 4. A
    // blank chapter hash matches nothing, not even a blank analysis hash; the state is then stale
    // because analyses exist, while a chapter without analyses is unanalyzed.
    const QList<Case> cases = {
        {"99 words, matching analysis", 99, QString("h"), {{QString("h"), 1}}, ChapterAnalysisState::insufficient, -1},
        {"100 words, matching analysis", 100, QString("h"), {{QString("old"), 5}, {QString(" h "), 2}},
         ChapterAnalysisState::analyzed, 1},
        {"two matches: the newer", 300, QString("h"), {{QString("h"), 1}, {QString("h"), 9}, {QString("h"), 4}},
         ChapterAnalysisState::analyzed, 1},
        {"older hashes only", 300, QString("h"), {{QString("g"), 1}, {std::nullopt, 2}}, ChapterAnalysisState::stale, -1},
        {"no analysis", 300, QString("h"), {}, ChapterAnalysisState::unanalyzed, -1},
        {"empty hash with analyses", 300, QString(" "), {{QString(" "), 1}, {std::nullopt, 2}},
         ChapterAnalysisState::stale, -1},
        {"no hash, no analyses", 300, std::nullopt, {}, ChapterAnalysisState::unanalyzed, -1},
    };
    QStringList ids;
    QList<QStringList> suggestionIds;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        const StoryChapter row = fx.putChapter(work.id, PlumetChapterKind::chapter, 10 + i, c.words);
        fx.exec(QStringLiteral("UPDATE story_chapters SET content_hash = ? WHERE id = ?"),
                {c.hash ? SqlValue(*c.hash) : SqlValue(), SqlValue(row.id)});
        QStringList made;
        // Added in list order, so a position in made is the same position that matched refers to.
        for (const auto &[hash, createdAt] : c.analyses) made << analysis(row.id, hash, createdAt);
        ids << row.id;
        suggestionIds << made;
    }
    // Suggestions of other kinds and without a chapter play no part.
    const QString otherKind = fx.addSuggestion(work.id, ids.at(4), QStringLiteral("chapter"), ids.at(4));
    // Index 4 is the case without analyses, whose chapter hash is h. This row carries the same
    // hash under another kind, so a lookup that ignored the kind would report analyzed instead of
    // unanalyzed.
    fx.exec(QStringLiteral("UPDATE story_suggestions SET kind = 'character_extract', context_hash = 'h' WHERE id = ?"),
            {SqlValue(otherKind)});

    const QHash<QString, ChapterAnalysisStatusSnapshot> statuses =
        blockingWait(fx.repository->getChapterAnalysisStatuses(ids + QStringList{QStringLiteral("nowhere")}));
    // The unknown id gets no entry, so the size equals the number of cases and not one more.
    EXPECT_EQ(statuses.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.name);
        const ChapterAnalysisStatusSnapshot status = statuses.value(ids.at(i));
        // QHash::value gives a default object for a missing key; comparing the id catches that.
        EXPECT_EQ(status.chapterId, ids.at(i));
        EXPECT_EQ(status.state, c.state);
        EXPECT_EQ(status.wordCount, c.words);
        EXPECT_EQ(status.matchedSuggestionId,
                  c.matched < 0 ? std::nullopt : std::optional<QString>(suggestionIds.at(i).at(c.matched)));
    }

    // An empty list asks nothing: it answers even with the database closed.
    blockingWait(fx.db().close());
    EXPECT_TRUE(blockingWait(fx.repository->getChapterAnalysisStatuses({})).isEmpty());
    // Shows that the closed database does fail a real lookup, without which the empty result above
    // would prove little.
    EXPECT_ANY_THROW(blockingWait(fx.repository->getChapterAnalysisStatuses(ids)));
}

TEST_F(StoryProjectionsTest, NewSuggestionIsAlwaysProposed) {
    StorySuggestionDraft draft;
    draft.workId = work.id;
    draft.chapterId = chapter.id;
    draft.kind = QStringLiteral("ai_analyzeChapter");
    draft.targetType = QStringLiteral("chapter");
    draft.targetId = chapter.id;
    draft.prompt = Json{{"functionType", "analyze"}};
    draft.payload = Json{{"mode", "chapter_meta"}, {"summary", "x"}};
    draft.sourceContentHash = QStringLiteral("abcd0123");
    // The draft asks for applied, yet the stored row must start as proposed and have no applied
    // time.
    draft.status = QStringLiteral("applied");
    const StorySuggestion row = blockingWait(fx.repository->createSuggestion(draft));
    EXPECT_EQ(row.status, QStringLiteral("proposed"));
    EXPECT_EQ(row.contextHash, QStringLiteral("abcd0123"));
    EXPECT_EQ(row.chapterId, chapter.id);
    EXPECT_EQ(row.targetId, chapter.id);
    EXPECT_EQ(row.payloadJson, QStringLiteral(R"({"mode":"chapter_meta","summary":"x"})"));
    EXPECT_EQ(row.promptJson, QStringLiteral(R"({"functionType":"analyze"})"));
    // Both times have to come from one reading of the clock; two readings could differ.
    EXPECT_EQ(row.createdAt, row.updatedAt);
    EXPECT_EQ(row.appliedAt, std::nullopt);
}
