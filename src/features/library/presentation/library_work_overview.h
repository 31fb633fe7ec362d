#pragma once

#include "app/platform/ui_task.h"
#include "app/platform/app_single_flight.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/domain/foreshadowing.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/story_design_graph_catalogue.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class BondRelationshipPreview;
class RhythmOutlinePreview;
class StoryRepository;
class StoryWorkspaceRepository;
class WorldOutlinePreview;

// "id:label:sortOrder" of the nodes joined by ",", then "|", then "id:revision" of the blocks:
// the outline is built again only when this changes.
QString libraryRhythmOutlineSignature(const QList<StoryGraphNode> &nodes, const QList<StoryBlock> &blocks);

// What the work page keeps for its overview until it refreshes: the outline of the last
// signature and the foreshadowing list, each loaded once and shared while pending.
struct LibraryWorkOverviewCaches {
    QString rhythmSignature;
    std::shared_ptr<AppSharedTask<RhythmTreeOutline>> rhythmOutline;
    std::shared_ptr<AppSharedTask<QList<ForeshadowingEntry>>> foreshadowing;
    // Outline loads started so far, for those who watch the reads.
    int rhythmLoads = 0;

    // The outline of the graph for this signature: the cached load when the signature is the
    // last one, else a new load (bundle, blocks and work, one after the other).
    std::shared_ptr<AppSharedTask<RhythmTreeOutline>> outlineFor(std::shared_ptr<StoryRepository> repository,
                                                                 const QString &graphId, const QString &workId,
                                                                 const QString &signature);
    // The threads, newest first, after the reader's underlines were imported (a failed import
    // is ignored); loaded once until cleared.
    std::shared_ptr<AppSharedTask<QList<ForeshadowingEntry>>> foreshadowingFor(std::shared_ptr<StoryRepository> repository,
                                                                              const QString &workId);
    void clear();
};

// A row leading to a design page: a 42-point rounded square with the icon (a lock when
// disabled), the title, a subtitle of up to two lines, and a chevron (a lock when disabled).
class LibraryOverviewEntryRow : public QAbstractButton {
    Q_OBJECT
public:
    LibraryOverviewEntryRow(const QString &key, const QString &icon, const QString &title, const QString &subtitle,
                            bool enabled, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

struct LibraryWorkDesignInputs {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    QString workId;
    PlumetGenre genre = PlumetGenre::longNovel;
    bool isModelEssay = false;
    // The characters section shows the people overview, the plot section the plot overview.
    bool people = false;
    // Owned by the page; outlives the section.
    LibraryWorkOverviewCaches *caches = nullptr;
    // Opens the graph of the kind, creating it first when there is none.
    std::function<void(StoryDesignGraphKind kind, std::optional<QString> graphId)> onOpenOrCreateGraph;
    std::function<void()> onOpenCharacterLibrary;
    std::function<void()> onOpenForeshadowing;
};

// The work page's design section over the work's graphs (watched): in the plot section the
// outline, world and foreshadowing cards; in the characters section the lead and secondary
// characters and the relationship preview. Each card leads to its own page.
class LibraryWorkDesignSection : public QWidget {
    Q_OBJECT
public:
    explicit LibraryWorkDesignSection(LibraryWorkDesignInputs inputs, QWidget *parent = nullptr);
    ~LibraryWorkDesignSection() override;

    // The work's graphs once the first list came.
    const std::optional<QList<StoryGraph>> &graphs() const { return _graphs; }
    RhythmOutlinePreview *outlinePreview() const;
    WorldOutlinePreview *worldPreview() const;
    BondRelationshipPreview *bondPreview() const;
    const std::optional<RhythmTreeOutline> &outline() const { return _outline; }
    const std::optional<QList<StoryCharacterProfile>> &profiles() const { return _profiles; }

    // The node reader over the outline for that id; an unknown id does nothing.
    QCoro::Task<> _openRhythmPreviewNode(QString nodeId);
    // The library profile a bond node names, else one made from the node.
    static StoryCharacterProfile _bondNodeProfile(const StoryGraphNode &node, const QList<StoryCharacterProfile> &profiles,
                                                  const QString &workId);

signals:
    // A card finished showing what it loaded.
    void contentChanged();

private:
    std::optional<StoryGraph> _firstGraph(const QString &kind) const;
    void _applyGraphs(const QList<StoryGraph> &graphs);
    void _rebuild();
    // "More", named for the section it opens.
    QWidget *_moreButton(const QString &key, const QString &section, std::function<void()> action);
    // Plot overview.
    QWidget *_buildPlotOverview();
    void _watchOutline(const QString &graphId);
    void _outlineChanged();
    UiTask<> _showOutline(QString signature);
    void _watchWorld(const QString &graphId);
    void _worldChanged();
    UiTask<> _loadForeshadowing();
    // People overview.
    QWidget *_buildPeopleOverview();
    UiTask<> _loadPeople(quint64 generation, std::optional<QString> bondGraphId);
    void _showPeople();
    QWidget *_heading(const QString &title, const QString &key, std::function<void()> action, const QString &meta = {});

    LibraryWorkDesignInputs _inputs;
    std::shared_ptr<StoryRepository> _story;
    std::unique_ptr<StoryListWatch<StoryGraph>> _graphWatch;
    std::optional<QList<StoryGraph>> _graphs;
    // The graphs the cards were built for: rhythm, world, bond.
    std::optional<std::tuple<QString, QString, QString>> _builtFor;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _content;

    std::unique_ptr<StoryListWatch<StoryGraphNode>> _outlineNodesWatch;
    std::unique_ptr<StoryListWatch<StoryBlock>> _outlineBlocksWatch;
    QString _outlineGraphId;
    quint64 _outlineGeneration = 0;
    std::optional<RhythmTreeOutline> _outline;
    QPointer<QWidget> _outlineBody;
    QPointer<RhythmOutlinePreview> _outlinePreview;

    std::unique_ptr<StoryListWatch<StoryGraphNode>> _worldNodesWatch;
    QPointer<QWidget> _worldBody;
    QPointer<WorldOutlinePreview> _worldPreview;

    QPointer<QWidget> _foreshadowingBody;

    quint64 _peopleGeneration = 0;
    std::optional<QList<StoryCharacterProfile>> _profiles;
    std::optional<StoryGraphBundle> _bondBundle;
    std::optional<QString> _bondGraphId;
    QPointer<QWidget> _peopleBody;
    QPointer<BondRelationshipPreview> _bondPreview;
};

} // namespace inkvale
