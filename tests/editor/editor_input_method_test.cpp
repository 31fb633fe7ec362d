/*
 * Sends input-method events to a shown editor view and checks what reaches the model, the view and
 * an input interceptor. Two table-driven suites run scripts of events: one compares the final
 * text, the selection and the result of one undo, the other the sequence of interceptor calls. The
 * rule behind them is that composing text stays in the view's layout until it is committed or
 * settled, and then enters the model as ordinary text. A separate test covers an edit made by code
 * after an open composition is settled.
 */
#include "features/editor/presentation/editor_composition.h"
#include "features/editor/presentation/shell_committed_text_interceptor.h"

#include "editor_view_test_support.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::ShownEditorView;

namespace {

TextSelection imeCaret(int block, int offset) { return TextSelection::caret({block}, offset); }

void imeSend(ShownEditorView &shown, const QString &preedit, const QString &commit = {}, int replaceFrom = 0,
             int replaceLength = 0, const QList<QInputMethodEvent::Attribute> &attributes = {}) {
    QInputMethodEvent event(preedit, attributes);
    // A plain preedit event carries no commit string. An empty commit still has to be set when it
    // comes with a replacement, since that asks for text to be removed. replaceFrom counts from
    // the caret, so it can be negative.
    if (!commit.isEmpty() || replaceLength != 0) event.setCommitString(commit, replaceFrom, replaceLength);
    // sendEvent delivers before it returns, so the event can live on the stack and callers can
    // check the effect on the next line.
    QApplication::sendEvent(shown.view.get(), &event);
}

QString imeShownPreedit(const ShownEditorView &shown) {
    // Qt keeps preedit text in the layout of the caret's block, outside the document's own text,
    // so toPlainText() does not show it.
    return shown.view->textCursor().block().layout()->preeditAreaText();
}

struct ImeScript {
    const char *name;
    QStringList start;
    TextSelection selection;
    // The script may hold expectations of its own, for states that exist only in the middle of a
    // composition.
    std::function<void(ShownEditorView &)> events;
    QStringList expected;
    TextSelection expectedSelection;
    // What one undo leaves; empty when undo is not part of the row.
    QStringList afterUndo;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then print the row's name instead of its raw bytes.
void PrintTo(const ImeScript &script, std::ostream *os) { *os << script.name; }

class ImeScriptTest : public ::testing::TestWithParam<ImeScript> {};

TEST_P(ImeScriptTest, CommitsEnterTheModelAsOneStepAndThePreeditNever) {
    const ImeScript &script = GetParam();
    ShownEditorView shown(test::paragraphDocument(script.start));
    shown.select(script.selection);
    script.events(shown);
    EXPECT_EQ(shown.texts(), script.expected);
    ASSERT_TRUE(shown.state->selection());
    EXPECT_EQ(*shown.state->selection(), script.expectedSelection);
    EXPECT_TRUE(shown.view->checkDrift());
    // The message is evaluated only when the check fails, which is when drifts has a first entry
    // to read.
    EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(u';').toStdString();
    if (!script.afterUndo.isEmpty()) {
        ASSERT_TRUE(shown.state->undo());
        EXPECT_EQ(shown.texts(), script.afterUndo);
        EXPECT_TRUE(shown.view->checkDrift());
    }
}

// Replacement ranges count from the caret and stop at the block's edges. With the caret at 3 in
// "abcd", from -2 with length 2 covers "bc" and gives "a你d". At offset 1 of "cd", from -5 with
// length 9 would run from -4 to 5; it is cut to 0 to 2, so "X" replaces that block and "ab" is
// untouched. Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    BlockEditorView, ImeScriptTest,
    ::testing::Values(
        ImeScript{"preedit_only",
                  {"abcd"},
                  imeCaret(0, 2),
                  [](ShownEditorView &s) {
                      imeSend(s, QStringLiteral("ni"));
                      imeSend(s, QStringLiteral("nihao"));
                      // Each preedit replaces the one before, so the result is "nihao" and not
                      // "ninihao".
                      EXPECT_EQ(imeShownPreedit(s), QStringLiteral("nihao"));
                      EXPECT_EQ(s.view->document()->toPlainText(), QStringLiteral("abcd"));
                  },
                  {"abcd"},
                  imeCaret(0, 2),
                  {}},
        ImeScript{"preedit_then_commit",
                  {"abcd"},
                  imeCaret(0, 2),
                  [](ShownEditorView &s) {
                      imeSend(s, QStringLiteral("ni"));
                      imeSend(s, QString(), QStringLiteral("你"));
                      EXPECT_EQ(imeShownPreedit(s), QString());
                      imeSend(s, QStringLiteral("hao"));
                      imeSend(s, QString(), QStringLiteral("好"));
                  },
                  {QStringLiteral("ab你好cd")},
                  imeCaret(0, 4),
                  {QStringLiteral("ab你cd")}}, // each commit is its own step
        ImeScript{"replacement_relative_to_the_caret",
                  {"abcd"},
                  imeCaret(0, 3),
                  [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("你"), -2, 2); },
                  {QStringLiteral("a你d")},
                  imeCaret(0, 2),
                  {"abcd"}},
        ImeScript{"replacement_clamped_to_the_block",
                  {"ab", "cd"},
                  imeCaret(1, 1),
                  [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("X"), -5, 9); },
                  {"ab", "X"},
                  imeCaret(1, 1),
                  {"ab", "cd"}},
        ImeScript{"commit_over_a_selection",
                  {"abcd"},
                  TextSelection::inBlock({0}, 1, 3),
                  [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("你")); },
                  {QStringLiteral("a你d")},
                  imeCaret(0, 2),
                  {"abcd"}},
        ImeScript{"commit_over_blocks",
                  {"abc", "def"},
                  TextSelection{{{0}, 1}, {{1}, 2}},
                  [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("你")); },
                  {QStringLiteral("a你f")},
                  imeCaret(0, 2),
                  {"abc", "def"}},
        ImeScript{"composition_over_a_selection_is_undone_in_one_step",
                  {"abcd"},
                  TextSelection::inBlock({0}, 1, 3),
                  [](ShownEditorView &s) {
                      imeSend(s, QStringLiteral("ni"));
                      // The selected "bc" leaves the model with the first preedit, before anything
                      // is committed. The row's single undo must still bring back "abcd", so
                      // removal and commit have to share one step.
                      EXPECT_EQ(s.texts(), QStringList{"ad"});
                      imeSend(s, QString(), QStringLiteral("你"));
                  },
                  {QStringLiteral("a你d")},
                  imeCaret(0, 2),
                  {"abcd"}},
        ImeScript{"selection_attribute_moves_the_model_selection",
                  {"abcdef"},
                  imeCaret(0, 0),
                  [](ShownEditorView &s) {
                      // The attribute gives start 1 and length 3, which selects offsets 1 to 4 in
                      // the block.
                      imeSend(s, QString(), QString(), 0, 0,
                              {QInputMethodEvent::Attribute(QInputMethodEvent::Selection, 1, 3)});
                  },
                  {"abcdef"},
                  TextSelection::inBlock({0}, 1, 4),
                  {}},
        ImeScript{"read_only_takes_no_commit",
                  {"abcd"},
                  imeCaret(0, 2),
                  [](ShownEditorView &s) {
                      // Set before the first event, so that neither the preedit nor the commit can
                      // change the model.
                      s.state->setEditable(false);
                      imeSend(s, QStringLiteral("ni"));
                      imeSend(s, QString(), QStringLiteral("你"));
                  },
                  {"abcd"},
                  imeCaret(0, 2),
                  {}}),
    [](const ::testing::TestParamInfo<ImeScript> &info) { return std::string(info.param.name); });

TEST(BlockEditorViewComposition, ProgrammaticEditSettlesTheOpenPreeditFirst) {
    ShownEditorView shown(test::paragraphDocument({"abcd"}));
    shown.select(imeCaret(0, 2));
    imeSend(shown, QStringLiteral("ni"));
    ASSERT_TRUE(shown.view->hasComposition());

    settleEditorComposition(*shown.state);
    EXPECT_FALSE(shown.view->hasComposition());
    EXPECT_EQ(imeShownPreedit(shown), QString());
    // Settling keeps the composed letters as text: "ni" goes in at offset 2 and the caret ends at
    // 4.
    EXPECT_EQ(shown.texts(), QStringList{"abnicd"});
    EXPECT_EQ(*shown.state->selection(), imeCaret(0, 4));

    EditorTransaction conversion;
    // Inserting at the start moves the caret from 4 to 5, and the next commit must follow it
    // there. At the old offset 好 would land inside "ni".
    conversion.insertText({0}, 0, QStringLiteral("Z"));
    ASSERT_TRUE(shown.state->apply(std::move(conversion)));
    // The input method starts afresh at the caret, not at the old place.
    imeSend(shown, QStringLiteral("hao"));
    imeSend(shown, QString(), QStringLiteral("好"));
    EXPECT_EQ(shown.texts(), QStringList{QStringLiteral("Zabni好cd")});
    EXPECT_TRUE(shown.view->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty());

    // Nothing open: settling changes nothing.
    const quint64 revision = shown.state->revision();
    settleEditorComposition(*shown.state);
    // An unchanged revision shows that no edit was applied, which comparing the text alone could
    // not.
    EXPECT_EQ(shown.state->revision(), revision);
}

// The typing interceptor's view of input-method input: k keystroke, cN N committed, r reset.
struct ImeInterceptorRow {
    const char *name;
    QStringList start;
    TextSelection selection;
    std::function<void(ShownEditorView &)> events;
    QStringList expected;
};

void PrintTo(const ImeInterceptorRow &row, std::ostream *os) { *os << row.name; }

class ImeInterceptorTest : public ::testing::TestWithParam<ImeInterceptorRow> {};

TEST_P(ImeInterceptorTest, MapsInputToKeystrokesCountsAndResets) {
    const ImeInterceptorRow &row = GetParam();
    ShownEditorView shown(test::paragraphDocument(row.start));
    shown.select(row.selection);
    QStringList seen;
    ShellCommittedTextInterceptor interceptor(
        [&](int characters, bool composing) {
            // Counts are expected only for committed text, so the composing flag must be false in
            // these rows.
            EXPECT_FALSE(composing);
            seen.append(QStringLiteral("c%1").arg(characters));
        },
        [&] { seen.append(QStringLiteral("r")); }, [&] { seen.append(QStringLiteral("k")); });
    // The view is given a pointer to a local object, which is destroyed before shown. It is
    // removed again below so that the view does not keep a dangling pointer.
    shown.view->addInputInterceptor(&interceptor);
    row.events(shown);
    shown.view->removeInputInterceptor(&interceptor);
    EXPECT_EQ(seen, row.expected);
}

// The count is the growth in characters, not the length of the commit, and it stops at 0. Three
// characters over one give 3 - 1 = 2, one over three gives 0 instead of -2, and two over a
// selection of three also give 0. An emoji counts as one although it takes two UTF-16 units. The
// order of the entries matters too: the keystroke is reported before its count.
INSTANTIATE_TEST_SUITE_P(
    BlockEditorView, ImeInterceptorTest,
    ::testing::Values(
        ImeInterceptorRow{"two_cjk_characters", {"ab"}, imeCaret(0, 2),
                       [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("你好")); }, {"k", "c2"}},
        ImeInterceptorRow{"one_emoji", {"ab"}, imeCaret(0, 2),
                       [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("\U0001F600")); }, {"k", "c1"}},
        ImeInterceptorRow{"preedit_keys_count_nothing", {"ab"}, imeCaret(0, 2),
                       [](ShownEditorView &s) {
                           // Both preedits and the commit report a keystroke, but the count comes
                           // once, for the one character committed.
                           imeSend(s, QStringLiteral("n"));
                           imeSend(s, QStringLiteral("ni"));
                           imeSend(s, QString(), QStringLiteral("你"));
                       },
                       {"k", "k", "k", "c1"}},
        ImeInterceptorRow{"preedit_cursor_move_resets", {"ab"}, imeCaret(0, 2),
                       [](ShownEditorView &s) {
                           imeSend(s, QStringLiteral("nihao"));
                           // The preedit text is the same as before and only its cursor moves, to
                           // offset 2. That reports a reset and no keystroke.
                           imeSend(s, QStringLiteral("nihao"), QString(), 0, 0,
                                   {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
                       },
                       {"k", "r"}},
        ImeInterceptorRow{"replacement_counts_the_growth", {"ab"}, imeCaret(0, 2),
                       [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("你好吗"), -1, 1); },
                       {"k", "c2"}},
        ImeInterceptorRow{"replacement_never_below_zero", {"abc"}, imeCaret(0, 3),
                       [](ShownEditorView &s) { imeSend(s, QString(), QStringLiteral("你"), -3, 3); }, {"k", "c0"}},
        ImeInterceptorRow{"composition_over_a_selection", {"abcd"}, TextSelection::inBlock({0}, 0, 3),
                       [](ShownEditorView &s) {
                           // The selection disappears when composing begins, yet its three
                           // characters are still set against the two committed later.
                           imeSend(s, QStringLiteral("ni"));
                           imeSend(s, QString(), QStringLiteral("你好"));
                       },
                       {"k", "k", "c0"}}),
    [](const ::testing::TestParamInfo<ImeInterceptorRow> &info) { return std::string(info.param.name); });

} // namespace
