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
                                   bool expanded, bool selected, QSize size, const ArrowStyle &arrowStyle,
                                   QWidget *parent)
    : TreeOutlineRow(node.id(), parent), _level(node.level) {
    setObjectName(node.level == RhythmTreeOutlineLevel::chapter ? QStringLiteral("rhythm-outline-chapter-") + nodeId()
                                                                : QStringLiteral("rhythm-outline-row-") + nodeId());
    setContent(node, std::move(secondLine), hasChildRows, expanded, selected, size, arrowStyle);
}

void RhythmOutlineRow::setContent(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows,
                                  bool expanded, bool selected, QSize size, const ArrowStyle &arrowStyle) {
    QString number;
    bool sparkle = false;
    QString name;
    if (node.level == RhythmTreeOutlineLevel::chapter) {
        number = QString::number(node.chapterNumber.value_or(int(node.startChapter)));
        sparkle = node.summarySource.value_or(QStringLiteral("manual")) != QLatin1String("manual");
        name = number + QLatin1Char(' ') + node.title;
    } else {
        name = secondLine.isEmpty() ? node.title : node.title + QStringLiteral(", ") + secondLine;
    }
    const bool changed = _level != node.level || _title != node.title || this->secondLine() != secondLine ||
                         _number != number || _sparkle != sparkle;
    _level = node.level;
    _title = node.title;
    _number = number;
    _sparkle = sparkle;
    _setSecondLine(std::move(secondLine));
    if (accessibleName() != name) setAccessibleName(name);
    if (this->size() != size) setFixedSize(size);
    const bool arrowShown = hasChildRows && node.level != RhythmTreeOutlineLevel::book;
    _setArrow(arrowShown, expanded, arrowStyle, QRect());
    if (arrowShown && arrow()->objectName().isEmpty()) {
        arrow()->setObjectName(QStringLiteral("rhythm-outline-toggle-") + nodeId());
    }
    setSelected(selected);
    if (changed) update();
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
    return scaledHeight(base, textScale);
}

void RhythmOutlineRow::_arrowClicked() {
    if (onToggle) onToggle(!_expanded);
}

void RhythmOutlineRow::paintEvent(QPaintEvent *) {
    const AppColorScheme &colors = rhythmPanelScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected()) {
        QColor fill = rhythmPanelOr(colors.primaryContainer, colors.primary);
        fill.setAlphaF(0.24);
        _paintSelection(painter, fill);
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
    const QString &second = secondLine();
    const bool hasSecond = !second.isEmpty();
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
                         sharedElidedLine(secondMetrics, second, textWidth));
    }
}

void RhythmOutlineRow::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // A press on the selected row opens it at once: selecting makes the host build the rows
    // again, so this row would not live to see its release.
    if (isSelected() && _level != RhythmTreeOutlineLevel::chapter && onOpen) {
        _openedOnPress.start();
        const std::function<void()> action = onOpen;
        action();
        return;
    }
    if (onPress) onPress();
}

void RhythmOutlineRow::mouseDoubleClickEvent(QMouseEvent *event) {
    // When the first click of the pair already opened the selected row, the pair opens nothing more.
    const bool opened = _openedOnPress.isValid() && _openedOnPress.elapsed() <= QApplication::doubleClickInterval();
    _openedOnPress.invalidate();
    if (event->button() == Qt::LeftButton && !opened && onDoubleClick) onDoubleClick();
    event->accept();
}

void RhythmOutlineRow::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Right:
        if (arrow() && !_expanded && onToggle) onToggle(true);
        break;
    case Qt::Key_Left:
        if (arrow() && _expanded && onToggle) onToggle(false);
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
      _scroll(new QScrollArea(this)), _rowsHost(new TreeOutlineRowColumn()) {
    setObjectName(QStringLiteral("rhythm-outline-panel"));
    const AppColorScheme &colors = rhythmPanelScheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 12, 12, 6);
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(treeOutlineGlyph(colors.primary, 16));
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
    _scroll->setWidget(_rowsHost);
    _rowsHost->followViewport(_scroll);
    column->addWidget(_scroll, 1);
    if (_workspace) {
        // Rows show the selection by repainting the two that change; nothing is rebuilt.
        connect(_workspace->selectedId(), &TreeSelectionHolder::changed, this, [this] { _followSelection(); });
        if (followsMap) {
            connect(_workspace, &RhythmTreeWorkspace::mapRebuilt, this, [this] { refreshRows(); },
                    Qt::QueuedConnection);
        }
    }
    refreshRows();
    // A fold from the keyboard rebuilt the panel: the keyboard stays on its row.
    if (_workspace && !_workspace->_outlineFocusId.isEmpty()) {
        if (RhythmOutlineRow *focused = row(_workspace->_outlineFocusId)) focused->setFocus(Qt::OtherFocusReason);
        _focusedId = _workspace->_outlineFocusId;
        if (!followsMap) _workspace->_outlineFocusId.clear();
    }
}

void RhythmOutlinePanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (RhythmOutlineRow::widthFor(width()) != _builtWidth) refreshRows();
}

QList<RhythmOutlineRow *> RhythmOutlinePanel::rows() const {
    QList<RhythmOutlineRow *> list;
    list.reserve(_rowsHost->rows().size());
    for (TreeOutlineRow *row : _rowsHost->rows()) list << static_cast<RhythmOutlineRow *>(row);
    return list;
}

RhythmOutlineRow *RhythmOutlinePanel::row(const QString &nodeId) const {
    return static_cast<RhythmOutlineRow *>(_rowsHost->row(nodeId));
}

void RhythmOutlinePanel::_followSelection() {
    const std::optional<QString> selected = _workspace ? _workspace->selectedId()->value() : std::nullopt;
    if (selected == _shownSelection) return;
    if (_shownSelection) {
        if (RhythmOutlineRow *shown = row(*_shownSelection)) shown->setSelected(false);
    }
    if (selected) {
        if (RhythmOutlineRow *chosen = row(*selected)) chosen->setSelected(true);
    }
    _shownSelection = selected;
}

void RhythmOutlinePanel::_bindRow(RhythmOutlineRow *row, const RhythmTreeOutlineNode &node) {
    const QPointer<RhythmOutlinePanel> self(this);
    const QString id = node.id();
    if (node.level == RhythmTreeOutlineLevel::chapter) {
        const std::optional<QString> chapterId = node.chapterId;
        const auto openChapter = [self, chapterId] {
            if (self && chapterId && self->_actions.openChapter) self->_actions.openChapter(*chapterId);
        };
        row->onPress = openChapter;
        row->onDoubleClick = nullptr;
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
        // The rows change under the toggle: let the click or key finish first.
        QMetaObject::invokeMethod(
            self.data(), [self, id, expand] {
                if (self) self->_actions.toggle(id, expand);
            },
            Qt::QueuedConnection);
    };
    row->onMoveFocus = [self, id](int step) {
        if (!self) return;
        const QList<TreeOutlineRow *> &all = self->_rowsHost->rows();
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
}

void RhythmOutlinePanel::refreshRows() {
    if (!_workspace) return;
    // The keyboard stays on its row, and only when it was in the rows.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && _rowsHost->isAncestorOf(focused);
    if (hadFocus) {
        if (auto *row = qobject_cast<RhythmOutlineRow *>(focused)) _focusedId = row->nodeId();
    }
    const int width = RhythmOutlineRow::widthFor(this->width() > 0 ? this->width() : 300);
    _builtWidth = width;
    const double textScale = ThemeService::instance()->textScale();
    const RhythmTreeWorkspace &workspace = *_workspace;
    _count->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.nodeCount"),
                                        {{QStringLiteral("count"), QString::number(workspace.outline().nodeCount())}}));
    const TreeIdSet &collapsed = workspace.collapsedIds();
    const std::optional<QString> selected = workspace.selectedId()->value();
    _shownSelection = selected;
    TreeOutlineRow::ArrowStyle arrowStyle;
    arrowStyle.color = rhythmPanelScheme().onSurfaceVariant;
    arrowStyle.expandTip = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.expandNode"));
    arrowStyle.collapseTip = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.collapseNode"));
    _rowsHost->beginRows();
    const auto addRow = [&](const RhythmTreeOutlineNode &node, bool hasChildRows, bool expanded) {
        QString second;
        if (node.level == RhythmTreeOutlineLevel::stage || node.level == RhythmTreeOutlineLevel::beat) {
            second = workspace._rangeLine(node);
        }
        const QSize size(width, RhythmOutlineRow::heightFor(node.level, textScale));
        bool made = false;
        RhythmOutlineRow *row = _rowsHost->rowFor<RhythmOutlineRow>(node.id(), [&](QWidget *host) {
            made = true;
            return new RhythmOutlineRow(node, second, hasChildRows, expanded, selected == node.id(), size, arrowStyle,
                                        host);
        });
        if (made) _bindRow(row, node);
        else row->setContent(node, second, hasChildRows, expanded, selected == node.id(), size, arrowStyle);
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
    _rowsHost->finishRows(width);
    const bool asked = !workspace._outlineFocusId.isEmpty() && workspace._outlineFocusId == _focusedId;
    if ((hadFocus || asked) && !_focusedId.isEmpty()) {
        if (RhythmOutlineRow *row = this->row(_focusedId); row && !row->hasFocus()) row->setFocus(Qt::OtherFocusReason);
    }
    if (asked) _workspace->_outlineFocusId.clear();
}

} // namespace inkvale
