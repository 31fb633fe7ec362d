/*
 * Builds each block command as a single EditorTransaction and applies it to the EditorState, so a
 * command takes effect as a whole. The two toggles decide from one block whether they switch a
 * type on or off, then share documentBlocksRetyped, which differs between them only in the
 * attributes it is given. Table insertion works from a caret and builds its node with tableBlock.
 */
#include "features/editor/domain/document_block_commands.h"

#include "features/editor/domain/editor_keys.h"

namespace inkvale {

namespace {

// Every selected block re-typed with exactly `attributesOf(node)`, text and children kept.
template <typename Attributes>
bool documentBlocksRetyped(EditorState &state, const TextSelection &selection, const QString &type,
                           Attributes attributesOf) {
    const EditorDocument &document = state.document();
    EditorTransaction transaction;
    // The loop only collects operations and the document stays as it is until apply(), so the
    // paths and node pointers remain valid throughout. The root, which has the empty path, is
    // never re-typed.
    for (const NodePath &path : document.pathsInSelection(selection.normalized())) {
        const DocumentNode *node = document.nodeAt(path);
        if (!node || path.isEmpty()) continue;
        // A block that has no text, such as a divider, gets an empty delta, so the new text block
        // has something to type into.
        transaction.formatNode(path, type, attributesOf(*node), node->delta.value_or(TextDelta()));
    }
    if (transaction.isEmpty()) return false;
    transaction.setExtra(SelectionExtras::doNotAttachTextService, true);
    return state.apply(std::move(transaction));
}

} // namespace

bool DocumentBlockCommands::_isCollapsedSelection(const EditorState &state) {
    return state.selection() && state.selection()->isCollapsed();
}

bool DocumentBlockCommands::_toggleBlockType(EditorState &state, const TextSelection &selection, const QString &type,
                                             std::optional<int> level) {
    // The block at the selection's start decides for the whole selection, so mixed blocks all end
    // up with the same type instead of each flipping on its own.
    const DocumentNode *first = state.document().nodeAt(selection.start.path);
    const bool active = first && first->type == type &&
                        (!level || first->attributes.value(BlockAttributes::level).toInt() == *level);
    const QString newType = active ? QString(BlockTypes::paragraph) : type;
    return documentBlocksRetyped(state, selection, newType, [&](const DocumentNode &node) {
        QVariantMap attributes;
        if (node.attributes.contains(BlockAttributes::backgroundColor)) {
            attributes.insert(BlockAttributes::backgroundColor, node.attributes.value(BlockAttributes::backgroundColor));
        }
        if (!active && type == BlockTypes::heading && level) attributes.insert(BlockAttributes::level, *level);
        return attributes;
    });
}

bool DocumentBlockCommands::_toggleListType(EditorState &state, const TextSelection &selection, const QString &type) {
    const DocumentNode *first = state.document().nodeAt(selection.start.path);
    const bool active = first && first->type == type;
    const QString newType = active ? QString(BlockTypes::paragraph) : type;
    return documentBlocksRetyped(state, selection, newType, [&](const DocumentNode &) {
        QVariantMap attributes;
        // This tests the new type, not the requested one, so switching a to-do list off leaves no
        // "checked" on the paragraphs.
        if (newType == BlockTypes::todoList) attributes.insert(BlockAttributes::checked, false);
        return attributes;
    });
}

DocumentNode DocumentBlockCommands::tableBlock(int rows, int columns) {
    DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, columns}, {BlockAttributes::rowCount, rows}});
    for (int column = 0; column < columns; ++column) {
        // Rows run inside columns, so a 2 by 2 table holds its cells as (0,0), (0,1), (1,0),
        // (1,1), written column first. Counts of zero or less would give a table without cells;
        // _insertTableBlock refuses them beforehand.
        for (int row = 0; row < rows; ++row) {
            DocumentNode cell(BlockTypes::tableCell,
                              {{BlockAttributes::columnPosition, column}, {BlockAttributes::rowPosition, row}});
            cell.children.push_back(DocumentNode::paragraph());
            table.children.push_back(std::move(cell));
        }
    }
    return table;
}

bool DocumentBlockCommands::_insertTableBlock(EditorState &state, int rows, int columns) {
    if (!_isCollapsedSelection(state) || rows <= 0 || columns <= 0) return false;
    const NodePath path = state.selection()->start.path;
    const DocumentNode *block = path.isEmpty() ? nullptr : state.document().nodeAt(path);
    if (!block) return false;
    EditorTransaction transaction;
    NodePath tablePath;
    if (block->delta && block->delta->isEmpty()) {
        tablePath = path;
        // Inserting at the path pushes the empty block one place down, so it is deleted at the
        // next path: with the caret in block 2, the table becomes block 2 and the old block is
        // removed from 3.
        transaction.insertNode(path, tableBlock(rows, columns)).deleteNodes(NodePaths::next(path));
    } else {
        tablePath = NodePaths::next(path);
        transaction.insertNode(tablePath, tableBlock(rows, columns));
    }
    // The two zeros lead to the table's first cell and then to the paragraph inside it, since the
    // caret needs a block with text.
    transaction.setSelectionAfter(TextSelection::caret(tablePath + NodePath{0, 0}, 0))
        .setExtra(SelectionExtras::doNotAttachTextService, true);
    return state.apply(std::move(transaction));
}

} // namespace inkvale
