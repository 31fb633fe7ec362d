#pragma once

#include "features/story/presentation/rhythm_tree_workspace.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace inkvale {

class RhythmTreeMutationService;
class StoryRepository;

// What the page around the outline needs from the screen that shows it.
struct RhythmTreeDesignHostOptions {
    std::shared_ptr<StoryRepository> repository;
    QString graphId;
    std::shared_ptr<const RhythmTreeViewPreferencesStore> preferencesStore;
    // A sample work is read-only too; archived and trashed works are found from the work row.
    bool sampleWork = false;
    // Whether AI may run now; "Analyze book" is offered only while it answers true.
    std::function<QCoro::Task<bool>()> aiEnabled;
    std::function<void()> onAnalyzeBook;
    std::function<void(const QString &chapterId)> onOpenChapter;
    // Screens that other parts of the application bring; without them the action is disabled.
    std::function<void(const StoryGraphNode &)> onEditNode;
    std::function<void(const StoryGraphNode &)> onOpenChapterPlanner;
};

// Hosts the rhythm map of one outline and makes the changes it asks for: nodes are added,
// deleted (after a question) and moved (after a question) through the tree's mutation
// service, and the map is rebuilt with freshly read data after each of them. Refusals are
// shown as they are worded.
class RhythmTreeDesignHost : public QWidget {
    Q_OBJECT
public:
    explicit RhythmTreeDesignHost(RhythmTreeDesignHostOptions options, QWidget *parent = nullptr);
    ~RhythmTreeDesignHost() override;

    RhythmTreeWorkspace *workspace() const { return _workspace; }
    RhythmTreeWorkspaceController *controller() const { return _controller; }
    bool readOnly() const { return _readOnly; }
    const std::optional<QString> &selectedNodeId() const { return _selectedNodeId; }
    // The questions the host asks; replaceable so tests can answer them.
    std::function<QCoro::Task<bool>(QWidget *, SharedConfirmSheet)> confirm;
    // Called with the workspace each time it is built or rebuilt.
    std::function<void(RhythmTreeWorkspace *)> onWorkspaceBuilt;

    QCoro::Task<> reload();
    // Edit and Edit chapters, for a host that has only stand-ins for them yet.
    void setEditStandIns(std::function<void(const StoryGraphNode &)> onEditNode,
                         std::function<void(const StoryGraphNode &)> onOpenChapterPlanner) {
        _options.onEditNode = std::move(onEditNode);
        _options.onOpenChapterPlanner = std::move(onOpenChapterPlanner);
    }

signals:
    // A load finished and the workspace shows its result.
    void reloaded();

private:
    QCoro::Task<> _addNode(StoryGraphNode node, bool child);
    QCoro::Task<> _deleteNode(StoryGraphNode node);
    QCoro::Task<> _moveNode(StoryGraphNode node, int targetIndex);
    QCoro::Task<bool> _saveNode(StoryGraphNode node, QString title, QString summary, QString content);
    QCoro::Task<std::optional<QString>> _changeBeatRange(StoryGraphNode node, qint64 start, qint64 end);
    static QCoro::Task<bool> _saveNodeThrough(QPointer<RhythmTreeDesignHost> host, StoryGraphNode node, QString title,
                                              QString summary, QString content);
    static QCoro::Task<std::optional<QString>> _changeBeatRangeThrough(QPointer<RhythmTreeDesignHost> host,
                                                                       StoryGraphNode node, qint64 start, qint64 end);
    RhythmTreeWorkspaceParams _params(std::shared_ptr<const StoryGraphBundle> bundle,
                                      std::shared_ptr<const QList<StoryBlock>> blocks, StoryWork work, bool aiOn);
    void _showMessage(const QString &message);
    void _showError(std::exception_ptr error);

    RhythmTreeDesignHostOptions _options;
    std::shared_ptr<RhythmTreeMutationService> _mutations;
    RhythmTreeWorkspaceController *_controller;
    QPointer<RhythmTreeWorkspace> _workspace;
    QLabel *_status;
    QToolButton *_outlineButton;
    QToolButton *_displayButton;
    bool _readOnly = false;
    int _generation = 0;
    std::optional<QString> _selectedNodeId;
};

} // namespace inkvale
