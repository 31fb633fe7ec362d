/*
 * Drives the block editor with synthetic key, input-method, mouse and accessibility events and
 * checks two things after them: the model held by the editor state, and the text the widget shows.
 * Input goes from the view into the state as transactions, and the view then shows the state's new
 * document, one text block for each model line. The first two suites are tables of rows run by one
 * body each; the single tests after them cover selection, structure, re-entrant edits, special
 * characters, decorations and size. Nearly all of them end on the same pair of checks:
 * `checkDrift()` compares on demand, while `drifts` holds the mismatches reported along the way.
 */
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"

#include "editor_test_support.h"
#include "editor_view_test_support.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::ShownEditorView;

namespace {

// Paths here have one index, so these helpers reach top-level blocks only; nested blocks need a
// written-out path such as {2, 1}.
TextSelection caret(int block, int offset) { return TextSelection::caret({block}, offset); }
// The first position is the anchor and the second the moving end, whatever their order in the
// text. range(2, 2, 0, 1) is thus a selection made backwards, from the third block up to the
// first.
TextSelection range(int startBlock, int startOffset, int endBlock, int endOffset) {
    return {{{startBlock}, startOffset}, {{endBlock}, endOffset}};
}

// Every model line as a view block, in order: what the projection must show.
QStringList expectedViewBlocks(const QStringList &texts) {
    // Empty parts are kept, so an empty block still yields one empty entry: {"", "a\ncb"} becomes
    // "", "a", "cb".
    QStringList out;
    for (const QString &text : texts) out.append(text.split(u'\n'));
    return out;
}

// One row of the table: `selection` is set on a document of `start` paragraphs, `events` runs,
// then model and view are compared with the last two fields. A line break inside a block stays in
// its string, so {"a\nb"} is one block and {"a", "b"} two.
struct InputScript {
    const char *name;
    QStringList start;
    TextSelection selection;
    std::function<void(ShownEditorView &)> events;
    QStringList expected;
    TextSelection expectedSelection;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes instead of its name.
void PrintTo(const InputScript &script, std::ostream *os) { *os << script.name; }

class InputScriptTest : public ::testing::TestWithParam<InputScript> {};

TEST_P(InputScriptTest, KeysBecomeTransactionsAndTheViewFollows) {
    const InputScript &script = GetParam();
    ShownEditorView shown(test::paragraphDocument(script.start));
    shown.select(script.selection);
    script.events(shown);
    EXPECT_EQ(shown.texts(), script.expected);
    // This must stop the test on failure, because the next line dereferences the selection.
    ASSERT_TRUE(shown.state->selection());
    EXPECT_EQ(*shown.state->selection(), script.expectedSelection);
    // The view is held against the row's expected text and not against the model, so an error
    // shared by model and view still fails.
    EXPECT_EQ(shown.viewBlocks(), expectedViewBlocks(script.expected));
    EXPECT_TRUE(shown.view->checkDrift());
    // The message is evaluated only when the check fails, so `first()` is not called on an empty
    // list.
    EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(u';').toStdString();
}

// One character but two UTF-16 units, the unit all offsets here count in. Two of them typed at
// offset 1 put the caret at 1 + 2 + 2 = 5, and one Backspace after "a" and an emoji goes from
// offset 3 to 1.
const QString emoji = QStringLiteral("\U0001F600");

// Expected carets follow from the start caret plus the typed units: "XY z" at offset 1 ends at 5,
// and the five Chinese characters at offset 2 end at 7.
INSTANTIATE_TEST_SUITE_P(
    BlockEditorView, InputScriptTest,
    ::testing::Values(
        InputScript{"latin", {"ab"}, caret(0, 1), [](auto &s) { s.type("XY z"); }, {"aXY zb"}, caret(0, 5)},
        InputScript{"cjk", {"ab"}, caret(0, 2), [](auto &s) { s.type(QStringLiteral("你好，世界")); },
                    {QStringLiteral("ab你好，世界")}, caret(0, 7)},
        InputScript{"emoji", {"ab"}, caret(0, 1), [](auto &s) { s.type(emoji + emoji); },
                    {"a" + emoji + emoji + "b"}, caret(0, 5)},
        InputScript{"an input method commit (dead keys arrive so)", {"cafe"}, caret(0, 3),
                    [](auto &s) {
                        // `sendEvent` delivers at once, so the model can be checked between the
                        // preedit and the commit. The commit then inserts at the untouched caret
                        // 3, before the "e", and leaves the caret at 4.
                        QInputMethodEvent compose(QStringLiteral("´"), {});
                        QApplication::sendEvent(s.view.get(), &compose);
                        EXPECT_EQ(s.texts(), QStringList{"cafe"}); // the preedit never enters the model
                        QInputMethodEvent commit;
                        commit.setCommitString(QStringLiteral("é"));
                        QApplication::sendEvent(s.view.get(), &commit);
                    },
                    {QStringLiteral("cafée")}, caret(0, 4)},
        InputScript{"a preedit over a selection replaces it through the model", {"abcd"}, range(0, 1, 0, 3),
                    [](auto &s) {
                        // Only the state after the commit is checked, so the row does not fix
                        // which of the two events removes "bc". The one committed character at
                        // offset 1 leaves the caret at 2.
                        QInputMethodEvent preedit(QStringLiteral("ni"), {});
                        QApplication::sendEvent(s.view.get(), &preedit);
                        QInputMethodEvent commit;
                        commit.setCommitString(QStringLiteral("你"));
                        QApplication::sendEvent(s.view.get(), &commit);
                    },
                    {QStringLiteral("a你d")}, caret(0, 2)},
        InputScript{"enter at start", {"abc", "z"}, caret(0, 0), [](auto &s) { s.key(Qt::Key_Return); },
                    {"", "abc", "z"}, caret(1, 0)},
        InputScript{"enter in the middle", {"abc"}, caret(0, 1), [](auto &s) { s.key(Qt::Key_Return); },
                    {"a", "bc"}, caret(1, 0)},
        InputScript{"enter at end then typing", {"abc"}, caret(0, 3),
                    [](auto &s) {
                        // `Key_Enter` is the keypad key, the other rows press `Key_Return`; both
                        // have to split the block.
                        s.key(Qt::Key_Enter);
                        s.type("d");
                    },
                    {"abc", "d"}, caret(1, 1)},
        InputScript{"enter over a selection", {"abcd"}, range(0, 1, 0, 3), [](auto &s) { s.key(Qt::Key_Return); },
                    {"a", "d"}, caret(1, 0)},
        InputScript{"shift enter is a line break in the block", {"ab"}, caret(0, 1),
                    [](auto &s) {
                        // The break counts as one unit of the block's text: "a", the break and "c"
                        // put the caret at 3, still in block 0, although the view shows two text
                        // blocks.
                        s.key(Qt::Key_Return, Qt::ShiftModifier);
                        s.type("c");
                    },
                    {"a\ncb"}, caret(0, 3)},
        InputScript{"backspace joins a line break", {"a\nb"}, caret(0, 2), [](auto &s) { s.key(Qt::Key_Backspace); },
                    {"ab"}, caret(0, 1)},
        InputScript{"backspace at a block start joins the block before", {"ab", "cd"}, caret(1, 0),
                    [](auto &s) { s.key(Qt::Key_Backspace); }, {"abcd"}, caret(0, 2)},
        InputScript{"backspace at the document start does nothing", {"ab"}, caret(0, 0),
                    [](auto &s) { s.key(Qt::Key_Backspace); }, {"ab"}, caret(0, 0)},
        InputScript{"backspace removes a whole emoji", {"a" + emoji}, caret(0, 3),
                    [](auto &s) { s.key(Qt::Key_Backspace); }, {"a"}, caret(0, 1)},
        InputScript{"delete at a block end joins the next block", {"ab", "cd"}, caret(0, 2),
                    [](auto &s) { s.key(Qt::Key_Delete); }, {"abcd"}, caret(0, 2)},
        InputScript{"delete at the document end does nothing", {"ab"}, caret(0, 2),
                    [](auto &s) { s.key(Qt::Key_Delete); }, {"ab"}, caret(0, 2)},
        InputScript{"backspace over three blocks", {"abc", "def", "ghi", "z"}, range(0, 1, 2, 2),
                    [](auto &s) { s.key(Qt::Key_Backspace); }, {"ai", "z"}, caret(0, 1)},
        InputScript{"delete over three blocks selected backwards", {"abc", "def", "ghi"}, range(2, 2, 0, 1),
                    [](auto &s) { s.key(Qt::Key_Delete); }, {"ai"}, caret(0, 1)},
        InputScript{"typing over three blocks", {"abc", "def", "ghi"}, range(0, 1, 2, 2),
                    [](auto &s) { s.type(QStringLiteral("中")); }, {QStringLiteral("a中i")}, caret(0, 2)},
        InputScript{"shift arrows then typing", {"abcd"}, caret(0, 1),
                    [](auto &s) {
                        // The anchor stays at 1 while the moving end goes to 3, so "X" replaces
                        // "bc".
                        s.key(Qt::Key_Right, Qt::ShiftModifier);
                        s.key(Qt::Key_Right, Qt::ShiftModifier);
                        s.type("X");
                    },
                    {"aXd"}, caret(0, 2)},
        InputScript{"shift arrows across blocks then typing", {"ab", "cd"}, caret(0, 1),
                    [](auto &s) {
                        // Down keeps the column, so the selection runs from after "a" to after
                        // "c". Typing removes "b", the block boundary and "c" in one go, joining
                        // the rest into "aXd".
                        s.key(Qt::Key_Down, Qt::ShiftModifier);
                        s.type("X");
                    },
                    {"aXd"}, caret(0, 2)},
        InputScript{"word delete backwards", {"hello brave world"}, caret(0, 17),
                    [](auto &s) { s.key(Qt::Key_Backspace, Qt::ControlModifier); }, {"hello brave "}, caret(0, 12)},
        InputScript{"word delete forwards", {"hello world"}, caret(0, 0),
                    [](auto &s) { s.key(Qt::Key_Delete, Qt::ControlModifier); }, {"world"}, caret(0, 0)},
        InputScript{"tab types a tab", {"ab"}, caret(0, 1), [](auto &s) { s.key(Qt::Key_Tab); }, {"a\tb"}, caret(0, 2)},
        InputScript{"a typing burst is undone in one step and redone", {"ab"}, caret(0, 2),
                    [](auto &s) {
                        // Both redo shortcuts are covered. The last undo and Ctrl+Y bring the text
                        // back to what the row expects, so a Ctrl+Y that did nothing would leave
                        // "ab" and fail.
                        s.type("cde");
                        s.key(Qt::Key_Z, Qt::ControlModifier);
                        EXPECT_EQ(s.texts(), QStringList{"ab"});
                        s.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                        EXPECT_EQ(s.texts(), QStringList{"abcde"});
                        s.key(Qt::Key_Z, Qt::ControlModifier);
                        s.key(Qt::Key_Y, Qt::ControlModifier);
                    },
                    {"abcde"}, caret(0, 5)},
        InputScript{"a split block is undone", {"abcd"}, caret(0, 2),
                    [](auto &s) {
                        // Undo has to bring back the caret at offset 2 as well as the text; after
                        // the split it stood at the start of the second block.
                        s.key(Qt::Key_Return);
                        s.key(Qt::Key_Z, Qt::ControlModifier);
                    },
                    {"abcd"}, caret(0, 2)},
        InputScript{"a three-block deletion is undone", {"abc", "def", "ghi"}, range(0, 1, 2, 2),
                    [](auto &s) {
                        // The expected selection is the one from before the deletion, so undo must
                        // restore the whole range and not just a caret at the join.
                        s.key(Qt::Key_Delete);
                        s.key(Qt::Key_Z, Qt::ControlModifier);
                    },
                    {"abc", "def", "ghi"}, range(0, 1, 2, 2)},
        InputScript{"clicking places the caret", {"abcdef"}, caret(0, 0),
                    [](auto &s) {
                        // `textCursor()` returns a copy, so moving it leaves the widget's caret at
                        // 0 and only the click can take it to 6. `cursorRect` is in viewport
                        // coordinates, which is why the click goes to the viewport.
                        QTextCursor atEnd = s.view->textCursor();
                        atEnd.movePosition(QTextCursor::End);
                        QTest::mouseClick(s.view->viewport(), Qt::LeftButton, {}, s.view->cursorRect(atEnd).center());
                    },
                    {"abcdef"}, caret(0, 6)}),
    [](const ::testing::TestParamInfo<InputScript> &info) {
        // GoogleTest takes only letters, digits and underscores in a test name. Two row names that
        // differ in punctuation alone would become the same name, and duplicates are rejected.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// Ways the text widget would edit its own document. None may reach the model, and none may
// leave the screen showing text that is not in it.
struct HostileRow {
    // Used unchanged as the test name, so it may hold only letters, digits and underscores.
    const char *name;
    std::function<void(ShownEditorView &)> attempt;
    bool outsideChangeExpected; // the widget's own API cannot be refused, only undone
};

void PrintTo(const HostileRow &row, std::ostream *os) { *os << row.name; }

class HostileInputTest : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileInputTest, ChangesNothing) {
    ShownEditorView shown(test::paragraphDocument({"alpha beta", "gamma"}));
    // "alpha" is selected so that an attempt has something to drag or overwrite.
    shown.select(range(0, 0, 0, 5));
    const EditorDocument before = shown.state->document();
    // Known clipboard text makes a paste that slips through show up in the comparisons below.
    QApplication::clipboard()->setText(QStringLiteral("PASTED"));
    GetParam().attempt(shown);
    // Lets anything the attempt left in the event queue run before the checks, so a late change is
    // caught too.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.state->document(), before);
    // Holds for `insert_plain_text` as well: the widget's own document did change there, and must
    // show the model's text again by now.
    EXPECT_EQ(shown.viewBlocks(), QStringList({"alpha beta", "gamma"}));
    // An empty history shows that no undoable step was recorded, which comparing the documents
    // alone could not tell.
    EXPECT_FALSE(shown.state->canUndo());
    // A change through the widget's own API has to be reported exactly once; a refused attempt
    // must not be reported at all.
    EXPECT_EQ(shown.drifts.size(), GetParam().outsideChangeExpected ? 1 : 0);
    EXPECT_TRUE(shown.view->checkDrift());
}

INSTANTIATE_TEST_SUITE_P(
    BlockEditorView, HostileInputTest,
    ::testing::Values(
        HostileRow{"drag_move",
                   [](ShownEditorView &s) {
                       // Position 2 lies inside the selected "alpha", so the press lands on the
                       // selection, where a text widget would begin to drag the text instead of
                       // selecting anew. The first move of 60 pixels is well past the usual
                       // distance for starting a drag.
                       QTextCursor inside = s.view->textCursor();
                       inside.setPosition(2);
                       const QPoint from = s.view->cursorRect(inside).center();
                       QTest::mousePress(s.view->viewport(), Qt::LeftButton, {}, from);
                       QTest::mouseMove(s.view->viewport(), from + QPoint(0, 60));
                       QTest::mouseMove(s.view->viewport(), from + QPoint(80, 80));
                       QTest::mouseRelease(s.view->viewport(), Qt::LeftButton, {}, from + QPoint(80, 80));
                   },
                   false},
        HostileRow{"context_menu",
                   [](ShownEditorView &s) {
                       // The request must come out once as a signal and no popup may open: the
                       // stock menu of a text widget offers cut and paste on its own document.
                       QSignalSpy requested(s.view.get(), &BlockEditorView::contextMenuRequested);
                       QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), s.view->mapToGlobal(QPoint(10, 10)));
                       QApplication::sendEvent(s.view->viewport(), &menu);
                       EXPECT_EQ(requested.size(), 1);
                       EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
                   },
                   false},
        HostileRow{"widget_undo", [](ShownEditorView &s) { s.view->QTextEdit::undo(); }, false},
        HostileRow{"insert_plain_text", [](ShownEditorView &s) { s.view->insertPlainText(QStringLiteral("ZZ\nZZ")); },
                   true},
        HostileRow{"accessible_insert",
                   [](ShownEditorView &s) {
                       // Assistive tools may read and select but get no editing interface.
                       // Selecting 6 to 10 ("beta") is allowed, as the row's checks compare text
                       // and history, not the selection. A failed ASSERT leaves only this lambda;
                       // the checks in the test body still run.
                       QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(s.view.get());
                       ASSERT_NE(accessible, nullptr);
                       EXPECT_EQ(accessible->editableTextInterface(), nullptr);
                       ASSERT_NE(accessible->textInterface(), nullptr);
                       EXPECT_EQ(accessible->textInterface()->text(0, 5), QStringLiteral("alpha"));
                       accessible->textInterface()->setSelection(0, 6, 10);
                   },
                   false}),
    [](const ::testing::TestParamInfo<HostileRow> &info) { return std::string(info.param.name); });

// The caret starts at 1 and Shift+Right alone should act, giving 1 to 2. That final range also
// shows that the ignored typing, Return and Backspace did not move the caret.
TEST(BlockEditorViewTest, ReadOnlyShowsSelectsAndScrollsButChangesNothing) {
    ShownEditorView shown(test::paragraphDocument({"alpha", "beta"}));
    shown.state->setEditable(false);
    shown.select(caret(0, 1));
    shown.type("xyz");
    shown.key(Qt::Key_Return);
    shown.key(Qt::Key_Backspace);
    shown.key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(shown.texts(), QStringList({"alpha", "beta"}));
    EXPECT_EQ(*shown.state->selection(), range(0, 1, 0, 2));
    EXPECT_TRUE(shown.drifts.isEmpty());
}

TEST(BlockEditorViewTest, ProgrammaticSelectionMovesTheViewWithoutEchoOrScroll) {
    QStringList many;
    // Enough paragraphs to put block 150 far below the 1st screen, so an unwanted scroll would
    // change the scroll bar's value.
    for (int k = 0; k < 200; ++k) many.append(QStringLiteral("Paragraph %1").arg(k));
    ShownEditorView shown(test::paragraphDocument(many));
    shown.select(caret(0, 0));
    // Created after the first `select`, so it counts only the update below.
    QSignalSpy changes(shown.state.get(), &EditorState::selectionChanged);
    const int scroll = shown.view->verticalScrollBar()->value();
    // The range runs backwards, anchor 9 and moving end 3, so swapped ends would show in the two
    // cursor checks.
    shown.state->updateSelection(range(150, 9, 150, 3), SelectionUpdateReason::transaction, SelectionExtras::quiet());
    // One signal and an unchanged reason together rule out an echo: a view that wrote its moved
    // cursor back would add a second change or turn the reason into `uiEvent`.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(shown.state->selectionReason(), SelectionUpdateReason::transaction);
    EXPECT_EQ(shown.view->textCursor().anchor(), *shown.view->projector().documentPosition({{150}, 9}));
    EXPECT_EQ(shown.view->textCursor().position(), *shown.view->projector().documentPosition({{150}, 3}));
    EXPECT_EQ(shown.view->verticalScrollBar()->value(), scroll);
    // The author's selection reaches the model, backward kept.
    shown.key(Qt::Key_Left, Qt::ShiftModifier);
    // Shift+Left moves the end from 3 to 2 and keeps the anchor at 9. Had the view put the range
    // in forward order, the key would have moved the other end.
    EXPECT_EQ(*shown.state->selection(), range(150, 9, 150, 2));
    EXPECT_EQ(shown.state->selectionReason(), SelectionUpdateReason::uiEvent);
    EXPECT_TRUE(shown.drifts.isEmpty());
}

TEST(BlockEditorViewTest, StructuralTransactionsAndReplacementsAreProjected) {
    ShownEditorView shown(test::paragraphDocument({"one", "two"}));
    DocumentNode image(BlockTypes::image);
    DocumentNode parent = DocumentNode::paragraph(QStringLiteral("parent"));
    parent.children.push_back(DocumentNode::paragraph(QStringLiteral("child")));
    EditorTransaction insert;
    // Block 1 is the new image once the first step has run, and it has no children, so the second
    // step has no target. The first step must not remain either, or the block counts below would
    // be off.
    insert.insertNodes({1}, {image, parent}).insertText({1, 0}, 0, QStringLiteral("x"));
    ASSERT_FALSE(shown.state->apply(std::move(insert))); // no block at [1, 0]: refused whole
    EditorTransaction valid;
    // Each step's path is read after the steps before it: with two nodes inserted at 1 the list is
    // "one", image, parent, "two", so {3} deletes "two".
    valid.insertNodes({1}, {image, parent}).insertText({0}, 3, QStringLiteral("!")).deleteNodes({3});
    ASSERT_TRUE(shown.state->apply(std::move(valid)));
    // The image shows as one empty text block, and a child follows its parent as a block of its
    // own.
    EXPECT_EQ(shown.viewBlocks(), QStringList({"one!", "", "parent", "child"}));
    EditorTransaction nested;
    // The insertion comes first because removing the image at {1} moves the parent from index 2 to
    // 1. The new child holds a line break and so adds two view blocks.
    nested.insertNode({2, 1}, DocumentNode::paragraph(QStringLiteral("late\nchild"))).deleteNodes({1});
    ASSERT_TRUE(shown.state->apply(std::move(nested)));
    EXPECT_EQ(shown.viewBlocks(), QStringList({"one!", "parent", "child", "late", "child"}));
    // Two undos suffice for the two applied transactions; the refused one left no step behind.
    ASSERT_TRUE(shown.state->undo());
    ASSERT_TRUE(shown.state->undo());
    EXPECT_EQ(shown.viewBlocks(), QStringList({"one", "two"}));
    EditorTransaction replace;
    replace.replaceDocument(EditorDocument());
    ASSERT_TRUE(shown.state->apply(std::move(replace)));
    // Even an empty document shows one empty block, since a `QTextDocument` has at least one.
    EXPECT_EQ(shown.viewBlocks(), QStringList({""}));
    ASSERT_TRUE(shown.state->undo());
    EXPECT_EQ(shown.viewBlocks(), QStringList({"one", "two"}));
    EXPECT_TRUE(shown.view->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty());
}

TEST(BlockEditorViewTest, TransactionsAppliedFromInsideTheStreamStayInOrder) {
    ShownEditorView shown(test::paragraphDocument({"ab"}));
    EditorState *state = shown.state.get();
    // A listener connected before the view answers every typed "@" with a second transaction.
    QObject::disconnect(state, nullptr, shown.view.get(), nullptr);
    // `apply` is called here while the signal for the typed "@" is still being delivered. The text
    // is then "ab@", so the answer goes in at offset 3. Its own signal finds text ending in "name"
    // and is not answered, which ends the recursion.
    QObject::connect(state, &EditorState::transactionApplied, state, [state](const AppliedTransaction &applied) {
        if (applied.origin == AppliedTransaction::Origin::edit && state->document().root().children[0].plainText().endsWith('@')) {
            EditorTransaction answer;
            answer.insertText({0}, int(state->document().root().children[0].textLength()), QStringLiteral("name"));
            state->apply(std::move(answer));
        }
    });
    // Qt calls slots in the order they were connected, so the view has to be given the state after
    // the listener is in place; otherwise it would hear of the "@" first and the order under test
    // would not arise.
    shown.view->setEditorState(state);
    shown.select(caret(0, 2));
    shown.type("@");
    EXPECT_EQ(shown.texts(), QStringList{"ab@name"});
    EXPECT_EQ(shown.viewBlocks(), QStringList{"ab@name"});
    EXPECT_TRUE(shown.drifts.isEmpty());
}

// Characters the text document reads as structure: shown as one stand-in each, so offsets
// stay equal, while the model (and the saved file) keep them.
TEST(BlockEditorViewTest, SpecialCharactersKeepOffsetsAndTheSavedText) {
    const struct {
        const char *name;
        QString text;
    } rows[] = {
        {"line separator", QStringLiteral("a\u2028b")},
        {"paragraph separator", QStringLiteral("a\u2029b")},
        {"object character", QStringLiteral("a\uFFFCb")},
        {"no-break space", QStringLiteral("a\u00A0b")},
        {"carriage return", QStringLiteral("a\rb")},
        {"frame marks", QStringLiteral("a\uFDD0\uFDD1b")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ShownEditorView shown(test::paragraphDocument({row.text, QStringLiteral("next")}));
        // Taken from the row because the lengths differ: the frame marks are two characters and
        // make 4 units, the other rows 3.
        const int length = int(row.text.size());
        shown.select(caret(0, length));
        shown.type("z");
        // A separator passed on as it is would split the paragraph and give a third block.
        EXPECT_EQ(shown.view->document()->blockCount(), 2);
        // `QTextBlock::length()` counts the block's closing separator, hence the 1 taken off; the
        // 1 added is the typed "z".
        EXPECT_EQ(shown.view->document()->findBlockByNumber(0).length() - 1, length + 1);
        EXPECT_EQ(shown.view->textCursor().position(), length + 1);
        EXPECT_EQ(shown.texts().first(), row.text + "z");
        // Offsets after the character line up: the next block starts where the model says.
        EXPECT_EQ(shown.view->document()->findBlockByNumber(1).position(), length + 2);
        EXPECT_EQ(shown.state->document(), test::paragraphDocument({row.text + "z", QStringLiteral("next")}));
        EXPECT_TRUE(encodeEditorDocumentToMarkdown(shown.state->document(), EditorProfile::novel).contains(row.text + "z"));
        EXPECT_TRUE(shown.drifts.isEmpty());
    }
}

TEST(BlockEditorViewTest, DecorationsNeverChangeTextAndAreNotMistakenForEdits) {
    ShownEditorView shown(test::paragraphDocument({"# Title", "body\nsecond line"}));
    int formatterCalls = 0;
    // Works on model nodes, not view blocks: "body" and "second line" come from a single node, and
    // the view must spread the one format over both lines.
    shown.view->setBlockFormatter([&](const DocumentNode &node, const NodePath &, QTextBlockFormat &format) {
        ++formatterCalls;
        format.setBottomMargin(12);
        if (!node.plainText().startsWith('#')) format.setTextIndent(24);
    });
    shown.view->setLayoutFormatter([](const DocumentNode &node, const NodePath &) {
        QList<QTextLayout::FormatRange> ranges;
        if (node.plainText().startsWith('#')) {
            QTextCharFormat hidden;
            hidden.setForeground(Qt::transparent);
            // Covers the two units of "# " and only colours them, so they stay in the text and
            // keep their offsets.
            ranges.append({0, 2, hidden});
        }
        return ranges;
    });
    // The checks wait for one pass of the event loop, so the formatting need not happen inside the
    // setters.
    QCoreApplication::processEvents();
    EXPECT_GT(formatterCalls, 0);
    const QTextBlock second = shown.view->document()->findBlockByNumber(1);
    // The indent belongs to a paragraph's first line and the bottom margin to its last, so the two
    // text blocks of one node look like one paragraph.
    EXPECT_EQ(second.blockFormat().textIndent(), 24);
    EXPECT_EQ(second.blockFormat().bottomMargin(), 0); // a continuation line follows
    EXPECT_EQ(second.next().blockFormat().textIndent(), 0);
    EXPECT_EQ(second.next().blockFormat().bottomMargin(), 12);
    EXPECT_EQ(shown.view->document()->firstBlock().layout()->formats().size(), 1);
    // Offset 4 is just before the line break, so the "!" goes at the end of the first line, in a
    // block that already has its decorations.
    shown.select(caret(1, 4));
    shown.type("!");
    EXPECT_EQ(shown.texts(), QStringList({"# Title", "body!\nsecond line"}));
    EXPECT_TRUE(shown.view->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty());
}

} // namespace

namespace {

// About 100,000 characters: paragraphs of Chinese prose with Latin and dialogue lines, or the
// same lines as one block (pasted text keeps its single line breaks in one block).
EditorDocument largeChapter(bool oneBlock) {
    const QString prose = QStringLiteral("她推开窗，看见远处的灯火一盏盏亮起，风里带着海水的味道。");
    QStringList lines;
    qsizetype size = 0;
    // The size counts one unit per line for its break, so both forms hold about the same amount of
    // text. The dialogue test comes first and wins where both match: k = 31 leaves 4 by 9 and 3 by
    // 7, and gives dialogue.
    for (int k = 0; size < 100'000; ++k) {
        QString line = k % 9 == 4 ? QStringLiteral("@林舟（低声）：“我们该走了。”")
                       : k % 7 == 3 ? QStringLiteral("The harbour lights came on one by one, line %1.").arg(k)
                                    : prose.repeated(4);
        size += line.size() + 1;
        lines.append(line);
    }
    if (oneBlock) return test::paragraphDocument({lines.join(u'\n')});
    return test::paragraphDocument(lines);
}

TEST(BlockEditorViewTest, AHundredThousandCharacterChapterTakesTypingUndoAndSelections) {
    for (const bool oneBlock : {false, true}) {
        SCOPED_TRACE(oneBlock ? "one block of lines" : "paragraphs");
        const EditorDocument document = largeChapter(oneBlock);
        ShownEditorView shown(document, QSize(700, 500));
        const int blocks = int(document.root().children.size());
        // With one block this is 1 / 2 = 0, the only valid index; the middle is then reached
        // through the offset instead.
        const int middleBlock = blocks / 2;
        const int middleOffset = oneBlock ? int(document.root().children[0].textLength() / 2) : 3;
        shown.select(caret(middleBlock, middleOffset));
        shown.view->jumpTo(middleBlock, 0.3);
        // `jumpTo` is given a block, but in the one-block form the caret stands half way down that
        // block, so it is brought into view separately.
        shown.view->ensureCursorVisible();
        shown.type(QStringLiteral("Edit 编辑"));
        shown.key(Qt::Key_Return);
        shown.type(QStringLiteral("新段"));
        shown.key(Qt::Key_Backspace);
        // Two lines down from the caret are selected and then replaced by a single character,
        // which crosses block boundaries in one form and line breaks in the other.
        shown.key(Qt::Key_Down, Qt::ShiftModifier);
        shown.key(Qt::Key_Down, Qt::ShiftModifier);
        shown.type(QStringLiteral("替"));
        shown.key(Qt::Key_PageDown);
        shown.key(Qt::Key_End, Qt::ControlModifier);
        shown.type(QStringLiteral("end"));
        // Without this, edits that had no effect would let the comparison after the undos pass.
        EXPECT_NE(shown.state->document(), document);
        // The limit keeps a history that does not empty from looping for good; such a history then
        // fails the next check.
        for (int k = 0; k < 20 && shown.state->canUndo(); ++k) shown.key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(shown.state->document(), document);
        shown.key(Qt::Key_Y, Qt::ControlModifier);
        shown.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // After two redos the exact text is not compared, only that the view still matches the
        // model.
        EXPECT_EQ(shown.viewBlocks().size(), shown.view->document()->blockCount());
        EXPECT_TRUE(shown.view->checkDrift());
        EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(u';').toStdString();
    }
}

} // namespace
