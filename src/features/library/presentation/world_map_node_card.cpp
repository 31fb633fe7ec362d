/*
 * Builds what a world map card shows from one outline node and hands it to TreeMapCard through the
 * constructor. The root leaves early as a square with its title; other nodes get a badge, a title
 * and up to two text rows. Colors are read from the theme when the content is built, so they are
 * those of that moment.
 */
#include "features/library/presentation/world_map_node_card.h"

#include "app/theme_service.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr qreal worldLineGap = 4;

} // namespace

TreeMapCardContent WorldMapNodeCard::contentOf(const WorldOutlineNode &node, const QString &countLine,
                                               bool countIsAccent, const QString &summary, const QFont &font) {
    if (node.level == WorldNodeLevel::root) return rootSquare(node.title, font, TreeMapCardContent::Shadow::none);
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    const QColor accent = worldCategoryColor(node.category);
    TreeMapCardContent content = mapCard(node.title, font, node.level == WorldNodeLevel::category, minimumWidth, maximumWidth);
    content.lead = TreeMapCardContent::Lead{TreeMapCardContent::Lead::Kind::badge, badgeSide, badgeGap, accent, {}, {},
                                            badgeIconName(node)};
    const QFont small = rowFont(font);
    // Blank text adds no row: with both texts blank the card is just badge and title.
    if (!TextRules::isBlank(countLine)) {
        content.rows.append({countLine, small, 1, countIsAccent ? accent : colors.onSurfaceVariant, worldLineGap, false});
    }
    if (!TextRules::isBlank(summary)) content.rows.append({summary, small, 2, colors.onSurfaceVariant, worldLineGap, false});
    return content;
}

QString WorldMapNodeCard::badgeIconName(const WorldOutlineNode &node) {
    // The category must be known to be set before the switch dereferences it. An entry gets the
    // notes icon even when it carries a category, because its level is tested first.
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
