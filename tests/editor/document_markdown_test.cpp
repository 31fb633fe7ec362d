/*
 * Checks the Markdown codec of the document profile in both directions. Fixed Markdown texts are
 * decoded and compared through a text dump of the tree, small trees are encoded and compared with
 * exact strings, and seeded random documents make the whole trip. That trip runs through
 * expectReadsBack, which encodes a document, decodes the result, compares it with the form
 * documentReadBack predicts and encodes it once more. Random documents come from one generator
 * object per seed, whose draws must stay in the same order for a seed to keep its meaning.
 */
#include "features/editor/codec/document_markdown_decoder.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/codec/novel_plain_text.h"
#include "features/editor/domain/editor_keys.h"

#include "editor_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace inkvale;

namespace {

// The dump has a line per node, indented two spaces a level, with the type, the attributes and
// then the text between bars. A line break inside the text shows as a backslash and an n, and
// marks show as {bold:...}, so a whole tree fits in one readable string.
QString decoded(const QString &markdown) {
    return test::describeDocument(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document));
}

} // namespace

// The first paragraph of a quote or list item is the block's own text and later content becomes
// its children: in the quote case "quoted" and "line" belong to the quote itself, while "more"
// after the empty line is a child paragraph. An image inside a paragraph splits it, so "text " and
// " after" end up as separate paragraphs around the image block.
TEST(DocumentMarkdownTest, DecodesTheStandardBlocks) {
    // Two trailing blanks, a trailing backslash and a bare line end decode to the same line break,
    // so "a", "b", "c" and "d" stay one paragraph of four lines. The entity for "&" and the
    // numeric ones are resolved, but &copy; and the span tag remain as typed. A lone <br> is an
    // empty paragraph, whereas empty input is a page with no children. Table cells are listed
    // column by column, which is why "c" comes before "b".
    const struct {
        QString markdown;
        QString document;
    } cases[] = {
        {QStringLiteral("# 标题\n\n正文 **粗体** 与 [链接](https://a.b)。\n"),
         QStringLiteral("page\n  heading level=1 |标题|\n  paragraph |正文 {bold:粗体} 与 {href:链接}。|")},
        {QStringLiteral("Setext\n======\n\n### H3 ###"),
         QStringLiteral("page\n  heading level=1 |Setext|\n  heading level=3 |H3|")},
        {QStringLiteral("- a\n- b\n  - c\n\n1. one\n2. two\n"),
         QStringLiteral("page\n  bulleted_list |a|\n  bulleted_list |b|\n    bulleted_list |c|\n"
                        "  numbered_list |one|\n  numbered_list |two|")},
        {QStringLiteral("- [ ] todo\n- [x] done\n"),
         QStringLiteral("page\n  todo_list checked=false |todo|\n  todo_list checked=true |done|")},
        {QStringLiteral("> quoted\n> line\n>\n> more\n"),
         QStringLiteral("page\n  quote |quoted\\nline|\n    paragraph |more|")},
        {QStringLiteral("text ![alt](img.png) after\n\n![](/abs/p.jpg)\n"),
         QStringLiteral("page\n  paragraph |text |\n  image alt=alt url=img.png\n  paragraph | after|\n  image url=/abs/p.jpg")},
        {QStringLiteral("```cpp\nint x;\n```\n\n---\n"),
         QStringLiteral("page\n  code language=cpp |int x;|\n  divider")},
        {QStringLiteral("a  \nb\\\nc\nd"), QStringLiteral("page\n  paragraph |a\\nb\\nc\\nd|")},
        {QStringLiteral("&amp; &#32;x&#x4E2D; &copy; <b>b</b><u>u</u><s>s</s><span>h</span>"),
         QStringLiteral("page\n  paragraph |&  x中 &copy; {bold:b}{underline:u}{strikethrough:s}<span>h</span>|")},
        {QStringLiteral("*i* ~~s~~ `c` $x^2$"),
         QStringLiteral("page\n  paragraph |{italic:i} {strikethrough:s} {code:c} {formula:x^2}|")},
        {QStringLiteral("<br>\n\ntext"), QStringLiteral("page\n  paragraph ||\n  paragraph |text|")},
        {QStringLiteral("| a | b |\n| --- | --- |\n| c | d |\n"),
         QStringLiteral("page\n  table colsLen=2 rowsLen=2\n"
                        "    table/cell colPosition=0 rowPosition=0\n      paragraph |a|\n"
                        "    table/cell colPosition=0 rowPosition=1\n      paragraph |c|\n"
                        "    table/cell colPosition=1 rowPosition=0\n      paragraph |b|\n"
                        "    table/cell colPosition=1 rowPosition=1\n      paragraph |d|")},
        {QString(), QStringLiteral("page")},
    };
    for (const auto &c : cases) EXPECT_EQ(decoded(c.markdown), c.document) << c.markdown.toStdString();
}

TEST(DocumentMarkdownTest, EscapesWhatWouldReadAsSyntax) {
    // Wraps the delta in a one-paragraph page, so the strings compared are the complete output,
    // including the final line end.
    const auto encode = [](const TextDelta &delta) {
        EditorDocument document;
        document.root().children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, delta));
        return encodeEditorDocumentToMarkdown(document, EditorProfile::document);
    };
    // A single line break is written bare because the decoder reads it as a break, but two in a
    // row would end the paragraph and so become <br><br>. One entity is enough for leading blanks:
    // the two before "indent" become &#32; and a plain blank. An empty paragraph needs <br>, since
    // nothing else would mark its place.
    const struct {
        TextDelta delta;
        QString markdown;
    } cases[] = {
        {TextDelta(QStringLiteral("# no heading")), QStringLiteral("\\# no heading\n")},
        {TextDelta(QStringLiteral("1. not a list")), QStringLiteral("1\\. not a list\n")},
        {TextDelta(QStringLiteral("a *b* [c]")), QStringLiteral("a \\*b\\* \\[c\\]\n")},
        {TextDelta(QStringLiteral("  indent")), QStringLiteral("&#32; indent\n")},
        {TextDelta(QStringLiteral("a\n\nb")), QStringLiteral("a<br><br>b\n")},
        {TextDelta(QStringLiteral("a\nb")), QStringLiteral("a\nb\n")},
        {TextDelta(), QStringLiteral("<br>\n")},
        {TextDelta(QStringLiteral("粗"), {{InlineAttributes::bold, true}}), QStringLiteral("**粗**\n")},
    };
    for (const auto &c : cases) EXPECT_EQ(encode(c.delta), c.markdown);
    // Emphasis next to punctuation inside a word cannot use delimiters: it falls back to tags.
    TextDelta quoted(QStringLiteral("他说"));
    // CommonMark opens emphasis before punctuation only when a blank, punctuation or the line
    // start comes first. Here the stars would stand between the letter 说 and the mark “, so they
    // would read back as literal stars.
    quoted.append(QStringLiteral("“好”"), {{InlineAttributes::bold, true}});
    quoted.append(QStringLiteral("吧"));
    EXPECT_EQ(encode(quoted), QStringLiteral("他说<b>“好”</b>吧\n"));
}

// Fenced and indented code stays a code block of plain text, written back as a fence that
// reads the same.
TEST(DocumentMarkdownTest, CodeStaysCode) {
    // A fence closes at a run of its own character at least as long as the opening one, so four
    // backticks can hold a line of three. A backtick in the language is allowed after tildes but
    // not after a backtick fence. Indented code loses four columns and keeps the rest, so the line
    // indented by six comes out with two blanks. A quote that starts with code has empty text of
    // its own and the code as a child.
    const struct {
        QString markdown;
        QString document;
    } cases[] = {
        {QStringLiteral("~~~\n# not heading\n- no\n~~~\n"), QStringLiteral("page\n  code |# not heading\\n- no|")},
        {QStringLiteral("````md\n```\n**x**\n````\n"), QStringLiteral("page\n  code language=md |```\\n**x**|")},
        {QStringLiteral("~~~ a`b\nx\n~~~\n"), QStringLiteral("page\n  code language=a`b |x|")},
        {QStringLiteral("    indented\n\n      more\n"), QStringLiteral("page\n  code |indented\\n\\n  more|")},
        {QStringLiteral("> ```\n> quoted\n> ```\n"), QStringLiteral("page\n  quote ||\n    code |quoted|")},
        {QStringLiteral("- item\n\n  ```\n  listed\n  ```\n"), QStringLiteral("page\n  bulleted_list |item|\n    code |listed|")},
        {QStringLiteral("```\n```\n"), QStringLiteral("page\n  code ||")},
    };
    for (const auto &c : cases) {
        const EditorDocument document = decodeEditorDocumentFromMarkdown(c.markdown, EditorProfile::document);
        EXPECT_EQ(test::describeDocument(document), c.document) << c.markdown.toStdString();
        const QString written = encodeEditorDocumentToMarkdown(document, EditorProfile::document);
        // Compares the trees and not the Markdown, because the source may use tildes or
        // indentation where the encoder writes another kind of fence.
        EXPECT_EQ(decodeEditorDocumentFromMarkdown(written, EditorProfile::document), document) << written.toStdString();
    }
}

namespace {

// Random documents of every block the document profile writes, with text full of Markdown
// syntax characters, blanks at line ends, CJK punctuation and emoji.
// `extended` adds blocks the document profile writes in another form (scene and dialogue
// paragraphs, cells of several paragraphs); without it the sequence of a seed never changes.
class RandomDocumentProfile {
public:
    // Everything drawn comes from this one engine, so adding, removing or reordering a draw
    // changes the documents of the seeds, including the four picked by number in
    // OwnOutputReadsBackIdentically. That is why conditions test _extended before they call
    // chance(): with it off, no number is used up.
    explicit RandomDocumentProfile(unsigned seed, bool extended = false) : _random(seed), _extended(extended) {}

    // Both bounds are included. The standard fixes the numbers of the engine but not how the
    // distribution maps them to a range, so a seed may give another document with another standard
    // library.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    // Draws from 1 to 100, so 0 would never hold and 100 would hold every time. A number is
    // consumed whatever the outcome.
    bool chance(int percent) { return number(1, 100) <= percent; }
    // The list must not be empty: the range would then run from 0 to -1, which the distribution
    // does not accept.
    QString pick(const QStringList &list) { return list.at(number(0, static_cast<int>(list.size()) - 1)); }

    // Joins one to six pieces with nothing between them, so syntax also arises where pieces meet,
    // as when "**" lands right after "word". The pieces hold no line break themselves, so with
    // lineBreaks false the result is a single line.
    QString text(bool lineBreaks) {
        static const QStringList pieces{
            QStringLiteral("word"), QStringLiteral("中文"), QStringLiteral("“引号”"), QStringLiteral("，"),
            QStringLiteral("。"), QStringLiteral("😀"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t"),
            QStringLiteral("*"), QStringLiteral("_"), QStringLiteral("**"), QStringLiteral("#"), QStringLiteral("- "),
            QStringLiteral("1. "), QStringLiteral("> "), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("),
            QStringLiteral("`"), QStringLiteral("~"), QStringLiteral("|"), QStringLiteral("$"), QStringLiteral("&amp;"),
            QStringLiteral("&"), QStringLiteral("<b>"), QStringLiteral("\\"), QStringLiteral("!"), QStringLiteral("="),
            QStringLiteral("+"), QStringLiteral("---"), QStringLiteral("a_b"), QStringLiteral("x") + QChar(0x00A0),
            QStringLiteral("http://x.y")};
        QString out;
        const int count = number(1, 6);
        for (int k = 0; k < count; ++k) {
            // A line of its own that the loader would drop if it were written as it reads.
            if (_extended && lineBreaks && chance(5)) {
                // The breaks on both sides put the word alone on its line whatever pieces surround
                // it. It counts as one of the drawn pieces.
                out += QStringLiteral("\nPlaceholder\n");
                continue;
            }
            out += pick(pieces);
            // The break may follow the last piece, so a run, and with it a paragraph, can end in
            // one.
            if (lineBreaks && chance(12)) out += QLatin1Char('\n');
        }
        return out;
    }

    // Appends one to four runs with independently drawn marks, so a run can be bold, struck
    // through and a link at once. lineBreaks governs just the plain text: in extended mode a code
    // run may contain breaks even inside a heading.
    TextDelta delta(bool lineBreaks = true) {
        TextDelta out;
        const int runs = number(1, 4);
        for (int k = 0; k < runs; ++k) {
            QVariantMap attributes;
            if (chance(25)) attributes.insert(InlineAttributes::bold, true);
            if (chance(20)) attributes.insert(InlineAttributes::italic, true);
            if (chance(10)) attributes.insert(InlineAttributes::strikethrough, true);
            if (chance(10)) attributes.insert(InlineAttributes::underline, true);
            QStringList hrefs{QStringLiteral("https://a.b/c"), QStringLiteral("path with space"), QStringLiteral("x(1)"),
                              QStringLiteral("q?a=1&b=2")};
            QStringList code{QStringLiteral("code"), QStringLiteral("a`b"), QStringLiteral("x*y")};
            // The extra strings are added only in extended mode because pick() draws over the
            // length of the list: a longer list would change which entry an ordinary seed selects.
            if (_extended) {
                hrefs << QStringLiteral("https://f.example/css?family=Roboto|Open+Sans") << QStringLiteral("a b|c");
                code << QStringLiteral("let a\nlet b") << QStringLiteral("\n`x`|y\n") << QStringLiteral("a\n\nb")
                     << QStringLiteral("placeholder\nplaceholder");
            }
            if (chance(10)) attributes.insert(InlineAttributes::href, pick(hrefs));
            if (chance(8)) {
                // Code takes its text from the short list in place of text(), but keeps the marks
                // and address already drawn, which tests code combined with emphasis and links.
                attributes.insert(InlineAttributes::code, true);
                out.append(pick(code), attributes);
                continue;
            }
            out.append(text(lineBreaks), attributes);
        }
        return out;
    }

    // Kinds 0 to 9 are the ordinary blocks, and 10 and 11 are reachable only in extended mode.
    // Kinds 8 and 9 have no case and fall to the default, so with kinds 0 to 9 paragraphs get two
    // chances in ten and lists three.
    DocumentNode block(int depth) {
        const int kind = number(0, _extended ? 11 : 9);
        DocumentNode node;
        switch (kind) {
        case 0: {
            // A heading gets text without line breaks in its plain runs, as a Markdown heading
            // written with "#" ends at the end of its line.
            node = DocumentNode::textBlock(BlockTypes::heading, delta(false));
            node.attributes.insert(BlockAttributes::level, number(1, 6));
            return node;
        }
        case 1:
        case 2:
        case 3: {
            const QLatin1String type = kind == 1 ? BlockTypes::bulletedList : kind == 2 ? BlockTypes::numberedList : BlockTypes::todoList;
            node = DocumentNode::textBlock(type, chance(10) ? TextDelta() : delta());
            if (kind == 3) node.attributes.insert(BlockAttributes::checked, chance(50));
            // Items at depth 0 and 1 may have children and those at depth 2 may not, which ends
            // the recursion and limits list nesting to three levels. The children can be of
            // whatever kind block() draws, so dividers, code and headings also appear inside
            // items.
            if (depth < 2) {
                while (chance(25)) node.children.push_back(block(depth + 1));
            }
            return node;
        }
        case 4:
            node = DocumentNode::textBlock(BlockTypes::quote, chance(10) ? TextDelta() : delta());
            if (depth < 2 && chance(25)) node.children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, delta()));
            return node;
        case 5:
            node = DocumentNode(BlockTypes::image);
            node.attributes.insert(BlockAttributes::url, pick({QStringLiteral("https://img.example/a.png"),
                                                               QStringLiteral("/home/u/图片 1.png"), QStringLiteral("a(b).jpg")}));
            return node;
        case 6: return DocumentNode(BlockTypes::divider);
        // The leading "#" makes the text start like a heading, so it must be escaped once the
        // block is written as an ordinary paragraph.
        case 10: return DocumentNode::textBlock(BlockTypes::sceneParagraph, QStringLiteral("#") + text(false));
        case 11: return DocumentNode::textBlock(BlockTypes::dialogueParagraph, delta());
        case 7:
            // The samples are the awkward contents of a fence: a line of three backticks, no text
            // at all, and line breaks at the start or end that must not be trimmed or added to.
            node = DocumentNode::textBlock(BlockTypes::code, pick({QStringLiteral("int x = 1;\nreturn x;"), QStringLiteral("```\nfence"),
                                                                   QString(), QStringLiteral("\nx"), QStringLiteral("x\n\n"),
                                                                   QStringLiteral("\n")}));
            if (chance(50)) node.attributes.insert(BlockAttributes::language, QStringLiteral("cpp"));
            return node;
        default:
            return DocumentNode::textBlock(BlockTypes::paragraph, chance(10) ? TextDelta() : delta());
        }
    }

    DocumentNode table() {
        const int columns = number(1, 3);
        const int rows = number(1, 3);
        DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, columns}, {BlockAttributes::rowCount, rows}});
        // Cells are stored column by column, the order in which the decoder builds them. Storing
        // them row by row would make equal tables compare as different.
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                DocumentNode cell(BlockTypes::tableCell, {{BlockAttributes::columnPosition, column}, {BlockAttributes::rowPosition, row}});
                cell.children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, chance(20) ? TextDelta() : delta()));
                while (_extended && chance(30)) {
                    cell.children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, chance(20) ? TextDelta() : delta()));
                }
                table.children.push_back(cell);
            }
        }
        return table;
    }

    EditorDocument document() {
        EditorDocument out;
        const int count = number(1, 6);
        // Tables are drawn only here, at the top level; block() never creates one inside a list
        // item or quote.
        for (int k = 0; k < count; ++k) out.root().children.push_back(chance(8) ? table() : block(0));
        return out;
    }

private:
    std::mt19937 _random;
    bool _extended = false;
};

// What a document reads back as: scene and dialogue paragraphs as paragraphs, the
// paragraphs of a cell as one paragraph with line breaks.
DocumentNode documentReadBack(DocumentNode node) {
    if (node.type == BlockTypes::sceneParagraph || node.type == BlockTypes::dialogueParagraph) {
        node.type = BlockTypes::paragraph;
    }
    // Joins with one break between paragraphs, so "one", an empty paragraph and "three" become
    // "one", an empty line and "three" in a single paragraph. Each child of such a cell must have
    // a delta, as it is dereferenced without a check. A cell with a single child is left as it is.
    if (node.type == BlockTypes::tableCell && node.children.size() > 1) {
        TextDelta joined;
        for (size_t k = 0; k < node.children.size(); ++k) {
            if (k > 0) joined.append(QStringLiteral("\n"));
            joined.append(*node.children[k].delta);
        }
        node.children = {DocumentNode::textBlock(BlockTypes::paragraph, joined)};
    }
    // Runs after the type change and the join, so it visits the new children, and nested scene or
    // dialogue paragraphs are converted too.
    for (DocumentNode &child : node.children) child = documentReadBack(std::move(child));
    return node;
}

void expectReadsBack(const EditorDocument &document, const std::string &label) {
    const QString markdown = encodeEditorDocumentToMarkdown(document, EditorProfile::document);
    const EditorDocument back = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document);
    // A failed ASSERT leaves this helper but not the calling test, so the check below is skipped
    // for this document while the caller's loop goes on with the next one.
    ASSERT_EQ(back, EditorDocument(documentReadBack(document.root()))) << label << "\n" << markdown.toStdString();
    // The text must also be stable: writing the document that was read gives the same Markdown, so
    // loading and saving does not alter a file again. This holds for joined cells too, whose
    // single paragraph must be written like the several it came from.
    EXPECT_EQ(encodeEditorDocumentToMarkdown(back, EditorProfile::document), markdown) << label;
}

} // namespace

TEST(DocumentMarkdownTest, OwnOutputReadsBackIdentically) {
    // 29978, 46201, 65065 and 91588 put a nested list after a divider or code block at an
    // offset md4c misreads.
    std::vector<unsigned> seeds{29978, 46201, 65065, 91588};
    for (unsigned seed = 1; seed <= 600; ++seed) seeds.push_back(seed);
    for (unsigned seed : seeds) {
        // A fresh generator per seed makes a document independent of those before it, so the seed
        // in the failure label is enough to rebuild it.
        RandomDocumentProfile random(seed);
        expectReadsBack(random.document(), "seed " + std::to_string(seed));
    }
}

TEST(DocumentMarkdownTest, BlocksWithoutTheirOwnMarkdownKeepTheirText) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        RandomDocumentProfile random(seed, true);
        expectReadsBack(random.document(), "extended seed " + std::to_string(seed));
    }

    // The random documents above show that the text comes back, but not how it looks on the way.
    // These fixed strings pin the output: the scene line has its "#" escaped and the dialogue line
    // is written as it reads.
    EditorDocument novelBlocks;
    novelBlocks.root().children = {DocumentNode::paragraph(QStringLiteral("A")),
                                   DocumentNode::textBlock(BlockTypes::sceneParagraph, QStringLiteral("#客厅")),
                                   DocumentNode::textBlock(BlockTypes::dialogueParagraph, QStringLiteral("@张三 ：“嗯”")),
                                   DocumentNode::paragraph(QStringLiteral("B"))};
    EXPECT_EQ(encodeEditorDocumentToMarkdown(novelBlocks, EditorProfile::document),
              QStringLiteral("A\n\n\\#客厅\n\n@张三 ：“嗯”\n\nB\n"));

    DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, 1}, {BlockAttributes::rowCount, 1}});
    DocumentNode cell(BlockTypes::tableCell, {{BlockAttributes::columnPosition, 0}, {BlockAttributes::rowPosition, 0}});
    // The empty paragraph in the middle adds nothing but its separator, which leaves two breaks in
    // a row, written as <br><br> to keep the table row on one line.
    cell.children = {DocumentNode::paragraph(QStringLiteral("one")), DocumentNode::paragraph(),
                     DocumentNode::paragraph(QStringLiteral("three"))};
    table.children.push_back(cell);
    EditorDocument tables;
    tables.root().children.push_back(table);
    EXPECT_EQ(encodeEditorDocumentToMarkdown(tables, EditorProfile::document),
              QStringLiteral("| one<br><br>three |\n| --- |\n"));
}

// md4c 0.4.8 takes a blank line after a divider, heading, code block or blank line inside a
// list item for the item's end when an offset before it ends in the byte 4, so what follows
// leaves the item. Every offset of the byte is tried.
TEST(DocumentMarkdownTest, ListChildrenStayInTheirItemAtEveryByteOffset) {
    // The expected dumps leave out the "page" line, because the filler paragraph has to come
    // between it and the list.
    const struct {
        const char *markdown;
        const char *document;
    } cases[] = {
        {"1. x\n\n   ---\n\n   1. y\n", "  numbered_list |x|\n    divider\n    numbered_list |y|"},
        {"1. x\n\n   ```\n   c\n   ```\n\n   1. y\n", "  numbered_list |x|\n    code |c|\n    numbered_list |y|"},
        {"- x\n\n  ---\n\n  - y\n", "  bulleted_list |x|\n    divider\n    bulleted_list |y|"},
        {"- x\n\n  # h\n\n  - y\n", "  bulleted_list |x|\n    heading level=1 |h|\n    bulleted_list |y|"},
        {"- x\n\n\n  y\n", "  bulleted_list |x|\n    paragraph |y|"},
        {"> - x\n>\n>   ~~~\n>   c\n>   ~~~\n>\n>   - y\n",
         "  quote ||\n    bulleted_list |x|\n      code |c|\n      bulleted_list |y|"},
        {"- x\r\n\r\n  ---\r\n\r\n  - y", "  bulleted_list |x|\n    divider\n    bulleted_list |y|"},
    };
    for (const auto &c : cases) {
        // The filler of n letters and two line ends moves the list on by n + 2 characters. From n
        // = 1 to 511 that covers offsets 3 to 513 without a gap, almost twice around the 256
        // values of the byte, and n = 0 adds the list at the very start.
        for (int n = 0; n < 512; ++n) {
            const QString lead = n == 0 ? QString() : QString(n, QLatin1Char('a')) + QStringLiteral("\n\n");
            const QString expected = QStringLiteral("page\n") +
                                     (n == 0 ? QString() : QStringLiteral("  paragraph |") + QString(n, QLatin1Char('a')) +
                                                               QStringLiteral("|\n")) +
                                     QString::fromUtf8(c.document);
            // Stops the test at the first offset that fails, since a broken case would otherwise
            // report again for many values of n.
            ASSERT_EQ(decoded(lead + QString::fromUtf8(c.markdown)), expected) << c.markdown << " after " << n;
        }
    }
}

namespace {

// Takes the cells row by row, as they are read, and stores them column by column to match the
// decoder. It needs at least one row, and the first row sets the number of columns, so the other
// rows must be no shorter.
DocumentNode markdownTableOf(const std::vector<std::vector<TextDelta>> &rows) {
    const int columns = static_cast<int>(rows.front().size());
    DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, columns},
                                           {BlockAttributes::rowCount, static_cast<int>(rows.size())}});
    for (int column = 0; column < columns; ++column) {
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            DocumentNode cell(BlockTypes::tableCell, {{BlockAttributes::columnPosition, column}, {BlockAttributes::rowPosition, row}});
            cell.children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, rows[size_t(row)][size_t(column)]));
            table.children.push_back(cell);
        }
    }
    return table;
}

EditorDocument markdownDocumentOf(std::vector<DocumentNode> blocks) {
    EditorDocument document;
    document.root().children = std::move(blocks);
    return document;
}

// Follows first children only and counts a quote on stepping into it, so the starting node is not
// counted: page, quote, quote, paragraph gives 2. It measures a single chain and would miss a
// deeper quote in a later sibling.
int markdownQuoteDepth(const DocumentNode &node) {
    int depth = 0;
    for (const DocumentNode *at = &node; !at->children.empty(); at = &at->children.front()) {
        if (at->children.front().type == BlockTypes::quote) ++depth;
    }
    return depth;
}

} // namespace

// Code across a line break and a "|" in a cell's code or link address keep the lines of the
// Markdown: a table keeps its rows and cells, a heading stays one heading, a break stays a
// break, and the code stays code.
TEST(DocumentMarkdownTest, CodeAndAddressesKeepTheirLineAndCell) {
    const QVariantMap code{{InlineAttributes::code, true}};
    const TextDelta twoLines(QStringLiteral("let a\nlet b"), code);
    TextDelta mixed(QStringLiteral("see "));
    // The code holds an empty line, backticks, a bar and a final break at once. An empty line
    // would end the paragraph around it, a bar would end a table cell, and the backticks need a
    // longer delimiter.
    mixed.append(QStringLiteral("x\n\n`y`|z\n"), code);
    mixed.append(QStringLiteral(" done"));
    // A table row is split at unescaped bars before its links are read, so this address, written
    // plainly in a cell, would be cut between "Roboto" and "Open+Sans".
    TextDelta fonts(QStringLiteral("fonts"), {{InlineAttributes::href, QStringLiteral("https://f.example/css?family=Roboto|Open+Sans")}});
    DocumentNode heading = DocumentNode::textBlock(BlockTypes::heading, twoLines);
    heading.attributes.insert(BlockAttributes::level, 2);
    DocumentNode item = DocumentNode::textBlock(BlockTypes::bulletedList, mixed);
    // Puts two-line code in a quote inside an item, where the second line must continue both the
    // item's indentation and the quote.
    item.children.push_back(DocumentNode::textBlock(BlockTypes::quote, twoLines));

    const struct {
        const char *name;
        EditorDocument document;
    } cases[] = {
        {"paragraph", markdownDocumentOf({DocumentNode::textBlock(BlockTypes::paragraph, twoLines)})},
        {"paragraph with an empty line in code", markdownDocumentOf({DocumentNode::textBlock(BlockTypes::paragraph, mixed)})},
        {"heading", markdownDocumentOf({heading, DocumentNode::paragraph(QStringLiteral("after"))})},
        {"list item and quote", markdownDocumentOf({item})},
        {"table cell", markdownDocumentOf({markdownTableOf({{TextDelta(QStringLiteral("code")), TextDelta(QStringLiteral("note"))},
                                            {twoLines, TextDelta(QStringLiteral("moved?"))},
                                            {mixed, TextDelta(QStringLiteral("a|b"), code)}})})},
        {"address in a cell", markdownDocumentOf({markdownTableOf({{TextDelta(QStringLiteral("site"))}, {fonts}})})},
    };
    for (const auto &c : cases) expectReadsBack(c.document, c.name);

    // An address imported with its "|" escaped reads as the address and is written so again.
    const EditorDocument imported = decodeEditorDocumentFromMarkdown(
        QStringLiteral("| site |\n| --- |\n| [fonts](https://f.example/css?family=Roboto\\|Open+Sans) |\n"),
        EditorProfile::document);
    EXPECT_EQ(imported, markdownDocumentOf({markdownTableOf({{TextDelta(QStringLiteral("site"))}, {fonts}})}));
}

// Words and pictures of a heading or a table cell survive: the text stays where it was and
// each picture, with its alternative text, becomes an image block right after the heading or
// the table.
TEST(DocumentMarkdownTest, ImagesInHeadingsAndCellsKeepTheirTextAndFollowAsBlocks) {
    // The blanks on both sides of a removed image stay, so "Chapter One" and "Begins" are two
    // blanks apart, and a cell that held nothing but an image keeps an empty paragraph. Pictures
    // follow in the order of the source.
    const struct {
        QString markdown;
        QString document;
    } cases[] = {
        {QStringLiteral("# Chapter One ![logo](logo.png) Begins\n\nText\n"),
         QStringLiteral("page\n  heading level=1 |Chapter One  Begins|\n  image alt=logo url=logo.png\n  paragraph |Text|")},
        {QStringLiteral("## ![a](a.png)**Bold** ![b](b.png)\n"),
         QStringLiteral("page\n  heading level=2 |{bold:Bold} |\n  image alt=a url=a.png\n  image alt=b url=b.png")},
        {QStringLiteral("| a ![i](x.png) b | c |\n| --- | --- |\n| d | ![j](y.png) |\n"),
         QStringLiteral("page\n  table colsLen=2 rowsLen=2\n"
                        "    table/cell colPosition=0 rowPosition=0\n      paragraph |a  b|\n"
                        "    table/cell colPosition=0 rowPosition=1\n      paragraph |d|\n"
                        "    table/cell colPosition=1 rowPosition=0\n      paragraph |c|\n"
                        "    table/cell colPosition=1 rowPosition=1\n      paragraph ||\n"
                        "  image alt=i url=x.png\n  image alt=j url=y.png")},
        // Alternative text is plain words on one line, whatever marks or breaks it held.
        {QStringLiteral("| ![a *bold*\\\\ [x] \\| & y](z.png) |\n| --- |\n"),
         QStringLiteral("page\n  table colsLen=1 rowsLen=1\n"
                        "    table/cell colPosition=0 rowPosition=0\n      paragraph ||\n"
                        "  image alt=a bold\\ [x] | & y url=z.png")},
    };
    for (const auto &c : cases) {
        const EditorDocument document = decodeEditorDocumentFromMarkdown(c.markdown, EditorProfile::document);
        EXPECT_EQ(test::describeDocument(document), c.document) << c.markdown.toStdString();
        // Removing an image can leave a blank at the edge, as after "Bold" in the second heading.
        // Markdown strips such blanks from a heading, so the encoder has to protect it for the
        // document to come back equal.
        expectReadsBack(document, c.markdown.toStdString());
    }
}

// Quotes and lists nested far beyond any real text are flattened below the deepest level
// kept; every word stays, in order, and the result is written and read back unchanged.
TEST(DocumentMarkdownTest, NestingDeeperThanTheCapIsFlattened) {
    // Taken from the decoder, so that the expected depths below follow when the limit is changed.
    const int cap = DocumentMarkdownDecoder::maxNesting;
    const QString quotes = QStringLiteral("> ").repeated(2000) + QStringLiteral("deep\n");
    const EditorDocument quoted = decodeEditorDocumentFromMarkdown(quotes, EditorProfile::document);
    EXPECT_EQ(markdownQuoteDepth(quoted.root()), cap);
    // Searches for the text with its bars and expects exactly one, so flattening may neither drop
    // the innermost paragraph nor repeat it.
    EXPECT_EQ(test::describeDocument(quoted).count(QStringLiteral("|deep|")), 1);
    expectReadsBack(quoted, "quotes");

    QString list;
    QStringList words;
    for (int depth = 0; depth < 100; ++depth) {
        // Two more blanks per level place the marker under the text of the item above, which nests
        // 100 items inside one another, w0 to w99.
        list += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("- w%1\n").arg(depth);
        words.append(QStringLiteral("w%1").arg(depth));
    }
    const EditorDocument listed = decodeEditorDocumentFromMarkdown(list, EditorProfile::document);
    int deepest = 0;
    QStringList found;
    listed.walk([&](const DocumentNode &node, const NodePath &path) {
        deepest = std::max(deepest, static_cast<int>(path.size()));
        if (node.delta && !node.delta->toPlainText().isEmpty()) found.append(node.delta->toPlainText());
        return true;
    });
    // Comparing the full lists catches words that were lost, repeated or moved out of order by the
    // flattening.
    EXPECT_EQ(found, words);
    EXPECT_EQ(deepest, cap + 1); // the paragraphs that were items deeper hang under the deepest item
    expectReadsBack(listed, "list");
}

// A line reading "placeholder" is the author's text: it is written so that the loader's
// clean-up of leftover "placeholder" lines keeps it, and reads back as typed; code stays as
// typed, inside its fence.
TEST(DocumentMarkdownTest, PlaceholderLinesAreWrittenSoTheLoaderKeepsThem) {
    DocumentNode code = DocumentNode::textBlock(BlockTypes::code, QStringLiteral("placeholder"));
    // The word is tried as a whole paragraph, as a middle and a last line, after an ordinary and
    // an ideographic space, and in three spellings, since each of these lines has to be protected.
    DocumentNode item = DocumentNode::textBlock(BlockTypes::bulletedList, QStringLiteral("list\nPLACEHOLDER"));
    item.children.push_back(DocumentNode::paragraph(QStringLiteral("\u3000placeholder")));
    const EditorDocument document = markdownDocumentOf({DocumentNode::paragraph(QStringLiteral("placeholder")),
                                                DocumentNode::paragraph(QStringLiteral("a\n Placeholder\nb")), item, code});
    const QString markdown = encodeEditorDocumentToMarkdown(document, EditorProfile::document);
    // Writing the first letter as an entity is enough to change the line, and it keeps the case:
    // 112 is "p" and 80 is "P". The ordinary blank before the word becomes an entity as well,
    // while the ideographic space is written as it is. Entities are not resolved inside a fence,
    // so there the word must stay plain.
    EXPECT_EQ(markdown, QStringLiteral("&#112;laceholder\n\na\n&#32;&#80;laceholder\nb\n\n- list\n  &#80;LACEHOLDER\n\n"
                                       "  \u3000&#112;laceholder\n\n```\nplaceholder\n```\n"));
    expectReadsBack(document, "placeholder lines");
}
