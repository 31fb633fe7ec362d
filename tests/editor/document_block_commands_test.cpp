/*
 * Runs the block-type, list-type and table commands on small in-memory documents and compares the
 * outcome as text or as a list of node types. Both tests are driven by a table: a row holds the
 * starting blocks and the expected result, and the loop builds a fresh EditorState per row, sets
 * the selection, counts transactionApplied signals and calls the command. The table command reads
 * the selection from the state, while the toggles get it as an argument. Cases that don't fit the
 * tables, such as nested children or a state without a selection, follow the loops.
 */
#include "features/editor/domain/document_block_commands.h"
#include "features/editor/domain/editor_keys.h"

#include "editor_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {

DocumentNode block(QLatin1String type, const QString &text, const QVariantMap &attributes = {}) {
    return DocumentNode::textBlock(type, text, attributes);
}

EditorDocument documentOf(std::vector<DocumentNode> blocks) {
    EditorDocument document;
    document.root().children = std::move(blocks);
    return document;
}

// The blocks below the page, one line each.
QString describeBlocks(const EditorDocument &document) {
    // section() drops the page's own line, and the replace takes one indent of two spaces off the
    // later lines. The first remaining line has no newline before it, so trimmed() removes its
    // indent. A child that was four spaces in ends up two spaces in, so nesting still shows.
    return test::describeDocument(document).section(QLatin1Char('\n'), 1).replace(QStringLiteral("\n  "), QStringLiteral("\n")).trimmed();
}

struct AppliedLog {
    int count = 0;
    QVariantMap extras;
};

} // namespace

// Each toggle decides from the first selected block and re-types every selected block with
// exactly its own attributes, in one transaction that keeps the text input detached.
TEST(DocumentBlockCommandsTest, TogglesRewriteAttributes) {
    // The attributes are picked to tell kept from dropped: a quote turned into a paragraph keeps
    // its background but loses its alignment, and a heading loses both level and alignment.
    const QVariantMap colouredQuote{{BlockAttributes::backgroundColor, QStringLiteral("#fde")},
                                    {BlockAttributes::align, QStringLiteral("center")}};
    const QVariantMap heading1{{BlockAttributes::level, 1}, {BlockAttributes::align, QStringLiteral("right")}};
    const QVariantMap heading2{{BlockAttributes::level, 2}};
    const QVariantMap colouredItem{{BlockAttributes::backgroundColor, QStringLiteral("#eee")}};
    using Toggle = std::function<bool(EditorState &, const TextSelection &)>;
    // Captures by value, since the returned function is stored in the table and runs after type
    // and level have gone out of scope.
    const auto blockToggle = [](QLatin1String type, std::optional<int> level = std::nullopt) -> Toggle {
        return [=](EditorState &state, const TextSelection &selection) {
            return DocumentBlockCommands::_toggleBlockType(state, selection, type, level);
        };
    };
    const auto listToggle = [](QLatin1String type) -> Toggle {
        return [=](EditorState &state, const TextSelection &selection) {
            return DocumentBlockCommands::_toggleListType(state, selection, type);
        };
    };
    const struct {
        const char *name;
        std::vector<DocumentNode> blocks;
        Toggle toggle;
        QString after;
    } cases[] = {
        {"quote on a quote", {block(BlockTypes::quote, QStringLiteral("q"), colouredQuote), block(BlockTypes::heading, QStringLiteral("h"), heading1)},
         blockToggle(BlockTypes::quote), QStringLiteral("paragraph bgColor=#fde |q|\nparagraph |h|")},
        {"quote on a to-do item", {block(BlockTypes::todoList, QStringLiteral("t"), {{BlockAttributes::checked, true}, {BlockAttributes::backgroundColor, QStringLiteral("#abc")}}),
                                   block(BlockTypes::paragraph, QStringLiteral("p"))},
         blockToggle(BlockTypes::quote), QStringLiteral("quote bgColor=#abc |t|\nquote |p|")},
        {"heading 2 on heading 2", {block(BlockTypes::heading, QStringLiteral("a"), heading2), block(BlockTypes::heading, QStringLiteral("b"), heading1)},
         blockToggle(BlockTypes::heading, 2), QStringLiteral("paragraph |a|\nparagraph |b|")},
        {"heading 2 on heading 1", {block(BlockTypes::heading, QStringLiteral("a"), heading1), block(BlockTypes::paragraph, QStringLiteral("b"))},
         blockToggle(BlockTypes::heading, 2), QStringLiteral("heading level=2 |a|\nheading level=2 |b|")},
        {"checkbox on a bulleted item", {block(BlockTypes::bulletedList, QStringLiteral("x"), colouredItem), block(BlockTypes::numberedList, QStringLiteral("y"))},
         listToggle(BlockTypes::todoList), QStringLiteral("todo_list checked=false |x|\ntodo_list checked=false |y|")},
        {"checkbox on a to-do item", {block(BlockTypes::todoList, QStringLiteral("x"), {{BlockAttributes::checked, true}}), block(BlockTypes::paragraph, QStringLiteral("y"))},
         listToggle(BlockTypes::todoList), QStringLiteral("paragraph |x|\nparagraph |y|")},
        {"numbered on paragraphs", {block(BlockTypes::paragraph, QStringLiteral("x"), colouredItem), block(BlockTypes::quote, QStringLiteral("y"))},
         listToggle(BlockTypes::numberedList), QStringLiteral("numbered_list |x|\nnumbered_list |y|")},
    };
    for (const auto &c : cases) {
        EditorDocument document = documentOf(c.blocks);
        // Sits at index 2, past the selection, so a toggle that ran one block too far would change
        // its line.
        document.root().children.push_back(block(BlockTypes::paragraph, QStringLiteral("outside"), colouredItem));
        EditorState state(document);
        // Runs from the start of block 0 to offset 1 of block 1, which is the end of that block,
        // as the second text in each row is one character long.
        const TextSelection selection{{{0}, 0}, {{1}, 1}};
        state.updateSelection(selection);
        AppliedLog log;
        QObject::connect(&state, &EditorState::transactionApplied, [&](const AppliedTransaction &applied) {
            ++log.count;
            log.extras = applied.extras;
        });
        ASSERT_TRUE(c.toggle(state, selection)) << c.name;
        EXPECT_EQ(describeBlocks(state.document()), c.after + QStringLiteral("\nparagraph bgColor=#eee |outside|")) << c.name;
        // Read before the undo below, so only the toggle's own transaction can be in the log.
        EXPECT_EQ(log.count, 1) << c.name;
        EXPECT_EQ(log.extras.value(SelectionExtras::doNotAttachTextService), QVariant(true)) << c.name;
        EXPECT_EQ(state.selection(), selection) << c.name;
        // A single undo has to bring back both blocks with their attributes, which works only if
        // the toggle made one undo step.
        ASSERT_TRUE(state.undo());
        EXPECT_EQ(state.document(), document) << c.name;
    }

    // Children stay with their block.
    DocumentNode parent = block(BlockTypes::bulletedList, QStringLiteral("parent"));
    parent.children.push_back(block(BlockTypes::bulletedList, QStringLiteral("child")));
    EditorState nested(documentOf({parent}));
    // The caret is in the parent at {0}. The child at {0, 0} is not among the selected blocks and
    // keeps its type.
    ASSERT_TRUE(DocumentBlockCommands::_toggleListType(nested, TextSelection::caret({0}, 0), BlockTypes::numberedList));
    EXPECT_EQ(describeBlocks(nested.document()), QStringLiteral("numbered_list |parent|\n  bulleted_list |child|"));

    EditorState readOnly(documentOf({block(BlockTypes::quote, QStringLiteral("q"))}));
    readOnly.setEditable(false);
    // On an editable state this would turn the quote into a paragraph, so the unchanged text below
    // shows that nothing was edited.
    EXPECT_FALSE(DocumentBlockCommands::_toggleBlockType(readOnly, TextSelection::caret({0}, 0), BlockTypes::quote));
    EXPECT_FALSE(DocumentBlockCommands::_toggleListType(readOnly, TextSelection::caret({0}, 0), BlockTypes::todoList));
    EXPECT_EQ(describeBlocks(readOnly.document()), QStringLiteral("quote |q|"));
}

TEST(DocumentBlockCommandsTest, TableInsertion) {
    const DocumentNode table = DocumentBlockCommands::tableBlock(2, 3);
    // The first five lines are the table and its first two cells, each with a paragraph. The
    // second cell has column 0 and row 1, so cells are listed down one column before the next
    // begins.
    EXPECT_EQ(test::describeDocument(EditorDocument(table)).section(QLatin1Char('\n'), 0, 4),
              QStringLiteral("table colsLen=3 rowsLen=2\n  table/cell colPosition=0 rowPosition=0\n    paragraph ||\n"
                             "  table/cell colPosition=0 rowPosition=1\n    paragraph ||"));
    // 2 rows by 3 columns make 6 cells. Positions count from zero, so the last cell is in column
    // 2.
    EXPECT_EQ(table.children.size(), 6u);
    EXPECT_EQ(table.children.back().attributes.value(BlockAttributes::columnPosition), QVariant(2));

    const struct {
        const char *name;
        std::vector<DocumentNode> blocks;
        TextSelection selection;
        bool editable;
        // Also gives the expected return value and transaction count: the insertion should succeed
        // exactly when this list has a table.
        QStringList typesAfter;
        std::optional<TextSelection> selectionAfter;
    } cases[] = {
        {"replaces an empty paragraph", {block(BlockTypes::paragraph, QStringLiteral("a")), DocumentNode::paragraph()},
         TextSelection::caret({1}, 0), true, {BlockTypes::paragraph, BlockTypes::table}, TextSelection::caret({1, 0, 0}, 0)},
        {"goes after a paragraph with text", {block(BlockTypes::paragraph, QStringLiteral("ab")), DocumentNode::paragraph()},
         TextSelection::caret({0}, 1), true, {BlockTypes::paragraph, BlockTypes::table, BlockTypes::paragraph},
         TextSelection::caret({1, 0, 0}, 0)},
        {"nothing for a range", {block(BlockTypes::paragraph, QStringLiteral("ab"))}, TextSelection::inBlock({0}, 0, 2), true,
         {BlockTypes::paragraph}, TextSelection::inBlock({0}, 0, 2)},
        {"nothing when read-only", {DocumentNode::paragraph()}, TextSelection::caret({0}, 0), false, {BlockTypes::paragraph},
         TextSelection::caret({0}, 0)},
    };
    // With the caret inside "ab" the paragraph is not split at offset 1: the table goes in at
    // index 1 and the empty paragraph moves to 2. The new caret {1, 0, 0} means block 1, cell 0,
    // paragraph 0.
    for (const auto &c : cases) {
        EditorState state(documentOf(c.blocks));
        state.updateSelection(c.selection);
        state.setEditable(c.editable);
        int applied = 0;
        QObject::connect(&state, &EditorState::transactionApplied, [&](const AppliedTransaction &) { ++applied; });
        const bool inserted = DocumentBlockCommands::_insertTableBlock(state, 2, 3);
        EXPECT_EQ(inserted, c.typesAfter.contains(BlockTypes::table)) << c.name;
        EXPECT_EQ(applied, inserted ? 1 : 0) << c.name;
        QStringList types;
        for (const DocumentNode &node : state.document().root().children) types.append(node.type);
        EXPECT_EQ(types, c.typesAfter) << c.name;
        EXPECT_EQ(state.selection(), c.selectionAfter) << c.name;
    }

    // No selection is set here. That counts as not collapsed, so the insertion is refused even
    // though the page holds an empty paragraph.
    EditorState empty(documentOf({DocumentNode::paragraph()}));
    EXPECT_FALSE(DocumentBlockCommands::_isCollapsedSelection(empty));
    EXPECT_FALSE(DocumentBlockCommands::_insertTableBlock(empty, 2, 2));
}
