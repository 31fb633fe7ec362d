#pragma once

#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/presentation/tree_graph_view.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStaticText>
#include <QStringList>

namespace inkvale {

// The face of one node of the rhythm map: the book as a filled square holding its title, every
// other node (stage, beat, chapter, preface or appendix, the unassigned group) as a card of at
// most 168 with its title, its range line and, when asked for, its summary.
class RhythmMapNodeCard : public TreeCardFace {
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
    RhythmMapNodeCard(RhythmTreeOutlineLevel level, QString title, QString rangeLine, QString summary,
                      qreal textScale);

    QSizeF size() const override { return _size; }
    qreal radius() const override;
    void paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const override;

    int titleLineCount() const { return _titleLines; }
    // Whether the face was made from these inputs, so a rebuild may keep it.
    bool shows(RhythmTreeOutlineLevel level, const QString &title, const QString &rangeLine, const QString &summary,
               qreal textScale) const {
        return _level == level && _title == title && _rangeLine == rangeLine && _summary == summary &&
               _textScale == textScale;
    }
    // How many title lines the book's square has room for at a text scale: 1 to 3.
    static int bookLineCount(qreal fontPixelSize, qreal textScale);

private:
    RhythmTreeOutlineLevel _level;
    QString _title;
    QString _rangeLine;
    QString _summary;
    QFont _titleFont;
    QFont _labelFont;
    QSizeF _size;
    int _titleLines = 2;
    qreal _textScale = 1;

    // The card's lines broken at a text width and prepared for painting, once: a selection or a
    // pan repaints the cards under it, and breaking lines anew shapes their text every time.
    struct PreparedLines {
        qreal width = -1;
        QStringList bookTitle;
        QList<QStaticText> title;
        QList<QStaticText> range;
        QList<QStaticText> summary;
    };
    void _prepare(qreal width) const;
    mutable PreparedLines _prepared;
};

} // namespace inkvale
