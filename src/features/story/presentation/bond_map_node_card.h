#pragma once

#include "features/story/domain/bond_relationship_outline.h"
#include "features/story/presentation/tree_map_card.h"

namespace inkvale {

// Avatar pictures that finished loading, by trimmed address; cards read them when they paint.
using BondAvatarPictures = TreeMapAvatarPictures;

// The relationship map's cards: the protagonist as a filled square with its name, a
// relationship or an event as a card with avatar, title and the lines it has.
class BondMapNodeCard : public TreeMapCard {
public:
    static constexpr qreal protagonistSide = 96;
    static constexpr qreal protagonistRadius = 14;
    static constexpr qreal cardRadius = 10;
    static constexpr qreal maximumWidth = 176;
    static constexpr qreal minimumWidth = 120;
    static constexpr qreal padding = 10;
    static constexpr qreal avatarSide = 26;
    static constexpr qreal avatarGap = 8;

    // The card's lines in the current language, worked out by the workspace.
    struct Lines {
        QString subtitle;
        QString eventCount;
        QString chapter;
        QString origin;
        QString summary;

        bool operator==(const Lines &) const = default;
    };

    static TreeMapCardContent contentOf(const BondOutlineNode &node, const Lines &lines, const QFont &font);
    BondMapNodeCard(const BondOutlineNode &node, const Lines &lines, const QFont &font,
                    std::shared_ptr<const BondAvatarPictures> pictures)
        : TreeMapCard(contentOf(node, lines, font), std::move(pictures)) {}

    // The first user-perceived character of the trimmed title, or "·" for a blank one.
    static QString avatarInitial(const QString &title);
    // The node's colour, or the theme's primary colour without one.
    static QColor avatarColor(const BondOutlineNode &node);
};

} // namespace inkvale
