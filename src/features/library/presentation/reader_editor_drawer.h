#pragma once

#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "features/library/domain/plumet_chapter.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/domain/reader_records.h"
#include "features/story/domain/chapter_numbering.h"
#include "shared/presentation/shared_panel_colors.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace inkvale {

class ReaderLocalStateRepository;
class SharedDrawerTabScaffold;
class StoryWorkspaceRepository;

enum class AnnotationEditAction { save, remove };

// What editing an annotation from the text or the drawer comes to.
struct AnnotationEditResult {
    AnnotationEditAction action = AnnotationEditAction::save;
    ReaderAnnotationType type = ReaderAnnotationType::note;
    QString body;

    bool operator==(const AnnotationEditResult &) const = default;
};

struct ReaderEditorDrawerColors {
    QColor background;
    QColor fieldFill;
    QColor text;
    QColor secondaryText;
    QColor accent;
    QColor divider;

    static ReaderEditorDrawerColors fromPalette(const ReaderEditorPalette &palette);
    SharedDrawerColors shared() const { return {text, secondaryText, accent}; }
};

// Finds a text in every chapter of a work: the open chapter in the editor's unsaved text,
// the others in their stored Markdown, read and scanned off the UI thread a few at a time
// and merged here in chapter order. Fails when the chapters cannot be listed or read. Stops
// early, with what it has, once `stillWanted` answers false.
QCoro::Task<ReaderEditorSearchOutcome> runReaderEditorSearch(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                             QString workId, QString openChapterId,
                                                             std::optional<QString> openChapterText, QString query,
                                                             bool autoNumbering, ChapterNumberStyle style,
                                                             QString languageCode,
                                                             std::function<bool()> stillWanted = {});

// The chapter editor's navigation panel: contents, bookmarks, annotations and search of the
// whole work. Items of the open chapter are revealed in the editor, others open their chapter.
class ReaderEditorDrawerPanel : public QWidget {
    Q_OBJECT
public:
    enum Tab { toc = 0, bookmarks = 1, annotations = 2, search = 3 };
    static constexpr int searchDebounceMs = 220;
    static constexpr int tocRowHeight = 88;

    struct Inputs {
        std::shared_ptr<StoryWorkspaceRepository> repository;
        std::shared_ptr<ReaderLocalStateRepository> readerStateRepository;
        ReaderEditorDrawerColors colors;
        QString workId;
        QString chapterId;
        bool autoChapterNumbering = false;
        ChapterNumberStyle chapterNumberStyle = ChapterNumberStyle::chapterArabic;
        std::function<std::optional<QString>()> searchSourceText;
        // In the four-tab numbering.
        int initialTab = bookmarks;
        bool embedded = true;
        bool showTocTab = true;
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

    explicit ReaderEditorDrawerPanel(Inputs inputs, QWidget *parent = nullptr);
    ~ReaderEditorDrawerPanel() override;

    // The tab index in the frame's numbering for a four-tab index.
    static int _frameIndexFor(int initialTab, bool showTocTab);

    SharedDrawerTabScaffold *scaffold() const { return _scaffold; }
    // The tab shown, in the four-tab numbering.
    Tab currentTab() const;
    void showTab(Tab tab);

    // Contents
    const QList<PlumetChapter> &chapters() const { return _chapters; }
    QList<QWidget *> tocRows() const;
    // Bookmarks and annotations as last loaded.
    const QList<ReaderBookmarkSnapshot> &bookmarkList() const { return _bookmarks; }
    const QList<ReaderAnnotationSnapshot> &annotationList() const { return _annotations; }
    QList<QWidget *> bookmarkRows() const;
    QList<QWidget *> annotationRows() const;
    bool annotationsLoading() const { return _annotationsLoading; }

    // Search
    QLineEdit *searchField() const { return _searchField; }
    const QString &query() const { return _query; }
    bool searching() const { return _searching; }
    const ReaderEditorSearchOutcome &outcome() const { return _outcome; }
    QLabel *summaryLabel() const { return _summary; }
    QWidget *searchResultsBody() const { return _searchResults; }
    int searchRuns() const { return _searchRuns; }

    // Actions of the rows.
    void _openBookmark(const ReaderBookmarkSnapshot &bookmark);
    void _revealAnnotation(const ReaderAnnotationSnapshot &annotation);
    UiTask<> _openAnnotationEditor(ReaderAnnotationSnapshot annotation);
    void _openSearchResult(const ReaderEditorSearchResult &result);
    void _handleQueryChanged(const QString &text);

    // Reloads the lists shown by the tabs.
    void reloadLists();
    UiTask<> _refreshAnnotations();

    static QString _formatTime(qint64 createdAtMs);
    static QString _readerEditorAnnotationTypeShortLabel(ReaderAnnotationType type);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildTocTab();
    QWidget *_buildListTab(QVBoxLayout *&rows, QScrollArea *&area);
    QWidget *_buildSearchTab();
    void _onTabShown(int frameIndex);
    UiTask<> _loadChapters();
    UiTask<> _loadBookmarks();
    UiTask<> _loadAnnotations();
    UiTask<> _runSearch(QString query, int generation);
    void _renderToc();
    void _renderBookmarks();
    void _renderAnnotations();
    void _renderSearch();
    void _alignCurrentChapter();
    QString _displayTitle(int index) const;
    QString _languageCode() const;
    QWidget *_trailingIcon(bool here, QWidget *parent) const;
    void _clearRows(QVBoxLayout *rows);

    Inputs _inputs;
    SharedDrawerTabScaffold *_scaffold = nullptr;
    QList<Tab> _tabOrder;

    QList<PlumetChapter> _chapters;
    // Display numbers of `_chapters`, in the same order.
    QList<int> _chapterNumbers;
    QScrollArea *_tocArea = nullptr;
    QVBoxLayout *_tocRows = nullptr;
    std::optional<QString> _centredChapterId;
    int _centredChapterCount = -1;

    QList<ReaderBookmarkSnapshot> _bookmarks;
    QScrollArea *_bookmarkArea = nullptr;
    QVBoxLayout *_bookmarkRows = nullptr;

    QList<ReaderAnnotationSnapshot> _annotations;
    bool _annotationsLoading = false;
    QScrollArea *_annotationArea = nullptr;
    QVBoxLayout *_annotationRows = nullptr;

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

} // namespace inkvale
