#pragma once

#include "app/platform/app_clock.h"
#include "data/database/database_executor.h"
#include "features/story/data/chapter_document_store.h"
#include "features/story/data/analysis_live_runs.h"
#include "features/story/data/chapter_source_lock.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/data/story_suggestion_apply.h"
#include "features/story/domain/chapter_analysis_status.h"
#include "features/story/domain/chapter_fact_snapshot.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/domain/rhythm_chapter_range_policy.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace inkvale {

// The tables' rows and the drafts are only named here: a change to one table rebuilds
// only the files that use it.
struct ChapterNumberingSettings;
struct RhythmTreeBlocks;
struct RhythmNodeInsert;
struct RhythmTreeChapterRange;
struct RhythmTreeTemplate;
struct StoryBlock;
struct StoryBlockDraft;
struct StoryChapter;
struct StoryCharacterDraft;
struct StoryCharacterProfile;
struct StoryChapterCard;
struct StoryChapterDraft;
struct StoryChapterImport;
struct StoryChapterSourceSnapshot;
struct StoryContentSnapshot;
struct StoryGraph;
struct StoryGraphBundle;
struct StoryGraphDraft;
struct StoryGraphEdge;
struct StoryGraphEdgeDraft;
struct StoryGraphNode;
struct StoryGraphNodeDraft;
struct StoryProjection;
struct StoryProjectionDraft;
struct StoryPublishedRevision;
struct StoryPublishedRevisionBundle;
struct StoryPublishedRevisionCreated;
struct StoryPublishedRevisionExport;
struct StorySuggestion;
struct StorySuggestionDraft;
struct StoryWork;
struct StoryWorkDraft;
struct StoryWorksCompanion;
struct SummaryBatchResult;
struct SummaryChangeProposal;
struct SummaryImpactPlan;
struct SummaryPreparedChange;
struct SummaryTargetSnapshot;
enum class SummaryPropagationIntent;
class WorldEntryCategory;
struct FactionGraphTemplate;

enum class StoryCharacterReferenceScope;
enum class StoryCharacterRoleTier;

class AppDatabase;
class OpenEditorRegistry;
class DatabaseExecutor;
class DatabaseTransaction;
class StoryRepository;

// The body of a repository transaction.
template <typename T = void>
using StoryTransactionBody = std::function<QCoro::Task<T>(DatabaseTransaction &)>;

// The one repository over the story tables: works, chapters and their bodies, blocks and
// graphs. Every read or change of a work's story data goes through it, directly or through
// the works-library repository. Method groups live in several source files
// (story_repository_*.cpp); they share the database, the chapter document store, the
// per-chapter source locks and `_refreshWorkStats`.
//
// Everything runs on the UI thread and awaits the database's background connection. The
// repository holds no cached rows and must outlive the tasks it starts.
class StoryRepository {
public:
    StoryRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<ChapterDocumentStore> documentStore,
                    std::shared_ptr<AppClock> clock = AppClock::system());

    AppDatabase &database() const { return *_database; }
    const std::shared_ptr<AppDatabase> &sharedDatabase() const { return _database; }
    ChapterDocumentStore &documentStore() const { return *_documentStore; }
    const std::shared_ptr<ChapterDocumentStore> &sharedDocumentStore() const { return _documentStore; }
    // The time every story write is stamped with; the works library reads the same one.
    const std::shared_ptr<AppClock> &clock() const { return _clock; }

    // ---- Lookups and work statistics
    // Fail with the lookup's state error "No element" when there is no such row.
    QCoro::Task<StoryWork> getWorkOrThrow(QString workId);
    QCoro::Task<StoryChapter> getChapterOrThrow(QString chapterId);
    // The same reads on an executor: inside a transaction they see its writes.
    QCoro::Task<StoryWork> getWorkOrThrow(DatabaseExecutor &executor, QString workId);
    QCoro::Task<StoryChapter> getChapterOrThrow(DatabaseExecutor &executor, QString chapterId);
    // By sort order ascending.
    QCoro::Task<QList<StoryChapter>> listChapters(QString workId);
    // Recomputes the work's chapter_count and word_count from its chapters (every kind) and
    // sets updated_at. Runs on the executor of the changing transaction.
    QCoro::Task<> _refreshWorkStats(DatabaseExecutor &executor, QString workId, qint64 updatedAt);

    // ---- Works and chapters
    QCoro::Task<StoryWork> createWork(StoryWorkDraft draft);
    // A new work with its body chapters in the given order, all or nothing: the body files
    // are created and flushed together first, then the work row, the chapter rows and the
    // counters are written in one transaction. Each chapter ends as addChapter followed by
    // saveChapterMarkdown would leave it, at a cost that does not grow with each chapter. On
    // failure the files already created are removed again, so no row and no file remains.
    QCoro::Task<StoryWork> importWork(StoryWorkDraft draft, QList<StoryChapterImport> chapters,
                                      StoryWorkImportOptions options = {});
    // Adds body chapters to an existing work in one step, placed as addChapter places body
    // chapters (before the first appendix, else at the end) in the given order: the body
    // files first, then one transaction with the rows and the counters; on failure the files
    // go again and the work is as it was. The new rows in order.
    QCoro::Task<QList<StoryChapter>> importChapters(QString workId, QList<StoryChapterImport> chapters,
                                                    StoryImportBodyProgress onBodyWritten = {});
    // Planned words divided by words per chapter, rounded up; none when either is missing or
    // below 1.
    static std::optional<qint64> _derivePlannedChapterCount(std::optional<qint64> plannedWordCount,
                                                            std::optional<qint64> plannedWordsPerChapter);
    // The work's "world_rule" block whose payload has "ruleType" "writing"; created (the
    // default writing norms) when there is none. Found and created in one transaction.
    QCoro::Task<StoryBlock> ensureDefaultWritingNorms(QString workId);
    QCoro::Task<ChapterNumberingSettings> getChapterNumberingSettings(QString workId);
    // A preface goes before every chapter, an appendix after every chapter, a body chapter
    // before the appendix or at the end. A second preface or appendix fails with
    // "duplicate_preface_chapter" / "duplicate_appendix_chapter". The row, its empty body
    // file and the work's counters are written together; the rhythm tree is synced after.
    // The chapter is returned once stored: a failing sync is logged and leaves the tree as it
    // was, so a damaged outline never stops the author from adding chapters.
    QCoro::Task<StoryChapter> addChapter(StoryChapterDraft draft, QString workId);
    // The same inside the caller's transaction: the sync joins it, and its failure fails the
    // whole transaction.
    QCoro::Task<StoryChapter> addChapter(DatabaseExecutor &executor, StoryChapterDraft draft, QString workId);
    // The title is stored as given (no trimming); revision and body stay.
    QCoro::Task<StoryChapter> renameChapter(QString chapterId, QString title);
    // Removes the chapter with everything that hangs on it (graph nodes of its blocks, its
    // suggestions, projections, blocks, snapshot rows and card) in one transaction, then its
    // body and snapshot files. Other chapters keep their places (a gap remains). Takes the
    // chapter's source lock, so it never overlaps a body save of the chapter.
    QCoro::Task<> deleteChapter(QString chapterId);

    // ---- Chapter bodies and the source lock
    // Runs `action` (a callable returning QCoro::Task<T>) alone for that chapter, after every
    // earlier holder of the chapter's lock, and returns its result or rethrows its failure.
    // Not re-entrant: code holding a chapter's lock calls `_saveChapterMarkdownUnlocked`.
    template <typename Fn>
    std::invoke_result_t<Fn &> withChapterSourceLock(QString chapterId, Fn action);
    // Writes the body file and then, in one transaction, the row and the work's counters,
    // unless the body is unchanged (same hash, same word count, the file is there). A chapter
    // deleted in between fails the save, and the file it wrote is removed again.
    QCoro::Task<> saveChapterMarkdown(QString chapterId, QString markdown,
                                      std::optional<QString> plainTextForWordCount = std::nullopt);
    QCoro::Task<> _saveChapterMarkdownUnlocked(QString chapterId, QString markdown,
                                               std::optional<QString> plainTextForWordCount);
    // The body, or none when the file is missing or the body is paragraph JSON.
    QCoro::Task<std::optional<QString>> readChapterMarkdown(QString chapterId);
    static ChapterContentFormat _resolveChapterContentFormatForMarkdownRead(const StoryChapter &chapter);
    // The row and a body that matches its content hash; fails with "Chapter source changed
    // while preparing analysis." otherwise.
    QCoro::Task<StoryChapterSourceSnapshot> readVerifiedChapterSource(QString chapterId);
    // The same two reads with the row read on an executor.
    QCoro::Task<std::optional<QString>> readChapterMarkdown(DatabaseExecutor &executor, QString chapterId);
    QCoro::Task<StoryChapterSourceSnapshot> readVerifiedChapterSource(DatabaseExecutor &executor, QString chapterId);

    // ---- Blocks
    // A "world_rule" block must pass validateWorldEntry (title and the payload's "content",
    // else the summary); its message is the StateError's.
    QCoro::Task<StoryBlock> createBlock(StoryBlockDraft draft);
    // Sets the given values (a payload replaces the old one whole), raises the revision by one
    // and sets updated_at; fails when the block is missing or a world rule would break.
    QCoro::Task<> updateBlock(QString blockId, std::optional<Json> payload,
                              std::optional<QString> sourceType = std::nullopt,
                              std::optional<QString> summary = std::nullopt,
                              std::optional<QString> title = std::nullopt);
    QCoro::Task<> _updateBlockRecord(QString blockId, std::optional<Json> payload, std::optional<QString> sourceType,
                                     std::optional<QString> summary, std::optional<QString> title);
    // The same inside the caller's transaction.
    QCoro::Task<> updateBlock(DatabaseExecutor &executor, QString blockId, std::optional<Json> payload,
                              std::optional<QString> sourceType = std::nullopt,
                              std::optional<QString> summary = std::nullopt,
                              std::optional<QString> title = std::nullopt);
    QCoro::Task<std::optional<StoryBlock>> getBlock(QString blockId);
    QCoro::Task<std::optional<StoryBlock>> getBlock(DatabaseExecutor &executor, QString blockId);
    // The update on an executor: inside a transaction it joins it.
    QCoro::Task<> _updateBlockRecord(DatabaseExecutor &executor, QString blockId, std::optional<Json> payload,
                                     std::optional<QString> sourceType, std::optional<QString> summary,
                                     std::optional<QString> title);
    // The block, the nodes that stand for it and their edges, in one transaction.
    QCoro::Task<> deleteBlockCascade(QString blockId);
    // The same on an executor: inside a transaction it joins it.
    QCoro::Task<> deleteBlockCascade(DatabaseExecutor &executor, QString blockId);
    // The work's "event" blocks by their chapter's place (events without a chapter last),
    // newest first within a chapter.
    QCoro::Task<QList<StoryBlock>> listEventBlocks(QString workId);

    // ---- Graphs, nodes and edges
    QCoro::Task<StoryGraph> createGraph(StoryGraphDraft draft);
    QCoro::Task<StoryGraph> createManualGraph(QString workId, QString kind, QString title);
    // By creation, every kind.
    QCoro::Task<QList<StoryGraph>> listGraphs(QString workId);
    QCoro::Task<QList<StoryGraph>> listGraphs(DatabaseExecutor &executor, QString workId);
    // Fails when the graph is missing.
    QCoro::Task<StoryGraphBundle> getGraphBundle(QString graphId);
    // Reads the graph (failing when it is missing), makes the node's block when the draft
    // names none, and inserts the node, all in one transaction.
    QCoro::Task<StoryGraphNode> createGraphNode(StoryGraphNodeDraft draft);
    // A "bond_timeline" node without a block.
    QCoro::Task<StoryGraphNode> createRawGraphNode(QString graphId, QString label);
    QCoro::Task<StoryGraphEdge> createGraphEdge(StoryGraphEdgeDraft draft);
    QCoro::Task<StoryGraphEdge> createGraphEdge(DatabaseExecutor &executor, StoryGraphEdgeDraft draft);
    // Sets what is given and updated_at; the node as stored afterwards.
    QCoro::Task<StoryGraphNode> updateGraphNode(QString nodeId, std::optional<QString> label = std::nullopt,
                                                std::optional<Json> payload = std::nullopt,
                                                std::optional<qint64> sortOrder = std::nullopt);
    QCoro::Task<StoryGraphNode> updateGraphNode(DatabaseExecutor &executor, QString nodeId,
                                                 std::optional<QString> label = std::nullopt,
                                                 std::optional<Json> payload = std::nullopt,
                                                 std::optional<qint64> sortOrder = std::nullopt);
    // Removes the suggestions aimed at the node, its edges (both directions), its block when
    // no other node stands for it, and the node, in one transaction. A missing node is nothing.
    QCoro::Task<> deleteGraphNode(QString nodeId);
    // The same on an executor: inside a transaction it joins it.
    QCoro::Task<> deleteGraphNode(DatabaseExecutor &executor, QString nodeId);
    // The blocks the graph's nodes stand for, each once.
    QCoro::Task<QList<StoryBlock>> listGraphBlocks(QString graphId);
    // The same two reads on an executor, so a transaction sees its own writes and nobody
    // else's.
    QCoro::Task<StoryGraphBundle> getGraphBundle(DatabaseExecutor &executor, QString graphId);
    QCoro::Task<QList<StoryBlock>> listGraphBlocks(DatabaseExecutor &executor, QString graphId);
    // The nodes of the chapter's work that concern it: by the payload's "chapterId", or by a
    // block of the work whose chapter range holds the chapter's number. By sort order.
    QCoro::Task<QList<StoryGraphNode>> listGraphNodesForChapter(QString chapterId);
    QCoro::Task<std::optional<QString>> _graphIdOfBlock(StoryBlock block);
    QCoro::Task<std::optional<StoryGraphBundle>> _loadGraphBundleForNode(QString nodeId);
    static QString _normalizeNodeSourceType(const QString &source);

    // Watched lists.
    std::unique_ptr<StoryListWatch<StoryGraph>> watchGraphs(QString workId);
    std::unique_ptr<StoryListWatch<StoryGraphNode>> watchGraphNodes(QString graphId);
    std::unique_ptr<StoryListWatch<StoryGraphEdge>> watchGraphEdges(QString graphId);
    // The blocks of the graph's nodes, one per node that has one (a block two nodes stand for
    // comes twice); follows both tables.
    std::unique_ptr<StoryListWatch<StoryBlock>> watchGraphBlocks(QString graphId);

    // ---- Characters (story_repository_characters.cpp): blocks of kind "character", ranked
    // on every read (tier, then more mentions, then the newer update). A temporary tier is
    // never stored, and a block whose tier reads as temporary is in no list.
    // Creates or, given a block id, replaces a character (title, summary, source type and the
    // whole payload; work and chapter stay). Refused for a temporary tier, and for a block id
    // that names no character of this work.
    QCoro::Task<StoryBlock> saveCharacter(StoryCharacterDraft draft, QString workId);
    // Sets the tier and marks the character promoted; source type "manual".
    QCoro::Task<StoryBlock> promoteCharacter(QString characterBlockId, StoryCharacterRoleTier roleTier);
    // Compared trimmed and case-sensitive; aliases are not names.
    QCoro::Task<std::optional<StoryBlock>> findCharacterByName(QString name, QString workId);
    // A block whose payload cannot be read is left out (and logged), so one damaged row never
    // takes the pickers, menus and AI context with it.
    QCoro::Task<QList<StoryBlock>> listCharacterBlocks(QString workId);
    QCoro::Task<QList<StoryCharacterProfile>> listCharacterProfiles(QString workId);
    QCoro::Task<QList<StoryCharacterProfile>> listCharacterProfilesForScope(StoryCharacterReferenceScope scope,
                                                                            QString workId);
    // Whatever its tier; none for a missing block or another kind. An unreadable payload fails.
    QCoro::Task<std::optional<StoryCharacterProfile>> getCharacterProfile(QString blockId);
    // In the order of the ids (trimmed, blanks dropped, repeats repeated); ids of no formal
    // character of the work are skipped. No query when no id is left.
    QCoro::Task<QList<StoryCharacterProfile>> listCharacterProfilesByIds(QStringList blockIds, QString workId);
    // Refused while chapter mentions or a relationship lane refer to the character; a missing
    // id is nothing. Mentions are the stored counts (recounted whenever a chapter is saved)
    // and the name or an alias in any chapter body as it is on disk at the time of the
    // delete, with or without "@".
    QCoro::Task<> deleteCharacter(QString characterBlockId);
    // All drafts in one transaction: a failure saves none of them.
    QCoro::Task<QList<StoryBlock>> batchSaveCharacters(QList<StoryCharacterDraft> drafts, QString workId);
    // Whether the left character ranks before the right one.
    static bool _compareCharacterBlocks(const StoryBlock &left, const StoryCharacterProfile &leftProfile,
                                        const StoryBlock &right, const StoryCharacterProfile &rightProfile);

    // ---- Chapter cards and fact snapshots
    // Writes the chapter's card. The caller's signals lose the two reserved fact keys; the
    // current fact snapshot moves to "_previousChapterFactsV1" when the card now describes
    // another text, and `factSnapshot` (which must belong to the chapter and be fresh for
    // `contentHash`, else the refusal `factsCardMismatch`) becomes the current
    // one. The card is read and written in one transaction.
    QCoro::Task<> saveChapterCard(QString chapterId, QString contentHash, QString functionKind, QStringList openThreads,
                                  Json signalMap, QString workId,
                                  std::optional<ChapterFactSnapshot> factSnapshot = std::nullopt);
    // The same inside the caller's transaction.
    QCoro::Task<> saveChapterCard(DatabaseExecutor &executor, QString chapterId, QString contentHash,
                                  QString functionKind, QStringList openThreads, Json signalMap, QString workId,
                                  std::optional<ChapterFactSnapshot> factSnapshot = std::nullopt);
    QCoro::Task<std::optional<StoryChapterCard>> getChapterCard(QString chapterId);
    // Whether the card describes the text with this content hash (compared trimmed).
    static bool chapterCardIsFresh(const std::optional<StoryChapterCard> &card,
                                   const std::optional<QString> &contentHash);
    QCoro::Task<QList<StoryChapterCard>> listChapterCards(QString workId);
    // The card's current snapshot while it matches the chapter's text; fails when the
    // chapter is missing.
    QCoro::Task<std::optional<ChapterFactSnapshot>> getFreshChapterFactSnapshot(QString chapterId);
    QCoro::Task<std::optional<ChapterFactSnapshot>> getFreshChapterFactSnapshot(DatabaseExecutor &executor,
                                                                                QString chapterId);
    // The snapshot of the text analysed before the card's current one.
    QCoro::Task<std::optional<ChapterFactSnapshot>> getPreviousChapterFactSnapshot(QString chapterId);
    // Makes the snapshot the card's current one ("Cannot persist facts from an outdated
    // chapter." when the chapter text moved on). A card of an older text keeps only its
    // snapshot, as the previous one.
    QCoro::Task<> saveChapterFactSnapshot(ChapterFactSnapshot snapshot);

    // ---- Chapter projections and analysis statuses
    // Projections kept per chapter: older ones go when a new one is stored, since each
    // holds the whole chapter text and nothing reads them after the build.
    static constexpr qint64 projectionsKeptPerChapter = 3;
    // Snapshots the chapter with its work, body, blocks and graph nodes and stores it as a
    // new "chapter_context" projection labelled "<contentHash>:<revision>".
    QCoro::Task<StoryProjection> buildChapterProjection(QString chapterId);
    // Stores the projection (pruning the chapter's older ones in the same transaction) and
    // returns the stored row.
    QCoro::Task<StoryProjection> saveProjection(StoryProjectionDraft draft);
    // Chapter id -> status, for the ids that name a chapter; no query for an empty list.
    QCoro::Task<QHash<QString, ChapterAnalysisStatusSnapshot>> getChapterAnalysisStatuses(QStringList chapterIds);

    // ---- Published revisions
    // Freezes the work and every chapter body into a new numbered revision, all in one
    // transaction. Units whose chapter body was missing, not Markdown or blank are listed
    // in the result, so the caller can warn before submitting.
    QCoro::Task<StoryPublishedRevisionCreated> createPublishedRevision(QString workId);
    QCoro::Task<std::optional<StoryPublishedRevision>> getCurrentPublishedRevisionForWork(QString workId);
    // Fails when the revision or its publication record is missing.
    QCoro::Task<StoryPublishedRevisionBundle> getPublishedRevisionBundle(QString revisionId);
    // Whether the work reads differently from the revision: title, summary, cover, the
    // chapters' ids, kinds, titles, order and bodies. Word counts play no part; a corrupt
    // revision snapshot counts as changed.
    QCoro::Task<bool> hasReadingContentChanged(StoryPublishedRevisionBundle bundle, QString workId);
    // "# <title>", then per unit "## <title>", an empty line and the body; trailing
    // whitespace removed.
    QCoro::Task<QString> exportPublishedRevisionMarkdown(QString revisionId);
    // The same text with the titles of the units whose text is blank, from one read of the units.
    QCoro::Task<StoryPublishedRevisionExport> exportPublishedRevision(QString revisionId);

    // ---- Foreshadowing
    // The work's "foreshadowing" blocks, newest first.
    QCoro::Task<QList<StoryBlock>> listForeshadowingBlocks(QString workId);
    // The block of the same description planted at the same place, or a new one
    // ("伏笔描述不能为空" for a blank description). Found and created in one transaction.
    QCoro::Task<StoryBlock> createForeshadowingBlock(ForeshadowingDraft draft);
    QCoro::Task<> saveForeshadowingEntry(ForeshadowingEntry entry);

    // ---- Suggestions
    // Inserts a "proposed" suggestion and returns the stored row.
    QCoro::Task<StorySuggestion> createSuggestion(StorySuggestionDraft draft);

    // ---- On the executor of a chapter analysis's transaction: everything the analysis
    // mapper reads and writes while it maps one chapter, so its reads see its own writes and
    // nothing it sends waits behind its own transaction.
    QCoro::Task<StorySuggestion> createSuggestion(DatabaseExecutor &executor, StorySuggestionDraft draft);
    QCoro::Task<QList<StoryBlock>> listCharacterBlocks(DatabaseExecutor &executor, QString workId);
    QCoro::Task<QList<StoryBlock>> listForeshadowingBlocks(DatabaseExecutor &executor, QString workId);
    QCoro::Task<QList<StoryGraphNode>> listGraphNodesForChapter(DatabaseExecutor &executor, QString chapterId);
    QCoro::Task<> saveChapterFactSnapshot(DatabaseExecutor &executor, ChapterFactSnapshot snapshot);
    QCoro::Task<bool> fillMissingChapterSummaryFromAnalysis(DatabaseExecutor &executor, QString chapterId,
                                                            QString functionKind, QStringList openThreads,
                                                            Json arcSignals, QString sourceContentHash,
                                                            QString summary);

    // ---- Suggestion lifecycle and apply (story_repository_suggestions.cpp: store and status;
    // story_repository_suggestion_apply.cpp: lock, transaction and dispatch; the modes in
    // story_repository_apply_chapter.cpp, _apply_world.cpp and _apply_blocks.cpp).
    //
    // Status moves: accept from "proposed" or "rejected", reject from "proposed" or
    // "accepted", revert and apply from "accepted"; anything else fails with "Suggestion
    // status does not allow this change." (apply: "Suggestion must be accepted before
    // apply") and changes nothing. Mark, repair and the title candidate check no status.
    //
    // Every apply goes: read the row; flush the work's editors when it writes a chapter body;
    // take at most one chapter lock (the source-bound chapter or the body's chapter); open one
    // transaction; re-read the row; checks, hooks, handler, "applied" mark. A body file written
    // inside is put back when the transaction rolls back, and the chapter's editors reload
    // after the commit.
    QCoro::Task<StorySuggestion> getSuggestionOrThrow(QString suggestionId);
    QCoro::Task<StorySuggestion> getSuggestionOrThrow(DatabaseExecutor &executor, QString suggestionId);
    // Every status; newest updated_at first, then the later row first.
    QCoro::Task<QList<StorySuggestion>> listStorySuggestions(QString workId);
    QCoro::Task<> acceptSuggestion(QString suggestionId);
    // A missing id changes nothing.
    QCoro::Task<> rejectSuggestion(QString suggestionId);
    QCoro::Task<> revertSuggestionToProposed(QString suggestionId);
    QCoro::Task<> applySuggestion(QString suggestionId, bool authorReviewed = false);
    QCoro::Task<> applySuggestion(QString suggestionId, StorySuggestionApplyHooks hooks, bool authorReviewed = false);
    // Status "applied" whatever it was; a missing id changes nothing.
    QCoro::Task<> markSuggestionApplied(QString suggestionId);
    // "accepted" rows never applied and untouched for 60 seconds go back to "proposed".
    QCoro::Task<qint64> repairStuckAcceptedSuggestions(QString workId);
    // The patch's keys over the payload; the row read back.
    QCoro::Task<StorySuggestion> updateSuggestionPayload(QString suggestionId, Json patch);
    // Picks one candidate of a "chapter_title_candidates" suggestion: the chapter's title, the
    // work's statistics and the suggestion ("applied") in one transaction; no lock, no status
    // check. The row read back.
    QCoro::Task<StorySuggestion> applyChapterTitleSuggestionCandidate(QString suggestionId, QString candidateTitle,
                                                                      QString titleToWrite);
    // Where open chapter editors are flushed before a body write and reloaded after it; none
    // when no editor can be open.
    std::shared_ptr<OpenEditorRegistry> editorRegistry;

    // Fails with the refusal `suggestionOfOtherWork` unless the ids agree.
    static void _requireSuggestionWork(const StorySuggestion &suggestion, const QString &targetWorkId);

    // ---- Outline and relationship modes
    // Executor forms these modes and the book curation read and write through (and
    // createSuggestion's above).
    QCoro::Task<QList<StoryChapter>> listChapters(DatabaseExecutor &executor, QString workId);
    QCoro::Task<std::optional<StoryBlock>> findCharacterByName(DatabaseExecutor &executor, QString name,
                                                               QString workId);
    QCoro::Task<std::optional<StoryCharacterProfile>> getCharacterProfile(DatabaseExecutor &executor,
                                                                          QString blockId);
    // The card's current fact snapshot while it matches the chapter's text, as
    // getFreshChapterFactSnapshot reads it, for callers that read the cards in bulk.
    static std::optional<ChapterFactSnapshot> freshChapterFactSnapshotFromCard(
        const StoryChapter &chapter, const std::optional<StoryChapterCard> &card);

    // Gender normalised or dropped, "job" and "home" turned into tags; other kinds unchanged.
    static Json _sanitizeCharacterSuggestionPayload(const Json &patch, const QString &kind,
                                                    const std::optional<Json> &existing = std::nullopt);

    // ---- JSON routines shared by every method group
    // An object's members; any other JSON value gives an empty object. Text that is not
    // JSON fails with the decoder's "json_invalid" error.
    static Json _decodeObject(const QString &text);
    // An object as it is; anything else an empty object.
    static Json _coerceObjectMap(const Json &value);
    // For tolerant readers: text that does not decode to an object reads as an empty object.
    static Json decodeObjectOrEmpty(const QString &text);
    // A map's "description" (or "text"), or the value itself, as trimmed text; none when
    // null or blank.
    static std::optional<QString> _openThreadText(const Json &value);
    // The first three non-blank _openThreadText of a list's items; anything else none.
    static QStringList _stringList(const Json &value);

    // ---- Rhythm-tree helpers
    // The block's chapter range when its payload holds integer "startChapter" >= 1 and
    // "endChapter" >= start; fails only on a payload that is not JSON.
    static std::optional<RhythmTreeChapterRange> _rangeFromBlockPayload(const StoryBlock &block);
    // The trimmed summary of the work's first "rhythm_book" block (by creation) that has a
    // non-blank one; empty when none.
    QCoro::Task<QString> loadOutlineBookSummary(QString workId);
    // Sets title and summary; summary_source and summary_updated_at change only when the
    // summary does (compared exactly). The work's counters are refreshed in the same
    // transaction. Revision and body stay.
    QCoro::Task<StoryChapter> updateChapterOutline(QString chapterId, QString summary, QString title,
                                                   QString summarySource = QStringLiteral("manual"));
    // The same inside the caller's transaction.
    QCoro::Task<StoryChapter> updateChapterOutline(DatabaseExecutor &executor, QString chapterId, QString summary,
                                                   QString title, QString summarySource = QStringLiteral("manual"));

    // The AI outlines the author accepted for chapters of a beat, by chapter id, all or
    // nothing: in one transaction `checkCurrent` runs first (it throws to stop), the beat's
    // block (when given) and every target chapter must be exactly as they were read for the
    // review, each with a summary still blank, else a StateError and nothing is written; then
    // each target with an outline gets it as its summary (source "ai"), in target order.
    QCoro::Task<> saveReviewedChapterOutlines(std::optional<StoryBlock> sourceBlock, QList<StoryChapter> targets,
                                              QHash<QString, QString> outlineByChapterId,
                                              std::function<void()> checkCurrent = {});

    // ---- Rhythm-tree ranges (story_repository_rhythm_ranges.cpp)
    // The work's earliest-created "rhythm_tree" graph, or none.
    QCoro::Task<std::optional<StoryGraph>> findRhythmGraph(QString workId);
    // After a body chapter with this storage number was appended, or inserted before existing
    // chapters: the plan and the stage and book spans derived from it are written in one
    // transaction (joined when the executor is one), so ranges move together or not at all.
    QCoro::Task<> syncRhythmRangeAfterChapterAppend(qint64 chapterNumber, QString workId);
    QCoro::Task<> syncRhythmRangeAfterChapterInsert(qint64 chapterNumber, QString workId);
    QCoro::Task<RhythmTreeBlocks> _rhythmBlocks(DatabaseExecutor &executor, QString graphId);
    // Widens stage and book ranges that no longer cover their children; never narrows, never
    // writes a beat. The number of blocks rewritten.
    QCoro::Task<int> reconcileRhythmRanges(QString workId);
    // Splits `chapterTotal` chapters from `firstChapter` on over the weights; see
    // allocateRhythmChapterRanges.
    static QList<RhythmTreeChapterRange> _allocateChapterRanges(qint64 firstChapter, qint64 chapterTotal,
                                                                const QList<qint64> &weights);

    // ---- Rhythm-tree seeding, sibling moves and hand-set beat ranges
    // (story_repository_rhythm_seed.cpp, story_repository_rhythm_reorder.cpp)
    // The settled planning values of a seed.
    struct RhythmTreePlan {
        qint64 plannedWordCount = 0;
        qint64 plannedWordsPerChapter = 0;
        qint64 plannedChapterCount = 0;

        bool operator==(const RhythmTreePlan &) const = default;
    };
    // A new outline from a built-in template (the default one for an unknown id), sized to
    // the work's plan, all in one transaction with the plan written into the work row. Every
    // call makes another graph: callers check for an existing tree first.
    QCoro::Task<StoryGraph> createRhythmGraphSeed(QString templateId, QString workId,
                                                  std::optional<qint64> plannedChapterCount = std::nullopt);
    // The book node alone, in one transaction with the plan.
    QCoro::Task<StoryGraph> createEmptyRhythmGraph(QString workId);
    // The outline's book node, made (with the plan) when an outline created without one has
    // none yet; an existing book is returned as it is.
    QCoro::Task<StoryGraphNode> ensureRhythmBookNode(QString graphId);
    // The same inside the caller's transaction, so a refused first stage takes the book back.
    QCoro::Task<StoryGraphNode> ensureRhythmBookNode(DatabaseExecutor &tx, QString graphId);
    // Moves a stage's or beat's siblings into this order (named first, the rest after); the
    // body chapters follow their beats, and chapter numbers, beat, stage and book ranges and
    // orders are written in one transaction. A move that would give two chapters one number
    // or put a body chapter outside the preface and appendix is refused, nothing written.
    QCoro::Task<> reorderRhythmSiblings(QString graphId, QStringList orderedBlockIds, QString parentBlockId);
    // Gives one beat a new range inside its stage; its neighbours take up the difference.
    // A neighbour left without a chapter is refused, nothing written.
    QCoro::Task<> rebalanceRhythmBeatChapterRange(QString beatBlockId, qint64 startChapter, qint64 endChapter);
    // Every chapter of the work (prefaces and appendices too) by sort order.
    QCoro::Task<QList<RhythmChapterRangePolicy::RhythmChapterSlot>> listBodyChapterSlots(QString workId);
    QCoro::Task<QList<RhythmChapterRangePolicy::RhythmChapterSlot>> listBodyChapterSlots(DatabaseExecutor &executor,
                                                                               QString workId);

    // ---- Rhythm-tree node rows (story_repository_rhythm_nodes.cpp): what the outline editor
    // (RhythmTreeMutationService) reads and writes inside its own transactions. Each write
    // is stamped with the repository's clock and stands or falls as one.
    // Fail with the lookup's state error "No element" when there is no such row.
    QCoro::Task<StoryGraphNode> getGraphNodeOrThrow(DatabaseExecutor &executor, QString nodeId);
    QCoro::Task<StoryGraph> getGraphOrThrow(DatabaseExecutor &executor, QString graphId);
    // The block, the node and the parent's edge of a new stage or beat.
    QCoro::Task<> insertRhythmNode(DatabaseExecutor &executor, RhythmNodeInsert insert);
    // A stage's or beat's block (title, summary, whole payload, the revision given and, when
    // given, the source type) and its node (label, whole payload, sort order).
    QCoro::Task<> writeRhythmBlockNode(DatabaseExecutor &executor, QString blockId, QString title, QString summary,
                                       Json payload, std::optional<QString> sourceType, qint64 revision,
                                       QString nodeId, QString label, Json nodePayload, qint64 sortOrder);
    // A book without block: the work's title, summary and the revision given, and the node's
    // label and whole payload (sort order 0).
    QCoro::Task<> writeRhythmWorkBookNode(DatabaseExecutor &executor, QString workId, QString title, QString summary,
                                          qint64 revision, QString nodeId, QString label, Json nodePayload);
    // The nodes, every edge of the graph touching them, and the blocks.
    QCoro::Task<> deleteRhythmNodes(DatabaseExecutor &executor, QString graphId, QStringList nodeIds,
                                    QStringList blockIds);

    // ---- Summary sync (story_repository_summary_sync.cpp): which summaries a changed one
    // feeds, and proposals for them from the caller's generator (RhythmSummarySyncService
    // asks the model). Nothing here writes a summary.
    // Source and targets by graph node id or chapter id; chapters hang under the beat whose
    // range holds their number. "节奏树不属于当前作品" for a graph of another work or kind,
    // "章节归属多个小节奏：<id>" for a chapter in two beats.
    QCoro::Task<SummaryImpactPlan> previewRhythmSummaryImpact(QString sourceId, QString graphId, QString workId);
    QCoro::Task<SummaryBatchResult> synchronizeSummaries(
        QString sourceId, std::function<QCoro::Task<QString>(SummaryTargetSnapshot)> generate, QString graphId,
        SummaryPropagationIntent intent, QString workId);
    // A chapter of the work by its id, else a rhythm node by its node or block id (the
    // snapshot then names the block).
    QCoro::Task<SummaryTargetSnapshot> readSummaryTarget(QString graphId, QString targetId, QString workId);
    // A beat's chapters or a node's child stages or beats, one line each, joined by a
    // backslash and "n". Fails when a child's summary is blank or there is none.
    QCoro::Task<QString> readSummaryChildrenContext(QString graphId, QString targetId, QString workId);

    // ---- Summary writes (story_repository_summary_writes.cpp): every freshness check runs
    // inside the writing transaction.
    // For a change in state needsReview: written only while the target still holds the
    // revision and the exact text it was prepared against.
    QCoro::Task<> approvePendingSummary(QString graphId, SummaryPreparedChange change, QString workId);
    QCoro::Task<> applySummaryProposal(SummaryPreparedChange change, SummaryTargetSnapshot target);
    // The payload patch is merged over the stored payload; "ai" becomes the source type only
    // with markAiSource. The block's revision rises by one.
    QCoro::Task<> acceptRhythmSummaryChange(SummaryChangeProposal proposal, bool markAiSource = false,
                                            std::optional<Json> payloadPatch = std::nullopt);
    // The same inside the caller's transaction, so the caller can record the change with it;
    // the block as it was before the write.
    QCoro::Task<StoryBlock> acceptRhythmSummaryChange(DatabaseExecutor &executor, SummaryChangeProposal proposal,
                                                      bool markAiSource, std::optional<Json> payloadPatch);
    QCoro::Task<> acceptChapterSummaryChange(SummaryChangeProposal proposal);
    // Puts an earlier summary back (no update time: now). Given expected values, only while
    // the chapter still holds exactly them, checked in the writing transaction, so a summary
    // the author wrote since is never overwritten. Whether it restored.
    QCoro::Task<bool> restoreChapterSummary(QString chapterId, QString summarySource, QString summary,
                                            std::optional<qint64> summaryUpdatedAt,
                                            std::optional<QString> expectedSummary = std::nullopt,
                                            std::optional<QString> expectedSummarySource = std::nullopt);
    QCoro::Task<bool> restoreChapterSummary(DatabaseExecutor &executor, QString chapterId, QString summarySource,
                                            QString summary, std::optional<qint64> summaryUpdatedAt,
                                            std::optional<QString> expectedSummary = std::nullopt,
                                            std::optional<QString> expectedSummarySource = std::nullopt);
    // Writes an analysis summary into a chapter whose summary is empty and whose body still
    // has that hash, with its card; false when nothing was written.
    QCoro::Task<bool> fillMissingChapterSummaryFromAnalysis(QString chapterId, QString functionKind,
                                                            QStringList openThreads, Json arcSignals,
                                                            QString sourceContentHash, QString summary);

    // ---- Chapter generation
    // addChapter inside the caller's transaction under an id the caller chose, so the body
    // file it creates can be removed again when the transaction rolls back.
    QCoro::Task<StoryChapter> addChapter(DatabaseExecutor &executor, StoryChapterDraft draft, QString workId,
                                         QString chapterId);

    // ---- World graph (story_repository_world.cpp)
    // A new world graph with the built-in writing rule of the language (English when the code
    // begins with "en", else Chinese; without a code the platform's), in one transaction. A
    // second call makes a second graph: callers that want one use _ensureAiWorldGraph.
    QCoro::Task<StoryGraph> createWorldGraphSeed(QString workId, std::optional<QString> languageCode = std::nullopt);
    // The work's first world graph, seeded when there is none.
    QCoro::Task<StoryGraph> _ensureAiWorldGraph(QString workId);
    QCoro::Task<StoryGraph> _ensureAiWorldGraph(DatabaseExecutor &executor, QString workId);
    static WorldEntryCategory _worldCategoryOf(const StoryGraphNode &node);
    // One world entry: its "world_rule" block (with this source type and references, and the
    // chapter it came from when given) and its node, both carrying `payload`.
    QCoro::Task<StoryGraphNode> createWorldEntry(DatabaseExecutor &executor, QString workId, QString graphId,
                                                  QString title, QString content, Json payload, QString sourceType,
                                                  QStringList sourceRefs, qint64 sortOrder,
                                                  std::optional<QString> chapterId = std::nullopt);
    // One more than the largest sort order of the bundle's entries of that category; 0 without one.
    static qint64 _nextWorldSortOrder(const StoryGraphBundle &bundle, WorldEntryCategory category);
    // An entry the author adds: its "world_rule" block and node (source type "manual", naming
    // the graph) and, given a region other than the entry itself, the region's "contains"
    // edge into it, in one transaction. The new node.
    QCoro::Task<StoryGraphNode> addWorldEntry(QString workId, QString graphId, QString title, QString content,
                                              Json payload, qint64 sortOrder,
                                              std::optional<QString> regionNodeId = std::nullopt);
    // Replaces the entry's title, content and whole payload on its node and block.
    QCoro::Task<> updateWorldEntry(QString nodeId, QString title, QString content, Json payload);
    // Moves the entry among the entries of its category (a faction only among those of its
    // region), reassigning the group's sort orders, in one transaction.
    QCoro::Task<> moveWorldEntryToIndex(QString nodeId, qint64 index);
    // Places a faction entry in a region entry of the same graph (or in none): its "contains"
    // edges are replaced, in one transaction. Other ids fail with "世界条目不存在。".
    QCoro::Task<> setWorldFactionRegion(QString factionNodeId, QString graphId, std::optional<QString> regionNodeId);
    QCoro::Task<bool> isWorldCategoryEnabled(QString key, QString workId);
    // Keep the automatic entry that mirrors a faction or power graph in the work's world graph;
    // they run inside the caller's transaction.
    QCoro::Task<> _syncWorldFactionConstraint(DatabaseExecutor &executor, QString factionGraphId, QString workId);
    QCoro::Task<> _syncWorldPowerConstraint(DatabaseExecutor &executor, QString powerGraphId, QString workId);

    // ---- Faction graphs (story_repository_factions.cpp)
    // Block and node (and for a faction its "contains" edge from the region) in one
    // transaction, joining the caller's; sorted after every node of the graph.
    QCoro::Task<StoryGraphNode> addFactionRegion(QString graphId, QString name, QString subtitle, QString workId);
    QCoro::Task<StoryGraphNode> addFactionFaction(QString alignment, QString graphId, qint64 influence, QString name,
                                                  QString regionNodeId, QString subtitle, QString workId);
    // The region with the factions it contains, all or none.
    QCoro::Task<> deleteFactionRegion(QString regionNodeId);
    QCoro::Task<> deleteFactionFaction(QString factionNodeId);
    // A faction's details from its inspector: the node's label and payload, and its block's
    // payload, title and summary, together or not at all. A world entry ("world_rule") must
    // pass validateWorldEntry with the name and the description first.
    QCoro::Task<> saveFactionDetails(QString nodeId, QString name, QString description, Json payload);
    // Adds the template's regions and factions to the work's world graph (made when missing),
    // skipping names it already holds, in one transaction. The world graph.
    QCoro::Task<StoryGraph> createFactionGraphSeed(std::optional<QString> templateId, QString workId);

    // ---- Power graphs (story_repository_power.cpp)
    // Adds the ladder's stages to the work's world graph as growth entries (made when
    // missing), skipping names it already holds, in one transaction. The world graph.
    QCoro::Task<StoryGraph> createPowerGraphSeed(std::optional<QString> templateId, QString workId);
    // A stage the author adds: its "power_stage" block (source type "manual", naming the
    // graph) and node, both carrying `payload`, in one transaction. The new node.
    QCoro::Task<StoryGraphNode> addPowerStage(QString workId, QString graphId, QString title, Json payload,
                                              qint64 sortOrder);
    // Puts the chosen formal characters on the stage and takes the others off it, then
    // refreshes every stage touched, all in one transaction.
    QCoro::Task<> assignCharactersToPowerStage(QString stageName, QString stageNodeId, QStringList chosenIds,
                                               QString workId);
    // A stage's details from its inspector: the node's label and payload, its block's payload
    // and title, and the characters standing on it, together or not at all.
    QCoro::Task<> savePowerStageDetails(QString nodeId, QString name, Json payload, QStringList characterIds,
                                        QString workId);
    QCoro::Task<QList<StoryCharacterProfile>> listCharacterProfilesForPowerStage(QString stageNodeId, QString workId);

    // ---- Relationship graphs (story_repository_bond.cpp, story_repository_bond_seed.cpp)
    // A "bond" graph: one protagonist, one lane per character related to them, each lane's
    // events. Every write runs in one transaction, keeps nodes and their blocks alike and
    // touches no other graph. Payloads that cannot be read fail with an error naming the
    // graph, the node and the key.
    QCoro::Task<StoryGraph> createEmptyBondGraph(QString workId);
    // The new lane (the first one also makes the protagonist). Refused for a character that
    // is no lead or secondary lead of the work, or that already has a lane here.
    QCoro::Task<StoryGraphNode> addBondCharacterColumn(QString characterBlockId, QString graphId, QString workId,
                                                       QString origin = QStringLiteral("manual"));
    QCoro::Task<StoryGraphNode> addBondEventNode(QString characterGraphNodeId, QString graphId, QString workId,
                                                 QString origin = QStringLiteral("manual"),
                                                 QString title = QStringLiteral("新事件"));
    // A blank chapter id removes the stored one.
    QCoro::Task<> updateBondCharacter(QString currentState, QString characterGraphNodeId, QString relationshipSummary,
                                      QString relationshipType,
                                      std::optional<QString> stateSourceChapterId = std::nullopt);
    // Lays `payload` over the event; "origin" stays as stored, and another lane must be a
    // lane of the same graph. Then renumbers the event's lane.
    QCoro::Task<> updateBondEvent(QString description, QString eventNodeId, Json payload, QString title);
    // Orders the lane's events by their anchors' places in the rhythm tree (unanchored ones
    // last); a rhythm graph id that names no graph anchors nothing.
    QCoro::Task<> reorderBondEventsForCharacterLane(QString characterGraphNodeId, QString graphId,
                                                    std::optional<QString> rhythmGraphId);
    // Moves the lane to the index (clamped) among the lanes, then renumbers every lane's events.
    QCoro::Task<> reorderBondRelation(QString characterGraphNodeId, qint64 targetIndex);
    // The lane with its events, their blocks and edges; only a lane is accepted.
    QCoro::Task<> deleteBondCharacterColumn(QString characterGraphNodeId);
    // A new graph from a built-in template (the default one for none or an unknown id), all
    // or nothing. Every call makes another graph.
    QCoro::Task<StoryGraph> createBondGraphSeed(QString workId, std::optional<QString> templateId);

    // The language a seed without a code uses: the system locale's; tests set their own.
    std::function<QString()> platformLanguageCode;

    // ---- Shared helpers
    // A random version-4 UUID, 36 characters.
    static QString newId();
    // The lock of one chapter, made on first use and kept for the life of the repository.
    std::shared_ptr<ChapterSourceMutex> chapterSourceMutex(const QString &chapterId);
    // The analysis runs a runner of this process is driving: the whole-book, node-summary and
    // ladder runners mark theirs, and rollback refuses a run marked here.
    AnalysisLiveRuns &liveAnalysisRuns() { return _liveAnalysisRuns; }

private:
    // ---- Works and chapters: internals
    // Writes the bodies under fresh document ids (one by one, each reported, when a progress
    // is given); whatever was written is removed again when a later one fails.
    QCoro::Task<QList<ChapterDocumentRef>> _createImportBodies(QList<ChapterDocumentWrite> writes, QString workId,
                                                               StoryImportBodyProgress onBodyWritten);
    QCoro::Task<> _removeImportBodies(QList<ChapterDocumentWrite> writes, QString workId);
    QCoro::Task<> _clearImportMark(QString workId);
    // A chapter row as addChapter followed by a body save would leave it.
    static StoryChaptersCompanion _importedChapterRow(const QString &documentId, const QString &workId,
                                                      const StoryChapterImport &chapter, qint64 sortOrder,
                                                      const QString &relativePath, qint64 now);
    // The insert of a new work row as createWork writes it.
    static StoryWorksCompanion _newWorkRow(const StoryWorkDraft &draft, const QString &workId, qint64 now);
    QCoro::Task<StoryBlock> _ensureDefaultWritingNorms(DatabaseExecutor &executor, QString workId);
    QCoro::Task<> _deleteChapterUnlocked(QString chapterId);

    // ---- Blocks: internals
    QCoro::Task<StoryBlock> _createBlock(DatabaseExecutor &executor, StoryBlockDraft draft);

    // ---- Graphs, nodes and edges: internals
    QCoro::Task<StoryGraph> _createGraph(DatabaseExecutor &executor, StoryGraphDraft draft);
    QCoro::Task<StoryGraphNode> _createGraphNode(DatabaseExecutor &executor, StoryGraphNodeDraft draft);
    // A block and the node that shows it in the graph: the node takes the block's kind, title and payload.
    QCoro::Task<StoryGraphNode> _createBlockWithNode(DatabaseExecutor &executor, StoryBlockDraft block, QString graphId,
                                                     qint64 sortOrder);
    // Removes the graph's edges of that type into the node; the number removed.
    QCoro::Task<qint64> _deleteGraphEdgesInto(DatabaseExecutor &executor, QString graphId, QString nodeId,
                                              QString edgeType);
    QCoro::Task<QList<StoryGraphNode>> _listGraphNodesForChapter(QString chapterId);
    QCoro::Task<QString> _createBlockForGraphNodeDraft(DatabaseExecutor &executor, StoryGraphNodeDraft draft,
                                                       StoryGraph graph);

    // ---- Characters: internals
    // The same inside the caller's transaction.
    QCoro::Task<StoryBlock> _saveCharacter(DatabaseExecutor &executor, StoryCharacterDraft draft, QString workId);
    QCoro::Task<QList<StoryCharacterProfile>> _listCharacterProfilesForScope(DatabaseExecutor &executor,
                                                                             StoryCharacterReferenceScope scope,
                                                                             QString workId);
    QCoro::Task<bool> _isCharacterMentionedInChapters(QString workId, QString name, QStringList aliases);
    // Sets every character's count for the chapter to how often `text` names it (its entry
    // goes at 0) and moves its total by the difference; in the caller's transaction, with
    // the chapter's new text or, for a deleted chapter, none.
    QCoro::Task<> _recountChapterMentions(DatabaseExecutor &executor, QString workId, QString chapterId, QString text);
    static Json _buildCharacterPayload(const StoryCharacterDraft &draft);

    // ---- Chapter projections and analysis statuses: internals
    // `analyses`: the chapter's "ai_analyzeChapter" suggestions, newest first.
    static ChapterAnalysisStatusSnapshot _deriveChapterAnalysisStatus(const StoryChapter &chapter,
                                                                      const QList<StorySuggestion> &analyses);

    // ---- Suggestion lifecycle and apply: internals
    // Kinds bound to their chapter's text, with a chapter and a non-blank context hash.
    static bool _isSourceBoundSuggestion(const StorySuggestion &suggestion);
    // The chapter whose lock an apply of the row needs: the source-bound chapter, else the
    // target of a "chapter_patch".
    static std::optional<QString> _suggestionLockChapter(const StorySuggestion &suggestion);
    QCoro::Task<> _withSuggestionSourceLock(StorySuggestion suggestion, std::function<QCoro::Task<>()> action);
    QCoro::Task<> _assertSuggestionSourceCurrent(DatabaseExecutor &executor, StorySuggestion suggestion);
    // Writes the status when the row's current one is among `allowedFrom`; a missing row is
    // nothing.
    QCoro::Task<> _updateSuggestionStatus(QString status, QString suggestionId, QStringList allowedFrom);
    QCoro::Task<> _applySuggestionUnlocked(StorySuggestionApply &apply, StorySuggestion suggestion,
                                           StorySuggestionApplyHooks hooks);
    // Puts back what the apply's body writes replaced, last first; failures are logged.
    QCoro::Task<> _restoreBodyWrites(QList<StoryBodyWrite> writes);
    // The apply's body save: needs the chapter's lock held by the apply, joins its transaction
    // and records the file's prior state.
    QCoro::Task<> _saveChapterMarkdownLocked(StorySuggestionApply &apply, QString chapterId, QString markdown);
    // Mode handlers: the suggestion as re-read in the apply and its decoded payload.
    QCoro::Task<> _applyChapterSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyChapterMetaSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyWorkMetaSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyFactionSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyPowerStageSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyBlockCreateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyCharacterBlockCreateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                       Json payload);
    QCoro::Task<> _applyBlockUpdateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyCharacterBlockUpdateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                       Json payload);
    QCoro::Task<> _applyBlockSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    QCoro::Task<> _applyGraphSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);

    // ---- Outline and relationship modes: internals (story_repository_apply_outline.cpp: beats and arc
    // segments; _apply_outline_shape.cpp: merge, split, first outline; _apply_bond.cpp:
    // relationship review). Each decides on one snapshot read inside the apply transaction,
    // and every read and write it makes joins that transaction.
    QCoro::Task<> _applyOutlineBeatCreateSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                    Json payload);
    QCoro::Task<> _applyArcSegmentSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion, Json payload);
    // Widens the block's "startChapter"/"endChapter" to hold the chapter (revision + 1);
    // nothing for an absent or missing block, a range without both ends, or a chapter inside.
    QCoro::Task<> _extendOutlineRangeToChapter(DatabaseExecutor &executor, std::optional<QString> blockId,
                                               qint64 chapterNumber);
    QCoro::Task<> _applyRhythmBeatMergeSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                  Json payload);
    QCoro::Task<> _applyRhythmStageSplitSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                   Json payload);
    QCoro::Task<> _applyRhythmBootstrapSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                  Json payload);
    // A list's text items, trimmed, blanks dropped, in order; anything else an empty list.
    static QStringList _joinList(const Json &value);
    QCoro::Task<> _applyRelationshipReviewSuggestion(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                     Json payload);
    QCoro::Task<StoryGraphNode> _addBondCharacterColumn(DatabaseExecutor &executor, QString characterBlockId,
                                                        QString graphId, QString workId, QString origin);
    QCoro::Task<StoryGraphNode> _addBondEventNode(DatabaseExecutor &executor, QString characterGraphNodeId,
                                                  QString graphId, QString workId, QString origin, QString title);
    QCoro::Task<> _updateBondCharacter(DatabaseExecutor &executor, QString currentState,
                                       QString characterGraphNodeId, QString relationshipSummary,
                                       QString relationshipType, std::optional<QString> stateSourceChapterId);
    QCoro::Task<> _updateBondEvent(DatabaseExecutor &executor, QString description, QString eventNodeId,
                                   Json payload, QString title);
    // Shared by the modes.
    // A world entry written by an AI suggestion: its block (the suggestion's chapter, source
    // type "ai") and its node in the graph.
    QCoro::Task<StoryGraphNode> _createAiWorldEntry(DatabaseExecutor &executor, WorldEntryCategory category,
                                                    QString content, QString graphId, qint64 sortOrder,
                                                    StorySuggestion suggestion, QString name, QString workId,
                                                    Json extraPayload = Json::object());
    static void _ensureCharacterSuggestionShape(const StorySuggestion &suggestion, const Json &payload);
    // The block's graph nodes follow its new summary and title.
    QCoro::Task<> _syncGraphNodesForBlock(DatabaseExecutor &executor, QString blockId,
                                          std::optional<QString> summary = std::nullopt,
                                          std::optional<QString> title = std::nullopt);
    // A text: itself trimmed (none when blank); a list: its items as text, blanks dropped.
    static QStringList _coerceStringList(const Json &value);

    // ---- Rhythm-tree helpers: internals
    // The same for a payload already decoded.
    static std::optional<RhythmTreeChapterRange> _rangeFromPayloadObject(const Json &payload);

    // ---- Rhythm-tree ranges: internals
    QCoro::Task<std::optional<StoryGraph>> _findRhythmGraph(DatabaseExecutor &executor, QString workId);
    QCoro::Task<> _syncRhythmRangeAfterChapterAppend(DatabaseExecutor &executor, qint64 chapterNumber, QString workId);
    QCoro::Task<> _syncRhythmRangeAfterChapterInsert(DatabaseExecutor &executor, qint64 chapterNumber, QString workId);
    // `count` body chapters added from `firstNumber` on, as appends or inserts, in one
    // transaction; nothing when the work has no tree.
    QCoro::Task<> _syncRhythmRanges(QString workId, qint64 firstNumber, qint64 count, bool insertsBefore);
    // The same for chapters already committed: a failure is logged, not thrown.
    QCoro::Task<> _syncRhythmRangesAfterAdd(QString workId, qint64 firstNumber, qint64 count, bool insertsBefore);
    QCoro::Task<QList<StoryBlock>> _listGraphBlocks(DatabaseExecutor &executor, QString graphId);
    // Payload readers; numbers truncated toward zero. A payload that is not JSON or a
    // mistyped number fails with a message naming the block and the key.
    static Json _decodeRhythmPayload(const StoryBlock &block);
    // `read` is the tree as the plan was made from it, when the caller has it: the spans are
    // then derived without reading and decoding every block again.
    QCoro::Task<> _applyRhythmRangePlan(DatabaseExecutor &executor, QString graphId, RhythmChapterRangePlan plan,
                                        std::shared_ptr<RhythmTreeBlocks> read = {});
    // Sets the three range keys on a copy of the payload, revision + 1; a missing block is skipped.
    QCoro::Task<> _writeRhythmRange(DatabaseExecutor &executor, QString blockId, RhythmChapterNumberRange range);
    QCoro::Task<> _recomputeDerivedRhythmRanges(DatabaseExecutor &executor, QString graphId,
                                                std::shared_ptr<const RhythmTreeBlocks> read = {});

    // ---- Rhythm-tree seeding, sibling moves and hand-set beat ranges: internals
    QCoro::Task<> _createRhythmBookNode(DatabaseExecutor &executor, StoryGraph graph, StoryWork work,
                                        RhythmTreePlan plan);
    static qint64 _minimumTemplateLeafCount(const RhythmTreeTemplate &rhythmTemplate);
    // The plan of a new outline. `lastWrittenChapter` is the number of the work's last body
    // chapter (0 when there is none): an outline always covers what is written, and a work
    // written without a plan of words or chapters gets an outline of its written chapters,
    // not of the 250 an empty plan would give.
    static RhythmTreePlan _resolveRhythmTreePlan(qint64 minimumChapterCount, std::optional<qint64> requestedChapterCount,
                                                 const StoryWork &work, qint64 lastWrittenChapter = 0);
    // The number (sort order + 1) of the work's last body chapter; 0 without one.
    QCoro::Task<qint64> _lastBodyChapterNumber(DatabaseExecutor &executor, QString workId);
    QCoro::Task<> _writeWorkPlanningValues(DatabaseExecutor &executor, RhythmTreePlan plan, QString workId);
    // The beats under the parent by order.
    static QList<StoryBlock> _minorBlocksOf(const RhythmTreeBlocks &tree, const QString &parentBlockId);
    // Sets the block's payload "order" (revision + 1); a missing block is skipped.
    QCoro::Task<> _writeRhythmOrder(DatabaseExecutor &executor, QString blockId, qint64 order);

    // ---- Summary sync: internals
    static bool _blockContainsChapterNumber(const StoryBlock &block, qint64 chapterNumber);

    // ---- World graph: internals
    QCoro::Task<StoryGraph> _createWorldGraphSeed(DatabaseExecutor &executor, QString workId,
                                                  std::optional<QString> languageCode);
    QCoro::Task<> _setWorldFactionRegion(DatabaseExecutor &executor, QString factionNodeId, QString graphId,
                                         std::optional<QString> regionNodeId);

    // ---- Faction graphs: internals
    // The built-in template named by the graph's first "faction_book" node, or none.
    QCoro::Task<const FactionGraphTemplate *> _resolveFactionTemplateForGraph(DatabaseExecutor &executor,
                                                                              QString graphId);
    QCoro::Task<StoryGraphNode> _addFactionRegion(DatabaseExecutor &executor, QString graphId, QString name,
                                                  QString subtitle, QString workId);
    QCoro::Task<StoryGraphNode> _addFactionFaction(DatabaseExecutor &executor, QString alignment, QString graphId,
                                                   qint64 influence, QString name, QString regionNodeId,
                                                   QString subtitle, QString workId);
    QCoro::Task<> _deleteFactionRegion(DatabaseExecutor &executor, QString regionNodeId);

    // ---- Power graphs: internals
    QCoro::Task<> _assignCharactersToPowerStage(DatabaseExecutor &executor, QString stageName, QString stageNodeId,
                                                QStringList chosenIds, QString workId);
    // Rewrites each stage's "characterCount" and "characterNames" from the formal characters
    // standing on it; missing nodes and blocks are skipped.
    QCoro::Task<> _syncPowerStageCharacterCounts(DatabaseExecutor &executor, QStringList stageIds, QString workId);
    // A deleted stage leaves no character standing on it: every character of the work naming
    // it loses its stage (temporary ones too).
    QCoro::Task<> _clearPowerStageOfCharacters(DatabaseExecutor &executor, QString workId, QString stageNodeId);

    // ---- Relationship graphs: internals
    QCoro::Task<> _reorderBondEventsForCharacterLane(DatabaseExecutor &executor, QString characterGraphNodeId,
                                                     QString graphId, std::optional<QString> rhythmGraphId);
    QCoro::Task<StoryGraphNode> _ensureBondProtagonistNode(DatabaseExecutor &executor, StoryGraphBundle bundle,
                                                           StoryGraph graph, QString workId);
    // The work's character of that (trimmed) name, promoted when it ranks below `roleTier`;
    // else a new one of source type "bond_template".
    QCoro::Task<StoryBlock> _findOrCreateBondCharacter(DatabaseExecutor &executor, QString name,
                                                       StoryCharacterRoleTier roleTier, QString workId);
    static Json _buildBondCharacterPayload(const StoryCharacterProfile &profile, quint32 color,
                                           const QString &origin = QStringLiteral("manual"),
                                           const std::optional<QString> &role = std::nullopt);
    static Json _buildBondCharacterPayloadFromBlock(const StoryBlock &block, quint32 color);

    // ---- Shared helpers: internals
    // Milliseconds since the epoch, taken once per operation.
    qint64 _now() const { return _clock->nowMs(); }

    QCoro::Task<StoryWork> _workOrThrow(DatabaseExecutor &executor, QString workId);
    // The work, when its chapters may change: an archived or trashed work is read until it is
    // restored, whichever page asks, and fails with "work_read_only".
    QCoro::Task<StoryWork> _writableWorkOrThrow(DatabaseExecutor &executor, QString workId);
    QCoro::Task<StoryChapter> _chapterOrThrow(DatabaseExecutor &executor, QString chapterId);
    // Deletes what files a deleted chapter leaves, logging failures.
    QCoro::Task<> _deleteChapterFiles(StoryChapter chapter, QList<StoryContentSnapshot> snapshots);
    // Places, files and inserts a new chapter; returns its sort order.
    QCoro::Task<qint64> _addChapterRow(DatabaseExecutor &executor, StoryChapterDraft draft, QString workId,
                                       QString chapterId, qint64 now, bool *insertsBefore);

    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<ChapterDocumentStore> _documentStore;
    std::shared_ptr<AppClock> _clock;
    QHash<QString, std::shared_ptr<ChapterSourceMutex>> _chapterSourceLocks;
    AnalysisLiveRuns _liveAnalysisRuns;
};

template <typename Fn>
std::invoke_result_t<Fn &> StoryRepository::withChapterSourceLock(QString chapterId, Fn action) {
    using Result = typename detail::DatabaseTaskValue<std::invoke_result_t<Fn &>>::type;
    std::shared_ptr<ChapterSourceMutex> mutex = chapterSourceMutex(chapterId);
    // Released when this frame ends, whether the action returned or failed.
    ChapterSourceLockHold hold = co_await mutex->lock();
    if constexpr (std::is_void_v<Result>) {
        co_await action();
    } else {
        Result result = co_await action();
        co_return result;
    }
}

} // namespace inkvale
