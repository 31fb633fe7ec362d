/*
 * Checks two things: how a novel block is split into hidden markers, names and a heading, and
 * where annotations made on the reader's text fall in the editor's blocks. The decoration tests
 * rebuild, from the returned spans, the text a reader would see. The placement tests go from a
 * document to its chapter anchors, then to ranges per block, and last to ranges cut at the runs of
 * a block. Reader text leaves out paragraph indents and blank paragraphs, so a reader offset and a
 * block offset for the same character can differ.
 */
#include "editor_test_support.h"
#include "features/editor/domain/novel_text_decorations.h"
#include "features/editor/domain/reader_annotation_placement.h"
#include "features/story/domain/chapter_text_views.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// What a reader sees of a decorated block: the text without hidden characters, the dotted
// names in order, and the heading level (0 for none).
struct NovelReading {
    QString visible;
    QStringList names;
    int headingLevel = 0;
};

// Spans are half-open index ranges into node.plainText(). Hidden positions are flagged first and
// the visible text is gathered afterwards, because cutting characters out during the loop would
// shift the offsets of the spans still to come. For "@张三" the flag at 0 is set and "张三" is left.
NovelReading readNovelBlock(NovelBlockKind kind, const DocumentNode &node) {
    const NovelBlockDecoration decoration = decorateNovelBlock(kind, node);
    const QString text = node.plainText();
    QList<bool> hidden(text.size(), false);
    NovelReading reading;
    for (const NovelTextSpan &span : decoration.spans) {
        // An empty span would hide or name nothing, so it counts as an error even where the
        // visible text would still come out right.
        EXPECT_LT(span.start, span.end);
        EXPECT_LE(span.end, text.size());
        if (span.role == NovelTextSpan::Role::hiddenMarker) {
            for (int i = span.start; i < span.end; ++i) hidden[i] = true;
        } else if (span.role == NovelTextSpan::Role::markerName) {
            // Names keep the order in which the spans arrive and are not sorted, so the tables
            // also fix the order of the name spans.
            reading.names << text.mid(span.start, span.end - span.start);
        }
    }
    for (int i = 0; i < text.size(); ++i) {
        if (!hidden[i]) reading.visible += text.at(i);
    }
    reading.headingLevel = decoration.heading ? decoration.heading->level : 0;
    return reading;
}

} // namespace

TEST(NovelDecorations, BlocksReadAsProse) {
    using K = NovelBlockKind;
    // In a heading the blank after the signs is hidden with them: "## 见 @张三" loses "## " and then
    // " @", which leaves "见张三" at level 2. Rows whose visible text equals the input show that a
    // marker without a valid name or heading text stays on screen instead of vanishing.
    const struct {
        K kind;
        QString text;
        QString visible;
        QStringList names;
        int heading;
    } cases[] = {
        // Paragraphs: headings, mentions and tags.
        {K::paragraph, "# 第一章", "第一章", {}, 1},
        {K::paragraph, "###### 注", "注", {}, 6},
        {K::paragraph, "####### 注", "####### 注", {}, 0},
        {K::paragraph, "#第一章", "第一章", {"第一章"}, 0},
        {K::paragraph, "# ", "# ", {}, 0},
        {K::paragraph, "#\u3000标题\n正文", "标题\n正文", {}, 1},
        {K::paragraph, "## 见 @张三", "见张三", {"张三"}, 2},
        {K::paragraph, "他看向 @张三 说", "他看向张三说", {"张三"}, 0},
        {K::paragraph, "@张三", "张三", {"张三"}, 0},
        {K::paragraph, "见 @张三   和", "见张三和", {"张三"}, 0},
        {K::paragraph, "邮箱a@b", "邮箱a@b", {}, 0},
        {K::paragraph, "plain words", "plain words", {}, 0},
        // Between words of a spaced script the blanks beside a name stay; before punctuation
        // or Chinese they go.
        {K::paragraph, "@Hanzhi rose slowly.", "Hanzhi rose slowly.", {"Hanzhi"}, 0},
        {K::paragraph, "Elder @Hanzhi .", "Elder Hanzhi.", {"Hanzhi"}, 0},
        {K::paragraph, "When @Yanqiu stepped", "When Yanqiu stepped", {"Yanqiu"}, 0},
        {K::paragraph, "#CloudStair #Arena #Trials", "CloudStair Arena Trials", {"CloudStair", "Arena", "Trials"}, 0},
        {K::paragraph, "见 @Li 说", "见Li说", {"Li"}, 0},
        {K::paragraph, "看 @张三 and", "看张三 and", {"张三"}, 0},
        // Scene lines.
        {K::scene, "#客厅，#夜晚", "客厅，夜晚", {"客厅", "夜晚"}, 0},
        {K::scene, "#客厅 ，#夜晚", "客厅 ，夜晚", {"客厅", "夜晚"}, 0},
        {K::scene, "##标题", "##标题", {}, 0},
        {K::scene, "# 客厅", "# 客厅", {}, 0},
        // Dialogue lines.
        {K::dialogue, "@张三（低声）：“你来了。”", "张三低声：“你来了。”", {"张三"}, 0},
        {K::dialogue, "@Li (quietly):'Hi.'", "Li quietly:'Hi.'", {"Li"}, 0},
        {K::dialogue, "@Li: 'Ask @Mei now.'", "Li: 'Ask Mei now.'", {"Li", "Mei"}, 0},
        {K::dialogue, "@张三 ：“嗯。”", "张三 ：“嗯。”", {"张三"}, 0},
        {K::dialogue, "@张三：“见 @李四 了（笑）”", "张三：“见李四了笑”", {"张三", "李四"}, 0},
        {K::dialogue, "张三（低声）：“嗯。”", "张三（低声）：“嗯。”", {}, 0},
        // A heading is only a paragraph's.
        {K::dialogue, "# 第一章", "# 第一章", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The node is built as a paragraph in every row, so the kind argument alone brings out the
        // scene and dialogue rules. The same text "# 第一章" gives level 1 as a paragraph and level 0
        // as dialogue.
        const NovelReading reading = readNovelBlock(c.kind, DocumentNode::paragraph(c.text));
        EXPECT_EQ(reading.visible, c.visible);
        EXPECT_EQ(reading.names, c.names);
        EXPECT_EQ(reading.headingLevel, c.heading);
    }
}

TEST(NovelDecorations, HeadingScalesAndRunsDecorateOnTheirOwn) {
    // Indexed by level - 1, since heading levels start at 1. The checks after the loop show
    // out-of-range levels taking the nearest end: 9 gives the scale of level 6 and 0 that of level
    // 1.
    const double scales[] = {1.5, 1.35, 1.2, 1.1, 1.05, 1.0};
    for (int level = 1; level <= 6; ++level) EXPECT_DOUBLE_EQ(novelHeadingFontScale(level), scales[level - 1]);
    EXPECT_DOUBLE_EQ(novelHeadingFontScale(9), 1.0);
    EXPECT_DOUBLE_EQ(novelHeadingFontScale(0), 1.5);
    // The second number, 4, equals the length of the prefix: three signs and one blank.
    EXPECT_EQ(resolveNovelHeading(QStringLiteral("### 标题")), (NovelHeading{3, 4}));

    // A dialogue line decorates each run by itself: a later run that does not start with "@"
    // keeps its parentheses.
    TextDelta delta(QStringLiteral("@张三（低声）："));
    // The bold attribute makes this a second run. In the table above, "（笑）" loses its parentheses
    // because it shares a run with the leading "@张三"; here the run starts with a quotation mark,
    // so they stay.
    delta.append(QStringLiteral("“（笑）”"), {{QStringLiteral("bold"), true}});
    const NovelReading reading = readNovelBlock(NovelBlockKind::dialogue, DocumentNode::textBlock("dialogue_paragraph", delta));
    EXPECT_EQ(reading.visible, QStringLiteral("张三低声：“（笑）”"));
}

namespace {

EditorDocument placementDocument(const QList<TextDelta> &blocks) {
    DocumentNode root(QStringLiteral("page"));
    // Each delta becomes one top-level child, so the path {2} in the tests below means the third
    // delta in the list.
    for (const TextDelta &delta : blocks) root.children.push_back(DocumentNode::textBlock("paragraph", delta));
    return EditorDocument(root);
}

// With no locator, the stored paragraph number and its start and end are all there is to place the
// annotation by. Those two offsets count within the paragraph, unlike the locator's, which count
// in the whole chapter text.
ReaderAnnotationSnapshot placedAnnotation(const QString &id, qint64 paragraph, qint64 start, qint64 end,
                                          std::optional<ReaderTextLocator> locator = std::nullopt) {
    ReaderAnnotationSnapshot annotation;
    annotation.id = id;
    annotation.chapterId = QStringLiteral("c1");
    annotation.anchor = {QStringLiteral("c1"), paragraph, start, end, 0, locator};
    annotation.type = ReaderAnnotationType::highlight;
    return annotation;
}

// A locator for the occurrence of `quote` at `at` in the reader text, as the reader builds it.
ReaderTextLocator locatorAt(const QString &text, const QString &quote, int at) {
    return _buildReaderTextLocator(QStringLiteral("c1"), at, at + quote.size(), quote, text);
}

} // namespace

TEST(ReaderAnnotationPlacement, AnchorsMeasureTheReaderText) {
    const EditorDocument document = placementDocument(
        {TextDelta(QStringLiteral("甲")), TextDelta(QStringLiteral("  ")), TextDelta(QStringLiteral("\u3000\u3000乙丙"))});
    // The blank second block adds neither text nor separator, so the block at path {2} is reader
    // paragraph 1. Its text spans 3 to 5, after "甲" and two line feeds, and the last 2 is the
    // indent that the reader text lacks.
    const ReaderAnnotationChapterAnchors anchors = ReaderAnnotationChapterAnchors::build(document);
    EXPECT_EQ(anchors.chapterText(), ChapterTextViews::_collectPlainText(document));
    EXPECT_EQ(anchors.chapterText(), QStringLiteral("甲\n\n乙丙"));
    EXPECT_FALSE(anchors.anchorFor({1}));
    EXPECT_EQ(readerAnnotationParagraphAnchorForNode(document, {2}),
              (ReaderAnnotationParagraphAnchor{{2}, 1, 3, 5, 2}));
}

TEST(ReaderAnnotationPlacement, PlacementTable) {
    // The paragraphs start at offsets 0, 5, 9 and 14, each two line feeds after the end of the one
    // before. The repeated "嗯。" therefore sits at 5 and 14, the offsets the locators use.
    const QString reader = QStringLiteral("他来了\n\n嗯。\n\n她走了\n\n嗯。");
    const auto blocks = [] {
        return placementDocument({TextDelta(QStringLiteral("\u3000\u3000他来了")), TextDelta(QStringLiteral("嗯。")),
                                  TextDelta(QStringLiteral("她走了")), TextDelta(QStringLiteral("嗯。"))});
    };
    ReaderAnnotationSnapshot noChapter = placedAnnotation("x", 0, 0, 2);
    noChapter.anchor.chapterId.clear();
    const struct {
        const char *name;
        QList<ReaderAnnotationSnapshot> annotations;
        // Per block: (start, end, annotation index) of each placed range.
        QList<QList<std::tuple<int, int, int>>> placed;
    } cases[] = {
        {"the quote skips the indent (leading offset 2)",
         {placedAnnotation("a", 0, 0, 3, locatorAt(reader, "他来了", 0))},
         {{{2, 5, 0}}, {}, {}, {}}},
        {"a repeated quote lands on its own paragraph",
         {placedAnnotation("a", 3, 0, 2, locatorAt(reader, "嗯。", 14)),
          placedAnnotation("b", 1, 0, 2, locatorAt(reader, "嗯。", 5))},
         {{}, {{0, 2, 1}}, {}, {{0, 2, 0}}}},
        {"a quote gone falls back to the stored paragraph, cut to it",
         {placedAnnotation("a", 2, 1, 9, locatorAt("别的文字", "别的", 0))},
         {{}, {}, {{1, 3, 0}}, {}}},
        {"an empty stored selection is not drawn", {placedAnnotation("a", 2, 2, 2)}, {{}, {}, {}, {}}},
        {"an annotation without a chapter is never drawn", {noChapter}, {{}, {}, {}, {}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EditorDocument document = blocks();
        const ReaderAnnotationChapterAnchors anchors = ReaderAnnotationChapterAnchors::build(document);
        // The locators were computed against this string. If the document produced another text
        // their offsets would mean nothing, so the test stops here.
        ASSERT_EQ(anchors.chapterText(), reader);
        const auto placed = placeReaderAnnotations(c.annotations, anchors, document);
        for (int block = 0; block < 4; ++block) {
            QList<std::tuple<int, int, int>> got;
            // A block without annotations must read as an empty list, which the empty entries in
            // the table stand for.
            for (const ReaderAnnotationTextRange &range : placed.value({block})) {
                got.append({range.start, range.end, range.annotation});
            }
            EXPECT_EQ(got, c.placed[block]) << "block " << block;
        }
    }
}

TEST(ReaderAnnotationPlacement, OverlapsAndRunsWhenDrawn) {
    // The three runs cover 0 to 1, 1 to 3 and 3 to 6. The range 1 to 4 crosses the border at 3 and
    // so comes back as two pieces with the same annotation index. Of the overlapping pair, even
    // the free part from 5 to 6 of the second range is not drawn.
    TextDelta delta(QStringLiteral("他"));
    delta.append(QStringLiteral("来了"), {{QStringLiteral("bold"), true}});
    delta.append(QStringLiteral("吗？好"));
    const DocumentNode node = DocumentNode::textBlock("paragraph", delta);
    const auto range = [](int start, int end, int index) {
        return ReaderAnnotationTextRange{start, end, index, ReaderAnnotationType::note};
    };
    // Across a bold word and the plain text after it: drawn on both runs.
    EXPECT_EQ(decorateTextSpanWithReaderAnnotations({range(1, 4, 0)}, node),
              (QList<ReaderAnnotationTextRange>{range(1, 3, 0), range(3, 4, 0)}));
    // Overlapping in one run: the first is drawn whole, the second not in that run.
    EXPECT_EQ(decorateTextSpanWithReaderAnnotations({range(3, 5, 0), range(4, 6, 1)}, node),
              (QList<ReaderAnnotationTextRange>{range(3, 5, 0)}));

    EXPECT_EQ(buildEditorAnnotationRenderSignature({}), QStringLiteral("none"));
    ReaderAnnotationSnapshot annotation = placedAnnotation("a", 0, 0, 2, locatorAt("甲乙", "甲", 0));
    const QString before = buildEditorAnnotationRenderSignature({annotation});
    // Changing the locator's quote must leave the signature alone, while changing the body must
    // alter it.
    annotation.anchor.locator->quote = QStringLiteral("乙");
    EXPECT_EQ(buildEditorAnnotationRenderSignature({annotation}), before);
    annotation.body = QStringLiteral("改了");
    EXPECT_NE(buildEditorAnnotationRenderSignature({annotation}), before);
}
