#pragma once

#include "features/story/presentation/tree_graph_view.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStaticText>

#include <memory>
#include <optional>

namespace inkvale {

// Avatar pictures that finished loading, by trimmed address; cards read them when they paint.
using TreeMapAvatarPictures = QHash<QString, QPixmap>;

// What one card of a tree map shows: the root of the map as a filled square holding its title,
// any other node as a card with an optional mark before its title (an avatar or a badge) and
// lines under it. Every map kind fills one in; one painter draws them all. All text is data
// and is drawn plain.
struct TreeMapCardContent {
    enum class Shape { square, card };
    // Under a square: none, a light drop two pixels down, or a soft shade round it.
    enum class Shadow { none, drop, soft };

    // The mark before a card's title: a round avatar (the picture once it loaded, else the
    // initial on a wash of its colour) or a rounded badge holding a line icon.
    struct Lead {
        enum class Kind { avatar, badge };
        Kind kind = Kind::avatar;
        qreal side = 26;
        qreal gap = 8;
        QColor color;
        QString initial;
        QString avatarUri;
        QString icon;
        bool operator==(const Lead &) const = default;
    };

    // A line group under the title.
    struct Row {
        QString text;
        QFont font;
        int maxLines = 1;
        QColor color;
        qreal gapBefore = 0;
        // Drawn only while the canvas shows summaries (it hides them far out).
        bool summary = false;
        bool operator==(const Row &) const = default;
    };

    Shape shape = Shape::card;
    QColor fill;
    QColor border;
    QColor text;
    qreal radius = 10;
    Shadow shadow = Shadow::none;

    QString title;
    QFont titleFont;
    int titleLines = 2;
    // A square's title: its lines' spacing (times the font's height) and the inset round it.
    qreal titleLineSpacing = 1;
    qreal squareSide = 96;
    qreal squarePadding = 12;

    qreal minimumWidth = 120;
    qreal maximumWidth = 176;
    qreal paddingAcross = 10;
    qreal paddingDown = 10;
    std::optional<Lead> lead;
    QList<Row> rows;
    // Whether the card's width reserves the lead's room before the rows too, as for the title.
    bool rowsWidenPastLead = false;

    bool operator==(const TreeMapCardContent &) const = default;
};

// The one painter of the map cards: measures a card from its content and draws it, its lines
// broken once for the width it is drawn at.
class TreeMapCard : public TreeCardFace {
public:
    explicit TreeMapCard(TreeMapCardContent content, std::shared_ptr<const TreeMapAvatarPictures> pictures = {});

    const TreeMapCardContent &content() const { return _content; }
    QSizeF size() const override { return _size; }
    qreal radius() const override { return _content.radius; }
    void paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const override;
    // Whether the card was made from this content, so a rebuild may keep it.
    bool shows(const TreeMapCardContent &content) const { return content == _content; }

    // The root of the relationship and world maps: a 96 square in the primary colour holding the
    // title in the card font, extra bold.
    static TreeMapCardContent rootSquare(const QString &title, const QFont &cardFont, TreeMapCardContent::Shadow shadow);
    // One of their other cards: a container (a lane, a category) or a plain surface, with the title
    // in the card font, bold, 10 inside.
    static TreeMapCardContent mapCard(const QString &title, const QFont &cardFont, bool container, qreal minimumWidth,
                                      qreal maximumWidth);
    // How many title lines a square has room for at a font size and line spacing: 1 to 3. The size is
    // the font's own, which already carries the text scale.
    static int squareLineCount(qreal side, qreal padding, qreal fontPixelSize, qreal lineSpacing);
    // The smaller font of a card's lines: 86 % of the card font, at least 9 pixels.
    static QFont rowFont(const QFont &cardFont);

private:
    struct PreparedLines {
        QList<QStaticText> lines;
        qreal height = 0;
    };
    void _prepare(qreal width) const;
    void _paintSquare(QPainter &painter, const QRectF &card) const;
    void _paintLead(QPainter &painter, const QRectF &box) const;

    TreeMapCardContent _content;
    std::shared_ptr<const TreeMapAvatarPictures> _pictures;
    QSizeF _size;
    mutable qreal _preparedWidth = -1;
    mutable PreparedLines _preparedTitle;
    mutable QList<PreparedLines> _preparedRows;
};

} // namespace inkvale
