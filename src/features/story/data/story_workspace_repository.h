#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class AppDatabase;
class StoryRepository;

// The works-library facade that screens and flows reach works and chapters through. It
// wraps the one StoryRepository and hands it to screens that need more; it is what the
// library module registers (the story repository itself is not registered).
class StoryWorkspaceRepository {
public:
    StoryWorkspaceRepository(std::shared_ptr<AppDatabase> database, std::shared_ptr<StoryRepository> storyRepository);

    AppDatabase &database() const { return *_database; }
    StoryRepository &storyRepository() const { return *_storyRepository; }
    const std::shared_ptr<StoryRepository> &sharedStoryRepository() const { return _storyRepository; }

    // Nothing to prepare yet; the library module awaits it right after construction.
    QCoro::Task<> initialize();

private:
    std::shared_ptr<AppDatabase> _database;
    std::shared_ptr<StoryRepository> _storyRepository;
};

} // namespace inkvale
