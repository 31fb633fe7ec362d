/*
 * Feeds synthetic keys, input-method commits and button clicks to a shown editor shell, then
 * checks the document text, the slash menu and the selection toolbar. CommandShell pairs an
 * EditorState with the shell that points at it, and SlashShell adds the slash command to that
 * fixture. Input enters through the view, shortcut handlers receive the state, and the assertions
 * read the text back from that same state. A test sets its caret or range on the state before it
 * sends input, because the input acts on the current selection.
 */
#include "features/editor/domain/editor_commands.h"
#include "features/editor/presentation/editor_floating_toolbar.h"
#include "features/editor/presentation/editor_shortcut_dispatcher.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"

#include "editor_view_test_support.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

struct CommandShell {
    // Takes the parameters by value so that editorState can be pointed at this fixture's own
    // state, whatever the caller put there. The rest of the parameters pass through unchanged.
    explicit CommandShell(const EditorDocument &document, SlateworkEditorShellParameters parameters = {})
        : state(document) {
        parameters.editorState = &state;
        shell = std::make_unique<SlateworkEditorShell>(std::move(parameters));
        shell->resize(600, 400);
        shell->show();
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
    BlockEditorView *view() const { return shell->editorView(); }
    // Sends a press and release for each QChar with key code 0, so the event's text is the sole
    // clue to what was typed. A character outside the basic plane would arrive as two separate
    // halves.
    void type(const QString &text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, view(), Qt::Key(0), QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, view(), Qt::Key(0), QString(c), Qt::NoModifier);
        }
    }
    // For keys that act by key code, such as Escape, Return, Backspace and the arrows, which
    // type() cannot express.
    void key(int key) { QTest::keyClick(view(), Qt::Key(key)); }
    // Delivers the text as an input method does, in one commit string with no key event, so it
    // exercises a different input path from type().
    void commit(const QString &text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(view(), &event);
    }
    QStringList texts() const { return test::paragraphTexts(state.document()); }

    // Declared before the shell, so it is built first and destroyed last; the shell keeps a raw
    // pointer to it.
    EditorState state;
    std::unique_ptr<SlateworkEditorShell> shell;
};

EditorDocument oneParagraph(const QString &text) { return test::paragraphDocument({text}); }

// Handlers for the same character are tried in list order until one returns true, which also keeps
// the character out of the document. If they all return false, the character is inserted as usual.
TEST(EditorCommandLayerTest, CharacterShortcutsRunInListOrderBeforeInsertion) {
    QStringList seen;
    SlateworkEditorShellParameters parameters;
    parameters.characterShortcutEvents = {
        {QStringLiteral("first"), QStringLiteral("@"),
         [&seen](EditorState &state) {
             // Records the text as the handler sees it. "first:ab" rather than "first:ab@" proves
             // that the handler runs before the insertion.
             seen << QStringLiteral("first:") + test::paragraphTexts(state.document()).value(0);
             return false;
         }},
        {QStringLiteral("second"), QStringLiteral("@"),
         [&seen](EditorState &) {
             seen << QStringLiteral("second");
             return true;
         }},
        {QStringLiteral("third"), QStringLiteral("@"),
         [&seen](EditorState &) {
             seen << QStringLiteral("third");
             return true;
         }},
        {QStringLiteral("hash"), QStringLiteral("#"),
         [&seen](EditorState &) {
             seen << QStringLiteral("hash");
             return false;
         }},
    };
    CommandShell shell(oneParagraph(QStringLiteral("ab")), std::move(parameters));
    // Offset 2 is the end of "ab", so any character that gets inserted shows up as a suffix.
    shell.state.updateSelection(TextSelection::caret({0}, 2));

    shell.type(QStringLiteral("@"));
    // "first" declined and "second" accepted, so "third" must not appear even though it is bound
    // to "@" as well.
    EXPECT_EQ(seen, (QStringList{"first:ab", "second"}));
    EXPECT_EQ(shell.texts(), QStringList{"ab"}); // consumed

    seen.clear();
    shell.type(QStringLiteral("#"));
    // The same character once by key and once by commit: the handler has to run for both, and each
    // unhandled "#" is inserted, giving "ab##".
    shell.commit(QStringLiteral("#"));
    EXPECT_EQ(seen, (QStringList{"hash", "hash"}));
    EXPECT_EQ(shell.texts(), QStringList{"ab##"}); // not handled: inserted

    seen.clear();
    // With editing switched off, the handlers bound to "@" must not even be called.
    shell.state.setEditable(false);
    shell.type(QStringLiteral("@"));
    EXPECT_TRUE(seen.isEmpty());
}

TEST(EditorCommandLayerTest, CommandShortcutsTakeTheirKeys) {
    int finds = 0;
    SlateworkEditorShellParameters parameters;
    parameters.commandShortcutEvents = {{QStringLiteral("find"), QKeySequence(QStringLiteral("Ctrl+F")),
                                         [&finds](EditorState &) {
                                             ++finds;
                                             return true;
                                         }}};
    CommandShell shell(oneParagraph(QStringLiteral("ab")), std::move(parameters));
    shell.state.updateSelection(TextSelection::caret({0}, 0));
    // The handler has to run exactly once, and the key must leave no "f" in the text.
    QTest::keyClick(shell.view(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(shell.texts(), QStringList{"ab"});
}

// The two items differ in how a filter can reach them: "po" is in the label "Polish", while "ai"
// is in neither the id nor the label of the first item, so its keyword has to match. Each action
// inserts a bracketed marker that shows in the text which item ran.
QList<EditorSlashMenuItem> slashItems() {
    return {
        {QStringLiteral("continue"), QStringLiteral("Continue writing"), {QStringLiteral("ai")},
         [](EditorTransaction &transaction, const TextPosition &at) {
             transaction.insertText(at.path, at.offset, QStringLiteral("[continued]"));
         }},
        {QStringLiteral("polish"), QStringLiteral("Polish"), {},
         [](EditorTransaction &transaction, const TextPosition &at) {
             transaction.insertText(at.path, at.offset, QStringLiteral("[polished]"));
         }},
    };
}

struct SlashShell : CommandShell {
    explicit SlashShell(const EditorDocument &document) : CommandShell(document, withSlash()) {}
    SlateworkEditorShellParameters withSlash() {
        SlateworkEditorShellParameters parameters;
        // The view is looked up when the callback is called, not when the list is built, because
        // the shell receives these parameters before its view can be asked for.
        parameters.characterShortcutEvents = {
            EditorSlashMenu::command([this] { return shell ? shell->editorView() : nullptr; }, slashItems)};
        return parameters;
    }
    // Looks the menu up afresh on each call and gives null when none is open, so tests ask again
    // after each key instead of keeping a pointer.
    EditorSlashMenu *menu() const { return EditorSlashMenu::openOn(view()); }
};

TEST(EditorCommandLayerTest, SlashMenuOpensOnlyAtACaretInAllowedBlocks) {
    struct Case {
        const char *name;
        QString blockType;
        bool range;
        bool readOnly;
        bool opens;
    };
    const Case cases[] = {
        {"paragraph", QStringLiteral("paragraph"), false, false, true},
        {"scene paragraph", QStringLiteral("scene_paragraph"), false, false, true},
        {"code block", QStringLiteral("code"), false, false, false},
        {"range selected", QStringLiteral("paragraph"), true, false, false},
        {"read-only", QStringLiteral("paragraph"), false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand because oneParagraph() offers no choice of block type. The text block is
        // the root's first child, which is what path {0} refers to.
        DocumentNode root(QStringLiteral("page"));
        root.children.push_back(DocumentNode::textBlock(c.blockType, QStringLiteral("ab")));
        SlashShell shell{EditorDocument(root)};
        // The range covers just the "a" of "ab"; the caret cases sit at the end of the text.
        shell.state.updateSelection(c.range ? TextSelection::inBlock({0}, 0, 1) : TextSelection::caret({0}, 2));
        shell.state.setEditable(!c.readOnly);
        // Baseline for the hold that an open menu takes on the view's focus; the test checks the
        // change and not an absolute value.
        const int focusBefore = shell.view()->keepFocusCounter().value();
        shell.type(QStringLiteral("/"));
        EXPECT_EQ(shell.menu() != nullptr, c.opens);
        // Opening the menu does not swallow the slash: "ab" becomes "ab/" and the focus counter
        // rises by one.
        if (c.opens) {
            EXPECT_EQ(shell.texts(), QStringList{"ab/"});
            EXPECT_EQ(shell.view()->keepFocusCounter().value(), focusBefore + 1);
        }
    }
}

TEST(EditorCommandLayerTest, SlashMenuFiltersNavigatesAndRunsAnItemAsOneUndoStep) {
    SlashShell shell(oneParagraph(QStringLiteral("ab")));
    shell.state.updateSelection(TextSelection::caret({0}, 2));
    shell.type(QStringLiteral("/"));
    ASSERT_TRUE(shell.menu());
    EXPECT_EQ(shell.menu()->visibleItems().size(), 2);
    EXPECT_TRUE(shell.menu()->isVisible());

    // Filter text goes on being typed into the document, and the menu takes what follows the slash
    // as its filter.
    shell.type(QStringLiteral("po"));
    ASSERT_TRUE(shell.menu());
    EXPECT_EQ(shell.menu()->filter(), QStringLiteral("po"));
    ASSERT_EQ(shell.menu()->visibleItems().size(), 1);
    EXPECT_EQ(shell.menu()->visibleItems().first().id, QStringLiteral("polish"));

    // Two backspaces remove "po" but leave the slash, so the menu stays open with an empty filter.
    // Moving down to index 1 then works because both items are listed again.
    shell.key(Qt::Key_Backspace);
    shell.key(Qt::Key_Backspace);
    ASSERT_TRUE(shell.menu());
    shell.key(Qt::Key_Down);
    EXPECT_EQ(shell.menu()->currentIndex(), 1);
    shell.key(Qt::Key_Up);
    EXPECT_EQ(shell.menu()->currentIndex(), 0);
    shell.type(QStringLiteral("ai"));
    // Read while the menu is still open, so running the item must bring the counter down by
    // exactly one.
    const int focusHeld = shell.view()->keepFocusCounter().value();
    shell.key(Qt::Key_Return);
    EXPECT_EQ(shell.menu(), nullptr);
    // The slash and the filter are removed before the item's text goes in: "ab/ai" becomes
    // "ab[continued]", not "ab/ai[continued]".
    EXPECT_EQ(shell.texts(), QStringList{"ab[continued]"});
    EXPECT_EQ(shell.view()->keepFocusCounter().value(), focusHeld - 1);

    // One undo has to restore "ab/ai". If the removal and the insertion were separate steps, the
    // first undo would give "ab".
    ASSERT_TRUE(shell.state.undo());
    EXPECT_EQ(shell.texts(), QStringList{"ab/ai"});
}

TEST(EditorCommandLayerTest, EscapeOrLeavingTheFilterClosesTheSlashMenu) {
    SlashShell shell(oneParagraph(QStringLiteral("ab")));
    shell.state.updateSelection(TextSelection::caret({0}, 2));
    const int focusBefore = shell.view()->keepFocusCounter().value();
    shell.type(QStringLiteral("/"));
    ASSERT_TRUE(shell.menu());
    // Escape closes the menu and releases the focus hold but leaves the typed slash in the text.
    shell.key(Qt::Key_Escape);
    EXPECT_EQ(shell.menu(), nullptr);
    EXPECT_EQ(shell.view()->keepFocusCounter().value(), focusBefore);
    EXPECT_EQ(shell.texts(), QStringList{"ab/"});

    // The text is now "ab//", so a slash straight after another slash opens the menu too.
    shell.type(QStringLiteral("/"));
    ASSERT_TRUE(shell.menu());
    shell.key(Qt::Key_Backspace); // the "/" goes
    EXPECT_EQ(shell.menu(), nullptr);
    EXPECT_EQ(shell.view()->keepFocusCounter().value(), focusBefore);
}

TEST(EditorCommandLayerTest, FloatingToolbarShowsOverARangeWithGroupsAndActiveItems) {
    int pressed = 0;
    SlateworkEditorShellParameters parameters;
    // The selection can be empty, so it is tested before it is dereferenced; without one the item
    // counts as inactive.
    const auto boldActive = [](const EditorState &state) {
        return state.selection() && EditorCommands::rangeHasAttribute(state.document(), *state.selection(),
                                                                       QStringLiteral("bold"));
    };
    // Bold and italic share the group "format" and "ai" has its own, which is what the gap check
    // below relies on. Bold alone has an active test and an action, as it is the one button that
    // gets clicked.
    parameters.desktopToolbarItems = {
        {QStringLiteral("bold"), QStringLiteral("Bold"), QStringLiteral("format"), {}, boldActive,
         [&pressed](EditorState &state) {
             ++pressed;
             EditorCommands::toggleInlineAttribute(state, QStringLiteral("bold"));
         }},
        {QStringLiteral("italic"), QStringLiteral("Italic"), QStringLiteral("format"), {}, {}, {}},
        {QStringLiteral("ai"), QStringLiteral("Polish"), QStringLiteral("ai"), {}, {}, {}},
    };
    CommandShell shell(oneParagraph(QStringLiteral("some words")), std::move(parameters));
    EditorFloatingToolbar *toolbar = shell.shell->selectionToolbar();
    shell.state.updateSelection(TextSelection::caret({0}, 2));
    EXPECT_FALSE(toolbar->isVisible());

    // Offsets 0 to 4 select "some", and a non-empty range is enough to show the toolbar.
    shell.state.updateSelection(TextSelection::inBlock({0}, 0, 4));
    ASSERT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->height(), EditorFloatingToolbar::barHeight);
    EXPECT_EQ(toolbar->button(QStringLiteral("bold"))->accessibleName(), QStringLiteral("Bold"));
    EXPECT_FALSE(toolbar->button(QStringLiteral("bold"))->isChecked());
    // A separator stands between the two groups.
    EXPECT_GT(toolbar->button(QStringLiteral("ai"))->x() - toolbar->button(QStringLiteral("italic"))->geometry().right(),
              toolbar->button(QStringLiteral("italic"))->x() - toolbar->button(QStringLiteral("bold"))->geometry().right());

    // The click toggles bold on the selected range, and the checked mark must then follow from
    // boldActive reading the changed document.
    toolbar->button(QStringLiteral("bold"))->click();
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(toolbar->button(QStringLiteral("bold"))->isChecked());

    shell.state.updateSelection(TextSelection::caret({0}, 1));
    EXPECT_FALSE(toolbar->isVisible());
}

} // namespace
