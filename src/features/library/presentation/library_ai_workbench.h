#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QPushButton;
class QStackedWidget;

namespace inkvale {

class StoryWorkspaceRepository;
struct AiReviewServices;

// The AI workbench of one work: a row of tabs over the analysis history, the inbox, the plot
// events and the graph health check. The history and the inbox share one set of services,
// made with the workbench; each tab's page is made when it is first shown and kept, so
// switching tabs neither reloads nor reruns anything.
class LibraryAiWorkbenchPanel : public QWidget {
    Q_OBJECT
public:
    LibraryAiWorkbenchPanel(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                            QWidget *parent = nullptr);
    ~LibraryAiWorkbenchPanel() override;

    static constexpr int historyTab = 0;
    static constexpr int inboxTab = 1;
    static constexpr int eventsTab = 2;
    static constexpr int healthTab = 3;

    // Another repository instance makes the services anew; another work id the tab pages.
    void setConfiguration(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId);
    const AiReviewServices *services() const { return _services.get(); }

    QList<QPushButton *> tabButtons() const { return _tabs; }
    int currentTab() const { return _current; }
    void showTab(int index);
    // The page of the tab, or null while it was never shown.
    QWidget *page(int index) const;

private:
    QWidget *_makePage(int index);

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    QString _workId;
    std::unique_ptr<AiReviewServices> _services;
    QList<QPushButton *> _tabs;
    QList<QPointer<QWidget>> _pages;
    QStackedWidget *_stack = nullptr;
    int _current = -1;
};

// The workbench in a sheet; completes when it closes.
QCoro::Task<> showLibraryAiWorkbenchPanelSheet(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository,
                                               QString workId);

} // namespace inkvale
