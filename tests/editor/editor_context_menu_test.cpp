/*
 * Opens the editor's context menu with a synthetic mouse event and checks both the built-in
 * clipboard menu and one supplied by the host. The built-in actions work on the EditorState and on
 * a clipboard held in memory, so results are read from those two. Menus open and close through the
 * event loop, so the tests poll with a time limit instead of checking at once.
 */
#include "features/editor/presentation/slatework_editor_shell.h"

#include "editor_view_test_support.h"
#include "test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Keeps the text in memory, so the tests neither read nor change the system clipboard. An unset
// optional stands for no text, and the clipboard mode is ignored.
class ContextMenuClipboard : public SlateworkClipboard {
public:
    std::optional<QString> readPlainText(QClipboard::Mode) const override { return text; }
    void writePlainText(const QString &value) override { text = value; }
    std::optional<QString> text;
};

// Sends the event to the viewport and waits up to two seconds for a popup. The wait's result is
// not used: if no popup appears, or it is not a QMenu, the cast gives null, so callers assert on
// the return value.
QMenu *contextMenuOpenOn(SlateworkEditorShell &shell) {
    QWidget *viewport = shell.editorView()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), viewport->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewport, &event);
    test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 2000);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Matches the whole label exactly and returns null when no action has it.
QAction *contextMenuAction(QMenu *menu, const QString &text) {
    for (QAction *action : menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

TEST(EditorContextMenu, WithoutABuilderOffersClipboardEditsThroughTheModel) {
    EditorState state(test::paragraphDocument({"alpha", "beta"}));
    SlateworkEditorShellParameters parameters;
    parameters.editorState = &state;
    SlateworkEditorShell shell(parameters);
    auto clipboard = std::make_shared<ContextMenuClipboard>();
    // A known starting value, so the later "alpha\nbeta" can only come from Cut.
    clipboard->text = QStringLiteral("X");
    shell.editorView()->setClipboard(clipboard);
    shell.resize(400, 300);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));

    QMenu *menu = contextMenuOpenOn(shell);
    ASSERT_NE(menu, nullptr);
    // The open menu must hold the view's focus; the hold is expected to be back at zero after it
    // closes.
    EXPECT_GT(shell.editorView()->keepFocusCounter().value(), 0);
    QAction *cut = contextMenuAction(menu, QStringLiteral("Cut"));
    QAction *selectAll = contextMenuAction(menu, QStringLiteral("Select all"));
    ASSERT_TRUE(cut && selectAll && contextMenuAction(menu, QStringLiteral("Copy")) &&
                contextMenuAction(menu, QStringLiteral("Paste")));
    EXPECT_FALSE(cut->isEnabled()); // nothing selected yet
    // Triggering an action from code does not close its menu, hence the explicit close().
    selectAll->trigger();
    menu->close();
    EXPECT_TRUE(test::waitUntil([&] { return shell.editorView()->keepFocusCounter().value() == 0; }, 2000));
    // From the start of block 0 to offset 4 of block 1, the end of "beta".
    EXPECT_EQ(*state.selection(), (TextSelection{{{0}, 0}, {{1}, 4}}));

    // A second menu is opened because Cut was disabled in the first, when nothing was selected.
    menu = contextMenuOpenOn(shell);
    ASSERT_NE(menu, nullptr);
    contextMenuAction(menu, QStringLiteral("Cut"))->trigger();
    menu->close();
    // Cutting across both blocks leaves one empty paragraph, not an empty document.
    EXPECT_TRUE(test::waitUntil([&] { return test::paragraphTexts(state.document()) == QStringList{""}; }, 2000));
    EXPECT_EQ(clipboard->text, QStringLiteral("alpha\nbeta"));
}

TEST(EditorContextMenu, TheHostsBuilderWins) {
    EditorState state(test::paragraphDocument({"alpha"}));
    SlateworkEditorShellParameters parameters;
    parameters.editorState = &state;
    int built = 0;
    std::function<void()> closeLater;
    parameters.contextMenuBuilder = [&](QWidget *parent, const QPoint &, EditorState &, std::function<void()> close) {
        ++built;
        // Stored so that it can be called after the builder has returned.
        closeLater = close;
        auto *menu = new QMenu(parent);
        menu->addAction(QStringLiteral("Host item"));
        return menu;
    };
    SlateworkEditorShell shell(parameters);
    shell.resize(400, 300);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    QMenu *menu = contextMenuOpenOn(shell);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(built, 1);
    // Exactly one action proves that the built-in clipboard items are not added to the host's
    // menu.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Host item"));
    closeLater(); // the close callback outlives the call that built the menu
    EXPECT_TRUE(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
}

} // namespace
