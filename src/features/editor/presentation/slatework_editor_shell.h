#pragma once

#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/editor_config.h"
#include "features/editor/presentation/editor_scroll_controller.h"
#include "features/editor/presentation/shell_committed_text_interceptor.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QPointingDevice;

namespace inkvale {

class EditorFloatingToolbar;
class EditorShortcutDispatcher;

// A listenable counter: every `request` asks the editor shell to take the focus.
class EditorFocusRequest : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    int value() const { return _value; }
    void request() {
        ++_value;
        emit requested(_value);
    }

signals:
    void requested(int value);

private:
    int _value = 0;
};

struct SlateworkEditorShellParameters {
    EditorState *editorState = nullptr;
    EditorStyle editorStyle;
    EditorBlockComponentBuilders blockComponentBuilders;
    QList<EditorCharacterShortcutEvent> characterShortcutEvents;
    QList<EditorCommandShortcutEvent> commandShortcutEvents;
    // Wraps the drawing of each block (the writing mode's focus dimming); display only.
    std::function<void(QPainter &, const NodePath &, const QRect &)> blockWrapper;
    // Builds the right-click menu; the shell shows it while holding the keep-focus counter.
    std::function<QMenu *(QWidget *parent, const QPoint &globalPosition, EditorState &state,
                          std::function<void()> close)>
        contextMenuBuilder;
    QList<EditorToolbarItem> desktopToolbarItems;
    QList<EditorMobileToolbarItem> mobileToolbarItems;
    // Given: used and never disposed by the shell. Absent: the shell makes its own.
    QPointer<EditorScrollController> editorScrollController;
    QPointer<EditorFocusRequest> focusRequest;
    std::function<void(bool hasFocus)> onEditorFocusChanged;
    std::function<void(int characters, bool composing)> onCommittedText;
    std::function<void()> onTypingReset;
    std::function<void()> onKeystroke;
};

// Hosts the block editor view of one open chapter: owns its focus and (unless given) its
// scroll controller, places the caret on a click into the page while the editor has no focus,
// reports focus changes (holding back a loss while a menu keeps the focus), and reports typing
// to the caller without consuming it.
class SlateworkEditorShell : public QWidget {
    Q_OBJECT

public:
    static constexpr int desktopAutoScrollEdge = 250;
    static constexpr double tapSlop = 18.0;

    explicit SlateworkEditorShell(SlateworkEditorShellParameters parameters, QWidget *parent = nullptr);
    ~SlateworkEditorShell() override;

    // New parameters from the caller (the update step).
    void setParameters(SlateworkEditorShellParameters parameters);
    const SlateworkEditorShellParameters &parameters() const { return _parameters; }

    BlockEditorView *editorView() const { return _view; }
    EditorScrollController *scrollController() const { return _scrollController; }
    bool ownsScrollController() const { return _ownsScrollController; }
    // The view with which the typing interceptor is registered, if any.
    EditorView *interceptedKeyboardService() const { return _interceptedKeyboardService; }
    EditorShortcutDispatcher *shortcutDispatcher() const { return _shortcuts; }
    EditorFloatingToolbar *selectionToolbar() const { return _selectionToolbar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyStyle();
    void _applyTextArea();
    void _installCommands();
    void _installBlockBuilders();
    void _useScrollController(EditorState *state);
    void _listenToFocusRequest(EditorFocusRequest *request);
    void _handleFocusRequest();
    void _handleEditorFocusChanged(bool hasFocus);
    void _handleContextMenu(const QPoint &globalPosition);
    void _scheduleKeyboardInterceptorSync();
    void _syncKeyboardInterceptor();

    void _handleEditorBodyPointerDown(const QPointingDevice *device, int pointId, const QPoint &globalPosition);
    void _handleEditorBodyPointerMove(const QPointingDevice *device, int pointId, const QPoint &globalPosition);
    void _handleEditorBodyPointerUp(const QPointingDevice *device, int pointId);
    void _handleEditorBodyPointerCancel(const QPointingDevice *device, int pointId);
    void _clearPendingFocus();
    void _requestEditorFocusAt(const QPoint &globalPosition);

    std::optional<TextPosition> _nearestEditableLineTail(const QPoint &globalPosition) const;
    void _moveCaretToPosition(const TextPosition &position, bool jumpToBottom = false);
    void _moveCaretToDocumentTail();

    SlateworkEditorShellParameters _parameters;
    // `EditorState::identity` of the state the view shows; 0 for none.
    quint64 _stateIdentity = 0;
    BlockEditorView *_view = nullptr;
    QPointer<EditorScrollController> _scrollController;
    bool _ownsScrollController = false;
    QMetaObject::Connection _focusRequestConnection;
    std::unique_ptr<ShellCommittedTextInterceptor> _typingInterceptor;
    EditorView *_interceptedKeyboardService = nullptr;
    const QPointingDevice *_pendingDevice = nullptr;
    int _pendingPointer = -1;
    std::optional<QPoint> _pendingPosition;
    EditorShortcutDispatcher *_shortcuts = nullptr;
    EditorFloatingToolbar *_selectionToolbar = nullptr;
    QList<QMetaObject::Connection> _selectionConnections;
};

} // namespace inkvale
