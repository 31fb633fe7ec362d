/*
 * Checks inline formatting at two levels: the run list inside a TextDelta, and the editor commands
 * that rewrite those runs through an EditorState. The command tests build a document, set a
 * selection, call a command and read the runs back from the block's delta. A range selection
 * changes the text at once, while a caret only arms a toggled style that the next typed text takes
 * up. The tests share constants and two helpers but no state, so they can run in any order.
 */
#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"

#include "editor_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

const QVariantMap kBold{{InlineAttributes::bold, true}};
const QVariantMap kItalic{{InlineAttributes::italic, true}};

// Runs: "ab" plain, "cd" bold, "ef" bold and italic.
TextDelta threeRuns() {
    // The offsets in the tests below rest on this text: 0 to 2 is plain, 2 to 4 bold, 4 to 6 bold
    // and italic. The last two runs differ in italic, so they never merge.
    TextDelta delta(QStringLiteral("ab"));
    delta.append(QStringLiteral("cd"), kBold);
    delta.append(QStringLiteral("ef"), {{InlineAttributes::bold, true}, {InlineAttributes::italic, true}});
    return delta;
}

// Bold runs in brackets, one pair per run: "ab[cd][ef]".
QString boldShape(const TextDelta &delta) {
    QString out;
    for (const TextInsert &run : delta.inserts()) {
        // A missing key gives an invalid QVariant, which reads as false, so this shape cannot tell
        // "no bold key" from an explicit false.
        const bool bold = run.attributes.value(InlineAttributes::bold).toBool();
        out += bold ? QLatin1Char('[') + run.text + QLatin1Char(']') : run.text;
    }
    return out;
}

} // namespace

TEST(TextFormattingTest, DeltasStayCanonical) {
    TextDelta delta(QStringLiteral("abc"));
    // Splits "abc" into "a", "b" and "c", hence three runs.
    delta.format(1, 2, kBold);
    EXPECT_EQ(delta.inserts().size(), 3);
    // A null value removes the key instead of storing it. The three runs are then alike again and
    // must merge, or the comparison with a single run would fail.
    delta.format(1, 2, {{InlineAttributes::bold, QVariant()}});
    EXPECT_EQ(delta, TextDelta(QStringLiteral("abc")));
    delta.insert(3, QStringLiteral("d"), {});
    delta.remove(0, 1);
    EXPECT_EQ(delta, TextDelta(QStringLiteral("bcd")));
    TextDelta built;
    built.append(QStringLiteral("x"), kBold);
    built.append(QStringLiteral("y"), kBold);
    EXPECT_EQ(built, TextDelta(QStringLiteral("xy"), kBold));
    // The second argument is an end offset, not a length: 1 to 5 of "abcdef" is "bcde".
    EXPECT_EQ(threeRuns().slice(1, 5).toPlainText(), QStringLiteral("bcde"));
    // Offset 4 lies between "cd" and "ef". Inserted text follows the run on its left, so it is
    // bold without italic; at offset 0 nothing stands on the left and the map is empty.
    EXPECT_EQ(threeRuns().attributesForInsertionAt(4), kBold);
    EXPECT_EQ(threeRuns().attributesForInsertionAt(0), QVariantMap());
}

TEST(TextFormattingTest, ToggleOverRunsSetsUnlessAllHaveIt) {
    const struct {
        int start;
        int end;
        bool allBold;
        QString afterToggle;
    } cases[] = {
        {2, 6, true, QStringLiteral("abcdef")},       // every run bold: bold goes off
        {0, 6, false, QStringLiteral("[abcd][ef]")},  // one plain run: all become bold
        {1, 3, false, QStringLiteral("a[bcd][ef]")},  // across a run boundary
        {3, 5, true, QStringLiteral("ab[c]de[f]")},   // inside bold runs only
        {0, 2, false, QStringLiteral("[abcd][ef]")},
    };
    for (const auto &c : cases) {
        // Toggling rewrites the runs, so each case starts from a new document.
        EditorDocument document;
        document.root().children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, threeRuns()));
        EditorState state(document);
        state.updateSelection(TextSelection::inBlock({0}, c.start, c.end));
        EXPECT_EQ(EditorCommands::rangeHasAttribute(state.document(), *state.selection(), InlineAttributes::bold),
                  c.allBold) << c.start << "-" << c.end;
        ASSERT_TRUE(EditorCommands::toggleInlineAttribute(state, InlineAttributes::bold));
        QString shape = boldShape(*state.document().nodeAt({0})->delta);
        EXPECT_EQ(shape, c.afterToggle) << c.start << "-" << c.end;
        // Switching off writes false, not removal, so the runs keep their italic split.
        if (c.allBold && c.start == 2) {
            // Run 1 is "cd". The value is compared directly because boldShape() would show a
            // removed key in the same way.
            EXPECT_EQ(state.document().nodeAt({0})->delta->inserts().at(1).attributes.value(InlineAttributes::bold),
                      QVariant(false));
        }
    }
}

TEST(TextFormattingTest, RangeFormatAcrossBlocksAndBackwardSelections) {
    EditorDocument document;
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("first")));
    // A divider carries no text. It must neither stop the format nor count as a block that lacks
    // italic.
    document.root().children.push_back(DocumentNode(BlockTypes::divider));
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("second")));
    EditorState state(document);
    // The first position lies after the second, so the range runs from offset 2 of "first" to
    // offset 3 of "second", covering "rst" and "sec".
    state.updateSelection(TextSelection{{{2}, 3}, {{0}, 2}}); // backward
    EXPECT_FALSE(EditorCommands::rangeHasAttribute(state.document(), *state.selection(), InlineAttributes::italic));
    // formatRange() only builds the change and apply() carries it out. The selection is read again
    // below, so it has to survive the change.
    ASSERT_TRUE(state.apply(EditorCommands::formatRange(state.document(), *state.selection(), kItalic)));
    EXPECT_TRUE(EditorCommands::rangeHasAttribute(state.document(), *state.selection(), InlineAttributes::italic));
    EXPECT_EQ(state.document().nodeAt({0})->delta->slice(2, 5), TextDelta(QStringLiteral("rst"), kItalic));
    EXPECT_EQ(state.document().nodeAt({0})->delta->attributesAt(1), QVariantMap());
    EXPECT_EQ(state.document().nodeAt({2})->delta->slice(0, 3), TextDelta(QStringLiteral("sec"), kItalic));
    EXPECT_EQ(state.document().nodeAt({2})->delta->attributesAt(3), QVariantMap());
    // A caret spans no characters, so there is nothing to apply; styling at a caret goes through
    // the toggled style instead.
    EXPECT_TRUE(EditorCommands::formatRange(state.document(), TextSelection::caret({0}, 1), kItalic).isEmpty());
}

TEST(TextFormattingTest, ToggledStyleAtACaret) {
    EditorDocument document;
    TextDelta delta(QStringLiteral("plain"));
    delta.append(QStringLiteral("BOLD"), kBold);
    document.root().children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, delta));
    EditorState state(document);
    int toggles = 0;
    QObject::connect(&state, &EditorState::toggledStyleChanged, [&] { ++toggles; });

    const struct {
        int caret;
        QString typed;
        bool typedBold;
    } cases[] = {
        {5, QStringLiteral("x"), true},  // after plain text: bold switches on
        {9, QStringLiteral("y"), false}, // after bold text: bold switches off
    };
    for (const auto &c : cases) {
        // Both cases edit the same document. Typing "x" at 5 gives "plainxBOLD", so caret 9 stands
        // between "L" and "D", and "y" then gives "plainxBOLyD".
        state.updateSelection(TextSelection::caret({0}, c.caret));
        const quint64 revision = state.revision();
        ASSERT_TRUE(EditorCommands::toggleInlineAttribute(state, InlineAttributes::bold));
        EXPECT_EQ(state.revision(), revision) << "a toggle at a caret changes no text";
        EXPECT_EQ(state.toggledStyle().value(InlineAttributes::bold).toBool(), c.typedBold);
        ASSERT_TRUE(EditorCommands::typeText(state, c.typed));
        const QVariantMap typed = state.document().nodeAt({0})->delta->attributesAt(c.caret);
        EXPECT_EQ(typed.value(InlineAttributes::bold).toBool(), c.typedBold) << c.caret;
        EXPECT_TRUE(state.toggledStyle().isEmpty()) << "the caret moved, so the toggled style is spent";
    }
    // Two signals per case: one when the style is armed, one when typing uses it up.
    EXPECT_EQ(toggles, 4);
    // The next character follows the one before it.
    ASSERT_TRUE(EditorCommands::typeText(state, QStringLiteral("z")));
    // "z" lands at index 10, between the plain "y" and the bold "D", and takes its style from the
    // left.
    EXPECT_FALSE(state.document().nodeAt({0})->delta->attributesAt(10).value(InlineAttributes::bold).toBool());
    // Moving the caret clears a toggled style that was never used.
    state.updateSelection(TextSelection::caret({0}, 0));
    EditorCommands::toggleInlineAttribute(state, InlineAttributes::italic);
    state.updateSelection(TextSelection::caret({0}, 1));
    EXPECT_TRUE(state.toggledStyle().isEmpty());
}
