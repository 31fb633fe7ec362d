/*
 * Checks how a chapter's raw text becomes document blocks, paragraphs, one source text and the
 * offset of each paragraph in it. The tests follow that path: block parsing, resolving by profile,
 * source offsets, and the visible text of single blocks. The stages have to agree, since an offset
 * is only of use if it points at the same paragraph in the joined source text. Blocks are compared
 * as short text lines so that a mismatch can be read directly.
 */
#include "features/reader/domain/reader_chapter_content.h"

#include <gtest/gtest.h>

namespace inkvale {
namespace {

using Type = ReaderDocumentBlockType;

// A block list as one readable line per block.
QStringList shown(const QList<ReaderDocumentBlock> &blocks) {
    // Indexed by the numeric value of the block type, so the names must stay in the enum's order.
    static const QStringList names = {QStringLiteral("paragraph"), QStringLiteral("heading"),
                                      QStringLiteral("blockquote"), QStringLiteral("ordered"),
                                      QStringLiteral("unordered"), QStringLiteral("image"), QStringLiteral("divider")};
    QStringList out;
    for (const ReaderDocumentBlock &block : blocks) {
        QString line = names.at(int(block.type)) + QLatin1Char(':') + block.text;
        // These test whether the optional is set, not its value, so a level or ordinal of 0 would
        // still be printed and an unexpected field makes the comparison fail.
        if (block.level) line += QStringLiteral(" level=%1").arg(*block.level);
        if (block.ordinal) line += QStringLiteral(" ordinal=%1").arg(*block.ordinal);
        if (block.imagePath) line += QStringLiteral(" path=") + *block.imagePath;
        out << line;
    }
    return out;
}

TEST(ReaderChapterContentTest, ParsesTheDocumentSubsetLineByLine) {
    // Neighbouring plain lines join with a space, and a blank line or a block of another kind ends
    // the paragraph. "* * *" also looks like a list item, which is why the divider test has to
    // come first. Fences are not code blocks here: the three lines join to "``` code ```", and
    // inline stripping takes one backtick off each end. Image alt text keeps its markers, as
    // "**bold**" shows, while headings, quotes and list items lose theirs.
    const struct {
        QString markdown;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("abc\ndef"), {QStringLiteral("paragraph:abc def")}},
        {QStringLiteral("abc\r\n\r\ndef"), {QStringLiteral("paragraph:abc"), QStringLiteral("paragraph:def")}},
        // The tests run in order: image, divider, heading, quote, ordered, unordered.
        {QStringLiteral("![ A cat ]( cat.png )"), {QStringLiteral("image:A cat path=cat.png")}},
        {QStringLiteral("![**bold**](b.png)"), {QStringLiteral("image:**bold** path=b.png")}},
        {QStringLiteral("* * *\n---\n___"),
         {QStringLiteral("divider:"), QStringLiteral("divider:"), QStringLiteral("divider:")}},
        {QStringLiteral("## A **bold** title"), {QStringLiteral("heading:A bold title level=2")}},
        {QStringLiteral("####### seven"), {QStringLiteral("paragraph:####### seven")}},
        {QStringLiteral(">quoted [link](u)"), {QStringLiteral("blockquote:quoted link")}},
        {QStringLiteral("1. **Step** one"), {QStringLiteral("ordered:Step one ordinal=1")}},
        {QStringLiteral("- item\n+ other\n* third"),
         {QStringLiteral("unordered:item"), QStringLiteral("unordered:other"), QStringLiteral("unordered:third")}},
        {QStringLiteral("para\n# Head\nmore"),
         {QStringLiteral("paragraph:para"), QStringLiteral("heading:Head level=1"), QStringLiteral("paragraph:more")}},
        // Inline stripping: images, links, bold, italic, code.
        {QStringLiteral("![x](i.png) text [y](u) ***b*** `c`"), {QStringLiteral("paragraph:x text y b c")}},
        {QStringLiteral("```\ncode\n```"), {QStringLiteral("paragraph:`` code ``")}},
        {QStringLiteral("\n \n\u3000\n"), {}},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(shown(parseReaderDocumentBlocks(row.markdown)), row.expected) << row.markdown.toStdString();
    }
}

// Marks the content as loaded, so empty text means an empty chapter and not one still to be
// fetched. The default title is what the fallback rows below expect to see.
ReaderChapterSnapshot chapterWith(const QString &content, const QString &title = QStringLiteral("Title")) {
    ReaderChapterSnapshot chapter;
    chapter.id = QStringLiteral("c1");
    chapter.title = title;
    chapter.content = content;
    chapter.isContentLoaded = true;
    return chapter;
}

TEST(ReaderChapterContentTest, ResolvesParagraphsAndSourceTextByProfile) {
    const struct {
        QString content;
        ReaderProfile profile;
        QStringList paragraphs;
        QString sourceText;
        // Number of document blocks, or -1 where the profile yields no block list at all, as novel
        // does.
        int blocks;
    } cases[] = {
        {QStringLiteral("A\nB\n\n\nC"), ReaderProfile::novel, {QStringLiteral("A B"), QStringLiteral("C")},
         QStringLiteral("A B\n\nC"), -1},
        {QStringLiteral("A\n\u3000\u3000\nB"), ReaderProfile::novel, {QStringLiteral("A"), QStringLiteral("B")},
         QStringLiteral("A\n\nB"), -1},
        {QStringLiteral(" \n\n "), ReaderProfile::novel, {QStringLiteral("Title")}, QStringLiteral("Title"), -1},
        {QString(), ReaderProfile::novel, {QStringLiteral("Title")}, QStringLiteral("Title"), -1},
        {QStringLiteral("A\r\nB\rC"), ReaderProfile::novel, {QStringLiteral("A B C")}, QStringLiteral("A B C"), -1},
        {QString(), ReaderProfile::document, {QStringLiteral("Title")}, QStringLiteral("Title"), 1},
        // Images and dividers add no paragraph, so alt text never shifts positions.
        {QStringLiteral("---\n![](a.png)"), ReaderProfile::document, {QString()}, QString(), 2},
        {QStringLiteral("Intro\n\n![Alt](a.png)\n\n0. x\n3. Buy milk"), ReaderProfile::document,
         {QStringLiteral("Intro"), QStringLiteral("x"), QStringLiteral("3. Buy milk")},
         QStringLiteral("Intro\n\nx\n\n3. Buy milk"), 4},
    };
    // In the novel profile a single line break becomes a space and any run of blank lines, even
    // ones holding only ideographic spaces, is one separator: "A\nB\n\n\nC" gives "A B" and "C".
    // The title stands in only when the text yields nothing. The last row has four blocks but
    // three paragraphs, because the image adds none, and its "0." item loses the number while "3."
    // keeps it.
    for (const auto &row : cases) {
        const ReaderResolvedChapterContent content = resolveReaderChapterContent(chapterWith(row.content), row.profile);
        EXPECT_EQ(content.paragraphs, row.paragraphs) << row.content.toStdString();
        EXPECT_EQ(content.sourceText, row.sourceText) << row.content.toStdString();
        EXPECT_EQ(content.documentBlocks ? int(content.documentBlocks->size()) : -1, row.blocks)
            << row.content.toStdString();
    }
    // An empty document still gets a block, a paragraph made from the title, so the block list and
    // the paragraphs agree.
    const ReaderResolvedChapterContent empty = resolveReaderChapterContent(chapterWith(QString()), ReaderProfile::document);
    EXPECT_EQ(empty.documentBlocks->first().type, Type::paragraph);
    EXPECT_EQ(empty.documentBlocks->first().text, QStringLiteral("Title"));
}

TEST(ReaderChapterContentTest, SourceStartsCountTrimmedParagraphsAndTheirSeparators) {
    // "A B" is three units long and the separator two, so "C" starts at 5.
    EXPECT_EQ(_resolveReaderParagraphSourceStarts({QStringLiteral("A B"), QStringLiteral("C")}), (QList<qint64>{0, 5}));
    // Lengths are taken after trimming: " ab " counts 2, giving 2 + 2 = 4, and the next paragraph
    // of 3 gives 4 + 3 + 2 = 9.
    EXPECT_EQ(_resolveReaderParagraphSourceStarts({QStringLiteral(" ab "), QStringLiteral("第二段"), QStringLiteral("x")}),
              (QList<qint64>{0, 4, 9}));
    EXPECT_TRUE(_resolveReaderParagraphSourceStarts({}).isEmpty());
    // A surrogate pair counts two units.
    EXPECT_EQ(_resolveReaderParagraphSourceStarts({QStringLiteral("\U0001F600"), QStringLiteral("b")}),
              (QList<qint64>{0, 4}));

    // Ties the offsets to the real joined text. The starts are 0, 4 and 7, and cutting each
    // paragraph's length from there must give the paragraph back; a change to the separator in
    // only one of the two functions fails here.
    const QStringList paragraphs = {QStringLiteral("一二"), QStringLiteral("三"), QStringLiteral("四五六")};
    const QString source = buildReaderChapterSourceText(paragraphs);
    const QList<qint64> starts = _resolveReaderParagraphSourceStarts(paragraphs);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        EXPECT_EQ(source.mid(starts.at(i), paragraphs.at(i).size()), paragraphs.at(i));
    }
}

TEST(ReaderChapterContentTest, VisibleTextOfBlocks) {
    ReaderDocumentBlock ordered;
    ordered.type = Type::orderedListItem;
    ordered.text = QStringLiteral(" Step one ");
    ordered.ordinal = 1;
    // The text is trimmed before the number goes in front, otherwise two spaces would follow the
    // dot.
    EXPECT_EQ(_buildDocumentVisibleText(ordered), QStringLiteral("1. Step one"));
    // An ordinal of 0 counts as no number.
    ordered.ordinal = 0;
    EXPECT_EQ(_buildDocumentVisibleText(ordered), QStringLiteral("Step one"));
    ordered.ordinal.reset();
    ordered.text.clear();
    EXPECT_EQ(_buildDocumentVisibleText(ordered), QString());
    ReaderDocumentBlock image;
    image.type = Type::image;
    image.text = QStringLiteral("Alt text");
    EXPECT_EQ(_buildDocumentVisibleText(image), QString());
}

} // namespace
} // namespace inkvale
