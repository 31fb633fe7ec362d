/*
 * Builds rhythm outlines from rows held in memory, with no database, and checks the resulting tree
 * as indented text. A test adds blocks, nodes and edges to the fixture, and build() hands them to
 * RhythmTreeOutline::fromData, which places each node by its parent block, then by a containment
 * edge, then under the book. Build() reads the current rows on each call, so tests add more rows
 * and build again. Further tests cover nodes derived from preface and appendix chapters, range
 * labels, walking and copying the outline, and the rules that give a node its detail status.
 */
#include "features/story/domain/rhythm_tree_outline.h"

#include "data/database/story_chapters_table.h"
#include "features/story/domain/rhythm_node_detail_status.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A rhythm graph written the way the tree stores it: one block and one node per element.
struct OutlineFixture {
    // Blocks travel beside the bundle because a node refers to its block by id alone. A block
    // missing from this list makes its node disappear from the outline.
    QList<StoryBlock> blocks;
    StoryGraphBundle bundle;
    StoryWork work;

    OutlineFixture() {
        work.id = "w1";
        work.title = "Work Title";
        work.summary = "Work summary";
        // With no planned count set, a book without a block takes its range from here, 1-6.
        work.chapterCount = 6;
        bundle.graph.id = "g1";
        bundle.graph.kind = "rhythm_tree";
    }

    // payload: the block payload's members after "level".
    void add(const QString &id, const QString &kind, const QString &title, const QString &payload,
             qint64 sortOrder = 0) {
        StoryBlock block;
        // The prefix is fixed, so payloads can name a parent block as b-book before or after that
        // element is added.
        block.id = "b-" + id;
        block.workId = work.id;
        block.kind = kind;
        block.title = title;
        // Stored exactly as given, so a test can pass a wrong type or text that isn't JSON.
        block.payloadJson = payload;
        blocks << block;
        StoryGraphNode node;
        node.id = id;
        node.graphId = bundle.graph.id;
        node.blockId = block.id;
        node.nodeType = kind;
        // Differs from the title, so the printed shape tells which of the two was used.
        node.label = "label-" + id;
        // Holds no range, order or parent, so those values can come from the block alone.
        node.payloadJson = R"({"source":"block"})";
        node.sortOrder = sortOrder;
        bundle.nodes << node;
    }
    void edge(const QString &from, const QString &to, const QString &type) {
        StoryGraphEdge e;
        e.id = from + "-" + to;
        e.graphId = bundle.graph.id;
        e.fromNodeId = from;
        e.toNodeId = to;
        e.edgeType = type;
        e.payloadJson = "{}";
        bundle.edges << e;
    }
    RhythmTreeOutline build(std::optional<ChapterNumbering> numbering = std::nullopt) const {
        return RhythmTreeOutline::fromData(blocks, bundle, work, numbering);
    }
};

// "<id> <title> <start>-<end>" per node, indented by depth.
QStringList shape(const RhythmTreeOutlineNode &node, int depth = 0) {
    // Two spaces of indent per level. The range is the node's own stored one, not the label, which
    // may be taken from the children.
    QStringList lines = {QString(depth * 2, ' ') + node.id() + ' ' + node.title +
                         QStringLiteral(" %1-%2").arg(node.startChapter).arg(node.endChapter)};
    for (const auto &child : node.children) lines << shape(child, depth + 1);
    return lines;
}

TEST(RhythmTreeOutlineTest, EmptyBundleGivesThePlaceholderBook) {
    OutlineFixture f;
    RhythmTreeOutline outline = f.build();
    EXPECT_TRUE(outline.root.isPlaceholder());
    EXPECT_EQ(outline.nodeIds, QStringList({"rhythm-placeholder-book-node"}));
    EXPECT_EQ(shape(outline.root), QStringList({"rhythm-placeholder-book-node Work Title 1-6"}));
    EXPECT_EQ(outline.root.summary, QStringLiteral("Work summary"));

    // A planned count wins over the 6 chapters counted so far.
    f.work.plannedChapterCount = 40;
    EXPECT_EQ(f.build().root.endChapter, 40);
    f.work.plannedChapterCount.reset();
    // With neither count to go by the book still spans 1-1, so the range doesn't end before it
    // starts.
    f.work.chapterCount = 0;
    EXPECT_EQ(f.build().root.endChapter, 1);
}

TEST(RhythmTreeOutlineTest, ParentsSiblingOrderAndPostOrder) {
    OutlineFixture f;
    f.add("book", "rhythm_book", "Book", R"({"level":"book","order":0})");
    f.add("s2", "rhythm_major", "Second", R"({"parentBlockId":"b-book","order":1,"startChapter":4,"endChapter":6})");
    // No parent block and no edge, so this stage falls to the book. It is added after s2 but comes
    // first by its order.
    f.add("s1", "rhythm_major", "First", R"({"order":0,"startChapter":1,"endChapter":3})");
    // Equal orders: by start chapter, then by title.
    f.add("m3", "rhythm_minor", "Zeta", R"({"parentBlockId":"b-s1","order":0,"startChapter":2,"endChapter":3})");
    // With three equal orders, Beta leads by starting at chapter 1. Alpha and Zeta both start at
    // 2, so the title decides.
    f.add("m2", "rhythm_minor", "Beta", R"({"parentBlockId":"b-s1","order":0,"startChapter":1,"endChapter":1})");
    f.add("m1", "rhythm_minor", "Alpha", R"({"parentBlockId":"b-s1","order":0,"startChapter":2,"endChapter":2})");
    // No parent block id: the containment edge decides; a book_to_major edge is never read.
    f.add("m4", "rhythm_minor", "Edge child", R"({"order":0,"startChapter":4.9,"endChapter":5})");
    // This edge places m4 under s2. Its start of 4.9 is cut to 4.
    f.edge("s2", "m4", "major_to_minor");
    f.edge("m4", "s1", "major_to_minor"); // from deeper to shallower: ignored
    // The stage ends up under the book without the edge being needed, since that is where nodes
    // without a parent go.
    f.add("s3", "rhythm_major", "Book edge only", R"({"order":2})");
    f.edge("book", "s3", "book_to_major");
    // A parent block no node carries, without an edge: under the book.
    f.add("m5", "rhythm_minor", "", R"({"parentBlockId":"b-missing","order":9})", 3);
    // Stages naming each other: neither they nor their beats appear.
    f.add("x1", "rhythm_major", "Loop 1", R"({"parentBlockId":"b-x2"})");
    // A node on a ring can't be reached from the book, so leaving it out also keeps the walk from
    // running in circles.
    f.add("x2", "rhythm_major", "Loop 2", R"({"parentBlockId":"b-x1"})");
    f.add("x3", "rhythm_minor", "Loop beat", R"({"parentBlockId":"b-x1"})");
    // A beat whose block is not among the blocks read, and a block-less beat node.
    f.add("gone", "rhythm_minor", "Gone", "{}");
    // Takes away the block just added and leaves its node, so this line has to follow that call
    // directly.
    f.blocks.removeLast();
    StoryGraphNode bare;
    // A node without a block stands for the work when it is a book; a beat like this one is
    // dropped.
    bare.id = "bare";
    bare.nodeType = "rhythm_minor";
    f.bundle.nodes << bare;

    const RhythmTreeOutline outline = f.build();
    // The book prints as 1-1 because it stores no range; it isn't widened to fit its children. An
    // empty title falls back to the node's label, as m5 shows.
    EXPECT_EQ(shape(outline.root), QStringList({
                                       "book Book 1-1",
                                       "  s1 First 1-3",
                                       "    m2 Beta 1-1",
                                       "    m1 Alpha 2-2",
                                       "    m3 Zeta 2-3",
                                       "  s2 Second 4-6",
                                       "    m4 Edge child 4-5",
                                       "  s3 Book edge only 1-1",
                                       "  m5 label-m5 1-1",
                                   }));
    // Children come before their parent and the book last, so a pass over this list meets a stage
    // after its beats.
    EXPECT_EQ(outline.nodeIds, QStringList({"m2", "m1", "m3", "s1", "m4", "s2", "s3", "m5", "book"}));
    EXPECT_EQ(outline.nodesById.value("m4").parentId, QStringLiteral("s2"));
    EXPECT_EQ(outline.nodesById.value("s1").level, RhythmTreeOutlineLevel::stage);
    EXPECT_EQ(outline.nodesById.value("m1").blockId, QStringLiteral("b-m1"));
    // Nodes that were left out are missing from the map too, not just from the tree.
    EXPECT_FALSE(outline.nodesById.contains("x3"));
}

TEST(RhythmTreeOutlineTest, BooksAndBlocklessBookNodes) {
    OutlineFixture f;
    StoryGraphNode book;
    book.id = "nb";
    book.nodeType = "rhythm_book";
    // Summary and order come from the node payload here, while title and range come from the work.
    book.payloadJson = R"({"summary":"Node summary","order":1})";
    f.bundle.nodes << book;
    f.add("other", "rhythm_book", "Other book", R"({"order":0})");
    // Order 0 beats order 1, so the later added book becomes the root. A second book isn't dropped
    // but kept as a child.
    RhythmTreeOutline outline = f.build();
    // The block book comes first in sibling order; the block-less one hangs under it.
    EXPECT_EQ(shape(outline.root), QStringList({"other Other book 1-1", "  nb Work Title 1-6"}));
    EXPECT_EQ(outline.nodesById.value("nb").summary, QStringLiteral("Node summary"));
    EXPECT_FALSE(outline.nodesById.value("nb").blockId.has_value());
}

TEST(RhythmTreeOutlineTest, MistypedPayloadValuesAreDataErrors) {
    // One wrong type per key. A wrong value stops the whole build instead of turning into a
    // default, and ancillaryKind is checked even on a beat.
    for (const char *payload : {R"({"startChapter":"3"})", R"({"order":true})", R"({"content":5})",
                                R"({"parentBlockId":7})", R"({"ancillaryKind":[]})"}) {
        OutlineFixture f;
        f.add("book", "rhythm_book", "Book", "{}");
        f.add("m1", "rhythm_minor", "Beat", QString::fromUtf8(payload));
        EXPECT_THROW(f.build(), RhythmTreeOutlineDataError) << payload;
    }
    // The message leads to the damaged row: graph, node, block and key.
    OutlineFixture named;
    named.add("m1", "rhythm_minor", "Beat", R"({"endChapter":"x"})");
    try {
        named.build();
        // Reached when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "no failure";
    } catch (const RhythmTreeOutlineDataError &error) {
        for (const char *part : {"g1", "m1", "b-m1", "\"endChapter\""}) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(part))) << error.message().toStdString();
        }
    }
    // Unreadable payloads count as empty ones.
    OutlineFixture f;
    f.add("book", "rhythm_book", "Book", "not json");
    // Valid JSON that isn't an object is treated like unreadable text: defaults apply, giving 1-1
    // and the book as parent.
    f.add("m1", "rhythm_minor", "Beat", "[1,2]");
    EXPECT_EQ(shape(f.build().root), QStringList({"book Book 1-1", "  m1 Beat 1-1"}));
}

// A "contains" edge places a child like "major_to_minor"; other edge types never do.
TEST(RhythmTreeOutlineTest, ContainmentEdgesAreTheOnlyFallback) {
    OutlineFixture f;
    f.add("book", "rhythm_book", "Book", "{}");
    f.add("s1", "rhythm_major", "Stage", R"({"order":0})");
    f.add("m1", "rhythm_minor", "Contained", R"({"order":0})");
    f.add("m2", "rhythm_minor", "Related", R"({"order":1})");
    f.edge("s1", "m1", "contains");
    f.edge("s1", "m2", "relates_to");
    // The relates_to edge places nothing, so m2 falls to the book and follows s1 by its order of
    // 1.
    EXPECT_EQ(shape(f.build().root),
              QStringList({"book Book 1-1", "  s1 Stage 1-1", "    m1 Contained 1-1", "  m2 Related 1-1"}));
}

StoryChapter outlineChapter(const QString &id, const QString &kind, qint64 sortOrder, const QString &title = {}) {
    StoryChapter chapter;
    chapter.id = id;
    chapter.kind = kind;
    chapter.sortOrder = sortOrder;
    chapter.title = title;
    return chapter;
}

TEST(RhythmTreeOutlineTest, PrefaceAndAppendixNodesAreDerivedOnceBesideTheStages) {
    OutlineFixture f;
    f.add("book", "rhythm_book", "Book", "{}");
    f.add("s1", "rhythm_major", "Stage", R"({"order":0,"startChapter":2,"endChapter":5})");
    const RhythmTreeOutline stored = f.build();
    // A chapter's number is its sort order plus one, so p at 0 becomes 1-1 and a at 5 becomes 6-6.
    // The body chapter adds no node.
    const QList<StoryChapter> chapters = {outlineChapter("p", "preface", 0, "  "), outlineChapter("c1", "chapter", 1),
                                          outlineChapter("a", "appendix", 5, " Notes ")};
    const RhythmTreeOutline outline = stored.withDerivedAncillary(chapters);
    // A blank title is replaced by a default, and " Notes " loses its outer spaces.
    EXPECT_EQ(shape(outline.root),
              QStringList({"book Book 1-1", "  ancillary:p 序 1-1", "  s1 Stage 2-5", "  ancillary:a Notes 6-6"}));
    const RhythmTreeOutlineNode preface = outline.nodesById.value("ancillary:p");
    // Orders -1 and 1000 put the preface before the stages, which count from 0, and the appendix
    // after them.
    EXPECT_EQ(preface.order, -1);
    EXPECT_EQ(preface.chapterId, QStringLiteral("p"));
    EXPECT_EQ(preface.ancillaryKind, QStringLiteral("preface"));
    EXPECT_EQ(preface.parentId, QStringLiteral("book"));
    // A derived node has no row of its own and borrows the book's graph node, so it must be told
    // apart by id() and not by node.id.
    EXPECT_EQ(preface.node.id, QStringLiteral("book"));
    EXPECT_EQ(outline.nodesById.value("ancillary:a").order, 1000);
    // The map keeps the stored book; the derived nodes come after every old entry.
    EXPECT_EQ(outline.nodesById.value("book").children.size(), 1);
    EXPECT_EQ(outline.nodeIds, QStringList({"s1", "book", "ancillary:p", "ancillary:a"}));
    // Nothing to add: the same outline; a blank appendix title reads "附注".
    EXPECT_EQ(stored.withDerivedAncillary({outlineChapter("c1", "chapter", 0)}).nodeIds, stored.nodeIds);
    EXPECT_EQ(stored.withDerivedAncillary({outlineChapter("a", "appendix", 3)}).nodesById.value("ancillary:a").title,
              QStringLiteral("附注"));

    // A preface stored as an ancillary block at its number gets no derived twin.
    f.add("anc", "rhythm_ancillary", "Stored preface", R"({"startChapter":1,"endChapter":1,"ancillaryKind":"preface","order":-1})");
    const RhythmTreeOutline withStored = f.build().withDerivedAncillary(chapters);
    EXPECT_FALSE(withStored.nodesById.contains("ancillary:p"));
    EXPECT_TRUE(withStored.nodesById.contains("ancillary:a"));
}

TEST(RhythmNodeDetailStatusTest, TheFirstRuleThatAppliesDecides) {
    using S = RhythmNodeDetailStatus;
    // A plain beat that passes the first checks. Each variant below changes one field, so that
    // field alone explains its result.
    RhythmTreeOutlineNode beat;
    beat.node.id = "m1";
    beat.blockId = QStringLiteral("b-m1");
    beat.summary = QStringLiteral("Summary");
    RhythmTreeOutlineNode placeholder = beat;
    placeholder.node.id = RhythmTreeOutlineNode::placeholderBookId;
    RhythmTreeOutlineNode blockless = beat;
    blockless.blockId.reset();
    RhythmTreeOutlineNode blank = beat;
    blank.summary = QStringLiteral("  ");
    struct Case {
        const char *name;
        // Refers to the nodes above, which must outlive the table.
        const RhythmTreeOutlineNode &node;
        std::optional<QString> source, fingerprint, origin;
        bool stale;
        S expected;
    };
    const std::optional<QString> none;
    // The checks run in this order: placeholder or no block, blank summary, manual, plan or
    // template, derived, and planned for the rest. Staleness matters once a node counts as
    // derived, so a stale template is still planned. Either an aiDerived origin or a fingerprint
    // that isn't blank is enough for derived. Origins are trimmed but keep their case: " manual "
    // locks the node and "Manual" doesn't.
    const Case cases[] = {
        {"placeholder book", placeholder, none, none, none, false, S::blocked},
        {"book without a block", blockless, QStringLiteral("manual"), none, none, false, S::blocked},
        {"blank summary before manual", blank, QStringLiteral("manual"), none, none, false, S::missing},
        {"manual source over a derivation", beat, QStringLiteral("manual"), QStringLiteral("ab12cd34"),
         QStringLiteral("aiDerived"), false, S::manualLocked},
        {"manual origin with spaces", beat, none, none, QStringLiteral(" manual "), false, S::manualLocked},
        {"a plan with a fingerprint", beat, none, QStringLiteral("ab12cd34"), QStringLiteral("aiPlan"), false,
         S::planned},
        {"template before derived", beat, QStringLiteral("template"), none, QStringLiteral("aiDerived"), true,
         S::planned},
        {"derived without a fingerprint", beat, none, none, QStringLiteral("aiDerived"), false, S::derivedFresh},
        {"derived and stale", beat, none, none, QStringLiteral("aiDerived"), true, S::derivedStale},
        {"the ladder's fingerprint without origin", beat, QStringLiteral("ai"), QStringLiteral("ab12cd34"), none,
         false, S::derivedFresh},
        {"another origin without fingerprint", beat, none, QStringLiteral("  "), QStringLiteral("Manual"), false,
         S::planned},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(resolveRhythmNodeDetailStatus(c.node, c.source, c.fingerprint, c.origin, c.stale).status, c.expected)
            << c.name;
    }
}

TEST(RhythmTreeOutlineTest, ChapterRangeLabels) {
    OutlineFixture f;
    f.add("book", "rhythm_book", "Book", "{}");
    f.add("s1", "rhythm_major", "Stage", R"({"startChapter":1,"endChapter":2})");
    f.add("m1", "rhythm_minor", "A", R"({"parentBlockId":"b-s1","startChapter":5,"endChapter":9})");
    f.add("m2", "rhythm_minor", "B", R"({"parentBlockId":"b-s1","order":1,"startChapter":10,"endChapter":12})");
    f.add("s2", "rhythm_major", "Empty stage", R"({"order":1,"startChapter":3,"endChapter":4})");
    f.add("m3", "rhythm_minor", "C", R"({"startChapter":7,"endChapter":7})");
    RhythmTreeOutline outline = f.build();
    // The label spans the beats, from the start of A at 5 to the end of B at 12, and ignores the
    // stage's own 1-2.
    EXPECT_EQ(outline.nodesById.value("s1").chapterRangeLabel(), QStringLiteral("5-12"));
    // Without beats the stage's own range is shown, and a range of one chapter is written as a
    // single number.
    EXPECT_EQ(outline.nodesById.value("s2").chapterRangeLabel(), QStringLiteral("3-4"));
    EXPECT_EQ(outline.nodesById.value("m3").chapterRangeLabel(), QStringLiteral("7"));

    // A preface before the chapters: stored 3 to 7 show as 2 to 6.
    QList<ChapterNumberingRow> rows = {{"p", 0, "preface"}};
    for (int i = 1; i <= 12; ++i) rows.append({QStringLiteral("c%1").arg(i), i, "chapter"});
    const RhythmTreeOutline numbered = f.build(ChapterNumbering::fromRows(rows));
    // Added after numbered was built, so that outline doesn't contain it and a new build is
    // needed.
    f.add("m4", "rhythm_minor", "D", R"({"startChapter":3,"endChapter":7})");
    EXPECT_EQ(f.build(ChapterNumbering::fromRows(rows)).nodesById.value("m4").chapterRangeLabel(), QStringLiteral("2-6"));
    EXPECT_EQ(numbered.nodesById.value("m3").chapterRangeLabel(), QStringLiteral("6"));
    // A range with no body chapter keeps its stored numbers.
    EXPECT_EQ(f.build(ChapterNumbering::fromRows({{"p", 0, "preface"}})).nodesById.value("m4").chapterRangeLabel(),
              QStringLiteral("3-7"));
}

TEST(RhythmTreeOutlineTest, PathFlattenAndCopy) {
    OutlineFixture f;
    f.add("book", "rhythm_book", "Book", "{}");
    f.add("s1", "rhythm_major", "One", R"({"parentBlockId":"b-book","order":0,"startChapter":2,"endChapter":5})");
    f.add("m1", "rhythm_minor", "A", R"({"parentBlockId":"b-s1","order":0,"startChapter":2,"endChapter":3})");
    f.add("m2", "rhythm_minor", "B", R"({"parentBlockId":"b-s1","order":1,"startChapter":4,"endChapter":5})");
    f.add("s2", "rhythm_major", "Two", R"({"parentBlockId":"b-book","order":1,"startChapter":6,"endChapter":6})");
    f.add("m3", "rhythm_minor", "C", R"({"parentBlockId":"b-s2","order":0,"startChapter":6,"endChapter":6})");
    const RhythmTreeOutline outline =
        f.build().withDerivedAncillary({outlineChapter("p", "preface", 0), outlineChapter("c", "chapter", 1)});
    const auto ids = [](const QList<RhythmTreeOutlineNode> &nodes) {
        QStringList out;
        for (const RhythmTreeOutlineNode &node : nodes) out << node.id();
        return out;
    };
    // Six stored nodes and the derived preface.
    EXPECT_EQ(outline.nodeCount(), 7);
    EXPECT_EQ(ids(outline.pathTo("m2")), QStringList({"book", "s1", "m2"}));
    EXPECT_EQ(ids(outline.pathTo("book")), QStringList({"book"}));
    // The path to a derived node works although the book in the map doesn't list it as a child.
    EXPECT_EQ(ids(outline.pathTo("ancillary:p")), QStringList({"book", "ancillary:p"}));
    // An unknown id gives an empty path, not an error.
    EXPECT_TRUE(outline.pathTo("nowhere").isEmpty());

    // The second argument is the deepest level listed, with the book at 0, so 1 stops at the
    // stages. Parents come before their children here, unlike in nodeIds.
    EXPECT_EQ(ids(outline.flatten({}, 1)), QStringList({"book", "ancillary:p", "s1", "s2"}));
    // A collapsed node stays in the list itself and hides what is below it, so s1 appears without
    // m1 and m2.
    EXPECT_EQ(ids(outline.flatten({"s1"}, 3)), QStringList({"book", "ancillary:p", "s1", "s2", "m3"}));
    EXPECT_EQ(ids(outline.flatten({"book"}, 3)), QStringList({"book"}));
    EXPECT_EQ(ids(outline.flatten({}, 0)), QStringList({"book"}));

    const RhythmTreeOutlineNode stage = outline.nodesById.value("s1");
    // Summary and title are replaced and the children are carried over. Leaving the title out
    // keeps the old one.
    const RhythmTreeOutlineNode renamed = stage.copyWith("New summary", QStringLiteral("New title"));
    EXPECT_EQ(renamed.summary, QStringLiteral("New summary"));
    EXPECT_EQ(renamed.title, QStringLiteral("New title"));
    EXPECT_EQ(renamed.children.size(), 2);
    EXPECT_EQ(stage.copyWith("Only summary").title, stage.title);
}

} // namespace
