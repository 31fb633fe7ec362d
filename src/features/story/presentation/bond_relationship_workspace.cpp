/*
 * Turns a bond bundle into an outline, the outline into the cards and edges of the canvas, and the
 * user's gestures into calls on the callbacks held in the parameters. buildOutline replaces the
 * outline as a whole; the graph, the toolbar, the empty hint and the text panel are then derived
 * from it. Lookups by id return pointers into that outline, so code that waits or hands a node to
 * a later callback copies the node first. Reading a node is a coroutine that selects it, resolves
 * its character profile and then calls the replaceable reader opener.
 */
#include "features/story/presentation/bond_relationship_workspace.h"

#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/story/presentation/bond_node_reader_sheet.h"
#include "features/story/presentation/bond_outline_panel.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "features/story/presentation/story_character_avatar.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <functional>

namespace inkvale {

namespace {

constexpr QLatin1StringView bondWorkspaceSource{"bond-workspace"};
// Payloads come from imports and AI answers; a card never needs more than this.
constexpr qsizetype bondPayloadByteLimit = 256 * 1024;

} // namespace

BondRelationshipKind::BondRelationshipKind(BondRelationshipWorkspaceParams params)
    : TreeMapKind(TreeWorkspaceKind::bond), _params(std::move(params)) {
    // This is the default and can be replaced; _openNodeReader takes a copy just before the call
    // and opens nothing when it is empty.
    readerOpener = showBondNodeReaderSheet;
}

BondRelationshipKind::~BondRelationshipKind() = default;

// Work that needs workspace() is done here and not in the constructor, because the kind is built
// as an argument of the TreeWorkspace constructor, before that workspace exists.
void BondRelationshipKind::attach() {
    TreeWorkspace &ws = workspace();
    ws.setObjectName(QStringLiteral("bond-relationship-workspace"));
    connect(ws.toolbarId(), &TreeSelectionHolder::changed, this, [this] { _buildNodeToolbar(); });
    _emptyHint = ws._makeCanvasHint(QStringLiteral("bond-empty-hint"));
    _emptyHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// The parameters are copied into the kind, not moved, because the other arguments read them too
// and C++ leaves the order of evaluation open. The opener is initialised through _bond, so _bond
// has to be declared before it in the class.
BondRelationshipWorkspace::BondRelationshipWorkspace(BondRelationshipWorkspaceParams params, QWidget *parent)
    : TreeWorkspace(std::make_unique<BondRelationshipKind>(params), params.controller, params.preferencesStore,
                    params.bundle.graph.id, {}, parent),
      _bond(static_cast<BondRelationshipKind *>(&kindModel())), readerOpener(_bond->readerOpener) {}

BondRelationshipWorkspace::~BondRelationshipWorkspace() = default;

// The new parameters are stored before updateInputs, so whatever that call sets off already reads
// the new bundle. The toolbar is rebuilt because readOnly may have changed and its buttons hold a
// copy of the node.
void BondRelationshipKind::setParams(BondRelationshipWorkspaceParams params) {
    _params = std::move(params);
    workspace().updateInputs(_params.controller, _params.bundle.graph.id);
    _buildNodeToolbar();
}

QString BondRelationshipKind::_textWith(const QString &key, const QHash<QString, QString> &args) const {
    return bondWorkspaceText(&workspace(), key, args);
}

// Assigning the outline invalidates the pointers that _node returned earlier. The hint depends on
// the number of lanes, so it is refreshed right after.
void BondRelationshipKind::buildOutline() {
    _outline = BondRelationshipOutline::fromBundle(_params.bundle, _params.workTitle, _params.workSummary);
    _updateEmptyHint();
}

// Returns a pointer into _outline, or null for an unknown id. It must not be kept across a rebuild
// or a co_await.
const BondOutlineNode *BondRelationshipKind::_node(const QString &nodeId) const {
    const auto found = _outline.nodesById.constFind(nodeId);
    return found == _outline.nodesById.constEnd() ? nullptr : &*found;
}

// A protagonist gets no extra lines. A lane shows its event count even at zero, while the summary
// of a lane or an event follows the showSummary setting.
BondMapNodeCard::Lines BondRelationshipKind::_cardLines(const BondOutlineNode &node) const {
    BondMapNodeCard::Lines lines;
    const bool summaries = workspace().viewSettings().showSummary;
    if (node.level == BondOutlineLevel::relationship) {
        lines.subtitle = node.subtitle;
        lines.eventCount = _textWith(QStringLiteral("bondMvp.eventCount"), {{QStringLiteral("count"), QString::number(node.eventCount)}});
        if (summaries) lines.summary = node.summary;
    } else if (node.level == BondOutlineLevel::event) {
        if (!TextRules::isBlank(node.chapterLabel)) {
            lines.chapter = bondEventChapterText(&workspace(), node.chapterLabel);
        }
        if (node.isAiGenerated) lines.origin = _textWith(QStringLiteral("bondMvp.originAi"), {});
        if (summaries) lines.summary = node.description;
    }
    return lines;
}

// Walks the outline depth first, adding a node before its children so that the parent's index is
// known when the edge is made. The root comes in with parent -1 and gets no edge. A folded node
// keeps its card and toggle, but the walk stops there and its children are not in the graph.
TreeWorkspaceVisibleGraph BondRelationshipKind::buildVisibleGraph() {
    TreeWorkspaceVisibleGraph visible;
    if (workspace().canvas()) {
        workspace().canvas()->setEdgePen(QPen(ThemeService::instance()->theme().scheme.outlineVariant, 2.4, Qt::SolidLine,
                                  Qt::RoundCap, Qt::RoundJoin));
    }
    const QFont cardFont = workspace().font();
    QHash<QString, std::shared_ptr<const TreeMapCard>> faces;
    const std::function<void(const BondOutlineNode &, int)> add = [&](const BondOutlineNode &node, int parent) {
        const int index = visible.graph.addNode(node.id);
        if (parent >= 0) visible.graph.addEdge(parent, index);
        const bool folded = workspace().collapsedIds().contains(node.id);
        TreeCardContent content;
        content.title = node.title;
        // This text is set whatever showSummary says; the setting affects only the lines drawn on
        // the face.
        content.summary = node.level == BondOutlineLevel::event ? node.description : node.summary;
        content.hasToggle = !node.children.isEmpty();
        content.collapsed = folded;
        // Measuring a face shapes its text: an unchanged node keeps the one it had.
        const TreeMapCardContent look = BondMapNodeCard::contentOf(node, _cardLines(node), cardFont);
        std::shared_ptr<const TreeMapCard> face = _faces.value(node.id);
        // All faces share one picture store, so an avatar that arrives later can be shown without
        // making a new face.
        if (!face || !face->shows(look)) face = std::make_shared<const TreeMapCard>(look, _avatarPictures);
        faces.insert(node.id, face);
        content.face = face;
        content.accessibleDescription = bondNodeAccessibleDescription(&workspace(), node);
        visible.cards.insert(node.id, content);
        const QString uri = TextRules::trim(node.avatarUri.value_or(QString()));
        // This comes before the fold test, so a folded lane still gets its own avatar. Children
        // hidden by the fold are not reached, and their avatars are requested when a later build
        // shows them.
        if (node.level != BondOutlineLevel::protagonist && !uri.isEmpty()) _loadAvatar(uri, node.title);
        if (folded) return;
        for (const BondOutlineNode &child : node.children) add(child, index);
    };
    add(_outline.root, -1);
    // The old map is replaced only after the walk, which looks up reusable faces in it. Faces of
    // nodes that were not visited drop out, so unfolding a lane later measures its events again.
    _faces = std::move(faces);
    return visible;
}

// Loads a picture once per address: two nodes with the same avatarUri share one loader and one
// stored picture. A loader that ends without a picture stays in the map, so later builds do not
// try that address again.
void BondRelationshipKind::_loadAvatar(const QString &uri, const QString &title) {
    if (_avatarLoaders.contains(uri)) return;
    StoryCharacterProfile profile;
    profile.characterName = title;
    profile.avatarUri = uri;
    // The character avatar loader decides what may be read: the avatar folder and https only.
    auto *loader = new StoryCharacterAvatar(profile, static_cast<int>(BondMapNodeCard::avatarSide), QString(),
                                            BondMapNodeCard::avatarSide / 2, &workspace());
    // The loader is never shown to the user; it serves to fetch and draw the avatar, and
    // QWidget::grab can render a hidden widget.
    loader->hide();
    _avatarLoaders.insert(uri, loader);
    const QPointer<BondRelationshipKind> self(this);
    const auto take = [self, uri, loader] {
        if (!self || loader->shown() != StoryCharacterAvatar::Shown::picture) return;
        // The picture goes into the store before the cards are refreshed. All cards are refreshed
        // because the store is keyed by address, and several cards may use the same one.
        self->_avatarPictures->insert(uri, loader->grab());
        if (TreeGraphView *view = self->workspace().canvas()) {
            for (TreeCardItem *card : view->cardList()) card->refreshLook();
        }
    };
    // A loader may already be settled when it gets here, and waiting for the signal would then
    // miss it. The connection has this as its context, so it ends with the kind.
    if (loader->isSettled()) take();
    else connect(loader, &StoryCharacterAvatar::settled, this, take);
}

// Settled does not mean successful: a loader without a picture counts too. Loaders already
// destroyed are skipped, and with none at all the answer is true.
bool BondRelationshipKind::avatarsSettled() const {
    for (const QPointer<StoryCharacterAvatar> &loader : _avatarLoaders) {
        if (loader && !loader->isSettled()) return false;
    }
    return true;
}

void BondRelationshipKind::_updateEmptyHint() {
    // The label is created in attach, so an outline built before that leaves the hint alone.
    if (!_emptyHint) return;
    _emptyHint->setText(_textWith(QStringLiteral("bondWorkspace.emptyRelationships"), {}));
    _emptyHint->setVisible(_outline.root.children.isEmpty());
    // Placement comes last, since it has to work with the new text and visibility.
    placeLayers();
}

void BondRelationshipKind::placeLayers() {
    workspace()._placeHintAndToolbar(_emptyHint, _toolbar, layerInset, layerInset, toolbarHeight);
}

// Selection, gestures and the reader.

void BondRelationshipKind::notifyNodeSelected(const QString &nodeId) {
    // An id that the outline does not hold is ignored without a call.
    if (const BondOutlineNode *node = _node(nodeId); node && _params.onNodeSelected) _params.onNodeSelected(*node);
}

void BondRelationshipKind::cardPressed(const QString &nodeId) {
    // The press is noted before the selection changes; in the other order the note would be taken
    // with this node already selected.
    workspace()._notePress(nodeId);
    selectNode(nodeId);
}

// A tap on a node that was not yet selected only selects it; a tap that finds it selected opens
// the reader.
void BondRelationshipKind::cardTapped(const QString &nodeId) {
    if (!workspace()._tapFindsSelected(nodeId)) {
        selectNode(nodeId);
        return;
    }
    detachTask(this, _openNodeReader(nodeId), bondWorkspaceSource);
}

UiTask<> BondRelationshipKind::_openNodeReader(QString nodeId) {
    const BondOutlineNode *found = _node(nodeId);
    if (!found) co_return;
    // The pointer from _node may dangle after a rebuild during the wait below, so the coroutine
    // keeps its own copy of the node.
    const BondOutlineNode node = *found;
    workspace().selectedId()->setValue(nodeId);
    notifyNodeSelected(nodeId);
    workspace()._persistOutlineState();
    // The outline for the reader is built before the wait, from the same parameters as the node. A
    // setParams call in the meantime does not change what the reader receives.
    const BondRelationshipOutline fresh =
        BondRelationshipOutline::fromBundle(_params.bundle, _params.workTitle, _params.workSummary);
    std::optional<StoryCharacterProfile> profile = co_await _resolveCharacterProfile(node);
    // The workspace may have closed while the character was read.
    if (!workspace().isVisible()) co_return;
    if (!readerOpener) co_return;
    const BondNodeReaderOpener opener = readerOpener;
    co_await opener(&workspace(), std::move(profile), node, fresh);
}

// Blank, oversized, malformed or non-object input gives an empty object, so callers can use find
// on the result without checking its type.
Json BondRelationshipKind::_decodeBondPayload(const QString &payloadJson) {
    // The size is tested before parsing, so an oversized text costs no parse. QString::size()
    // counts UTF-16 units: 262144 of them are still parsed, 262145 are not.
    if (TextRules::isBlank(payloadJson) || payloadJson.size() > bondPayloadByteLimit) return Json::object();
    std::optional<Json> parsed = json::tryParse(payloadJson);
    if (!parsed || !parsed->is_object()) return Json::object();
    return std::move(*parsed);
}

// Entries that are not strings or are blank after trimming are skipped, while order and duplicates
// are kept. The array [" a ", 3, "", "a"] gives "a", "a"; a value that is not an array gives an
// empty list.
QStringList BondRelationshipKind::_readBondStringList(const Json &value) {
    QStringList items;
    if (!value.is_array()) return items;
    for (const Json &item : value) {
        if (!item.is_string()) continue;
        const QString text = TextRules::trim(json::toQString(item.get<std::string>()));
        if (!text.isEmpty()) items.append(text);
    }
    return items;
}

// Builds a profile from what the node itself carries, for when no stored character is found.
// Payload values come first and the node's own fields fill most gaps; a node without a graphNode
// is treated as having an empty payload.
StoryCharacterProfile BondRelationshipKind::_profileFromPayload(const BondOutlineNode &node, const QString &workId) {
    const Json payload = _decodeBondPayload(node.graphNode ? node.graphNode->payloadJson : QString());
    // Keeps a missing key apart from an empty text. A missing gender stays nullopt while "" stays
    // "", and a value that is not a string counts as missing.
    const auto text = [&payload](const char *key) -> std::optional<QString> {
        const auto found = payload.find(key);
        if (found == payload.end() || !found->is_string()) return std::nullopt;
        return json::toQString(found->get<std::string>());
    };
    const auto trimmed = [&text](const char *key) { return TextRules::trim(text(key).value_or(QString())); };
    StoryCharacterProfile profile;
    const QString blockId = trimmed("characterBlockId");
    profile.characterBlockId = blockId.isEmpty() ? node.id : blockId;
    profile.workId = workId;
    const QString name = trimmed("characterName");
    profile.characterName = name.isEmpty() ? node.title : name;
    // The level decides the tier only when the payload has no text for it; any text, even an empty
    // one, goes to the storage conversion.
    if (const std::optional<QString> tier = text("roleTier")) {
        profile.roleTier = storyCharacterRoleTierFromStorageValue(tier);
    } else {
        profile.roleTier = node.level == BondOutlineLevel::protagonist ? StoryCharacterRoleTier::lead
                                                                        : StoryCharacterRoleTier::supporting;
    }
    const QString summary = trimmed("summary");
    // Only the protagonist falls back to the node's summary. For a lane without a payload summary
    // the profile's summary stays empty.
    profile.summary = !summary.isEmpty() || node.level != BondOutlineLevel::protagonist ? summary : node.summary;
    profile.gender = text("gender");
    profile.story = text("story");
    const QString avatar = trimmed("avatarUri");
    profile.avatarUri = avatar.isEmpty() ? node.avatarUri : std::optional<QString>(avatar);
    const auto tags = payload.find("tags");
    if (tags != payload.end()) profile.tags = _readBondStringList(*tags);
    const auto mentions = payload.find("mentionCount");
    // A count written as text or as a fraction is ignored, and the profile keeps its default.
    if (mentions != payload.end() && mentions->is_number_integer()) profile.mentionCount = mentions->get<qint64>();
    profile.sourceType = QStringLiteral("manual");
    return profile;
}

// Looks for the stored character first and falls back to the payload. Events and nodes without a
// graphNode have no profile. The node is taken by value because the coroutine still uses it after
// its wait.
UiTask<std::optional<StoryCharacterProfile>> BondRelationshipKind::_resolveCharacterProfile(BondOutlineNode node) {
    if (node.level == BondOutlineLevel::event || !node.graphNode) co_return std::nullopt;
    // Read before the wait, so the fallback profile carries the work id of the bundle in use when
    // the lookup began.
    const QString workId = _params.bundle.graph.workId;
    const Json payload = _decodeBondPayload(node.graphNode->payloadJson);
    QString blockId;
    if (const auto found = payload.find("characterBlockId"); found != payload.end() && found->is_string()) {
        blockId = TextRules::trim(json::toQString(found->get<std::string>()));
    }
    if (!blockId.isEmpty() && _params.loadCharacterProfile) {
        // The local copy keeps the callback alive through the wait, even if setParams replaces
        // _params meanwhile.
        const auto load = _params.loadCharacterProfile;
        std::optional<StoryCharacterProfile> loaded = co_await load(blockId);
        if (loaded) co_return loaded;
    }
    co_return _profileFromPayload(node, workId);
}

// Folding and reordering.

void BondRelationshipKind::expandNode(const QString &nodeId) {
    // The change is made on a copy and applied in one call, so the workspace gets the final set
    // and no state in between. With singleExpand on, lanes A, B and C and the folded set {B, C},
    // expanding B first leaves {C}, and the loop then makes it {A, C}.
    TreeIdSet collapsed = workspace().collapsedIds();
    collapsed.remove(nodeId);
    const BondOutlineNode *node = _node(nodeId);
    if (workspace().viewSettings().singleExpand && node && node->level == BondOutlineLevel::relationship) {
        const BondRelationshipOutline fresh =
            BondRelationshipOutline::fromBundle(_params.bundle, _params.workTitle, _params.workSummary);
        for (const BondOutlineNode &lane : fresh.root.children) {
            if (lane.id != nodeId && lane.level == BondOutlineLevel::relationship) collapsed.insert(lane.id);
        }
    }
    workspace()._setCollapsedIds(collapsed);
}

// Only lanes can be reordered, and none in a read-only work; an unknown id gives false.
bool BondRelationshipKind::_canReorderNode(const QString &nodeId) const {
    if (_params.readOnly) return false;
    const BondOutlineNode *node = _node(nodeId);
    return node && node->level == BondOutlineLevel::relationship;
}

void BondRelationshipKind::handleReorder(const QString &nodeId, int targetIndex) {
    const BondOutlineNode *node = _node(nodeId);
    if (!node || _params.readOnly || !_params.onReorderRelationship) return;
    // The callback may lead to a rebuild that replaces _outline, so it gets a copy and not the
    // node inside it. The target index is passed on unchanged.
    const BondOutlineNode copy = *node;
    _params.onReorderRelationship(copy, targetIndex);
}

// The toolbar.

bool BondRelationshipKind::showsNodeToolbar() const {
    // A read-only work has no toolbar, nor has an id the outline no longer holds.
    const std::optional<QString> id = workspace().toolbarId()->value();
    // _buildNodeToolbar stops on the same conditions, so a change to one has to be made in the
    // other.
    return !_params.readOnly && id && _node(*id);
}

// The old toolbar is dropped first, so the early return for no node or a read-only work leaves
// none behind. The protagonist gets one button for adding a lane, an event gets add, edit and
// delete, and a lane gets all four.
void BondRelationshipKind::_buildNodeToolbar() {
    TreeWorkspace::_dropToolbar(_toolbar);
    workspace()._placeControls();
    const std::optional<QString> id = workspace().toolbarId()->value();
    const BondOutlineNode *node = id ? _node(*id) : nullptr;
    if (!node || _params.readOnly) return;
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    QWidget *bar = workspace()._makeNodeToolbar(QStringLiteral("bond-node-toolbar"));
    // The cast is unchecked and relies on _makeNodeToolbar giving the bar a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(bar->layout());
    // The button actions run long after this method returns, so they capture a copy of the node
    // and a guarded pointer to the kind. They also look up the callback at the press, so one
    // replaced by setParams takes effect.
    const BondOutlineNode target = *node;
    const QPointer<BondRelationshipKind> self(this);
    const auto button = [&](const char *key, const QString &tip, const QString &icon, const QColor &color,
                            std::function<void()> action, bool hides) {
        return workspace()._makeToolbarButton(bar, QString::fromLatin1(key), tip, sharedLineIcon(icon, color, 20), std::move(action),
                                  hides);
    };
    const bool protagonist = node->level == BondOutlineLevel::protagonist;
    const bool relationship = node->level == BondOutlineLevel::relationship;
    if (protagonist || relationship) {
        row->addWidget(button("bond-toolbar-add-relationship",
                              _textWith(protagonist ? QStringLiteral("bondMvp.addRelationship")
                                                    : QStringLiteral("bondWorkspace.addSiblingRelationship"), {}),
                              QStringLiteral("personAdd"), colors.onSurface,
                              [self] {
                                  if (self && self->_params.onAddRelationship) self->_params.onAddRelationship();
                              },
                              true));
    }
    if (!protagonist) {
        // The callback receives the toolbar's own node, which can be a lane or an event, so the
        // receiver has to handle both levels.
        row->addWidget(button("bond-toolbar-add-event", _textWith(QStringLiteral("bondCrudAddEvent"), {}),
                              QStringLiteral("add"), colors.onSurface,
                              [self, target] {
                                  if (self && self->_params.onAddEvent) self->_params.onAddEvent(target);
                              },
                              true));
    }
    row->addStretch(1);
    if (!protagonist) {
        row->addWidget(button("bond-toolbar-edit", _textWith(QStringLiteral("rhythmTree.toolbar.editShort"), {}),
                              QStringLiteral("pencil"), colors.onSurface,
                              [self, target] {
                                  if (self && self->_params.onEditNode) self->_params.onEditNode(target);
                              },
                              false));
        row->addWidget(button("bond-toolbar-delete", _textWith(QStringLiteral("rhythmTree.toolbar.delete"), {}),
                              QStringLiteral("close"), colors.error,
                              [self, target] {
                                  if (self && self->_params.onDeleteNode) self->_params.onDeleteNode(target);
                              },
                              true));
    }
    // placeLayers reads _toolbar, so the member is set before the call. A child widget added to a
    // visible parent stays hidden until show(), which lets the bar be placed before it appears.
    _toolbar = bar;
    placeLayers();
    bar->show();
}

// The panel works on its own copy of the outline, so later rebuilds reach it only through
// refreshOutlinePanel. Its read action starts the same coroutine as a tap on a selected card and
// does nothing once the kind is gone.
QWidget *BondRelationshipKind::buildOutlinePanel(QWidget *parent) {
    const QPointer<BondRelationshipKind> self(this);
    return new BondOutlinePanel(_outline, &workspace(), workspace()._outlineActions([self](const QString &id) {
                                    if (self) detachTask(self, self->_openNodeReader(id), bondWorkspaceSource);
                                }),
                                parent);
}

// Returns false for a null pointer or a panel of another type, which is left untouched.
bool BondRelationshipKind::refreshOutlinePanel(QWidget *panel) {
    auto *outline = qobject_cast<BondOutlinePanel *>(panel);
    if (!outline) return false;
    outline->setOutline(_outline);
    return true;
}

} // namespace inkvale
