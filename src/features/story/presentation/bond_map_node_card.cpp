#include "features/story/presentation/bond_map_node_card.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

constexpr qreal bondLineGap = 4;
constexpr qreal bondProtagonistLineHeight = 1.25;
constexpr qreal bondProtagonistPadding = 12;

} // namespace

TreeMapCardContent BondMapNodeCard::contentOf(const BondOutlineNode &node, const Lines &lines, const QFont &font,
                                              qreal textScale) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    TreeMapCardContent content;
    content.title = node.title;
    content.titleFont = font;
    content.titleFont.setBold(true);
    if (node.level == BondOutlineLevel::protagonist) {
        content.shape = TreeMapCardContent::Shape::square;
        content.fill = colors.primary;
        content.border = colors.primary;
        content.text = colors.onPrimary;
        content.radius = protagonistRadius;
        content.shadow = TreeMapCardContent::Shadow::drop;
        content.titleFont.setWeight(QFont::ExtraBold);
        const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
        content.titleLines = protagonistLineCount(pixelSize, textScale);
        content.squareSide = protagonistSide;
        content.squarePadding = bondProtagonistPadding;
        return content;
    }
    const bool relationship = node.level == BondOutlineLevel::relationship;
    content.fill = relationship ? colors.primaryContainer : colors.surface;
    content.border = relationship ? colors.outline : colors.outlineVariant;
    content.text = relationship ? colors.onPrimaryContainer : colors.onSurface;
    content.radius = cardRadius;
    content.minimumWidth = minimumWidth;
    content.maximumWidth = maximumWidth;
    content.paddingAcross = padding;
    content.paddingDown = padding;
    content.lead = TreeMapCardContent::Lead{TreeMapCardContent::Lead::Kind::avatar, avatarSide, avatarGap,
                                            avatarColor(node), avatarInitial(node.title),
                                            TextRules::trim(node.avatarUri.value_or(QString())), {}};
    content.rowsWidenPastLead = true;
    const QFont small = rowFont(font);
    const auto add = [&](const QString &text, int maxLines, bool accent) {
        if (TextRules::isBlank(text)) return;
        content.rows.append({text, small, maxLines, accent ? colors.primary : colors.onSurfaceVariant, bondLineGap, false});
    };
    add(lines.subtitle, 1, false);
    add(lines.eventCount, 1, false);
    add(lines.chapter, 1, false);
    add(lines.origin, 1, true);
    add(lines.summary, 2, false);
    return content;
}

int BondMapNodeCard::protagonistLineCount(qreal fontPixelSize, qreal textScale) {
    return squareLineCount(protagonistSide, bondProtagonistPadding, fontPixelSize, bondProtagonistLineHeight, textScale);
}

QString BondMapNodeCard::avatarInitial(const QString &title) {
    const QString trimmed = TextRules::trim(title);
    return trimmed.isEmpty() ? QStringLiteral("·") : TextRules::graphemePrefix(trimmed, 1);
}

QColor BondMapNodeCard::avatarColor(const BondOutlineNode &node) {
    return node.color ? QColor::fromRgba(*node.color) : ThemeService::instance()->theme().scheme.primary;
}

} // namespace inkvale
