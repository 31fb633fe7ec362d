#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/presentation/reader_book_session.h"
#include "features/reader/presentation/reader_navigator.h"
#include "features/reader/presentation/reader_progress_tracker.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"

#include "manual_clock.h"
#include "reader_page_harness.h"
#include "story_workspace_test_support.h"

#include "app/platform/app_preferences.h"

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

ReaderChapterSnapshot trackedChapter(const QString &id, const QString &text, bool loaded = true) {
    ReaderChapterSnapshot chapter;
    chapter.id = id;
    chapter.title = id;
    chapter.content = loaded ? text : QString();
    chapter.isContentLoaded = loaded;
    return chapter;
}

// The book session, the navigator and the tracker without a page: the tracker saves where the
// navigator says the reader is, and leaving a chapter saves it at once.
TEST(ReaderProgressTrackerTest, SavesThePositionTheNavigatorHoldsWithoutAPage) {
    WorkspaceFixture fixture;
    const auto clock = std::make_shared<ManualClock>(1'800'000'000'000);
    const auto state = std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock);
    const auto stats = std::make_shared<ReadingStatProvider>(
        std::make_shared<StatsRepository>(std::make_shared<MemoryAppPreferences>(), clock));
    ReaderBookSnapshot book;
    book.workId = QStringLiteral("w-tracked");
    book.chapters = {trackedChapter(QStringLiteral("c1"), QStringLiteral("一二三四五六七八九十")),
                     trackedChapter(QStringLiteral("c2"), QStringLiteral("第二章")),
                     trackedChapter(QStringLiteral("c3"), QString(), false)};
    ReaderPageInputs inputs;
    inputs.contentSource = std::make_shared<StoreSource>(book);
    inputs.stateRepository = state;
    inputs.workId = book.workId;

    ReaderBookSession session(inputs, clock);
    ReaderNavigator navigator(session, clock);
    ReaderProgressTracker tracker(session, navigator, clock, stats);
    QObject::connect(&navigator, &ReaderNavigator::leavingChapter, &tracker, [&] { tracker.persistNow(); });
    QObject::connect(&navigator, &ReaderNavigator::positionChanged, &tracker, [&] { tracker.schedulePersist(); });
    session.startLoad();
    ASSERT_TRUE(waitUntil([&] { return session.isLoaded(); }));
    const std::optional<ReaderBookOpening> opening = session.takeOpening();
    ASSERT_TRUE(opening);
    navigator.open(opening->chapterIndex, opening->sourceOffset);
    const auto stored = [&] { return blockingWait(state->loadProgress(book.workId)); };

    // Nothing before the pause ends; then the page's start, with its one-character quote.
    navigator.pageChanged(1, 3, 6);
    clock->advance(ReaderProgressTracker::progressDelayMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(stored());
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return stored().has_value(); }));
    EXPECT_EQ(stored()->chapterId, QStringLiteral("c1"));
    EXPECT_EQ(stored()->scrollOffset, 6);
    ASSERT_TRUE(stored()->locator);
    EXPECT_EQ(stored()->locator->quote, QStringLiteral("七"));

    // Going on saves the chapter left at once, at the position it was left at.
    navigator.pageChanged(2, 3, 9);
    navigator.goToChapter(1);
    ASSERT_TRUE(waitUntil([&] { return stored() && stored()->scrollOffset == 9; }));
    EXPECT_EQ(stored()->chapterId, QStringLiteral("c1"));

    // A chapter whose text never came is not saved over the place before it.
    navigator.goToChapter(2);
    blockingWait(tracker.flush());
    clock->advance(1000);
    blockingWait(tracker.flush());
    EXPECT_EQ(stored()->chapterId, QStringLiteral("c2"));
}

} // namespace
} // namespace inkvale::test
