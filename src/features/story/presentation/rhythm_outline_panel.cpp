/*
 * Fills the outline panel with rows and turns presses and keys on them into the panel's actions.
 * On each fill the panel walks the workspace's outline from the book down and asks the rows host
 * for a row per shown node; a new row gets its callbacks, a reused one only new content. A row
 * knows nothing of the workspace: it calls onPress, onOpen, onToggle and the like, which are bound
 * to the node's id. Folds are read from the workspace's collapsed ids. Keyboard focus survives a
 * refill because _focusedId and the workspace's _outlineFocusId name the row to return to.
 */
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

// Pixels added per outline depth. Chapter rows don't use it; they start at the fixed chapterInset.
constexpr int rhythmRowIndent = 12;

const AppColorScheme &rhythmPanelScheme() { return ThemeService::instance()->theme().scheme; }

// An invalid QColor counts as a color the scheme leaves out, so the fallback takes its place.
QColor rhythmPanelOr(const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; }

// Weight and slant tell the levels apart: 800 for the book, 700 for a stage, italic for ancillary
// parts. Beats and chapters share the plain small font returned after the switch.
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

// The base is given the node id first, since the object names here and in setContent() are made
// from nodeId(). _level is already set when setContent() compares against it, so for a new row the
// other fields decide whether it has changed.
RhythmOutlineRow::RhythmOutlineRow(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows,
                                   bool expanded, bool selected, QSize size, const ArrowStyle &arrowStyle,
                                   QWidget *parent)
    : TreeOutlineRow(node.id(), parent), _level(node.level) {
    setObjectName(node.level == RhythmTreeOutlineLevel::chapter ? QStringLiteral("rhythm-outline-chapter-") + nodeId()
                                                                : QStringLiteral("rhythm-outline-row-") + nodeId());
    setContent(node, std::move(secondLine), hasChildRows, expanded, selected, size, arrowStyle);
}

// Serves both a new row and one reused after a rebuild. Name, size, arrow and selection are
// handled apart from the painted texts, so `changed` covers just what paintEvent() reads from this
// row's level, title, number, second line and sparkle.
void RhythmOutlineRow::setContent(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows,
                                  bool expanded, bool selected, QSize size, const ArrowStyle &arrowStyle) {
    QString number;
    bool sparkle = false;
    QString name;
    if (node.level == RhythmTreeOutlineLevel::chapter) {
        // The chapter's own number wins; without one the start of its range stands in, narrowed to
        // int.
        number = QString::number(node.chapterNumber.value_or(int(node.startChapter)));
        // A node with no summary source counts as written by hand and gets no sparkle; any source
        // other than "manual" gets one.
        sparkle = node.summarySource.value_or(QStringLiteral("manual")) != QLatin1String("manual");
        name = number + QLatin1Char(' ') + node.title;
    } else {
        name = secondLine.isEmpty() ? node.title : node.title + QStringLiteral(", ") + secondLine;
    }
    // Compared before the fields below are overwritten and before secondLine is moved away; later
    // the comparison would find nothing new and the repaint would be lost.
    const bool changed = _level != node.level || _title != node.title || this->secondLine() != secondLine ||
                         _number != number || _sparkle != sparkle;
    _level = node.level;
    _title = node.title;
    _number = number;
    _sparkle = sparkle;
    _setSecondLine(std::move(secondLine));
    if (accessibleName() != name) setAccessibleName(name);
    if (this->size() != size) setFixedSize(size);
    // The book gets no arrow even with rows under it, because _fillRows() keeps it unfolded
    // whatever the collapsed ids say.
    const bool arrowShown = hasChildRows && node.level != RhythmTreeOutlineLevel::book;
    _setArrow(arrowShown, expanded, arrowStyle, QRect());
    // Named once, on the first call that shows the arrow, which can be a later rebuild than the
    // one that made the row.
    if (arrowShown && arrow()->objectName().isEmpty()) {
        arrow()->setObjectName(QStringLiteral("rhythm-outline-toggle-") + nodeId());
    }
    setSelected(selected);
    if (changed) update();
}

// The base heights are for a text scale of 1. A chapter has one line and gets 34, while a stage
// with its range line gets 56.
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

// Asks for the opposite of the current fold and changes nothing itself; the new state comes back
// through setContent() when the rows are filled again.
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
    // Focus has its own mark because the arrow keys can move the keyboard to a row that isn't
    // selected. The inset keeps the 1.2 pixel line inside the widget.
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
        // The 18 pixels are a gap of 6 and a star 12 wide. They come off the title before it is
        // shortened, so a long title can't push the star out: in a row 300 wide, x is 46 + 40 = 86
        // and the title gets 300 - 86 - 8 - 18 = 188.
        const int sparkleRoom = _sparkle ? 18 : 0;
        const int titleWidth = std::max(0, width() - x - 8 - sparkleRoom);
        const QFontMetrics metrics(titleFont);
        const QString line = sharedElidedLine(metrics, _title, titleWidth);
        painter.setFont(titleFont);
        painter.setPen(colors.onSurface);
        // Drawn as plain text: chapter titles come from imports and AI answers.
        painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        if (_sparkle) {
            // Measured from the shortened text as drawn, so the star follows a short title instead
            // of standing at the row's right edge.
            const qreal cx = x + metrics.horizontalAdvance(line) + 6 + 6;
            const qreal cy = height() / 2.0;
            QPainterPath star;
            star.moveTo(cx, cy - 6);
            // With the centre as control point of all four curves, the sides bend inwards and
            // leave a star with four points.
            star.quadTo(cx, cy, cx + 6, cy);
            star.quadTo(cx, cy, cx, cy + 6);
            star.quadTo(cx, cy, cx - 6, cy);
            star.quadTo(cx, cy, cx, cy - 6);
            painter.fillPath(star, rhythmPanelOr(colors.tertiary, colors.secondary));
        }
        return;
    }
    const int indent = depthOf(_level) * rhythmRowIndent;
    // leadingWidth is reserved whether or not the row has an arrow, so titles of one level line
    // up.
    const int left = 8 + indent + leadingWidth + 4;
    const int textWidth = std::max(0, width() - left - 8);
    const QFont titleFont = rhythmTitleFont(_level);
    const QFont secondFont = sharedTextFont(SharedTextRole::labelSmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics secondMetrics(secondFont);
    const QString &second = secondLine();
    const bool hasSecond = !second.isEmpty();
    // Title and second line are centred as one block. With heights of 18 and 14 the total is 18 +
    // 2 + 14 = 34, and in a row 56 high the title starts at 11.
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

// Accepts presses of the other buttons too, so they don't travel on to the parent. A chapter never
// takes the open-at-once path, because its onPress already opens it.
void RhythmOutlineRow::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // A press on the selected row opens it at once: selecting makes the host build the rows
    // again, so this row would not live to see its release.
    if (isSelected() && _level != RhythmTreeOutlineLevel::chapter && onOpen) {
        // Started before the action runs, as the row may be gone afterwards.
        _openedOnPress.start();
        // Called through a copy on the stack: if the action deletes this row, the member onOpen
        // dies with it while still running.
        const std::function<void()> action = onOpen;
        action();
        return;
    }
    if (onPress) onPress();
}

// Qt sends this in place of the second press. On an unselected row the first press selects and
// this opens; on a selected row the first press has opened already, and the timer keeps the pair
// from opening twice.
void RhythmOutlineRow::mouseDoubleClickEvent(QMouseEvent *event) {
    // When the first click of the pair already opened the selected row, the pair opens nothing more.
    const bool opened = _openedOnPress.isValid() && _openedOnPress.elapsed() <= QApplication::doubleClickInterval();
    // The mark counts for one double click only.
    _openedOnPress.invalidate();
    if (event->button() == Qt::LeftButton && !opened && onDoubleClick) onDoubleClick();
    event->accept();
}

namespace {

// Evaluated in the panel's initializer list, so it takes the theme's colors and fonts as they are
// at that moment.
TreeOutlinePanel::Look rhythmPanelLook() {
    const AppColorScheme &colors = rhythmPanelScheme();
    TreeOutlinePanel::Look look;
    look.headerMargins = QMargins(16, 12, 12, 6);
    look.headerSpacing = 8;
    look.glyphSide = 16;
    look.titleFont = sharedTextFont(SharedTextRole::labelLarge);
    look.countFont = sharedTextFont(SharedTextRole::labelSmall);
    look.countColor = rhythmPanelOr(colors.onSurfaceVariant, colors.onSurface);
    look.transparentList = true;
    return look;
}

} // namespace

// The workspace may be null, which leaves the panel without rows. The title is looked up through
// the parent because the panel itself isn't constructed yet at that point.
RhythmOutlinePanel::RhythmOutlinePanel(RhythmTreeKind *workspace, Actions actions, bool followsMap,
                                       QWidget *parent)
    : TreeOutlinePanel(QStringLiteral("rhythm-outline-panel"), rhythmWorkspaceText(parent, QStringLiteral("rhythmTree.view.outline")),
                       QStringLiteral("rhythm-outline-count"), rhythmPanelLook(), parent),
      _workspace(workspace), _actions(std::move(actions)) {
    if (_workspace) {
        // Rows show the selection by repainting the two that change; nothing is rebuilt.
        followSelection(_workspace->workspace().selectedId(), false);
        if (followsMap) {
            // Queued, so the refill runs after the code that emitted mapRebuilt has finished and
            // not in the middle of it.
            connect(_workspace, &RhythmTreeKind::mapRebuilt, this, [this] { refreshRows(); },
                    Qt::QueuedConnection);
        }
    }
    refreshRows();
    // A fold from the keyboard rebuilt the panel: the keyboard stays on its row.
    if (_workspace && !_workspace->_outlineFocusId.isEmpty()) {
        // The row can be missing, for example under a folded stage; the id is still remembered
        // below.
        if (RhythmOutlineRow *focused = row(_workspace->_outlineFocusId)) focused->setFocus(Qt::OtherFocusReason);
        _focusedId = _workspace->_outlineFocusId;
        // A panel that follows the map leaves the request standing here, and _rowsPlaced() clears
        // it once it matches _focusedId.
        if (!followsMap) _workspace->_outlineFocusId.clear();
    }
}

// While the panel has no width, rows are measured as if it were 300 wide.
int RhythmOutlinePanel::_rowWidth() const { return RhythmOutlineRow::widthFor(width() > 0 ? width() : 300); }

// Called once per row, when it is made. The callbacks hold the node id and a guarded pointer to
// the panel, never the row, so they stay right when setContent() reuses the row and do nothing
// once the panel is gone.
void RhythmOutlinePanel::_bindRow(RhythmOutlineRow *row, const RhythmTreeOutlineNode &node) {
    const QPointer<RhythmOutlinePanel> self(this);
    const QString id = node.id();
    if (node.level == RhythmTreeOutlineLevel::chapter) {
        const std::optional<QString> chapterId = node.chapterId;
        const auto openChapter = [self, chapterId] {
            if (self && chapterId && self->_actions.openChapter) self->_actions.openChapter(*chapterId);
        };
        // One press opens a chapter. Its double click is left empty so that the second click
        // doesn't open it again.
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
        // Noted before the fold is asked for, so that _rowsPlaced() can find this row after the
        // refill.
        self->_focusedId = id;
        // The rows change under the toggle: the click or key finishes first.
        self->foldLater([self, id, expand] { self->_actions.toggle(id, expand); });
    };
    row->onMoveFocus = [self, id](int step) {
        if (!self) return;
        const QList<TreeOutlineRow *> &all = self->rowsHost()->rows();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i]->nodeId() != id) continue;
            // The position is looked up at each key press because folds shift it. In a list of 5
            // rows, a step of 1 from index 4 gives 5, which is out of range, and the focus stays.
            const qsizetype next = i + step;
            if (next >= 0 && next < all.size()) {
                all[next]->setFocus(Qt::OtherFocusReason);
                self->scroll()->ensureWidgetVisible(all[next]);
            }
            return;
        }
    };
}

void RhythmOutlinePanel::_fillRows(int width) {
    _rowsHadFocus = false;
    if (!_workspace) return;
    // The keyboard stays on its row, and only when it was in the rows.
    QWidget *focused = QApplication::focusWidget();
    // Must be read before any row changes, since afterwards the focused widget may no longer
    // exist.
    _rowsHadFocus = focused && rowsHost()->isAncestorOf(focused);
    if (_rowsHadFocus) {
        // When the focus is on a child such as the arrow and not on the row itself, the id noted
        // earlier stays in force.
        if (auto *row = qobject_cast<RhythmOutlineRow *>(focused)) _focusedId = row->nodeId();
    }
    const double textScale = ThemeService::instance()->textScale();
    const RhythmTreeKind &workspace = *_workspace;
    countLabel()->setText(rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.nodeCount"),
                                              {{QStringLiteral("count"), QString::number(workspace.outline().nodeCount())}}));
    const TreeIdSet &collapsed = workspace.workspace().collapsedIds();
    // With nothing selected the optional is empty and equals no node id, so no row is marked.
    const std::optional<QString> selected = shownSelection();
    TreeOutlineRow::ArrowStyle arrowStyle;
    arrowStyle.color = rhythmPanelScheme().onSurfaceVariant;
    arrowStyle.expandTip = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.expandNode"));
    arrowStyle.collapseTip = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.view.collapseNode"));
    const auto addRow = [&](const RhythmTreeOutlineNode &node, bool hasChildRows, bool expanded) {
        QString second;
        if (node.level == RhythmTreeOutlineLevel::stage || node.level == RhythmTreeOutlineLevel::beat) {
            second = workspace._rangeLine(node);
        }
        const QSize size(width, RhythmOutlineRow::heightFor(node.level, textScale));
        // Set only when rowFor() runs the factory. A new row has its content from the constructor
        // and needs callbacks; a reused row has its callbacks and needs content.
        bool made = false;
        RhythmOutlineRow *row = rowsHost()->rowFor<RhythmOutlineRow>(node.id(), [&](QWidget *host) {
            made = true;
            return new RhythmOutlineRow(node, second, hasChildRows, expanded, selected == node.id(), size, arrowStyle,
                                        host);
        });
        if (made) _bindRow(row, node);
        else row->setContent(node, second, hasChildRows, expanded, selected == node.id(), size, arrowStyle);
    };
    // Beats are the deepest level walked as a tree. From there on only chapter children count,
    // both for the arrow and in the walk; the two tests must agree, or an arrow would show with
    // nothing to unfold.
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
                // These chapters are looked up, not taken from the beat's children. They belong to
                // the unfolded parent's loop, so folding the beat itself doesn't hide them.
                if (child.level == RhythmTreeOutlineLevel::beat) {
                    for (const RhythmTreeOutlineNode &chapter : workspace._chaptersOfBeat(child)) {
                        addRow(chapter, false, false);
                    }
                }
            }
        }
        // Only the book goes further, after all its children, which puts the unassigned group at
        // the end of the list.
        if (!book) return;
        const QList<RhythmTreeOutlineNode> unassigned = workspace._unassignedChapterNodes();
        if (unassigned.isEmpty()) return;
        RhythmTreeOutlineNode group = rhythmUnassignedGroupNode(node, workspace._unassignedChaptersTitle(), unassigned);
        // The group isn't part of the outline tree, yet its fold is kept in the same set of
        // collapsed ids.
        const bool groupExpanded = !collapsed.contains(group.id());
        addRow(group, true, groupExpanded);
        if (!groupExpanded) return;
        for (const RhythmTreeOutlineNode &chapter : unassigned) addRow(chapter, false, false);
    };
    addTree(workspace.outline().root);
}

// Takes the focus for two reasons: it was in the rows before the refill, or the workspace asks for
// this very row. A row that is now folded away is not found, and the focus is left alone. A
// request for another row stays pending.
void RhythmOutlinePanel::_rowsPlaced() {
    if (!_workspace) return;
    const bool asked = !_workspace->_outlineFocusId.isEmpty() && _workspace->_outlineFocusId == _focusedId;
    if ((_rowsHadFocus || asked) && !_focusedId.isEmpty()) {
        if (RhythmOutlineRow *row = this->row(_focusedId); row && !row->hasFocus()) row->setFocus(Qt::OtherFocusReason);
    }
    if (asked) _workspace->_outlineFocusId.clear();
}

} // namespace inkvale
