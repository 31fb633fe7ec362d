/*
 * Draws the parts laid over the graph canvas: node cards with their radial menu, the inspector
 * panel with its close button, and the zoom tools. A card separates its target frame from the size
 * and selection it currently shows; setters change the target, an animation moves the shown values
 * towards it, and painting reads both. Text layout is computed once per card in unscaled units and
 * shrunk to fit while painting. Colors are mostly looked up in the current theme at paint time,
 * and user actions leave through callbacks given at construction.
 */
#include "features/story/graph/story_graph_node_overlay.h"

#include "app/theme_service.h"
#include "features/story/presentation/tree_canvas_controls.h"
#include "features/story/presentation/tree_card_text.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_text.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// Card metrics are in the content's unscaled units and shrink along with the text; the menu
// metrics are in item units and do not.
constexpr qreal accentBarWidth = 8;
constexpr qreal accentBarHeight = 28;
constexpr qreal accentGap = 10;
constexpr qreal badgeGap = 8;
constexpr qreal badgeSpacing = 6;
constexpr qreal badgePadX = 8;
constexpr qreal badgePadY = 4;
constexpr int labelMaxLines = 2;
constexpr qreal menuPadX = 8;
constexpr qreal menuPadY = 6;
constexpr qreal menuIcon = 18;
constexpr qreal menuIconPad = 3;
// Room around a card for its shadow (offset 6, blur up to 18).
constexpr qreal shadowReach = 26;

const AppColorScheme &overlayScheme() { return ThemeService::instance()->theme().scheme; }

// Replaces the alpha the color already has; it does not multiply the two.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Blends each channel linearly, alpha included: t = 0 gives a and t = 1 gives b. Callers keep t
// within 0 to 1.
QColor mix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A soft shadow from a few widening translucent shapes: a real blur on every card would cost
// too much on a graph of hundreds.
void paintSoftShadow(QPainter &painter, const QRectF &box, qreal radius, QPointF offset, qreal blur, const QColor &color) {
    painter.save();
    painter.setPen(Qt::NoPen);
    constexpr int rings = 4;
    // Largest ring first: a blur of 18 grows the box by 9, 6.75, 4.5 and 2.25. Each ring has a
    // quarter of the alpha, so the overlap is darkest near the box and fades outwards.
    for (int i = rings; i >= 1; --i) {
        const qreal grow = blur * i / (2.0 * rings);
        QColor ring = color;
        ring.setAlphaF(float(color.alphaF() / rings));
        painter.setBrush(ring);
        painter.drawRoundedRect(box.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    painter.restore();
}

QFont labelFont() { return sharedTextFont(SharedTextRole::titleSmall, 700); }
QFont badgeFont() { return sharedTextFont(SharedTextRole::labelSmall, 700); }

} // namespace

// A lookup that returns the key itself counts as a missing translation. Only then is the fallback
// used, and its {name} placeholders are filled in here, because the lookup has not done it.
QString storyGraphCanvasText(const QString &key, const QString &fallback, const QHash<QString, QString> &named) {
    const QString found = appText(key, named);
    if (found != key) return found;
    QString text = fallback;
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    }
    return text;
}

// Matches parts of the type name without regard to case, and the first match wins: "CharacterBeat"
// contains "beat" and so gets the primary color, not the secondary one.
QColor storyGraphNodeAccent(const AppColorScheme &scheme, const QString &nodeType) {
    const QString type = nodeType.toLower();
    if (type.contains(QLatin1String("chapter")) || type.contains(QLatin1String("beat"))) return scheme.primary;
    if (type.contains(QLatin1String("character")) || type.contains(QLatin1String("bond"))) return scheme.secondary;
    if (type.contains(QLatin1String("world")) || type.contains(QLatin1String("rule"))) return scheme.tertiary;
    return scheme.primaryContainer;
}

QColor storyGraphBadgeTextColor(const AppColorScheme &scheme, const QColor &accent) {
    // A container accent is a pale (or, at night, dim) fill: as text on the card it vanishes.
    if (AppThemeContrast::ratio(accent, scheme.surface) >= 3.0) return accent;
    // The container color is replaced by the text color the theme pairs with it; any other accent
    // of too little contrast falls back to the muted text color.
    return accent == scheme.primaryContainer ? scheme.onPrimaryContainer : scheme.onSurfaceVariant;
}

// ---- node card ----

StoryGraphNodeItem::StoryGraphNodeItem(StoryGraphNode node, StoryGraphNodeFrame frame, StoryGraphVisualProfile profile)
    : CanvasNodeItem(node.id), _node(std::move(node)), _frame(frame), _profile(std::move(profile)),
      _shownSize(std::max(0.0, frame.width), std::max(0.0, frame.height)) {
    // The frame's corner becomes the item's position, so everything below paints and measures from
    // (0, 0).
    setPos(frame.left, frame.top);
    setData(0, QStringLiteral("story-graph-node-") + _node.id);
    setObjectName(QStringLiteral("story-graph-node-") + _node.id);
}

StoryGraphNodeItem::~StoryGraphNodeItem() = default;

// True only while a size or selection change is being animated; a card that has never been
// animated has no animation to ask.
bool StoryGraphNodeItem::paintsLive() const { return _animation && _animation->state() == QAbstractAnimation::Running; }

// Only the label, the type and the block id affect the text layout. If they are equal, the new
// node is stored without a repaint, so a rebuild with unchanged data stays cheap.
void StoryGraphNodeItem::setNode(const StoryGraphNode &node) {
    if (node.label == _node.label && node.nodeType == _node.nodeType && node.blockId == _node.blockId) {
        _node = node;
        return;
    }
    _node = node;
    _cachedContent.reset();
    refreshLook();
}

// The profile decides shape and fill but no text metrics, so the cached content stays valid.
void StoryGraphNodeItem::setProfile(const StoryGraphVisualProfile &profile) {
    if (profile == _profile) return;
    _profile = profile;
    refreshLook();
}

// The cached content holds fonts and prepared text, which may differ under the new theme; colors
// need no reset, being read while painting.
void StoryGraphNodeItem::refreshTheme() {
    _cachedContent.reset();
    refreshLook();
}

void StoryGraphNodeItem::setFrame(const StoryGraphNodeFrame &frame) {
    const bool resized = frame.width != _frame.width || frame.height != _frame.height;
    // boundingRect reads _frame, so the scene has to be told before the new size is stored, or it
    // would keep an outdated area in its index.
    if (resized) prepareGeometryChange();
    _frame = frame;
    setPos(frame.left, frame.top);
    // A plain move ends here: dragging changes only the position and keeps the layout and any
    // running animation.
    if (!resized) return;
    _cachedContent.reset();
    // The selection goal is passed along because _animateTo stops the running animation; a
    // half-finished selection fade would otherwise freeze.
    _animateTo(QSizeF(std::max(0.0, frame.width), std::max(0.0, frame.height)), _selected ? 1 : 0);
}

void StoryGraphNodeItem::setCardSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    // Likewise hands over the full target size, so a resize still in progress runs on to its end.
    _animateTo(QSizeF(std::max(0.0, _frame.width), std::max(0.0, _frame.height)), selected ? 1 : 0);
}

void StoryGraphNodeItem::setMenuOpen(bool open) {
    if (open == _menuOpen) return;
    // The open menu enlarges boundingRect, so this must precede the change of the flag.
    prepareGeometryChange();
    _menuOpen = open;
    refreshLook();
}

// Starts from the values shown right now, not from the previous target, so an interrupted
// animation turns round without a jump.
void StoryGraphNodeItem::_animateTo(QSizeF size, qreal selection) {
    if (_animation) _animation->stop();
    const QSizeF fromSize = _shownSize;
    const qreal fromSelection = _shownSelection;
    // With animations switched off, or before the card is in a scene, the target is taken over at
    // once.
    if (!animationsEnabled || !scene()) {
        prepareGeometryChange();
        _shownSize = size;
        _shownSelection = selection;
        refreshLook();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(animationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The start values are captured because the members change on every tick. From width 200 to
    // 300, t = 0.5 shows 250; if selection runs from 0 to 1 alongside, it shows 0.5.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, fromSize, size, fromSelection, selection](const QVariant &value) {
        const qreal t = value.toReal();
        prepareGeometryChange();
        _shownSize = QSizeF(fromSize.width() + (size.width() - fromSize.width()) * t,
                            fromSize.height() + (size.height() - fromSize.height()) * t);
        _shownSelection = fromSelection + (selection - fromSelection) * t;
        refreshLook();
    });
    _animation = animation;
    // The animation deletes itself when it ends or is stopped, so interrupted ones do not pile up
    // on the card.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QColor StoryGraphNodeItem::accent() const { return storyGraphNodeAccent(overlayScheme(), _node.nodeType); }

// The order matters: paintNode gives the first badge the accent color and the later one the
// tertiary color.
QStringList StoryGraphNodeItem::badgeTexts() const {
    QStringList texts{_node.nodeType};
    if (_node.blockId) texts << storyGraphCanvasText(QStringLiteral("designGraphNodeBlockBadge"), QStringLiteral("Block"));
    return texts;
}

// Lays out label and badges on first use and keeps the result until the text, the frame size or
// the theme changes. It uses the target frame, not the shown size, so animation ticks do not lay
// the text out again.
const StoryGraphNodeItem::Content &StoryGraphNodeItem::_content() const {
    if (_cachedContent) return *_cachedContent;
    Content content;
    content.width = std::max(0.0, _frame.width);
    content.labelFont = labelFont();
    content.badgeFont = badgeFont();
    const QFont &title = content.labelFont;
    // Never below 1, so a very narrow frame still gives the line breaker a usable width.
    const qreal labelWidth = std::max(1.0, content.width - accentBarWidth - accentGap);
    // Labels come from imports and AI answers: plain text only.
    content.labelLines = TreeCardText::lines(_node.label, title, labelWidth, labelMaxLines);
    content.label = TreeCardText::staticLines(content.labelLines, title);
    // An empty label still takes the height of one line.
    content.labelHeight = QFontMetricsF(title).height() * std::max<qsizetype>(1, content.labelLines.size());
    const qreal rowHeight = std::max(accentBarHeight, content.labelHeight);

    const QFont &badge = content.badgeFont;
    const QFontMetricsF metrics(badge);
    const QStringList texts = badgeTexts();
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QSizeF size(std::ceil(metrics.horizontalAdvance(texts[i])) + 2 * badgePadX, metrics.height() + 2 * badgePadY);
        // Wraps only when the row already holds a badge, so a badge wider than the card does not
        // leave an empty row above it. At width 120, badges of 80 and 50 need 80 + 6 + 50 = 136,
        // so the second moves to a new row.
        if (x > 0 && x + size.width() > content.width) {
            x = 0;
            y += lineHeight + badgeSpacing;
            lineHeight = 0;
        }
        content.badgeBoxes << QRectF(QPointF(x, y), size);
        QStaticText text(texts[i]);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), badge);
        content.badgeTexts << text;
        x += size.width() + badgeSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // y is the top of the last badge row, so its own height is added. Badge boxes are stored
    // relative to the first badge row, not to the card.
    content.height = rowHeight + badgeGap + y + lineHeight;
    _cachedContent = std::move(content);
    return *_cachedContent;
}

QStringList StoryGraphNodeItem::labelLines() const { return _content().labelLines; }

// Never enlarges the content. Content of 200 by 80 in a room of 180 by 60 gives min(1, 0.9, 0.75)
// = 0.75; 0 means there is no room and paintNode leaves the text out.
qreal StoryGraphNodeItem::contentScale() const {
    const Content &content = _content();
    const qreal roomWidth = _frame.width - 2 * contentInset;
    const qreal roomHeight = _frame.height - 2 * contentInset;
    if (roomWidth <= 0 || roomHeight <= 0 || content.width <= 0 || content.height <= 0) return 0;
    return std::min({1.0, roomWidth / content.width, roomHeight / content.height});
}

// Centered below the card, but on a narrow card it starts at the card's left edge instead of
// reaching past it.
QPointF StoryGraphNodeItem::radialMenuOrigin() const {
    return QPointF(std::max(0.0, _frame.width / 2 - menuHalfWidth), _frame.height + menuGap);
}

QRectF StoryGraphNodeItem::radialMenuRect() const {
    // Three icon slots: 2 * 8 + 3 * (18 + 2 * 3) = 88 wide; the height is 18 + 2 * 6 = 30.
    const qreal width = 2 * menuPadX + 3 * (menuIcon + 2 * menuIconPad);
    return QRectF(radialMenuOrigin(), QSizeF(width, menuIcon + 2 * menuPadY));
}

// The animated size, which can differ from the frame until the animation ends.
QRectF StoryGraphNodeItem::cardRect() const { return QRectF(QPointF(0, 0), _shownSize); }

QRectF StoryGraphNodeItem::boundingRect() const {
    // Joins the shown and the target size, so the box covers the card whether it is growing or
    // shrinking.
    QRectF box = cardRect().united(QRectF(0, 0, std::max(0.0, _frame.width), std::max(0.0, _frame.height)));
    if (_menuOpen) box = box.united(QRectF(0, 0, box.width(), _frame.height + menuReserve)).united(radialMenuRect());
    // The menu's shadow reaches furthest, 8 down plus 18 / 2 for its widest ring, so 17, which the
    // margin of 26 covers. Painting outside this box would leave traces on the scene.
    return box.adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
}

// Paints from back to front: shadow, box, content, menu. The detail argument is multiplied by the
// content scale to judge how large the text would end up.
void StoryGraphNodeItem::paintNode(QPainter &painterRef, qreal detail) const {
    QPainter *painter = &painterRef;
    const AppColorScheme &scheme = overlayScheme();
    const QColor accentColor = accent();
    const QRectF box = cardRect();
    if (box.width() <= 0 || box.height() <= 0) return;
    const qreal radius = _profile.nodeShape == QLatin1String("pill") ? 22 : 8;
    const qreal t = _shownSelection;
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing);

    // At rest a faint black shadow; with selection it turns into the accent color and its blur
    // grows from 10 to 18.
    const QColor shadow = mix(QColor(0, 0, 0, int(0.08 * 255)), withAlpha(accentColor, 0.28), t);
    paintSoftShadow(*painter, box, radius, QPointF(0, 6), 10 + 8 * t, shadow);

    if (_profile.filled) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, scheme.surface);
        fill.setColorAt(1, mix(scheme.surface, accentColor, 0.12));
        painter->setBrush(fill);
    } else {
        painter->setBrush(scheme.surface);
    }
    const qreal borderWidth = 1.0 + 1.4 * t;
    painter->setPen(QPen(mix(scheme.outlineVariant, accentColor, t), borderWidth));
    // The pen is centered on the outline, so the box is drawn in by half of it to keep the border,
    // 1 to 2.4 wide, inside the card.
    const qreal half = borderWidth / 2;
    painter->drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);

    const qreal scale = contentScale();
    // Too small to read: the box alone says where the node is.
    if (scale > 0 && detail * scale >= 0.2) {
        const Content &content = _content();
        painter->save();
        // Uses the shown height, so the content stays vertically centered while the card is being
        // resized.
        const qreal room = box.height() - 2 * contentInset;
        painter->translate(contentInset, contentInset + (room - content.height * scale) / 2);
        painter->scale(scale, scale);
        // Must be the same formula as in _content, whose total height and badge positions assume
        // this row height.
        const qreal rowHeight = std::max(accentBarHeight, content.labelHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(accentColor);
        painter->drawRoundedRect(QRectF(0, (rowHeight - accentBarHeight) / 2, accentBarWidth, accentBarHeight), 4, 4);
        painter->setPen(scheme.onSurface);
        TreeCardText::drawLines(*painter, QPointF(accentBarWidth + accentGap, (rowHeight - content.labelHeight) / 2),
                                content.label, content.labelFont);
        const qreal badgesTop = rowHeight + badgeGap;
        painter->setFont(content.badgeFont);
        for (qsizetype i = 0; i < content.badgeBoxes.size(); ++i) {
            const QRectF badgeBox = content.badgeBoxes[i].translated(0, badgesTop);
            painter->setPen(Qt::NoPen);
            const QColor colour = i == 0 ? accentColor : scheme.tertiary;
            painter->setBrush(withAlpha(colour, 0.12));
            painter->drawRoundedRect(badgeBox, badgeBox.height() / 2, badgeBox.height() / 2);
            painter->setPen(storyGraphBadgeTextColor(scheme, colour));
            painter->drawStaticText(badgeBox.topLeft() + QPointF(badgePadX, badgePadY), content.badgeTexts[i]);
        }
        painter->restore();
    }
    // Painted after the content's transform is undone, so the menu keeps its size on cards whose
    // text is shrunk or left out.
    if (_menuOpen) _paintMenu(*painter, accentColor);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

void StoryGraphNodeItem::_paintMenu(QPainter &painter, const QColor &accentColor) const {
    const QRectF menu = radialMenuRect();
    const qreal radius = menu.height() / 2;
    paintSoftShadow(painter, menu, radius, QPointF(0, 8), 18, QColor(0, 0, 0, int(0.16 * 255)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlayScheme().surface);
    painter.drawRoundedRect(menu, radius, radius);
    static const char *const icons[] = {"autoAwesome", "accountTree", "pencil"};
    // Steps through the slots that radialMenuRect measures: icons start 11, 35 and 59 from the
    // menu's left edge. Another icon here needs a wider slot count there.
    qreal x = menu.left() + menuPadX;
    for (const char *icon : icons) {
        const QRectF target(x + menuIconPad, menu.top() + menuPadY, menuIcon, menuIcon);
        sharedLineIcon(QLatin1String(icon), accentColor, int(menuIcon)).paint(&painter, target.toAlignedRect());
        x += menuIcon + 2 * menuIconPad;
    }
}

// ---- inspector ----

StoryGraphInspectorCloseItem::StoryGraphInspectorCloseItem(std::function<void()> onClose, QGraphicsItem *parent)
    : CanvasControlItem(parent), _onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("story-graph-inspector-close"));
    setToolTip(sharedPlainToolTip(name()));
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::PointingHandCursor);
}

QString StoryGraphInspectorCloseItem::name() const {
    return storyGraphCanvasText(QStringLiteral("designGraphInspectorClose"), QStringLiteral("Close inspector"));
}

// Shared by the mouse and the accessibility action.
void StoryGraphInspectorCloseItem::press() {
    // Closing rebuilds the inspector, which deletes this item.
    const auto onClose = _onClose;
    // The local copy keeps the callback alive while it runs; no member may be touched after it
    // returns.
    if (onClose) onClose();
}

QRectF StoryGraphInspectorCloseItem::boundingRect() const { return QRectF(0, 0, side, side); }

void StoryGraphInspectorCloseItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const QRectF icon(QPointF((side - 20) / 2, (side - 20) / 2), QSizeF(20, 20));
    sharedLineIcon(QStringLiteral("close"), overlayScheme().onSurfaceVariant, 20).paint(painter, icon.toAlignedRect());
}

// Accepting the press makes this item the mouse grabber; the default handler would ignore it and
// the release would never arrive here.
void StoryGraphInspectorCloseItem::mousePressEvent(QGraphicsSceneMouseEvent *event) { event->accept(); }

void StoryGraphInspectorCloseItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    // Letting go outside the button cancels. Nothing may follow press(), as the item may be gone
    // by then.
    if (boundingRect().contains(event->pos())) press();
}

StoryGraphInspectorItem::StoryGraphInspectorItem(StoryGraphNode node, QString graphTitle, std::function<void()> onClose)
    : _node(std::move(node)), _graphTitle(std::move(graphTitle)),
      _close(new StoryGraphInspectorCloseItem(std::move(onClose), this)) {
    setObjectName(QStringLiteral("story-graph-inspector"));
    // Presses on the panel itself go through to whatever lies below; only the close button, a
    // child item, takes the left button.
    setAcceptedMouseButtons(Qt::NoButton);
}

QString StoryGraphInspectorItem::metaText() const {
    return storyGraphCanvasText(QStringLiteral("designGraphInspectorMeta"), QStringLiteral("{graphTitle} · {nodeType}"),
                                {{QStringLiteral("graphTitle"), _graphTitle}, {QStringLiteral("nodeType"), _node.nodeType}});
}

// The taller of the two text lines with their gap of 4 and the close button, plus padding. The
// fonts and the gap must match those in paint.
qreal StoryGraphInspectorItem::height() const {
    const qreal text = QFontMetricsF(sharedTextFont(SharedTextRole::titleSmall, 800)).height() + 4 +
                       QFontMetricsF(sharedTextFont(SharedTextRole::bodySmall)).height();
    return 2 * padding + std::max(text, StoryGraphInspectorCloseItem::side);
}

// Spans the surface's width and sits at its bottom edge, so it has to be called again whenever the
// surface changes size. The close button is a child, so its position is relative to the panel.
void StoryGraphInspectorItem::placeOn(QSizeF surface) {
    prepareGeometryChange();
    _width = std::max(0.0, surface.width() - 2 * edgeInset);
    const qreal h = height();
    setPos(edgeInset, surface.height() - edgeInset - h);
    _close->setPos(_width - padding - StoryGraphInspectorCloseItem::side, (h - StoryGraphInspectorCloseItem::side) / 2);
}

QRectF StoryGraphInspectorItem::boundingRect() const {
    return QRectF(0, 0, _width, height()).adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach);
}

void StoryGraphInspectorItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const AppColorScheme &scheme = overlayScheme();
    const QRectF box(0, 0, _width, height());
    painter->setRenderHint(QPainter::Antialiasing);
    paintSoftShadow(*painter, box, 8, QPointF(0, 10), 22, QColor(0, 0, 0, int(0.12 * 255)));
    painter->setBrush(scheme.surface);
    painter->setPen(QPen(scheme.outlineVariant, 1));
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Keeps the text clear of the close button with a gap of 8; on a very narrow panel the width
    // ends at 0, not below.
    const qreal textWidth = std::max(0.0, _width - 2 * padding - StoryGraphInspectorCloseItem::side - 8);
    const QFont title = sharedTextFont(SharedTextRole::titleSmall, 800);
    const QFont meta = sharedTextFont(SharedTextRole::bodySmall);
    const qreal textHeight = QFontMetricsF(title).height() + 4 + QFontMetricsF(meta).height();
    const qreal top = (box.height() - textHeight) / 2;
    painter->setPen(scheme.onSurface);
    TreeCardText::draw(*painter, QRectF(padding, top, textWidth, QFontMetricsF(title).height()), _node.label, title, 1);
    painter->setPen(scheme.onSurfaceVariant);
    TreeCardText::draw(*painter, QRectF(padding, top + QFontMetricsF(title).height() + 4, textWidth, QFontMetricsF(meta).height()),
                       metaText(), meta, 1);
}

// ---- tools ----

StoryGraphCanvasTools::StoryGraphCanvasTools(std::function<void()> onZoomOut, std::function<void()> onReset,
                                             std::function<void()> onZoomIn, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("story-graph-canvas-tools"));
    const QColor iconColor = overlayScheme().onSurface;
    const QString zoomOut = storyGraphCanvasText(QStringLiteral("designGraphToolbarZoomOut"), QStringLiteral("Zoom out"));
    const QString reset = storyGraphCanvasText(QStringLiteral("designGraphToolbarReset"), QStringLiteral("Reset view"));
    const QString zoomIn = storyGraphCanvasText(QStringLiteral("designGraphToolbarZoomIn"), QStringLiteral("Zoom in"));
    _zoomOut = new TreeCanvasControlButton(sharedLineIcon(QStringLiteral("remove"), iconColor, 18), zoomOut,
                                           std::move(onZoomOut), this);
    _zoomOut->setIconSize(QSize(18, 18));
    _zoomOut->setObjectName(QStringLiteral("story-graph-zoom-out"));
    _reset = new QToolButton(this);
    _reset->setObjectName(QStringLiteral("story-graph-zoom-reset"));
    _reset->setToolTip(sharedPlainToolTip(reset));
    _reset->setAccessibleName(reset);
    _reset->setAutoRaise(true);
    _reset->setFont(sharedTextFont(SharedTextRole::labelLarge, 700));
    _reset->setMinimumSize(54, 36);
    _reset->setStyleSheet(QStringLiteral("QToolButton { padding: 0 8px; }"));
    // The callback is moved into the connection, which lives as long as the button does; an empty
    // one makes the click do nothing.
    connect(_reset, &QToolButton::clicked, this, [onReset = std::move(onReset)] {
        if (onReset) onReset();
    });
    _zoomIn = new TreeCanvasControlButton(sharedLineIcon(QStringLiteral("add"), iconColor, 18), zoomIn,
                                          std::move(onZoomIn), this);
    _zoomIn->setIconSize(QSize(18, 18));
    _zoomIn->setObjectName(QStringLiteral("story-graph-zoom-in"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    row->addWidget(_zoomOut);
    row->addWidget(_reset);
    row->addWidget(_zoomIn);
    // Needs the button and the row in place, since it writes the first readout and sizes the frame
    // to fit.
    setScale(1.0);
}

// One decimal: 1.18 reads "1.2x" and 1 reads "1.0x".
QString StoryGraphCanvasTools::readout(double scale) { return QString::number(scale, 'f', 1) + QLatin1Char('x'); }

void StoryGraphCanvasTools::setScale(double scale) {
    _reset->setText(readout(scale));
    _reset->setAccessibleDescription(_reset->text());
    // The readout's width can change, so the frame is fitted to its contents again; the
    // description lets screen readers hear the zoom beside the button's name.
    adjustSize();
}

void StoryGraphCanvasTools::paintEvent(QPaintEvent *) {
    const AppColorScheme &scheme = overlayScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps the 1 wide outline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(withAlpha(scheme.surface, 0.94));
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.drawRoundedRect(box, 20, 20);
}

} // namespace inkvale
