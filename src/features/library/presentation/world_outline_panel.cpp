#include "features/library/presentation/world_outline_panel.h"

#include "app/app_theme.h"
#include "app/theme_service.h"
#include "features/story/presentation/tree_selection_painter.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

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

} // namespace

WorldOutlinePanel::WorldOutlinePanel(const WorldOutlineNode &root, qsizetype totalEntries, TreeSelectionHolder *focused,
                                     const TreeIdSet &collapsed, Actions actions, QWidget *parent)
    : QWidget(parent), _count(new QLabel(this)), _tree(new QTreeView(this)), _model(new QStandardItemModel(this)),
      _focused(focused), _actions(std::move(actions)), _pendingClick(new QTimer(this)) {
    setObjectName(QStringLiteral("world-outline-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 8);
    header->setSpacing(8);
    auto *globe = new QLabel(this);
    globe->setPixmap(sharedLineIcon(QStringLiteral("globe"), panelScheme().primary, 20).pixmap(20, 20));
    header->addWidget(globe);
    const QString title = worldWorkspaceText(QStringLiteral("worldWorkspaceOutlineTitle"));
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("world-outline-title"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(ThemeService::instance()->theme().font(AppTextRole::titleMedium, font()));
    header->addWidget(titleLabel, 1);
    _count->setObjectName(QStringLiteral("world-outline-count"));
    _count->setTextFormat(Qt::PlainText);
    _count->setText(worldEntryCountLabel(totalEntries));
    QPalette muted = _count->palette();
    muted.setColor(QPalette::WindowText, panelScheme().onSurfaceVariant);
    _count->setPalette(muted);
    header->addWidget(_count);
    column->addLayout(header);

    _tree->setObjectName(QStringLiteral("world-outline-tree"));
    _tree->setAccessibleName(title);
    _tree->setHeaderHidden(true);
    _tree->setRootIsDecorated(false);
    _tree->setExpandsOnDoubleClick(false);
    _tree->setUniformRowHeights(false);
    _tree->setSelectionMode(QAbstractItemView::NoSelection);
    _tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _tree->setFrameShape(QFrame::NoFrame);
    _tree->header()->setStretchLastSection(false);
    _tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    _tree->setItemDelegate(new WorldOutlineRowDelegate(this));
    _tree->setModel(_model);
    _tree->installEventFilter(this);
    column->addWidget(_tree, 1);

    _addRows(_model->invisibleRootItem(), root, totalEntries);
    _applyFolds(_model->index(0, 0), collapsed);
    _updateColumnWidth();

    const QPointer<WorldOutlinePanel> self(this);
    const auto idAt = [](const QModelIndex &index) { return index.data(idRole).toString(); };
    // A click selects only once no second click follows, so a double click reads without moving
    // the selection and the map's toolbar.
    _pendingClick->setSingleShot(true);
    _pendingClick->setInterval(QApplication::doubleClickInterval());
    connect(_pendingClick, &QTimer::timeout, this, [self] {
        if (self && self->_actions.select && !self->_pendingId.isEmpty()) self->_actions.select(self->_pendingId);
    });
    connect(_tree, &QTreeView::clicked, this, [self, idAt](const QModelIndex &index) {
        if (!self) return;
        self->_pendingId = idAt(index);
        self->_pendingClick->start();
    });
    connect(_tree, &QTreeView::doubleClicked, this, [self, idAt](const QModelIndex &index) {
        if (!self) return;
        self->_pendingClick->stop();
        if (self->_actions.open) self->_actions.open(idAt(index));
    });
    const auto folded = [self, idAt](const QModelIndex &index, bool expanded) {
        if (!self) return;
        // The root always stays open here; only the map folds the whole tree.
        if (!index.parent().isValid()) {
            if (!expanded) self->_tree->expand(index);
            return;
        }
        const QString id = idAt(index);
        // The workspace rebuilds this panel in answer, so the report leaves the view's signal first.
        QMetaObject::invokeMethod(
            self.data(), [self, id, expanded] {
                if (self && self->_actions.toggle) self->_actions.toggle(id, expanded);
            },
            Qt::QueuedConnection);
    };
    connect(_tree, &QTreeView::expanded, this, [folded](const QModelIndex &index) { folded(index, true); });
    connect(_tree, &QTreeView::collapsed, this, [folded](const QModelIndex &index) { folded(index, false); });
    if (_focused) {
        connect(_focused, &TreeSelectionHolder::changed, this, [self] {
            if (self) self->_tree->viewport()->update();
        });
    }
}

namespace {

void setRowData(QStandardItem *item, const WorldOutlineNode &node, const QString &key, const QString &second) {
    const auto put = [item](int role, const QVariant &value) {
        if (item->data(role) != value) item->setData(value, role);
    };
    put(Qt::DisplayRole, node.title);
    put(WorldOutlinePanel::idRole, node.id);
    put(WorldOutlinePanel::levelRole, int(node.level));
    put(WorldOutlinePanel::keyRole, key);
    put(WorldOutlinePanel::secondLineRole, second);
    put(Qt::AccessibleTextRole, second.isEmpty() ? node.title : node.title + QStringLiteral(", ") + second);
}

bool sameShape(const QStandardItem *item, const WorldOutlineNode &node) {
    if (!item || item->rowCount() != node.children.size() ||
        item->data(WorldOutlinePanel::idRole).toString() != node.id) {
        return false;
    }
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        if (!sameShape(item->child(int(i)), node.children[i])) return false;
    }
    return true;
}

} // namespace

void WorldOutlinePanel::_addRows(QStandardItem *parent, const WorldOutlineNode &node, qsizetype totalEntries) {
    auto *item = new QStandardItem;
    item->setEditable(false);
    setRowData(item, node, keyOf(node), secondLine(node, totalEntries));
    parent->appendRow(item);
    _items.insert(node.id, item);
    int depth = 0;
    for (QStandardItem *up = item->parent(); up; up = up->parent()) ++depth;
    _depth = std::max(_depth, depth);
    for (const WorldOutlineNode &child : node.children) _addRows(item, child, totalEntries);
}

void WorldOutlinePanel::_updateRows(QStandardItem *item, const WorldOutlineNode &node, qsizetype totalEntries) {
    setRowData(item, node, keyOf(node), secondLine(node, totalEntries));
    for (qsizetype i = 0; i < node.children.size(); ++i) _updateRows(item->child(int(i)), node.children[i], totalEntries);
}

bool WorldOutlinePanel::refresh(const WorldOutlineNode &root, qsizetype totalEntries, const TreeIdSet &collapsed) {
    QStandardItem *top = _model->item(0);
    if (_model->rowCount() != 1 || !sameShape(top, root)) return false;
    _updateRows(top, root, totalEntries);
    _count->setText(worldEntryCountLabel(totalEntries));
    // Folds come from the workspace here: they are not reported back to it.
    const QSignalBlocker quiet(_tree);
    _applyFolds(_model->index(0, 0), collapsed);
    return true;
}

void WorldOutlinePanel::_applyFolds(const QModelIndex &index, const TreeIdSet &collapsed) {
    if (!index.isValid()) return;
    const bool isRoot = !index.parent().isValid();
    _tree->setExpanded(index, isRoot || !collapsed.contains(index.data(idRole).toString()));
    for (int row = 0; row < _model->rowCount(index); ++row) _applyFolds(_model->index(row, 0, index), collapsed);
}

QModelIndex WorldOutlinePanel::indexOf(const QString &id) const {
    QStandardItem *item = _items.value(id);
    return item ? item->index() : QModelIndex();
}

std::optional<QString> WorldOutlinePanel::focusedId() const { return _focused ? _focused->value() : std::nullopt; }

int WorldOutlinePanel::rowHeightFor(WorldNodeLevel level, double textScale) {
    const int base = level == WorldNodeLevel::root ? 60 : level == WorldNodeLevel::category ? 56 : 48;
    return base + int(std::lround(32 * std::clamp(textScale - 1, 0.0, 3.0)));
}

int WorldOutlinePanel::rowWidthFor(int available) { return std::clamp(available - 22, 180, 420); }

QString WorldOutlinePanel::secondLine(const WorldOutlineNode &node, qsizetype totalEntries) {
    QString text;
    if (node.level == WorldNodeLevel::root) text = worldSummaryInline(node.entryCount(), totalEntries);
    else if (node.level == WorldNodeLevel::category || node.isUnassignedGroup) text = worldEntryBadgeLabel(node.entryCount());
    else if (node.node) text = node.content;
    return TextRules::trim(text);
}

QString WorldOutlinePanel::keyOf(const WorldOutlineNode &node) {
    if (node.level == WorldNodeLevel::root) return QStringLiteral("world-outline-root");
    if (node.level == WorldNodeLevel::category && node.category) {
        return QStringLiteral("world-outline-category-") + node.category->name();
    }
    return QStringLiteral("world-outline-entry-") + node.id;
}

void WorldOutlinePanel::_updateColumnWidth() {
    _tree->setColumnWidth(0, rowWidthFor(width()) + _depth * _tree->indentation());
    _tree->doItemsLayout();
}

void WorldOutlinePanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _updateColumnWidth();
}

bool WorldOutlinePanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = _tree->currentIndex();
        if (current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (_actions.open) _actions.open(current.data(idRole).toString());
            return true;
        }
        if (current.isValid() && key == Qt::Key_Space) {
            if (_actions.select) _actions.select(current.data(idRole).toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

WorldOutlineRowDelegate::WorldOutlineRowDelegate(WorldOutlinePanel *panel) : QStyledItemDelegate(panel), _panel(panel) {}

QSize WorldOutlineRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const {
    const auto level = WorldNodeLevel(index.data(WorldOutlinePanel::levelRole).toInt());
    return QSize(WorldOutlinePanel::rowWidthFor(_panel->width()),
                 WorldOutlinePanel::rowHeightFor(level, ThemeService::instance()->textScale()));
}

void WorldOutlineRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const AppColorScheme &colors = panelScheme();
    const QString id = index.data(WorldOutlinePanel::idRole).toString();
    const auto level = WorldNodeLevel(index.data(WorldOutlinePanel::levelRole).toInt());
    const QRectF row = QRectF(option.rect).adjusted(2, 2, -2, -2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (_panel->focusedId() == id) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.secondaryContainer.isValid() ? colors.secondaryContainer : colors.primaryContainer);
        painter->drawRoundedRect(row, 8, 8);
    }
    const QFont titleFont = titleFontFor(level, option.font);
    QFont secondFont = ThemeService::instance()->theme().font(AppTextRole::bodySmall, option.font);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString second = index.data(WorldOutlinePanel::secondLineRole).toString();
    const QRectF text = row.adjusted(8, 0, -8, 0);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF secondMetrics(secondFont);
    const qreal height = titleMetrics.height() + (second.isEmpty() ? 0 : 2 + secondMetrics.height());
    qreal y = text.center().y() - height / 2;
    // Titles and entry texts are data: drawn as plain text, one line each.
    painter->setFont(titleFont);
    painter->setPen(colors.onSurface);
    painter->drawText(QRectF(text.left(), y, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
    if (!second.isEmpty()) {
        y += titleMetrics.height() + 2;
        painter->setFont(secondFont);
        painter->setPen(colors.onSurfaceVariant);
        const QString flat = QString(second).replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter->drawText(QRectF(text.left(), y, text.width(), secondMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          secondMetrics.elidedText(flat, Qt::ElideRight, text.width()));
    }
    painter->restore();
}

} // namespace inkvale
