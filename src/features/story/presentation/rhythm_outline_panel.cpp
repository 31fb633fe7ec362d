#include "features/story/presentation/rhythm_outline_panel.h"

#include "app/theme_service.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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

constexpr int rhythmRowIndent = 12;

const AppColorScheme &rhythmPanelScheme() { return ThemeService::instance()->theme().scheme; }

QColor rhythmPanelOr(const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; }

QIcon rhythmArrowIcon(bool expanded, const QColor &color) {
    constexpr int side = 22;
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (expanded) painter.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(11, 14), QPointF(16, 9)}));
    else painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(14, 11), QPointF(9, 16)}));
    painter.end();
    return QIcon(pixmap);
}

QPixmap rhythmTreeGlyph(const QColor &color) {
    constexpr int side = 16;
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRect(QRectF(1.5, 1.5, 5, 4));
    painter.drawRect(QRectF(9.5, 6, 5, 3.5));
    painter.drawRect(QRectF(9.5, 11.5, 5, 3.5));
    painter.drawPolyline(QPolygonF({QPointF(4, 5.5), QPointF(4, 13), QPointF(9.5, 13)}));
    painter.drawLine(QPointF(4, 8), QPointF(9.5, 8));
    painter.end();
    return pixmap;
}

QFont rhythmTitleFont(RhythmTreeOutlineLevel level) {
    switch (level) {
    case RhythmTreeOutlineLevel::book: return sharedTextFont(SharedTextRole::titleSmall, 800);
    case RhythmTreeOutlineLevel::stage: return sharedTextFont(SharedTextRole::bodyMedium, 700);
    case RhythmTreeOutlineLevel::ancillary: {
        QFont font = sharedTextFont(SharedTextRole::bodySmall);
        font.setItalic(true);
        return font;
    }
    case RhythmTreeOutlineLevel::beat:
    case RhythmTreeOutlineLevel::chapter:
        break;
    }
    return sharedTextFont(SharedTextRole::bodySmall);
}

} // namespace

RhythmOutlineRow::RhythmOutlineRow(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows,
                                   bool expanded, bool selected, QSize size, QWidget *parent)
    : QWidget(parent), _nodeId(node.id()), _level(node.level), _title(node.title), _secondLine(std::move(secondLine)),
      _hasChildRows(hasChildRows), _expanded(expanded), _selected(selected) {
    const bool chapter = node.level == RhythmTreeOutlineLevel::chapter;
    setObjectName(chapter ? QStringLiteral("rhythm-outline-chapter-") + _nodeId
                          : QStringLiteral("rhythm-outline-row-") + _nodeId);
    setFixedSize(size);
    setFocusPolicy(Qt::StrongFocus);
    if (chapter) {
        _number = QString::number(node.chapterNumber.value_or(int(node.startChapter)));
        _sparkle = node.summarySource.value_or(QStringLiteral("manual")) != QLatin1String("manual");
        setAccessibleName(_number + QLatin1Char(' ') + _title);
    } else {
        setAccessibleName(_secondLine.isEmpty() ? _title : _title + QStringLiteral(", ") + _secondLine);
    }
    if (_hasChildRows && node.level != RhythmTreeOutlineLevel::book) {
        _arrow = new QToolButton(this);
        _arrow->setObjectName(QStringLiteral("rhythm-outline-toggle-") + _nodeId);
        _arrow->setAutoRaise(true);
        _arrow->setIconSize(QSize(22, 22));
        _arrow->setIcon(rhythmArrowIcon(expanded, rhythmPanelScheme().onSurfaceVariant));
        _arrow->setFocusPolicy(Qt::NoFocus);
        const QString tip = rhythmWorkspaceText(this, expanded ? QStringLiteral("rhythmTree.view.collapseNode")
                                                               : QStringLiteral("rhythmTree.view.expandNode"));
        _arrow->setToolTip(sharedPlainToolTip(tip));
        _arrow->setAccessibleName(tip);
        connect(_arrow, &QToolButton::clicked, this, [this] {
            if (onToggle) onToggle(!_expanded);
        });
    }
}

int RhythmOutlineRow::heightFor(RhythmTreeOutlineLevel level, double textScale) {
    int base = 48;
    switch (level) {
    case RhythmTreeOutlineLevel::book: base = 60; break;
    case RhythmTreeOutlineLevel::stage: base = 56; break;
    case RhythmTreeOutlineLevel::beat: base = 48; break;
    case RhythmTreeOutlineLevel::chapter: base = 34; break;
    case RhythmTreeOutlineLevel::ancillary: base = 44; break;
    }
    return base + int(std::lround(32 * std::clamp(textScale - 1, 0.0, 3.0)));
}

void RhythmOutlineRow::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
}

int RhythmOutlineRow::widthFor(int available) { return std::clamp(available - 22, 180, 420); }

void RhythmOutlineRow::paintEvent(QPaintEvent *) {
    const AppColorScheme &colors = rhythmPanelScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        QColor fill = rhythmPanelOr(colors.primaryContainer, colors.primary);
        fill.setAlphaF(0.24);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
        painter.fillPath(box, fill);
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 1.2, Qt::DashLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 1.5, -2.5, -1.5), 8, 8);
    }
    const QColor muted = rhythmPanelOr(colors.onSurfaceVariant, colors.onSurface);
    if (_level == RhythmTreeOutlineLevel::chapter) {
        const QFont numberFont = sharedTextFont(SharedTextRole::labelSmall);
        const QFont titleFont = rhythmTitleFont(_level);
        int x = chapterInset;
        painter.setFont(numberFont);
        painter.setPen(muted);
        painter.drawText(QRect(x, 0, chapterNumberWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, _number);
        x += chapterNumberWidth;
        const int sparkleRoom = _sparkle ? 18 : 0;
        const int titleWidth = std::max(0, width() - x - 8 - sparkleRoom);
        const QFontMetrics metrics(titleFont);
        const QString line = sharedElidedLine(metrics, _title, titleWidth);
        painter.setFont(titleFont);
        painter.setPen(colors.onSurface);
        // Drawn as plain text: chapter titles come from imports and AI answers.
        painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        if (_sparkle) {
            const qreal cx = x + metrics.horizontalAdvance(line) + 6 + 6;
            const qreal cy = height() / 2.0;
            QPainterPath star;
            star.moveTo(cx, cy - 6);
            star.quadTo(cx, cy, cx + 6, cy);
            star.quadTo(cx, cy, cx, cy + 6);
            star.quadTo(cx, cy, cx - 6, cy);
            star.quadTo(cx, cy, cx, cy - 6);
            painter.fillPath(star, rhythmPanelOr(colors.tertiary, colors.secondary));
        }
        return;
    }
    const int indent = depthOf(_level) * rhythmRowIndent;
    const int left = 8 + indent + leadingWidth + 4;
    const int textWidth = std::max(0, width() - left - 8);
    const QFont titleFont = rhythmTitleFont(_level);
    const QFont secondFont = sharedTextFont(SharedTextRole::labelSmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics secondMetrics(secondFont);
    const bool hasSecond = !_secondLine.isEmpty();
    const int total = titleMetrics.height() + (hasSecond ? 2 + secondMetrics.height() : 0);
    int y = (height() - total) / 2;
    painter.setFont(titleFont);
    painter.setPen(colors.onSurface);
    painter.drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     sharedElidedLine(titleMetrics, _title, textWidth));
    if (hasSecond) {
        y += titleMetrics.height() + 2;
        painter.setFont(secondFont);
        painter.setPen(muted);
        painter.drawText(QRect(left, y, textWidth, secondMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         sharedElidedLine(secondMetrics, _secondLine, textWidth));
    }
}

void RhythmOutlineRow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && onPress) onPress();
    event->accept();
}

void RhythmOutlineRow::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    event->accept();
}

void RhythmOutlineRow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Right:
        if (_arrow && !_expanded && onToggle) onToggle(true);
        break;
    case Qt::Key_Left:
        if (_arrow && _expanded && onToggle) onToggle(false);
        break;
    case Qt::Key_Up:
        if (onMoveFocus) onMoveFocus(-1);
        break;
    case Qt::Key_Down:
        if (onMoveFocus) onMoveFocus(1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onOpen) onOpen();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

RhythmOutlinePanel::RhythmOutlinePanel(RhythmTreeWorkspace *workspace, Actions actions, bool followsMap,
                                       QWidget *parent)
    : QWidget(parent), _workspace(workspace), _actions(std::move(actions)), _count(new QLabel(this)),
      _scroll(new QScrollArea(this)) {
    setObjectName(QStringLiteral("rhythm-outline-panel"));
    const AppColorScheme &colors = rhythmPanelScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 12, 6);
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(rhythmTreeGlyph(colors.primary));
    header->addWidget(icon);
    const QString outlineText = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.outline"));
    auto *title = new QLabel(outlineText, this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::labelLarge));
    header->addWidget(title);
    header->addStretch(1);
    _count->setObjectName(QStringLiteral("rhythm-outline-count"));
    _count->setTextFormat(Qt::PlainText);
    _count->setFont(sharedTextFont(SharedTextRole::labelSmall));
    QPalette countPalette = _count->palette();
    countPalette.setColor(QPalette::WindowText, rhythmPanelOr(colors.onSurfaceVariant, colors.onSurface));
    _count->setPalette(countPalette);
    header->addWidget(_count);
    column->addLayout(header);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setAccessibleName(outlineText);
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);
    if (_workspace) {
        // Rows show the selection by repainting the two that change; nothing is rebuilt.
        connect(_workspace->selectedId(), &TreeSelectionHolder::changed, this, [this] { _followSelection(); });
        if (followsMap) {
            connect(_workspace, &RhythmTreeWorkspace::mapRebuilt, this, [this] { _rebuildRows(); },
                    Qt::QueuedConnection);
        }
    }
    _rebuildRows();
    // A fold from the keyboard rebuilt the panel: the keyboard stays on its row.
    if (_workspace && !_workspace->_outlineFocusId.isEmpty()) {
        if (RhythmOutlineRow *focused = row(_workspace->_outlineFocusId)) focused->setFocus(Qt::OtherFocusReason);
        _focusedId = _workspace->_outlineFocusId;
        if (!followsMap) _workspace->_outlineFocusId.clear();
    }
}

void RhythmOutlinePanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (RhythmOutlineRow::widthFor(width()) != _builtWidth) _rebuildRows();
}

QList<RhythmOutlineRow *> RhythmOutlinePanel::rows() const {
    return _rowsHost ? _rowsHost->findChildren<RhythmOutlineRow *>(Qt::FindDirectChildrenOnly)
                     : QList<RhythmOutlineRow *>();
}

RhythmOutlineRow *RhythmOutlinePanel::row(const QString &nodeId) const {
    for (RhythmOutlineRow *candidate : rows()) {
        if (candidate->nodeId() == nodeId) return candidate;
    }
    return nullptr;
}

void RhythmOutlinePanel::_followSelection() {
    const std::optional<QString> selected = _workspace ? _workspace->selectedId()->value() : std::nullopt;
    for (RhythmOutlineRow *candidate : rows()) candidate->setSelected(selected == candidate->nodeId());
}

void RhythmOutlinePanel::_rebuildRows() {
    if (!_workspace) return;
    // The keyboard stays on its row across a rebuild, and only when it was in the rows.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = _rowsHost && focused && _rowsHost->isAncestorOf(focused);
    if (hadFocus) {
        if (auto *row = qobject_cast<RhythmOutlineRow *>(focused)) _focusedId = row->nodeId();
    }
    const int scrollY = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    const int width = RhythmOutlineRow::widthFor(this->width() > 0 ? this->width() : 300);
    _builtWidth = width;
    const double textScale = ThemeService::instance()->textScale();
    const RhythmTreeWorkspace &workspace = *_workspace;
    _count->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.nodeCount"),
                                        {{QStringLiteral("count"), QString::number(workspace.outline().nodeCount())}}));
    const TreeIdSet &collapsed = workspace.collapsedIds();
    const std::optional<QString> selected = workspace.selectedId()->value();
    auto *host = new QWidget();
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<RhythmOutlinePanel> self(this);
    QList<RhythmOutlineRow *> built;
    const auto addRow = [&](const RhythmTreeOutlineNode &node, bool hasChildRows, bool expanded) {
        const bool chapter = node.level == RhythmTreeOutlineLevel::chapter;
        QString second;
        if (node.level == RhythmTreeOutlineLevel::stage || node.level == RhythmTreeOutlineLevel::beat) {
            second = workspace._rangeLine(node);
        }
        auto *row = new RhythmOutlineRow(node, second, hasChildRows, expanded, selected == node.id(),
                                         QSize(width, RhythmOutlineRow::heightFor(node.level, textScale)), host);
        const QString id = node.id();
        const std::optional<QString> chapterId = node.chapterId;
        if (chapter) {
            const auto openChapter = [self, chapterId] {
                if (self && chapterId && self->_actions.openChapter) self->_actions.openChapter(*chapterId);
            };
            row->onPress = openChapter;
            row->onOpen = openChapter;
        } else {
            row->onPress = [self, id] {
                if (self && self->_actions.select) self->_actions.select(id);
            };
            row->onDoubleClick = [self, id] {
                if (self && self->_actions.open) self->_actions.open(id);
            };
            row->onOpen = row->onDoubleClick;
        }
        row->onToggle = [self, id](bool expand) {
            if (!self || !self->_actions.toggle) return;
            self->_focusedId = id;
            // The panel is rebuilt by the toggle: let the click or key finish first.
            QMetaObject::invokeMethod(
                self.data(), [self, id, expand] {
                    if (self) self->_actions.toggle(id, expand);
                },
                Qt::QueuedConnection);
        };
        row->onMoveFocus = [self, id](int step) {
            if (!self) return;
            const QList<RhythmOutlineRow *> all = self->rows();
            for (qsizetype i = 0; i < all.size(); ++i) {
                if (all[i]->nodeId() != id) continue;
                const qsizetype next = i + step;
                if (next >= 0 && next < all.size()) {
                    all[next]->setFocus(Qt::OtherFocusReason);
                    self->_scroll->ensureWidgetVisible(all[next]);
                }
                return;
            }
        };
        column->addWidget(row);
        built << row;
    };
    const int depthLimit = depthOf(RhythmTreeOutlineLevel::beat);
    const std::function<void(const RhythmTreeOutlineNode &)> addTree = [&](const RhythmTreeOutlineNode &node) {
        const bool book = node.level == RhythmTreeOutlineLevel::book;
        const bool deepEnough = depthOf(node.level) >= depthLimit;
        bool hasChildRows = false;
        for (const RhythmTreeOutlineNode &child : node.children) {
            if (!deepEnough || child.level == RhythmTreeOutlineLevel::chapter) hasChildRows = true;
        }
        const bool expanded = book || !collapsed.contains(node.id());
        addRow(node, hasChildRows, expanded);
        if (expanded) {
            for (const RhythmTreeOutlineNode &child : node.children) {
                if (deepEnough && child.level != RhythmTreeOutlineLevel::chapter) continue;
                addTree(child);
                if (child.level == RhythmTreeOutlineLevel::beat) {
                    for (const RhythmTreeOutlineNode &chapter : workspace._chaptersOfBeat(child)) {
                        addRow(chapter, false, false);
                    }
                }
            }
        }
        if (!book) return;
        const QList<RhythmTreeOutlineNode> unassigned = workspace._unassignedChapterNodes();
        if (unassigned.isEmpty()) return;
        RhythmTreeOutlineNode group = rhythmUnassignedGroupNode(node, workspace._unassignedChaptersTitle(), unassigned);
        const bool groupExpanded = !collapsed.contains(group.id());
        addRow(group, true, groupExpanded);
        if (!groupExpanded) return;
        for (const RhythmTreeOutlineNode &chapter : unassigned) addRow(chapter, false, false);
    };
    addTree(workspace.outline().root);
    column->addStretch(1);
    host->adjustSize();
    _scroll->setWidget(host);
    _rowsHost = host;
    _scroll->verticalScrollBar()->setValue(scrollY);
    const bool asked = !workspace._outlineFocusId.isEmpty() && workspace._outlineFocusId == _focusedId;
    if ((hadFocus || asked) && !_focusedId.isEmpty()) {
        for (RhythmOutlineRow *row : std::as_const(built)) {
            if (row->nodeId() == _focusedId) row->setFocus(Qt::OtherFocusReason);
        }
    }
    if (asked) _workspace->_outlineFocusId.clear();
}

} // namespace inkvale
