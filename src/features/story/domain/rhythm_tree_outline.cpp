/*
 * Turns stored blocks, graph nodes and edges into one in-memory tree of outline nodes. The
 * payloads are decoded first, then each usable graph node becomes a flat record, a root is picked,
 * every other record is filed under a parent id, and a recursive walk from the root copies the
 * records into nested nodes and into an id map. The steps depend on this order, because the later
 * ones hold pointers into the lists the earlier ones filled. A second pass can add nodes for
 * non-body chapters to a finished outline without touching the stored rows.
 */
#include "features/story/domain/rhythm_tree_outline.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace inkvale {

// Parent edges are judged by this depth. Stage and ancillary share depth 1, so an edge between the
// two never makes one the parent of the other.
int depthOf(RhythmTreeOutlineLevel level) {
    switch (level) {
    case RhythmTreeOutlineLevel::book: return 0;
    case RhythmTreeOutlineLevel::stage: return 1;
    case RhythmTreeOutlineLevel::ancillary: return 1;
    case RhythmTreeOutlineLevel::beat: return 2;
    case RhythmTreeOutlineLevel::chapter: return 3;
    }
    // Reached only by a value outside the enumerators, which is then treated as deep as a beat.
    return 2;
}

QString enumText(RhythmTreeOutlineLevel level) {
    switch (level) {
    case RhythmTreeOutlineLevel::book: return QStringLiteral("RhythmTreeOutlineLevel.book");
    case RhythmTreeOutlineLevel::stage: return QStringLiteral("RhythmTreeOutlineLevel.stage");
    case RhythmTreeOutlineLevel::beat: return QStringLiteral("RhythmTreeOutlineLevel.beat");
    case RhythmTreeOutlineLevel::chapter: return QStringLiteral("RhythmTreeOutlineLevel.chapter");
    case RhythmTreeOutlineLevel::ancillary: return QStringLiteral("RhythmTreeOutlineLevel.ancillary");
    }
    return {};
}

// Looks one level down, at the children's own stored ranges, and does not rely on their order:
// children at 3-5 and 1-2 give a start of 1, whatever range the stage itself has stored.
qint64 RhythmTreeOutlineNode::displayStartChapter() const {
    if (level != RhythmTreeOutlineLevel::stage || children.isEmpty()) return startChapter;
    qint64 start = children.first().startChapter;
    for (const auto &child : children) start = std::min(start, child.startChapter);
    return start;
}

qint64 RhythmTreeOutlineNode::displayEndChapter() const {
    if (level != RhythmTreeOutlineLevel::stage || children.isEmpty()) return endChapter;
    qint64 end = children.first().endChapter;
    for (const auto &child : children) end = std::max(end, child.endChapter);
    return end;
}

QString RhythmTreeOutlineNode::chapterRangeLabel() const {
    qint64 first = displayStartChapter();
    qint64 last = displayEndChapter();
    if (numbering) {
        // The numbering is asked with int values, so a damaged 64-bit chapter number is held at
        // the int limits here instead of wrapping to an unrelated chapter.
        const auto clampInt = [](qint64 value) {
            return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        };
        // Both ends are replaced together or not at all, so a label never mixes a display number
        // with a storage number.
        if (const auto range = numbering->displayRangeOfStorage(clampInt(first), clampInt(last))) {
            first = range->start;
            last = range->end;
        }
    }
    if (first == last) return QString::number(first);
    return QString::number(first) + QLatin1Char('-') + QString::number(last);
}

// The unsigned test has to come first: the JSON library also reports unsigned values as integers,
// and reading one above INT64_MAX as qint64 would wrap it to a negative number. Reals lose their
// fraction, so 2.9 gives 2 and -2.9 gives -2, and NaN gives 0.
qint64 truncatedRhythmNumber(const Json &number) {
    if (number.is_number_unsigned()) return qint64(std::min<quint64>(number.get<quint64>(), quint64(INT64_MAX)));
    if (number.is_number_integer()) return number.get<qint64>();
    const double value = std::trunc(number.get<double>());
    if (std::isnan(value)) return 0;
    // The bounds lie just inside the 64-bit limits (about 9.223e18), because converting a double
    // beyond them to qint64 is undefined. Reals from 9.2e18 up therefore all become INT64_MAX.
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return qint64(value);
}

namespace {

// Any kind not listed here reads as a beat, and no kind yields the chapter level.
RhythmTreeOutlineLevel outlineLevelOfKind(const QString &kind) {
    if (kind == QLatin1String("rhythm_book")) return RhythmTreeOutlineLevel::book;
    if (kind == QLatin1String("rhythm_major")) return RhythmTreeOutlineLevel::stage;
    if (kind == QLatin1String("rhythm_ancillary")) return RhythmTreeOutlineLevel::ancillary;
    return RhythmTreeOutlineLevel::beat;
}

// Empty, unparsable or non-object payloads read as an empty object.
Json decodeOutlinePayload(const QString &text) {
    if (TextRules::isBlank(text)) return Json::object();
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed || !parsed->is_object()) return Json::object();
    return *parsed;
}

// Where a payload came from, so a data error points at the damaged row.
struct PayloadSource {
    // Holds references and a bare pointer, so it may only live as long as the bundle and block it
    // was made from. A null block means the value came from the node's own payload.
    const QString &graphId;
    const StoryGraphNode &node;
    const StoryBlock *block;
};

// Being noreturn, it lets outlineNumber end on this call without a return value. The message names
// graph, node, row, key and both types, which is enough to find the damaged value.
[[noreturn]] void throwOutlineTypeError(const PayloadSource &source, const char *key, const char *expected,
                                        const Json &value) {
    const QString row = source.block ? QStringLiteral("block %1").arg(source.block->id)
                                     : QStringLiteral("node payload");
    throw RhythmTreeOutlineDataError(
        QStringLiteral("Rhythm graph %1, node %2, %3: payload \"%4\" must be %5, found %6")
            .arg(source.graphId, source.node.id, row, QString::fromLatin1(key), QString::fromLatin1(expected),
                 QString::fromLatin1(value.type_name())));
}

// A text member: none when absent or null; any other type is a data error.
std::optional<QString> outlineText(const PayloadSource &source, const Json &payload, const char *key) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throwOutlineTypeError(source, key, "text", *it);
    return json::toQString(it->get<std::string>());
}

// A number member, reals truncated toward zero: none when absent or null.
std::optional<qint64> outlineNumber(const PayloadSource &source, const Json &payload, const char *key) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) return std::nullopt;
    if (it->is_number()) return truncatedRhythmNumber(*it);
    throwOutlineTypeError(source, key, "a number", *it);
}

// The flat form of one node, with every fallback between block, payload and work already resolved.
// It owns copies of its node and block, while the child lists and the walk refer to records by
// pointer.
struct OutlineRecord {
    StoryGraphNode node;
    std::optional<StoryBlock> block;
    std::optional<QString> ancillaryKind;
    RhythmTreeOutlineLevel level = RhythmTreeOutlineLevel::beat;
    QString title;
    QString summary;
    QString content;
    qint64 start = 1;
    qint64 end = 1;
    qint64 plannedWordCount = 0;
    qint64 order = 0;
};

// Sibling order is the stored order, then the first chapter, then the title. Records equal in all
// three keep their bundle order, since the sort that uses this is stable.
bool precedesSibling(const OutlineRecord &a, const OutlineRecord &b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.start != b.start) return a.start < b.start;
    return a.title < b.title; // UTF-16 code units
}

// A planned count is taken as it stands; only the fallback to the actual chapter count is raised
// to at least 1, so a work without chapters still spans chapter 1.
qint64 workChapterSpan(const StoryWork &work) {
    if (work.plannedChapterCount) return *work.plannedChapterCount;
    return std::max<qint64>(work.chapterCount, 1);
}

// Carries what the recursion shares. It only borrows the child lists, the numbering and the
// outline, so all three must outlive it.
struct OutlineBuilder {
    const QHash<QString, QList<const OutlineRecord *>> &childrenByParent;
    const std::optional<ChapterNumbering> &numbering;
    RhythmTreeOutline &outline;
    // Node ids on the current path; node ids are unique in a sound bundle, so this only
    // stops a damaged one from looping.
    QSet<QString> path;

    // Depth first: the id stays in `path` while the descendants are built and is removed
    // afterwards, so only an ancestor is refused as a child. The node enters the map after its
    // children are attached, which gives each map entry its whole subtree and puts `nodeIds` in
    // post-order.
    RhythmTreeOutlineNode build(const OutlineRecord &record, const std::optional<QString> &parentId) {
        path.insert(record.node.id);
        // A copy of the list, so filtering and sorting it leave the shared child lists unchanged.
        QList<const OutlineRecord *> children = childrenByParent.value(record.node.id);
        children.removeIf([this](const OutlineRecord *child) { return path.contains(child->node.id); });
        std::stable_sort(children.begin(), children.end(),
                         [](const OutlineRecord *a, const OutlineRecord *b) { return precedesSibling(*a, *b); });
        RhythmTreeOutlineNode node;
        node.node = record.node;
        if (record.block) node.blockId = record.block->id;
        node.level = record.level;
        node.title = record.title;
        node.summary = record.summary;
        node.content = record.content;
        node.startChapter = record.start;
        node.endChapter = record.end;
        node.plannedWordCount = record.plannedWordCount;
        node.order = record.order;
        node.parentId = parentId;
        node.numbering = numbering;
        node.ancillaryKind = record.ancillaryKind;
        for (const OutlineRecord *child : children) node.children << build(*child, record.node.id);
        outline.nodesById.insert(node.id(), node);
        outline.nodeIds << node.id();
        path.remove(record.node.id);
        return node;
    }
};

} // namespace

RhythmTreeOutline RhythmTreeOutline::fromData(const QList<StoryBlock> &blocks, const StoryGraphBundle &bundle,
                                              const StoryWork &work, std::optional<ChapterNumbering> numbering) {
    // 1. Indexes; payloads are decoded once each.
    QHash<QString, const StoryBlock *> blocksById;
    // The indexes point into the caller's lists, which must stay unchanged until this call
    // returns.
    for (const StoryBlock &block : blocks) blocksById.insert(block.id, &block);
    QHash<QString, const StoryGraphNode *> nodesById;
    QHash<QString, QString> nodeIdByBlockId;
    QHash<QString, Json> nodePayloads;
    for (const StoryGraphNode &node : bundle.nodes) {
        nodesById.insert(node.id, &node);
        // If two nodes name the same block, the later one in the bundle replaces the earlier, and
        // children that name this block as their parent go to the later node.
        if (node.blockId && !node.blockId->isEmpty()) nodeIdByBlockId.insert(*node.blockId, node.id);
        nodePayloads.insert(node.id, decodeOutlinePayload(node.payloadJson));
    }
    QHash<QString, Json> blockPayloads;
    for (const StoryBlock &block : blocks) blockPayloads.insert(block.id, decodeOutlinePayload(block.payloadJson));

    // 2. Parents told by containment edges, from the shallower end to the deeper one.
    QHash<QString, QString> edgeParent;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType != QLatin1String("major_to_minor") && edge.edgeType != QLatin1String("contains")) continue;
        const StoryGraphNode *from = nodesById.value(edge.fromNodeId);
        const StoryGraphNode *to = nodesById.value(edge.toNodeId);
        if (!from || !to) continue;
        // Levels come from the node types here, since blocks are not consulted yet. An edge
        // running from the deeper end to the shallower one, or between equal depths, is ignored;
        // of several valid edges to one node the last wins.
        if (depthOf(outlineLevelOfKind(from->nodeType)) < depthOf(outlineLevelOfKind(to->nodeType))) {
            edgeParent.insert(to->id, from->id);
        }
    }

    // 3. One record per usable node.
    QList<OutlineRecord> records;
    for (const StoryGraphNode &node : bundle.nodes) {
        const StoryBlock *block = nullptr;
        if (node.blockId && !node.blockId->isEmpty()) block = blocksById.value(*node.blockId);
        const Json &nodePayload = nodePayloads[node.id];
        const PayloadSource nodeSource{bundle.graph.id, node, nullptr};
        const PayloadSource blockSource{bundle.graph.id, node, block};
        OutlineRecord record;
        record.node = node;
        if (!block) {
            // Only a book can stand without a block, because the work can supply its title,
            // summary and span. Any other node whose block is absent gets no record.
            if (node.nodeType != QLatin1String("rhythm_book")) continue;
            record.level = RhythmTreeOutlineLevel::book;
            record.title = work.title;
            record.summary = outlineText(nodeSource, nodePayload, "summary").value_or(work.summary);
            record.content = outlineText(nodeSource, nodePayload, "content").value_or(QString());
            record.start = 1;
            record.end = workChapterSpan(work);
            record.plannedWordCount =
                outlineNumber(nodeSource, nodePayload, "plannedWordCount").value_or(work.plannedWordCount.value_or(0));
            record.order = outlineNumber(nodeSource, nodePayload, "order").value_or(0);
        } else {
            const Json &payload = blockPayloads[block->id];
            record.block = *block;
            record.level = outlineLevelOfKind(block->kind);
            record.title = TextRules::isBlank(block->title) ? node.label : block->title;
            record.summary = block->summary;
            record.content = outlineText(blockSource, payload, "content").value_or(QString());
            record.start = outlineNumber(blockSource, payload, "startChapter").value_or(1);
            record.end = outlineNumber(blockSource, payload, "endChapter").value_or(1);
            record.plannedWordCount = outlineNumber(blockSource, payload, "plannedWordCount").value_or(0);
            // Siblings whose block payload gives no order fall back to the sort order of their
            // graph nodes.
            record.order = outlineNumber(blockSource, payload, "order").value_or(node.sortOrder);
            if (const auto kind = outlineText(blockSource, payload, "ancillaryKind"); kind && !TextRules::isBlank(*kind)) {
                record.ancillaryKind = TextRules::trim(*kind);
            }
        }
        records << record;
    }

    // 4. The root: the first book in sibling order, else a placeholder made from the work.
    const OutlineRecord *root = nullptr;
    for (const OutlineRecord &record : records) {
        if (record.level != RhythmTreeOutlineLevel::book) continue;
        if (!root || precedesSibling(record, *root)) root = &record;
    }
    // Declared outside the branch because `root` may point to it until the walk is done.
    OutlineRecord placeholder;
    if (!root) {
        placeholder.node.id = RhythmTreeOutlineNode::placeholderBookId;
        placeholder.node.nodeType = QStringLiteral("rhythm_book");
        placeholder.node.label = work.title;
        placeholder.node.payloadJson = QStringLiteral("{}");
        placeholder.node.createdAt = work.createdAt;
        placeholder.node.updatedAt = work.updatedAt;
        placeholder.level = RhythmTreeOutlineLevel::book;
        placeholder.title = work.title;
        placeholder.summary = work.summary;
        placeholder.end = workChapterSpan(work);
        placeholder.plannedWordCount = work.plannedWordCount.value_or(0);
        root = &placeholder;
    }
    const QString rootId = root->node.id;

    // 5 and 6. Parents and child lists, in record order.
    QHash<QString, QList<const OutlineRecord *>> childrenByParent;
    // A further book that lost the choice of root is handled like any other record and, with no
    // parent of its own, ends up under the root.
    for (const OutlineRecord &record : records) {
        if (record.node.id == rootId) continue;
        std::optional<QString> parentBlockId;
        const PayloadSource blockSource{bundle.graph.id, record.node, record.block ? &*record.block : nullptr};
        const PayloadSource nodeSource{bundle.graph.id, record.node, nullptr};
        if (record.block) parentBlockId = outlineText(blockSource, blockPayloads[record.block->id], "parentBlockId");
        // The node payload is asked only when the block payload has no parent at all. An empty or
        // unknown id in the block payload counts as an answer, and the search then moves on to the
        // edges.
        if (!parentBlockId) parentBlockId = outlineText(nodeSource, nodePayloads[record.node.id], "parentBlockId");
        QString parent;
        if (parentBlockId) parent = nodeIdByBlockId.value(*parentBlockId);
        if (parent.isEmpty()) parent = edgeParent.value(record.node.id);
        // A node without a known parent, or one naming itself, hangs directly under the root. Two
        // nodes that name each other as parents pass this test, but no path leads to them from the
        // root, so the walk leaves them out.
        if (parent.isEmpty() || parent == record.node.id) parent = rootId;
        childrenByParent[parent] << &record;
    }

    // 7. Records the walk from the root does not reach are left out.
    RhythmTreeOutline outline;
    OutlineBuilder builder{childrenByParent, numbering, outline};
    outline.root = builder.build(*root, std::nullopt);
    return outline;
}

// Works on a copy: each chapter of a kind other than "chapter" becomes an ancillary node under the
// root unless a stored ancillary node starts at its number. The sort order counts from zero, so a
// chapter with sort order 0 is number 1.
RhythmTreeOutline RhythmTreeOutline::withDerivedAncillary(const QList<StoryChapter> &chapters) const {
    QSet<qint64> taken;
    for (const RhythmTreeOutlineNode &node : nodesById) {
        if (node.level == RhythmTreeOutlineLevel::ancillary) taken.insert(node.startChapter);
    }
    QList<RhythmTreeOutlineNode> derived;
    for (const StoryChapter &chapter : chapters) {
        if (chapter.kind == QLatin1String("chapter")) continue;
        const qint64 number = chapter.sortOrder + 1;
        if (taken.contains(number)) continue;
        const bool preface = chapter.kind == QLatin1String("preface");
        RhythmTreeOutlineNode node;
        // The graph node is the book's own, so `syntheticId` below is what tells the new node
        // apart: id() prefers it, and without it the map insert would overwrite the book.
        node.node = root.node;
        node.level = RhythmTreeOutlineLevel::ancillary;
        node.title = TextRules::trim(chapter.title);
        if (node.title.isEmpty()) node.title = preface ? QStringLiteral("序") : QStringLiteral("附注");
        node.startChapter = number;
        node.endChapter = number;
        // With stages ordered 0, 1 and 2, a preface at -1 lands before them and any other kind at
        // 1000 after them.
        node.order = preface ? -1 : 1000;
        node.parentId = root.id();
        node.syntheticId = QStringLiteral("ancillary:") + chapter.id;
        node.chapterId = chapter.id;
        node.numbering = root.numbering;
        node.ancillaryKind = chapter.kind;
        derived << node;
    }
    if (derived.isEmpty()) return *this;

    RhythmTreeOutline outline = *this;
    outline.root.children << derived;
    // Titles are not compared here. On a full tie the stable sort keeps stored children ahead of
    // derived ones, as those were appended last.
    std::stable_sort(outline.root.children.begin(), outline.root.children.end(),
                     [](const RhythmTreeOutlineNode &a, const RhythmTreeOutlineNode &b) {
                         if (a.order != b.order) return a.order < b.order;
                         return a.startChapter < b.startChapter;
                     });
    // The map keeps the book as stored; only the root carries the derived nodes.
    for (const RhythmTreeOutlineNode &node : std::as_const(derived)) {
        outline.nodesById.insert(node.id(), node);
        outline.nodeIds << node.id();
    }
    return outline;
}

} // namespace inkvale
