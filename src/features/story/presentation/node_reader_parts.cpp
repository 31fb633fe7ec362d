/*
 * Builds the shared visual pieces of the node readers from the current theme. Fonts and colours
 * are resolved when a piece is built, and the breadcrumb is assembled from the same plain labels
 * that callers can create themselves. The scroll column is returned as three linked widgets for
 * the caller to place and fill, while the card painter draws straight onto an existing widget.
 */
#include "features/story/presentation/node_reader_parts.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QPixmap chevronPixmap(const QColor &color, int side) {
    // Twice the pixels at a ratio of 2 keeps the drawing in logical units: side 12 gives a 24
    // pixel image with the tip at (7.8, 6). The ratio must be set before the painter starts.
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, side > 12 ? 1.6 : 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = side;
    painter.drawPolyline(QPolygonF({QPointF(s * 0.35, s * 0.25), QPointF(s * 0.65, s * 0.5), QPointF(s * 0.35, s * 0.75)}));
    painter.end();
    return pixmap;
}

} // namespace

const AppColorScheme &nodeReaderScheme() { return ThemeService::instance()->theme().scheme; }

QFont nodeReaderFont(AppTextRole role, const QWidget *base, int weight) {
    QFont font = ThemeService::instance()->theme().font(role, base->font());
    // Zero or a negative weight keeps the weight the theme gave the role.
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel *nodeReaderLabel(const QString &text, QWidget *parent, const QFont &font, const QColor &color) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget *nodeReaderBreadcrumb(const QStringList &titles, const QString &prefix, const QFont &font, int chevronSide,
                              QWidget *parent) {
    const AppColorScheme &colors = nodeReaderScheme();
    auto *crumbs = new QWidget(parent);
    crumbs->setObjectName(prefix + QStringLiteral("-breadcrumb"));
    auto *wrap = new SharedWrapLayout(4, 4, crumbs);
    wrap->setContentsMargins(0, 0, 0, 0);
    // Chevrons go before every crumb but the first, so three titles make five items; an empty list
    // gives an empty, still named widget.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (i > 0) {
            auto *chevron = new QLabel(crumbs);
            chevron->setPixmap(chevronPixmap(colors.onSurfaceVariant, chevronSide));
            wrap->addWidget(chevron);
        }
        const bool last = i == titles.size() - 1;
        QLabel *crumb = nodeReaderLabel(titles[i], crumbs, font, last ? colors.onSurfaceVariant : colors.primary);
        crumb->setObjectName(prefix + QStringLiteral("-crumb"));
        // Undoes the label's default wrapping, so a crumb stays on one line and the layout moves
        // it as a whole.
        crumb->setWordWrap(false);
        wrap->addWidget(crumb);
    }
    return crumbs;
}

NodeReaderColumn nodeReaderColumn(QWidget *context, const QString &objectName, int bottomMargin, int spacing) {
    NodeReaderColumn made;
    made.scroll = new QScrollArea(context);
    made.scroll->setObjectName(objectName);
    // The body follows the viewport's width, which lets wrapped labels reflow; with the horizontal
    // bar off, wider content would be cut.
    made.scroll->setWidgetResizable(true);
    made.scroll->setFrameShape(QFrame::NoFrame);
    made.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    made.scroll->viewport()->setAutoFillBackground(false);
    made.body = new QWidget(made.scroll);
    made.column = new QVBoxLayout(made.body);
    made.column->setContentsMargins(20, 8, 20, bottomMargin);
    made.column->setSpacing(spacing);
    made.scroll->setWidget(made.body);
    // setWidget turns filling on; the sheet's surface must show through.
    made.body->setAutoFillBackground(false);
    return made;
}

// Call it from the card's own paintEvent, since it opens a painter on the widget.
void paintNodeReaderCard(QWidget *card, const QColor &fill) {
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half pixel inset centres the 1 pixel outline on whole pixels inside the widget: at width
    // 100 the path runs from 0.5 to 99.5.
    box.addRoundedRect(QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(box, fill);
    painter.setPen(QPen(nodeReaderScheme().outlineVariant, 1));
    painter.drawPath(box);
}

} // namespace inkvale
