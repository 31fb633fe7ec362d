/*
 * Writes the chapter's text, pictures and title to the repository, one save at a time, and reports
 * whether anything is unsaved. _saveDocument starts a save or joins the running one; the loop
 * behind it repeats while edits arrive. Each round copies what it needs into a plan before the
 * first wait, stores local pictures, checks that the Markdown reads back, writes the body and then
 * the title. Teardown goes through the same steps with a plan taken up front, and keeps a recovery
 * draft if they fail.
 */
#include "features/library/application/chapter_editor_content.h"

#include "data/database/story_chapters_table.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/story/domain/document_parse_integrity.h"
#include "features/story/domain/word_count_calculator.h"
#include "l10n/localization_runtime.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace inkvale {

// ---- Rules

int ChapterEditorContent::_autosaveDebounceDuration(int autosaveDelayMillis) {
    // Limits the configured delay to between 300 and 2000 ms: a setting of 100 gives 300, and one
    // of 5000 gives 2000.
    return qBound(300, autosaveDelayMillis, 2000);
}

// Says whether an image address may name a local file that still has to be copied. It judges the
// text alone; whether the file exists and is a picture is asked in _isCopyableLocalPicture.
bool ChapterEditorContent::_isPersistableLocalAssetPath(const QString &source) {
    if (source.isEmpty()) return false;
    if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://")) ||
        source.startsWith(QLatin1String("data:"))) {
        return false;
    }
    QString slashed = source;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A path with both folders, such as "/data/works/w1/chapter_assets/p.png", is taken as already
    // stored. Without this test each save would try to copy it again.
    if (slashed.contains(QLatin1String("/works/")) && slashed.contains(QLatin1String("/chapter_assets/"))) return false;
    // Uses the address as given; the version with forward slashes serves the folder test alone.
    return QDir::isAbsolutePath(source);
}

// ---- Reports and scheduling

void ChapterEditorContent::_report(bool saving, bool hasUnsavedChanges) {
    _reportedSaving = saving;
    _reportedUnsaved = hasUnsavedChanges;
    emit saveStateChanged(saving, hasUnsavedChanges);
}

void ChapterEditorContent::_scheduleAutoSave(std::optional<qint64> delayMs) {
    if (_setup.readOnly() || !_options.autosaveEnabled) return;
    _autosaveTimer.reset();
    // An explicit delay, such as the one for a retry, bypasses the limits of the debounce.
    const qint64 delay = delayMs.value_or(_autosaveDebounceDuration(_options.autosaveDelayMillis));
    QPointer<ChapterEditorContent> self(this);
    _autosaveTimer = _clock->schedule(delay, [self] {
        if (!self || self->_disposed) return;
        QCoro::Task<> save = self->_saveDocument();
        _detach(std::move(save));
    });
}

// ---- Public operations

void ChapterEditorContent::saveDocument() {
    // Starts a save without waiting for it. Callers that need the result use flushPendingSave.
    QCoro::Task<> save = _saveDocument();
    _detach(std::move(save));
}

// Returns normally once nothing is left unsaved, and otherwise throws, either the save's own error
// or chapter_save_incomplete. The timers are dropped first, since their work is done here
// directly.
QCoro::Task<> ChapterEditorContent::flushPendingSave() {
    _autosaveTimer.reset();
    _writingPositionTimer.reset();
    QPointer<ChapterEditorContent> self(this);
    co_await _persistWritingPosition(true);
    if (!self) co_return;
    // Every wait ends on a later turn of the event loop, so keys typed meanwhile (while the
    // window closes, say) make the text dirty again: they are saved too, a few rounds at most.
    for (int round = 1; round < flushRounds; ++round) {
        // The count starts at 1 because the last round is the one below with input held: for
        // flushRounds = 4 that makes three rounds with typing allowed and one without. An
        // exception here leaves at once, before any input was held.
        co_await self->_saveDocument();
        if (!self) co_return;
        if (!self->_saving && !self->_dirty) co_return;
    }
    // Then the chapter takes no input until its last round is written.
    const std::shared_ptr<EditorState> state = self->_editorState;
    // Notes whether this call is the one that stops the input. A state that was not editable
    // before must not be made editable at the end.
    const bool held = state && state->isEditable();
    if (held) {
        state->setEditable(false);
        self->_flushHoldsInput = true;
    }
    // Kept instead of thrown on the spot, so that the editor gets its input back even when the
    // last round fails.
    std::exception_ptr failure;
    try {
        co_await self->_saveDocument();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before input is given back, so that a later setInputHeld reaches the editor state
    // directly again.
    if (held && self) self->_flushHoldsInput = false;
    // A close that began meanwhile keeps the input held.
    if (held && !state->isDisposed()) state->setEditable(!self || !self->_inputHeld);
    if (failure) std::rethrow_exception(failure);
    if (!self) co_return;
    // The save may have ended without an error and still left something dirty; reporting success
    // then could let a closing window drop those changes.
    if (self->_saving || self->_dirty) throw StateError(QStringLiteral("chapter_save_incomplete"));
}

void ChapterEditorContent::setInputHeld(bool held) {
    if (_inputHeld == held) return;
    _inputHeld = held;
    // While a flush holds the input, the wish is merely recorded. The flush reads _inputHeld when
    // it finishes and sets the state accordingly.
    if (_editorState && !_setup.readOnly() && !_flushHoldsInput) _editorState->setEditable(!held);
}

// Builds a draft in the form that applyRecoveryDraft accepts: a "# " line with the title, a blank
// line, then the body. An untitled chapter gives the body alone, and an encoder failure falls back
// to plain text.
std::optional<QString> ChapterEditorContent::currentDraftMarkdown() const {
    if (!_editorState || _disposed) return std::nullopt;
    const QString title =
        TextRules::trim(_localTitle.value_or(_chapter ? _chapter->title : QString()));
    QString body;
    try {
        body = _encode(_editorState->document(), _setup.profile());
    } catch (...) {
        body = ChapterTextViews::_collectPlainText(_editorState->document());
    }
    if (title.isEmpty()) return body;
    return QStringLiteral("# ") + title + QStringLiteral("\n\n") + body;
}

// For a title that was set elsewhere. Stored and local title end up equal, so the chapter is not
// marked dirty and the next save has nothing to rename.
void ChapterEditorContent::syncChapterTitle(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    if (trimmed.isEmpty()) return;
    StoryChapter record;
    if (_chapter) {
        record = *_chapter;
    } else {
        record.id = _chapterId;
        record.sortOrder = _chapterSortOrder;
        record.wordCount = _wordCount;
    }
    record.title = title;
    record.updatedAt = _clock->nowMs();
    _syncLocalChapterTitle(record);
}

void ChapterEditorContent::setLocalTitle(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    // An unset local title compares unequal to any text, so the first title given is accepted.
    if (trimmed.isEmpty() || _setup.readOnly() || trimmed == _localTitle) return;
    _localTitle = trimmed;
    emit titleChanged(trimmed);
    const bool wasClean = !_dirty && !_saving;
    // A new title counts as an unsaved change although the text is the same, because the rename
    // happens at the end of a body save and the loop skips a clean chapter.
    _dirty = true;
    if (_saving) _changedDuringSave = true;
    if (wasClean) _report(false, true);
    emit changed();
    _scheduleAutoSave();
}

void ChapterEditorContent::_syncLocalChapterTitle(const StoryChapter &chapter) {
    // Both copies of the title are set together. _renameAfterWrite compares them and renames when
    // they differ.
    _chapter = chapter;
    _localTitle = TextRules::trim(chapter.title);
    emit titleChanged(*_localTitle);
    emit changed();
}

// ---- The save loop

std::optional<QString> ChapterEditorContent::_saveBlockCode() const {
    // Only the document profile is held back by a failed integrity check. The returned code
    // doubles as the error text of the StateError thrown in the save loop.
    if (_setup.profile() == EditorProfile::document && _documentParseIntegrityFailed) {
        return QStringLiteral("document_parse_integrity_failed");
    }
    return std::nullopt;
}

namespace detail {
// The exception is thrown again just to learn its type. Anything other than an AppException gives
// an empty code, which the save loop does not treat as an unfaithful save.
QString chapterEditorContentErrorCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &exception) {
        return exception.code();
    } catch (...) {
    }
    return {};
}

QCoro::Task<> chapterEditorContentRunSave(QPointer<ChapterEditorContent> self,
                                          std::shared_ptr<ChapterEditorFlight> flight, QCoro::Task<> loop,
                                          std::function<void()> clear) {
    std::exception_ptr error;
    try {
        co_await std::move(loop);
    } catch (...) {
        error = std::current_exception();
    }
    // The slot is cleared before the flight is finished. A waiter that resumes and finds the
    // chapter dirty then starts a save of its own instead of joining one that is over.
    if (self) clear();
    flight->finish(error);
}
} // namespace detail

// At most one save loop is registered at a time. The first caller starts it and waits for its
// result; later callers wait for the same flight and then save whatever is still dirty.
QCoro::Task<> ChapterEditorContent::_saveDocument() {
    if (_setup.readOnly() || !_editorState || _disposed) co_return;
    QPointer<ChapterEditorContent> self(this);
    _autosaveTimer.reset();
    if (!_activeSave) {
        auto flight = std::make_shared<detail::ChapterEditorFlight>();
        // Registered before the loop is created, so a save requested from one of the loop's own
        // signals finds it and does not start a second loop.
        _activeSave = flight;
        QCoro::Task<> loop = _performSaveLoop(_generation);
        const std::function<void()> clear = [self, flight] {
            // Clears the slot only while it still holds this flight, so a save registered later is
            // not removed by an older one.
            if (self && self->_activeSave == flight) self->_activeSave.reset();
        };
        _detach(detail::chapterEditorContentRunSave(self, flight, std::move(loop), clear));
        co_await detail::ChapterEditorFlight::wait(flight);
        co_return;
    }
    const int generation = _generation;
    std::shared_ptr<detail::ChapterEditorFlight> running = _activeSave;
    try {
        co_await detail::ChapterEditorFlight::wait(running);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A failure is passed on if it concerns the session the caller asked about. One left over
        // from an earlier session is just logged, and the current text still gets its own save
        // below.
        if (self && self->_generation == generation) throw;
        _logFailure(QStringLiteral("[LibraryChapterEditor] previous editor session save failed: ") +
                        describeException(error),
                    error);
    }
    if (self && !self->_disposed && self->_dirty) co_await self->_saveDocument();
}

// Repeats _saveDocumentSnapshot until a round ends without new edits. The state flags are touched
// only while the generation matches, so a save that outlives its chapter does not alter those of
// the next one.
QCoro::Task<> ChapterEditorContent::_performSaveLoop(int generation) {
    QPointer<ChapterEditorContent> self(this);
    const auto current = [&self, generation] {
        return self && !self->_disposed && self->_generation == generation;
    };
    if (!_dirty) co_return;
    if (const std::optional<QString> blocked = _saveBlockCode()) {
        _log(QStringLiteral("[LibraryChapterEditor] document save blocked chapterId=%1 reason=parse_integrity_failed")
                 .arg(_chapterId));
        if (current()) {
            _saving = false;
            _dirty = true;
            _report(false, true);
            QString text = appText(QStringLiteral("editorChapterLoadFailed"));
            // A missing translation shows up as an empty text or as the key itself; either way the
            // author gets a readable sentence.
            if (text.isEmpty() || text == QLatin1String("editorChapterLoadFailed")) {
                text = QStringLiteral("Document parse failed");
            }
            emit saveRefused(text);
            emit saveFailed(*blocked);
            emit changed();
        }
        // Thrown as well as signalled, so that flushPendingSave and the replacing methods do not
        // take a refused save for a finished one.
        throw StateError(*blocked);
    }
    if (current()) {
        _saving = true;
        _report(true, _dirty);
        emit changed();
    }
    const QString chapterId = _chapterId;
    try {
        for (;;) {
            // Cleared before the snapshot is taken. An edit made while the round is writing sets
            // it again and leads to another round; clearing it afterwards would lose that edit.
            self->_changedDuringSave = false;
            co_await self->_saveDocumentSnapshot(generation);
            if (!current() || !self->_changedDuringSave) break;
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (current()) {
            self->_saving = false;
            // A failed save leaves the chapter dirty, so that the next attempt does not return
            // early as if nothing had changed.
            self->_dirty = true;
            self->_report(false, true);
            emit self->saveFailed(describeException(error));
            // Saving again will not help: the author is told what happened to the file.
            if (detail::chapterEditorContentErrorCode(error) == QLatin1String(unfaithfulSaveCode)) {
                emit self->saveRefused(appText(QStringLiteral("editorSaveUnfaithful")));
            }
            emit self->changed();
        }
        _logFailure(QStringLiteral("[LibraryChapterEditor] save failed chapterId=%1 error=%2")
                        .arg(chapterId, describeException(error)),
                    error);
        throw;
    }
    if (current()) {
        self->_saving = false;
        // Reached when the last round saw no edits, so the stored text is the current one and the
        // chapter may be called clean.
        self->_dirty = false;
        self->_report(false, false);
        emit self->wordCountChanged(self->_wordCount);
        emit self->changed();
    }
}

QString ChapterEditorContent::_encode(const EditorDocument &document, EditorProfile profile) const {
    return _options.encodeMarkdown(document, profile);
}

// Gathers everything a write needs while the editor state is at hand. The later steps work from
// this copy, so neither further typing nor the release of the state changes what is written.
ChapterEditorContent::WritePlan ChapterEditorContent::_planWrite() const {
    WritePlan plan;
    plan.repository = _repository;
    plan.chapterId = _chapterId;
    plan.chapterLoaded = _chapter.has_value();
    plan.workId = _chapter ? _chapter->workId : QString();
    if (_chapter) plan.storedTitle = _chapter->title;
    plan.localTitle = TextRules::trim(_localTitle.value_or(QString()));
    plan.profile = _setup.profile();
    // Recorded for _teardownSave, which writes without going through the save loop and its own
    // refusal test.
    plan.blocked = _saveBlockCode().has_value();
    plan.countsAsWriting = !_restoreUnwritten;
    if (!_editorState) return plan;
    const EditorDocument &document = _editorState->document();
    plan.plainText = ChapterTextViews::_collectPlainText(document);
    plan.wordCount = countMixedLanguageWords(plan.plainText);
    if (plan.profile == EditorProfile::document) {
        // The document itself travels along only where pictures may be stored and the text encoded
        // again; a novel needs just its Markdown.
        plan.document = document;
        plan.encode = _options.encodeMarkdown;
    }
    try {
        plan.markdown = _encode(document, plan.profile);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        _logFailure(QStringLiteral("[LibraryChapterEditor] markdown serialize failed chapterId=%1 error=%2")
                        .arg(plan.chapterId, describeException(error)),
                    error);
        // The plain text keeps every block apart and every marker in place, so it reads back
        // as the same paragraphs; only inline formatting is lost.
        plan.markdown = TextRules::trim(plan.plainText);
        // For a document this error stops the write in _preparePlanImages, and the plain text then
        // serves the recovery draft alone. A novel carries no error and is saved with the fallback
        // text.
        if (plan.profile == EditorProfile::document) plan.encodeError = error;
    }
    return plan;
}

bool ChapterEditorContent::_isCopyableLocalPicture(const QString &source) {
    const QFileInfo file(source);
    // Resolves links and ".." parts, so the folder test below looks at where the file really lies.
    // The result is empty when the file does not exist.
    const QString resolved = file.canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return false;
    const QString folder = QFileInfo(EditorLocalCoverImages::folder()).canonicalFilePath();
    // The added slash matters: without it, a folder "/a/covers" would also accept
    // "/a/covers-old/x.png".
    if (folder.isEmpty() || !resolved.startsWith(folder + QLatin1Char('/'))) return false;
    if (QFileInfo(resolved).size() > EditorLocalCoverImages::maxBytes) return false;
    QImageReader reader(resolved);
    // The format is taken from the file's bytes, not its extension, so a picture with the wrong
    // suffix still counts and other data named like a picture does not.
    reader.setDecideFormatFromContent(true);
    // The picture is decoded in full, since a readable header does not prove that the rest can be
    // read. The size limit above comes first and keeps large files from reaching this step.
    return reader.canRead() && !reader.read().isNull();
}

// Returns a copy of the document whose local pictures point to their stored files. It changes the
// given copy, never the open document, and a picture that is not stored keeps its address.
QCoro::Task<EditorDocument> ChapterEditorContent::_persistDocumentImageAssets(
    std::shared_ptr<ChapterEditorRepository> repository, EditorDocument document, QString chapterId, QString workId,
    bool chapterLoaded) {
    if (!chapterLoaded) co_return document;
    // The paths are collected first and the attributes changed afterwards; changing an attribute
    // moves no node, so the paths stay valid through the waits.
    QList<NodePath> images;
    document.walk([&images](const DocumentNode &node, const NodePath &path) {
        if (node.type == BlockTypes::image) images.append(path);
        return true;
    });
    // A process-wide record, so that an address left in place is reported once, not on every save.
    static QSet<QString> reportedLeftInPlace;
    QHash<QString, QString> storedBySource;
    for (const NodePath &path : images) {
        const QString source = TextRules::trim(document.nodeAt(path)->attributes.value(BlockAttributes::url).toString());
        // Each distinct address is handled once: a picture used in three places is copied one
        // time, and the answer, including an empty one for "leave it", is reused for the others.
        if (!storedBySource.contains(source)) {
            QString stored;
            if (_isPersistableLocalAssetPath(source)) {
                const std::function<bool()> check = [source] { return _isCopyableLocalPicture(source); };
                if (co_await runFileTask(check)) {
                    _log(QStringLiteral("[LibraryChapterEditor] document image persist start chapterId=%1 rawPath=%2")
                             .arg(chapterId, source));
                    const std::optional<QString> result = co_await repository->persistChapterAsset(chapterId, source, workId);
                    _log(QStringLiteral("[LibraryChapterEditor] document image persist result chapterId=%1 rawPath=%2 stablePath=%3")
                             .arg(chapterId, source, result.value_or(QString())));
                    // No result or a blank one leaves the address as it was; writing a blank one
                    // would cut the picture out of the chapter.
                    if (result && !TextRules::isBlank(*result)) stored = *result;
                } else if (!reportedLeftInPlace.contains(source)) {
                    reportedLeftInPlace.insert(source);
                    _log(QStringLiteral("[LibraryChapterEditor] document image left in place chapterId=%1 rawPath=%2")
                             .arg(chapterId, source));
                }
            }
            storedBySource.insert(source, stored);
        }
        const QString stored = storedBySource.value(source);
        if (!stored.isEmpty()) document.nodeAt(path)->attributes.insert(BlockAttributes::url, stored);
    }
    co_return document;
}

namespace detail {
// Lists the image addresses in the Markdown for the log lines: "![a](x.png) ![b](y.png)" gives
// "[x.png, y.png]". It plays no part in what is stored.
QString chapterEditorContentImageList(const QString &markdown) {
    static const QRegularExpression image(TextRules::scriptPattern(QStringLiteral(R"(!\[[^\]]*\]\(([^)\r\n]+)\))")));
    QStringList sources;
    auto it = image.globalMatch(markdown);
    while (it.hasNext()) sources.append(TextRules::trim(it.next().captured(1)));
    return QLatin1Char('[') + sources.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace detail

QCoro::Task<ChapterEditorContent::WritePlan> ChapterEditorContent::_preparePlanImages(WritePlan plan) {
    // Ends the save before a picture is copied when the document could not be encoded; the
    // fallback text in the plan must not replace the formatted body.
    if (plan.encodeError) std::rethrow_exception(plan.encodeError);
    if (plan.profile != EditorProfile::document) co_return plan;
    _log(QStringLiteral("[LibraryChapterEditor] document save encoded image summary chapterId=%1 sources=%2")
             .arg(plan.chapterId, detail::chapterEditorContentImageList(plan.markdown)));
    try {
        if (plan.document) {
            const EditorDocument stored = co_await _persistDocumentImageAssets(
                plan.repository, *plan.document, plan.chapterId, plan.workId, plan.chapterLoaded);
            // Encoded again only if an address has changed; otherwise the Markdown from the plan
            // is already right.
            if (!(stored == *plan.document)) plan.markdown = plan.encode(stored, plan.profile);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        _logFailure(QStringLiteral("[LibraryChapterEditor] markdown serialize failed chapterId=%1 error=%2")
                        .arg(plan.chapterId, describeException(error)),
                    error);
        throw;
    }
    _log(QStringLiteral("[LibraryChapterEditor] document save persisted image summary chapterId=%1 sources=%2")
             .arg(plan.chapterId, detail::chapterEditorContentImageList(plan.markdown)));
    // Comes last so that it judges the final Markdown, with the stored addresses in it.
    _verifyDocumentMarkdown(plan);
    co_return plan;
}

// A body that does not read back as the document it was written from would open damaged, or
// not at all, after the next start: it is never written, so the file keeps the last good text.
// It must pass the load's integrity check and be what its own reading is written as again.
void ChapterEditorContent::_verifyDocumentMarkdown(const WritePlan &plan) {
    if (plan.profile != EditorProfile::document) return;
    // A lone surrogate has no UTF-8 form and could not survive a trip through a file, so both
    // tests are made on text in which such units are replaced.
    const QString written = TextRules::replaceLoneSurrogates(plan.markdown);
    const EditorDocument readBack = decodeEditorDocumentFromMarkdown(written, EditorProfile::document);
    const DocumentParseIntegrityReport report =
        DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(readBack, written);
    // The integrity report and this comparison are separate conditions, and both must hold. A
    // reading that passes the report but would be written differently is still refused.
    const bool same = encodeEditorDocumentToMarkdown(readBack, EditorProfile::document) == written;
    if (!report.failed && same) return;
    if (report.failed) {
        for (const QString &line : report.logLines()) _log(line);
    }
    _log(QStringLiteral("[LibraryChapterEditor] document save refused chapterId=%1 reason=markdown_does_not_read_back "
                        "integrityFailed=%2 sameWhenRewritten=%3")
             .arg(plan.chapterId, report.failed ? QStringLiteral("true") : QStringLiteral("false"),
                  same ? QStringLiteral("true") : QStringLiteral("false")));
    throw AppException(QString::fromLatin1(unfaithfulSaveCode),
                       QStringLiteral("The chapter's Markdown would not read back as its text; nothing was written: ") +
                           plan.chapterId);
}

QCoro::Task<> ChapterEditorContent::_writePlanBody(WritePlan plan) {
    std::shared_ptr<ChapterEditorRepository> repository = plan.repository;
    const std::optional<QString> workId =
        plan.workId.isEmpty() ? std::optional<QString>(QString()) : std::optional<QString>(plan.workId);
    try {
        // For a restored version the word count is left out instead of being sent as 0, so the
        // repository can tell "do not count this" from an empty chapter.
        co_await repository->saveChapterMarkdownDocument(
            plan.chapterId, plan.markdown, plan.plainText,
            plan.countsAsWriting ? std::optional<qint64>(plan.wordCount) : std::nullopt, workId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        _logFailure(QStringLiteral("[LibraryChapterEditor] repository save failed chapterId=%1 error=%2")
                        .arg(plan.chapterId, describeException(error)),
                    error);
        throw;
    }
}

// The title is stored after the body, as an operation of its own: a title that cannot be
// stored never keeps the text from being saved. Its failure is reported and logged; the next
// save tries again, since the local title still differs.
QCoro::Task<> ChapterEditorContent::_renameAfterWrite(QPointer<ChapterEditorContent> self, WritePlan plan,
                                                      int generation) {
    // There is nothing to rename when the chapter was not loaded, no local title was set, or it
    // equals the stored one.
    if (!plan.chapterLoaded || plan.localTitle.isEmpty() || plan.localTitle == plan.storedTitle.value_or(QString())) {
        co_return;
    }
    std::shared_ptr<ChapterEditorRepository> repository = plan.repository;
    try {
        const StoryChapter renamed = co_await repository->renameChapter(plan.chapterId, plan.localTitle);
        // The title may have been edited again during the wait. If "Dawn" was sent and the author
        // has typed "Dusk" since, the answer is ignored, so "Dusk" stays and is stored by a later
        // save.
        if (self && !self->_disposed && self->_generation == generation && self->_chapter &&
            self->_chapter->id == plan.chapterId &&
            TextRules::trim(self->_localTitle.value_or(QString())) == plan.localTitle) {
            self->_syncLocalChapterTitle(renamed);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        _logFailure(QStringLiteral("[LibraryChapterEditor] chapter rename failed chapterId=%1 error=%2")
                        .arg(plan.chapterId, describeException(error)),
                    error);
        // The error ends here, so the save of the body still counts as a success.
        if (self) emit self->chapterRenameFailed(plan.chapterId, describeException(error));
    }
}

QCoro::Task<> ChapterEditorContent::_saveDocumentSnapshot(int generation) {
    if (!_editorState || _disposed) co_return;
    QPointer<ChapterEditorContent> self(this);
    // Taken at once: the text written is the document as it is now.
    const WritePlan planned = _planWrite();
    // A failure while preparing leaves without setting a retry timer: the same document would fail
    // in the same way. Only a failed repository write is tried again below.
    const WritePlan prepared = co_await _preparePlanImages(planned);
    try {
        co_await _writePlanBody(prepared);
    } catch (...) {
        // The retry belongs to the chapter that failed; after a switch the timer would save a
        // different one.
        if (self && !self->_disposed && self->_generation == generation) {
            self->_scheduleAutoSave(retryDelayMs);
        }
        throw;
    }
    // Cleared after the body is stored. A write that failed keeps the mark, and the retry is then
    // still not counted as writing.
    if (self && !prepared.countsAsWriting && self->_generation == generation) self->_restoreUnwritten = false;
    co_await _renameAfterWrite(self, prepared, generation);
}

// ---- Teardown

QCoro::Task<> ChapterEditorContent::_teardownSave() {
    QPointer<ChapterEditorContent> self(this);
    // Encoded now, before the editor state is released.
    const WritePlan plan = _planWrite();
    const int generation = _generation;
    std::shared_ptr<detail::ChapterEditorFlight> running = _activeSave;
    // Waits for the running save so that its older text cannot be written after the newer one from
    // this plan.
    if (running && !running->isDone()) {
        try {
            co_await detail::ChapterEditorFlight::wait(running);
        } catch (...) {
            // That save reported its own failure; this write carries the newer text anyway.
        }
    }
    // The error is carried out of the handler because C++ allows no co_await inside a catch block,
    // and the recovery draft has to be awaited before the error is thrown on.
    std::exception_ptr error;
    try {
        if (plan.blocked) {
            _log(QStringLiteral("[LibraryChapterEditor] document save blocked chapterId=%1 reason=parse_integrity_failed")
                     .arg(plan.chapterId));
            throw StateError(QStringLiteral("document_parse_integrity_failed"));
        }
        const WritePlan prepared = co_await _preparePlanImages(plan);
        co_await _writePlanBody(prepared);
        co_await _renameAfterWrite(self, prepared, generation);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    _logFailure(QStringLiteral("[LibraryChapterEditor] manual save failed: ") + describeException(error), error);
    // Uses the original plan, not the prepared one, which may not exist if preparing was the step
    // that failed.
    co_await _keepRecoveryDraft(self, plan, error);
    std::rethrow_exception(error);
}

QCoro::Task<QString> ChapterEditorContent::_keepRecoveryDraft(QPointer<ChapterEditorContent> self, WritePlan plan,
                                                              std::exception_ptr failure) {
    // The local title wins over the stored one, as in currentDraftMarkdown, so a rename that was
    // not saved survives in the draft.
    const QString title = plan.localTitle.isEmpty() ? TextRules::trim(plan.storedTitle.value_or(QString()))
                                                    : plan.localTitle;
    const QString draft =
        title.isEmpty() ? plan.markdown : QStringLiteral("# ") + title + QStringLiteral("\n\n") + plan.markdown;
    QString path;
    // Without a work id no draft is written. The path then stays empty, as it does after a failed
    // write, and the signal below carries it so that listeners can tell whether a draft exists.
    if (!plan.workId.isEmpty()) {
        std::shared_ptr<ChapterEditorRepository> repository = plan.repository;
        try {
            path = co_await repository->writeRecoveryDraft(plan.chapterId, plan.workId, draft);
            _log(QStringLiteral("[LibraryChapterEditor] recovery draft kept chapterId=%1 path=%2")
                     .arg(plan.chapterId, path));
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            _logFailure(QStringLiteral("[LibraryChapterEditor] recovery draft failed chapterId=%1 error=%2")
                            .arg(plan.chapterId, describeException(error)),
                        error);
        }
    }
    if (self) emit self->teardownSaveFailed(plan.chapterId, describeException(failure), path);
    co_return path;
}

} // namespace inkvale
