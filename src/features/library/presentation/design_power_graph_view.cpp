/*
 * Shows the stages of a power bundle as a vertical timeline in a scroll area. _rebuild() sorts a
 * copy of the nodes and creates an item per node, or one empty note when there are none. An item
 * paints its numbered circle and connecting lines in a rail on the left and places a card beside
 * it, whose clicks it receives through an event filter. Changing the selection restyles the
 * existing items, while new parameters replace the whole content.
 */
#include "features/library/presentation/design_power_graph_view.h"

#include "features/library/presentation/design_graph_components.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "shared/presentation/shared_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Serves both as the left margin that keeps the card off the rail and as the width in which
// paintEvent() centres the circle, so the two cannot drift apart.
constexpr int railWidth = 44;
constexpr int circleDiameter = 30;
constexpr int itemHeight = 128;

// Mixes the primary with the tertiary, or with the secondary if there is no tertiary, at 0.35;
// with neither it is the plain primary.
QColor accentColor() {
    const AppColorScheme s = DesignGraphComponents::scheme();
    const QColor other = s.tertiary.isValid() ? s.tertiary : s.secondary;
    return other.isValid() ? AppColors::lerp(s.primary, other, 0.35) : s.primary;
}

// The power as a bar over a faint track.
class PowerBar final : public QWidget {
public:
    // Expects a fraction from 0 to 1, as barFraction() returns; painting multiplies it by the
    // width without a further limit.
    PowerBar(double fraction, QWidget *parent) : QWidget(parent), _fraction(fraction) {
        setObjectName(QStringLiteral("design-power-bar"));
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor accent = accentColor();
        const double radius = height() / 2.0;
        painter.setBrush(AppColors::atAlpha(accent, 0.12));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // At zero only the track is drawn.
        if (_fraction <= 0) return;
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), radius, radius);
    }

private:
    double _fraction;
};

} // namespace

// The stage's card: its painted title line above the power, bar and characters.
class DesignPowerStageCard final : public DesignGraphCard {
public:
    // The spacer reserves the title's line in the layout. Passing width 0 is fine because this
    // title does not wrap and its height ignores the width.
    DesignPowerStageCard(const QString &name, std::optional<DesignGraphCardTitle::Menu> menu, QWidget *parent)
        : DesignGraphCard(parent), title(this, name, false, std::move(menu)),
          titleSpace(new QSpacerItem(0, title.heightForWidth(0), QSizePolicy::Expanding, QSizePolicy::Fixed)) {}

    // Must stay declared before titleSpace, whose initializer asks the title for its height.
    DesignGraphCardTitle title;
    QSpacerItem *titleSpace;

protected:
    void resizeEvent(QResizeEvent *event) override {
        DesignGraphCard::resizeEvent(event);
        // Brings the spacer's geometry up to date before the button is placed from it. The test
        // covers a card that has no layout yet.
        if (layout()) layout()->activate();
        title.place(titleSpace->geometry());
    }
    void paintEvent(QPaintEvent *event) override {
        DesignGraphCard::paintEvent(event);
        QPainter painter(this);
        title.paint(painter, titleSpace->geometry(), DesignGraphComponents::scheme().onSurface);
    }
};

DesignPowerTimelineItem::DesignPowerTimelineItem(int position, int count, const StoryGraphNode &node, bool selected,
                                                 const DesignPowerGraphViewParams &params, QWidget *parent)
    : QWidget(parent), _position(position), _count(count), _node(node), _selected(selected),
      _onTap(params.onSelectNode), _card(nullptr), _power(nullptr), _bar(nullptr), _characters(nullptr) {
    setObjectName(QStringLiteral("design-power-stage"));
    setFixedHeight(itemHeight);
    const Json payload = DesignGraphComponents::decodeNodePayload(node);
    const auto power = payload.find("powerValue");
    // A missing or non-numeric value leaves the member's initial value in place.
    if (power != payload.end() && power->is_number()) {
        _powerValue = StoryGraphSheetSupport::truncatedNumber(*power, -1'000'000'000, 1'000'000'000);
    }
    _characterNames = json::readStringList(payload, "characterNames");

    // The callbacks outlive this constructor, while node and params are references to the caller's
    // objects, so the menu's lambdas capture copies.
    const StoryGraphNode copy = node;
    const DesignGraphNodeAction edit = params.onEditNode;
    const DesignGraphNodeAction remove = params.onDeleteNode;
    // A read-only work hands no writing actions, and then there is no menu.
    std::optional<DesignGraphCardTitle::Menu> menu;
    // One action is enough for a menu; each lambda then tests its own action before calling it.
    if (edit || remove) {
        menu = DesignGraphCardTitle::Menu{
            DesignGraphComponents::text(QStringLiteral("libraryEditPowerStageAction")),
            [edit, copy] { if (edit) edit(copy); },
            DesignGraphComponents::text(QStringLiteral("libraryDeletePowerStageTitle")),
            [remove, copy] { if (remove) remove(copy); }};
    }
    auto *card = new DesignPowerStageCard(node.label, std::move(menu), this);
    _card = card;
    _menu = card->title.menuButton();
    _card->setObjectName(QStringLiteral("design-power-card"));
    // Clicks land on the card, not on this item, so the item watches them. Those on the labels
    // arrive too, since a plain QLabel passes mouse events on to its parent.
    _card->installEventFilter(this);
    _card->setCursor(Qt::PointingHandCursor);
    _power = new QLabel(_card);
    _characters = new QLabel(_card);
    _power->setTextFormat(Qt::PlainText);
    _power->setText(powerText());
    _power->setFont(sharedTextFont(SharedTextRole::bodyMedium));
    _bar = new PowerBar(barFraction(), _card);
    _characters->setTextFormat(Qt::PlainText);
    _characters->setText(charactersText());
    _characters->setFont(sharedTextFont(SharedTextRole::bodySmall));

    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(14, 8, 10, 10);
    column->setSpacing(4);
    // The layout takes ownership of the spacer; the card's pointer is only for reading its
    // geometry.
    column->addItem(card->titleSpace);
    column->addWidget(_power);
    column->addWidget(_bar);
    column->addWidget(_characters);
    auto *row = new QHBoxLayout(this);
    // The 4 pixels above and below separate the cards inside the items, so the items themselves
    // can touch and the rail line runs on unbroken.
    row->setContentsMargins(railWidth, 4, 0, 4);
    row->addWidget(_card);
    // Needs _card, so it comes after the card is created.
    _restyle();
}

// A power of 40 gives 0.4, 250 is capped at 1 and -5 gives 0. Only the bar is limited; powerText()
// shows the value as stored.
double DesignPowerTimelineItem::barFraction() const {
    if (_powerValue <= 0) return 0;
    return std::min(1.0, double(_powerValue) / 100.0);
}

QString DesignPowerTimelineItem::powerText() const {
    const QString value = QString::number(_powerValue);
    return DesignGraphComponents::text(QStringLiteral("designGraphComponentPowerValue"), {{QStringLiteral("value"), value}});
}

QString DesignPowerTimelineItem::charactersText() const {
    if (_characterNames.isEmpty()) {
        return DesignGraphComponents::text(QStringLiteral("designGraphComponentNoCharacters"));
    }
    // Names past characterNamesShown are left out; mid() copes with a shorter list.
    return _characterNames.mid(0, characterNamesShown).join(QStringLiteral(" · "));
}

void DesignPowerTimelineItem::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    _restyle();
    // _restyle() recolours just the card; the circle is painted by this item and needs its own
    // repaint.
    update();
}

void DesignPowerTimelineItem::_restyle() {
    const AppColorScheme s = DesignGraphComponents::scheme();
    const QColor accent = accentColor();
    const QColor background = _selected ? s.surfaceContainerHighest : s.surface;
    const QColor border = _selected ? accent : s.outlineVariant;
    _card->setColors(background, border);
    _card->setAccessibleName(_node.label);
}

bool DesignPowerTimelineItem::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _card && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Acts on release and only inside the card, so dragging off before letting go cancels the
        // click. With no tap action the event takes its normal course.
        if (mouse->button() == Qt::LeftButton && _card->rect().contains(mouse->position().toPoint()) && _onTap) {
            _onTap(_node);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesignPowerTimelineItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme s = DesignGraphComponents::scheme();
    const QColor accent = accentColor();
    const double x = railWidth / 2.0;
    // In an item 128 high the circle spans 49 to 79 vertically and 7 to 37 across. The lines
    // therefore run from 0 to 49 and from 79 to 128, meeting those of the neighbouring items at
    // the edges.
    const QRectF circle(x - circleDiameter / 2.0, (height() - circleDiameter) / 2.0, circleDiameter, circleDiameter);
    painter.setPen(QPen(AppColors::atAlpha(accent, 0.25), 2));
    if (hasLineAbove()) painter.drawLine(QPointF(x, 0), QPointF(x, circle.top()));
    if (hasLineBelow()) painter.drawLine(QPointF(x, circle.bottom()), QPointF(x, height()));
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(_selected ? accent : s.surface);
    painter.drawEllipse(circle);
    QFont font = sharedTextFont(SharedTextRole::labelLarge, QFont::Bold);
    painter.setFont(font);
    painter.setPen(_selected ? QColor(Qt::white) : accent);
    painter.drawText(circle, Qt::AlignCenter, QString::number(number()));
}

DesignPowerGraphView::DesignPowerGraphView(DesignPowerGraphViewParams params, QWidget *parent)
    : QScrollArea(parent), _params(std::move(params)) {
    setObjectName(QStringLiteral("design-power-graph-view"));
    // The content follows the viewport's width, which is why no horizontal scroll bar is needed.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rebuild();
}

void DesignPowerGraphView::setParams(DesignPowerGraphViewParams params) {
    _params = std::move(params);
    _rebuild();
}

void DesignPowerGraphView::setSelectedNodeId(const std::optional<QString> &id) {
    // Stored as well, so that a later _rebuild() starts from the same selection. The items stay,
    // and with them the scroll position; an empty id deselects them all.
    _params.selectedNodeId = id;
    for (DesignPowerTimelineItem *item : _items) item->setSelected(id && item->node().id == *id);
}

void DesignPowerGraphView::_rebuild() {
    // The pointers belong to the content about to be replaced.
    _items.clear();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("design-power-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(0);
    QList<StoryGraphNode> nodes = _params.bundle.nodes;
    // Sorts a copy, leaving the bundle as given. Nodes with equal sortOrder keep their order in
    // the bundle, so the numbering does not change between rebuilds.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; });
    if (nodes.isEmpty()) {
        // One of _header and _empty is set and the other is null after each rebuild, so neither
        // points into the old content.
        _header = nullptr;
        _empty = new DesignGraphEmptyCard(
            DesignGraphComponents::text(QStringLiteral("designGraphComponentPowerEmpty")),
            DesignGraphComponents::text(QStringLiteral("designGraphComponentNoSummary")),
            content);
        column->addWidget(_empty);
    } else {
        _empty = nullptr;
        _header = new DesignGraphSectionHeader(
            DesignGraphComponents::text(QStringLiteral("i18nGraphPowerTitle")),
            QString::number(nodes.size()), {}, content);
        column->addWidget(_header);
        column->addSpacing(8);
        const int count = int(nodes.size());
        for (int i = 0; i < count; ++i) {
            const bool selected = _params.selectedNodeId && nodes[i].id == *_params.selectedNodeId;
            auto *item = new DesignPowerTimelineItem(i, count, nodes[i], selected, _params, content);
            _items << item;
            column->addWidget(item);
        }
    }
    column->addStretch(1);
    // setWidget() would delete the previous content at once. Taking it out and using deleteLater()
    // lets an action called from a card's click or menu trigger a rebuild while that widget's
    // handler is still running. On the first build there is nothing to take.
    QWidget *old = takeWidget();
    setWidget(content);
    if (old) old->deleteLater();
}

} // namespace inkvale
