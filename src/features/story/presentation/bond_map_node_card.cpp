#include "features/story/presentation/bond_map_node_card.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "shared/domain/text_rules.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

const AppColorScheme &bondScheme() { return ThemeService::instance()->theme().scheme; }

constexpr qreal bondLineGap = 4;
constexpr qreal bondProtagonistLineHeight = 1.25;
constexpr qreal bondProtagonistPadding = 12;

} // namespace

BondMapNodeCard::BondMapNodeCard(const BondOutlineNode &node, Lines lines, QFont font, qreal textScale,
                                 std::shared_ptr<const BondAvatarPictures> pictures)
    : _level(node.level), _lines(lines), _font(font), _textScale(textScale), _title(node.title), _avatarUri(TextRules::trim(node.avatarUri.value_or(QString()))),
      _color(avatarColor(node)), _pictures(std::move(pictures)), _initial(avatarInitial(node.title)) {
    _titleFont = font;
    _titleFont.setBold(true);
    if (_level == BondOutlineLevel::protagonist) {
        _titleFont.setWeight(QFont::ExtraBold);
        const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
        _titleLines = protagonistLineCount(pixelSize, textScale);
        _size = QSizeF(protagonistSide, protagonistSide);
        return;
    }
    QFont small = font;
    small.setPixelSize(std::max(9, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * 0.86))));
    const auto add = [&](const QString &text, const QFont &rowFont, int maxLines, bool accent) {
        if (!TextRules::isBlank(text)) _rows.append({text, rowFont, maxLines, accent});
    };
    add(lines.subtitle, small, 1, false);
    add(lines.eventCount, small, 1, false);
    add(lines.chapter, small, 1, false);
    add(lines.origin, small, 1, true);
    add(lines.summary, small, 2, false);

    const qreal textLeft = padding + avatarSide + avatarGap;
    const qreal titleAdvance = QFontMetricsF(_titleFont).horizontalAdvance(_title);
    qreal widest = titleAdvance;
    for (const Row &row : _rows) widest = std::max(widest, QFontMetricsF(row.font).horizontalAdvance(row.text));
    const qreal width = std::clamp(std::ceil(textLeft + widest + padding), minimumWidth, maximumWidth);
    const qreal titleWidth = width - textLeft - padding;
    const qreal titleHeight = TreeCardText::measure(_title, _titleFont, titleWidth, 2).height();
    qreal height = padding + std::max(avatarSide, titleHeight);
    for (const Row &row : _rows) {
        height += bondLineGap + TreeCardText::measure(row.text, row.font, width - 2 * padding, row.maxLines).height();
    }
    _size = QSizeF(width, std::ceil(height + padding));
}

bool BondMapNodeCard::shows(const BondOutlineNode &node, const Lines &lines, const QFont &font, qreal textScale) const {
    return _level == node.level && _title == node.title && _lines == lines && _textScale == textScale &&
           _avatarUri == TextRules::trim(node.avatarUri.value_or(QString())) && _color == avatarColor(node) &&
           _font == font;
}

qreal BondMapNodeCard::radius() const {
    return _level == BondOutlineLevel::protagonist ? protagonistRadius : cardRadius;
}

int BondMapNodeCard::protagonistLineCount(qreal fontPixelSize, qreal textScale) {
    const qreal size = fontPixelSize > 0 ? fontPixelSize : 14;
    const qreal available = protagonistSide - 2 * bondProtagonistPadding;
    const int lines = static_cast<int>(std::floor(available / (size * bondProtagonistLineHeight * std::max(textScale, 0.1))));
    return std::clamp(lines, 1, 3);
}

QString BondMapNodeCard::avatarInitial(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    return trimmed.isEmpty() ? QStringLiteral("·") : TextRules::graphemePrefix(trimmed, 1);
}

QColor BondMapNodeCard::avatarColor(const BondOutlineNode &node) {
    return node.color ? QColor::fromRgba(*node.color) : bondScheme().primary;
}

void BondMapNodeCard::paint(QPainter &painter, const QRectF &card, const TreeGraphView &) const {
    const AppColorScheme &colors = bondScheme();
    QColor fill = colors.surface;
    QColor border = colors.outlineVariant;
    QColor text = colors.onSurface;
    if (_level == BondOutlineLevel::protagonist) {
        fill = colors.primary;
        border = colors.primary;
        text = colors.onPrimary;
    } else if (_level == BondOutlineLevel::relationship) {
        fill = colors.primaryContainer;
        border = colors.outline;
        text = colors.onPrimaryContainer;
    }
    const qreal cornerRadius = radius();
    if (_level == BondOutlineLevel::protagonist) {
        // A light shadow under the protagonist.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRoundedRect(card.translated(0, 2), cornerRadius, cornerRadius);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);

    _prepare(card);
    painter.setPen(text);
    if (_level == BondOutlineLevel::protagonist) {
        const QRectF box = card.adjusted(bondProtagonistPadding, bondProtagonistPadding, -bondProtagonistPadding,
                                         -bondProtagonistPadding);
        const qreal lineHeight = QFontMetricsF(_titleFont).height();
        qreal y = box.center().y() - _preparedTitle.height / 2;
        painter.setFont(_titleFont);
        for (const QStaticText &line : std::as_const(_preparedTitle.lines)) {
            const qreal x = box.left() + (box.width() - line.size().width()) / 2;
            painter.drawStaticText(QPointF(x, y), line);
            y += lineHeight;
        }
        return;
    }
    _paintAvatar(painter, QRectF(card.left() + padding, card.top() + padding, avatarSide, avatarSide));
    painter.setPen(text);
    const qreal textLeft = card.left() + padding + avatarSide + avatarGap;
    const qreal titleHeight = _preparedTitle.height;
    const qreal titleTop = card.top() + padding + std::max<qreal>(0, (avatarSide - titleHeight) / 2);
    TreeCardText::drawLines(painter, QPointF(textLeft, titleTop), _preparedTitle.lines, _titleFont);
    qreal y = card.top() + padding + std::max(avatarSide, titleHeight);
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        y += bondLineGap;
        painter.setPen(_rows[i].accent ? colors.primary : colors.onSurfaceVariant);
        TreeCardText::drawLines(painter, QPointF(card.left() + padding, y), _preparedRows[i].lines, _rows[i].font);
        y += _preparedRows[i].height;
    }
}

void BondMapNodeCard::_prepare(const QRectF &card) const {
    if (_preparedFor == card) return;
    _preparedFor = card;
    const auto prepared = [](const QString &text, const QFont &font, qreal width, int maxLines) {
        const QStringList lines = TreeCardText::lines(text, font, width, maxLines);
        return PreparedLines{TreeCardText::staticLines(lines, font), QFontMetricsF(font).height() * lines.size()};
    };
    if (_level == BondOutlineLevel::protagonist) {
        _preparedTitle = prepared(_title, _titleFont, card.width() - 2 * bondProtagonistPadding, _titleLines);
        return;
    }
    const qreal textLeft = padding + avatarSide + avatarGap;
    _preparedTitle = prepared(_title, _titleFont, card.width() - textLeft - padding, 2);
    _preparedRows.clear();
    for (const Row &row : _rows) _preparedRows.append(prepared(row.text, row.font, card.width() - 2 * padding, row.maxLines));
}

void BondMapNodeCard::_paintAvatar(QPainter &painter, const QRectF &circle) const {
    QPainterPath clip;
    clip.addEllipse(circle);
    if (!_avatarUri.isEmpty() && _pictures) {
        const auto found = _pictures->constFind(_avatarUri);
        if (found != _pictures->constEnd() && !found->isNull()) {
            painter.save();
            painter.setClipPath(clip);
            painter.drawPixmap(circle, *found, QRectF(found->rect()));
            painter.restore();
            return;
        }
    }
    QColor wash = _color;
    wash.setAlphaF(0.18);
    painter.fillPath(clip, wash);
    QFont initialFont = _titleFont;
    initialFont.setPixelSize(12);
    painter.setFont(initialFont);
    painter.setPen(_color);
    painter.drawText(circle, Qt::AlignCenter, _initial);
}

} // namespace inkvale
