/*
 * Shows the world outline as a list of rows that can be folded, selected and opened by mouse or
 * keyboard. The panel stores the outline, the collapsed ids and the entry total, then walks the
 * tree depth first and creates or updates a row for each node not hidden by a fold. Rows keep no
 * link to the panel's data: they report presses and keys through callbacks set in _bind, and the
 * panel turns these into its actions or into focus moves. Actions carry node ids, while focus
 * moves carry row keys, which differ when a node is shown more than once.
 */
#include "features/library/presentation/world_outline_panel.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/story/presentation/tree_selection_painter.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const AppColorScheme &panelScheme() { return ThemeService::instance()->theme().scheme; }

QFont titleFontFor(WorldNodeLevel level, const QFont &base) {
    const AppTheme &theme = ThemeService::instance()->theme();
    switch (level) {
    case WorldNodeLevel::root: return theme.font(AppTextRole::titleMedium, base);
    case WorldNodeLevel::category: {
        QFont font = theme.font(AppTextRole::bodyMedium, base);
        font.setBold(true);
        return font;
    }
    case WorldNodeLevel::entry: return theme.font(AppTextRole::bodySmall, base);
    }
    return base;
}

TreeOutlinePanel::Look worldPanelLook(const QFont &base) {
    TreeOutlinePanel::Look look;
    look.headerMargins = QMargins(16, 12, 16, 8);
    look.headerSpacing = 8;
    look.glyph = sharedLineIcon(QStringLiteral("globe"), panelScheme().primary, 20).pixmap(20, 20);
    look.titleObjectName = QStringLiteral("world-outline-title");
    look.titleFont = ThemeService::instance()->theme().font(AppTextRole::titleMedium, base);
    look.countFont = base;
    look.countColor = panelScheme().onSurfaceVariant;
    look.listObjectName = QStringLiteral("world-outline-tree");
    // The list shows the panel's surface, as the header does.
    look.transparentList = true;
    return look;
}

} // namespace

WorldOutlineRow::WorldOutlineRow(QString rowKey, const WorldOutlineNode &node, QString secondLine, int depth,
                                 bool expanded, bool selected, QSize size, const ArrowStyle &arrowStyle, QWidget *parent)
    : TreeOutlineRow(std::move(rowKey), parent), _entryId(node.id), _level(node.level) {
    // The name comes from the node, not from the row key, so two rows for the same node share it.
    setObjectName(WorldOutlinePanel::keyOf(node));
    setContent(node, std::move(secondLine), depth, expanded, selected, size, arrowStyle);
}

void WorldOutlineRow::setContent(const WorldOutlineNode &node, QString secondLine, int depth, bool expanded,
                                 bool selected, QSize size, const ArrowStyle &arrowStyle) {
    // The comparison has to come before the fields are overwritten below. Fold state and selection
    // are left out because they go to their own setters, _setArrow and setSelected.
    const bool changed = _level != node.level || _title != node.title || this->secondLine() != secondLine || _depth != depth;
    _level = node.level;
    _title = node.title;
    _depth = depth;
    // Built before the second line is moved away on the next step. A title "North" with the second
    // line "3 entries" is read out as "North, 3 entries"; without a second line it is the title
    // alone.
    const QString name = secondLine.isEmpty() ? node.title : node.title + QStringLiteral(", ") + secondLine;
    _setSecondLine(std::move(secondLine));
    if (accessibleName() != name) setAccessibleName(name);
    if (this->size() != size) setFixedSize(size);
    // Depth 0 is the root, which gets no arrow even with children. This also keeps (depth - 1)
    // below from going negative for an arrow that is shown.
    const bool arrowShown = depth > 0 && !node.children.isEmpty();
    const int side = arrowStyle.iconSide + 4;
    // The arrow is centered in the indent step just before the row's own. With an icon side of 14
    // the button side is 18, so at depth 2 it starts at x = 20 + 1 = 21 and ends at 39, clear of
    // the row body that paintEvent starts at 42. In a row 56 high it sits at y = 19.
    _setArrow(arrowShown, expanded, arrowStyle, QRect((depth - 1) * indent + (indent - side) / 2, (size.height() - side) / 2, side, side));
    if (arrowShown && arrow()->objectName().isEmpty()) arrow()->setObjectName(QStringLiteral("world-outline-arrow-") + node.id);
    setSelected(selected);
    if (changed) update();
}

// Asks for the opposite state without changing the row; the new state comes back through
// setContent once the collapsed ids have changed.
void WorldOutlineRow::_arrowClicked() {
    if (onToggle) onToggle(!_expanded);
}

void WorldOutlineRow::paintEvent(QPaintEvent *) {
    const AppColorScheme &colors = panelScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(rect()).adjusted(_depth * indent + 2, 2, -2, -2);
    if (isSelected()) {
        painter.setPen(Qt::NoPen);
        // A scheme without a valid secondary container color still gets a visible selection, from
        // the primary container.
        painter.setBrush(colors.secondaryContainer.isValid() ? colors.secondaryContainer : colors.primaryContainer);
        painter.drawRoundedRect(row, 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 1.2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const QFont titleFont = titleFontFor(_level, font());
    const QFont secondFont = ThemeService::instance()->theme().font(AppTextRole::bodySmall, font());
    const QString &second = secondLine();
    const QRectF text = row.adjusted(8, 0, -8, 0);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF secondMetrics(secondFont);
    // Title and second line are centered as one block with a gap of 2 between them. In a row 56
    // high, with line heights of 20 and 16, the block is 38 high and starts at 28 - 19 = 9, which
    // puts the second line at 31.
    const qreal height = titleMetrics.height() + (second.isEmpty() ? 0 : 2 + secondMetrics.height());
    qreal y = text.center().y() - height / 2;
    // Titles and entry texts are data: drawn as plain text, one line each.
    painter.setFont(titleFont);
    painter.setPen(colors.onSurface);
    painter.drawText(QRectF(text.left(), y, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(_title, Qt::ElideRight, text.width()));
    if (!second.isEmpty()) {
        y += titleMetrics.height() + 2;
        painter.setFont(secondFont);
        painter.setPen(colors.onSurfaceVariant);
        // Works on a copy, since `second` refers to the row's stored text. Line breaks become
        // spaces so that the elided text stays on one line.
        const QString flat = QString(second).replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.drawText(QRectF(text.left(), y, text.width(), secondMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         secondMetrics.elidedText(flat, Qt::ElideRight, text.width()));
    }
}

// Other buttons are accepted too, so they do not travel on to the parent widget, but they neither
// focus nor select. Qt delivers the second press of a double click to mouseDoubleClickEvent, so
// onPress runs once for it.
void WorldOutlineRow::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    if (onPress) onPress();
}

void WorldOutlineRow::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
}

// Left on an open row with an arrow, and Right on a closed one, go to the base class together with
// the keys not named here. Left elsewhere asks for the parent. Right on an open leaf does nothing,
// yet is accepted so that it does not reach the scroll area.
void WorldOutlineRow::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (key == Qt::Key_Space && onSelect) {
        onSelect();
    } else if ((key == Qt::Key_Home || key == Qt::Key_End) && onMoveToEnd) {
        onMoveToEnd(key == Qt::Key_End);
    } else if (key == Qt::Key_Left && !(arrow() && _expanded) && onMoveToParent) {
        onMoveToParent();
    } else if (key == Qt::Key_Right && !(arrow() && !_expanded)) {
        // An open row steps into its first child, the row under it.
        if (_expanded && (arrow() || _depth == 0) && onMoveFocus) onMoveFocus(1);
    } else {
        TreeOutlineRow::keyPressEvent(event);
        return;
    }
    event->accept();
}

WorldOutlinePanel::WorldOutlinePanel(const WorldOutlineNode &root, qsizetype totalEntries, TreeSelectionHolder *focused,
                                     const TreeIdSet &collapsed, Actions actions, QWidget *parent)
    : TreeOutlinePanel(QStringLiteral("world-outline-panel"), worldWorkspaceText(QStringLiteral("worldWorkspaceOutlineTitle")),
                       QStringLiteral("world-outline-count"), worldPanelLook(parent ? parent->font() : QFont()), parent),
      _actions(std::move(actions)), _pendingClick(new QTimer(this)) {
    // A click selects only once no second click follows, so a double click reads without moving
    // the selection and the map's toolbar.
    _pendingClick->setSingleShot(true);
    // With the platform's own interval the timer does not select while a second press could still
    // make a double click.
    _pendingClick->setInterval(QApplication::doubleClickInterval());
    const QPointer<WorldOutlinePanel> self(this);
    connect(_pendingClick, &QTimer::timeout, this, [self] {
        // The id is read when the timer fires. If another row is pressed in the meantime, the
        // timer restarts and just the later row is selected.
        if (self && self->_actions.select && !self->_pendingId.isEmpty()) self->_actions.select(self->_pendingId);
    });
    // Comes before the first fill, because _fillRows asks shownSelection which rows to mark.
    followSelection(focused, false);
    // This first call takes any outline, as _shape is still empty, so its result needs no check.
    refresh(root, totalEntries, collapsed);
}

namespace {

// The ids in their places: a refresh of the same shape keeps the rows.
QString shapeOf(const WorldOutlineNode &node) {
    // A root r with children a and b, where a holds c, gives "r(a(c(),),b(),)". Titles, texts and
    // counts are not part of it, so changes to those can be taken in place, while an added,
    // removed or moved id cannot.
    QString shape = node.id + QLatin1Char('(');
    for (const WorldOutlineNode &child : node.children) shape += shapeOf(child) + QLatin1Char(',');
    return shape + QLatin1Char(')');
}

} // namespace

bool WorldOutlinePanel::refresh(const WorldOutlineNode &root, qsizetype totalEntries, const TreeIdSet &collapsed) {
    const QString shape = shapeOf(root);
    // An empty _shape marks the first call. It cannot come from an outline, since even a node with
    // an empty id yields "()".
    if (!_shape.isEmpty() && shape != _shape) return false;
    _shape = shape;
    // The fields are stored before refreshRows because _fillRows works from them and takes no
    // outline of its own. Folding does not affect the shape, so a changed collapsed set passes
    // through here as well.
    _root = root;
    _totalEntries = totalEntries;
    _collapsed = collapsed;
    countLabel()->setText(worldEntryCountLabel(totalEntries));
    refreshRows();
    return true;
}

int WorldOutlinePanel::_rowWidth() const { return rowWidthFor(width()); }

void WorldOutlinePanel::_fillRows(int width) {
    // Parent links are rebuilt on every fill, since folding changes which rows exist and which key
    // a repeated node gets.
    _parents.clear();
    const double textScale = ThemeService::instance()->textScale();
    const std::optional<QString> selected = shownSelection();
    TreeOutlineRow::ArrowStyle arrowStyle;
    arrowStyle.iconSide = 14;
    arrowStyle.stroke = 1.8;
    arrowStyle.color = panelScheme().onSurfaceVariant;
    arrowStyle.expandTip = worldWorkspaceText(QStringLiteral("rhythmTree.view.expandNode"));
    arrowStyle.collapseTip = worldWorkspaceText(QStringLiteral("rhythmTree.view.collapseNode"));
    QHash<QString, int> shown;
    const std::function<void(const WorldOutlineNode &, int, const QString &)> add = [&](const WorldOutlineNode &node,
                                                                                         int depth, const QString &parentKey) {
        // The first row of a node uses its id as key, the next adds a line break and 1, then 2. A
        // faction "f" under two open regions gives "f" and "f\n1". Only rows reached by the walk
        // are counted: once the first region is folded, the row under the second one becomes "f".
        const int seen = shown[node.id]++;
        const QString key = seen == 0 ? node.id : node.id + QLatin1Char('\n') + QString::number(seen);
        // Only the root is added with an empty parent key, so it gets no link and Left has nowhere
        // to go from it.
        if (!parentKey.isEmpty()) _parents.insert(key, parentKey);
        // The root always stays open here; only the map folds the whole tree.
        const bool expanded = depth == 0 || !_collapsed.contains(node.id);
        const QString second = secondLine(node, _totalEntries);
        const QSize size(width, rowHeightFor(node.level, textScale));
        bool made = false;
        // The factory runs only when the host needs a new row for this key, and `made` records
        // that. A new row gets its callbacks once; a kept one just takes the new content, since
        // its id and key still hold.
        WorldOutlineRow *row = rowsHost()->rowFor<WorldOutlineRow>(key, [&](QWidget *host) {
            made = true;
            return new WorldOutlineRow(key, node, second, depth, expanded, selected == node.id, size, arrowStyle, host);
        });
        if (made) _bind(row, node.id, key, depth == 0);
        else row->setContent(node, second, depth, expanded, selected == node.id, size, arrowStyle);
        // Nodes below a fold get no row and are not counted in `shown`. Folding goes by node id,
        // so all rows of a repeated node fold together.
        if (!expanded) return;
        for (const WorldOutlineNode &child : node.children) add(child, depth + 1, key);
    };
    add(_root, 0, QString());
}

// The callbacks hold the panel through a QPointer, so a call that arrives after the panel is gone
// returns without effect. They capture id and key by value and do not depend on the node passed to
// the fill.
void WorldOutlinePanel::_bind(WorldOutlineRow *row, const QString &id, const QString &key, bool root) {
    const QPointer<WorldOutlinePanel> self(this);
    row->onPress = [self, id] {
        if (!self) return;
        self->_pendingId = id;
        // Starting a running timer restarts it, so a quick press on a second row replaces the
        // first instead of selecting both.
        self->_pendingClick->start();
    };
    row->onDoubleClick = [self, id] {
        if (!self) return;
        // Cancels the selection that the first press of this double click had scheduled.
        self->_pendingClick->stop();
        if (self->_actions.open) self->_actions.open(id);
    };
    row->onOpen = [self, id] {
        if (self && self->_actions.open) self->_actions.open(id);
    };
    // The keyboard has no double click to wait for, so Space selects at once.
    row->onSelect = [self, id] {
        if (self && self->_actions.select) self->_actions.select(id);
    };
    if (!root) {
        // The workspace rebuilds the rows in answer, so the fold leaves the key or click first.
        row->onToggle = [self, id](bool expand) {
            if (!self || !self->_actions.toggle) return;
            self->foldLater([self, id, expand] { self->_actions.toggle(id, expand); });
        };
    }
    row->onMoveFocus = [self, key](int step) {
        if (self) self->_moveFocus(key, step);
    };
    row->onMoveToEnd = [self](bool last) {
        if (!self || self->rowsHost()->rows().isEmpty()) return;
        const QList<TreeOutlineRow *> &rows = self->rowsHost()->rows();
        self->_focusRow((last ? rows.last() : rows.first())->nodeId());
    };
    row->onMoveToParent = [self, key] {
        if (self && self->_parents.contains(key)) self->_focusRow(self->_parents.value(key));
    };
}

// `fromId` is a row key, not a node id, so a repeated node moves from the right place. The target
// is clamped: in a list of five rows, a step of 1 from index 4 stays at 4. A key that is no longer
// shown moves nothing.
void WorldOutlinePanel::_moveFocus(const QString &fromId, int step) {
    const QList<TreeOutlineRow *> &rows = rowsHost()->rows();
    qsizetype at = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i]->nodeId() == fromId) at = i;
    }
    if (at < 0) return;
    const qsizetype next = std::clamp<qsizetype>(at + step, 0, rows.size() - 1);
    _focusRow(rows[next]->nodeId());
}

void WorldOutlinePanel::_focusRow(const QString &id) {
    TreeOutlineRow *target = rowsHost()->row(id);
    // A parent or neighbor may have no row any more, in which case focus stays where it is.
    if (!target) return;
    target->show();
    target->setFocus(Qt::OtherFocusReason);
    scroll()->ensureWidgetVisible(target, 0, 0);
}

int WorldOutlinePanel::rowHeightFor(WorldNodeLevel level, double textScale) {
    const int base = level == WorldNodeLevel::root ? 60 : level == WorldNodeLevel::category ? 56 : 48;
    return TreeOutlineRow::scaledHeight(base, textScale);
}

int WorldOutlinePanel::rowWidthFor(int available) { return TreeOutlineRow::widthFor(available); }

QString WorldOutlinePanel::secondLine(const WorldOutlineNode &node, qsizetype totalEntries) {
    QString text;
    // The unassigned group is tested before the entry text, so it shows a count although it is not
    // at category level. Trimming the result makes blank text count as no second line.
    if (node.level == WorldNodeLevel::root) text = worldSummaryInline(node.entryCount(), totalEntries);
    else if (node.level == WorldNodeLevel::category || node.isUnassignedGroup) text = worldEntryBadgeLabel(node.entryCount());
    else if (node.node) text = node.content;
    return TextRules::trim(text);
}

QString WorldOutlinePanel::keyOf(const WorldOutlineNode &node) {
    if (node.level == WorldNodeLevel::root) return QStringLiteral("world-outline-root");
    // A category node without a category value falls through to the entry form, which needs just
    // the id.
    if (node.level == WorldNodeLevel::category && node.category) {
        return QStringLiteral("world-outline-category-") + node.category->name();
    }
    return QStringLiteral("world-outline-entry-") + node.id;
}

} // namespace inkvale
