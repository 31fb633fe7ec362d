/*
 * Checks the functions that turn chapters and outline data into tree nodes, without any widget or
 * database. Fixtures build the chapters, blocks and graph nodes in memory; the nodes are built
 * under a chosen language and then rendered to text lines, so that a whole tree is compared at
 * once. The flatten and filter tests start from that same outline tree, which means a change to a
 * fixture shifts the expectations of several tests. The last test stands apart and compares lists
 * of graph nodes.
 */
#include "app/desktop/desktop_chapter_tree_model.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "shared_kit_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Every chapter belongs to "w1", the id also passed to the builders, from which group ids such as
// desktop-unassigned-w1 are formed.
PlumetChapter chapter(const QString &id, qint64 sortOrder, const QString &title, qint64 words,
                      PlumetChapterKind kind = PlumetChapterKind::chapter) {
    PlumetChapter c;
    c.id = id;
    c.workId = "w1";
    c.sortOrder = sortOrder;
    c.title = title;
    c.wordCount = words;
    c.kind = kind;
    return c;
}

// A preface, six body chapters and an untitled appendix; storage numbers 1 to 8.
QList<PlumetChapter> fixtureChapters() {
    // Two numberings meet here. The storage number is the sort order plus one and counts the
    // preface, while the number shown counts body chapters only: c5 is stored as 6 and shown as
    // Chapter 5. The blank titles of c2 and a7 are there to bring out the substitute names.
    return {
        chapter("p0", 0, "Prologue", 300, PlumetChapterKind::preface),
        chapter("c1", 1, "Arrival", 1200),
        chapter("c2", 2, "  ", 0),
        chapter("c3", 3, "Storm", 800),
        chapter("c4", 4, "Harbour", 0),
        chapter("c5", 5, "Exile", 950),
        chapter("c6", 6, "Return", 40),
        chapter("a7", 7, "", 0, PlumetChapterKind::appendix),
    };
}

// Adds a block and the graph node that points to it. The block id is the node id with "b-" in
// front: payloads name their parent by block id (b-s1), whereas the built tree carries node ids
// (s1). The bundle must hold a value before the call, because it is dereferenced here.
void addRhythm(DesktopOutlineData &data, const QString &id, const QString &kind, const QString &title,
               const QString &payload) {
    StoryBlock block;
    block.id = "b-" + id;
    block.kind = kind;
    block.title = title;
    block.payloadJson = payload;
    data.blocks << block;
    StoryGraphNode node;
    node.id = id;
    node.blockId = block.id;
    node.nodeType = kind;
    node.label = title;
    data.bundle->nodes << node;
}

// Two stages with three beats (two overlapping, one covering nothing), a beat without a
// stage, and chapter c6 outside every beat.
DesktopOutlineData fixtureOutline() {
    DesktopOutlineData data;
    data.work.id = "w1";
    data.work.title = "Tides";
    data.work.chapterCount = 8;
    data.rhythmGraphId = "g1";
    // Set before the first addRhythm(), which appends to its nodes.
    data.bundle = StoryGraphBundle{};
    addRhythm(data, "book", "rhythm_book", "Tides outline", "{}");
    // Ranges in payloads are storage numbers, so 2 to 5 means c1 to c4 and is shown as Ch. 1-4.
    // This block must stay second in the list, since a later test damages it by index.
    addRhythm(data, "s1", "rhythm_major", "Rising", R"({"order":0,"startChapter":2,"endChapter":5})");
    addRhythm(data, "b1", "rhythm_minor", "Opening", R"({"parentBlockId":"b-s1","order":0,"startChapter":2,"endChapter":3})");
    // Shares storage number 3, chapter c2, with the beat before it. The expected tree lists c2
    // once, under the earlier beat, although the label here still reads Ch. 2-4.
    addRhythm(data, "b2", "rhythm_minor", "Turn", R"({"parentBlockId":"b-s1","order":1,"startChapter":3,"endChapter":5})");
    // Only 8 chapters are stored, so 9 matches none; the expected label keeps the 9 as it is and
    // the beat below has no children.
    addRhythm(data, "s2", "rhythm_major", "Falling", R"({"order":1,"startChapter":9,"endChapter":9})");
    addRhythm(data, "b3", "rhythm_minor", "Coda", R"({"parentBlockId":"b-s2","startChapter":9,"endChapter":9})");
    // Has no parentBlockId, which sends it to the group for beats without a stage. Storage number
    // 6 is c5, shown as Ch. 5.
    addRhythm(data, "r1", "rhythm_minor", "Loose", R"({"order":5,"startChapter":6,"endChapter":6})");
    return data;
}

// The tree and the list as built under the real tables of one interface language.
QList<DesktopTreeNode> outlineIn(const char *locale, const QString &workId, const QList<PlumetChapter> &chapters,
                                 const DesktopOutlineData &data) {
    // The language has to be in force just while the nodes are built: titles and subtitles are
    // stored in them as finished text, so the result can be rendered after the scope has ended.
    const test::LocaleScope scope{QString::fromLatin1(locale)};
    return _buildTree(workId, chapters, data);
}

QList<DesktopTreeNode> listIn(const char *locale, const QList<PlumetChapter> &chapters, bool descending) {
    const test::LocaleScope scope{QString::fromLatin1(locale)};
    return buildDesktopChapterListNodes(chapters, descending);
}

// "<indent><kind> <id> <title> | <subtitle>" per node.
QStringList render(const QList<DesktopTreeNode> &nodes, int depth = 0) {
    // Walks parents before children and indents two spaces per level. The separator is written
    // even when the subtitle is empty, which is why the appendix line ends in "| ".
    QStringList lines;
    for (const DesktopTreeNode &node : nodes) {
        lines << QString(depth * 2, ' ') + node.kind + ' ' + node.id + ' ' + node.title + " | " + node.subtitle;
        lines << render(node.children, depth + 1);
    }
    return lines;
}

TEST(DesktopChapterTreeModelTest, OutlineOfTheFixtureWork) {
    // The preface and the appendix stay directly under the book, before and after the outline, and
    // are never counted as unassigned; c6 is the one body chapter outside every beat.
    const QList<DesktopTreeNode> tree = outlineIn("en", "w1", fixtureChapters(), fixtureOutline());
    EXPECT_EQ(render(tree), QStringList({
                                "book book Tides outline | 8 chapters",
                                "  chapter p0 Prologue | 300 words",
                                "  stage s1 Rising | Ch. 1-4",
                                "    beat b1 Opening | Ch. 1-2",
                                "      chapter c1 Arrival | Chapter 1 · 1200 words",
                                "      chapter c2 Untitled chapter | Chapter 2",
                                "    beat b2 Turn | Ch. 2-4",
                                "      chapter c3 Storm | Chapter 3 · 800 words",
                                "      chapter c4 Harbour | Chapter 4",
                                "  stage s2 Falling | Ch. 9",
                                "    beat b3 Coda | Ch. 9",
                                "  group desktop-root-beats-w1 Minor rhythms without a major rhythm | 1 item",
                                "    beat r1 Loose | Ch. 5",
                                "      chapter c5 Exile | Chapter 5 · 950 words",
                                "  group desktop-unassigned-w1 Unassigned chapters | 1 chapter",
                                "    chapter c6 Return | Chapter 6 · 40 words",
                                "  chapter a7 Appendix | ",
                            }));
    // The path runs from the book to s1, its second child after the preface, then to b1 and to c1.
    const DesktopTreeNode &c1 = tree.at(0).children.at(1).children.at(0).children.at(0);
    EXPECT_EQ(c1.chapterId, QStringLiteral("c1"));
    EXPECT_EQ(c1.chapterNumber, 1);
    EXPECT_EQ(c1.wordCount, 1200);
    // An absent number and a number 0 are different things here: nodes that are no numbered
    // chapter leave the optional empty.
    EXPECT_FALSE(tree.at(0).children.at(0).chapterNumber.has_value()); // the preface
    EXPECT_FALSE(tree.at(0).chapterId.has_value());
    EXPECT_FALSE(tree.at(0).wordCount.has_value());

    // The indexes match the English list above, as the language changes words but not structure.
    // Titles entered by the user stay as they are; only generated text is compared.
    const QStringList chinese = render(outlineIn("zh", "w1", fixtureChapters(), fixtureOutline()));
    EXPECT_EQ(chinese.at(0), QStringLiteral("book book Tides outline | 8 章"));
    EXPECT_EQ(chinese.at(2), QStringLiteral("  stage s1 Rising | 第 1-4 章"));
    EXPECT_EQ(chinese.at(4), QStringLiteral("      chapter c1 Arrival | 第 1 章 · 1200 字"));
    EXPECT_EQ(chinese.at(5), QStringLiteral("      chapter c2 未命名章节 | 第 2 章"));
    EXPECT_EQ(chinese.at(11), QStringLiteral("  group desktop-root-beats-w1 未归属大节奏的小节奏 | 1 个"));
    EXPECT_EQ(chinese.at(14), QStringLiteral("  group desktop-unassigned-w1 未分配章节 | 1 章"));
    EXPECT_EQ(chinese.at(16), QStringLiteral("  chapter a7 附注 | "));
}

TEST(DesktopChapterTreeModelTest, WithoutAUsableOutline) {
    // One expectation for three causes: no outline, a failed load and a damaged payload. The book
    // then gets a generated id and the work's own title in place of the outline's. The group keeps
    // the id of the unassigned chapters under another name, and counts the 6 body chapters where
    // the book counts all 8.
    const QStringList plain = {
        "book desktop-book-w1 Tides | 8 chapters",
        "  chapter p0 Prologue | 300 words",
        "  group desktop-unassigned-w1 Chapters | 6 chapters",
        "    chapter c1 Arrival | Chapter 1 · 1200 words",
        "    chapter c2 Untitled chapter | Chapter 2",
        "    chapter c3 Storm | Chapter 3 · 800 words",
        "    chapter c4 Harbour | Chapter 4",
        "    chapter c5 Exile | Chapter 5 · 950 words",
        "    chapter c6 Return | Chapter 6 · 40 words",
        "  chapter a7 Appendix | ",
    };
    DesktopOutlineData none = fixtureOutline();
    none.rhythmGraphId.reset();
    none.bundle.reset();
    none.blocks.clear();
    EXPECT_EQ(render(outlineIn("en", "w1", fixtureChapters(), none)), plain);

    DesktopOutlineData failed = fixtureOutline();
    // The blocks and the bundle are left intact, so this shows that the flag alone is enough to
    // set the outline aside.
    failed.loadFailed = true;
    EXPECT_EQ(render(outlineIn("en", "w1", fixtureChapters(), failed)), plain);

    // A damaged payload shows the plain structure rather than failing the panel.
    DesktopOutlineData damaged = fixtureOutline();
    // Index 1 is the stage s1. A text where a number belongs drops the whole outline, not just
    // this stage: s2 and the beats are missing from the expected lines too.
    damaged.blocks[1].payloadJson = R"({"startChapter":"two"})";
    EXPECT_EQ(render(outlineIn("en", "w1", fixtureChapters(), damaged)), plain);

    // Only special chapters: no group. No chapters: an empty book.
    const QList<PlumetChapter> specials = {fixtureChapters().first(), fixtureChapters().last()};
    EXPECT_EQ(render(outlineIn("zh", "w1", specials, none)),
              QStringList({"book desktop-book-w1 Tides | 2 章", "  chapter p0 Prologue | 300 字", "  chapter a7 附注 | "}));
    // The work's stored chapterCount is still 8 here, so the 0 shows that the subtitle counts the
    // chapters passed in.
    EXPECT_EQ(render(outlineIn("en", "w1", {}, none)), QStringList({"book desktop-book-w1 Tides | 0 chapters"}));
    // With a usable outline the book node keeps the outline's id and title even when there are no
    // chapters.
    EXPECT_EQ(render(outlineIn("en", "w1", {}, fixtureOutline())).first(),
              QStringLiteral("book book Tides outline | 0 chapters"));

    EXPECT_FALSE(none.isReadOnly());
    // The source type alone flips the answer; nothing else in the data has changed since the line
    // before.
    none.work.sourceType = "model_essay";
    EXPECT_TRUE(none.isReadOnly());
    EXPECT_EQ(enumText(DesktopChapterTreeView::outline), QStringLiteral("DesktopChapterTreeView.outline"));
}

TEST(DesktopChapterTreeModelTest, PlainListOrders) {
    QList<PlumetChapter> chapters = fixtureChapters();
    // Both share sort order 3 with c3 and are appended in the wrong order, so the result must come
    // from the sort: ties go by id, c0a, c0b, c3. Numbers are given after sorting, which moves c3
    // from Chapter 3 to Chapter 5.
    chapters << chapter("c0b", 3, "Twin b", 0) << chapter("c0a", 3, "Twin a", 0);
    const auto ids = [](const QList<DesktopTreeNode> &nodes) {
        QStringList result;
        for (const auto &node : nodes) result << node.id + ':' + node.subtitle;
        return result;
    };
    EXPECT_EQ(ids(listIn("en", chapters, false)),
              QStringList({"p0:300 words", "c1:Chapter 1 · 1200 words", "c2:Chapter 2", "c0a:Chapter 3",
                           "c0b:Chapter 4", "c3:Chapter 5 · 800 words", "c4:Chapter 6", "c5:Chapter 7 · 950 words",
                           "c6:Chapter 8 · 40 words", "a7:"}));
    // Descending is not the ascending list read backwards. The sort order is reversed but ties
    // still go up by id, so 3, 4, 5 run upwards between 6 and 2. Each chapter keeps the number it
    // has in reading order.
    EXPECT_EQ(ids(listIn("en", chapters, true)),
              QStringList({"a7:", "c6:Chapter 8 · 40 words", "c5:Chapter 7 · 950 words", "c4:Chapter 6",
                           "c0a:Chapter 3", "c0b:Chapter 4", "c3:Chapter 5 · 800 words", "c2:Chapter 2",
                           "c1:Chapter 1 · 1200 words", "p0:300 words"}));
    // A chapter still named "Chapter 2" shows its words under it, not its number again.
    QList<PlumetChapter> defaults = {chapter("d1", 1, "Chapter 1", 10), chapter("d2", 2, "Chapter 3", 0)};
    // d1 is named after its own number, so just the words remain. d2 stands second but is called
    // Chapter 3, so its number is still shown; with 0 words there is nothing to add.
    EXPECT_EQ(ids(listIn("en", defaults, false)), QStringList({"d1:10 words", "d2:Chapter 2"}));
    const QList<DesktopTreeNode> chinese = listIn("zh", fixtureChapters(), false);
    // The Chinese list names an untitled appendix 附录 while the outline uses 附注; in English both
    // read Appendix. The two builders therefore cannot share one expected title.
    EXPECT_EQ(chinese.last().title, QStringLiteral("附录"));
    EXPECT_EQ(listIn("en", fixtureChapters(), false).last().title, QStringLiteral("Appendix"));
    EXPECT_EQ(chinese.at(2).title, QStringLiteral("未命名章节"));
    EXPECT_TRUE(listIn("en", {}, false).isEmpty());
}

TEST(DesktopChapterTreeModelTest, FlattenTable) {
    const QList<DesktopTreeNode> tree = outlineIn("en", "w1", fixtureChapters(), fixtureOutline());
    // Depth and id together pin down both the order and the nesting of the flat rows.
    const auto rows = [&](const QSet<QString> &collapsed, bool expandAll) {
        QStringList result;
        for (const auto &row : flattenDesktopTree(tree, collapsed, expandAll)) {
            result << QString::number(row.depth) + ':' + row.node.id;
        }
        return result;
    };
    const QStringList expectedAll = {"0:book", "1:p0", "1:s1", "2:b1", "3:c1", "3:c2", "2:b2", "3:c3", "3:c4",
                                     "1:s2", "2:b3", "1:desktop-root-beats-w1", "2:r1", "3:c5",
                                     "1:desktop-unassigned-w1", "2:c6", "1:a7"};
    EXPECT_EQ(rows({}, false), expectedAll);
    // A collapsed node keeps its own row and loses everything below it: s1 hides its beats and
    // their chapters. c6 has no children, so naming it changes nothing.
    EXPECT_EQ(rows({"s1", "desktop-root-beats-w1", "c6"}, false),
              QStringList({"0:book", "1:p0", "1:s1", "1:s2", "2:b3", "1:desktop-root-beats-w1",
                           "1:desktop-unassigned-w1", "2:c6", "1:a7"}));
    EXPECT_EQ(rows({"book"}, false), QStringList({"0:book"}));
    // With expandAll set the collapsed ids are ignored, and the full list comes back.
    EXPECT_EQ(rows({"book", "s1"}, true), expectedAll);
}

TEST(DesktopChapterTreeModelTest, FilterTable) {
    const QList<DesktopTreeNode> tree = outlineIn("en", "w1", fixtureChapters(), fixtureOutline());
    const QList<DesktopTreeNode> chineseTree = outlineIn("zh", "w1", fixtureChapters(), fixtureOutline());
    // A node stays if its title or subtitle contains the query, ignoring case and outer blanks, or
    // if something below it does. Matches do not pull in their children: "OPEN" keeps b1 with its
    // parents but not c1 and c2, and "unassigned" keeps the group without c6. "chapter 6" is found
    // in a subtitle.
    const struct {
        const char *query;
        bool chinese;
        QStringList ids; // every node left, in pre-order
    } cases[] = {
        {"OPEN", false, {"book", "s1", "b1"}},
        {"  storm\u3000", false, {"book", "s1", "b2", "c3"}},
        {"chapter 6", false, {"book", "desktop-unassigned-w1", "c6"}},
        {"unassigned", false, {"book", "desktop-unassigned-w1"}},
        {"ch. 9", false, {"book", "s2", "b3"}},
        {"950 words", false, {"book", "desktop-root-beats-w1", "r1", "c5"}},
        {"第 3 章", true, {"book", "s1", "b2", "c3"}},
        {"附注", true, {"book", "a7"}},
        {"nothing like it", false, {}},
    };
    // Flattened with everything expanded, so that no surviving node can be missed because of
    // collapsing.
    const auto preorder = [](const QList<DesktopTreeNode> &nodes) {
        QStringList ids;
        for (const auto &row : flattenDesktopTree(nodes, {}, true)) ids << row.node.id;
        return ids;
    };
    for (const auto &c : cases) {
        // Queries are held as UTF-8 bytes, so they are decoded explicitly; the Chinese cases and
        // the wide space depend on it.
        EXPECT_EQ(preorder(filterDesktopTree(c.chinese ? chineseTree : tree, QString::fromUtf8(c.query))), c.ids)
            << c.query;
    }
    // A query of blanks only, the wide space included, counts as no query and returns the tree
    // unchanged, not an empty one.
    EXPECT_EQ(filterDesktopTree(tree, " \t\u3000"), tree);
}

TEST(DesktopChapterTreeModelTest, GraphSnapshotsCompareAsSets) {
    const auto node = [](const QString &id, const QString &label) {
        StoryGraphNode n;
        n.id = id;
        n.label = label;
        return n;
    };
    // The checks below ignore order and a repeated entry, so three entries can match two rows. A
    // missing node, an extra one or a changed label under the same id each breaks the match.
    const QList<StoryGraphNode> rows = {node("a", "A"), node("b", "B")};
    EXPECT_TRUE(desktopGraphSnapshotMatches(rows, {node("b", "B"), node("a", "A")}));
    EXPECT_TRUE(desktopGraphSnapshotMatches(rows, {node("a", "A"), node("b", "B"), node("a", "A")}));
    EXPECT_FALSE(desktopGraphSnapshotMatches(rows, {node("a", "A")}));
    EXPECT_FALSE(desktopGraphSnapshotMatches(rows, {node("a", "A"), node("b", "B"), node("c", "C")}));
    EXPECT_FALSE(desktopGraphSnapshotMatches(rows, {node("a", "A"), node("b", "B2")}));
}

} // namespace
