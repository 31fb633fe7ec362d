#include "features/library/presentation/world_map_node_card.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr qreal worldLineGap = 4;
constexpr qreal worldRootLineHeight = 1.25;
constexpr int worldBadgeIconSide = 14;

// Thousands of cards share a handful of badge icons.
QPixmap worldBadgePixmap(const QString &name, const QColor &color) {
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('#') + color.name(QColor::HexArgb);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    const QPixmap pixmap = sharedLineIcon(name, color, worldBadgeIconSide).pixmap(worldBadgeIconSide, worldBadgeIconSide, QIcon::Normal);
    cache.insert(key, pixmap);
    return pixmap;
}

// The height of a text cut to maxLines at this width. Most titles and count lines fit on one line,
// and the advance already measured for the card's width settles that without a text layout.
qreal linesHeight(const QString &text, const QFont &font, qreal advance, qreal width, int maxLines) {
    if (!text.isEmpty() && maxLines > 0 && advance <= width && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QChar::LineSeparator)) {
        return QFontMetricsF(font).height();
    }
    return TreeCardText::measure(text, font, width, maxLines).height();
}

} // namespace

WorldMapNodeCard::WorldMapNodeCard(const WorldOutlineNode &node, QString countLine, bool countIsAccent,
                                   QString summary, QFont font, qreal textScale)
    : _level(node.level), _title(node.title), _icon(badgeIconName(node)),
      _accent(node.level == WorldNodeLevel::root ? ThemeService::instance()->theme().scheme.secondary
                                                 : worldCategoryColor(node.category)) {
    _titleFont = font;
    _titleFont.setBold(true);
    if (_level == WorldNodeLevel::root) {
        _titleFont.setWeight(QFont::ExtraBold);
        const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
        _titleLines = rootLineCount(pixelSize, worldRootLineHeight, textScale);
        _size = QSizeF(rootSide, rootSide);
        return;
    }
    QFont small = font;
    small.setPixelSize(std::max(9, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * 0.86))));
    if (!TextRules::isBlank(countLine)) _rows.append({countLine, small, 1, countIsAccent});
    if (!TextRules::isBlank(summary)) _rows.append({summary, small, 2, false});

    const qreal textLeft = padding + badgeSide + badgeGap;
    const qreal titleAdvance = QFontMetricsF(_titleFont).horizontalAdvance(_title);
    QList<qreal> rowAdvances;
    qreal widest = textLeft + titleAdvance;
    for (const Row &row : _rows) {
        rowAdvances.append(QFontMetricsF(row.font).horizontalAdvance(row.text));
        // Rows start at the left padding, under the badge.
        widest = std::max(widest, padding + rowAdvances.last());
    }
    const qreal width = std::clamp(std::ceil(widest + padding), minimumWidth, maximumWidth);
    const qreal titleHeight = linesHeight(_title, _titleFont, titleAdvance, width - textLeft - padding, 2);
    qreal height = padding + std::max(badgeSide, titleHeight);
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const Row &row = _rows[i];
        height += worldLineGap + linesHeight(row.text, row.font, rowAdvances[i], width - 2 * padding, row.maxLines);
    }
    _size = QSizeF(width, std::ceil(height + padding));
}

int WorldMapNodeCard::rootLineCount(qreal fontPixelSize, qreal lineHeight, qreal textScale) {
    const qreal size = fontPixelSize > 0 ? fontPixelSize : 14;
    const qreal height = lineHeight > 0 ? lineHeight : worldRootLineHeight;
    const qreal available = rootSide - 2 * rootPadding;
    const int lines = static_cast<int>(std::floor(available / (size * height * std::max(textScale, 0.1))));
    return std::clamp(lines, 1, 3);
}

QString WorldMapNodeCard::badgeIconName(const WorldOutlineNode &node) {
    if (node.level != WorldNodeLevel::category || !node.category) return QStringLiteral("notes");
    switch (*node.category) {
    case WorldEntryCategory::rule: return QStringLiteral("article");
    case WorldEntryCategory::region: return QStringLiteral("globe");
    case WorldEntryCategory::item: return QStringLiteral("archive");
    case WorldEntryCategory::technique: return QStringLiteral("autoAwesome");
    case WorldEntryCategory::growth: return QStringLiteral("insights");
    case WorldEntryCategory::faction: return QStringLiteral("people");
    }
    return QStringLiteral("notes");
}

void WorldMapNodeCard::paint(QPainter &painter, const QRectF &card, const TreeGraphView &) const {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    QColor fill = colors.surface;
    QColor border = colors.outlineVariant;
    QColor text = colors.onSurface;
    if (_level == WorldNodeLevel::root) {
        fill = colors.primary;
        border = colors.primary;
        text = colors.onPrimary;
    } else if (_level == WorldNodeLevel::category) {
        fill = colors.primaryContainer;
        border = colors.outline;
        text = colors.onPrimaryContainer;
    }
    const qreal cornerRadius = radius();
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    _prepare(card);
    painter.setPen(text);
    if (_level == WorldNodeLevel::root) {
        const QRectF box = card.adjusted(rootPadding, rootPadding, -rootPadding, -rootPadding);
        const qreal lineHeight = QFontMetricsF(_titleFont).height();
        qreal y = box.center().y() - _preparedTitle.height / 2;
        painter.setFont(_titleFont);
        for (const QStaticText &line : std::as_const(_preparedTitle.lines)) {
            painter.drawStaticText(QPointF(box.left() + (box.width() - line.size().width()) / 2, y), line);
            y += lineHeight;
        }
        return;
    }
    const QRectF badge(card.left() + padding, card.top() + padding, badgeSide, badgeSide);
    QColor wash = _accent;
    wash.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(badge, 6, 6);
    const QPixmap icon = worldBadgePixmap(_icon, _accent);
    painter.drawPixmap(QPointF(badge.center().x() - worldBadgeIconSide / 2.0, badge.center().y() - worldBadgeIconSide / 2.0),
                       icon);
    painter.setPen(text);
    const qreal textLeft = card.left() + padding + badgeSide + badgeGap;
    const qreal titleTop = card.top() + padding + std::max<qreal>(0, (badgeSide - _preparedTitle.height) / 2);
    TreeCardText::drawLines(painter, QPointF(textLeft, titleTop), _preparedTitle.lines, _titleFont);
    qreal y = card.top() + padding + std::max(badgeSide, _preparedTitle.height);
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        y += worldLineGap;
        painter.setPen(_rows[i].accent ? _accent : colors.onSurfaceVariant);
        TreeCardText::drawLines(painter, QPointF(card.left() + padding, y), _preparedRows[i].lines, _rows[i].font);
        y += _preparedRows[i].height;
    }
}

void WorldMapNodeCard::_prepare(const QRectF &card) const {
    if (_preparedFor == card) return;
    _preparedFor = card;
    const auto prepared = [](const QString &text, const QFont &font, qreal width, int maxLines) {
        const QStringList lines = TreeCardText::lines(text, font, width, maxLines);
        return PreparedLines{TreeCardText::staticLines(lines, font), QFontMetricsF(font).height() * lines.size()};
    };
    if (_level == WorldNodeLevel::root) {
        _preparedTitle = prepared(_title, _titleFont, card.width() - 2 * rootPadding, _titleLines);
        return;
    }
    _preparedTitle = prepared(_title, _titleFont, card.width() - 2 * padding - badgeSide - badgeGap, 2);
    _preparedRows.clear();
    for (const Row &row : _rows) _preparedRows.append(prepared(row.text, row.font, card.width() - 2 * padding, row.maxLines));
}

} // namespace inkvale
