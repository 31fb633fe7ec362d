#include "features/library/presentation/world_map_node_card.h"

#include "app/theme_service.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr qreal worldLineGap = 4;
constexpr qreal worldRootLineHeight = 1.25;

} // namespace

TreeMapCardContent WorldMapNodeCard::contentOf(const WorldOutlineNode &node, const QString &countLine,
                                               bool countIsAccent, const QString &summary, const QFont &font,
                                               qreal textScale) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    TreeMapCardContent content;
    content.title = node.title;
    content.titleFont = font;
    content.titleFont.setBold(true);
    if (node.level == WorldNodeLevel::root) {
        content.shape = TreeMapCardContent::Shape::square;
        content.fill = colors.primary;
        content.border = colors.primary;
        content.text = colors.onPrimary;
        content.radius = rootRadius;
        content.titleFont.setWeight(QFont::ExtraBold);
        const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
        content.titleLines = rootLineCount(pixelSize, worldRootLineHeight, textScale);
        content.squareSide = rootSide;
        content.squarePadding = rootPadding;
        return content;
    }
    const bool category = node.level == WorldNodeLevel::category;
    const QColor accent = worldCategoryColor(node.category);
    content.fill = category ? colors.primaryContainer : colors.surface;
    content.border = category ? colors.outline : colors.outlineVariant;
    content.text = category ? colors.onPrimaryContainer : colors.onSurface;
    content.radius = cardRadius;
    content.minimumWidth = minimumWidth;
    content.maximumWidth = maximumWidth;
    content.paddingAcross = padding;
    content.paddingDown = padding;
    content.lead = TreeMapCardContent::Lead{TreeMapCardContent::Lead::Kind::badge, badgeSide, badgeGap, accent, {}, {},
                                            badgeIconName(node)};
    const QFont small = rowFont(font);
    if (!TextRules::isBlank(countLine)) {
        content.rows.append({countLine, small, 1, countIsAccent ? accent : colors.onSurfaceVariant, worldLineGap, false});
    }
    if (!TextRules::isBlank(summary)) content.rows.append({summary, small, 2, colors.onSurfaceVariant, worldLineGap, false});
    return content;
}

int WorldMapNodeCard::rootLineCount(qreal fontPixelSize, qreal lineHeight, qreal textScale) {
    return squareLineCount(rootSide, rootPadding, fontPixelSize, lineHeight, textScale);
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

} // namespace inkvale
