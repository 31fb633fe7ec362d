#pragma once

#include "features/reader/domain/reader_book_search.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_colors.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

namespace inkvale {

class AppPreferences;
class ReadingStatProvider;
class SharedDrawerTabScaffold;

struct ReaderDrawerActions {
    std::function<void(int)> chapterChosen;
    std::function<void(const ReaderSearchResult &)> searchResultChosen;
    std::function<void(const ReaderBookmarkSnapshot &)> bookmarkChosen;
    std::function<void(const ReaderBookmarkSnapshot &)> bookmarkRemoved;
    std::function<void(const ReaderAnnotationSnapshot &)> annotationChosen;
};

struct ReaderDrawerInputs {
    ReaderBookSnapshot book;
    QList<ReaderBookmarkSnapshot> bookmarks;
    QList<ReaderAnnotationSnapshot> annotations;
    int currentChapter = 0;
    // 0 contents, 1 bookmarks, 2 annotations, 3 search.
    int requestedTab = 0;
    ReaderColors colors;
    ReaderDrawerActions actions;
    // The reading text of every chapter known now (empty for one not read yet).
    std::function<QList<ReaderSearchChapter>()> searchChapters;
    // Called when the search tab comes into being: the page reads the texts still missing.
    std::function<void()> onSearchShown;
    std::shared_ptr<AppPreferences> preferences;
    std::shared_ptr<ReadingStatProvider> readingStats;
};

// The contents: one row per chapter, the current one in the accent with a check; the current
// row is centred once per (chapter, count).
class ReaderTocSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 56;

    ReaderTocSheet(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    void setInputs(const ReaderDrawerInputs &inputs);
    QListWidget *list() const { return _list; }

    static QString _formatDrawerChapterTitle(int index, const QString &title, const std::optional<QString> &displayTitle,
                                             bool isSpecial);
    // current × 56 − max(0, (viewport − 56) / 2), clamped to 0..maximum.
    static int _alignedOffset(int current, int viewportHeight, int maximum);

private:
    void _fill();
    void _scheduleAlignCurrentChapter();

    ReaderDrawerInputs _inputs;
    QListWidget *_list;
    std::optional<std::pair<int, int>> _alignedPair;
};

// The bookmarks, or a heading and the empty text.
class ReaderBookmarksSheet : public QWidget {
    Q_OBJECT
public:
    ReaderBookmarksSheet(const ReaderDrawerInputs &inputs, QWidget *parent = nullptr);
    void setInputs(const ReaderDrawerInputs &inputs);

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

    // One letter per type, in the interface language.
    static QString badgeLetter(ReaderAnnotationType type);

private:
    void _fill();

    ReaderDrawerInputs _inputs;
    QWidget *_rows;
};

// The search over every chapter: scans run off the UI thread and only the latest shows; the
// history (10, newest first) is shared by every book; each book keeps its last query.
class ReaderDrawerSearchTab : public QWidget {
    Q_OBJECT
public:
    static inline const QString historyKey = QStringLiteral("reader_search_history_v1");
    static inline const QString lastQueryKeyPrefix = QStringLiteral("reader_search_last_query_v1");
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

// The navigation panel over the page's left edge: min(0.8 × width, 420) wide over a scrim
// that closes it; four tabs, built anew when another tab is requested.
class ReaderDrawer : public QWidget {
    Q_OBJECT
public:
    explicit ReaderDrawer(QWidget *host);

    void setInputs(ReaderDrawerInputs inputs);
    const ReaderDrawerInputs &inputs() const { return _inputs; }
    void open();
    void close();
    bool isOpen() const { return isVisible(); }
    QWidget *panel() const { return _panel; }
    SharedDrawerTabScaffold *tabs() const { return _tabs; }
    ReaderTocSheet *toc() const { return _toc; }
    ReaderDrawerSearchTab *searchTab() const { return _search; }
    void textsChanged();

    static int panelWidth(int hostWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Shift+Tab stay in the open drawer: the tabs, then the shown tab top to bottom.
    bool focusNextPrevChild(bool next) override;

private:
    void _buildTabs();
    void _place();
    QList<QWidget *> _keyboardStops() const;

    QPointer<QWidget> _host;
    QPointer<QWidget> _focusBefore;
    // Where the keyboard falls back to when the widget that had it is gone by the time the drawer closes.
    QList<QPointer<QWidget>> _focusBeforePath;
    ReaderDrawerInputs _inputs;
    std::optional<int> _builtTab;
    QWidget *_panel;
    SharedDrawerTabScaffold *_tabs = nullptr;
    ReaderTocSheet *_toc = nullptr;
    ReaderBookmarksSheet *_bookmarks = nullptr;
    ReaderDrawerAnnotationsTab *_annotations = nullptr;
    QPointer<ReaderDrawerSearchTab> _search;
};

} // namespace inkvale
