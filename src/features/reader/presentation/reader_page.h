/*
 * Declares the reader's page widget, which owns its working parts and offers their state and
 * commands through one surface. Its public getters and commands are mainly inline forwards: what
 * they return is read from the session, navigator, progress tracker, marks, remote actions or page
 * chrome at the moment of the call, so there is no second copy here to keep in step. Inputs are
 * held by the session, the reading position by the navigator and the visibility of the bars by the
 * page chrome. The forwards dereference those parts without a check, so they may be called only
 * once the parts have been built.
 */
#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/application/reader_device_services.h"
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_book_session.h"
#include "features/reader/presentation/reader_marks.h"
#include "features/reader/presentation/reader_navigator.h"
#include "features/reader/presentation/reader_page_chrome.h"
#include "features/reader/presentation/reader_page_inputs.h"
#include "features/reader/presentation/reader_progress_tracker.h"
#include "features/reader/presentation/reader_remote_actions.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;

namespace inkvale {

class ReaderBackgroundLayer;
class ReaderChrome;
class ReaderContentView;
class ReaderDrawer;
class ReaderStyleController;
class ReaderTapOverlay;
// Declared only by name: a function declaration may return std::optional of an incomplete type.
// Code that calls such a function needs the full definition.
struct OnlineStoreWorkItem;
struct ReaderSelectionAction;

// The reader screen: one book from its content source, one chapter at a time, paged or
// scrolled, under its bars, over its background. It lays out its layers and wires the parts
// that do the work: the book session (the book and its chapters' texts), the navigator, the
// progress tracker (position and reading time), the marks, the remote actions and the chrome
// (bars, drawer and sheets). It keeps one reading style for every book.
class ReaderPage : public QWidget {
    Q_OBJECT
public:
    ReaderPage(ReaderPageInputs inputs, ReaderPageServices services, QWidget *parent = nullptr);
    ~ReaderPage() override;

    // Configured again: a new load when the work, chapter, restore flag or source changed.
    void setInputs(ReaderPageInputs inputs);
    // The inputs live in the session and not in the page, so the parts that read them through the
    // session see the same ones.
    const ReaderPageInputs &inputs() const { return _session->inputs(); }

    // The references returned here belong to the page and end with it. Code that waits before
    // using a part should guard it, as the chrome's callbacks do by holding a QPointer and testing
    // it first.
    ReaderBookSession &session() const { return *_session; }
    ReaderNavigator &navigator() const { return *_navigator; }
    ReaderProgressTracker &progressTracker() const { return *_progressTracker; }
    ReaderMarks &marks() const { return *_marks; }
    ReaderRemoteActions &remoteActions() const { return *_remote; }
    ReaderPageChrome &pageChrome() const { return *_pageChrome; }

    bool isLoaded() const { return _session->isLoaded(); }
    // Hands out the session's own optional rather than a copy, so test it for a value before
    // reading the book.
    const std::optional<ReaderBookSnapshot> &book() const { return _session->book(); }
    std::optional<QString> loadError() const { return _session->loadError(); }
    int chapterIndex() const { return _navigator->chapterIndex(); }
    int pageIndex() const { return _navigator->pageIndex(); }
    int pageCount() const { return _navigator->pageCount(); }
    std::optional<qint64> initialSourceOffset() const { return _navigator->initialSourceOffset(); }
    qint64 _currentSourceOffset() const { return _navigator->currentSourceOffset(); }
    bool chromeVisible() const { return _pageChrome->isVisible(); }
    const QList<ReaderBookmarkSnapshot> &bookmarks() const { return _marks->bookmarks(); }
    const QList<ReaderAnnotationSnapshot> &annotations() const { return _marks->annotations(); }
    bool currentChapterBookmarked() const { return _marks->currentChapterBookmarked(); }
    bool searchTextsReady() const { return _session->searchTextsReady(); }
    ReaderStyleController *styleController() const { return _styleController; }
    ReaderContentView *contentView() const { return _content; }
    ReaderChrome *chrome() const { return _pageChrome->bars(); }
    ReaderDrawer *drawer() const { return _pageChrome->drawer(); }
    ReaderTapOverlay *tapOverlay() const { return _tapOverlay; }
    // The centred text of a load failure, an empty book or an unavailable chapter.
    QString statusText() const;
    bool isShowingProgress() const;

    // The page's commands, carried out by its parts.
    void _goToChapter(int index, std::optional<qint64> sourceOffset = std::nullopt,
                      std::optional<ReaderTextLocator> searchHighlightLocator = std::nullopt,
                      bool preserveSearchHighlight = false) {
        // The defaults suit a plain chapter choice, where the drawer passes the index alone. For a
        // search result it passes the locator's start as the offset, the locator itself as the
        // highlight and true for preserveSearchHighlight.
        _navigator->goToChapter(index, sourceOffset, std::move(searchHighlightLocator), preserveSearchHighlight);
    }
    void _goToPreviousChapterFromBoundary() { _navigator->goToPreviousChapterFromBoundary(); }
    void _handleRightTap() { _navigator->turnForward(); }
    void _suppressReaderTapOverlay() { _navigator->suppressTaps(); }
    // The reading controls sheet calls the navigator's method directly, so a change of behaviour
    // belongs in the navigator. Put here, it would miss that sheet.
    void _jumpToCurrentChapterProgress(double fraction) { _navigator->jumpToCurrentChapterProgress(fraction); }
    void _toggleChrome() { _pageChrome->toggle(); }
    // True means the reader may close: the back button removes the page from the router only on
    // that result, and stays on the page when it is false.
    UiTask<bool> _handleReaderExitRequest() { return _progressTracker->handleExitRequest(); }
    QCoro::Task<> _flushPendingReadingSessionState() { return _progressTracker->flush(); }
    void _handleLifecycle(Qt::ApplicationState state) { _progressTracker->handleLifecycle(state); }
    ReaderResolvedChapterContent _resolveChapterContent(const ReaderChapterSnapshot &chapter) {
        return _session->resolveChapterContent(chapter);
    }
    // The arguments are taken by value because a coroutine can outlive its caller's variables. A
    // reference parameter could dangle after the first suspension.
    UiTask<> _handleSelection(ReaderSelectionAction action, ReaderChapterSnapshot chapter, QStringList paragraphs);
    UiTask<> _openAnnotationEditor(ReaderAnnotationSnapshot annotation) {
        return _marks->openAnnotationEditor(std::move(annotation));
    }
    // An empty result is allowed. The drawer hands it on as the offset of goToChapter(), where it
    // equals leaving the offset out.
    std::optional<qint64> _resolveAnnotationNavigationSourceOffset(const ReaderAnnotationSnapshot &annotation,
                                                                   const ReaderChapterSnapshot &chapter) {
        return _marks->resolveAnnotationNavigationSourceOffset(annotation, chapter);
    }
    QHash<int, QList<ReaderAnnotationSnapshot>> _buildAnnotationMap(const QString &chapterId) const {
        return _marks->buildAnnotationMap(chapterId);
    }
    qint64 _buildAnnotationSignature(const QString &chapterId) const { return _marks->buildAnnotationSignature(chapterId); }
    // The tab is a plain number: the contents button asks for 0, and the comments button of a book
    // in authoring mode asks for 2. Without a book the call does nothing.
    void _openDrawer(int tab) { _pageChrome->openDrawer(tab); }
    UiTask<> _showSettings() { return _pageChrome->showSettings(); }
    UiTask<> _showTypesetSheet() { return _pageChrome->showTypesetSheet(); }
    UiTask<> _showBrightnessSheet() { return _pageChrome->showBrightnessSheet(); }
    UiTask<> _showReadingControls() { return _pageChrome->showReadingControls(); }
    UiTask<> _persistReaderStyle() { return _pageChrome->persistStyle(); }
    std::shared_ptr<CommentRepository> _activeCommentRepository() const { return _remote->activeCommentRepository(); }
    bool _supportsCommentPanel() const { return _remote->supportsCommentPanel(); }
    bool _commentPanelAvailable() const { return _remote->commentPanelAvailable(); }
    // Static, so a target can be worked out from a book and a chapter id without a page.
    static CommentTarget _chapterCommentTarget(const ReaderBookSnapshot &book, const QString &chapterId) {
        return ReaderRemoteActions::chapterCommentTarget(book, chapterId);
    }
    UiTask<> _showRemoteComments(QString chapterId, std::optional<int> paragraphIndex = std::nullopt) {
        return _remote->showComments(std::move(chapterId), paragraphIndex);
    }
    std::optional<OnlineStoreWorkItem> _buildRemoteStoreWorkItem(const ReaderBookSnapshot &book) const;

signals:
    // After a book finished loading (also a failed one) and after every rebuild of the view.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Having no this, the two static tasks can reach the page only through the guarded pointer. It
    // turns null when the page is destroyed, so it has to be tested again after each wait.
    static UiTask<> _ensureCustomFontReady(QPointer<ReaderPage> self, std::optional<QString> fontId);
    static UiTask<> _refreshBatterySnapshot(QPointer<ReaderPage> self);
    void _onBookLoaded();
    void _onChapterContentChanged(const QString &chapterId, bool arrived);
    void _onChapterEntered();
    void _rebuild();
    void _openLink(const QString &link);
    void _layoutLayers();
    // Tab goes from the chapter's text to the bars' buttons.
    void _orderKeyboard();
    void _takeKeyboardOnOpening();

    ReaderPageServices _services;
    ReaderStyleController *_styleController;
    ReaderBatteryService _batteryService;
    std::optional<ReaderBatterySnapshot> _batterySnapshot;
    bool _styleRebuildQueued = false;

    // The order of these members matters, as they are destroyed in reverse. The page chrome keeps
    // references to parts declared above it, so it has to stay last and be destroyed first.
    std::unique_ptr<ReaderBookSession> _session;
    std::unique_ptr<ReaderNavigator> _navigator;
    std::unique_ptr<ReaderProgressTracker> _progressTracker;
    std::unique_ptr<ReaderMarks> _marks;
    std::unique_ptr<ReaderRemoteActions> _remote;
    std::unique_ptr<ReaderPageChrome> _pageChrome;

    ReaderBackgroundLayer *_background = nullptr;
    ReaderContentView *_content = nullptr;
    ReaderTapOverlay *_tapOverlay = nullptr;
    // Clears itself when the view is deleted, unlike the plain pointers around it. It therefore
    // can't keep the address of a dead view, which a newly created one might share.
    QPointer<QWidget> _keyboardOrderedView;
    QLabel *_status = nullptr;
    QProgressBar *_progress = nullptr;
};

} // namespace inkvale
