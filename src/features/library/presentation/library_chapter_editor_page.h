#pragma once

#include "app/platform/ui_task.h"
#include "app/desktop/desktop_writing_mode_controller.h"
#include "app/platform/app_clock.h"
#include "shared/domain/open_editor_registry.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/library/presentation/chapter_editor_writing_aids.h"
#include "features/library/presentation/library_chapter_route_arguments.h"
#include "features/library/presentation/reader_editor_drawer.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/story/domain/foreshadowing.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class AppSettingsNotifier;
class ChapterEditorBody;
struct ChapterEditorBodyParameters;
class ChapterEditorRepository;
class DesktopChapterEditorHeader;
class DesktopTypingSoundEngine;
class EditorState;
struct EditorToolbarItem;
class EditorFindReplaceBar;
class LibraryEmptyState;
class ReaderEditorStyleStore;
class ReaderStyleController;
class SlateworkEditorShell;

// The writing page of one chapter (desktop layout). It owns no chapter text: a
// ChapterEditorContent loads, edits and saves the chapter, and is created only once the work
// has been read, so a chapter is never decoded with a guessed profile nor editable while its
// work is a read-only sample. The page reports every change of the content's save state to
// the cloud backup's editor registry at once, answers its flushes, shows only a progress
// indicator while its work is being restored, and offers a recovery draft kept for the
// chapter by an earlier failed save.
class LibraryChapterEditorPage : public QWidget {
    Q_OBJECT
public:
    enum class BodyState { resolving, restoring, loading, loadFailed, editor };

    // `editorRepository` and `clock` replace the real ones in tests.
    explicit LibraryChapterEditorPage(LibraryChapterRouteArguments arguments,
                                      std::shared_ptr<ChapterEditorRepository> editorRepository = {},
                                      std::shared_ptr<AppClock> clock = {}, QWidget *parent = nullptr);
    ~LibraryChapterEditorPage() override;

    const LibraryChapterRouteArguments &arguments() const { return _arguments; }
    // The route shows the page again with other arguments: another chapter of the same work
    // keeps the content and its registration; another work registers again and resolves its
    // set-up anew.
    void setArguments(LibraryChapterRouteArguments arguments);

    ChapterEditorContent *content() const { return _content; }
    const std::optional<ChapterEditorWorkSetup> &workSetup() const { return _setup; }
    BodyState bodyState() const { return _bodyState; }
    // The text of the load-failed state ("" unless it shows).
    QString loadFailureText() const;
    // The ways out of a load-failed state whose file could not be read faithfully (shown only
    // then): the file's text as it is, read-only, and the version history.
    QPushButton *openPlainTextButton() const { return _openPlainText; }
    QPushButton *restoreVersionButton() const { return _restoreVersion; }
    // The file's text once asked for; hidden until then.
    QPlainTextEdit *plainTextView() const { return _plainText; }
    QCoro::Task<> openAsPlainText();
    bool isSaving() const { return _isSaving; }
    bool hasUnsavedChanges() const { return _hasUnsavedChanges; }
    bool saveFailed() const { return _saveFailed; }
    bool aiEnabled() const { return _aiEnabled; }
    QString chapterTitle() const { return _chapterTitle; }
    int wordCount() const { return _wordCount; }
    ReaderStyleController *styleController() const { return _styleController; }
    // The header above the editor; the desktop chapter header goes here.
    QWidget *headerSlot() const { return _headerSlot; }
    // The area the editor body sits in, painted in the theme's surface colour.
    QWidget *bodySlot() const { return _bodySlot; }
    // The shell of the editor body; a new one after each rebuild of the body.
    SlateworkEditorShell *editorShell() const;
    ChapterEditorBody *editorBody() const { return _body; }
    // The "@"/"#" typing menu and the AI entries of the editor.
    ChapterEditorWritingAids *writingAids() const { return _writingAids; }
    EditorFindReplaceBar *findReplaceBar() const { return _findBar; }
    QPushButton *backButton() const { return _back; }
    QLabel *saveStatusLabel() const { return _status; }
    // The bar offering a kept recovery draft; hidden when there is none.
    QWidget *recoveryDraftBar() const { return _recoveryBar; }
    const std::optional<QString> &recoveryDraft() const { return _recoveryDraft; }

    // What the registry reads.
    OpenEditorSaveStatus _saveStatus() const;
    // Saves pending edits; fails with the save's error (marking the page failed) or with
    // "cloud_backup_editor_save_pending" while a save still runs or edits remain.
    QCoro::Task<> _flushForCloudBackup();
    // Starts a save, then pops or opens the work page.
    void _goBack();

    // The recovery draft actions: apply puts the draft in place (one undo step after a
    // "before_restore" snapshot) and drops the file once the chapter is saved; discard drops
    // it. Both answer false when nothing was done.
    QCoro::Task<bool> applyRecoveryDraft();
    QCoro::Task<bool> discardRecoveryDraft();
    QCoro::Task<> viewRecoveryDraft();

    // ---- Header and more actions
    // The bar with the chapter's title (renamed in place), save state and word count.
    DesktopChapterEditorHeader *desktopHeader() const { return _desktopHeader; }
    // The editor's colours in the current reading style.
    ReaderEditorPalette editorPalette() const;
    // Opens the more-actions menu with its right edge 26 left of the anchor's left edge and
    // its top at the anchor's top; `anchor` is in the window's coordinates (a zero-size
    // rectangle at a pointer position will do). Without one it opens near the window's
    // bottom right corner. The chosen action runs through handleEditorMoreAction.
    void openMoreActions(std::optional<QRect> anchor = std::nullopt);
    // The menu while it is open.
    ReaderEditorMoreMenu *moreActionsMenu() const { return _moreMenu; }
    // Whether the action can run here; the menu shows the others disabled.
    bool isMoreActionAvailable(ReaderEditorMoreAction action) const;
    QCoro::Task<> handleEditorMoreAction(ReaderEditorMoreAction action);
    // Trims; false at once for a blank title or a sample work, and whenever the page has
    // moved to another chapter meanwhile. Saves pending edits first; a failure is reported
    // in a snack bar.
    QCoro::Task<bool> renameDesktopChapterTitle(QString title);
    // The history list, then the chosen version's preview, then its restore.
    QCoro::Task<> showHistoryVersionsSheet();
    // Newest first, each with its preview line.
    QCoro::Task<ReaderEditorSnapshotHistoryBundle> loadSnapshotHistoryBundle();
    // Saves pending edits (a failure opens nothing), then the chapter's detail sheet; the
    // editor reloads when the sheet changed the chapter.
    QCoro::Task<> openChapterSummarySheet();
    // Puts the keyboard focus in the chapter's text, at once when it is shown, else as soon as
    // it has loaded and shows.
    void focusEditorWhenReady();

    // ---- Settings sheets, rename, import and export (each completes when it closes)
    QCoro::Task<> showEditorSettingsSheet();
    QCoro::Task<> showTypesetSheet();
    QCoro::Task<> showBrightnessSheet();
    // The rename sheet offering the title the editor holds; nothing in a sample work.
    QCoro::Task<> renameChapter();
    // The import sheet; a request settles any open input-method composition and replaces
    // the body only once the current text is in the history.
    QCoro::Task<> importContent();
    QCoro::Task<> exportMarkdown();
    QCoro::Task<> exportPlainText();
    // The engine the writing settings sheet previews key sounds with (the application's
    // when unset).
    void setTypingSoundEngine(DesktopTypingSoundEngine *engine) { _typingSoundEngine = engine; }

    // ---- Annotations, bookmarks, the drawer and the selection menus
    // The chapter's annotations (stored ones first, then the foreshadowing marks), the
    // work's bookmarks, and whether the chapter's own bookmark exists.
    const QList<ReaderAnnotationSnapshot> &readerAnnotations() const { return _readerAnnotations; }
    const QList<ReaderBookmarkSnapshot> &readerBookmarks() const { return _readerBookmarks; }
    bool chapterBookmarked() const { return _chapterBookmarked; }
    // "<workId>::<chapterId>".
    QString _chapterBookmarkId() const;
    UiTask<> _loadReaderAnnotations();
    UiTask<> _loadReaderBookmarks();
    // Stores a new annotation made from a selection and shows it first at once.
    UiTask<> _saveReaderAnnotationDraft(ReaderAnnotationType type, QString selectedText, QString body,
                                             ReaderAnchor anchor);
    QCoro::Task<std::optional<ReaderAnnotationComposerResult>> _showReaderAnnotationComposerForEditorSelection(
        QString selectedText, ReaderAnnotationType initialType, std::optional<QString> initialBody = std::nullopt,
        std::optional<QString> hintText = std::nullopt, bool allowDelete = false);
    // A tap on annotated text: a foreshadowing mark shows its body; others open the composer.
    UiTask<> _openReaderAnnotationEditorFromText(QString annotationId);
    QCoro::Task<std::optional<AnnotationEditResult>> _showSharedAnnotationComposer(ReaderAnnotationSnapshot annotation);
    UiTask<> _applyReaderAnnotationEditResult(ReaderAnnotationSnapshot annotation, AnnotationEditResult result);
    static ReaderAnnotationSnapshot _copyReaderAnnotationWithEditResult(const ReaderAnnotationSnapshot &annotation,
                                                                        const AnnotationEditResult &result,
                                                                        qint64 nowMs);
    static QString _readerAnnotationTypeLabel(ReaderAnnotationType type);
    // Adds the chapter's own bookmark, or removes it; other bookmarks of the chapter stay.
    UiTask<> _toggleChapterBookmark();
    // The drawer; `docked` is the embedded form. The chapter tools build it docked on the
    // bookmarks tab without contents.
    ReaderDrawer *_buildReaderEditorDrawer(bool docked, int tab, bool showTocTab, QWidget *parent);
    UiTask<> _revealSearchResultFromDrawer(ReaderEditorSearchResult result);
    // Selection menus.
    UiTask<> _createReaderAnnotationFromSelection(ReaderAnnotationType type,
                                                       std::optional<QString> hintText = std::nullopt);
    UiTask<> _bindForeshadowingPayoff();
    // `at`, on the screen, offers the annotation under it.
    QMenu *_buildSelectionMenu(QWidget *parent, EditorState &state, std::function<void()> close,
                               std::optional<QPoint> at = std::nullopt);
    QList<EditorToolbarItem> _desktopSelectionToolbarItems() const;
    // Picks the planted entry a selection pays off; the list is newest first. Replaceable
    // in tests; a plain list sheet by default.
    std::function<QCoro::Task<std::optional<ForeshadowingEntry>>(QWidget *, QList<ForeshadowingEntry>)> payoffPicker;
    // The route's reveal waits that are still running.
    int pendingRouteReveals() const { return _pendingRouteReveals; }

signals:
    // The save flags, the body state or the recovery offer changed.
    void pageStateChanged();

protected:
    // The workspace's writing modes are found from where the page sits once it is shown.
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> _flushPage(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _resolveSetup(QPointer<LibraryChapterEditorPage> page, int generation);
    static QCoro::Task<> _loadAiEnabled(QPointer<LibraryChapterEditorPage> page, int generation);
    static QCoro::Task<> _loadContent(QPointer<LibraryChapterEditorPage> page, QPointer<ChapterEditorContent> content);
    static QCoro::Task<> _checkRecoveryDraft(QPointer<LibraryChapterEditorPage> page, QString workId, QString chapterId);
    static QCoro::Task<> _switchChapter(QPointer<LibraryChapterEditorPage> page, QPointer<ChapterEditorContent> content,
                                        QString chapterId);

    void _register();
    void _unregister();
    // Hands the rail the chapter's more actions and summary while this page is the one shown.
    void _registerDesktopChapterTools();
    void _onRegistryChanged();
    void _startWork();
    void _createContent();
    void _dropContent();
    void _connectContent(ChapterEditorContent *content);
    void _onSaveStateChanged(bool saving, bool pending);
    void _setSaveFlags(bool saving, bool pending, bool failed);
    void _resetChapterState();
    void _syncBody();
    void _setBodyState(BodyState state);
    void _showLoadFailed(const QString &error);
    void _refreshHeader();
    void _applySettings();
    ChapterEditorBodyParameters _bodyParameters() const;
    void _refreshBodyParameters();
    ChapterEditorWritingAids::Inputs _writingAidsInputs();
    void _addWritingAids(ChapterEditorBodyParameters &parameters) const;
    void _onShellRebuilt();
    void _applyPendingEditorFocus();
    void _showSnack(const QString &text);
    void _retranslate();
    ChapterEditorContentOptions _contentOptions() const;
    DesktopChapterEditorHeader *_buildDesktopHeader();
    void _reloadEditorContent();
    static QCoro::Task<> _openMoreActions(QPointer<LibraryChapterEditorPage> page, std::optional<QRect> anchor);
    static QCoro::Task<bool> _renameDesktopChapterTitle(QPointer<LibraryChapterEditorPage> page, QString title);
    static QCoro::Task<> _showHistoryVersionsSheet(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _openAsPlainText(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _openChapterSummarySheet(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _openTitleGenerationSheet(QPointer<LibraryChapterEditorPage> page);
    AiSheetServices _aiSheetServices() const;
    static QCoro::Task<> _showEditorSettingsSheet(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _showTypesetSheet(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _showBrightnessSheet(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _showRenameDialog(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _showImportContentDialog(QPointer<LibraryChapterEditorPage> page);
    static QCoro::Task<> _showTextExportDialog(QPointer<LibraryChapterEditorPage> page, bool markdown);
    void _showEditorSnackBar(const QString &message, int milliseconds = 4000);
    QString _buildCurrentDisplayChapterTitle() const;
    void _onEditorShown();
    void _startRouteReveals();
    UiTask<> _loadForeshadowings();
    static QCoro::Task<> _revealWhenContentReady(QPointer<LibraryChapterEditorPage> page, int generation,
                                                 std::function<bool()> stillAsked,
                                                 std::function<QCoro::Task<bool>(QPointer<ChapterEditorContent>)> reveal);
    static QCoro::Task<> _revealInitialAnnotationWhenReady(QPointer<LibraryChapterEditorPage> page, int generation);
    static QCoro::Task<> _revealInitialBookmarkWhenReady(QPointer<LibraryChapterEditorPage> page, int generation);
    template <typename Snapshot>
    static QCoro::Task<> _revealStoredItemWhenReady(
        QPointer<LibraryChapterEditorPage> page, int generation,
        std::optional<QString> LibraryChapterRouteArguments::*askedId,
        QCoro::Task<QList<Snapshot>> (ReaderLocalStateRepository::*load)(QString),
        QCoro::Task<> (ChapterEditorContent::*reveal)(Snapshot));
    static QCoro::Task<> _revealInitialSearchQueryWhenReady(QPointer<LibraryChapterEditorPage> page, int generation);
    QCoro::Task<std::optional<ReaderTextLocator>> _buildInitialSearchLocator(QString text);

    LibraryChapterRouteArguments _arguments;
    QPointer<DesktopWritingModeController> _toolsController;
    std::shared_ptr<ChapterEditorRepository> _editorRepository;
    std::shared_ptr<AppClock> _clock;
    std::shared_ptr<AppSettingsNotifier> _settings;
    // Bumped on every work change: results of an older resolve are dropped.
    int _generation = 0;

    std::optional<ChapterEditorWorkSetup> _setup;
    QPointer<ChapterEditorContent> _content;
    std::optional<QString> _setupError;
    BodyState _bodyState = BodyState::resolving;

    OpenEditorRegistry::Token _cloudBackupRegistration;
    std::shared_ptr<OpenEditorRegistry> _registeredRegistry;
    QString _registeredWorkId;
    QMetaObject::Connection _cloudBackupChangesSubscription;

    std::unique_ptr<ReaderEditorStyleStore> _styleStore;
    ReaderStyleController *_styleController = nullptr;
    QString _chapterTitle;
    QString _chapterNumberLabel;
    int _wordCount = 0;
    bool _isSaving = false;
    bool _hasUnsavedChanges = false;
    bool _saveFailed = false;
    bool _aiEnabled = true;
    std::optional<QString> _recoveryDraft;
    ChapterEditorWritingAids *_writingAids = nullptr;
    bool _recoveryBusy = false;
    bool _editorFocusPending = false;

    QVBoxLayout *_column = nullptr;
    QWidget *_headerSlot = nullptr;
    QPushButton *_back = nullptr;
    QLabel *_title = nullptr;
    QLabel *_status = nullptr;
    QWidget *_recoveryBar = nullptr;
    QLabel *_recoveryText = nullptr;
    QPushButton *_recoveryView = nullptr;
    QPushButton *_recoveryApply = nullptr;
    QPushButton *_recoveryDiscard = nullptr;
    QWidget *_bodySlot = nullptr;
    QStackedWidget *_bodyStack = nullptr;
    QProgressBar *_progress = nullptr;
    LibraryEmptyState *_loadFailed = nullptr;
    QPushButton *_openPlainText = nullptr;
    QPushButton *_restoreVersion = nullptr;
    QPlainTextEdit *_plainText = nullptr;
    QWidget *_editorHost = nullptr;
    EditorFindReplaceBar *_findBar = nullptr;
    ChapterEditorBody *_body = nullptr;
    DesktopChapterEditorHeader *_desktopHeader = nullptr;
    QPointer<ReaderEditorMoreMenu> _moreMenu;
    DesktopTypingSoundEngine *_typingSoundEngine = nullptr;

    QList<ReaderAnnotationSnapshot> _readerAnnotations;
    QList<ReaderBookmarkSnapshot> _readerBookmarks;
    bool _chapterBookmarked = false;
    // Told apart ids of annotations made within one millisecond.
    int _annotationIdCounter = 0;
    // The chapter whose lists and route targets were last loaded.
    QString _annotationsChapterId;
    int _revealGeneration = 0;
    int _pendingRouteReveals = 0;
};

} // namespace inkvale
