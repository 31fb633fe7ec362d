#pragma once

#include "features/library/presentation/world_settings_outline.h"
#include "features/story/presentation/tree_graph_view.h"

#include <QFont>
#include <QPixmap>
#include <QStaticText>

#include <optional>

namespace inkvale {

// The face of one node of the world map: the world as a filled square with its name, any other
// node as a card with its category badge, its title, a count line and, when asked, the start of
// the entry's text. All text is data and drawn plain.
class WorldMapNodeCard : public TreeCardFace {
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
    WorldMapNodeCard(const WorldOutlineNode &node, QString countLine, bool countIsAccent, QString summary, QFont font,
                     qreal textScale);

    QSizeF size() const override { return _size; }
    qreal radius() const override { return _level == WorldNodeLevel::root ? rootRadius : cardRadius; }
    void paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const override;

    // How many name lines fit in the world square, 1 to 3.
    static int rootLineCount(qreal fontPixelSize, qreal lineHeight, qreal textScale);
    // The line icon of a node's badge: its category for a category node, notes for entries.
    static QString badgeIconName(const WorldOutlineNode &node);

private:
    struct Row {
        QString text;
        QFont font;
        int maxLines;
        bool accent;
    };
    struct PreparedLines {
        QList<QStaticText> lines;
        qreal height = 0;
    };
    void _prepare(const QRectF &card) const;

    WorldNodeLevel _level;
    QString _title;
    QString _icon;
    QColor _accent;
    QFont _titleFont;
    QList<Row> _rows;
    QSizeF _size;
    int _titleLines = 2;
    mutable std::optional<QRectF> _preparedFor;
    mutable PreparedLines _preparedTitle;
    mutable QList<PreparedLines> _preparedRows;
};

} // namespace inkvale
