/*
 * Counts character mentions and tags in the open document, and turns a plain paragraph into a
 * dialogue or scene paragraph when the editor loses focus. A focus loss takes the last caret path,
 * recounts the whole document, queues the announcement of the counts and then tries both
 * conversions. Character names arrive later through a coroutine, which recounts once they are in.
 * All steps share the editor state and the mention service, and stop when either is gone.
 */
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_text_patterns.h"
#include "features/library/application/chapter_editor_content.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QCoro::Task<QList<StoryCharacterProfile>>
ChapterCharacterNameSource::listCharacterProfilesForScope(StoryCharacterReferenceScope, QString) {
    // A source that does not override this reports an empty list, not a failure.
    co_return QList<StoryCharacterProfile>();
}

void ChapterEditorContent::_initMentionServiceSync(const EditorDocument &document) {
    _mentionService = std::make_unique<ChapterMentionService>();
    _mentionService->scanDocument(document);
    _notifyMentionReady();
    // Nobody waits for the names, so the first counts go out without them; the guarded pointer
    // lets the coroutine notice that the content was destroyed meanwhile.
    QCoro::Task<> refresh = _refreshExistingCharacterNames(QPointer<ChapterEditorContent>(this));
    _detach(std::move(refresh));
}

QCoro::Task<> ChapterEditorContent::_refreshExistingCharacterNames(QPointer<ChapterEditorContent> self) {
    if (!self || !self->_editorState || !self->_mentionService || !self->_chapter) co_return;
    const std::shared_ptr<ChapterCharacterNameSource> source = self->_options.characterNames;
    if (!source) co_return;
    // Taken before the wait and compared after it. The raw service and repository pointers serve
    // only for that comparison and are not dereferenced.
    const quint64 state = self->_editorState->identity();
    const ChapterMentionService *service = self->_mentionService.get();
    const QString chapterId = self->_chapter->id;
    const ChapterEditorRepository *repository = self->_repository.get();
    const QSet<QString> names = co_await source->listCharacterNames(self->_setup.workId());
    // The counts belong to the document that was open when the names were asked for.
    if (!self || self->_disposed || !self->_editorState || self->_editorState->identity() != state || self->_mentionService.get() != service ||
        !self->_chapter || self->_chapter->id != chapterId || self->_repository.get() != repository) {
        co_return;
    }
    // The names go in before the rescan, so the new counts are taken with them.
    self->_mentionService->replaceExistingCharacterNames(names);
    self->_mentionService->scanDocument(self->_editorState->document());
    self->_notifyMentionReady();
}

void ChapterEditorContent::_notifyMentionReady() {
    QPointer<ChapterEditorContent> self(this);
    const int generation = _generation;
    // The counts are read inside the callback, so a recount made before the frame is included. A
    // chapter switch in between drops the announcement.
    _afterNextFrame([self, generation] {
        if (!self || self->_disposed || self->_generation != generation || !self->_mentionService) return;
        const OrderedTextCounts characters = self->_mentionService->characterMentionCounts();
        const OrderedTextCounts tags = self->_mentionService->tagCounts();
        emit self->mentionsChanged(characters, tags);
    });
}

void ChapterEditorContent::_scanParagraphAtPath(const NodePath &path) {
    if (!_editorState || !_mentionService) return;
    const DocumentNode *node = _editorState->document().nodeAt(path);
    const QString text = node ? node->plainText() : QString();
    // A path that no longer leads to a node gives empty text and also ends here, without a
    // recount.
    if (TextRules::isBlank(text)) return;
    _mentionService->scanDocument(_editorState->document());
    _notifyMentionReady();
    // Dialogue comes first: text matching both patterns becomes dialogue, and the second attempt
    // then finds a node that is no longer a plain paragraph.
    _tryConvertOnFocusLoss(path, text, true);
    _tryConvertOnFocusLoss(path, text, false);
}

void ChapterEditorContent::_tryConvertOnFocusLoss(const NodePath &path, const QString &text, bool dialogue) {
    if (dialogue ? !isDialogueText(text) : !isSceneParagraphText(text)) return;
    const DocumentNode *node = _editorState ? _editorState->document().nodeAt(path) : nullptr;
    // Converted paragraphs, headings and list items keep their type.
    if (!node || node->type != BlockTypes::paragraph) return;
    EditorTransaction transaction;
    transaction.formatNode(path, dialogue ? QString(BlockTypes::dialogueParagraph) : QString(BlockTypes::sceneParagraph),
                           node->attributes);
    // The caret stays where the author moved it; the type is derived again on every load, so
    // the change is no undo step of its own.
    transaction.setSelectionAfter(_editorState->selection());
    transaction.setExtra(SelectionExtras::doNotAttachTextService, true);
    transaction.setHistory(EditorTransaction::History::none);
    _editorState->apply(std::move(transaction));
}

void ChapterEditorContent::setEditorFocus(bool hasFocus) { _setEditorFocus(hasFocus, !hasFocus); }

void ChapterEditorContent::_setEditorFocus(bool focused, bool scanOnBlur) {
    if (focused == _editorHasFocus) return;
    // Set before the signal, so a slot that asks for the focus already gets the new value.
    _editorHasFocus = focused;
    emit editorFocusChanged(focused);
    if (!focused && scanOnBlur && !_lastSelectionPath.isEmpty()) _scanParagraphAtPath(_lastSelectionPath);
}

} // namespace inkvale
