#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/presentation/reader_page_inputs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace inkvale {

class AppClock;
class AppTimerHandle;
struct ReaderSearchChapter;

// What a finished load says of where and how the book opens.
struct ReaderBookOpening {
    int chapterIndex = 0;
    std::optional<qint64> sourceOffset;
    std::optional<ReaderStyleState> style;
    QList<ReaderBookmarkSnapshot> bookmarks;
    QList<ReaderAnnotationSnapshot> annotations;
};

// One book from its content source: the load with the reader state stored for it, each
// chapter's text as it arrives, the resolved paragraphs by chapter, and the texts read for the
// whole-work search.
class ReaderBookSession : public QObject {
    Q_OBJECT
public:
    ReaderBookSession(ReaderPageInputs inputs, std::shared_ptr<AppClock> clock);
    ~ReaderBookSession() override;

    const ReaderPageInputs &inputs() const { return _inputs; }
    // True when the work, chapter, restore flag or source changed, so the book is loaded again.
    bool setInputs(ReaderPageInputs inputs);
    void startLoad();

    bool isLoaded() const { return _loaded; }
    quint64 generation() const { return _loadGeneration; }
    const std::optional<ReaderBookSnapshot> &book() const { return _book; }
    const std::optional<QString> &loadError() const { return _loadError; }
    bool hasChapters() const { return _book && !_book->chapters.isEmpty(); }
    // The index within the book's chapters (0 without any).
    int clampedIndex(int index) const;
    int chapterIndexOf(const QString &chapterId) const;
    // The store's answer changed the book's favourite and follow state.
    void replaceBook(ReaderBookSnapshot book) { _book = std::move(book); }

    ReaderResolvedChapterContent resolveChapterContent(const ReaderChapterSnapshot &chapter);
    void warmAround(int index);
    // Chapters whose text could not be read: shown as unavailable, their position never saved.
    bool isUnavailable(const QString &chapterId) const { return _unavailableChapterIds.contains(chapterId); }
    // A chapter's text is asked for once, after the frame; only sources that read chapter by
    // chapter are asked.
    void requestChapterContent(const QString &chapterId);
    static QString displayChapterTitle(const ReaderChapterSnapshot &chapter);

    // The text of a chapter, also of one only read for the search (empty when not read).
    QString navigationSourceText(const ReaderChapterSnapshot &chapter);
    std::optional<QString> searchSourceText(const QString &chapterId) const;
    QList<ReaderSearchChapter> searchChapters();
    // Reads every chapter's text not read yet, once.
    void loadSearchTexts();
    bool searchTextsReady() const { return _searchTextsReady; }

    // Where the book just loaded opens; none after a failed load.
    std::optional<ReaderBookOpening> takeOpening() { return std::exchange(_opening, std::nullopt); }

signals:
    // A load began: the book shown so far is no longer loaded.
    void loadStarted();
    // A load ended, with a book or with a failure; takeOpening() says where a book opens.
    void bookLoaded();
    // A chapter's text arrived, or could not be read.
    void chapterContentChanged(QString chapterId, bool arrived);
    void searchTextsChanged();

private:
    UiTask<> _loadBook(quint64 generation);
    UiTask<> _loadChapterContent(QString chapterId);
    UiTask<> _loadSearchTexts(quint64 generation);
    int _resolveInitialChapterIndex(const ReaderBookSnapshot &book,
                                    const std::optional<ReaderProgressSnapshot> &progress) const;

    ReaderPageInputs _inputs;
    std::shared_ptr<AppClock> _clock;
    quint64 _loadGeneration = 0;
    bool _loaded = false;
    std::optional<ReaderBookSnapshot> _book;
    std::optional<QString> _loadError;
    std::optional<ReaderBookOpening> _opening;
    QSet<QString> _loadingChapterIds;
    // The loads waiting for the frame to end, by chapter.
    QHash<QString, std::shared_ptr<AppTimerHandle>> _lazyLoadTimers;
    QSet<QString> _unavailableChapterIds;
    QHash<QString, ReaderResolvedChapterContent> _resolvedChapterCache;
    // Source texts of chapters read for the search only, by chapter id.
    QHash<QString, QString> _searchSourceTexts;
    bool _searchTextsLoading = false;
    bool _searchTextsReady = false;
};

} // namespace inkvale
