/*
 * Turns typed characters and editing keys into document edits in the style of Markdown. Each entry
 * point first narrows the editor state to a caret, list item or table cell it can work on, and
 * returns false with nothing changed when there is none. The edit is then gathered in one
 * EditorTransaction and applied through a shared helper, which also sets the selection and asks
 * for a new history step. Nodes are borrowed from the state by pointer, so whatever an edit needs
 * from them is read before it is applied. Moving between table cells changes the selection alone.
 */
#include "features/editor/presentation/document_markdown_shortcuts.h"

#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// `node` points into the state's document and `before` is a copy of its text left of the caret,
// the place where the typed character would go.
struct ShortcutCaret {
    NodePath path;
    int offset = 0;
    const DocumentNode *node = nullptr;
    QString before;
};

// The caret and its text block when the selection is collapsed inside one.
std::optional<ShortcutCaret> shortcutCaret(const EditorState &state) {
    const auto &selection = state.selection();
    if (!state.isEditable() || state.isDisposed() || !selection || !selection->isCollapsed()) return std::nullopt;
    const DocumentNode *node = state.document().nodeAt(selection->start.path);
    // A block without a delta has no text to match, and an empty path is the document root, which
    // has no siblings to insert beside.
    if (!node || !node->delta || selection->start.path.isEmpty()) return std::nullopt;
    const int offset = selection->start.offset;
    return ShortcutCaret{selection->start.path, offset, node, node->plainText().left(offset)};
}

bool shortcutIsListType(const QString &type) {
    return type == BlockTypes::bulletedList || type == BlockTypes::numberedList || type == BlockTypes::todoList;
}

// `caret` is given in terms of the document as it stands after the edit, so callers allow for what
// the transaction removes or moves.
bool shortcutApply(EditorState &state, EditorTransaction transaction, const TextPosition &caret) {
    transaction.setSelectionAfter(TextSelection::collapsed(caret)).setHistory(EditorTransaction::History::newStep);
    return state.apply(std::move(transaction));
}

// The list item holding the whole selection, when the document can change.
struct ShortcutListItem {
    NodePath path;
    const DocumentNode *node = nullptr;
};

// A range is accepted as long as both ends lie in the same block, so Tab also works with words of
// the item selected.
std::optional<ShortcutListItem> shortcutListItem(const EditorState &state) {
    const auto &selection = state.selection();
    if (!state.isEditable() || state.isDisposed() || !selection || selection->start.path != selection->end.path ||
        selection->start.path.isEmpty()) {
        return std::nullopt;
    }
    const DocumentNode *node = state.document().nodeAt(selection->start.path);
    if (!node || !shortcutIsListType(node->type)) return std::nullopt;
    return ShortcutListItem{selection->start.path, node};
}

// A path of one index is a top-level block, whose parent is the root. {3, 0} is nested when block
// {3} is a list item, but not when {3} is a quote.
bool shortcutIsNestedItem(const EditorDocument &document, const NodePath &path) {
    if (path.size() < 2) return false;
    const DocumentNode *parent = document.nodeAt(NodePaths::parent(path));
    return parent && shortcutIsListType(parent->type);
}

// Applies a move of the block at `from` to `to`, the selection going with it.
bool shortcutApplyKeeping(EditorState &state, EditorTransaction transaction, const NodePath &from, const NodePath &to) {
    // The block's text does not change in a move, so both offsets stay valid and just the paths
    // are rewritten.
    TextSelection after = *state.selection();
    for (TextPosition *end : {&after.start, &after.end}) {
        if (end->path == from) end->path = to;
    }
    transaction.setSelectionAfter(after).setHistory(EditorTransaction::History::newStep);
    return state.apply(std::move(transaction));
}

// Text between delimiters that can take a format: not empty, no blank at either end.
bool shortcutFormattable(const QString &content) {
    // The emptiness test comes first because front() and back() need at least one character.
    return !content.isEmpty() && !TextRules::isWhitespace(content.front().unicode()) && !TextRules::isWhitespace(content.back().unicode());
}

} // namespace

bool DocumentMarkdownShortcuts::linePrefix(EditorState &state) {
    const auto caret = shortcutCaret(state);
    if (!caret || caret->node->type != BlockTypes::paragraph || caret->offset == 0) return false;
    const QString &prefix = caret->before;
    QString type;
    QVariantMap attributes;
    // \z matches at the very end, where $ would also match before a final line break. Ten digits
    // before the dot are left as plain text.
    static const QRegularExpression numbered(QStringLiteral("^[0-9]{1,9}\\.\\z"));
    static const QRegularExpression heading(QStringLiteral("^#{1,6}\\z"));
    if (prefix == QLatin1String("-") || prefix == QLatin1String("*") || prefix == QLatin1String("+")) {
        type = BlockTypes::bulletedList;
    } else if (numbered.match(prefix).hasMatch()) {
        // The number itself is not kept: "7." gives a numbered item without attributes.
        type = BlockTypes::numberedList;
    } else if (prefix == QLatin1String("[]") || prefix == QLatin1String("[ ]") || prefix == QLatin1String("[x]") ||
               prefix == QLatin1String("[X]")) {
        type = BlockTypes::todoList;
        // The size test comes first because in "[]" the character at 1 is the closing bracket:
        // "[]" and "[ ]" give an unchecked item, "[x]" and "[X]" a checked one.
        attributes.insert(BlockAttributes::checked, prefix.size() == 3 && prefix.at(1) != QLatin1Char(' '));
    } else if (prefix == QLatin1String(">")) {
        type = BlockTypes::quote;
    } else if (heading.match(prefix).hasMatch()) {
        type = BlockTypes::heading;
        attributes.insert(BlockAttributes::level, int(prefix.size()));
    } else {
        return false;
    }
    EditorTransaction transaction;
    // Text after the caret stays. With the caret after the marks in "##Title", two characters go
    // and a level 2 heading "Title" is left, the caret before its first letter.
    transaction.deleteText(caret->path, 0, caret->offset).formatNode(caret->path, type, attributes);
    return shortcutApply(state, std::move(transaction), {caret->path, 0});
}

bool DocumentMarkdownShortcuts::divider(EditorState &state) {
    const auto caret = shortcutCaret(state);
    // The whole text is compared, not the part before the caret, so "--" with more text behind it
    // is left alone.
    if (!caret || caret->node->type != BlockTypes::paragraph || caret->node->plainText() != QLatin1String("--")) {
        return false;
    }
    EditorTransaction transaction;
    const NodePath after = NodePaths::next(caret->path);
    // The operations take effect in order. A paragraph at {4} is pushed to {5} by the divider
    // inserted at {4}, so its two dashes are deleted at {5}, where the caret goes too.
    transaction.insertNode(caret->path, DocumentNode(BlockTypes::divider)).deleteText(after, 0, 2);
    return shortcutApply(state, std::move(transaction), {after, 0});
}

bool DocumentMarkdownShortcuts::inlineSyntax(EditorState &state, const QString &typed) {
    const auto caret = shortcutCaret(state);
    if (!caret || caret->node->type == BlockTypes::code) return false;
    // Inside inline code the delimiters are literal text, so typing there goes on unformatted.
    if (caret->node->delta->attributesForInsertionAt(caret->offset).value(InlineAttributes::code).toBool()) return false;
    const QString &before = caret->before;
    // `open` is where the opening delimiter starts and `closeInText` how much of the closing one
    // is already in the text; its last character is the one being typed. For "**bold*" plus "*",
    // the length is 7 - 1 - 0 - 2 = 4.
    const auto format = [&](int open, int openLength, int closeInText, const QString &key) {
        const int length = int(before.size()) - closeInText - open - openLength;
        if (open < 0 || length <= 0 || !shortcutFormattable(before.mid(open + openLength, length))) return false;
        EditorTransaction transaction;
        // The closing part goes first, as removing it does not move `open`. Once the opening
        // delimiter is gone too, the content starts at `open`, which is why the format and the
        // caret count from there.
        if (closeInText > 0) transaction.deleteText(caret->path, caret->offset - closeInText, closeInText);
        transaction.deleteText(caret->path, open, openLength).formatText(caret->path, open, length, {{key, true}});
        return shortcutApply(state, std::move(transaction), {caret->path, open + length});
    };
    const int size = int(before.size());
    if (typed == QLatin1String("*")) {
        // "**x*" is the shortest match. Searching back from size - 4 leaves room for one character
        // of content, and the size test keeps that start from going negative, which QString would
        // count from the end.
        if (before.endsWith(QLatin1Char('*')) && size >= 4 &&
            format(int(before.lastIndexOf(QStringLiteral("**"), size - 4)), 2, 1, InlineAttributes::bold)) {
            return true;
        }
        const int open = int(before.lastIndexOf(QLatin1Char('*')));
        // This star belongs to a "**". The first closing star of "**bold" therefore goes in as
        // text, and the second one makes the bold.
        if (open > 0 && before.at(open - 1) == QLatin1Char('*')) return false;
        return format(open, 1, 0, InlineAttributes::italic);
    }
    if (typed == QLatin1String("_")) {
        // As in Markdown, "_" inside a word (snake_case) is no emphasis.
        const int open = int(before.lastIndexOf(QLatin1Char('_')));
        if (open > 0 && before.at(open - 1).isLetterOrNumber()) return false;
        return format(open, 1, 0, InlineAttributes::italic);
    }
    if (typed == QLatin1String("`")) return format(int(before.lastIndexOf(QLatin1Char('`'))), 1, 0, InlineAttributes::code);
    // A lone "~" has no meaning here, so one must already be in the text. For "~~no~" the search
    // starts at 1, finds 0 and leaves 5 - 1 - 0 - 2 = 2 characters.
    if (typed == QLatin1String("~") && before.endsWith(QLatin1Char('~')) && size >= 4) {
        return format(int(before.lastIndexOf(QStringLiteral("~~"), size - 4)), 2, 1, InlineAttributes::strikethrough);
    }
    return false;
}

bool DocumentMarkdownShortcuts::greaterOrEqual(EditorState &state) {
    const auto caret = shortcutCaret(state);
    if (!caret || caret->node->type == BlockTypes::code || !caret->before.endsWith(QLatin1Char('>'))) return false;
    EditorTransaction transaction;
    // One character replaces one, so the caret offset holds. The match on ">" means the offset is
    // at least 1.
    transaction.replaceText(caret->path, caret->offset - 1, 1, QString(QChar(0x2265)));
    return shortcutApply(state, std::move(transaction), {caret->path, caret->offset});
}

bool DocumentMarkdownShortcuts::enterInListItem(EditorState &state) {
    const auto caret = shortcutCaret(state);
    if (!caret || !shortcutIsListType(caret->node->type)) return false;
    const DocumentNode &item = *caret->node;
    EditorTransaction transaction;
    // `outdentListItem` reads the state again and applies a transaction of its own; the one above
    // is dropped empty.
    if (item.delta->isEmpty() && shortcutIsNestedItem(state.document(), caret->path)) return outdentListItem(state);
    if (item.delta->isEmpty()) {
        transaction.formatNode(caret->path, QString(BlockTypes::paragraph), {});
        return shortcutApply(state, std::move(transaction), {caret->path, 0});
    }
    const int length = int(item.delta->length());
    QVariantMap attributes;
    // The attributes start out empty, so splitting a checked item gives an unchecked one below it.
    if (item.type == BlockTypes::todoList) attributes.insert(BlockAttributes::checked, false);
    DocumentNode next = DocumentNode::textBlock(item.type, item.delta->slice(caret->offset, length), attributes);
    // Below an item with children the new item opens the nested list.
    const NodePath at = item.children.empty() ? NodePaths::next(caret->path) : NodePaths::child(caret->path, 0);
    // `next` already holds a copy of the tail. Splitting "milk and eggs" at 4 moves 9 characters,
    // and with the caret at the end nothing is deleted and the new item is empty.
    if (caret->offset < length) transaction.deleteText(caret->path, caret->offset, length - caret->offset);
    transaction.insertNode(at, std::move(next));
    return shortcutApply(state, std::move(transaction), {at, 0});
}

bool DocumentMarkdownShortcuts::indentListItem(EditorState &state) {
    const auto item = shortcutListItem(state);
    if (!item) return false;
    const NodePath &path = item->path;
    const DocumentNode *previous = path.last() > 0 ? state.document().nodeAt(NodePaths::previous(path)) : nullptr;
    // Only a list item above can hold it: nothing else keeps children through a save.
    if (!previous || !shortcutIsListType(previous->type)) return true;
    // The new place is behind the children the previous item already has: {2, 1} below an item {2,
    // 0} with three children goes to {2, 0, 3}. Deleting the block first does not shift this path,
    // since the previous item stands before it.
    const NodePath at = NodePaths::child(NodePaths::previous(path), int(previous->children.size()));
    EditorTransaction transaction;
    transaction.deleteNodes(path).insertNode(at, *item->node);
    return shortcutApplyKeeping(state, std::move(transaction), path, at);
}

bool DocumentMarkdownShortcuts::outdentListItem(EditorState &state) {
    const auto item = shortcutListItem(state);
    if (!item) return false;
    const NodePath &path = item->path;
    // Returning true consumes the key although nothing moved.
    if (!shortcutIsNestedItem(state.document(), path)) return true;
    const NodePath parentPath = NodePaths::parent(path);
    const DocumentNode &parent = *state.document().nodeAt(parentPath);
    // The items below it in the same list go with it, as its children, so the order stays.
    DocumentNode lifted = *item->node;
    // With four items under {1}, lifting {1, 1} gives index 1 and following 2. Items {1, 2} and
    // {1, 3} are appended behind its own children, three nodes are deleted from {1, 1} on, and the
    // result goes in at {2}.
    const int index = path.last();
    const int following = int(parent.children.size()) - index - 1;
    for (int k = index + 1; k < int(parent.children.size()); ++k) lifted.children.push_back(parent.children[size_t(k)]);
    const NodePath at = NodePaths::next(parentPath);
    EditorTransaction transaction;
    transaction.deleteNodes(path, following + 1).insertNode(at, std::move(lifted));
    return shortcutApplyKeeping(state, std::move(transaction), path, at);
}

bool DocumentMarkdownShortcuts::backspaceAtBlockStart(EditorState &state) {
    const auto caret = shortcutCaret(state);
    if (!caret || caret->offset != 0) return false;
    const QString &type = caret->node->type;
    EditorTransaction transaction;
    if (shortcutIsListType(type) || type == BlockTypes::quote || type == BlockTypes::heading) {
        // The empty attribute map leaves no level or checked mark on the paragraph.
        transaction.formatNode(caret->path, QString(BlockTypes::paragraph), {});
        return shortcutApply(state, std::move(transaction), {caret->path, 0});
    }
    if (type != BlockTypes::paragraph || caret->path.last() == 0) return false;
    const NodePath previous = NodePaths::previous(caret->path);
    const DocumentNode *before = state.document().nodeAt(previous);
    if (!before || before->type != BlockTypes::table) return false;
    transaction.deleteNodes(previous);
    // With the table gone the paragraph has moved up into its path, so the caret goes to
    // `previous`.
    return shortcutApply(state, std::move(transaction), {previous, 0});
}

bool DocumentMarkdownShortcuts::moveToTableCell(EditorState &state, int step) {
    const auto &selection = state.selection();
    if (!selection || state.isDisposed()) return false;
    const NodePath path = selection->end.path;
    const EditorDocument &document = state.document();
    // The nearest cell holding the caret.
    NodePath cellPath;
    // Walking outwards from the caret finds the innermost cell first, which matters when a table
    // sits inside another.
    for (NodePath probe = NodePaths::parent(path); !probe.isEmpty(); probe = NodePaths::parent(probe)) {
        const DocumentNode *node = document.nodeAt(probe);
        if (node && node->type == BlockTypes::tableCell) {
            cellPath = probe;
            break;
        }
    }
    if (cellPath.isEmpty()) return false;
    const NodePath tablePath = NodePaths::parent(cellPath);
    const DocumentNode *table = document.nodeAt(tablePath);
    if (!table) return false;
    // Cells are kept column by column but shown as a grid: Tab goes along the row, then to
    // the start of the next row.
    const auto placeOf = [](const DocumentNode &cell) {
        return std::pair{cell.attributes.value(BlockAttributes::rowPosition).toInt(),
                         cell.attributes.value(BlockAttributes::columnPosition).toInt()};
    };
    const auto here = placeOf(table->children[size_t(cellPath.last())]);
    int target = -1;
    // Looks for the closest cell beyond the current one. A 2 by 2 table is stored as (row, column)
    // (0,0), (1,0), (0,1), (1,1); a step forward from (0,1) passes over (1,1) and picks (1,0) at
    // index 1.
    for (size_t k = 0; k < table->children.size(); ++k) {
        const auto place = placeOf(table->children[k]);
        const bool beyond = step > 0 ? place > here : place < here;
        if (!beyond) continue;
        if (target < 0 || (step > 0 ? place < placeOf(table->children[size_t(target)])
                                    : place > placeOf(table->children[size_t(target)]))) {
            target = int(k);
        }
    }
    if (target < 0) return true;
    const NodePath targetCell = NodePaths::child(tablePath, target);
    const auto first = document.nearestValidPosition({NodePaths::child(targetCell, 0), 0});
    // The nearest valid position may lie outside a cell that has no place for a caret; the
    // selection then stays put and the key is still consumed.
    if (!first || !(first->path.size() > targetCell.size() && first->path.mid(0, targetCell.size()) == targetCell)) {
        return true;
    }
    state.updateSelection(TextSelection::collapsed(*first), SelectionUpdateReason::uiEvent);
    return true;
}

} // namespace inkvale
