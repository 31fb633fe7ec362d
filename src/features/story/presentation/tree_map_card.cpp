/*
 * Sizes and paints the cards of a tree map, from a content record that holds texts, fonts, colours
 * and paddings. The constructor measures the text and fixes the size, while line breaking for
 * drawing waits until the first paint and is kept for that width. Measuring and painting have to
 * subtract the same paddings and lead room, or text would no longer fit the size the card
 * reported. Static builders fill the content for the root square and for ordinary cards with
 * colours of the current theme.
 */
#include "features/story/presentation/tree_map_card.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int treeMapBadgeIconSide = 14;

// Thousands of cards share a handful of badge icons.
QPixmap treeMapBadgePixmap(const QString &name, const QColor &color) {
    // The key includes alpha, so colours that differ only in transparency get separate pixmaps.
    // Entries are never dropped, and a theme change simply adds new keys.
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('#') + color.name(QColor::HexArgb);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    const QPixmap pixmap =
        sharedLineIcon(name, color, treeMapBadgeIconSide).pixmap(treeMapBadgeIconSide, treeMapBadgeIconSide, QIcon::Normal);
    cache.insert(key, pixmap);
    return pixmap;
}

// The height of a text cut to maxLines at this width. Most titles and count lines fit on one line,
// and the line width already measured for the card's width settles that without a text layout.
qreal treeMapLinesHeight(const QString &text, const QFont &font, qreal lineWidth, qreal width, int maxLines) {
    // lineWidth must come from the same text and font. Line breaks rule the shortcut out, since
    // such text takes several lines however narrow it is, and empty text or a line limit of 0 is
    // left to measure().
    if (!text.isEmpty() && maxLines > 0 && lineWidth <= width && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QChar::LineSeparator)) {
        return QFontMetricsF(font).height();
    }
    return TreeCardText::measure(text, font, width, maxLines).height();
}

qreal treeMapLeadRoom(const TreeMapCardContent &content) {
    return content.lead ? content.lead->side + content.lead->gap : 0;
}

} // namespace

// A square has a fixed side and skips measuring; its text has to fit the side instead.
TreeMapCard::TreeMapCard(TreeMapCardContent content, std::shared_ptr<const TreeMapAvatarPictures> pictures)
    : _content(std::move(content)), _pictures(std::move(pictures)) {
    if (_content.shape == TreeMapCardContent::Shape::square) {
        _size = QSizeF(_content.squareSide, _content.squareSide);
        return;
    }
    const qreal across = _content.paddingAcross;
    const qreal titleLeft = across + treeMapLeadRoom(_content);
    // Widths as the line breaker counts them, so a line the card is widened for stays one line.
    const qreal titleWidth = TreeCardText::lineWidth(_content.title, QFontMetricsF(_content.titleFont));
    QList<qreal> rowWidths;
    qreal widest = titleLeft + titleWidth;
    for (const TreeMapCardContent::Row &row : std::as_const(_content.rows)) {
        // Kept by row index so that the height loop below need not measure the widths again.
        rowWidths.append(TreeCardText::lineWidth(row.text, QFontMetricsF(row.font)));
        // Rows start at the left padding, under the lead.
        widest = std::max(widest, (_content.rowsWidenPastLead ? titleLeft : across) + rowWidths.last());
    }
    // Rounding up keeps the measured line within its room: a 100.4 wide title with paddings of 10
    // and no lead gives 121, leaving 101. The minimum must not exceed the maximum, as std::clamp
    // requires. Past the maximum, text wraps or is cut.
    const qreal width = std::clamp(std::ceil(widest + across), _content.minimumWidth, _content.maximumWidth);
    const qreal titleHeight = treeMapLinesHeight(_content.title, _content.titleFont, titleWidth,
                                                 width - titleLeft - across, _content.titleLines);
    // Title and lead share the first band, so the taller of the two sets its height.
    qreal height = _content.paddingDown + std::max(_content.lead ? _content.lead->side : 0.0, titleHeight);
    for (qsizetype i = 0; i < _content.rows.size(); ++i) {
        const TreeMapCardContent::Row &row = _content.rows[i];
        // Summary rows count here even if the view does not draw them, so the card's size does not
        // depend on that setting.
        height += row.gapBefore + treeMapLinesHeight(row.text, row.font, rowWidths[i], width - 2 * across, row.maxLines);
    }
    _size = QSizeF(width, std::ceil(height + _content.paddingDown));
}

// Counts whole lines in the padded side, within 1 to 3. A side of 96 with padding 12 leaves 72: a
// 16 pixel font at 1.25 needs 20 per line, and 3.6 becomes 3; a 32 pixel font gives 1.8, so 1.
// Sizes or spacings of 0 or less use the fallbacks, which also avoids dividing by zero.
int TreeMapCard::squareLineCount(qreal side, qreal padding, qreal fontPixelSize, qreal lineSpacing) {
    const qreal size = fontPixelSize > 0 ? fontPixelSize : 14;
    const qreal spacing = lineSpacing > 0 ? lineSpacing : 1.25;
    const int lines = int(std::floor((side - 2 * padding) / (size * spacing)));
    return std::clamp(lines, 1, 3);
}

TreeMapCardContent TreeMapCard::rootSquare(const QString &title, const QFont &cardFont, TreeMapCardContent::Shadow shadow) {
    // Colours are read once, when the content is built, so a theme change shows only after
    // building it again.
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    TreeMapCardContent content;
    content.shape = TreeMapCardContent::Shape::square;
    content.fill = colors.primary;
    content.border = colors.primary;
    content.text = colors.onPrimary;
    content.radius = 14;
    content.shadow = shadow;
    content.title = title;
    content.titleFont = cardFont;
    content.titleFont.setWeight(QFont::ExtraBold);
    // pixelSize() is -1 for a font set in points; the factor converts at 96 dots per inch, so 12
    // points become 16 pixels.
    const qreal pixelSize = cardFont.pixelSize() > 0 ? cardFont.pixelSize() : cardFont.pointSizeF() * 4.0 / 3.0;
    content.squareSide = 96;
    content.squarePadding = 12;
    content.titleLines = squareLineCount(content.squareSide, content.squarePadding, pixelSize, 1.25);
    return content;
}

// The container flag changes only the colours. Both widths go unchecked into the constructor's
// clamp, so the caller must pass them in order.
TreeMapCardContent TreeMapCard::mapCard(const QString &title, const QFont &cardFont, bool container,
                                        qreal minimumWidth, qreal maximumWidth) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    TreeMapCardContent content;
    content.fill = container ? colors.primaryContainer : colors.surface;
    content.border = container ? colors.outline : colors.outlineVariant;
    content.text = container ? colors.onPrimaryContainer : colors.onSurface;
    content.radius = 10;
    content.title = title;
    content.titleFont = cardFont;
    content.titleFont.setBold(true);
    content.minimumWidth = minimumWidth;
    content.maximumWidth = maximumWidth;
    content.paddingAcross = 10;
    content.paddingDown = 10;
    return content;
}

QFont TreeMapCard::rowFont(const QFont &cardFont) {
    QFont small = cardFont;
    // QFontInfo gives a pixel size even for fonts set in points. A size of 14 becomes 12, while 10
    // gives 8.6 and rounds to the floor of 9.
    small.setPixelSize(std::max(9, int(std::lround(QFontInfo(cardFont).pixelSize() * 0.86))));
    return small;
}

// Breaks the texts into lines once per width, so repaints at an unchanged width cost no layout.
// Width is the only key, so the result holds only as long as the content stays the same.
void TreeMapCard::_prepare(qreal width) const {
    if (_preparedWidth == width) return;
    _preparedWidth = width;
    const auto prepared = [](const QString &text, const QFont &font, qreal lineWidth, int maxLines) {
        const QStringList lines = TreeCardText::lines(text, font, lineWidth, maxLines);
        return PreparedLines{TreeCardText::staticLines(lines, font), QFontMetricsF(font).height() * lines.size()};
    };
    if (_content.shape == TreeMapCardContent::Shape::square) {
        _preparedTitle = prepared(_content.title, _content.titleFont, width - 2 * _content.squarePadding, _content.titleLines);
        return;
    }
    const qreal across = _content.paddingAcross;
    _preparedTitle = prepared(_content.title, _content.titleFont, width - 2 * across - treeMapLeadRoom(_content),
                              _content.titleLines);
    _preparedRows.clear();
    for (const TreeMapCardContent::Row &row : std::as_const(_content.rows)) {
        // One entry for every row, including summaries that may not be drawn, because paint() uses
        // the same index for both lists.
        _preparedRows.append(prepared(row.text, row.font, width - 2 * across, row.maxLines));
    }
}

void TreeMapCard::paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const {
    const qreal r = _content.radius;
    // Half a pixel inwards, so the 1 wide border stroke lies wholly within the card.
    const QRectF box = card.adjusted(0.5, 0.5, -0.5, -0.5);
    if (_content.shadow == TreeMapCardContent::Shadow::soft) {
        QColor shade(Qt::black);
        shade.setAlphaF(0.08f);
        QPainterPath path;
        // Reaches 1.5 beyond each side of the card and 4.5 below it, so the area repainted for a
        // card has to be larger than the card.
        path.addRoundedRect(box.translated(0, 2).adjusted(-2, -1, 2, 3), r + 2, r + 2);
        painter.fillPath(path, shade);
    } else if (_content.shadow == TreeMapCardContent::Shadow::drop) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRoundedRect(card.translated(0, 2), r, r);
    }
    painter.setPen(QPen(_content.border, 1));
    painter.setBrush(_content.fill);
    painter.drawRoundedRect(box, r, r);
    // Has to run before any text is drawn, the square's included, as both paths read the prepared
    // lines.
    _prepare(card.width());
    painter.setPen(_content.text);
    if (_content.shape == TreeMapCardContent::Shape::square) {
        _paintSquare(painter, card);
        return;
    }
    const qreal across = _content.paddingAcross;
    const qreal down = _content.paddingDown;
    const qreal leadSide = _content.lead ? _content.lead->side : 0;
    if (_content.lead) {
        _paintLead(painter, QRectF(card.left() + across, card.top() + down, leadSide, leadSide));
        // _paintLead() leaves its own pen behind, so the text colour is set again for the title.
        painter.setPen(_content.text);
    }
    const qreal titleHeight = _preparedTitle.height;
    // A title lower than the lead is centred beside it: 18 against 28 starts 5 further down. A
    // taller title starts at the top padding.
    const qreal titleTop = card.top() + down + std::max<qreal>(0, (leadSide - titleHeight) / 2);
    TreeCardText::drawLines(painter, QPointF(card.left() + across + treeMapLeadRoom(_content), titleTop),
                            _preparedTitle.lines, _content.titleFont);
    qreal y = card.top() + down + std::max(leadSide, titleHeight);
    for (qsizetype i = 0; i < _content.rows.size(); ++i) {
        const TreeMapCardContent::Row &row = _content.rows[i];
        // Skipped before the gap is added, so rows below move up without leaving a hole.
        if (row.summary && !view.drawsSummaries()) continue;
        y += row.gapBefore;
        painter.setPen(row.color);
        TreeCardText::drawLines(painter, QPointF(card.left() + across, y), _preparedRows[i].lines, row.font);
        y += _preparedRows[i].height;
    }
}

void TreeMapCard::_paintSquare(QPainter &painter, const QRectF &card) const {
    // The lines in slots of the spacing, centred across and down.
    const qreal pad = _content.squarePadding;
    const qreal width = card.width() - 2 * pad;
    const qreal lineHeight = QFontMetricsF(_content.titleFont).height();
    const qreal slot = lineHeight * _content.titleLineSpacing;
    qreal y = card.center().y() - slot * _preparedTitle.lines.size() / 2 + (slot - lineHeight) / 2;
    painter.setFont(_content.titleFont);
    for (const QStaticText &line : std::as_const(_preparedTitle.lines)) {
        painter.drawStaticText(QPointF(card.left() + pad + (width - line.size().width()) / 2, y), line);
        y += slot;
    }
}

// Requires content with a lead, which paint() checks before the call. Pen, brush and font are left
// changed on the painter.
void TreeMapCard::_paintLead(QPainter &painter, const QRectF &box) const {
    const TreeMapCardContent::Lead &lead = *_content.lead;
    QColor wash = lead.color;
    wash.setAlphaF(0.18f);
    if (lead.kind == TreeMapCardContent::Lead::Kind::badge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(box, 6, 6);
        const QPixmap icon = treeMapBadgePixmap(lead.icon, lead.color);
        painter.drawPixmap(QPointF(box.center().x() - treeMapBadgeIconSide / 2.0, box.center().y() - treeMapBadgeIconSide / 2.0),
                           icon);
        return;
    }
    QPainterPath clip;
    clip.addEllipse(box);
    if (!lead.avatarUri.isEmpty() && _pictures) {
        // Looked up on each paint, so a picture missing at first appears on a later repaint once
        // the shared map holds it. A missing or null picture falls through to the initial.
        const auto found = _pictures->constFind(lead.avatarUri);
        if (found != _pictures->constEnd() && !found->isNull()) {
            // Save and restore keep the round clip from cutting off the title and rows drawn
            // afterwards.
            painter.save();
            painter.setClipPath(clip);
            painter.drawPixmap(box, *found, QRectF(found->rect()));
            painter.restore();
            return;
        }
    }
    painter.fillPath(clip, wash);
    QFont initialFont = _content.titleFont;
    initialFont.setPixelSize(12);
    painter.setFont(initialFont);
    painter.setPen(lead.color);
    painter.drawText(box, Qt::AlignCenter, lead.initial);
}

} // namespace inkvale
