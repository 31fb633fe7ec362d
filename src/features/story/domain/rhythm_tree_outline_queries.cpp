/*
 * Answers questions about a finished outline by recursing through the nested children of the root,
 * not through the id map, so derived ancillary nodes are found as well. Results are lists of node
 * copies, each with its subtree.
 */
#include "features/story/domain/rhythm_tree_outline.h"

namespace inkvale {

namespace {

// The chain works as a stack: a node is pushed on entry and popped when its subtree holds no
// match, so on success exactly the ancestors and the node remain.
bool outlineWalkTo(const RhythmTreeOutlineNode &node, const QString &nodeId, QList<RhythmTreeOutlineNode> &chain) {
    chain << node;
    if (node.id() == nodeId) return true;
    for (const RhythmTreeOutlineNode &child : node.children) {
        if (outlineWalkTo(child, nodeId, chain)) return true;
    }
    chain.removeLast();
    return false;
}

void outlineAppendVisible(const RhythmTreeOutlineNode &node, const QSet<QString> &collapsedIds, int depthLimit,
                   QList<RhythmTreeOutlineNode> &out) {
    out << node;
    // Limit 1 lists the book and its children but no beats, as a stage's depth of 1 already meets
    // the limit.
    if (depthOf(node.level) >= depthLimit || collapsedIds.contains(node.id())) return;
    for (const RhythmTreeOutlineNode &child : node.children) outlineAppendVisible(child, collapsedIds, depthLimit, out);
}

} // namespace

RhythmTreeOutlineNode RhythmTreeOutlineNode::copyWith(const QString &newSummary,
                                                      const std::optional<QString> &newTitle) const {
    RhythmTreeOutlineNode copy = *this;
    copy.summary = newSummary;
    if (newTitle) copy.title = *newTitle;
    return copy;
}

QList<RhythmTreeOutlineNode> RhythmTreeOutline::pathTo(const QString &nodeId) const {
    QList<RhythmTreeOutlineNode> chain;
    if (!outlineWalkTo(root, nodeId, chain)) chain.clear();
    return chain;
}

QList<RhythmTreeOutlineNode> RhythmTreeOutline::flatten(const QSet<QString> &collapsedIds, int depthLimit) const {
    QList<RhythmTreeOutlineNode> out;
    outlineAppendVisible(root, collapsedIds, depthLimit, out);
    return out;
}

} // namespace inkvale
