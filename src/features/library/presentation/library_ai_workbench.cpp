/*
 * Hosts four pages about one work behind a row of tabs, and offers the same panel in a sheet. A
 * page is built when its tab is first shown and then kept in the stack, so returning to the tab
 * finds the same widget. The constructor, the tab clicks and setConfiguration all switch through
 * showTab, which keeps the slots, the checked button and the stack in step. Changing the work or
 * the repository drops the built pages and shows the current tab anew.
 */
#include "features/library/presentation/library_ai_workbench.h"

#include "app/shell/app_sheet.h"
#include "features/ai/presentation/ai_inbox_page.h"
#include "features/ai/presentation/ai_review_support.h"
#include "features/ai/presentation/analysis_history_page.h"
#include "features/library/presentation/library_events_page.h"
#include "features/library/presentation/library_graph_health_tab.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace inkvale {

namespace {

struct WorkbenchTab {
    QLatin1StringView label;
    const char *key;
};

// A row's position here becomes its button id, its index in _tabs and _pages, and the value
// _makePage switches on. Reordering the rows therefore means changing the tab constants to match.
const WorkbenchTab workbenchTabs[] = {
    {MessageKeys::aiWorkbenchTabHistory, "library-ai-workbench-tab-history"},
    {MessageKeys::aiWorkbenchTabInbox, "library-ai-workbench-tab-inbox"},
    {MessageKeys::aiWorkbenchTabEvents, "library-ai-workbench-tab-events"},
    {MessageKeys::aiWorkbenchTabHealth, "library-ai-workbench-tab-health"},
};

} // namespace

// The repository must not be null, because it is dereferenced to make the services. They are built
// from the member, as the parameter has been moved from by then, so _repository has to be declared
// before _services in the class.
LibraryAiWorkbenchPanel::LibraryAiWorkbenchPanel(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                                 QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)),
      _services(std::make_unique<AiReviewServices>(AiReviewServices::forWorkspace(*_repository))) {
    setObjectName(QStringLiteral("library-ai-workbench"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tabs wrap onto a second row in a narrow panel rather than hide behind a scroll bar.
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("library-ai-workbench-tabs"));
    auto *tabs = new SharedWrapLayout(4, 2, row);
    tabs->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    int index = 0;
    for (const WorkbenchTab &tab : workbenchTabs) {
        const QString text = appText(tab.label);
        auto *button = new QPushButton(text, row);
        button->setObjectName(QString::fromLatin1(tab.key));
        button->setAccessibleName(text);
        button->setCheckable(true);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button, index++);
        tabs->addWidget(button);
        _tabs << button;
    }
    column->addWidget(row);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::WindowText, aiReviewOutlineColor());
    divider->setPalette(palette);
    column->addWidget(divider);

    _stack = new QStackedWidget(this);
    column->addWidget(_stack, 1);
    // One empty slot per tab must exist before the first showTab, which checks its index against
    // _tabs and then uses it on _pages.
    for (qsizetype i = 0; i < _tabs.size(); ++i) _pages << QPointer<QWidget>();
    // idClicked comes from clicks and not from setChecked, so showTab can check a button without
    // being called again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { showTab(id); });
    showTab(historyTab);
}

LibraryAiWorkbenchPanel::~LibraryAiWorkbenchPanel() = default;

// Null for an index out of range, and also for a tab that has not been shown since the panel was
// made or last reconfigured.
QWidget *LibraryAiWorkbenchPanel::page(int index) const {
    return index >= 0 && index < _pages.size() ? _pages[index].data() : nullptr;
}

void LibraryAiWorkbenchPanel::showTab(int index) {
    if (index < 0 || index >= _tabs.size()) return;
    // The slot is a QPointer, so a page destroyed elsewhere also reads as null here and is built
    // again.
    if (!_pages[index]) {
        QWidget *made = _makePage(index);
        _pages[index] = made;
        _stack->addWidget(made);
    }
    _current = index;
    // Needed when the switch comes from code and not from a click; the exclusive group then
    // unchecks the previous button.
    _tabs[index]->setChecked(true);
    for (int i = 0; i < _tabs.size(); ++i) {
        QFont font = _tabs[i]->font();
        font.setBold(i == index);
        _tabs[i]->setFont(font);
    }
    _stack->setCurrentWidget(_pages[index]);
}

// Pages are made without a parent; adding them to the stack in showTab gives them their owner.
QWidget *LibraryAiWorkbenchPanel::_makePage(int index) {
    switch (index) {
    case historyTab:
        return new AnalysisHistoryPage(_services->service, _services->runs, _workId, true);
    case inboxTab:
        return new AiInboxPage(_services->service, _workId, true);
    case healthTab:
        return new LibraryGraphHealthTab(_repository, _workId);
    default:
        break;
    }
    // The events tab has no case of its own and arrives here through the default. showTab has
    // already turned away indexes outside the table.
    return new LibraryEventsPage(_repository, _workId);
}

void LibraryAiWorkbenchPanel::setConfiguration(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId) {
    // Worked out before the move below, after which the parameter no longer holds the new
    // repository. The comparison is by pointer, and an unchanged repository and work leave the
    // built pages as they are.
    const bool otherRepository = repository != _repository;
    if (!otherRepository && workId == _workId) return;
    _repository = std::move(repository);
    _workId = std::move(workId);
    if (otherRepository) _services = std::make_unique<AiReviewServices>(AiReviewServices::forWorkspace(*_repository));
    // Another work makes every tab anew, so no page keeps the previous work's report.
    for (QPointer<QWidget> &page : _pages) {
        // deleteLater keeps the old page alive until control is back in the event loop, so a page
        // whose own signal led here is not destroyed while its code still runs. Its QPointer would
        // stay set until then, and showTab would show the old page again, hence the explicit null.
        if (page) page->deleteLater();
        page = nullptr;
    }
    // The open tab is remembered before _current is reset, so a user on the inbox stays on the
    // inbox with the new work.
    const int current = _current < 0 ? historyTab : _current;
    _current = -1;
    showTab(current);
}

QCoro::Task<> showLibraryAiWorkbenchPanelSheet(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository,
                                               QString workId) {
    AppSheetConfig config;
    config.showHeader = false;
    config.maxWidth = 640;
    config.maxHeightFraction = appSheetContentHeightFraction(context, 0.7);
    // Equal minimum and maximum fractions hold the sheet at one height whichever tab is open.
    config.minHeightFraction = config.maxHeightFraction;
    config.showDragHandle = true;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    config.contentKey = QStringLiteral("library-ai-workbench-sheet");
    // The captured shared pointer keeps the repository alive for as long as the builder exists.
    AppSheet::Builder builder = [repository, workId](AppSheetFrame &) -> QWidget * {
        return new LibraryAiWorkbenchPanel(repository, workId);
    };
    co_await AppSheet::show(context, config, std::move(builder));
}

} // namespace inkvale
