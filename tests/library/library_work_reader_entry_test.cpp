/*
 * Drives the library work page and the reader together through one app runtime and its router,
 * checking where a click on a chapter tile or on the published card leads. Each test first stores
 * a work through the repository, then opens its page by route, clicks a real widget and polls
 * until the router or the reader shows the result. The fixture shares the runtime and window
 * between its helpers, and each case gets a fresh fixture, so nothing stored in a member carries
 * over.
 */
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "features/library/library_app_module.h"
#include "features/library/presentation/library_work_chapter_list.h"
#include "features/library/presentation/library_work_page.h"
#include "features/reader/presentation/reader_page.h"
#include "features/reader/reader_app_module.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// The work page with the reader: its read section opens chapters in the reader, and the
// published card's Read opens the revision.
class LibraryWorkReaderEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both modules go into one runtime because the tests start on a library route and end on a
        // reader page.
        runtime = bootstrapModules({std::make_shared<LibraryAppModule>(), std::make_shared<ReaderAppModule>()});
        showRouter(window, *runtime, QSize(1100, 800));
    }
    void TearDown() override {
        window.close();
        // Disposal is awaited here, while the window, locale and data root members still exist.
        blockingWait(runtime->dispose());
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    // Pushes the work route with the id as a path parameter and the section as the `tab` query
    // parameter, then waits in two stages: for the page to become current, and for its own loading
    // to finish. The result is null if the page never became current, so callers assert on it.
    LibraryWorkPage *open(const QString &workId, const QString &tab) {
        runtime->router()->pushNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), workId}},
                                     {{QStringLiteral("tab"), tab}});
        LibraryWorkPage *page = nullptr;
        waitUntil([&] {
            page = currentRoutePageOf<LibraryWorkPage>(*runtime);
            return page != nullptr;
        }, 5000);
        if (page) blockingWait(page->whenLoaded());
        return page;
    }
    ReaderPage *reader() const { return currentRoutePageOf<ReaderPage>(*runtime); }
    // Polls the page's descendants, since tiles may appear after loading. Requiring visibility
    // skips a tile for the same chapter that sits in a hidden section; if several visible tiles
    // match, the last one found is returned.
    LibraryWorkChapterTile *tile(LibraryWorkPage *page, const QString &chapterId) const {
        LibraryWorkChapterTile *found = nullptr;
        waitUntil([&] {
            for (LibraryWorkChapterTile *candidate : page->findChildren<LibraryWorkChapterTile *>()) {
                if (candidate->chapter().id == chapterId && candidate->isVisible()) found = candidate;
            }
            return found != nullptr;
        }, 5000);
        return found;
    }

    // Members are destroyed in reverse order, so the runtime reference is released before the
    // window and the locale, and the data root goes last.
    TempDataRoot root;
    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    std::shared_ptr<AppRuntime> runtime;
};

TEST_F(LibraryWorkReaderEntryTest, ReadTilesOpenTheReaderAndWriteTilesTheEditor) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("长安");
    const PlumetWork work = blockingWait(works().createWork(draft));
    const PlumetChapter one = blockingWait(works().addChapter(QStringLiteral("一"), work.id));
    blockingWait(works().saveChapterMarkdownDocument(one.id, QStringLiteral("第一章")));

    LibraryWorkPage *page = open(work.id, QStringLiteral("read"));
    ASSERT_TRUE(page);
    LibraryWorkChapterTile *read = tile(page, one.id);
    ASSERT_TRUE(read);
    read->click();
    // `reader()` is null while another page is current, so it is tested before `isLoaded()` on
    // every poll.
    ASSERT_TRUE(waitUntil([&] { return reader() && reader()->isLoaded(); }));
    EXPECT_EQ(runtime->router()->currentState().name, QStringLiteral("reader-chapter"));
    // The work page was opened with `tab=read`; this checks that the parameter does not follow
    // into the reader route.
    EXPECT_TRUE(runtime->router()->currentState().queryParameters.isEmpty());
    // Compares ids through the reader's own index: with a single chapter, index 0 must give back
    // `one.id`.
    EXPECT_EQ(reader()->book()->chapters.at(reader()->chapterIndex()).id, one.id);
    runtime->router()->pop();
    ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentState().name == QStringLiteral("library-work"); }));

    // The same page in the write section opens the chapter for writing.
    page->setSection(LibraryWorkSection::write);
    ASSERT_EQ(page->currentSection(), LibraryWorkSection::write);
    tile(page, one.id)->click();
    ASSERT_TRUE(waitUntil([&] { return runtime->router()->currentState().name == QStringLiteral("library-chapter"); }));
}

TEST_F(LibraryWorkReaderEntryTest, ThePublishedCardOpensTheRevisionWithItsBadge) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("已发布");
    const PlumetWork work = blockingWait(works().createWork(draft));
    const PlumetChapter one = blockingWait(works().addChapter(QStringLiteral("一"), work.id));
    blockingWait(works().saveChapterMarkdownDocument(one.id, QStringLiteral("正文一")));
    // Publishing comes after the chapter text is saved and before the page opens, so the revision
    // already exists when the page loads.
    const QString revisionId = blockingWait(works().storyRepository().createPublishedRevision(work.id)).bundle.revision.id;
    LibraryWorkPage *page = open(work.id, QStringLiteral("read"));
    ASSERT_TRUE(page);
    // The card is polled for separately, as `open()` waits only for the page's own load.
    ASSERT_TRUE(waitUntil([&] { return page->publishedEntry() != nullptr; }));
    // The button's object name ends in the revision id, which ties the click to this exact
    // revision. From here on the local `open` hides the fixture's method.
    auto *open = page->publishedEntry()->findChild<QPushButton *>(QStringLiteral("open-published-reader-") + revisionId);
    ASSERT_TRUE(open);
    open->click();
    ASSERT_TRUE(waitUntil([&] { return reader() && reader()->isLoaded(); }));
    EXPECT_EQ(runtime->router()->currentState().name, QStringLiteral("reader-published-revision"));
    EXPECT_EQ(reader()->book()->accessMode, ReaderAccessMode::publishedPreview);
    // The work was published once, hence number 1. This text and the badge are English literals,
    // so they depend on the fixture's `en` locale.
    EXPECT_EQ(reader()->book()->subtitle, QStringLiteral("Revision 1"));
    EXPECT_EQ(reader()->book()->badgeLabel, QStringLiteral("Published version"));
}

} // namespace
} // namespace inkvale::test
