#pragma once

#include "ai_gateway_fixture.h"
#include "context_story_fixture.h"
#include "rhythm_tree_fixture.h"

#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/ai_analysis_runs_table.h"
#include "features/ai/data/ai_service.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/rhythm_summary_composer.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace inkvale::test {

// The real gateway client with a hook that runs before each JSON call goes out, so a test can
// change the story while the request is in flight.
class HookedAiService final : public AiService {
public:
    explicit HookedAiService(std::shared_ptr<AiService> inner) : _inner(std::move(inner)) {}

    // Gets the 1-based number of the call.
    std::function<QCoro::Task<>(int call)> beforeCall;
    int calls = 0;

    QCoro::Task<AiJsonResult> analyzeJsonWithOptions(QString action, QList<ChatMessage> messages, QString qualityTier,
                                                     double temperature, AiJsonCallOptions options = {}) override;
    std::shared_ptr<CancelToken> startStream(QList<ChatMessage> messages, StreamCallbacks callbacks, QString action,
                                             QString qualityTier, double temperature,
                                             std::optional<QString> operationId) override;

private:
    std::shared_ptr<AiService> _inner;
};

// A work on a real database file with chapter files, its rhythm tree from the tree fixture,
// the runs repository, and the AI gateway of the fake back end behind a hook. Waits of the
// summary composer are recorded, never slept.
class LadderStoryTest : public AiGatewayFixture {
protected:
    LadderStoryTest();

    // A work of `count` body chapters "第<n>章", each summarised "第<n>章概要：<n>号事件推进。"
    // unless its number is in `blank`.
    QString newWork(int count, const QList<int> &blank = {});
    // The ids of the work's chapters by storage number, from 1.
    QString chapterAt(const QString &workId, int number);
    RhythmTreeWritten writeTree(const QString &workId, const QString &text);
    StoryBlock block(const QString &workId, const QString &title) { return rhythmBlock(*story.repository, workId, title); }
    Json payloadOf(const QString &workId, const QString &title);
    // Rewrites one block column directly, as an author's edit or an old writer would.
    void setBlockColumn(const QString &blockId, const QString &column, const QString &value);
    // Stores each named node (bottom up) as an AI summary derived from exactly its current
    // inputs, as a finished node run leaves it.
    void markFresh(const QString &workId, const QStringList &titles);
    // The outline node with this title.
    RhythmTreeOutlineNode outlineNode(const QString &workId, const QString &title);
    // A node run to record items under.
    QString nodeRun(const QString &workId);
    AiAnalysisRun runRow(const QString &runId) { return blockingWait(runs->getRunOrThrow(runId)); }
    QList<AiAnalysisRunItem> items(const QString &runId) { return blockingWait(runs->listItems(runId)); }
    // "<kind>/<action>[/<after reason, else before title>]" per item, in order.
    QStringList itemLines(const QString &runId);
    RollbackReport rollback(const QString &runId);
    // The user text of the n-th ladder request (from 0).
    QString userTextOf(qsizetype index);
    qsizetype ladderRequests() { return aiRequests(fakeai::jsonPath).size(); }
    // Answers the next ladder requests with these summaries, one each.
    void scriptSummaries(const QList<Json> &replies);

    ContextStory story;
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<HookedAiService> ai;
    QList<qint64> waits;
    RhythmSummaryComposer::Sleeper sleeper;
};

} // namespace inkvale::test
