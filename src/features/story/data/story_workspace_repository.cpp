#include "features/story/data/story_workspace_repository.h"

#include "features/story/data/story_repository.h"

namespace inkvale {

StoryWorkspaceRepository::StoryWorkspaceRepository(std::shared_ptr<AppDatabase> database,
                                                   std::shared_ptr<StoryRepository> storyRepository)
    : _database(std::move(database)), _storyRepository(std::move(storyRepository)) {}

QCoro::Task<> StoryWorkspaceRepository::initialize() { co_return; }

} // namespace inkvale
