#pragma once

#include "app/platform/ui_task.h"
#include "features/ai/domain/graph_health_report.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QPushButton;

namespace inkvale {

class StoryWorkspaceRepository;

// The AI workbench's graph health tab: runs the check once when made, shows a progress
// indicator until it ends, then the report, or the failure with a retry. The report stays
// until the author retries or the tab is made anew.
class LibraryGraphHealthTab : public QWidget {
    Q_OBJECT
public:
    LibraryGraphHealthTab(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                          QWidget *parent = nullptr);

    bool running() const { return _running; }
    // The retry button while the failure shows, else null.
    QPushButton *retryButton() const { return _retry; }
    // Runs the check again; the progress indicator shows meanwhile.
    void retry();

private:
    UiTask<> _run();
    void _show(QWidget *content);
    QWidget *_failure();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    QString _workId;
    int _generation = 0;
    bool _running = false;
    QPointer<QWidget> _content;
    QPointer<QPushButton> _retry;
};


} // namespace inkvale
