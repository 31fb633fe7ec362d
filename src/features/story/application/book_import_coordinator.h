#pragma once

#include "data/database/story_works_table.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/data/book_importer_service.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StoryRepository;

// Brings a TXT or EPUB book in as a new work: the parse runs off the UI thread, then the
// work and all its chapters are stored in one go.
class BookImportCoordinator {
public:
    explicit BookImportCoordinator(std::shared_ptr<StoryRepository> repository);

    // The importer's operations on a worker thread; progress reaches the callback on the
    // caller's thread.
    static QCoro::Task<ImportedBook> parseTxtFile(QString filePath);
    static QCoro::Task<ImportedBook> parseTxtBytes(QByteArray bytes, QString fileName);
    static QCoro::Task<ImportedBook> parseEpubFile(QString filePath, ImportProgressCallback onProgress = {});
    static QCoro::Task<ImportedBook> parseEpubBytes(QByteArray bytes, ImportProgressCallback onProgress = {});

    // A new work titled after the book, with the book's author, the genre and the source
    // type "user", holding the book's chapters; a genre that keeps a single body gets them
    // merged into one chapter "正文". The cover bytes stay with the book for the caller.
    QCoro::Task<StoryWork> storeBook(ImportedBook book, PlumetGenre genre);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
