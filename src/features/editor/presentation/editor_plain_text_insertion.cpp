/*
 * Turns a block of plain text into an editor transaction in two steps: cutting it into paragraphs
 * by the profile's rule, then replacing a selection with them. A single paragraph goes into the
 * text where the selection starts. Several split that block, so the text behind the selection has
 * to move to the end of the last new block. Both steps are static and keep no document state; the
 * caller gets a transaction to apply, or an empty one when the replacement cannot be made.
 */
#include "features/editor/presentation/editor_plain_text_insertion.h"

#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_document.h"
#include "features/editor/domain/editor_keys.h"
#include "shared/domain/control_characters.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

QStringList EditorPlainTextInsertion::paragraphs(const QString &text, EditorProfile profile) {
    QString normalized = ControlCharacters::removed(text);
    // The pair goes first; otherwise its two characters would become two line breaks and a false
    // blank line.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList out;
    if (profile == EditorProfile::novel) {
        for (const QString &line : normalized.split(u'\n')) {
            if (!TextRules::isBlank(line)) out.append(line);
        }
        return out;
    }
    // A line holding only spaces, tabs or ideographic spaces also separates paragraphs.
    // "a\nb\n\nc" gives "a\nb" and "c".
    static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t\\x{3000}]*\\n+"));
    for (const QString &part : normalized.split(blankLines)) {
        // Breaks at the start or end of the text leave empty parts, which are dropped here.
        if (!TextRules::isBlank(part)) out.append(part);
    }
    return out;
}

EditorTransaction EditorPlainTextInsertion::replace(const EditorDocument &document, const TextSelection &selection,
                                                    const QStringList &paragraphs) {
    const TextSelection ordered = selection.normalized();
    const TextPosition &from = ordered.start;
    const DocumentNode *first = document.nodeAt(from.path);
    if (paragraphs.isEmpty() || !first || !first->delta) return {};
    EditorTransaction transaction;
    if (!ordered.isCollapsed()) {
        transaction = EditorCommands::deleteRange(document, ordered);
        // A range that cannot be deleted stops the whole replacement, so nothing is inserted
        // beside text that should have gone.
        if (transaction.isEmpty()) return {};
    }
    // Set after the deletion, whose assignment replaces the whole transaction object.
    transaction.setHistory(EditorTransaction::History::newStep).setReason(SelectionUpdateReason::uiEvent);
    if (paragraphs.size() == 1) {
        transaction.insertText(from.path, from.offset, paragraphs.first())
            .setSelectionAfter(TextSelection::caret(from.path, from.offset + int(paragraphs.first().size())));
        return transaction;
    }
    // The text after the range, once the range is gone, moves behind the last paragraph.
    TextDelta tail;
    // The tail is read from the untouched document but deleted at from.offset, where it lies once
    // the range is gone. Replacing "cd" in "abcdef" with X and Y takes "ef" as the tail and leaves
    // "abX" and "Yef", with the caret after Y.
    if (ordered.isSingleBlock()) {
        tail = first->delta->slice(ordered.end.offset, first->delta->length());
    } else if (NodePaths::parent(from.path) == NodePaths::parent(ordered.end.path)) {
        const DocumentNode *last = document.nodeAt(ordered.end.path);
        if (last && last->delta) tail = last->delta->slice(ordered.end.offset, last->delta->length());
    }
    if (!tail.isEmpty()) transaction.deleteText(from.path, from.offset, int(tail.length()));
    if (!paragraphs.first().isEmpty()) transaction.insertText(from.path, from.offset, paragraphs.first());
    std::vector<DocumentNode> blocks;
    // Only the middle paragraphs: the first joined the starting block, and the last is built below
    // with the tail.
    for (qsizetype k = 1; k + 1 < paragraphs.size(); ++k) blocks.push_back(DocumentNode::paragraph(paragraphs.at(k)));
    TextDelta last(paragraphs.last());
    last.append(tail);
    blocks.push_back(DocumentNode::textBlock(BlockTypes::paragraph, last));
    const NodePath next = NodePaths::next(from.path);
    NodePath lastPath = next;
    // Must be read before the blocks are moved away. Three paragraphs make two new blocks, so the
    // last one is one place after next.
    lastPath.last() += int(blocks.size()) - 1;
    transaction.insertNodes(next, std::move(blocks))
        .setSelectionAfter(TextSelection::caret(lastPath, int(paragraphs.last().size())));
    return transaction;
}

} // namespace inkvale
