#pragma once

#include "features/ai/domain/auto_adopt_outcome.h"
#include "shared/data/json_support.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class DatabaseExecutor;
class StoryRepository;
class WholeBookAnalysisRepository;
struct AiAnalysisRunItem;
struct ChapterFactDiff;
struct ChapterFactSnapshot;
struct StoryBlock;
struct StoryChapter;
struct StorySuggestion;

// What a recorded apply left: the run item it wrote, or a "no_change" skip when the apply
// created nothing this suggestion can be found by.
struct RecordedSuggestionApply {
    // "create" or "update"; empty for the "no_change" skip.
    QString action;
    // "chapter_summary", "character", "event", "world", "faction", "power", "foreshadowing"
    // or "relationship".
    QString itemKind;
    std::optional<QString> targetId;
    Json before = Json::object();
    Json after = Json::object();

    bool changed() const { return !action.isEmpty(); }
};

// Adopts the stable suggestions of a whole-book run's chapter at once, recording what each
// changed so that a rollback can undo it exactly, and rolls runs back. Holds nothing between
// calls beyond the two repositories.
class BookAnalysisAutoAdopter {
public:
    BookAnalysisAutoAdopter(std::shared_ptr<StoryRepository> repository,
                            std::shared_ptr<WholeBookAnalysisRepository> runs);

    // Decides each suggestion in order and records every decision as an item of the run.
    QCoro::Task<AutoAdoptOutcome> adopt(StoryChapter chapter, QString runId, QStringList suggestionIds);

    // Accepts and applies the suggestion; inside the apply's transaction and under its chapter
    // lock it takes the before snapshot, runs the mode, takes the after snapshot and writes the
    // run item, so the change lands with its item or not at all. With `preserveManualSummary` a
    // "chapter_meta" apply is refused (ManualSummaryPreserved) while the chapter, read inside
    // the transaction, holds a non-blank manual summary. On failure the suggestion is put back
    // to "proposed" and the failure passed on.
    QCoro::Task<RecordedSuggestionApply> applyRecorded(QString suggestionId, QString runId,
                                                       std::optional<QString> chapterId,
                                                       bool preserveManualSummary = true);

    static AiSuggestionReviewKind classifySuggestionForReview(const StorySuggestion &suggestion);

    // Undoes the run's reversible items newest first, each only while the story still shows
    // what the run wrote, turns the run's suggestions into "superseded" (those of kept changes
    // aside) and marks the run "rolledBack" (its error kept), all in one transaction. A run a
    // runner is still driving is refused with a state error.
    QCoro::Task<RollbackReport> rollbackRun(QString runId);

    // Kind, title, summary and payload text exactly as the snapshot's.
    static bool blocksEqual(const StoryBlock &block, const Json &snapshot);

private:
    struct Adoption;

    QCoro::Task<> _adoptOne(Adoption &state, QString suggestionId);
    QCoro::Task<bool> _admitEntity(Adoption &state, const StorySuggestion &suggestion, const Json &payload);
    QCoro::Task<bool> _relationshipConflicts(const StorySuggestion &suggestion, const Json &payload);
    QCoro::Task<bool> _isLinkedToChapter(const StoryBlock &block, const QString &chapterId);
    QCoro::Task<> _skip(Adoption &state, const StorySuggestion &suggestion, QString reason);
    // Skips with "review_conflict", counted as needing review; always false.
    QCoro::Task<bool> _conflict(Adoption &state, const StorySuggestion &suggestion);

    QCoro::Task<Json> _captureBefore(DatabaseExecutor &executor, StorySuggestion suggestion, Json payload);
    QCoro::Task<Json> _captureAfter(DatabaseExecutor &executor, StorySuggestion suggestion, Json payload,
                                    Json before);
    QCoro::Task<> _recordApply(DatabaseExecutor &executor, StorySuggestion suggestion, Json payload,
                               QString runId, std::optional<QString> chapterId, Json before,
                               RecordedSuggestionApply &result);

    // What undoing one item did: undone; kept, as the story no longer shows what the run
    // wrote (the author changed it since); or nothing to undo.
    enum class Undo { undone, kept, nothing };

    // Every undo runs inside the rollback's one transaction.
    QCoro::Task<Undo> _undoItem(DatabaseExecutor &tx, const AiAnalysisRunItem &item);
    QCoro::Task<Undo> _undoChapterSummary(DatabaseExecutor &tx, const AiAnalysisRunItem &item, Json before, Json after);
    QCoro::Task<Undo> _undoBlock(DatabaseExecutor &tx, const AiAnalysisRunItem &item, Json before, Json after);
    QCoro::Task<Undo> _undoRelationship(DatabaseExecutor &tx, Json before, Json after);
    QCoro::Task<> _undoCreatedProtagonist(DatabaseExecutor &executor, QString graphId, Json after);
    QCoro::Task<Undo> _undoNodeSummary(DatabaseExecutor &tx, const AiAnalysisRunItem &item, Json before, Json after);
    // The world graph the run's first world entry brought with its seeded rules.
    QCoro::Task<Undo> _undoWorldGraph(DatabaseExecutor &tx, Json after);
    // Sets the chapter's card back while it is still the one the run left.
    QCoro::Task<> _undoChapterCard(DatabaseExecutor &tx, QString chapterId, Json before, Json after);
    // Puts the chapter's stored projections back to the rows the item kept.
    QCoro::Task<> _undoProjections(DatabaseExecutor &tx, const AiAnalysisRunItem &item, Json before);
    // Every suggestion of the run becomes "superseded", except those of changes kept.
    QCoro::Task<> _supersedeRunSuggestions(DatabaseExecutor &tx, QString runId, QSet<QString> kept);

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<WholeBookAnalysisRepository> _runs;
};

} // namespace inkvale
