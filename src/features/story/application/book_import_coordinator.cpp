#include "features/story/application/book_import_coordinator.h"

#include "data/database/story_works_table.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_work_draft.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>
#include <optional>

namespace inkvale {

namespace {

struct BookImportOutcome {
    std::optional<ImportedBook> book;
    std::exception_ptr error;
};

// Completes once the UI thread has handled every event posted to it before the call, among
// them the progress the worker reported.
QCoro::Task<> bookImportDrainPosted() {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) co_return;
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> marker = promise->future();
    promise->start();
    QMetaObject::invokeMethod(application, [promise] { promise->finish(); }, Qt::QueuedConnection);
    co_await marker;
}

// Runs a parse on the global thread pool and hands its book, or its failure, back to the
// awaiting coroutine's thread, after any progress the parse reported there.
QCoro::Task<ImportedBook> bookImportInBackground(std::function<ImportedBook()> parse, bool reportsProgress) {
    QFuture<BookImportOutcome> future = QtConcurrent::run([parse = std::move(parse)]() {
        BookImportOutcome outcome;
        try {
            outcome.book = parse();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    BookImportOutcome outcome = co_await future;
    // A quick parse may be done before the await and resume without a turn of the event
    // loop, ahead of its own progress.
    if (reportsProgress) co_await bookImportDrainPosted();
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.book);
}

// The importer reports from its worker thread; the caller hears it on the UI thread, before
// the parse's result arrives there.
ImportProgressCallback bookImportOnCallerThread(ImportProgressCallback onProgress) {
    if (!onProgress) return {};
    QPointer<QCoreApplication> application(QCoreApplication::instance());
    return [application, onProgress](const ImportProgress &progress) {
        if (!application) return;
        QMetaObject::invokeMethod(application.data(), [onProgress, progress] { onProgress(progress); }, Qt::QueuedConnection);
    };
}

} // namespace

BookImportCoordinator::BookImportCoordinator(std::shared_ptr<StoryRepository> repository)
    : _repository(std::move(repository)) {}

QCoro::Task<ImportedBook> BookImportCoordinator::parseTxtFile(QString filePath) {
    std::function<ImportedBook()> parse = [filePath] { return BookImporterService::importTxt(filePath); };
    co_return co_await bookImportInBackground(std::move(parse), false);
}

QCoro::Task<ImportedBook> BookImportCoordinator::parseTxtBytes(QByteArray bytes, QString fileName) {
    std::function<ImportedBook()> parse = [bytes, fileName] { return BookImporterService::importTxtBytes(bytes, fileName); };
    co_return co_await bookImportInBackground(std::move(parse), false);
}

QCoro::Task<ImportedBook> BookImportCoordinator::parseEpubFile(QString filePath, ImportProgressCallback onProgress) {
    std::function<ImportedBook()> parse = [filePath, progress = bookImportOnCallerThread(onProgress)] {
        return BookImporterService::importEpub(filePath, progress);
    };
    const bool reportsProgress = bool(onProgress);
    co_return co_await bookImportInBackground(std::move(parse), reportsProgress);
}

QCoro::Task<ImportedBook> BookImportCoordinator::parseEpubBytes(QByteArray bytes, ImportProgressCallback onProgress) {
    std::function<ImportedBook()> parse = [bytes, progress = bookImportOnCallerThread(onProgress)] {
        return BookImporterService::importEpubBytes(bytes, progress);
    };
    const bool reportsProgress = bool(onProgress);
    co_return co_await bookImportInBackground(std::move(parse), reportsProgress);
}

QCoro::Task<StoryWork> BookImportCoordinator::storeBook(ImportedBook book, PlumetGenre genre) {
    QList<ImportedChapter> chapters = book.chapters;
    if (!PlumetGenreCapabilities::of(genre).multipleChapters) {
        chapters = {BookImporterService::mergeChaptersToSingleBody(book.chapters)};
    }
    QList<StoryChapterImport> imports;
    imports.reserve(chapters.size());
    for (ImportedChapter &chapter : chapters) {
        imports.append(StoryChapterImport{std::move(chapter.title), ChapterTextViews::storedImportedBody(chapter.content, genre)});
    }
    StoryWorkDraft draft;
    draft.title = book.title;
    draft.author = book.author.value_or(QString());
    draft.primaryGenre = toStorage(genre);
    draft.sourceType = QStringLiteral("user");
    const auto repository = _repository;
    co_return co_await repository->importWork(std::move(draft), std::move(imports));
}

} // namespace inkvale
