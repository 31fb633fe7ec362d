/*
 * Describes single document edits as values and carries them out. `applyTo` consumes an operation,
 * checks it before touching the document, and returns the inverse that undoes it, while `applied`
 * receives a record of what took effect. `mapPosition` then uses the fields of such a record to
 * move a position from the old document to the new one. The fields have different meanings by
 * kind, with `length` counting characters for text and blocks for insertions and deletions.
 */
#include "features/editor/domain/editor_operation.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

EditorOperation EditorOperation::editText(const NodePath &path, int offset, int length, const TextDelta &delta,
                                          bool inheritAttributes) {
    EditorOperation op;
    op.kind = Kind::editText;
    op.path = path;
    op.offset = offset;
    op.length = length;
    op.delta = delta;
    op.inheritAttributes = inheritAttributes;
    return op;
}

EditorOperation EditorOperation::formatText(const NodePath &path, int offset, int length,
                                            const QVariantMap &attributes) {
    EditorOperation op;
    op.kind = Kind::formatText;
    op.path = path;
    op.offset = offset;
    op.length = length;
    op.attributes = attributes;
    return op;
}

EditorOperation EditorOperation::updateNode(const NodePath &path, const QVariantMap &attributes) {
    EditorOperation op;
    op.kind = Kind::updateNode;
    op.path = path;
    op.attributes = attributes;
    return op;
}

EditorOperation EditorOperation::formatNode(const NodePath &path, const QString &type, const QVariantMap &attributes) {
    EditorOperation op;
    op.kind = Kind::formatNode;
    op.path = path;
    op.type = type;
    op.attributes = attributes;
    return op;
}

// Setting `replacesDelta` separates "leave the text alone" from an empty `delta`, which makes the
// block one without text.
EditorOperation EditorOperation::formatNode(const NodePath &path, const QString &type, const QVariantMap &attributes,
                                            const std::optional<TextDelta> &delta) {
    EditorOperation op = formatNode(path, type, attributes);
    op.replacesDelta = true;
    op.nodeDelta = delta;
    return op;
}

EditorOperation EditorOperation::insertNodes(const NodePath &path, std::vector<DocumentNode> nodes) {
    EditorOperation op;
    op.kind = Kind::insertNodes;
    op.path = path;
    // The count is read before `nodes` is moved from; `mapPosition` relies on it.
    op.length = static_cast<int>(nodes.size());
    op.nodes = std::move(nodes);
    return op;
}

EditorOperation EditorOperation::deleteNodes(const NodePath &path, int count) {
    EditorOperation op;
    op.kind = Kind::deleteNodes;
    op.path = path;
    op.length = count;
    return op;
}

EditorOperation EditorOperation::replaceDocument(DocumentNode root) {
    EditorOperation op;
    op.kind = Kind::replaceDocument;
    op.nodes.push_back(std::move(root));
    return op;
}

// Text entering the document never carries a lone surrogate: it would be written as U+FFFD
// and the saved chapter would no longer hash like the open one.
static TextDelta editorOperationCleanDelta(const TextDelta &delta) {
    // The check runs on the joined text because a run on its own may hold just half of a valid
    // pair.
    const QString plain = delta.toPlainText();
    if (!TextRules::hasLoneSurrogate(plain)) return delta;
    // Runs keep their lengths; a pair split across two runs is not lone.
    const QString fixed = TextRules::replaceLoneSurrogates(plain);
    TextDelta out;
    qsizetype position = 0;
    for (const TextInsert &run : delta.inserts()) {
        // Cutting by the original run sizes works because each lone surrogate is replaced by one
        // unit. Runs of 2 and 1 units are cut from the repaired text at 0 and 2 and keep their
        // attributes.
        out.append(fixed.mid(position, run.text.size()), run.attributes);
        position += run.text.size();
    }
    return out;
}

static void editorOperationCleanNode(DocumentNode &node) {
    if (node.delta) node.delta = editorOperationCleanDelta(*node.delta);
    for (DocumentNode &child : node.children) editorOperationCleanNode(child);
}

// Zero length is allowed, so this also checks insertion points, including the end of the text.
// Both ends must be valid positions, which keeps an edit from cutting a surrogate pair in half.
static bool editorOperationRangeFits(const EditorDocument &document, const NodePath &path, int offset, int length,
                                     QString &error) {
    const DocumentNode *node = document.nodeAt(path);
    if (!node) {
        error = QStringLiteral("no block at path [%1]").arg(NodePaths::toText(path));
        return false;
    }
    if (!node->delta) {
        error = QStringLiteral("block [%1] has no text").arg(NodePaths::toText(path));
        return false;
    }
    if (offset < 0 || length < 0 || offset + length > node->delta->length() ||
        !document.isValidPosition({path, offset}) || !document.isValidPosition({path, offset + length})) {
        error = QStringLiteral("range %1+%2 does not fit block [%3] of length %4")
                    .arg(offset).arg(length).arg(NodePaths::toText(path)).arg(node->delta->length());
        return false;
    }
    return true;
}

// The parent and index of a block position where blocks can be inserted or deleted.
static DocumentNode *editorOperationParentFor(EditorDocument &document, const NodePath &path, QString &error) {
    if (path.isEmpty()) {
        error = QStringLiteral("the root cannot be inserted or deleted");
        return nullptr;
    }
    // Only the parent has to exist here. The index is left to the callers, since an insertion may
    // point one past the last child and a deletion may not.
    DocumentNode *parent = document.nodeAt(NodePaths::parent(path));
    if (!parent) error = QStringLiteral("no parent block for path [%1]").arg(NodePaths::toText(path));
    return parent;
}

// Callable only on an rvalue, because blocks and text may be moved out of the operation. The
// failure cases below return before the document is changed, leave `applied` alone and describe
// the problem in `error`.
std::optional<EditorOperation> EditorOperation::applyTo(EditorDocument &document, EditorOperation &applied,
                                                        QString &error) && {
    switch (kind) {
    case Kind::editText: {
        if (!editorOperationRangeFits(document, path, offset, length, error)) return std::nullopt;
        TextDelta &target = *document.nodeAt(path)->delta;
        TextDelta inserted = editorOperationCleanDelta(delta);
        if (inheritAttributes) {
            // Rebuilds the text as one run, dropping the attributes it came with. The surrounding
            // attributes must be read now, before the removal below changes the target.
            inserted = TextDelta(inserted.toPlainText(),
                                 length > 0 ? target.attributesAt(offset) : target.attributesForInsertionAt(offset));
        }
        // The removed part is copied with its attributes while it is still there; the inverse
        // needs it.
        TextDelta removed = length > 0 ? target.slice(offset, offset + length) : TextDelta();
        if (length > 0) target.remove(offset, offset + length);
        target.insert(offset, inserted);
        // The inverse covers the new text and puts back the old: replacing "cat" at offset 4 with
        // "horse" gives an inverse that replaces five units at 4 with "cat".
        EditorOperation inverse = editText(path, offset, static_cast<int>(inserted.length()), removed);
        // Records the text as it went in, cleaned and with its final attributes, rather than as
        // requested.
        applied = editText(path, offset, length, inserted);
        return inverse;
    }
    case Kind::formatText: {
        if (!editorOperationRangeFits(document, path, offset, length, error)) return std::nullopt;
        TextDelta &target = *document.nodeAt(path)->delta;
        // Saves the runs themselves instead of the opposite attributes, since the range may mix
        // values: if only part of it was bold, no single format call could restore that. It must
        // be taken before `format` runs.
        EditorOperation inverse = editText(path, offset, length, target.slice(offset, offset + length));
        target.format(offset, offset + length, attributes);
        applied = std::move(*this);
        return inverse;
    }
    case Kind::updateNode: {
        DocumentNode *node = document.nodeAt(path);
        if (!node) {
            error = QStringLiteral("no block at path [%1]").arg(NodePaths::toText(path));
            return std::nullopt;
        }
        QVariantMap previous;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            // A key the block did not have yields an invalid value, and an invalid value removes a
            // key when the inverse is applied. Setting `level` on a block without one is thus
            // undone by removing it.
            previous.insert(it.key(), node->attributes.value(it.key()));
            if (it.value().isValid()) {
                node->attributes.insert(it.key(), it.value());
            } else {
                node->attributes.remove(it.key());
            }
        }
        EditorOperation inverse = updateNode(path, previous);
        applied = std::move(*this);
        return inverse;
    }
    case Kind::formatNode: {
        // The root is refused here, so its type stays as it is; `updateNode` does accept it.
        DocumentNode *node = path.isEmpty() ? nullptr : document.nodeAt(path);
        if (!node) {
            error = QStringLiteral("no block to format at path [%1]").arg(NodePaths::toText(path));
            return std::nullopt;
        }
        // Must be built before the fields below are overwritten. It includes the old text only
        // when the text is being replaced.
        EditorOperation inverse = replacesDelta ? formatNode(path, node->type, node->attributes, node->delta)
                                                : formatNode(path, node->type, node->attributes);
        node->type = type;
        // Replaces the whole attribute map, unlike `updateNode`, which changes only the keys it
        // names.
        node->attributes = attributes;
        if (replacesDelta) {
            node->delta = nodeDelta ? std::optional<TextDelta>(editorOperationCleanDelta(*nodeDelta)) : std::nullopt;
        }
        applied = std::move(*this);
        // Takes the text from the block so that the record holds the cleaned version.
        applied.nodeDelta = node->delta;
        return inverse;
    }
    case Kind::insertNodes: {
        DocumentNode *parent = editorOperationParentFor(document, path, error);
        if (!parent) return std::nullopt;
        const int index = path.last();
        // An index equal to the number of children is valid and appends.
        if (nodes.empty() || index < 0 || static_cast<size_t>(index) > parent->children.size()) {
            error = QStringLiteral("cannot insert %1 blocks at [%2]").arg(nodes.size()).arg(NodePaths::toText(path));
            return std::nullopt;
        }
        const int count = static_cast<int>(nodes.size());
        // Cleaning waits until the checks have passed and covers whole subtrees, so nested text
        // follows the same rule as typed text.
        for (DocumentNode &node : nodes) editorOperationCleanNode(node);
        parent->children.insert(parent->children.begin() + index, std::make_move_iterator(nodes.begin()),
                                std::make_move_iterator(nodes.end()));
        // The blocks now belong to the document, so the record keeps only path and count, which is
        // what `mapPosition` needs. Building it through `deleteNodes` and then changing the kind
        // avoids a copy of the blocks.
        applied = EditorOperation::deleteNodes(path, count);
        applied.kind = Kind::insertNodes;
        return EditorOperation::deleteNodes(path, count);
    }
    case Kind::deleteNodes: {
        DocumentNode *parent = editorOperationParentFor(document, path, error);
        if (!parent) return std::nullopt;
        const int index = path.last();
        // The sign checks come first, so the casts to `size_t` see no negative value and the sum
        // cannot wrap around.
        if (length < 1 || index < 0 || static_cast<size_t>(index) + static_cast<size_t>(length) > parent->children.size()) {
            error = QStringLiteral("cannot delete %1 blocks at [%2]").arg(length).arg(NodePaths::toText(path));
            return std::nullopt;
        }
        const auto first = parent->children.begin() + index;
        // Moves the subtrees out before the emptied slots are erased, and the inverse then owns
        // them. Deleting two blocks at [1] out of four takes [1] and [2], and the old [3] becomes
        // [1].
        std::vector<DocumentNode> removed(std::make_move_iterator(first), std::make_move_iterator(first + length));
        parent->children.erase(first, first + length);
        applied = EditorOperation::deleteNodes(path, length);
        return EditorOperation::insertNodes(path, std::move(removed));
    }
    case Kind::replaceDocument: {
        if (nodes.size() != 1) {
            error = QStringLiteral("a document replacement needs exactly one root");
            return std::nullopt;
        }
        editorOperationCleanNode(nodes.front());
        // Swaps the roots without copying; the old tree lives on in the inverse.
        DocumentNode previous = std::exchange(document.root(), std::move(nodes.front()));
        applied = EditorOperation();
        applied.kind = Kind::replaceDocument;
        return EditorOperation::replaceDocument(std::move(previous));
    }
    }
    return std::nullopt;
}

// Expects the record from `applyTo`, whose text and counts match what happened. The result is not
// checked against the new document and may need `EditorDocument::nearestValidPosition`.
TextPosition EditorOperation::mapPosition(const TextPosition &position) const {
    switch (kind) {
    case Kind::editText: {
        if (position.path != path || position.offset < offset) return position;
        const int inserted = static_cast<int>(delta.length());
        // Positions at or behind the end of the range shift by the change in length, and those
        // inside fall back to its start. When three units at offset 2 become five, 7 moves to 9
        // and 3 moves to 2. A caret exactly at a pure insertion ends up behind the new text.
        if (position.offset >= offset + length) return {position.path, position.offset - length + inserted};
        return {position.path, offset};
    }
    case Kind::formatText:
    case Kind::updateNode:
        return position;
    case Kind::formatNode:
        if (position.path == path && replacesDelta) {
            // A shorter new text pulls the offset back to its end, and a block left without text
            // gives 0.
            return {position.path, std::min(position.offset, nodeDelta ? static_cast<int>(nodeDelta->length()) : 0)};
        }
        return position;
    case Kind::insertNodes:
        return {NodePaths::afterInsert(position.path, path, length), position.offset};
    case Kind::deleteNodes:
        if (const auto moved = NodePaths::afterDelete(position.path, path, length)) return {*moved, position.offset};
        // The block was deleted, so the position goes to the path where the next sibling now
        // stands; if there is none, that path leads nowhere.
        return {path, 0};
    case Kind::replaceDocument:
        return position;
    }
    return position;
}

bool EditorOperation::changesStructure() const {
    return kind == Kind::insertNodes || kind == Kind::deleteNodes || kind == Kind::replaceDocument;
}

bool EditorOperation::changesText() const {
    // Structural changes count as text changes because whole blocks bring their text in or take it
    // away.
    return kind == Kind::editText || (kind == Kind::formatNode && replacesDelta) || changesStructure();
}

// A rough weight, not a byte count: fixed amounts for the operation and each top-level block plus
// the text they hold. Attributes are left out. Inverses of deletions and document replacements
// weigh the most, since they own whole subtrees.
qsizetype EditorOperation::memoryUnits() const {
    qsizetype units = 32 + delta.length() + (nodeDelta ? nodeDelta->length() : 0);
    for (const DocumentNode &node : nodes) units += 16 + node.subtreeTextSize();
    return units;
}

} // namespace inkvale
