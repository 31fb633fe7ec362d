/*
 * Holds the steps content sources share: choosing a profile, turning novel markdown into reading
 * text on a worker thread and assembling a loaded book. `readerLoadedBook` awaits
 * `readerChapterTexts` first and then picks the opening chapter from its result. For documents
 * both text functions return their input without starting a worker.
 */
#include "features/reader/data/reader_content_source.h"

#include "features/reader/domain/reader_markdown_normalizer.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace inkvale {

ReaderProfile readerProfileForKind(const QString &genreOrKind) {
    return genreOrKind == QStringLiteral("ebook") || genreOrKind == QStringLiteral("article") ? ReaderProfile::document
                                                                                              : ReaderProfile::novel;
}

QCoro::Task<QString> readerChapterText(QString markdown, ReaderProfile profile) {
    if (profile != ReaderProfile::novel) co_return markdown;
    // A named callable, as runFileTask asks: temporaries inside co_await expressions are not safe.
    const auto work = [markdown = std::move(markdown)] { return normalizeReaderMarkdown(markdown); };
    QFuture<QString> future = QtConcurrent::run(work);
    // Suspends rather than blocks, so the calling thread stays free until the worker's result
    // arrives.
    co_return co_await future;
}

QCoro::Task<QList<ReaderChapterSnapshot>> readerChapterTexts(QList<ReaderChapterSnapshot> chapters,
                                                             ReaderProfile profile) {
    if (profile != ReaderProfile::novel) co_return chapters;
    // `mutable` lets the worker rewrite its captured list. `run` copies the callable and the
    // implicitly shared list detaches on the first write, so the worker does not change the list
    // held in this frame.
    const auto work = [chapters = std::move(chapters)]() mutable {
        for (ReaderChapterSnapshot &chapter : chapters) chapter.content = normalizeReaderMarkdown(chapter.content);
        return chapters;
    };
    QFuture<QList<ReaderChapterSnapshot>> future = QtConcurrent::run(work);
    co_return co_await future;
}

// With chapters a, b and c, a request for "b" gives "b", while "x" gives "a".
QString readerInitialChapterId(const QList<ReaderChapterSnapshot> &chapters, const QString &requested) {
    for (const ReaderChapterSnapshot &chapter : chapters) {
        if (chapter.id == requested) return requested;
    }
    return chapters.isEmpty() ? QString() : chapters.first().id;
}

QCoro::Task<ReaderBookSnapshot> readerLoadedBook(QList<ReaderChapterSnapshot> chapters, ReaderProfile profile,
                                                 QString requestedChapterId, QString workId, ReaderAccessMode mode) {
    ReaderBookSnapshot book;
    book.chapters = co_await readerChapterTexts(std::move(chapters), profile);
    book.workId = workId;
    // Reads `book.chapters`, since `chapters` was moved from above.
    book.initialChapterId = readerInitialChapterId(book.chapters, requestedChapterId);
    book.profile = profile;
    book.accessMode = mode;
    co_return book;
}

} // namespace inkvale
