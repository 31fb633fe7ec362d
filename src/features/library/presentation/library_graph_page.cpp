/*
 * Builds the page around one design graph: a bar with title and menu, a guide card, the canvas
 * body and a drawer that slides over the canvas. The constructor lays out a provisional page and
 * starts two independent loads, the AI switch and the graph's kind with its read-only state. Each
 * load stores its result and rebuilds the chrome from the fields, and the one that finishes last
 * emits `settled`. From then on the body reports title, kind, toolbar and beat changes through
 * callbacks, which update those fields before anything is redrawn. Menu rows carry string ids that
 * one handler maps to body actions, reports or hooks.
 */
#include "features/library/presentation/library_graph_page.h"

#include "features/ai/presentation/whole_book_analysis_flow.h"

#include "features/ai/presentation/ai_inbox_page.h"
#include "features/ai/presentation/analysis_history_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_share_service.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/data/backend_ai_service.h"
#include "features/ai/data/graph_health_diagnostic_service.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/ai/presentation/graph_health_report_sheet.h"
#include "features/library/presentation/library_graph_page_chrome.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_work_page.h"
#include "features/library/presentation/rhythm_tree_chapter_planner_drawer.h"
#include "features/library/presentation/world_settings_workspace.h"
#include "features/story/data/story_graph_guide_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/story_design_graph_catalogue.h"
#include "features/story/presentation/tree_workspace.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace inkvale {

namespace {

// Passed as the source of the tasks this page detaches with itself as owner.
constexpr QLatin1StringView pageTaskSource{"graph-page"};

// Reads the theme at each call, so a caller that keeps the function rather than its result gets
// the colour of the current theme.
QColor onSurface() { return ThemeService::instance()->theme().scheme.onSurface; }

// The key becomes the object name, by which the button can be looked up, and the tooltip doubles
// as the accessible name because the button shows only an icon. The icon is bound to the
// `onSurface` function itself, not to a colour taken once.
QToolButton *barButton(QWidget *parent, const char *key, const QString &icon, const QString &tooltip) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(key));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    sharedBindLineIcon(button, icon, onSurface, 22);
    return button;
}

} // namespace

// The order of the checks decides the title. A "bond" graph gets its fixed text even when a title
// is stored, and so does "rhythm_tree" as long as the catalogue knows it. For other kinds a stored
// title wins, and the generic texts serve only an empty one: design maps for an unknown kind,
// worldview for a world descriptor, relationships for the rest.
QString resolveGraphPageTitle(const QString &kind, const QString &title) {
    const StoryDesignGraphDescriptor *descriptor = findStoryDesignGraphDescriptor(kind);
    if (kind == QLatin1String("bond")) return appText(QStringLiteral("creativeRelationship"));
    if (kind == QLatin1String("rhythm_tree") && descriptor) return appText(QStringLiteral("libraryGraphPageStoryOutline"));
    if (!title.isEmpty()) return title;
    if (!descriptor) return appText(QStringLiteral("libraryGraphPageDesignMaps"));
    if (descriptor->kind == StoryDesignGraphKind::world) return appText(QStringLiteral("libraryGraphPageWorldview"));
    return appText(QStringLiteral("libraryGraphPageRelationships"));
}

// Narrow areas are covered whole, middle ones leave a strip of canvas visible, and wide ones get a
// fixed width. For example, 400 gives 400, 800 gives 704 and 1000 gives 372; the limits belong to
// the upper range, so 520 gives 457.6 and 900 gives 372.
double graphPlannerDrawerWidth(double areaWidth) {
    if (areaWidth < 520) return areaWidth;
    if (areaWidth < 900) return 0.88 * areaWidth;
    return 372;
}

// `_body` and `_drawer` are missing from the initialiser list because they are created further
// down, once the body's parameters are filled. Code placed before those assignments must not use
// either of them.
LibraryGraphPage::LibraryGraphPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                                   std::shared_ptr<StoryGraphViewRegistry> registry, QString workId, QString graphId,
                                   bool embedded, std::optional<QString> panelTitle, std::function<void()> onClose,
                                   LibraryGraphPageHooks hooks, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _registry(std::move(registry)), _workId(std::move(workId)),
      _graphId(std::move(graphId)), _embedded(embedded), _panelTitle(std::move(panelTitle)),
      _onClose(std::move(onClose)), _hooks(std::move(hooks)), _column(new QVBoxLayout(this)),
      _appBar(new QWidget(this)), _titleLabel(new QLabel(_appBar)), _guideSlot(new QWidget(this)),
      _canvasArea(new QWidget(this)), _drawerAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("library-graph-page"));
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _appBar->setObjectName(QStringLiteral("graph-page-app-bar"));
    _titleLabel->setObjectName(QStringLiteral("graph-page-title"));
    _titleLabel->setTextFormat(Qt::PlainText);
    _titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = _titleLabel->font();
    titleFont.setBold(true);
    _titleLabel->setFont(titleFont);
    _column->addWidget(_appBar);
    auto *guideColumn = new QVBoxLayout(_guideSlot);
    guideColumn->setContentsMargins(12, 0, 12, 12);
    _guideSlot->hide();
    _column->addWidget(_guideSlot);
    _column->addWidget(_canvasArea, 1);

    // The callbacks below are stored in the body and may run late, so they hold a guarded pointer
    // that reads null once the page is gone, instead of a bare `this`.
    const QPointer<LibraryGraphPage> self(this);
    LibraryGraphDetailBodyParams params;
    // A page without a repository hands the body a null one; `_loadGraphKind` and the health
    // report test for the same case.
    params.repository = _repository ? _repository->sharedStoryRepository() : nullptr;
    params.registry = _registry;
    params.workId = _workId;
    params.graphId = _graphId;
    params.shareService = _hooks.shareService;
    params.onTitleChanged = [self](const QString &title) {
        if (self) self->_onTitleChanged(title);
    };
    // Opening the guide store is asynchronous, so the kind change runs as a detached task owned by
    // the page.
    params.onActiveGraphKindChanged = [self](const QString &kind) {
        if (self) detachTask(self, self->_handleActiveGraphKindChanged(kind), pageTaskSource);
    };
    params.onSelectionChanged = [] {};
    params.onRhythmToolbarStateChanged = [self](const RhythmTreeToolbarState &state) {
        if (self) self->_rhythmToolbarState = state;
    };
    params.onBondToolbarStateChanged = [self](const BondToolbarState &state) {
        if (self) self->_bondToolbarState = state;
    };
    // The beat is stored first because `_placeDrawer` derives its target width from it: a beat
    // opens the drawer, an empty optional closes it. The planner is synchronised before the slide
    // starts.
    params.onRhythmMinorPlannerChanged = [self](const std::optional<RhythmTreeMinorBeatSelection> &beat) {
        if (!self) return;
        self->_rhythmMinorBeat = beat;
        self->_syncPlannerDrawer();
        self->_placeDrawer(true);
    };
    params.onOpenChapter = [self](const QString &chapterId) {
        if (self) self->_openChapter(chapterId);
    };
    _body = new LibraryGraphDetailBody(std::move(params), _canvasArea);
    _applySummarySyncHooks();
    auto *area = new QVBoxLayout(_canvasArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->addWidget(_body);
    // The drawer lies over the canvas outside its layout, so the resize events caught here are
    // what keep it at the right edge and at full height.
    _canvasArea->installEventFilter(this);
    _drawer = libraryGraphPlannerSlot(_canvasArea);
    _drawer->hide();
    _drawerAnimation->setDuration(drawerMilliseconds);
    _drawerAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each step keeps the right edge fixed and moves the left one: in a canvas 1000 wide, a width
    // of 372 puts the drawer at x = 628. At width 0 it is hidden, which `_placeDrawer` later reads
    // as closed.
    connect(_drawerAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int width = qRound(value.toDouble());
        _drawer->setGeometry(_canvasArea->width() - width, 0, width, _canvasArea->height());
        _drawer->setVisible(width > 0);
    });
    // This first build runs on the default fields: the kind is still empty, so there is no
    // structure button, and `_kindLoaded` is false, so there is no bottom toolbar.
    _rebuildChrome();
    // The two loads may finish in either order. Each sets its own flag before testing
    // `startupSettled()`, so the first finds the other flag still false and only the second can
    // emit the signal.
    detachTask(this, _loadAiEnabled(), pageTaskSource);
    detachTask(this, _loadGraphKind(), pageTaskSource);
}

LibraryGraphPage::~LibraryGraphPage() = default;

// ---------------------------------------------------------------- start-up

UiTask<> LibraryGraphPage::_loadAiEnabled() {
    // A switch that can't be read counts as off, because this value stays false when the read
    // throws.
    bool enabled = false;
    try {
        enabled = co_await _readAiSwitch();
    } catch (...) {
        qWarning().noquote() << "[graph] AI switch not read:" << describeException(std::current_exception());
    }
    // Until this point the field holds its initial true. Everything derived from it is therefore
    // redone here: the body's summary hooks, the menu and bar, and the planner.
    _aiEnabled = enabled;
    _aiLoaded = true;
    _applySummarySyncHooks();
    _rebuildChrome();
    _syncPlannerDrawer();
    if (startupSettled()) emit settled();
}

UiTask<> LibraryGraphPage::_loadGraphKind() {
    // The local shared pointer keeps the repository behind the `stories` reference alive while the
    // coroutine is suspended in the reads below.
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    const QString workId = _workId;
    const QString graphId = _graphId;
    QString kind;
    QString readOnlyNotice;
    bool loaded = false;
    try {
        if (repository) {
            StoryRepository &stories = repository->storyRepository();
            const QList<StoryGraph> graphs = co_await stories.listGraphs(workId);
            const StoryWork work = co_await stories.getWorkOrThrow(workId);
            // A graph id that isn't in the list leaves the kind empty, yet the load still counts
            // as successful and the read-only state of the work is applied.
            for (const StoryGraph &graph : graphs) {
                if (graph.id == graphId) {
                    kind = graph.kind;
                    break;
                }
            }
            readOnlyNotice = libraryWorkReadOnlyNoticeKey(work);
            loaded = true;
        }
    } catch (...) {
        qWarning().noquote() << "[graph] graph kind not read:" << describeException(std::current_exception());
    }
    // The fields change together, and only after both reads succeeded. If the work can't be read,
    // the kind already found is not written to them either.
    if (loaded) {
        _graphKind = kind;
        _activeGraphKind = kind;
        _isRhythmTree = kind == QLatin1String("rhythm_tree");
        _isReadOnly = !readOnlyNotice.isEmpty();
        _readOnlyNoticeKey = readOnlyNotice;
    }
    // A dismissal is stored per kind, so without a kind there is nothing to look up and the guide
    // stays hidden.
    if (!kind.isEmpty()) {
        const std::function<QCoro::Task<std::shared_ptr<StoryGraphGuideStore>>()> open = _guideStoreOpener();
        const std::shared_ptr<StoryGraphGuideStore> store = co_await open();
        _showGuide = store && !store->isDismissed(kind);
    }
    // Must be set before the chrome is rebuilt, since the bottom toolbar is withheld while this
    // flag is false.
    _kindLoaded = true;
    _rebuildChrome();
    _syncPlannerDrawer();
    if (startupSettled()) emit settled();
}

void LibraryGraphPage::_onTitleChanged(const QString &title) {
    // A rebuild replaces the bar's buttons and the guide card, so a repeated title is dropped
    // here.
    if (title == _graphTitle) return;
    _graphTitle = title;
    _rebuildChrome();
}

UiTask<> LibraryGraphPage::_handleActiveGraphKindChanged(QString kind) {
    const std::function<QCoro::Task<std::shared_ptr<StoryGraphGuideStore>>()> open = _guideStoreOpener();
    const std::shared_ptr<StoryGraphGuideStore> store = co_await open();
    // Assigned after the store has opened, so that the active kind and the guide's visibility
    // change together. Set earlier, a rebuild during the wait could show the new kind's guide on
    // the strength of the old kind's state.
    _activeGraphKind = kind;
    _showGuide = !kind.isEmpty() && store && !store->isDismissed(kind);
    _rebuildChrome();
}

std::function<QCoro::Task<std::shared_ptr<StoryGraphGuideStore>>()> LibraryGraphPage::_guideStoreOpener() const {
    if (_hooks.guideStore) return _hooks.guideStore;
    return &StoryGraphGuideStore::create;
}

QString LibraryGraphPage::_effectiveGuideKind() const {
    // Only a world graph follows the kind active inside it. With `_graphKind` "world" and an
    // active "faction" the guide is that of "faction"; a "bond" graph keeps "bond" whatever is
    // active.
    if (_graphKind == QLatin1String("world") && !_activeGraphKind.isEmpty()) return _activeGraphKind;
    return _graphKind;
}

namespace {

// Plain work: the dismissal is stored also when the page closes before the store opened.
QCoro::Task<> storeGuideDismissal(std::function<QCoro::Task<std::shared_ptr<StoryGraphGuideStore>>()> open,
                                  QString kind) {
    const std::shared_ptr<StoryGraphGuideStore> store = co_await open();
    if (store) co_await store->markDismissed(kind);
}

} // namespace

UiTask<> LibraryGraphPage::_dismissGuideCard() {
    // The kind is fixed before the first wait, so the dismissal is stored for the card that was
    // clicked even if the active kind changes meanwhile.
    const QString kind = _effectiveGuideKind();
    if (kind.isEmpty()) co_return;
    QCoro::Task<> storing = storeGuideDismissal(_guideStoreOpener(), kind);
    co_await std::move(storing);
    // Reached only when storing did not throw, so a failed write leaves the card on screen. A null
    // store writes nothing, but the card still goes for this page.
    _showGuide = false;
    _rebuildChrome();
}

// ---------------------------------------------------------------- chrome

QString LibraryGraphPage::title() const {
    // A panel title wins whenever one was given, even an empty one, because the test is for
    // presence and not for content.
    if (_panelTitle) return *_panelTitle;
    // Handled ahead of `resolveGraphPageTitle`, which would prefer a stored title for this kind.
    if (_graphKind == QLatin1String("world")) {
        return appText(QStringLiteral("creativeWorld"));
    }
    return resolveGraphPageTitle(_graphKind, _graphTitle);
}

QList<QToolButton *> LibraryGraphPage::appBarButtons() const {
    QList<QToolButton *> buttons;
    // The list order is the visual order. Buttons the current kind or embedding doesn't use are
    // null and skipped.
    for (QToolButton *button : {_back, _structure, _more, _close}) {
        if (button) buttons << button;
    }
    return buttons;
}

void LibraryGraphPage::_rebuildChrome() {
    const QPointer<LibraryGraphPage> self(this);
    // Qt refuses a second layout on a widget that still has one, so the old one goes first.
    // Deleting a layout leaves its widgets alive, which is why the buttons are released separately
    // and the title label can be laid out again.
    delete _appBar->layout();
    // Deferred deletion keeps a button valid until control returns to the event loop, in case a
    // rebuild is started from its own click. The members are cleared right after, so
    // `appBarButtons()` can't return a button awaiting deletion.
    for (QToolButton *button : appBarButtons()) button->deleteLater();
    _back = _structure = _more = _close = nullptr;
    auto *row = new QHBoxLayout(_appBar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    if (!_embedded) {
        _back = barButton(_appBar, "graph-page-back", QStringLiteral("back"), appText(QStringLiteral("editorBackAction")));
        connect(_back, &QToolButton::clicked, this, [self] {
            if (self) self->_goBack();
        });
        row->addWidget(_back);
    }
    row->addStretch(1);
    _titleLabel->setText(title());
    row->addWidget(_titleLabel);
    row->addStretch(1);
    const QString structureText = appText(QStringLiteral("libraryGraphStructureAction"));
    // The three kinds with an outline share one button slot and object name, but each asks its own
    // controller of the body. Other kinds leave `_structure` null and the row without the button.
    if (_isRhythmTree) {
        _structure = barButton(_appBar, "graph-page-outline", QStringLiteral("accountTree"),
                               appText(QStringLiteral("rhythmTree.view.outline")));
        connect(_structure, &QToolButton::clicked, this, [self] {
            if (self) self->_body->rhythmController()->showOutline();
        });
    } else if (_graphKind == QLatin1String("bond")) {
        _structure = barButton(_appBar, "graph-page-outline", QStringLiteral("accountTree"), structureText);
        connect(_structure, &QToolButton::clicked, this, [self] {
            if (self) self->_body->bondController()->showOutline();
        });
    } else if (_graphKind == QLatin1String("world")) {
        _structure = barButton(_appBar, "graph-page-outline", QStringLiteral("accountTree"), structureText);
        connect(_structure, &QToolButton::clicked, this, [self] {
            if (self) self->_body->worldController()->showOutline();
        });
    }
    if (_structure) row->addWidget(_structure);
    _more = barButton(_appBar, "graph-page-more", QStringLiteral("moreVertical"), appText(QStringLiteral("commonMore")));
    connect(_more, &QToolButton::clicked, this, [self] {
        if (self) self->_showMenu();
    });
    row->addWidget(_more);
    if (_embedded) {
        _close = barButton(_appBar, "desktop-graph-panel-close", QStringLiteral("close"), appText(QStringLiteral("close")));
        connect(_close, &QToolButton::clicked, this, [self] {
            if (self && self->_onClose) self->_onClose();
        });
        row->addWidget(_close);
    }
    _rebuildGuide();
    // "power" and "faction" are excluded here although they get the general menu in
    // `_buildAppBarMenuItems`. An empty kind counts as generic, so `_kindLoaded` holds the toolbar
    // back until the kind load has run.
    const bool generic = !_isRhythmTree && !QStringList{QStringLiteral("world"), QStringLiteral("power"),
                                                         QStringLiteral("faction"), QStringLiteral("bond")}
                                                .contains(_graphKind);
    const bool showToolbar = _kindLoaded && !_isReadOnly && generic;
    // Unlike the buttons, the toolbar survives rebuilds and is created or removed only when its
    // condition flips. It asks for the body through a function, which answers null once the page
    // is gone.
    if (showToolbar && !_bottomToolbar) {
        _bottomToolbar = new GraphBottomToolbar([self]() -> LibraryGraphDetailBody * {
            return self ? self->_body : nullptr;
        }, this);
        _column->addWidget(_bottomToolbar);
    } else if (!showToolbar && _bottomToolbar) {
        _bottomToolbar->deleteLater();
        _bottomToolbar = nullptr;
    }
}

void LibraryGraphPage::_rebuildGuide() {
    const bool show = _showGuide && !_graphKind.isEmpty();
    // The card is built anew each time because its kind and title are fixed when it is created and
    // either may have changed.
    if (_guideCard) {
        _guideCard->deleteLater();
        _guideCard = nullptr;
    }
    // A hidden slot takes no room in the column, so the canvas moves up when there is no guide.
    _guideSlot->setVisible(show);
    if (!show) return;
    const QPointer<LibraryGraphPage> self(this);
    _guideCard = buildGraphGuideCard(_effectiveGuideKind(), _graphTitle, [self] {
        if (self) detachTask(self, self->_dismissGuideCard(), pageTaskSource);
    }, _guideSlot);
    _guideSlot->layout()->addWidget(_guideCard);
}

// Computed from the current fields on each call. A "power" graph with AI off, no share service and
// no page hooks gets exactly add, export_png and inspect_graph_health.
QList<GraphPageMenuItem> LibraryGraphPage::_buildAppBarMenuItems() const {
    const bool canShare = _hooks.shareService && _hooks.shareService->canShareFiles();
    const GraphPageMenuItem exportItem{QStringLiteral("export_png"), appText(QStringLiteral("designGraphExportPng")),
                                       QStringLiteral("download")};
    const GraphPageMenuItem shareItem{QStringLiteral("share"), appText(QStringLiteral("designGraphShareToFriends")),
                                      QStringLiteral("upload")};
    const GraphPageMenuItem displayItem{QStringLiteral("display_settings"),
                                        appText(QStringLiteral("rhythmTree.view.display")), QStringLiteral("tune")};
    QList<GraphPageMenuItem> items;
    // Read-only comes before the checks on kind, so no kind of graph offers adding or analysis in
    // a read-only work. The notice has an empty id and is disabled, so it can't trigger anything.
    if (_isReadOnly) {
        items << GraphPageMenuItem{{}, appText(_readOnlyNoticeKey), QStringLiteral("lock"), false}
              << exportItem;
        if (canShare) items << shareItem;
        return items;
    }
    if (_isRhythmTree) {
        // Only the text differs from `exportItem`; the id is the same, so both reach the same
        // export action.
        return {{QStringLiteral("export_png"), appText(QStringLiteral("rhythmTree.view.exportOutline")),
                 QStringLiteral("download")},
                displayItem};
    }
    if (_graphKind == QLatin1String("bond")) return {exportItem, displayItem};
    if (_graphKind == QLatin1String("world")) return {exportItem, displayItem};
    items << GraphPageMenuItem{QStringLiteral("add"), appText(QStringLiteral("designGraphAddNode")), QStringLiteral("add")};
    items << exportItem;
    if (canShare) items << shareItem;
    if (_aiEnabled) {
        items << GraphPageMenuItem{QStringLiteral("analyze_book"), appText(QStringLiteral("libraryGraphPageSmartBookAnalysis")),
                                   QStringLiteral("autoAwesome")};
    }
    if (_hooks.showAnalysisHistoryPage) {
        items << GraphPageMenuItem{QStringLiteral("analysis_history"), appText(QStringLiteral("libraryGraphPageAnalysisHistory")),
                                   QStringLiteral("history")};
    }
    if (_hooks.showAiInboxPage) {
        items << GraphPageMenuItem{QStringLiteral("ai_inbox"), appText(QStringLiteral("libraryGraphPageAIInbox")), QStringLiteral("forum")};
    }
    items << GraphPageMenuItem{QStringLiteral("inspect_graph_health"), appText(QStringLiteral("libraryGraphPageGraphHealth")),
                               QStringLiteral("insights")};
    return items;
}

void LibraryGraphPage::_showMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("graph-page-menu"));
    // Each opening builds a new menu from the current state, so the old one has to delete itself
    // on closing or they would pile up as children of the page.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<LibraryGraphPage> self(this);
    for (const GraphPageMenuItem &item : _buildAppBarMenuItems()) {
        QAction *action = menu->addAction(sharedLineIcon(item.icon, onSurface(), 20), item.text);
        action->setEnabled(item.enabled);
        action->setObjectName(item.id);
        if (item.id.isEmpty()) continue;
        // The handler outlives the loop and its list of items, so it captures a copy of the id.
        const QString id = item.id;
        connect(action, &QAction::triggered, this, [self, id] {
            if (self) detachTask(self, self->_handleMenuAction(id), pageTaskSource);
        });
    }
    // `popup` returns at once, so the menu must live on the heap. It opens at the lower left
    // corner of the button.
    menu->popup(_more ? _more->mapToGlobal(QPoint(0, _more->height())) : mapToGlobal(QPoint()));
}

// Takes the id by value because the coroutine may suspend and outlive the caller's string. An id
// that matches no branch does nothing.
UiTask<> LibraryGraphPage::_handleMenuAction(QString id) {
    LibraryGraphDetailBody *body = _body;
    if (id == QLatin1String("display_settings")) {
        if (_graphKind == QLatin1String("bond")) body->bondController()->showDisplaySettings();
        else if (_graphKind == QLatin1String("world")) co_await body->showWorldDisplaySettings();
        else body->rhythmController()->showDisplaySettings();
    } else if (id == QLatin1String("add")) {
        co_await body->addNode();
    } else if (id == QLatin1String("export_png")) {
        co_await body->exportPng();
    } else if (id == QLatin1String("share")) {
        co_await body->sharePng();
    } else if (id == QLatin1String("analyze_book")) {
        // The entry is offered according to the AI state at the time the menu was built, so the
        // state is tested again before the analysis starts. A refusal is shown as a message and
        // ends the action.
        try {
            _requireAi();
        } catch (const StateError &error) {
            AppSnackBar::show(this, error.message());
            co_return;
        }
        if (_hooks.showWholeBookAnalysis) _hooks.showWholeBookAnalysis(this, _repository, _workId);
        else co_await showWholeBookAnalysisFlow(AiAccess(), this, _repository, _workId, _hooks.billingNotifier);
    } else if (id == QLatin1String("inspect_graph_health")) {
        co_await _openGraphHealthReport();
    } else if (id == QLatin1String("analysis_history")) {
        if (_hooks.showAnalysisHistoryPage) _hooks.showAnalysisHistoryPage(this, _repository, _workId);
    } else if (id == QLatin1String("ai_inbox")) {
        if (_hooks.showAiInboxPage) _hooks.showAiInboxPage(this, _repository, _workId);
    }
}

void LibraryGraphPage::_requireAi() const {
    if (!_aiEnabled) throw StateError(appText(QStringLiteral("libraryGraphAiOff")));
}

void LibraryGraphPage::_onBilling(const AiBillingResult &result) {
    // The notifier is optional and may have been destroyed, which its guarded pointer reports as
    // null; the feedback on the page is shown in either case.
    if (_hooks.billingNotifier) _hooks.billingNotifier->settle(result);
    showAiBillingSettlementFeedback(this, result);
}

UiTask<> LibraryGraphPage::_openGraphHealthReport() {
    try {
        // Thrown inside the try so that a missing repository ends in the same log line and message
        // as a failed check.
        if (!_repository) throw StateError(QStringLiteral("no repository"));
        GraphHealthDiagnosticService service(_repository->sharedStoryRepository());
        const GraphHealthReport report = co_await service.run(_workId);
        co_await showGraphHealthReportSheet(this, report);
    } catch (...) {
        qWarning().noquote() << "[graph] health check failed:" << describeException(std::current_exception());
        AppSnackBar::show(this, appText(QStringLiteral("libraryGraphPageGraphHealthCheckFailed")));
    }
}

void LibraryGraphPage::_goBack() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // With nothing beneath this page on the stack, going back leads to the design tab of the work
    // instead.
    if (router->canPop()) {
        router->pop();
        return;
    }
    router->goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), _workId}},
                    {{QStringLiteral("tab"), QStringLiteral("design")}});
}

void LibraryGraphPage::_openChapter(const QString &chapterId) {
    if (_hooks.openChapter) {
        _hooks.openChapter(chapterId);
        return;
    }
    if (AppRouter *router = AppRouter::of(this)) {
        // Pushed on top of this page, so going back from the chapter returns to the graph.
        router->pushNamed(QStringLiteral("library-chapter"),
                          {{QStringLiteral("workId"), _workId}, {QStringLiteral("chapterId"), chapterId}});
    }
}

// ---------------------------------------------------------------- canvas area

void LibraryGraphPage::_placeDrawer(bool animate) {
    // Without an open beat the target is 0. A hidden drawer counts as width 0 whatever geometry it
    // last had, so opening starts from the edge.
    const double target = _rhythmMinorBeat ? graphPlannerDrawerWidth(_canvasArea->width()) : 0;
    const double current = _drawer->isVisible() ? _drawer->width() : 0;
    // The body is a sibling filling the same area, and the drawer has to be stacked above it.
    _drawer->raise();
    // `qFuzzyCompare` is relative and has no tolerance next to zero, so 1 is added to both sides.
    // When the drawer already has its target width, the geometry is set directly instead of
    // running an animation without movement.
    if (!animate || qFuzzyCompare(current + 1, target + 1)) {
        // A slide still running would overwrite the geometry set below at its next step.
        _drawerAnimation->stop();
        const int width = qRound(target);
        _drawer->setGeometry(_canvasArea->width() - width, 0, width, _canvasArea->height());
        _drawer->setVisible(width > 0);
        return;
    }
    _drawerAnimation->stop();
    // Starting from the present width lets an interrupted slide turn round where it is: closed
    // again at 200, it runs from 200 to 0 rather than jumping to full width first.
    _drawerAnimation->setStartValue(current);
    _drawerAnimation->setEndValue(target);
    _drawerAnimation->start();
}

void LibraryGraphPage::paintEvent(QPaintEvent *) {
    // Opaque, as the panel card it sits in on the desktop.
    QPainter painter(this);
    painter.fillRect(rect(), ThemeService::instance()->theme().scheme.surfaceContainerLowest);
}

bool LibraryGraphPage::eventFilter(QObject *watched, QEvent *event) {
    // Placed without animation so the drawer stays on the edge during a resize. This also ends a
    // slide in progress at its target. The event is only observed and is passed on.
    if (watched == _canvasArea && event->type() == QEvent::Resize) _placeDrawer(false);
    return QWidget::eventFilter(watched, event);
}

// Setting these two hooks is also what makes their menu entries appear. The tasks are detached
// without an owner, unlike the page's own.
void libraryGraphUseAnalysisPages(LibraryGraphPageHooks &hooks) {
    hooks.showAnalysisHistoryPage = [](QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository,
                                       QString workId) {
        detachTask(showAnalysisHistoryPage(context, std::move(repository), std::move(workId)), QStringLiteral("[graph]"));
    };
    hooks.showAiInboxPage = [](QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository, QString workId) {
        detachTask(showAiInboxPage(context, std::move(repository), std::move(workId)), QStringLiteral("[graph]"));
    };
}

} // namespace inkvale
