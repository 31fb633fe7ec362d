#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/domain/reader_records.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class AppClock;
class ReaderBookSession;
class ReaderNavigator;
class ReaderProgressTracker;
struct ReaderColors;
struct ReaderSelectionAction;

// The book's bookmarks and annotations: made from a selection or the bar's bookmark button,
// edited and removed through the composer sheet over the page, and found again in a chapter.
class ReaderMarks : public QObject {
    Q_OBJECT
public:
    ReaderMarks(QWidget &host, ReaderBookSession &session, ReaderNavigator &navigator, ReaderProgressTracker &progress,
                std::shared_ptr<AppClock> clock, std::function<ReaderColors()> colors);

    const QList<ReaderBookmarkSnapshot> &bookmarks() const { return _bookmarks; }
    const QList<ReaderAnnotationSnapshot> &annotations() const { return _annotations; }
    void setBookmarks(QList<ReaderBookmarkSnapshot> bookmarks) { _bookmarks = std::move(bookmarks); }
    void setAnnotations(QList<ReaderAnnotationSnapshot> annotations) { _annotations = std::move(annotations); }
    bool currentChapterBookmarked() const;

    // A highlight at once, a note, thought or foreshadow through the composer; authoring books
    // only (a comment on the selection is the comment panel's).
    UiTask<> handleSelection(ReaderSelectionAction action, ReaderChapterSnapshot chapter, QStringList paragraphs);
    UiTask<> openAnnotationEditor(ReaderAnnotationSnapshot annotation);
    UiTask<> toggleBookmark();
    UiTask<> removeBookmark(ReaderBookmarkSnapshot bookmark);
    std::optional<qint64> resolveAnnotationNavigationSourceOffset(const ReaderAnnotationSnapshot &annotation,
                                                                  const ReaderChapterSnapshot &chapter);

    // The chapter's annotations by paragraph and a number that changes with any of them.
    QHash<int, QList<ReaderAnnotationSnapshot>> buildAnnotationMap(const QString &chapterId) const;
    qint64 buildAnnotationSignature(const QString &chapterId) const;

signals:
    // An annotation was added, edited or removed here.
    void annotationsEdited();
    void bookmarksChanged();

private:
    static QString _chapterSourceText(const QStringList &paragraphs);
    static QString _bookmarkId(const QString &workId, const QString &chapterId);

    QWidget &_host;
    ReaderBookSession &_session;
    ReaderNavigator &_navigator;
    ReaderProgressTracker &_progress;
    std::shared_ptr<AppClock> _clock;
    std::function<ReaderColors()> _colors;
    QList<ReaderBookmarkSnapshot> _bookmarks;
    QList<ReaderAnnotationSnapshot> _annotations;
};

} // namespace inkvale
