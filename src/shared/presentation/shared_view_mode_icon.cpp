/*
 * Draws the grid and list glyphs in code, for a plain icon widget and for a tool button.
 * paintGlyph() is shared by both: the widget calls it at each paint, whereas the button renders it
 * into a pixmap in _refresh(), which must therefore run again when the mode, the theme or the
 * language changes.
 */
#include "shared/presentation/shared_view_mode_icon.h"

#include "app/theme_service.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace inkvale {

SharedViewModeIcon::SharedViewModeIcon(SharedViewModeGlyph glyph, QColor color, int size, QWidget *parent)
    : QWidget(parent), _glyph(glyph), _color(std::move(color)) {
    setFixedSize(size, size);
}

void SharedViewModeIcon::setGlyph(SharedViewModeGlyph glyph) {
    if (glyph == _glyph) return;
    _glyph = glyph;
    update();
}

void SharedViewModeIcon::setColor(const QColor &color) {
    if (color == _color) return;
    _color = color;
    update();
}

// Coordinates are on a 20 by 20 grid scaled to the shorter side: a size of 40x30 gives a unit of
// 1.5. The painter's pen, brush and hint are changed and not restored.
void SharedViewModeIcon::paintGlyph(QPainter &painter, SharedViewModeGlyph glyph, const QColor &color, const QSizeF &size) {
    const double unit = std::min(size.width(), size.height()) / 20.0;
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing);
    if (glyph == SharedViewModeGlyph::grid) {
        // Squares of 6 units from 3 to 9 and from 11 to 17, leaving a gap of 2 between them.
        for (const QPointF corner : {QPointF(3, 3), QPointF(11, 3), QPointF(3, 11), QPointF(11, 11)}) {
            painter.drawRoundedRect(QRectF(corner * unit, QSizeF(6, 6) * unit), 1.2 * unit, 1.2 * unit);
        }
    } else {
        for (const double y : {4.0, 10.0, 16.0}) {
            painter.drawEllipse(QPointF(4, y) * unit, 1.1 * unit, 1.1 * unit);
            painter.drawLine(QPointF(8, y) * unit, QPointF(17, y) * unit);
        }
    }
}

void SharedViewModeIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintGlyph(painter, _glyph, _color, size());
}

SharedViewModeButton::SharedViewModeButton(bool grid, Texts texts, QWidget *parent)
    : QToolButton(parent), _grid(grid), _texts(std::move(texts)) {
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(36, 36);
    setIconSize(QSize(20, 20));
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Passing this as context ends the connection when the button is destroyed.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _refresh(); });
    connectRetranslate(this, [this] { _refresh(); });
}

void SharedViewModeButton::setGrid(bool grid) {
    if (grid == _grid) return;
    _grid = grid;
    _refresh();
}

void SharedViewModeButton::_refresh() {
    // 40 pixels at a ratio of 2 make 20 logical units, matching the icon size and the size passed
    // to paintGlyph().
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Shows the opposite of the current mode: in grid mode the button carries the list glyph.
    SharedViewModeIcon::paintGlyph(painter, _grid ? SharedViewModeGlyph::list : SharedViewModeGlyph::grid,
                                   SharedSchemeColors::current().onSurfaceVariant, QSizeF(20, 20));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    setIcon(QIcon(pixmap));
    const QString name = _texts.name ? _texts.name(_grid) : QString();
    // Without a name, the accessible name and tool tip are left as they were.
    if (name.isEmpty()) return;
    setAccessibleName(name);
    if (_texts.showsTooltip) setToolTip(name);
}

} // namespace inkvale
