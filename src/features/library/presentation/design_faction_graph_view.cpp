/*
 * Shows the factions of a story graph as cards grouped under their regions in a scrolling column.
 * The view takes regions from the bundle's nodes and assigns factions to them through "contains"
 * edges, so a faction that no region contains does not appear. New parameters rebuild the whole
 * column, while a mere change of selection only recolours the existing cards. Each card works out
 * its title, description and badge rectangles once per width and uses that one result for its
 * height, for placing the title and for painting, which keeps the three in step.
 */
#include "features/library/presentation/design_faction_graph_view.h"

#include "features/library/presentation/design_graph_components.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Used with stable_sort, so nodes of equal order keep the sequence they arrived in: orders 3, 1, 1
// become the two 1s as they stood, then the 3.
bool bySortOrder(const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; }

} // namespace

DesignFactionListItem::DesignFactionListItem(const StoryGraphNode &node, bool selected,
                                             const DesignFactionGraphViewParams &params, QWidget *parent)
    : DesignGraphCard(parent), _node(node), _selected(selected), _onTap(params.onSelectNode),
      _descriptionFont(sharedTextFont(SharedTextRole::bodySmall)) {
    setObjectName(QStringLiteral("design-faction-card"));
    setCursor(Qt::PointingHandCursor);
    // The height is fixed but depends on the width, because the description and the badges wrap.
    // Without the height-for-width flag a layout would not ask for the wrapped height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const Json payload = DesignGraphComponents::decodeNodePayload(node);
    // The payload's "title" serves as the description line; the card's heading is the node's
    // label.
    _description = TextRules::trim(json::readString(payload, "title"));
    _alignment = factionAlignmentFromStored(json::readString(payload, "alignment"));
    const QStringList characters = json::readStringList(payload, "characterNames");
    const auto influence = payload.find("influence");
    // A missing or non-numeric influence leaves the member at its initial value, and the badge
    // then shows that.
    if (influence != payload.end() && influence->is_number()) {
        _influence = StoryGraphSheetSupport::truncatedNumber(*influence, -1'000'000'000, 1'000'000'000);
    }

    // The menu handlers run long after the constructor has returned, so they hold copies of the
    // node and the actions instead of the reference parameters.
    const StoryGraphNode copy = node;
    const DesignGraphNodeAction edit = params.onEditNode;
    const DesignGraphNodeAction remove = params.onDeleteNode;
    std::optional<DesignGraphCardTitle::Menu> menu;
    // One action is enough for a menu to exist, so each handler checks its own action before
    // calling it.
    if (edit || remove) {
        menu = DesignGraphCardTitle::Menu{
            DesignGraphComponents::text(QStringLiteral("libraryEditFactionAction")),
            [edit, copy] { if (edit) edit(copy); },
            DesignGraphComponents::text(QStringLiteral("libraryDeleteFactionTitle")),
            [remove, copy] { if (remove) remove(copy); }};
    }
    _title = std::make_unique<DesignGraphCardTitle>(this, node.label, true, std::move(menu));

    const QString count = QString::number(characters.size());
    const QString influenceText = QString::number(_influence);
    const QColor primary = DesignGraphComponents::scheme().primary;
    _badges = {{DesignGraphComponents::alignmentLabel(_alignment), alignmentColor()},
               {DesignGraphComponents::text(QStringLiteral("i18nGraphCharacterCount"), {{QStringLiteral("count"), count}}),
                primary},
               {DesignGraphComponents::text(QStringLiteral("i18nGraphInfluence"), {{QStringLiteral("value"), influenceText}}),
                primary}};
    QStringList badgeTexts;
    for (const DesignGraphBadge &badge : std::as_const(_badges)) badgeTexts << badge.text;
    setAccessibleName(node.label);
    // The badges are painted: screen readers hear them with the card.
    const QStringList described = _description.isEmpty() ? badgeTexts : QStringList{_description} + badgeTexts;
    setAccessibleDescription(described.join(QStringLiteral(", ")));
    // Comes last because the colours of a selected card depend on _alignment, which is read from
    // the payload above.
    _restyle();
}

DesignFactionListItem::~DesignFactionListItem() = default;

// Stacks title, description and badges from top to bottom and wraps the badges like words. Suppose
// the content is 300 wide and the spacing is 8: badges of 120 and 100 start at 0 and 128, and a
// third of 90 would run from 236 to 326, so it moves to the next row. A card without a description
// leaves out both its height and the spacing after it.
DesignFactionListItem::Sections DesignFactionListItem::_sections(int width) const {
    Sections sections;
    // This rectangle has no usable height; only its left, top and width are read.
    const QRect content = QRect(0, 0, width, 0).marginsRemoved(contentMargins);
    int y = content.top();
    const int titleHeight = _title->heightForWidth(content.width());
    sections.title = QRect(content.left(), y, content.width(), titleHeight);
    y += titleHeight + spacing;
    if (!_description.isEmpty()) {
        const int height = DesignGraphComponents::wrappedHeight(_description, _descriptionFont, content.width(),
                                                                _descriptionAdvance);
        sections.description = QRect(content.left(), y, content.width(), height);
        y += height + spacing;
    }
    int x = content.left();
    int rowHeight = 0;
    for (const DesignGraphBadge &badge : _badges) {
        const QSize size = DesignGraphComponents::badgeSize(badge.text);
        // The first badge of a row is placed even if it is wider than the card; otherwise it would
        // leave an empty row above it.
        if (x > content.left() && x + size.width() > content.left() + content.width()) {
            x = content.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        sections.badges << QRect(QPoint(x, y), size);
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    sections.height = y + rowHeight + contentMargins.bottom();
    return sections;
}

// Remembers the result for the last width only. The measured texts are set in the constructor and
// not changed later, so a new width is the sole reason to measure again. The returned reference
// holds until another width is asked for.
const DesignFactionListItem::Sections &DesignFactionListItem::_sectionsAt(int width) const {
    if (!_measured || _measured->first != width) _measured = std::make_pair(width, _sections(width));
    return _measured->second;
}

int DesignFactionListItem::heightForWidth(int width) const { return _sectionsAt(width).height; }

// Once a width has been measured, the real height replaces the estimate. The estimate counts all
// badges as a single row with the height of the first.
QSize DesignFactionListItem::sizeHint() const {
    // Layouts ask this of every card before they know the width: one line each, without measuring.
    if (_measured) return {preferredWidth, _measured->second.height};
    int height = contentMargins.top() + _title->oneLineHeight() + spacing + contentMargins.bottom();
    if (!_description.isEmpty()) height += QFontMetrics(_descriptionFont).height() + spacing;
    if (!_badges.isEmpty()) height += DesignGraphComponents::badgeSize(_badges.first().text).height();
    return {preferredWidth, height};
}

// The zero height leaves the vertical size to heightForWidth; only the width has a lower limit.
QSize DesignFactionListItem::minimumSizeHint() const { return {160, 0}; }

void DesignFactionListItem::resizeEvent(QResizeEvent *event) {
    DesignGraphCard::resizeEvent(event);
    _title->place(_sectionsAt(width()).title);
}

// The base class paints first so that the text and badges land on top of the card's background.
void DesignFactionListItem::paintEvent(QPaintEvent *event) {
    DesignGraphCard::paintEvent(event);
    const Sections &sections = _sectionsAt(width());
    const AppColorScheme s = DesignGraphComponents::scheme();
    QPainter painter(this);
    _title->paint(painter, sections.title, s.onSurface);
    if (!_description.isEmpty()) {
        painter.setFont(_descriptionFont);
        painter.setPen(s.onSurface);
        // Word wrap has to be on here, since the rectangle's height was measured for wrapped text
        // of this width.
        painter.drawText(sections.description, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, _description);
    }
    for (qsizetype i = 0; i < _badges.size(); ++i) {
        // The sections hold one rectangle per badge in the same order, so one index serves both
        // lists.
        DesignGraphComponents::paintBadge(painter, sections.badges[i], _badges[i].text, _badges[i].color);
    }
}

DesignGraphMenuButton *DesignFactionListItem::menuButton() const { return _title->menuButton(); }

QColor DesignFactionListItem::alignmentColor() const { return DesignGraphComponents::alignmentColor(_alignment); }

QColor DesignFactionListItem::backgroundColor() const {
    return _selected ? AppColors::atAlpha(alignmentColor(), 0.08) : DesignGraphComponents::scheme().surface;
}

QColor DesignFactionListItem::borderColor() const {
    return _selected ? AppColors::atAlpha(alignmentColor(), 0.45) : DesignGraphComponents::scheme().outlineVariant;
}

// Returning early on an unchanged state lets the view call this on all its cards while only those
// that switch are restyled.
void DesignFactionListItem::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    _restyle();
}

void DesignFactionListItem::_restyle() { setColors(backgroundColor(), borderColor()); }

// A tap counts when the left button is released inside the card, so dragging out before letting go
// cancels it. A handled tap does not reach the base class.
void DesignFactionListItem::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        _onTap(_node);
        return;
    }
    DesignGraphCard::mouseReleaseEvent(event);
}

// Direction matters: the edge must lead from a region to a faction. A faction contained in two
// regions is listed under both, and a repeated edge lists it twice. Regions without factions get
// no entry, so a lookup for them yields an empty list.
QHash<QString, QList<StoryGraphNode>> DesignFactionGraphView::_buildRegionFactionMap(const StoryGraphBundle &bundle) {
    QHash<QString, const StoryGraphNode *> byId;
    // The pointers refer into the bundle's own list and are used only within this function, while
    // the bundle stays unchanged.
    for (const StoryGraphNode &node : bundle.nodes) byId.insert(node.id, &node);
    QHash<QString, QList<StoryGraphNode>> map;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType != QLatin1String("contains")) continue;
        const StoryGraphNode *from = byId.value(edge.fromNodeId);
        const StoryGraphNode *to = byId.value(edge.toNodeId);
        // An edge may name a node that the bundle does not have; the lookup then gives a null
        // pointer and the edge is skipped.
        if (!from || !to || from->nodeType != QLatin1String("faction_region") ||
            to->nodeType != QLatin1String("faction_faction")) {
            continue;
        }
        map[from->id] << *to;
    }
    for (auto it = map.begin(); it != map.end(); ++it) std::stable_sort(it->begin(), it->end(), bySortOrder);
    return map;
}

DesignFactionGraphView::DesignFactionGraphView(DesignFactionGraphViewParams params, QWidget *parent)
    : QScrollArea(parent), _params(std::move(params)) {
    setObjectName(QStringLiteral("design-faction-graph-view"));
    // The content follows the viewport's width, so cards wrap to fit and no horizontal scrolling
    // is needed.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rebuild();
}

void DesignFactionGraphView::setParams(DesignFactionGraphViewParams params) {
    _params = std::move(params);
    _rebuild();
}

// Also stores the id in the parameters, so that a later rebuild starts from the same selection.
// Without an id, all cards are deselected.
void DesignFactionGraphView::setSelectedNodeId(const std::optional<QString> &id) {
    _params.selectedNodeId = id;
    for (DesignFactionListItem *item : _factions) item->setSelected(id && item->node().id == *id);
}

void DesignFactionGraphView::_rebuild() {
    // These lists point to widgets of the old content, which is about to be replaced, so they are
    // emptied before the new ones are collected.
    _headers.clear();
    _factions.clear();
    _emptyCards.clear();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("design-faction-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(8);
    QList<StoryGraphNode> regions;
    for (const StoryGraphNode &node : _params.bundle.nodes) {
        if (node.nodeType == QLatin1String("faction_region")) regions << node;
    }
    std::stable_sort(regions.begin(), regions.end(), bySortOrder);
    const auto emptyCard = [&](const char *key, const char *bodyKey) {
        auto *card = new DesignGraphEmptyCard(DesignGraphComponents::text(QLatin1String(key)),
                                              DesignGraphComponents::text(QLatin1String(bodyKey)),
                                              content);
        _emptyCards << card;
        column->addWidget(card);
    };
    if (regions.isEmpty()) {
        emptyCard("designGraphComponentFactionEmpty", "designGraphComponentRegionEmpty");
    }
    const QHash<QString, QList<StoryGraphNode>> map = _buildRegionFactionMap(_params.bundle);
    for (const StoryGraphNode &region : regions) {
        const QList<StoryGraphNode> factions = map.value(region.id);
        QList<QWidget *> actions;
        if (_params.onAddFaction) {
            auto *add = new QToolButton;
            add->setObjectName(QStringLiteral("design-faction-add"));
            add->setText(QStringLiteral("+"));
            add->setAutoRaise(true);
            const QString addText =
                DesignGraphComponents::text(QStringLiteral("i18nGraphAddFaction"));
            add->setToolTip(addText);
            add->setAccessibleName(addText + QStringLiteral(": ") + region.label);
            const DesignGraphNodeAction onAdd = _params.onAddFaction;
            // The handler owns copies because the local region list ends with this function. With
            // the button as context, the connection ends when the button does.
            connect(add, &QToolButton::clicked, add, [onAdd, region] { onAdd(region); });
            actions << add;
        }
        const DesignGraphNodeAction edit = _params.onEditRegion;
        const DesignGraphNodeAction remove = _params.onDeleteRegion;
        if (edit || remove) {
            actions << DesignGraphComponents::menuButton(
                region.label, DesignGraphComponents::text(QStringLiteral("libraryEditRegionAction")),
                [edit, region] { if (edit) edit(region); },
                DesignGraphComponents::text(QStringLiteral("libraryDeleteRegionTitle")),
                [remove, region] { if (remove) remove(region); }, nullptr);
        }
        auto *header = new DesignGraphSectionHeader(region.label, QString::number(factions.size()), actions, content);
        _headers << header;
        column->addSpacing(8);
        column->addWidget(header);
        // A region without factions keeps its header, with a count of 0, and gets a placeholder
        // card beneath it.
        if (factions.isEmpty()) {
            emptyCard("designGraphComponentRegionEmpty", "designGraphComponentNoSummary");
            continue;
        }
        for (const StoryGraphNode &faction : factions) {
            const bool selected = _params.selectedNodeId && faction.id == *_params.selectedNodeId;
            auto *item = new DesignFactionListItem(faction, selected, _params, content);
            _factions << item;
            column->addWidget(item);
        }
    }
    // Takes up the spare height when the viewport is taller than the list, which keeps the cards
    // together at the top.
    column->addStretch(1);
    // setWidget would delete the previous content at once. A tap or menu handler on an old card
    // may be what led to this rebuild, so the old content is taken out first and deleted only
    // after control returns to the event loop.
    QWidget *old = takeWidget();
    setWidget(content);
    if (old) old->deleteLater();
}

} // namespace inkvale
