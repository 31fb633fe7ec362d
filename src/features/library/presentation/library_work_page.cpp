/*
 * Shows one work with its hero card, status notice, chapter list or design overview, and the
 * actions on it. _load() reads the work and its status, and _applyWork() turns them into widgets;
 * reload() does the same after emptying the overview caches. The state sits in _loadState, _work,
 * _status, _genre and _currentSection, and the rebuild methods derive what is visible from it, so
 * they run after it has changed. Actions that open another page push a route, wait in
 * _waitUntilClosed(), then refresh. Archiving and trashing first ask the closer to shut whatever
 * shows the work.
 */
#include "features/library/presentation/library_work_page.h"

#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/library/presentation/library_theme.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_clock.h"
#include "app/navigation/app_router.h"
#include "features/story/presentation/story_character_strings.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/desktop/desktop_writing_mode_scope.h"
#include "features/library/presentation/library_ai_workbench.h"
#include "features/library/presentation/library_labels.h"
#include "data/database/app_database.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "features/editor/presentation/editor_rename_field.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"
#include "features/cover/application/work_cover_draft_facade.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/library/presentation/library_work_cloud_badge.h"
#include "features/library/presentation/foreshadowing_board_page.h"
#include "features/library/presentation/library_featured_work_card.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/library/presentation/library_work_overview.h"
#include "features/library/application/library_work_cover_actions.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "features/cloud_backup/data/cloud_backup_state_store.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// Passed with the tasks and failures that this page hands to detachTask() and
// reportDetachedFailure(), so a report can be traced back here.
constexpr QLatin1StringView workPageSource{"library_work_page"};

QString workPageText(QLatin1StringView key, const QHash<QString, QString> &named = {}) {
    return appText(QString(key), named);
}

// An ordinary chapter leaves the switch and shares the final return, so a value outside the three
// cases still gets a label. With no default branch, a compiler can warn when a new kind is added
// to the enum and not handled here.
QString workPageKindLabel(PlumetChapterKind kind) {
    switch (kind) {
    case PlumetChapterKind::preface:
        return workPageText(MessageKeys::chapterKindPreface);
    case PlumetChapterKind::appendix:
        return workPageText(MessageKeys::chapterKindAppendix);
    case PlumetChapterKind::chapter:
        break;
    }
    return workPageText(MessageKeys::newChapterTitle);
}

// Both labels are needed twice, when the toolbar buttons are made and again in _retranslate().
// Taking them from one function keeps the two places on the same message key.
QString workPageAiWorkbenchLabel() { return workPageText(MessageKeys::desktopWorkPanelAiWorkbench); }
QString workPageAnalysisLabel() { return workPageText(MessageKeys::libraryGraphPageSmartBookAnalysis); }

} // namespace

namespace {

// Carries one of three results. closed == false means nothing was moved; closed == true with a
// failure means closing or moving threw; closed == true without a failure means the work was
// moved. Callers have to test closed first, because failure is empty in the refused case too.
struct WorkMoveOutcome {
    // False when what shows the work could not close it: the work stays.
    bool closed = true;
    std::exception_ptr failure;
};

// Whatever shows the work saves and closes first (this page among them, perhaps), then the work
// is archived or moved to the trash, whether or not the page is still there.
QCoro::Task<WorkMoveOutcome> closeWorkThen(std::shared_ptr<LibraryOpenWorkCloser> closer,
                                           std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                           bool toTrash) {
    WorkMoveOutcome outcome;
    try {
        // Without a closer there is nothing to ask and the move goes ahead. A refusal returns
        // before the repository is touched, so an editor that could not save keeps its work where
        // it was.
        if (closer && !co_await closer->closeOpenWork(workId)) {
            outcome.closed = false;
            co_return outcome;
        }
        if (toTrash) {
            co_await repository->deleteWork(workId);
        } else {
            co_await repository->archiveWork(workId);
        }
    } catch (...) {
        // The exception is stored instead of thrown on, so the caller gets one result to inspect.
        // It covers a throw from the closer as well as from the repository, and closed is still
        // true in both cases.
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Once drawn, the cover is stored even if the page went meanwhile. True when it was this one.
QCoro::Task<bool> storeAutomaticCover(std::shared_ptr<StoryWorkspaceRepository> repository,
                                      std::shared_ptr<WorkCoverDraftFacade> covers, QString workId, WorkCoverDraft draft) {
    const QByteArray png = co_await covers->renderPng(draft);
    WorkCoverSave save;
    save.workId = workId;
    // The id joins the work id and the current time in milliseconds times 1000. For work "w1" at
    // 1700000000000 ms it is "w1_1700000000000000". The product is computed in 64 bits, far below
    // the limit. The time part tells this cover from earlier ones of the same work, which the
    // comparison at the end relies on.
    save.coverId = workId + QLatin1Char('_') + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    save.designJson = covers->toDesignJson(draft);
    // One rendering serves as both the full picture and the thumbnail; no smaller version is
    // drawn.
    save.imagePng = png;
    save.thumbnailPng = png;
    // A cover the author stored meanwhile stays.
    save.onlyIfAbsent = true;
    const StoryWorkCover stored = co_await repository->saveWorkCover(save);
    // As the save is limited to works without a cover, the returned row may be another one.
    // Comparing the ids tells the two cases apart, and the caller refreshes the page only when
    // this is true.
    co_return stored.coverId == save.coverId;
}

} // namespace

QCoro::Task<> showLibraryAiWorkbenchSheet(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository,
                                          QString workId) {
    co_await showLibraryAiWorkbenchPanelSheet(context, std::move(repository), std::move(workId));
}

// ---- Sections

LibraryWorkSection libraryWorkSectionFromTab(const std::optional<QString> &tab) {
    if (!tab) return LibraryWorkSection::write;
    if (*tab == QLatin1String("design") || *tab == QLatin1String("plot")) return LibraryWorkSection::plot;
    if (*tab == QLatin1String("characters")) return LibraryWorkSection::characters;
    if (*tab == QLatin1String("read")) return LibraryWorkSection::read;
    return LibraryWorkSection::write;
}

// Counterpart of libraryWorkSectionFromTab(): reading back what this returns gives the same
// section. "design" is accepted there but not produced here, so an address opened with it becomes
// "plot" once the location is replaced. The value is also part of the segment buttons' object
// names.
QString libraryWorkSectionTab(LibraryWorkSection section) {
    switch (section) {
    case LibraryWorkSection::characters:
        return QStringLiteral("characters");
    case LibraryWorkSection::plot:
        return QStringLiteral("plot");
    case LibraryWorkSection::read:
        return QStringLiteral("read");
    case LibraryWorkSection::write:
        break;
    }
    return QStringLiteral("write");
}

// Maps a section to one that the genre can show. With a design surface every section stands.
// Without one, a genre limited to a single chapter goes to writing, even from reading; a genre
// with several chapters keeps reading and turns only plot and characters into writing. The order
// of the tests matters, since the second one also catches the read section.
LibraryWorkSection libraryWorkNormalizeSection(LibraryWorkSection section, PlumetGenre genre) {
    const PlumetGenreCapabilities capabilities = PlumetGenreCapabilities::of(genre);
    if (capabilities.designSurface != PlumetDesignSurface::none) return section;
    if (!capabilities.multipleChapters) return LibraryWorkSection::write;
    if (section == LibraryWorkSection::plot || section == LibraryWorkSection::characters) return LibraryWorkSection::write;
    return section;
}

// The repository is fetched unconditionally, so it has to be registered before the page is built.
// Most other services are looked up only if registered and otherwise stay unset, which switches
// off what depends on them, such as the cloud badge or draft import. Covers and cover actions get
// a fallback built here instead.
LibraryWorkPageServices LibraryWorkPageServices::fromRegistry(AppServiceRegistry &registry) {
    LibraryWorkPageServices services;
    services.repository = registry.get<StoryWorkspaceRepository>();
    if (registry.contains<AppSettingsNotifier>()) services.settings = registry.get<AppSettingsNotifier>();
    if (registry.contains<LibraryOpenWorkCloser>()) services.closer = registry.get<LibraryOpenWorkCloser>();
    services.covers = registry.contains<WorkCoverDraftFacade>() ? registry.get<WorkCoverDraftFacade>()
                                                                : std::make_shared<CoverDesignerWorkCoverDraftFacade>();
    if (registry.contains<AppFilePicker>()) services.filePicker = registry.get<AppFilePicker>();
    if (registry.contains<AppClipboardService>()) services.clipboard = registry.get<AppClipboardService>();
    if (registry.contains<CloudBackupStateStore>()) services.cloudStates = registry.get<CloudBackupStateStore>();
    if (registry.contains<UserSessionController>()) services.session = registry.get<UserSessionController>();
    if (registry.contains<AppClock>()) services.clock = registry.get<AppClock>();
    services.coverActions = registry.contains<LibraryWorkCoverActions>()
                                ? registry.get<LibraryWorkCoverActions>()
                                : libraryWorkCoverActions(CoverActionServices::fromRegistry(registry));
    return services;
}

// ---- Page

LibraryWorkPage::LibraryWorkPage(LibraryWorkPageServices services, QString workId, std::optional<QString> tab,
                                 QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _workId(std::move(workId)),
      _currentSection(libraryWorkSectionFromTab(tab)) {
    setObjectName(QStringLiteral("library-work-page"));
    // Has to happen before _scheduleTimeTick() below, which uses the clock without testing it.
    if (!_services.clock) _services.clock = AppClock::system();
    // Becomes null when the page is destroyed. The callbacks below test it before use, because
    // some of them are handed to other objects or run from a router action that may already have
    // removed the page.
    const QPointer<LibraryWorkPage> self(this);
    // A cover stored anywhere (the designer on the rail, an AI cover) shows here at once.
    connect(_services.repository.get(), &StoryWorkspaceRepository::workCoverChanged, this, [self](const QString &workId) {
        // The signal names the work whose cover changed, so covers of other works are passed over
        // without a read.
        if (self && workId == self->_workId) detachTask(self, self->_followCover(), workPageSource);
    });
    // Signing in or out changes whose backup the badge shows.
    if (_services.session) {
        connect(_services.session.get(), &UserSessionController::stateChanged, this, [this] { _rebuildCloudBadge(); });
    }

    _titleBox = new QWidget;
    auto *titleRow = new QHBoxLayout(_titleBox);
    titleRow->setContentsMargins(0, 0, 0, 0);

    _addButton = new QToolButton;
    _addButton->setObjectName(QStringLiteral("library-work-add-chapter"));
    _addButton->setToolTip(workPageText(MessageKeys::addChapter));
    _addButton->setAccessibleName(_addButton->toolTip());
    _addButton->setFixedSize(56, 56);
    _addButton->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_addButton, QStringLiteral("addCircle"), [] { return SharedSchemeColors::current().onPrimaryContainer; }, 28);
    libraryFollowTheme(_addButton, [button = _addButton] {
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 16px; background: %1; }")
                                  .arg(AppColors::css(SharedSchemeColors::current().primaryContainer)));
    });
    _addButton->hide();
    connect(_addButton, &QToolButton::clicked, this, [self] {
        if (self) detachTask(self, self->addChapter(self->_addButton), workPageSource);
    });

    _menuButton = new QToolButton;
    _menuButton->setObjectName(QStringLiteral("library-work-menu-button"));
    _menuButton->setToolTip(workPageText(MessageKeys::libraryMenu));
    _menuButton->setAccessibleName(_menuButton->toolTip());
    _menuButton->setAutoRaise(true);
    _menuButton->setFixedSize(40, 40);
    sharedBindLineIcon(_menuButton, QStringLiteral("moreHoriz"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    _menuButton->hide();
    connect(_menuButton, &QToolButton::clicked, this, [self] {
        if (self) self->_showMenu();
    });

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(body);
    _scroll->setObjectName(QStringLiteral("library-work-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("library-work-content"));
    _column = new QVBoxLayout(content);
    // Makes the layout's minimum size the minimum size of the content widget. The scroll area then
    // scrolls when the sections need more room, instead of squeezing them into the viewport.
    _column->setSizeConstraint(QLayout::SetMinimumSize);
    _column->setContentsMargins(20, 12, 20, 0);
    _column->setSpacing(12);
    // The hero card takes this place once the work is read.
    _overviewCaches = std::make_unique<LibraryWorkOverviewCaches>();
    // Besides showing the status, this label marks a position: _rebuildBody() looks up its index
    // and inserts the section right after it. It has to stay in the column even while hidden.
    _notice = new QLabel(content);
    _notice->setObjectName(QStringLiteral("library-work-status-notice"));
    _notice->setTextFormat(Qt::PlainText);
    _notice->setWordWrap(true);
    _notice->hide();
    _column->addWidget(_notice);
    // The stretch stays last because sections are inserted before it. It takes up the spare
    // height, so a short section sits at the top.
    _column->addStretch(1);
    _scroll->setWidget(content);
    bodyColumn->addWidget(_scroll);
    _aiToolbar = new QWidget(body);
    _aiToolbar->setObjectName(QStringLiteral("library-work-ai-toolbar"));
    libraryFollowTheme(_aiToolbar, [toolbar = _aiToolbar] {
        toolbar->setStyleSheet(QStringLiteral("QWidget#library-work-ai-toolbar { border-top: 1px solid %1; }")
                                   .arg(AppColors::css(SharedSchemeColors::current().outlineVariant)));
    });
    auto *toolbarRow = new QHBoxLayout(_aiToolbar);
    toolbarRow->setContentsMargins(16, 6, 16, 6);
    auto *workbench = sharedAppButton(workPageAiWorkbenchLabel(), QStringLiteral("library-work-ai-workbench"),
                                     QStringLiteral("text"), _aiToolbar);
    auto *analysis = sharedAppButton(workPageAnalysisLabel(), QStringLiteral("library-work-book-analysis"),
                                    QStringLiteral("text"), _aiToolbar);
    _workbenchButton = workbench;
    _analysisButton = analysis;
    toolbarRow->addWidget(workbench);
    toolbarRow->addStretch(1);
    toolbarRow->addWidget(analysis);
    connect(workbench, &QPushButton::clicked, this, [self] {
        if (self) detachTask(showLibraryAiWorkbenchSheet(self, self->_services.repository, self->_workId), workPageSource);
    });
    connect(analysis, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // The lambda captures nothing and receives the page as an argument on purpose. The lambda
        // object is gone when the click handler returns, while the coroutine may still be
        // suspended; a capture would then be read from a dead object, but parameters are copied
        // into the coroutine frame.
        const auto run = [](LibraryWorkPage *page) -> UiTask<> {
            // The signed-in user at the press; the reader reads the session anew at each request.
            const AiAccess access = AiAccess::forSession(page->_services.session);
            co_await showWholeBookAnalysisFlow(access, page, page->_services.repository, page->_workId);
            // reload() rather than _load(), because it also empties the overview caches; otherwise
            // the plot section could go on showing what it had loaded before the analysis.
            co_await page->reload();
        };
        detachTask(self, run(self), workPageSource);
    });
    _aiToolbar->hide();
    bodyColumn->addWidget(_aiToolbar);

    LibraryPageFrameConfig config;
    config.pageKind = LibraryPageKind::work;
    config.workId = _workId;
    config.body = body;
    config.title = _titleBox;
    config.showHomeAction = false;
    config.showMenuAction = true;
    config.menuButton = _menuButton;
    config.floatingActionButton = _addButton;
    config.scrollable = false;
    // The router is looked up at each press, not when the page is built. With push the new page
    // goes on top of this one and can be popped again; without it the router goes to the route
    // directly.
    const auto navigate = [self](const QString &route, bool push) {
        AppRouter *router = self ? AppRouter::of(self) : nullptr;
        if (!router) return;
        if (push) {
            router->pushNamed(route);
        } else {
            router->goNamed(route);
        }
    };
    // Pops when there is a page below. When there is none, for example because the work was the
    // first route opened, the library is shown so that the back button still leads somewhere.
    config.onBack = [self, navigate] {
        AppRouter *router = self ? AppRouter::of(self) : nullptr;
        if (router && router->canPop()) {
            router->pop();
        } else {
            navigate(QStringLiteral("library"), false);
        }
    };
    config.onHome = [navigate] { navigate(QStringLiteral("library"), false); };
    config.onSearch = [navigate] { navigate(QStringLiteral("library-search"), true); };
    config.onOpenUser = [navigate] { navigate(QStringLiteral("user-profile"), true); };
    config.onOpenSettings = [navigate] { navigate(QStringLiteral("settings"), true); };
    _frame = new LibraryPageFrame(std::move(config), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    _rebuildSectionControl();
    // A language chosen while the page is open applies at once, to every section.
    connectRetranslate(this, [self] {
        if (self && self->_built) self->_retranslate();
    });
    // Set only after the frame and the section control exist, since _retranslate() touches them
    // without null checks. A language change that arrives earlier is ignored by the handler above.
    _built = true;
    _scheduleTimeTick();
    detachTask(this, _load(), workPageSource);
}

LibraryWorkPage::~LibraryWorkPage() = default;

// Texts set once in the constructor are assigned again here; those made by the rebuild methods are
// renewed by running these methods. Add both kinds when the page gets a new label, or it keeps the
// old language until the page is reopened.
void LibraryWorkPage::_retranslate() {
    _addButton->setToolTip(workPageText(MessageKeys::addChapter));
    _addButton->setAccessibleName(_addButton->toolTip());
    _menuButton->setToolTip(workPageText(MessageKeys::libraryMenu));
    _menuButton->setAccessibleName(_menuButton->toolTip());
    for (const auto &[button, label] : {std::pair{_workbenchButton, workPageAiWorkbenchLabel()},
                                        std::pair{_analysisButton, workPageAnalysisLabel()}}) {
        button->setText(label);
        button->setAccessibleName(label);
    }
    _refreshNotice();
    _rebuildSectionControl();
    // The sections build their texts as they are built: built again, they read the new ones.
    _rebuildBody();
    _updateAddButton();
    _refreshTimes();
}

// For an active work the label keeps its former text but is hidden, so only the visibility matters
// in that case. The text is taken anew at each call, which is why _retranslate() can simply call
// this.
void LibraryWorkPage::_refreshNotice() {
    if (_status == WorkStatus::archived) {
        _notice->setText(workPageText(MessageKeys::libraryWorkArchivedNotice));
    } else if (_status == WorkStatus::trashed) {
        _notice->setText(workPageText(MessageKeys::libraryWorkTrashedNotice));
    }
    _notice->setVisible(_status != WorkStatus::active);
}

// Renews only the relative times, without rebuilding anything, so it is cheap enough for the
// minute tick. Both targets may be absent, as before the first load or after a failed one, and are
// then skipped.
void LibraryWorkPage::_refreshTimes() {
    if (_updatedLabel && _work) {
        _updatedLabel->setText(appText(QString(MessageKeys::libraryLastUpdated),
                                       {{QStringLiteral("time"), LibraryWorkChapterList::relativeTime(
                                                                     _work->updatedAt, _services.clock->nowMs())}}));
    }
    if (_chapterList) _chapterList->refreshTimes();
}

void LibraryWorkPage::_scheduleTimeTick() {
    const QPointer<LibraryWorkPage> self(this);
    // Each tick is scheduled singly, 60,000 ms or one minute ahead, and the callback schedules the
    // next one. When the page is gone the callback returns before doing so, and the chain ends.
    _timeTick = _services.clock->schedule(60'000, [self] {
        if (!self) return;
        self->_refreshTimes();
        self->_scheduleTimeTick();
    });
}

void LibraryWorkPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Catches up on counts that _followChapterCounts() put off while the page was hidden.
    if (_heroCountsStale) _followChapterCounts();
}

// Fetches the work again but takes over only its cover address, so a new cover appears without
// rebuilding the hero card or the section below it. The other fields of _work wait for the next
// load.
UiTask<> LibraryWorkPage::_followCover() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    std::optional<PlumetWork> work;
    try {
        work = co_await repository->getWork(_workId);
    } catch (...) {
        // The cover on screen reads its stored picture again by itself.
        co_return;
    }
    // _work is tested after the await and not before, because a load finishing in between may have
    // reset it.
    if (!work || !_work) co_return;
    _work->coverUri = work->coverUri;
    if (!_hero) co_return;
    LibraryWorkCover *cover = _hero->cover()->cover();
    // Reads the current inputs, changes one field and sets them back, so the title and the other
    // values on the cover stay as they are.
    LibraryWorkCoverInputs inputs = cover->inputs();
    inputs.coverUri = work->coverUri;
    cover->setInputs(std::move(inputs));
}

// Brings the hero's totals in line with the list after chapters were added, deleted or edited.
// Chapters of 1200 and 800 words give 2 chapters and 2000 words; if _work already says so, nothing
// is rebuilt. Returns early while the work or the list's chapters are not there yet.
void LibraryWorkPage::_followChapterCounts() {
    if (!_work || !_chapterList || !_chapterList->chapters()) return;
    const QList<PlumetChapter> &chapters = *_chapterList->chapters();
    qint64 words = 0;
    for (const PlumetChapter &chapter : chapters) words += chapter.wordCount;
    if (_work->chapterCount == chapters.size() && _work->wordCount == words) {
        _heroCountsStale = false;
        return;
    }
    // A hidden page only remembers that its counts are out of date. The rebuild is left to
    // showEvent(), and several changes made meanwhile cost a single rebuild.
    if (!isVisible()) {
        _heroCountsStale = true;
        return;
    }
    _heroCountsStale = false;
    _work->chapterCount = chapters.size();
    _work->wordCount = words;
    _rebuildHero();
    // The badge is placed inside _heroExtra, so it is made again after the hero card.
    _rebuildCloudBadge();
}

// Resumes after a failed read or a missing work too, as _load() emits loaded() in these cases as
// well; check the state afterwards. _load() does not set the state back to loading, so during a
// later reload this returns at once and does not wait for the new data.
QCoro::Task<> LibraryWorkPage::whenLoaded() {
    if (_loadState != LoadState::loading) co_return;
    co_await qCoro(this, &LibraryWorkPage::loaded);
}

// For refreshes where the outline or threads may have changed. Where only the work itself is to be
// read again, as after an automatic cover, _load() alone keeps the caches.
UiTask<> LibraryWorkPage::reload() {
    // A refresh loads the overview's outline and threads anew.
    _overviewCaches->clear();
    co_await _load();
}

// Ends in one of three states: failed when the read threw, missing when the repository has no such
// work, loaded otherwise. The first two reset _work, so code that uses it has to test it. The
// repository and the id are held locally across the awaits.
UiTask<> LibraryWorkPage::_load() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QString workId = _workId;
    std::optional<PlumetWork> work;
    std::exception_ptr failure;
    try {
        work = co_await repository->getWork(workId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A failed read is not a missing work: it says so and offers to try again.
        reportDetachedFailure(failure, workPageSource);
        _loadState = LoadState::failed;
        _work.reset();
    } else if (!work) {
        _loadState = LoadState::missing;
        _work.reset();
    } else {
        AppDatabase &database = repository->database();
        const SqlValue key(workId);
        const std::optional<StoryWork> row = co_await database.storyWorks().findByKey(database, key);
        // Loaded only together with what is shown of it.
        _loadState = LoadState::loaded;
        _work = work;
        // The status comes from the stored row, not from the PlumetWork. "trash" and "archived"
        // are recognised; another value, or no row, counts as active and leaves the work editable.
        _status = row && row->status == QLatin1String("trash")      ? WorkStatus::trashed
                  : row && row->status == QLatin1String("archived") ? WorkStatus::archived
                                                                    : WorkStatus::active;
    }
    // The widgets are brought up to date before the signals go out, so a caller resumed by
    // whenLoaded() or a listener of refreshed() finds the page in its new state.
    _applyWork();
    emit loaded();
    emit refreshed();
    // A stored cover makes ensureAutomaticCover() call _load() again, which comes back to this
    // line. The _coverAttempted set ends that round after one pass.
    if (_loadState == LoadState::loaded) detachTask(this, ensureAutomaticCover(), workPageSource);
}

// Copies the work's settings into the fields first, because the section control, the body and the
// add button all read _genre. If there is no work the former values stay, and the rebuild methods
// go by _loadState instead.
void LibraryWorkPage::_applyWork() {
    const LibraryWorkSection before = _currentSection;
    if (_work) {
        _genre = plumetGenreFromStorage(_work->primaryGenre);
        _autoChapterNumbering = _work->autoChapterNumbering;
        _chapterNumberStyle = chapterNumberStyleFromStorage(_work->chapterNumberStyle);
        _isModelEssay = _work->isModelEssay;
    }
    const bool readOnly = isReadOnly();
    _menuButton->setVisible(_loadState == LoadState::loaded && !readOnly);
    _rebuildHero();
    _refreshNotice();
    _rebuildSectionControl();
    _rebuildBody();
    _updateAddButton();
    _rebuildCloudBadge();
    if (_work) {
        // A tab from the address may not fit the genre: "characters" on a genre without a design
        // surface becomes write. The body already shows the normalized section by itself; the
        // scheduled step brings _currentSection and the address in line with it.
        const LibraryWorkSection normalized = libraryWorkNormalizeSection(_currentSection, _genre);
        if (normalized != before) _scheduleNormalization(normalized);
    }
}

// Removes the old badge before testing the conditions, so signing out makes it disappear. A new
// one needs the state store, a signed-in user with a non-empty id, a loaded work and the hero's
// extra area; it is bound to that user's id and therefore made again whenever the session changes.
void LibraryWorkPage::_rebuildCloudBadge() {
    delete _cloudBadge;
    if (!_services.cloudStates || !_services.session || _loadState != LoadState::loaded) return;
    const UserSessionState session = _services.session->state();
    if (!session.isAuthenticated() || !session.identity || session.identity->id.isEmpty()) return;
    if (!_heroExtra) return;
    _cloudBadge = new LibraryWorkCloudBadge(_services.cloudStates, session.identity->id, _workId, _heroExtra);
    _heroExtra->layout()->addWidget(_cloudBadge);
    _cloudBadge->show();
    detachTask(_cloudBadge, _cloudBadge->refresh(), workPageSource);
}

// Makes the segments anew from _currentSection and _genre, so it has to run after either has
// changed. Genres without a design surface get no control, and the title box stays empty.
void LibraryWorkPage::_rebuildSectionControl() {
    // Later: this may run inside a click of one of these buttons.
    for (QWidget *child : _titleBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Deletion waits for the event loop, but the old control leaves the title box now. A
        // second rebuild before then would otherwise find it again among the children.
        child->setParent(nullptr);
        child->deleteLater();
    }
    _sectionButtons.clear();
    _sectionControl = nullptr;
    if (PlumetGenreCapabilities::of(_genre).designSurface == PlumetDesignSurface::none) return;
    _sectionControl = new QWidget(_titleBox);
    _sectionControl->setObjectName(QStringLiteral("library-work-section-control"));
    _sectionControl->setMaximumWidth(390);
    auto *row = new QHBoxLayout(_sectionControl);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *group = new QButtonGroup(_sectionControl);
    group->setExclusive(true);
    const std::pair<LibraryWorkSection, QLatin1StringView> segments[] = {
        {LibraryWorkSection::characters, MessageKeys::creativePeople},
        {LibraryWorkSection::plot, MessageKeys::creativePlot},
        {LibraryWorkSection::write, MessageKeys::creativeChapters},
    };
    // Reading has no segment of its own, so the chapters segment appears selected while it is
    // shown.
    const LibraryWorkSection selected =
        _currentSection == LibraryWorkSection::read ? LibraryWorkSection::write : _currentSection;
    const QPointer<LibraryWorkPage> self(this);
    for (const auto &[section, key] : segments) {
        auto *button = sharedAppButton(workPageText(key), QStringLiteral("library-work-section-") + libraryWorkSectionTab(section),
                                      QStringLiteral("outlined"), _sectionControl);
        button->setCheckable(true);
        // Checked before the toggled signal is connected below. The other way round, building the
        // control would itself call setSection().
        button->setChecked(section == selected);
        group->addButton(button);
        row->addWidget(button);
        const LibraryWorkSection target = section;
        // Toggled, not clicked: a screen reader toggles a segment without a click.
        connect(button, &QPushButton::toggled, this, [self, target](bool checked) {
            // In an exclusive group one press toggles two buttons, the one left and the one
            // entered. Acting only on checked == true gives a single section change.
            if (self && checked) self->setSection(target);
        });
        _sectionButtons << button;
    }
    static_cast<QHBoxLayout *>(_titleBox->layout())->addWidget(_sectionControl, 0, Qt::AlignCenter);
}

// Takes the number of chapters from the list once it has them and from _chapterCount before that.
// A genre with one chapter offers the button only while the count is 0, so it goes after the first
// chapter; with several chapters it stays. Read-only works and the other sections do not show it.
// The AI toolbar belongs to the plot section alone.
void LibraryWorkPage::_updateAddButton() {
    const LibraryWorkSection shown = libraryWorkNormalizeSection(_currentSection, _genre);
    const int count = _chapterList && _chapterList->chapters() ? int(_chapterList->chapters()->size()) : _chapterCount;
    const bool visible = _loadState == LoadState::loaded && !isReadOnly() && shown == LibraryWorkSection::write &&
                         (PlumetGenreCapabilities::of(_genre).multipleChapters || count == 0);
    _addButton->setVisible(visible);
    // The button floats over the page, so it is lifted above widgets that were inserted since it
    // was last shown.
    if (visible) _addButton->raise();
    _aiToolbar->setVisible(_loadState == LoadState::loaded && !isReadOnly() && shown == LibraryWorkSection::plot);
}

// Shows exactly what _loadState and the normalized section call for: an error with a retry button,
// a not-found message, the design section or the chapter list. The first three are made anew on
// each call, while the chapter list is kept and hidden as long as the work stays loaded. Before
// the first result arrives nothing is inserted.
void LibraryWorkPage::_rebuildBody() {
    const QPointer<LibraryWorkPage> self(this);
    // Widgets deleted below sit after the notice, so removing them does not shift this index.
    const int insertAt = _column->indexOf(_notice) + 1;
    delete _loadError;
    _loadError = nullptr;
    delete _missing;
    _missing = nullptr;
    delete _designSection;
    if (_loadState == LoadState::failed) {
        // The list goes too when the work cannot be read. The next successful load makes a new one
        // with the settings valid then.
        delete _chapterList;
        _loadError = new QWidget(_scroll->widget());
        _loadError->setObjectName(QStringLiteral("library-work-load-error"));
        auto *column = new QVBoxLayout(_loadError);
        column->addWidget(new LibraryEmptyState(workPageText(MessageKeys::libraryWorkLoadFailed), _loadError));
        auto *retry = sharedAppButton(workPageText(MessageKeys::retry), QStringLiteral("library-work-retry"),
                                     QStringLiteral("filled"), _loadError);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self) detachTask(self, self->reload(), workPageSource);
        });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        _column->insertWidget(insertAt, _loadError);
        return;
    }
    if (_loadState == LoadState::missing) {
        delete _chapterList;
        _missing = new LibraryEmptyState(workPageText(MessageKeys::workNotFound), _scroll->widget());
        _missing->setObjectName(QStringLiteral("library-work-not-found"));
        _column->insertWidget(insertAt, _missing);
        return;
    }
    if (_loadState != LoadState::loaded) return;
    const LibraryWorkSection shown = libraryWorkNormalizeSection(_currentSection, _genre);
    if (shown == LibraryWorkSection::plot || shown == LibraryWorkSection::characters) {
        // Hidden, not deleted: going back to the chapters shows the same list without building it
        // again.
        if (_chapterList) _chapterList->hide();
        if (PlumetGenreCapabilities::of(_genre).designSurface == PlumetDesignSurface::none) return;
        LibraryWorkDesignInputs inputs;
        inputs.repository = _services.repository;
        inputs.workId = _workId;
        inputs.genre = _genre;
        inputs.isModelEssay = _isModelEssay;
        inputs.people = shown == LibraryWorkSection::characters;
        // A plain pointer to caches owned by the page. The design section is replaced at each
        // section change, but what it loaded stays here until reload() clears it, so moving
        // between plot and characters can reuse it.
        inputs.caches = _overviewCaches.get();
        inputs.onOpenOrCreateGraph = [self](StoryDesignGraphKind kind, std::optional<QString> graphId) {
            if (self) detachTask(self, self->openOrCreateDesignGraph(kind, std::move(graphId)), workPageSource);
        };
        inputs.onOpenCharacterLibrary = [self] {
            if (self) self->onOpenCharacterLibrary();
        };
        inputs.onOpenForeshadowing = [self] {
            if (self) detachTask(showForeshadowingBoardPage(self, self->_workId), workPageSource);
        };
        _designSection = new LibraryWorkDesignSection(std::move(inputs), _scroll->widget());
        _column->insertWidget(insertAt, _designSection);
        return;
    }
    const bool readOnly = isReadOnly();
    if (!_chapterList) {
        LibraryWorkChapterListConfig config;
        config.multipleChapters = PlumetGenreCapabilities::of(_genre).multipleChapters;
        config.readOnly = readOnly;
        config.autoChapterNumbering = _autoChapterNumbering;
        config.chapterNumberStyle = _chapterNumberStyle;
        // Without a settings service the list starts in ascending order, and a changed order is
        // not stored.
        config.descending = _services.settings && _services.settings->value().preferDescendingSort;
        config.clock = _services.clock;
        config.onOpenChapter = [self](const QString &chapterId) {
            if (!self) return;
            // In the read section a chapter opens in the reader; elsewhere for writing.
            if (libraryWorkNormalizeSection(self->_currentSection, self->_genre) == LibraryWorkSection::read) {
                if (AppRouter *router = AppRouter::of(self)) {
                    router->pushNamed(QStringLiteral("reader-chapter"),
                                      {{QStringLiteral("workId"), self->_workId}, {QStringLiteral("chapterId"), chapterId}});
                }
                return;
            }
            detachTask(self, self->openChapter(chapterId), workPageSource);
        };
        // Read-only works get no callbacks for adding or importing. Importing also depends on a
        // file picker being registered.
        if (!readOnly) {
            config.onAddChapter = [self] {
                if (self) detachTask(self, self->addChapter(), workPageSource);
            };
            if (_services.filePicker) {
                config.onImportDraft = [self] {
                    if (self) detachTask(self, self->importDraft(), workPageSource);
                };
            }
        }
        const std::shared_ptr<AppSettingsNotifier> settings = _services.settings;
        // Captures the settings themselves and not the page, so storing the preference does not
        // depend on the page still being there.
        config.onSortChanged = [settings](bool descending) {
            if (settings) detachTask(settings->updatePreferDescendingSort(descending), workPageSource);
        };
        const std::shared_ptr<LibraryOpenWorkCloser> closer = _services.closer;
        const QString workId = _workId;
        // An editor open on the chapter saves and closes before the chapter goes; the rest of
        // the work stays open.
        config.beforeDeleteChapter = [closer, workId](QString chapterId) -> QCoro::Task<bool> {
            if (!closer) co_return true;
            co_return co_await closer->closeOpenChapter(workId, chapterId);
        };
        _chapterList = new LibraryWorkChapterList(_services.repository, _workId, std::move(config), _scroll->widget());
        // The chapters arrive after the list was made. Only then can the add button use the real
        // count, where a single chapter may hide it, and the hero its totals.
        connect(_chapterList, &LibraryWorkChapterList::chaptersShown, this, [self] {
            if (!self) return;
            self->_updateAddButton();
            self->_followChapterCounts();
        });
        _column->insertWidget(insertAt, _chapterList);
    }
    _chapterList->show();
    if (shown == LibraryWorkSection::read && !_isModelEssay) {
        detachTask(this, _loadPublishedEntry(), workPageSource);
    } else {
        // The list is shared between sections, so the published entry set for reading has to be
        // taken off again for writing. Model essays do not get one in either section.
        _chapterList->setLeadingWidget(nullptr);
    }
}

void LibraryWorkPage::onOpenCharacterLibrary() {
    AppRouter *router = AppRouter::of(this);
    if (router) router->pushNamed(QStringLiteral("library-character-library"), {{QStringLiteral("workId"), _workId}});
}

QWidget *LibraryWorkPage::publishedEntry() const { return _chapterList ? _chapterList->leadingWidget() : nullptr; }

// Choosing the current section again does nothing, which also avoids a needless change of address.
// The body is rebuilt before the add button, because the button's visibility depends on the
// chapter list that _rebuildBody() may have made or removed. The address follows last, from the
// new _currentSection.
void LibraryWorkPage::setSection(LibraryWorkSection section) {
    if (section == _currentSection) return;
    _currentSection = section;
    _rebuildSectionControl();
    _rebuildBody();
    _updateAddButton();
    _rebuildCloudBadge();
    _replaceLocation();
}

// Puts the change off to the next turn of the event loop, since it is asked for from within
// _applyWork() and setSection() would rebuild the same widgets and replace the route in the middle
// of a load. _pendingSection keeps repeated loads from queueing the same change twice.
void LibraryWorkPage::_scheduleNormalization(LibraryWorkSection section) {
    if (section == _currentSection || _pendingSection == section) return;
    _pendingSection = section;
    const QPointer<LibraryWorkPage> self(this);
    QTimer::singleShot(0, this, [self, section] {
        if (!self) return;
        self->_pendingSection.reset();
        // Tested again, because the section may have been changed by hand before the timer fired.
        if (self->_currentSection != section) self->setSection(section);
    });
}

// Replaces the current entry instead of pushing one, so going back leaves the work rather than
// stepping through the sections visited. Writing carries no tab because that is what a missing tab
// means; characters gives tab=characters.
void LibraryWorkPage::_replaceLocation() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    QList<std::pair<QString, QString>> query;
    if (_currentSection != LibraryWorkSection::write) query << std::pair{QStringLiteral("tab"), libraryWorkSectionTab(_currentSection)};
    router->replaceNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), _workId}}, query);
}

void LibraryWorkPage::_showMessage(const QString &text) { AppSnackBar::show(this, text); }

// Unlike a direct pushNamed(), a route that throws ends in a message with the route's name. The
// caller is not told, so it has to compare the router's current page before and after, as
// openCloudSpace() does.
void LibraryWorkPage::_pushRoute(const QString &name, const QHash<QString, QString> &path,
                                 const QList<std::pair<QString, QString>> &query) {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    try {
        router->pushNamed(name, path, query);
    } catch (...) {
        _showActionError(name, std::current_exception());
    }
}

// Reports the failure and also tells the user. The text names the action that failed, so pass a
// translated label where there is one.
void LibraryWorkPage::_showActionError(const QString &action, std::exception_ptr error) {
    reportDetachedFailure(error, workPageSource);
    _showMessage(workPageText(MessageKeys::libraryWorkActionFailed,
                              {{QStringLiteral("action"), action}, {QStringLiteral("error"), describeException(error)}}));
}

// Call it right after pushing: it takes the router's present address as the one to watch. It
// returns at once without a router or page, or when the page is this one, meaning nothing was put
// on top.
QCoro::Task<> LibraryWorkPage::_waitUntilClosed(QPointer<QWidget> page) {
    AppRouter *router = AppRouter::of(this);
    if (!router || !page || page == this) co_return;
    const QString location = router->currentLocation();
    // Over when the pushed page goes or the router leaves its address (on the desktop the page
    // may live on in the work's route cache).
    QObject gate;
    const auto close = [&gate] { gate.setObjectName(QStringLiteral("closed")); };
    QObject::connect(page.data(), &QObject::destroyed, &gate, close);
    QObject::connect(router, &QObject::destroyed, &gate, close);
    QObject::connect(router, &AppRouter::locationChanged, &gate, [close, location](const QString &now) {
        if (now != location) close();
    });
    co_await qCoro(&gate, &QObject::objectNameChanged);
}

// ---- Chapters

UiTask<> LibraryWorkPage::addChapter(QWidget *anchor) {
    if (_busy) co_return;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QString workId = _workId;
    _busy = true;
    const auto finish = [this] {
        _busy = false;
        emit actionFinished();
    };
    QList<PlumetChapter> chapters;
    try {
        chapters = co_await repository->listChapters(workId);
    } catch (...) {
        _showActionError(workPageText(MessageKeys::addChapter), std::current_exception());
        finish();
        co_return;
    }
    PlumetChapterKind kind = PlumetChapterKind::chapter;
    // The first chapter of a work is an ordinary one without asking. The choice of preface or
    // appendix appears only once there is a chapter and the genre allows them.
    if (!chapters.isEmpty() && PlumetGenreCapabilities::of(_genre).specialChapters) {
        AppPopoverConfig config;
        config.title = workPageText(MessageKeys::addChapter);
        config.maxWidth = 280;
        AppPopover::Builder builder = [](AppSheetFrame &frame) -> QWidget * {
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(12, 0, 12, 12);
            const QPointer<AppSheetFrame> owner(&frame);
            const std::pair<PlumetChapterKind, QString> entries[] = {
                {PlumetChapterKind::chapter, QStringLiteral("article")},
                {PlumetChapterKind::preface, QStringLiteral("notes")},
                {PlumetChapterKind::appendix, QStringLiteral("pencil")},
            };
            for (const auto &[entryKind, icon] : entries) {
                auto *button = sharedAppButton(workPageKindLabel(entryKind), QStringLiteral("chapter-kind-") + toStorage(entryKind),
                                              QStringLiteral("text"), content);
                sharedBindLineIcon(button, icon, [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
                // The popover returns its result as a QVariant, so the kind travels as an int and
                // is cast back after the await. Keep both conversions together.
                const int value = int(entryKind);
                QObject::connect(button, &QPushButton::clicked, content, [owner, value] {
                    if (owner) owner->pop(value);
                });
                column->addWidget(button);
            }
            return content;
        };
        QWidget *context = anchor ? anchor : this;
        const std::optional<QVariant> picked = co_await AppPopover::show(context, config, std::move(builder));
        // Closing the popover without a choice gives no value and cancels the whole action;
        // nothing has been stored yet.
        if (!picked) {
            finish();
            co_return;
        }
        kind = PlumetChapterKind(picked->toInt());
    }
    QString title;
    if (kind == PlumetChapterKind::chapter) {
        // Only ordinary chapters count towards the proposed number. A work with a preface and two
        // chapters has three entries, regular is 2, and the title proposed ends in 3.
        qsizetype regular = 0;
        for (const PlumetChapter &chapter : chapters) regular += chapter.kind == PlumetChapterKind::chapter ? 1 : 0;
        const QString proposed = TextRules::trim(workPageText(MessageKeys::newChapterTitle) + QLatin1Char(' ') + QString::number(regular + 1));
        AppSheetConfig config;
        config.title = workPageText(MessageKeys::newChapterTitle);
        config.maxWidth = 640;
        config.contentKey = QStringLiteral("library-add-chapter-sheet");
        AppSheet::Builder builder = [proposed](AppSheetFrame &frame) -> QWidget * {
            const QPointer<AppSheetFrame> owner(&frame);
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->setContentsMargins(20, 0, 20, 20);
            auto *field = new EditorRenameField(proposed, workPageText(MessageKeys::chapterTitleLabel),
                                                workPageText(MessageKeys::create),
                                                [owner](const QString &text) {
                                                    if (owner) owner->pop(TextRules::trim(text));
                                                },
                                                256, content);
            field->setObjectName(QStringLiteral("library-add-chapter-field"));
            column->addWidget(field);
            return content;
        };
        const std::optional<QVariant> answer = co_await AppSheet::show(this, config, std::move(builder));
        // A dismissed sheet and a title of nothing but spaces both cancel. The field trims the
        // text before returning it, so the title needs no further trimming.
        if (!answer || TextRules::isBlank(answer->toString())) {
            finish();
            co_return;
        }
        title = answer->toString();
    } else {
        // Prefaces and appendices skip the sheet and take their label as the title, in the
        // language in use at that moment.
        title = workPageKindLabel(kind);
    }
    std::optional<PlumetChapter> added;
    std::exception_ptr failure;
    bool stateError = false;
    try {
        added = co_await repository->addChapter(title, workId, kind);
    } catch (const StateError &) {
        stateError = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (stateError && kind != PlumetChapterKind::chapter) {
            _showMessage(workPageText(MessageKeys::chapterKindDuplicateMessage, {{QStringLiteral("label"), workPageKindLabel(kind)}}));
        } else {
            _showActionError(workPageText(MessageKeys::addChapter), failure);
        }
        finish();
        co_return;
    }
    _showMessage(workPageText(MessageKeys::chapterAddedSnackBar, {{QStringLiteral("title"), added->title}}));
    // Ends the busy state before the chapter is opened. openChapter() returns only after the
    // editor is closed again, and adding would be blocked for all that time.
    finish();
    co_await reload();
    co_await openChapter(added->id);
}

// Checks that the chapter still exists before pushing its route. A read that throws is reported
// and then handled like a missing chapter, with the same message to the user.
UiTask<> LibraryWorkPage::openChapter(QString chapterId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    std::optional<PlumetChapter> chapter;
    try {
        chapter = co_await repository->getChapter(chapterId);
    } catch (...) {
        reportDetachedFailure(std::current_exception(), workPageSource);
    }
    if (!chapter) {
        _showMessage(workPageText(MessageKeys::chapterNotFound));
        co_return;
    }
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    // The author chose (or just added) a chapter to write in: its text takes the keyboard, no click needed.
    DesktopWritingModeController *writingModes = DesktopWritingModeScope::maybeOf(this);
    router->pushNamed(QStringLiteral("library-chapter"), {{QStringLiteral("workId"), _workId}, {QStringLiteral("chapterId"), chapterId}});
    if (writingModes) writingModes->requestChapterEditorFocus(chapterId);
    // Has to be read after the push, so that it is the new page and not this one whose end is
    // awaited.
    const QPointer<QWidget> pushed = router->currentPage();
    co_await _waitUntilClosed(pushed);
    // Writing may have changed the title, the word counts and the time of the last change, so the
    // work is read again on return.
    co_await reload();
}

// ---- Work menu

void LibraryWorkPage::_showMenu() {
    if (isReadOnly()) return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("library-work-menu"));
    // The menu is a child of the page and a new one is made at each press. Without this attribute
    // the closed ones would pile up until the page goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<LibraryWorkPage> self(this);
    const auto entry = [menu](const QString &value, const QString &label) {
        QAction *action = menu->addAction(label);
        action->setObjectName(value);
        return action;
    };
    connect(entry(QStringLiteral("cloud_backup"), workPageText(MessageKeys::cloudSpaceManageWork)), &QAction::triggered, this, [self] {
        if (self) detachTask(self, self->openCloudSpace(), workPageSource);
    });
    connect(entry(QStringLiteral("edit"), workPageText(MessageKeys::actionEditWork)), &QAction::triggered, this, [self] {
        if (self) detachTask(self, self->openEditWork(), workPageSource);
    });
    connect(entry(QStringLiteral("archive"), workPageText(MessageKeys::actionArchiveWork)), &QAction::triggered, this, [self] {
        if (self) detachTask(self, self->archiveWork(), workPageSource);
    });
    connect(entry(QStringLiteral("trash"), workPageText(MessageKeys::actionMoveToTrash)), &QAction::triggered, this, [self] {
        if (self) detachTask(self, self->moveToTrash(), workPageSource);
    });
    menu->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height())));
}

UiTask<> LibraryWorkPage::openEditWork() {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    QList<std::pair<QString, QString>> query;
    // The genre goes along only if the work has been read; the edit page opens without it
    // otherwise.
    if (_work) query << std::pair{QStringLiteral("genre"), _work->primaryGenre};
    router->pushNamed(QStringLiteral("library-edit-work"), {{QStringLiteral("workId"), _workId}}, query);
    const QPointer<QWidget> pushed = router->currentPage();
    co_await _waitUntilClosed(pushed);
    co_await reload();
}

UiTask<> LibraryWorkPage::openCloudSpace() {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return;
    const QPointer<QWidget> before = router->currentPage();
    _pushRoute(QStringLiteral("cloud-space"), {}, {{QStringLiteral("workId"), _workId}});
    const QPointer<QWidget> pushed = router->currentPage();
    // _pushRoute() catches its errors, so an unchanged current page is the sign that nothing was
    // opened and there is nothing to wait for.
    if (pushed == before) co_return;
    co_await _waitUntilClosed(pushed);
    // The backup settings may have changed there.
    _rebuildCloudBadge();
}

// Does not ask first, unlike moveToTrash(). The repository and the id are copied before the await,
// as closing the work may take this page away. If the work could not be closed, it ends without a
// message and without leaving the page.
UiTask<> LibraryWorkPage::archiveWork() {
    const QString workId = _workId;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const WorkMoveOutcome outcome = co_await closeWorkThen(_services.closer, repository, workId, false);
    if (!outcome.closed) co_return;
    // Sent before the router goes to the library, which may remove this page.
    emit actionFinished();
    if (outcome.failure) {
        _showActionError(workPageText(MessageKeys::actionArchiveWork), outcome.failure);
        co_return;
    }
    if (AppRouter *router = AppRouter::of(this)) router->goNamed(QStringLiteral("library"));
}

UiTask<> LibraryWorkPage::moveToTrash() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QString workId = _workId;
    const QString title = workPageText(MessageKeys::actionMoveToTrash);
    const QString body = workPageText(MessageKeys::workMoveToTrashConfirmBody);
    const QString key = QStringLiteral("library-work-trash-dialog");
    // Asked before anything is closed, so cancelling leaves open editors as they are.
    const bool confirmed = co_await libraryConfirmAction(this, title, body, title, key);
    if (!confirmed) {
        emit actionFinished();
        co_return;
    }
    const WorkMoveOutcome outcome = co_await closeWorkThen(_services.closer, repository, workId, true);
    if (!outcome.closed) co_return;
    emit actionFinished();
    if (outcome.failure) {
        _showActionError(workPageText(MessageKeys::actionMoveToTrash), outcome.failure);
        co_return;
    }
    if (AppRouter *router = AppRouter::of(this)) router->goNamed(QStringLiteral("library"));
}

// ---- Automatic cover

UiTask<> LibraryWorkPage::ensureAutomaticCover() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<WorkCoverDraftFacade> covers = _services.covers;
    const QString workId = _workId;
    // Once per work for this page, never for read-only works, never where covers cannot be
    // stored: a failure is not tried again on the next refresh.
    if (isReadOnly() || !covers || !repository->coverStorage() || _coverAttempted.contains(workId)) co_return;
    // Noted before the first await, so a second load that finishes while the cover is still being
    // drawn does not start another one.
    _coverAttempted.insert(workId);
    bool saved = false;
    try {
        // Two separate checks: a cover stored in the repository, then a cover address on the work
        // itself. Either one ends the attempt. The work is read again here and not taken from
        // _work, which may have changed since the load.
        const std::optional<StoryWorkCover> index = co_await repository->getWorkCoverIndex(workId);
        if (index) co_return;
        const std::optional<PlumetWork> work = co_await repository->getWork(workId);
        if (!work || !TextRules::trim(work->coverUri).isEmpty()) co_return;
        const QString anonymous = workPageText(MessageKeys::userAnonymousDisplayName);
        const WorkCoverDraft draft = co_await covers->randomImageTemplateDraft(work->title, anonymous);
        saved = co_await storeAutomaticCover(repository, covers, workId, draft);
    } catch (const std::exception &error) {
        // Only logged: the author did not ask for this cover, so a failure does not interrupt with
        // a message.
        AppDiagnostics::log(QStringLiteral("LibraryWorkPage: 自动生成封面失败 ") + describeException(error));
    }
    // Only the cover changed: the overview keeps what it loaded.
    if (saved) co_await _load();
}

} // namespace inkvale
