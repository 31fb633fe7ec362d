#pragma once

#include "app/platform/ui_task.h"
#include "features/ai/presentation/ai_panel_launcher.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/editor_config.h"
#include "features/editor/presentation/novel_ai_menu.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace inkvale {

class BlockEditorView;
class ChapterEditorContent;
class DesktopWritingModeController;
class StoryRepository;

// The typing aids and AI entries of the desktop chapter editor: "@" and "#" open a candidate
// dialog for characters and scene tags once the typed character is in the text; the
// selection toolbar, the context menu and the slash menu reach the novel AI menu.
class ChapterEditorWritingAids : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::function<BlockEditorView *()> view;
        std::function<DesktopWritingModeController *()> writingModes;
        std::shared_ptr<StoryRepository> storyRepository;
        // None registered: every AI entry shows that AI is unavailable.
        std::shared_ptr<AiPanelLauncher> launcher;
        std::function<bool()> aiEnabled;
        // Where sheets, dialogs and messages open.
        QPointer<QWidget> context;
    };

    // The character typed and where: the path and offset of the caret before it went in.
    struct Trigger {
        QString character;
        NodePath path;
        int offset = 0;
        bool operator==(const Trigger &) const = default;
    };

    explicit ChapterEditorWritingAids(Inputs inputs, QObject *parent = nullptr);

    // Follows the content's editor states; a new state drops a pending trigger.
    void setContent(ChapterEditorContent *content);
    ChapterEditorContent *content() const { return _content; }
    const std::optional<Trigger> &pendingTrigger() const { return _pending; }

    // "@" and "#": never consumed; they arm the trigger at a collapsed caret of an editable work.
    QList<EditorCharacterShortcutEvent> desktopTypingShortcuts(bool readOnly);
    // The five AI actions for the slash menu of the open chapter.
    QList<EditorSlashMenuItem> desktopSlashItems();
    // "desktop.ai" over a selection, while a chapter is loaded and AI is enabled.
    QList<EditorToolbarItem> desktopAiToolbarItems();
    // Adds "AI…" for a range of a loaded chapter (on the desktop only with AI enabled);
    // choosing it dismisses the menu first.
    void addAiContextAction(QMenu *menu, EditorState &state, std::function<void()> dismiss, bool desktopLayout);
    // The cards of the AI menu in a sheet, the editor keeping its focus while it is open.
    UiTask<> openSelectionAiMenu(QPointer<EditorState> state);
    NovelAiMenuSetup aiMenuSetup(EditorState *state) const;

    // Gathers the candidates, shows the dialog and writes the choice behind the trigger.
    UiTask<> showDesktopTypingMenu(Trigger trigger);

signals:
    // The candidate dialog opened or the menu ended (tests wait for these).
    void typingMenuShown();
    void typingMenuFinished();

private:
    void _arm(EditorState &state, const QString &character, bool readOnly);
    void _handleCommittedDesktopTrigger();
    bool _isCurrent(const EditorState *state) const;
    void _resetTypingSession();

    Inputs _inputs;
    QPointer<ChapterEditorContent> _content;
    QPointer<EditorState> _state;
    QMetaObject::Connection _transactionConnection;
    QMetaObject::Connection _stateConnection;
    std::optional<Trigger> _pending;
};

} // namespace inkvale
