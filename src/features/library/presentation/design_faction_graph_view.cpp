#include "features/library/presentation/design_faction_graph_view.h"

#include "features/library/presentation/design_graph_components.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

bool bySortOrder(const StoryGraphNode &a, const StoryGraphNode &b) { return a.sortOrder < b.sortOrder; }

} // namespace

DesignFactionListItem::DesignFactionListItem(const StoryGraphNode &node, bool selected,
                                             const DesignFactionGraphViewParams &params, QWidget *parent)
    : QFrame(parent), _node(node), _selected(selected), _onTap(params.onSelectNode) {
    setObjectName(QStringLiteral("design-faction-card"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(node.label);
    const Json payload = DesignGraphComponents::decodeNodePayload(node);
    const QString description = TextRules::trim(json::readString(payload, "title"));
    _alignment = factionAlignmentFromStored(json::readString(payload, "alignment"));
    const QStringList characters = json::readStringList(payload, "characterNames");
    const auto influence = payload.find("influence");
    if (influence != payload.end() && influence->is_number()) {
        _influence = StoryGraphSheetSupport::truncatedNumber(*influence, -1'000'000'000, 1'000'000'000);
    }

    auto *name = new QLabel(this);
    name->setTextFormat(Qt::PlainText);
    name->setText(node.label);
    name->setWordWrap(true);
    name->setFont(sharedTextFont(SharedTextRole::titleSmall, QFont::Bold));
    const StoryGraphNode copy = node;
    const DesignGraphNodeAction edit = params.onEditNode;
    const DesignGraphNodeAction remove = params.onDeleteNode;
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(name, 1);
    if (edit || remove) {
        _menu = DesignGraphComponents::menuButton(
            node.label, DesignGraphComponents::text(QStringLiteral("libraryEditFactionAction"), QStringLiteral("Edit faction")),
            [edit, copy] { if (edit) edit(copy); },
            DesignGraphComponents::text(QStringLiteral("libraryDeleteFactionTitle"), QStringLiteral("Delete faction")),
            [remove, copy] { if (remove) remove(copy); }, this);
        titleRow->addWidget(_menu, 0, Qt::AlignTop);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 10, 12);
    column->setSpacing(6);
    column->addLayout(titleRow);
    if (!description.isEmpty()) {
        _description = new QLabel(this);
        _description->setTextFormat(Qt::PlainText);
        _description->setWordWrap(true);
        _description->setText(description);
        _description->setFont(sharedTextFont(SharedTextRole::bodySmall));
        column->addWidget(_description);
    }
    auto *badgeBox = new QWidget(this);
    auto *badges = new SharedWrapLayout(6, 6, badgeBox);
    badges->setContentsMargins(0, 0, 0, 0);
    const QString count = QString::number(characters.size());
    const QString influenceText = QString::number(_influence);
    _badges << new DesignGraphCountBadge(DesignGraphComponents::alignmentLabel(_alignment), alignmentColor(), badgeBox)
            << new DesignGraphCountBadge(DesignGraphComponents::text(QStringLiteral("i18nGraphCharacterCount"),
                                                                     count + QStringLiteral(" characters"),
                                                                     {{QStringLiteral("count"), count}}),
                                         QColor(), badgeBox)
            << new DesignGraphCountBadge(DesignGraphComponents::text(QStringLiteral("i18nGraphInfluence"),
                                                                     QStringLiteral("Influence ") + influenceText,
                                                                     {{QStringLiteral("value"), influenceText}}),
                                         QColor(), badgeBox);
    for (DesignGraphCountBadge *badge : _badges) badges->addWidget(badge);
    column->addWidget(badgeBox);
    _restyle();
}

QColor DesignFactionListItem::alignmentColor() const { return DesignGraphComponents::alignmentColor(_alignment); }

QColor DesignFactionListItem::backgroundColor() const {
    return _selected ? AppColors::atAlpha(alignmentColor(), 0.08) : DesignGraphComponents::scheme().surface;
}

QColor DesignFactionListItem::borderColor() const {
    return _selected ? AppColors::atAlpha(alignmentColor(), 0.45) : DesignGraphComponents::scheme().outlineVariant;
}

void DesignFactionListItem::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    _restyle();
}

void DesignFactionListItem::_restyle() {
    setStyleSheet(QStringLiteral("QFrame#design-faction-card { background: %1; border: 1px solid %2;"
                                 " border-radius: 14px; }")
                      .arg(AppColors::css(backgroundColor()), AppColors::css(borderColor())));
}

void DesignFactionListItem::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        _onTap(_node);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

QHash<QString, QList<StoryGraphNode>> DesignFactionGraphView::_buildRegionFactionMap(const StoryGraphBundle &bundle) {
    QHash<QString, const StoryGraphNode *> byId;
    for (const StoryGraphNode &node : bundle.nodes) byId.insert(node.id, &node);
    QHash<QString, QList<StoryGraphNode>> map;
    for (const StoryGraphEdge &edge : bundle.edges) {
        if (edge.edgeType != QLatin1String("contains")) continue;
        const StoryGraphNode *from = byId.value(edge.fromNodeId);
        const StoryGraphNode *to = byId.value(edge.toNodeId);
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
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rebuild();
}

void DesignFactionGraphView::setParams(DesignFactionGraphViewParams params) {
    _params = std::move(params);
    _rebuild();
}

void DesignFactionGraphView::setSelectedNodeId(const std::optional<QString> &id) {
    _params.selectedNodeId = id;
    for (DesignFactionListItem *item : _factions) item->setSelected(id && item->node().id == *id);
}

void DesignFactionGraphView::_rebuild() {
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
    const auto emptyCard = [&](const char *key, const char *fallback, const char *bodyKey, const char *bodyFallback) {
        auto *card = new DesignGraphEmptyCard(DesignGraphComponents::text(QLatin1String(key), QLatin1String(fallback)),
                                              DesignGraphComponents::text(QLatin1String(bodyKey), QLatin1String(bodyFallback)),
                                              content);
        _emptyCards << card;
        column->addWidget(card);
    };
    if (regions.isEmpty()) {
        emptyCard("designGraphComponentFactionEmpty", "No region or faction structure yet.",
                  "designGraphComponentRegionEmpty", "This region has no factions yet.");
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
                DesignGraphComponents::text(QStringLiteral("i18nGraphAddFaction"), QStringLiteral("Add faction"));
            add->setToolTip(addText);
            add->setAccessibleName(addText + QStringLiteral(": ") + region.label);
            const DesignGraphNodeAction onAdd = _params.onAddFaction;
            connect(add, &QToolButton::clicked, add, [onAdd, region] { onAdd(region); });
            actions << add;
        }
        const DesignGraphNodeAction edit = _params.onEditRegion;
        const DesignGraphNodeAction remove = _params.onDeleteRegion;
        if (edit || remove) {
            actions << DesignGraphComponents::menuButton(
                region.label, DesignGraphComponents::text(QStringLiteral("libraryEditRegionAction"), QStringLiteral("Edit region")),
                [edit, region] { if (edit) edit(region); },
                DesignGraphComponents::text(QStringLiteral("libraryDeleteRegionTitle"), QStringLiteral("Delete region")),
                [remove, region] { if (remove) remove(region); }, nullptr);
        }
        auto *header = new DesignGraphSectionHeader(region.label, QString::number(factions.size()), actions, content);
        _headers << header;
        column->addSpacing(8);
        column->addWidget(header);
        if (factions.isEmpty()) {
            emptyCard("designGraphComponentRegionEmpty", "This region has no factions yet.",
                      "designGraphComponentNoSummary", "No additional note yet.");
            continue;
        }
        for (const StoryGraphNode &faction : factions) {
            const bool selected = _params.selectedNodeId && faction.id == *_params.selectedNodeId;
            auto *item = new DesignFactionListItem(faction, selected, _params, content);
            _factions << item;
            column->addWidget(item);
        }
    }
    column->addStretch(1);
    QWidget *old = takeWidget();
    setWidget(content);
    if (old) old->deleteLater();
}

} // namespace inkvale
