/*
 * Turns a work's chapters, and its rhythm outline when there is one, into the node trees shown in
 * the chapter column. The flat list gives one childless node per chapter, while the outline view
 * nests chapters under beats, stages and a single book node. Both get their chapter nodes from the
 * same helper, so titles, numbers and word counts are formed alike. A tree can then be filtered by
 * a search text and flattened into rows with depths. The functions keep no state between calls:
 * collapsed ids, sort direction and query come in as arguments.
 */
#include "app/desktop/desktop_chapter_tree_model.h"

#include "features/story/domain/chapter_title_formatter.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QHash>

#include <algorithm>

namespace inkvale {

// Equality is deep: comparing the children calls this operator again for each pair, down to the
// leaves. A field added to the node has to be added here too, or two nodes differing only in it
// compare as equal.
bool DesktopTreeNode::operator==(const DesktopTreeNode &other) const {
    return id == other.id && title == other.title && kind == other.kind && subtitle == other.subtitle &&
           chapterId == other.chapterId && chapterNumber == other.chapterNumber && wordCount == other.wordCount &&
           children == other.children;
}

QString enumText(DesktopChapterTreeView view) {
    switch (view) {
    case DesktopChapterTreeView::chapters: return QStringLiteral("DesktopChapterTreeView.chapters");
    case DesktopChapterTreeView::outline: return QStringLiteral("DesktopChapterTreeView.outline");
    }
    // Reached only by a value outside the listed enumerators, which gives a null string. With no
    // default case, a compiler can warn when a new enumerator is not handled.
    return {};
}

namespace {

QString treeText(const char *key) { return appText(QString::fromLatin1(key)); }

// The catalogue reads the key's "…One" form for a count of one.
QString treeCountText(const char *key, qint64 count) {
    // The count goes in as plain digits without grouping, so 1200 is passed as "1200".
    return appText(QString::fromLatin1(key), {{QStringLiteral("count"), QString::number(count)}});
}

QString chapterCountText(qsizetype count) { return treeCountText("desktopChapterTreeChapterCount", count); }

ChapterNumbering treeNumbering(const QList<PlumetChapter> &chapters) {
    QList<ChapterNumberingRow> rows;
    // The sort order is narrowed to int here, so it has to fit that range.
    for (const PlumetChapter &chapter : chapters) rows.append({chapter.id, int(chapter.sortOrder), toStorage(chapter.kind)});
    return ChapterNumbering::fromRows(rows);
}

// The outline view calls an untitled appendix a note, the list view an appendix.
DesktopTreeNode chapterTreeNode(const PlumetChapter &chapter, const ChapterNumbering &numbering, bool inOutline) {
    DesktopTreeNode node;
    node.id = chapter.id;
    node.chapterId = chapter.id;
    node.kind = QStringLiteral("chapter");
    node.wordCount = chapter.wordCount;
    // Trimming comes before the empty test, so a title of spaces alone counts as untitled and gets
    // the text for its kind.
    node.title = TextRules::trim(chapter.title);
    if (node.title.isEmpty()) {
        switch (chapter.kind) {
        case PlumetChapterKind::chapter:
            node.title = treeText("desktopChapterTreeUntitledChapter");
            break;
        case PlumetChapterKind::preface:
            node.title = treeText("desktopChapterTreePreface");
            break;
        case PlumetChapterKind::appendix:
            node.title = treeText(inOutline ? "desktopChapterTreeOutlineAppendix" : "desktopChapterTreeAppendix");
            break;
        }
    }
    node.chapterNumber = numbering.displayNumberOfId(chapter.id);
    QStringList parts;
    // The number may be absent, so it is tested before it is read; zero and below are not shown
    // either.
    if (node.chapterNumber && *node.chapterNumber > 0) {
        const QString number = appText(QStringLiteral("desktopChapterTreeChapterNumber"),
                                       {{QStringLiteral("number"), QString::number(*node.chapterNumber)}});
        // A chapter still named by its default ("Chapter 1") is not numbered twice.
        if (!chapterTitleIsItsNumber(node.title, number)) parts << number;
    }
    if (chapter.wordCount > 0) {
        parts << treeCountText("desktopChapterTreeWordCount", chapter.wordCount);
    }
    // Joining only the parts that exist avoids a stray separator: a chapter with neither a number
    // nor words gets an empty subtitle.
    node.subtitle = parts.join(QStringLiteral(" · "));
    return node;
}

// Takes the list by value and sorts that copy. The sort is stable, so chapters with equal sort
// orders keep the order they came in.
QList<PlumetChapter> chaptersBySortOrder(QList<PlumetChapter> chapters) {
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const PlumetChapter &a, const PlumetChapter &b) { return a.sortOrder < b.sortOrder; });
    return chapters;
}

QList<PlumetChapter> chaptersOfKind(const QList<PlumetChapter> &chapters, PlumetChapterKind kind) {
    QList<PlumetChapter> result;
    for (const PlumetChapter &chapter : chapters) {
        if (chapter.kind == kind) result << chapter;
    }
    return result;
}

// An empty range label gives an empty subtitle instead of the range text with a gap in it.
QString rangeSubtitle(const RhythmTreeOutlineNode &node) {
    const QString label = node.chapterRangeLabel();
    if (label.isEmpty()) return {};
    return appText(QStringLiteral("desktopChapterTreeChapterRange"), {{QStringLiteral("range"), label}});
}

DesktopTreeNode structureNode(const QString &id, const QString &title, const QString &kind, const QString &subtitle) {
    DesktopTreeNode node;
    node.id = id;
    node.title = title;
    node.kind = kind;
    node.subtitle = subtitle;
    return node;
}

} // namespace

// Numbers are taken from the ascending order whatever the direction, so turning the list round
// moves chapters without renumbering them. Equal sort orders fall back to ascending id in both
// directions, so the descending list is not an exact mirror: with a and b both at 1, a comes first
// either way.
QList<DesktopTreeNode> buildDesktopChapterListNodes(const QList<PlumetChapter> &chapters, bool descending) {
    QList<PlumetChapter> ascending = chapters;
    std::sort(ascending.begin(), ascending.end(), [](const PlumetChapter &a, const PlumetChapter &b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder < b.sortOrder : a.id < b.id;
    });
    const ChapterNumbering numbering = treeNumbering(ascending);
    QList<PlumetChapter> shown = chapters;
    std::sort(shown.begin(), shown.end(), [descending](const PlumetChapter &a, const PlumetChapter &b) {
        if (a.sortOrder != b.sortOrder) return descending ? a.sortOrder > b.sortOrder : a.sortOrder < b.sortOrder;
        return a.id < b.id;
    });
    QList<DesktopTreeNode> nodes;
    for (const PlumetChapter &chapter : shown) nodes << chapterTreeNode(chapter, numbering, false);
    return nodes;
}

// Returns a list with exactly one book node. Its children run in a fixed order: prefaces, then the
// body chapters in their structure, then appendices. Only body chapters are matched to beats.
QList<DesktopTreeNode> _buildTree(const QString &workId, const QList<PlumetChapter> &chapters,
                                  const DesktopOutlineData &data) {
    const ChapterNumbering numbering = treeNumbering(chapters);
    const QList<PlumetChapter> sorted = chaptersBySortOrder(chapters);
    const QList<PlumetChapter> bodies = chaptersOfKind(sorted, PlumetChapterKind::chapter);
    const QList<PlumetChapter> prefaces = chaptersOfKind(sorted, PlumetChapterKind::preface);
    const QList<PlumetChapter> appendices = chaptersOfKind(sorted, PlumetChapterKind::appendix);
    const auto chapterNodes = [&](const QList<PlumetChapter> &list) {
        QList<DesktopTreeNode> nodes;
        for (const PlumetChapter &chapter : list) nodes << chapterTreeNode(chapter, numbering, true);
        return nodes;
    };
    // The fallback group and the group of unassigned chapters share this id. Collapsing goes by
    // node id, so the state carries over when a work changes between the two forms.
    const QString unassignedId = QStringLiteral("desktop-unassigned-") + workId;
    // Counts prefaces and appendices too, so it can exceed the sum of the body chapters in the
    // groups below.
    const QString bookSubtitle = chapterCountText(chapters.size());

    // A damaged outline shows the chapters the way a work without one does.
    std::optional<RhythmTreeOutline> outline;
    // The outline stays empty when there is no bundle, when loading failed, or when building
    // throws the outline data error; all three lead to the fallback below. Other exceptions pass
    // through to the caller.
    if (data.bundle && !data.loadFailed) {
        try {
            outline = RhythmTreeOutline::fromData(data.blocks, *data.bundle, data.work, numbering);
        } catch (const RhythmTreeOutlineDataError &) {
        }
    }

    if (!outline) {
        DesktopTreeNode book =
            structureNode(QStringLiteral("desktop-book-") + workId, data.work.title, QStringLiteral("book"), bookSubtitle);
        book.children << chapterNodes(prefaces);
        if (!bodies.isEmpty()) {
            DesktopTreeNode group = structureNode(unassignedId, treeText("desktopChapterTreeChapters"),
                                                  QStringLiteral("group"), chapterCountText(bodies.size()));
            group.children = chapterNodes(bodies);
            book.children << group;
        }
        book.children << chapterNodes(appendices);
        return {book};
    }

    // The lists and the hash below hold addresses of nodes inside this outline, so it must stay
    // alive and unchanged until the tree is built.
    const RhythmTreeOutlineNode &root = outline->root;
    QList<const RhythmTreeOutlineNode *> stages;
    QList<const RhythmTreeOutlineNode *> rootBeats;
    for (const RhythmTreeOutlineNode &child : root.children) {
        if (child.level == RhythmTreeOutlineLevel::stage) stages << &child;
        if (child.level == RhythmTreeOutlineLevel::beat) rootBeats << &child;
    }

    // Each body chapter goes to the first beat that covers it: stages' beats first.
    QList<const RhythmTreeOutlineNode *> beatWalk;
    for (const RhythmTreeOutlineNode *stage : std::as_const(stages)) {
        for (const RhythmTreeOutlineNode &beat : stage->children) {
            if (beat.level == RhythmTreeOutlineLevel::beat) beatWalk << &beat;
        }
    }
    beatWalk << rootBeats;
    QHash<const RhythmTreeOutlineNode *, QList<PlumetChapter>> assigned;
    QSet<QString> assignedIds;
    for (const RhythmTreeOutlineNode *beat : std::as_const(beatWalk)) {
        for (const PlumetChapter &chapter : bodies) {
            // The beat's range is compared with the sort order plus one, both ends included, and
            // not with the displayed number. A chapter with sort order 4 counts as 5, so it falls
            // in a beat from 3 to 5 but not in one from 6 to 8.
            const qint64 storageNumber = chapter.sortOrder + 1;
            if (storageNumber < beat->startChapter || storageNumber > beat->endChapter) continue;
            // Ranges may overlap: with beats 1 to 5 and 5 to 8, chapter 5 stays with the first one
            // walked. Without this check it would appear twice under the same node id.
            if (assignedIds.contains(chapter.id)) continue;
            assignedIds.insert(chapter.id);
            assigned[beat] << chapter;
        }
    }
    const auto beatNode = [&](const RhythmTreeOutlineNode *beat) {
        DesktopTreeNode node = structureNode(beat->id(), beat->title, QStringLiteral("beat"), rangeSubtitle(*beat));
        // A beat that covers no chapter has no entry in the hash; value() then gives an empty
        // list, and the beat is still shown as a leaf.
        node.children = chapterNodes(assigned.value(beat));
        return node;
    };

    DesktopTreeNode book = structureNode(root.id(), root.title.isEmpty() ? data.work.title : root.title,
                                         QStringLiteral("book"), bookSubtitle);
    book.children << chapterNodes(prefaces);
    for (const RhythmTreeOutlineNode *stage : std::as_const(stages)) {
        DesktopTreeNode node =
            structureNode(stage->id(), stage->title, QStringLiteral("stage"), rangeSubtitle(*stage));
        for (const RhythmTreeOutlineNode &beat : stage->children) {
            if (beat.level == RhythmTreeOutlineLevel::beat) node.children << beatNode(&beat);
        }
        book.children << node;
    }
    // Beats directly under the root get a group of their own after the stages. Its subtitle counts
    // beats, not chapters.
    if (!rootBeats.isEmpty()) {
        DesktopTreeNode group = structureNode(
            QStringLiteral("desktop-root-beats-") + workId,
            treeText("desktopChapterTreeRhythmsWithoutMajor"),
            QStringLiteral("group"),
            treeCountText("desktopChapterTreeItemCount", rootBeats.size()));
        for (const RhythmTreeOutlineNode *beat : std::as_const(rootBeats)) group.children << beatNode(beat);
        book.children << group;
    }
    // Collects body chapters outside every beat's range, so none drops out of the tree. Walking
    // the sorted bodies keeps them in order.
    QList<PlumetChapter> unassigned;
    for (const PlumetChapter &chapter : bodies) {
        if (!assignedIds.contains(chapter.id)) unassigned << chapter;
    }
    if (!unassigned.isEmpty()) {
        DesktopTreeNode group = structureNode(
            unassignedId, treeText("desktopChapterTreeUnassignedChapters"),
            QStringLiteral("group"), chapterCountText(unassigned.size()));
        group.children = chapterNodes(unassigned);
        book.children << group;
    }
    book.children << chapterNodes(appendices);
    return {book};
}

namespace {
// Emits each parent before its children. A collapsed node keeps its own row and hides only what is
// below it; expandAll ignores the collapsed ids without changing them.
void flattenInto(QList<DesktopVisibleTreeRow> &rows, const QList<DesktopTreeNode> &nodes, int depth,
                 const QSet<QString> &collapsedIds, bool expandAll) {
    for (const DesktopTreeNode &node : nodes) {
        rows.append({node, depth});
        if (!node.children.isEmpty() && (expandAll || !collapsedIds.contains(node.id))) {
            flattenInto(rows, node.children, depth + 1, collapsedIds, expandAll);
        }
    }
}

// Expects a query already trimmed and in lower case. A node stays if its title or subtitle
// matches, or if a descendant was kept, so the path to a hit remains. A matching parent does not
// bring along children that don't match: a hit on a stage's title alone leaves that stage without
// children.
QList<DesktopTreeNode> filterNodes(const QList<DesktopTreeNode> &nodes, const QString &query) {
    QList<DesktopTreeNode> kept;
    for (const DesktopTreeNode &node : nodes) {
        QList<DesktopTreeNode> children = filterNodes(node.children, query);
        if (node.title.toLower().contains(query) || node.subtitle.toLower().contains(query) || !children.isEmpty()) {
            DesktopTreeNode copy = node;
            copy.children = std::move(children);
            kept << copy;
        }
    }
    return kept;
}
} // namespace

QList<DesktopVisibleTreeRow> flattenDesktopTree(const QList<DesktopTreeNode> &nodes, const QSet<QString> &collapsedIds,
                                                bool expandAll) {
    QList<DesktopVisibleTreeRow> rows;
    flattenInto(rows, nodes, 0, collapsedIds, expandAll);
    return rows;
}

QList<DesktopTreeNode> filterDesktopTree(const QList<DesktopTreeNode> &nodes, const QString &query) {
    const QString normalised = TextRules::trim(query).toLower();
    // A blank query returns the tree unfiltered.
    if (normalised.isEmpty()) return nodes;
    return filterNodes(nodes, normalised);
}

} // namespace inkvale
