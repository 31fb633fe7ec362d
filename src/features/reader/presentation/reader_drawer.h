#pragma once

#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_colors.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class AppPreferences;
class ReadingStatProvider;
class SharedDrawerTabScaffold;

// Whose rules the drawer's lists follow. The reader's book: the rows come from the page's
// book and lists, the search is exact with a history. The chapter editor's work: the drawer
// loads its lists itself, items of the open chapter are revealed there and others open their
// chapter, the search ignores case and waits for the typing to pause.
enum class ReaderDrawerCatalogue { book, work };

struct ReaderDrawerOptions {
    ReaderDrawerCatalogue catalogue = ReaderDrawerCatalogue::book;
    // Over the host's left edge behind a scrim, opened and closed; otherwise a panel that a
    // layout places and that is shown as long as it lives.
    bool overlay = true;
    bool showToc = true;
    // Space above the tab bar.
    int topSpacing = 0;
    bool keepBottomSafeArea = true;
};

enum class AnnotationEditAction { save, remove };

// What editing an annotation from the text or the drawer comes to.
struct AnnotationEditResult {
    AnnotationEditAction action = AnnotationEditAction::save;
    ReaderAnnotationType type = ReaderAnnotationType::note;
    QString body;

    bool operator==(const AnnotationEditResult &) const = default;
};

// One row of a work's contents, titled and counted by the work's own rules.
struct ReaderDrawerChapterRow {
    QString id;
    QString title;
    QString meta;
};

// Where a work's drawer gets its lists and search, and what its choices do. A list that
// cannot be loaded is shown empty.
struct ReaderWorkDrawerSource {
    QString openChapterId;
    std::function<QCoro::Task<QList<ReaderDrawerChapterRow>>()> loadChapters;
    std::function<QCoro::Task<QList<ReaderBookmarkSnapshot>>()> loadBookmarks;
    std::function<QCoro::Task<QList<ReaderAnnotationSnapshot>>()> loadAnnotations;
    // The hits of a query over every chapter; stops early once `stillWanted` answers false.
    std::function<QCoro::Task<ReaderEditorSearchOutcome>(QString query, std::function<bool()> stillWanted)> search;
    std::shared_ptr<AppClock> clock;
    std::function<void()> closeDrawerIfNeeded;
    std::function<QCoro::Task<>(ReaderAnnotationSnapshot, AnnotationEditResult)> applyAnnotationEdit;
    std::function<void(ReaderAnnotationSnapshot)> revealAnnotation;
    std::function<void(ReaderAnnotationSnapshot)> openAnnotationElsewhere;
    std::function<void(ReaderBookmarkSnapshot)> revealBookmark;
    std::function<void(ReaderBookmarkSnapshot)> openBookmarkElsewhere;
    std::function<void(ReaderEditorSearchResult)> revealSearchResult;
    std::function<void(ReaderEditorSearchResult)> openSearchResultElsewhere;
    std::function<void(QString)> openChapter;
};

struct ReaderDrawerActions {
    std::function<void(int)> chapterChosen;
    std::function<void(const ReaderSearchResult &)> searchResultChosen;
    std::function<void(const ReaderBookmarkSnapshot &)> bookmarkChosen;
    std::function<void(const ReaderBookmarkSnapshot &)> bookmarkRemoved;
    std::function<void(const ReaderAnnotationSnapshot &)> annotationChosen;
};

struct ReaderDrawerInputs {
    ReaderDrawerCatalogue catalogue = ReaderDrawerCatalogue::book;
    ReaderBookSnapshot book;
    QList<ReaderBookmarkSnapshot> bookmarks;
    QList<ReaderAnnotationSnapshot> annotations;
    int currentChapter = 0;
    // 0 contents, 1 bookmarks, 2 annotations, 3 search.
    int requestedTab = 0;
    ReaderColors colors;
    // The search field's fill; the divider's colour lighter when not given.
    QColor fieldFill;
    ReaderDrawerActions actions;
    // The reading text of every chapter known now (empty for one not read yet).
    std::function<QList<ReaderSearchChapter>()> searchChapters;
    // Called when the search tab comes into being: the page reads the texts still missing.
    std::function<void()> onSearchShown;
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<ReadingStatProvider> readingStats;

    // A work's drawer: its source, its contents as last loaded and whether the annotations
    // are being loaded.
    ReaderWorkDrawerSource work;
    QList<ReaderDrawerChapterRow> workChapters;
    bool annotationsLoading = false;

    bool isWork() const { return catalogue == ReaderDrawerCatalogue::work; }
    SharedDrawerColors drawerColors() const;
};

// The contents: one row per chapter, the current one in the accent with a check; the current
// row is centred once per (chapter, count). A work's rows are taller and carry a word count.
class ReaderTocSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 56;
    static constexpr int workRowHeight = 88;

    ReaderTocSheet(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    void setInputs(const ReaderDrawerInputs &inputs);
    QListWidget *list() const { return _list; }
    // The rows shown, by the drawer's rules.
    QList<ReaderDrawerChapterRow> rows() const;

    static QString _formatDrawerChapterTitle(int index, const QString &title, const std::optional<QString> &displayTitle,
                                             bool isSpecial);
    // current × row − max(0, (viewport − row) / 2), clamped to 0..maximum.
    static int _alignedOffset(int current, int viewportHeight, int maximum, int row = rowHeight);

private:
    void _fill();
    int _currentIndex() const;
    void _scheduleAlignCurrentChapter();

    ReaderDrawerInputs _inputs;
    QListWidget *_list;
    QLabel *_empty;
    std::optional<std::pair<int, int>> _alignedPair;
};

// The bookmarks. The book's: a heading and the empty text, or rows with their position and a
// remove button. The work's: rows dated, the open chapter's selected.
class ReaderBookmarksSheet : public QWidget {
    Q_OBJECT
public:
    ReaderBookmarksSheet(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    void setInputs(const ReaderDrawerInputs &inputs);
    QList<QWidget *> rows() const;

    // A creation time as the local date, yyyy-MM-dd.
    static QString _formatTime(qint64 createdAtMs);
    void _openBookmark(const ReaderBookmarkSnapshot &bookmark);

private:
    void _fill();

    ReaderDrawerInputs _inputs;
    QWidget *_rows;
};

class ReaderDrawerAnnotationsTab : public QWidget {
    Q_OBJECT
public:
    ReaderDrawerAnnotationsTab(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    void setInputs(const ReaderDrawerInputs &inputs);
    QList<QWidget *> rows() const;

    // One letter per type, in the interface language (the book's badges).
    static QString badgeLetter(ReaderAnnotationType type);
    // The short type label of a work's badges.
    static QString _readerEditorAnnotationTypeShortLabel(ReaderAnnotationType type);

    void _revealAnnotation(const ReaderAnnotationSnapshot &annotation);
    // A work's annotation edited in the composer; the drawer loads the list again after it.
    UiTask<> _openAnnotationEditor(ReaderAnnotationSnapshot annotation);

signals:
    void edited();

private:
    void _fill();

    ReaderDrawerInputs _inputs;
    QWidget *_rows;
};

// The book's search over every chapter: scans run off the UI thread and only the latest
// shows; the history (10, newest first) is shared by every book; each book keeps its last query.
class ReaderDrawerSearchTab : public QWidget {
    Q_OBJECT
public:
    static constexpr QLatin1StringView historyKey{"reader_search_history_v1"};
    static constexpr QLatin1StringView lastQueryKeyPrefix{"reader_search_last_query_v1"};
    static constexpr int historyCap = 10;

    ReaderDrawerSearchTab(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    ~ReaderDrawerSearchTab() override;
    void setInputs(const ReaderDrawerInputs &inputs);

    void _search(const QString &text);
    // More chapter texts arrived: the query in force runs again.
    void textsChanged();
    static QString _formatDuration(qint64 seconds);
    // The results by chapter index, ascending; each group in the order found.
    std::map<int, QList<ReaderSearchResult>> _groupedResults() const;
    static QStringList &sharedHistory();

    QLineEdit *field() const { return _field; }
    QLabel *statsLabel() const { return _stats; }
    QListWidget *resultList() const { return _resultList; }
    QListWidget *historyList() const { return _historyList; }
    QLabel *notFoundLabel() const { return _notFound; }
    const QString &query() const { return _query; }
    const QList<ReaderSearchResult> &results() const { return _results; }
    // No scan is running.
    bool isIdle() const { return _running == 0; }

protected:
    void showEvent(QShowEvent *event) override;

signals:
    void resultsShown();

private:
    QString _lastQueryKey() const;
    void _loadSearchHistory();
    void _loadStats();
    void _persistSearchHistory();
    void _persistLastSearchQuery(const QString &query);
    void _clearLastSearchQuery();
    void _startScan();
    void _show();

    ReaderDrawerInputs _inputs;
    QString _query;
    QList<ReaderSearchResult> _results;
    qint64 _totalSeconds = 0;
    std::shared_ptr<std::atomic<quint64>> _generation = std::make_shared<std::atomic<quint64>>(0);
    int _running = 0;
    bool _focusedOnce = false;
    QLineEdit *_field;
    QLabel *_stats;
    QStackedWidget *_stack;
    QListWidget *_historyList;
    QListWidget *_resultList;
    QLabel *_notFound;
};

// The work's search: the query runs 220 ms after the typing pauses, over every chapter,
// and only the latest query's outcome shows, with a summary and one card per hit.
class ReaderWorkSearchTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchDebounceMs = 220;

    ReaderWorkSearchTab(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    void setInputs(const ReaderDrawerInputs &inputs);

    QLineEdit *searchField() const { return _searchField; }
    const QString &query() const { return _query; }
    bool searching() const { return _searching; }
    const ReaderEditorSearchOutcome &outcome() const { return _outcome; }
    QLabel *summaryLabel() const { return _summary; }
    QWidget *searchResultsBody() const { return _searchResults; }
    int searchRuns() const { return _searchRuns; }

    void _handleQueryChanged(const QString &text);
    void _openSearchResult(const ReaderEditorSearchResult &result);

protected:
    void showEvent(QShowEvent *event) override;

private:
    UiTask<> _runSearch(QString query, int generation);
    void _renderSearch();

    ReaderDrawerInputs _inputs;
    QLineEdit *_searchField = nullptr;
    QLabel *_summary = nullptr;
    QWidget *_summaryRow = nullptr;
    QWidget *_searchResults = nullptr;
    QVBoxLayout *_searchRows = nullptr;
    std::unique_ptr<AppTimerHandle> _debounce;
    QString _query;
    bool _searching = false;
    ReaderEditorSearchOutcome _outcome;
    int _generation = 0;
    int _searchRuns = 0;
    std::optional<QString> _searchError;
};

// The navigation panel of the reader and of the chapter editor: contents (when shown),
// bookmarks, annotations and search. As an overlay it lies over the host's left edge,
// min(0.8 × width, 420) wide, over a scrim that closes it; the tabs are built anew when
// another tab is requested.
class ReaderDrawer : public QWidget {
    Q_OBJECT
public:
    // The four-tab numbering.
    enum Tab { contents = 0, bookmarks = 1, annotations = 2, search = 3 };

    explicit ReaderDrawer(QWidget *host, ReaderDrawerOptions options = {});

    void setInputs(ReaderDrawerInputs inputs);
    const ReaderDrawerInputs &inputs() const { return _inputs; }
    const ReaderDrawerOptions &options() const { return _options; }
    void open();
    void close();
    bool isOpen() const { return isVisible(); }
    QWidget *panel() const { return _panel; }
    SharedDrawerTabScaffold *tabs() const { return _tabs; }
    ReaderTocSheet *toc() const { return _toc; }
    ReaderBookmarksSheet *bookmarksSheet() const { return _bookmarks; }
    ReaderDrawerAnnotationsTab *annotationsSheet() const { return _annotations; }
    ReaderDrawerSearchTab *searchTab() const { return _search; }
    ReaderWorkSearchTab *workSearchTab() const { return _workSearch; }
    void textsChanged();

    // The tab shown and the tab to show, in the four-tab numbering.
    int currentTab() const;
    void showTab(int tab);
    // A work's lists loaded again.
    void reloadLists();

    static int panelWidth(int hostWidth);
    // The frame's index of a tab in the four-tab numbering: one less without the contents
    // (not below 0), clamped to the tabs there are.
    static int _frameIndexFor(int requested, bool showToc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Tab and Shift+Tab stay in the open drawer: the tabs, then the shown tab top to bottom.
    bool focusNextPrevChild(bool next) override;

private:
    void _buildTabs();
    void _pushInputs();
    void _onTabShown(int frameIndex);
    UiTask<> _loadChapters();
    UiTask<> _loadBookmarks();
    UiTask<> _loadAnnotations();
    void _place();
    QList<QWidget *> _keyboardStops() const;

    ReaderDrawerOptions _options;
    QPointer<QWidget> _host;
    QPointer<QWidget> _focusBefore;
    // Where the keyboard falls back to when the widget that had it is gone by the time the drawer closes.
    QList<QPointer<QWidget>> _focusBeforePath;
    ReaderDrawerInputs _inputs;
    std::optional<int> _builtTab;
    QList<int> _tabOrder;
    QWidget *_panel;
    SharedDrawerTabScaffold *_tabs = nullptr;
    ReaderTocSheet *_toc = nullptr;
    ReaderBookmarksSheet *_bookmarks = nullptr;
    ReaderDrawerAnnotationsTab *_annotations = nullptr;
    QPointer<ReaderDrawerSearchTab> _search;
    ReaderWorkSearchTab *_workSearch = nullptr;
};

} // namespace inkvale
