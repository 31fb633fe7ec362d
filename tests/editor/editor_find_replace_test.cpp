/*
 * Drives the find and replace bar over a live editor view and checks that the bar's match list,
 * the model's text and selection, and the view's highlights agree. Tests of the bar build a
 * fixture, open the bar, fill its fields, then step, replace or undo. The search runs as soon as
 * the find field changes, so matches can be read straight after. On a long text the match list
 * covers the whole document while highlights exist just around the visible part.
 */
#include "app/theme_service.h"
#include "features/editor/presentation/editor_find_replace_bar.h"

#include "editor_view_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::ShownEditorView;

namespace {

// Runs the command whose shortcut the key press matches, as the editor's command layer does.
bool findBarDispatch(const QList<EditorCommandShortcutEvent> &commands, EditorState &state, int key,
                     Qt::KeyboardModifiers modifiers) {
    // The modifiers are part of the sequence, so Ctrl+Shift+F does not match a command bound to
    // Ctrl+F.
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key)));
    for (const auto &command : commands) {
        if (command.shortcut == pressed) return command.handler(state);
    }
    return false;
}

// Holds the editor, a host window and the bar under test. Members are destroyed in reverse order,
// so host deletes the bar, its child, before shown takes down the view the bar was built on. Keep
// host declared after shown.
struct FindBarFixture {
    explicit FindBarFixture(const QStringList &texts) : shown(test::paragraphDocument(texts)) {
        bar = new EditorFindReplaceBar(shown.view.get());
        bar->setParent(&host);
        host.resize(480, 80);
        // A child widget counts as visible only while its ancestors are shown, so the isVisible
        // checks need the host on screen.
        host.show();
        commands = buildEditorFindReplaceCommands(bar);
    }
    ShownEditorView shown;
    QWidget host;
    EditorFindReplaceBar *bar = nullptr;
    QList<EditorCommandShortcutEvent> commands;
};

// Ctrl+H on a bar that is already open adds the replace field and keeps the bar open. Escape is
// sent to the find field, yet it hides the whole bar.
TEST(EditorFindReplace, ShortcutsOpenTheBarInEitherForm) {
    FindBarFixture fixture({"alpha beta"});
    EXPECT_FALSE(fixture.bar->isVisible());
    ASSERT_TRUE(findBarDispatch(fixture.commands, *fixture.shown.state, Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(fixture.bar->isVisible());
    EXPECT_FALSE(fixture.bar->isReplaceShown());
    EXPECT_FALSE(fixture.bar->replaceField()->isVisible());
    ASSERT_TRUE(findBarDispatch(fixture.commands, *fixture.shown.state, Qt::Key_H, Qt::ControlModifier));
    EXPECT_TRUE(fixture.bar->isReplaceShown());
    EXPECT_TRUE(fixture.bar->replaceField()->isVisible());
    QTest::keyClick(fixture.bar->findField(), Qt::Key_Escape);
    EXPECT_FALSE(fixture.bar->isVisible());
    EXPECT_TRUE(fixture.shown.view->extraSelections().isEmpty());
}

TEST(EditorFindReplace, EnterAndShiftEnterCycleThroughModelMatches) {
    // The view shows U+2028 for the line break; the search reads the model's text.
    FindBarFixture fixture({"The cat", "a CAT and\na cat"});
    fixture.shown.select(TextSelection::caret({0}, 0));
    fixture.bar->showFind();
    QTest::keyClicks(fixture.bar->findField(), QStringLiteral("cat"));
    ASSERT_EQ(fixture.bar->matches().size(), 3);
    // In the second block the first line takes offsets 0 to 8 and the line feed 9, so the lower
    // cat starts at 12. Its upper-case CAT matches too: case is ignored here.
    EXPECT_EQ(fixture.bar->matches()[2], (EditorFindMatch{{1}, 12, 3}));
    EXPECT_EQ(fixture.shown.view->extraSelections().size(), 3);

    const auto selected = [&] { return *fixture.shown.state->selection(); };
    // The caret sits before the first match, so the first Enter selects match 0 instead of
    // skipping to match 1.
    QTest::keyClick(fixture.bar->findField(), Qt::Key_Return);
    EXPECT_EQ(selected(), TextSelection::inBlock({0}, 4, 7));
    QTest::keyClick(fixture.bar->findField(), Qt::Key_Return);
    EXPECT_EQ(selected(), TextSelection::inBlock({1}, 2, 5));
    QTest::keyClick(fixture.bar->findField(), Qt::Key_Return);
    QTest::keyClick(fixture.bar->findField(), Qt::Key_Return); // wraps to the first
    EXPECT_EQ(selected(), TextSelection::inBlock({0}, 4, 7));
    QTest::keyClick(fixture.bar->findField(), Qt::Key_Return, Qt::ShiftModifier); // back to the last
    EXPECT_EQ(selected(), TextSelection::inBlock({1}, 12, 15));
    EXPECT_EQ(fixture.bar->currentIndex(), 2);
    const auto highlights = fixture.shown.view->extraSelections();
    EXPECT_EQ(highlights[2].format.background().color(), fixture.bar->findReplaceStyle().currentMatchColor);
    EXPECT_EQ(highlights[0].format.background().color(), fixture.bar->findReplaceStyle().otherMatchColor);
}

TEST(EditorFindReplace, ReplaceOneAndAllThenUndoAllInOneStep) {
    FindBarFixture fixture({"cat cat", "no", "cat"});
    fixture.shown.select(TextSelection::caret({0}, 0));
    fixture.bar->showFindAndReplace();
    fixture.bar->findField()->setText(QStringLiteral("cat"));
    fixture.bar->replaceField()->setText(QStringLiteral("狗狗"));
    ASSERT_TRUE(fixture.bar->replaceCurrent());
    EXPECT_EQ(fixture.shown.texts(), QStringList({QStringLiteral("狗狗 cat"), "no", "cat"}));
    // The matches are found anew after the edit: three less the one replaced. The second cat of
    // block 0 has moved from offset 4 to 3, as 狗狗 is one unit shorter than cat.
    EXPECT_EQ(fixture.bar->matches().size(), 2);
    ASSERT_TRUE(fixture.bar->replaceAll());
    EXPECT_EQ(fixture.shown.texts(), QStringList({QStringLiteral("狗狗 狗狗"), "no", QStringLiteral("狗狗")}));
    EXPECT_TRUE(fixture.bar->matches().isEmpty());
    // One undo takes back the changes replaceAll made in both blocks, but keeps the earlier single
    // replacement, which is a step of its own.
    ASSERT_TRUE(fixture.shown.state->undo());
    EXPECT_EQ(fixture.shown.texts(), QStringList({QStringLiteral("狗狗 cat"), "no", "cat"}));
    EXPECT_TRUE(fixture.shown.view->checkDrift());
    EXPECT_TRUE(fixture.shown.drifts.isEmpty());
}

TEST(EditorFindReplace, ReadOnlyFindsButNeverReplaces) {
    FindBarFixture fixture({"cat"});
    // Editing is switched off in the state, not in the bar: the search still finds its match,
    // while both replace calls return false.
    fixture.shown.state->setEditable(false);
    fixture.bar->showFindAndReplace();
    fixture.bar->findField()->setText(QStringLiteral("cat"));
    fixture.bar->replaceField()->setText(QStringLiteral("dog"));
    EXPECT_EQ(fixture.bar->matches().size(), 1);
    EXPECT_FALSE(fixture.bar->replaceCurrent());
    EXPECT_FALSE(fixture.bar->replaceAll());
    EXPECT_EQ(fixture.shown.texts(), QStringList{"cat"});
}

TEST(EditorFindReplace, DefaultStyleUsesPrimaryAndSecondaryColours) {
    AppTheme theme;
    theme.scheme.primary = QColor(10, 20, 30);
    theme.scheme.secondary = QColor(40, 50, 60);
    const EditorFindReplaceStyle style = defaultEditorFindReplaceStyle(theme);
    // rgb() leaves out the real alpha, so colour and opacity are compared apart. The tolerance
    // leaves room for an alpha rounded to 8 bits: 0.36 becomes 92/255, about 0.361.
    EXPECT_EQ(style.currentMatchColor.rgb(), theme.scheme.primary.rgb());
    EXPECT_NEAR(style.currentMatchColor.alphaF(), 0.36, 0.005);
    EXPECT_EQ(style.otherMatchColor.rgb(), theme.scheme.secondary.rgb());
    EXPECT_NEAR(style.otherMatchColor.alphaF(), 0.22, 0.005);
}

// The highlights as (start, end, colour) in the view's document.
QList<std::tuple<int, int, QColor>> findBarHighlights(const BlockEditorView &view) {
    QList<std::tuple<int, int, QColor>> out;
    for (const auto &selection : view.extraSelections()) {
        out.append({selection.cursor.selectionStart(), selection.cursor.selectionEnd(),
                    selection.format.background().color()});
    }
    return out;
}

// Every match that shows on screen has its highlight at its place, in the colour of its
// rank; every highlight is a match; far matches have none.
void expectHighlightsOnScreen(const FindBarFixture &fixture) {
    const BlockEditorView &view = *fixture.shown.view;
    const auto highlights = findBarHighlights(view);
    const EditorFindReplaceStyle &style = fixture.bar->findReplaceStyle();
    int onScreen = 0;
    for (int k = 0; k < fixture.bar->matches().size(); ++k) {
        const EditorFindMatch &match = fixture.bar->matches()[k];
        // A match is kept as block path and offset, and the projector turns that into a position
        // in the view's document. The dereference relies on each match having such a position.
        const int start = *view.projector().documentPosition({match.path, match.offset});
        const std::tuple<int, int, QColor> expected{
            start, start + match.length,
            k == fixture.bar->currentIndex() ? style.currentMatchColor : style.otherMatchColor};
        QTextCursor cursor(view.document());
        cursor.setPosition(start);
        // A match counts as on screen when the caret rectangle at its start touches the viewport.
        // Highlights just outside are allowed, since the second loop asks only that they be real
        // matches.
        if (view.viewport()->rect().intersects(view.cursorRect(cursor))) {
            ++onScreen;
            EXPECT_TRUE(highlights.contains(expected)) << "match " << k << " at " << start;
        }
    }
    for (const auto &[start, end, colour] : highlights) {
        // An empty position compares unequal to start, so a match without a place in the document
        // cannot vouch for a highlight.
        const bool isMatch = std::any_of(fixture.bar->matches().cbegin(), fixture.bar->matches().cend(), [&](const auto &m) {
            return view.projector().documentPosition({m.path, m.offset}) == start && end - start == m.length;
        });
        EXPECT_TRUE(isMatch) << "highlight at " << start;
    }
    // Without this check the first loop could pass by finding nothing on screen. The next one
    // fails if everything is highlighted: with 600 matches, fewer than 150 may be marked.
    EXPECT_GT(onScreen, 0);
    EXPECT_LT(highlights.size(), fixture.bar->matches().size() / 4);
}

} // namespace

TEST(EditorFindReplace, HighlightsFollowScrollingAndEditsOnALongText) {
    QStringList texts;
    // 猫 stands at offsets 3 and 5 of each paragraph, which gives 2 × 300 = 600 matches.
    for (int k = 0; k < 300; ++k) texts << QStringLiteral("窗外有猫，猫在窗台上睡觉。第%1段").arg(k);
    FindBarFixture fixture(texts);
    fixture.shown.select(TextSelection::caret({150}, 0));
    fixture.bar->showFindAndReplace();
    fixture.bar->findField()->setText(QStringLiteral("猫"));
    fixture.bar->replaceField()->setText(QStringLiteral("狗"));
    ASSERT_EQ(fixture.bar->matches().size(), 600);
    BlockEditorView &view = *fixture.shown.view;
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    // Lets events queued by the scroll run before the highlights are read.
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("top");
        expectHighlightsOnScreen(fixture);
    }
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("bottom");
        expectHighlightsOnScreen(fixture);
    }
    // Text typed before a match on screen moves its highlight with it; the match at the caret
    // becomes the current one.
    const int last = int(texts.size()) - 1;
    fixture.shown.select(TextSelection::caret({last}, 0));
    view.setFocus();
    fixture.shown.type(QStringLiteral("黑"));
    ASSERT_EQ(fixture.bar->matches().size(), 600);
    // The typed character pushes the last match from offset 5 to 6.
    EXPECT_EQ(fixture.bar->matches().last(), (EditorFindMatch{{last}, 6, 1}));
    {
        SCOPED_TRACE("after typing");
        expectHighlightsOnScreen(fixture);
    }

    // Replacing all is one step; its undo brings every match and its highlight back.
    ASSERT_TRUE(fixture.bar->replaceAll());
    EXPECT_TRUE(fixture.bar->matches().isEmpty());
    EXPECT_TRUE(view.extraSelections().isEmpty());
    EXPECT_EQ(fixture.shown.texts()[7], QStringLiteral("窗外有狗，狗在窗台上睡觉。第7段"));
    ASSERT_TRUE(fixture.shown.state->undo());
    EXPECT_EQ(fixture.shown.texts()[7], texts[7]);
    // The typed 黑 is still there, so the undo took back the replacement alone.
    EXPECT_EQ(fixture.shown.texts()[last], QStringLiteral("黑") + texts[last]);
    ASSERT_EQ(fixture.bar->matches().size(), 600);
    {
        SCOPED_TRACE("after undo");
        expectHighlightsOnScreen(fixture);
    }
    EXPECT_TRUE(view.checkDrift());
    EXPECT_TRUE(fixture.shown.drifts.isEmpty());
}
