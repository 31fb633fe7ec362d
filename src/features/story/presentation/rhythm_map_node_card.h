#pragma once

#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/presentation/tree_map_card.h"

namespace inkvale {

// The rhythm map's cards: the book as a filled square holding its title, every other node
// (stage, beat, chapter, preface or appendix, the unassigned group) as a card of at most 168
// with its title, its range line and, when asked for, its summary.
class RhythmMapNodeCard : public TreeMapCard {
public:
    static constexpr qreal bookSide = 96;
    static constexpr qreal bookPadding = 10;
    static constexpr qreal bookRadius = 14;
    static constexpr qreal bookLineHeight = 1.25;
    static constexpr qreal cardRadius = 10;
    static constexpr qreal maximumWidth = 168;
    static constexpr qreal minimumWidth = 96;
    static constexpr qreal paddingAcross = 12;
    static constexpr qreal paddingDown = 9;
    static constexpr qreal summaryGap = 2;

    // Fill, text and border of a level.
    struct Colors {
        QColor fill;
        QColor text;
        QColor border;
    };
    static Colors colorsOf(RhythmTreeOutlineLevel level);

    // `rangeLine` is the card's second line, empty for none; `summary` is drawn when not blank.
    static TreeMapCardContent contentOf(RhythmTreeOutlineLevel level, const QString &title, const QString &rangeLine,
                                        const QString &summary);
    RhythmMapNodeCard(RhythmTreeOutlineLevel level, const QString &title, const QString &rangeLine,
                      const QString &summary)
        : TreeMapCard(contentOf(level, title, rangeLine, summary)) {}

    // How many title lines the book's square has room for at the title font's size: 1 to 3.
    static int bookLineCount(qreal fontPixelSize);
};

} // namespace inkvale
