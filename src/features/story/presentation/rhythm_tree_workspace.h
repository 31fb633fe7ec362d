#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "features/story/presentation/chapter_meta_editor_sheet.h"
#include "features/story/presentation/rhythm_outline_chapter_nodes.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "features/story/presentation/tree_workspace.h"
#include "shared/presentation/shared_confirm_sheet.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;
class TreeMapCard;

// What the host hands the rhythm map on every rebuild. The map never writes the tree: each
// change goes back through these actions and the host rebuilds it with fresh data. Only
// chapter records (delete, title and summary) are written here, through the repository.
struct RhythmTreeWorkspaceParams {
    RhythmTreeWorkspaceController *controller = nullptr;
    // Compared by identity: another object means the host reloaded, and so do the chapters.
    std::shared_ptr<const StoryGraphBundle> bundle;
    std::shared_ptr<const QList<StoryBlock>> blocks;
    StoryWork work;
    std::shared_ptr<StoryRepository> repository;
    std::shared_ptr<const RhythmTreeViewPreferencesStore> preferencesStore;
    std::function<QCoro::Task<QList<StoryChapter>>()> loadChapters;
    std::function<void(const StoryGraphNode &)> onNodeSelected;
    std::function<void(const StoryGraphNode &)> onAddChild;
    std::function<void(const StoryGraphNode &)> onAddSibling;
    std::function<void(const StoryGraphNode &)> onEditNode;
    std::function<void(const StoryGraphNode &)> onDeleteNode;
    // The index counts the moved node's siblings of its own kind before the drop.
    std::function<void(const StoryGraphNode &, int targetIndex)> onReorderNode;
    std::function<void(const StoryGraphNode &)> onOpenChapterPlanner;
    std::function<void(const QString &chapterId)> onOpenChapter;
    std::function<QCoro::Task<bool>(StoryGraphNode, QString title, QString summary, QString content)> onSaveNode;
    std::function<QCoro::Task<std::optional<QString>>(StoryGraphNode, qint64 start, qint64 end)> onChangeBeatRange;
    // The node's new summary, or none when the run wrote nothing.
    std::function<QCoro::Task<std::optional<QString>>(RhythmTreeOutlineNode)> onSummarizeNode;
    std::function<QCoro::Task<>(RhythmTreeOutlineNode)> onGenerateChildren;
    std::function<QCoro::Task<bool>(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode parent)> onGenerateChapters;
    std::function<void()> onAnalyzeBook;
    // A sample, archived or trashed work: nothing is added, edited, deleted, moved or analysed.
    bool readOnly = false;
};

// The rhythm tree of a work as a map: the book, its stages, their beats and one beat's
// chapters as cards, the chapters no beat covers in a group, a toolbar for the selected node,
// the outline beside the map, and stages and beats reordered by dragging. The kind of the
// workspace below; it reaches the map through workspace().
class RhythmTreeKind : public TreeMapKind {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = 48;
    static constexpr int layerInset = 12;

    explicit RhythmTreeKind(RhythmTreeWorkspaceParams params);
    ~RhythmTreeKind() override;

    // What the workspace is built for: its graph and the content objects compared by identity.
    static QString graphIdOf(const RhythmTreeWorkspaceParams &params);
    static QList<std::shared_ptr<const void>> contentOf(const RhythmTreeWorkspaceParams &params);

    void setParams(RhythmTreeWorkspaceParams params);
    const RhythmTreeWorkspaceParams &params() const { return _params; }

    const RhythmTreeOutline &outline() const { return _outline; }
    const RhythmOutlineChapters &chapters() const { return _chapters; }
    const std::optional<QString> &expandedChapterBeatId() const { return _expandedChapterBeatId; }
    bool unassignedChaptersShown() const { return _chapters.unassignedExpanded; }
    bool chaptersLoaded() const { return _chaptersLoaded; }
    // The chapter nodes the last map build placed, by chapter id.
    const QHash<QString, RhythmTreeOutlineNode> &chapterNodesById() const { return _chapterNodesById; }
    const QSet<QString> &beatsWithChapters() const { return _beatsWithChapters; }
    // The toolbar of the toolbar node, or null while none is shown.
    QWidget *nodeToolbar() const { return _toolbar; }

    // Opens the reader of a node (the second click); the node reader unless replaced.
    std::function<void(const RhythmTreeOutlineNode &)> nodeReaderOpener;
    // The sheets the chapter actions open; replaceable so hosts and tests can watch them.
    std::function<QCoro::Task<>(QWidget *, ChapterDetailSheetOptions)> chapterDetailOpener;
    std::function<QCoro::Task<std::optional<ChapterMetaEdit>>(QWidget *, QString summary, QString title)>
        chapterMetaEditor;
    std::function<QCoro::Task<bool>(QWidget *, SharedConfirmSheet)> confirm;
    // Opens prose generation for a chapter; without it the detail sheet offers none.
    std::function<QCoro::Task<>(QWidget *, QString chapterId)> proseGenerationOpener;

    // A node of the current outline, a placed chapter node or the group, or null.
    const RhythmTreeOutlineNode *_nodeById(const QString &id) const;
    void _selectChapterNode(const QString &chapterId);
    void _hideNodeToolbar() { workspace().toolbarId()->setValue(std::nullopt); }
    void _toggleChapterExpansion(const QString &beatId);
    void _toggleUnassignedChapters();
    static const TreeGraphNode *_graphNodeById(const TreeGraph *graph, const QString &id);
    bool _mayDragRhythmNode(const QString &nodeId) const;

    UiTask<> _loadOutlineChapters();
    UiTask<> _reloadOutlineChaptersTask();
    UiTask<> _openChapterDetail(QString chapterId);
    UiTask<> _editChapterMeta(QString chapterId);
    UiTask<> _deleteChapter(QString chapterId);
    UiTask<> _openProseGeneration(QString chapterId);

    // The outline's rows as the panel lists them (for the panel and its tests).
    QList<RhythmTreeOutlineNode> _unassignedChapterNodes() const;
    QList<RhythmTreeOutlineNode> _chaptersOfBeat(const RhythmTreeOutlineNode &beat) const;
    qsizetype _unassignedChapterCount() const { return _owners.unassigned.size(); }
    QString _unassignedChaptersTitle() const;
    // The range line of a card or row: "Ch. 1-45", the group's from its chapters.
    QString _rangeLine(const RhythmTreeOutlineNode &node) const;
    QString _levelName(RhythmTreeOutlineLevel level) const;

    // The outline row the keyboard was on when the panel was rebuilt under it.
    QString _outlineFocusId;

    void attach() override;
    void buildOutline() override;
    bool outlineHasNode(const QString &nodeId) const override;
    std::optional<QString> outlineRootId() const override { return _outline.root.id(); }
    TreeWorkspaceVisibleGraph buildVisibleGraph() override;
    void expandNode(const QString &nodeId) override;
    QWidget *buildOutlinePanel(QWidget *parent) override;
    bool refreshOutlinePanel(QWidget *panel) override;
    TreeIdSet defaultCollapsedNodeIds() const override;
    bool mayDragNode(const QString &nodeId) const override { return _mayDragRhythmNode(nodeId); }
    void handleReorder(const QString &nodeId, int targetIndex) override;
    void notifyNodeSelected(const QString &nodeId) override;
    // Selects again even when the node holds the selection: the toolbar comes back.
    void selectNode(const QString &nodeId) override;
    void cardPressed(const QString &nodeId) override;
    void cardTapped(const QString &nodeId) override;
    void cardToggled(const QString &nodeId) override;
    QString accessibleNodeName(const QString &nodeId) const override;
    void reloadOutlineChapters() override;
    void placeLayers() override;

signals:
    // A chapter load (first or again) finished and was applied.
    void chaptersApplied();
    // The map was built again from the current state.
    void mapRebuilt();

private:
    RhythmTreeOutline _freshOutline() const;
    void _openNode(const QString &nodeId);
    void _buildToolbar();
    QWidget *_buildNodeToolbar(const RhythmTreeOutlineNode &node);
    QWidget *_buildChapterToolbar(const RhythmTreeOutlineNode &node);
    void _applyChapters(const QList<StoryChapter> &loaded);
    void _showFailure(const QString &message);

    RhythmTreeWorkspaceParams _params;
    RhythmTreeOutline _outline;
    RhythmOutlineChapters _chapters;
    RhythmChapterOwners _owners;
    bool _chaptersRequested = false;
    bool _chaptersLoaded = false;
    std::optional<QString> _expandedChapterBeatId;
    QHash<QString, RhythmTreeOutlineNode> _chapterNodesById;
    QSet<QString> _beatsWithChapters;
    std::optional<RhythmTreeOutlineNode> _group;
    // The faces of the last build by node id.
    QHash<QString, std::shared_ptr<const TreeMapCard>> _faces;
    QPointer<QWidget> _toolbar;
    // The node under the last pointer down and whether it was selected at that moment.
    std::optional<std::pair<QString, bool>> _pressed;
};

// The tree workspace of the rhythm kind, as hosts and tests hold it.
class RhythmTreeWorkspace : public TreeWorkspace {
    Q_OBJECT
public:
    static constexpr int toolbarHeight = RhythmTreeKind::toolbarHeight;
    static constexpr int layerInset = RhythmTreeKind::layerInset;

    explicit RhythmTreeWorkspace(RhythmTreeWorkspaceParams params, QWidget *parent = nullptr);
    ~RhythmTreeWorkspace() override;

    RhythmTreeKind &rhythm() const { return *_rhythm; }

    void setParams(RhythmTreeWorkspaceParams params) { _rhythm->setParams(std::move(params)); }
    const RhythmTreeWorkspaceParams &params() const { return _rhythm->params(); }
    const RhythmTreeOutline &outline() const { return _rhythm->outline(); }
    const RhythmOutlineChapters &chapters() const { return _rhythm->chapters(); }
    const std::optional<QString> &expandedChapterBeatId() const { return _rhythm->expandedChapterBeatId(); }
    bool unassignedChaptersShown() const { return _rhythm->unassignedChaptersShown(); }
    bool chaptersLoaded() const { return _rhythm->chaptersLoaded(); }
    const QHash<QString, RhythmTreeOutlineNode> &chapterNodesById() const { return _rhythm->chapterNodesById(); }
    const QSet<QString> &beatsWithChapters() const { return _rhythm->beatsWithChapters(); }
    QWidget *nodeToolbar() const { return _rhythm->nodeToolbar(); }

    const RhythmTreeOutlineNode *_nodeById(const QString &id) const { return _rhythm->_nodeById(id); }
    void _selectChapterNode(const QString &chapterId) { _rhythm->_selectChapterNode(chapterId); }
    void _onCardPressed(const QString &nodeId) { _rhythm->cardPressed(nodeId); }
    void _onCardTapped(const QString &nodeId) { _rhythm->cardTapped(nodeId); }
    void _onCardToggled(const QString &nodeId) { _rhythm->cardToggled(nodeId); }
    QString _accessibleNodeName(const QString &nodeId) const { return _rhythm->accessibleNodeName(nodeId); }
    void _hideNodeToolbar() { _rhythm->_hideNodeToolbar(); }
    void _expandNode(const QString &nodeId) { _rhythm->expandNode(nodeId); }
    void _toggleChapterExpansion(const QString &beatId) { _rhythm->_toggleChapterExpansion(beatId); }
    void _toggleUnassignedChapters() { _rhythm->_toggleUnassignedChapters(); }
    static const TreeGraphNode *_graphNodeById(const TreeGraph *graph, const QString &id) {
        return RhythmTreeKind::_graphNodeById(graph, id);
    }
    void _handleReorder(const QString &nodeId, int targetIndex) { _rhythm->handleReorder(nodeId, targetIndex); }
    bool _mayDragRhythmNode(const QString &nodeId) const { return _rhythm->_mayDragRhythmNode(nodeId); }
    UiTask<> _reloadOutlineChaptersTask() { return _rhythm->_reloadOutlineChaptersTask(); }
    UiTask<> _openChapterDetail(QString chapterId) { return _rhythm->_openChapterDetail(std::move(chapterId)); }
    UiTask<> _editChapterMeta(QString chapterId) { return _rhythm->_editChapterMeta(std::move(chapterId)); }
    UiTask<> _deleteChapter(QString chapterId) { return _rhythm->_deleteChapter(std::move(chapterId)); }
    UiTask<> _openProseGeneration(QString chapterId) { return _rhythm->_openProseGeneration(std::move(chapterId)); }
    QList<RhythmTreeOutlineNode> _unassignedChapterNodes() const { return _rhythm->_unassignedChapterNodes(); }
    QList<RhythmTreeOutlineNode> _chaptersOfBeat(const RhythmTreeOutlineNode &beat) const {
        return _rhythm->_chaptersOfBeat(beat);
    }
    qsizetype _unassignedChapterCount() const { return _rhythm->_unassignedChapterCount(); }
    QString _unassignedChaptersTitle() const { return _rhythm->_unassignedChaptersTitle(); }
    QString _rangeLine(const RhythmTreeOutlineNode &node) const { return _rhythm->_rangeLine(node); }
    QString _levelName(RhythmTreeOutlineLevel level) const { return _rhythm->_levelName(level); }

signals:
    // A chapter load (first or again) finished and was applied.
    void chaptersApplied();
    // The map was built again from the current state.
    void mapRebuilt();

private:
    RhythmTreeKind *_rhythm;

public:
    // The kind's openers and the outline row the keyboard was on, by reference.
    std::function<void(const RhythmTreeOutlineNode &)> &nodeReaderOpener;
    std::function<QCoro::Task<>(QWidget *, ChapterDetailSheetOptions)> &chapterDetailOpener;
    std::function<QCoro::Task<std::optional<ChapterMetaEdit>>(QWidget *, QString summary, QString title)>
        &chapterMetaEditor;
    std::function<QCoro::Task<bool>(QWidget *, SharedConfirmSheet)> &confirm;
    std::function<QCoro::Task<>(QWidget *, QString chapterId)> &proseGenerationOpener;
    QString &_outlineFocusId;
};

} // namespace inkvale
