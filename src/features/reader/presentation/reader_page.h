#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/application/reader_device_services.h"
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_content_view_config.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace inkvale {

class AppClock;
class AppPreferences;
class AppServiceRegistry;
class AppTimerHandle;
class AppUrlLauncher;
class CommentRepository;
struct OnlineStoreWorkItem;
struct ReaderCommentPanels;
class AppClipboardService;
class AppFilePicker;
class CoverFontService;
class OnlineStoreRepository;
class ReaderContentSource;
class ReaderContentView;
class ReaderLocalStateRepository;
class ReaderStyleController;
class ReadingSessionClock;
class ReadingStatProvider;
class StoryWorkspaceRepository;
class ReaderBackgroundLayer;
class ReaderChrome;
class ReaderDrawer;
struct ReaderDrawerInputs;
struct ReaderSearchResult;
struct ReaderSearchChapter;
struct ReaderSelectionAction;
class ReaderTapOverlay;

struct ReaderPageInputs {
    std::shared_ptr<ReaderContentSource> contentSource;
    std::shared_ptr<ReaderLocalStateRepository> stateRepository;
    // Only the online route gives one.
    std::shared_ptr<OnlineStoreRepository> onlineStoreRepository;
    // The server's comments of a store book (the online route; may be absent).
    std::shared_ptr<CommentRepository> commentRepository;
    // The work id reader state is stored under (may be empty).
    QString workId;
    QString chapterId;
    bool restoreProgress = false;
    // A chapter the route names explicitly beats the stored one (store chapter rows always
    // ask to restore progress).
    bool requestedChapterWins = false;
    // With it the page never closes its own route.
    std::function<void()> onClose;
};

// What the page takes from the application; each may be absent.
struct ReaderPageServices {
    std::shared_ptr<AppClock> clock;
    std::shared_ptr<AppUrlLauncher> urlLauncher;
    std::shared_ptr<AppClipboardService> clipboard;
    std::shared_ptr<ReadingStatProvider> readingStats;
    std::shared_ptr<CoverFontService> fonts;
    // Local pictures of works being written are read through it.
    std::shared_ptr<StoryWorkspaceRepository> works;
    // Search history and last queries.
    std::shared_ptr<AppPreferences> preferences;
    // Where a custom background picture is picked.
    std::shared_ptr<AppFilePicker> filePicker;
    // The comment model's panels; without them no comment panel is offered.
    std::shared_ptr<ReaderCommentPanels> commentPanels;

    static ReaderPageServices fromRegistry(AppServiceRegistry &registry);
};

// The reader screen: one book from its content source, one chapter at a time, paged or
// scrolled, under its bars, over its background. It keeps the reading position (saved 180 ms
// after the last change and at once when leaving), records reading time, and keeps one
// reading style for every book.
class ReaderPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int progressDelayMs = 180;
    static constexpr int tapSuppressionMs = 450;
    static constexpr int styleSaveSpacingMs = 100;

    ReaderPage(ReaderPageInputs inputs, ReaderPageServices services, QWidget *parent = nullptr);
    ~ReaderPage() override;

    // Configured again: a new load when the work, chapter, restore flag or source changed.
    void setInputs(ReaderPageInputs inputs);

    const ReaderPageInputs &inputs() const { return _inputs; }
    bool isLoaded() const { return _loaded; }
    const std::optional<ReaderBookSnapshot> &book() const { return _book; }
    int chapterIndex() const { return _chapterIndex; }
    int pageIndex() const { return _pageIndex; }
    int pageCount() const { return _pageCount; }
    std::optional<qint64> initialSourceOffset() const { return _initialSourceOffset; }
    qint64 _currentSourceOffset() const;
    bool chromeVisible() const { return _chromeVisible; }
    const QList<ReaderBookmarkSnapshot> &bookmarks() const { return _bookmarks; }
    const QList<ReaderAnnotationSnapshot> &annotations() const { return _annotations; }
    std::optional<QString> loadError() const { return _loadError; }
    ReaderStyleController *styleController() const { return _styleController; }
    ReaderContentView *contentView() const { return _content; }
    ReaderChrome *chrome() const { return _chrome; }
    ReaderTapOverlay *tapOverlay() const { return _tapOverlay; }
    // The centred text of a load failure, an empty book or an unavailable chapter.
    QString statusText() const;
    bool isShowingProgress() const;

    // Moving between chapters and pages, taps and the bars.
    void _goToChapter(int index, std::optional<qint64> sourceOffset = std::nullopt,
                      std::optional<ReaderTextLocator> searchHighlightLocator = std::nullopt,
                      bool preserveSearchHighlight = false);
    void _goToPreviousChapterFromBoundary();
    void _handleRightTap();
    void _handleLeftTap();
    void _toggleChrome();
    void _suppressReaderTapOverlay();
    bool _shouldIgnoreReaderTapOverlay() const;
    void _jumpToCurrentChapterProgress(double fraction);
    UiTask<bool> _handleReaderExitRequest();
    ReaderColors _colors() const;
    ReaderColors _surfaceColors() const;
    ReaderResolvedChapterContent _resolveChapterContent(const ReaderChapterSnapshot &chapter);
    static QString _readerDisplayChapterTitle(const ReaderChapterSnapshot &chapter);

    // Saving the reading position and time.
    void _schedulePersistReadingProgress();
    std::optional<ReaderProgressSnapshot> _buildCurrentReadingProgressSnapshot();
    std::optional<ReaderTextLocator> _buildChapterPositionLocator(const ReaderChapterSnapshot &chapter, qint64 offset);
    // Builds what to save now and consumes the reading time now; the saves need nothing of
    // the page, so they finish after it is gone.
    QCoro::Task<> _flushPendingReadingSessionState();
    UiTask<> _persistReaderStyle();
    void _handleLifecycle(Qt::ApplicationState state);

    // Selection, bookmarks and annotations.
    UiTask<> _handleSelection(ReaderSelectionAction action, ReaderChapterSnapshot chapter, QStringList paragraphs);
    UiTask<> _openAnnotationEditor(ReaderAnnotationSnapshot annotation);
    UiTask<> _toggleBookmark();
    std::optional<qint64> _resolveAnnotationNavigationSourceOffset(const ReaderAnnotationSnapshot &annotation,
                                                                   const ReaderChapterSnapshot &chapter);
    static QString _readerChapterSourceText(const QStringList &paragraphs);
    static QString _buildBookmarkId(const QString &workId, const QString &chapterId);
    bool currentChapterBookmarked() const { return _currentChapterBookmarked(); }

    // The drawer and the settings sheet.
    void _openDrawer(int tab);
    ReaderDrawerInputs _buildReaderDrawer();
    ReaderDrawer *drawer() const { return _drawer; }
    UiTask<> _showSettings();
    // The bottom bar's sheets: typeface and sizes, brightness and background, position.
    UiTask<> _showTypesetSheet();
    UiTask<> _showBrightnessSheet();
    UiTask<> _showReadingControls();
    // The position in the chapter: page index ÷ (page count − 1), 0 for one page.
    double _currentChapterProgress() const;
    // A stored picture's path, or none (cancelled, or refused: then a snack bar says so).
    static UiTask<std::optional<QString>> _pickReaderBackgroundImage(QPointer<ReaderPage> self);
    // The reading text of every chapter the page knows, for the search.
    QList<ReaderSearchChapter> _searchChapters();
    // Every chapter text is in, for the search.
    bool searchTextsReady() const { return _searchTextsReady; }

    // Comments and the store's commands.
    std::shared_ptr<CommentRepository> _activeCommentRepository() const;
    bool _supportsCommentPanel() const;
    // The book has a comment target, a repository serves it and a panel can show it.
    bool _commentPanelAvailable() const;
    static CommentTarget _chapterCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId);
    static CommentTarget _paragraphCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId,
                                                 int paragraphIndex);
    UiTask<> _showRemoteComments(QString chapterId, std::optional<int> paragraphIndex = std::nullopt);
    std::optional<OnlineStoreWorkItem> _buildRemoteStoreWorkItem(const ReaderBookSnapshot &book) const;
    static ReaderBookSnapshot _copyRemoteBookWithState(const ReaderBookSnapshot &book, const OnlineStoreWorkItem &item);
    UiTask<> _toggleRemoteFavorite(ReaderBookSnapshot book);
    UiTask<> _toggleRemoteAuthorFollow(ReaderBookSnapshot book);
    void _openRemoteCommunity(const ReaderBookSnapshot &book);
    void _openRemoteAuthorProfile(const ReaderBookSnapshot &book);

    // The chapter's annotations by paragraph and a number that changes with any of them.
    QHash<int, QList<ReaderAnnotationSnapshot>> _buildAnnotationMap(const QString &chapterId) const;
    qint64 _buildAnnotationSignature(const QString &chapterId) const;

signals:
    // After a book finished loading (also a failed one) and after every rebuild of the view.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static UiTask<> _loadBook(QPointer<ReaderPage> self, quint64 generation);
    static UiTask<> _loadChapterContent(QPointer<ReaderPage> self, QString chapterId);
    static QCoro::Task<> _saveSession(std::shared_ptr<ReaderLocalStateRepository> state,
                                      std::shared_ptr<ReadingStatProvider> stats,
                                      std::optional<ReaderProgressSnapshot> progress, std::optional<qint64> seconds,
                                      QString workId);
    static UiTask<> _ensureCustomFontReady(QPointer<ReaderPage> self, std::optional<QString> fontId);
    static UiTask<> _setRemoteStoreFlag(QPointer<ReaderPage> self, ReaderBookSnapshot book, bool favorite);
    static UiTask<> _refreshBatterySnapshot(QPointer<ReaderPage> self);
    static UiTask<> _loadSearchTexts(QPointer<ReaderPage> self, quint64 generation);
    UiTask<> _removeBookmark(ReaderBookmarkSnapshot bookmark);
    void _refreshDrawer();
    void _onSettingsChanged();
    // After one change from a quick sheet: store the style.
    void _onQuickStyleChanged();
    QString _chapterSourceTextForNavigation(const ReaderChapterSnapshot &chapter);

    void _startLoad();
    void _warmChapterParagraphCachesAround(int index);
    int _resolveInitialChapterIndex(const ReaderBookSnapshot &book, const std::optional<ReaderProgressSnapshot> &progress) const;
    void _startPersistReadingProgress();
    void _startPersistReadingStats();
    void _rebuild();
    void _applyChrome();
    void _onPageChanged(int pageIndex, int pageCount, qint64 anchor);
    void _openLink(const QString &link);
    void _layoutLayers();
    // Tab goes from the chapter's text to the bars' buttons.
    void _orderKeyboard();
    void _takeKeyboardOnOpening();
    bool _currentChapterBookmarked() const;

    ReaderPageInputs _inputs;
    ReaderPageServices _services;
    quint64 _loadGeneration = 0;
    bool _loaded = false;
    std::optional<ReaderBookSnapshot> _book;
    std::optional<QString> _loadError;
    QSet<QString> _loadingChapterIds;
    // The loads waiting for the frame to end, by chapter.
    QHash<QString, std::shared_ptr<AppTimerHandle>> _lazyLoadTimers;
    // Chapters whose text could not be read: shown as unavailable, their position never saved.
    QSet<QString> _unavailableChapterIds;
    // A previous chapter entered from its successor before its text arrived opens at its end.
    QString _openAtEndChapterId;
    QList<ReaderBookmarkSnapshot> _bookmarks;
    QList<ReaderAnnotationSnapshot> _annotations;
    int _chapterIndex = 0;
    int _pageIndex = 0;
    int _pageCount = 1;
    bool _chromeVisible = false;
    std::optional<qint64> _initialSourceOffset;
    std::optional<qint64> _visibleSourceOffset;
    std::optional<ReaderTextLocator> _searchHighlightLocator;
    std::optional<int> _searchHighlightChapterIndex;
    int _chapterNavigationSerial = 0;
    int _pageJumpTarget = 0;
    int _pageJumpSerial = 0;
    ReaderTapPageCommand _tapPageCommand = ReaderTapPageCommand::next;
    int _tapPageSerial = 0;
    std::optional<qint64> _tapOverlaySuppressedUntilMs;
    QHash<QString, ReaderResolvedChapterContent> _resolvedChapterCache;
    ReaderStyleController *_styleController;
    ReaderBatteryService _batteryService;
    ReaderScreenBrightnessService _brightnessService;
    ReaderTtsService _ttsService;
    std::optional<ReaderBatterySnapshot> _batterySnapshot;
    double _stableTopInset = 0;
    bool _wakeLockHeld = false;
    std::unique_ptr<AppTimerHandle> _progressTimer;
    bool _exitInProgress = false;
    bool _styleSaveRunning = false;
    bool _styleSaveAgain = false;
    std::optional<qint64> _lastStyleSaveStartMs;
    bool _styleRebuildQueued = false;
    std::unique_ptr<ReadingSessionClock> _readingSessionClock;
    std::shared_ptr<ReadingStatProvider> _readingStatProvider;

    ReaderBackgroundLayer *_background = nullptr;
    ReaderContentView *_content = nullptr;
    ReaderChrome *_chrome = nullptr;
    ReaderTapOverlay *_tapOverlay = nullptr;
    ReaderDrawer *_drawer = nullptr;
    QPointer<QWidget> _keyboardOrderedView;
    int _drawerTab = 0;
    // Source texts of chapters read for the search only, by chapter id.
    QHash<QString, QString> _searchSourceTexts;
    bool _searchTextsLoading = false;
    bool _searchTextsReady = false;
    QLabel *_status = nullptr;
    QProgressBar *_progress = nullptr;
};

} // namespace inkvale
