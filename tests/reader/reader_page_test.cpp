/*
 * Exercises the reader page and its tap overlay, bars and background layer, with time that moves
 * only when a test advances a manual clock. The fixture wires a page to a database-backed progress
 * store wrapped in a recorder, so a test can count saves, hold them half way and read back what
 * was written. A typical test creates a work, stores a place, opens the page, drives it by taps or
 * direct calls, then advances the clock and checks the page and the store. Delayed saves need both
 * the clock and the event loop, so conditions are waited for rather than read at once. The
 * overlay, bars and background layer are also checked without a page, at the exact limits of their
 * rules.
 */
#include "features/reader/data/reader_local_state_repository.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/reader/presentation/reader_background_layer.h"
#include "features/reader/presentation/reader_chrome.h"
#include "features/reader/presentation/reader_content_view.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/presentation/reader_page_widget.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"
#include "features/stats/data/reading_stat_provider.h"
#include "features/stats/data/stats_repository.h"

#include "manual_clock.h"
#include "reader_page_harness.h"
#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The database store, with saves counted and, when asked, held until released.
class RecordingState final : public ReaderLocalStateRepository {
public:
    // Everything is forwarded to the inner repository, so what a test reads back is what really
    // reached the database.
    explicit RecordingState(std::shared_ptr<ReaderLocalStateRepository> inner) : _inner(std::move(inner)) {}

    QCoro::Task<std::optional<ReaderProgressSnapshot>> loadProgress(QString workId) override {
        co_return co_await _inner->loadProgress(workId);
    }
    // The count goes up before the hold and before the write: saves tells how many saves were
    // asked for, not how many are in the database. A test that needs the written value reads it
    // back with stored().
    QCoro::Task<> saveProgress(ReaderProgressSnapshot snapshot) override {
        ++saves;
        if (hold) {
            // The gate is shared by this coroutine and the list, so either may let go of it first.
            // The wait polls every 5 ms on the system clock, because on the manual clock a held
            // save would move on only when the test advanced time. The repository must outlive a
            // held save, since the inner one is used after the gate opens.
            auto gate = std::make_shared<bool>(false);
            gates << gate;
            while (!*gate) co_await AppClock::sleep(AppClock::system(), 5);
        }
        co_await _inner->saveProgress(snapshot);
    }
    QCoro::Task<QList<ReaderBookmarkSnapshot>> loadBookmarks(QString workId) override {
        co_return co_await _inner->loadBookmarks(workId);
    }
    QCoro::Task<> upsertBookmark(ReaderBookmarkSnapshot bookmark) override { co_await _inner->upsertBookmark(bookmark); }
    QCoro::Task<> removeBookmark(QString id, QString workId) override { co_await _inner->removeBookmark(id, workId); }
    QCoro::Task<QList<ReaderAnnotationSnapshot>> loadAnnotations(QString workId) override {
        // Counted so that a test can show that a page never asked for annotations, which an empty
        // result alone would not prove.
        ++annotationLoads;
        co_return co_await _inner->loadAnnotations(workId);
    }
    QCoro::Task<> upsertAnnotation(ReaderAnnotationSnapshot annotation) override { co_await _inner->upsertAnnotation(annotation); }
    QCoro::Task<> removeAnnotation(QString id, QString workId) override { co_await _inner->removeAnnotation(id, workId); }
    QCoro::Task<std::optional<ReaderStyleState>> loadStyle() override { co_return co_await _inner->loadStyle(); }
    QCoro::Task<> saveStyle(ReaderStyleState style) override { co_await _inner->saveStyle(style); }

    // Opens the gates that exist now and leaves hold as it is: a save that starts later while hold
    // is still true makes a new gate and waits for another call.
    void releaseAll() {
        for (const auto &gate : gates) *gate = true;
    }

    int saves = 0;
    int annotationLoads = 0;
    bool hold = false;
    // One gate for each save that was held, in order of arrival. A list that is no longer empty
    // tells a test that a save has reached the repository.
    QList<std::shared_ptr<bool>> gates;

private:
    std::shared_ptr<ReaderLocalStateRepository> _inner;
};

// A book handed over as it is.
class FixedSource final : public ReaderContentSource {
public:
    // The same snapshot is returned whatever ids are asked for, so the test alone decides the
    // chapters, the access mode and the initial chapter.
    explicit FixedSource(ReaderBookSnapshot book) : book(std::move(book)) {}
    QCoro::Task<ReaderBookSnapshot> loadBook(QString, QString) override { co_return book; }
    ReaderBookSnapshot book;
};

// A chapter whose text is already there, so the page has no lazy read to do for it. The id doubles
// as the title.
ReaderChapterSnapshot loaded(const QString &id, const QString &text) {
    ReaderChapterSnapshot chapter;
    chapter.id = id;
    chapter.title = id;
    chapter.content = text;
    chapter.isContentLoaded = true;
    return chapter;
}

// Holds one page at a time. A test that opens several deletes the current one and sets the pointer
// to null before the next open(), because the destructor deletes whatever page still points to.
class ReaderPageTest : public ::testing::Test {
protected:
    ReaderPageTest() {
        // Fresh preferences in memory for each test, so no setting carries over from one test to
        // the next.
        AppPreferences::setShared(std::make_shared<MemoryAppPreferences>());
        state = std::make_shared<RecordingState>(std::make_shared<DatabaseReaderLocalStateRepository>(fixture.database, clock));
        // The statistics get a preference store of their own, apart from the shared one, and the
        // same manual clock as the page, so reading time is exactly the time a test advances.
        stats = std::make_shared<ReadingStatProvider>(std::make_shared<StatsRepository>(std::make_shared<MemoryAppPreferences>(), clock));
        // readerOpenPage gives the page the size of the host, so this fixes the area in which text
        // is split into pages.
        host.resize(480, 720);
    }
    // Runs before the members are destroyed, so the page goes while its host, clock and
    // repositories are still there. Deleting null is harmless.
    ~ReaderPageTest() override { delete page; }

    // Opens a page and waits until it has loaded and settled. The recording repository is put in
    // only when the inputs bring none of their own.
    ReaderPage *open(ReaderPageInputs inputs) {
        if (!inputs.stateRepository) inputs.stateRepository = state;
        ReaderPageServices services;
        services.clock = clock;
        services.readingStats = stats;
        page = readerOpenPage(std::move(inputs), services, host, *clock);
        return page;
    }
    // Inputs for a work in the fixture's workspace. The source is always built for English; a test
    // in another language replaces contentSource afterwards.
    ReaderPageInputs local(const QString &workId, const QString &chapterId, bool restore) {
        ReaderPageInputs inputs;
        inputs.contentSource = std::make_shared<StoryReaderContentSource>(fixture.workspace, QStringLiteral("en"));
        inputs.workId = workId;
        inputs.chapterId = chapterId;
        inputs.restoreProgress = restore;
        return inputs;
    }
    // Runs the event loop and the manual clock (in 16 ms frames) until the condition holds.
    bool tickUntil(const std::function<bool()> &condition) {
        return readerTickUntil(*clock, condition);
    }
    // Lets lazy loads, paginations and first reports finish.
    void settle() { readerSettle(*clock, page); }
    // Puts a stored place in the database as if an earlier page had left it. Call it before open()
    // and while hold is false, since it waits for a save that a gate would stop.
    void storeProgress(const QString &workId, const QString &chapterId, double scroll, std::optional<qint64> locatorStart) {
        ReaderProgressSnapshot progress;
        progress.workId = workId;
        progress.chapterId = chapterId;
        progress.scrollOffset = scroll;
        progress.updatedAt = 1;
        // Without a locator only the scroll offset is stored, which lets a test check the
        // fallback. With one, the range covers a single character: start 5 gives 5 to 6.
        if (locatorStart) {
            ReaderTextLocator locator;
            locator.chapterId = chapterId;
            locator.startOffset = *locatorStart;
            locator.endOffset = *locatorStart + 1;
            progress.locator = locator;
        }
        blockingWait(state->saveProgress(progress));
        // The setup went through the recorder and was counted; back to zero, so that the count
        // covers only what the page does.
        state->saves = 0;
    }
    std::optional<ReaderProgressSnapshot> stored(const QString &workId) { return blockingWait(state->loadProgress(workId)); }

    // Keeps the interface in English, which the tests rely on when they compare status texts word
    // for word.
    LocaleScope locale{QStringLiteral("en")};
    WorkspaceFixture fixture;
    // Time starts at a fixed value and stands still until advanced. Page, repository and
    // statistics share this one clock, so they agree on the time.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<RecordingState> state;
    std::shared_ptr<ReadingStatProvider> stats;
    QWidget host;
    ReaderPage *page = nullptr;
};

// The chapter comes from the stored place when restoring and from the request otherwise, with a
// fallback when the id is unknown. The stored offset is used only if the chapter opened is the one
// it was stored for.
TEST_F(ReaderPageTest, ChoosesTheFirstChapterAndOffset) {
    const struct {
        const char *name;
        bool restore;
        // Index of the chapter the stored place names; -1 stores an id that no chapter has.
        int progressChapter;
        double scroll;
        std::optional<qint64> locator;
        // Index of the chapter asked for; -1 asks for an id that no chapter has.
        int requested;
        int chapter;
        // Where the chapter should open; nullopt when the stored place belongs to another chapter.
        // In the second row place 5 is stored for chapter 2 but chapter 1 opens, so 5 must not be
        // applied there.
        std::optional<qint64> offset;
    } cases[] = {
        {"progress in the requested chapter, no restore", false, 1, 3, 5, 1, 1, 5},
        {"progress elsewhere, no restore", false, 2, 3, 5, 1, 1, std::nullopt},
        {"restore wins over the request", true, 2, 3, 5, 0, 2, 5},
        {"restore of a deleted chapter", true, -1, 3, 5, 1, 1, std::nullopt},
        {"no locator: the rounded scroll offset", true, 0, 7.6, std::nullopt, 2, 0, 8},
        {"unknown request", false, 0, 9, std::nullopt, -1, 0, 9},
    };
    for (const auto &row : cases) {
        // A work of its own per row: each page saves its place when it goes.
        const PlumetWork work = fixture.createWork(QString::fromLatin1(row.name));
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            const PlumetChapter chapter = fixture.addChapter(work.id, QStringLiteral("第%1章").arg(i + 1));
            // 300 characters, so the offsets 5, 8 and 9 lie well inside the text and are not
            // changed by its length.
            blockingWait(fixture.ws().saveChapterMarkdownDocument(chapter.id, QString(300, QChar(0x4E00 + i))));
            ids << chapter.id;
        }
        storeProgress(work.id, row.progressChapter < 0 ? QStringLiteral("gone") : ids.at(row.progressChapter), row.scroll,
                      row.locator);
        // In the last row the unknown request falls back to chapter 0, which is also the chapter
        // of the stored place, so its scroll offset 9 applies even without a restore.
        open(local(work.id, row.requested < 0 ? QStringLiteral("nope") : ids.at(row.requested), row.restore));
        EXPECT_EQ(page->chapterIndex(), row.chapter) << row.name;
        EXPECT_EQ(page->initialSourceOffset(), row.offset) << row.name;
        delete page;
        page = nullptr;
    }
}

// The stored place is u3, index 2, in each row. Asking for u2 with requestedChapterWins gives 1;
// an unknown id cannot win, so the stored 2 stays; without the flag restoring goes first and gives
// 2 again.
TEST_F(ReaderPageTest, AnExplicitStoreChapterBeatsTheStoredOne) {
    ReaderBookSnapshot book;
    book.workId = QStringLiteral("remote-store:s1:anonymous");
    book.accessMode = ReaderAccessMode::remoteStore;
    book.chapters = {loaded(QStringLiteral("u1"), QStringLiteral("一")), loaded(QStringLiteral("u2"), QStringLiteral("二")),
                     loaded(QStringLiteral("u3"), QStringLiteral("三"))};
    const struct {
        QString requested;
        bool wins;
        int chapter;
    } cases[] = {{QStringLiteral("u2"), true, 1}, {QStringLiteral("nope"), true, 2}, {QStringLiteral("u2"), false, 2}};
    int n = 0;
    for (const auto &row : cases) {
        // A new work id for each row keeps the place saved by the previous page out of the next
        // one.
        book.workId = QStringLiteral("remote-store:s%1:anonymous").arg(++n);
        storeProgress(book.workId, QStringLiteral("u3"), 0, 0);
        book.initialChapterId = row.requested;
        ReaderPageInputs inputs;
        inputs.contentSource = std::make_shared<FixedSource>(book);
        inputs.workId = book.workId;
        inputs.chapterId = row.requested;
        inputs.restoreProgress = true;
        inputs.requestedChapterWins = row.wins;
        open(std::move(inputs));
        EXPECT_EQ(page->chapterIndex(), row.chapter) << row.requested.toStdString() << row.wins;
        delete page;
        page = nullptr;
    }
}

// A page turn only schedules a save, and a further turn puts it off; leaving a chapter does not
// wait.
TEST_F(ReaderPageTest, SavesThePositionOncePerPauseAndAtOnceOnNavigation) {
    const PlumetWork work = fixture.createWork(QStringLiteral("Book"));
    const PlumetChapter one = fixture.addChapter(work.id, QStringLiteral("One"));
    const PlumetChapter two = fixture.addChapter(work.id, QStringLiteral("Two"));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(one.id, QString(3000, QChar(0x4E2D))));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(two.id, QStringLiteral("第二章的正文")));
    open(local(work.id, one.id, false));
    // Opening the page may already have reported a place; only saves from here on matter.
    state->saves = 0;

    // Three page changes within 180 ms: one save.
    for (int i = 0; i < 3; ++i) {
        page->_handleRightTap();
        clock->advance(60);
    }
    // The first tap is now 180 ms old but the last only 60 ms, so the pause has not been reached.
    // A delay counted from the first tap would have saved by now.
    EXPECT_EQ(state->saves, 0);
    clock->advance(400);
    EXPECT_TRUE(waitUntil([this] { return state->saves == 1; }));
    const std::optional<ReaderProgressSnapshot> saved = stored(work.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->chapterId, one.id);
    EXPECT_GT(saved->scrollOffset, 0);
    ASSERT_TRUE(saved->locator);
    // The locator quotes the character at the place and the 12 before it. A full prefix is
    // possible because three page turns lead far enough into the 3000 characters.
    EXPECT_EQ(saved->locator->quote.size(), 1);
    EXPECT_EQ(saved->locator->prefix.size(), 12);

    // Leaving the chapter saves its place at once, the new chapter 180 ms later.
    state->saves = 0;
    page->_goToChapter(1);
    // The clock is not advanced between the jump and this check, so the save cannot come from the
    // delayed path.
    EXPECT_TRUE(waitUntil([this] { return state->saves == 1; }));
    EXPECT_EQ(stored(work.id)->chapterId, one.id);
    // The save for the new chapter does depend on the delay, so this wait also moves the clock.
    // The count is a lower bound, and the chapter id decides.
    EXPECT_TRUE(tickUntil([&] { return state->saves >= 2 && stored(work.id)->chapterId == two.id; }));
}

TEST_F(ReaderPageTest, SavesSurviveThePageAndTimeAwayIsNoReadingTime) {
    const PlumetWork work = fixture.createWork(QStringLiteral("Book"));
    const PlumetChapter one = fixture.addChapter(work.id, QStringLiteral("One"));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(one.id, QString(500, QChar(0x4E2D))));
    open(local(work.id, one.id, false));

    // 4 s are not recorded; 3 more make 7.
    clock->advance(4000);
    blockingWait(page->_flushPendingReadingSessionState());
    // Too short a stretch is kept, not thrown away: the next flush records 4 + 3 = 7 seconds, not
    // 3.
    EXPECT_EQ(blockingWait(stats->loadTotalSeconds()), 0);
    clock->advance(3000);
    blockingWait(page->_flushPendingReadingSessionState());
    EXPECT_EQ(blockingWait(stats->loadTotalSeconds()), 7);
    // Hours in the background do not count once the application is back.
    clock->advance(2000);
    page->_handleLifecycle(Qt::ApplicationInactive);
    clock->advance(3 * 3600 * 1000);
    page->_handleLifecycle(Qt::ApplicationActive);
    clock->advance(6000);
    blockingWait(page->_flushPendingReadingSessionState());
    // 7 from before plus the 6 since coming back. Neither the three hours nor the 2 seconds just
    // before the switch are in the total.
    EXPECT_EQ(blockingWait(stats->loadTotalSeconds()), 13);

    // A save still waiting when the page goes is written after it.
    state->hold = true;
    page->_handleRightTap();
    settle();
    delete page;
    page = nullptr;
    EXPECT_TRUE(waitUntil([this] { return !state->gates.isEmpty(); }));
    state->releaseAll();
    // The write finishes with the page already gone, so a save must not depend on the page that
    // started it.
    EXPECT_TRUE(waitUntil([&] { return stored(work.id) && stored(work.id)->chapterId == one.id; }));
}

TEST_F(ReaderPageTest, AChapterThatCannotBeReadIsUnavailableAndKeepsItsStoredPlace) {
    const PlumetWork work = fixture.createWork(QStringLiteral("Book"));
    const PlumetChapter one = fixture.addChapter(work.id, QStringLiteral("One"));
    const PlumetChapter two = fixture.addChapter(work.id, QStringLiteral("Two"));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(one.id, QStringLiteral("第一章")));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(two.id, QStringLiteral("第二章")));
    // The second body is no longer valid UTF-8: reading it fails.
    for (const QString &file : fixture.chapterFiles(work.id)) {
        // The file is replaced behind the workspace's back, after both chapters were stored
        // normally. Chapter files are found by the chapter id at the start of their names.
        if (file.startsWith(two.id)) writeFile(fixture.chaptersFolder(work.id) + QLatin1Char('/') + file, QByteArray("\xff\xfe\xfd"));
    }
    // Restoring the stored place opens the second chapter, whose text is read lazily.
    storeProgress(work.id, two.id, 40, 40);
    open(local(work.id, one.id, true));
    EXPECT_EQ(page->chapterIndex(), 1);
    EXPECT_TRUE(tickUntil([this] { return !page->statusText().isEmpty(); }));
    EXPECT_EQ(page->statusText(), QStringLiteral("Chapter no longer available"));
    EXPECT_FALSE(page->isShowingProgress());
    // 500 ms is longer than the pause before a delayed save, and the flush asks for any remaining
    // one. After both the stored place must be unchanged.
    clock->advance(500);
    blockingWait(page->_flushPendingReadingSessionState());
    EXPECT_EQ(stored(work.id)->chapterId, two.id);
    EXPECT_EQ(stored(work.id)->scrollOffset, 40);
}

TEST_F(ReaderPageTest, PagingBackIntoAnUnreadChapterOpensAtItsEnd) {
    const PlumetWork work = fixture.createWork(QStringLiteral("Book"));
    const PlumetChapter one = fixture.addChapter(work.id, QStringLiteral("One"));
    const PlumetChapter two = fixture.addChapter(work.id, QStringLiteral("Two"));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(one.id, QStringLiteral("一二三四五")));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(two.id, QStringLiteral("第二章")));
    open(local(work.id, two.id, false));
    // The case needs a chapter whose text has not been read: its end is unknown at the moment of
    // the jump and can be worked out only once the text is there.
    ASSERT_FALSE(page->book()->chapters.at(0).isContentLoaded);
    page->_goToPreviousChapterFromBoundary();
    EXPECT_TRUE(tickUntil([this] { return page->book()->chapters.at(0).isContentLoaded; }));
    settle();
    EXPECT_EQ(page->chapterIndex(), 0);
    // The last of five characters has offset 4. They fit on one page, so the end of the chapter is
    // still raw page 0.
    EXPECT_EQ(page->initialSourceOffset(), 4);
    EXPECT_EQ(page->contentView()->pagedView()->currentRawPage(), 0);
}

// Problems with the book show up as status text on a page that still counts as loaded; open()
// relies on that, as it waits for isLoaded().
TEST_F(ReaderPageTest, ErrorsEmptyBooksAndTheExitRequest) {
    open(local(QStringLiteral("w-missing"), QString(), false));
    EXPECT_EQ(page->statusText(), QStringLiteral("Work not found: w-missing"));
    delete page;
    page = nullptr;

    const PlumetWork empty = fixture.createWork(QStringLiteral("Empty"));
    open(local(empty.id, QString(), false));
    EXPECT_EQ(page->statusText(), QStringLiteral("Nothing to read here"));
    delete page;
    page = nullptr;

    // A published preview reads no annotations; with a close action the exit never leaves by
    // itself, and a second request while the first runs does nothing.
    ReaderBookSnapshot book;
    book.accessMode = ReaderAccessMode::publishedPreview;
    book.chapters = {loaded(QStringLiteral("c"), QStringLiteral("正文"))};
    int closes = 0;
    ReaderPageInputs inputs;
    inputs.contentSource = std::make_shared<FixedSource>(book);
    inputs.workId = QStringLiteral("published:r1");
    inputs.onClose = [&] { ++closes; };
    // The pages opened earlier in this test share the recorder and may have read annotations, so
    // the count starts again here.
    state->annotationLoads = 0;
    open(std::move(inputs));
    EXPECT_EQ(state->annotationLoads, 0);
    // A held save keeps the first exit request running, so the second one arrives in the middle of
    // it.
    state->hold = true;
    page->_handleRightTap();
    auto first = startDetached(page->_handleReaderExitRequest());
    auto second = startDetached(page->_handleReaderExitRequest());
    // The second request has to finish while the gates are still closed, which shows that it does
    // not queue behind the first. Its result is behind a pointer and an optional, hence the double
    // dereference once it has a value.
    EXPECT_TRUE(waitUntil([&] { return second->has_value(); }));
    EXPECT_FALSE(**second);
    state->releaseAll();
    EXPECT_TRUE(waitUntil([&] { return first->has_value(); }));
    EXPECT_FALSE(**first);
    // Two requests, one close: the action runs for the first only.
    EXPECT_EQ(closes, 1);
}

TEST_F(ReaderPageTest, TapsTurnPagesToggleTheBarsAndCanBeSuppressed) {
    const PlumetWork work = fixture.createWork(QStringLiteral("Book"));
    const PlumetChapter one = fixture.addChapter(work.id, QStringLiteral("One"));
    blockingWait(fixture.ws().saveChapterMarkdownDocument(one.id, QString(3000, QChar(0x4E2D))));
    open(local(work.id, one.id, false));
    ReaderTapOverlay *overlay = page->tapOverlay();
    const QSizeF size = page->contentView()->size();
    // A right-side tap turns the page.
    overlay->press(QPointF(size.width() * 0.9, 100));
    clock->advance(100);
    overlay->release(QPointF(size.width() * 0.9, 100));
    settle();
    clock->advance(400);
    EXPECT_EQ(page->pageIndex(), 1);
    // The centre shows the bars; hidden bars take no input.
    EXPECT_FALSE(page->chromeVisible());
    EXPECT_TRUE(page->chrome()->topBar()->testAttribute(Qt::WA_TransparentForMouseEvents));
    overlay->press(QPointF(size.width() / 2, 100));
    overlay->release(QPointF(size.width() / 2, 100));
    EXPECT_TRUE(page->chromeVisible());
    // Visibility switches with the tap, but the bars move in over time; they are fully in, with
    // progress 1, only after the clock has run.
    clock->advance(300);
    EXPECT_DOUBLE_EQ(page->chrome()->progress(), 1);
    EXPECT_FALSE(page->chrome()->topBar()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // For 450 ms after an annotation tap the overlay does nothing.
    page->_suppressReaderTapOverlay();
    overlay->press(QPointF(size.width() / 2, 100));
    overlay->release(QPointF(size.width() / 2, 100));
    // Had this tap counted, it would have hidden the bars. Once 460 ms have passed, the same tap
    // does hide them.
    EXPECT_TRUE(page->chromeVisible());
    clock->advance(460);
    overlay->press(QPointF(size.width() / 2, 100));
    overlay->release(QPointF(size.width() / 2, 100));
    EXPECT_FALSE(page->chromeVisible());
    // The keyboard turns pages too, from the page the reader is looking at.
    ReaderPageWidget *shown = page->contentView()->pagedView()->pageWidget(page->pageIndex());
    ASSERT_TRUE(shown);
    // The key is sent to the page widget itself, so the test does not depend on which widget has
    // the focus. It leads from page 1 back to page 0.
    QTest::keyClick(shown, Qt::Key_Left);
    settle();
    clock->advance(400);
    EXPECT_EQ(page->pageIndex(), 0);
    // The progress jump rounds to a page.
    page->_jumpToCurrentChapterProgress(1.0);
    settle();
    clock->advance(400);
    EXPECT_EQ(page->pageIndex(), page->pageCount() - 1);
}

// The page with its bars as a reader sees it, light and night, English and Chinese (saved as
// pictures when INKVALE_SCREENSHOT_DIR is set); every bar button is named by its tooltip.
TEST_F(ReaderPageTest, LooksWithItsBarsInBothThemesAndLanguages) {
    for (const auto &[preset, themeName] : {std::pair{ReaderThemePreset::warmPaper, "warm-paper"},
                                            std::pair{ReaderThemePreset::nightVoyage, "night-voyage"}}) {
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Replaces the fixture's English for this round only and ends with it, before the next
            // language starts.
            LocaleScope scope(language);
            const bool chinese = language == QStringLiteral("zh");
            ReaderStyleState style;
            style.themePreset = preset;
            // Without immersive reading the bars are there as soon as the page opens, so no tap is
            // needed before the picture is taken.
            style.immersive = false;
            style.backgroundTexture = ReaderBackgroundTexture::paper;
            // The style has to be stored before open(), because the page takes it from the
            // repository.
            blockingWait(state->saveStyle(style));
            const PlumetWork work = fixture.createWork(chinese ? QStringLiteral("长安夜话") : QStringLiteral("The Bell Tower"));
            const PlumetChapter one = fixture.addChapter(work.id, chinese ? QStringLiteral("长安夜") : QStringLiteral("The City"));
            const QString paragraph =
                chinese ? QStringLiteral("长安的夜色像一匹展开的绸缎，城墙上的灯火一盏接着一盏亮起来。他站在朱雀大街的尽头，"
                                         "看着远处的钟楼，心里想着明天要见的那个人。")
                        : QStringLiteral("The night settled over the old city like unrolled silk. Lamps came on along the "
                                         "walls, one after another, and he stood at the end of the long avenue.");
            blockingWait(fixture.ws().saveChapterMarkdownDocument(one.id, QStringList(6, paragraph).join(QStringLiteral("\n\n"))));
            ReaderPageInputs inputs = local(work.id, one.id, false);
            // local() builds an English source; this one matches the language of the round.
            inputs.contentSource = std::make_shared<StoryReaderContentSource>(fixture.workspace, language);
            open(std::move(inputs));
            ASSERT_TRUE(page->chromeVisible());
            clock->advance(300);
            QCoreApplication::processEvents();
            EXPECT_DOUBLE_EQ(page->chrome()->progress(), 1);
            for (QAbstractButton *button : page->chrome()->findChildren<QAbstractButton *>()) {
                // Buttons that are hidden in this state are passed over; a visible one needs an
                // accessible name even if it has no tooltip.
                if (!button->isVisible()) continue;
                EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
                if (!button->toolTip().isEmpty()) {
                    EXPECT_EQ(button->accessibleName(), button->toolTip());
                }
            }
            const QImage shot =
                screenshot(host, QStringLiteral("reader-page-chrome-%1-%2").arg(QLatin1String(themeName), language));
            EXPECT_FALSE(shot.isNull());
            delete page;
            page = nullptr;
        }
    }
}

// Checks the zones, the limits of a tap and the community menu without a page.
TEST(ReaderChromeTest, TapZonesAndTheirTimes) {
    const QSizeF size(1000, 600);
    const struct {
        double x;
        // The side zones end at 35 % and 65 % of the width, and both limits belong to the centre:
        // at width 1000, 350 is centre and 349.9 is left.
        ReaderTapOverlay::Zone zone;
    } zones[] = {{350, ReaderTapOverlay::Zone::centre}, {650, ReaderTapOverlay::Zone::centre},
                 {349.9, ReaderTapOverlay::Zone::left},   {650.1, ReaderTapOverlay::Zone::right},
                 {500, ReaderTapOverlay::Zone::centre},   {0, ReaderTapOverlay::Zone::left},
                 {999, ReaderTapOverlay::Zone::right}};
    for (const auto &row : zones) EXPECT_EQ(ReaderTapOverlay::zoneOf(QPointF(row.x, 590), size), row.zone) << row.x;
    // With no area there is no share of the width to work out, so the answer is the centre, even
    // for a point far to the right.
    EXPECT_EQ(ReaderTapOverlay::zoneOf(QPointF(900, 10), QSizeF(0, 0)), ReaderTapOverlay::Zone::centre);

    auto clock = std::make_shared<ManualClock>();
    QWidget area;
    area.resize(1000, 600);
    QStringList calls;
    bool ignore = false;
    // The actions are given in the order centre, left, right, followed by the test for ignoring
    // input. The overlay is declared after the area and the captured variables, so it is destroyed
    // before them.
    ReaderTapOverlay overlay(&area, {[&] { calls << "centre"; }, [&] { calls << "left"; }, [&] { calls << "right"; },
                                      [&] { return ignore; }},
                              clock);
    const struct {
        qint64 durationMs;
        QPointF move;
        bool counts;
    } taps[] = {{299, {17.9, 0}, true}, {300, {0, 0}, false}, {100, {0, 18}, false}, {100, {12, 12}, true}};
    for (const auto &row : taps) {
        calls.clear();
        // Every release in the table still lands in the right zone, so only time and distance
        // decide whether the tap counts.
        overlay.press(QPointF(900, 300));
        clock->advance(row.durationMs);
        overlay.release(QPointF(900, 300) + row.move);
        EXPECT_EQ(calls.size(), row.counts ? 1 : 0) << row.durationMs;
    }
    // A press while ignored is forgotten; a release while ignored sends nothing.
    calls.clear();
    // The ignore test is asked at both ends of a tap. First only the press is ignored, then only
    // the release, and neither may send an action.
    ignore = true;
    overlay.press(QPointF(100, 300));
    ignore = false;
    overlay.release(QPointF(100, 300));
    overlay.press(QPointF(100, 300));
    ignore = true;
    overlay.release(QPointF(100, 300));
    EXPECT_TRUE(calls.isEmpty());

    // The community menu holds only the actions given.
    ReaderChromeInputs inputs;
    EXPECT_TRUE(ReaderChrome::communityItems(inputs).isEmpty());
    inputs.toggleFollow = [] {};
    // The order of the menu is fixed and does not follow the order in which actions are set:
    // follow is given first here, yet comes last below.
    EXPECT_EQ(ReaderChrome::communityItems(inputs), QList<ReaderCommunityMenuAction>{ReaderCommunityMenuAction::follow});
    inputs.openCommunity = [] {};
    inputs.toggleFavorite = [] {};
    EXPECT_EQ(ReaderChrome::communityItems(inputs),
              (QList<ReaderCommunityMenuAction>{ReaderCommunityMenuAction::community, ReaderCommunityMenuAction::favorite,
                                                 ReaderCommunityMenuAction::follow}));
}

TEST(ReaderChromeTest, BackgroundDimsAndTexturesRepeat) {
    LocaleScope locale(QStringLiteral("en"));
    // Dimming is 1 - brightness, kept between 0 and 0.65. Brightness 0.2 would give 0.8 and is cut
    // to 0.65 so the page never goes fully dark; 1.5 would be negative and gives 0.
    for (const auto &[brightness, alpha] : {std::pair{1.0, 0.0}, {0.5, 0.5}, {0.2, 0.65}, {1.5, 0.0}}) {
        QWidget host;
        host.resize(100, 100);
        // The host owns the layer and deletes it at the end of each round.
        auto *layer = new ReaderBackgroundLayer(&host);
        layer->resize(host.size());
        layer->setInputs({ReaderBackgroundTexture::none, std::nullopt, 0, brightness, QColor(200, 100, 50)});
        host.show();
        EXPECT_DOUBLE_EQ(layer->dimming(), alpha);
        const QColor pixel = host.grab().toImage().pixelColor(50, 50);
        // The dimming acts like black laid over the colour: at 0.5, red 200 becomes 100 and blue
        // 50 becomes 25. The tolerance of 2 leaves room for rounding to whole colour values.
        EXPECT_NEAR(pixel.red(), 200 * (1 - alpha), 2) << brightness;
        EXPECT_NEAR(pixel.blue(), 50 * (1 - alpha), 2) << brightness;
    }
    // The follow-app marker takes the theme's background; with none, no picture.
    QWidget host;
    auto *layer = new ReaderBackgroundLayer(&host);
    layer->setInputs({ReaderBackgroundTexture::none, ReaderStyleState::followAppBackground, 0.5, 1, Qt::white});
    // Whether the theme has a background picture is up to the theme, so the two answers are
    // compared with each other, not with a fixed value.
    EXPECT_TRUE(layer->picturePath().isEmpty() == !ThemeService::instance()->tokens().defaultBackground.hasImage());
    layer->setInputs({ReaderBackgroundTexture::none, QStringLiteral("/pictures/a.png"), 3.0, 1, Qt::white});
    EXPECT_EQ(layer->picturePath(), QStringLiteral("/pictures/a.png"));
    // The opacity 3.0 given above is limited to 1.
    EXPECT_DOUBLE_EQ(layer->pictureOpacity(), 1.0);

    // The same texture and size paint the same picture; textures differ; none and a zero
    // size paint nothing.
    const QImage sand = ReaderTexturePainter::paint(ReaderBackgroundTexture::sand, QSize(300, 200));
    EXPECT_EQ(sand, ReaderTexturePainter::paint(ReaderBackgroundTexture::sand, QSize(300, 200)));
    EXPECT_NE(sand, ReaderTexturePainter::paint(ReaderBackgroundTexture::paper, QSize(300, 200)));
    for (const ReaderBackgroundTexture texture : {ReaderBackgroundTexture::paper, ReaderBackgroundTexture::linen,
                                                  ReaderBackgroundTexture::parchment, ReaderBackgroundTexture::concrete}) {
        EXPECT_EQ(ReaderTexturePainter::paint(texture, QSize(200, 100)), ReaderTexturePainter::paint(texture, QSize(200, 100)));
    }
    QImage blank(300, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before it can serve as the empty
    // picture.
    blank.fill(Qt::transparent);
    EXPECT_EQ(ReaderTexturePainter::paint(ReaderBackgroundTexture::none, QSize(300, 200)), blank);
    ReaderTexturePainter painter;
    painter.cached(ReaderBackgroundTexture::sand, QSize(300, 200), 0.2);
    painter.cached(ReaderBackgroundTexture::sand, QSize(300, 200), 0.2);
    // The second call has the same texture, size and last value, so the kept picture is used.
    // Changing only the last value from 0.2 to 0.3 makes it paint again.
    EXPECT_EQ(painter.paints(), 1);
    painter.cached(ReaderBackgroundTexture::sand, QSize(300, 200), 0.3);
    EXPECT_EQ(painter.paints(), 2);
}

} // namespace
} // namespace inkvale::test
