#pragma once

#include "app/app_theme_tokens.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "shared/presentation/canvas_node_item.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGraphicsObject>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QImage;
class QLabel;
class QPainter;
class QToolButton;
class QVariantAnimation;

namespace inkvale {

class TreeCanvasControlButton;

// A canvas text from the message tables, or the inline English one where they lack the key.
QString storyGraphCanvasText(const QString &key, const QString &fallback, const QHash<QString, QString> &named = {});

// The node's accent by its lower-cased type: chapter or beat primary, character or bond
// secondary, world or rule tertiary, anything else primary-container.
QColor storyGraphNodeAccent(const AppColorScheme &scheme, const QString &nodeType);
// A badge's text in its accent, or a readable colour where the accent is too faint on the card.
QColor storyGraphBadgeTextColor(const AppColorScheme &scheme, const QColor &accent);

// The card of one placed node: accent bar, label, type and block badges, the selection border
// and, while the radial menu is open, the menu under it. It only paints; the canvas reads the
// pointer and owns the selection, the menu and the frames.
class StoryGraphNodeItem : public CanvasNodeItem {
    Q_OBJECT
public:
    static constexpr qreal menuReserve = 54;
    static constexpr qreal contentInset = 12;
    static constexpr qreal menuHalfWidth = 76;
    static constexpr qreal menuGap = 8;
    static constexpr int animationMilliseconds = 160;
    // Tests turn this off so every change lands at once.
    static inline bool animationsEnabled = true;

    StoryGraphNodeItem(StoryGraphNode node, StoryGraphNodeFrame frame, StoryGraphVisualProfile profile);
    ~StoryGraphNodeItem() override;

    const StoryGraphNode &node() const { return _node; }
    const StoryGraphNodeFrame &frame() const { return _frame; }
    bool isCardSelected() const { return _selected; }
    bool isMenuOpen() const { return _menuOpen; }

    void setNode(const StoryGraphNode &node);
    // Moves at once; a new size is animated.
    void setFrame(const StoryGraphNodeFrame &frame);
    void setCardSelected(bool selected);
    void setMenuOpen(bool open);
    void setProfile(const StoryGraphVisualProfile &profile);
    // The theme changed: fonts and text are measured again.
    void refreshTheme();

    QColor accent() const;
    // The type badge, then the block badge when the node has a block.
    QStringList badgeTexts() const;
    // The label as drawn: at most two lines, the last elided.
    QStringList labelLines() const;
    // The factor the content is drawn at: fitted into the card inset by 12, never above 1.
    qreal contentScale() const;
    // Where the radial menu starts, relative to the card's top-left.
    QPointF radialMenuOrigin() const;
    QRectF radialMenuRect() const;
    // The card's box as currently drawn (mid-animation it trails the frame).
    QRectF cardRect() const;

    QRectF boundingRect() const override;
    // A press lands on the card as drawn, not on its shadow or its menu.
    bool hitsNode(QPointF itemPoint) const override { return cardRect().contains(itemPoint); }
    QString accessibleName() const override { return _node.label; }
    QString accessibleDescription() const override { return _node.nodeType; }
    bool isNodeSelected() const override { return _selected; }

protected:
    void paintNode(QPainter &painter, qreal detail) const override;
    // Mid-animation the card is painted straight.
    bool paintsLive() const override;

private:
    struct Content {
        qreal width = 0;
        qreal height = 0;
        qreal labelHeight = 0;
        QList<QStaticText> label;
        QStringList labelLines;
        QList<QRectF> badgeBoxes;
        QList<QStaticText> badgeTexts;
        QFont labelFont;
        QFont badgeFont;
    };
    const Content &_content() const;
    void _animateTo(QSizeF size, qreal selection);
    void _paintMenu(QPainter &painter, const QColor &accent) const;

    StoryGraphNode _node;
    StoryGraphNodeFrame _frame;
    StoryGraphVisualProfile _profile;
    bool _selected = false;
    bool _menuOpen = false;
    // What is drawn now: the size and how selected (0..1), moving towards the frame's.
    QSizeF _shownSize;
    qreal _shownSelection = 0;
    QPointer<QVariantAnimation> _animation;
    mutable std::optional<Content> _cachedContent;
};

// The close button of the inspector: an icon whose tooltip is its name.
class StoryGraphInspectorCloseItem : public CanvasControlItem {
    Q_OBJECT
public:
    static constexpr qreal side = 40;

    StoryGraphInspectorCloseItem(std::function<void()> onClose, QGraphicsItem *parent);
    QString name() const;
    QString accessibleName() const override { return name(); }
    void press() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    std::function<void()> _onClose;
};

// The selected node's card at the bottom of the canvas surface: its label, the graph's title
// and its type, and a close button. It pans and zooms with the graph.
class StoryGraphInspectorItem : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr qreal edgeInset = 16;
    static constexpr qreal padding = 14;

    StoryGraphInspectorItem(StoryGraphNode node, QString graphTitle, std::function<void()> onClose);

    const StoryGraphNode &node() const { return _node; }
    QString labelText() const { return _node.label; }
    QString metaText() const;
    StoryGraphInspectorCloseItem *closeButton() const { return _close; }
    // 16 from the surface's left, right and bottom edges.
    void placeOn(QSizeF surface);
    qreal height() const;
    // The panel without its shadow, in the item's coordinates.
    QRectF panelRect() const { return QRectF(0, 0, _width, height()); }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    StoryGraphNode _node;
    QString _graphTitle;
    qreal _width = 0;
    StoryGraphInspectorCloseItem *_close;
};

// The zoom tools over the viewport: zoom out, the zoom readout that resets the view, zoom in.
// The buttons are always enabled; at a bound the canvas simply changes nothing.
class StoryGraphCanvasTools : public QFrame {
    Q_OBJECT
public:
    StoryGraphCanvasTools(std::function<void()> onZoomOut, std::function<void()> onReset, std::function<void()> onZoomIn,
                          QWidget *parent = nullptr);

    // One decimal and "x", as fixed-point formatting rounds: 0.55 reads 0.6x.
    static QString readout(double scale);
    void setScale(double scale);

    TreeCanvasControlButton *zoomOutButton() const { return _zoomOut; }
    QToolButton *resetButton() const { return _reset; }
    TreeCanvasControlButton *zoomInButton() const { return _zoomIn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TreeCanvasControlButton *_zoomOut;
    QToolButton *_reset;
    TreeCanvasControlButton *_zoomIn;
};

} // namespace inkvale
