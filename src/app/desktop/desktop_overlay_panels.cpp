/*
 * Supplies the content of the desktop's side panels: feature pages built for embedding, the
 * analysis of one chapter and the start of a whole-book analysis. The chapter panel loads
 * asynchronously and swaps its content from progress to a placeholder or the detail sheet; a
 * generation counter lets the newest load win. The book panel keeps no busy flag of its own but
 * follows the repository's registry of live runs, which decides whether its button can be pressed.
 * Both use coroutines, so what they need after a wait is copied into locals first.
 */
#include "app/desktop/desktop_overlay_panels.h"
#include "l10n/localization_runtime.h"

#include "app/desktop/desktop_settings_panels.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/library/presentation/foreshadowing_board_page.h"
#include "features/library/presentation/library_character_library_page.h"
#include "features/library/presentation/library_ai_workbench.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/ai/presentation/ai_panel_sheet_launcher.h"
#include "features/ai/presentation/ai_sheet_services.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/story/data/analysis_live_holds.h"
#include "features/library/presentation/library_work_page.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_view_work.h"
#include "l10n/retranslate.h"

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {
constexpr QLatin1StringView overlayPanelSource{"desktop_panels"};
} // namespace

// ---------------------------------------------------------------- embedded pages

QString DesktopEmbeddedPages::standInText(const QString &pageName) {
    return appText(QStringLiteral("desktopPageNotInThisVersion"), {{QStringLiteral("page"), pageName}});
}

// Maps the desktop's hooks onto those of the graph page. Hooks that need an adapter are set only
// when the desktop supplied the matching value; otherwise the page's hook keeps its default. The
// parent owns the returned page.
QWidget *DesktopEmbeddedPages::graphPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                                         std::shared_ptr<StoryGraphViewRegistry> registry, const QString &workId,
                                         const QString &graphId, const QString &title, std::function<void()> onClose,
                                         QWidget *parent, DesktopGraphPageHooks hooks) {
    LibraryGraphPageHooks pageHooks;
    pageHooks.openChapter = hooks.onOpenChapter;
    pageHooks.aiEnabled = hooks.aiEnabled;
    pageHooks.billingNotifier = hooks.billingNotifier;
    if (hooks.aiAccess) {
        // The access is copied out of the optional because the lambda outlives this call's hooks.
        // The notifier is held through a QPointer, which turns null if the notifier is destroyed
        // before the page asks for its services.
        const AiAccess access = *hooks.aiAccess;
        const QPointer<AiBillingSettlementNotifier> notifier = hooks.billingNotifier;
        pageHooks.aiServices = [access, notifier] {
            AiSheetServices services;
            services.access = access;
            services.billingNotifier = notifier;
            return services;
        };
    }
    pageHooks.openAnalysisPanel = hooks.openAnalysisPanel;
    pageHooks.shareService = hooks.shareService;
    pageHooks.showAnalysisHistoryPage = hooks.showAnalysisHistoryPage;
    pageHooks.showAiInboxPage = hooks.showAiInboxPage;
    if (hooks.onAnalyzeBook) {
        const std::function<void()> analyze = hooks.onAnalyzeBook;
        // The page passes a context, a repository and a work id, but the desktop's callback takes
        // none of them, so they are dropped here.
        pageHooks.showWholeBookAnalysis = [analyze](QWidget *, std::shared_ptr<StoryWorkspaceRepository>, QString) {
            analyze();
        };
    }
    auto *page = new LibraryGraphPage(std::move(repository), std::move(registry), workId, graphId, true, title,
                                      std::move(onClose), std::move(pageHooks), parent);
    // The caller gets a plain QWidget, and the property lets the graph id be read from it without
    // knowing the page's class.
    page->setProperty("graphId", graphId);
    return page;
}

QWidget *DesktopEmbeddedPages::aiWorkbench(std::shared_ptr<StoryWorkspaceRepository> repository, const QString &workId,
                                          QWidget *parent) {
    return new LibraryAiWorkbenchPanel(std::move(repository), workId, parent);
}

QWidget *DesktopEmbeddedPages::characterLibrary(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                const QString &workId, std::shared_ptr<CharacterAvatarRepository> avatars,
                                                QWidget *parent) {
    return new LibraryCharacterLibraryPage(std::move(repository), workId, true, std::move(avatars), nullptr, parent);
}

QWidget *DesktopEmbeddedPages::foreshadowingBoard(std::shared_ptr<StoryRepository> repository, const QString &workId,
                                                  QWidget *parent) {
    return new ForeshadowingBoardPage(std::move(repository), workId, true, nullptr, parent);
}

// ---------------------------------------------------------------- chapter analysis

DesktopChapterAnalysisPanel::DesktopChapterAnalysisPanel(std::shared_ptr<StoryRepository> storyRepository,
                                                         QString workId, QString chapterId, QWidget *parent,
                                                         std::shared_ptr<AiPanelLauncher> aiPanelLauncher)
    : QWidget(parent), _repository(std::move(storyRepository)), _aiPanelLauncher(std::move(aiPanelLauncher)),
      _workId(std::move(workId)),
      _chapterId(std::move(chapterId)) {
    setObjectName(QStringLiteral("desktop-chapter-analysis-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // With no chapter open there is nothing to read, so the placeholder is shown and no load is
    // started.
    if (_chapterId.isEmpty()) {
        _show(new DesktopPanelPlaceholder(appText(QStringLiteral("desktopOpenAChapterToAnalyseIt"))));
        return;
    }
    detachTask(this, _load(), overlayPanelSource);
}

void DesktopChapterAnalysisPanel::setInputs(const QString &workId, const QString &chapterId) {
    // Unchanged inputs return early; otherwise a repeated call would throw away the sheet on show,
    // along with its state, and load it again.
    if (workId == _workId && chapterId == _chapterId) return;
    _workId = workId;
    _chapterId = chapterId;
    detachTask(this, _load(), overlayPanelSource);
}

// Takes over the new content and retires the old one. The old widget is deleted later rather than
// at once because a reload can start from the old sheet's own onChanged callback, with that
// sheet's code still running.
void DesktopChapterAnalysisPanel::_show(QWidget *content) {
    if (_content) _content->deleteLater();
    _content = content;
    content->setParent(this);
    // The cast relies on the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addWidget(content, 1);
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    content->show();
}

UiTask<> DesktopChapterAnalysisPanel::_load() {
    // Each load takes a new number, which makes the loads before it stale. If chapter A waits as
    // number 1 and the panel moves to chapter B as number 2, A's answer finds 2 in the member and
    // is dropped.
    const int generation = ++_generation;
    const QPointer<DesktopChapterAnalysisPanel> self(this);
    const std::shared_ptr<StoryRepository> repository = _repository;
    // setInputs can change the members while the read is pending; the copies keep the chapter and
    // the work id of one request together.
    const QString chapterId = _chapterId;
    const QString workId = _workId;
    _loading = true;
    auto *progress = new QWidget;
    progress->setObjectName(QStringLiteral("desktop-chapter-analysis-loading"));
    auto *progressColumn = new QVBoxLayout(progress);
    auto *bar = new QProgressBar(progress);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(120);
    bar->setAccessibleName(appText(QStringLiteral("desktopLoading")));
    progressColumn->addWidget(bar, 0, Qt::AlignCenter);
    _show(progress);

    std::optional<StoryChapter> chapter;
    try {
        // Without a repository the chapter stays empty and ends in the same placeholder as a
        // failed read.
        if (repository) chapter = co_await repository->getChapterOrThrow(chapterId);
    } catch (...) {
        // A missing chapter and a failed read look the same here.
    }
    // Checked before the loading flag or the content is touched, because both belong to the newer
    // load by then.
    if (_generation != generation) co_return;
    _loading = false;
    if (!chapter) {
        _show(new DesktopPanelPlaceholder(appText(QStringLiteral("desktopChapterNotFound"))));
        co_return;
    }
    ChapterDetailSheetOptions options;
    options.repository = std::make_shared<StoryRepositoryChapterDetailStore>(repository);
    options.workId = workId;
    options.chapter = *chapter;
    options.showEditProseAction = false;
    options.openAnalysisPanel = aiChapterAnalysisPanelOpener(_aiPanelLauncher, repository);
    // A change made in the sheet reloads the chapter and builds a new sheet around it. The
    // QPointer makes a callback that comes after the panel has gone do nothing.
    options.onChanged = [self] {
        if (self) detachTask(self, self->_load(), overlayPanelSource);
    };
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("desktop-chapter-analysis-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent: setWidget hands the sheet to the scroll area, and _show then hands
    // the scroll area to the panel.
    auto *sheet = new ChapterDetailSheet(std::move(options), nullptr);
    // setWidget turns on the widget's background filling, so filling has to be turned off after
    // this call; done before, it would be undone.
    scroll->setWidget(sheet);
    // The card shows through; a scroll area would paint its content in the window colour.
    sheet->setAutoFillBackground(false);
    _show(scroll);
}

// ---------------------------------------------------------------- book analysis

DesktopBookAnalysisPanel::DesktopBookAnalysisPanel(std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                                                   QString workId, Flow flow, QWidget *parent,
                                                   std::weak_ptr<UserSessionController> session)
    : QWidget(parent), _repository(std::move(workspaceRepository)), _workId(std::move(workId)), _flow(std::move(flow)) {
    setObjectName(QStringLiteral("desktop-book-analysis-panel"));
    // A flow passed in is used as it is; the default is built when none was given. The default
    // holds the session weakly, so an open panel does not keep it alive.
    if (!_flow) {
        _flow = [session](QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository, QString workId) {
            // Made at the press: whoever is signed in now.
            const AiAccess access = AiAccess::forSession(session);
            return showWholeBookAnalysisFlow(access, context, std::move(repository), std::move(workId));
        };
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto *explanation = new QLabel(body);
    explanation->setObjectName(QStringLiteral("desktop-book-analysis-hint"));
    explanation->setWordWrap(true);
    QFont small = explanation->font();
    small.setPixelSize(12);
    explanation->setFont(small);
    // Colours the hint from the current theme. It runs once now and again on each theme change,
    // because the panel is kept rather than rebuilt. The label is the connection's context, so the
    // captured pointer is not used after the label has gone.
    const auto paintHint = [explanation] {
        QPalette palette = explanation->palette();
        palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.onSurfaceVariant);
        explanation->setPalette(palette);
    };
    paintHint();
    connect(ThemeService::instance(), &ThemeService::changed, explanation, paintHint);
    column->addWidget(explanation);
    _run = new QPushButton(body);
    _run->setObjectName(QStringLiteral("desktop-book-analysis-run"));
    // A flow started here has this panel as its context: the panel takes a new theme or
    // language in place, as rebuilding it would end the flow.
    SharedViewWork::markFollowsThemeAndLanguage(this);
    connectRetranslate(this, [explanation, run = _run] {
        explanation->setText(appText(QStringLiteral("desktopRunWholeBookAnalysisHint")));
        run->setText(appText(QStringLiteral("desktopStartAnalysis")));
        run->setAccessibleName(run->text());
    });
    _run->setProperty("appButton", QStringLiteral("filled"));
    _run->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_run, QStringLiteral("queryStats"), [] { return ThemeService::instance()->theme().scheme.onPrimary; }, 18);
    // The click starts a detached coroutine, so the handler returns at once while the flow goes
    // on.
    connect(_run, &QPushButton::clicked, this, [this] { detachTask(_start(), overlayPanelSource); });
    column->addWidget(_run, 0, Qt::AlignLeft);
    // Without a repository there is no registry to listen to; _followRegistry then counts the work
    // as idle and leaves the button enabled.
    if (_repository) {
        connect(_repository->storyRepository().liveAnalysisRuns().notifier(), &AnalysisLiveRunsNotifier::changed, this,
                &DesktopBookAnalysisPanel::_followRegistry);
    }
    // A run for this work may already be live when the panel is made, so the button's state is
    // read now and not just at the next change.
    _followRegistry();
    column->addStretch(1);
    // The body's filling is turned off after this call for the same reason as the chapter sheet's.
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

// Sets the button from the registry for this work, so a run started elsewhere but recorded there
// disables it too. It is called at construction, on each registry change and at each press.
void DesktopBookAnalysisPanel::_followRegistry() {
    const bool busy =
        _repository && analysis_live_holds::isWorkBusy(_repository->storyRepository().liveAnalysisRuns(), _workId);
    // A focused button that is disabled hands the keyboard to the next control of the window, and
    // the flow's sheets would give it back there: the panel holds it while the run keeps the button.
    if (busy && _run->hasFocus()) setFocus(Qt::OtherFocusReason);
    // The order matters on both sides: focus leaves the button before it is disabled, and comes
    // back after it is enabled, since a disabled widget cannot take it.
    _run->setEnabled(!busy);
    // Focus returns to the button only if the panel still holds it; if the user has moved to
    // another control meanwhile, it stays there.
    if (!busy && hasFocus()) _run->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> DesktopBookAnalysisPanel::_start() {
    // The registry is read again at the press, so a run that began since the last update stops a
    // second start here.
    _followRegistry();
    if (!_run->isEnabled()) co_return;
    // The flow is copied into the coroutine as well: a lambda that is itself a coroutine reads its
    // captures from the function object, which must therefore last until the wait ends, even if
    // the panel does not.
    const Flow flow = _flow;
    const QString workId = _workId;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    // From the panel, inside the app's navigator, so a signed-out start reaches the sign-in page;
    // the flow's dialogs are modal over the window, so the panel stays while they are open.
    QWidget *context = this;
    // Lives until the coroutine ends, so it covers the whole flow and is released on failure as
    // well as on success.
    const SharedViewWork running(this);
    try {
        co_await flow(context, repository, workId);
    } catch (...) {
        // The flow reports its own failures.
    }
}

} // namespace inkvale
