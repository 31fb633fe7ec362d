/*
 * Turns an outline level and its texts into the finished look of one map card. contentOf asks
 * colorsOf for the level's fill, text and border, then fills in either the book's square or a card
 * whose width stays between two limits. The colours come from the theme that is current during the
 * call and are stored in the returned value, so content built earlier keeps the older theme's
 * colours.
 */
#include "features/story/presentation/rhythm_map_node_card.h"

#include "app/theme_service.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QFontInfo>

namespace inkvale {

namespace {

// A role the scheme leaves unset is an invalid QColor, so a related base role stands in for it.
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
    // Beats and chapters share the plain surface look returned after the switch.
    case RhythmTreeOutlineLevel::beat:
    case RhythmTreeOutlineLevel::chapter:
        break;
    }
    return {c.surface, c.onSurface, rhythmColorOr(c.outlineVariant, c.onBackground)};
}

TreeMapCardContent RhythmMapNodeCard::contentOf(RhythmTreeOutlineLevel level, const QString &title,
                                                const QString &rangeLine, const QString &summary) {
    const Colors colors = colorsOf(level);
    TreeMapCardContent content;
    content.fill = colors.fill;
    content.border = colors.border;
    content.text = colors.text;
    content.title = title;
    // The book returns early with its title alone; its range line and summary are not used.
    if (level == RhythmTreeOutlineLevel::book) {
        content.shape = TreeMapCardContent::Shape::square;
        content.radius = bookRadius;
        content.shadow = TreeMapCardContent::Shadow::soft;
        content.titleFont = sharedTextFont(SharedTextRole::titleSmall, 800);
        // QFontInfo gives the resolved pixel size even for a font set in points, where
        // QFont::pixelSize() would be -1.
        content.titleLines = bookLineCount(QFontInfo(content.titleFont).pixelSize());
        content.titleLineSpacing = bookLineHeight;
        content.squareSide = bookSide;
        content.squarePadding = bookPadding;
        return content;
    }
    content.radius = cardRadius;
    content.titleFont = sharedTextFont(SharedTextRole::bodySmall, 700);
    content.minimumWidth = minimumWidth;
    content.maximumWidth = maximumWidth;
    content.paddingAcross = paddingAcross;
    content.paddingDown = paddingDown;
    const QFont label = sharedTextFont(SharedTextRole::labelSmall);
    // The row colours derive from the card's own text colour, so they stay matched to its fill:
    // opaque text gives alpha 0.7 here and 0.62 for the summary.
    if (!rangeLine.isEmpty()) content.rows.append({rangeLine, label, 1, rhythmAtOpacity(colors.text, 0.7), 0, false});
    if (!TextRules::isBlank(summary)) {
        content.rows.append({summary, label, 2, rhythmAtOpacity(colors.text, 0.62), summaryGap, true});
    }
    return content;
}

int RhythmMapNodeCard::bookLineCount(qreal fontPixelSize) {
    return squareLineCount(bookSide, bookPadding, fontPixelSize, bookLineHeight);
}

} // namespace inkvale
