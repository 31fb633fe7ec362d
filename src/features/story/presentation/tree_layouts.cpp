/*
 * Computes card positions for the two tree layouts and returns the size of the drawing. One layout
 * walks depth first and gives each depth a column and each leaf a new row; the other builds a
 * spanning forest, works out breadth positions in two walks and then stacks the levels. Both
 * accept graphs that are not clean trees: cycles, shared children and several roots all end with
 * every node placed. Recursion is replaced by explicit stacks, and node sizes must be set before a
 * run because each gap is measured from them.
 */
#include "features/story/presentation/tree_layouts.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace inkvale {

namespace {

// Measures from the origin, not from the smallest position, so it relies on both layouts starting
// their drawing at 0, 0.
QSizeF treeDrawingSize(const TreeGraph &graph) {
    qreal right = 0;
    qreal bottom = 0;
    for (const TreeGraphNode &node : graph.nodes()) {
        right = std::max(right, node.position.x() + node.size.width());
        bottom = std::max(bottom, node.position.y() + node.size.height());
    }
    return QSizeF(right, bottom);
}

} // namespace

RightDownTreeAlgorithm::RightDownTreeAlgorithm(std::shared_ptr<TreeEdgeRenderer> edgeRenderer, qreal columnGap,
                                               qreal rowGap)
    : _columnGap(columnGap), _rowGap(rowGap) {
    // The renderer is inherited, so it cannot be set in the initialiser list.
    renderer = std::move(edgeRenderer);
}

QSizeF RightDownTreeAlgorithm::run(TreeGraph &graph) {
    const int count = graph.nodeCount();
    if (count == 0) return QSizeF(0, 0);

    // The first node without predecessors is the root; if every node has one, as in a pure cycle,
    // node 0 stays the root.
    int root = 0;
    for (int i = 0; i < count; ++i) {
        if (graph.predecessors(i).isEmpty()) {
            root = i;
            break;
        }
    }

    std::vector<int> depth(count, 0);
    std::vector<qreal> row(count, 0);
    std::vector<char> visited(count, 0);
    // The y where the next leaf goes; it only grows, so later rows never climb over earlier ones.
    qreal cursor = 0;

    // The walk is depth first; an explicit stack keeps a damaged, very deep graph off the call stack.
    struct Frame {
        int node;
        int depth;
        QList<int> children;
        qsizetype next = 0;
        bool rowSet = false;
    };
    std::vector<Frame> stack;
    qreal result = 0;
    // Visits a node: true when it pushed a frame, false when `result` holds its row already.
    const auto enter = [&](int node, int d) {
        // Written before the visited check, so a node reached again takes the depth of the latest
        // visit while its row stays that of the first.
        depth[node] = d;
        if (visited[node]) {
            // Happens only for later children, which an earlier sibling's subtree may have visited
            // since the list was made. The first child is entered at once, so a parent never takes
            // its row from this value.
            result = cursor;
            return false;
        }
        visited[node] = 1;
        QList<int> children;
        for (int child : graph.successors(node)) {
            if (!visited[child]) children.append(child);
        }
        if (children.isEmpty()) {
            row[node] = cursor;
            cursor += graph.node(node).size.height() + _rowGap;
            result = row[node];
            return false;
        }
        stack.push_back(Frame{node, d, std::move(children)});
        return true;
    };

    enter(root, 0);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        // Back from the first child: its row is this node's row.
        if (frame.next == 1 && !frame.rowSet) {
            row[frame.node] = result;
            frame.rowSet = true;
        }
        if (frame.next < frame.children.size()) {
            // The index moves on before enter(), which may push and reallocate the stack. The
            // frame reference must not be used after that call.
            const int child = frame.children[frame.next++];
            enter(child, frame.depth + 1);
            continue;
        }
        const int node = frame.node;
        // Keeps the next row clear of a parent taller than its subtree. With a 14 gap, a 100 high
        // parent at row 0 and one 40 high child, the child leaves the cursor at 54 and this raises
        // it to 114.
        cursor = std::max(cursor, row[node] + graph.node(node).size.height() + _rowGap);
        result = row[node];
        stack.pop_back();
    }

    // Further roots and unreachable nodes go below the tree in the first column, one per row,
    // without following their edges.
    for (int i = 0; i < count; ++i) {
        if (visited[i]) continue;
        depth[i] = 0;
        row[i] = cursor;
        cursor += graph.node(i).size.height() + _rowGap;
    }

    const int deepest = std::max(0, *std::max_element(depth.begin(), depth.end()));
    std::vector<qreal> columnWidth(deepest + 1, 0);
    for (int i = 0; i < count; ++i) columnWidth[depth[i]] = std::max(columnWidth[depth[i]], graph.node(i).size.width());
    std::vector<qreal> columnStart(deepest + 1, 0);
    // Each column starts after the widest card of the one before: widths of 200 and 160 with a gap
    // of 46 put the first three columns at 0, 246 and 452.
    for (int k = 1; k <= deepest; ++k) columnStart[k] = columnStart[k - 1] + columnWidth[k - 1] + _columnGap;

    for (int i = 0; i < count; ++i) graph.node(i).position = QPointF(columnStart[depth[i]], row[i]);
    return treeDrawingSize(graph);
}

BuchheimWalkerConfiguration treeWalkerConfiguration(TreeOrientation orientation) {
    BuchheimWalkerConfiguration configuration;
    configuration.orientation = orientation == TreeOrientation::leftRight
                                    ? BuchheimWalkerConfiguration::Orientation::leftRight
                                    : BuchheimWalkerConfiguration::Orientation::topBottom;
    return configuration;
}

BuchheimWalkerTreeLayout::BuchheimWalkerTreeLayout(std::shared_ptr<TreeEdgeRenderer> edgeRenderer,
                                                   BuchheimWalkerConfiguration configuration)
    : _configuration(configuration) {
    renderer = std::move(edgeRenderer);
}

QSizeF BuchheimWalkerTreeLayout::run(TreeGraph &graph) {
    const int count = graph.nodeCount();
    if (count == 0) return QSizeF(0, 0);
    const bool leftRight = _configuration.orientation == BuchheimWalkerConfiguration::Orientation::leftRight;

    // Index `count` is a virtual root over every tree of the forest; it is never placed.
    const int top = count;
    const int total = count + 1;
    std::vector<std::vector<int>> children(total);
    std::vector<int> parent(total, -1);
    std::vector<int> number(total, 0);
    std::vector<int> level(total, -1);
    std::vector<char> claimed(total, 0);

    // A spanning tree in breadth-first order: a node reached twice keeps its first parent.
    const auto claimTree = [&](int root) {
        claimed[root] = 1;
        parent[root] = top;
        number[root] = int(children[top].size());
        children[top].push_back(root);
        level[root] = 0;
        std::vector<int> queue{root};
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int node = queue[head];
            for (int child : graph.successors(node)) {
                if (claimed[child]) continue;
                claimed[child] = 1;
                parent[child] = node;
                number[child] = int(children[node].size());
                children[node].push_back(child);
                level[child] = level[node] + 1;
                queue.push_back(child);
            }
        }
    };
    // Real roots go first so that they claim all they reach before any cycle node may start a
    // tree.
    for (int i = 0; i < count; ++i) {
        if (graph.predecessors(i).isEmpty() && !claimed[i]) claimTree(i);
    }
    // Whatever sits on a cycle starts a tree of its own, in node order.
    for (int i = 0; i < count; ++i) {
        if (!claimed[i]) claimTree(i);
    }

    const auto breadth = [&](int node) {
        if (node == top) return qreal(0);
        const QSizeF size = graph.node(node).size;
        return leftRight ? size.height() : size.width();
    };
    // Distance between centres, not edges. Cards 100 and 140 wide with the default gaps lie 138
    // apart as siblings, but 146 apart as roots of two trees, because children of the virtual root
    // get the subtree gap.
    const auto distance = [&](int left, int right, bool siblings) {
        const qreal gap = siblings && parent[left] != top ? _configuration.siblingSeparation
                                                          : _configuration.subtreeSeparation;
        return (breadth(left) + breadth(right)) / 2 + gap;
    };

    // prelim is a node's centre relative to its parent's frame, and mod the offset its descendants
    // still have to add. shift and change hold sibling moves that finish() pays out later.
    std::vector<qreal> prelim(total, 0), mod(total, 0), shift(total, 0), change(total, 0);
    std::vector<int> thread(total, -1), ancestor(total);
    for (int i = 0; i < total; ++i) ancestor[i] = i;

    // The virtual root has number 0, so its parent index of -1 is never used.
    const auto leftSibling = [&](int v) { return number[v] > 0 ? children[parent[v]][number[v] - 1] : -1; };
    // Next node down the left contour: the first child or, at a leaf, its thread. A result of -1
    // ends the contour.
    const auto nextLeft = [&](int v) { return children[v].empty() ? thread[v] : children[v].front(); };
    const auto nextRight = [&](int v) { return children[v].empty() ? thread[v] : children[v].back(); };
    // Moves wp's subtree at once and records shares for the siblings between. A move of 30 from
    // sibling 0 to sibling 3 notes steps of 10, and finish() then moves siblings 2 and 1 by 20 and
    // 10. wm must be left of wp, or the division has no valid count.
    const auto moveSubtree = [&](int wm, int wp, qreal amount) {
        const qreal subtrees = number[wp] - number[wm];
        change[wp] -= amount / subtrees;
        shift[wp] += amount;
        change[wm] += amount / subtrees;
        prelim[wp] += amount;
        mod[wp] += amount;
    };
    // Pushes v's subtree clear of the subtrees to its left by walking the facing contours level by
    // level, as far as the shallower side goes. The result is the ancestor to pass in for the next
    // sibling.
    const auto apportion = [&](int v, int defaultAncestor) {
        const int w = leftSibling(v);
        if (w < 0) return defaultAncestor;
        int vip = v, vop = v, vim = w, vom = children[parent[v]].front();
        qreal sip = mod[vip], sop = mod[vop], sim = mod[vim], som = mod[vom];
        while (nextRight(vim) >= 0 && nextLeft(vip) >= 0) {
            vim = nextRight(vim);
            vip = nextLeft(vip);
            vom = nextLeft(vom);
            vop = nextRight(vop);
            ancestor[vop] = v;
            const qreal amount = (prelim[vim] + sim) - (prelim[vip] + sip) + distance(vim, vip, false);
            if (amount > 0) {
                // The move is shared from the left subtree that was hit. If the recorded ancestor
                // is not a sibling of v, its entry is out of date and the default stands in.
                const int a = parent[ancestor[vim]] == parent[v] ? ancestor[vim] : defaultAncestor;
                moveSubtree(a, v, amount);
                // The sums were started from mod[v], which moveSubtree() has just raised, so they
                // need the same amount.
                sip += amount;
                sop += amount;
            }
            sim += mod[vim];
            sip += mod[vip];
            som += mod[vom];
            sop += mod[vop];
        }
        // When the left side is deeper, v's outer contour is threaded on into it. vop is a leaf,
        // so the corrected modifier reaches no child in the second walk and only keeps later
        // contour sums right.
        if (nextRight(vim) >= 0 && nextRight(vop) < 0) {
            thread[vop] = nextRight(vim);
            mod[vop] += sim - sop;
        }
        if (nextLeft(vip) >= 0 && nextLeft(vom) < 0) {
            thread[vom] = nextLeft(vip);
            mod[vom] += sip - som;
            defaultAncestor = v;
        }
        return defaultAncestor;
    };
    // Places a node once its children are placed: a leaf beside its left sibling, a parent over
    // the middle of its children.
    const auto finish = [&](int v) {
        const int w = leftSibling(v);
        if (children[v].empty()) {
            prelim[v] = w >= 0 ? prelim[w] + distance(w, v, true) : 0;
            return;
        }
        // Running right to left lets one pass hand out all recorded moves. It must come before the
        // midpoint, which needs the children's final places.
        qreal amountShift = 0, amountChange = 0;
        for (auto it = children[v].rbegin(); it != children[v].rend(); ++it) {
            prelim[*it] += amountShift;
            mod[*it] += amountShift;
            amountChange += change[*it];
            amountShift += shift[*it] + amountChange;
        }
        const qreal midpoint = (prelim[children[v].front()] + prelim[children[v].back()]) / 2;
        if (w >= 0) {
            // The sibling decides the place, and mod carries the subtree along: a node placed at
            // 138 whose children centre on 69 gets a modifier of 69.
            prelim[v] = prelim[w] + distance(w, v, true);
            mod[v] = prelim[v] - midpoint;
        } else {
            prelim[v] = midpoint;
        }
    };

    // First walk, post-order, with each child apportioned right after its own subtree is done.
    struct Frame {
        int node;
        int defaultAncestor;
        std::size_t next = 0;
        bool apportioned = false;
    };
    // There is at least one node and each is claimed, so the virtual root has a first child to
    // start from.
    std::vector<Frame> stack{Frame{top, children[top].front()}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next > 0 && !frame.apportioned) {
            frame.defaultAncestor = apportion(children[frame.node][frame.next - 1], frame.defaultAncestor);
            frame.apportioned = true;
        }
        if (frame.next < children[frame.node].size()) {
            const int child = children[frame.node][frame.next++];
            // Must be reset before the push below, which can invalidate the frame reference.
            frame.apportioned = false;
            if (children[child].empty()) {
                finish(child);
            } else {
                stack.push_back(Frame{child, children[child].front()});
            }
            continue;
        }
        const int node = frame.node;
        stack.pop_back();
        finish(node);
    }

    // Second walk: breadth positions from the summed modifiers; depth positions per level.
    std::vector<qreal> centre(total, 0);
    std::vector<std::pair<int, qreal>> pending{{top, 0}};
    int levels = 0;
    while (!pending.empty()) {
        const auto [node, sum] = pending.back();
        pending.pop_back();
        centre[node] = prelim[node] + sum;
        if (node != top) levels = std::max(levels, level[node] + 1);
        // A node's modifier goes to its children and not to itself. Each entry carries its own
        // sum, so the order of visits does not matter.
        for (int child : children[node]) pending.emplace_back(child, sum + mod[node]);
    }
    // Levels are shared by all trees of the forest, so cards of equal depth line up across trees.
    std::vector<qreal> levelDepth(levels, 0);
    for (int i = 0; i < count; ++i) {
        const QSizeF size = graph.node(i).size;
        levelDepth[level[i]] = std::max(levelDepth[level[i]], leftRight ? size.width() : size.height());
    }
    std::vector<qreal> levelStart(levels, 0);
    for (int k = 1; k < levels; ++k)
        levelStart[k] = levelStart[k - 1] + levelDepth[k - 1] + _configuration.levelSeparation;

    // Centres can give negative edges: a 200 wide parent over a 100 wide child has edges at -100
    // and -50. Subtracting the least puts them at 0 and 50.
    qreal least = std::numeric_limits<qreal>::max();
    for (int i = 0; i < count; ++i) least = std::min(least, centre[i] - breadth(i) / 2);
    for (int i = 0; i < count; ++i) {
        const qreal along = centre[i] - breadth(i) / 2 - least;
        graph.node(i).position = leftRight ? QPointF(levelStart[level[i]], along) : QPointF(along, levelStart[level[i]]);
    }
    return treeDrawingSize(graph);
}

std::unique_ptr<TreeLayoutAlgorithm> createTreeLayout(TreeOrientation orientation,
                                                      std::shared_ptr<TreeEdgeRenderer> edgeRenderer) {
    // The renderer is moved in one branch only, and this layout runs with its default gaps.
    if (orientation == TreeOrientation::rightDown) return std::make_unique<RightDownTreeAlgorithm>(std::move(edgeRenderer));
    return std::make_unique<BuchheimWalkerTreeLayout>(std::move(edgeRenderer), treeWalkerConfiguration(orientation));
}

} // namespace inkvale
