#include "features/story/presentation/bond_outline_panel.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "features/story/presentation/tree_display_settings_sheet.h"
#include "features/story/presentation/tree_workspace_frame.h"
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

BondOutlineRow::BondOutlineRow(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected,
                               int depth, QSize size, const ArrowStyle &arrowStyle, QWidget *parent)
    : TreeOutlineRow(node.id, parent), _level(node.level) {
    setObjectName(QStringLiteral("bond-outline-row-") + node.id);
    setContent(node, std::move(secondLine), expanded, selected, depth, size, arrowStyle);
}

void BondOutlineRow::setContent(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected,
                                int depth, QSize size, const ArrowStyle &arrowStyle) {
    const bool changed =
        _level != node.level || _title != node.title || this->secondLine() != secondLine || _depth != depth;
    _level = node.level;
    _title = node.title;
    _depth = depth;
    _setSecondLine(std::move(secondLine));
    if (accessibleName() != node.title) setAccessibleName(node.title);
    const QString description = bondNodeAccessibleDescription(this, node);
    if (accessibleDescription() != description) setAccessibleDescription(description);
    if (this->size() != size) setFixedSize(size);
    const bool arrowShown = node.level != BondOutlineLevel::protagonist && !node.children.isEmpty();
    _setArrow(arrowShown, expanded, arrowStyle,
              QRect(depth * rowIndent, (size.height() - leadingHeight) / 2, leadingWidth, leadingHeight));
    if (arrowShown && arrow()->objectName().isEmpty()) arrow()->setObjectName(QStringLiteral("bond-outline-arrow-") + node.id);
    setSelected(selected);
    if (changed) update();
}

void BondOutlineRow::_arrowClicked() {
    if (onToggle) onToggle();
}

int BondOutlineRow::heightFor(BondOutlineLevel level, double textScale) {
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
    if (event->button() == Qt::LeftButton && onPress) onPress();
    event->accept();
}

void BondOutlineRow::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    event->accept();
}

BondOutlinePanel::BondOutlinePanel(BondRelationshipOutline outline, TreeWorkspaceFrame *workspace, Actions actions,
                                   QWidget *parent)
    : QWidget(parent), _outline(std::move(outline)), _workspace(workspace), _actions(std::move(actions)),
      _count(new QLabel(this)), _scroll(new QScrollArea(this)), _rowsHost(new TreeOutlineRowColumn()) {
    setObjectName(QStringLiteral("bond-outline-panel"));
    const AppColorScheme &colors = panelScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 8, 6);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    auto *icon = new QLabel(this);
    icon->setPixmap(treeOutlineGlyph(colors.primary, 18));
    header->addWidget(icon);
    const QString outlineText = bondWorkspaceText(this, QStringLiteral("bondWorkspace.outline"));
    auto *title = new QLabel(outlineText, this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    _count->setObjectName(QStringLiteral("bond-outline-count"));
    _count->setTextFormat(Qt::PlainText);
    _count->setText(bondWorkspaceText(this, QStringLiteral("bondWorkspace.relationshipCount"),
                                      {{QStringLiteral("count"), QString::number(_outline.root.children.size())}}));
    header->addWidget(_count);
    column->addLayout(header);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setAccessibleName(outlineText);
    _scroll->setWidget(_rowsHost);
    _rowsHost->followViewport(_scroll);
    column->addWidget(_scroll, 1);
    _scroll->viewport()->installEventFilter(this);
    if (_workspace) {
        // Rows show the selection: they follow it.
        connect(_workspace->selectedId(), &TreeSelectionHolder::changed, this, [this] { _followSelection(); },
                Qt::QueuedConnection);
    }
    _rebuildRows();
}

bool BondOutlinePanel::eventFilter(QObject *watched, QEvent *event) {
    // Rows take the list's width, which is known only once the list itself is laid out.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize &&
        BondOutlineRow::widthFor(_scroll->viewport()->width()) != _builtWidth) {
        _rebuildRows();
    }
    return QWidget::eventFilter(watched, event);
}

QList<BondOutlineRow *> BondOutlinePanel::rows() const {
    QList<BondOutlineRow *> list;
    list.reserve(_rowsHost->rows().size());
    for (TreeOutlineRow *row : _rowsHost->rows()) list << static_cast<BondOutlineRow *>(row);
    return list;
}

BondOutlineRow *BondOutlinePanel::row(const QString &nodeId) const {
    return static_cast<BondOutlineRow *>(_rowsHost->row(nodeId));
}

void BondOutlinePanel::setOutline(BondRelationshipOutline outline) {
    _outline = std::move(outline);
    _count->setText(bondWorkspaceText(this, QStringLiteral("bondWorkspace.relationshipCount"),
                                      {{QStringLiteral("count"), QString::number(_outline.root.children.size())}}));
    _rebuildRows();
}

void BondOutlinePanel::_followSelection() {
    const std::optional<QString> selected = _workspace ? _workspace->selectedId()->value() : std::nullopt;
    if (selected == _shownSelection) return;
    if (_shownSelection) {
        if (BondOutlineRow *row = this->row(*_shownSelection)) row->setSelected(false);
    }
    if (selected) {
        if (BondOutlineRow *row = this->row(*selected)) row->setSelected(true);
    }
    _shownSelection = selected;
}

void BondOutlinePanel::_rebuildRows() {
    const int width = BondOutlineRow::widthFor(_scroll->viewport()->width());
    _builtWidth = width;
    const double textScale = ThemeService::instance()->textScale();
    const TreeIdSet collapsed = _workspace ? _workspace->collapsedIds() : TreeIdSet();
    const std::optional<QString> selected = _workspace ? _workspace->selectedId()->value() : std::nullopt;
    _shownSelection = selected;
    TreeOutlineRow::ArrowStyle arrowStyle;
    arrowStyle.iconSide = 16;
    arrowStyle.stroke = 1.8;
    arrowStyle.color = panelScheme().onSurfaceVariant;
    arrowStyle.expandTip = bondWorkspaceText(this, QStringLiteral("rhythmTree.view.expandNode"));
    arrowStyle.collapseTip = bondWorkspaceText(this, QStringLiteral("rhythmTree.view.collapseNode"));
    _rowsHost->beginRows();
    const QPointer<BondOutlinePanel> self(this);
    const std::function<void(const BondOutlineNode &, int)> add = [&](const BondOutlineNode &node, int depth) {
        const bool protagonist = node.level == BondOutlineLevel::protagonist;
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
        BondOutlineRow *row = _rowsHost->rowFor<BondOutlineRow>(node.id, [&](QWidget *host) {
            made = true;
            return new BondOutlineRow(node, second, expanded, selected == node.id, depth, size, arrowStyle, host);
        });
        if (made) {
            const QString id = node.id;
            row->onPress = [self, id] {
                if (self && self->_actions.select) self->_actions.select(id);
            };
            row->onDoubleClick = [self, id] {
                if (self && self->_actions.open) self->_actions.open(id);
            };
            const QPointer<BondOutlineRow> toggled(row);
            row->onToggle = [self, id, toggled] {
                if (!self || !toggled || !self->_actions.toggle) return;
                const bool expand = !toggled->isExpanded();
                // The rows change under the toggle: let the click finish first.
                QMetaObject::invokeMethod(
                    self.data(), [self, id, expand] {
                        if (self) self->_actions.toggle(id, expand);
                    },
                    Qt::QueuedConnection);
            };
        } else {
            row->setContent(node, second, expanded, selected == node.id, depth, size, arrowStyle);
        }
        if (!expanded) return;
        for (const BondOutlineNode &child : node.children) add(child, depth + 1);
    };
    add(_outline.root, 0);
    _rowsHost->finishRows(width);
}

} // namespace inkvale
