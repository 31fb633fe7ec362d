/*
 * Checks how an editor selection becomes an annotation anchor: block path and offsets go in, and
 * trimmed text, block offsets and a locator into the reader text come out. The reader text joins
 * the trimmed, non-blank paragraphs with an empty line, so its offsets differ from those of the
 * blocks. A table of cases runs against one shared document. A second test covers the ends of the
 * context around the quote.
 */
#include "features/library/domain/chapter_annotation_selection.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Puts each string into its own block, unchanged, so path {n} is the nth string even when that
// string is blank or has leading spaces.
EditorDocument annotationSelectionDocument(const QStringList &paragraphs) {
    DocumentNode root(QStringLiteral("page"));
    for (const QString &text : paragraphs) root.children.push_back(DocumentNode::paragraph(text));
    return EditorDocument(root);
}

} // namespace

TEST(ChapterAnnotationSelectionTest, ResolvesSelectionsInTheReaderText) {
    // Reader text: "Dawn came." + "\n\n" + "The bell rang twice over the quiet harbour town." + "\n\n" + "End."
    const EditorDocument document = annotationSelectionDocument(
        {QStringLiteral("Dawn came."), QStringLiteral("   "), QStringLiteral("  The bell rang twice over the quiet harbour town."),
         QStringLiteral("End.")});
    const struct {
        const char *name;
        NodePath startPath;
        int start;
        NodePath endPath;
        int end;
        // Empty: nothing resolves.
        QString selected;
        // Counts only paragraphs that reach the reader text. Block {1} is blank and drops out, so
        // block {2} has index 1 and block {3} has index 2.
        qint64 paragraphIndex;
        // Offsets into the whole reader text. For "bell" the paragraph starts at 12 (10 letters
        // and two line breaks), and block offset 6 loses two leading blanks: 12 + 4 = 16. The end
        // is 12 + 9 = 21.
        qint64 readerStart;
        qint64 readerEnd;
        // The quote is the exact range, so it keeps the trailing space that the selected text
        // drops: "bell " against "bell".
        QString quote;
        // At most 24 units of context on either side, cut short by the chapter's ends and running
        // across paragraph breaks.
        QString prefix;
        QString suffix;
        // The block offsets of the anchor when they are not the two offsets above.
        int anchorStart = -1;
        int anchorEnd = -1;
    } cases[] = {
        // Leading blanks of the block are not in the reader text: offsets move back by two.
        {"leading blanks", {2}, 6, {2}, 11, QStringLiteral("bell"), 1, 16, 21, QStringLiteral("bell "),
         QStringLiteral("Dawn came.\n\nThe "), QStringLiteral("rang twice over the quie")},
        {"backwards", {2}, 11, {2}, 6, QStringLiteral("bell"), 1, 16, 21, QStringLiteral("bell "),
         QStringLiteral("Dawn came.\n\nThe "), QStringLiteral("rang twice over the quie")},
        {"chapter start", {0}, 0, {0}, 4, QStringLiteral("Dawn"), 0, 0, 4, QStringLiteral("Dawn"), QString(),
         QStringLiteral(" came.\n\nThe bell rang tw")},
        {"chapter end", {3}, 0, {3}, 4, QStringLiteral("End."), 2, 62, 66, QStringLiteral("End."),
         QStringLiteral("he quiet harbour town.\n\n"), QString()},
        {"two paragraphs", {0}, 2, {2}, 5, QString(), 0, 0, 0, {}, {}, {}},
        // A triple click selects up to the start of the next block: the whole paragraph.
        {"whole paragraph", {2}, 0, {3}, 0, QStringLiteral("The bell rang twice over the quiet harbour town."), 1, 12,
         60, QStringLiteral("The bell rang twice over the quiet harbour town."), QStringLiteral("Dawn came.\n\n"),
         QStringLiteral("\n\nEnd."), 0, 50},
        {"whole paragraph backwards", {3}, 0, {2}, 6, QStringLiteral("bell rang twice over the quiet harbour town."), 1,
         16, 60, QStringLiteral("bell rang twice over the quiet harbour town."), QStringLiteral("Dawn came.\n\nThe "),
         QStringLiteral("\n\nEnd."), 6, 50},
        {"past the next block's start", {2}, 0, {3}, 1, QString(), 0, 0, 0, {}, {}, {}},
        {"to the start of a later block", {0}, 0, {2}, 0, QString(), 0, 0, 0, {}, {}, {}},
        {"blank", {2}, 0, {2}, 2, QString(), 0, 0, 0, {}, {}, {}},
        {"blank block", {1}, 0, {1}, 3, QString(), 0, 0, 0, {}, {}, {}},
        {"collapsed", {0}, 2, {0}, 2, QString(), 0, 0, 0, {}, {}, {}},
        {"past the text", {0}, 2, {0}, 40, QString(), 0, 0, 0, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TextSelection selection{{c.startPath, c.start}, {c.endPath, c.end}};
        const auto resolved = ChapterAnnotationSelection::resolve(document, selection, QStringLiteral("c1"));
        if (c.selected.isEmpty()) {
            EXPECT_FALSE(resolved);
            continue;
        }
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->selectedText, c.selected);
        EXPECT_EQ(resolved->anchor.chapterId, QStringLiteral("c1"));
        EXPECT_EQ(resolved->anchor.paragraphIndex, c.paragraphIndex);
        // The anchor holds ordered offsets whichever way the user dragged: 11 to 6 is expected as
        // 6 to 11. Where the selection ends in another block, its two offsets cannot be compared,
        // so the case gives the block range itself, such as 0 to 50.
        const int low = c.anchorEnd >= 0 ? c.anchorStart : std::min(c.start, c.end);
        const int high = c.anchorEnd >= 0 ? c.anchorEnd : std::max(c.start, c.end);
        EXPECT_EQ(resolved->anchor.selectionStart, low);
        EXPECT_EQ(resolved->anchor.selectionEnd, high);
        EXPECT_EQ(resolved->anchor.textOffset, low);
        ASSERT_TRUE(resolved->anchor.locator);
        const ReaderTextLocator &locator = *resolved->anchor.locator;
        EXPECT_EQ(locator.startOffset, c.readerStart);
        EXPECT_EQ(locator.endOffset, c.readerEnd);
        EXPECT_EQ(locator.quote, c.quote);
        EXPECT_EQ(locator.prefix, c.prefix);
        EXPECT_EQ(locator.suffix, c.suffix);
        EXPECT_EQ(locator.contentHash, QString());
        EXPECT_EQ(locator.version, 1);
    }
    // An editor without a selection resolves to nothing, like a collapsed one.
    EXPECT_FALSE(ChapterAnnotationSelection::resolve(document, std::nullopt, QStringLiteral("c1")));
}

TEST(ChapterAnnotationSelectionTest, ContextNeverSplitsASurrogatePair) {
    // 23 letters and an emoji before the selection: the 24-unit window would start inside it.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\x8A");
    const QString before = emoji + QString(23, QLatin1Char('a'));
    // The emoji takes two units, so "wave" lies at 25 to 29. The suffix window of 24 would end at
    // 53, between the halves of the closing emoji at 52, so only the 23 letters are expected.
    const QString text = before + QStringLiteral("wave") + QString(23, QLatin1Char('b')) + emoji;
    const EditorDocument document = annotationSelectionDocument({text});
    const qsizetype start = before.size();
    const auto resolved = ChapterAnnotationSelection::resolve(
        document, TextSelection::inBlock({0}, int(start), int(start + 4)), QStringLiteral("c"));
    ASSERT_TRUE(resolved);
    const ReaderTextLocator &locator = *resolved->anchor.locator;
    EXPECT_EQ(locator.quote, QStringLiteral("wave"));
    EXPECT_EQ(locator.prefix, QString(23, QLatin1Char('a')));
    EXPECT_EQ(locator.suffix, QString(23, QLatin1Char('b')));
    EXPECT_FALSE(locator.prefix.front().isLowSurrogate());
    EXPECT_FALSE(locator.suffix.back().isHighSurrogate());
}
