/*
 * Replaces the text of an open chapter from a history version, an import or a recovery draft,
 * after first putting the current text in the history. Such a replacement notes the chapter id and
 * generation at its start and compares them again after a wait, so a chapter opened meanwhile is
 * not overwritten with another one's text. Restores and some imports go on to build a new editor
 * state and save it; the other imports and recovery drafts are applied to the open state as one
 * undo step. The rest stores the caret and scroll position per work, puts them back once a chapter
 * is open, and reads the text out for export.
 */
#include "features/library/application/chapter_editor_content.h"

#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/codec/novel_plain_text.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_transaction.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/story/domain/document_parse_integrity.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_content_hash.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

// ---- History snapshots

void ChapterEditorContent::_scheduleHistorySnapshot() {
    // Each call drops the previous timer handle before it takes a new one, so the checkpoint is
    // counted from the latest call. With autosave off there are no idle checkpoints, but the
    // forced ones taken before a replacement do not pass through here.
    if (_setup.readOnly() || !_options.autosaveEnabled) return;
    _historySnapshotTimer.reset();
    QPointer<ChapterEditorContent> self(this);
    _historySnapshotTimer = _clock->schedule(historySnapshotDelayMs, [self] {
        // The timer can fire after the editor is destroyed, which empties the QPointer, or after
        // it was disposed but not yet deleted. Both have to be ruled out before a member is
        // touched.
        if (!self || self->_disposed) return;
        QCoro::Task<> snapshot = self->_saveHistorySnapshotIfNeeded(false, QStringLiteral("idle_checkpoint"));
        _detach(std::move(snapshot));
    });
}

// Polls until the running save ends, but gives up after activeSavePolls sleeps. A return is
// therefore no proof that saving is over, nor that the editor still exists; the caller has to
// check its target again.
QCoro::Task<> ChapterEditorContent::_waitForActiveSaveToFinish() {
    QPointer<ChapterEditorContent> self(this);
    // A copy, so that the sleep does not depend on a member of an object that may be destroyed
    // while it runs.
    std::shared_ptr<AppClock> clock = _clock;
    for (int poll = 0; poll < activeSavePolls; ++poll) {
        if (!self || self->_disposed || !self->_saving) co_return;
        co_await AppClock::sleep(clock, activeSavePollMs);
    }
}

// With force unset, a failure is logged and swallowed; with force set, it is thrown as
// chapter_snapshot_failed so that the caller stops. A chapter that changed during a wait makes it
// return quietly even when forced, which is why the replacing methods call
// _ensureReplaceTargetCurrent right afterwards.
QCoro::Task<> ChapterEditorContent::_saveHistorySnapshotIfNeeded(bool force, QString reason) {
    if (!_editorState || _disposed) co_return;
    QPointer<ChapterEditorContent> self(this);
    // Taken before any wait: a chapter switch during the wait must not file this chapter's
    // text under the next one.
    const std::shared_ptr<EditorState> state = _editorState;
    const ReplaceTarget target = _replaceTarget();
    // The repository, profile and ids are copied into the coroutine for the same reason as the
    // state: after a wait the members may describe another chapter or be gone.
    std::shared_ptr<ChapterEditorRepository> repository = _repository;
    const EditorProfile profile = _setup.profile();
    const QString chapterId = target.chapterId;
    const QString workId = _chapter ? _chapter->workId : QString();
    const bool chapterLoaded = _chapter.has_value();
    co_await _waitForActiveSaveToFinish();
    if (!_isReplaceTargetCurrent(self, target)) co_return;
    try {
        QString markdown;
        if (profile == EditorProfile::document) {
            // The encoder is copied because the images are stored in between, and this object may
            // not outlive that wait. The novel branch has no wait after the target check and can
            // use the member.
            const std::function<QString(const EditorDocument &, EditorProfile)> encode = _options.encodeMarkdown;
            const EditorDocument stored = co_await _persistDocumentImageAssets(repository, state->document(), chapterId,
                                                                               workId, chapterLoaded);
            if (!_isReplaceTargetCurrent(self, target)) co_return;
            markdown = encode(stored, profile);
        } else {
            markdown = _encode(state->document(), profile);
        }
        // Blank text leaves no snapshot, forced or not, so an empty chapter can be replaced
        // without an entry in the history.
        if (TextRules::isBlank(markdown)) co_return;
        const qint64 words = countMixedLanguageWords(ChapterTextViews::_collectPlainText(state->document()));
        const QString hash = storyContentHash(markdown);
        const qint64 now = _clock->nowMs();
        // The repository decides from the new hash and word count, the time, and what was last
        // stored. The three _lastHistorySnapshot fields are this editor's memory of that last
        // entry.
        if (!repository->shouldPersistSnapshot(hash, words, force, _lastHistorySnapshotAt, _lastHistorySnapshotHash,
                                               _lastHistorySnapshotWordCount, now)) {
            co_return;
        }
        co_await repository->saveChapterSnapshot(chapterId, markdown, reason, force);
        // Noted after the write has succeeded, and for the same chapter only. Setting these
        // earlier would have the next checkpoint compared with a text that was not stored, or with
        // one from another chapter.
        if (_isReplaceTargetCurrent(self, target)) {
            self->_lastHistorySnapshotAt = now;
            self->_lastHistorySnapshotHash = hash;
            self->_lastHistorySnapshotWordCount = words;
        }
    } catch (...) {
        // A checkpoint is a convenience: its failure changes nothing, the next one tries
        // again. A forced one is the only copy of a text about to be replaced, so the
        // replacement must not go ahead without it.
        const std::exception_ptr error = std::current_exception();
        _logFailure(QStringLiteral("[LibraryChapterEditor] history snapshot failed chapterId=%1 reason=%2 error=%3")
                        .arg(chapterId, reason, describeException(error)),
                    error);
        if (force) {
            throw AppException(QStringLiteral("chapter_snapshot_failed"),
                               QStringLiteral("The current text could not be kept in the history; nothing was "
                                              "replaced: ") +
                                   describeException(error));
        }
    }
}

// The id alone cannot tell two editing sessions of one chapter apart, so the generation is kept
// beside it and both are compared.
ChapterEditorContent::ReplaceTarget ChapterEditorContent::_replaceTarget() const {
    return ReplaceTarget{_chapterId, _generation};
}

// Works through the weak pointer alone and tests it first, so the question can still be asked once
// the editor has been destroyed.
bool ChapterEditorContent::_isReplaceTargetCurrent(const QPointer<ChapterEditorContent> &self,
                                                    const ReplaceTarget &target) {
    return self && !self->_disposed && self->_generation == target.generation &&
           self->_chapterId == target.chapterId;
}

// The throwing form, for operations whose caller must learn that nothing was replaced. Snapshots
// use the boolean form and simply stop.
void ChapterEditorContent::_ensureReplaceTargetCurrent(const QPointer<ChapterEditorContent> &self,
                                                       const ReplaceTarget &target) {
    if (_isReplaceTargetCurrent(self, target)) return;
    throw AppException(QStringLiteral("chapter_replace_cancelled"),
                       QStringLiteral("The chapter changed before its text could be replaced; nothing was changed: ") +
                           target.chapterId);
}

// Runs in a fixed order: snapshot of the current text, decoding of the version, rescue of an
// unreadable body, then the replacement. The target is checked after each of the waits before the
// replacement, and up to that point the open document is untouched, so a failure or a chapter
// switch leaves it as it was.
QCoro::Task<> ChapterEditorContent::restoreSnapshotMarkdown(QString markdown) {
    if (_setup.readOnly()) co_return;
    QPointer<ChapterEditorContent> self(this);
    const ReplaceTarget target = _replaceTarget();
    co_await _saveHistorySnapshotIfNeeded(true, QStringLiteral("before_restore"));
    _ensureReplaceTargetCurrent(self, target);
    // A version comes back exactly as a load would read it: its paragraphs are not split
    // again at single line breaks.
    const QString source = ChapterTextViews::_sanitizeEditorMarkdown(
        _withoutControlCharacters(markdown, target.chapterId, QStringLiteral("snapshot")));
    EditorDocument document = decodeEditorDocumentFromMarkdown(source, self->_setup.profile());
    // The answer says whether the save refusal may end. It is fetched before the replacement
    // because it needs the body still on disk, which the replacement's save would overwrite.
    const bool lift = co_await self->_keepUnfaithfulBodyBeforeReplacing(document, source,
                                                                        QStringLiteral("before_restore"), target);
    _ensureReplaceTargetCurrent(self, target);
    // The version's words were written when it was: today's figure stays as it is.
    self->_restoreUnwritten = true;
    // _restoreUnwritten has to be set before this call, since the save happens inside it.
    // _planWrite turns the flag into countsAsWriting = false, _writePlanBody then hands over no
    // word count, and _saveDocumentSnapshot clears the flag once the body is stored.
    co_await self->_replaceDocumentFromImport(std::move(document), target, lift);
}

// Takes one of two routes after the snapshot: a transaction on the open state, which the author
// can undo, or a fresh editor state when there is none to edit or the chapter failed its integrity
// check.
QCoro::Task<> ChapterEditorContent::importText(QString text) {
    if (_setup.readOnly()) co_return;
    QPointer<ChapterEditorContent> self(this);
    const ReplaceTarget target = _replaceTarget();
    co_await _saveHistorySnapshotIfNeeded(true, QStringLiteral("before_import"));
    _ensureReplaceTargetCurrent(self, target);
    text = _withoutControlCharacters(text, target.chapterId, QStringLiteral("import"));
    const bool novel = self->_setup.profile() == EditorProfile::novel;
    // Its lines reading "placeholder" are the author's; in novel text, one that already reads
    // as the stored escape of such a line is escaped once more, so each comes back as typed.
    constexpr auto authored = ChapterTextViews::PlaceholderLineOwner::author;
    // The Markdown source is needed by the document profile alone: to decode it here, and to
    // compare it with the decoded document in _keepUnfaithfulBodyBeforeReplacing, which returns
    // before reading it for a novel.
    const QString source = novel ? QString() : ChapterTextViews::_sanitizeEditorMarkdown(text, {}, authored);
    EditorDocument document =
        novel ? novelPlainTextToDocument(
                    PlaceholderLines::escapeNovelLines(ChapterTextViews::_preprocessImportContent(text, authored)))
              : decodeEditorDocumentFromMarkdown(source, EditorProfile::document);
    // In an open, editable editor the import is one undo step, so the author can take it
    // back at once; the save follows without waiting for the debounce.
    const std::shared_ptr<EditorState> state = self->_editorState;
    // A chapter that failed the integrity check is kept off this route even with an editable
    // state: its unreadable body must first go into the history, and its refusal to save has to be
    // dealt with, which the other route does.
    if (state && state->isEditable() && !self->_documentParseIntegrityFailed && self->_canReplaceDocument()) {
        EditorTransaction transaction;
        transaction.replaceDocument(ChapterTextViews::_normalizeDocument(std::move(document), self->_setup.profile()))
            .setHistory(EditorTransaction::History::newStep);
        // A transaction that is not applied is an error here, not a silent no-op; otherwise the
        // caller would take the import for done.
        if (!state->apply(std::move(transaction))) throw StateError(QStringLiteral("chapter_not_loaded"));
        // The count is brought up to date before changed() is emitted, so listeners that read it
        // get the figure for the imported text.
        self->_wordCount =
            static_cast<int>(countMixedLanguageWords(ChapterTextViews::_collectPlainText(state->document())));
        emit self->changed();
        co_await self->_saveDocument();
        co_return;
    }
    // Same sequence as in a restore, but without _restoreUnwritten: imported words are passed on
    // as a word count when the body is written.
    const bool lift =
        co_await self->_keepUnfaithfulBodyBeforeReplacing(document, source, QStringLiteral("before_import"), target);
    _ensureReplaceTargetCurrent(self, target);
    co_await self->_replaceDocumentFromImport(std::move(document), target, lift);
}

// Unlike a restore, the draft goes into the open state as an undoable step, and this method
// neither builds a new state nor waits for a save.
QCoro::Task<> ChapterEditorContent::applyRecoveryDraft(QString markdown) {
    QPointer<ChapterEditorContent> self(this);
    const ReplaceTarget target = _replaceTarget();
    co_await _saveHistorySnapshotIfNeeded(true, QStringLiteral("before_restore"));
    _ensureReplaceTargetCurrent(self, target);
    const std::shared_ptr<EditorState> state = self->_editorState;
    // A chapter that cannot be edited raises an error here, where restore and import return
    // quietly when read-only. The caller thus cannot mistake a draft that was not applied for one
    // that was.
    if (!state || !state->isEditable() || self->_setup.readOnly()) throw StateError(QStringLiteral("chapter_not_loaded"));
    // A draft is kept under a "# " line with the chapter's title, which is not body text.
    QSet<QString> titles;
    // Both titles are collected because they differ while a rename is unsaved. With a stored title
    // "Dawn" and a local one "Dusk", a draft may start with either "# Dawn" or "# Dusk", depending
    // on when it was written.
    if (self->_chapter) titles.insert(TextRules::trim(self->_chapter->title));
    if (self->_localTitle) titles.insert(TextRules::trim(*self->_localTitle));
    const EditorProfile profile = self->_setup.profile();
    const QString draft = _withoutControlCharacters(markdown, target.chapterId, QStringLiteral("recovery_draft"));
    EditorDocument document = ChapterTextViews::_normalizeDocument(
        decodeEditorDocumentFromMarkdown(ChapterTextViews::_sanitizeEditorMarkdown(draft, titles), profile), profile);
    // Replacing through a new history step keeps the text that was open one undo away, besides the
    // snapshot taken above.
    EditorTransaction transaction;
    transaction.replaceDocument(std::move(document)).setHistory(EditorTransaction::History::newStep);
    if (!state->apply(std::move(transaction))) throw StateError(QStringLiteral("chapter_not_loaded"));
}

// Asked before a transaction import and again in _replaceDocumentFromImport, since the chapter may
// have been disposed or unloaded during the waits between.
bool ChapterEditorContent::_canReplaceDocument() const {
    if (_disposed || _setup.readOnly() || !_chapter) return false;
    // A chapter whose body could not be read at all is never replaced (and so never written
    // over); one that failed only the strict decode may be, with its saves still refused.
    return _editorState != nullptr || _documentParseIntegrityFailed;
}

// Returns true when the refusal to save may be lifted, but does not lift it. The flag is cleared
// in _replaceDocumentFromImport, so a cancelled or failed replacement leaves the chapter's file
// protected as before.
QCoro::Task<bool> ChapterEditorContent::_keepUnfaithfulBodyBeforeReplacing(
    EditorDocument document, QString markdown, QString reason, ReplaceTarget target) {
    // Nothing has to be rescued when the chapter was read properly, and novels are not subject to
    // the refusal, as _saveBlockCode shows.
    if (!_documentParseIntegrityFailed || _setup.profile() != EditorProfile::document) co_return false;
    // Only a document that reads back as it was written may end the refusal; another
    // unfaithful one opens with its saves refused, and the file stays as it is.
    const DocumentParseIntegrityReport report =
        DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(document, markdown);
    if (report.failed) {
        for (const QString &line : report.logLines()) _log(line);
        co_return false;
    }
    QPointer<ChapterEditorContent> self(this);
    std::shared_ptr<ChapterEditorRepository> repository = _repository;
    const QString chapterId = target.chapterId;
    // The file still holds the text the editor could not read: it goes into the history
    // before anything may write over it.
    std::optional<ChapterBodyRead> body;
    std::exception_ptr failure;
    // The failure is carried out of the handler in a variable because the target check comes
    // first: if the chapter changed during the read, the caller gets chapter_replace_cancelled and
    // not a snapshot error.
    try {
        body = co_await repository->readChapterBody(chapterId);
    } catch (...) {
        failure = std::current_exception();
    }
    _ensureReplaceTargetCurrent(self, target);
    // The failure test must come first, as body holds no value after a failed read. A missing file
    // or a blank body has nothing worth keeping, and the refusal may then be lifted without a
    // history entry.
    if (!failure && body->exists && !TextRules::isBlank(body->text)) {
        try {
            // The raw file text is stored, not an encoding of the editor's document, because the
            // document is exactly what did not match the file. The true asks for a forced entry.
            co_await repository->saveChapterSnapshot(chapterId, body->text, reason, true);
        } catch (...) {
            failure = std::current_exception();
        }
        _ensureReplaceTargetCurrent(self, target);
    }
    if (failure) {
        _logFailure(QStringLiteral("[LibraryChapterEditor] unreadable body not kept chapterId=%1 error=%2")
                        .arg(chapterId, describeException(failure)),
                    failure);
        throw AppException(QStringLiteral("chapter_snapshot_failed"),
                           QStringLiteral("The chapter's unreadable text could not be kept in the history; nothing "
                                          "was replaced: ") +
                               describeException(failure));
    }
    _log(QStringLiteral("[LibraryChapterEditor] unreadable body kept in the history chapterId=%1 reason=%2")
             .arg(chapterId, reason));
    co_return true;
}

// Swaps in a new editor state and saves it. Callers have to take the snapshot and settle
// liftSaveRefusal beforehand; from here on the old state is released.
QCoro::Task<> ChapterEditorContent::_replaceDocumentFromImport(EditorDocument document, ReplaceTarget target,
                                                               bool liftSaveRefusal) {
    _ensureReplaceTargetCurrent(QPointer<ChapterEditorContent>(this), target);
    if (!_canReplaceDocument()) throw StateError(QStringLiteral("chapter_not_loaded"));
    // Cleared before the save at the end, which _saveBlockCode would otherwise turn away. When the
    // argument is false the flag stays set and that save throws.
    if (liftSaveRefusal) _documentParseIntegrityFailed = false;
    _releaseEditorState();
    // Read before _dirty is set below, because the unsaved report is sent just for the step from
    // clean to dirty.
    const bool wasClean = !_dirty && !_saving;
    _ensureEditorState(document, false);
    // A new state has no caret, and keys without one go nowhere: the caret waits at the end
    // of the new text, where the author who types at once writes. The old writing position
    // belonged to the replaced text and would land in the middle of a word.
    if (const std::optional<TextPosition> end = _editorState->document().lastTextPosition()) {
        // A collapsed selection at the last text position. A document without text has no such
        // position, and the new state then stays without a caret.
        _editorState->updateSelection(TextSelection::collapsed(*end), SelectionUpdateReason::searchHighlight,
                                      SelectionExtras::quiet());
    }
    if (!_viewport || _viewport->isActiveSurface()) emit focusRequested();
    _loadState = LoadState::loaded;
    _dirty = true;
    // A save already running has taken its text from the replaced document. This flag is what the
    // save loop looks at after each write, and it makes the loop go round again for the new one.
    if (_saving) _changedDuringSave = true;
    _wordCount = static_cast<int>(countMixedLanguageWords(ChapterTextViews::_collectPlainText(_editorState->document())));
    if (wasClean) _report(false, true);
    emit changed();
    // Saved at once instead of through the debounce timer. A failure reaches the caller of the
    // restore or import, with the new text already open and still dirty.
    co_await _saveDocument();
}

// ---- Writing position

void ChapterEditorContent::_scheduleWritingPositionSave() {
    // Closed until _restoreWritingPosition has finished. A caret set while the chapter opens would
    // otherwise be stored over the very position that is about to be read.
    if (!_writingPositionReady || _restoringWritingPosition || _setup.readOnly() || !_chapter) return;
    _writingPositionTimer.reset();
    QPointer<ChapterEditorContent> self(this);
    _writingPositionTimer = _clock->schedule(writingPositionDelayMs, [self] {
        if (!self || self->_disposed) return;
        QCoro::Task<> persist = self->_persistWritingPosition(false);
        _detach(std::move(persist));
    });
}

// Builds the record from the live selection, or from the last known one when the state is gone or
// has none. With force the readiness tests are skipped, as for a flush; read-only or unloaded
// chapters still give nothing.
std::optional<WritingSession> ChapterEditorContent::_writingSessionRecord(bool force) const {
    if (_setup.readOnly() || !_chapter) return std::nullopt;
    if (!force && (!_writingPositionReady || _restoringWritingPosition)) return std::nullopt;
    const bool alive = _editorState && !_editorState->isDisposed();
    const std::optional<TextSelection> selection = alive ? _editorState->selection() : std::nullopt;
    const NodePath path = selection ? selection->start.path : _lastSelectionPath;
    const DocumentNode *node = alive && !path.isEmpty() ? _editorState->document().nodeAt(path) : nullptr;

    // Minus one means not known yet. The value comes from the viewport's own answer, then from its
    // item positions, and last from the caret's top-level block.
    int firstVisible = -1;
    double alignment = 0.0;
    if (_viewport) {
        firstVisible = _viewport->firstVisibleIndex().value_or(-1);
        QList<ChapterEditorViewport::ItemPosition> positions;
        for (const ChapterEditorViewport::ItemPosition &item : _viewport->itemPositions()) {
            // Counts only blocks whose top edge is in view, with edges given as fractions of the
            // viewport. For blocks starting at -0.2, 0.3 and 0.7, the second is chosen with
            // alignment 0.3. If one tall block runs from -0.5 to 1.5 none qualifies, and
            // firstVisibleIndex stays with alignment 0.
            if (item.leadingEdge >= 0.0 && item.leadingEdge < 1.0 && item.trailingEdge > 0.0) positions.append(item);
        }
        if (!positions.isEmpty()) {
            // The lowest index is searched for, so the order in which the viewport lists its items
            // does not matter.
            const auto first = std::min_element(positions.cbegin(), positions.cend(),
                                                [](const auto &a, const auto &b) { return a.index < b.index; });
            firstVisible = first->index;
            alignment = first->leadingEdge;
        }
    }
    if (firstVisible < 0) firstVisible = path.isEmpty() ? 0 : std::max(0, path.first());

    WritingSession record;
    record.workId = _chapter->workId;
    record.chapterId = _chapter->id;
    for (const int index : path) record.nodePath.append(index);
    record.cursorOffset = std::max(0, selection ? selection->start.offset : _lastSelectionOffset);
    // The anchor lets _resolveWritingNode recognise the paragraph after blocks were added or
    // removed above it, when the path alone would point at a neighbour.
    record.paragraphAnchor = ChapterTextViews::anchorOf(node);
    record.firstVisibleBlock = firstVisible;
    // The finite test is needed before the bounds: a NaN compares false with everything, so qBound
    // cannot bring it into range.
    record.firstVisibleAlignment = std::isfinite(alignment) ? qBound(0.0, alignment, 1.0) : 0.0;
    record.updatedAt = _clock->nowMs();
    return record;
}

QCoro::Task<> ChapterEditorContent::_persistWritingPosition(bool force) {
    const std::optional<WritingSession> record = _writingSessionRecord(force);
    if (!record) co_return;
    // A position that cannot be stored is dropped without a word. flushPendingSave awaits this
    // before it saves the text, and an exception here would keep that save from starting.
    try {
        co_await WritingSessionStore::write(*record);
    } catch (...) {
    }
}

// Trusts the stored path first and the anchor second. Say the path is block 4 with anchor "The
// rain", and a paragraph was inserted above: block 4 now begins differently, so the document is
// searched and block 5 is returned.
std::optional<NodePath> ChapterEditorContent::_resolveWritingNode(const WritingSession &record,
                                                                 const EditorDocument &document) {
    NodePath path;
    for (const qint64 index : record.nodePath) path.append(static_cast<int>(index));
    const DocumentNode *pathNode = path.isEmpty() ? nullptr : document.nodeAt(path);
    const QString &anchor = record.paragraphAnchor;
    if (pathNode && pathNode->hasText()) {
        // Without an anchor there is nothing to compare, so any block with text at the path is
        // accepted.
        if (anchor.isEmpty() || pathNode->plainText().startsWith(anchor)) return path;
    }
    if (!anchor.isEmpty()) {
        std::optional<NodePath> found;
        document.walk([&](const DocumentNode &node, const NodePath &at) {
            if (node.hasText() && node.plainText().startsWith(anchor)) {
                found = at;
                return false;
            }
            return true;
        });
        if (found) return found;
        // The paragraph's beginning was rewritten and is found nowhere. The old path is still the
        // nearest guess, provided it leads to a block with text.
        if (pathNode && pathNode->hasText()) return path;
    }
    // No usable block: the caller leaves the caret alone but still scrolls to the stored block.
    return std::nullopt;
}

// Puts back the stored caret and scroll position once per opened chapter. Whatever the outcome, it
// ends by opening the gate that holds back _scheduleWritingPositionSave.
QCoro::Task<> ChapterEditorContent::_restoreWritingPosition(int generation) {
    QPointer<ChapterEditorContent> self(this);
    // Has to run on each way out, because position saving stays blocked until then. The generation
    // test keeps a late restore from opening the gate for a chapter that was opened after it.
    const auto finish = [&self, generation] {
        if (self && self->_generation == generation) {
            self->_restoringWritingPosition = false;
            self->_writingPositionReady = true;
        }
    };
    if (!_chapter || !_editorState || _setup.readOnly()) {
        finish();
        co_return;
    }
    const std::shared_ptr<EditorState> state = _editorState;
    const QString chapterId = _chapter->id;
    const QString workId = _chapter->workId;
    // Asked after each wait. It also compares the state pointer, since a restore or import can
    // replace the editor state while the chapter id stays the same.
    const auto stillHere = [&] {
        return self && !self->_disposed && self->_generation == generation && self->_editorState == state &&
               self->_chapter && self->_chapter->id == chapterId;
    };
    try {
        // Records are read by work, not by chapter, so the one found may belong to another chapter
        // and is used only if its chapterId matches. A chapter that has text but no matching
        // record falls through both branches and is left alone.
        const std::optional<WritingSession> record = co_await WritingSessionStore::read(workId);
        if (stillHere() && !(record && record->chapterId == chapterId) &&
            ChapterTextViews::_collectPreviewText(state->document()).trimmed().isEmpty()) {
            // A new, empty chapter has no position to go back to: the caret waits in it, ready
            // for the first word.
            co_await self->_nextFrame();
            if (stillHere() && !self->_authorActedWhileRestoring &&
                (!self->_viewport || self->_viewport->isActiveSurface())) {
                // A selection that already exists is kept; the caret is placed only where there is
                // none.
                if (!state->selection()) {
                    if (const std::optional<TextPosition> start =
                            state->document().nearestValidPosition(TextPosition{{0}, 0})) {
                        state->updateSelection(TextSelection::collapsed(*start), SelectionUpdateReason::searchHighlight,
                                               SelectionExtras::quiet());
                    }
                }
                emit self->focusRequested();
            }
        } else if (stillHere() && record && record->chapterId == chapterId) {
            co_await self->_nextFrame();
            // An author who already put the caret somewhere, or typed, keeps it there: moving
            // it now would send the next keys into the middle of the text.
            if (stillHere() && !self->_authorActedWhileRestoring) {
                const EditorDocument &document = state->document();
                if (const std::optional<NodePath> path = _resolveWritingNode(*record, document)) {
                    const DocumentNode *node = document.nodeAt(*path);
                    const int length = node ? static_cast<int>(node->plainText().size()) : 0;
                    // The paragraph may have become shorter since. A stored offset of 120 in a
                    // paragraph that now has 80 characters gives 80, its end.
                    TextPosition position{*path, static_cast<int>(std::clamp<qint64>(record->cursorOffset, 0, length))};
                    if (!document.isValidPosition(position)) {
                        position = document.nearestValidPosition(position).value_or(position);
                    }
                    state->updateSelection(TextSelection::collapsed(position), SelectionUpdateReason::searchHighlight,
                                           SelectionExtras::quiet());
                }
                const int blocks = static_cast<int>(document.root().children.size());
                ChapterEditorViewport *viewport = self->_viewport;
                if (blocks > 0 && viewport) {
                    // Clamped to the blocks that exist now: a stored block 30 in a chapter of 12
                    // blocks becomes index 11. The test for blocks > 0 keeps the upper bound from
                    // being -1.
                    const int index = static_cast<int>(std::clamp<qint64>(record->firstVisibleBlock, 0, blocks - 1));
                    // An attached list can be given the alignment as well; otherwise just the
                    // block index is passed on.
                    if (viewport->isListAttached()) {
                        viewport->jumpTo(index, qBound(0.0, record->firstVisibleAlignment, 1.0));
                    } else {
                        viewport->jumpToIndex(index);
                    }
                }
            }
            // Focus is requested even when the author has acted and the caret was not moved, but
            // not when another surface is the active one.
            if (stillHere() && (!self->_viewport || self->_viewport->isActiveSurface())) emit self->focusRequested();
        }
    } catch (...) {
    }
    finish();
}

// ---- Text views

QString ChapterEditorContent::exportPlainText() const {
    if (!_editorState) return {};
    return ChapterTextViews::_collectPreviewText(_editorState->document());
}

QString ChapterEditorContent::exportMarkdown() const {
    // An export must yield text even when the Markdown encoder throws; the plain text below is the
    // fallback, at the cost of formatting.
    if (!_editorState) return {};
    try {
        const QString markdown = _encode(_editorState->document(), _setup.profile());
        // A novel export is prepared exactly as an import would read it back.
        return _setup.profile() == EditorProfile::novel ? ChapterTextViews::_preprocessImportContent(markdown)
                                                        : markdown;
    } catch (...) {
        return ChapterTextViews::_collectPlainText(_editorState->document());
    }
}

// Maps the labels of region and faction rules in the work's world graph to localized tag names.
// Without such a graph the map is empty, and an error ends the collecting and returns what has
// been gathered so far.
QCoro::Task<QHash<QString, QString>> ChapterEditorContent::loadDesktopSceneTagCategories(QString workId) {
    const QString location = appText(QStringLiteral("libraryTypingLocationTag"));
    const QString faction = appText(QStringLiteral("libraryTypingFactionTag"));
    std::shared_ptr<ChapterEditorRepository> repository = _repository;
    QHash<QString, QString> categories;
    try {
        const QList<StoryGraph> graphs = co_await repository->listGraphs(workId);
        // The first graph of kind "world" is taken; further ones are not looked at.
        const auto world = std::find_if(graphs.cbegin(), graphs.cend(),
                                        [](const StoryGraph &graph) { return graph.kind == QLatin1String("world"); });
        if (world == graphs.cend()) co_return categories;
        const StoryGraphBundle bundle = co_await repository->getGraphBundle(world->id);
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.nodeType != QLatin1String("world_rule")) continue;
            const std::optional<Json> payload = json::tryParse(node.payloadJson);
            if (!payload || !payload->is_object()) continue;
            // A payload without a category counts as "rule", which matches neither test below, so
            // the node adds nothing.
            const QString category = json::readOptionalString(*payload, "category").value_or(QStringLiteral("rule"));
            const QString label = TextRules::trim(node.label);
            if (label.isEmpty()) continue;
            // Inserting replaces an earlier entry, so when two nodes share a label after trimming,
            // the later one decides its tag.
            if (category == QLatin1String("region")) categories.insert(label, location);
            if (category == QLatin1String("faction")) categories.insert(label, faction);
        }
    } catch (...) {
    }
    co_return QHash<QString, QString>(categories);
}

} // namespace inkvale
