/*
 * Shows a popup list beside the caret and replaces the typed "/" and filter text with the chosen
 * item's changes. The handler built by command opens the menu before the "/" reaches the document.
 * After that the state's signals drive _sync, which rereads the text between the "/" and the
 * caret, then refilters and moves the popup or closes it. Keys come in through an event filter on
 * the view. Closing sets _closing, lets go of the view and schedules deletion, so later signals
 * are ignored.
 */
#include "features/editor/presentation/editor_slash_menu.h"

#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/editor/presentation/block_editor_view.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const char *const slashMenuProperty = "inkvaleSlashMenu";

bool slashItemMatches(const EditorSlashMenuItem &item, const QString &filter) {
    if (filter.isEmpty()) return true;
    if (item.label.contains(filter, Qt::CaseInsensitive) || item.id.contains(filter, Qt::CaseInsensitive)) return true;
    for (const QString &keyword : item.keywords) {
        if (keyword.contains(filter, Qt::CaseInsensitive)) return true;
    }
    return false;
}

} // namespace

const QStringList &EditorSlashMenu::defaultAllowedBlockTypes() {
    static const QStringList types = {QStringLiteral("paragraph"), QStringLiteral("scene_paragraph"),
                                      QStringLiteral("dialogue_paragraph"), QStringLiteral("heading"),
                                      QStringLiteral("quote"), QStringLiteral("todo_list"),
                                      QStringLiteral("bulleted_list"), QStringLiteral("numbered_list")};
    return types;
}

EditorCharacterShortcutEvent EditorSlashMenu::command(std::function<BlockEditorView *()> view,
                                                      std::function<QList<EditorSlashMenuItem>()> items,
                                                      QStringList allowedBlockTypes) {
    EditorCharacterShortcutEvent event;
    event.key = QStringLiteral("slash command");
    event.character = QStringLiteral("/");
    event.handler = [view, items, allowedBlockTypes](EditorState &state) {
        BlockEditorView *target = view ? view() : nullptr;
        const auto &selection = state.selection();
        // A view that has since switched to another state is refused, because the menu would read
        // and edit the wrong document.
        if (!target || target->editorState() != &state || !selection || !selection->isCollapsed()) return false;
        const DocumentNode *node = state.document().nodeAt(selection->start.path);
        if (!node || !node->hasText() || !allowedBlockTypes.contains(node->type)) return false;
        QList<EditorSlashMenuItem> list = items ? items() : QList<EditorSlashMenuItem>();
        if (list.isEmpty()) return false;
        if (EditorSlashMenu *open = openOn(target)) open->dismiss();
        auto *menu = new EditorSlashMenu(target, std::move(list), selection->start);
        menu->show();
        // Not consumed: the "/" is typed and the menu filters what follows it.
        return false;
    };
    return event;
}

EditorSlashMenu *EditorSlashMenu::openOn(const BlockEditorView *view) {
    if (!view) return nullptr;
    return qobject_cast<EditorSlashMenu *>(view->property(slashMenuProperty).value<QObject *>());
}

EditorSlashMenu::EditorSlashMenu(BlockEditorView *view, QList<EditorSlashMenuItem> items, const TextPosition &slash)
    : QFrame(view->window()), _view(view), _items(std::move(items)), _slash(slash),
      _keepFocus(std::make_unique<KeepFocusGuard>(view->keepFocusCounter())), _list(new QListWidget(this)) {
    setObjectName(QStringLiteral("editor-slash-menu"));
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    setStyleSheet(QStringLiteral("QFrame#editor-slash-menu { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "QListWidget { background: transparent; color: %3; border: none; outline: none; }"
                                 "QListWidget::item { padding: 6px 10px; border-radius: 6px; }"
                                 "QListWidget::item:selected { background: %4; color: %5; }")
                      .arg(scheme.surfaceContainerHigh.name(), scheme.outlineVariant.name(), scheme.onSurface.name(),
                           scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(_list);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setFrameShape(QFrame::NoFrame);
    // Rows are added in the order of _visible, so a row number is also an index for run.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { run(_list->row(item)); });
    connectRetranslate(this, [this] {
        if (const auto l10n = AppLocalizations::of(this)) _list->setAccessibleName(l10n->editorSlashMenuLabel());
    });
    view->setProperty(slashMenuProperty, QVariant::fromValue<QObject *>(this));
    // Qt runs the filter installed last first, so the menu gets the arrows and Enter ahead of
    // filters already on the view.
    view->installEventFilter(this);
    if (EditorState *state = view->editorState()) {
        connect(state, &EditorState::transactionApplied, this, &EditorSlashMenu::_sync);
        connect(state, &EditorState::selectionChanged, this, &EditorSlashMenu::_sync);
        connect(state, &EditorState::aboutToDispose, this, &EditorSlashMenu::dismiss);
    }
    connect(view, &QObject::destroyed, this, &EditorSlashMenu::dismiss);
    _refilter();
    _place();
}

EditorSlashMenu::~EditorSlashMenu() {
    if (_view) {
        _view->removeEventFilter(this);
        // Deletion is deferred, so a newer menu may own the property by now; only this menu's own
        // entry is cleared.
        if (openOn(_view) == this) _view->setProperty(slashMenuProperty, QVariant());
    }
}

void EditorSlashMenu::_sync() {
    if (_closing) return;
    EditorState *state = _view ? _view->editorState() : nullptr;
    const auto selection = state ? state->selection() : std::nullopt;
    const DocumentNode *node = state ? state->document().nodeAt(_slash.path) : nullptr;
    if (!state || !selection || !selection->isCollapsed() || !node || selection->start.path != _slash.path) {
        dismiss();
        return;
    }
    const QString text = node->plainText();
    const int caret = selection->start.offset;
    const bool slashThere = _slash.offset < text.size() && text.at(_slash.offset) == QLatin1Char('/');
    if (!slashThere) {
        // Before the "/" arrives the caret still stands where it will go.
        if (!_slashTyped && caret == _slash.offset) return;
        dismiss();
        return;
    }
    // From here on a missing "/" means it was removed, and the menu closes instead of waiting for
    // it.
    _slashTyped = true;
    // With the "/" at offset 6, a caret at 6 closes the menu and a caret at 7 gives an empty
    // filter, which lists everything.
    if (caret <= _slash.offset) {
        dismiss();
        return;
    }
    // For "Hello /hea" with the "/" at 6 and the caret at 10, mid(7, 3) gives "hea", and run would
    // delete 1 + 3 = 4 characters from offset 6. Text after the caret is not part of the filter.
    _filter = text.mid(_slash.offset + 1, caret - _slash.offset - 1);
    _refilter();
    _place();
}

void EditorSlashMenu::_refilter() {
    _visible.clear();
    for (const EditorSlashMenuItem &item : std::as_const(_items)) {
        if (slashItemMatches(item, _filter)) _visible << item;
    }
    // Keeps the highlighted row number where it can: 4 becomes 1 when two items remain, and the -1
    // of an empty list becomes 0 once something matches again.
    _current = _visible.isEmpty() ? -1 : std::clamp(_current, 0, int(_visible.size()) - 1);
    _list->clear();
    for (const EditorSlashMenuItem &item : std::as_const(_visible)) {
        auto *row = new QListWidgetItem(item.label, _list);
        // The row itself stays enabled in the list, so it can be highlighted and chosen, and run
        // can show the reason.
        if (!item.enabled) {
            row->setForeground(ThemeService::instance()->theme().scheme.onSurfaceVariant);
            row->setToolTip(item.disabledReason);
        }
    }
    if (_current >= 0) _list->setCurrentRow(_current);
    _refreshIcons();
    // With no match the menu is only hidden, not closed; shortening the filter can bring it back.
    setVisible(!_visible.isEmpty());
}

void EditorSlashMenu::_refreshIcons() {
    for (int row = 0; row < _visible.size() && row < _list->count(); ++row) {
        const EditorSlashMenuItem &item = _visible.at(row);
        if (item.icon) _list->item(row)->setIcon(item.icon(row == _current));
    }
}

void EditorSlashMenu::_place() {
    if (!_view) return;
    const QRect caret = _view->cursorRect();
    QWidget *host = parentWidget();
    const QPoint below = _view->viewport()->mapTo(host, caret.bottomLeft() + QPoint(0, 4));
    const int rows = std::max(1, std::min(int(_visible.size()), 8));
    // An empty list has a row hint of -1, so 24 is the floor. Twelve matches at 30 px give 8 * 30
    // + 10 = 250 px of height, and the list scrolls.
    const int rowHeight = std::max(24, _list->sizeHintForRow(0));
    const QSize size(240, rows * rowHeight + 2 * _list->frameWidth() + 10);
    QPoint at = below;
    if (at.y() + size.height() > host->height()) {
        // Flips above the caret when the space below is short. In a host 600 px high, with the
        // caret from 500 to 519 and a menu of 250, 523 + 250 is too far down, so the top goes to
        // 500 - 250 - 4 = 246.
        at.setY(std::max(0, _view->viewport()->mapTo(host, caret.topLeft()).y() - size.height() - 4));
    }
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow.
    at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - size.width())));
    setGeometry(QRect(at, size));
    raise();
}

void EditorSlashMenu::moveCurrent(int step) {
    if (_visible.isEmpty()) return;
    const int count = int(_visible.size());
    // A remainder keeps the sign of its left side, so count is added before the second one: from
    // row 0 of 5, a step of -1 gives (-1 + 5) % 5 = 4.
    _current = ((_current + step) % count + count) % count;
    _list->setCurrentRow(_current);
    _refreshIcons();
}

bool EditorSlashMenu::runCurrent() { return run(_current); }

bool EditorSlashMenu::run(int index) {
    if (index < 0 || index >= _visible.size() || !_view) return false;
    EditorState *state = _view->editorState();
    // Copied first, because dismiss emits a signal and schedules this menu for deletion.
    const EditorSlashMenuItem item = _visible.at(index);
    const int length = 1 + int(_filter.size());
    const TextPosition at = _slash;
    _closing = true;
    const QPointer<BlockEditorView> view = _view;
    dismiss();
    if (!item.enabled) {
        if (view) AppSnackBar::show(view, item.disabledReason);
        return false;
    }
    if (!state || !state->isEditable()) return false;
    EditorTransaction transaction;
    transaction.deleteText(at.path, at.offset, length);
    transaction.setSelectionAfter(TextSelection::collapsed(at));
    if (item.build) item.build(transaction, at);
    transaction.setHistory(EditorTransaction::History::newStep);
    return state->apply(std::move(transaction));
}

void EditorSlashMenu::dismiss() {
    // A menu hidden for lack of matches still has _closing unset and goes on to close; a second
    // call after closing stops here.
    if (!isVisible() && _closing && !_keepFocus) return;
    _closing = true;
    hide();
    if (_view) {
        _view->removeEventFilter(this);
        if (openOn(_view) == this) _view->setProperty(slashMenuProperty, QVariant());
    }
    if (_keepFocus) {
        // Released before the signal, so listeners run when the view's focus is no longer held;
        // the empty pointer also keeps dismissed from being sent twice.
        _keepFocus.reset();
        emit dismissed();
    }
    // The call can come from this menu's own event filter or a signal handler, so the object must
    // outlive it.
    deleteLater();
}

bool EditorSlashMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _view && event->type() == QEvent::KeyPress && !_closing) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            moveCurrent(-1);
            return true;
        case Qt::Key_Down:
            moveCurrent(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With nothing listed, Enter goes on to the view as usual.
            if (_visible.isEmpty()) break;
            runCurrent();
            return true;
        case Qt::Key_Escape:
            dismiss();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace inkvale
