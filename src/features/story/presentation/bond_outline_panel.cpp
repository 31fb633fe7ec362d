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

QIcon bondArrowIcon(bool expanded, const QColor &color) {
    constexpr int side = 16;
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (expanded) painter.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)}));
    else painter.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)}));
    painter.end();
    return QIcon(pixmap);
}

QIcon bondTreeIcon(const QColor &color) {
    constexpr int side = 18;
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRect(QRectF(2, 2, 5, 4));
    painter.drawRect(QRectF(10, 7, 6, 4));
    painter.drawRect(QRectF(10, 13, 6, 4));
    painter.drawPolyline(QPolygonF({QPointF(4.5, 6), QPointF(4.5, 15), QPointF(10, 15)}));
    painter.drawLine(QPointF(4.5, 9), QPointF(10, 9));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

BondOutlineRow::BondOutlineRow(const BondOutlineNode &node, QString secondLine, bool expanded, bool selected,
                               int depth, QSize size, QWidget *parent)
    : QWidget(parent), _nodeId(node.id), _level(node.level), _title(node.title), _secondLine(std::move(secondLine)),
      _selected(selected), _depth(depth) {
    setObjectName(QStringLiteral("bond-outline-row-") + node.id);
    setFixedSize(size);
    setAccessibleName(node.title);
    setAccessibleDescription(bondNodeAccessibleDescription(this, node));
    setFocusPolicy(Qt::StrongFocus);
    if (node.level != BondOutlineLevel::protagonist && !node.children.isEmpty()) {
        _arrow = new QToolButton(this);
        _arrow->setObjectName(QStringLiteral("bond-outline-arrow-") + node.id);
        _arrow->setAutoRaise(true);
        _arrow->setIcon(bondArrowIcon(expanded, panelScheme().onSurfaceVariant));
        const QString tip = bondWorkspaceText(this, expanded ? QStringLiteral("rhythmTree.view.collapseNode")
                                                             : QStringLiteral("rhythmTree.view.expandNode"));
        _arrow->setToolTip(sharedPlainToolTip(tip));
        _arrow->setAccessibleName(tip);
        _arrow->setGeometry(depth * rowIndent, (size.height() - leadingHeight) / 2, leadingWidth, leadingHeight);
        connect(_arrow, &QToolButton::clicked, this, [this] {
            if (onToggle) onToggle();
        });
    }
}

void BondOutlineRow::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

int BondOutlineRow::heightFor(BondOutlineLevel level, double textScale) {
    const int base = level == BondOutlineLevel::protagonist ? 60 : level == BondOutlineLevel::relationship ? 56 : 48;
    return base + static_cast<int>(std::lround(32 * std::clamp(textScale - 1, 0.0, 3.0)));
}

int BondOutlineRow::widthFor(int available) { return std::clamp(available - 22, 180, 420); }

void BondOutlineRow::paintEvent(QPaintEvent *) {
    const AppColorScheme &colors = panelScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        QColor fill = colors.primaryContainer;
        fill.setAlphaF(0.24);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
        painter.fillPath(box, fill);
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
    const bool hasSecond = !TextRules::isBlank(_secondLine);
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
                         sharedElidedLine(secondMetrics, _secondLine, textWidth));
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
      _count(new QLabel(this)), _scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("bond-outline-panel"));
    const AppColorScheme &colors = panelScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 8, 6);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    auto *icon = new QLabel(this);
    icon->setPixmap(bondTreeIcon(colors.primary).pixmap(18, 18));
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
    return _rowsHost ? _rowsHost->findChildren<BondOutlineRow *>(Qt::FindDirectChildrenOnly) : QList<BondOutlineRow *>();
}

BondOutlineRow *BondOutlinePanel::row(const QString &nodeId) const { return _rowsById.value(nodeId); }

void BondOutlinePanel::_followSelection() {
    const std::optional<QString> selected = _workspace ? _workspace->selectedId()->value() : std::nullopt;
    if (selected == _shownSelection) return;
    if (_shownSelection) {
        if (BondOutlineRow *row = _rowsById.value(*_shownSelection)) row->setSelected(false);
    }
    if (selected) {
        if (BondOutlineRow *row = _rowsById.value(*selected)) row->setSelected(true);
    }
    _shownSelection = selected;
}

void BondOutlinePanel::_rebuildRows() {
    const int scrollY = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    const int width = BondOutlineRow::widthFor(_scroll->viewport()->width());
    _builtWidth = width;
    const double textScale = ThemeService::instance()->textScale();
    const TreeIdSet collapsed = _workspace ? _workspace->collapsedIds() : TreeIdSet();
    const std::optional<QString> selected = _workspace ? _workspace->selectedId()->value() : std::nullopt;
    _shownSelection = selected;
    _rowsById.clear();
    auto *host = new QWidget();
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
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
        auto *row = new BondOutlineRow(node, second, expanded, selected == node.id, depth,
                                       QSize(width, BondOutlineRow::heightFor(node.level, textScale)), host);
        const QString id = node.id;
        row->onPress = [self, id] {
            if (self && self->_actions.select) self->_actions.select(id);
        };
        row->onDoubleClick = [self, id] {
            if (self && self->_actions.open) self->_actions.open(id);
        };
        row->onToggle = [self, id, expanded] {
            if (!self || !self->_actions.toggle) return;
            // The panel is rebuilt by the toggle: let the click finish first.
            QMetaObject::invokeMethod(
                self.data(), [self, id, expanded] {
                    if (self) self->_actions.toggle(id, !expanded);
                },
                Qt::QueuedConnection);
        };
        column->addWidget(row);
        _rowsById.insert(node.id, row);
        if (!expanded) return;
        for (const BondOutlineNode &child : node.children) add(child, depth + 1);
    };
    add(_outline.root, 0);
    column->addStretch(1);
    host->adjustSize();
    _scroll->setWidget(host);
    _rowsHost = host;
    _scroll->verticalScrollBar()->setValue(scrollY);
}

} // namespace inkvale
