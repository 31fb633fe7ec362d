/*
 * Checks the comparison between a chapter's Markdown and the document decoded from it, which must
 * fail when syntax leaked into text or content was lost and pass otherwise. Some tests run the
 * real decoder, while others hand the check a document built by hand that imitates a bad decode.
 * The corpus test goes the whole way round: document to Markdown, back to a document, then the
 * check on that pair.
 */
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/story/domain/document_parse_integrity.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The same string goes to the decoder and to the check, so the report compares a source with its
// own decode. A failure here can therefore come from either of the two.
DocumentParseIntegrityReport checkDecoded(const QString &markdown) {
    return DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(
        decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document), markdown);
}

// Builds a text from pairs of content and attributes, appended in the order given. An empty map
// makes a plain run.
TextDelta runs(std::initializer_list<std::pair<QString, QVariantMap>> parts) {
    TextDelta delta;
    for (const auto &[text, attributes] : parts) delta.append(text, attributes);
    return delta;
}

} // namespace

// Markdown syntax inside code, behind a backslash or written as a character reference is text:
// a chapter holding it opens.
TEST(DocumentParseIntegrityTest, LiteralSyntaxIsNoLeak) {
    // Each case puts syntax where Markdown reads it as plain text: code spans, fences at top
    // level, in a list and in a quote, backslash escapes and character references. The last one
    // mixes in a real bold, which has to be counted while its two literal neighbours are not.
    const QString cases[] = {
        QStringLiteral("a `**x**` b"),
        QStringLiteral("# Notes\n\n```\n# not heading\n- no\n1. nor this\n**nor** [this](x)\n```\n"),
        QStringLiteral("- item\n\n  ~~~md\n  # inside a list\n  ~~~\n"),
        QStringLiteral("> quote\n>\n> ```\n> - in a quote\n> ```\n"),
        QStringLiteral("``code with ` and **bold**`` after"),
        QStringLiteral("\\# no heading\n\n\\- no item\n\n1\\. no number\n\n\\*\\*no bold\\*\\* \\[no](link)"),
        QStringLiteral("&#35; no heading\n\n&#45; no item"),
        QStringLiteral("Real **bold** and `**code**` and \\*\\*escaped\\*\\*"),
    };
    for (const QString &markdown : cases) {
        const DocumentParseIntegrityReport report = checkDecoded(markdown);
        EXPECT_FALSE(report.failed) << markdown.toStdString() << "\n" << report.logLines().join(u'\n').toStdString();
        // Stated separately from the verdict, so that a paragraph wrongly taken for raw syntax
        // shows up even if the report as a whole passes.
        EXPECT_EQ(report.rawSyntaxParagraphs, 0) << markdown.toStdString();
    }
    // Counts straight from the source, without a document. A default-constructed value stands for
    // no features at all.
    EXPECT_EQ(DocumentParseIntegrity::countFeatures(QStringLiteral("```\n# h\n- a\n```\n`**b**` \\# c")),
              MarkdownFeatureCounts());
}

// Syntax the source wrote as syntax and the decoder left as text still fails the chapter.
TEST(DocumentParseIntegrityTest, RealLeaksAndLossesFail) {
    // Pairs a source with the blocks a faulty decode would give. In the link case the text "See
    // here." holds no syntax any more, so that failure has to come from the missing link and not
    // from leaked characters.
    const struct {
        QString markdown;
        std::vector<DocumentNode> blocks;
    } cases[] = {
        {QStringLiteral("# Title\n"), {DocumentNode::paragraph(QStringLiteral("# Title"))}},
        {QStringLiteral("Some **bold**.\n"), {DocumentNode::paragraph(QStringLiteral("Some **bold**."))}},
        {QStringLiteral("- item\n"), {DocumentNode::paragraph(QStringLiteral("- item"))}},
        {QStringLiteral("See [here](https://a.b).\n"), {DocumentNode::paragraph(QStringLiteral("See here."))}},
        // The same text escaped elsewhere does not hide the leak.
        {QStringLiteral("\\# Title\n\n# Title\n"),
         {DocumentNode::paragraph(QStringLiteral("# Title")), DocumentNode::paragraph(QStringLiteral("# Title"))}},
    };
    for (const auto &c : cases) {
        EditorDocument document;
        // The blocks go straight into the root, so the decoder has no part in these cases.
        document.root().children = c.blocks;
        EXPECT_TRUE(DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(document, c.markdown).failed)
            << c.markdown.toStdString();
    }
    // md4c cannot close emphasis between a closing quote and a letter: the bold is lost.
    EXPECT_TRUE(checkDecoded(QStringLiteral("他说**“好”**吧\n")).failed);
}

// A document with every kind of block and run the document profile writes is saved, read back
// unchanged and passes the check.
TEST(DocumentParseIntegrityTest, SaveReloadCorpusPasses) {
    const QVariantMap bold{{InlineAttributes::bold, true}};
    const QVariantMap italic{{InlineAttributes::italic, true}};
    const QVariantMap strike{{InlineAttributes::strikethrough, true}};
    const QVariantMap underline{{InlineAttributes::underline, true}};
    const QVariantMap code{{InlineAttributes::code, true}};
    // The address holds parentheses, which also end a Markdown link target, so the encoder has to
    // write it in a form that reads back whole.
    const QVariantMap link{{InlineAttributes::href, QStringLiteral("https://example.com/a_(b)")}};

    const auto item = [](QLatin1String type, const QString &text, std::vector<DocumentNode> children = {}) {
        DocumentNode node = DocumentNode::textBlock(type, text);
        if (type == BlockTypes::todoList) node.attributes.insert(BlockAttributes::checked, false);
        node.children = std::move(children);
        return node;
    };
    // The asterisks are part of the heading's text and must not come back as bold.
    DocumentNode heading = DocumentNode::textBlock(BlockTypes::heading, QStringLiteral("第一章 **不是粗体**"));
    heading.attributes.insert(BlockAttributes::level, 2);
    // The code itself contains a line of three backticks, so a plain fence of three would end too
    // early.
    DocumentNode fenced = DocumentNode::textBlock(BlockTypes::code, QStringLiteral("# not heading\n- no\n```\n**x**"));
    fenced.attributes.insert(BlockAttributes::language, QStringLiteral("md"));
    DocumentNode quote = DocumentNode::textBlock(BlockTypes::quote, QStringLiteral("引用"));
    quote.children = {DocumentNode::paragraph(QStringLiteral("第二段")),
                      item(BlockTypes::bulletedList, QStringLiteral("引用里的列表"))};
    DocumentNode table(BlockTypes::table, {{BlockAttributes::columnCount, 2}, {BlockAttributes::rowCount, 2}});
    // Indexed by column, then row: "a | b" is column 0, row 1. The bar and the asterisks in the
    // cells are text that must neither split a cell nor turn bold.
    const QString cells[2][2] = {{QStringLiteral("名字"), QStringLiteral("a | b")}, {QStringLiteral("值"), QStringLiteral("**c**")}};
    // Columns run in the outer loop, so the cells are appended as (0,0), (0,1), (1,0), (1,1). The
    // decoded table has to list them in that order to compare equal.
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 2; ++row) {
            DocumentNode cell(BlockTypes::tableCell, {{BlockAttributes::columnPosition, column}, {BlockAttributes::rowPosition, row}});
            cell.children.push_back(DocumentNode::paragraph(cells[column][row]));
            table.children.push_back(cell);
        }
    }

    EditorDocument document;
    // The blocks put neighbours next to each other that Markdown could merge or misread: numbered
    // entries after a divider or code inside a list, a list inside a quote, and plain paragraphs
    // whose lines look like lists, headings, quotes, links and images.
    document.root().children = {
        heading,
        DocumentNode::textBlock(BlockTypes::paragraph,
                                runs({{QStringLiteral("粗"), bold}, {QStringLiteral("、"), {}}, {QStringLiteral("斜"), italic},
                                      {QStringLiteral("、"), {}}, {QStringLiteral("删"), strike}, {QStringLiteral("、"), {}},
                                      {QStringLiteral("下划线"), underline}, {QStringLiteral(" "), {}},
                                      {QStringLiteral("**code**"), code}, {QStringLiteral(" "), {}},
                                      {QStringLiteral("链接"), link}})),
        DocumentNode::textBlock(BlockTypes::paragraph, runs({{QStringLiteral("他说"), {}}, {QStringLiteral("“好”"), bold},
                                                             {QStringLiteral("吧。"), {}}, {QStringLiteral("「强调」"), italic}})),
        DocumentNode::paragraph(QStringLiteral("- not a list\n1. not a number\n# not a heading\n> not a quote")),
        item(BlockTypes::numberedList, QStringLiteral("one"),
             {item(BlockTypes::bulletedList, QStringLiteral("nested"), {item(BlockTypes::todoList, QStringLiteral("deeper"))}),
              DocumentNode(BlockTypes::divider), item(BlockTypes::numberedList, QStringLiteral("after the divider"))}),
        item(BlockTypes::numberedList, QStringLiteral("two"), {fenced, item(BlockTypes::numberedList, QStringLiteral("after the code"))}),
        quote,
        table,
        fenced,
        DocumentNode(BlockTypes::divider),
        DocumentNode::paragraph(QStringLiteral("[not a link](x) and ![not an image](y)")),
    };

    // Shifting everything by one byte at a time moves every line across md4c's misread offset.
    for (int pad = 0; pad < 256; ++pad) {
        EditorDocument padded = document;
        // The first paragraph has 1 to 256 letters; the added one keeps it from being empty. An
        // ASCII letter is one byte in UTF-8, so each round shifts what follows by exactly one
        // byte.
        padded.root().children.insert(padded.root().children.begin(), DocumentNode::paragraph(QString(pad + 1, QLatin1Char('p'))));
        const QString markdown = encodeEditorDocumentToMarkdown(padded, EditorProfile::document);
        const EditorDocument back = decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document);
        // The reload is compared before the check runs, so a codec difference is reported as such.
        // A fatal assertion ends the loop at the first bad offset and avoids printing the long
        // source again and again.
        ASSERT_EQ(back, padded) << "pad " << pad << "\n" << markdown.toStdString();
        const DocumentParseIntegrityReport report = DocumentParseIntegrity::_detectDocumentParseIntegrityFailure(back, markdown);
        ASSERT_FALSE(report.failed) << report.logLines().join(u'\n').toStdString() << "\n" << markdown.toStdString();
    }
}

// Pictures inside a heading or a table cell are kept as image blocks, so a chapter holding them
// opens instead of failing the check for lost images.
TEST(DocumentParseIntegrityTest, ImagesInHeadingsAndCellsPass) {
    // One picture stands in the middle of a heading and the other fills a table cell, two places
    // where the surrounding block holds inline text.
    const QString markdown = QStringLiteral(
        "# Chapter One ![logo](logo.png) Begins\n\n| name | face |\n| --- | --- |\n| Lin | ![Lin](lin.png) |\n");
    const DocumentParseIntegrityReport report = checkDecoded(markdown);
    EXPECT_FALSE(report.failed) << report.logLines().join(u'\n').toStdString();
    // Both pictures have to be counted, so the check cannot pass by overlooking them on both
    // sides.
    EXPECT_EQ(report.reencoded.images, 2);
}
