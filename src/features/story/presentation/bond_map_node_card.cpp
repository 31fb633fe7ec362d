/*
 * Turns an outline node and its prepared lines into the content a tree map card draws. The
 * protagonist takes an early exit as a square with just its title, while relationships and events
 * get an avatar and one row for each line that isn't blank.
 */
#include "features/story/presentation/bond_map_node_card.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr qreal bondLineGap = 4;

} // namespace

TreeMapCardContent BondMapNodeCard::contentOf(const BondOutlineNode &node, const Lines &lines, const QFont &font) {
    if (node.level == BondOutlineLevel::protagonist) {
        return rootSquare(node.title, font, TreeMapCardContent::Shadow::drop);
    }
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    TreeMapCardContent content =
        mapCard(node.title, font, node.level == BondOutlineLevel::relationship, minimumWidth, maximumWidth);
    // The picture address is trimmed to match the keys of the loaded pictures. Colour and initial
    // come from the node itself.
    content.lead = TreeMapCardContent::Lead{TreeMapCardContent::Lead::Kind::avatar, avatarSide, avatarGap,
                                            avatarColor(node), avatarInitial(node.title),
                                            TextRules::trim(node.avatarUri.value_or(QString())), {}};
    content.rowsWidenPastLead = true;
    const QFont small = rowFont(font);
    const auto add = [&](const QString &text, int maxLines, bool accent) {
        if (TextRules::isBlank(text)) return;
        content.rows.append({text, small, maxLines, accent ? colors.primary : colors.onSurfaceVariant, bondLineGap, false});
    };
    // The order of these calls is the order of the rows. Only the origin takes the accent colour,
    // and only the summary may run to two lines.
    add(lines.subtitle, 1, false);
    add(lines.eventCount, 1, false);
    add(lines.chapter, 1, false);
    add(lines.origin, 1, true);
    add(lines.summary, 2, false);
    return content;
}

QString BondMapNodeCard::avatarInitial(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    // Taking a whole grapheme keeps an emoji or a letter with combining marks in one piece.
    return trimmed.isEmpty() ? QStringLiteral("·") : TextRules::graphemePrefix(trimmed, 1);
}

QColor BondMapNodeCard::avatarColor(const BondOutlineNode &node) {
    return node.color ? QColor::fromRgba(*node.color) : ThemeService::instance()->theme().scheme.primary;
}

} // namespace inkvale
