/*
 * Turns an outline, its story blocks and its separately loaded chapters into the cards and edges
 * of a tree map, and answers taps, folds, drags and toolbar clicks on it. RhythmTreeKind holds the
 * rhythm-specific state and rules, while RhythmTreeWorkspace is the widget that creates the kind
 * and forwards its signals. Data flows from the params through buildOutline, which also settles
 * chapter ownership, to buildVisibleGraph, which adds chapter and group nodes; lookups by id read
 * what those two left behind. Changes to outline nodes leave through callbacks in the params,
 * whereas chapter edits go to the repository here and end in a reload of the chapters.
 */
#include "features/story/presentation/rhythm_tree_workspace.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/chapter_detail_store.h"
#include "features/story/presentation/rhythm_map_node_card.h"
#include "features/story/presentation/rhythm_node_detail_actions.h"
#include "features/story/presentation/rhythm_outline_panel.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_shadow_effect.h"
#include "shared/presentation/shared_text.h"

#include <QDebug>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace inkvale {

namespace {

// Passed to detachTask as the source label of the tasks started in this code.
constexpr QLatin1StringView rhythmWorkspaceSource{"rhythm-workspace"};

// An invalid QColor counts as "not set by the theme", so the fallback keeps the palette and the
// edge pen from receiving one.
QColor rhythmOr(const QColor &value, const QColor &fallback) { return value.isValid() ? value : fallback; }

// A toolbar glyph at 20 inside a 22 square.
QIcon rhythmGlyphIcon(const QString &name, const QColor &color) {
    // The pixmap is 44 by 44 device pixels with a ratio of 2, so painting happens in a 22 by 22
    // logical square and the glyph keeps a margin of 1 on each side.
    constexpr int side = 22;
    QPixmap pixmap(QSize(side, side) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap glyph = sharedLineIcon(name, color, 20).pixmap(QSize(20, 20), 2.0);
    // For a high-density pixmap the source rectangle is in device pixels, so it uses glyph.size()
    // and not 20 by 20; a 40 by 40 glyph would otherwise show only its upper left quarter.
    painter.drawPixmap(QRectF(1, 1, 20, 20), glyph, QRectF(QPointF(0, 0), QSizeF(glyph.size())));
    painter.end();
    return QIcon(pixmap);
}

// An adding action's icon: the glyph at 20 one down from the top left, and over its lower
// right corner a small surface-coloured circle holding a plus.
QIcon rhythmAddNodeToolbarIcon(const QString &name, const QColor &color) {
    // The drawing area is 27 by 26 logical units: wider and taller than the 20-unit glyph so that
    // the badge can stick out past its lower right corner.
    constexpr int side = 24;
    QPixmap pixmap(QSize(side + 3, side + 2) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap glyph = sharedLineIcon(name, color, 20).pixmap(QSize(20, 20), 2.0);
    painter.drawPixmap(QRectF(0, 1, 20, 20), glyph, QRectF(QPointF(0, 0), QSizeF(glyph.size())));
    // With side 24 the badge starts at (14, 13) and ends at (26, 25), which leaves one unit free
    // at the right and bottom edges for smooth borders.
    const QRectF badge(side + 2 - 12, side + 1 - 12, 12, 12);
    painter.setPen(Qt::NoPen);
    // The disc has the same colour as the bar behind it, so it reads as a gap cut out of the glyph
    // and keeps the plus legible.
    painter.setBrush(ThemeService::instance()->theme().scheme.surface);
    painter.drawEllipse(badge);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    // The centre is (20, 19). Arms of 3.5 plus half the 1.6 pen width reach 4.3 units out, inside
    // the disc's radius of 6.
    const QPointF c = badge.center();
    painter.drawLine(c - QPointF(3.5, 0), c + QPointF(3.5, 0));
    painter.drawLine(c - QPointF(0, 3.5), c + QPointF(0, 3.5));
    painter.end();
    return QIcon(pixmap);
}

// The floating bar under the canvas: rounded, raised, in the surface colour.
class RhythmToolbarBar : public QWidget {
public:
    // The two toolbars differ in radius and shadow strength: 0.35 gives a shadow alpha of 89 and
    // 0.2 gives 51. The widget takes ownership of the effect set here.
    RhythmToolbarBar(qreal radius, qreal shadowOpacity, QWidget *parent) : QWidget(parent), _radius(radius) {
        AppSnackBar::markBottomBar(this);
        // The shadow shape clamps its radius to half the height by the same rule as paintEvent; if
        // one changes without the other, the shadow's corners no longer follow the bar's.
        setGraphicsEffect(new SharedRoundedShadowEffect(
            12, QPointF(0, 3), QColor(0, 0, 0, int(255 * shadowOpacity)),
            [radius](QSizeF size) { return std::min<qreal>(radius, size.height() / 2.0); }, this));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Half the height is the largest radius that still gives a clean pill: at a height of 44,
        // a radius of 24 becomes 22 while 16 stays 16.
        const qreal r = std::min<qreal>(_radius, height() / 2.0);
        path.addRoundedRect(QRectF(rect()), r, r);
        painter.fillPath(path, ThemeService::instance()->theme().scheme.surface);
    }

private:
    qreal _radius;
};

bool rhythmIsNode(const RhythmTreeOutlineNode &node, RhythmTreeOutlineLevel level) { return node.level == level; }

} // namespace

// Installs the standard sheets as replaceable functions, so a caller can swap in its own answers.
// proseGenerationOpener gets no default here, and while it is empty the chapter detail is opened
// without a prose generation action.
RhythmTreeKind::RhythmTreeKind(RhythmTreeWorkspaceParams params)
    : TreeMapKind(TreeWorkspaceKind::rhythm), _params(std::move(params)) {
    chapterDetailOpener = [](QWidget *context, ChapterDetailSheetOptions options) {
        return showChapterDetailSheet(context, std::move(options));
    };
    chapterMetaEditor = [](QWidget *context, QString summary, QString title) {
        return showChapterMetaEditorSheet(context, std::move(summary), std::move(title));
    };
    confirm = [](QWidget *context, SharedConfirmSheet sheet) { return showSharedConfirmSheet(context, std::move(sheet)); };
}

RhythmTreeKind::~RhythmTreeKind() = default;

// Needs the workspace, so this setup is kept out of the constructor. From here on the toolbar
// follows toolbarId: code that wants another toolbar sets that holder and does not build the bar
// itself.
void RhythmTreeKind::attach() {
    TreeWorkspace &ws = workspace();
    ws.setObjectName(QStringLiteral("rhythm-tree-workspace"));
    ws.setAutoFillBackground(true);
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    QPalette palette = ws.palette();
    palette.setColor(QPalette::Window, rhythmOr(colors.surfaceContainerLowest, colors.surface));
    ws.setPalette(palette);
    connect(ws.toolbarId(), &TreeSelectionHolder::changed, this, [this] { _buildToolbar(); });
    // Faces take their fonts from the theme.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _faces.clear(); });
}

// The bundle and the blocks are what the base workspace is told the content consists of. Chapters
// are absent because they arrive later by their own route, and _applyChapters asks for the refresh
// itself.
QList<std::shared_ptr<const void>> RhythmTreeKind::contentOf(const RhythmTreeWorkspaceParams &params) {
    return {params.bundle, params.blocks};
}

// Without a bundle the graph id is the null string, so callers can ask before any data has been
// read.
QString RhythmTreeKind::graphIdOf(const RhythmTreeWorkspaceParams &params) {
    return params.bundle ? params.bundle->graph.id : QString();
}

// The kind receives a copy of params, not a moved value: the other base arguments read params too,
// and C++ does not fix the order in which arguments are evaluated. Moving it could leave them with
// an emptied bundle or controller.
RhythmTreeWorkspace::RhythmTreeWorkspace(RhythmTreeWorkspaceParams params, QWidget *parent)
    : TreeWorkspace(std::make_unique<RhythmTreeKind>(params), params.controller, params.preferencesStore,
                    RhythmTreeKind::graphIdOf(params), RhythmTreeKind::contentOf(params), parent),
      _rhythm(static_cast<RhythmTreeKind *>(&kindModel())), nodeReaderOpener(_rhythm->nodeReaderOpener),
      chapterDetailOpener(_rhythm->chapterDetailOpener), chapterMetaEditor(_rhythm->chapterMetaEditor),
      confirm(_rhythm->confirm), proseGenerationOpener(_rhythm->proseGenerationOpener),
      _outlineFocusId(_rhythm->_outlineFocusId) {
    connect(_rhythm, &RhythmTreeKind::chaptersApplied, this, &RhythmTreeWorkspace::chaptersApplied);
    connect(_rhythm, &RhythmTreeKind::mapRebuilt, this, &RhythmTreeWorkspace::mapRebuilt);
    nodeReaderOpener = [this](const RhythmTreeOutlineNode &node) {
        detachTask(openRhythmNodeReader(this, node), rhythmWorkspaceSource);
    };
    // Started after the connects above, so that even a load that finishes at once has its
    // chaptersApplied forwarded.
    detachTask(_rhythm, _rhythm->_loadOutlineChapters(), rhythmWorkspaceSource);
}

RhythmTreeWorkspace::~RhythmTreeWorkspace() = default;

// The params are stored before updateInputs runs, because building the outline and the map reads
// them from _params. The toolbar is rebuilt in any case: its buttons hold copies of the callbacks
// and depend on readOnly, and both can change while the content stays the same.
void RhythmTreeKind::setParams(RhythmTreeWorkspaceParams params) {
    _params = std::move(params);
    workspace().updateInputs(_params.controller, graphIdOf(_params), contentOf(_params));
    _buildToolbar();
}

// The outline and its chapters.

void RhythmTreeKind::buildOutline() {
    static const StoryGraphBundle emptyBundle;
    static const QList<StoryBlock> noBlocks;
    const StoryGraphBundle &bundle = _params.bundle ? *_params.bundle : emptyBundle;
    const QList<StoryBlock> &blocks = _params.blocks ? *_params.blocks : noBlocks;
    // Until the first load has been applied the outline is told that there is no numbering at all,
    // which differs from a numbering computed over an empty list of chapters.
    const std::optional<ChapterNumbering> numbering =
        _chaptersLoaded ? std::optional<ChapterNumbering>(_chapters.numbering) : std::nullopt;
    RhythmTreeOutline base;
    try {
        base = RhythmTreeOutline::fromData(blocks, bundle, _params.work, numbering);
    } catch (const std::exception &error) {
        // A damaged tree shows the book alone rather than nothing.
        qWarning().noquote() << "[rhythm] outline not readable:" << describeException(error);
        // The second attempt keeps the graph itself but passes no blocks and leaves the rest of
        // the bundle empty, so the data that could not be read is out of the way. It runs outside
        // the try block, so an exception from it reaches the caller.
        base = RhythmTreeOutline::fromData({}, StoryGraphBundle{bundle.graph, {}, {}}, _params.work, numbering);
    }
    // Must come before the owners are computed: they are worked out from _outline.root, so any
    // later change to the outline would need a new computation.
    _outline = base.withDerivedAncillary(_chapters.chapters);
    // Ownership of every body chapter, once for this build.
    _owners = RhythmChapterOwners::compute(_outline.root, _chapters.bodyChapters);
}

// Returns a copy, which callers can walk or search without holding references into _outline.
RhythmTreeOutline RhythmTreeKind::_freshOutline() const { return _outline; }

// Chapter ids are known only after buildVisibleGraph has recorded them, so a chapter under a
// folded beat is not found here. The id of the unassigned group is accepted even while there is no
// such group.
bool RhythmTreeKind::outlineHasNode(const QString &nodeId) const {
    return _outline.nodesById.contains(nodeId) || _chapterNodesById.contains(nodeId) ||
           nodeId == RhythmOutlineChapters::unassignedGroupId;
}

// Looks in the outline first, then among the chapters of the last built map, then at the
// unassigned group. The pointer leads into these members and dies with the next buildOutline or
// buildVisibleGraph: copy the node before anything that may refresh, and before any wait.
const RhythmTreeOutlineNode *RhythmTreeKind::_nodeById(const QString &id) const {
    if (id == _outline.root.id()) return &_outline.root;
    if (const auto found = _outline.nodesById.constFind(id); found != _outline.nodesById.constEnd()) return &*found;
    if (const auto found = _chapterNodesById.constFind(id); found != _chapterNodesById.constEnd()) return &*found;
    if (_group && id == _group->id()) return &*_group;
    return nullptr;
}

// The starting state folds the stages directly under the book that have children, so the map opens
// with its stages and without their beats. A stage without children is left out, as it has nothing
// to fold.
TreeIdSet RhythmTreeKind::defaultCollapsedNodeIds() const {
    TreeIdSet ids;
    for (const RhythmTreeOutlineNode &child : _outline.root.children) {
        if (child.level == RhythmTreeOutlineLevel::stage && child.hasChildren()) ids.insert(child.id());
    }
    return ids;
}

// The empty check also covers the time before the chapters have been loaded, when no beat has
// chapters to show.
QList<RhythmTreeOutlineNode> RhythmTreeKind::_chaptersOfBeat(const RhythmTreeOutlineNode &beat) const {
    if (_chapters.bodyChapters.isEmpty()) return {};
    return rhythmChaptersOfBeat(_owners, beat, _chapters.bodyChapters, _chapters.numbering);
}

// The list is limited by rhythmUnassignedChapterLimit, while _unassignedChaptersTitle passes on
// the full number of unassigned chapters. The number given to the title can therefore be larger
// than the number of cards.
QList<RhythmTreeOutlineNode> RhythmTreeKind::_unassignedChapterNodes() const {
    return rhythmUnassignedChapterNodes(_owners, _outline.root, _chapters.bodyChapters, _chapters.numbering,
                                        rhythmUnassignedChapterLimit);
}

QString RhythmTreeKind::_unassignedChaptersTitle() const {
    return rhythmUnassignedChaptersTitle(&workspace(), _owners.unassigned.size());
}

// Gives the localized range text for a card. Prefaces and appendices get an empty string, a
// chapter shows its own number, the group shows the span of its listed chapters, and other nodes
// use their own label. Callers treat empty as "no range".
QString RhythmTreeKind::_rangeLine(const RhythmTreeOutlineNode &node) const {
    QString range;
    if (node.level == RhythmTreeOutlineLevel::ancillary) return {};
    if (node.level == RhythmTreeOutlineLevel::chapter) {
        // Falls back to the start of the node's range when the chapter carries no number of its
        // own.
        range = QString::number(node.chapterNumber.value_or(int(node.startChapter)));
    } else if (node.id() == RhythmOutlineChapters::unassignedGroupId) {
        // The group has no range of its own: the numbers of the chapters it lists.
        if (node.children.isEmpty()) return {};
        // The children need not be in numerical order, so both ends are searched for: chapters 7,
        // 3 and 12 give "3-12", and a single chapter 7 gives "7". Gaps are not shown.
        int first = node.children.first().chapterNumber.value_or(0);
        int last = first;
        for (const RhythmTreeOutlineNode &child : node.children) {
            first = std::min(first, child.chapterNumber.value_or(0));
            last = std::max(last, child.chapterNumber.value_or(0));
        }
        range = first == last ? QString::number(first) : QString::number(first) + QLatin1Char('-') + QString::number(last);
    } else {
        range = node.chapterRangeLabel();
    }
    return rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.chapterRange"), {{QStringLiteral("range"), range}});
}

QString RhythmTreeKind::_levelName(RhythmTreeOutlineLevel level) const {
    // There is no default label, so compilers that check enum switches can point out a level added
    // later. The empty return after the switch serves a value outside the enum.
    switch (level) {
    case RhythmTreeOutlineLevel::book: return rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.depth.book"));
    case RhythmTreeOutlineLevel::stage: return rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.depth.stage"));
    case RhythmTreeOutlineLevel::beat: return rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.depth.beat"));
    case RhythmTreeOutlineLevel::chapter:
        return rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.depth.chapter"));
    case RhythmTreeOutlineLevel::ancillary:
        return rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.depth.ancillary"));
    }
    return {};
}

// An unknown id is returned as it is, so the caller still gets a name. The group is named without
// a level, and a node without a range uses a wording of its own, so that no empty placeholder is
// read aloud.
QString RhythmTreeKind::accessibleNodeName(const QString &nodeId) const {
    const RhythmTreeOutlineNode *node = _nodeById(nodeId);
    if (!node) return nodeId;
    const QString range = _rangeLine(*node);
    if (node->id() == RhythmOutlineChapters::unassignedGroupId) {
        return range.isEmpty() ? node->title
                               : rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.view.groupAccessibleName"),
                                                     {{QStringLiteral("title"), node->title}, {QStringLiteral("range"), range}});
    }
    const QHash<QString, QString> args{{QStringLiteral("level"), _levelName(node->level)},
                                       {QStringLiteral("title"), node->title},
                                       {QStringLiteral("range"), range}};
    return rhythmWorkspaceText(&workspace(),
                               range.isEmpty() ? QStringLiteral("rhythmTree.view.nodeAccessibleNameNoRange")
                                               : QStringLiteral("rhythmTree.view.nodeAccessibleName"),
                               args);
}

// Loading chapters.

void RhythmTreeKind::_applyChapters(const QList<StoryChapter> &loaded) {
    // The order matters. The chapters and the loaded flag are set before the refresh, because
    // buildOutline uses the numbering only once the flag is true. The toolbar follows, as it looks
    // up its node in the outline and the chapter map, and the signal comes last, when listeners
    // can read the new state.
    _chapters._applyOutlineChapters(loaded);
    _chaptersLoaded = true;
    workspace().refresh();
    _buildToolbar();
    emit chaptersApplied();
}

UiTask<> RhythmTreeKind::_loadOutlineChapters() {
    // The first load runs once: the flag is set before the wait, so a second call during it
    // returns at once. After a failure it is cleared again, which allows another attempt.
    if (_chaptersRequested || !_params.loadChapters) co_return;
    _chaptersRequested = true;
    // The local copy keeps the loader alive in the coroutine frame; setParams may replace _params
    // while the load is still waiting.
    const auto load = _params.loadChapters;
    QList<StoryChapter> loaded;
    try {
        loaded = co_await load();
    } catch (...) {
        qWarning().noquote() << "[rhythm] chapters not loaded:" << describeException(std::current_exception());
        _chaptersRequested = false;
        co_return;
    }
    _applyChapters(loaded);
}

void RhythmTreeKind::reloadOutlineChapters() { detachTask(this, _reloadOutlineChaptersTask(), rhythmWorkspaceSource); }

UiTask<> RhythmTreeKind::_reloadOutlineChaptersTask() {
    // Unlike the first load this one ignores _chaptersRequested: each call reads again, since it
    // follows a change to the chapters.
    if (!_params.loadChapters) co_return;
    const auto load = _params.loadChapters;
    QList<StoryChapter> loaded;
    try {
        loaded = co_await load();
    } catch (...) {
        // The lists shown stay as they were.
        qWarning().noquote() << "[rhythm] chapters not reloaded:" << describeException(std::current_exception());
        co_return;
    }
    _applyChapters(loaded);
}

// The map.

TreeWorkspaceVisibleGraph RhythmTreeKind::buildVisibleGraph() {
    // Works in two passes. The first lists the nodes to show with their parent and fold state; the
    // second turns that list into graph nodes, edges and cards. Besides its result it refills
    // _chapterNodesById, _beatsWithChapters and _group, on which the lookups, taps and toggles
    // rely until the next build.
    TreeWorkspaceVisibleGraph visible;
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    // The canvas may be missing when a map is built, so the edge pen is set only if there is one.
    if (workspace().canvas()) {
        workspace().canvas()->setEdgePen(QPen(rhythmOr(colors.outlineVariant, colors.onBackground), 2.4, Qt::SolidLine,
                                  Qt::RoundCap, Qt::RoundJoin));
    }
    const TreeIdSet &collapsed = workspace().collapsedIds();
    const QStringList collapsedList = collapsed.values();
    const QSet<QString> collapsedSet(collapsedList.cbegin(), collapsedList.cend());
    // The outline is flattened no deeper than the beats. Chapters are not taken from it: they are
    // inserted below from the ownership data.
    const QList<RhythmTreeOutlineNode> shown = _outline.flatten(collapsedSet, depthOf(RhythmTreeOutlineLevel::beat));

    // Both are cleared first so that chapters and beats from an earlier build cannot be found by
    // id any more.
    _chapterNodesById.clear();
    _beatsWithChapters.clear();
    struct Entry {
        RhythmTreeOutlineNode node;
        QString parentId;
        bool hasToggle = false;
        bool collapsed = false;
    };
    // A parent has to stand ahead of its children in this list, because the second pass looks up
    // the parent's index when it adds a child. Example: a book, a folded stage, an open stage, its
    // beat with chapters 4 and 5 shown, and last the group.
    QList<Entry> entries;
    entries.reserve(shown.size());
    const int beatDepth = depthOf(RhythmTreeOutlineLevel::beat);
    for (const RhythmTreeOutlineNode &node : shown) {
        const QString id = node.id();
        Entry entry{node, node.parentId.value_or(QString())};
        // This toggle is for the levels above beat. A beat gets one below, and only if it owns
        // chapters.
        entry.hasToggle = node.hasChildren() && depthOf(node.level) < beatDepth;
        entry.collapsed = collapsed.contains(id);
        const bool ownsChapters = node.level == RhythmTreeOutlineLevel::beat && _owners.chapterCountOfBeat(id) > 0;
        if (ownsChapters) {
            _beatsWithChapters.insert(id);
            entry.hasToggle = true;
            // A beat's fold state comes from _expandedChapterBeatId and not from the collapsed
            // ids. As that holds a single id, at most one beat shows its chapters at a time.
            entry.collapsed = _expandedChapterBeatId != id;
        }
        entries << entry;
        if (ownsChapters && _expandedChapterBeatId == id && !collapsed.contains(id)) {
            // The chapter nodes of a beat are made when it is first unfolded and then reused from
            // the cache.
            auto cached = _chapters.chapterNodesByBeat.find(id);
            if (cached == _chapters.chapterNodesByBeat.end()) {
                cached = _chapters.chapterNodesByBeat.insert(id, _chaptersOfBeat(node));
            }
            for (const RhythmTreeOutlineNode &chapter : std::as_const(*cached)) {
                _chapterNodesById.insert(chapter.id(), chapter);
                entries << Entry{chapter, id};
            }
        }
    }
    // Reset before the check, so a map in which every chapter has an owner leaves no old group for
    // _nodeById or cardToggled to find.
    _group.reset();
    QList<RhythmTreeOutlineNode> unassigned = _unassignedChapterNodes();
    if (!unassigned.isEmpty()) {
        // The group hangs under the book as its last entry, after all outline nodes, and is made
        // only when there is a chapter to put in it.
        _group = rhythmUnassignedGroupNode(_outline.root, _unassignedChaptersTitle(), unassigned);
        Entry group{*_group, _outline.root.id()};
        group.hasToggle = true;
        group.collapsed = !_chapters.unassignedExpanded;
        entries << group;
        for (const RhythmTreeOutlineNode &chapter : std::as_const(unassigned)) {
            // Recorded even while the group is folded, so these chapters can be looked up and
            // selected by id without having a card on the map.
            _chapterNodesById.insert(chapter.id(), chapter);
            if (_chapters.unassignedExpanded) entries << Entry{chapter, RhythmOutlineChapters::unassignedGroupId};
        }
    }

    const bool summaries = workspace().viewSettings().showSummary;
    QHash<QString, std::shared_ptr<const TreeMapCard>> faces;
    for (const Entry &entry : std::as_const(entries)) {
        const int index = visible.graph.addNode(entry.node.id());
        // A node without a parent id gets -1 and so becomes a root. A parent that is not in the
        // graph yields a negative index as well, and the node is then added without an edge.
        const int parent = entry.parentId.isEmpty() ? -1 : visible.graph.indexOf(entry.parentId);
        if (parent >= 0 && parent != index) visible.graph.addEdge(parent, index);
        const RhythmTreeOutlineNode &node = entry.node;
        const bool chapter = node.level == RhythmTreeOutlineLevel::chapter;
        // Chapters never show a summary on their card, whatever the view setting says.
        const QString summary = summaries && !chapter ? node.summary : QString();
        TreeCardContent content;
        content.title = node.title;
        content.summary = summary;
        content.hasToggle = entry.hasToggle;
        content.collapsed = entry.collapsed;
        // The book's card goes without a range line, although _rangeLine can supply one for its
        // accessible name.
        const QString rangeLine = node.level == RhythmTreeOutlineLevel::book ? QString() : _rangeLine(node);
        // Measuring a face lays out its text: an unchanged node keeps the one it had.
        const TreeMapCardContent look = RhythmMapNodeCard::contentOf(node.level, node.title, rangeLine, summary);
        // The subscript creates an empty pointer for a node that has no face yet, which the next
        // line fills. A face is also replaced when its level, title, range or summary differs from
        // what it shows.
        std::shared_ptr<const TreeMapCard> &face = _faces[node.id()];
        if (!face || !face->shows(look)) face = std::make_shared<const TreeMapCard>(look);
        faces.insert(node.id(), face);
        content.face = face;
        const RhythmMapNodeCard::Colors card = RhythmMapNodeCard::colorsOf(node.level);
        QColor ring = card.border;
        // The book's toggle ring is its text colour at half opacity; the other levels use their
        // card's border colour.
        if (node.level == RhythmTreeOutlineLevel::book) {
            ring = card.text;
            ring.setAlphaF(0.5);
        }
        content.toggleStyle = TreeNodeCollapseToggle::Style{card.fill, card.text, ring};
        content.toggleScaling = TreeNodeCollapseToggle::Scaling::whole;
        visible.cards.insert(node.id(), content);
    }
    // Replacing the whole cache drops the faces of nodes that are no longer on the map, so it does
    // not grow with each fold and unfold.
    _faces = std::move(faces);
    // Directly connected listeners run before the caller has received the returned graph: they can
    // read this object's lookups, but must not count on the canvas showing the new map.
    emit mapRebuilt();
    return visible;
}

// The pointer leads into the graph and is valid only as long as that graph is unchanged. A missing
// graph and an unknown id both give null.
const TreeGraphNode *RhythmTreeKind::_graphNodeById(const TreeGraph *graph, const QString &id) {
    if (!graph) return nullptr;
    const int index = graph->indexOf(id);
    return index < 0 ? nullptr : &graph->node(index);
}

// Selection and gestures.

void RhythmTreeKind::selectNode(const QString &nodeId) {
    // Setting toolbarId triggers _buildToolbar through the connection made in attach. The outline
    // state is persisted last, after both holders have the new id.
    workspace().toolbarId()->setValue(nodeId);
    workspace().selectedId()->setValue(nodeId);
    notifyNodeSelected(nodeId);
    workspace()._persistOutlineState();
}

// Reports selections to the host as graph nodes. Unknown ids, placeholders and chapters are
// dropped here, so onNodeSelected is not called for them.
void RhythmTreeKind::notifyNodeSelected(const QString &nodeId) {
    const RhythmTreeOutlineNode *node = _nodeById(nodeId);
    if (!node || node->isPlaceholder() || node->level == RhythmTreeOutlineLevel::chapter) return;
    if (_params.onNodeSelected) _params.onNodeSelected(node->node);
}

// Selecting a chapter changes the two holders but, unlike selectNode, neither tells the host nor
// persists the outline state.
void RhythmTreeKind::_selectChapterNode(const QString &chapterId) {
    workspace().selectedId()->setValue(chapterId);
    workspace().toolbarId()->setValue(chapterId);
}

void RhythmTreeKind::cardPressed(const QString &nodeId) {
    // Records whether the card was selected before this press. It must run before the selection
    // changes below; afterwards every pressed card would look selected and the first tap would
    // already open it.
    _pressed = std::make_pair(nodeId, workspace().selectedId()->value() == nodeId);
    if (nodeId == RhythmOutlineChapters::unassignedGroupId) return;
    if (_chapterNodesById.contains(nodeId)) _selectChapterNode(nodeId);
    else if (_outline.nodesById.contains(nodeId)) selectNode(nodeId);
}

void RhythmTreeKind::cardTapped(const QString &nodeId) {
    // Enter on the focused card has no pointer down: it reads the selection as it is.
    const bool pressed = _pressed && _pressed->first == nodeId;
    // The first tap selects and the next one opens. Pressing an unselected card A stores (A,
    // false) and selects it, so the tap stops here; the second press stores (A, true) and the tap
    // goes on to _openNode.
    const bool wasSelected = pressed ? _pressed->second : workspace().selectedId()->value() == nodeId;
    _pressed.reset();
    if (!wasSelected) {
        // Without a press nothing has been selected yet, so this does the press's work. The reset
        // that follows removes the record cardPressed has just written, which would otherwise be
        // taken for a real press by the next tap.
        if (!pressed) cardPressed(nodeId);
        _pressed.reset();
        return;
    }
    _openNode(nodeId);
}

// A chapter opens its detail sheet and other nodes open the reader. The group has no content of
// its own to open.
void RhythmTreeKind::_openNode(const QString &nodeId) {
    if (nodeId == RhythmOutlineChapters::unassignedGroupId) return;
    if (_chapterNodesById.contains(nodeId)) {
        detachTask(this, _openChapterDetail(nodeId), rhythmWorkspaceSource);
        return;
    }
    const RhythmTreeOutlineNode *node = _nodeById(nodeId);
    if (node && nodeReaderOpener) nodeReaderOpener(*node);
}

// Three kinds of folding are kept in three places: the group in _chapters, a beat's chapters in
// _expandedChapterBeatId, and the upper levels in the workspace's collapsed ids. The beat check
// precedes the general one so that its toggle never touches the collapsed ids.
void RhythmTreeKind::cardToggled(const QString &nodeId) {
    if (nodeId == RhythmOutlineChapters::unassignedGroupId) {
        if (_group) _toggleUnassignedChapters();
        return;
    }
    if (_beatsWithChapters.contains(nodeId)) {
        _toggleChapterExpansion(nodeId);
        return;
    }
    const RhythmTreeOutlineNode *node = _nodeById(nodeId);
    // Repeats the condition under which buildVisibleGraph gives a node its toggle, so a toggle on
    // any other card changes nothing.
    if (node && node->hasChildren() && depthOf(node->level) < depthOf(RhythmTreeOutlineLevel::beat)) {
        workspace()._toggleCollapse(nodeId);
    }
}

// Folding.

void RhythmTreeKind::expandNode(const QString &nodeId) {
    // Works on a copy and hands it back in one call, so removing this node and folding the others
    // arrive as a single change.
    TreeIdSet collapsed = workspace().collapsedIds();
    collapsed.remove(nodeId);
    const RhythmTreeOutlineNode *node = _nodeById(nodeId);
    // With singleExpand, opening one stage folds all others. With stages 1, 2 and 3 and stage 1
    // open, expanding 2 leaves 1 and 3 collapsed. Expanding a node of another level folds nothing
    // else.
    if (workspace().viewSettings().singleExpand && node && node->level == RhythmTreeOutlineLevel::stage) {
        const RhythmTreeOutline fresh = _freshOutline();
        const std::function<void(const RhythmTreeOutlineNode &)> walk = [&](const RhythmTreeOutlineNode &n) {
            if (n.level == RhythmTreeOutlineLevel::stage && n.id() != nodeId) collapsed.insert(n.id());
            for (const RhythmTreeOutlineNode &child : n.children) walk(child);
        };
        walk(fresh.root);
    }
    workspace()._setCollapsedIds(collapsed);
}

void RhythmTreeKind::_toggleChapterExpansion(const QString &beatId) {
    // An empty optional differs from any id, so this is also true when no beat is unfolded.
    // Unfolding a second beat overwrites the id and thereby folds the first.
    const bool expanding = _expandedChapterBeatId != beatId;
    _expandedChapterBeatId = expanding ? std::optional<QString>(beatId) : std::nullopt;
    workspace()._refreshFolding();
    // Folding stops here: selection and view stay put, and only unfolding selects the beat and
    // fits the map.
    if (!expanding) return;
    workspace().selectedId()->setValue(beatId);
    notifyNodeSelected(beatId);
    const QPointer<RhythmTreeKind> self(this);
    const QString graphId = workspace().graphId();
    // Fitting waits for the next turn of the event loop, after the work now in progress. By then
    // another graph may be shown or the workspace hidden, so both are checked; the graph id was
    // captured beforehand for that comparison.
    QTimer::singleShot(0, this, [self, graphId] {
        if (self && self->workspace().graphId() == graphId && self->workspace().isVisible()) self->workspace()._fitToViewport();
    });
}

void RhythmTreeKind::_toggleUnassignedChapters() {
    const QString groupId = RhythmOutlineChapters::unassignedGroupId;
    // The group's position is copied before the refresh, because the node pointer would not
    // survive a new graph. It stays empty when the group has no node on the canvas, and
    // _settleAfterCollapseToggle receives it together with the new state.
    std::optional<QPointF> previous;
    if (const TreeGraphNode *node = _graphNodeById(workspace().canvas() ? &workspace().canvas()->graph() : nullptr, groupId)) {
        previous = node->position;
    }
    _chapters.toggleUnassignedChapters();
    workspace()._refreshFolding();
    workspace()._settleAfterCollapseToggle(previous, _chapters.unassignedExpanded, groupId);
}

// Dragging.

bool RhythmTreeKind::_mayDragRhythmNode(const QString &nodeId) const {
    // Dragging is for real stages and beats on a writable work. Nodes with a synthetic id are
    // refused, as are chapters and the group, which are not in nodesById.
    if (_params.readOnly) return false;
    const auto found = _outline.nodesById.constFind(nodeId);
    if (found == _outline.nodesById.constEnd() || found->syntheticId) return false;
    return found->level == RhythmTreeOutlineLevel::stage || found->level == RhythmTreeOutlineLevel::beat;
}

void RhythmTreeKind::handleReorder(const QString &nodeId, int targetIndex) {
    // Checked again on the drop and not only at the start of a drag, since the params or the
    // outline may have changed in between.
    if (!_mayDragRhythmNode(nodeId) || !workspace().canvas()) return;
    const RhythmTreeOutlineNode node = _outline.nodesById.value(nodeId);
    const TreeGraph &graph = workspace().canvas()->graph();
    const int self = graph.indexOf(nodeId);
    const int parent = node.parentId ? graph.indexOf(*node.parentId) : -1;
    if (self < 0 || parent < 0) return;
    // The canvas counts every sibling (prefaces, appendices, the group); the move counts only
    // the node's own kind.
    const auto sameKind = [&](int index) {
        const auto found = _outline.nodesById.constFind(graph.node(index).key);
        return found != _outline.nodesById.constEnd() && !found->syntheticId && found->level == node.level;
    };
    // Both indices leave out the dragged node. Take the siblings preface, A, B, C and group, with
    // A dropped at canvas index 3 among the others: B and C lie before that point, so target is 2,
    // while ownIndex is 0. The host is asked to move A to 2, which gives B, C, A.
    int ownIndex = 0;
    int target = 0;
    int seen = 0;
    for (int sibling : graph.successors(parent)) {
        if (sibling == self) continue;
        if (seen < targetIndex && sameKind(sibling)) ++target;
        ++seen;
    }
    for (int sibling : graph.successors(parent)) {
        if (sibling == self) break;
        if (sameKind(sibling)) ++ownIndex;
    }
    // Passing only siblings of another kind, such as dragging the first stage ahead of a preface,
    // leaves both indices equal and asks for no move.
    if (target == ownIndex) return;
    if (_params.onReorderNode) _params.onReorderNode(node.node, target);
}

// Toolbars.

void RhythmTreeKind::placeLayers() { workspace()._placeHintAndToolbar(nullptr, _toolbar, layerInset, layerInset, toolbarHeight); }

void RhythmTreeKind::_buildToolbar() {
    // The old bar goes first, so a selection that gets no toolbar, such as the group or a node
    // that has vanished, leaves none behind.
    TreeWorkspace::_dropToolbar(_toolbar);
    const std::optional<QString> id = workspace().toolbarId()->value();
    if (!id || *id == RhythmOutlineChapters::unassignedGroupId) return;
    QWidget *bar = nullptr;
    if (const auto found = _outline.nodesById.constFind(*id); found != _outline.nodesById.constEnd()) {
        bar = _buildNodeToolbar(*found);
    } else if (*id == _outline.root.id()) {
        bar = _buildNodeToolbar(_outline.root);
    } else if (const auto chapter = _chapterNodesById.constFind(*id); chapter != _chapterNodesById.constEnd()) {
        bar = _buildChapterToolbar(*chapter);
    }
    if (!bar) return;
    _toolbar = bar;
    // The bar is placed before it is shown, so it does not appear for a moment in the canvas's
    // corner.
    placeLayers();
    bar->show();
}

// Returns the bar, or null when this node gets none. The buttons depend on the level: adding
// offers the next level down or a sibling, and placeholders can be neither edited nor deleted.
QWidget *RhythmTreeKind::_buildNodeToolbar(const RhythmTreeOutlineNode &node) {
    // Prefaces and appendices carry the book's graph node: editing or deleting them would
    // reach the book, so they get no toolbar. Nothing on a read-only work writes.
    if (_params.readOnly || node.level == RhythmTreeOutlineLevel::ancillary ||
        node.level == RhythmTreeOutlineLevel::chapter) {
        return nullptr;
    }
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    const bool book = node.level == RhythmTreeOutlineLevel::book;
    const bool placeholder = node.isPlaceholder();
    const bool stage = rhythmIsNode(node, RhythmTreeOutlineLevel::stage);
    const bool beat = rhythmIsNode(node, RhythmTreeOutlineLevel::beat);
    auto *bar = new RhythmToolbarBar(16, 0.35, workspace().canvasArea());
    bar->setObjectName(QStringLiteral("rhythm-node-toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);
    const QPointer<RhythmTreeKind> self(this);
    // A copy, because node refers into _outline, which a rebuild replaces while the buttons still
    // exist. The same copy is handed to the callbacks.
    const StoryGraphNode graphNode = node.node;
    const auto button = [&](const char *key, const QString &tip, const QIcon &icon,
                            const std::function<void(const StoryGraphNode &)> &handler, bool hides) {
        auto *control = new QToolButton(bar);
        control->setObjectName(QString::fromLatin1(key));
        control->setIcon(icon);
        control->setIconSize(QSize(22, 22));
        control->setMinimumSize(36, 36);
        control->setAutoRaise(true);
        control->setToolTip(sharedPlainToolTip(tip));
        control->setAccessibleName(tip);
        // A callback that is absent leaves its button visible but disabled, so the row looks the
        // same whether or not the host supplies that action.
        control->setEnabled(bool(handler));
        connect(control, &QToolButton::clicked, this, [self, handler, hides, graphNode] {
            if (!self || !handler) return;
            // Hiding keeps the selection: only the toolbar goes.
            if (hides) self->_hideNodeToolbar();
            handler(graphNode);
        });
        return control;
    };
    const QColor ink = colors.onSurface;
    // One button adds a stage from either level: from the book as a child, from a stage as a
    // sibling. The handler gets the selected node in both cases and learns from the callback which
    // is meant.
    if (book || stage) {
        row->addWidget(button("rhythm-toolbar-add-act", rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.addAct")),
                              rhythmAddNodeToolbarIcon(QStringLiteral("agenda"), ink),
                              book ? _params.onAddChild : _params.onAddSibling, true));
    }
    // The same scheme one level down: a stage takes the new beat as a child, a beat takes it as a
    // sibling.
    if (stage || beat) {
        row->addWidget(button("rhythm-toolbar-add-beat", rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.addBeat")),
                              rhythmAddNodeToolbarIcon(QStringLiteral("stream"), ink),
                              stage ? _params.onAddChild : _params.onAddSibling, true));
    }
    // This action has no disabled form: without the callback the button is left out. Its click
    // reads the callback from _params at that moment, unlike the other buttons, which keep the one
    // they were built with.
    if (book && _params.onAnalyzeBook) {
        const QString text = rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.analyzeBook"));
        auto *analyze = new QToolButton(bar);
        analyze->setObjectName(QStringLiteral("rhythm-toolbar-analyze-book"));
        analyze->setText(text);
        analyze->setAccessibleName(text);
        analyze->setToolButtonStyle(Qt::ToolButtonTextOnly);
        analyze->setAutoRaise(true);
        analyze->setMinimumHeight(36);
        connect(analyze, &QToolButton::clicked, this, [self] {
            if (self && self->_params.onAnalyzeBook) self->_params.onAnalyzeBook();
        });
        row->addWidget(analyze);
    }
    row->addStretch(1);
    if (!placeholder) {
        row->addWidget(button("rhythm-toolbar-edit", rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.editShort")),
                              sharedLineIcon(QStringLiteral("pencil"), ink, 22), _params.onEditNode, false));
    }
    if (beat) {
        row->addWidget(button("rhythm-toolbar-chapters",
                              rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.editChapters")),
                              rhythmGlyphIcon(QStringLiteral("numbered"), ink), _params.onOpenChapterPlanner, false));
    }
    if (!placeholder) {
        const QString tip = rhythmWorkspaceText(&workspace(), book ? QStringLiteral("rhythmTree.toolbar.deleteBookBlocked")
                                                           : QStringLiteral("rhythmTree.toolbar.delete"));
        QToolButton *remove = button("rhythm-toolbar-delete", tip, sharedLineIcon(QStringLiteral("delete"), colors.error, 22),
                                     _params.onDeleteNode, true);
        // For the book this overrides the enabled state that the helper derived from onDeleteNode,
        // so the book cannot be deleted from here even when the host handles deletion.
        if (book) {
            remove->setEnabled(false);
            // A disabled button shows no tool tip of its own; the bar's tells why.
            remove->setAttribute(Qt::WA_AlwaysShowToolTips);
        }
        row->addWidget(remove);
    }
    return bar;
}

QWidget *RhythmTreeKind::_buildChapterToolbar(const RhythmTreeOutlineNode &node) {
    if (_params.readOnly) return nullptr;
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    // The parent is the last node on the path from the root to the chapter's parent id. With no
    // parent id or an empty path there is no parent, and the button for adding a chapter is
    // disabled.
    const QList<RhythmTreeOutlineNode> path = node.parentId ? _freshOutline().pathTo(*node.parentId)
                                                            : QList<RhythmTreeOutlineNode>();
    const std::optional<StoryGraphNode> parent =
        path.isEmpty() ? std::nullopt : std::optional<StoryGraphNode>(path.last().node);
    auto *bar = new RhythmToolbarBar(24, 0.2, workspace().canvasArea());
    bar->setObjectName(QStringLiteral("rhythm-node-toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(2);
    const QPointer<RhythmTreeKind> self(this);
    // Copied into the button actions in place of the node, which belongs to a map that a later
    // refresh rebuilds. An empty id disables editing and deleting.
    const QString chapterId = node.chapterId.value_or(QString());
    const auto button = [&](const char *key, const QString &tip, const QIcon &icon, bool enabled,
                            std::function<void()> action) {
        auto *control = new QToolButton(bar);
        control->setObjectName(QString::fromLatin1(key));
        control->setIcon(icon);
        control->setIconSize(QSize(22, 22));
        control->setMinimumSize(40, 36);
        control->setAutoRaise(true);
        control->setToolTip(sharedPlainToolTip(tip));
        control->setAccessibleName(tip);
        control->setEnabled(enabled);
        connect(control, &QToolButton::clicked, this, [self, action] {
            if (self && action) action();
        });
        return control;
    };
    const QColor ink = colors.onSurface;
    row->addWidget(button("rhythm-toolbar-add-chapter", rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.addChapter")),
                          rhythmGlyphIcon(QStringLiteral("postAdd"), ink), parent && _params.onOpenChapterPlanner,
                          [self, parent] {
                              if (self && parent && self->_params.onOpenChapterPlanner) {
                                  self->_params.onOpenChapterPlanner(*parent);
                              }
                          }));
    row->addStretch(1);
    row->addWidget(button("rhythm-toolbar-edit-chapter", rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.editChapter")),
                          sharedLineIcon(QStringLiteral("pencil"), ink, 22), !chapterId.isEmpty(), [self, chapterId] {
                              if (self) detachTask(self, self->_editChapterMeta(chapterId), rhythmWorkspaceSource);
                          }));
    row->addWidget(button("rhythm-toolbar-delete-chapter",
                          rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.deleteChapter")),
                          sharedLineIcon(QStringLiteral("delete"), colors.error, 22), !chapterId.isEmpty(),
                          [self, chapterId] {
                              if (self) detachTask(self, self->_deleteChapter(chapterId), rhythmWorkspaceSource);
                          }));
    return bar;
}

// Chapter actions. Each checks after every wait that the workspace is still there.

void RhythmTreeKind::_showFailure(const QString &message) {
    // A blank message would show an empty bar, so a general text takes its place.
    const QString text =
        TextRules::isBlank(message) ? rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.detail.actionFailed")) : message;
    AppSnackBar::show(&workspace(), text);
}

// The id is taken by value: the coroutine goes on after its caller has returned, when a reference
// could point to a string that is gone. The other chapter tasks do the same.
UiTask<> RhythmTreeKind::_deleteChapter(QString chapterId) {
    if (chapterId.isEmpty() || _params.readOnly || !_params.repository) co_return;
    SharedConfirmSheet sheet;
    sheet.title = rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.deleteChapterTitle"));
    sheet.body = rhythmWorkspaceText(&workspace(), QStringLiteral("rhythmTree.toolbar.deleteChapterBody"));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QStringLiteral("messageDelete"));
    sheet.objectPrefix = QStringLiteral("rhythm-delete-chapter");
    sheet.confirmName = QStringLiteral("delete");
    // The default choice is to cancel, so confirming the sheet by habit does not delete the
    // chapter.
    sheet.cancelIsDefault = true;
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    sheet.confirmColors = std::make_pair(colors.error, colors.onError);
    // A copy, so that replacing the confirm member while the question is open does not destroy the
    // function still in use.
    const auto ask = confirm;
    const bool yes = co_await ask(&workspace(), std::move(sheet));
    // A workspace hidden while the question was open counts as a refusal: nothing is deleted.
    if (!yes || !workspace().isVisible()) co_return;
    // Holds the repository for the duration of the call, even if setParams puts another one in
    // _params meanwhile.
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    try {
        co_await repository->deleteChapter(chapterId);
    } catch (...) {
        const QString message = describeException(std::current_exception());
        qWarning().noquote() << "[rhythm] chapter not deleted:" << message;
        _showFailure(message);
        co_return;
    }
    if (!workspace().isVisible()) co_return;
    // Toolbar and selection still point to the deleted chapter, so they are cleared before the
    // reload rebuilds the map without it.
    _hideNodeToolbar();
    workspace().selectedId()->setValue(std::nullopt);
    co_await _reloadOutlineChaptersTask();
}

UiTask<> RhythmTreeKind::_editChapterMeta(QString chapterId) {
    if (chapterId.isEmpty() || _params.readOnly || !_params.repository) co_return;
    const auto found = std::find_if(_chapters.bodyChapters.cbegin(), _chapters.bodyChapters.cend(),
                                    [&chapterId](const StoryChapter &chapter) { return chapter.id == chapterId; });
    if (found == _chapters.bodyChapters.cend()) co_return;
    // A copy is needed across the wait: a reload can replace bodyChapters while the editor is open
    // and leave the iterator dangling.
    const StoryChapter chapter = *found;
    const auto edit = chapterMetaEditor;
    const std::optional<ChapterMetaEdit> answer = co_await edit(&workspace(), chapter.summary, chapter.title);
    // A cancelled editor gives no answer, and then nothing is written or reloaded.
    if (!answer || !workspace().isVisible()) co_return;
    const std::shared_ptr<StoryRepository> repository = _params.repository;
    try {
        // Summary comes before title, here as in the editor call above. Both are strings, so
        // swapping them would compile and store each in the other's place.
        co_await repository->updateChapterOutline(chapterId, answer->summary, answer->title);
    } catch (...) {
        // The author learns why nothing changed; the lists stay as they were.
        const QString message = describeException(std::current_exception());
        qWarning().noquote() << "[rhythm] chapter outline not saved:" << message;
        _showFailure(message);
        co_return;
    }
    co_await _reloadOutlineChaptersTask();
}

UiTask<> RhythmTreeKind::_openChapterDetail(QString chapterId) {
    if (chapterId.isEmpty()) co_return;
    const auto found = std::find_if(_chapters.bodyChapters.cbegin(), _chapters.bodyChapters.cend(),
                                    [&chapterId](const StoryChapter &chapter) { return chapter.id == chapterId; });
    // A chapter that is not in the loaded list, or a missing repository, rules out the detail
    // sheet. The host is then asked to open the chapter by its id, if it offers that.
    if (found == _chapters.bodyChapters.cend() || !_params.repository) {
        if (_params.onOpenChapter) _params.onOpenChapter(chapterId);
        co_return;
    }
    const QPointer<RhythmTreeKind> self(this);
    ChapterDetailSheetOptions options;
    options.repository = std::make_shared<StoryRepositoryChapterDetailStore>(_params.repository);
    // The work id comes from the graph when there is one, and otherwise from the work in the
    // params.
    options.workId = _params.bundle ? _params.bundle->graph.workId : _params.work.id;
    options.chapter = *found;
    // The sheet may outlast this object, so its callbacks hold a guarded pointer and do nothing
    // once the object is gone.
    options.onChanged = [self] {
        if (self) self->reloadOutlineChapters();
    };
    // Prose generation is offered only when an opener has been set and the work can be written to.
    if (proseGenerationOpener && !_params.readOnly) {
        options.onOpenProseGeneration = [self](const QString &id) {
            if (self) detachTask(self, self->_openProseGeneration(id), rhythmWorkspaceSource);
        };
    }
    const auto openChapter = _params.onOpenChapter;
    // Captures the callback itself and not this object, so it does not depend on the workspace
    // still existing.
    if (openChapter) options.onOpenProse = [openChapter](const QString &id) { openChapter(id); };
    const auto open = chapterDetailOpener;
    co_await open(&workspace(), std::move(options));
}

UiTask<> RhythmTreeKind::_openProseGeneration(QString chapterId) {
    if (!workspace().isVisible() || !proseGenerationOpener) co_return;
    const auto open = proseGenerationOpener;
    co_await open(&workspace(), chapterId);
    // Reloads once the opened screen has finished, without asking whether anything was generated
    // there.
    co_await _reloadOutlineChaptersTask();
}

// The panel.

QWidget *RhythmTreeKind::buildOutlinePanel(QWidget *parent) {
    const QPointer<RhythmTreeKind> self(this);
    TreeOutlineActions actions = workspace()._outlineActions([self](const QString &id) {
        const RhythmTreeOutlineNode *node = self->_nodeById(id);
        if (node && self->nodeReaderOpener && id != RhythmOutlineChapters::unassignedGroupId) self->nodeReaderOpener(*node);
    });
    actions.openChapter = [self](const QString &chapterId) {
        if (self) detachTask(self, self->_openChapterDetail(chapterId), rhythmWorkspaceSource);
    };
    // The keyboard stays on the row it folded.
    actions.toggle = [self, fold = actions.toggle](const QString &id, bool expanded) {
        // The replacement calls the original toggle, captured as fold before it was overwritten.
        if (!self) return;
        // Stored before folding, so that rows refreshed as a result of the fold can already find
        // the row that keeps the keyboard focus.
        self->_outlineFocusId = id;
        fold(id, expanded);
    };
    // The side panel is refreshed with the map; the drawer's panel follows the map instead.
    return new RhythmOutlinePanel(this, actions, parent == nullptr, parent);
}

bool RhythmTreeKind::refreshOutlinePanel(QWidget *panel) {
    // The cast lets the caller pass any panel: a null pointer or another widget type gives false,
    // and nothing is refreshed.
    auto *outline = qobject_cast<RhythmOutlinePanel *>(panel);
    if (!outline) return false;
    outline->refreshRows();
    return true;
}

} // namespace inkvale
