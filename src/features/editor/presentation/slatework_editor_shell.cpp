/*
 * Wraps one block editor view and connects it to the supplied parameters: state, style, builders,
 * toolbar, shortcuts, scroll controller and callbacks. Construction and later parameter changes
 * run through the same apply and install helpers, which read the stored parameters and so must run
 * after those are replaced. The viewport's event filter gives the view focus on a mouse press or a
 * completed tap, and the caret is corrected a frame later when the click hit no text. Work put off
 * to the next frame holds a guarded pointer, since the shell may be destroyed before it runs.
 */
#include "features/editor/presentation/slatework_editor_shell.h"

#include "features/editor/presentation/editor_context_menu.h"
#include "features/editor/presentation/editor_floating_toolbar.h"
#include "features/editor/presentation/editor_shortcut_dispatcher.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTextFrame>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Devices whose press may still turn into a drag, so that focus waits for their release. A null
// device is treated like a mouse.
bool shellIsTapDevice(const QPointingDevice *device) {
    if (!device) return false;
    const auto type = device->type();
    return type == QInputDevice::DeviceType::TouchScreen || type == QInputDevice::DeviceType::Stylus ||
           type == QInputDevice::DeviceType::Airbrush;
}

// Vertical gap scaled so that any difference in it outweighs the horizontal one.
double shellDistanceToRect(const QRect &rect, const QPoint &point) {
    // The far edges are computed from the size because QRect::right() and bottom() lie one pixel
    // short of them.
    const double left = rect.x();
    const double right = rect.x() + rect.width();
    const double top = rect.y();
    const double bottom = rect.y() + rect.height();
    const double horizontal = point.x() < left ? left - point.x() : point.x() > right ? point.x() - right : 0.0;
    const double vertical = point.y() < top ? top - point.y() : point.y() > bottom ? point.y() - bottom : 0.0;
    // A block 1 px away vertically scores 1000000, while one level with the point but 500 px to
    // the side scores 500 and wins. A point inside scores 0.
    return vertical * 1'000'000.0 + horizontal;
}

// Searches depth first from the last child, so a text node inside another wins over its parent:
// for a paragraph followed by a list whose two items hold text, the result is {1, 1}. The root
// never qualifies, as its path is empty, and a tree without text below the root yields nothing.
std::optional<NodePath> shellLastEditableNode(const DocumentNode &node, const NodePath &path) {
    for (int k = int(node.children.size()) - 1; k >= 0; --k) {
        if (auto found = shellLastEditableNode(node.children[size_t(k)], NodePaths::child(path, k))) return found;
    }
    if (node.delta && !path.isEmpty()) return path;
    return std::nullopt;
}

} // namespace

SlateworkEditorShell::SlateworkEditorShell(SlateworkEditorShellParameters parameters, QWidget *parent)
    : QWidget(parent), _parameters(std::move(parameters)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new BlockEditorView(this);
    layout->addWidget(_view);
    // Only the shell gives the editor focus (a click into it, a request), so it is not focused
    // when first shown and a press sees whether it was focused before.
    _view->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(_view);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setAutoScrollEdge(desktopAutoScrollEdge);
    _view->setEditorState(_parameters.editorState);
    // Zero stands for no state, here and in setParameters.
    _stateIdentity = _parameters.editorState ? _parameters.editorState->identity() : 0;
    _view->viewport()->installEventFilter(this);
    connect(_view, &BlockEditorView::focusChanged, this, &SlateworkEditorShell::_handleEditorFocusChanged);
    connect(_view, &BlockEditorView::contextMenuRequested, this, &SlateworkEditorShell::_handleContextMenu);
    // Both helpers must exist before _installCommands runs, which uses them without a check.
    _shortcuts = new EditorShortcutDispatcher(_view, this);
    _selectionToolbar = new EditorFloatingToolbar(_view, this);
    _applyStyle();
    _installBlockBuilders();
    _installCommands();
    _useScrollController(_parameters.editorState);
    _scheduleKeyboardInterceptorSync();
    _listenToFocusRequest(_parameters.focusRequest);
    connectRetranslate(this, [this] {
        if (const auto l10n = AppLocalizations::of(this)) _view->setAccessibleName(l10n->editorTextAreaLabel());
    });
}

SlateworkEditorShell::~SlateworkEditorShell() {
    disconnect(_focusRequestConnection);
    // The view loses focus while the base class tears the children down, after the parameters
    // its handler reads are gone.
    disconnect(_view, nullptr, this, nullptr);
    // Deleted while the view it is attached to still exists. A controller supplied from outside is
    // left to its owner.
    if (_ownsScrollController) delete _scrollController;
    // The view was handed a raw pointer to the interceptor, which is destroyed with this object's
    // members, before the base class destroys the view.
    if (_interceptedKeyboardService && _typingInterceptor) {
        _interceptedKeyboardService->removeInputInterceptor(_typingInterceptor.get());
    }
    _interceptedKeyboardService = nullptr;
    _view->viewport()->removeEventFilter(this);
}

void SlateworkEditorShell::setParameters(SlateworkEditorShellParameters parameters) {
    // The helpers below read _parameters, so the new values go in first; the old ones remain only
    // for comparison.
    SlateworkEditorShellParameters previous = std::exchange(_parameters, std::move(parameters));
    if (previous.focusRequest != _parameters.focusRequest) _listenToFocusRequest(_parameters.focusRequest);
    // By identity, not address: a state made after the previous one was released may take
    // its place in memory.
    const quint64 identity = _parameters.editorState ? _parameters.editorState->identity() : 0;
    const bool stateChanged = identity != std::exchange(_stateIdentity, identity);
    if (stateChanged) _view->setEditorState(_parameters.editorState);
    // An own controller is built for one state and is replaced together with it. A supplied one is
    // attached again only when the pointer itself changes.
    if ((stateChanged && !_parameters.editorScrollController) ||
        previous.editorScrollController != _parameters.editorScrollController) {
        _useScrollController(_parameters.editorState);
    }
    // From here on everything runs at each call, changed or not, so these helpers must tolerate
    // repetition.
    _applyStyle();
    _installBlockBuilders();
    _installCommands();
    _scheduleKeyboardInterceptorSync();
}

void SlateworkEditorShell::_useScrollController(EditorState *state) {
    // Has to happen before the pointer is overwritten. Own and supplied controllers share that one
    // pointer, so the flag alone tells whether it may be deleted.
    if (_ownsScrollController) delete _scrollController;
    if (_parameters.editorScrollController) {
        _scrollController = _parameters.editorScrollController;
        _ownsScrollController = false;
    } else {
        _scrollController = new EditorScrollController(state, this);
        _ownsScrollController = true;
    }
    _scrollController->attach(_view);
}

void SlateworkEditorShell::_applyStyle() {
    const EditorStyle &style = _parameters.editorStyle;
    _view->setFont(style.font);
    QPalette palette = _view->palette();
    // An invalid colour counts as not specified and leaves the palette's current entry in place.
    if (style.textColor.isValid()) palette.setColor(QPalette::Text, style.textColor);
    if (style.backgroundColor.isValid()) palette.setColor(QPalette::Base, style.backgroundColor);
    if (style.selectionColor.isValid()) palette.setColor(QPalette::Highlight, style.selectionColor);
    // A translucent selection keeps the text in its own colour.
    if (style.selectionColor.isValid() && style.selectionColor.alpha() < 255 && style.textColor.isValid()) {
        palette.setColor(QPalette::HighlightedText, style.textColor);
    }
    _view->setPalette(palette);
    // Only a valid, fully transparent background turns the filling off, which lets whatever lies
    // behind the view show through.
    _view->viewport()->setAutoFillBackground(!style.backgroundColor.isValid() || style.backgroundColor.alpha() > 0);
    // Padding with all four sides zero counts as unset and leaves the page frame's margins alone.
    if (!style.padding.isNull()) {
        QTextFrameFormat frame = _view->document()->rootFrame()->frameFormat();
        frame.setLeftMargin(style.padding.left());
        frame.setTopMargin(style.padding.top());
        frame.setRightMargin(style.padding.right());
        frame.setBottomMargin(style.padding.bottom());
        _view->setPageFrameFormat(frame);
    }
    _applyTextArea();
}

void SlateworkEditorShell::_applyTextArea() {
    const EditorStyle &style = _parameters.editorStyle;
    int side = style.horizontalPadding;
    // A limited column stands in the middle of a wider view.
    if (style.maxTextWidth > 0) side = std::max(side, (width() - style.maxTextWidth) / 2);
    _view->setHorizontalPadding(side);
}

void SlateworkEditorShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The side padding of a limited column depends on the width, so it is computed again at each
    // resize.
    _applyTextArea();
}

void SlateworkEditorShell::_installCommands() {
    _shortcuts->setCharacterShortcutEvents(_parameters.characterShortcutEvents);
    _shortcuts->setCommandShortcutEvents(_parameters.commandShortcutEvents);
    // Drops the links to the former state first. Without this, each parameter change would add
    // another pair and the toolbar would sync several times per signal.
    for (const auto &connection : std::as_const(_selectionConnections)) disconnect(connection);
    _selectionConnections.clear();
    if (EditorState *state = _parameters.editorState) {
        _selectionConnections << connect(state, &EditorState::selectionChanged, _selectionToolbar,
                                         &EditorFloatingToolbar::sync);
        _selectionConnections << connect(state, &EditorState::transactionApplied, _selectionToolbar,
                                         &EditorFloatingToolbar::sync);
    }
    _selectionToolbar->setItems(_parameters.desktopToolbarItems);
}

void SlateworkEditorShell::_installBlockBuilders() {
    // Copied into the lambdas, which the view calls after this returns. They do not follow the
    // parameters by themselves; this method has to run again for a change to show.
    const EditorBlockComponentBuilders builders = _parameters.blockComponentBuilders;
    const double lineHeight = _parameters.editorStyle.lineHeight;
    if (builders.isEmpty() && lineHeight <= 0) {
        // Empty formatters replace those installed for earlier parameters.
        _view->setBlockFormatter({});
        _view->setLayoutFormatter({});
        return;
    }
    _view->setBlockFormatter([builders, lineHeight](const DocumentNode &node, const NodePath &path,
                                                    QTextBlockFormat &format) {
        // Set before the block's own builder runs, so that a builder can override it. A factor of
        // 1.5 becomes 150 percent.
        if (lineHeight > 0) format.setLineHeight(lineHeight * 100.0, QTextBlockFormat::ProportionalHeight);
        const auto it = builders.constFind(node.type);
        if (it != builders.cend() && it->blockFormat) it->blockFormat(node, path, format);
    });
    _view->setLayoutFormatter([builders](const DocumentNode &node, const NodePath &path) {
        const auto it = builders.constFind(node.type);
        // A node type without a builder, or a builder without layout formats, yields an empty
        // list.
        return it != builders.cend() && it->layoutFormats ? it->layoutFormats(node, path)
                                                          : QList<QTextLayout::FormatRange>();
    });
}

void SlateworkEditorShell::_listenToFocusRequest(EditorFocusRequest *request) {
    // Cut first, so that a replaced request no longer moves the focus.
    disconnect(_focusRequestConnection);
    if (request) {
        _focusRequestConnection =
            connect(request, &EditorFocusRequest::requested, this, &SlateworkEditorShell::_handleFocusRequest);
    }
}

void SlateworkEditorShell::_handleFocusRequest() {
    if (!_view->hasFocus()) _view->setFocus(Qt::OtherFocusReason);
}

void SlateworkEditorShell::_handleEditorFocusChanged(bool hasFocus) {
    // A loss while the keep-focus counter is held, as by the context menu below, is not reported,
    // so the listener does not take it for the user leaving the editor. This applies only when a
    // committed-text callback is set; a gain is never held back.
    if (!hasFocus && _parameters.onCommittedText && _view->keepFocusCounter().value() > 0) return;
    if (_parameters.onEditorFocusChanged) _parameters.onEditorFocusChanged(hasFocus);
}

void SlateworkEditorShell::_handleContextMenu(const QPoint &globalPosition) {
    if (!_parameters.editorState) return;
    // Taken before the menu is built, so that the focus loss its popup may cause already finds the
    // counter held.
    auto guard = std::make_shared<KeepFocusGuard>(_view->keepFocusCounter());
    // The close callback may run long after this returns.
    auto menu = std::make_shared<QPointer<QMenu>>();
    // The builder receives its close callback before the menu exists. The callback reads the
    // shared pointer when it is called, so it does nothing until the pointer is filled below, and
    // nothing again once the menu is deleted.
    QMenu *built = _parameters.contextMenuBuilder
                       ? _parameters.contextMenuBuilder(this, globalPosition, *_parameters.editorState,
                                                        [menu] {
                                                            if (*menu) (*menu)->close();
                                                        })
                       : buildDefaultEditorContextMenu(this, *_view);
    // A builder may return no menu; nothing is shown then, and the guard goes with its last
    // reference.
    if (!built) return;
    *menu = built;
    built->setAttribute(Qt::WA_DeleteOnClose);
    // The connection keeps the guard until the menu hides, whether through a choice, a click
    // elsewhere or the close callback.
    connect(built, &QMenu::aboutToHide, this, [guard] { guard->release(); });
    built->popup(globalPosition);
}

// Each call queues one sync. Several in a row do no harm, because the sync returns at once when
// the target is already the current one.
void SlateworkEditorShell::_scheduleKeyboardInterceptorSync() {
    QPointer<SlateworkEditorShell> self(this);
    _view->afterNextFrame([self] {
        if (self) self->_syncKeyboardInterceptor();
    });
}

void SlateworkEditorShell::_syncKeyboardInterceptor() {
    const bool wanted = _parameters.onCommittedText || _parameters.onTypingReset || _parameters.onKeystroke;
    // One callback is enough to need the interceptor. With none set the target is null, and an
    // existing registration is removed below.
    EditorView *target = wanted ? _view : nullptr;
    if (target == _interceptedKeyboardService) return;
    if (_interceptedKeyboardService && _typingInterceptor) {
        _interceptedKeyboardService->removeInputInterceptor(_typingInterceptor.get());
    }
    _interceptedKeyboardService = target;
    if (!target) return;
    // The object is kept after a removal and registered again later, so at most one is created.
    if (!_typingInterceptor) {
        // Each callback is read when it runs, so new parameters need no new interceptor.
        QPointer<SlateworkEditorShell> self(this);
        _typingInterceptor = std::make_unique<ShellCommittedTextInterceptor>(
            [self](int characters, bool composing) {
                if (self && self->_parameters.onCommittedText) self->_parameters.onCommittedText(characters, composing);
            },
            [self] {
                if (self && self->_parameters.onTypingReset) self->_parameters.onTypingReset();
            },
            [self] {
                if (self && self->_parameters.onKeystroke) self->_parameters.onKeystroke();
            });
    }
    target->addInputInterceptor(_typingInterceptor.get());
}

bool SlateworkEditorShell::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _view->viewport()) {
        // Translucent: the view receives every event as well.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A touch tap is recognised by the pointing device of the mouse event, as touch
            // presses are not handled separately. Press, move and release all fall back to id 0
            // without points, so that they still match each other.
            const int id = mouse->points().isEmpty() ? 0 : mouse->points().first().id();
            _handleEditorBodyPointerDown(mouse->pointingDevice(), id, mouse->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const int id = mouse->points().isEmpty() ? 0 : mouse->points().first().id();
            _handleEditorBodyPointerMove(mouse->pointingDevice(), id, mouse->globalPosition().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const int id = mouse->points().isEmpty() ? 0 : mouse->points().first().id();
            _handleEditorBodyPointerUp(mouse->pointingDevice(), id);
            break;
        }
        case QEvent::TouchCancel:
            // The pending values are passed back in, so they match and whichever tap is waiting is
            // dropped.
            _handleEditorBodyPointerCancel(_pendingDevice, _pendingPointer);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SlateworkEditorShell::_handleEditorBodyPointerDown(const QPointingDevice *device, int pointId,
                                                        const QPoint &globalPosition) {
    // With focus already in place, the view handles the press alone and the caret is not corrected
    // afterwards.
    if (_view->hasFocus()) return;
    if (shellIsTapDevice(device)) {
        // Only remembered here. The release gives the focus, provided the pointer stayed within
        // tapSlop; a mouse press does so at once.
        _pendingDevice = device;
        _pendingPointer = pointId;
        _pendingPosition = globalPosition;
        return;
    }
    _requestEditorFocusAt(globalPosition);
}

void SlateworkEditorShell::_handleEditorBodyPointerMove(const QPointingDevice *device, int pointId,
                                                        const QPoint &globalPosition) {
    if (!_pendingPosition || device != _pendingDevice || pointId != _pendingPointer) return;
    const QPoint delta = globalPosition - *_pendingPosition;
    // Measured from the press and not from the last move, so a slow drag cancels the tap too, and
    // returning to the start does not revive it.
    if (std::hypot(double(delta.x()), double(delta.y())) > tapSlop) _clearPendingFocus();
}

void SlateworkEditorShell::_handleEditorBodyPointerUp(const QPointingDevice *device, int pointId) {
    if (device != _pendingDevice || pointId != _pendingPointer) return;
    // Copied before the clearing below resets it. The focus is checked again because it may have
    // arrived between press and release.
    const std::optional<QPoint> position = _pendingPosition;
    _clearPendingFocus();
    if (position && !_view->hasFocus()) _requestEditorFocusAt(*position);
}

void SlateworkEditorShell::_handleEditorBodyPointerCancel(const QPointingDevice *device, int pointId) {
    if (device == _pendingDevice && pointId == _pendingPointer) _clearPendingFocus();
}

// The three values are cleared together. The absent position is what makes a later move or release
// do nothing.
void SlateworkEditorShell::_clearPendingFocus() {
    _pendingDevice = nullptr;
    _pendingPointer = -1;
    _pendingPosition.reset();
}

void SlateworkEditorShell::_requestEditorFocusAt(const QPoint &globalPosition) {
    // Looked up before the focus moves, while the layout is the one that was clicked. With text
    // under the point, placing the caret is left to the view and this method only gives the focus.
    const std::optional<TextPosition> position = _view->positionAt(globalPosition);
    std::optional<TextPosition> tail;
    if (!position) tail = _nearestEditableLineTail(globalPosition);
    _view->setFocus(Qt::MouseFocusReason);
    QPointer<SlateworkEditorShell> self(this);
    const bool found = position.has_value();
    // Text typed before that frame (a fast typist, an input method's commit) has moved the
    // caret on; the tail found at the click is stale then.
    const std::optional<quint64> revision =
        _parameters.editorState ? std::optional<quint64>(_parameters.editorState->revision()) : std::nullopt;
    _view->afterNextFrame([self, found, tail, revision] {
        if (!self || !self->_view->hasFocus()) return;
        // Without a state at the click the saved revision is empty and equals no real one, so a
        // state that arrived in the meantime keeps its caret.
        if (!self->_parameters.editorState || self->_parameters.editorState->revision() != revision) return;
        if (!found) {
            if (tail) {
                self->_moveCaretToPosition(*tail);
            } else {
                // No editable block was found in the visible range, so the caret goes to the end
                // of the document and the view scrolls there.
                self->_moveCaretToDocumentTail();
            }
        }
        // The on-screen keyboard request has no effect on the desktop.
    });
}

std::optional<TextPosition> SlateworkEditorShell::_nearestEditableLineTail(const QPoint &globalPosition) const {
    EditorState *state = _parameters.editorState;
    if (!state || !_scrollController) return std::nullopt;
    const EditorView::VisibleRange range = _scrollController->visibleRange();
    // A negative last index means there is no visible block to measure.
    if (range.last < 0) return std::nullopt;
    const auto &roots = state->document().root().children;
    std::optional<TextPosition> best;
    double bestDistance = 0;
    // Begins one block before the first visible one, but not below 0. The size check covers a
    // range that reaches past the end of the document.
    for (int index = std::max(0, range.first - 1); index <= range.last && size_t(index) < roots.size(); ++index) {
        EditorDocument(roots[size_t(index)]).walk([&](const DocumentNode &node, const NodePath &relative) {
            // The walk starts at this block and reports paths relative to it, so the block's index
            // goes in front: {0} inside block 3 becomes {3, 0}.
            NodePath path{index};
            path.append(relative);
            if (!node.delta) return true;
            const auto rect = _view->nodeRect(path);
            if (!rect) return true;
            const double distance = shellDistanceToRect(*rect, globalPosition);
            // The comparison is strict, so on a tie the earlier node stays. The offset is the
            // text's length, which puts the caret behind the last character whichever line was
            // nearest.
            if (!best || distance < bestDistance) {
                best = TextPosition{path, int(node.delta->length())};
                bestDistance = distance;
            }
            return true;
        });
    }
    return best;
}

void SlateworkEditorShell::_moveCaretToPosition(const TextPosition &position, bool jumpToBottom) {
    if (!_parameters.editorState) return;
    _parameters.editorState->updateSelection(TextSelection::collapsed(position), SelectionUpdateReason::uiEvent);
    // A controller that is not ready just does not jump; the caret move stands.
    if (jumpToBottom && _scrollController) _scrollController->jumpToLastItem();
}

void SlateworkEditorShell::_moveCaretToDocumentTail() {
    if (!_parameters.editorState) return;
    const DocumentNode &root = _parameters.editorState->document().root();
    const auto path = shellLastEditableNode(root, {});
    if (!path) return;
    // The path was just found in this same document, so the lookup yields a node and the pointer
    // can be used without a check.
    const DocumentNode *node = _parameters.editorState->document().nodeAt(*path);
    _moveCaretToPosition({*path, int(node->textLength())}, true);
}

} // namespace inkvale
