/*
 * Holds the block tree and answers questions about places in it: which block a path leads to,
 * whether a caret may stand at a position, and which blocks a selection covers. Paths are child
 * indexes from the root, and `walk` visits blocks in ascending path order, which lets the searches
 * stop early or compare paths instead of tracking depth. The position checks build on `nodeAt`,
 * and `nearestValidPosition` builds on both the checks and the walk.
 */
#include "features/editor/domain/editor_document.h"

#include "features/editor/domain/editor_keys.h"

#include <QChar>

namespace inkvale {

EditorDocument::EditorDocument() : _root(BlockTypes::page) {}

EditorDocument::EditorDocument(DocumentNode root) : _root(std::move(root)) {}

EditorDocument EditorDocument::blank() {
    EditorDocument document;
    document._root.children.push_back(DocumentNode::paragraph());
    return document;
}

// The result points into the tree itself, so adding or removing blocks can leave it dangling; look
// the path up again after such a change.
const DocumentNode *EditorDocument::nodeAt(const NodePath &path) const {
    const DocumentNode *node = &_root;
    for (const int index : path) {
        if (index < 0 || static_cast<size_t>(index) >= node->children.size()) return nullptr;
        node = &node->children[static_cast<size_t>(index)];
    }
    return node;
}

DocumentNode *EditorDocument::nodeAt(const NodePath &path) {
    // Casting const away is sound because this overload runs only on a non-const document.
    return const_cast<DocumentNode *>(static_cast<const EditorDocument *>(this)->nodeAt(path));
}

bool EditorDocument::isValidPosition(const TextPosition &position) const {
    const DocumentNode *node = nodeAt(position.path);
    if (!node || !node->delta || position.offset < 0 || position.offset > node->delta->length()) return false;
    // Both ends of the text can never lie inside a pair, and settling them here also covers an
    // empty block, which has no run to search.
    if (position.offset == 0 || position.offset == node->delta->length()) return true;
    // Only the run that holds the offset needs to be looked at; the plain text is not built.
    qsizetype start = 0;
    char16_t before = 0;
    for (const TextInsert &run : node->delta->inserts()) {
        const qsizetype end = start + run.text.size();
        if (position.offset < end) {
            const qsizetype inner = position.offset - start;
            // For offset 3 in runs of two and three units, the second run starts at 2, so `inner`
            // is 1 and the unit before it is in the same run. When `inner` is 0, `before` still
            // holds the last unit of the run before, so a pair split across two runs is recognised
            // too.
            if (inner > 0) before = run.text.at(inner - 1).unicode();
            return !(QChar::isHighSurrogate(before) && QChar::isLowSurrogate(run.text.at(inner).unicode()));
        }
        before = run.text.back().unicode();
        start = end;
    }
    return true;
}

bool EditorDocument::isValidSelection(const TextSelection &selection) const {
    return isValidPosition(selection.start) && isValidPosition(selection.end);
}

// One `path` is shared by the whole recursion and changed in place, so a visitor that wants to
// keep it must copy it. The entry is removed before a stop is passed on.
static bool editorDocumentWalk(const DocumentNode &node, NodePath &path,
                               const std::function<bool(const DocumentNode &, const NodePath &)> &visitor) {
    if (!visitor(node, path)) return false;
    for (size_t k = 0; k < node.children.size(); ++k) {
        path.append(static_cast<int>(k));
        const bool go = editorDocumentWalk(node.children[k], path, visitor);
        path.removeLast();
        if (!go) return false;
    }
    return true;
}

void EditorDocument::walk(const std::function<bool(const DocumentNode &, const NodePath &)> &visitor) const {
    NodePath path;
    editorDocumentWalk(_root, path, visitor);
}

QList<NodePath> EditorDocument::pathsInSelection(const TextSelection &selection) const {
    const TextSelection ordered = selection.normalized();
    QList<NodePath> out;
    if (!nodeAt(ordered.start.path) || !nodeAt(ordered.end.path)) return out;
    // A caret: the walk from the top would visit every block before it.
    if (ordered.start.path == ordered.end.path) {
        if (!ordered.start.path.isEmpty()) out.append(ordered.start.path);
        return out;
    }
    walk([&](const DocumentNode &, const NodePath &path) {
        if (path.isEmpty()) return true;
        // Paths compare index by index and a parent sorts before its children, the same order as
        // the walk, so nothing after this point can belong to the range. Children of the last
        // block are left out: [2, 0] sorts after [2].
        if (path > ordered.end.path) return false;
        if (path >= ordered.start.path) out.append(path);
        return true;
    });
    return out;
}

std::optional<TextPosition> EditorDocument::firstTextPosition() const {
    std::optional<TextPosition> found;
    walk([&](const DocumentNode &node, const NodePath &path) {
        if (node.delta) found = TextPosition{path, 0};
        return !found;
    });
    return found;
}

std::optional<TextPosition> EditorDocument::lastTextPosition() const {
    std::optional<TextPosition> found;
    walk([&](const DocumentNode &node, const NodePath &path) {
        // Later blocks overwrite earlier ones, so the walk has to run to the end.
        if (node.delta) found = TextPosition{path, static_cast<int>(node.delta->length())};
        return true;
    });
    return found;
}

std::optional<TextPosition> EditorDocument::nearestValidPosition(const TextPosition &position) const {
    if (isValidPosition(position)) return position;
    if (const DocumentNode *node = nodeAt(position.path); node && node->delta) {
        TextPosition clamped{position.path, std::clamp(position.offset, 0, static_cast<int>(node->delta->length()))};
        if (isValidPosition(clamped)) return clamped;
        // The clamped offset can only fail inside a pair, and one step further is just behind it:
        // offset 2 in "a", emoji, "b" becomes 3. A block with text therefore returns from this
        // branch.
        ++clamped.offset; // the offset split a surrogate pair
        if (isValidPosition(clamped)) return clamped;
    }
    std::optional<TextPosition> before;
    std::optional<TextPosition> after;
    walk([&](const DocumentNode &node, const NodePath &path) {
        if (!node.delta) return true;
        // Also matches descendants of a block that exists but has no text. If text is left only in
        // [0] and [1], a position in [4] ends up at the end of [1]; without any text the result is
        // empty.
        if (path >= position.path) {
            after = TextPosition{path, 0};
            return false;
        }
        before = TextPosition{path, static_cast<int>(node.delta->length())};
        return true;
    });
    return after ? after : before;
}

} // namespace inkvale
