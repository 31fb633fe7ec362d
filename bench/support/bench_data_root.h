#pragma once
// Fills a data folder the program then starts on: the database opened as the program opens it
// (seed archive on a first start, schema checked), works and chapters written through the
// repositories, chapter files under the folder's workspace.
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/database_connection.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/story/data/chapter_document_file_store.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

#include <QDir>

#include <memory>

namespace inkvale::bench {

struct BenchDataRoot {
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryWorkspaceRepository> workspace;

    // Points the process's data root at the folder and opens its database there.
    explicit BenchDataRoot(const QString &folder) {
        QDir().mkpath(folder);
        AppPaths::setDataRoot(folder);
        database = blockingWait(openAppDatabase());
        blockingWait(database->ensureOpen());
        const QString root = QDir(folder).filePath(QStringLiteral("plumet_workspace"));
        auto files = std::make_shared<ChapterDocumentFileStore>([root] { return root; });
        workspace = std::make_shared<StoryWorkspaceRepository>(
            database, std::make_shared<StoryRepository>(database, files),
            std::make_shared<CoverFileStorage>([root] { return root; }));
    }
    ~BenchDataRoot() {
        workspace.reset();
        blockingWait(database->close());
    }
    BenchDataRoot(const BenchDataRoot &) = delete;
    BenchDataRoot &operator=(const BenchDataRoot &) = delete;

    // A long novel of `chapters` chapters of about `chapterChars` characters each, in Chinese
    // unless `english`.
    PlumetWork addWork(const QString &title, int chapters, int chapterChars, bool english = false) {
        PlumetWorkDraft draft;
        draft.title = title;
        const PlumetWork work = blockingWait(workspace->createWork(draft));
        const QString sentence = english ? QStringLiteral("One old letter on a snowy night changed where she went. ")
                                         : QStringLiteral("雪夜里一封旧信改变了她的去向。");
        const QString body = sentence.repeated(chapterChars / sentence.size() + 1).left(chapterChars);
        QList<StoryChapterImport> imports;
        imports.reserve(chapters);
        for (int i = 1; i <= chapters; ++i) {
            imports << StoryChapterImport{english ? QStringLiteral("Chapter %1: The Journey").arg(i)
                                                  : QStringLiteral("第%1章 远行").arg(i),
                                          body};
        }
        if (chapters > 0) blockingWait(workspace->importChapters(work.id, imports));
        return work;
    }
};

} // namespace inkvale::bench
