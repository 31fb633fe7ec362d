/*
 * Builds the featured card at the top of the work page and carries out the actions behind it:
 * writing on, reading, submitting and opening a design graph. _rebuildHero replaces the card as a
 * whole and leaves out callbacks that the work's state rules out. The writing and reading actions
 * look at the chapters first and then open one, add one or show a message. openOrCreateDesignGraph
 * goes through a table of running creations shared by the whole process, so that repeated presses
 * lead to one graph and one opened page.
 */
#include "features/library/presentation/library_work_page.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_single_flight.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/app_database.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/presentation/library_featured_work_card.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_theme.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/library/presentation/library_work_overview.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView overviewPageSource{"library_work_page"};

// The creations under way, per work and graph kind: a second press of More joins the first.
AppSingleFlight<std::optional<QString>> &libraryDesignGraphCreations() {
    // Made on first use and shared by all work pages, so presses on two pages for the same work
    // also meet here.
    static AppSingleFlight<std::optional<QString>> creations;
    return creations;
}

// The work's first graph of the kind, made when there is none.
QCoro::Task<std::optional<QString>> libraryCreateDesignGraph(std::shared_ptr<StoryRepository> story, QString workId,
                                                             StoryDesignGraphKind kind, QString language) {
    // Graphs carry their kind as text, so the enum is turned into that form before comparing. The
    // first match in the order of listGraphs wins, and nothing is created then.
    const QString kindText = storyDesignGraphKindText(kind);
    const QList<StoryGraph> graphs = co_await story->listGraphs(workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == kindText) co_return graph.id;
    }
    StoryGraph created;
    // The language matters to the world seed alone. There is no default case: a kind added to the
    // enum needs its own, or created stays as constructed and its id is returned.
    switch (kind) {
    case StoryDesignGraphKind::bond:
        created = co_await story->createEmptyBondGraph(workId);
        break;
    case StoryDesignGraphKind::world:
        created = co_await story->createWorldGraphSeed(workId, language);
        break;
    case StoryDesignGraphKind::rhythm:
        created = co_await story->createEmptyRhythmGraph(workId);
        break;
    }
    co_return created.id;
}

} // namespace

LibraryFeaturedWorkCard *LibraryWorkPage::hero() const { return _hero; }
LibraryWorkDesignSection *LibraryWorkPage::designSection() const { return _designSection; }

// Null while no card is shown. The answer changes with each rebuild, so it should be asked for
// when needed and not kept.
QWidget *LibraryWorkPage::coverButton() const { return _hero ? static_cast<QWidget *>(_hero->cover()) : nullptr; }

// Runs through whenever the card has to change; nothing of the old one is reused. Without a loaded
// work it ends with no card at all.
void LibraryWorkPage::_rebuildHero() {
    if (_hero) {
        // Hidden now because deleteLater leaves the card in place until control is back in the
        // event loop. Deleting it directly could destroy a button whose click is still being
        // handled.
        _hero->hide();
        _hero->deleteLater();
    }
    // Cleared ahead of the early return, so hero() and coverButton() never hand out the card that
    // is about to go.
    _hero = nullptr;
    _heroExtra = nullptr;
    if (_loadState != LoadState::loaded || !_work) return;
    const QPointer<LibraryWorkPage> self(this);
    const bool readOnly = isReadOnly();
    const bool hasChapters = _work->chapterCount > 0;
    // Writing on needs chapters and a page that may be edited; otherwise the footer receives an
    // empty function.
    std::function<void()> onContinue;
    if (hasChapters && !readOnly) {
        onContinue = [self] {
            if (self) detachTask(self, self->continueWriting(), overviewPageSource);
        };
    }
    // Reading needs chapters but no right to edit, so a read-only page keeps it. Publishing below
    // is the reverse: it depends on the right to edit and not on the chapter count.
    std::function<void()> onRead;
    if (hasChapters) {
        onRead = [self] {
            if (self) detachTask(self, self->openReaderFromWork(), overviewPageSource);
        };
    }
    std::function<void()> onPublish;
    if (!readOnly) {
        onPublish = [self] {
            if (self) self->openSubmitWorkPage();
        };
    }
    auto *footer = new LibraryFeaturedWorkFooter(onContinue, [self] {
        if (self) self->setSection(LibraryWorkSection::plot);
    }, onRead, onPublish);

    // The meta line, then the backup badge, 10 apart and wrapping 4 apart.
    auto *extra = new QWidget;
    extra->setObjectName(QStringLiteral("library-work-hero-meta"));
    auto *wrap = new SharedWrapLayout(10, 4, extra);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *updated = new QLabel(extra);
    _updatedLabel = updated;
    updated->setObjectName(QStringLiteral("library-work-updated"));
    updated->setTextFormat(Qt::PlainText);
    updated->setFont(sharedTextFont(SharedTextRole::bodySmall));
    libraryFollowTheme(updated, [updated] {
        QPalette palette = updated->palette();
        palette.setColor(QPalette::WindowText, SharedSchemeColors::current().onSurfaceVariant);
        updated->setPalette(palette);
    });
    wrap->addWidget(updated);
    _heroExtra = extra;
    // Called once _updatedLabel and _heroExtra point at the new widgets.
    _refreshTimes();

    LibraryFeaturedWorkCard::Options options;
    options.key = QStringLiteral("work-card-") + _workId;
    options.extra = extra;
    options.alwaysShowBadge = true;
    options.locked = readOnly;
    if (!readOnly) {
        // The cover is looked up at the tap, because _hero is assigned further down and is still
        // null while this is set up.
        options.onCoverTap = [self] {
            if (self) detachTask(self, self->openCoverSource(self->coverButton()), overviewPageSource);
        };
    }
    _hero = new LibraryFeaturedWorkCard(*_work, _genre, _services.repository, footer, std::move(options), _scroll->widget());
    _hero->cover()->setObjectName(QStringLiteral("library-work-cover"));
    if (!readOnly) _hero->cover()->setToolTip(appText(QString(MessageKeys::i18nCoverSourceTitle)));
    // Index 0 puts the card above whatever else the column holds, also after a rebuild.
    _column->insertWidget(0, _hero);
}

UiTask<> LibraryWorkPage::continueWriting() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QString workId = _workId;
    QList<PlumetChapter> chapters;
    // A list already loaded by the page saves the read. A list that exists but has no chapters yet
    // falls through to the repository.
    if (_chapterList && _chapterList->chapters()) {
        chapters = *_chapterList->chapters();
    } else {
        try {
            chapters = co_await repository->listChapters(workId);
        } catch (...) {
            _showActionError(appText(QString(MessageKeys::libraryContinueWriting)), std::current_exception());
            co_return;
        }
    }
    // With nothing to go on with, the action begins a chapter instead.
    if (chapters.isEmpty()) {
        co_await addChapter();
        co_return;
    }
    const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
    QStringList ids;
    for (const PlumetChapter &chapter : chapters) ids << chapter.id;
    // The ids go in list order together with the saved session, which may be absent. When no id
    // comes back, nothing is opened.
    const std::optional<QString> chapterId = WritingSession::preferredChapter(ids, session);
    if (chapterId) co_await openChapter(*chapterId);
}

// Reads the chapters anew instead of using the page's list, as continueWriting does when it can.
UiTask<> LibraryWorkPage::openReaderFromWork() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    QList<PlumetChapter> chapters;
    try {
        chapters = co_await repository->listChapters(_workId);
    } catch (...) {
        _showActionError(appText(QString(MessageKeys::actionRead)), std::current_exception());
        co_return;
    }
    if (chapters.isEmpty()) {
        _showMessage(appText(QString(MessageKeys::noChapters)));
        co_return;
    }
    _pushRoute(QStringLiteral("reader-chapter"), {{QStringLiteral("workId"), _workId}, {QStringLiteral("chapterId"), chapters.first().id}},
               {{QStringLiteral("restoreProgress"), QStringLiteral("1")}});
}

void LibraryWorkPage::openSubmitWorkPage() {
    _pushRoute(QStringLiteral("social-submit-work"), {{QStringLiteral("workId"), _workId}});
}

// With a graph id given, the route is pushed directly; the search and creation below are for a
// missing id.
UiTask<> LibraryWorkPage::openOrCreateDesignGraph(StoryDesignGraphKind kind, std::optional<QString> graphId) {
    const std::shared_ptr<StoryRepository> story = _services.repository->sharedStoryRepository();
    const QString workId = _workId;
    if (!graphId) {
        const QString kindText = storyDesignGraphKindText(kind);
        const QString language = libraryLanguageCode();
        // Database path, work id and kind, split by line breaks. The path keeps equal work ids in
        // two databases apart, and the kind lets a bond and a world graph of one work be made side
        // by side.
        const QString key = story->database().filePath() + QLatin1Char('\n') + workId + QLatin1Char('\n') + kindText;
        // Captures copies and no page pointer, so a creation that others have joined does not
        // depend on the page that started it.
        const std::function<QCoro::Task<std::optional<QString>>()> start = [story, workId, kind, language] {
            return libraryCreateDesignGraph(story, workId, kind, language);
        };
        // A second press while the graph is being made waits for it and opens nothing more.
        const bool joined = libraryDesignGraphCreations().isRunning(key);
        try {
            graphId = co_await libraryDesignGraphCreations().run(key, start);
        } catch (...) {
            // A graph that cannot be made opens nothing; the author is told.
            const QLatin1StringView title = kind == StoryDesignGraphKind::bond    ? MessageKeys::creativeRelationship
                                            : kind == StoryDesignGraphKind::world ? MessageKeys::creativeWorld
                                                                                  : MessageKeys::creativeOutline;
            _showActionError(appText(QString(title)), std::current_exception());
            co_return;
        }
        if (joined) co_return;
    }
    if (!graphId) co_return;
    _pushRoute(QStringLiteral("library-graph"), {{QStringLiteral("workId"), workId}, {QStringLiteral("graphId"), *graphId}});
}

} // namespace inkvale
