/*
 * Computes paths from paths alone, without a document, so a result may name a block that does not
 * exist. The two shift functions match the parent indices of `at` first, then change only the
 * index at that depth.
 */
#include "features/editor/domain/node_path.h"

#include <QString>
#include <QStringList>

namespace inkvale {

NodePath NodePaths::parent(const NodePath &path) { return path.isEmpty() ? path : path.first(path.size() - 1); }

NodePath NodePaths::child(const NodePath &path, int index) {
    NodePath out = path;
    out.append(index);
    return out;
}

NodePath NodePaths::next(const NodePath &path) {
    if (path.isEmpty()) return path;
    NodePath out = path;
    ++out.last();
    return out;
}

NodePath NodePaths::previous(const NodePath &path) {
    if (path.isEmpty() || path.last() == 0) return path;
    NodePath out = path;
    --out.last();
    return out;
}

bool NodePaths::isAncestor(const NodePath &ancestor, const NodePath &path) {
    // The size test comes first: it excludes equal paths and keeps first() within range.
    return ancestor.size() < path.size() && path.first(ancestor.size()) == ancestor;
}

// With `at` [2] and count 2, [2] becomes [4] and [3, 1] becomes [5, 1], while [1, 7] stays.
NodePath NodePaths::afterInsert(const NodePath &path, const NodePath &at, int count) {
    if (at.isEmpty() || count <= 0 || path.size() < at.size()) return path;
    const qsizetype depth = at.size() - 1;
    for (qsizetype k = 0; k < depth; ++k) {
        if (path.at(k) != at.at(k)) return path;
    }
    if (path.at(depth) < at.last()) return path;
    NodePath out = path;
    out[depth] += count;
    return out;
}

// With `at` [2] and count 2, [2] and [3, 0] were deleted, [4, 1] becomes [2, 1] and [1] stays.
std::optional<NodePath> NodePaths::afterDelete(const NodePath &path, const NodePath &at, int count) {
    if (at.isEmpty() || count <= 0 || path.size() < at.size()) return path;
    const qsizetype depth = at.size() - 1;
    for (qsizetype k = 0; k < depth; ++k) {
        if (path.at(k) != at.at(k)) return path;
    }
    const int index = path.at(depth);
    if (index < at.last()) return path;
    if (index < at.last() + count) return std::nullopt;
    NodePath out = path;
    out[depth] -= count;
    return out;
}

QString NodePaths::toText(const NodePath &path) {
    QStringList parts;
    parts.reserve(path.size());
    for (const int index : path) parts.append(QString::number(index));
    return parts.join(QLatin1Char('.'));
}

} // namespace inkvale
