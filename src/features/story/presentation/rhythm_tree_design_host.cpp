/*
 * Loads a rhythm graph with its blocks and work, shows them in one workspace widget, and carries
 * out the edits asked for there. reload() is the way from storage to screen: its first success
 * makes the workspace, later ones hand it new params, and each successful edit ends with it.
 * _params() ties the workspace's callbacks to the edit coroutines, which write through the
 * mutation service or the repository. The host can be destroyed while a coroutine waits, so they
 * copy what they need beforehand and check a QPointer before touching members again.
 */
#include "features/story/presentation/rhythm_tree_design_host.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/application/rhythm_tree_mutation_service.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString rhythmHostSource = QStringLiteral("rhythm-host");

// Such works can be looked at but not changed: _params() stops before it hands out the editing
// callbacks.
bool rhythmWorkIsReadOnly(const StoryWork &work, bool sample) {
    return sample || work.status == QLatin1String("archived") || work.status == QLatin1String("trash");
}

} // namespace

// Static, with the host as a parameter, so that the guarded pointer lives in the coroutine's own
// frame. A host that is already gone gives false and is never entered.
QCoro::Task<bool> RhythmTreeDesignHost::_saveNodeThrough(QPointer<RhythmTreeDesignHost> host, StoryGraphNode node,
                                                         QString title, QString summary, QString content) {
    if (!host) co_return false;
    const bool saved = co_await host->_saveNode(std::move(node), std::move(title), std::move(summary), std::move(content));
    co_return saved;
}

// The result is an error text, and nullopt means success, so a host that is gone must answer with
// a text and not with an empty value.
QCoro::Task<std::optional<QString>> RhythmTreeDesignHost::_changeBeatRangeThrough(QPointer<RhythmTreeDesignHost> host,
                                                                                  StoryGraphNode node, qint64 start,
                                                                                  qint64 end) {
    if (!host) co_return QStringLiteral("页面已关闭");
    std::optional<QString> error = co_await host->_changeBeatRange(std::move(node), start, end);
    co_return error;
}

// The members are built from _options, not from the parameter, which has been moved from by then.
RhythmTreeDesignHost::RhythmTreeDesignHost(RhythmTreeDesignHostOptions options, QWidget *parent)
    : QWidget(parent), _options(std::move(options)),
      _mutations(std::make_shared<RhythmTreeMutationService>(_options.repository)),
      _controller(new RhythmTreeWorkspaceController(this)), _status(new QLabel(this)),
      _outlineButton(new QToolButton(this)), _displayButton(new QToolButton(this)) {
    setObjectName(QStringLiteral("rhythm-tree-design-host"));
    // Made once here, so that every reload hands the workspace the same store.
    if (!_options.preferencesStore) _options.preferencesStore = std::make_shared<RhythmTreeViewPreferencesStore>();
    // Held as a function, so another way of asking can be put in its place; deleting and moving
    // both go through it.
    confirm = [](QWidget *context, SharedConfirmSheet sheet) { return showSharedConfirmSheet(context, std::move(sheet)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout();
    header->setContentsMargins(8, 4, 8, 4);
    header->setSpacing(4);
    const QPointer<RhythmTreeDesignHost> self(this);
    const auto headerButton = [&](QToolButton *button, const char *key, const QString &textKey,
                                  std::function<void()> action) {
        const QString text = rhythmWorkspaceText(this, textKey);
        button->setObjectName(QString::fromLatin1(key));
        button->setText(text);
        button->setAccessibleName(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, std::move(action));
        header->addWidget(button);
    };
    headerButton(_outlineButton, "rhythm-host-outline", QStringLiteral("rhythmTree.view.outline"), [self] {
        if (self) self->_controller->showOutline();
    });
    headerButton(_displayButton, "rhythm-host-display", QStringLiteral("rhythmTree.view.display"), [self] {
        if (self) self->_controller->showDisplaySettings();
    });
    header->addStretch(1);
    column->addLayout(header);
    _status->setObjectName(QStringLiteral("rhythm-host-status"));
    // The label shows exception messages, and plain text keeps any markup in them from being
    // rendered.
    _status->setTextFormat(Qt::PlainText);
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    column->addWidget(_status, 1);
    // A constructor can't await, so the first load runs detached and the status label holds the
    // place until it ends.
    detachTask(reload(), rhythmHostSource);
}

RhythmTreeDesignHost::~RhythmTreeDesignHost() = default;

QCoro::Task<> RhythmTreeDesignHost::reload() {
    // Each call takes the next number and the newest one wins. If call 1 is still waiting when
    // call 2 starts, _generation is 2; call 1 then finds 2 where it holds 1 and returns without
    // touching the screen.
    const int generation = ++_generation;
    const QPointer<RhythmTreeDesignHost> self(this);
    // Copied because the loads below run one after another without checking the host in between;
    // they need nothing from it.
    const std::shared_ptr<StoryRepository> repository = _options.repository;
    const QString graphId = _options.graphId;
    std::shared_ptr<const StoryGraphBundle> bundle;
    std::shared_ptr<const QList<StoryBlock>> blocks;
    StoryWork work;
    bool aiOn = false;
    try {
        StoryGraphBundle loadedBundle = co_await repository->getGraphBundle(graphId);
        QList<StoryBlock> loadedBlocks = co_await repository->listGraphBlocks(graphId);
        // Has to follow the bundle, which is where the work's id comes from.
        work = co_await repository->getWorkOrThrow(loadedBundle.graph.workId);
        // Moved only now, after the work id has been read from it. The shared const copies let the
        // params pass the data on without duplicating it.
        bundle = std::make_shared<const StoryGraphBundle>(std::move(loadedBundle));
        blocks = std::make_shared<const QList<StoryBlock>>(std::move(loadedBlocks));
    } catch (...) {
        const QString message = describeException(std::current_exception());
        qWarning().noquote() << "[rhythm] outline not loaded:" << message;
        if (!self || self->_generation != generation) co_return;
        // A failed reload leaves a workspace already on show as it was. The message appears only
        // when there is nothing else to see.
        if (!self->_workspace) {
            self->_status->setText(message);
            self->_status->show();
        }
        co_return;
    }
    if (!self || self->_generation != generation) co_return;
    // The question is asked only when there is an analysis action to offer.
    if (self->_options.aiEnabled && self->_options.onAnalyzeBook) {
        // The copy keeps the callable alive while its task is waiting, even if the host and its
        // options go.
        const auto ask = self->_options.aiEnabled;
        try {
            aiOn = co_await ask();
        } catch (...) {
            // A failed check counts as switched off and doesn't stop the outline from showing.
            aiOn = false;
        }
        // Checked again because the host may have gone, or a newer reload begun, during this
        // further wait.
        if (!self || self->_generation != generation) co_return;
    }
    // Must be set before _params(), which reads it to choose the callbacks.
    self->_readOnly = rhythmWorkIsReadOnly(work, self->_options.sampleWork);
    RhythmTreeWorkspaceParams params = self->_params(bundle, blocks, work, aiOn);
    if (self->_workspace) {
        self->_workspace->setParams(std::move(params));
    } else {
        self->_status->hide();
        self->_workspace = new RhythmTreeWorkspace(std::move(params), self);
        self->layout()->addWidget(self->_workspace);
    }
    // Runs after every successful reload, not just the one that made the widget.
    if (self->onWorkspaceBuilt) self->onWorkspaceBuilt(self->_workspace);
    emit self->reloaded();
}

// Callbacks into the host capture a guarded pointer, since the workspace may call them at any
// later time.
RhythmTreeWorkspaceParams RhythmTreeDesignHost::_params(std::shared_ptr<const StoryGraphBundle> bundle,
                                                        std::shared_ptr<const QList<StoryBlock>> blocks, StoryWork work,
                                                        bool aiOn) {
    const QPointer<RhythmTreeDesignHost> self(this);
    RhythmTreeWorkspaceParams p;
    p.controller = _controller;
    p.bundle = std::move(bundle);
    p.blocks = std::move(blocks);
    p.work = std::move(work);
    p.repository = _options.repository;
    p.preferencesStore = _options.preferencesStore;
    p.readOnly = _readOnly;
    const std::shared_ptr<StoryRepository> repository = _options.repository;
    const QString workId = p.work.id;
    // Captures the repository and the work's id instead of the host, so it can run without it.
    p.loadChapters = [repository, workId]() { return repository->listChapters(workId); };
    p.onNodeSelected = [self](const StoryGraphNode &node) {
        if (self) self->_selectedNodeId = node.id;
    };
    p.onOpenChapter = _options.onOpenChapter;
    // Read-only params end here: selecting a node and opening a chapter still work, while the
    // editing callbacks stay unset.
    if (_readOnly) return p;
    // The callback gets a reference, but _addNode() takes its node by value, so the copy is still
    // there after the coroutine suspends.
    p.onAddChild = [self](const StoryGraphNode &node) {
        if (self) detachTask(self->_addNode(node, true), rhythmHostSource);
    };
    p.onAddSibling = [self](const StoryGraphNode &node) {
        if (self) detachTask(self->_addNode(node, false), rhythmHostSource);
    };
    p.onDeleteNode = [self](const StoryGraphNode &node) {
        if (self) detachTask(self->_deleteNode(node), rhythmHostSource);
    };
    p.onReorderNode = [self](const StoryGraphNode &node, int index) {
        if (self) detachTask(self->_moveNode(node, index), rhythmHostSource);
    };
    p.onEditNode = _options.onEditNode;
    p.onOpenChapterPlanner = _options.onOpenChapterPlanner;
    // Plain lambdas handing out tasks: a coroutine lambda's captures die with the action.
    p.onSaveNode = [self](StoryGraphNode node, QString title, QString summary, QString content) {
        return _saveNodeThrough(self, std::move(node), std::move(title), std::move(summary), std::move(content));
    };
    p.onChangeBeatRange = [self](StoryGraphNode node, qint64 start, qint64 end) {
        return _changeBeatRangeThrough(self, std::move(node), start, end);
    };
    // Left unset when the check said no or failed.
    if (aiOn) p.onAnalyzeBook = _options.onAnalyzeBook;
    return p;
}

// A blank message would show an empty bar, so a general failure text replaces it.
void RhythmTreeDesignHost::_showMessage(const QString &message) {
    AppSnackBar::show(this, TextRules::isBlank(message)
                                ? rhythmWorkspaceText(this, QStringLiteral("rhythmTree.detail.actionFailed"))
                                : message);
}

void RhythmTreeDesignHost::_showError(std::exception_ptr error) {
    const QString message = describeException(error);
    qWarning().noquote() << "[rhythm] change refused:" << message;
    _showMessage(message);
}

// Adds under the node or beside it. A refused change is reported and leaves the outline on screen
// untouched; a successful one shows through the reload.
QCoro::Task<> RhythmTreeDesignHost::_addNode(StoryGraphNode node, bool child) {
    _selectedNodeId = node.id;
    const QPointer<RhythmTreeDesignHost> self(this);
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations;
    const std::shared_ptr<StoryRepository> repository = _options.repository;
    const QString graphId = _options.graphId;
    try {
        QString parentId = node.id;
        // An outline made without its book gets the book on its first stage.
        if (parentId == RhythmTreeOutlineNode::placeholderBookId) {
            // The new node is then created from the id of the book returned here, not from the
            // placeholder's.
            const StoryGraphNode book = co_await repository->ensureRhythmBookNode(graphId);
            parentId = book.id;
        }
        if (child) co_await mutations->createChildNode(parentId);
        else co_await mutations->createSiblingNode(parentId);
    } catch (...) {
        if (self) self->_showError(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    co_await self->reload();
}

QCoro::Task<> RhythmTreeDesignHost::_deleteNode(StoryGraphNode node) {
    _selectedNodeId = node.id;
    const QPointer<RhythmTreeDesignHost> self(this);
    SharedConfirmSheet sheet;
    sheet.title = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.toolbar.delete"));
    sheet.body = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.toolbar.deleteConfirm"));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = appText(QStringLiteral("messageDelete"));
    sheet.objectPrefix = QStringLiteral("rhythm-delete-node");
    sheet.confirmName = QStringLiteral("delete");
    // Deleting must be chosen on purpose, so the default button is the one that cancels.
    sheet.cancelIsDefault = true;
    // Copied to the coroutine's frame, because the member could be replaced or destroyed while the
    // sheet is open.
    const auto ask = confirm;
    const bool yes = co_await ask(this, std::move(sheet));
    // The host can be closed while the question stands, so it is checked before _mutations is read
    // through it.
    if (!self || !yes) co_return;
    // This share keeps the service alive until the deletion ends, even if the host goes meanwhile.
    const std::shared_ptr<RhythmTreeMutationService> mutations = self->_mutations;
    try {
        co_await mutations->deleteNode(node.id);
    } catch (...) {
        if (self) self->_showError(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    co_await self->reload();
}

// Takes the same steps as _deleteNode(), but the sheet doesn't make cancel its default. The move
// is written only after a yes and the check that the host is still there.
QCoro::Task<> RhythmTreeDesignHost::_moveNode(StoryGraphNode node, int targetIndex) {
    _selectedNodeId = node.id;
    const QPointer<RhythmTreeDesignHost> self(this);
    SharedConfirmSheet sheet;
    sheet.title = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.mobile.moveConfirmTitle"));
    sheet.body = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.mobile.moveConfirmBody"));
    sheet.cancelText = appText(QStringLiteral("cancel"));
    sheet.confirmText = rhythmWorkspaceText(this, QStringLiteral("rhythmTree.mobile.moveConfirm"));
    sheet.objectPrefix = QStringLiteral("rhythm-move-node");
    sheet.confirmName = QStringLiteral("move");
    const auto ask = confirm;
    const bool yes = co_await ask(this, std::move(sheet));
    if (!self || !yes) co_return;
    const std::shared_ptr<RhythmTreeMutationService> mutations = self->_mutations;
    try {
        co_await mutations->moveSiblingToIndex(node.id, targetIndex);
    } catch (...) {
        if (self) self->_showError(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    co_await self->reload();
}

// Only a StateError is shown and turned into false; any other exception passes on to whoever
// awaits the save.
QCoro::Task<bool> RhythmTreeDesignHost::_saveNode(StoryGraphNode node, QString title, QString summary, QString content) {
    _selectedNodeId = node.id;
    const QPointer<RhythmTreeDesignHost> self(this);
    const std::shared_ptr<RhythmTreeMutationService> mutations = _mutations;
    try {
        co_await mutations->updateNode(node.id, title, summary, content);
    } catch (const StateError &) {
        if (self) self->_showError(std::current_exception());
        co_return false;
    }
    // From here false can also mean that the change was stored but the host closed before it could
    // be shown.
    if (!self) co_return false;
    co_await self->reload();
    // True when the host outlived the reload. A reload that failed to load handles that itself, so
    // the save still counts as done.
    co_return bool(self);
}

// Returns its refusal as text for the caller to show, unlike the other edits, which use the snack
// bar. Exceptions other than StateError pass through.
QCoro::Task<std::optional<QString>> RhythmTreeDesignHost::_changeBeatRange(StoryGraphNode node, qint64 start,
                                                                           qint64 end) {
    // The range is written to the node's block, so a node without one is refused before anything
    // is stored.
    if (!node.blockId || node.blockId->isEmpty()) co_return QStringLiteral("当前节点没有可写入的数据块");
    const QPointer<RhythmTreeDesignHost> self(this);
    const std::shared_ptr<StoryRepository> repository = _options.repository;
    try {
        co_await repository->rebalanceRhythmBeatChapterRange(*node.blockId, start, end);
    } catch (const StateError &error) {
        // A blank message gets a general text, so the caller is not left with an empty error.
        co_return TextRules::isBlank(error.message()) ? QStringLiteral("章节范围不可用") : error.message();
    }
    if (!self) co_return QStringLiteral("页面已关闭");
    co_await self->reload();
    // The range is stored by now, so this is success even when the reload couldn't load the
    // outline again.
    co_return std::nullopt;
}

} // namespace inkvale
