/*
 * Carries out an accepted suggestion: the payload's mode picks a handler, which changes the story
 * inside one database transaction, and the row is marked applied in that same transaction. Chapter
 * text lives in files that a rollback doesn't reach, so earlier texts are collected in a list and
 * put back by hand on failure. The order is fixed: flush the editors, take the chapter lock, open
 * the transaction, read the row again, check it, run the handler. The lock is held until the files
 * and the database agree again, and the editor reloads after that.
 */
#include "features/story/data/story_repository.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/ai_story_suggestion_modes.h"
#include "shared/domain/open_editor_registry.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/data/story_chapter_body_change.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/story_refusal.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

constexpr QLatin1StringView storyApplySource{"story_suggestion_apply"};
constexpr QLatin1StringView storyApplyChapterPatch{"chapter_patch"};

using StorySuggestionHandler = QCoro::Task<> (StoryRepository::*)(StorySuggestionApply &, StorySuggestion, Json);

// The payload's "mode": none when absent or null, a type error when it is not a text.
std::optional<QString> storyApplyMode(const Json &payload) {
    const auto found = payload.find("mode");
    if (found == payload.end() || found->is_null()) return std::nullopt;
    return json::strictString(payload, "mode");
}

// Raised when the chapter's text can't be shown to be the one the suggestion was made from.
StateError storyApplyStale() { return StoryRefusal(StoryRefusal::suggestionStale); }

// Raised when the lock that was taken doesn't fit the chapter about to be written, or the row as
// it reads now.
StateError storyApplyChanged() { return StoryRefusal(StoryRefusal::suggestionChangedWhileApplying); }

// Blank text counts as missing; other text is returned untrimmed.
std::optional<QString> storyApplyNonBlank(const std::optional<QString> &text) {
    if (!text || TextRules::isBlank(*text)) return std::nullopt;
    return text;
}

// Whether the row's mode writes a chapter body; read leniently, the apply reports bad payloads.
bool storyApplyWritesBody(const StorySuggestion &suggestion) {
    // A payload without a mode, or with a mode that isn't text, gives false here. The strict
    // reading in _applySuggestionUnlocked then reports it.
    const Json payload = StoryRepository::decodeObjectOrEmpty(suggestion.payloadJson);
    const auto mode = payload.find("mode");
    return mode != payload.end() && mode->is_string() &&
           json::toQString(mode->get<std::string>()) == storyApplyChapterPatch;
}

} // namespace

// ---- Executor forms of the reads the handlers use

QCoro::Task<StoryWork> StoryRepository::getWorkOrThrow(DatabaseExecutor &executor, QString workId) {
    // Reading through the caller's executor lets a handler see rows its own transaction has
    // already changed.
    co_return co_await _workOrThrow(executor, workId);
}

QCoro::Task<StoryChapter> StoryRepository::getChapterOrThrow(DatabaseExecutor &executor, QString chapterId) {
    co_return co_await _chapterOrThrow(executor, chapterId);
}

QCoro::Task<QList<StoryGraph>> StoryRepository::listGraphs(DatabaseExecutor &executor, QString workId) {
    co_return co_await _database->storyGraphs().listByWork(executor, workId);
}

// ---- Source binding

bool StoryRepository::_isSourceBoundSuggestion(const StorySuggestion &suggestion) {
    // A suggestion is bound to its source when it has one of these kinds and names both a chapter
    // and the hash of the analysed text. If either is blank there is nothing to compare, so it
    // counts as unbound. Callers rely on this test before they dereference chapterId and
    // contextHash.
    static const QStringList kinds = {QStringLiteral("ai_analyzeChapter"), QStringLiteral("character_extract"),
                                      QStringLiteral("relationship_extract")};
    return kinds.contains(suggestion.kind) && storyApplyNonBlank(suggestion.chapterId) &&
           storyApplyNonBlank(suggestion.contextHash);
}

// Names the one chapter whose lock an apply must hold. A source-bound row locks the chapter it was
// made from; a chapter_patch locks its target, or its own chapter when the target is blank. Other
// suggestions need no lock.
std::optional<QString> StoryRepository::_suggestionLockChapter(const StorySuggestion &suggestion) {
    if (_isSourceBoundSuggestion(suggestion)) return suggestion.chapterId;
    if (!storyApplyWritesBody(suggestion)) return std::nullopt;
    if (const auto target = storyApplyNonBlank(suggestion.targetId)) return target;
    return storyApplyNonBlank(suggestion.chapterId);
}

void StoryRepository::_requireSuggestionWork(const StorySuggestion &suggestion, const QString &targetWorkId) {
    if (targetWorkId != suggestion.workId) throw StoryRefusal(StoryRefusal::suggestionOfOtherWork);
}

// Runs the action under the source chapter's lock, so the text can't be saved between the hash
// check and what the action writes. Unbound suggestions run at once without a lock.
QCoro::Task<> StoryRepository::_withSuggestionSourceLock(StorySuggestion suggestion,
                                                         std::function<QCoro::Task<>()> action) {
    if (!_isSourceBoundSuggestion(suggestion)) {
        co_await action();
        co_return;
    }
    co_await withChapterSourceLock(*suggestion.chapterId, action);
}

// Passes in silence for unbound suggestions. For bound ones the chapter must belong to the same
// work, still have a hash, and match the hash stored with the suggestion. It should run in the
// transaction that acts on the answer.
QCoro::Task<> StoryRepository::_assertSuggestionSourceCurrent(DatabaseExecutor &executor, StorySuggestion suggestion) {
    if (!_isSourceBoundSuggestion(suggestion)) co_return;
    const StoryChapter chapter = co_await _chapterOrThrow(executor, *suggestion.chapterId);
    _requireSuggestionWork(suggestion, chapter.workId);
    // A row that lost its hash can no longer show that its text is the one analysed.
    if (TextRules::isBlank(chapter.contentHash.value_or(QString()))) throw storyApplyStale();
    const StoryChapterSourceSnapshot source = co_await readVerifiedChapterSource(executor, chapter.id);
    // Both sides are trimmed, so stray whitespace around a stored hash doesn't make a suggestion
    // stale.
    if (TextRules::trim(source.chapter.contentHash.value_or(QString())) != TextRules::trim(*suggestion.contextHash)) {
        throw storyApplyStale();
    }
}

// ---- Apply

QCoro::Task<> StoryRepository::applySuggestion(QString suggestionId, bool authorReviewed) {
    co_await applySuggestion(suggestionId, StorySuggestionApplyHooks{}, authorReviewed);
}

QCoro::Task<> StoryRepository::applySuggestion(QString suggestionId, StorySuggestionApplyHooks hooks,
                                               bool authorReviewed) {
    const StorySuggestion first = co_await getSuggestionOrThrow(suggestionId);
    const std::optional<QString> lockChapter = _suggestionLockChapter(first);
    // A row that isn't accepted will be refused further on, so the editors aren't flushed for it.
    const bool writesBody = storyApplyWritesBody(first) && first.status == QStringLiteral("accepted");
    // The editors' unsaved words go to disk first, so the patch extends them and no later
    // autosave overwrites it. Their saves take the chapter lock, hence before ours.
    if (writesBody && editorRegistry) {
        std::exception_ptr flushFailure;
        try {
            co_await editorRegistry->waitForQuiescence(first.workId);
        } catch (...) {
            flushFailure = std::current_exception();
        }
        if (flushFailure) {
            // The cause goes to the log, and the author gets a refusal that speaks of unsaved
            // edits. No lock is held and nothing has been applied at this point.
            AppDiagnostics::logError(flushFailure, std::nullopt, storyApplySource);
            throw StoryRefusal(StoryRefusal::chapterHasUnsavedEdits);
        }
    }

    // Lock first, then the transaction: a save holding the lock may be waiting for the
    // database, never the other way round.
    ChapterSourceLockHold hold;
    // Without a chapter to lock, the hold stays empty and the apply relies on the transaction
    // alone.
    if (lockChapter) hold = co_await chapterSourceMutex(*lockChapter)->lock();

    // Declared outside the transaction body because it is needed after a rollback, which undoes
    // rows but not chapter files.
    QList<StoryBodyWrite> bodyWrites;
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        // The first copy may be out of date after waiting for the editors and the lock, so
        // decisions are made on this one.
        const StorySuggestion row = co_await getSuggestionOrThrow(tx, suggestionId);
        // If the payload or target moved meanwhile, the handler might write a chapter whose lock
        // isn't held, so the apply stops here.
        if (_suggestionLockChapter(row) != lockChapter) throw storyApplyChanged();
        StorySuggestionApply apply{tx, lockChapter, bodyWrites, authorReviewed};
        co_await _applySuggestionUnlocked(apply, row, hooks);
    };
    // C++ doesn't allow co_await inside a catch block. The exception is kept, the files are
    // restored after the block, and then it is thrown on unchanged.
    std::exception_ptr failure;
    try {
        co_await _database->transaction(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Still under the lock, so no save of the chapter sees the rolled-back body.
        co_await _restoreBodyWrites(bodyWrites);
        std::rethrow_exception(failure);
    }
    // Released before the editor reloads, so the reload doesn't run under our lock. Body saves are
    // limited to the locked chapter, so the first entry names the right one; an empty list means
    // no text was written.
    hold.release();
    if (!bodyWrites.isEmpty() && editorRegistry) editorRegistry->reloadChapter(first.workId, bodyWrites.front().documentId);
}

// Must run inside the transaction, with the chapter lock already taken where one is needed. A
// throw from a check, a hook or the handler undoes all rows together, so the suggestion stays
// accepted and can be applied again.
QCoro::Task<> StoryRepository::_applySuggestionUnlocked(StorySuggestionApply &apply, StorySuggestion suggestion,
                                                        StorySuggestionApplyHooks hooks) {
    if (suggestion.status != QStringLiteral("accepted")) {
        throw StoryRefusal(StoryRefusal::suggestionNotAccepted);
    }
    co_await _assertSuggestionSourceCurrent(apply.tx, suggestion);
    // Compared exactly. Modes without a handler here answer as unsupported.
    static const QHash<QString, StorySuggestionHandler> handlers = {
        {storyApplyChapterPatch, &StoryRepository::_applyChapterSuggestion},
        {QStringLiteral("chapter_meta"), &StoryRepository::_applyChapterMetaSuggestion},
        {QStringLiteral("work_meta"), &StoryRepository::_applyWorkMetaSuggestion},
        {QStringLiteral("block_create"), &StoryRepository::_applyBlockCreateSuggestion},
        {QStringLiteral("character_block_create"), &StoryRepository::_applyCharacterBlockCreateSuggestion},
        {QStringLiteral("block_update"), &StoryRepository::_applyBlockUpdateSuggestion},
        {QStringLiteral("character_block_update"), &StoryRepository::_applyCharacterBlockUpdateSuggestion},
        {QStringLiteral("block_patch"), &StoryRepository::_applyBlockSuggestion},
        {QStringLiteral("graph_patch"), &StoryRepository::_applyGraphSuggestion},
        {QStringLiteral("faction_create"), &StoryRepository::_applyFactionSuggestion},
        {QStringLiteral("power_stage_create"), &StoryRepository::_applyPowerStageSuggestion},
        {QStringLiteral("outline_beat_create"), &StoryRepository::_applyOutlineBeatCreateSuggestion},
        {QStringLiteral("arc_segment_create"), &StoryRepository::_applyArcSegmentSuggestion},
        {QStringLiteral("rhythm_beat_merge"), &StoryRepository::_applyRhythmBeatMergeSuggestion},
        {QStringLiteral("rhythm_stage_split"), &StoryRepository::_applyRhythmStageSplitSuggestion},
        {QStringLiteral("rhythm_bootstrap_create"), &StoryRepository::_applyRhythmBootstrapSuggestion},
        {QStringLiteral("relationship_review"), &StoryRepository::_applyRelationshipReviewSuggestion},
    };
    const Json payload = _decodeObject(suggestion.payloadJson);
    const std::optional<QString> mode = storyApplyMode(payload);
    const StorySuggestionHandler handler = mode ? handlers.value(*mode, nullptr) : nullptr;
    // Read-only analysis modes have no handler and change no story data, but they still run the
    // hooks and end up marked applied.
    if (!handler && !AiStorySuggestionModes::isReadOnlyAnalysis(mode)) {
        throw StoryRefusal(StoryRefusal::suggestionModeUnsupported);
    }
    if (hooks.beforeHandler) co_await hooks.beforeHandler(apply.tx, suggestion);
    if (handler) co_await (this->*handler)(apply, suggestion, payload);
    if (hooks.afterHandler) co_await hooks.afterHandler(apply.tx, suggestion);
    // Comes last, so a suggestion is marked applied only after its handler and both hooks have
    // succeeded.
    co_await _database->storySuggestions().markApplied(apply.tx, suggestion.id, _now());
}

// ---- Body writes inside an apply

QCoro::Task<> StoryRepository::_saveChapterMarkdownLocked(StorySuggestionApply &apply, QString chapterId,
                                                          QString markdown) {
    // An apply without a lock has no lockedChapterId, which differs from every id, so it can't
    // write a body either.
    if (apply.lockedChapterId != chapterId) throw storyApplyChanged();
    const StoryChapter chapter = co_await _chapterOrThrow(apply.tx, chapterId);
    const QString hash = storyContentHash(markdown);
    const qint64 count = countMixedLanguageWords(markdown);
    // Identical text is skipped only when path, hash and word count all match and the file is
    // really there. If the file is gone, the matching row isn't enough and the text is written
    // again.
    if (chapter.contentPath && chapter.contentHash == hash && chapter.wordCount == count) {
        const ChapterContentFormat format = _resolveChapterContentFormatForMarkdownRead(chapter);
        // Looks under the format the row records, which need not be the markdown format used for
        // the write below.
        const QString documentId =
            ChapterDocumentStore::chapterDocumentIdForRead(chapter.id, chapter.contentPath, format);
        const bool present = co_await _documentStore->chapterExists(documentId, format, chapter.workId);
        if (present) co_return;
    }
    const qint64 now = _now();
    // Recorded before the write, so even a write that fails half-way is put back.
    const std::optional<QString> prior =
        co_await _documentStore->readChapterContent(chapter.id, chapter.workId, ChapterContentFormat::markdown);
    apply.bodyWrites.append(StoryBodyWrite{chapter.workId, chapter.id, prior});
    const ChapterDocumentRef ref = co_await _documentStore->writeChapterContent(chapter.id, markdown, chapter.workId,
                                                                                ChapterContentFormat::markdown);
    // The row takes the new document reference, hash and count in the same transaction. Mentions
    // and work statistics follow, once the chapter row is up to date.
    const StoryChaptersCompanion change = chapterBodyChange(chapter, ref, hash, count, now);
    const SqlValue key(chapter.id);
    co_await _database->storyChapters().updateByKey(apply.tx, change, key);
    co_await _recountChapterMentions(apply.tx, chapter.workId, chapter.id, markdown);
    co_await _refreshWorkStats(apply.tx, chapter.workId, now);
}

// Goes backwards so that the oldest text wins. If a chapter went from A to B to C, the list holds
// A, then B; restoring B first and A last leaves A.
QCoro::Task<> StoryRepository::_restoreBodyWrites(QList<StoryBodyWrite> writes) {
    for (qsizetype i = writes.size() - 1; i >= 0; --i) {
        const StoryBodyWrite &write = writes[i];
        std::exception_ptr restoreFailure;
        try {
            // An empty earlier text is still text and is written back. Only a missing one means
            // there was no document before, so the new file is removed.
            if (write.priorText) {
                co_await _documentStore->writeChapterContent(write.documentId, *write.priorText, write.workId,
                                                             ChapterContentFormat::markdown);
            } else {
                co_await _documentStore->deleteChapterFile(write.documentId, write.workId,
                                                           ChapterContentFormat::markdown);
            }
        } catch (...) {
            restoreFailure = std::current_exception();
        }
        // One failed restore is logged and the loop goes on, so the remaining chapters are still
        // put back and the caller can rethrow the failure that started it.
        if (restoreFailure) AppDiagnostics::logError(restoreFailure, std::nullopt, storyApplySource);
    }
}

} // namespace inkvale
