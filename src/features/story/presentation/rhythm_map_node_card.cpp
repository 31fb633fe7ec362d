#include "features/story/presentation/rhythm_map_node_card.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_card_text.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr int rhythmCardTitleLines = 2;
constexpr int rhythmCardSummaryLines = 2;

QColor rhythmColorOr(const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; }

QColor rhythmAtOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace

RhythmMapNodeCard::Colors RhythmMapNodeCard::colorsOf(RhythmTreeOutlineLevel level) {
    const AppColorScheme &c = ThemeService::instance()->theme().scheme;
    switch (level) {
    case RhythmTreeOutlineLevel::book:
        return {c.primary, c.onPrimary, c.primary};
    case RhythmTreeOutlineLevel::stage:
        return {rhythmColorOr(c.primaryContainer, c.primary), rhythmColorOr(c.onPrimaryContainer, c.onPrimary),
                rhythmColorOr(c.outline, c.onBackground)};
    case RhythmTreeOutlineLevel::ancillary:
        return {rhythmColorOr(c.surfaceContainerHighest, c.surface), rhythmColorOr(c.onSurfaceVariant, c.onSurface),
                rhythmColorOr(c.outlineVariant, c.onBackground)};
    case RhythmTreeOutlineLevel::beat:
    case RhythmTreeOutlineLevel::chapter:
        break;
    }
    return {c.surface, c.onSurface, rhythmColorOr(c.outlineVariant, c.onBackground)};
}

RhythmMapNodeCard::RhythmMapNodeCard(RhythmTreeOutlineLevel level, QString title, QString rangeLine, QString summary,
                                     qreal textScale)
    : _level(level), _title(std::move(title)), _rangeLine(std::move(rangeLine)), _summary(std::move(summary)),
      _textScale(textScale) {
    if (_level == RhythmTreeOutlineLevel::book) {
        _titleFont = sharedTextFont(SharedTextRole::titleSmall, 800);
        _titleLines = bookLineCount(QFontInfo(_titleFont).pixelSize(), textScale);
        _size = QSizeF(bookSide, bookSide);
        return;
    }
    _titleFont = sharedTextFont(SharedTextRole::bodySmall, 700);
    _labelFont = sharedTextFont(SharedTextRole::labelSmall);
    const QFontMetricsF titleMetrics(_titleFont);
    const QFontMetricsF labelMetrics(_labelFont);
    const qreal widest = std::max({titleMetrics.horizontalAdvance(_title), labelMetrics.horizontalAdvance(_rangeLine),
                                   TextRules::isBlank(_summary) ? 0.0 : labelMetrics.horizontalAdvance(_summary)});
    const qreal textWidth =
        std::clamp(std::ceil(widest), minimumWidth - 2 * paddingAcross, maximumWidth - 2 * paddingAcross);
    qreal height = paddingDown + TreeCardText::measure(_title, _titleFont, textWidth, rhythmCardTitleLines).height();
    if (!_rangeLine.isEmpty()) height += labelMetrics.height();
    if (!TextRules::isBlank(_summary)) {
        height += summaryGap + TreeCardText::measure(_summary, _labelFont, textWidth, rhythmCardSummaryLines).height();
    }
    height += paddingDown;
    _size = QSizeF(textWidth + 2 * paddingAcross, std::ceil(height));
}

qreal RhythmMapNodeCard::radius() const { return _level == RhythmTreeOutlineLevel::book ? bookRadius : cardRadius; }

int RhythmMapNodeCard::bookLineCount(qreal fontPixelSize, qreal textScale) {
    const qreal size = fontPixelSize > 0 ? fontPixelSize : 14;
    const qreal available = bookSide - 2 * bookPadding;
    const int lines = int(std::floor(available / (size * bookLineHeight * std::max(textScale, 0.1))));
    return std::clamp(lines, 1, 3);
}

void RhythmMapNodeCard::_prepare(qreal width) const {
    if (_prepared.width == width) return;
    _prepared = PreparedLines{};
    _prepared.width = width;
    if (_level == RhythmTreeOutlineLevel::book) {
        _prepared.bookTitle = TreeCardText::lines(_title, _titleFont, width, _titleLines);
        return;
    }
    _prepared.title = TreeCardText::staticLines(TreeCardText::lines(_title, _titleFont, width, rhythmCardTitleLines), _titleFont);
    if (!_rangeLine.isEmpty()) {
        _prepared.range = TreeCardText::staticLines(TreeCardText::lines(_rangeLine, _labelFont, width, 1), _labelFont);
    }
    if (!TextRules::isBlank(_summary)) {
        _prepared.summary =
            TreeCardText::staticLines(TreeCardText::lines(_summary, _labelFont, width, rhythmCardSummaryLines), _labelFont);
    }
}

void RhythmMapNodeCard::paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const {
    const Colors colors = colorsOf(_level);
    const qreal r = radius();
    const QRectF box = card.adjusted(0.5, 0.5, -0.5, -0.5);
    if (_level == RhythmTreeOutlineLevel::book) {
        QColor shadow(Qt::black);
        shadow.setAlphaF(0.08);
        QPainterPath shade;
        shade.addRoundedRect(box.translated(0, 2).adjusted(-2, -1, 2, 3), r + 2, r + 2);
        painter.fillPath(shade, shadow);
    }
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.fill);
    painter.drawRoundedRect(box, r, r);
    painter.setPen(colors.text);
    if (_level == RhythmTreeOutlineLevel::book) {
        const qreal width = card.width() - 2 * bookPadding;
        _prepare(width);
        const QStringList &lines = _prepared.bookTitle;
        const QFontMetricsF metrics(_titleFont);
        const qreal lineHeight = metrics.height() * bookLineHeight;
        qreal y = card.top() + (card.height() - lineHeight * lines.size()) / 2;
        painter.setFont(_titleFont);
        for (const QString &line : lines) {
            // Drawn as plain text: titles come from imports and AI answers.
            painter.drawText(QRectF(card.left() + bookPadding, y, width, lineHeight), Qt::AlignCenter, line);
            y += lineHeight;
        }
        return;
    }
    const qreal width = card.width() - 2 * paddingAcross;
    _prepare(width);
    const qreal left = card.left() + paddingAcross;
    qreal y = card.top() + paddingDown;
    painter.save();
    y += TreeCardText::drawLines(painter, QPointF(left, y), _prepared.title, _titleFont);
    if (!_prepared.range.isEmpty()) {
        painter.setPen(rhythmAtOpacity(colors.text, 0.7));
        y += TreeCardText::drawLines(painter, QPointF(left, y), _prepared.range, _labelFont);
    }
    if (!_prepared.summary.isEmpty() && view.drawsSummaries()) {
        painter.setPen(rhythmAtOpacity(colors.text, 0.62));
        TreeCardText::drawLines(painter, QPointF(left, y + summaryGap), _prepared.summary, _labelFont);
    }
    painter.restore();
}

} // namespace inkvale
