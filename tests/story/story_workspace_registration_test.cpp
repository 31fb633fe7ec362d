#include "app/modular/app_registry.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "features/library/library_app_module.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

#include "test_support.h"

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
    EXPECT_EQ(&workspace->database(), runtime->services().get<AppDatabase>().get());
    StoryRepository &stories = workspace->storyRepository();
    EXPECT_EQ(&stories.database(), &workspace->database());

    StoryWorkDraft draft;
    draft.title = QStringLiteral("作品");
    const StoryWork work = blockingWait(stories.createWork(draft));
    StoryChapterDraft chapterDraft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
    const StoryChapter chapter = blockingWait(stories.addChapter(chapterDraft, work.id));
    EXPECT_TRUE(QFileInfo::exists(root.file(QStringLiteral("plumet_workspace/") + *chapter.contentPath)));
    blockingWait(runtime->dispose());
}

} // namespace
