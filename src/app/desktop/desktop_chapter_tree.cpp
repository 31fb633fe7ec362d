/*
 * Shows one work's chapters as a list, or its story outline as a tree, with a work card, search,
 * sorting and chapter creation. Two sources feed it: a one-shot outline load and a live chapters
 * watch; both store their result and call _rebuild(), which computes the rows anew from the stored
 * state. Row widgets exist just for rows in or near the visible part. After a successful load,
 * further watches look for changes and schedule a delayed refresh, which starts a new load and new
 * watches. _outline holds the newest load, and the result of a replaced one is dropped.
 */
#include "app/desktop/desktop_chapter_tree.h"
#include "l10n/retranslate.h"

#include "app/desktop/desktop_texts.h"
#include "app/desktop/desktop_tree_row.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/database_watch.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Owns the chapters watch or the four graph watches; destroying it ends them.
class DesktopTreeWatches : public QObject {
public:
    // Set alone in the holder made by _watchChapters(). The holder made by _watchGraphChanges()
    // leaves it null, and fills nodes, edges and blocks just when the load found a rhythm graph.
    std::unique_ptr<StoryListWatch<PlumetChapter>> chapters;
    std::unique_ptr<StoryListWatch<StoryGraph>> graphs;
    std::unique_ptr<StoryListWatch<StoryGraphNode>> nodes;
    std::unique_ptr<StoryListWatch<StoryGraphEdge>> edges;
    std::unique_ptr<StoryListWatch<StoryBlock>> blocks;
    std::unique_ptr<StoryListWatch<PlumetWork>> works;
};

// The first match in list order wins, so with two rhythm graphs the earlier one counts; nullopt
// means the work has none. The load and the later graphs watch both use this function, so they
// agree on which graph is meant.
std::optional<QString> firstRhythmGraphId(const QList<StoryGraph> &graphs) {
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("rhythm_tree")) return graph.id;
    }
    return std::nullopt;
}

// Reads the work row (a failure fails the load), then the rhythm graph with its bundle and
// blocks (a failure there gives a load marked failed).
QCoro::Task<DesktopOutlineData> loadDesktopOutline(std::shared_ptr<StoryRepository> story, QString workId) {
    DesktopOutlineData data;
    // Kept outside the try block: the card cannot be filled without the work row, so this
    // exception goes on to _runOutlineLoad(), which stores it as the load's error text.
    data.work = co_await story->getWorkOrThrow(workId);
    try {
        const QList<StoryGraph> graphs = co_await story->listGraphs(workId);
        data.rhythmGraphId = firstRhythmGraphId(graphs);
        // A work without a rhythm graph is still a successful load, just one with no bundle and no
        // blocks.
        if (!data.rhythmGraphId) co_return data;
        // Held in a local until the blocks have arrived too, so data never gets a bundle whose
        // blocks are still to come.
        StoryGraphBundle bundle = co_await story->getGraphBundle(*data.rhythmGraphId);
        data.blocks = co_await story->listGraphBlocks(*data.rhythmGraphId);
        data.bundle = std::move(bundle);
    } catch (...) {
        // Both parts are emptied so that a failed load carries no half graph. The graph id may
        // still be set, for example when the list was read and the bundle then failed, so
        // loadFailed is the flag to test.
        data.bundle.reset();
        data.blocks.clear();
        data.loadFailed = true;
    }
    co_return data;
}

// Compares a watch's first list with the loaded rows; the first differing list and every
// later one ask for a refresh.
template <typename Row>
std::function<void(const QList<Row> &)> snapshotFollower(QList<Row> loaded, std::function<void()> refresh) {
    // Shared on the heap because std::function copies its callable: each copy has to see that the
    // first list was already handled. The pointer also lets the const call operator change the
    // value.
    auto first = std::make_shared<bool>(true);
    return [first, loaded = std::move(loaded), refresh = std::move(refresh)](const QList<Row> &rows) {
        if (*first) {
            *first = false;
            // Closes the gap between load and watch. If the first list equals the loaded one,
            // nothing happens; if a node was edited after the load had read it, that first list
            // already differs and asks for the refresh.
            if (desktopGraphSnapshotMatches(loaded, rows)) return;
        }
        refresh();
    };
}

QToolButton *treeToolButton(QWidget *parent, const QString &name) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Most of these buttons show an icon without text, so the tip also serves as the name a screen
// reader speaks.
void setTreeTip(QAbstractButton *button, const QString &tip) {
    button->setToolTip(tip);
    button->setAccessibleName(tip);
}

} // namespace

// Builds the widgets once; later changes set their texts, icons and visibility and replace the
// rows. A null clock stands for the system clock, while a null clipboard service is kept and
// handled when a title is copied.
DesktopChapterTree::DesktopChapterTree(DesktopChapterTreeConfig config, std::shared_ptr<AppClock> clock,
                                       std::shared_ptr<AppClipboardService> clipboard, QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _clock(clock ? std::move(clock) : AppClock::system()),
      _clipboard(std::move(clipboard)), _english(desktopUsesEnglish()) {
    setObjectName(QStringLiteral("desktop-chapter-tree"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _full = new QWidget(this);
    auto *column = new QVBoxLayout(_full);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    _card = new QWidget(_full);
    _card->setObjectName(QStringLiteral("desktop-work-identity-card"));
    _card->setFixedHeight(70);
    auto *cardRow = new QHBoxLayout(_card);
    cardRow->setContentsMargins(4, 2, 0, 2);
    cardRow->setSpacing(10);
    // Starts with empty inputs; _rebuildCard() fills them when a work row is there.
    _cover = new LibraryWorkCover(LibraryWorkCoverInputs{}, _card);
    _cover->setFixedSize(38, 52);
    cardRow->addWidget(_cover);
    auto *cardText = new QVBoxLayout;
    cardText->setSpacing(2);
    _cardTitle = new QLabel(_card);
    _cardTitle->setObjectName(QStringLiteral("desktop-work-identity-title"));
    // Titles are typed by the user. As plain text, a title such as <b>One</b> appears as written
    // and is not read as markup.
    _cardTitle->setTextFormat(Qt::PlainText);
    _cardTitle->setWordWrap(true);
    // Two lines and 2 pixels: with a line spacing of 17 this gives 36, so a long title wraps once
    // and cannot push the line below it out of the fixed-height card.
    _cardTitle->setMaximumHeight(2 * _cardTitle->fontMetrics().lineSpacing() + 2);
    QFont bold = _cardTitle->font();
    bold.setBold(true);
    _cardTitle->setFont(bold);
    _cardLine = new QLabel(_card);
    _cardLine->setObjectName(QStringLiteral("desktop-work-identity-line"));
    _cardLine->setTextFormat(Qt::PlainText);
    _cardLine->setStyleSheet(QStringLiteral("color: %1;").arg(SharedSchemeColors::current().onSurfaceVariant.name()));
    cardText->addStretch(1);
    cardText->addWidget(_cardTitle);
    cardText->addWidget(_cardLine);
    cardText->addStretch(1);
    cardRow->addLayout(cardText, 1);
    _workMenu = treeToolButton(_card, QStringLiteral("desktop-work-menu"));
    _workMenu->setIcon(sharedLineIcon(QStringLiteral("moreVertical"), SharedSchemeColors::current().onSurfaceVariant, 18));
    // The menu is made anew for each click, so its text is in the current language, and the action
    // reads _config when it is triggered, so it uses the newest callback.
    connect(_workMenu, &QToolButton::clicked, this, [this] {
        auto *menu = new QMenu(this);
        QAction *edit = menu->addAction(appText(QStringLiteral("desktopChapterTreeEdit")));
        edit->setObjectName(QStringLiteral("edit"));
        connect(edit, &QAction::triggered, this, [this] {
            if (_config.onOpenWorkSettings) _config.onOpenWorkSettings();
        });
        // Deletion waits for the event loop, so the menu and its action are still alive if the
        // action is triggered after the menu has begun to hide.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        menu->popup(_workMenu->mapToGlobal(QPoint(0, _workMenu->height())));
    });
    cardRow->addWidget(_workMenu, 0, Qt::AlignTop);
    column->addWidget(_card);

    auto *header = new QHBoxLayout;
    header->setSpacing(2);
    _viewTitle = new QLabel(_full);
    _viewTitle->setObjectName(QStringLiteral("desktop-chapter-tree-title"));
    _viewTitle->setFont(bold);
    header->addWidget(_viewTitle, 1);
    _sort = treeToolButton(_full, QStringLiteral("desktop-chapter-tree-sort"));
    connect(_sort, &QToolButton::clicked, this, &DesktopChapterTree::_toggleSort);
    _searchToggle = treeToolButton(_full, QStringLiteral("desktop-chapter-tree-search-toggle"));
    connect(_searchToggle, &QToolButton::clicked, this, &DesktopChapterTree::_toggleSearch);
    _refresh = treeToolButton(_full, QStringLiteral("desktop-chapter-tree-refresh"));
    connect(_refresh, &QToolButton::clicked, this, &DesktopChapterTree::_refreshOutline);
    header->addWidget(_sort);
    header->addWidget(_searchToggle);
    header->addWidget(_refresh);
    column->addLayout(header);

    _searchRow = new QWidget(_full);
    auto *searchLayout = new QHBoxLayout(_searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(_searchRow);
    _search->setObjectName(QStringLiteral("desktop-chapter-search"));
    _search->setFixedHeight(34);
    sharedAddSearchGlyph(_search, SharedSchemeColors::current().onSurfaceVariant, 16,
                         appText(QStringLiteral("desktopChapterTreeSearch")));
    _clearSearch = treeToolButton(_searchRow, QStringLiteral("desktop-chapter-search-clear"));
    _clearSearch->setIcon(sharedLineIcon(QStringLiteral("close"), SharedSchemeColors::current().onSurfaceVariant, 14));
    connect(_clearSearch, &QToolButton::clicked, _search, &QLineEdit::clear);
    searchLayout->addWidget(_search, 1);
    searchLayout->addWidget(_clearSearch);
    _searchRow->hide();
    column->addWidget(_searchRow);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The one place where typing changes the query. The clear button and _toggleSearch() just
        // clear the field and rely on this handler. The test avoids a rebuild when the text is
        // already the stored query.
        if (text == _query) return;
        _query = text;
        _rebuild();
    });

    _status = new QLabel(_full);
    _status->setObjectName(QStringLiteral("desktop-chapter-tree-status"));
    _status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _status->setWordWrap(true);
    _status->setProperty("appText", QStringLiteral("bodySmall"));
    column->addWidget(_status);
    _list = new QScrollArea(_full);
    _list->setObjectName(QStringLiteral("desktop-chapter-tree-list"));
    _list->setFrameShape(QFrame::NoFrame);
    // The body is sized here from the rows' heights, not by the scroll area's layout.
    _list->setWidgetResizable(false);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area stays out of the tab order, so Tab lands on the body, whose key events
    // eventFilter() handles.
    _list->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget() gives it to the scroll area. It holds the keyboard
    // focus for the whole list; the row widgets are its children, placed by hand without a layout.
    _listBody = new QWidget;
    _listBody->setObjectName(QStringLiteral("desktop-chapter-tree-body"));
    _listBody->setFocusPolicy(Qt::StrongFocus);
    _listBody->installEventFilter(this);
    _list->setWidget(_listBody);
    _list->viewport()->installEventFilter(this);
    // Scrolling creates the rows that come near and removes those that have gone far. Without this
    // the list would run empty beyond the first window.
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _updateWindow(); });
    column->addWidget(_list, 1);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(4);
    _chaptersToggle = treeToolButton(_full, QStringLiteral("desktop-chapter-tree-view-chapters"));
    _chaptersToggle->setFixedSize(34, 30);
    connect(_chaptersToggle, &QToolButton::clicked, this, [this] { _setView(DesktopChapterTreeView::chapters); });
    _outlineToggle = treeToolButton(_full, QStringLiteral("desktop-chapter-tree-view-outline"));
    _outlineToggle->setFixedSize(34, 30);
    connect(_outlineToggle, &QToolButton::clicked, this, [this] { _setView(DesktopChapterTreeView::outline); });
    _addChapter = new QPushButton(_full);
    _addChapter->setObjectName(QStringLiteral("desktop-add-chapter"));
    _addChapter->setProperty("appButton", QStringLiteral("tonal"));
    _addChapter->setIcon(sharedLineIcon(QStringLiteral("addCircle"), SharedSchemeColors::current().primary, 16));
    connect(_addChapter, &QPushButton::clicked, this, [this] { detachTask(this, _createChapter(), QStringLiteral("desktop")); });
    footer->addWidget(_chaptersToggle);
    footer->addWidget(_outlineToggle);
    footer->addStretch(1);
    footer->addWidget(_addChapter);
    column->addLayout(footer);
    outer->addWidget(_full);

    // The full column and this strip both exist all the time; _rebuild() shows one and hides the
    // other by the collapsed flag, so collapsing loses neither the query nor the loaded data.
    _collapsedStrip = new QWidget(this);
    _collapsedStrip->setObjectName(QStringLiteral("desktop-chapter-tree-collapsed"));
    auto *strip = new QVBoxLayout(_collapsedStrip);
    strip->setContentsMargins(4, 8, 4, 8);
    strip->addStretch(1);
    _collapsedAdd = new QPushButton(_collapsedStrip);
    _collapsedAdd->setObjectName(QStringLiteral("desktop-add-chapter-collapsed"));
    _collapsedAdd->setIcon(sharedLineIcon(QStringLiteral("addCircle"), SharedSchemeColors::current().primary, 18));
    connect(_collapsedAdd, &QPushButton::clicked, this, [this] { detachTask(this, _createChapter(), QStringLiteral("desktop")); });
    strip->addWidget(_collapsedAdd, 0, Qt::AlignHCenter);
    outer->addWidget(_collapsedStrip);

    connectRetranslate(this, [this] {
        // Compared before _english is overwritten: in the other order the two values would always
        // be equal, and rows built with the old isEnglish value would stay.
        const bool changed = _english != desktopUsesEnglish();
        _english = desktopUsesEnglish();
        _applyFixedTexts();
        if (changed) _rebuild();
    });
    // Starts both sources, then draws once. As long as one of them has not delivered, _rebuild()
    // shows a status line in place of the list.
    _startOutlineLoad();
    _watchChapters();
    _rebuild();
}

// Sets the texts that depend on the language alone. Those that also change with the view, sort
// order, search or a failure belong to _rebuildHeader().
void DesktopChapterTree::_applyFixedTexts() {
    setTreeTip(_workMenu, appText(QStringLiteral("desktopChapterTreeWorkMenu")));
    setTreeTip(_clearSearch, appText(QStringLiteral("desktopChapterTreeClearSearch")));
    setTreeTip(_chaptersToggle, appText(QStringLiteral("desktopChapterTreeChapters")));
    setTreeTip(_outlineToggle, appText(QStringLiteral("desktopChapterTreeStoryOutline")));
    const QString newChapter = appText(QStringLiteral("desktopChapterTreeNewChapter"));
    _addChapter->setText(newChapter);
    _addChapter->setAccessibleName(newChapter);
    setTreeTip(_collapsedAdd, newChapter);
}

// The callbacks of the chapters watch hold a plain this and write to members. Dropping the holders
// here, before member destruction begins, means that no such callback can meet a half-destroyed
// tree.
DesktopChapterTree::~DesktopChapterTree() {
    _cancelGraphWatchers();
    _chaptersWatch.reset();
}

// ---------------------------------------------------------------- loads and watches

void DesktopChapterTree::_startOutlineLoad() {
    // A running load is replaced, not stopped: it goes on to its end, but the handler in
    // _syncReadOnly() finds that _outline now points elsewhere and ignores it.
    auto load = std::make_shared<DesktopOutlineLoad>();
    load->id = static_cast<quint64>(++_loadCount);
    _outline = load;
    // Connected before the task starts, because the task can finish without ever waiting, as it
    // does when there is no repository. Its finished() signal would then be lost, and the status
    // line would stay for good.
    _syncReadOnly(load);
    detachTask(_runOutlineLoad(load, _config.workId), QStringLiteral("desktop"));
}

// Reads from the tree only before the first wait. After it the task touches just its own copies,
// the shared load and the repository, because nothing here ties it to the tree and it may outlast
// it.
QCoro::Task<> DesktopChapterTree::_runOutlineLoad(std::shared_ptr<DesktopOutlineLoad> load, QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.repository;
    if (repository) {
        try {
            load->data = co_await loadDesktopOutline(repository->sharedStoryRepository(), workId);
        } catch (const std::exception &error) {
            load->error = describeException(error);
        }
    } else {
        load->error = QStringLiteral("No repository");
    }
    // Set after success and failure alike, and before the signal. _createChapter() reads it to
    // decide whether there is still something to wait for; whether data is present tells the two
    // outcomes apart.
    load->done = true;
    emit load->finished();
}

void DesktopChapterTree::_syncReadOnly(const std::shared_ptr<DesktopOutlineLoad> &load) {
    // The connection belongs to the load itself. A strong pointer captured in it would make the
    // load keep itself alive, so the handler holds a weak one.
    const std::weak_ptr<DesktopOutlineLoad> weak = load;
    connect(load.get(), &DesktopOutlineLoad::finished, this, [this, weak] {
        const std::shared_ptr<DesktopOutlineLoad> finished = weak.lock();
        // A load replaced meanwhile is dropped.
        if (!finished || finished != _outline) return;
        // No work row was read. _shownData keeps its old value, so the card goes on showing the
        // last known work while the list gives way to the error message. _outlineReady is not
        // raised, which keeps the add buttons hidden.
        if (!finished->data) {
            _outlineLoadError = true;
            _rebuild();
            return;
        }
        _outlineLoadError = false;
        _shownData = finished->data;
        _readOnly = finished->data->isReadOnly();
        // A load whose graph part failed still counts as ready: chapters can be listed and
        // created, and the refresh button then offers a retry.
        _outlineFailed = finished->data->loadFailed;
        _outlineReady = true;
        // The flags above must be set first, since the card, the header and the rows read them.
        // The watches follow last and get the very data that the later lists are compared with.
        _rebuild();
        _watchGraphChanges(*finished->data);
    });
}

// Starts the chapters watch anew, dropping the old one first so that it can no longer deliver.
// _chapters is left as it is, so a refresh keeps the present rows until the new list arrives;
// _resetForWork() is what empties it for another work.
void DesktopChapterTree::_watchChapters() {
    _chaptersWatch.reset();
    if (!_config.repository) return;
    auto holder = std::make_shared<DesktopTreeWatches>();
    holder->chapters = _config.repository->watchChapters(_config.workId);
    holder->chapters->onChanged(holder.get(), [this](const QList<PlumetChapter> &chapters) {
        _chapters = chapters;
        // A list that arrives after a failure lifts the error, so the rows come back without a
        // manual refresh.
        _chaptersFailed = false;
        _rebuild();
    });
    // The holder is the receiver, so the connection ends with it, and a watch that was replaced
    // cannot mark its successor as failed.
    connect(&holder->chapters->source(), &DatabaseWatch::failed, holder.get(), [this](const QString &) {
        _chaptersFailed = true;
        _rebuild();
    });
    _chaptersWatch = holder;
}

// Drops the pending refresh together with the watches that could ask for one. Callers that start a
// load right away thus do not get a second one from changes noticed earlier.
void DesktopChapterTree::_cancelGraphWatchers() {
    _refreshTimer.reset();
    _graphWatches.reset();
}

void DesktopChapterTree::_watchGraphChanges(const DesktopOutlineData &data) {
    _cancelGraphWatchers();
    // A failed load has no rows to compare later lists with, so nothing is watched until a load
    // succeeds, for example after the refresh button.
    if (data.loadFailed || !_config.repository) return;
    const std::shared_ptr<StoryRepository> story = _config.repository->sharedStoryRepository();
    auto holder = std::make_shared<DesktopTreeWatches>();
    const QPointer<DesktopChapterTree> self(this);
    const std::function<void()> refresh = [self] {
        if (self) self->_scheduleOutlineRefresh();
    };
    holder->graphs = story->watchGraphs(_config.workId);
    // Just the id of the rhythm graph matters here, so a change to another graph causes no load.
    // If the load found none and a later list has one, nullopt differs from its id and a refresh
    // follows.
    holder->graphs->onChanged(holder.get(), [refresh, loaded = data.rhythmGraphId](const QList<StoryGraph> &graphs) {
        // A rhythm graph created, replaced or deleted elsewhere.
        if (firstRhythmGraphId(graphs) != loaded) refresh();
    });
    // Without a loaded graph there are no nodes, edges or blocks to follow; the graphs watch above
    // notices when a graph appears.
    if (data.rhythmGraphId && data.bundle) {
        holder->nodes = story->watchGraphNodes(*data.rhythmGraphId);
        holder->nodes->onChanged(holder.get(), snapshotFollower(data.bundle->nodes, refresh));
        holder->edges = story->watchGraphEdges(*data.rhythmGraphId);
        holder->edges->onChanged(holder.get(), snapshotFollower(data.bundle->edges, refresh));
        holder->blocks = story->watchGraphBlocks(*data.rhythmGraphId);
        holder->blocks->onChanged(holder.get(), snapshotFollower(data.blocks, refresh));
    }
    // The card follows the work's title, author and cover when they change elsewhere (an
    // automatic cover, the settings page); a save that only changes counts is ignored.
    holder->works = _config.repository->watchWorksByGenre(plumetGenreFromStorage(data.work.primaryGenre));
    // Empty until a list contains the work for the first time, so that first sight is recorded and
    // not taken for a change. If the title, author and cover are the same in the next list,
    // nothing happens; if the title then goes from "Dawn" to "Dusk", the lists differ and a
    // refresh is asked for.
    auto seen = std::make_shared<std::optional<QStringList>>();
    holder->works->onChanged(holder.get(), [refresh, id = data.work.id, seen](const QList<PlumetWork> &works) {
        for (const PlumetWork &work : works) {
            if (work.id != id) continue;
            const QStringList card{work.title, work.author, work.coverUri};
            const bool changed = seen->has_value() && **seen != card;
            *seen = card;
            if (changed) refresh();
            // The id is found, so the rest of the list need not be read. A list without the work
            // leaves the remembered values as they are.
            return;
        }
    });
    _graphWatches = holder;
}

void DesktopChapterTree::_scheduleOutlineRefresh() {
    // The watches' callbacks come here and do not refresh directly, because _refreshOutline()
    // destroys the very watch whose callback would be running. The new timer takes the place of
    // the one held, so a burst of changes ends in one load.
    const QPointer<DesktopChapterTree> self(this);
    _refreshTimer = _clock->schedule(refreshDebounceMs, [self] {
        if (self) self->_refreshOutline();
    });
}

// Called by the refresh button and by the delay timer. _shownData and _chapters stay, so the old
// rows remain on screen during the load, while the cleared _outlineReady hides the add buttons
// until it is done.
void DesktopChapterTree::_refreshOutline() {
    _cancelGraphWatchers();
    _outlineReady = false;
    _outlineFailed = false;
    // With these two marks gone, the rebuild scrolls to the open chapter again and, in the
    // outline, unfolds the path to it again, even if the user had closed it.
    _scrolledToChapterId.reset();
    _expandedForChapterId.reset();
    _startOutlineLoad();
    _watchChapters();
    _rebuild();
}

// Takes the first case that fits: another work or repository resets everything; a new revision
// loads the outline again; a first open chapter after none loads it again and also unfolds and
// scrolls to that chapter; otherwise the rebuild at the end is enough. Going from revision 4 to 5
// in the same work therefore leaves the chapters watch running and the user's query in place.
void DesktopChapterTree::setConfig(DesktopChapterTreeConfig config) {
    const DesktopChapterTreeConfig previous = _config;
    _config = std::move(config);
    // The keyboard's row moves to a chapter opened elsewhere.
    if (_config.activeChapterId != previous.activeChapterId) _currentNodeId.clear();
    if (_config.workId != previous.workId || _config.repository != previous.repository) {
        _cancelGraphWatchers();
        _resetForWork();
        _startOutlineLoad();
        _watchChapters();
    } else if (_config.workRevision != previous.workRevision) {
        // The graph watches are left alone here; _watchGraphChanges() replaces them once the new
        // load has succeeded.
        _outlineReady = false;
        _outlineFailed = false;
        _startOutlineLoad();
    } else if (previous.activeChapterId.isEmpty() && !_config.activeChapterId.isEmpty()) {
        // An empty id means that no chapter was open before. Moving from one open chapter to
        // another does not come here and costs just a rebuild.
        _cancelGraphWatchers();
        _outlineReady = false;
        _outlineFailed = false;
        _scrolledToChapterId.reset();
        _expandedForChapterId.reset();
        _startOutlineLoad();
    }
    _rebuild();
}

// Puts everything that belongs to one work back to its start, including the view, the sort order
// and the search. It neither stops nor starts loads and watches: setConfig() cancels the graph
// watches before it and starts new sources after it.
void DesktopChapterTree::_resetForWork() {
    _collapsedIds.clear();
    _currentNodeId.clear();
    _query.clear();
    _readOnly = false;
    _outlineReady = false;
    _outlineFailed = false;
    _outlineLoadError = false;
    _shownData.reset();
    _chapters.reset();
    _chaptersFailed = false;
    _scrolledToChapterId.reset();
    _expandedForChapterId.reset();
    {
        // The field is emptied silently: _query is already empty, and setConfig() does one rebuild
        // when all is in place.
        const QSignalBlocker blocker(_search);
        _search->clear();
    }
    _searchOpen = false;
    _sortDescending = false;
    _view = DesktopChapterTreeView::chapters;
}

// ---------------------------------------------------------------- user actions

void DesktopChapterTree::_setView(DesktopChapterTreeView view) {
    if (view == _view) return;
    _view = view;
    // The open chapter sits in a different row in the other view, so the scroll to it has to
    // happen again.
    _scrolledToChapterId.reset();
    // Just the outline folds and unfolds towards the open chapter, so the mark matters when
    // switching to it.
    if (view == DesktopChapterTreeView::outline) _expandedForChapterId.reset();
    _rebuild();
}

void DesktopChapterTree::_toggleSort() {
    _sortDescending = !_sortDescending;
    _rebuild();
}

void DesktopChapterTree::_toggleSearch() {
    _searchOpen = !_searchOpen;
    if (_searchOpen) {
        const QPointer<DesktopChapterTree> self(this);
        // The search row is still hidden at this point and appears in the rebuild below, so the
        // focus waits for the next turn of the event loop. The second test covers a search closed
        // again before that turn.
        QTimer::singleShot(0, this, [self] {
            if (self && self->_searchOpen) self->_search->setFocus(Qt::OtherFocusReason);
        });
    } else {
        _search->clearFocus();
        // The textChanged handler drops the query, so closing the search brings the full list
        // back. If the field was already empty no signal comes, and the rebuild below is what
        // hides the row.
        _search->clear();
    }
    _rebuild();
}

void DesktopChapterTree::_toggleNode(const QString &nodeId) {
    // The set holds the closed nodes, so a node that was never touched counts as open.
    if (_collapsedIds.contains(nodeId)) {
        _collapsedIds.remove(nodeId);
    } else {
        _collapsedIds.insert(nodeId);
    }
    _rebuild();
}

void DesktopChapterTree::_showMessage(const QString &text) { AppSnackBar::show(this, text); }

// Passes through three waits: the running load, the title dialog and the save. The tree may get
// another work or another load during each, so the values captured at the start are compared with
// the current ones after every wait. The captured repository keeps the save going to the work in
// which the action began.
UiTask<> DesktopChapterTree::_createChapter() {
    const QString workId = _config.workId;
    const std::shared_ptr<DesktopOutlineLoad> load = _outline;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.repository;
    if (!load || !repository) co_return;
    // Waits just for a load still running: a finished one has already sent its signal, and waiting
    // for it would never end.
    if (!load->done) co_await qCoro(load.get(), &DesktopOutlineLoad::finished);
    const auto sameWork = [&] { return _config.workId == workId; };
    if (!load->data) {
        if (sameWork()) {
            _showMessage(appText(QStringLiteral("desktopChapterTreeOutlineUnavailable")));
            emit chapterActionFinished();
        }
        co_return;
    }
    // The handler of _syncReadOnly() was connected to the load before this coroutine began to
    // wait, so _outlineReady is up to date when it resumes. A load replaced by a refresh ends the
    // action, as its read-only state may be outdated.
    if (!sameWork() || _outline != load || !_outlineReady || load->data->isReadOnly()) co_return;
    DesktopChapterTitleDialogInputs inputs;
    inputs.title = appText(QStringLiteral("desktopChapterTreeNewChapter"));
    inputs.label = appText(QStringLiteral("desktopChapterTreeChapterTitle"));
    inputs.confirmLabel = appText(QStringLiteral("desktopChapterTreeCreate"));
    inputs.cancelLabel = appText(QStringLiteral("desktopChapterTreeCancel"));
    inputs.hintText = appText(QStringLiteral("desktopChapterTreeEnterAChapterTitle"));
    const std::optional<QString> title = co_await desktopChapterTitleDialog(this, inputs);
    // An absent title means the dialog gave none, and the action ends without saving. The same
    // goes for a work or load that changed while the dialog was open.
    if (!sameWork() || _outline != load || !title) {
        emit chapterActionFinished();
        co_return;
    }
    std::optional<QString> failure;
    try {
        const PlumetChapter chapter = co_await repository->addChapter(TextRules::trim(*title), workId);
        // The chapter has been added by now in either case; it is opened just when its work is
        // still the one shown.
        if (sameWork() && _config.onOpenChapter) _config.onOpenChapter(chapter.id);
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    // With another work on screen, a message or signal about the old one would mislead, so both
    // are left out.
    if (!sameWork()) co_return;
    if (failure) {
        _showMessage(appText(QStringLiteral("desktopChapterTreeCreateFailed"), {{QStringLiteral("error"), *failure}}));
    }
    emit chapterActionFinished();
}

// The node is taken by value, because a rebuild during the dialog or the save throws away the row
// data it came from.
UiTask<> DesktopChapterTree::_renameChapter(DesktopTreeNode node) {
    if (!node.chapterId || _readOnly) co_return;
    const QString workId = _config.workId;
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.repository;
    if (!repository) co_return;
    DesktopChapterTitleDialogInputs inputs;
    inputs.title = appText(QStringLiteral("desktopChapterTreeRenameChapter"));
    inputs.label = appText(QStringLiteral("desktopChapterTreeChapterTitle"));
    inputs.confirmLabel = appText(QStringLiteral("desktopChapterTreeSave"));
    inputs.cancelLabel = appText(QStringLiteral("desktopChapterTreeCancel"));
    inputs.initialText = node.title;
    inputs.maxLength = 80;
    const std::optional<QString> title = co_await desktopChapterTitleDialog(this, inputs);
    const auto sameWork = [&] { return _config.workId == workId; };
    // An unchanged title ends like a cancelled dialog, without a write. The comparison is exact,
    // so changing "dawn" to "Dawn" is still saved.
    if (!sameWork() || !title || *title == node.title) {
        emit chapterActionFinished();
        co_return;
    }
    std::optional<QString> failure;
    try {
        co_await repository->renameChapter(*node.chapterId, *title);
    } catch (const std::exception &error) {
        failure = describeException(error);
    }
    if (!sameWork()) co_return;
    if (failure) _showMessage(appText(QStringLiteral("desktopChapterTreeRenameFailed"), {{QStringLiteral("error"), *failure}}));
    emit chapterActionFinished();
}

// Knows the actions "rename" and "copy" and ignores other strings.
void DesktopChapterTree::_handleChapterMenuAction(const QString &action, const DesktopTreeNode &node) {
    if (action == QLatin1String("rename")) {
        detachTask(this, _renameChapter(node), QStringLiteral("desktop"));
        return;
    }
    if (action != QLatin1String("copy")) return;
    const QPointer<DesktopChapterTree> self(this);
    const std::shared_ptr<AppClipboardService> clipboard = _clipboard;
    const QString copied = appText(QStringLiteral("desktopChapterTreeChapterTitleCopied"));
    // The lambda captures nothing and gets its values as parameters on purpose. A coroutine keeps
    // copies of its parameters, whereas captures live in the lambda object, which is gone once
    // this statement ends, and using them after the wait would read freed memory.
    detachTask(
        [](QPointer<DesktopChapterTree> self, std::shared_ptr<AppClipboardService> clipboard, QString title,
           QString copied) -> QCoro::Task<> {
            if (clipboard) {
                co_await clipboard->copyText(title);
            } else {
                QGuiApplication::clipboard()->setText(title);
            }
            // The tree may have been destroyed during the copy, and both the message and the
            // signal need it.
            if (!self) co_return;
            AppSnackBar::show(self, copied);
            emit self->chapterActionFinished();
        }(self, clipboard, node.title, copied),
        QStringLiteral("desktop"));
}

// ---------------------------------------------------------------- building

bool DesktopChapterTree::_expandActivePath(const DesktopTreeNode &node, QSet<QString> &copy) {
    // Searches depth first and returns true when this node is the open chapter or contains it. On
    // the way back each ancestor leaves both _collapsedIds and the caller's copy, so the path is
    // open in the current rebuild and in later ones. For a chapter inside an act inside a book,
    // the act is opened first, then the book; the chapter's own fold state is not touched.
    if (node.chapterId == _config.activeChapterId) return true;
    for (const DesktopTreeNode &child : node.children) {
        if (_expandActivePath(child, copy)) {
            _collapsedIds.remove(node.id);
            copy.remove(node.id);
            return true;
        }
    }
    return false;
}

QList<DesktopTreeRow *> DesktopChapterTree::rowWidgets() const { return _rowWidgets.values(); }

// Looks just among the widgets that exist now, so a row scrolled far out of view gives nullptr
// although it is in the list.
DesktopTreeRow *DesktopChapterTree::rowWidget(const QString &nodeId) const {
    for (auto it = _rowWidgets.cbegin(); it != _rowWidgets.cend(); ++it) {
        if (_rows.at(it.key()).node.id == nodeId) return it.value();
    }
    return nullptr;
}

QString DesktopChapterTree::bodyMessage() const { return _bodyMessage; }

int DesktopChapterTree::listScrollOffset() const { return _list->verticalScrollBar()->value(); }

void DesktopChapterTree::_rebuildCard() {
    if (!_shownData) {
        _cardTitle->clear();
        _cardLine->clear();
        _cover->hide();
        _workMenu->hide();
        return;
    }
    const StoryWork &work = _shownData->work;
    LibraryWorkCoverInputs cover;
    cover.genre = plumetGenreFromStorage(work.primaryGenre);
    cover.repository = _config.repository;
    cover.workId = _config.workId;
    cover.coverUri = work.coverUri.value_or(QString());
    // New inputs are passed on just when one of the four differs, so the frequent rebuilds leave
    // the cover as it is.
    if (_cover->inputs().workId != cover.workId || _cover->inputs().coverUri != cover.coverUri ||
        _cover->inputs().genre != cover.genre || _cover->inputs().repository != cover.repository) {
        _cover->setInputs(cover);
    }
    _cover->show();
    _workMenu->show();
    _cardTitle->setText(work.title);
    const QString author = TextRules::trim(work.author);
    // The count of the list below once it is watched: the work row read with the outline may
    // be older (a work still being filled, chapters added elsewhere since).
    const qsizetype chapterCount = _chapters ? _chapters->size() : work.chapterCount;
    // The author's name goes first, and one made of blanks counts as missing. Without it the line
    // shows the number of chapters: 1 takes the singular text, while 0 and 5 take the other one.
    _cardLine->setText(!author.isEmpty() ? author
                                         : appText(chapterCount == 1 ? QStringLiteral("desktopChapterTreeChapterCountOne")
                                                                     : QStringLiteral("desktopChapterTreeChapterCount"),
                                                {{QStringLiteral("count"), QString::number(chapterCount)}}));
}

// Refreshes whatever in the header, search row and footer depends on state. _rebuild() calls it
// even while the column is collapsed, because it also sets the visibility of the strip's add
// button.
void DesktopChapterTree::_rebuildHeader() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const bool chaptersView = _view == DesktopChapterTreeView::chapters;
    _viewTitle->setText(chaptersView ? (appText(QStringLiteral("desktopChapterTreeChapters")))
                                     : (appText(QStringLiteral("desktopChapterTreeStoryOutline"))));
    _listBody->setAccessibleName(_viewTitle->text());
    _sort->setVisible(chaptersView);
    // The tip names what the next click will do, while the arrow shows the present order: with
    // descending on, the tip offers ascending next to a down arrow.
    setTreeTip(_sort, _sortDescending ? (appText(QStringLiteral("desktopChapterTreeSortAscending")))
                                  : (appText(QStringLiteral("desktopChapterTreeSortDescending"))));
    _sort->setText(_sortDescending ? QStringLiteral("↓") : QStringLiteral("↑"));
    setTreeTip(_searchToggle, _searchOpen ? (appText(QStringLiteral("desktopChapterTreeCloseSearch")))
                                      : (appText(QStringLiteral("desktopChapterTreeSearch"))));
    _searchToggle->setIcon(sharedLineIcon(_searchOpen ? QStringLiteral("close") : QStringLiteral("search"),
                                          colors.onSurfaceVariant, 16));
    setTreeTip(_refresh, _outlineFailed ? (appText(QStringLiteral("desktopChapterTreeOutlineLoadFailedRetry")))
                                    : (appText(QStringLiteral("desktopChapterTreeRefreshOutline"))));
    _refresh->setIcon(sharedLineIcon(QStringLiteral("restart"), _outlineFailed ? QColor(0xB3261E) : colors.onSurfaceVariant, 16));
    _searchRow->setVisible(_searchOpen);
    // After a failed graph load just chapters can be found, and the hint says so.
    _search->setPlaceholderText(_outlineFailed ? (appText(QStringLiteral("desktopChapterTreeSearchChaptersOnly")))
                                               : (appText(QStringLiteral("desktopChapterTreeSearchChaptersAndRhythms"))));
    _search->setAccessibleName(_search->placeholderText());
    _clearSearch->setVisible(!_query.isEmpty());
    // The selected view sits on its container colour and takes that container's ink, which every
    // theme sets to read at 4.5:1; the primary colour on a faded container does not in the night one.
    const auto toggleStyle = [&colors](bool selected) {
        return selected ? QStringLiteral("QToolButton { background: %1; border-radius: 8px; }").arg(colors.primaryContainer.name())
                        : QStringLiteral("QToolButton { background: transparent; }");
    };
    const auto toggleInk = [&colors](bool selected) { return selected ? colors.onPrimaryContainer : colors.onSurfaceVariant; };
    _chaptersToggle->setStyleSheet(toggleStyle(chaptersView));
    _chaptersToggle->setIcon(sharedLineIcon(QStringLiteral("article"), toggleInk(chaptersView), 16));
    _outlineToggle->setStyleSheet(toggleStyle(!chaptersView));
    _outlineToggle->setIcon(sharedLineIcon(QStringLiteral("shelf"), toggleInk(!chaptersView), 16));
    // The "+" of a tonal button takes the button's own text colour.
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    _addChapter->setIcon(sharedLineIcon(
        QStringLiteral("addCircle"), scheme.onSecondaryContainer.isValid() ? scheme.onSecondaryContainer : colors.primary, 16));
    // Both buttons need a finished load of a work that is not read only, so they vanish during
    // each reload. _createChapter() tests this again, since the state can change while it waits.
    const bool canCreate = _outlineReady && !_readOnly;
    _addChapter->setVisible(canCreate);
    _collapsedAdd->setVisible(canCreate);
}

// Draws everything from the stored state. Existing row widgets are first set aside in _spareRows
// under their node id, _buildRow() takes back those that would look the same, and
// _clearRowWidgets() removes the rest. This keeps rows from flickering when a watch delivers data
// that changes little.
void DesktopChapterTree::_rebuild() {
    _full->setVisible(!_config.collapsed);
    _collapsedStrip->setVisible(_config.collapsed);
    _rebuildCard();
    _rebuildHeader();

    // The rows hold no state of their own; one showing the same row the same way is kept.
    for (auto it = _rowWidgets.cbegin(); it != _rowWidgets.cend(); ++it) _spareRows.insert(_rows.at(it.key()).node.id, it.value());
    // The loop above finds the node ids through _rows, so the lists may be cleared only after it.
    // From here until the tops are filled again, no index into the old rows is valid.
    _rowWidgets.clear();
    _rows.clear();
    _rowTops.clear();
    _currentIndex = -1;
    _bodyMessage.clear();
    const auto showStatus = [this](const QString &text, bool error) {
        // An empty text stands for loading: the label shows "…", while _bodyMessage and the
        // accessible name stay empty.
        _bodyMessage = text;
        _status->setText(text.isEmpty() ? QStringLiteral("…") : text);
        // The themes' secondary ink reads just below 4.5:1 on the column: the message takes
        // the main text colour, an error the theme's error colour.
        _status->setStyleSheet(error ? QStringLiteral("color: palette(bright-text);")
                                     : QStringLiteral("color: palette(window-text);"));
        _status->setAccessibleName(text);
        _status->show();
        _list->hide();
    };
    // The order decides which message wins: a failed load, then no work row yet, then a failed
    // chapters watch, then chapters still awaited. A load error therefore hides the list even if
    // older rows could be shown.
    if (_outlineLoadError) {
        showStatus(appText(QStringLiteral("desktopChapterTreeCouldNotLoadOutline")), true);
    } else if (!_shownData) {
        showStatus(QString(), false);
    } else if (_chaptersFailed) {
        showStatus(appText(QStringLiteral("desktopChapterTreeCouldNotLoadChapters")), true);
    } else if (!_chapters) {
        showStatus(QString(), false);
    } else {
        const bool chaptersView = _view == DesktopChapterTreeView::chapters;
        const QList<DesktopTreeNode> nodes = chaptersView
                                                 ? buildDesktopChapterListNodes(*_chapters, _sortDescending)
                                                 : _buildTree(_config.workId, *_chapters, *_shownData);
        const QList<DesktopTreeNode> filtered = filterDesktopTree(nodes, _query);
        QSet<QString> copy = _collapsedIds;
        const bool blankQuery = TextRules::isBlank(_query);
        const QString active = _config.activeChapterId;
        // Unfolds the path once for each open chapter. The mark keeps a later rebuild from opening
        // a node that the user has just closed. During a search this is skipped, and the path is
        // unfolded when the query is blank again.
        if (!chaptersView && blankQuery && !active.isEmpty() && _expandedForChapterId != active) {
            for (const DesktopTreeNode &node : nodes) {
                if (_expandActivePath(node, copy)) break;
            }
            _expandedForChapterId = active;
        }
        _rows = flattenDesktopTree(filtered, copy, !blankQuery);
        // One entry more than there are rows: row i reaches from entry i to entry i + 1, and the
        // last entry is the height of the whole list. With a top margin of 4 and rows of 30, 30
        // and 44 the list is 4, 34, 64, 108.
        _rowTops.reserve(_rows.size() + 1);
        int top = topMargin;
        int activeIndex = -1;
        for (int i = 0; i < _rows.size(); ++i) {
            _rowTops.append(top);
            top += DesktopTreeRow::heightFor(_rows.at(i).node);
            if (activeIndex < 0 && !active.isEmpty() && _rows.at(i).node.chapterId == active) activeIndex = i;
        }
        _rowTops.append(top);

        // The outline of a work without chapters can still consist of its book row. Such a row
        // alone, with nothing to unfold, is shown as an empty work and not as a list of one.
        const bool onlyEmptyBook = !chaptersView && blankQuery && _rows.size() == 1 &&
                                   _rows.first().node.kind == QLatin1String("book") && !_rows.first().node.isExpandable();
        if (_rows.isEmpty() && !blankQuery) {
            showStatus(appText(QStringLiteral("desktopChapterTreeNoMatchingChaptersOrRhythms")), false);
        } else if (_rows.isEmpty() || onlyEmptyBook) {
            showStatus(appText(QStringLiteral("desktopChapterTreeNoChaptersYet")), false);
        } else {
            _status->hide();
            _list->show();
            // The order counts: _buildRow() needs the current index for the keyboard mark and the
            // body's width for the geometry, so both must be settled before _updateWindow()
            // creates rows.
            _resolveCurrent();
            _sizeBody();
            _updateWindow();
            // Scrolls once for each open chapter, so later rebuilds leave the user's own scroll
            // position alone.
            if (activeIndex >= 0 && _scrolledToChapterId != active) {
                _scrolledToChapterId = active;
                const int offset = _rowTops.at(activeIndex) - topMargin;
                const QPointer<DesktopChapterTree> self(this);
                // After the pending layout, so the view has its height and the scroll range is known.
                QTimer::singleShot(0, this, [self, offset] {
                    if (!self || !self->_list->isVisible()) return;
                    self->_sizeBody();
                    QScrollBar *bar = self->_list->verticalScrollBar();
                    // A chapter near the end cannot reach the top of the view: an offset of 900
                    // with a maximum of 640 stops at 640.
                    bar->setValue(std::clamp(offset, 0, bar->maximum()));
                });
            }
        }
    }
    // Also runs when a status message is shown. No row was taken back in that case, so all the old
    // widgets go.
    _clearRowWidgets();
    emit rebuilt();
}

// ---------------------------------------------------------------- the row window

void DesktopChapterTree::_clearRowWidgets() {
    for (DesktopTreeRow *row : std::as_const(_spareRows)) {
        // Later: the row may be the one whose tap is running.
        row->hide();
        row->deleteLater();
    }
    _spareRows.clear();
}

// The body is at least as tall as the viewport, so the empty space below a short list also belongs
// to it. Rows ending at 108 in a viewport of 400 give a body of 400 and nothing to scroll. A
// changed size leads to a resize event, on which eventFilter() places the rows again.
void DesktopChapterTree::_sizeBody() {
    const int height = _rowTops.isEmpty() ? 0 : _rowTops.last();
    const QSize size(_list->viewport()->width(), std::max(height, _list->viewport()->height()));
    if (_listBody->size() != size) _listBody->resize(size);
}

// Brings the row widgets in line with the scroll position. Those already inside the window are
// kept, so it can be called again at little cost.
void DesktopChapterTree::_updateWindow() {
    if (_rows.isEmpty()) return;
    const int viewTop = _list->verticalScrollBar()->value();
    // Before the first layout the height may be 0; taking at least 1 keeps the range from being
    // empty.
    const int viewBottom = viewTop + std::max(_list->viewport()->height(), 1);
    // The first row whose bottom is below the view's top, the first whose top is at or past its bottom.
    const int first = int(std::upper_bound(_rowTops.cbegin() + 1, _rowTops.cend(), viewTop) - _rowTops.cbegin()) - 1;
    // Leaves out the last entry, which is a bottom edge and not the top of a row. With tops 4, 34,
    // 64, 108 and a view from 40 to 70, first is 1, as row 1 ends at 64, and end is 3, as no row
    // starts at 70 or later: rows 1 and 2 are visible.
    const int end = int(std::lower_bound(_rowTops.cbegin(), _rowTops.cend() - 1, viewBottom) - _rowTops.cbegin());
    // Some rows more on either side are kept ready, limited to the rows that exist.
    const int from = std::max(0, first - windowMarginRows);
    const int to = std::min(int(_rows.size()), end + windowMarginRows);
    for (auto it = _rowWidgets.begin(); it != _rowWidgets.end();) {
        if (it.key() >= from && it.key() < to) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        it = _rowWidgets.erase(it);
    }
    for (int i = from; i < to; ++i) {
        if (!_rowWidgets.contains(i)) _rowWidgets.insert(i, _buildRow(i));
    }
}

// Gives the widget for one row, either a spare one that showed the same node in the same way or a
// new one. _rowTops must be complete, since the entry after index is read as the row's bottom.
DesktopTreeRow *DesktopChapterTree::_buildRow(int index) {
    const DesktopVisibleTreeRow &row = _rows.at(index);
    const QString active = _config.activeChapterId;
    DesktopTreeRow::Inputs inputs;
    inputs.row = row;
    inputs.isActive = row.node.chapterId && *row.node.chapterId == active;
    // A work that is read only offers no rename, as it offers no new chapter.
    inputs.canRename = !_readOnly && row.node.chapterId != std::optional<QString>(active);
    // During a search rows count as open whatever the set says. The set itself is not changed, so
    // the user's folds return with a blank query.
    inputs.isExpanded = !TextRules::isBlank(_query) || !_collapsedIds.contains(row.node.id);
    inputs.isEnglish = _english;
    const QPointer<DesktopChapterTree> self(this);
    // A row that has no chapter and cannot unfold gets no tap handler.
    if (row.node.chapterId || row.node.isExpandable()) {
        inputs.onTap = [self, node = row.node] {
            if (self) self->_tapRow(node);
        };
    }
    inputs.onMenuAction = [self, node = row.node](const QString &action) {
        if (self) self->_handleChapterMenuAction(action, node);
    };
    // take() also removes the widget from the spares; otherwise _clearRowWidgets() would delete a
    // row that is in use again. The callbacks are not compared, because those of a kept widget
    // hold a node from an equal row.
    DesktopTreeRow *widget = _spareRows.take(row.node.id);
    if (widget) {
        const DesktopTreeRow::Inputs &shown = widget->inputs();
        if (!(shown.row == row && shown.isActive == inputs.isActive && shown.canRename == inputs.canRename &&
              shown.isExpanded == inputs.isExpanded && shown.isEnglish == inputs.isEnglish)) {
            widget->hide();
            widget->deleteLater();
            widget = nullptr;
        }
    }
    if (!widget) widget = new DesktopTreeRow(std::move(inputs), _listBody);
    // Done for kept widgets too, since the same node may now have another index and so another
    // position and keyboard mark.
    widget->setGeometry(0, _rowTops.at(index), _listBody->width(), _rowTops.at(index + 1) - _rowTops.at(index));
    widget->setKeyboardCurrent(index == _currentIndex && _listBody->hasFocus());
    widget->show();
    return widget;
}

void DesktopChapterTree::_placeRows() {
    // Follows a new body width; the position and height of each row stay the same.
    for (auto it = _rowWidgets.cbegin(); it != _rowWidgets.cend(); ++it) {
        it.value()->setGeometry(0, _rowTops.at(it.key()), _listBody->width(), it.value()->height());
    }
}

// A node with a chapter is opened and not folded, even when it has children. The keyboard's row
// moves to the tapped one in either case.
void DesktopChapterTree::_tapRow(const DesktopTreeNode &node) {
    _currentNodeId = node.id;
    if (node.chapterId) {
        if (_config.onOpenChapter) _config.onOpenChapter(*node.chapterId);
        return;
    }
    if (!node.isExpandable()) return;
    // Later: the tap comes from a row the toggle deletes.
    const QPointer<DesktopChapterTree> self(this);
    QTimer::singleShot(0, this, [self, id = node.id] {
        if (self) self->_toggleNode(id);
    });
}

// ---------------------------------------------------------------- keyboard

void DesktopChapterTree::_resolveCurrent() {
    // Finds the keyboard's row in the new rows: first the one with the stored node id, then the
    // first row of the open chapter, then row 0; -1 remains just for an empty list. The stored id
    // is not changed, so a row hidden by a search becomes current again when it reappears.
    _currentIndex = -1;
    const QString active = _config.activeChapterId;
    for (int i = 0; i < _rows.size(); ++i) {
        const DesktopTreeNode &node = _rows.at(i).node;
        if (!_currentNodeId.isEmpty() && node.id == _currentNodeId) {
            _currentIndex = i;
            return;
        }
        if (_currentIndex < 0 && !active.isEmpty() && node.chapterId == active) _currentIndex = i;
    }
    if (_currentIndex < 0 && !_rows.isEmpty()) _currentIndex = 0;
}

void DesktopChapterTree::_setCurrent(int index) {
    if (_rows.isEmpty()) return;
    // Keeps the index inside the list, so callers may pass any number: Up on the first row gives
    // -1 and stays at 0.
    index = std::clamp(index, 0, int(_rows.size()) - 1);
    if (DesktopTreeRow *old = _rowWidgets.value(_currentIndex)) old->setKeyboardCurrent(false);
    _currentIndex = index;
    _currentNodeId = _rows.at(index).node.id;
    // Must come before the lookup below: the target may lie far outside the window, and scrolling
    // to it is what creates its widget.
    _scrollToRow(index);
    DesktopTreeRow *row = _rowWidgets.value(index);
    if (!row) return;
    row->setKeyboardCurrent(_listBody->hasFocus());
    if (_listBody->hasFocus()) {
        // The real focus stays on the body, so assistive tools would not notice the move between
        // rows without this event.
        QAccessibleEvent event(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Scrolls no further than needed. With a viewport of 300 at offset 0, a row from 310 to 340 moves
// the offset to 40, which puts its bottom at the lower edge; a row above the view is put at the
// top with the margin left over it.
void DesktopChapterTree::_scrollToRow(int index) {
    QScrollBar *bar = _list->verticalScrollBar();
    const int top = _rowTops.at(index);
    const int bottom = _rowTops.at(index + 1);
    const int height = _list->viewport()->height();
    if (top - topMargin < bar->value()) {
        bar->setValue(top - topMargin);
    } else if (bottom > bar->value() + height) {
        bar->setValue(bottom - height);
    }
    // Called here as well because no valueChanged signal comes when the offset was already right.
    _updateWindow();
}

bool DesktopChapterTree::_handleListKey(QKeyEvent *event) {
    // Returning false lets the event go on, so combinations with Ctrl, Alt or Meta stay free for
    // shortcuts. Shift is not in the list and does not stop the keys below.
    if (_rows.isEmpty() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // One row less than fits, so a row of the old page stays in sight: a viewport of 300 with rows
    // of 30 moves by 9. A very low viewport still moves by 1.
    const int page = std::max(1, _list->viewport()->height() / DesktopTreeRow::rowHeight - 1);
    const int current = std::max(_currentIndex, 0);
    switch (event->key()) {
    case Qt::Key_Up:
        _setCurrent(_currentIndex < 0 ? 0 : current - 1);
        return true;
    case Qt::Key_Down:
        _setCurrent(_currentIndex < 0 ? 0 : current + 1);
        return true;
    case Qt::Key_PageUp:
        _setCurrent(current - page);
        return true;
    case Qt::Key_PageDown:
        _setCurrent(current + page);
        return true;
    case Qt::Key_Home:
        _setCurrent(0);
        return true;
    case Qt::Key_End:
        _setCurrent(int(_rows.size()) - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (_currentIndex < 0) return false;
        // The current row may have been scrolled out of view; it is shown before it acts.
        _scrollToRow(_currentIndex);
        _tapRow(_rows.at(_currentIndex).node);
        return true;
    default:
        return false;
    }
}

// Lets the tree handle the events of the viewport and the body. True is returned just for a key
// that was used and for a context menu asked for by keyboard; everything else goes on to its usual
// handling.
bool DesktopChapterTree::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _list->viewport() && event->type() == QEvent::Resize) {
        // The body takes its width from the viewport, so it comes first; a taller viewport may
        // then need more rows.
        _sizeBody();
        _updateWindow();
    } else if (watched == _listBody) {
        switch (event->type()) {
        case QEvent::Resize:
            _placeRows();
            break;
        case QEvent::KeyPress:
            if (_handleListKey(static_cast<QKeyEvent *>(event))) return true;
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (_currentIndex >= 0) {
                // Reached by the keyboard: its row comes into view. A click focuses the row it hits.
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                if (event->type() == QEvent::FocusIn && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                    _scrollToRow(_currentIndex);
                // When a focus event arrives, hasFocus() already tells the new state, so this one
                // line sets the mark on entering and removes it on leaving.
                if (DesktopTreeRow *row = _rowWidgets.value(_currentIndex)) row->setKeyboardCurrent(_listBody->hasFocus());
            }
            break;
        case QEvent::ContextMenu:
            // The keyboard gives no useful pointer position, so the menu opens at the middle of
            // the current row. A request by mouse is left to the usual handling.
            if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard && _currentIndex >= 0) {
                _scrollToRow(_currentIndex);
                if (DesktopTreeRow *row = _rowWidgets.value(_currentIndex)) row->_showContextMenu(row->rect().center());
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace inkvale
