#pragma once

#include "features/editor/domain/document_node.h"
#include "features/editor/domain/text_selection.h"

#include <functional>
#include <optional>

namespace inkvale {

// A document: a tree of blocks under a root of type "page". A plain value; the editor state
// owns the working copy and changes it only through transactions.
class EditorDocument {
public:
    // A root without blocks.
    EditorDocument();
    explicit EditorDocument(DocumentNode root);
    // A root holding one empty paragraph.
    static EditorDocument blank();

    const DocumentNode &root() const { return _root; }
    DocumentNode &root() { return _root; }

    // The block at `path` ([] is the root); nothing when the path leads nowhere.
    const DocumentNode *nodeAt(const NodePath &path) const;
    DocumentNode *nodeAt(const NodePath &path);

    // A position is valid when its block has text, its offset lies within that text and it
    // does not split a surrogate pair.
    bool isValidPosition(const TextPosition &position) const;
    bool isValidSelection(const TextSelection &selection) const;

    // Visits every block in pre-order (parent before children), the root first; the visitor
    // returns false to stop the walk.
    void walk(const std::function<bool(const DocumentNode &, const NodePath &)> &visitor) const;

    // The blocks from the selection's first block to its last, in document order (an ancestor
    // of the last block that lies between them included).
    QList<NodePath> pathsInSelection(const TextSelection &selection) const;

    // The first and last places where a caret can stand, if any block has text.
    std::optional<TextPosition> firstTextPosition() const;
    std::optional<TextPosition> lastTextPosition() const;
    // The nearest caret place to `position` when it is no longer valid: the position itself
    // when valid; else, in its block, the offset clamped to the text; else the first text
    // position at or after its path; else the last one before it.
    std::optional<TextPosition> nearestValidPosition(const TextPosition &position) const;

    bool operator==(const EditorDocument &) const = default;

private:
    DocumentNode _root;
};

} // namespace inkvale
