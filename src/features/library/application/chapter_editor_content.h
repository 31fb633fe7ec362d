#pragma once

#include "app/platform/app_clock.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/editor/domain/editor_profile.h"
#include "features/editor/domain/editor_state.h"
#include "features/library/application/chapter_editor_repository.h"
#include "features/editor/application/chapter_editor_viewport.h"
#include "features/story/data/writing_session_store.h"
#include "features/reader/domain/reader_records.h"
#include "features/story/domain/chapter_mention_service.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/domain/story_character_profile.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace inkvale {

namespace detail {
// One run of a load or a save that several callers may wait for.
class ChapterEditorFlight : public QObject {
    Q_OBJECT
public:
    bool isDone() const { return _done; }
    void finish(std::exception_ptr error);
    // Completes with the run; rethrows its failure.
    static QCoro::Task<> wait(std::shared_ptr<ChapterEditorFlight> flight);

signals:
    void finished();

private:
    bool _done = false;
    std::exception_ptr _error;
};
} // namespace detail

// How a work is edited, read from the work itself before any chapter of it is opened: the
// editor profile of its genre, whether it is a read-only sample (a model essay) and how its
// chapters are numbered. Only a loaded work gives one, so a chapter is never opened with a
// guessed profile or without the work it must belong to.
class ChapterEditorWorkSetup {
public:
    // Fails with a state error when the work has no id.
    static ChapterEditorWorkSetup fromWork(const StoryWork &work);
    // Fails when the work cannot be read or does not exist.
    static QCoro::Task<ChapterEditorWorkSetup> resolve(std::shared_ptr<ChapterEditorRepository> repository,
                                                       QString workId);

    const QString &workId() const { return _workId; }
    EditorProfile profile() const { return _profile; }
    bool readOnly() const { return _readOnly; }
    bool autoChapterNumbering() const { return _autoChapterNumbering; }
    ChapterNumberStyle chapterNumberStyle() const { return _chapterNumberStyle; }

    bool operator==(const ChapterEditorWorkSetup &) const = default;

private:
    ChapterEditorWorkSetup() = default;

    QString _workId;
    EditorProfile _profile = EditorProfile::novel;
    bool _readOnly = false;
    bool _autoChapterNumbering = false;
    ChapterNumberStyle _chapterNumberStyle = ChapterNumberStyle::chapterArabic;
};

// The names of the work's characters, which the mention counts tell from other names.
class ChapterCharacterNameSource {
public:
    virtual ~ChapterCharacterNameSource() = default;
    // Fails when the names cannot be read.
    virtual QCoro::Task<QSet<QString>> listCharacterNames(QString workId) = 0;
    // The work's characters whose role tier the scope admits; fails when they cannot be read.
    // None until the character library answers.
    virtual QCoro::Task<QList<StoryCharacterProfile>> listCharacterProfilesForScope(StoryCharacterReferenceScope scope,
                                                                                    QString workId);
};

// The application settings and page choices the content follows.
struct ChapterEditorContentOptions {
    bool autosaveEnabled = true;
    // Clamped to 300..2,000 when armed.
    int autosaveDelayMillis = 800;
    // Put the caret and viewport back where the author left this chapter.
    bool restoreLastPosition = true;
    // "en", "zh", ...; empty: the language of the installed localization runtime.
    QString languageCode;
    // Writes a document as Markdown; replaceable so that a failing encoder can be tested.
    std::function<QString(const EditorDocument &, EditorProfile)> encodeMarkdown;
    // Absent: no character is known by name.
    std::shared_ptr<ChapterCharacterNameSource> characterNames;
};

// The working copy of one chapter, without widgets: it loads the chapter and its body into
// an editor state, saves edits after a pause (one save at a time, retried after a failure),
// writes what is unsaved when it is closed or switched to another chapter, keeps history
// snapshots, remembers the writing position and derives the chapter's text views. The page
// and the editor view drive it; every delay runs on the injected clock.
//
// Everything runs on the UI thread. Work that outlives a reset (a chapter switch or close)
// sees the generation changed and leaves the state alone.
class ChapterEditorContent : public QObject {
    Q_OBJECT

public:
    enum class LoadState { idle, loading, loaded, failed };

    struct LoadResult {
        StoryChapter chapter;
        EditorDocument document;
        std::optional<ChapterSnapshotVersion> latestSnapshot;
        bool restoredFromSnapshot = false;
    };

    static constexpr qint64 retryDelayMs = 2000;
    static constexpr qint64 wordCountDelayMs = 500;
    static constexpr qint64 writingPositionDelayMs = 350;
    static constexpr qint64 revealLayoutDelayMs = 24;
    static constexpr int revealScrollDurationMs = 220;
    static constexpr double revealAlignment = 0.28;
    static constexpr qint64 historySnapshotDelayMs = 120000;
    static constexpr qint64 strictDecodeRetryDelayMs = 80;
    static constexpr int strictDecodeAttempts = 3;
    static constexpr qint64 activeSavePollMs = 50;
    static constexpr int activeSavePolls = 40;
    // Saves a flush runs while keys keep coming; the last one runs with input held.
    static constexpr int flushRounds = 4;
    // A document-profile save refused because its Markdown would not read back as the text.
    static constexpr const char *unfaithfulSaveCode = "chapter_save_unfaithful";

    ChapterEditorContent(std::shared_ptr<ChapterEditorRepository> repository, ChapterEditorWorkSetup setup,
                         QString chapterId, ChapterEditorContentOptions options = {},
                         std::shared_ptr<AppClock> clock = AppClock::system(), QObject *parent = nullptr);
    // Without a close first, unsaved edits are still written (not awaited).
    ~ChapterEditorContent() override;

    // ---- Load (the first call starts it; later calls wait for the same load)
    // Fails with the load's error; the content then shows the load-failed state.
    QCoro::Task<> load();
    LoadState loadState() const { return _loadState; }
    const std::optional<QString> &loadError() const { return _loadError; }

    // ---- Lifecycle
    // Moves to another chapter: unsaved edits are saved first and the switch waits for it.
    // When they cannot be saved the content stays on its chapter, keeps a recovery draft and
    // fails; otherwise the new chapter loads (awaited).
    QCoro::Task<> showChapter(QString chapterId);
    // Ends the content; unsaved edits are written to their chapter after any save in flight.
    // Fails when that write fails (a recovery draft is kept and `teardownSaveFailed` fires).
    QCoro::Task<> close();
    bool isDisposed() const { return _disposed; }
    void setAutosaveEnabled(bool enabled);
    void setAutosaveDelayMillis(int delayMillis);
    // The view of the editor; nullptr when it goes away.
    void attachViewport(ChapterEditorViewport *viewport) { _viewport = viewport; }

    // ---- State
    const QString &chapterId() const { return _chapterId; }
    const ChapterEditorWorkSetup &setup() const { return _setup; }
    const std::shared_ptr<AppClock> &clock() const { return _clock; }
    const std::optional<StoryChapter> &chapter() const { return _chapter; }
    const std::optional<QString> &localTitle() const { return _localTitle; }
    EditorState *editorState() const { return _editorState.get(); }
    int wordCount() const { return _wordCount; }
    // The "Chapter N" line above the title in the interface language of now (empty for a
    // preface, an appendix or a work that does not number its chapters), so a change of
    // language can set it again without loading the chapter anew.
    QString chapterNumberLabel() const;
    bool isDirty() const { return _dirty; }
    bool isSaving() const { return _saving; }
    bool documentParseIntegrityFailed() const { return _documentParseIntegrityFailed; }
    // The last save report: what the page and the backup registry show.
    bool reportedSaving() const { return _reportedSaving; }
    bool reportedUnsaved() const { return _reportedUnsaved; }

    // ---- Saving
    // Starts a save; a failure is logged.
    void saveDocument();
    // Waits until everything is written (writing position included). Text typed while it
    // waits is saved as well, in a few more rounds, the last with input held; fails with the
    // write's error, or with "chapter_save_incomplete" when changes remain without one (the
    // content has no editor state to save from).
    QCoro::Task<> flushPendingSave();
    // While held (the program is closing), the chapter takes no input at all: every key is
    // refused, so none is taken after one that was. A read-only chapter stays read-only.
    void setInputHeld(bool held);
    bool isInputHeld() const { return _inputHeld; }
    // The Markdown the content would save now, under a "# " title line; none without an
    // editor state.
    std::optional<QString> currentDraftMarkdown() const;
    // Takes a title the caller has already stored.
    void syncChapterTitle(const QString &title);
    // A title typed in the editor's own header: kept locally and stored after the body by the
    // next save. A blank title does nothing.
    void setLocalTitle(const QString &title);

    // ---- History
    // Replaces the document with an earlier version after a "before_restore" snapshot and
    // saves it. After a load that was not faithful, a version that reads back faithfully
    // first puts the chapter file's text into the history (also "before_restore") and then
    // ends the save refusal; fails when that save fails, with "chapter_snapshot_failed" (nothing replaced)
    // when the snapshot cannot be stored, and with "chapter_replace_cancelled" (nothing
    // snapshotted, replaced or saved) when another chapter was opened meanwhile.
    QCoro::Task<> restoreSnapshotMarkdown(QString markdown);
    // The same with imported text and a "before_import" snapshot (also required).
    QCoro::Task<> importText(QString text);
    // Puts a kept recovery draft in place of the document as one undo step, after a
    // "before_restore" snapshot of what it replaces; the autosave then stores it. Fails with
    // "chapter_replace_cancelled" when another chapter was opened meanwhile and with
    // "chapter_not_loaded" when there is no editable document.
    QCoro::Task<> applyRecoveryDraft(QString markdown);

    // ---- Text views
    QString exportPlainText() const;
    QString exportMarkdown() const;
    // World entries of the work's world graph that are places or factions, by label; never
    // fails (what was read before a failure is returned).
    QCoro::Task<QHash<QString, QString>> loadDesktopSceneTagCategories(QString workId);

    // ---- Reveal: the reader's anchors in the open editor. While the chapter loads every
    // operation does nothing and answers false or none.
    // The editor's reader text (what the drawer searches for the open chapter).
    std::optional<QString> readerSearchSourceText() const;
    // Selects the locator's range quietly (no toolbar, no text input); falls back to the
    // query. False for another chapter or when nothing was found.
    QCoro::Task<bool> revealSearchLocator(ReaderTextLocator locator, QString query);
    QCoro::Task<bool> revealSearchQuery(QString query);
    // By its locator when it belongs to this chapter and resolves, else by its scroll position.
    QCoro::Task<> revealBookmark(ReaderBookmarkSnapshot bookmark);
    QCoro::Task<> revealBookmarkScrollOffset(double position);
    // By its locator, else by its paragraph index and selection.
    QCoro::Task<> revealReaderAnnotation(ReaderAnnotationSnapshot annotation);
    // A locator at the caret, else at the first visible block.
    std::optional<ReaderTextLocator> bookmarkLocator() const;
    // The first visible top-level block's index; 0 without a view.
    double bookmarkScrollOffset() const;

    // ---- Caret, focus and mentions
    // The editor gained or lost the focus; losing it recounts and converts the paragraph that
    // held the caret. The same focus twice is reported once.
    void setEditorFocus(bool hasFocus);
    bool editorHasFocus() const { return _editorHasFocus; }
    // Mention and tag counts of the loaded document; none before it is loaded.
    const ChapterMentionService *mentionService() const { return _mentionService.get(); }
    // Where the work's character names come from; nothing when none was given.
    const std::shared_ptr<ChapterCharacterNameSource> &characterNameSource() const { return _options.characterNames; }

    // ---- Rules
    static int _autosaveDebounceDuration(int autosaveDelayMillis);
    // The block the caret goes back to: the stored path when its text still starts with the
    // anchor, else the first block (depth first) whose text does, else the stored path's
    // block; none without a block with text.
    static std::optional<NodePath> _resolveWritingNode(const WritingSession &record, const EditorDocument &document);
    static bool _isPersistableLocalAssetPath(const QString &source);
    // Whether a local image file may be copied into the chapter's assets: it lies in one of
    // the application's own image folders (symlinks resolved), is at most 20 MB and decodes
    // as a picture. Reads the disk.
    static bool _isCopyableLocalPicture(const QString &source);

signals:
    void titleChanged(const QString &title);
    void wordCountChanged(int wordCount);
    void chapterNumberLabelChanged(const QString &label);
    // Save progress: (true, true) a save starts; (false, false) everything is written;
    // (false, true) changes are waiting: after the first edit following a clean state, or
    // after a failed or refused save (which `saveFailed` tells apart).
    void saveStateChanged(bool saving, bool hasUnsavedChanges);
    // A save of the open chapter failed or was refused; the edits are still unsaved.
    void saveFailed(const QString &message);
    // Load state, flags or the word count changed: views redraw.
    void changed();
    // A new editor state exists (load, restore, import).
    void editorStateReplaced();
    void focusRequested();
    // The editor focus as last reported.
    void editorFocusChanged(bool hasFocus);
    // The mention and tag counts of the document, after the frame that follows a recount.
    void mentionsChanged(const inkvale::OrderedTextCounts &characterMentions, const inkvale::OrderedTextCounts &tags);
    // A save was refused because the chapter could not be read faithfully (snack bar text).
    void saveRefused(const QString &message);
    // The body was written but the new title could not be stored.
    void chapterRenameFailed(const QString &chapterId, const QString &message);
    // Edits of a chapter being closed or left could not be written; they are kept in the
    // recovery draft at `recoveryDraftPath` (empty when that failed too).
    void teardownSaveFailed(const QString &chapterId, const QString &message, const QString &recoveryDraftPath);

private:
    struct LoadToken {
        QString chapterId;
        ChapterEditorRepository *repository = nullptr;
        int generation = 0;
    };
    // What one write of the body needs, taken at once so the written text is the document
    // as it was when the write began.
    struct WritePlan {
        std::shared_ptr<ChapterEditorRepository> repository;
        QString chapterId;
        QString workId;
        std::optional<QString> storedTitle;
        QString localTitle;
        EditorProfile profile = EditorProfile::novel;
        bool chapterLoaded = false;
        QString markdown;
        QString plainText;
        qint64 wordCount = 0;
        // False for the write of a restored version: its words were written before, not today.
        bool countsAsWriting = true;
        // Saves of the chapter are refused (its body could not be decoded faithfully).
        bool blocked = false;
        // Document profile: the Markdown could not be written (`markdown` then holds the
        // plain text, for a recovery draft only).
        std::exception_ptr encodeError;
        // Document profile: the document the Markdown was written from, and the encoder, so
        // that stored image copies can be written in its place.
        std::optional<EditorDocument> document;
        std::function<QString(const EditorDocument &, EditorProfile)> encode;
    };

    // Load
    void _startLoad();
    QCoro::Task<LoadResult> _load();
    QCoro::Task<LoadResult> _loadSteps(LoadToken token);
    bool _isLoadCurrent(const LoadToken &token) const;
    QCoro::Task<EditorDocument> _decodeDocumentMarkdownWithRetry(LoadToken token, QString text, bool fromBody,
                                                                 QSet<QString> candidates,
                                                                 std::optional<QString> summary);
    QString _languageCode() const;
    void _applyLoadResult(LoadResult result);
    void _applyLoadFailure(std::exception_ptr error);
    static QCoro::Task<> _runLoadFlight(QPointer<ChapterEditorContent> self,
                                        std::shared_ptr<detail::ChapterEditorFlight> flight, int generation,
                                        QCoro::Task<LoadResult> task);

    // Editor state
    // A state made for a document that replaces the text (an import, a history restore) does
    // not take the writing position back: it belonged to the text that is gone.
    void _ensureEditorState(const EditorDocument &document, bool restoreWritingPosition = true);
    void _releaseEditorState();
    void _onTransactionApplied();
    void _onSelectionChanged();
    void _resetEditorRuntimeState();
    void _afterNextFrame(std::function<void()> callback);
    QCoro::Task<> _nextFrame();

    // Saving
    void _report(bool saving, bool hasUnsavedChanges);
    void _scheduleAutoSave(std::optional<qint64> delayMs = std::nullopt);
    QCoro::Task<> _saveDocument();
    QCoro::Task<> _performSaveLoop(int generation);
    QCoro::Task<> _saveDocumentSnapshot(int generation);
    WritePlan _planWrite() const;
    QString _encode(const EditorDocument &document, EditorProfile profile) const;
    // The document with every copyable local image stored with the chapter and its "url"
    // pointing at the copy; web, data and already stored addresses stay.
    static QCoro::Task<EditorDocument> _persistDocumentImageAssets(std::shared_ptr<ChapterEditorRepository> repository,
                                                                   EditorDocument document, QString chapterId,
                                                                   QString workId, bool chapterLoaded);
    static QCoro::Task<WritePlan> _preparePlanImages(WritePlan plan);
    static void _verifyDocumentMarkdown(const WritePlan &plan);
    static QCoro::Task<> _writePlanBody(WritePlan plan);
    static QCoro::Task<> _renameAfterWrite(QPointer<ChapterEditorContent> self, WritePlan plan, int generation);
    QCoro::Task<> _teardownSave();
    static QCoro::Task<QString> _keepRecoveryDraft(QPointer<ChapterEditorContent> self, WritePlan plan,
                                                   std::exception_ptr failure);
    void _syncLocalChapterTitle(const StoryChapter &chapter);
    std::optional<QString> _saveBlockCode() const;

    // History
    void _scheduleHistorySnapshot();
    QCoro::Task<> _saveHistorySnapshotIfNeeded(bool force, QString reason);
    QCoro::Task<> _waitForActiveSaveToFinish();
    // The chapter and load a restore or import was asked for; every step after a wait
    // checks it is still the open one.
    struct ReplaceTarget {
        QString chapterId;
        int generation = 0;
    };
    ReplaceTarget _replaceTarget() const;
    static bool _isReplaceTargetCurrent(const QPointer<ChapterEditorContent> &self, const ReplaceTarget &target);
    // Fails with "chapter_replace_cancelled" when the content moved on.
    static void _ensureReplaceTargetCurrent(const QPointer<ChapterEditorContent> &self, const ReplaceTarget &target);
    // After a load that was not faithful: when `document` reads back as `markdown` was
    // written, the chapter file's text is stored in the history (required, under `reason`)
    // and true tells that the document may end the save refusal. False changes nothing.
    // Fails with "chapter_snapshot_failed" when the file's text cannot be kept.
    QCoro::Task<bool> _keepUnfaithfulBodyBeforeReplacing(EditorDocument document, QString markdown, QString reason,
                                                         ReplaceTarget target);
    // `liftSaveRefusal` ends the refusal of saves after an unfaithful load.
    QCoro::Task<> _replaceDocumentFromImport(EditorDocument document, ReplaceTarget target,
                                             bool liftSaveRefusal = false);
    bool _canReplaceDocument() const;

    // Writing position
    void _scheduleWritingPositionSave();
    std::optional<WritingSession> _writingSessionRecord(bool force) const;
    QCoro::Task<> _persistWritingPosition(bool force);
    QCoro::Task<> _restoreWritingPosition(int generation);

    // Reveal
    bool _isRevealReady() const { return _editorState && !_disposed; }
    static QCoro::Task<> _revealEditorNodeRange(QPointer<ChapterEditorContent> self, NodePath path, int start,
                                                std::optional<int> end, SelectionUpdateReason reason,
                                                QVariantMap extras);

    // Mentions and conversions
    void _initMentionServiceSync(const EditorDocument &document);
    static QCoro::Task<> _refreshExistingCharacterNames(QPointer<ChapterEditorContent> self);
    void _notifyMentionReady();
    void _scanParagraphAtPath(const NodePath &path);
    void _tryConvertOnFocusLoss(const NodePath &path, const QString &text, bool dialogue);
    void _setEditorFocus(bool focused, bool scanOnBlur);

    // The text without control characters (`ControlCharacters`); a removal is logged once per
    // text, naming where it came from, so a damaged file or snapshot still opens.
    static QString _withoutControlCharacters(const QString &text, const QString &chapterId, const QString &origin);
    static void _log(const QString &line);
    static void _logFailure(const QString &line, std::exception_ptr error);
    // Work nobody awaits: its failure goes to the diagnostics log.
    static void _detach(QCoro::Task<> task);

    std::shared_ptr<ChapterEditorRepository> _repository;
    ChapterEditorWorkSetup _setup;
    QString _chapterId;
    ChapterEditorContentOptions _options;
    std::shared_ptr<AppClock> _clock;
    ChapterEditorViewport *_viewport = nullptr;

    // Load
    LoadState _loadState = LoadState::idle;
    std::optional<QString> _loadError;
    std::shared_ptr<detail::ChapterEditorFlight> _loadFlight;
    bool _loadStarted = false;
    int _generation = 0;
    bool _disposed = false;
    bool _inputHeld = false;
    // The last round of a flush refuses input until it is written.
    bool _flushHoldsInput = false;
    std::optional<StoryChapter> _chapter;
    int _chapterSortOrder = 0;
    std::optional<QString> _localTitle;
    int _wordCount = 0;
    // The chapter's number as the label shows it; 0 without a label.
    int _labelNumber = 0;
    bool _dirty = false;
    // A restored version waits to be written; until it is, writes count no words as written.
    bool _restoreUnwritten = false;
    bool _pendingInitialSave = false;
    bool _documentParseIntegrityFailed = false;
    std::shared_ptr<EditorState> _editorState;
    QList<QMetaObject::Connection> _editorConnections;
    NodePath _lastSelectionPath;
    int _lastSelectionOffset = 0;
    quint64 _nextFrameId = 0;
    std::map<quint64, std::unique_ptr<AppTimerHandle>> _frameTimers;

    // Saving
    bool _saving = false;
    bool _changedDuringSave = false;
    std::shared_ptr<detail::ChapterEditorFlight> _activeSave;
    std::unique_ptr<AppTimerHandle> _autosaveTimer;
    std::unique_ptr<AppTimerHandle> _wordCountTimer;
    bool _reportedSaving = false;
    bool _reportedUnsaved = false;

    // History
    std::unique_ptr<AppTimerHandle> _historySnapshotTimer;
    qint64 _lastHistorySnapshotAt = 0;
    QString _lastHistorySnapshotHash;
    qint64 _lastHistorySnapshotWordCount = 0;

    // Writing position
    std::unique_ptr<AppTimerHandle> _writingPositionTimer;
    bool _restoringWritingPosition = false;
    bool _writingPositionReady = false;
    // The author moved the caret or typed while the stored position was being read.
    bool _authorActedWhileRestoring = false;

    // Caret, focus and mentions
    std::unique_ptr<ChapterMentionService> _mentionService;
    bool _editorHasFocus = false;
};

} // namespace inkvale
