/*
 * Builds a transaction as an ordered list of operations and answers questions about one that has
 * run. The text, format and block builders all end in add, and no document is touched here; the
 * setters fill in the selection, reason, extras and history kind that EditorState::apply reads.
 * Builders and setters return the transaction itself, so calls can be chained.
 */
#include "features/editor/domain/editor_transaction.h"

namespace inkvale {

EditorTransaction &EditorTransaction::insertText(const NodePath &path, int offset, const QString &text,
                                                 const std::optional<QVariantMap> &attributes) {
    // No attributes and an empty map differ: without a value the text inherits at the offset,
    // while an empty map inserts it with no attributes.
    return add(EditorOperation::editText(path, offset, 0, TextDelta(text, attributes.value_or(QVariantMap())),
                                         !attributes.has_value()));
}

EditorTransaction &EditorTransaction::insertDelta(const NodePath &path, int offset, const TextDelta &delta) {
    // Inheritance stays off, so the delta keeps exactly the attributes its own runs carry.
    return add(EditorOperation::editText(path, offset, 0, delta));
}

EditorTransaction &EditorTransaction::deleteText(const NodePath &path, int offset, int length) {
    return add(EditorOperation::editText(path, offset, length, TextDelta()));
}

EditorTransaction &EditorTransaction::replaceText(const NodePath &path, int offset, int length, const QString &text,
                                                  const std::optional<QVariantMap> &attributes) {
    return add(EditorOperation::editText(path, offset, length, TextDelta(text, attributes.value_or(QVariantMap())),
                                         !attributes.has_value()));
}

EditorTransaction &EditorTransaction::replaceDelta(const NodePath &path, int offset, int length,
                                                   const TextDelta &delta) {
    return add(EditorOperation::editText(path, offset, length, delta));
}

EditorTransaction &EditorTransaction::formatText(const NodePath &path, int offset, int length,
                                                 const QVariantMap &attributes) {
    return add(EditorOperation::formatText(path, offset, length, attributes));
}

EditorTransaction &EditorTransaction::updateNode(const NodePath &path, const QVariantMap &attributes) {
    return add(EditorOperation::updateNode(path, attributes));
}

EditorTransaction &EditorTransaction::formatNode(const NodePath &path, const QString &type,
                                                 const QVariantMap &attributes) {
    return add(EditorOperation::formatNode(path, type, attributes));
}

EditorTransaction &EditorTransaction::formatNode(const NodePath &path, const QString &type,
                                                 const QVariantMap &attributes, const std::optional<TextDelta> &delta) {
    return add(EditorOperation::formatNode(path, type, attributes, delta));
}

EditorTransaction &EditorTransaction::insertNodes(const NodePath &path, std::vector<DocumentNode> nodes) {
    return add(EditorOperation::insertNodes(path, std::move(nodes)));
}

EditorTransaction &EditorTransaction::insertNode(const NodePath &path, DocumentNode node) {
    std::vector<DocumentNode> nodes;
    // Moved in by push_back because a braced initializer list would copy the node with its whole
    // subtree.
    nodes.push_back(std::move(node));
    return insertNodes(path, std::move(nodes));
}

EditorTransaction &EditorTransaction::deleteNodes(const NodePath &path, int count) {
    return add(EditorOperation::deleteNodes(path, count));
}

EditorTransaction &EditorTransaction::replaceDocument(EditorDocument document) {
    return add(EditorOperation::replaceDocument(std::move(document.root())));
}

EditorTransaction &EditorTransaction::add(EditorOperation operation) {
    // Order matters, as each path refers to the document left by the operations before it: after
    // one block is inserted at [0], the block that was there must be addressed as [1].
    _operations.push_back(std::move(operation));
    return *this;
}

EditorTransaction &EditorTransaction::setSelectionAfter(const std::optional<TextSelection> &selection) {
    _selectionAfter = selection;
    // The flag tells "end with no selection" (set to nullopt) from "not specified", where the
    // current selection is carried through the operations.
    _hasSelectionAfter = true;
    return *this;
}

EditorTransaction &EditorTransaction::setReason(SelectionUpdateReason reason) {
    _reason = reason;
    return *this;
}

EditorTransaction &EditorTransaction::setExtras(const QVariantMap &extras) {
    // Replaces the whole map, so entries added earlier by setExtra are lost; call this first when
    // using both.
    _extras = extras;
    return *this;
}

EditorTransaction &EditorTransaction::setExtra(const QString &key, const QVariant &value) {
    _extras.insert(key, value);
    return *this;
}

EditorTransaction &EditorTransaction::setHistory(History history) {
    _history = history;
    return *this;
}

// One structural operation is enough, and an empty list gives false. EditorState::apply uses this
// and changesText to decide whether an unrecorded transaction clears the history.
bool AppliedTransaction::changesStructure() const {
    for (const EditorOperation &op : operations) {
        if (op.changesStructure()) return true;
    }
    return false;
}

bool AppliedTransaction::changesText() const {
    for (const EditorOperation &op : operations) {
        if (op.changesText()) return true;
    }
    return false;
}

} // namespace inkvale
