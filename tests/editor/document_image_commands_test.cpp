/*
 * Checks the commands for pictures, alignment, colours, links and inline styles directly on an
 * EditorState, with no widgets. The changing commands get the state with a selection or a block
 * path, and the tests pair their answer with the document that results. Order matters in the block
 * action test, where each step continues from the one before and the undo calls count back over
 * the steps that succeeded. The format tests also read values back through the query functions to
 * see that both sides agree.
 */
#include "features/editor/domain/document_format_commands.h"
#include "features/editor/domain/document_image_commands.h"
#include "features/editor/domain/editor_keys.h"

#include "editor_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

EditorDocument imageDocumentOf(std::vector<DocumentNode> blocks) {
    EditorDocument document;
    document.root().children = std::move(blocks);
    return document;
}

QStringList imageDocumentTypes(const EditorDocument &document) {
    QStringList types;
    for (const DocumentNode &node : document.root().children) {
        // Non-empty text follows a colon, which tells "paragraph:A" from an empty "paragraph".
        // hasText() is asked first, as the delta is read only for blocks that have one.
        types << (node.hasText() && !node.delta->isEmpty() ? node.type + QLatin1Char(':') + node.plainText() : node.type);
    }
    return types;
}

DocumentNode imageBlock(const QVariantMap &attributes) { return DocumentNode(BlockTypes::image, attributes); }

} // namespace

// Where a new image goes: an empty paragraph gives way to it, anything else is followed by it;
// an empty paragraph after the image takes the caret; one undo step restores the page.
TEST(DocumentImageCommandsTest, InsertionPlacement) {
    const QString url = QStringLiteral("https://a.b/c.png");
    const struct {
        const char *name;
        std::vector<DocumentNode> blocks;
        std::optional<TextSelection> selection;
        QStringList after;
        // Index of the block that holds the caret afterwards, with the picture directly before it.
        // -1 marks the rows where nothing may be inserted.
        int caretBlock;
    } cases[] = {
        {"empty paragraph", {DocumentNode::paragraph(QStringLiteral("A")), DocumentNode::paragraph()},
         TextSelection::caret({1}, 0), {"paragraph:A", "image", "paragraph"}, 2},
        {"paragraph with text", {DocumentNode::paragraph(QStringLiteral("Text"))}, TextSelection::caret({0}, 2),
         {"paragraph:Text", "image", "paragraph"}, 2},
        {"empty heading", {DocumentNode::textBlock(BlockTypes::heading, QString(), {{"level", 1}})},
         TextSelection::caret({0}, 0), {"image", "paragraph"}, 1},
        {"range", {DocumentNode::paragraph(QStringLiteral("Text"))}, TextSelection::inBlock({0}, 0, 2),
         {"paragraph:Text"}, -1},
        {"no selection", {DocumentNode::paragraph(QStringLiteral("Text"))}, std::nullopt, {"paragraph:Text"}, -1},
    };
    // An empty heading gives way like an empty paragraph, and the caret lands in a plain paragraph
    // at 1. With the caret inside "Text" the block is not split, so the picture goes to 1 and the
    // caret to 2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorState state(imageDocumentOf(c.blocks));
        state.updateSelection(c.selection);
        // A copy, taken before the insertion, to compare with the page that undo brings back.
        const EditorDocument before = state.document();
        const bool inserted = DocumentImageCommands::_insertImageBlock(state, url);
        EXPECT_EQ(inserted, c.caretBlock >= 0);
        EXPECT_EQ(imageDocumentTypes(state.document()), c.after);
        if (c.caretBlock < 0) continue;
        EXPECT_EQ(state.selection(), TextSelection::caret({c.caretBlock}, 0));
        const DocumentNode &image = state.document().root().children[size_t(c.caretBlock - 1)];
        // The whole map is compared: a new picture gets its address and centred alignment, with no
        // width or height.
        EXPECT_EQ(image.attributes, (QVariantMap{{"url", url}, {"align", "center"}}));
        ASSERT_TRUE(state.undo());
        EXPECT_EQ(state.document(), before);
        // Nothing is left to undo, so the picture and the paragraph after it came in one step, and
        // setting the selection made none.
        EXPECT_FALSE(state.canUndo());
    }

}

TEST(DocumentImageCommandsTest, WebAddresses) {
    const struct {
        QString typed;
        std::optional<QString> accepted;
    } cases[] = {
        {"  https://a.b/c.png  ", QString("https://a.b/c.png")},
        {"http://a.b/c", std::nullopt},
        {"HTTPS://A.B/x", QString("HTTPS://A.B/x")},
        {"ftp://x", std::nullopt},
        {"https://", std::nullopt},
        {"example.com", std::nullopt},
        {"   ", std::nullopt},
        {"https://a b/c", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DocumentImageCommands::acceptedWebAddress(c.typed), c.accepted) << c.typed.toStdString();
        // True for the http row alone. That address is refused like the others, but this lets a
        // caller tell it apart and give a reason.
        EXPECT_EQ(DocumentImageCommands::isPlainHttpAddress(c.typed), c.typed == QStringLiteral("http://a.b/c"))
            << c.typed.toStdString();
    }
}

// Each action is one step on the block at the path and leaves its other attributes alone.
TEST(DocumentImageCommandsTest, BlockActions) {
    // Has no "align" key, so the check below reads the default, and the last undo must bring back
    // a map without that key.
    const QVariantMap sized{{"url", "/old.png"}, {"width", 120.0}, {"height", 80.0}};
    EditorState state(imageDocumentOf({DocumentNode::paragraph(QStringLiteral("A")), imageBlock(sized)}));
    EXPECT_EQ(DocumentImageCommands::alignment(state.document().root().children[1]), QStringLiteral("center"));

    EXPECT_TRUE(DocumentImageCommands::setAlignment(state, {1}, QStringLiteral("right")));
    EXPECT_EQ(state.document().root().children[1].attributes,
              (QVariantMap{{"url", "/old.png"}, {"width", 120.0}, {"height", 80.0}, {"align", "right"}}));
    EXPECT_TRUE(DocumentImageCommands::replaceUrl(state, {1}, QStringLiteral("/new.png")));
    EXPECT_EQ(state.document().root().children[1].attributes,
              (QVariantMap{{"url", "/new.png"}, {"width", 120.0}, {"height", 80.0}, {"align", "right"}}));
    // Both calls are refused, one for a blank address and one because block 0 is a paragraph.
    // Neither may leave an undo step, or the three undos below would stop short of the start.
    EXPECT_FALSE(DocumentImageCommands::replaceUrl(state, {1}, QStringLiteral("  ")));
    EXPECT_FALSE(DocumentImageCommands::setAlignment(state, {0}, QStringLiteral("left")));
    EXPECT_TRUE(DocumentImageCommands::deleteImage(state, {1}));
    EXPECT_EQ(imageDocumentTypes(state.document()), QStringList{"paragraph:A"});
    // Takes back the deletion. The next two undos take back the new address and then the
    // alignment.
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.document().root().children[1].attributes.value("url"), QStringLiteral("/new.png"));
    ASSERT_TRUE(state.undo());
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.document().root().children[1].attributes, sized);

    // The address is handed over as stored, outer blanks included. A blank, non-string or absent
    // value gives nothing.
    EXPECT_EQ(DocumentImageCommands::copyableAddress(imageBlock({{"url", " https://a.b/c.png "}})),
              QString(" https://a.b/c.png "));
    EXPECT_EQ(DocumentImageCommands::copyableAddress(imageBlock({{"url", "  "}})), std::nullopt);
    EXPECT_EQ(DocumentImageCommands::copyableAddress(imageBlock({{"url", 3}})), std::nullopt);
    EXPECT_EQ(DocumentImageCommands::copyableAddress(imageBlock({})), std::nullopt);

    // Block 1 is a picture again after the undos, so the refusal below comes from the read-only
    // state.
    state.setEditable(false);
    EXPECT_FALSE(DocumentImageCommands::deleteImage(state, {1}));
}

// Alignment toggles as a group; colours and links format only a range; the current value is
// read only within one block.
TEST(DocumentFormatCommandsTest, AlignmentColoursAndLinks) {
    const auto centred = [](const QString &text) {
        return DocumentNode::textBlock(BlockTypes::paragraph, text, {{"align", "center"}});
    };
    EditorState all(imageDocumentOf({centred("a"), centred("b")}));
    const TextSelection both{{{0}, 0}, {{1}, 1}};
    // Both blocks are centred already, so the toggle turns the alignment off, removing the key
    // rather than writing another value.
    EXPECT_TRUE(DocumentFormatCommands::_toggleAlignment(all, both, QStringLiteral("center")));
    EXPECT_FALSE(all.document().root().children[0].attributes.contains("align"));
    EXPECT_FALSE(all.document().root().children[1].attributes.contains("align"));

    // One block that is not centred is enough for the toggle to count as off: it centres both
    // instead of clearing the first.
    EditorState some(imageDocumentOf({centred("a"), DocumentNode::paragraph(QStringLiteral("b"))}));
    EXPECT_TRUE(DocumentFormatCommands::_toggleAlignment(some, both, QStringLiteral("center")));
    EXPECT_TRUE(DocumentFormatCommands::isAlignmentSelected(some.document(), both, QStringLiteral("center")));

    EditorState text(imageDocumentOf({DocumentNode::paragraph(QStringLiteral("Hello world")),
                                      DocumentNode::paragraph(QStringLiteral("Second"))}));
    const TextSelection hello = TextSelection::inBlock({0}, 0, 5);
    EXPECT_TRUE(DocumentFormatCommands::_applyColorAttribute(text, hello, "font_color", QStringLiteral("#0B6BCB")));
    EXPECT_EQ(text.document().root().children[0].delta->attributesAt(0).value("font_color"), QStringLiteral("#0B6BCB"));
    EXPECT_EQ(DocumentFormatCommands::currentAttributeValue(text.document(), hello, "font_color"), QString("#0B6BCB"));
    const TextSelection across{{{0}, 2}, {{1}, 3}};
    EXPECT_EQ(DocumentFormatCommands::currentAttributeValue(text.document(), across, "font_color"), std::nullopt);
    // No value means removal: the key itself goes, rather than staying with an empty colour.
    EXPECT_TRUE(DocumentFormatCommands::_applyColorAttribute(text, hello, "font_color", std::nullopt));
    EXPECT_FALSE(text.document().root().children[0].delta->attributesAt(0).contains("font_color"));
    // A caret covers no characters to colour, so the call is refused.
    EXPECT_FALSE(DocumentFormatCommands::_applyColorAttribute(text, TextSelection::caret({0}, 2), "font_color",
                                                              QStringLiteral("#AD1A1A")));

    EXPECT_TRUE(DocumentFormatCommands::_applyHref(text, hello, QStringLiteral("https://x.y")));
    // Offsets 1 to 8 reach past the linked part, 0 to 5, and still report its link.
    EXPECT_EQ(DocumentFormatCommands::_currentHref(text, TextSelection::inBlock({0}, 1, 8)), QString("https://x.y"));
    EXPECT_EQ(DocumentFormatCommands::_currentHref(text, across), std::nullopt);
    // The six digits carry no alpha and the swatch is opaque: fromRgba reads alpha first, here FF
    // in front of 0B6BCB.
    EXPECT_EQ(DocumentFormatCommands::swatchColor(QStringLiteral("#0B6BCB")), QColor::fromRgba(0xFF0B6BCB));
}

// At a caret the bold button follows the toggled style; the text stays as it was.
TEST(DocumentFormatCommandsTest, BoldAtACaretFlipsOnlyTheToggledStyle) {
    EditorState state(imageDocumentOf({DocumentNode::paragraph(QStringLiteral("plain"))}));
    const TextSelection caret = TextSelection::caret({0}, 5);
    state.updateSelection(caret);
    const EditorDocument before = state.document();
    EXPECT_FALSE(DocumentFormatCommands::isInlineSelected(state, caret, "bold"));
    // The toggled style is kept outside the document. The document therefore compares equal, while
    // isInlineSelected, which is given the state, already answers yes.
    DocumentFormatCommands::_toggleInlineAttribute(state, QStringLiteral("bold"));
    EXPECT_EQ(state.document(), before);
    EXPECT_TRUE(DocumentFormatCommands::isInlineSelected(state, caret, "bold"));

    const TextSelection range = TextSelection::inBlock({0}, 0, 5);
    // The toggle takes no selection argument and works on the state's own, so the range has to be
    // set first. With a range, the same call formats the characters themselves.
    state.updateSelection(range);
    EXPECT_TRUE(DocumentFormatCommands::_toggleInlineAttribute(state, QStringLiteral("bold")));
    EXPECT_TRUE(DocumentFormatCommands::isInlineSelected(state, range, "bold"));
}
