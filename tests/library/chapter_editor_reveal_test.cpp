/*
 * Checks how positions in a chapter's reader text turn into editor blocks and selections, and how
 * a caret turns into a bookmark locator. The first two tests build small page documents in memory
 * and call the mapping functions directly. The last one goes through a fixture: it adds a chapter,
 * opens the editor content on it, runs reveals and reads the outcome from the editor state. Its
 * steps share one content object, so a successful reveal replaces the selection left by the step
 * before.
 */
#include "app/platform/app_tasks.h"
#include "chapter_content_fixture.h"
#include "features/reader/domain/chapter_reader_text_map.h"
#include "features/story/domain/chapter_text_views.h"
#include "shared/domain/text_rules.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The position of a string in the list is its block's path, so the third text sits at {2}, and
// blank strings still take up a path.
EditorDocument revealDocument(const QStringList &texts) {
    DocumentNode root(QStringLiteral("page"));
    for (const QString &text : texts) root.children.push_back(DocumentNode::paragraph(text));
    return EditorDocument(root);
}

using Range = ChapterReaderTextMap::BlockRange;

} // namespace

TEST(ChapterReaderTextMap, ReaderOffsetsMapToBlocks) {
    const EditorDocument three = revealDocument({"ab", "   ", "  cd"});
    // The blank paragraph vanishes and the lead of "  cd" is trimmed, so reader offsets differ
    // from block offsets: the separator takes 2 and 3, and "c" is at reader offset 4 but at offset
    // 2 in block {2}. The cases below rest on this layout.
    ASSERT_EQ(ChapterTextViews::_collectPlainText(three), QStringLiteral("ab\n\ncd"));
    const struct {
        const char *name;
        qint64 start;
        qint64 end;
        std::optional<Range> expected;
    } cases[] = {
        {"the third block, after its lead", 4, 6, Range{{2}, 2, 4}},
        {"a start on the separator", 2, 4, std::nullopt},
        {"an end in a later paragraph is cut", 0, 6, Range{{0}, 0, 2}},
        {"a start past the text", 6, 7, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChapterReaderTextMap::_findNodeRangeByReaderSourceRange(three, c.start, c.end), c.expected);
    }
    const EditorDocument emptyFirst = revealDocument({"", "甲", "乙"});
    // Paragraph indexes count blocks that have text. The empty block {0} is skipped, so index 0 is
    // {1}, index 1 would be {2}, and index 2 is already out of range.
    EXPECT_EQ(ChapterReaderTextMap::_findNodeByReaderParagraphIndex(emptyFirst, 0), (NodePath{1}));
    EXPECT_FALSE(ChapterReaderTextMap::_findNodeByReaderParagraphIndex(emptyFirst, 2));
    EXPECT_FALSE(ChapterReaderTextMap::_findNodeByReaderParagraphIndex(emptyFirst, -1));
    EXPECT_EQ(ChapterReaderTextMap::_findNodeTextMatch(revealDocument({"Rain", "old BRIDGE"}), QStringLiteral("bridge")),
              (Range{{1}, 4, 10}));
    // Here the number is a block index, so 2 gives {2} although no paragraph has index 2. An index
    // past the last block falls back to {1}, the first block with text.
    EXPECT_EQ(ChapterReaderTextMap::_findBookmarkCandidateNode(emptyFirst, 2), (NodePath{2}));
    EXPECT_EQ(ChapterReaderTextMap::_findBookmarkCandidateNode(emptyFirst, 7), (NodePath{1}));
}

TEST(ChapterReaderTextMap, BookmarkWindows) {
    // 68 x's followed by 32 y's, so the last 32 characters can be told from the rest.
    const QString hundred = QString(100, QLatin1Char('x')).replace(68, 32, QString(32, QLatin1Char('y')));
    const QString emoji = QString(31, QLatin1Char('a')) + QStringLiteral("😀") + QString(40, QLatin1Char('b'));
    const QString afterEmoji = QStringLiteral("😀") + QString(23, QLatin1Char('c')) + QString(40, QLatin1Char('d'));
    const EditorDocument document = revealDocument({"  " + hundred, "ten chars!", emoji, afterEmoji});
    // A missing locator becomes an empty string, so the comparison fails instead of reading an
    // empty optional.
    const auto quote = [&](int block, int caret) {
        const auto locator = ChapterReaderTextMap::_buildBookmarkLocatorForNode(document, {block}, caret, "c1");
        return locator ? locator->quote : QString();
    };
    // Starting at the caret would leave just three characters, so the window slides back until its
    // 32 characters end with the paragraph.
    EXPECT_EQ(quote(0, 99), QString(32, QLatin1Char('y')));
    EXPECT_EQ(quote(1, 3), QStringLiteral("ten chars!"));
    // A cut inside an emoji moves off it: nothing stored holds half of one.
    EXPECT_EQ(quote(2, 0), QString(31, QLatin1Char('a')));
    // The emoji fills units 0 and 1. A 24-unit prefix ending at 25 would start at 1, inside the
    // pair, so it starts at 2 and holds 23 letters.
    const auto locator = ChapterReaderTextMap::_buildBookmarkLocatorForNode(document, {3}, 25, "c1");
    ASSERT_TRUE(locator);
    EXPECT_EQ(locator->prefix, QString(23, QLatin1Char('c')));
    EXPECT_FALSE(TextRules::hasLoneSurrogate(locator->quote));
    EXPECT_FALSE(TextRules::hasLoneSurrogate(locator->prefix));
    EXPECT_FALSE(TextRules::hasLoneSurrogate(locator->suffix));
    EXPECT_EQ(locator->version, 1);
    EXPECT_EQ(locator->chapterId, QStringLiteral("c1"));
    const QString reader = ChapterTextViews::_collectPlainText(document);
    EXPECT_EQ(locator->contentHash, readerTextContentHash(reader));
    // The offsets count in the reader text of the whole document, not in the block, so cutting
    // that text with them must give back the quote.
    EXPECT_EQ(reader.mid(locator->startOffset, locator->endOffset - locator->startOffset), locator->quote);
    EXPECT_LE(locator->prefix.size(), 24);
    EXPECT_LE(locator->suffix.size(), 24);

    // The emoji takes units 79 and 80. The anchor stops before it and returns the 79 letters
    // rather than half a pair.
    const DocumentNode anchored = DocumentNode::paragraph(QString(79, QLatin1Char('a')) + QStringLiteral("😀"));
    EXPECT_EQ(ChapterTextViews::anchorOf(&anchored), QString(79, QLatin1Char('a')));
}

namespace {

ChapterEditorContentOptions revealOptions() {
    ChapterEditorContentOptions options;
    options.restoreLastPosition = false;
    return options;
}

// The task is created by the caller, so it has already run up to its first wait when the clock
// moves. Advancing before blocking matters: a blocked test could no longer move the clock that the
// reveal is waiting for.
template <typename T> T revealAfterLayout(ChapterContentFixture &f, QCoro::Task<T> task) {
    f.clock->advance(ChapterEditorContent::revealLayoutDelayMs);
    return blockingWait(std::move(task));
}

} // namespace

TEST(ChapterEditorReveal, SearchBookmarkAndAnnotationReveals) {
    ChapterContentFixture f;
    const QString id = f.addChapter(QStringLiteral("T"), QStringLiteral("Rain fell.\n\nThe old bridge.\n\nFog."));
    // Content that has not finished loading has no source text, refuses the reveal and gives no
    // locator, even though the stored chapter contains the word.
    std::unique_ptr<ChapterEditorContent> loading = f.open(id, revealOptions());
    EXPECT_FALSE(loading->readerSearchSourceText());
    EXPECT_FALSE(revealAfterLayout(f, loading->revealSearchQuery(QStringLiteral("bridge"))));
    EXPECT_FALSE(loading->bookmarkLocator());
    loading.reset();

    auto content = f.openLoaded(id, revealOptions());
    EditorState *state = content->editorState();
    EXPECT_EQ(content->readerSearchSourceText(), QStringLiteral("Rain fell.\n\nThe old bridge.\n\nFog."));

    // A search hit is shown quietly: no toolbar, no text input.
    EXPECT_TRUE(revealAfterLayout(f, content->revealSearchQuery(QStringLiteral("  BRIDGE "))));
    // The query is trimmed and matched without regard to case; "bridge" covers 8 to 14 in "The old
    // bridge.".
    EXPECT_EQ(state->selection(), TextSelection::inBlock({1}, 8, 14));
    EXPECT_EQ(state->selectionReason(), SelectionUpdateReason::searchHighlight);
    EXPECT_EQ(state->selectionExtras(), SelectionExtras::quiet());

    const QString reader = *content->readerSearchSourceText();
    // Offsets 10 to 12 are the separator after "Rain fell.", which belongs to no block, so the
    // reveal falls back to searching for the query and finds "Fog" in {2}.
    ReaderTextLocator onSeparator = _buildReaderTextLocator(id, 10, 12, QStringLiteral("\n\n"), reader);
    EXPECT_TRUE(revealAfterLayout(f, content->revealSearchLocator(onSeparator, QStringLiteral("Fog"))));
    EXPECT_EQ(state->selection(), TextSelection::inBlock({2}, 0, 3));
    // A locator for another chapter is refused outright. The query fallback is not tried, though
    // "Rain" does occur in this chapter.
    ReaderTextLocator elsewhere = _buildReaderTextLocator(QStringLiteral("other"), 0, 4, QStringLiteral("Rain"), reader);
    EXPECT_FALSE(revealAfterLayout(f, content->revealSearchLocator(elsewhere, QStringLiteral("Rain"))));

    ReaderBookmarkSnapshot bookmark;
    bookmark.locator = _buildReaderTextLocator(id, 0, 4, QStringLiteral("Rain"), reader);
    revealAfterLayout(f, content->revealBookmark(bookmark));
    EXPECT_EQ(state->selection(), TextSelection::inBlock({0}, 0, 4));
    EXPECT_EQ(state->selectionReason(), SelectionUpdateReason::uiEvent);

    // No locator and an empty stored selection: a caret at its start.
    ReaderAnnotationSnapshot annotation;
    annotation.chapterId = id;
    annotation.anchor = {id, 1, 4, 4, 0, std::nullopt};
    revealAfterLayout(f, content->revealReaderAnnotation(annotation));
    EXPECT_EQ(state->selection(), TextSelection::caret({1}, 4));
    // An end past the paragraph is cut to its length, here from 99 to 15.
    annotation.anchor.selectionEnd = 99;
    revealAfterLayout(f, content->revealReaderAnnotation(annotation));
    EXPECT_EQ(state->selection(), TextSelection::inBlock({1}, 4, 15));

    // The bookmark locator quotes from the caret.
    state->updateSelection(TextSelection::caret({1}, 4));
    const auto locator = content->bookmarkLocator();
    ASSERT_TRUE(locator);
    // A paragraph shorter than the window is quoted whole.
    EXPECT_EQ(locator->quote, QStringLiteral("The old bridge."));
    // The quote starts at the paragraph, not at the caret: "Rain fell." and the separator make 12
    // characters, while the caret itself would be at 16.
    EXPECT_EQ(locator->startOffset, 12);
    EXPECT_EQ(locator->prefix, QStringLiteral("Rain fell.\n\n"));
    EXPECT_EQ(locator->suffix, QStringLiteral("\n\nFog."));
    EXPECT_EQ(content->bookmarkScrollOffset(), 0.0);
}
