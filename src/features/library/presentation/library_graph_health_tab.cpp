/*
 * Shows one content widget at a time in a tab and replaces it as a graph health check moves from
 * running to finished. Runs start as detached coroutines from the constructor and the retry
 * button, and nothing stops two from overlapping. They share a counter: a run takes the next
 * number, awaits the service, and changes the content afterwards only if the counter still holds
 * that number.
 */
#include "features/library/presentation/library_graph_health_tab.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/ai/data/graph_health_diagnostic_service.h"
#include "features/ai/presentation/graph_health_report_sheet.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace inkvale {

namespace {

constexpr QLatin1StringView healthTabSource{"graph_health_tab"};

} // namespace

LibraryGraphHealthTab::LibraryGraphHealthTab(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                             QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)) {
    setObjectName(QStringLiteral("library-ai-workbench-health"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout must exist by now, since a run puts its progress widget into it.
    retry();
}

void LibraryGraphHealthTab::retry() { detachTask(this, _run(), healthTabSource); }

void LibraryGraphHealthTab::_show(QWidget *content) {
    // Deletion is deferred because a retry click can lead here while the clicked button, a child
    // of the old content, is still emitting its signal.
    if (_content) _content->deleteLater();
    _content = content;
    content->setParent(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(content, 1);
    // Setting a parent leaves a widget hidden, so it needs an explicit show once the tab is
    // visible.
    content->show();
}

QWidget *LibraryGraphHealthTab::_failure() {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("graph-health-failure"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    auto *text = new QLabel(appText(MessageKeys::aiWorkbenchHealthFailed), box);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto *button = new QPushButton(appText(MessageKeys::aiWorkbenchHealthRetry), box);
    button->setObjectName(QStringLiteral("graph-health-retry"));
    button->setAccessibleName(button->text());
    connect(button, &QPushButton::clicked, this, [this] { retry(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    _retry = button;
    return box;
}

UiTask<> LibraryGraphHealthTab::_run() {
    // If run 1 is still waiting when run 2 starts, the counter becomes 2, and run 1 finds 1 != 2
    // when it resumes.
    const int generation = ++_generation;
    _running = true;
    // The old button lives on until its deferred deletion, so the pointer is cleared by hand for
    // retryButton() to return null at once.
    _retry = nullptr;
    auto *progress = new QWidget;
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new SharedProgressRing(28), 0, Qt::AlignCenter);
    progressColumn->addStretch(1);
    progress->setObjectName(QStringLiteral("graph-health-progress"));
    _show(progress);

    GraphHealthDiagnosticService service(_repository->sharedStoryRepository());
    const QString workId = _workId;
    std::optional<GraphHealthReport> report;
    try {
        report = co_await service.run(workId);
    } catch (...) {
        // An empty report is the only sign of failure; the exception itself is dropped, so each
        // failure shows the same text.
        report.reset();
    }
    // A newer run or a closed tab owns what is shown now.
    if (generation != _generation) co_return;
    // An outdated run has already returned, so it can't clear the flag while a newer one is
    // working.
    _running = false;
    if (report) {
        _show(new GraphHealthReportContent(*report));
    } else {
        _show(_failure());
    }
}

} // namespace inkvale
