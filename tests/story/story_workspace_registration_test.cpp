/*
 * Boots an app registry holding just the library module over a temporary data folder, and checks
 * what that module sets up. One test follows the registered services down to a chapter file on
 * disk; the other seeds a database first and watches the start-up remove old trash from it. In
 * both, the temporary root must exist before bootstrap, and the runtime is disposed while the root
 * is still there.
 */
#include "app/modular/app_registry.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_connection.h"
#include "data/database/database_worker.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/library/library_app_module.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/data/story_workspace_repository.h"

#include "story_workspace_test_support.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The library module builds the one story repository over the registered database and the
// workspace folder, and registers the workspace repository that holds it.
TEST(StoryWorkspaceRegistrationTest, TheLibraryModuleRegistersTheWorkspaceRepository) {
    test::TempDataRoot root;
    AppRegistry registry({std::make_shared<LibraryAppModule>()}, QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    const auto runtime = blockingWait(registry.bootstrap());
    ASSERT_TRUE(runtime->services().contains<StoryWorkspaceRepository>());
    const auto workspace = runtime->services().get<StoryWorkspaceRepository>();
    // Addresses are compared, because an equal but separate database object would mean two owners
    // of the same data.
    EXPECT_EQ(&workspace->database(), runtime->services().get<AppDatabase>().get());
    StoryRepository &stories = workspace->storyRepository();
    EXPECT_EQ(&stories.database(), &workspace->database());

    StoryWorkDraft draft;
    draft.title = QStringLiteral("作品");
    const StoryWork work = blockingWait(stories.createWork(draft));
    StoryChapterDraft chapterDraft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
    const StoryChapter chapter = blockingWait(stories.addChapter(chapterDraft, work.id));
    // The content path in the row is relative to the workspace folder, so the check also shows
    // that the module chose plumet_workspace under the data root.
    EXPECT_TRUE(QFileInfo::exists(root.file(QStringLiteral("plumet_workspace/") + *chapter.contentPath)));
    blockingWait(runtime->dispose());
}

// Expired trash goes at start, after the repository is registered and without holding the
// start up.
TEST(StoryWorkspaceRegistrationTest, TheModuleStartsThePruningOfExpiredTrash) {
    test::TempDataRoot root;
    const QString file = AppPaths::applicationSupportDirectory() + QLatin1Char('/') + QLatin1String(appDatabaseFileName);
    // Nothing has been started yet in this new root, so the folder for the database file has to be
    // made by hand.
    QDir().mkpath(AppPaths::applicationSupportDirectory());
    {
        // The seeding database lives in its own scope and is closed there, so the module opens the
        // same file after this one has let go of it.
        AppDatabase database(std::make_unique<DatabaseWorker>(file, &AppSchemaMigrator::ensureSchema));
        blockingWait(database.ensureOpen());
        for (const char *id : {"expired", "recent"}) {
            // Both works are in the trash and differ just in age: one was last updated 1 ms after
            // the epoch, the other now.
            const qint64 updatedAt = QLatin1String(id) == QLatin1String("expired") ? 1 : QDateTime::currentMSecsSinceEpoch();
            test::putRow(database, QStringLiteral("story_works"),
                         {{"id", SqlValue(QLatin1String(id))}, {"status", SqlValue(QStringLiteral("trash"))},
                          {"updated_at", SqlValue(updatedAt)}});
        }
        blockingWait(database.close());
    }
    AppRegistry registry({std::make_shared<LibraryAppModule>()}, QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    const auto runtime = blockingWait(registry.bootstrap());
    const auto workspace = runtime->services().get<StoryWorkspaceRepository>();
    // Bootstrap does not wait for the pruning, so the expired work may still be there at first and
    // has to be polled for.
    EXPECT_TRUE(test::waitUntil([&] { return !blockingWait(workspace->getWork(QStringLiteral("expired"))).has_value(); }));
    // Checked after the expired work has gone, when the pruning is known to have done its removal;
    // asked earlier, this would prove little.
    EXPECT_TRUE(blockingWait(workspace->getWork(QStringLiteral("recent"))).has_value());
    blockingWait(runtime->dispose());
}

} // namespace
