#include "app/theme_service.h"
#include "features/editor/presentation/editor_find_replace_bar.h"

#include "editor_view_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::ShownEditorView;

namespace {

// Runs the command whose shortcut the key press matches, as the editor's command layer does.
bool findBarDispatch(const QList<EditorCommandShortcutEvent> &commands, EditorState &state, int key,
                     Qt::KeyboardModifiers modifiers) {
    const QKeySequence pressed(QKeyCombination(modifiers, Qt::Key(key)));
    for (const auto &command : commands) {
        if (command.shortcut == pressed) return command.handler(state);
    }
    return false;
}

struct FindBarFixture {
    explicit FindBarFixture(const QStringList &texts) : shown(test::paragraphDocument(texts)) {
        bar = new EditorFindReplaceBar(shown.view.get());
        bar->setParent(&host);
        host.resize(480, 80);
        host.show();
        commands = buildEditorFindReplaceCommands(bar);
    }
    ShownEditorView shown;
    QWidget host;
    EditorFindReplaceBar *bar = nullptr;
    QList<EditorCommandShortcutEvent> commands;
};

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
    EXPECT_EQ(fixture.bar->matches()[2], (EditorFindMatch{{1}, 12, 3}));
    EXPECT_EQ(fixture.shown.view->extraSelections().size(), 3);

    const auto selected = [&] { return *fixture.shown.state->selection(); };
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
    EXPECT_EQ(fixture.bar->matches().size(), 2);
    ASSERT_TRUE(fixture.bar->replaceAll());
    EXPECT_EQ(fixture.shown.texts(), QStringList({QStringLiteral("狗狗 狗狗"), "no", QStringLiteral("狗狗")}));
    EXPECT_TRUE(fixture.bar->matches().isEmpty());
    ASSERT_TRUE(fixture.shown.state->undo());
    EXPECT_EQ(fixture.shown.texts(), QStringList({QStringLiteral("狗狗 cat"), "no", "cat"}));
    EXPECT_TRUE(fixture.shown.view->checkDrift());
    EXPECT_TRUE(fixture.shown.drifts.isEmpty());
}

TEST(EditorFindReplace, ReadOnlyFindsButNeverReplaces) {
    FindBarFixture fixture({"cat"});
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
    EXPECT_EQ(style.currentMatchColor.rgb(), theme.scheme.primary.rgb());
    EXPECT_NEAR(style.currentMatchColor.alphaF(), 0.36, 0.005);
    EXPECT_EQ(style.otherMatchColor.rgb(), theme.scheme.secondary.rgb());
    EXPECT_NEAR(style.otherMatchColor.alphaF(), 0.22, 0.005);
}

} // namespace
