/*
 * Shows the relationship map as an indented list of rows beside the tree. The panel owns a copy of
 * the outline and walks it from the root in _fillRows, making or updating a row for each node that
 * no folded ancestor hides. The fold state and selection come from the workspace, and clicks go
 * back out through the actions with a node's id. A new outline must be stored before the count and
 * the rows are refreshed, since both read it.
 */
#include "features/story/presentation/bond_outline_panel.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_workspace.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const AppColorScheme &panelScheme() { return ThemeService::instance()->theme().scheme; }

constexpr int rowIndent = 12;

} // namespace

// New rows and reused rows both get their state through setContent, so a row looks the same
// whichever way it came about. The level is set beforehand because setContent compares against it.
BondOutlineRow::BondOutlineRow(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected,
                               int depth, QSize size, const ArrowStyle &arrowStyle, QWidget *parent)
    : TreeOutlineRow(node.id, parent), _level(node.level) {
    setObjectName(QStringLiteral("bond-outline-row-") + node.id);
    setContent(node, std::move(secondLine), expanded, selected, depth, size, arrowStyle);
}

void BondOutlineRow::setContent(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected,
                                int depth, QSize size, const ArrowStyle &arrowStyle) {
    // The comparison has to come before the assignments below, which overwrite the old values. It
    // covers what paintEvent draws from this row's own content, so an unchanged row isn't
    // repainted for it.
    const bool changed =
        _level != node.level || _title != node.title || this->secondLine() != secondLine || _depth != depth;
    _level = node.level;
    _title = node.title;
    _depth = depth;
    _setSecondLine(std::move(secondLine));
    // Name, description and size are set only when they differ, which spares assistive tools and
    // the layout needless change events on each refresh.
    if (accessibleName() != node.title) setAccessibleName(node.title);
    const QString description = bondNodeAccessibleDescription(this, node);
    if (accessibleDescription() != description) setAccessibleDescription(description);
    if (this->size() != size) setFixedSize(size);
    // The protagonist can't be folded and a node without children has nothing to fold, so neither
    // gets an arrow.
    const bool arrowShown = node.level != BondOutlineLevel::protagonist && !node.children.isEmpty();
    // The arrow moves with the indent and is centred in the row, so at depth 2 it starts at x 24.
    _setArrow(arrowShown, expanded, arrowStyle,
              QRect(depth * rowIndent, (size.height() - leadingHeight) / 2, leadingWidth, leadingHeight));
    // The name is given once, after the arrow is first shown.
    if (arrowShown && arrow()->objectName().isEmpty()) arrow()->setObjectName(QStringLiteral("bond-outline-arrow-") + node.id);
    setSelected(selected);
    if (changed) update();
}

void BondOutlineRow::_arrowClicked() {
    if (onArrow) onArrow();
}

int BondOutlineRow::heightFor(BondOutlineLevel level, double textScale) {
    // The heights fall with the level, and the text scale is applied to them so that larger text
    // still finds room.
    const int base = level == BondOutlineLevel::protagonist ? 60 : level == BondOutlineLevel::relationship ? 56 : 48;
    return scaledHeight(base, textScale);
}

void BondOutlineRow::paintEvent(QPaintEvent *) {
    const AppColorScheme &colors = panelScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected()) {
        QColor fill = colors.primaryContainer;
        fill.setAlphaF(0.24);
        _paintSelection(painter, fill);
    }
    const int left = _depth * rowIndent + leadingWidth;
    // Deep nesting in a narrow panel could make this negative, so it stops at 0.
    const int textWidth = std::max(0, width() - left - 8);
    QFont titleFont = font();
    QFont secondFont = font();
    if (_level == BondOutlineLevel::protagonist) {
        titleFont.setPixelSize(std::max(12, QFontInfo(font()).pixelSize() + 3));
        titleFont.setWeight(QFont::ExtraBold);
    } else if (_level == BondOutlineLevel::relationship) {
        titleFont.setWeight(QFont::Bold);
    } else {
        titleFont.setPixelSize(std::max(10, QFontInfo(font()).pixelSize() - 1));
    }
    secondFont.setPixelSize(std::max(9, QFontInfo(font()).pixelSize() - 2));
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics secondMetrics(secondFont);
    const QString &second = secondLine();
    const bool hasSecond = !TextRules::isBlank(second);
    const int total = titleMetrics.height() + (hasSecond ? 2 + secondMetrics.height() : 0);
    // Title and second line are centred as one block. With heights of 20 and 16 in a row of 56,
    // the block is 38 high and starts at 9.
    int y = (height() - total) / 2;
    painter.setFont(titleFont);
    painter.setPen(colors.onSurface);
    // Drawn as plain text: titles come from imports and AI answers.
    painter.drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     sharedElidedLine(titleMetrics, _title, textWidth));
    if (hasSecond) {
        y += titleMetrics.height() + 2;
        painter.setFont(secondFont);
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(QRect(left, y, textWidth, secondMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         sharedElidedLine(secondMetrics, second, textWidth));
    }
}

void BondOutlineRow::mousePressEvent(QMouseEvent *event) {
    // The event is accepted for every button, so a click on a row doesn't travel on to the widgets
    // behind it.
    if (event->button() == Qt::LeftButton && onPress) onPress();
    event->accept();
}

// Qt delivers an ordinary press before the double click, so onPress has already run for this row
// when onDoubleClick is called.
void BondOutlineRow::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    event->accept();
}

namespace {

TreeOutlinePanel::Look bondPanelLook() {
    TreeOutlinePanel::Look look;
    look.margins = QMargins(12, 12, 8, 6);
    look.spacing = 8;
    look.glyphSide = 18;
    look.titleFont = QFont();
    look.titleFont.setBold(true);
    return look;
}

} // namespace

BondOutlinePanel::BondOutlinePanel(BondRelationshipOutline outline, TreeWorkspace *workspace, Actions actions,
                                   QWidget *parent)
    : TreeOutlinePanel(QStringLiteral("bond-outline-panel"), bondWorkspaceText(parent, QStringLiteral("bondWorkspace.outline")),
                       QStringLiteral("bond-outline-count"), bondPanelLook(), parent),
      _outline(std::move(outline)), _workspace(workspace), _actions(std::move(actions)) {
    // Rows show the selection: they follow it.
    if (_workspace) followSelection(_workspace->selectedId(), true);
    _showCount();
    refreshRows();
}

// Counts the direct children of the root, so events further down don't add to the number.
void BondOutlinePanel::_showCount() {
    countLabel()->setText(bondWorkspaceText(this, QStringLiteral("bondWorkspace.relationshipCount"),
                                            {{QStringLiteral("count"), QString::number(_outline.root.children.size())}}));
}

int BondOutlinePanel::_rowWidth() const { return BondOutlineRow::widthFor(scroll()->viewport()->width()); }

void BondOutlinePanel::setOutline(BondRelationshipOutline outline) {
    _outline = std::move(outline);
    _showCount();
    refreshRows();
}

// Walks the outline depth first, parents before children, which gives the rows their order from
// top to bottom. Rows are looked up by node id, so a node that stays keeps its widget across
// refreshes.
void BondOutlinePanel::_fillRows(int width) {
    const double textScale = ThemeService::instance()->textScale();
    // Without a workspace the set is empty and every node counts as expanded.
    const TreeIdSet collapsed = _workspace ? _workspace->collapsedIds() : TreeIdSet();
    const std::optional<QString> selected = shownSelection();
    TreeOutlineRow::ArrowStyle arrowStyle;
    arrowStyle.iconSide = 16;
    arrowStyle.stroke = 1.8;
    arrowStyle.color = panelScheme().onSurfaceVariant;
    arrowStyle.expandTip = bondWorkspaceText(this, QStringLiteral("rhythmTree.view.expandNode"));
    arrowStyle.collapseTip = bondWorkspaceText(this, QStringLiteral("rhythmTree.view.collapseNode"));
    // The rows' callbacks run long after this method returns, so they hold a guarded pointer and
    // not a bare one.
    const QPointer<BondOutlinePanel> self(this);
    const std::function<void(const BondOutlineNode &, int)> add = [&](const BondOutlineNode &node, int depth) {
        const bool protagonist = node.level == BondOutlineLevel::protagonist;
        // The root stays open even if its id is among the collapsed ones, since it has no arrow to
        // open it again.
        const bool expanded = protagonist || !collapsed.contains(node.id);
        QString second;
        if (protagonist) {
            second = node.subtitle;
        } else if (node.level == BondOutlineLevel::relationship) {
            second = node.eventCount == 0
                         ? bondWorkspaceText(this, QStringLiteral("bondPreviewNoEvents"))
                         : bondWorkspaceText(this, QStringLiteral("bondMvp.eventCount"),
                                             {{QStringLiteral("count"), QString::number(node.eventCount)}});
        } else {
            second = node.chapterLabel;
        }
        const QSize size(width, BondOutlineRow::heightFor(node.level, textScale));
        bool made = false;
        BondOutlineRow *row = rowsHost()->rowFor<BondOutlineRow>(node.id, [&](QWidget *host) {
            made = true;
            return new BondOutlineRow(node, second, expanded, selected == node.id, depth, size, arrowStyle, host);
        });
        if (made) {
            // The callbacks capture the id by value, because the node reference points into an
            // outline that setOutline may replace. They are attached only to a new row, and a
            // reused one keeps its own.
            const QString id = node.id;
            row->onPress = [self, id] {
                if (self && self->_actions.select) self->_actions.select(id);
            };
            row->onDoubleClick = [self, id] {
                if (self && self->_actions.open) self->_actions.open(id);
            };
            const QPointer<BondOutlineRow> toggled(row);
            row->onArrow = [self, id, toggled] {
                if (!self || !toggled || !self->_actions.toggle) return;
                // The direction is read from the row at the time of the click. The expanded value
                // of this pass would be out of date after the first toggle, since reused rows keep
                // their callbacks.
                const bool expand = !toggled->isExpanded();
                self->foldLater([self, id, expand] { self->_actions.toggle(id, expand); });
            };
        } else {
            row->setContent(node, second, expanded, selected == node.id, depth, size, arrowStyle);
        }
        // Stopping here leaves the whole subtree out, including descendants that aren't collapsed
        // themselves.
        if (!expanded) return;
        for (const BondOutlineNode &child : node.children) add(child, depth + 1);
    };
    add(_outline.root, 0);
}

} // namespace inkvale
