#pragma once

#include "app/platform/ui_task.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_access.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace inkvale {

class UserSessionController;

class CharacterAvatarRepository;
class AiPanelLauncher;
class AppShareService;
class StoryGraphViewRegistry;
class StoryRepository;
class StoryWorkspaceRepository;

// What the frame lends a graph page: the graph's kind and the frame's own actions.
struct DesktopGraphPageHooks {
    QString kind;
    std::function<void(const QString &chapterId)> onOpenChapter;
    // The whole-book analysis, offered while AI is on.
    std::function<void()> onAnalyzeBook;
    std::function<QCoro::Task<bool>()> aiEnabled;
    // The graph page offers its AI runs signed in only with it.
    std::optional<AiAccess> aiAccess;
    QPointer<AiBillingSettlementNotifier> billingNotifier;
    // The AI panel's analysis of a chapter; the outline's planner offers none without it.
    std::function<QCoro::Task<>(QWidget *context, QString chapterId, QString workId)> openAnalysisPanel;
    std::shared_ptr<AppShareService> shareService;
    // Pages of the AI history and inbox; their menu entries are offered only with them.
    std::function<void(QWidget *, std::shared_ptr<StoryWorkspaceRepository>, QString workId)> showAnalysisHistoryPage;
    std::function<void(QWidget *, std::shared_ptr<StoryWorkspaceRepository>, QString workId)> showAiInboxPage;
};

// Pages of other parts of the application shown inside the frame's panels, in their embedded
// form. Until a page exists here its entry shows a labelled stand-in that says so.
struct DesktopEmbeddedPages {
    // The design-graph page of one graph, with its own close button "desktop-graph-panel-close".
    static QWidget *graphPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                              std::shared_ptr<StoryGraphViewRegistry> registry, const QString &workId,
                              const QString &graphId, const QString &title, std::function<void()> onClose,
                              QWidget *parent, DesktopGraphPageHooks hooks = {});
    static QWidget *aiWorkbench(std::shared_ptr<StoryWorkspaceRepository> repository, const QString &workId,
                                QWidget *parent);
    // The work's character library, embedded: its create and edit pages open in a dialog.
    static QWidget *characterLibrary(std::shared_ptr<StoryWorkspaceRepository> repository, const QString &workId,
                                     std::shared_ptr<CharacterAvatarRepository> avatars, QWidget *parent);
    static QWidget *foreshadowingBoard(std::shared_ptr<StoryRepository> repository, const QString &workId,
                                       QWidget *parent);
    // The text a stand-in shows for the named page.
    static QString standInText(const QString &pageName);
};

// The open chapter's detail sheet, read afresh after every change it reports.
class DesktopChapterAnalysisPanel : public QWidget {
    Q_OBJECT
public:
    DesktopChapterAnalysisPanel(std::shared_ptr<StoryRepository> storyRepository, QString workId, QString chapterId,
                                QWidget *parent = nullptr, std::shared_ptr<AiPanelLauncher> aiPanelLauncher = nullptr);

    // Another work or chapter loads again.
    void setInputs(const QString &workId, const QString &chapterId);
    bool loading() const { return _loading; }

private:
    UiTask<> _load();
    void _show(QWidget *content);

    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<AiPanelLauncher> _aiPanelLauncher;
    QString _workId;
    QString _chapterId;
    int _generation = 0;
    bool _loading = false;
    QPointer<QWidget> _content;
};

// The start of a whole-book analysis. The button follows the live-run registry: it stays
// disabled while a flow of the work is open or a run of it is driven, from whatever window.
class DesktopBookAnalysisPanel : public QWidget {
    Q_OBJECT
public:
    using Flow = std::function<QCoro::Task<>(QWidget *context, std::shared_ptr<StoryWorkspaceRepository>, QString workId)>;

    // The flow is the library's whole-book analysis when none is given.
    // The library's flow reads the token of `session`'s user.
    DesktopBookAnalysisPanel(std::shared_ptr<StoryWorkspaceRepository> workspaceRepository, QString workId,
                             Flow flow = {}, QWidget *parent = nullptr,
                             std::weak_ptr<UserSessionController> session = {});

    QPushButton *runButton() const { return _run; }

private:
    QCoro::Task<> _start();
    void _followRegistry();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    QString _workId;
    Flow _flow;
    QPushButton *_run = nullptr;
};

} // namespace inkvale
