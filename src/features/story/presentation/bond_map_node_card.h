#pragma once

#include "features/story/domain/bond_relationship_outline.h"
#include "features/story/presentation/tree_graph_view.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStaticText>

#include <memory>
#include <optional>

namespace inkvale {

// Avatar pictures that finished loading, by trimmed address; cards read them when they paint.
using BondAvatarPictures = QHash<QString, QPixmap>;

// The face of one node of the relationship map: the protagonist as a filled square with its
// name, a relationship or an event as a card with avatar, title and the lines it has.
class BondMapNodeCard : public TreeCardFace {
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

    BondMapNodeCard(const BondOutlineNode &node, Lines lines, QFont font, qreal textScale,
                    std::shared_ptr<const BondAvatarPictures> pictures);

    QSizeF size() const override { return _size; }
    qreal radius() const override;
    // Whether the face was made from these inputs, so a rebuild may keep it.
    bool shows(const BondOutlineNode &node, const Lines &lines, const QFont &font, qreal textScale) const;
    void paint(QPainter &painter, const QRectF &card, const TreeGraphView &view) const override;

    // The number of name lines the protagonist square has room for, 1 to 3.
    static int protagonistLineCount(qreal fontPixelSize, qreal textScale);
    // The first user-perceived character of the trimmed title, or "·" for a blank one.
    static QString avatarInitial(const QString &title);
    // The node's colour, or the theme's primary colour without one.
    static QColor avatarColor(const BondOutlineNode &node);

private:
    struct Row {
        QString text;
        QFont font;
        int maxLines;
        bool accent;
    };
    // A row's text broken into lines at the card's width, prepared for painting.
    struct PreparedLines {
        QList<QStaticText> lines;
        qreal height = 0;
    };
    // Lines are broken and prepared once, on the first paint: panning repaints every card.
    void _prepare(const QRectF &card) const;
    void _paintAvatar(QPainter &painter, const QRectF &circle) const;

    BondOutlineLevel _level;
    Lines _lines;
    QFont _font;
    qreal _textScale;
    QString _title;
    QString _avatarUri;
    QColor _color;
    QFont _titleFont;
    QList<Row> _rows;
    std::shared_ptr<const BondAvatarPictures> _pictures;
    QSizeF _size;
    int _titleLines = 2;
    QString _initial;
    mutable std::optional<QRectF> _preparedFor;
    mutable PreparedLines _preparedTitle;
    mutable QList<PreparedLines> _preparedRows;
};

} // namespace inkvale
