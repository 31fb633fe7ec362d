#pragma once

#include "features/library/presentation/world_settings_outline.h"
#include "features/story/presentation/tree_map_card.h"

namespace inkvale {

// The world map's cards: the world as a filled square with its name, any other node as a card
// with its category badge, its title, a count line and, when asked, the start of the entry's text.
class WorldMapNodeCard : public TreeMapCard {
public:
    static constexpr qreal rootSide = 96;
    static constexpr qreal rootRadius = 14;
    static constexpr qreal rootPadding = 12;
    static constexpr qreal cardRadius = 10;
    static constexpr qreal maximumWidth = 176;
    static constexpr qreal minimumWidth = 112;
    static constexpr qreal padding = 10;
    static constexpr qreal badgeSide = 22;
    static constexpr qreal badgeGap = 8;

    // `countLine` is the muted count of a category or the accent count of a region's
    // organizations; `summary` the entry text when summaries are shown.
    static TreeMapCardContent contentOf(const WorldOutlineNode &node, const QString &countLine, bool countIsAccent,
                                        const QString &summary, const QFont &font);
    WorldMapNodeCard(const WorldOutlineNode &node, const QString &countLine, bool countIsAccent, const QString &summary,
                     const QFont &font)
        : TreeMapCard(contentOf(node, countLine, countIsAccent, summary, font)) {}

    // The line icon of a node's badge: its category for a category node, notes for entries.
    static QString badgeIconName(const WorldOutlineNode &node);
};

} // namespace inkvale
