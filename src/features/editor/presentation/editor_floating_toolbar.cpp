/*
 * Draws a bar of buttons over a host widget and keeps it next to the selection of an editor view.
 * The item list drives everything: setting it builds one button per item at the same index, and
 * button states, click handlers and separators all rely on that shared index. State flows from the
 * view's editor state through the items' own callbacks into the buttons, which are refreshed after
 * a click, a scheme change or a sync. Placement is worked out from the selection each time the bar
 * is synced, and again after a painted frame while it is visible.
 */
#include "features/editor/presentation/editor_floating_toolbar.h"

#include "app/theme_service.h"
#include "features/editor/presentation/block_editor_view.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace inkvale {

namespace {

// The scheme has no inverse roles: its text colour is the inverse surface and its surface
// the text on it.
QColor toolbarInverseSurface(const AppColorScheme &scheme) { return scheme.onSurface; }
QColor toolbarOnInverseSurface(const AppColorScheme &scheme) { return scheme.surface; }

} // namespace

// The view is held weakly, so the methods that read it check it first, and without a view the bar
// stays hidden. The host is the parent widget, and the bar is positioned in its coordinates.
EditorFloatingToolbar::EditorFloatingToolbar(BlockEditorView *view, QWidget *host)
    : QWidget(host), _view(view), _scheme(ThemeService::instance()->theme().scheme) {
    setObjectName(QStringLiteral("editor-floating-toolbar"));
    // Leaves the corners outside the rounded shape filled in paintEvent see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    QColor shadowColor(Qt::black);
    shadowColor.setAlphaF(0.12f);
    shadow->setColor(shadowColor);
    shadow->setOffset(0, 10);
    shadow->setBlurRadius(20);
    setGraphicsEffect(shadow);
    setFixedHeight(barHeight);
    hide();
    connectRetranslate(this, [this] {
        if (const auto l10n = AppLocalizations::of(this)) setAccessibleName(l10n->editorSelectionToolbarLabel());
    });
    if (view) {
        // Painted frames are the cue to follow the text when it scrolls or reflows; a hidden bar
        // is not moved, since sync places it before showing it.
        connect(view, &BlockEditorView::framePainted, this, [this] {
            if (isVisible()) _place();
        });
    }
}

// The items are replaced before the rebuild, because the rebuild reads them; sync then decides
// whether the new set is shown at all, and an empty list hides the bar.
void EditorFloatingToolbar::setItems(QList<EditorToolbarItem> items) {
    _items = std::move(items);
    _rebuild();
    sync();
}

void EditorFloatingToolbar::setColorScheme(const AppColorScheme &scheme) {
    _scheme = scheme;
    // The colours are written into each button's style sheet, so a repaint alone would leave the
    // buttons in the old scheme.
    _refreshStates();
    update();
}

QToolButton *EditorFloatingToolbar::button(const QString &id) const {
    for (int i = 0; i < _items.size(); ++i) {
        if (_items.at(i).id == id) return _buttons.value(i);
    }
    return nullptr;
}

void EditorFloatingToolbar::_rebuild() {
    // Deleting a button also takes its item out of the layout, so the loop below is left with the
    // spacings between groups. Without it, old gaps would add up with each rebuild.
    qDeleteAll(_buttons);
    _buttons.clear();
    _separatorsAfter.clear();
    auto *row = static_cast<QHBoxLayout *>(layout());
    while (QLayoutItem *item = row->takeAt(0)) delete item;
    for (int i = 0; i < _items.size(); ++i) {
        const EditorToolbarItem &item = _items.at(i);
        if (i > 0 && _items.at(i - 1).group != item.group) {
            // Stores the index of the last button before the gap. Groups a, a, b give one entry,
            // 1, and the line is drawn between buttons 1 and 2. Only neighbours are compared, so a
            // group that returns later gets a separator again.
            _separatorsAfter << i - 1;
            row->addSpacing(9);
        }
        auto *button = new QToolButton(this);
        // A click must not take the keyboard focus away from the text being formatted.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        // The bar's height less the layout's margins of 4 above and below: 40 - 8 = 32, also the
        // least width, so a button is never narrower than a square.
        button->setFixedHeight(barHeight - 8);
        button->setMinimumWidth(barHeight - 8);
        if (!item.icon.isNull()) {
            button->setIcon(item.icon);
        } else {
            button->setText(item.label);
        }
        button->setToolTip(item.toolTip.isEmpty() ? item.label : item.toolTip);
        button->setAccessibleName(item.label);
        button->setCheckable(true);
        const int index = i;
        // The item is looked up by index at the time of the click, so the lambda holds no
        // reference into the list.
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (!_view || index >= _items.size()) return;
            EditorState *state = _view->editorState();
            if (state && _items.at(index).onPressed) _items.at(index).onPressed(*state);
            // A checkable button flips itself when clicked; this sets it back to what the editor
            // state says.
            _refreshStates();
        });
        row->addWidget(button);
        _buttons << button;
    }
    _refreshStates();
    adjustSize();
}

// Without an editor state, or for an item without an isActive callback, the button counts as
// inactive.
void EditorFloatingToolbar::_refreshStates() {
    EditorState *state = _view ? _view->editorState() : nullptr;
    for (int i = 0; i < _buttons.size(); ++i) {
        QToolButton *button = _buttons.at(i);
        const EditorToolbarItem &item = _items.at(i);
        const bool active = state && item.isActive && item.isActive(*state);
        button->setChecked(active);
        const QColor background = active ? _scheme.primaryContainer : QColor(Qt::transparent);
        QColor foreground = active ? _scheme.onPrimaryContainer : toolbarOnInverseSurface(_scheme);
        if (item.dimmed) foreground.setAlphaF(0.4);
        // The dimmed picture is made from the item's own icon, not the button's, so repeated
        // refreshes don't dim it further.
        if (item.dimmed && !item.icon.isNull()) button->setIcon(QIcon(item.icon.pixmap(button->iconSize(), QIcon::Disabled)));
        // The ARGB form is needed because the transparent background and the dimmed text depend on
        // their alpha.
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 0 6px;"
                                             " background: %1; color: %2; }")
                                  .arg(background.name(QColor::HexArgb), foreground.name(QColor::HexArgb)));
    }
}

// Anything but a non-collapsed selection with at least one item hides the bar. Otherwise the size
// is settled before placing, because _place reads width and height.
void EditorFloatingToolbar::sync() {
    EditorState *state = _view ? _view->editorState() : nullptr;
    const auto selection = state ? state->selection() : std::nullopt;
    const bool wanted = !_items.isEmpty() && selection && !selection->isCollapsed();
    if (!wanted) {
        hide();
        return;
    }
    _refreshStates();
    adjustSize();
    _place();
    show();
    raise();
}

void EditorFloatingToolbar::_place() {
    if (!_view || !parentWidget()) return;
    const auto selection = _view->editorState() ? _view->editorState()->selection() : std::nullopt;
    if (!selection) return;
    const TextSelection ordered = selection->normalized();
    // Gives the caret rectangle in viewport coordinates; a position the projector cannot map to
    // the document falls back to the view's current cursor.
    const auto caretRect = [this](const TextPosition &position) {
        const auto at = _view->projector().documentPosition(position);
        if (!at) return _view->cursorRect();
        QTextCursor cursor(_view->document());
        cursor.setPosition(*at);
        return _view->cursorRect(cursor);
    };
    const QRect anchor = caretRect(ordered.start);
    QWidget *host = parentWidget();
    const QPoint top = _view->viewport()->mapTo(host, anchor.topLeft());
    // Leaves a gap of 8 above the first line. With the line's top at 30 and a height of 40, y is
    // -18, so the bar goes below the range instead.
    int y = top.y() - height() - 8;
    // No room above the range: below its last line.
    if (y < 0) y = _view->viewport()->mapTo(host, caretRect(ordered.end).bottomLeft()).y() + 8;
    // The inner max keeps the upper bound from falling below 0 when the host is smaller than the
    // bar, as std::clamp requires a lower bound no greater than the upper one.
    const int x = std::clamp(top.x(), 0, std::max(0, host->width() - width()));
    move(x, std::clamp(y, 0, std::max(0, host->height() - height())));
}

void EditorFloatingToolbar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, toolbarInverseSurface(_scheme));
    QColor line = toolbarOnInverseSurface(_scheme);
    line.setAlphaF(0.24f);
    painter.setPen(QPen(line, 1));
    for (int index : std::as_const(_separatorsAfter)) {
        if (index + 1 >= _buttons.size()) continue;
        // Halfway between the two neighbouring buttons: edges at 41 and 53 give 47, and the added
        // 0.5 centres the one-pixel line on that pixel column.
        const int x = (_buttons.at(index)->geometry().right() + _buttons.at(index + 1)->geometry().left()) / 2;
        painter.drawLine(QPointF(x + 0.5, 10), QPointF(x + 0.5, height() - 10));
    }
}

} // namespace inkvale
