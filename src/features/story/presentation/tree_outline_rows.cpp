/*
 * Keeps an outline's list of rows in step with a tree while reusing the row widgets. A panel's
 * refreshRows() has the column set its rows aside, lets the panel kind ask for each row by node id
 * from the top, then drops the rows nobody asked for. A changed selection skips that rebuild and
 * touches at most two rows. The column shows just the rows near the visible band, and a changed
 * list width starts a rebuild once the first one has run.
 */
#include "features/story/presentation/tree_outline_rows.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_selection_painter.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

QIcon treeOutlineArrowIcon(bool expanded, const QColor &color, int side, qreal stroke) {
    // Twice the pixels at a device ratio of 2: the drawing below still counts in `side` units and
    // stays sharp on dense screens.
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is in grid units too, since the scale applies when the line is drawn: a stroke of
    // 2 at side 11 comes out 1 pixel wide.
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Drawn on a 22-unit grid and scaled to the side.
    painter.scale(side / 22.0, side / 22.0);
    if (expanded) painter.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(11, 14), QPointF(16, 9)}));
    else painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(14, 11), QPointF(9, 16)}));
    painter.end();
    return QIcon(pixmap);
}

QPixmap treeOutlineGlyph(const QColor &color, int side) {
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Only the coordinates scale here, so the line stays 1.5 wide at every size. At side 24, k is
    // 1.5 and the top box is 7.5 wide.
    const qreal k = side / 16.0;
    painter.drawRect(QRectF(1.5 * k, 1.5 * k, 5 * k, 4 * k));
    painter.drawRect(QRectF(9.5 * k, 6 * k, 5 * k, 3.5 * k));
    painter.drawRect(QRectF(9.5 * k, 11.5 * k, 5 * k, 3.5 * k));
    painter.drawPolyline(QPolygonF({QPointF(4 * k, 5.5 * k), QPointF(4 * k, 13 * k), QPointF(9.5 * k, 13 * k)}));
    painter.drawLine(QPointF(4 * k, 8 * k), QPointF(9.5 * k, 8 * k));
    painter.end();
    return pixmap;
}

TreeOutlineRow::TreeOutlineRow(QString nodeId, QWidget *parent) : QWidget(parent), _nodeId(std::move(nodeId)) {
    setFocusPolicy(Qt::StrongFocus);
    _expose();
}

// A tree item to a screen reader: selected with the map, folded or not, pressed as clicked,
// and toggled as its arrow is.
void TreeOutlineRow::_expose() {
    SharedAccessibleLook look;
    look.role = QAccessible::TreeItem;
    // Runs when the state is asked for and reads the fields then, so a changed selection or fold
    // needs no new _expose().
    look.state = [this](QAccessible::State &state) {
        state.selectable = true;
        state.selected = _selected;
        if (_arrow) {
            state.expandable = true;
            state.expanded = _expanded;
            state.collapsed = !_expanded;
        }
    };
    // Whether there is a toggle is settled here, which is why _setArrow() calls _expose() again
    // when the arrow comes or goes.
    if (_arrow) {
        look.toggle = [this] {
            if (_arrow) _arrowClicked();
        };
    }
    sharedExposeAs(this, [this] {
        if (onPress) {
            // The handler runs from a copy, so it stays alive even if the call replaces onPress or
            // removes the row.
            const std::function<void()> press = onPress;
            press();
        }
    }, look);
}

void TreeOutlineRow::setSelected(bool selected) {
    if (_selected == selected) return;
    _selected = selected;
    update();
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true when the row is deselected as
    // well.
    changed.selected = true;
    sharedNotifyAccessibleState(this, changed);
}

// A panel of 300 gives 278, one of 600 gives 420, and one of 150 gives 180, which is wider than
// the panel.
int TreeOutlineRow::widthFor(int available) { return std::clamp(available - 22, 180, 420); }

int TreeOutlineRow::scaledHeight(int base, double textScale) {
    // A scale of 1.5 adds 16 pixels; 1 or less adds none, and 4 or more adds 96.
    return base + int(std::lround(32 * std::clamp(textScale - 1, 0.0, 3.0)));
}

void TreeOutlineRow::_setArrow(bool shown, bool expanded, const ArrowStyle &style, const QRect &geometry) {
    const bool wasExpanded = _expanded;
    _expanded = expanded;
    if (!shown) {
        if (_arrow) {
            delete _arrow;
            _arrow = nullptr;
            _expose();
        }
        return;
    }
    const bool fresh = !_arrow;
    if (fresh) {
        _arrow = new QToolButton(this);
        _arrow->setAutoRaise(true);
        _arrow->setIconSize(QSize(style.iconSide, style.iconSide));
        // Focus stays on the row, whose keyPressEvent() handles folding.
        _arrow->setFocusPolicy(Qt::NoFocus);
        connect(_arrow, &QToolButton::clicked, this, [this] { _arrowClicked(); });
        // A child added to a parent that is already visible stays hidden until shown.
        _arrow->show();
        _expose();
    } else if (wasExpanded != expanded) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        sharedNotifyAccessibleState(this, changed);
    }
    if (fresh || wasExpanded != expanded || _arrowColor != style.color) {
        _arrowColor = style.color;
        _arrow->setIcon(treeOutlineArrowIcon(expanded, style.color, style.iconSide,
                                             style.stroke));
    }
    const QString &tip = expanded ? style.collapseTip : style.expandTip;
    if (_arrow->accessibleName() != tip) {
        _arrow->setToolTip(sharedPlainToolTip(tip));
        _arrow->setAccessibleName(tip);
    }
    // A null rectangle leaves the arrow where it is.
    if (!geometry.isNull() && _arrow->geometry() != geometry) _arrow->setGeometry(geometry);
}

void TreeOutlineRow::keyPressEvent(QKeyEvent *event) {
    // A key whose action the row lacks goes on to the list (Up and Down scroll it).
    const int key = event->key();
    if ((key == Qt::Key_Right || key == Qt::Key_Left) && onToggle) {
        const bool expand = key == Qt::Key_Right;
        // Right on an unfolded row, or either key on a row without an arrow, does nothing but is
        // still accepted.
        if (arrow() && _expanded != expand) onToggle(expand);
    } else if ((key == Qt::Key_Up || key == Qt::Key_Down) && onMoveFocus) {
        onMoveFocus(key == Qt::Key_Up ? -1 : 1);
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onOpen) {
        onOpen();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TreeOutlineRow::_paintSelection(QPainter &painter, const QColor &fill) const {
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 8, 8);
    painter.fillPath(box, fill);
}

TreeOutlineRowColumn::TreeOutlineRowColumn(QWidget *parent) : QWidget(parent) {}

// Must be followed by finishRows(): until then the old rows wait in `_previous`, still on screen,
// for rowFor() to take them.
void TreeOutlineRowColumn::beginRows() {
    _previous = std::move(_byId);
    _byId.clear();
    _order.clear();
    _nextY = 0;
}

// The height is read here, so a row needs its final height before it is placed: after rows of 40
// and 36 the next one lands at 76. A node id may be placed once per rebuild, as `_byId` holds one
// row for each.
void TreeOutlineRowColumn::_place(TreeOutlineRow *row) {
    if (row->pos() != QPoint(0, _nextY)) row->move(0, _nextY);
    _nextY += row->height();
    _byId.insert(row->nodeId(), row);
    _order.append(row);
}

void TreeOutlineRowColumn::finishRows(int width) {
    // A row may be gone while its own click is still being handled.
    for (TreeOutlineRow *gone : std::as_const(_previous)) {
        // deleteLater() waits for the event loop, so the row is hidden now to keep it from showing
        // among the new ones.
        gone->hide();
        gone->deleteLater();
    }
    _previous.clear();
    const QSize size(width, _nextY);
    if (this->size() != size) resize(size);
    // New rows start hidden, and kept ones may have moved in or out of the band.
    showBand(_bandTop, _bandBottom);
}

void TreeOutlineRowColumn::followViewport(QScrollArea *scroll) {
    const QPointer<QScrollArea> area(scroll);
    const auto follow = [this, area] {
        if (!area) return;
        const int top = area->verticalScrollBar()->value();
        showBand(top, top + area->viewport()->height());
    };
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
    // The range changes when the list or its viewport changes height, even if the scroll position
    // does not.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, follow);
}

void TreeOutlineRowColumn::showBand(int top, int bottom) {
    _bandTop = top;
    _bandBottom = bottom;
    // The minimum of 400 gives the first rows something to show in before the viewport has a
    // height. A band from 1000 to 1600 shows rows between 400 and 2200.
    const int screen = std::max(bottom - top, 400);
    const int from = top - screen;
    const int to = bottom + screen;
    // Hiding the focused row would send the keyboard focus elsewhere.
    QWidget *focused = focusWidget();
    for (TreeOutlineRow *row : std::as_const(_order)) {
        const int y = row->y();
        const bool shown = (y + row->height() > from && y < to) || row == focused;
        // isHidden() is the row's own flag; isVisible() would also be false whenever the panel
        // itself is not on screen.
        if (shown == row->isHidden()) row->setVisible(shown);
    }
}

TreeOutlinePanel::TreeOutlinePanel(const QString &objectName, const QString &title, const QString &countObjectName,
                                   const Look &look, QWidget *parent)
    : QWidget(parent), _count(new QLabel(this)), _scroll(new QScrollArea(this)), _rowsHost(new TreeOutlineRowColumn()) {
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(look.margins);
    column->setSpacing(look.spacing);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(look.headerMargins);
    if (look.headerSpacing >= 0) header->setSpacing(look.headerSpacing);
    auto *icon = new QLabel(this);
    icon->setPixmap(look.glyph.isNull() ? treeOutlineGlyph(ThemeService::instance()->theme().scheme.primary, look.glyphSide)
                                        : look.glyph);
    header->addWidget(icon);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    if (!look.titleObjectName.isEmpty()) heading->setObjectName(look.titleObjectName);
    heading->setFont(look.titleFont);
    header->addWidget(heading);
    header->addStretch(1);
    _count->setObjectName(countObjectName);
    _count->setTextFormat(Qt::PlainText);
    _count->setFont(look.countFont);
    if (look.countColor.isValid()) {
        QPalette palette = _count->palette();
        palette.setColor(QPalette::WindowText, look.countColor);
        _count->setPalette(palette);
    }
    header->addWidget(_count);
    column->addLayout(header);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The column sets its own size in finishRows(), so the scroll area must not stretch it.
    _scroll->setWidgetResizable(false);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setAccessibleName(title);
    if (!look.listObjectName.isEmpty()) _scroll->setObjectName(look.listObjectName);
    if (look.transparentList) _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setWidget(_rowsHost);
    _rowsHost->followViewport(_scroll);
    column->addWidget(_scroll, 1);
    // Rows take the list's width, which is known only once the list itself is laid out.
    _scroll->viewport()->installEventFilter(this);
}

void TreeOutlinePanel::followSelection(TreeSelectionHolder *selection, bool queued) {
    _selection = selection;
    if (!selection) return;
    connect(selection, &TreeSelectionHolder::changed, this, [this] { _followSelection(); },
            queued ? Qt::QueuedConnection : Qt::AutoConnection);
}

std::optional<QString> TreeOutlinePanel::shownSelection() const {
    return _selection ? _selection->value() : std::nullopt;
}

void TreeOutlinePanel::_followSelection() {
    const std::optional<QString> selected = shownSelection();
    if (selected == _shownSelection) return;
    if (_shownSelection) {
        // A selected node inside a folded branch may have no row; the selection is still
        // remembered below.
        if (TreeOutlineRow *row = _rowsHost->row(*_shownSelection)) row->setSelected(false);
    }
    if (selected) {
        if (TreeOutlineRow *row = _rowsHost->row(*selected)) row->setSelected(true);
    }
    _shownSelection = selected;
}

void TreeOutlinePanel::refreshRows() {
    const int width = _rowWidth();
    // Set before the rows change, so a resize during the rebuild that leaves the width alone does
    // not start another.
    _builtWidth = width;
    _shownSelection = shownSelection();
    _rowsHost->beginRows();
    _fillRows(width);
    _rowsHost->finishRows(width);
    _rowsPlaced();
}

// Rebuilding at once could delete the arrow button whose click is still being delivered, so the
// fold is queued.
void TreeOutlinePanel::foldLater(std::function<void()> fold) {
    const QPointer<TreeOutlinePanel> self(this);
    QMetaObject::invokeMethod(
        this, [self, fold = std::move(fold)] {
            if (self && fold) fold();
        },
        Qt::QueuedConnection);
}

void TreeOutlinePanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // -1 means no rows were built yet, and the first build is left to refreshRows().
    if (_builtWidth >= 0 && _rowWidth() != _builtWidth) refreshRows();
}

bool TreeOutlinePanel::eventFilter(QObject *watched, QEvent *event) {
    // The viewport can change width without the panel, as when the scroll bar appears. Whichever
    // resize comes first rebuilds, and the other then finds the width already matching.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize && _builtWidth >= 0 &&
        _rowWidth() != _builtWidth) {
        refreshRows();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace inkvale
