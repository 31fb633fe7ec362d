#pragma once
// A story repository over a real database file and real chapter files in a temporary folder
// on the disk the data folder uses (not tmpfs), so flushes cost what they cost.
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_file_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_work_draft.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace inkvale::bench {

struct BenchStoryStore {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> repository;

    // folderTemplate: a QTemporaryDir template, e.g. QDir::currentPath() + "/name-XXXXXX".
    explicit BenchStoryStore(const QString &folderTemplate) : dir(folderTemplate) {
        database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
            dir.filePath(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        const QString root = dir.filePath(QStringLiteral("plumet_workspace"));
        repository = std::make_shared<StoryRepository>(
            database, std::make_shared<ChapterDocumentFileStore>([root] { return root; }));
    }
    ~BenchStoryStore() {
        repository.reset();
        blockingWait(database->close());
    }
    BenchStoryStore(const BenchStoryStore &) = delete;
    BenchStoryStore &operator=(const BenchStoryStore &) = delete;

    StoryWork newLongNovel(const QString &title) {
        StoryWorkDraft draft;
        draft.title = title;
        draft.primaryGenre = QStringLiteral("long-novel");
        draft.sourceType = QStringLiteral("user");
        return blockingWait(repository->createWork(draft));
    }
};

// A plain PNG of one colour, for cover and thumbnail fixtures.
inline QByteArray solidPng(const QColor &color, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace inkvale::bench
