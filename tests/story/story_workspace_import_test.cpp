/*
 * Creates works with their settings in one step, imports whole books and adds chapters to existing
 * works, checking that each operation happens fully or not at all. An import touches both chapter
 * files and database rows, so the tests inject failures on both sides: beforeWrite on the store
 * stops a body file, and failWrites stops a table statement. After a failure the rows and files
 * are counted to show that nothing stayed. The successful runs check order, progress reports,
 * chapter counts and which statistics are recorded.
 */
#include "app/platform/app_tasks.h"
#include "features/stats/data/stats_repository.h"
#include "shared/domain/app_exception.h"

#include "story_workspace_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The first four settings end up as tags of the work, as the first test spells out. The planned
// words per chapter are not among the tags and are read back from the work itself.
WorkDraftMetadataUpdate importTestSettings() {
    WorkDraftMetadataUpdate settings;
    settings.typeTag = QStringLiteral("fantasy");
    settings.estimatedWords = QStringLiteral("200k-400k");
    settings.autoChapterNumbering = true;
    settings.chapterNumberStyle = QStringLiteral("hui-cn");
    settings.plannedWordsPerChapter = 3000;
    return settings;
}

PlumetWorkDraft importTestDraft(const QString &title, PlumetGenre genre) {
    PlumetWorkDraft draft;
    draft.title = title;
    draft.genre = genre;
    draft.author = QStringLiteral("Author");
    return draft;
}

// Numbering starts at 1, so a count of 3 ends with the title 第3章 and the body 正文 3. Titles and
// bodies differ per chapter, which makes a swapped or lost one visible.
QList<StoryChapterImport> importTestChapters(int count) {
    QList<StoryChapterImport> chapters;
    for (int i = 1; i <= count; ++i) {
        chapters << StoryChapterImport{QStringLiteral("第%1章").arg(i), QStringLiteral("正文 %1").arg(i)};
    }
    return chapters;
}

// A metric that was not recorded counts as 0, so a check for zero holds whether the key is absent
// or stored as zero.
qint64 importTestMetric(const Json &values, const char *name) {
    const auto found = values.find(name);
    return found == values.end() ? 0 : found->get<qint64>();
}

// Every row and file the work could have left.
struct ImportTestTrace {
    qint64 works;
    qint64 chapters;
    qint64 blocks;
    QStringList files;
};

// The row counts cover the whole tables, while the files are those of one work. Expecting zero
// rows is therefore valid just in a fixture that has created no other work.
ImportTestTrace importTestTrace(WorkspaceFixture &f, const QString &workId) {
    return {f.rows(QStringLiteral("story_works")), f.rows(QStringLiteral("story_chapters")),
            f.rows(QStringLiteral("story_blocks")), f.chapterFiles(workId)};
}

} // namespace

TEST(StoryWorkspaceImportTest, AConfiguredWorkIsStoredWithTagsBodyAndNormsInOneStep) {
    WorkspaceFixture f;
    const PlumetWork novel =
        blockingWait(f.ws().createConfiguredWork(importTestDraft(QStringLiteral("长篇"), PlumetGenre::longNovel),
                                                 importTestSettings()));
    // The tags are compared as stored text, so their order and spelling are part of what is
    // checked, not just their presence.
    EXPECT_EQ(f.work(novel.id).tagsJson,
              QStringLiteral(R"(["type:fantasy","estimated_words:200k-400k","config:auto_chapter_numbering",)"
                             R"("config:chapter_number_style:hui-cn"])"));
    const std::optional<PlumetWork> stored = blockingWait(f.ws().getWork(novel.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->plannedWordsPerChapter, 3000);
    EXPECT_EQ(f.work(novel.id).sourceType, QStringLiteral("user"));
    // A long novel starts without chapters, unlike the article below.
    EXPECT_TRUE(blockingWait(f.ws().listChapters(novel.id)).isEmpty());
    // The writing norms are kept as a single story_blocks row of kind world_rule.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND kind = 'world_rule'"),
                      {SqlValue(novel.id)}),
              1);

    // A single-body genre gets its empty body chapter, counted as created as createWork does.
    const PlumetWork article = blockingWait(f.ws().createConfiguredWork(
        importTestDraft(QStringLiteral("文章"), PlumetGenre::article), WorkDraftMetadataUpdate{}));
    const QList<PlumetChapter> body = blockingWait(f.ws().listChapters(article.id));
    ASSERT_EQ(body.size(), 1);
    EXPECT_EQ(body.at(0).title, QStringLiteral("正文"));
    // The fallback "-" tells a missing document from an empty one: a missing body would read as
    // "-" and fail against the empty string.
    EXPECT_EQ(blockingWait(f.ws().getChapterMarkdownDocument(body.at(0).id)).value_or(QStringLiteral("-")), QString());
    const QList<StatSnapshot> today = blockingWait(StatsRepository(nullptr, f.clock).loadRecent(article.id, 1));
    EXPECT_EQ(importTestMetric(today.at(0).values, "chapters_created"), 1);
    EXPECT_TRUE(findOrphans(f.db()).isEmpty());
}

TEST(StoryWorkspaceImportTest, AFailedCreateLeavesNoRowNorFile) {
    WorkspaceFixture f;
    // The norms are the last write of the step.
    f.failWrites(QStringLiteral("story_blocks"), QStringLiteral("INSERT"));
    // An article also gets a body chapter, so by the time the norms fail there is more than the
    // work row to undo, including a file on disk.
    PlumetWorkDraft draft = importTestDraft(QStringLiteral("文章"), PlumetGenre::article);
    // The id is chosen in advance because the failing call returns no work, and the search for
    // leftover files needs one.
    draft.id = QStringLiteral("w-article");
    EXPECT_THROW(blockingWait(f.ws().createConfiguredWork(draft, importTestSettings())), AppException);
    const ImportTestTrace trace = importTestTrace(f, draft.id.value());
    EXPECT_EQ(trace.works, 0);
    EXPECT_EQ(trace.chapters, 0);
    EXPECT_TRUE(trace.files.isEmpty());
}

TEST(StoryWorkspaceImportTest, AnImportReportsEachBodyAndRecordsNoStatistics) {
    WorkspaceFixture f;
    QList<std::pair<qsizetype, qsizetype>> progress;
    // The spy has to be attached before the import starts, or a signal sent during it would be
    // missed.
    QSignalSpy stats(f.workspace.get(), &StoryWorkspaceRepository::writingStatsChanges);
    const PlumetWork work = blockingWait(f.ws().importConfiguredWork(
        importTestDraft(QStringLiteral("书"), PlumetGenre::longNovel), importTestSettings(), importTestChapters(3),
        [&](qsizetype written, qsizetype total) { progress.append({written, total}); }));
    // Progress is reported after a body is written, counting from 1. There is no opening call with
    // 0, and the last one has both numbers equal.
    EXPECT_EQ(progress, (QList<std::pair<qsizetype, qsizetype>>{{1, 3}, {2, 3}, {3, 3}}));
    const QList<PlumetChapter> chapters = blockingWait(f.ws().listChapters(work.id));
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters.at(2).title, QStringLiteral("第3章"));
    EXPECT_EQ(blockingWait(f.ws().getChapterMarkdownDocument(chapters.at(2).id)), QStringLiteral("正文 3"));
    EXPECT_EQ(f.work(work.id).chapterCount, 3);
    EXPECT_EQ(stats.count(), 0);
    const QList<StatSnapshot> today = blockingWait(StatsRepository(nullptr, f.clock).loadRecent(work.id, 1));
    // The bodies do contain text, yet imported words and chapters do not count as writing done
    // today.
    EXPECT_EQ(importTestMetric(today.at(0).values, "word_count"), 0);
    EXPECT_EQ(importTestMetric(today.at(0).values, "chapters_created"), 0);

    // A single-body genre stores the one chapter given as its body, and refuses two.
    const PlumetWork article = blockingWait(f.ws().importConfiguredWork(
        importTestDraft(QStringLiteral("文"), PlumetGenre::mediumShort), {}, importTestChapters(1)));
    const QList<PlumetChapter> body = blockingWait(f.ws().listChapters(article.id));
    ASSERT_EQ(body.size(), 1);
    // The body keeps the title it was imported with, rather than the default 正文 that a newly
    // created one gets.
    EXPECT_EQ(body.at(0).title, QStringLiteral("第1章"));
    EXPECT_THROW(blockingWait(f.ws().importConfiguredWork(importTestDraft(QStringLiteral("文2"), PlumetGenre::article),
                                                          {}, importTestChapters(2))),
                 StateError);
}

TEST(StoryWorkspaceImportTest, AFailureAtAnyStepLeavesNoWorkAndNoFile) {
    struct Case {
        const char *name;
        // Null when the failure comes from a body file instead of a table.
        const char *failTable;
        // Counts body writes from 1, so 0 matches none of them and leaves the files alone.
        int failAtWrite;
        // The last progress value seen before the failure.
        qsizetype reported;
    };
    // Stopping the third file leaves two reported, since a body is reported once written. The
    // table failures still see all four, which shows that the rows are stored after the body
    // files, so these two cases have four files to take back.
    const Case cases[] = {
        {"third body file", nullptr, 3, 2},
        {"chapter rows", "story_chapters", 0, 4},
        {"writing norms", "story_blocks", 0, 4},
    };
    for (const Case &c : cases) {
        // A new fixture for each case keeps the whole-table counts starting at zero and the
        // injected failure from reaching the next case.
        WorkspaceFixture f;
        int writes = 0;
        const int failAt = c.failAtWrite;
        f.store->beforeWrite = [&writes, failAt](QString, QString) -> QCoro::Task<> {
            // Thrown before the write takes place, so with failAt 3 the files of chapters 1 and 2
            // exist and the third does not.
            if (++writes == failAt) throw AppException(QStringLiteral("disk_full"), QStringLiteral("injected"));
            co_return;
        };
        if (c.failTable) f.failWrites(QLatin1String(c.failTable), QStringLiteral("INSERT"));
        PlumetWorkDraft draft = importTestDraft(QStringLiteral("书"), PlumetGenre::longNovel);
        draft.id = QStringLiteral("w-import");
        qsizetype reported = 0;
        EXPECT_THROW(blockingWait(f.ws().importConfiguredWork(draft, importTestSettings(), importTestChapters(4),
                                                              [&](qsizetype written, qsizetype) { reported = written; })),
                     AppException)
            << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
        const ImportTestTrace trace = importTestTrace(f, draft.id.value());
        EXPECT_EQ(trace.works, 0) << c.name;
        EXPECT_EQ(trace.chapters, 0) << c.name;
        EXPECT_EQ(trace.blocks, 0) << c.name;
        EXPECT_TRUE(trace.files.isEmpty()) << c.name << ": " << trace.files.join(',').toStdString();
    }
}

TEST(StoryWorkspaceImportTest, ChaptersAddedToAWorkGoBeforeTheAppendixAllOrNothing) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"), PlumetGenre::longNovel);
    // A preface, a plain chapter and an appendix give the import something on both sides of the
    // place where it has to insert.
    blockingWait(f.ws().addChapter(QStringLiteral("序"), work.id, PlumetChapterKind::preface));
    f.addChapter(work.id, QStringLiteral("一"));
    blockingWait(f.ws().addChapter(QStringLiteral("附"), work.id, PlumetChapterKind::appendix));
    const QStringList filesBefore = f.chapterFiles(work.id);

    int writes = 0;
    f.store->beforeWrite = [&writes](QString, QString) -> QCoro::Task<> {
        // The second of three bodies fails, so the first new file is already on disk and has to be
        // removed again without touching those of the existing chapters.
        if (++writes == 2) throw AppException(QStringLiteral("disk_full"), QStringLiteral("injected"));
        co_return;
    };
    EXPECT_THROW(blockingWait(f.ws().importChapters(work.id, importTestChapters(3))), AppException);
    EXPECT_EQ(blockingWait(f.ws().listChapters(work.id)).size(), 3);
    EXPECT_EQ(f.chapterFiles(work.id), filesBefore);
    // With the hook gone the body files can be written, which moves the next failure on to the
    // chapter rows.
    f.store->beforeWrite = nullptr;
    f.failWrites(QStringLiteral("story_chapters"), QStringLiteral("INSERT"));
    EXPECT_THROW(blockingWait(f.ws().importChapters(work.id, importTestChapters(2))), AppException);
    EXPECT_EQ(f.chapterFiles(work.id), filesBefore);
    f.allowWrites(QStringLiteral("story_chapters"), QStringLiteral("INSERT"));

    const QList<PlumetChapter> added = blockingWait(f.ws().importChapters(work.id, importTestChapters(2)));
    ASSERT_EQ(added.size(), 2);
    QStringList order;
    QList<qint64> sortOrders;
    for (const PlumetChapter &chapter : blockingWait(f.ws().listChapters(work.id))) {
        order << chapter.title;
        sortOrders << chapter.sortOrder;
    }
    // New chapters follow the last plain chapter and stay ahead of the appendix, in the order they
    // were given.
    EXPECT_EQ(order, (QStringList{QStringLiteral("序"), QStringLiteral("一"), QStringLiteral("第1章"),
                                  QStringLiteral("第2章"), QStringLiteral("附")}));
    // The new chapters take 2 and 3 and the appendix ends at 4, so the sort orders stay without
    // gaps or duplicates.
    EXPECT_EQ(sortOrders, (QList<qint64>{0, 1, 2, 3, 4}));
    // The returned list follows the order of the input, so its second entry holds the second body.
    EXPECT_EQ(blockingWait(f.ws().getChapterMarkdownDocument(added.at(1).id)), QStringLiteral("正文 2"));
    EXPECT_EQ(f.work(work.id).chapterCount, 5);

    const PlumetWork article = f.createWork(QStringLiteral("A"), PlumetGenre::article);
    // An article has a single body, so adding even one chapter is refused.
    EXPECT_THROW(blockingWait(f.ws().importChapters(article.id, importTestChapters(1))), StateError);
    EXPECT_TRUE(findOrphans(f.db()).isEmpty());
}
