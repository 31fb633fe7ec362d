#pragma once

#include <QList>

#include <optional>

namespace inkvale {

// The position of a block: child indices from the root ([] is the root, [2, 0] the first
// child of the third block). QList's ordering of paths is document (pre-)order.
using NodePath = QList<int>;

class NodePaths {
public:
    static NodePath parent(const NodePath &path);
    static NodePath child(const NodePath &path, int index);
    static NodePath next(const NodePath &path);
    // The previous sibling; the path itself for a first child or the root.
    static NodePath previous(const NodePath &path);
    // True when `ancestor` is a proper prefix of `path`.
    static bool isAncestor(const NodePath &ancestor, const NodePath &path);

    // Where `path` lies after `count` blocks were inserted at `at`.
    static NodePath afterInsert(const NodePath &path, const NodePath &at, int count);
    // Where `path` lies after `count` blocks were deleted from `at`; nothing when it was inside
    // one of them.
    static std::optional<NodePath> afterDelete(const NodePath &path, const NodePath &at, int count);

    // "3" or "2.1", for logs and signatures.
    static QString toText(const NodePath &path);
};

} // namespace inkvale
