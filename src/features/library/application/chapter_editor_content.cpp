/*
 * Opens one chapter of a work for editing, keeps its editor state and feeds edits into delayed
 * saves, history and word counts. The path runs from load() through _startLoad, _load and
 * _loadSteps, which read and decode the stored text, to _applyLoadResult, which builds the editor
 * state; from then on its selection and transaction signals drive the work. Callers of load()
 * share one flight that carries the outcome. Much of this runs across awaits, so each load
 * remembers _generation, and _resetEditorRuntimeState raises that number to make older work drop
 * its result. Code that leaves a chapter must start the save of its edits before that reset, which
 * clears the document and the dirty flag.
 */
#include "features/library/application/chapter_editor_content.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/codec/novel_plain_text.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "features/story/domain/document_parse_integrity.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/domain/story_content_hash.h"
#include "features/story/domain/work_config_tags.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/control_characters.h"
#include "shared/domain/text_rules.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace inkvale {

// ---- Flights

void detail::ChapterEditorFlight::finish(std::exception_ptr error) {
    // The first outcome wins. Flag and error are stored before the signal, because a waiter may
    // resume inside the emit and reads _error at once.
    if (_done) return;
    _done = true;
    _error = error;
    emit finished();
}

// Takes the flight by value so that the coroutine frame keeps the signal's sender alive while it
// is suspended, even after the editor has dropped its own pointer.
QCoro::Task<> detail::ChapterEditorFlight::wait(std::shared_ptr<ChapterEditorFlight> flight) {
    // A flight that has already finished will not emit again, so waiting for the signal then would
    // never end.
    if (!flight->_done) co_await qCoro(flight.get(), &ChapterEditorFlight::finished);
    if (flight->_error) std::rethrow_exception(flight->_error);
}

// ---- Work setup

ChapterEditorWorkSetup ChapterEditorWorkSetup::fromWork(const StoryWork &work) {
    // Without the work's id the chapter-ownership check at load would have nothing to compare.
    if (TextRules::isBlank(work.id)) throw StateError(QStringLiteral("A chapter editor needs the id of its work."));
    // The setup is a snapshot of the work: later changes to its genre, status or tags do not reach
    // an editor that is already open.
    ChapterEditorWorkSetup setup;
    setup._workId = work.id;
    const PlumetGenre genre = plumetGenreFromStorage(work.primaryGenre);
    setup._profile =
        PlumetGenreCapabilities::of(genre).novelEditorBlocks ? EditorProfile::novel : EditorProfile::document;
    // Archived and trashed works are read until restored: edits to a trashed work would be
    // pruned with it.
    setup._readOnly = work.sourceType == QLatin1String("model_essay") || work.status == QLatin1String("archived") ||
                      work.status == QLatin1String("trash");
    const QStringList tags = decodeWorkTags(work.tagsJson);
    setup._autoChapterNumbering = tags.contains(WorkConfigTags::autoChapterNumbering);
    // Without a style tag an empty string is passed, which leaves the choice of style to
    // chapterNumberStyleFromStorage.
    setup._chapterNumberStyle = chapterNumberStyleFromStorage(
        extractTaggedValue(tags, WorkConfigTags::chapterNumberStylePrefix).value_or(QString()));
    return setup;
}

// The repository comes by value, so it outlives the await even if the caller lets go of it. A
// missing work ends in a StateError, as does one with a blank id through fromWork.
QCoro::Task<ChapterEditorWorkSetup> ChapterEditorWorkSetup::resolve(std::shared_ptr<ChapterEditorRepository> repository,
                                                                    QString workId) {
    const std::optional<StoryWork> work = co_await repository->getWork(workId);
    if (!work) throw StateError(QStringLiteral("Work not found: ") + workId);
    co_return fromWork(*work);
}

// ---- Construction and lifecycle

ChapterEditorContent::ChapterEditorContent(std::shared_ptr<ChapterEditorRepository> repository,
                                           ChapterEditorWorkSetup setup, QString chapterId,
                                           ChapterEditorContentOptions options, std::shared_ptr<AppClock> clock,
                                           QObject *parent)
    : QObject(parent),
      _repository(std::move(repository)),
      _setup(std::move(setup)),
      _chapterId(std::move(chapterId)),
      _options(std::move(options)),
      _clock(clock ? std::move(clock) : AppClock::system()) {
    // An encoder given in the options is kept; the standard one fills in when none is set.
    if (!_options.encodeMarkdown) _options.encodeMarkdown = encodeEditorDocumentToMarkdown;
}

ChapterEditorContent::~ChapterEditorContent() {
    // After close() the edits are already being written and the state is released, so there is
    // nothing left to do.
    if (_disposed) return;
    _disposed = true;
    std::optional<QCoro::Task<>> teardown;
    // A QCoro task starts running when it is called, so the save begins here, while the document
    // still exists. The reset on the next line would leave it nothing to write.
    if (!_setup.readOnly() && _editorState && _dirty) teardown.emplace(_teardownSave());
    _resetEditorRuntimeState();
    if (teardown) _detach(std::move(*teardown));
}

// Does the destructor's work but lets the caller wait for the last save and learn of its failure.
// A second call returns at once, without waiting for a save the first one started.
QCoro::Task<> ChapterEditorContent::close() {
    if (_disposed) co_return;
    _disposed = true;
    std::optional<QCoro::Task<>> teardown;
    if (!_setup.readOnly() && _editorState && _dirty) teardown.emplace(_teardownSave());
    _resetEditorRuntimeState();
    emit changed();
    // No member is touched after this await, so the object may be deleted while the save is still
    // running.
    if (teardown) co_await std::move(*teardown);
}

QCoro::Task<> ChapterEditorContent::showChapter(QString chapterId) {
    if (_disposed) throw StateError(QStringLiteral("chapter_editor_disposed"));
    // Asking for the current chapter does nothing, even when its load has failed or was never
    // started; it does not act as a reload.
    if (chapterId == _chapterId) co_return;
    QPointer<ChapterEditorContent> self(this);
    // A running save counts too: _dirty may be false while the text is still on its way to
    // storage.
    if (!_setup.readOnly() && _editorState && (_dirty || _saving)) {
        // The switch waits for the outgoing chapter's edits; when they cannot be written the
        // content stays where it is, with the edits, and keeps a recovery draft.
        std::exception_ptr failure;
        try {
            co_await flushPendingSave();
        } catch (...) {
            failure = std::current_exception();
        }
        // The object may have been deleted or closed during the flush, so this check comes before
        // any member is used again.
        if (!self || self->_disposed) throw StateError(QStringLiteral("chapter_editor_disposed"));
        if (failure) {
            const WritePlan plan = _planWrite();
            co_await _keepRecoveryDraft(self, plan, failure);
            std::rethrow_exception(failure);
        }
    }
    std::optional<QCoro::Task<>> teardown;
    // The author can go on typing while the flush is awaited, so the chapter may be dirty again
    // here. Those late edits get a save of their own, started before the reset and not awaited.
    if (!_setup.readOnly() && _editorState && _dirty) teardown.emplace(_teardownSave());
    _resetEditorRuntimeState();
    _chapterId = chapterId;
    // A new flight is needed, since load() would otherwise join the old chapter's. Callers already
    // waiting on the old one hold their own pointer and still get its outcome.
    _loadFlight.reset();
    _loadError.reset();
    _loadState = LoadState::idle;
    if (teardown) _detach(std::move(*teardown));
    co_await load();
}

// Switching off cancels the pending save and history timers but keeps _dirty, so the edits still
// count as unwritten. Switching on schedules nothing by itself.
void ChapterEditorContent::setAutosaveEnabled(bool enabled) {
    if (_options.autosaveEnabled == enabled) return;
    _options.autosaveEnabled = enabled;
    if (!enabled) {
        _autosaveTimer.reset();
        _historySnapshotTimer.reset();
    }
}

void ChapterEditorContent::setAutosaveDelayMillis(int delayMillis) {
    if (_options.autosaveDelayMillis == delayMillis) return;
    _options.autosaveDelayMillis = delayMillis;
    // Waiting edits are scheduled again so that the new delay applies to them, not just to the
    // next edit. During a save this is left alone.
    if (_options.autosaveEnabled && _dirty && !_saving) _scheduleAutoSave();
}

// ---- Load

QCoro::Task<> ChapterEditorContent::load() {
    if (_disposed) throw StateError(QStringLiteral("stale_editor_chapter_load"));
    // A finished flight stays in place: later calls return at once after a success and rethrow the
    // same error after a failure, until the flight is dropped as showChapter does.
    if (!_loadFlight) _startLoad();
    std::shared_ptr<detail::ChapterEditorFlight> flight = _loadFlight;
    co_await detail::ChapterEditorFlight::wait(flight);
}

void ChapterEditorContent::_startLoad() {
    _loadStarted = true;
    _loadState = LoadState::loading;
    _loadError.reset();
    auto flight = std::make_shared<detail::ChapterEditorFlight>();
    // Stored before changed() is emitted, so a listener that calls load() in response joins this
    // flight and does not start a second one.
    _loadFlight = flight;
    emit changed();
    // Runs at once up to its first real suspension. An exception thrown that early is held in the
    // task and surfaces when _runLoadFlight awaits it.
    QCoro::Task<LoadResult> task = _load();
    _detach(_runLoadFlight(QPointer<ChapterEditorContent>(this), flight, _generation, std::move(task)));
}

// Works through the guarded pointer and its own parameters, so it can outlive the editor that
// started it.
QCoro::Task<> ChapterEditorContent::_runLoadFlight(QPointer<ChapterEditorContent> self,
                                                   std::shared_ptr<detail::ChapterEditorFlight> flight, int generation,
                                                   QCoro::Task<LoadResult> task) {
    std::exception_ptr error;
    try {
        LoadResult result = co_await std::move(task);
        // A result from before a chapter switch or a close is dropped here. If building the editor
        // state throws, the catch below turns the load into a failed one.
        if (self && !self->_disposed && self->_generation == generation) self->_applyLoadResult(std::move(result));
    } catch (...) {
        error = std::current_exception();
        if (self && !self->_disposed && self->_generation == generation) self->_applyLoadFailure(error);
    }
    // Reached for stale loads as well, otherwise their waiters would hang.
    flight->finish(error);
}

void ChapterEditorContent::_applyLoadResult(LoadResult result) {
    // Set before the editor state is built, because _ensureEditorState emits editorStateReplaced
    // and its listeners should already see a loaded chapter.
    _loadState = LoadState::loaded;
    _ensureEditorState(result.document);
    emit changed();
}

void ChapterEditorContent::_applyLoadFailure(std::exception_ptr error) {
    _loadState = LoadState::failed;
    _loadError = describeException(error);
    _log(QStringLiteral("[LibraryChapterEditor] build chapterId=%1 rendering load-failed state, error=%2")
             .arg(_chapterId, *_loadError));
    emit changed();
}

// The generation alone catches a chapter switch or a close; the chapter id and repository are
// compared as well, so a load cannot store its answer against a different source.
bool ChapterEditorContent::_isLoadCurrent(const LoadToken &token) const {
    return !_disposed && _generation == token.generation && _chapterId == token.chapterId &&
           _repository.get() == token.repository;
}

QString ChapterEditorContent::chapterNumberLabel() const {
    // Zero is what _loadSteps stores for a chapter without a number, and it gives an empty label.
    if (_labelNumber <= 0) return {};
    return inkvale::chapterNumberLabel(_labelNumber, _languageCode(), _setup.chapterNumberStyle());
}

QString ChapterEditorContent::_languageCode() const {
    if (!_options.languageCode.isEmpty()) return _options.languageCode;
    if (const LocalizationRuntime *runtime = LocalizationRuntime::current()) return runtime->currentLocale();
    return LocalizationRuntime::fallbackLocale;
}

QCoro::Task<ChapterEditorContent::LoadResult> ChapterEditorContent::_load() {
    // Taken before the first await, so later checks compare the editor with what it was when this
    // load began.
    const LoadToken token{_chapterId, _repository.get(), _generation};
    try {
        co_return co_await _loadSteps(token);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        _logFailure(QStringLiteral("[LibraryChapterEditor] load failed chapterId=%1 errorType=%2 error=%3")
                        .arg(token.chapterId, exceptionTypeName(error), describeException(error)),
                    error);
        // Passed on so that _runLoadFlight can show the failed state and hand the error to the
        // waiters. Stale loads are logged on this path too.
        throw;
    }
}

namespace detail {
// The same text load() throws after disposal, so callers see one error for an outdated load and
// for a closed editor.
QString chapterEditorContentStale() { return QStringLiteral("stale_editor_chapter_load"); }
} // namespace detail

// Reads the chapter, picks its text from the body or the history, decodes it and sets the counters
// and baselines. The document itself is only returned; _applyLoadResult puts it into the editor.
QCoro::Task<ChapterEditorContent::LoadResult> ChapterEditorContent::_loadSteps(LoadToken token) {
    QPointer<ChapterEditorContent> self(this);
    // Has to follow each await before members are used: the object may be gone, or may belong to
    // another chapter by then. The pointer is tested first because _isLoadCurrent reads members.
    const auto ensureCurrent = [&self, &token] {
        if (!self || !self->_isLoadCurrent(token)) throw StateError(detail::chapterEditorContentStale());
    };
    std::shared_ptr<ChapterEditorRepository> repository = _repository;
    const QString chapterId = token.chapterId;
    const QString languageCode = _languageCode();
    const ChapterEditorWorkSetup setup = _setup;

    const std::optional<StoryChapter> found = co_await repository->getChapter(chapterId);
    ensureCurrent();
    if (!found) throw StateError(QStringLiteral("Chapter not found: ") + chapterId);
    // The profile and read-only flag were read from the work; a chapter of another work
    // would be decoded and saved with the wrong ones.
    if (found->workId != setup.workId()) {
        throw StateError(QStringLiteral("Chapter %1 does not belong to work %2").arg(chapterId, setup.workId()));
    }
    _chapter = found;
    _chapterSortOrder = static_cast<int>(found->sortOrder);
    const StoryChapter chapter = *found;

    const std::optional<ChapterSnapshotVersion> latestSnapshot =
        co_await repository->getLatestChapterSnapshotVersion(chapterId);
    ensureCurrent();

    // The sort order counts from zero: sortOrder 4 is storage number 5.
    const int storageNumber = static_cast<int>(chapter.sortOrder) + 1;
    // Holds the title both as stored and as formatChapterTitle renders it, for the sanitizer to
    // compare with; if the two are equal the set keeps one.
    QSet<QString> candidates;
    candidates.insert(TextRules::trim(chapter.title));
    candidates.insert(TextRules::trim(formatChapterTitle(setup.autoChapterNumbering(), storageNumber,
                                                         PlumetChapterKind::chapter, languageCode,
                                                         setup.chapterNumberStyle(), chapter.title)));
    const std::optional<QString> summary =
        chapter.summary.isEmpty() ? std::nullopt : std::optional<QString>(chapter.summary);
    // The text is sanitized first and then loses its leading summary.
    // _decodeDocumentMarkdownWithRetry repeats the same order for text it reads again, so the two
    // must change together.
    const auto prepare = [&](const QString &text) {
        return ChapterTextViews::_stripLeadingChapterSummaryFromMarkdown(
            summary, ChapterTextViews::_sanitizeEditorMarkdown(text, candidates));
    };

    const ChapterBodyRead body = co_await repository->readChapterBody(chapterId);
    ensureCurrent();
    QString stored = _withoutControlCharacters(body.text, chapterId, QStringLiteral("body"));
    // Raw-text and paragraph-JSON bodies are plain prose: their lines are not Markdown.
    const bool plainBody = body.format != ChapterContentFormat::markdown;
    if (body.format == ChapterContentFormat::paragraphJson && !TextRules::isBlank(stored)) {
        const std::optional<QString> paragraphs = ChapterTextViews::paragraphJsonPlainText(stored);
        // An unknown form stops the load before an editor state exists, so no empty document
        // stands in for text that could not be read.
        if (!paragraphs) {
            throw AppException(QStringLiteral("chapter_body_unreadable"),
                               QStringLiteral("Chapter body is paragraph JSON of an unknown form: ") + chapterId);
        }
        stored = *paragraphs;
    }

    std::optional<QString> bodyText;
    bool restoredFromSnapshot = false;
    // Leaves three outcomes: a body with text is used, a blank one keeps bodyText unset and opens
    // a blank document, and a missing one goes to the latest snapshot.
    if (body.exists && !TextRules::isBlank(stored)) {
        bodyText = prepare(stored);
    } else if (!body.exists) {
        // Only a missing body file comes back from the history; a blank one was emptied on
        // purpose and stays empty.
        const std::optional<QString> snapshot = co_await repository->getLatestChapterSnapshotMarkdown(chapterId);
        ensureCurrent();
        if (snapshot) {
            restoredFromSnapshot = true;
            bodyText = prepare(_withoutControlCharacters(*snapshot, chapterId, QStringLiteral("snapshot")));
        }
    }

    // Snapshots are always Markdown.
    const bool markdownText = restoredFromSnapshot || !plainBody;
    EditorDocument document;
    if (!bodyText) {
        document = EditorDocument::blank();
    } else if (!markdownText) {
        document = ChapterTextViews::_normalizeDocument(novelPlainTextToDocument(*bodyText), setup.profile());
    } else if (setup.profile() == EditorProfile::document) {
        // Only Markdown in the document profile is decoded with integrity checks and retries; the
        // novel profile decodes once. The third argument tells the retry whether to read the body
        // or the snapshot again.
        document = co_await _decodeDocumentMarkdownWithRetry(token, *bodyText, !restoredFromSnapshot, candidates,
                                                             summary);
        ensureCurrent();
    } else {
        document = decodeEditorDocumentFromMarkdown(*bodyText, setup.profile());
    }

    if (setup.profile() == EditorProfile::document) {
        const QStringList markdownSources = DocumentParseIntegrity::markdownImageSources(bodyText.value_or(QString()));
        const QStringList documentSources = DocumentParseIntegrity::documentImageSources(document);
        _log(QStringLiteral("[LibraryChapterEditor] document load image summary chapterId=%1 markdownImages=%2 "
                            "documentImages=%3 markdownSources=[%4] documentSources=[%5] integrityFailed=%6")
                 .arg(chapterId)
                 .arg(markdownSources.size())
                 .arg(documentSources.size())
                 .arg(markdownSources.join(QStringLiteral(", ")), documentSources.join(QStringLiteral(", ")),
                      _documentParseIntegrityFailed ? QStringLiteral("true") : QStringLiteral("false")));
    }

    _wordCount = static_cast<int>(countMixedLanguageWords(ChapterTextViews::_collectPlainText(document)));
    // Text from the history has no body file yet, so it counts as unsaved from the start;
    // _ensureEditorState then schedules a save without delay.
    _pendingInitialSave = restoredFromSnapshot;
    _dirty = restoredFromSnapshot;

    // History baseline: the newest snapshot counts when it holds exactly the loaded text. The
    // editor writes its Markdown with a final line break that the trimmed body lacks, so the
    // document as it would be written now is compared too.
    QString encodedHash;
    // The hash serves only the history baseline, so a document that cannot be encoded leaves it
    // empty and the load goes on.
    try {
        encodedHash = storyContentHash(_encode(document, setup.profile()));
    } catch (...) {
    }
    const QString loadedHash = bodyText && !TextRules::isBlank(*bodyText)
                                   ? storyContentHash(TextRules::trim(*bodyText))
                                   : encodedHash;
    const QString snapshotHash = latestSnapshot ? latestSnapshot->contentHash : QString();
    // The empty check matters: with no snapshot and a failed encode both hashes are empty and
    // would match, and latestSnapshot would be read without a value.
    if (!snapshotHash.isEmpty() && (snapshotHash == loadedHash || snapshotHash == encodedHash)) {
        _lastHistorySnapshotAt = latestSnapshot->createdAt;
        _lastHistorySnapshotHash = snapshotHash;
        _lastHistorySnapshotWordCount = _wordCount;
    } else {
        _lastHistorySnapshotAt = 0;
        _lastHistorySnapshotHash.clear();
        _lastHistorySnapshotWordCount = 0;
    }

    int number = storageNumber;
    try {
        const QList<StoryChapter> chapters = co_await repository->listChapters(chapter.workId);
        QList<ChapterNumberingRow> rows;
        for (const StoryChapter &row : chapters) {
            rows.append(ChapterNumberingRow{row.id, static_cast<int>(row.sortOrder), row.kind});
        }
        const int display = ChapterNumbering::fromRows(rows).displayNumberOfStorage(storageNumber);
        // With storage number 5 and a display number of 3 the label uses 3; a result below 1 keeps
        // 5. A chapter list that cannot be read also falls back to 5 and does not fail the load.
        if (display >= 1) number = display;
    } catch (...) {
        number = storageNumber;
    }
    // Kept outside the try block, whose catch would swallow the stale error and let an outdated
    // load go on to write its label.
    ensureCurrent();
    const bool numbered =
        plumetChapterKindFromStorage(chapter.kind) == PlumetChapterKind::chapter && setup.autoChapterNumbering();
    _labelNumber = numbered ? number : 0;

    // These signals go out before the editor state is built, so their listeners cannot count on a
    // document yet.
    emit chapterNumberLabelChanged(chapterNumberLabel());
    emit titleChanged(TextRules::trim(chapter.title));
    emit wordCountChanged(_wordCount);
    if (restoredFromSnapshot) _report(false, true);
    co_return LoadResult{chapter, document, latestSnapshot, restoredFromSnapshot};
}

QCoro::Task<EditorDocument> ChapterEditorContent::_decodeDocumentMarkdownWithRetry(LoadToken token, QString text,
                                                                                   bool fromBody,
                                                                                   QSet<QString> candidates,
                                                                                   std::optional<QString> summary) {
    QPointer<ChapterEditorContent> self(this);
    std::shared_ptr<ChapterEditorRepository> repository = _repository;
    std::shared_ptr<AppClock> clock = _clock;
    const QString chapterId = token.chapterId;
    QString current = text;
    // Waits only between attempts: with n attempts allowed there are at most n - 1 pauses, and the
    // last failure throws with no further read.
    for (int attempt = 1;; ++attempt) {
        const EditorDocument document = decodeEditorDocumentFromMarkdown(current, EditorProfile::document);
        const DocumentParseIntegrityReport report =
            DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(document, current);
        if (report.failed) {
            for (const QString &line : report.logLines()) _log(line);
        }
        _log(QStringLiteral("[LibraryChapterEditor] document decode attempt chapterId=%1 attempt=%2 integrityFailed=%3")
                 .arg(chapterId)
                 .arg(attempt)
                 .arg(report.failed ? QStringLiteral("true") : QStringLiteral("false")));
        if (!report.failed) {
            if (self) self->_documentParseIntegrityFailed = false;
            co_return document;
        }
        if (attempt >= strictDecodeAttempts) {
            // The flag belongs to the chapter this load began with. After a switch the reset has
            // cleared it for the next one, and a late failure must not set it again.
            if (self && self->_generation == token.generation) self->_documentParseIntegrityFailed = true;
            throw StateError(QStringLiteral("Document markdown parse integrity failed: ") + chapterId);
        }
        co_await AppClock::sleep(clock, strictDecodeRetryDelayMs);
        if (!self || !self->_isLoadCurrent(token)) throw StateError(detail::chapterEditorContentStale());
        // Read the text again: a write may have been under way.
        std::optional<QString> reloaded;
        if (fromBody) {
            const ChapterBodyRead body = co_await repository->readChapterBody(chapterId);
            // A body that has vanished or changed its format is not taken; the next attempt then
            // decodes the earlier text again.
            if (body.exists && body.format == ChapterContentFormat::markdown) reloaded = body.text;
        } else {
            reloaded = co_await repository->getLatestChapterSnapshotMarkdown(chapterId);
        }
        if (!self || !self->_isLoadCurrent(token)) throw StateError(detail::chapterEditorContentStale());
        if (reloaded && !TextRules::isBlank(*reloaded)) {
            const QString cleaned =
                _withoutControlCharacters(*reloaded, chapterId, fromBody ? QStringLiteral("body") : QStringLiteral("snapshot"));
            current = ChapterTextViews::_stripLeadingChapterSummaryFromMarkdown(
                summary, ChapterTextViews::_sanitizeEditorMarkdown(cleaned, candidates));
        }
    }
}

// ---- Editor state

void ChapterEditorContent::_ensureEditorState(const EditorDocument &document, bool restoreWritingPosition) {
    // An existing state is kept with its edits; a new document gets in only after
    // _releaseEditorState.
    if (_editorState) return;
    auto state = std::make_shared<EditorState>(ChapterTextViews::_normalizeDocument(document, _setup.profile()));
    state->setEditable(!_setup.readOnly() && !_inputHeld);
    _editorState = state;
    _editorConnections.append(
        connect(state.get(), &EditorState::selectionChanged, this, [this] { _onSelectionChanged(); }));
    // The starting position is recorded by hand, so the first selection change has a paragraph to
    // compare with.
    _lastSelectionPath = state->selection() ? state->selection()->start.path : NodePath();
    _lastSelectionOffset = state->selection() ? state->selection()->start.offset : 0;
    _initMentionServiceSync(state->document());

    _restoringWritingPosition = restoreWritingPosition && _options.restoreLastPosition;
    _writingPositionReady = !_restoringWritingPosition;
    _authorActedWhileRestoring = false;
    if (_restoringWritingPosition) {
        const int generation = _generation;
        QPointer<ChapterEditorContent> self(this);
        _afterNextFrame([self, generation] {
            // A chapter switch or close can come before the frame does, and the position must not
            // be restored into another chapter's editor.
            if (!self || self->_disposed || self->_generation != generation) return;
            QCoro::Task<> restore = self->_restoreWritingPosition(generation);
            _detach(std::move(restore));
        });
    }

    // Connected after the setup above, so a transaction applied during that setup does not mark
    // the chapter as edited.
    _editorConnections.append(
        connect(state.get(), &EditorState::transactionApplied, this, [this] { _onTransactionApplied(); }));
    if (_pendingInitialSave) {
        // Cleared before scheduling, so the restored text asks for its first save once.
        _pendingInitialSave = false;
        _scheduleAutoSave(0);
    }
    emit editorStateReplaced();
}

void ChapterEditorContent::_releaseEditorState() {
    // Disconnected before dispose(), so nothing the dying state emits can reach the handlers and
    // count as an edit.
    for (const QMetaObject::Connection &connection : std::as_const(_editorConnections)) disconnect(connection);
    _editorConnections.clear();
    if (_editorState) _editorState->dispose();
    _editorState.reset();
}

void ChapterEditorContent::_onSelectionChanged() {
    if (!_editorState) return;
    const std::optional<TextSelection> selection = _editorState->selection();
    if (!selection) return;
    // Only a selection made through the interface in a focused editor counts as the author's;
    // changes made by code during the restore do not.
    if (_restoringWritingPosition && _editorHasFocus && _editorState->selectionReason() == SelectionUpdateReason::uiEvent) {
        _authorActedWhileRestoring = true;
    }
    // The paragraph just left is recounted and may become a scene or dialogue line.
    const NodePath left = _lastSelectionPath;
    _lastSelectionPath = selection->start.path;
    _lastSelectionOffset = selection->start.offset;
    // Moving from paragraph 3 to 4 scans 3, while moving within 4 scans nothing. The last path is
    // already updated, so a selection change raised by the scan compares with the new paragraph.
    if (_mentionService && !left.isEmpty() && left != selection->start.path) _scanParagraphAtPath(left);
}

void ChapterEditorContent::_onTransactionApplied() {
    // Each edit replaces the waiting timer, so the whole document is counted after a pause in
    // typing and not on every key.
    _wordCountTimer = _clock->schedule(wordCountDelayMs, [this] {
        if (_disposed || !_editorState) return;
        _wordCount =
            static_cast<int>(countMixedLanguageWords(ChapterTextViews::_collectPlainText(_editorState->document())));
        emit changed();
    });
    // The first edit after everything was written is reported at once, so nothing reads a
    // clean editor while the debounce runs (or forever, with autosave off).
    const bool wasClean = !_dirty && !_saving;
    // Differs from wasClean during a save: with _dirty false and _saving true, views are told of
    // the change but no new report is sent.
    const bool flagChanged = !_dirty;
    _dirty = true;
    if (_saving) _changedDuringSave = true;
    if (_restoringWritingPosition) _authorActedWhileRestoring = true;
    if (wasClean) _report(false, true);
    // Views follow flags, not keys: a redraw per key would run the page's sync on every edit.
    if (flagChanged) emit changed();
    _scheduleAutoSave();
    _scheduleHistorySnapshot();
    _scheduleWritingPositionSave();
}

// Clears what belongs to the open chapter but leaves _chapterId, the flight and the load state to
// the caller. Unsaved edits are dropped here, so a teardown save has to be under way already.
void ChapterEditorContent::_resetEditorRuntimeState() {
    _writingPositionTimer.reset();
    // The outgoing chapter's position, written before its editor state goes (not awaited).
    if (const std::optional<WritingSession> record = _writingSessionRecord(true)) {
        QCoro::Task<> write = WritingSessionStore::write(*record);
        _detach(std::move(write));
    }
    _restoringWritingPosition = false;
    _writingPositionReady = false;
    // From here on, running loads, a pending position restore and other work that compares the
    // generation find themselves outdated.
    ++_generation;
    _autosaveTimer.reset();
    _historySnapshotTimer.reset();
    _wordCountTimer.reset();
    _releaseEditorState();
    _lastSelectionPath.clear();
    _lastSelectionOffset = 0;
    _mentionService.reset();
    _editorHasFocus = false;
    _chapter.reset();
    _chapterSortOrder = 0;
    _localTitle.reset();
    _wordCount = 0;
    _saving = false;
    _changedDuringSave = false;
    _dirty = false;
    _restoreUnwritten = false;
    _pendingInitialSave = false;
    _documentParseIntegrityFailed = false;
    _lastHistorySnapshotAt = 0;
    _lastHistorySnapshotHash.clear();
    _lastHistorySnapshotWordCount = 0;
}

// Without a viewport a zero-delay timer stands in for the frame. The callback has to check for
// itself whether the editor is still the one it was meant for.
void ChapterEditorContent::_afterNextFrame(std::function<void()> callback) {
    if (_viewport) {
        _viewport->afterNextFrame(std::move(callback));
        return;
    }
    const quint64 id = _nextFrameId++;
    QPointer<ChapterEditorContent> self(this);
    _frameTimers[id] = _clock->schedule(0, [self, id, callback = std::move(callback)] {
        // Erasing the timer may destroy this lambda and its captures, so the callback is copied to
        // a local first and nothing captured is used after the erase.
        const std::function<void()> run = callback;
        if (self) self->_frameTimers.erase(id);
        run();
    });
}

// Uses a flight as a one-time signal; should the callback run before the wait begins, the finished
// flag lets the wait return at once.
QCoro::Task<> ChapterEditorContent::_nextFrame() {
    auto frame = std::make_shared<detail::ChapterEditorFlight>();
    _afterNextFrame([frame] { frame->finish(nullptr); });
    co_await detail::ChapterEditorFlight::wait(frame);
}

// ---- Logging

void ChapterEditorContent::_log(const QString &line) { AppDiagnostics::debugConsole(line); }

// Text without such characters comes back unchanged and unlogged. Otherwise the log gets the
// chapter, the origin and the number of disallowed characters, not the text itself.
QString ChapterEditorContent::_withoutControlCharacters(const QString &text, const QString &chapterId,
                                                        const QString &origin) {
    if (!ControlCharacters::contains(text)) return text;
    const auto count = std::count_if(text.cbegin(), text.cend(),
                                     [](QChar c) { return ControlCharacters::isDisallowed(c.unicode()); });
    AppDiagnostics::log(QStringLiteral("[LibraryChapterEditor] control characters removed chapterId=%1 from=%2 count=%3")
                            .arg(chapterId, origin)
                            .arg(count));
    return ControlCharacters::removed(text);
}

void ChapterEditorContent::_logFailure(const QString &line, std::exception_ptr error) {
    const QString stack = exceptionStackTrace(error);
    AppDiagnostics::debugConsole(stack.isEmpty() ? line : line + QLatin1Char('\n') + stack);
}

// Takes over a task nobody awaits; the label names this editor as its source.
void ChapterEditorContent::_detach(QCoro::Task<> task) {
    detachTask(std::move(task), QStringLiteral("library_chapter_editor"));
}

} // namespace inkvale
