/*
 * Checks how a renderer decorates the paragraphs, scene lines and dialogue lines of a live editor
 * view: hidden markers, headings, indents, annotations and focus dimming. RenderedChapter connects
 * the renderer's builders to the view's two formatter hooks and attaches the renderer to the view
 * and its state, so that moving the selection brings new formats. The tests then read formats,
 * widths and alignment back from the view's text document. The characters of a block stay as they
 * are in the document, since decoration lives in formats alone.
 */
#include "editor_view_test_support.h"
#include "features/editor/presentation/novel_block_renderer.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

DocumentNode rendererBlock(const QString &type, const QString &text) { return DocumentNode::textBlock(type, text); }

// A shown view whose novel blocks are drawn by a renderer, counting how often each block's
// formats are asked for.
struct RenderedChapter {
    explicit RenderedChapter(const std::vector<DocumentNode> &blocks, NovelBlockRenderer::Settings settings = {}) {
        DocumentNode root(QStringLiteral("page"));
        root.children = blocks;
        shown = std::make_unique<ShownEditorView>(EditorDocument(root), QSize(520, 400));
        // The settings go in before the renderer is attached, so the first formats already use
        // them.
        renderer.setSettings(std::move(settings));
        // Justified is the base alignment for every kind, which lets a test tell a decorated
        // paragraph from a raw one, shown left-aligned.
        const auto justified = [](const DocumentNode &, const NodePath &, QTextBlockFormat &format) {
            format.setAlignment(Qt::AlignJustify);
        };
        // The formatters below index this list with int(kind), so the order of appending has to
        // match the numeric values of the kinds.
        for (const auto kind : {NovelBlockKind::paragraph, NovelBlockKind::scene, NovelBlockKind::dialogue}) {
            builders.append(renderer.builderFor(kind, justified));
        }
        BlockEditorView &view = *shown->view;
        view.setBlockFormatter([this](const DocumentNode &node, const NodePath &path, QTextBlockFormat &format) {
            // A block whose type is not a novel kind keeps the format it came with.
            if (const auto kind = novelBlockKindOf(node.type)) builders[int(*kind)].blockFormat(node, path, format);
        });
        view.setLayoutFormatter([this](const DocumentNode &node, const NodePath &path) {
            // Recorded before the kind is looked up, so blocks without a builder are counted as
            // well.
            formatted << path;
            const auto kind = novelBlockKindOf(node.type);
            return kind ? builders[int(*kind)].layoutFormats(node, path) : QList<QTextLayout::FormatRange>();
        });
        renderer.attach(&view, shown->state.get());
        // Drops what was recorded while attaching, so a test sees only the redraws it causes
        // itself.
        formatted.clear();
    }

    // Goes from the block's path to its projector entry, then to the start of that entry and the
    // view block there. A text with line breaks fills several view blocks, and this returns the
    // first of them. The block must exist in the document.
    QTextBlock viewBlock(int block) const {
        const auto index = shown->view->projector().entryIndex({block});
        return shown->view->document()->findBlock(shown->view->projector().entryStart(*index));
    }
    QList<QTextLayout::FormatRange> formats(int block) const { return viewBlock(block).layout()->formats(); }
    // The drawn width of [from, to) of a block's first line.
    double width(int block, int from, int to) const {
        // Asking for the size makes Qt finish the layout, without which the line read next might
        // be missing or out of date. The size itself is not needed.
        shown->view->document()->documentLayout()->documentSize();
        const QTextLine line = viewBlock(block).layout()->lineAt(0);
        return line.cursorToX(to) - line.cursorToX(from);
    }
    QPoint pointOf(int block, int offset) const {
        QTextCursor cursor(shown->view->document());
        cursor.setPosition(viewBlock(block).position() + offset);
        // cursorRect gives viewport coordinates, the same ones that mouse events sent to the
        // viewport use.
        return shown->view->cursorRect(cursor).center();
    }

    std::unique_ptr<ShownEditorView> shown;
    NovelBlockRenderer renderer;
    QList<EditorBlockComponentBuilder> builders;
    QList<NodePath> formatted;
};

// The paragraph is the block's index in the chapter, and start and end are offsets in its raw
// text, with end not included.
ReaderAnnotationSnapshot rendererAnnotation(const QString &id, qint64 paragraph, qint64 start, qint64 end,
                                            ReaderAnnotationType type) {
    ReaderAnnotationSnapshot annotation;
    annotation.id = id;
    annotation.chapterId = QStringLiteral("c1");
    annotation.anchor = {QStringLiteral("c1"), paragraph, start, end, 0, std::nullopt};
    annotation.type = type;
    return annotation;
}

} // namespace

TEST(NovelBlockRenderer, DecoratesOnlyBlocksTheSelectionDoesNotTouch) {
    RenderedChapter chapter({rendererBlock("paragraph", "# 第一章"),
                             rendererBlock("dialogue_paragraph", "@张三（低声）：“你来了。”"),
                             rendererBlock("scene_paragraph", "#客厅，#夜晚"), rendererBlock("paragraph", "正文")},
                            {.fontPixelSize = 16});
    chapter.shown->view->refreshDecorations();
    // The heading: prefix hidden, the rest bold at 1.5.
    const auto heading = chapter.formats(0);
    // One range hides the prefix "# " and the other covers the title from offset 2 on; its size is
    // 16 times 1.5, or 24.
    ASSERT_EQ(heading.size(), 2);
    EXPECT_EQ(heading[1].start, 2);
    EXPECT_EQ(heading[1].format.fontWeight(), 700);
    EXPECT_EQ(heading[1].format.intProperty(QTextFormat::FontPixelSize), 24);
    // Hidden markers take (almost) no room and keep every character.
    EXPECT_LT(chapter.width(1, 0, 1), 0.5);
    // Offset 3 is the opening bracket after "@张三". The name itself, offsets 1 to 3, keeps its
    // normal width.
    EXPECT_LT(chapter.width(1, 3, 4), 0.5);
    EXPECT_GT(chapter.width(1, 1, 3), 10);
    EXPECT_EQ(chapter.viewBlock(1).text(), QStringLiteral("@张三（低声）：“你来了。”"));

    // The caret's block shows its raw text, left-aligned unless it is a scene line.
    chapter.formatted.clear();
    chapter.shown->select(TextSelection::caret({1}, 2));
    EXPECT_TRUE(chapter.formats(1).isEmpty());
    EXPECT_FALSE(chapter.formats(0).isEmpty());
    EXPECT_EQ(chapter.viewBlock(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The exact list also rules out a second pass over the same block.
    EXPECT_EQ(chapter.formatted, (QList<NodePath>{{1}}));
    chapter.shown->select(TextSelection::caret({2}, 1));
    EXPECT_EQ(chapter.viewBlock(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_FALSE(chapter.formats(1).isEmpty());
    EXPECT_EQ(chapter.viewBlock(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // Only the blocks entering or leaving the selection were drawn again.
    QList<NodePath> drawn = chapter.formatted;
    // Neither the order nor the number of redraws matters here, so the paths are reduced to a
    // sorted set before the comparison.
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    EXPECT_EQ(drawn, (QList<NodePath>{{1}, {2}}));
}

TEST(NovelBlockRenderer, FirstLineIndentAsBlockIndent) {
    // The indent is the character count times the font size, so 2 at 18 px gives 36. A count of 12
    // gives 144, which is 8 times 18, so the count is capped at 8, and a negative count is treated
    // as zero.
    const struct {
        int chars;
        double expected;
    } cases[] = {{2, 36}, {12, 144}, {-1, 0}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chars);
        RenderedChapter chapter({rendererBlock("paragraph", "正文"), rendererBlock("paragraph", "# 标题"),
                                 rendererBlock("paragraph", "   "), rendererBlock("dialogue_paragraph", "@甲：“嗯”")},
                                {.firstLineIndentEnabled = true, .firstLineIndentChars = c.chars, .fontPixelSize = 18});
        chapter.shown->view->refreshDecorations();
        EXPECT_DOUBLE_EQ(chapter.viewBlock(0).blockFormat().textIndent(), c.expected);
        EXPECT_EQ(chapter.viewBlock(0).text(), QStringLiteral("正文"));
        // The heading, the blank paragraph and the dialogue line stay flush although the setting
        // is on; only ordinary text is indented.
        EXPECT_EQ(chapter.viewBlock(1).blockFormat().textIndent(), 0);
        EXPECT_EQ(chapter.viewBlock(2).blockFormat().textIndent(), 0);
        EXPECT_EQ(chapter.viewBlock(3).blockFormat().textIndent(), 0);
        // With the caret in it the block is shown raw, and the indent goes along with the other
        // decoration.
        chapter.shown->select(TextSelection::caret({0}, 1));
        EXPECT_EQ(chapter.viewBlock(0).blockFormat().textIndent(), 0);
    }
}

TEST(NovelBlockRenderer, AnnotationsDrawnAndTapped) {
    QStringList tapped;
    NovelBlockRenderer::Settings settings;
    settings.fontPixelSize = 18;
    settings.readerAnnotations = {rendererAnnotation("h", 1, 0, 2, ReaderAnnotationType::highlight),
                                  rendererAnnotation("n", 1, 4, 6, ReaderAnnotationType::note)};
    settings.onReaderAnnotationTap = [&tapped](const QString &id) { tapped << id; };
    RenderedChapter chapter({rendererBlock("paragraph", "开头"), rendererBlock("paragraph", "他说了 @张三 的话")},
                            settings);
    // The caret is kept in the first block, so the annotated second one is drawn decorated.
    chapter.shown->select(TextSelection::caret({0}, 1));
    chapter.shown->view->refreshDecorations();
    const auto formats = chapter.formats(1);
    // Finds the first format range that covers the offset and has a background, or gives an
    // invalid colour if there is none.
    const auto backgroundAt = [&](int offset) {
        for (const auto &range : formats) {
            if (range.start <= offset && offset < range.start + range.length && range.format.hasProperty(QTextFormat::BackgroundBrush)) {
                return range.format.background().color();
            }
        }
        return QColor();
    };
    // The rgb value leaves out the opacity, which is therefore checked on its own: 0.32 for the
    // highlight and 0.12 for the note.
    EXPECT_EQ(backgroundAt(0).rgb(), QColor(0xF0, 0xC9, 0x4A).rgb());
    EXPECT_NEAR(backgroundAt(0).alphaF(), 0.32, 0.01);
    EXPECT_NEAR(backgroundAt(5).alphaF(), 0.12, 0.01);
    // The name keeps its dotted underline under the note; the 2 px line is painted over it.
    bool dottedUnderNote = false;
    // Offset 5 is the first character of the name in "@张三", which starts at 4, and it lies in the
    // note's stretch from 4 to 6. If several ranges cover it, the last one decides.
    for (const auto &range : formats) {
        if (range.start <= 5 && 5 < range.start + range.length) {
            dottedUnderNote = range.format.underlineStyle() == QTextCharFormat::DotLine;
        }
    }
    EXPECT_TRUE(dottedUnderNote);
    EXPECT_EQ(chapter.renderer.drawnAnnotations({1}).size(), 2);

    // A plain click on an annotated stretch places the caret there, and typing goes there.
    QTest::mouseClick(chapter.shown->view->viewport(), Qt::LeftButton, {}, chapter.pointOf(1, 1));
    EXPECT_TRUE(tapped.isEmpty());
    ASSERT_TRUE(chapter.shown->state->selection());
    EXPECT_EQ(chapter.shown->state->selection()->start.path, NodePath({1}));
    // A click at a caret's centre may settle on a neighbouring offset, so the real offset is read
    // back and used for the expected text. It must not pass 2, the end of the highlight.
    const int at = chapter.shown->state->selection()->start.offset;
    EXPECT_LE(at, 2);
    QTest::keyClicks(chapter.shown->view.get(), QStringLiteral("X"));
    EXPECT_EQ(chapter.shown->state->document().nodeAt({1})->plainText(),
              QStringLiteral("他说了 @张三 的话").insert(at, QLatin1Char('X')));
    // Ctrl+click opens the annotation and leaves the caret alone, also in the block being edited.
    const std::optional<TextSelection> before = chapter.shown->state->selection();
    QTest::mouseClick(chapter.shown->view->viewport(), Qt::LeftButton, Qt::ControlModifier, chapter.pointOf(1, 1));
    EXPECT_EQ(tapped, QStringList{QStringLiteral("h")});
    EXPECT_EQ(chapter.shown->state->selection(), before);
    // A plain click elsewhere in the chapter still edits.
    chapter.shown->select(TextSelection::caret({0}, 1));
    QTest::mouseClick(chapter.shown->view->viewport(), Qt::LeftButton, {}, chapter.pointOf(1, 6));
    // The one tap is still that of the Ctrl+click, so the plain click added none.
    EXPECT_EQ(tapped.size(), 1);
    EXPECT_EQ(chapter.shown->state->selection()->start.path, NodePath({1}));
}

TEST(NovelBlockRenderer, FocusModeDimsOtherBlocks) {
    RenderedChapter chapter({rendererBlock("paragraph", "甲"), rendererBlock("paragraph", "乙"),
                             rendererBlock("paragraph", "丙")});
    chapter.renderer.setFocusDimming(true, Qt::white);
    // Before any caret every block is bright.
    EXPECT_EQ(chapter.renderer.blockOpacity({0}), 1.0);
    chapter.shown->select(TextSelection::caret({1}, 0));
    // The new opacity need not be in place as soon as the selection changes, so this check polls
    // while events are processed.
    QTRY_COMPARE(chapter.renderer.blockOpacity({0}), NovelBlockRenderer::dimmedOpacity);
    EXPECT_EQ(chapter.renderer.blockOpacity({1}), 1.0);
    // This selection reaches from block 0 into block 1, so both count as in focus and only block 2
    // stays dimmed.
    chapter.shown->select(TextSelection{{{0}, 0}, {{1}, 1}});
    QTRY_COMPARE(chapter.renderer.blockOpacity({0}), 1.0);
    EXPECT_EQ(chapter.renderer.blockOpacity({2}), NovelBlockRenderer::dimmedOpacity);
    chapter.renderer.setFocusDimming(false, Qt::white);
    // Switching the mode off restores full opacity at once, so no polling is needed.
    EXPECT_EQ(chapter.renderer.blockOpacity({2}), 1.0);
}

TEST(NovelBlockRenderer, SelectAllAndDeselectRedrawEveryBlockItTouches) {
    // More blocks than a selection change redraws at once; some drawn differently from their
    // raw text, one of several lines.
    const QString plain = QStringLiteral("她推开窗，看见远处的灯火。");
    std::vector<DocumentNode> blocks;
    // Blocks 3, 13, 23 and so on are dialogue lines, and 7, 17, 27 and so on are headings. Block
    // 80 contains a line break and so takes up two view blocks.
    for (int k = 0; k < 160; ++k) {
        blocks.push_back(k % 10 == 3   ? rendererBlock("dialogue_paragraph", "@张三：“你来了。”")
                         : k % 10 == 7 ? rendererBlock("paragraph", "# 第二章")
                         : k == 80     ? rendererBlock("paragraph", "第一行\n@李四 第二行")
                                       : rendererBlock("paragraph", plain));
    }
    RenderedChapter chapter(blocks, {.firstLineIndentEnabled = true, .fontPixelSize = 16});
    BlockEditorView &view = *chapter.shown->view;
    chapter.shown->select(TextSelection::caret({0}, 0));
    view.refreshDecorations();
    // Any one sign is enough, because the kinds differ: a plain paragraph shows only alignment and
    // indent, while a heading has formats but no indent. Justified text is a reliable sign only
    // because this chapter has no scene lines, which stay justified when raw.
    const auto decorated = [&](int block) {
        const QTextBlock shown = chapter.viewBlock(block);
        const bool hasFormats = !shown.layout()->formats().isEmpty();
        const bool justified = (shown.blockFormat().alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignJustify;
        const bool indented = shown.blockFormat().textIndent() > 0;
        return hasFormats || justified || indented;
    };
    // The hidden "@" is laid out as drawn: the layout followed the new formats.
    const auto markerHidden = [&](int block) { return chapter.width(block, 0, 1) < 0.5; };
    // This walks document blocks and sees only the first view block of each, so the second line of
    // block 80 is checked separately.
    const auto expectEveryBlock = [&](const std::function<bool(int)> &shouldDecorate) {
        for (int k = 0; k < 160; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(decorated(k), shouldDecorate(k));
        }
    };
    // What the view shows is drawn for the new selection before the next paint.
    const auto expectOnScreen = [&](const std::function<bool(int)> &shouldDecorate) {
        const EditorView::VisibleRange visible = view.visibleRange();
        // A negative index would mean that nothing is visible, and the loop would then prove
        // nothing.
        ASSERT_GE(visible.first, 0);
        for (int k = visible.first; k <= visible.last; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(decorated(k), shouldDecorate(k));
        }
    };
    // Block 13 is a dialogue line. It has to start out decorated with its marker hidden, or the
    // later checks for raw text would show no change.
    ASSERT_TRUE(decorated(13));
    ASSERT_TRUE(markerHidden(13));

    chapter.shown->key(Qt::Key_A, Qt::ControlModifier);
    // Block 159 is the last one and a plain paragraph, so the full selection ends at the length of
    // that text.
    ASSERT_EQ(chapter.shown->state->selection()->normalized(),
              (TextSelection{{{0}, 0}, {{159}, int(plain.size())}}));
    // Checked without waiting, since visible blocks have to be right at once. Blocks further away
    // may still be queued, and the next line waits for that queue to empty.
    expectOnScreen([](int) { return false; });
    QTRY_VERIFY(!chapter.renderer.hasPendingRedraw());
    expectEveryBlock([](int) { return false; });
    EXPECT_FALSE(markerHidden(13));
    EXPECT_EQ(chapter.viewBlock(80).next().text(), QStringLiteral("@李四 第二行"));
    EXPECT_TRUE(chapter.viewBlock(80).next().layout()->formats().isEmpty());

    // Selecting all leaves the view where it was. Scrolled to the end, a click leaves a caret
    // in block 156: every other block is drawn again, that one stays raw.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    ASSERT_GE(view.visibleRange().last, 156);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, chapter.pointOf(156, 2));
    ASSERT_EQ(chapter.shown->state->selection(), TextSelection::caret({156}, 2));
    expectOnScreen([](int k) { return k != 156; });
    // A block put in at the top while far blocks wait: they are redrawn where they moved to.
    ASSERT_TRUE(chapter.renderer.hasPendingRedraw());
    EditorTransaction insert;
    insert.insertNode({0}, rendererBlock("paragraph", plain)).setHistory(EditorTransaction::History::newStep);
    ASSERT_TRUE(chapter.shown->state->apply(std::move(insert)));
    QTRY_VERIFY(!chapter.renderer.hasPendingRedraw());
    ASSERT_EQ(chapter.shown->state->selection(), TextSelection::caret({157}, 2));
    // The insert moved every block down by one: the caret's block from 156 to 157, the dialogue
    // line from 13 to 14 and the two-line block from 80 to 81. There are now 161 blocks, so the
    // loop includes 160.
    for (int k = 0; k <= 160; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(decorated(k), k != 157);
    }
    EXPECT_TRUE(markerHidden(14));
    EXPECT_FALSE(chapter.viewBlock(81).next().layout()->formats().isEmpty());
    // After the queued redraws and the insert, the view still has to agree with the document in
    // the state.
    EXPECT_TRUE(view.checkDrift());
}
