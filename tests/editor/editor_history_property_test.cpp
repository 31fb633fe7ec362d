/*
 * Applies long random series of edits to an editor state and checks that undoing everything gives
 * back the document and selection from before the first edit, and that redoing everything gives
 * back the last edited ones. The generator builds each transaction against the current document
 * and predicts whether it will apply; the test holds the state to that prediction and requires a
 * refused transaction to change nothing. All randomness and the clock come from the test, so a
 * failure can be replayed from the seed it prints.
 */
#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/editor_state.h"

#include "editor_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace inkvale;
using History = EditorTransaction::History;

namespace {

// Random edits over documents with CJK text, emoji (surrogate pairs and joined sequences) and
// line feeds inside blocks.
class RandomEditor {
public:
    // The same seed repeats the same draws, provided the same standard library is used: the
    // engine's output is fixed by the C++ standard, the distribution's mapping is not.
    explicit RandomEditor(unsigned seed) : _random(seed) {}

    // Both bounds are included and high must not be below low, so callers rule out empty lists
    // before drawing an index.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(_random); }
    bool chance(int percent) { return number(1, 100) <= percent; }

    // The result is never empty, since at least one piece is drawn; block() relies on this when it
    // looks at the first character. Pieces differ in UTF-16 length: "a" takes 1 unit, 😀 takes 2
    // and the joined family 8.
    QString text(int maxPieces = 4) {
        static const QStringList pieces{QStringLiteral("a"), QStringLiteral("Zh"), QStringLiteral("中"),
                                        QStringLiteral("文字"), QStringLiteral("😀"), QStringLiteral("👨‍👩‍👧"),
                                        QStringLiteral("\n"), QStringLiteral(" "), QStringLiteral("　"),
                                        QStringLiteral("，")};
        QString out;
        const int count = number(1, maxPieces);
        for (int k = 0; k < count; ++k) out += pieces.at(number(0, static_cast<int>(pieces.size()) - 1));
        return out;
    }

    QVariantMap inlineAttributes() {
        switch (number(0, 4)) {
        case 0: return {{InlineAttributes::bold, true}};
        case 1: return {{InlineAttributes::italic, true}, {InlineAttributes::bold, QVariant()}};
        case 2: return {{InlineAttributes::href, QStringLiteral("https://example.org/%1").arg(number(0, 3))}};
        case 3: return {{InlineAttributes::bold, QVariant()}, {InlineAttributes::italic, QVariant()}};
        default: return {{InlineAttributes::underline, true}};
        }
    }

    DocumentNode block(int depth = 0) {
        DocumentNode node = chance(15) ? DocumentNode(BlockTypes::divider)
                                       : DocumentNode::textBlock(chance(70) ? QString(BlockTypes::paragraph)
                                                                            : QString(BlockTypes::bulletedList),
                                                                 text());
        if (node.delta && chance(30)) {
            // The formatted range covers a whole code point: for text starting with 😀 it is 2
            // units long, as a length of 1 would cut the surrogate pair.
            const int first = node.delta->toPlainText().at(0).isHighSurrogate() ? 2 : 1;
            node.delta->format(0, first, inlineAttributes());
        }
        // Children stop at depth 2, so a block built from depth 0 spans at most three levels.
        if (depth < 2 && chance(20)) node.children.push_back(block(depth + 1));
        return node;
    }

    EditorDocument document() {
        EditorDocument out;
        const int count = number(1, 5);
        for (int k = 0; k < count; ++k) out.root().children.push_back(block());
        return out;
    }

    QList<NodePath> textPaths(const EditorDocument &document) {
        QList<NodePath> out;
        document.walk([&](const DocumentNode &node, const NodePath &path) {
            if (node.delta) out.append(path);
            return true;
        });
        return out;
    }

    QList<NodePath> blockPaths(const EditorDocument &document) {
        QList<NodePath> out;
        document.walk([&](const DocumentNode &, const NodePath &path) {
            // The empty path is the root itself. Leaving it out keeps the random edits from
            // deleting or reformatting the root.
            if (!path.isEmpty()) out.append(path);
            return true;
        });
        return out;
    }

    // A caret place off the middle of surrogate pairs.
    std::optional<TextPosition> position(const EditorDocument &document) {
        const QList<NodePath> paths = textPaths(document);
        if (paths.isEmpty()) return std::nullopt;
        const NodePath path = paths.at(number(0, static_cast<int>(paths.size()) - 1));
        const QString text = document.nodeAt(path)->plainText();
        int offset = number(0, static_cast<int>(text.size()));
        // An offset on a low surrogate would split a pair, so it moves one unit on: in "a😀", 2
        // becomes 3. The ends of the text need no such step, and at(text.size()) would be out of
        // range.
        if (offset > 0 && offset < text.size() && text.at(offset).isLowSurrogate()) ++offset;
        return TextPosition{path, offset};
    }

    // One random transaction; `valid` tells whether it is meant to apply.
    EditorTransaction transaction(const EditorDocument &document, bool &valid) {
        EditorTransaction out;
        valid = true;
        // Without a text block there is no position, and kinds 0 to 5 then fall through to the
        // last branch, which builds a transaction meant to fail. The same happens to kinds 6, 7
        // and 9 when there are too few blocks.
        const auto at = position(document);
        const QList<NodePath> blocks = blockPaths(document);
        const int kind = number(0, 11);
        if (kind <= 2 && at) {
            out.insertText(at->path, at->offset, text(2)).setHistory(chance(70) ? History::typing : History::newStep);
            // This caret goes where the insertion began, in front of the new text rather than
            // behind it.
            if (chance(50)) out.setSelectionAfter(TextSelection::caret(at->path, at->offset));
        } else if (kind == 3 && at) {
            const QString whole = document.nodeAt(at->path)->plainText();
            auto end = at->offset + number(0, 4);
            end = std::min<int>(end, static_cast<int>(whole.size()));
            // The end is clamped to the text first and then kept off the middle of a pair. In "a😀"
            // from offset 0, a draw of 2 ends on the low surrogate, so 3 units are deleted.
            if (end < whole.size() && end > 0 && whole.at(end).isLowSurrogate()) ++end;
            out.deleteText(at->path, at->offset, end - at->offset).setHistory(chance(60) ? History::deletion : History::newStep);
        } else if (kind == 4 && at) {
            const QString whole = document.nodeAt(at->path)->plainText();
            int end = std::min<int>(at->offset + number(0, 3), static_cast<int>(whole.size()));
            if (end < whole.size() && end > 0 && whole.at(end).isLowSurrogate()) ++end;
            out.replaceText(at->path, at->offset, end - at->offset, text(), inlineAttributes());
        } else if (kind == 5 && at) {
            const int length = static_cast<int>(document.nodeAt(at->path)->textLength()) - at->offset;
            // The range may be empty or reach the end of the block; the lower bound of 0 keeps the
            // draw's limits in order.
            int end = at->offset + number(0, std::max(0, length));
            const QString whole = document.nodeAt(at->path)->plainText();
            if (end < whole.size() && end > 0 && whole.at(end).isLowSurrogate()) ++end;
            out.formatText(at->path, at->offset, end - at->offset, inlineAttributes());
        } else if (kind == 6 && !blocks.isEmpty()) {
            const NodePath path = blocks.at(number(0, static_cast<int>(blocks.size()) - 1));
            out.updateNode(path, {{BlockAttributes::align, chance(50) ? QVariant(QStringLiteral("center")) : QVariant()},
                                  {BlockAttributes::backgroundColor, QStringLiteral("#%1").arg(number(0, 9))}});
        } else if (kind == 7 && !blocks.isEmpty()) {
            const NodePath path = blocks.at(number(0, static_cast<int>(blocks.size()) - 1));
            if (chance(50)) {
                out.formatNode(path, BlockTypes::sceneParagraph, {{BlockAttributes::level, number(1, 3)}});
            } else {
                out.formatNode(path, BlockTypes::quote, {}, chance(80) ? std::optional<TextDelta>(TextDelta(text())) : std::nullopt);
            }
            out.setHistory(chance(30) ? History::mergeWithPrevious : History::newStep);
        } else if (kind == 8) {
            NodePath path = blocks.isEmpty() ? NodePath{0} : blocks.at(number(0, static_cast<int>(blocks.size()) - 1));
            if (chance(50)) path = NodePaths::next(path);
            const DocumentNode *parent = document.nodeAt(NodePaths::parent(path));
            // An index equal to the number of children appends, so 3 is valid among three blocks.
            // In an empty document the path starts as {0}, which fits; moved on to {1} it does
            // not, and apply must refuse it.
            valid = parent && static_cast<size_t>(path.last()) <= parent->children.size();
            std::vector<DocumentNode> nodes;
            const int count = number(1, 2);
            for (int k = 0; k < count; ++k) nodes.push_back(block(1));
            out.insertNodes(path, std::move(nodes));
            if (chance(50)) out.setSelectionAfter(TextSelection::caret(path, 0));
        } else if (kind == 9 && blocks.size() > 1) {
            // Two paths may be a parent and its only child, so deleting the parent can empty the
            // document. The insert branch handles that case with {0}.
            out.deleteNodes(blocks.at(number(0, static_cast<int>(blocks.size()) - 1)));
        } else if (kind == 10) {
            // The parameter hides the member function of the same name, hence this->.
            out.replaceDocument(this->document());
        } else {
            // A transaction whose second step does not fit: it must leave no trace.
            valid = false;
            if (at) out.insertText(at->path, at->offset, text());
            out.deleteText({99}, 0, 1);
        }
        // A transaction with no steps is given one that cannot fit, so that the expected result is
        // a plain refusal.
        if (out.isEmpty()) {
            valid = false;
            out.deleteText({99}, 0, 1);
        }
        return out;
    }

private:
    // Shared by all draws: adding or removing one changes everything generated after it for that
    // seed.
    std::mt19937 _random;
};

} // namespace

TEST(EditorHistoryPropertyTest, UndoAllRestoresTheOriginalAndRedoAllTheFinalDocument) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        RandomEditor random(seed);
        qint64 now = 0;
        EditorState state(random.document());
        // The clock reads now by reference, so each advance below reaches the state at once, and
        // edits fall at varying distances in time.
        state.setClock([&] { return now; });
        // The limits lie far above the 120 steps of a run. If old steps were dropped, undo could
        // not get back to the original.
        state.setHistoryLimits(100000, 100000000);
        std::optional<EditorDocument> original;
        std::optional<TextSelection> originalSelection;
        // Redo ends where the last edit left the selection, not where a later click put it.
        std::optional<TextSelection> lastEditSelection;
        int applied = 0;
        for (int step = 0; step < 120; ++step) {
            now += random.number(0, 1400);
            if (random.chance(30)) {
                const auto at = random.position(state.document());
                // The second position can be dereferenced because the first exists and the
                // document has not changed since. The range may run backwards or across blocks.
                if (at) state.updateSelection(random.chance(70) ? TextSelection::collapsed(*at)
                                                                : TextSelection{*at, *random.position(state.document())});
            }
            if (random.chance(25) && state.selection() && state.selection()->isSingleBlock()) {
                if (!original) {
                    original = state.document();
                    originalSelection = state.selection();
                }
                ASSERT_TRUE(EditorCommands::typeText(state, random.text(1))) << "seed " << seed;
                lastEditSelection = state.selection();
                ++applied;
                continue;
            }
            bool valid = false;
            EditorTransaction transaction = random.transaction(state.document(), valid);
            const EditorDocument before = state.document();
            const std::optional<TextSelection> selectionBefore = state.selection();
            // The original is taken just before the first edit that applies, not at the start,
            // because clicks before it move the selection that undo must restore.
            if (!original && valid) {
                original = before;
                originalSelection = selectionBefore;
            }
            const bool ok = state.apply(std::move(transaction));
            ASSERT_EQ(ok, valid) << "seed " << seed << " step " << step;
            if (!ok) {
                EXPECT_EQ(state.document(), before) << "seed " << seed;
                // The refused transaction may have had a first step that fits, so equality here
                // shows that nothing of it stayed behind.
                EXPECT_EQ(state.selection(), selectionBefore) << "seed " << seed;
            } else {
                lastEditSelection = state.selection();
                ++applied;
            }
            if (state.selection()) {
                // Edits can shorten or remove the block that holds the selection, so it is checked
                // against the document after each transaction.
                ASSERT_TRUE(state.document().isValidSelection(*state.selection())) << "seed " << seed << " step " << step;
            }
        }
        ASSERT_TRUE(original.has_value());
        const EditorDocument final = state.document();
        const std::optional<TextSelection> finalSelection = lastEditSelection;
        int undone = 0;
        while (state.undo()) ++undone;
        EXPECT_GT(undone, 0);
        // Steps can be fewer than edits, as neighbouring edits may have been joined into one; more
        // steps than edits would mean an edit was split.
        EXPECT_LE(undone, applied);
        EXPECT_EQ(state.document(), *original) << "seed " << seed;
        EXPECT_EQ(state.selection(), originalSelection) << "seed " << seed;
        int redone = 0;
        while (state.redo()) ++redone;
        EXPECT_EQ(redone, undone);
        EXPECT_EQ(state.document(), final) << "seed " << seed;
        EXPECT_EQ(state.selection(), finalSelection) << "seed " << seed;
    }
}
