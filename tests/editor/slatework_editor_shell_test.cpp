/*
 * Drives the editor shell in a real window with mouse, key and input method events and checks
 * focus, caret, scrolling and callbacks. ShellWindow ties the shell to an EditorState and records
 * focus changes and drift reports, which the tests compare at the end. Clicks start from block
 * rectangles that are mapped into the viewport. Some effects arrive only after the event loop has
 * run, so the tests wait for a condition, or for a short fixed time when they expect that
 * something does not happen.
 */
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/slatework_editor_shell.h"

#include "editor_view_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Runs the event loop in up to 100 steps of 10 ms, about a second, and stops early once the
// condition holds. The condition is evaluated once more for the result, so it must have no side
// effects.
bool waitUntil(const std::function<bool()> &condition) {
    for (int k = 0; k < 100 && !condition(); ++k) QTest::qWait(10);
    return condition();
}

// Paragraphs indented by 60 px with 20 px between them, so there is page space beside and
// between the boxes of their lines.
EditorBlockComponentBuilders spacedParagraphs() {
    EditorBlockComponentBuilder paragraph;
    paragraph.blockFormat = [](const DocumentNode &, const NodePath &, QTextBlockFormat &format) {
        // One placement test clicks 40 px left of a box, so the margin has to stay wider than
        // that.
        format.setLeftMargin(60);
        // The gap tests aim 4 px above a box and at the exact middle between two boxes. The middle
        // exists only if the gap is an even number of pixels.
        format.setBottomMargin(20);
    };
    return {{QString(BlockTypes::paragraph), paragraph}};
}

struct ShellWindow {
    // Fills in only the parameters a test left unset, except for the state, which is always the
    // window's own. A test that passes its own focus callback or focus request leaves focusReports
    // or focusRequest unused.
    explicit ShellWindow(const EditorDocument &document, SlateworkEditorShellParameters parameters = {})
        : state(document) {
        parameters.editorState = &state;
        if (parameters.blockComponentBuilders.isEmpty()) parameters.blockComponentBuilders = spacedParagraphs();
        if (!parameters.focusRequest) parameters.focusRequest = &focusRequest;
        if (!parameters.onEditorFocusChanged) {
            parameters.onEditorFocusChanged = [this](bool hasFocus) { focusReports.append(hasFocus); };
        }
        auto *layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        // A click can focus the line edit, but Tab traversal passes it by. It serves as the place
        // where focus goes when it leaves the editor.
        other->setFocusPolicy(Qt::ClickFocus);
        layout->addWidget(other);
        shell = new SlateworkEditorShell(std::move(parameters), &window);
        layout->addWidget(shell);
        // Checking is switched on and the handler installed before the window is shown, so drifts
        // during the first layout are recorded too.
        shell->editorView()->setDriftCheckEnabled(true);
        shell->editorView()->setDriftHandler([this](const auto &report) { drifts.append(report); });
        // The size matters: tests click at x 200 and near the lower edge, and the one with forty
        // images needs its last paragraph out of sight at first.
        window.resize(420, 360);
        window.show();
        QApplication::setActiveWindow(&window);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
    }

    BlockEditorView *view() const { return shell->editorView(); }
    // A point of the viewport, from a global one.
    QPoint local(const QPoint &global) const { return view()->viewport()->mapFromGlobal(global); }
    // The rectangle is in global coordinates, so its points go through local() before a click. The
    // result is dereferenced unchecked: the block must exist and have a rectangle.
    QRect rectOf(int block) const { return *view()->nodeRect({block}); }
    void click(const QPoint &local) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, local); }

    // Declared before the window: closing it still reports focus and drifts.
    EditorState state;
    EditorFocusRequest focusRequest;
    QList<bool> focusReports;
    QList<BlockEditorView::DriftReport> drifts;
    // Members are destroyed in reverse order, so the window goes first and takes its children, the
    // line edit and the shell, with it. The two pointers below do not own them.
    QWidget window;
    QLineEdit *other = nullptr;
    SlateworkEditorShell *shell = nullptr;
};

// The lengths are used as tail offsets below: "Alpha one" and "Bravo two" have 9 characters, "Fox
// six" has 7.
EditorDocument sixParagraphs() {
    return test::paragraphDocument({"Alpha one", "Bravo two", "Charlie three", "Delta four", "Echo five", "Fox six"});
}

TEST(SlateworkEditorShellTest, DoesNotTakeFocusWhenFirstShownAndFollowsFocusRequests) {
    ShellWindow shown(sixParagraphs());
    EXPECT_FALSE(shown.view()->hasFocus());
    // The selection is set before the request, to show that focusing by request keeps it.
    shown.state.updateSelection(TextSelection::caret({2}, 3));
    shown.focusRequest.request();
    EXPECT_TRUE(shown.view()->hasFocus());
    EXPECT_EQ(*shown.state.selection(), TextSelection::caret({2}, 3)); // no caret placed
    EXPECT_EQ(shown.focusReports, QList<bool>{true});
    // A request while the editor already has focus must not add a second report.
    shown.focusRequest.request();
    EXPECT_EQ(shown.focusReports, QList<bool>{true});
    // The page may focus the shell itself.
    shown.other->setFocus();
    // Focus given to the shell has to end up in the view inside it.
    shown.shell->setFocus();
    EXPECT_TRUE(shown.view()->hasFocus());
}

// One click and the caret it should lead to. The point is a function because the block rectangles
// are known only once the window is shown.
struct CaretPlacementRow {
    const char *name;
    // The click, in viewport coordinates, from the rectangles of blocks 0 and 1.
    std::function<QPoint(const ShellWindow &)> point;
    bool focusedBefore;
    TextSelection expected;
};

// GoogleTest finds this by its name and prints the row's name instead of its raw bytes.
void PrintTo(const CaretPlacementRow &row, std::ostream *os) { *os << row.name; }

class CaretPlacementTest : public ::testing::TestWithParam<CaretPlacementRow> {};

TEST_P(CaretPlacementTest, PlacesTheCaretOnAClickIntoAnUnfocusedEditor) {
    ShellWindow shown(sixParagraphs());
    // No row expects offset 0 of block 5, so a click without effect cannot pass.
    shown.state.updateSelection(TextSelection::caret({5}, 0));
    if (GetParam().focusedBefore) {
        shown.view()->setFocus();
        ASSERT_TRUE(shown.view()->hasFocus());
    }
    const int scroll = shown.view()->verticalScrollBar()->value();
    shown.click(GetParam().point(shown));
    // The caret may be placed after the click returns, hence the wait. The message can dereference
    // the selection because one was set above.
    EXPECT_TRUE(waitUntil([&] { return shown.state.selection() == GetParam().expected; }))
        << "caret at [" << NodePaths::toText(shown.state.selection()->end.path).toStdString() << "]:"
        << shown.state.selection()->end.offset;
    EXPECT_TRUE(shown.view()->hasFocus());
    // Placing the caret on visible text must not scroll the page away from under the pointer.
    EXPECT_EQ(shown.view()->verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(shown.drifts.isEmpty());
}

// In an unfocused editor a click on text sets the caret there, while a click beside or between the
// boxes goes to the tail of the nearest paragraph. Two rows use the same point, 40 px left of
// block 1: without focus the caret lands at the tail, offset 9, and with focus the widget's own
// handling puts it at offset 0.
INSTANTIATE_TEST_SUITE_P(
    SlateworkEditorShell, CaretPlacementTest,
    ::testing::Values(
        CaretPlacementRow{"on_text_the_caret_goes_under_the_pointer",
                          [](const ShellWindow &s) {
                              // Two pixels inside the left edge is still the first half of the
                              // first letter, which gives offset 0.
                              const QRect box = s.rectOf(1);
                              return s.local(QPoint(box.left() + 2, box.center().y()));
                          },
                          false, TextSelection::caret({1}, 0)},
        CaretPlacementRow{"beside_a_paragraph_its_tail",
                          [](const ShellWindow &s) { return s.local(QPoint(s.rectOf(1).left() - 40, s.rectOf(1).center().y())); },
                          false, TextSelection::caret({1}, 9)},
        CaretPlacementRow{"in_the_gap_nearer_the_lower_paragraph",
                          [](const ShellWindow &s) { return s.local(QPoint(s.rectOf(1).center().x(), s.rectOf(1).top() - 4)); },
                          false, TextSelection::caret({1}, 9)},
        CaretPlacementRow{"an_equal_gap_goes_to_the_first",
                          [](const ShellWindow &s) {
                              const QRect upper = s.rectOf(0);
                              const QRect lower = s.rectOf(1);
                              // QRect::bottom() is one less than y plus height, so the edge is
                              // computed by hand to make both distances equal.
                              const int bottom = upper.y() + upper.height();
                              // With a gap of 20 the click is 10 px from either box. With 21 the
                              // division would also give 10, nearer to the upper box, and the row
                              // would no longer test a tie.
                              EXPECT_EQ((lower.top() - bottom) % 2, 0);
                              return s.local(QPoint(upper.center().x(), bottom + (lower.top() - bottom) / 2));
                          },
                          false, TextSelection::caret({0}, 9)},
        CaretPlacementRow{"below_the_text_the_last_visible_paragraph",
                          [](const ShellWindow &s) { return QPoint(200, s.view()->viewport()->height() - 5); }, false,
                          TextSelection::caret({5}, 7)},
        CaretPlacementRow{"a_focused_editor_is_left_to_the_widget",
                          [](const ShellWindow &s) { return s.local(QPoint(s.rectOf(1).left() - 40, s.rectOf(1).center().y())); },
                          true, TextSelection::caret({1}, 0)}),
    [](const ::testing::TestParamInfo<CaretPlacementRow> &info) { return std::string(info.param.name); });

// Forty images come first, so the paragraph has index 40 and "The end" gives tail offset 7. With
// no text in view, the click falls back to the end of the document and the view has to scroll
// there.
TEST(SlateworkEditorShellTest, WithoutVisibleTextTheCaretGoesToTheDocumentTailAndTheViewJumps) {
    EditorDocument document;
    for (int k = 0; k < 40; ++k) document.root().children.push_back(DocumentNode(BlockTypes::image));
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("The end")));
    ShellWindow shown(document);
    ASSERT_EQ(shown.view()->verticalScrollBar()->value(), 0);
    shown.click(QPoint(200, 40));
    EXPECT_TRUE(waitUntil([&] { return shown.state.selection() == TextSelection::caret({40}, 7); }));
    EXPECT_GT(shown.view()->verticalScrollBar()->value(), 0);
    // The visible range must contain block 40; a scroll value above 0 alone would not prove that
    // the caret is in sight.
    EXPECT_LE(shown.view()->visibleRange().first, 40);
    EXPECT_GE(shown.view()->visibleRange().last, 40);
}

TEST(SlateworkEditorShellTest, InADocumentWithoutTextOnlyTheFocusIsRequested) {
    EditorDocument document;
    document.root().children.push_back(DocumentNode(BlockTypes::image));
    ShellWindow shown(document);
    shown.click(QPoint(200, 40));
    EXPECT_TRUE(waitUntil([&] { return shown.view()->hasFocus(); }));
    // Focus may come before a late caret or scroll, so some more time passes before their absence
    // is checked.
    QTest::qWait(30);
    EXPECT_FALSE(shown.state.selection().has_value());
    EXPECT_EQ(shown.view()->verticalScrollBar()->value(), 0);
}

// The limit is inclusive: a finger that moves 18 px still taps, one that moves 19 px does not and
// leaves the editor unfocused.
TEST(SlateworkEditorShellTest, ATouchTapKeepsWithinEighteenPixels) {
    QPointingDevice *touch = QTest::createTouchDevice();
    const auto send = [&](ShellWindow &s, QEvent::Type type, QPoint local, int id = 0) {
        Q_UNUSED(id);
        const QPoint global = s.view()->viewport()->mapToGlobal(local);
        // These are mouse events that name a touch screen as their device. On release the held
        // buttons are already empty, since Qt reports the state after the event.
        QMouseEvent event(type, local, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier, touch);
        QApplication::sendEvent(s.view()->viewport(), &event);
    };
    for (const int move : {18, 19}) {
        SCOPED_TRACE(move);
        ShellWindow shown(sixParagraphs());
        // The press is 5 px above the lower edge, below the last line, and the move goes upwards
        // so that the pointer stays inside the viewport.
        const QPoint start(200, shown.view()->viewport()->height() - 5);
        send(shown, QEvent::MouseButtonPress, start);
        EXPECT_FALSE(shown.view()->hasFocus()); // a tap waits for its release
        send(shown, QEvent::MouseMove, start - QPoint(0, move));
        send(shown, QEvent::MouseButtonRelease, start - QPoint(0, move));
        if (move == 18) {
            EXPECT_TRUE(waitUntil([&] { return shown.state.selection() == TextSelection::caret({5}, 7); }));
            EXPECT_TRUE(shown.view()->hasFocus());
        } else {
            QTest::qWait(30);
            EXPECT_FALSE(shown.view()->hasFocus());
        }
    }
}

// Holding the report back depends on a typing callback. With one, the loss is not reported while
// the guard lives; without one, false is reported at once.
TEST(SlateworkEditorShellTest, AFocusLossIsHeldBackWhileAMenuKeepsTheFocus) {
    for (const bool typingCallbacks : {true, false}) {
        SCOPED_TRACE(typingCallbacks);
        SlateworkEditorShellParameters parameters;
        // An empty callback is enough, as only its presence matters here.
        if (typingCallbacks) parameters.onCommittedText = [](int, bool) {};
        ShellWindow shown(sixParagraphs(), std::move(parameters));
        shown.focusRequest.request();
        ASSERT_EQ(shown.focusReports, QList<bool>{true});
        {
            // The guard stands for an open menu. It is declared before the dialog, so it is
            // released after the dialog is gone.
            KeepFocusGuard menuOpen(shown.view()->keepFocusCounter());
            QDialog dialog(&shown.window);
            dialog.setModal(true);
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            dialog.setFocus();
            EXPECT_TRUE(waitUntil([&] { return !shown.view()->hasFocus(); }));
            EXPECT_EQ(shown.focusReports, typingCallbacks ? QList<bool>{true} : QList<bool>({true, false}));
            dialog.close();
        }
        QApplication::setActiveWindow(&shown.window);
        shown.focusRequest.request();
        // From here the lists start empty in both runs, and an ordinary loss of focus without the
        // guard has to be reported in each.
        shown.focusReports.clear();
        QTest::mouseClick(shown.other, Qt::LeftButton);
        shown.other->setFocus();
        EXPECT_TRUE(waitUntil([&] { return !shown.view()->hasFocus(); }));
        // For an empty list the index is -1 and value() returns the default true, so a missing
        // report fails the comparison instead of reading out of range.
        EXPECT_EQ(shown.focusReports.value(shown.focusReports.size() - 1, true), false);
    }
}

// What the typing interceptor reports, in order: "k" keystroke, "r" reset, a number the
// characters committed.
struct InterceptorRow {
    const char *name;
    std::function<void(ShellWindow &)> input;
    QStringList calls;
};

void PrintTo(const InterceptorRow &row, std::ostream *os) { *os << row.name; }

class InterceptorTest : public ::testing::TestWithParam<InterceptorRow> {};

// Delivers a commit with no preedit text straight to the view, as an input method does when it
// finishes a word.
void commit(ShellWindow &s, const QString &text) {
    QInputMethodEvent event(QString(), {});
    event.setCommitString(text);
    QApplication::sendEvent(s.view(), &event);
}

TEST_P(InterceptorTest, ReportsWithoutConsuming) {
    // The callbacks write to this list by reference, so it is declared before the window and
    // outlives it.
    QStringList calls;
    SlateworkEditorShellParameters parameters;
    parameters.onKeystroke = [&] { calls.append("k"); };
    parameters.onTypingReset = [&] { calls.append("r"); };
    parameters.onCommittedText = [&](int characters, bool composing) {
        // A commit during composition would show as "2c". No row has that suffix, so each commit
        // here must be reported as not composing.
        calls.append(QString::number(characters) + (composing ? "c" : ""));
    };
    ShellWindow shown(test::paragraphDocument({"xyz"}), std::move(parameters));
    // The interceptor is registered some time after the shell is built; input sent earlier would
    // go unreported.
    ASSERT_TRUE(waitUntil([&] { return shown.shell->interceptedKeyboardService() != nullptr; }));
    shown.focusRequest.request();
    // A collapsed selection behind "xyz" gives Backspace a character to delete and lets typed text
    // append.
    shown.state.updateSelection(TextSelection::inBlock({0}, 3, 3));
    const QString before = shown.state.document().root().children[0].plainText();
    GetParam().input(shown);
    EXPECT_EQ(calls, GetParam().calls);
    EXPECT_NE(shown.state.document().root().children[0].plainText(), before); // the input was applied
    EXPECT_TRUE(shown.drifts.isEmpty());
}

// Counts are in characters as a reader sees them: the emoji is two UTF-16 units but is reported as
// 1. Each typed key gives its own keystroke and commit, whereas a commit of two characters gives
// one keystroke and "2".
INSTANTIATE_TEST_SUITE_P(
    SlateworkEditorShell, InterceptorTest,
    ::testing::Values(
        InterceptorRow{"committed_ab", [](ShellWindow &s) { commit(s, "ab"); }, {"k", "2"}},
        InterceptorRow{"two_cjk_characters", [](ShellWindow &s) { commit(s, QStringLiteral("你好")); }, {"k", "2"}},
        InterceptorRow{"one_emoji", [](ShellWindow &s) { commit(s, QStringLiteral("\U0001F600")); }, {"k", "1"}},
        InterceptorRow{"typed_keys", [](ShellWindow &s) { QTest::keyClicks(s.view(), "ab"); }, {"k", "1", "k", "1"}},
        InterceptorRow{"backspace", [](ShellWindow &s) { QTest::keyClick(s.view(), Qt::Key_Backspace); }, {"k", "r"}},
        InterceptorRow{"typing_over_a_selection",
                       [](ShellWindow &s) {
                           // Typing "Q" over the first two characters turns "xyz" into "Qz". The
                           // text gets shorter, and the report is 0, neither 1 nor a negative
                           // number.
                           s.state.updateSelection(TextSelection::inBlock({0}, 0, 2));
                           QTest::keyClicks(s.view(), "Q");
                       },
                       {"k", "0"}}),
    [](const ::testing::TestParamInfo<InterceptorRow> &info) { return std::string(info.param.name); });

TEST(SlateworkEditorShellTest, RegistersTheInterceptorOnlyWithACallbackAfterTheNextFrame) {
    ShellWindow shown(sixParagraphs());
    QTest::qWait(30);
    EXPECT_EQ(shown.shell->interceptedKeyboardService(), nullptr);
    // Starts from the shell's current parameters, so the update changes the callback alone and
    // keeps the state and the builders.
    SlateworkEditorShellParameters parameters = shown.shell->parameters();
    int keystrokes = 0;
    parameters.onKeystroke = [&] { ++keystrokes; };
    shown.shell->setParameters(parameters);
    // Registration is deferred, so the service is still null directly after the update and appears
    // only once the event loop runs.
    EXPECT_EQ(shown.shell->interceptedKeyboardService(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return shown.shell->interceptedKeyboardService() != nullptr; }));
    shown.state.updateSelection(TextSelection::caret({0}, 0));
    QTest::keyClicks(shown.view(), "a");
    EXPECT_EQ(keystrokes, 1);
    // Removing the only callback unregisters the interceptor, again with a delay. The count stays
    // at 1 after "b", so typing is no longer observed.
    parameters.onKeystroke = nullptr;
    shown.shell->setParameters(parameters);
    EXPECT_TRUE(waitUntil([&] { return shown.shell->interceptedKeyboardService() == nullptr; }));
    QTest::keyClicks(shown.view(), "b");
    EXPECT_EQ(keystrokes, 1);
}

TEST(SlateworkEditorShellTest, OwnsItsScrollControllerUnlessOneIsGiven) {
    ShellWindow shown(sixParagraphs());
    // A QPointer becomes null when its object is destroyed, which is how the test sees the shell
    // dispose of its controller.
    QPointer<EditorScrollController> owned = shown.shell->scrollController();
    ASSERT_TRUE(owned);
    EXPECT_TRUE(shown.shell->ownsScrollController());
    EXPECT_EQ(owned->editorState(), &shown.state);

    EditorState next(test::paragraphDocument({"Another chapter"}));
    SlateworkEditorShellParameters parameters = shown.shell->parameters();
    // A new state makes the shell replace its own controller, because the old one is bound to the
    // previous state.
    parameters.editorState = &next;
    shown.shell->setParameters(parameters);
    EXPECT_FALSE(owned); // disposed
    ASSERT_NE(shown.shell->scrollController(), nullptr);
    EXPECT_EQ(shown.shell->scrollController()->editorState(), &next);
    EXPECT_EQ(test::paragraphTexts(next.document()), QStringList{"Another chapter"});
    EXPECT_EQ(shown.view()->document()->firstBlock().text(), QStringLiteral("Another chapter"));

    // The given controller belongs to the test. The shell uses it without owning it, and it must
    // outlive the shell.
    auto given = std::make_unique<EditorScrollController>(&next);
    parameters.editorScrollController = given.get();
    shown.shell->setParameters(parameters);
    EXPECT_EQ(shown.shell->scrollController(), given.get());
    EXPECT_FALSE(shown.shell->ownsScrollController());
    EXPECT_EQ(given->visibleRange().first, 0);
    // Deleting the shell early shows that the given controller survives it. It also ends the
    // shell's use of next and given, which are destroyed before the window.
    delete shown.shell;
    EXPECT_NE(given.get(), nullptr);
    EXPECT_EQ(given->visibleRange().first, -1); // its view went away
}

// Shift with a click inside a selection moves its end there from the same anchor, as outside it.
TEST(SlateworkEditorShell, AShiftClickInsideASelectionShrinksIt) {
    ShellWindow shown(sixParagraphs());
    // Focuses the editor first, so that the later click is not treated as the first one into an
    // unfocused editor.
    shown.click(shown.local(shown.rectOf(0).center()));
    ASSERT_TRUE(waitUntil([&] { return shown.view()->hasFocus(); }));
    shown.state.updateSelection(TextSelection{{{0}, 2}, {{2}, 5}});
    // Lets pending events run, so that the view has taken over the selection before the click.
    QCoreApplication::processEvents();
    // textCursor() returns a copy. Moving it leaves the view's own cursor alone and only serves to
    // find the pixel position of offset 3 in block 1.
    QTextCursor inside = shown.view()->textCursor();
    inside.setPosition(inside.document()->findBlockByNumber(1).position() + 3);
    QTest::mouseClick(shown.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.view()->cursorRect(inside).center());
    QCoreApplication::processEvents();
    const std::optional<TextSelection> selection = shown.state.selection();
    ASSERT_TRUE(selection);
    // The anchor stays at offset 2 of block 0 while the end moves back from block 2, offset 5, to
    // block 1, offset 3.
    EXPECT_EQ(selection->start, (TextPosition{{0}, 2}));
    EXPECT_EQ(selection->end, (TextPosition{{1}, 3}));
}

} // namespace
