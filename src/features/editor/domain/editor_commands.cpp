/*
 * Turns typing, formatting and deletion requests into an `EditorTransaction` built against the
 * unchanged document, then hands it to `state.apply`. `deleteRange`, `formatRange` and
 * `rangeHasAttribute` read only a document and a selection, so the methods that take a state can
 * combine them: the deletions, `replaceSelection` and `splitBlock` apply or extend what
 * `deleteRange` builds, and the inline toggle pairs the other two. Operations queued in one
 * transaction build on each other, so a later path or offset assumes the earlier steps are done.
 */
#include "features/editor/domain/editor_commands.h"

#include "features/editor/domain/editor_keys.h"

#include <QTextBoundaryFinder>

namespace inkvale {

// `QVariant::toBool` also converts other types, such as a non-zero int, so the type is checked
// first and only a stored bool counts. An invalid variant gives false.
static bool editorCommandsIsTrue(const QVariant &value) {
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

// The part of block `path` that `ordered` covers: [start, end) in its text.
static std::pair<int, int> editorCommandsBlockRange(const DocumentNode &node, const NodePath &path,
                                                    const TextSelection &ordered) {
    // `ordered` must already be normalized. For three blocks of length 10 and a selection from
    // offset 3 in the first to offset 2 in the last, the results are [3, 10), [0, 10) and [0, 2).
    const int length = static_cast<int>(node.textLength());
    const int start = path == ordered.start.path ? std::clamp(ordered.start.offset, 0, length) : 0;
    const int end = path == ordered.end.path ? std::clamp(ordered.end.offset, 0, length) : length;
    return {start, std::max(start, end)};
}

bool EditorCommands::typeText(EditorState &state, const QString &text, EditorTransaction::History history) {
    const auto &selection = state.selection();
    if (!selection || !selection->isSingleBlock() || text.isEmpty()) return false;
    const TextSelection ordered = selection->normalized();
    const DocumentNode *node = state.document().nodeAt(ordered.start.path);
    if (!node || !node->delta) return false;
    const int start = ordered.start.offset;
    const int length = ordered.end.offset - start;
    // A replaced range passes on the attributes found at its start; a bare caret takes those the
    // delta picks for an insertion.
    QVariantMap attributes = length > 0 ? node->delta->attributesAt(start) : node->delta->attributesForInsertionAt(start);
    const QVariantMap &toggled = state.toggledStyle();
    // The toggled style overrides what the text gives. A false or invalid value removes the key,
    // so text typed after bold is switched off holds no `bold` entry instead of one set to false.
    for (auto it = toggled.cbegin(); it != toggled.cend(); ++it) {
        if (it.value().isValid() && !(it.value().metaType().id() == QMetaType::Bool && !it.value().toBool())) {
            attributes.insert(it.key(), it.value());
        } else {
            attributes.remove(it.key());
        }
    }
    EditorTransaction transaction;
    // Offsets count UTF-16 units, as `QString::size` does: typing "abc" over offsets 4 to 6
    // replaces two units and leaves the caret at 7.
    transaction.replaceText(ordered.start.path, start, length, text, attributes)
        .setHistory(history)
        .setReason(SelectionUpdateReason::uiEvent)
        .setSelectionAfter(TextSelection::caret(ordered.start.path, start + static_cast<int>(text.size())));
    return state.apply(std::move(transaction));
}

QVariant EditorCommands::effectiveAttributeAtCaret(const EditorState &state, const QString &key) {
    // Presence of the key decides, not its value, so a style toggled to false still wins over bold
    // text before the caret.
    if (state.toggledStyle().contains(key)) return state.toggledStyle().value(key);
    const auto &selection = state.selection();
    if (!selection) return {};
    const DocumentNode *node = state.document().nodeAt(selection->end.path);
    if (!node || !node->delta) return {};
    return node->delta->attributesForInsertionAt(selection->end.offset).value(key);
}

bool EditorCommands::toggleInlineAttribute(EditorState &state, const QString &key, const QVariantMap &extras) {
    const auto &selection = state.selection();
    if (!selection || state.isDisposed() || !state.isEditable()) return false;
    if (selection->isCollapsed()) {
        // With the caret in bold text and nothing toggled, the effective value is true and false
        // is stored; the next call finds that false and stores true. The document stays as it is
        // until `typeText` reads the toggled style.
        state.updateToggledStyle(key, !editorCommandsIsTrue(effectiveAttributeAtCaret(state, key)));
        return true;
    }
    // One value is chosen for the whole range. With "ab" bold and "cd" plain selected, the first
    // call sets all four characters to true; the second finds true throughout and sets false.
    const bool value = !rangeHasAttribute(state.document(), *selection, key);
    EditorTransaction transaction = formatRange(state.document(), *selection, {{key, value}});
    // A selection can be a range and still cover no characters, for example from the end of one
    // block to the start of the next; then there is nothing to format.
    if (transaction.isEmpty()) return false;
    transaction.setExtras(extras);
    return state.apply(std::move(transaction));
}

EditorTransaction EditorCommands::formatRange(const EditorDocument &document, const TextSelection &selection,
                                              const QVariantMap &attributes) {
    EditorTransaction transaction;
    if (selection.isCollapsed()) return transaction;
    const TextSelection ordered = selection.normalized();
    for (const NodePath &path : document.pathsInSelection(ordered)) {
        const DocumentNode *node = document.nodeAt(path);
        if (!node || !node->delta) continue;
        const auto [start, end] = editorCommandsBlockRange(*node, path, ordered);
        if (end > start) transaction.formatText(path, start, end - start, attributes);
    }
    return transaction;
}

bool EditorCommands::rangeHasAttribute(const EditorDocument &document, const TextSelection &selection,
                                       const QString &key) {
    if (selection.isCollapsed()) return false;
    const TextSelection ordered = selection.normalized();
    bool sawText = false;
    for (const NodePath &path : document.pathsInSelection(ordered)) {
        const DocumentNode *node = document.nodeAt(path);
        if (!node || !node->delta) continue;
        const auto [start, end] = editorCommandsBlockRange(*node, path, ordered);
        // A block with nothing covered has no run to judge, so it is passed over and does not fail
        // the check. `sawText` keeps a range made only of such blocks from counting as true.
        if (end <= start) continue;
        if (!node->delta->allRunsHave(start, end, key)) return false;
        sawText = true;
    }
    return sawText;
}

static int editorCommandsLength(const DocumentNode &node) { return static_cast<int>(node.textLength()); }

// Builds the edit without applying it, so `replaceSelection` and `splitBlock` can add steps to the
// same transaction. An empty result means a caret, an end in a block without text, or nothing to
// remove.
EditorTransaction EditorCommands::deleteRange(const EditorDocument &document, const TextSelection &selection) {
    EditorTransaction transaction;
    if (selection.isCollapsed()) return transaction;
    const TextSelection ordered = selection.normalized();
    const TextPosition &from = ordered.start;
    const TextPosition &to = ordered.end;
    const DocumentNode *first = document.nodeAt(from.path);
    const DocumentNode *last = document.nodeAt(to.path);
    if (!first || !last || !first->delta || !last->delta) return transaction;
    transaction.setSelectionAfter(TextSelection::collapsed(from));
    if (from.path == to.path) {
        transaction.deleteText(from.path, from.offset, to.offset - from.offset);
        return transaction;
    }
    // Siblings are merged into the first block, which keeps its path throughout; that is why the
    // later steps can go on using `from.path`.
    if (NodePaths::parent(from.path) == NodePaths::parent(to.path)) {
        // The first block's children lie inside the range; the last block's follow it.
        if (!first->children.empty()) {
            // Has to come before the insertion below, which puts the last block's children at this
            // same path; in the other order the moved children would be deleted.
            transaction.deleteNodes(NodePaths::child(from.path, 0), static_cast<int>(first->children.size()));
        }
        // The tail and the children are read from the document, which does not change while the
        // transaction is built, so `last` still points at its block even though the final step
        // removes it.
        const TextDelta tail = last->delta->slice(to.offset, last->delta->length());
        transaction.replaceDelta(from.path, from.offset, editorCommandsLength(*first) - from.offset, tail);
        if (!last->children.empty()) transaction.insertNodes(NodePaths::child(from.path, 0), last->children);
        // Removes the blocks between and the last one together: from [1] to [4] this deletes three
        // blocks starting at [2]. The end is the later sibling, so the count is at least 1.
        transaction.deleteNodes(NodePaths::next(from.path), to.path.last() - from.path.last());
        return transaction;
    }
    // Blocks at different depths are not merged; each loses its selected text, last first so
    // that no path moves.
    const QList<NodePath> paths = document.pathsInSelection(ordered);
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        const DocumentNode *node = document.nodeAt(*it);
        if (!node || !node->delta) continue;
        const int start = *it == from.path ? from.offset : 0;
        const int end = *it == to.path ? to.offset : editorCommandsLength(*node);
        if (end > start) transaction.deleteText(*it, start, end - start);
    }
    return transaction;
}

// The common exit for deletions, which gives them the same history kind and reason. An empty
// transaction is not applied, so a key press with nothing to delete returns false.
static bool editorCommandsApplyDeletion(EditorState &state, EditorTransaction transaction) {
    if (transaction.isEmpty()) return false;
    transaction.setHistory(EditorTransaction::History::deletion).setReason(SelectionUpdateReason::uiEvent);
    return state.apply(std::move(transaction));
}

bool EditorCommands::deleteSelection(EditorState &state) {
    const auto &selection = state.selection();
    if (!selection || selection->isCollapsed()) return false;
    return editorCommandsApplyDeletion(state, deleteRange(state.document(), *selection));
}

bool EditorCommands::replaceSelection(EditorState &state, const QString &text, EditorTransaction::History history) {
    const auto &selection = state.selection();
    if (!selection || text.isEmpty()) return false;
    if (selection->isSingleBlock()) return typeText(state, text, history);
    // `deleteRange` leaves the start of the range in place, so this position is still the seam
    // between the kept head and the joined tail when the text is inserted.
    const TextPosition from = selection->normalized().start;
    EditorTransaction transaction = deleteRange(state.document(), *selection);
    if (transaction.isEmpty()) return false;
    // Replaces the caret set by `deleteRange`, which would stand before the new text.
    transaction.insertText(from.path, from.offset, text)
        .setReason(SelectionUpdateReason::uiEvent)
        .setSelectionAfter(TextSelection::caret(from.path, from.offset + static_cast<int>(text.size())));
    return state.apply(std::move(transaction));
}

bool EditorCommands::splitBlock(EditorState &state) {
    const auto &selection = state.selection();
    if (!selection) return false;
    const EditorDocument &document = state.document();
    const TextSelection ordered = selection->normalized();
    const TextPosition &from = ordered.start;
    const DocumentNode *node = document.nodeAt(from.path);
    if (!node || !node->delta) return false;
    // Empty for a caret, which is fine here: the insertion of the new paragraph is added below in
    // any case.
    EditorTransaction transaction = deleteRange(document, ordered);
    // The text that follows the caret once the range is gone.
    TextDelta tail;
    if (ordered.isCollapsed() || ordered.isSingleBlock()) {
        // In "hello world" with the space selected, `deleteRange` removes offset 5, the tail is
        // "world" from offset 6, and the step below cuts those five characters at offset 5 before
        // they go to the new paragraph.
        tail = node->delta->slice(ordered.end.offset, node->delta->length());
    } else if (NodePaths::parent(from.path) == NodePaths::parent(ordered.end.path)) {
        // Here `deleteRange` has joined the last block's tail to the first block, so that same
        // tail has to be cut off again. For blocks at different depths nothing was joined, and the
        // new paragraph starts empty.
        const DocumentNode *last = document.nodeAt(ordered.end.path);
        if (last && last->delta) tail = last->delta->slice(ordered.end.offset, last->delta->length());
    }
    if (!tail.isEmpty()) transaction.deleteText(from.path, from.offset, static_cast<int>(tail.length()));
    const NodePath next = NodePaths::next(from.path);
    // Children of the split block stay with it, since the new paragraph is a sibling without
    // children.
    transaction.insertNode(next, DocumentNode::textBlock(BlockTypes::paragraph, tail))
        .setReason(SelectionUpdateReason::uiEvent)
        .setSelectionAfter(TextSelection::caret(next, 0));
    return state.apply(std::move(transaction));
}

bool EditorCommands::deleteBackward(EditorState &state) {
    const auto &selection = state.selection();
    if (!selection) return false;
    if (!selection->isCollapsed()) return deleteSelection(state);
    const EditorDocument &document = state.document();
    const TextPosition caret = selection->end;
    const DocumentNode *node = document.nodeAt(caret.path);
    if (!node || !node->delta) return false;
    EditorTransaction transaction;
    if (caret.offset > 0) {
        const QString text = node->plainText();
        int start = caret.offset - 1;
        // A surrogate pair goes as a whole: with the caret at 3 after "a" and an emoji of two
        // units, `start` moves from 2 to 1. Deleting one unit would leave half a character.
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) --start;
        transaction.deleteText(caret.path, start, caret.offset - start)
            .setSelectionAfter(TextSelection::caret(caret.path, start));
        return editorCommandsApplyDeletion(state, std::move(transaction));
    }
    // A first child has no sibling before it to join.
    if (caret.path.isEmpty() || caret.path.last() == 0) return false;
    // Only a previous sibling without children is joined; anything else lies at another depth.
    const NodePath previousPath = NodePaths::previous(caret.path);
    const DocumentNode *previous = document.nodeAt(previousPath);
    if (!previous || !previous->children.empty()) return false;
    if (!previous->delta) {
        // The caret's block moves up into the path of the removed one, so `previousPath` names it
        // once the deletion is done.
        transaction.deleteNodes(previousPath).setSelectionAfter(TextSelection::caret(previousPath, 0));
        return editorCommandsApplyDeletion(state, std::move(transaction));
    }
    // A range from the end of the previous block to this block's start covers no characters, but
    // `deleteRange` still merges siblings, which joins the two and carries over this block's
    // children.
    return editorCommandsApplyDeletion(
        state, deleteRange(document, {{previousPath, editorCommandsLength(*previous)}, caret}));
}

bool EditorCommands::deleteForward(EditorState &state) {
    const auto &selection = state.selection();
    if (!selection) return false;
    if (!selection->isCollapsed()) return deleteSelection(state);
    const EditorDocument &document = state.document();
    const TextPosition caret = selection->end;
    const DocumentNode *node = document.nodeAt(caret.path);
    if (!node || !node->delta) return false;
    EditorTransaction transaction;
    const int length = editorCommandsLength(*node);
    if (caret.offset < length) {
        const QString text = node->plainText();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        // The search starts at the caret, so only what follows it up to the next grapheme boundary
        // goes, combining marks included. No further boundary gives -1, and then the rest of the
        // text is removed.
        graphemes.setPosition(caret.offset);
        const qsizetype next = graphemes.toNextBoundary();
        const int end = next < 0 ? length : static_cast<int>(next);
        transaction.deleteText(caret.path, caret.offset, end - caret.offset).setSelectionAfter(*selection);
        return editorCommandsApplyDeletion(state, std::move(transaction));
    }
    // With children present, the next block in reading order is the first child, at another depth,
    // so nothing is joined.
    if (caret.path.isEmpty() || !node->children.empty()) return false;
    const NodePath nextPath = NodePaths::next(caret.path);
    const DocumentNode *next = document.nodeAt(nextPath);
    if (!next) return false;
    if (!next->delta) {
        // A textless block that holds children is kept, since deleting it would take their text
        // along.
        if (!next->children.empty()) return false;
        transaction.deleteNodes(nextPath).setSelectionAfter(*selection);
        return editorCommandsApplyDeletion(state, std::move(transaction));
    }
    // The reverse of the join in `deleteBackward`: this block is the first of the range, so it
    // keeps its type and path and takes the next block's text and children.
    return editorCommandsApplyDeletion(state, deleteRange(document, {caret, {nextPath, 0}}));
}

} // namespace inkvale
