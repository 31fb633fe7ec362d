/*
 * Checks the plain-text form of novel chapters: which lines count as scene or dialogue, how text
 * is cut into blocks, how blocks are written back and what survives the trip. Loading splits the
 * text into paragraphs at empty lines, then turns recognised lines into scene and dialogue blocks.
 * Saving writes the blocks one after another, with inline attributes as marker characters; loading
 * leaves those as ordinary text, so formatted documents do not come back equal. The tables fix
 * exact strings, and the generated test then mixes such pieces, kept to documents that the form
 * can hold.
 */
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/codec/novel_plain_text.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/novel_text_patterns.h"
#include "shared/domain/text_rules.h"

#include "editor_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using namespace inkvale;

namespace {

// Walks the top-level blocks only. A nested child shows up here just when loading has folded its
// line into the parent's text. The result runs parallel to that of blockTypes, so the same index
// means the same block.
QStringList blockTexts(const EditorDocument &document) {
    QStringList out;
    for (const DocumentNode &node : document.root().children) out.append(node.plainText());
    return out;
}

QStringList blockTypes(const EditorDocument &document) {
    QStringList out;
    for (const DocumentNode &node : document.root().children) out.append(node.type);
    return out;
}

// The types are taken as given and not checked against the text, so a test can build a scene block
// whose text no recogniser would accept.
EditorDocument blocks(const QList<std::pair<QLatin1String, QString>> &list) {
    EditorDocument document;
    for (const auto &[type, text] : list) document.root().children.push_back(DocumentNode::textBlock(type, text));
    return document;
}

} // namespace

TEST(NovelDialectTest, Recognisers) {
    const QString ideographic(QChar(0x3000));
    // A scene line is a row of tags joined by exactly one comma of either width, with one more
    // comma allowed at the end. A dialogue line needs something between the name and the colon, a
    // blank or a parenthesised note: "@张三 ：“你来了。”" passes and "@张三：“你来了。”" does not. It must also
    // end with the closing quotation mark.
    const struct {
        QString text;
        bool scene;
        bool dialogue;
    } cases[] = {
        {QStringLiteral("#客厅，#夜晚"), true, false},
        {QStringLiteral("#客厅,#夜晚，"), true, false},
        {QStringLiteral("#客厅"), true, false},
        {QStringLiteral("#客厅，#夜晚") + ideographic, true, false}, // trailing U+3000 removed
        {QStringLiteral("#客厅，#夜晚 \t"), true, false},
        {QStringLiteral("#客厅，#夜晚\n"), false, false}, // a line feed is not removed (PCRE's "$" would accept)
        {QStringLiteral("#客厅，#夜晚") + QChar(0x00A0), false, false}, // only space, tab and U+3000 are removed
        {QStringLiteral("#客厅") + QChar(0xFEFF), false, false},         // U+FEFF is whitespace: no tag character
        {QStringLiteral("# 客厅"), false, false},
        {QStringLiteral("##客厅"), false, false},
        {QStringLiteral("#客厅 #夜晚"), false, false},
        {QStringLiteral("#客厅，，#夜晚"), false, false},
        {QStringLiteral("# Title"), false, false},
        {QStringLiteral("@张三 ：“你来了。”"), false, true},
        {QStringLiteral("@张三（低声）：“你来了。”"), false, true},
        {QStringLiteral("@Li (quietly):'Hi.'"), false, true},
        {QStringLiteral("@张三 说：“好。”"), false, true},
        {QStringLiteral("@张三(低声)：'嗯'"), false, true},
        {QStringLiteral("@张三（低声)：\"嗯\""), false, true}, // mixed parentheses
        {QStringLiteral("@张三") + ideographic + QStringLiteral("：“嗯”"), false, true}, // U+3000 is a script blank
        {QStringLiteral("@张三：“你来了。”"), false, false},
        {QStringLiteral("@张三 “你来了。”"), false, false},
        {QStringLiteral("@张三 ：“你来了。”他说。"), false, false},
        {QStringLiteral("@张三（低声）：“嗯”\n"), false, false}, // PCRE's "$" would accept
        {QStringLiteral("@张三 ：“嗯\n嗯”"), false, false},        // a dialogue line is one line
        {QStringLiteral("@张三 ：“嗯\u2028嗯”"), false, false},    // PCRE's "." would cross U+2028
        {QStringLiteral("@张三 ：“嗯\r嗯”"), false, false},
        {QStringLiteral(" @张三 ：“嗯”"), false, false},
    };
    for (const auto &c : cases) {
        // Both recognisers run on every row, so a row accepted by one also shows that the other
        // refuses it. Loading depends on this, since a line can become only one type of block.
        EXPECT_EQ(isSceneParagraphText(c.text), c.scene) << c.text.toStdString();
        EXPECT_EQ(isDialogueText(c.text), c.dialogue) << c.text.toStdString();
    }
}

TEST(NovelDialectTest, InlineMarkersAndHeadingPrefix) {
    // "#李四" and "a@b" follow a character that is not a blank, and the lone "#" has no name, so
    // none of them is found. "#end-" gives "end" and "#a--b" gives "a", because a hyphen counts
    // only with a name character on both sides.
    const QString text = QStringLiteral("@张三 见到#李四，又说a@b") + QChar(0x3000) +
                         QStringLiteral("#夜_1 # #Before-dawn, #end- #a--b");
    QStringList names;
    // Group 2 holds the name without its sign, which is why the expected names carry no "@" or
    // "#".
    auto it = novelMarkerPattern().globalMatch(text);
    while (it.hasNext()) names.append(it.next().captured(2));
    // A marker needs the text start or a blank before it; a hyphen joins name characters only.
    EXPECT_EQ(names, (QStringList{QStringLiteral("张三"), QStringLiteral("夜_1"), QStringLiteral("Before-dawn"),
                                  QStringLiteral("end"), QStringLiteral("a")}));

    const struct {
        QString text;
        int level;
    } headings[] = {
        {QStringLiteral("# 第一章"), 1},
        {QStringLiteral("### x"), 3},
        {QStringLiteral("#\t题"), 1},
        {QStringLiteral("##") + QChar(0x3000) + QStringLiteral("题"), 2},
        {QStringLiteral("###### x"), 6},
        {QStringLiteral("####### x"), 0},
        {QStringLiteral("#x"), 0},
        {QStringLiteral("#") + QChar(0x00A0) + QStringLiteral("x"), 0},
    };
    for (const auto &h : headings) {
        const QRegularExpressionMatch match = novelHeadingPrefixPattern().match(h.text);
        // The level is the length of group 1, the run of signs: "##" before U+3000 gives 2. No
        // match counts as 0, which covers seven signs, a missing blank and a no-break space.
        EXPECT_EQ(match.hasMatch() ? match.captured(1).size() : 0, h.level) << h.text.toStdString();
    }
}

TEST(NovelDialectTest, DecodingPlainText) {
    // Empty or blank input still gives one empty paragraph, so there is a block to edit. A line
    // holding only spaces or tabs separates paragraphs like an empty one, but the separator stops
    // before the next paragraph's own leading blanks: "a\n \n \nb" splits at the first blank line
    // and keeps " \nb". A lone carriage return becomes a line feed inside the paragraph, and an
    // unpaired surrogate becomes U+FFFD.
    const struct {
        QString input;
        QStringList paragraphs;
    } cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("\n\n  \n"), {QString()}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb"), {QStringLiteral("a\nb")}},
        {QStringLiteral("a\nb"), {QStringLiteral("a\nb")}},
        {QStringLiteral("　　第一段。  \n\n\n\n第二段"), {QStringLiteral("　　第一段。"), QStringLiteral("第二段")}},
        {QStringLiteral("前") + QChar(0xFEFF) + QStringLiteral("后"), {QStringLiteral("前后")}},
        {QStringLiteral("a\n \n \nb"), {QStringLiteral("a"), QStringLiteral(" \nb")}},
        {QStringLiteral("a\n\t\n\n  b  \n"), {QStringLiteral("a"), QStringLiteral("  b")}},
        {QStringLiteral("a\n \t x\n\nb"), {QStringLiteral("a\n \t x"), QStringLiteral("b")}},
        {QStringLiteral("a\n\n") + QChar(0x3000) + QStringLiteral("\n\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("x") + QChar(0xD800), {QStringLiteral("x\uFFFD")}},
    };
    for (const auto &c : cases) {
        const EditorDocument document = novelPlainTextToDocument(c.input);
        EXPECT_EQ(blockTexts(document), c.paragraphs) << c.input.toStdString();
        // This function alone makes nothing but paragraphs; scene and dialogue types appear in the
        // full decoding checked below.
        for (const QString &type : blockTypes(document)) EXPECT_EQ(type, QString(BlockTypes::paragraph));
    }
    // Loading also converts recognised lines; markers stay characters.
    const EditorDocument loaded = decodeEditorDocumentFromMarkdown(
        QStringLiteral("#客厅，#夜晚　\n\n@张三 ：“嗯”\n\n**粗**\n\n# 第一章"), EditorProfile::novel);
    // The scene line is recognised although U+3000 follows it. "# 第一章" stays a paragraph, because
    // heading signs are part of the text in this dialect and are matched separately for display.
    EXPECT_EQ(blockTypes(loaded), (QStringList{BlockTypes::sceneParagraph, BlockTypes::dialogueParagraph,
                                              BlockTypes::paragraph, BlockTypes::paragraph}));
    EXPECT_EQ(blockTexts(loaded).at(2), QStringLiteral("**粗**"));
}

TEST(NovelDialectTest, Encoding) {
    // A document without blocks gives an empty string, without even the closing line feed that a
    // last block gets.
    EXPECT_EQ(encodeEditorDocumentToMarkdown(EditorDocument(), EditorProfile::novel), QString());
    const EditorDocument three = blocks({{BlockTypes::paragraph, QStringLiteral("A")},
                                         {BlockTypes::sceneParagraph, QStringLiteral("#客厅")},
                                         {BlockTypes::dialogueParagraph, QStringLiteral("@张三 ：“嗯”")}});
    // An empty line stands between two blocks and a single line feed follows the last one.
    EXPECT_EQ(encodeEditorDocumentToMarkdown(three, EditorProfile::novel),
              QStringLiteral("A\n\n#客厅\n\n@张三 ：“嗯”\n"));
    // The empty middle paragraph still gets its own separator, so four line feeds stand between
    // "A" and "C". Loading reads such a run as one separator, and the empty paragraph is then
    // gone.
    EXPECT_EQ(encodeEditorDocumentToMarkdown(blocks({{BlockTypes::paragraph, QStringLiteral("A")},
                                                     {BlockTypes::paragraph, QString()},
                                                     {BlockTypes::paragraph, QStringLiteral("C")}}),
                                             EditorProfile::novel),
              QStringLiteral("A\n\n\n\nC\n"));

    // A block without an encoder writes nothing, not even its line break; the block before
    // it still gets one when it is not the last.
    EditorDocument unknown = blocks({{BlockTypes::paragraph, QStringLiteral("A")}});
    unknown.root().children.push_back(DocumentNode(QStringLiteral("custom")));
    EXPECT_EQ(encodeEditorDocumentToMarkdown(unknown, EditorProfile::novel), QStringLiteral("A\n\n"));
    // With "C" added, the unknown block leaves no trace: "A" brings its two line feeds, the block
    // in the middle adds nothing and "C" follows directly.
    unknown.root().children.push_back(DocumentNode::paragraph(QStringLiteral("C")));
    EXPECT_EQ(encodeEditorDocumentToMarkdown(unknown, EditorProfile::novel), QStringLiteral("A\n\nC\n"));

    // Children follow as tab-indented lines.
    EditorDocument nested = blocks({{BlockTypes::paragraph, QStringLiteral("P")}});
    // Each line of a child gets the tab, so "X\nx" becomes two indented lines. One line feed
    // separates the parent from its first child, but an empty line separates the two children.
    nested.root().children.front().children.push_back(DocumentNode::paragraph(QStringLiteral("X\nx")));
    nested.root().children.front().children.push_back(DocumentNode::paragraph(QStringLiteral("Y")));
    EXPECT_EQ(encodeEditorDocumentToMarkdown(nested, EditorProfile::novel), QStringLiteral("P\n\tX\n\tx\n\n\tY\n"));
}

TEST(NovelDialectTest, InlineMarkerOrder) {
    // Encodes a document of one paragraph with one run, so the result is the markers, the text and
    // the closing line feed. The default text "x" makes it visible when a formula value has
    // replaced the text.
    const auto encodeRun = [](const QVariantMap &attributes, const QString &text = QStringLiteral("x")) {
        EditorDocument document;
        document.root().children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, TextDelta(text, attributes)));
        return encodeEditorDocumentToMarkdown(document, EditorProfile::novel);
    };
    // The row with six attributes fixes the nesting from outside in: bold, strikethrough,
    // underline, code, link, formula. A non-empty formula value replaces the run's text, while an
    // empty one puts the text itself between the dollar signs. Italic alone uses underscores, but
    // together with bold it is written as three asterisks. An attribute set to false writes no
    // marker.
    const struct {
        QVariantMap attributes;
        QString expected;
    } cases[] = {
        {{{InlineAttributes::bold, true}, {InlineAttributes::italic, true}}, QStringLiteral("***x***\n")},
        {{{InlineAttributes::bold, true}}, QStringLiteral("**x**\n")},
        {{{InlineAttributes::italic, true}}, QStringLiteral("_x_\n")},
        {{{InlineAttributes::strikethrough, true}}, QStringLiteral("~~x~~\n")},
        {{{InlineAttributes::underline, true}}, QStringLiteral("<u>x</u>\n")},
        {{{InlineAttributes::code, true}}, QStringLiteral("`x`\n")},
        {{{InlineAttributes::href, QStringLiteral("https://a.b/(c)")}}, QStringLiteral("[x](https://a.b/(c))\n")},
        {{{InlineAttributes::formula, QStringLiteral("E=mc^2")}}, QStringLiteral("$E=mc^2$\n")},
        {{{InlineAttributes::formula, QString()}}, QStringLiteral("$x$\n")},
        {{{InlineAttributes::bold, false}}, QStringLiteral("x\n")},
        {{{InlineAttributes::bold, true},
          {InlineAttributes::strikethrough, true},
          {InlineAttributes::underline, true},
          {InlineAttributes::code, true},
          {InlineAttributes::href, QStringLiteral("u")},
          {InlineAttributes::formula, QStringLiteral("f")}},
         QStringLiteral("**~~<u>`[$f$](u)`</u>~~**\n")},
    };
    for (const auto &c : cases) EXPECT_EQ(encodeRun(c.attributes), c.expected) << c.expected.toStdString();
    // No escaping: the text is written as it stands.
    EXPECT_EQ(encodeRun({}, QStringLiteral("*a* _b_ [c](d) <e>")), QStringLiteral("*a* _b_ [c](d) <e>\n"));
}

TEST(NovelDialectTest, WhatASaveFollowedByALoadKeeps) {
    // Eleven blocks go in and ten come out: the empty one and the blank one disappear, and the one
    // holding an empty line becomes two.
    EditorDocument document;
    auto &children = document.root().children;
    children.push_back(DocumentNode::paragraph(QStringLiteral("　　开头留白，结尾空格  ")));
    children.push_back(DocumentNode::paragraph());
    children.push_back(DocumentNode::paragraph(QStringLiteral(" \t")));
    children.push_back(DocumentNode::paragraph(QStringLiteral("一行\n又一行")));
    children.push_back(DocumentNode::paragraph(QStringLiteral("上半\n\n下半")));
    // The edited text has a blank and plain words after the tag, so it no longer reads as a scene
    // line and comes back as a paragraph. The type of a block is not stored; it is worked out
    // again from the text on each load.
    children.push_back(DocumentNode::textBlock(BlockTypes::sceneParagraph, QStringLiteral("#客厅 已改")));
    // The opposite case: a paragraph whose text happens to read as dialogue comes back as a
    // dialogue block.
    children.push_back(DocumentNode::paragraph(QStringLiteral("@张三 ：“嗯”")));
    TextDelta bold(QStringLiteral("他"));
    bold.append(QStringLiteral("笑"), {{InlineAttributes::bold, true}});
    children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, bold,
                                               {{BlockAttributes::align, QStringLiteral("center")}}));
    // The child is added before the parent is put into the document, because push_back stores a
    // copy and a later change to this variable would not reach it.
    DocumentNode parent = DocumentNode::paragraph(QStringLiteral("父"));
    parent.children.push_back(DocumentNode::paragraph(QStringLiteral("子")));
    children.push_back(parent);
    DocumentNode heading = DocumentNode::textBlock(BlockTypes::heading, QStringLiteral("标题"));
    // The level decides the number of signs written, so 2 gives "## 标题", which loads as plain text
    // in a paragraph.
    heading.attributes.insert(BlockAttributes::level, 2);
    children.push_back(heading);
    children.push_back(DocumentNode::textBlock(BlockTypes::bulletedList, QStringLiteral("条目")));

    const EditorDocument loaded =
        decodeEditorDocumentFromMarkdown(encodeEditorDocumentToMarkdown(document, EditorProfile::novel), EditorProfile::novel);
    EXPECT_EQ(blockTexts(loaded), (QStringList{
                                      QStringLiteral("　　开头留白，结尾空格"), // trailing whitespace removed
                                      QStringLiteral("一行\n又一行"),          // empty and blank blocks dropped
                                      QStringLiteral("上半"),                  // an empty line splits the block
                                      QStringLiteral("下半"),
                                      QStringLiteral("#客厅 已改"),
                                      QStringLiteral("@张三 ：“嗯”"),
                                      QStringLiteral("他**笑**"),              // markers read back as characters
                                      QStringLiteral("父\n\t子"),              // children as tab lines
                                      QStringLiteral("## 标题"),
                                      QStringLiteral("- 条目"),
                                  }));
    EXPECT_EQ(blockTypes(loaded), (QStringList{BlockTypes::paragraph, BlockTypes::paragraph, BlockTypes::paragraph,
                                              BlockTypes::paragraph, BlockTypes::paragraph, BlockTypes::dialogueParagraph,
                                              BlockTypes::paragraph, BlockTypes::paragraph, BlockTypes::paragraph,
                                              BlockTypes::paragraph}));
    for (const DocumentNode &node : loaded.root().children) {
        EXPECT_TRUE(node.attributes.isEmpty()) << "block attributes do not survive";
        // One insert for each block shows that the bold run has merged with the text around it,
        // its asterisks now being ordinary characters.
        EXPECT_EQ(node.delta->inserts().size(), 1);
    }
}

TEST(NovelDialectTest, RoundTripOfGeneratedNovelDocuments) {
    // The fixed seed repeats the same sequence on each run with a given standard library. The
    // standard fixes the engine's output but not that of uniform_int_distribution, so another
    // library may generate other documents.
    std::mt19937 random(20240611);
    const auto pick = [&](const QStringList &list) {
        return list.at(std::uniform_int_distribution<int>(0, static_cast<int>(list.size()) - 1)(random));
    };
    // Draws from 1 to 100 inclusive, so chance(30) holds for 30 of the 100 equally likely values.
    const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(1, 100)(random) <= percent; };
    // Besides plain words the list holds an emoji outside the basic plane, markers with and
    // without a blank before them, asterisks and three sorts of blank, so that text resembling
    // syntax has to survive unchanged.
    const QStringList words{QStringLiteral("他"), QStringLiteral("走进"), QStringLiteral("客厅"), QStringLiteral("。"),
                            QStringLiteral("Rain"), QStringLiteral(" fell"), QStringLiteral("😀"), QStringLiteral("，"),
                            QStringLiteral("@李四"), QStringLiteral(" #夜"), QStringLiteral("**"), QStringLiteral("\t"),
                            QStringLiteral(" "), QStringLiteral("　")};
    const QStringList tags{QStringLiteral("客厅"), QStringLiteral("夜晚"), QStringLiteral("Hall_2"), QStringLiteral("雨")};
    const QStringList names{QStringLiteral("张三"), QStringLiteral("Li"), QStringLiteral("王五")};

    for (int round = 0; round < 300; ++round) {
        EditorDocument document;
        const int count = std::uniform_int_distribution<int>(1, 8)(random);
        for (int k = 0; k < count; ++k) {
            // Kind 0 is a scene and 1 a dialogue; the other four values make paragraphs, about two
            // thirds of the draws.
            const int kind = std::uniform_int_distribution<int>(0, 5)(random);
            if (kind == 0) {
                // Tags joined by single commas, with an optional last one, stay within what
                // isSceneParagraphText accepts. Otherwise the block would load as a paragraph and
                // differ from the one built here.
                QString line = QStringLiteral("#") + pick(tags);
                while (chance(40)) line += pick({QStringLiteral("，"), QStringLiteral(",")}) + QStringLiteral("#") + pick(tags);
                if (chance(30)) line += QStringLiteral("，");
                document.root().children.push_back(DocumentNode::textBlock(BlockTypes::sceneParagraph, line));
            } else if (kind == 1) {
                // Each choice after the name includes the blank or the parentheses that the
                // recogniser needs before the colon. None of the words contains a line break, so
                // the line stays a single one.
                const QString line = QStringLiteral("@") + pick(names) + pick({QStringLiteral(" "), QStringLiteral("（低声）"), QStringLiteral(" (轻声)")}) +
                                     pick({QStringLiteral("："), QStringLiteral(":")}) + QStringLiteral("“") + pick(words) +
                                     pick(words) + QStringLiteral("”");
                document.root().children.push_back(DocumentNode::textBlock(BlockTypes::dialogueParagraph, line));
            } else {
                QString text = chance(30) ? QStringLiteral("　　") : QString();
                const int length = std::uniform_int_distribution<int>(1, 8)(random);
                for (int w = 0; w < length; ++w) {
                    text += pick(words);
                    if (chance(10)) text += QStringLiteral("\n");
                }
                // Loading removes blanks at the end of a block, so they are removed here first to
                // make the comparison exact.
                text = TextRules::trimRight(text);
                // Single line feeds only, no blank inside, and no line a recogniser would take.
                static const QRegularExpression blankLine(QStringLiteral("\n[ \t]*\n"));
                // Rejects text that loading would change: blank text is dropped, a blank line
                // inside would split the block, a leading line feed would run into the separator
                // before it, and a recognised line would change its type. A rejected block is
                // skipped and not redrawn, so a round can hold fewer blocks than count.
                if (text.isEmpty() || TextRules::isBlank(text) || text.contains(blankLine) || text.startsWith(QLatin1Char('\n')) ||
                    isSceneParagraphText(text) || isDialogueText(text)) {
                    continue;
                }
                document.root().children.push_back(DocumentNode::paragraph(text));
            }
        }
        // With every block rejected the document is empty. It would be written as an empty string,
        // which loads as one empty paragraph and so would not be equal.
        if (document.root().children.empty()) continue;
        const QString markdown = encodeEditorDocumentToMarkdown(document, EditorProfile::novel);
        // Stops at the first mismatch and prints the written text, which is enough to repeat the
        // failing load by hand.
        ASSERT_EQ(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::novel), document) << markdown.toStdString();
    }
}

// The loader drops lines reading "placeholder"; one the author typed is written with its first
// letter as a character reference, a line that already reads like that with one "&#38;" more,
// and every line reads back as typed. Inline markers and other lines stay as they are.
TEST(NovelDialectTest, PlaceholderLinesAreWrittenSoTheLoaderKeepsThem) {
    // The reference keeps the letter's case: 112 is "p" and 80 is "P". Surrounding blanks and
    // letter case do not prevent a match, but the word must fill the line, so "placeholder text"
    // is left alone. 38 is "&": a typed "&#112;laceholder" is written as "&#38;&#112;laceholder",
    // and loading takes off just that one layer. Without it the typed line would come back as
    // "placeholder".
    const struct {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("placeholder"), QStringLiteral("&#112;laceholder")},
        {QStringLiteral("\u3000Placeholder  "), QStringLiteral("\u3000&#80;laceholder  ")},
        {QStringLiteral("before\nPLACEHOLDER\nafter"), QStringLiteral("before\n&#80;LACEHOLDER\nafter")},
        {QStringLiteral("&#112;laceholder"), QStringLiteral("&#38;&#112;laceholder")},
        {QStringLiteral("&#38;&#80;LaceHolder"), QStringLiteral("&#38;&#38;&#80;LaceHolder")},
        {QStringLiteral("placeholder text"), QStringLiteral("placeholder text")},
        {QStringLiteral("&#112;laceholders"), QStringLiteral("&#112;laceholders")},
    };
    for (const auto &c : cases) {
        const EditorDocument document = blocks({{BlockTypes::paragraph, c.text}});
        const QString markdown = encodeEditorDocumentToMarkdown(document, EditorProfile::novel);
        // Comparing the written form as well as the reloaded text matters, because a round trip
        // alone would also pass for some other way of escaping.
        EXPECT_EQ(markdown, c.written + QLatin1Char('\n'));
        // Trailing blanks of a block are not kept by the dialect.
        EXPECT_EQ(blockTexts(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::novel)),
                  QStringList{TextRules::trimRight(c.text)});
    }
    // A child line is written under its tab; it too reads back.
    EditorDocument nested = blocks({{BlockTypes::paragraph, QStringLiteral("P")}});
    nested.root().children.front().children.push_back(DocumentNode::paragraph(QStringLiteral("placeholder")));
    EXPECT_EQ(encodeEditorDocumentToMarkdown(nested, EditorProfile::novel), QStringLiteral("P\n\t&#112;laceholder\n"));
    // The child comes back inside its parent's text, tab included, because a single line feed does
    // not start a new block. The reference is still resolved although a tab precedes it.
    EXPECT_EQ(blockTexts(decodeEditorDocumentFromMarkdown(QStringLiteral("P\n\t&#112;laceholder\n"), EditorProfile::novel)),
              QStringList{QStringLiteral("P\n\tplaceholder")});
}
