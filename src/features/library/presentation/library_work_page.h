#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/library/presentation/library_work_cloud_badge.h"
#include "features/story/domain/chapter_numbering.h"
#include "features/story/presentation/story_design_graph_catalogue.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class AppClock;
class AppTimerHandle;
class AppFilePicker;
class AppServiceRegistry;
class AppSettingsNotifier;
class CloudBackupStateStore;
class LibraryFeaturedWorkCard;
class LibraryWorkCoverActions;
class LibraryWorkDesignSection;
struct LibraryWorkOverviewCaches;
class UserSessionController;
class LibraryOpenWorkCloser;
class LibraryPageFrame;
class StoryWorkspaceRepository;
class WorkCoverDraftFacade;
struct StoryPublishedRevision;

// Until the AI workbench exists, a sheet naming the tool and saying it is not available here yet.
QCoro::Task<> showLibraryAiWorkbenchSheet(QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository,
                                          QString workId);

// The sections of the work page, in the order of their tab texts.
enum class LibraryWorkSection { characters, plot, write, read };

// "design" and "plot" give plot, "characters", "read"; anything else (compared exactly) write.
LibraryWorkSection libraryWorkSectionFromTab(const std::optional<QString> &tab);
QString libraryWorkSectionTab(LibraryWorkSection section);
// Genres without a design surface show only the chapters.
LibraryWorkSection libraryWorkNormalizeSection(LibraryWorkSection section, PlumetGenre genre);

struct LibraryWorkPageServices {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // Each optional: without settings the sort is not stored, without a closer nothing needs
    // closing, without a picker there is no import, without a clipboard no copy.
    std::shared_ptr<AppSettingsNotifier> settings;
    std::shared_ptr<LibraryOpenWorkCloser> closer;
    std::shared_ptr<WorkCoverDraftFacade> covers;
    std::shared_ptr<AppFilePicker> filePicker;
    std::shared_ptr<AppClipboardService> clipboard;
    // Both needed for the backup badge.
    std::shared_ptr<CloudBackupStateStore> cloudStates;
    std::shared_ptr<UserSessionController> session;
    // The cover designer's flows; without them the page runs the coordinator on its own
    // repository and picker.
    std::shared_ptr<LibraryWorkCoverActions> coverActions;
    // What "Updated 9m ago" counts from; the system clock without one.
    std::shared_ptr<AppClock> clock;

    static LibraryWorkPageServices fromRegistry(AppServiceRegistry &registry);
};

// The home of one work: its chapters (write and read sections) or its design (plot and
// characters), the section control, adding and importing chapters, the published revision
// with its Markdown export, and the work menu. Sample, archived and trashed works are shown
// read-only.
class LibraryWorkPage : public QWidget {
    Q_OBJECT
public:
    enum class LoadState { loading, loaded, missing, failed };
    enum class WorkStatus { active, archived, trashed };

    LibraryWorkPage(LibraryWorkPageServices services, QString workId, std::optional<QString> tab,
                    QWidget *parent = nullptr);
    ~LibraryWorkPage() override;

    const QString &workId() const { return _workId; }
    LibraryWorkSection currentSection() const { return _currentSection; }
    PlumetGenre genre() const { return _genre; }
    LoadState loadState() const { return _loadState; }
    WorkStatus workStatus() const { return _status; }
    bool isReadOnly() const { return _isModelEssay || _status != WorkStatus::active; }
    const std::optional<PlumetWork> &work() const { return _work; }
    LibraryPageFrame *frame() const { return _frame; }
    LibraryWorkChapterList *chapterList() const { return _chapterList; }
    // The section control's buttons; none shown for genres without a design surface.
    QWidget *sectionControl() const { return _sectionControl; }
    QToolButton *addChapterButton() const { return _addButton; }
    QToolButton *menuButton() const { return _menuButton; }
    // The bar under the plot section with the AI workbench and the whole-book analysis.
    QWidget *aiToolbar() const { return _aiToolbar; }
    // The backup badge beside the title; none when signed out or without a state store.
    LibraryWorkCloudBadge *cloudBadge() const { return _cloudBadge; }
    // Opens the work's character library above this page.
    void onOpenCharacterLibrary();
    // The entry of the current published revision, while the read section shows one.
    QWidget *publishedEntry() const;

    // Finishes when the work and its flags are read (or their read failed).
    QCoro::Task<> whenLoaded();
    // Reads the work again.
    UiTask<> reload();

    void setSection(LibraryWorkSection section);
    // Runs the whole add flow: kind, title, store, open.
    UiTask<> addChapter(QWidget *anchor = nullptr);
    UiTask<> openChapter(QString chapterId);
    UiTask<> importDraft();
    UiTask<> archiveWork();
    UiTask<> moveToTrash();
    UiTask<> openEditWork();
    UiTask<> openCloudSpace();
    // Asks how to make the cover (AI, designer, image) and runs that flow; the work is read
    // again afterwards.
    UiTask<> openCoverSource(QWidget *context = nullptr);
    // The hero's cover: it opens the cover source choice; none before the work is read.
    QWidget *coverButton() const;
    // The hero card at the top of every section, once the work is read.
    LibraryFeaturedWorkCard *hero() const;
    // The plot or people overview while one of those sections shows.
    LibraryWorkDesignSection *designSection() const;
    LibraryWorkOverviewCaches &overviewCaches() const { return *_overviewCaches; }
    // The hero's actions: the chapter of the writing session (else the last one, else the add
    // flow); the reader at the first chapter; the submission page.
    UiTask<> continueWriting();
    UiTask<> openReaderFromWork();
    void openSubmitWorkPage();
    // Opens the design graph, creating the work's first of its kind when there is none (one
    // creation at a time per kind).
    UiTask<> openOrCreateDesignGraph(StoryDesignGraphKind kind, std::optional<QString> graphId);
    UiTask<> exportPublishedRevision(QString revisionId);
    // The automatic cover: at most one attempt per work for the life of the page.
    UiTask<> ensureAutomaticCover();

    // "第 2 章" for an untitled second chapter.
    static QString importedChapterTitle(const QString &title, int position);
    // "yyyy/MM/dd" in local time.
    static QString publishedDate(qint64 createdAtMs);

signals:
    void loaded();
    void refreshed();
    // An action finished (for those waiting on the page).
    void actionFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    UiTask<> _load();
    void _applyWork();
    void _rebuildBody();
    void _rebuildSectionControl();
    void _rebuildCloudBadge();
    void _rebuildHero();
    // The hero's counts follow the chapter list (chapters added while the work is filled, a
    // body saved elsewhere); a hidden page catches up when it shows.
    void _followChapterCounts();
    // Takes the work's new cover address after a cover was stored or removed elsewhere.
    UiTask<> _followCover();
    // Every text again in the language just chosen.
    void _retranslate();
    void _refreshNotice();
    // The hero's "Updated …" and the tiles' times, as of now; again every minute.
    void _refreshTimes();
    void _scheduleTimeTick();
    void _updateAddButton();
    void _scheduleNormalization(LibraryWorkSection section);
    void _replaceLocation();
    void _showMenu();
    void _showMessage(const QString &text);
    // Pushes a route that may not be registered in this build; a missing one is logged and told.
    void _pushRoute(const QString &name, const QHash<QString, QString> &path,
                    const QList<std::pair<QString, QString>> &query = {});
    void _showActionError(const QString &action, std::exception_ptr error);
    UiTask<> _loadPublishedEntry();
    QWidget *_buildPublishedEntry(const StoryPublishedRevision &revision);
    UiTask<bool> _storeImportedChapters(QList<std::pair<QString, QString>> chapters);
    QCoro::Task<> _waitUntilClosed(QPointer<QWidget> page);

    LibraryWorkPageServices _services;
    QString _workId;
    LibraryWorkSection _currentSection;
    std::optional<LibraryWorkSection> _pendingSection;
    PlumetGenre _genre = PlumetGenre::longNovel;
    bool _autoChapterNumbering = false;
    ChapterNumberStyle _chapterNumberStyle = ChapterNumberStyle::chapterArabic;
    bool _isModelEssay = false;
    bool _heroCountsStale = false;
    WorkStatus _status = WorkStatus::active;
    std::optional<PlumetWork> _work;
    LoadState _loadState = LoadState::loading;
    int _chapterCount = 0;
    bool _busy = false;
    QSet<QString> _coverAttempted;

    LibraryPageFrame *_frame = nullptr;
    QWidget *_titleBox = nullptr;
    QWidget *_sectionControl = nullptr;
    QToolButton *_addButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_aiToolbar = nullptr;
    QPushButton *_workbenchButton = nullptr;
    QPushButton *_analysisButton = nullptr;
    QPointer<QLabel> _updatedLabel;
    std::unique_ptr<AppTimerHandle> _timeTick;
    bool _built = false;
    QVBoxLayout *_column = nullptr;
    QPointer<LibraryFeaturedWorkCard> _hero;
    QPointer<QWidget> _heroExtra;
    QPointer<LibraryWorkCloudBadge> _cloudBadge;
    std::unique_ptr<LibraryWorkOverviewCaches> _overviewCaches;
    QPointer<LibraryWorkDesignSection> _designSection;
    QLabel *_notice = nullptr;
    QWidget *_loadError = nullptr;
    QWidget *_missing = nullptr;
    QPointer<LibraryWorkChapterList> _chapterList;
    QList<QPointer<QAbstractButton>> _sectionButtons;
};

} // namespace inkvale
