/*
 * Drives the workspace repository's chapter operations and checks their effects from another side:
 * through the chapter list, a live watch, the files on disk or a separately built StatsRepository.
 * Each case works on its own WorkspaceFixture, so counts and statistics start empty. blockingWait
 * runs a call to its end, but a watch delivers later and has to be awaited with waitUntil. Time
 * comes from the fixture's clock and moves when a test sets it.
 */
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/stats/data/stats_repository.h"
#include "shared/domain/app_exception.h"

#include "story_workspace_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Turns a refusal into its message so that it can be compared. A call that goes through gives the
// placeholder text, which matches no expected message, and an exception of another type passes on
// and fails the test.
QString chaptersTestMessage(const std::function<void()> &call) {
    try {
        call();
    } catch (const StateError &error) {
        return error.message();
    }
    return QStringLiteral("<no state error>");
}

qint64 chaptersTestMetric(const Json &values, const char *name) {
    const auto found = values.find(name);
    // A missing entry reads as zero, so "nothing was recorded" and "zero was recorded" look alike
    // to the callers.
    return found == values.end() ? 0 : found->get<qint64>();
}

TEST(StoryWorkspaceChaptersTest, SingleBodyAndSpecialChapterRules) {
    WorkspaceFixture f;
    const PlumetWork story = f.createWork(QStringLiteral("短篇"), PlumetGenre::mediumShort);
    EXPECT_EQ(chaptersTestMessage([&] { f.addChapter(story.id, QStringLiteral("第二章")); }),
              QStringLiteral("storyRefusal.singleBodyKeepsOneChapter"));
    // Even once the body is gone, a single-body genre has no prefaces.
    const PlumetChapter body = blockingWait(f.ws().listChapters(story.id)).at(0);
    blockingWait(f.ws().deleteChapter(body.id));
    EXPECT_EQ(chaptersTestMessage([&] {
                  blockingWait(f.ws().addChapter(QStringLiteral("序"), story.id, PlumetChapterKind::preface));
              }),
              QStringLiteral("storyRefusal.specialChaptersUnsupported"));
    EXPECT_EQ(blockingWait(f.ws().listChapters(story.id)).size(), 0);

    const PlumetWork novel = f.createWork(QStringLiteral("长篇"));
    f.addChapter(novel.id, QStringLiteral("第一章"));
    const PlumetChapter preface =
        blockingWait(f.ws().addChapter(QStringLiteral("序"), novel.id, PlumetChapterKind::preface));
    EXPECT_EQ(preface.kind, PlumetChapterKind::preface);
    // The preface is added after the first chapter and still takes order 0, ahead of it.
    EXPECT_EQ(preface.sortOrder, 0);
    const auto watch = f.ws().watchChapters(novel.id);
    // The watch has no value until its first read is done, so its current list must not be used
    // before this wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return watch->current().has_value(); }));
    const QList<PlumetChapter> listed = *watch->current();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).id, preface.id);
    EXPECT_EQ(listed.at(1).title, QStringLiteral("第一章"));
    EXPECT_FALSE(preface.summary.has_value());
    // The summary comes before the title. Both are strings, so swapping them would compile.
    const PlumetChapter described = blockingWait(
        f.ws().updateChapterMetadata(preface.id, QStringLiteral("摘要"), QStringLiteral("新序")));
    EXPECT_EQ(described.summary, QStringLiteral("摘要"));
    EXPECT_EQ(described.title, QStringLiteral("新序"));
    // A kind the code does not know is written past the repository. The row is then read as an
    // ordinary chapter, so it stays visible and its document can still be opened.
    f.exec(QStringLiteral("UPDATE story_chapters SET kind = 'interlude' WHERE id = ?"), {SqlValue(preface.id)});
    EXPECT_EQ(blockingWait(f.ws().getChapter(preface.id))->kind, PlumetChapterKind::chapter);
    EXPECT_TRUE(blockingWait(f.ws().getChapterDocument(preface.id)).has_value());
    // An unknown id gives an empty result here and does not throw.
    EXPECT_FALSE(blockingWait(f.ws().getChapterDocument(QStringLiteral("missing"))).has_value());
}

// An archived or trashed work keeps its chapters as they stand until it is restored, whichever
// page asks: no chapter is added, renamed, described, deleted or imported, and no file is
// written. Restored, it takes changes again.
TEST(StoryWorkspaceChaptersTest, ArchivedAndTrashedWorksRefuseChapterChanges) {
    // A fresh fixture for each status keeps the second pass free of what the first one left.
    // deleteWork puts the work in the trash and does not erase it, which is why restoreWork can
    // bring it back below.
    for (const QString &status : {QStringLiteral("archived"), QStringLiteral("trash")}) {
        SCOPED_TRACE(status.toStdString());
        WorkspaceFixture f;
        const PlumetWork work = f.createWork(QStringLiteral("Shelved"));
        const PlumetChapter chapter = f.addChapter(work.id, QStringLiteral("第一章"));
        // Taken before the status changes, so the later comparison shows any file that a refused
        // call created or removed.
        const QStringList files = f.chapterFiles(work.id);
        blockingWait(status == QLatin1String("archived") ? f.ws().archiveWork(work.id) : f.ws().deleteWork(work.id));
        const std::pair<const char *, std::function<void()>> writes[] = {
            {"add", [&] { blockingWait(f.ws().addChapter(QStringLiteral("第二章"), work.id)); }},
            {"rename", [&] { blockingWait(f.ws().renameChapter(chapter.id, QStringLiteral("改名"))); }},
            {"describe", [&] { blockingWait(f.ws().updateChapterMetadata(chapter.id, QStringLiteral("摘要"), QStringLiteral("改名"))); }},
            {"delete", [&] { blockingWait(f.ws().deleteChapter(chapter.id)); }},
            {"import", [&] {
                 blockingWait(f.ws().importChapters(work.id, {StoryChapterImport{QStringLiteral("导入"), QStringLiteral("正文")}}));
             }},
        };
        for (const auto &[name, write] : writes) {
            // The code stays empty when a write goes through, so the check fails with that write's
            // name and the loop goes on to the others.
            QString code;
            try {
                write();
            } catch (const AppException &error) {
                code = error.code();
            }
            EXPECT_EQ(code, QStringLiteral("work_read_only")) << name;
        }
        const QList<PlumetChapter> chapters = blockingWait(f.ws().listChapters(work.id));
        ASSERT_EQ(chapters.size(), 1);
        EXPECT_EQ(chapters.first().title, QStringLiteral("第一章"));
        EXPECT_FALSE(chapters.first().summary.has_value());
        EXPECT_EQ(f.chapterFiles(work.id), files);

        blockingWait(status == QLatin1String("archived") ? f.ws().unarchiveWork(work.id) : f.ws().restoreWork(work.id));
        // The same rename that was refused now succeeds, which shows that the work's status, and
        // not the arguments, caused the refusal.
        blockingWait(f.ws().renameChapter(chapter.id, QStringLiteral("改名")));
        f.addChapter(work.id, QStringLiteral("第二章"));
        EXPECT_EQ(blockingWait(f.ws().listChapters(work.id)).size(), 2);
    }
}

// The watch reads only the columns a chapter list shows, straight into its records: every
// field must come out as the repository's own list has it, and a damaged row is reported.
TEST(StoryWorkspaceChaptersTest, TheChapterWatchCarriesWhatTheListCarries) {
    WorkspaceFixture f;
    const PlumetWork novel = f.createWork(QStringLiteral("长篇"));
    const PlumetChapter first = f.addChapter(novel.id, QStringLiteral("第一章"));
    blockingWait(f.ws().addChapter(QStringLiteral("序"), novel.id, PlumetChapterKind::preface));
    // One minute passes between creating the chapter and editing it. Without it both times would
    // be equal, and the check that updatedAt is later than createdAt would fail.
    f.setNowMs(f.nowMs() + 60'000);
    blockingWait(f.ws().updateChapterMetadata(first.id, QStringLiteral("摘要"), QStringLiteral("第一章 起")));
    blockingWait(f.ws().saveChapterMarkdownDocument(first.id, QStringLiteral("雪夜里一封旧信。")));
    blockingWait(f.ws().addChapter(QStringLiteral("附"), novel.id, PlumetChapterKind::appendix));
    // Another work's chapters stay out.
    f.addChapter(f.createWork(QStringLiteral("别的")).id);

    const auto watch = f.ws().watchChapters(novel.id);
    QObject context;
    QList<QList<PlumetChapter>> lists;
    QStringList failures;
    watch->onChanged(&context, [&lists](const QList<PlumetChapter> &chapters) { lists << chapters; });
    // Read errors arrive through the source's own signal and not through onChanged, so both are
    // collected.
    QObject::connect(&watch->source(), &DatabaseWatch::failed, &context, [&failures](const QString &message) { failures << message; });
    ASSERT_TRUE(waitUntil([&] { return !lists.isEmpty(); }));
    const QList<PlumetChapter> listed = blockingWait(f.ws().listChapters(novel.id));
    ASSERT_EQ(listed.size(), 3);
    // Compares whole records, in order. The checks after it show that the compared fields really
    // hold values, since two lists of defaults would be equal as well. Index 1 is the first
    // chapter because the preface stands ahead of it.
    EXPECT_EQ(lists.last(), listed);
    EXPECT_EQ(lists.last().at(1).summary, QStringLiteral("摘要"));
    EXPECT_GT(lists.last().at(1).wordCount, 0);
    EXPECT_GT(lists.last().at(1).updatedAt, lists.last().at(1).createdAt);
    EXPECT_EQ(lists.last().at(2).kind, PlumetChapterKind::appendix);

    // Naming the table is what makes the watch read again after plain SQL.
    const TableUpdates updates{TableUpdate::updated(QStringLiteral("story_chapters"))};
    // SQLite keeps text in an integer column when it cannot be turned into a number, so the row
    // really holds "many" and the read has to notice.
    blockingWait(f.database->execute(QStringLiteral("UPDATE story_chapters SET word_count = 'many' WHERE id = ?"),
                                     {SqlValue(first.id)}, updates));
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_TRUE(failures.last().contains(QStringLiteral("story_chapters.word_count"))) << failures.last().toStdString();
    // The failed read delivered no list, so a listener keeps the last good one and does not see a
    // partial or empty one.
    EXPECT_EQ(lists.size(), 1);
}

// Words are recorded for today under the work when a save raises the count, for works that
// count, and one event follows each recording.
TEST(StoryWorkspaceChaptersTest, WritingStatisticsCountIncreasesOnly) {
    struct Case {
        const char *name;
        const char *sourceType;
        qint64 before;
        std::optional<qint64> saved;
        // "chapter" (the chapter's own work), "blank" (a blank id given) or another id.
        const char *workId;
        // The rise from before to saved, or 0 where nothing may be counted: 1000 to 1200 records
        // 200, and 1000 to 900 records 0, not -100.
        qint64 recorded;
    };
    const Case cases[] = {
        {"increase", "user", 1000, 1200, "chapter", 200},
        {"decrease", "user", 1000, 900, "chapter", 0},
        {"equal", "user", 1000, 1000, "chapter", 0},
        {"no count", "user", 1000, std::nullopt, "chapter", 0},
        {"blank work id resolves through the chapter", "user", 0, 50, "blank", 50},
        {"sample work", "model_essay", 0, 500, "chapter", 0},
        {"seed work", "seed", 0, 500, "chapter", 0},
        {"unknown work", "user", 0, 500, "nowhere", 0},
    };
    for (const Case &c : cases) {
        WorkspaceFixture f;
        const PlumetWork work = f.createWork(QStringLiteral("W"), PlumetGenre::longNovel, QLatin1String(c.sourceType));
        const PlumetChapter chapter = f.addChapter(work.id);
        // The starting count is set by SQL so that it leaves no trace in the statistics. Reaching
        // 1000 through a save would itself record 1000 words for today.
        f.exec(QStringLiteral("UPDATE story_chapters SET word_count = ? WHERE id = ?"),
               {SqlValue(c.before), SqlValue(chapter.id)});
        const QString given = QLatin1String(c.workId);
        std::optional<QString> workId;
        if (given == QStringLiteral("chapter")) workId = work.id;
        else if (given == QStringLiteral("blank")) workId = QStringLiteral("  ");
        else workId = given;
        // The spy starts after the work and the chapter were made, so it sees the events of the
        // save alone.
        QSignalSpy events(f.workspace.get(), &StoryWorkspaceRepository::writingStatsChanges);

        // The count passed in decides what is recorded, not the length of the text: two characters
        // are saved here while the first case records 200.
        blockingWait(f.ws().saveChapterMarkdownDocument(chapter.id, QStringLiteral("正文"), {}, c.saved, workId));

        const QList<StatSnapshot> today = blockingWait(StatsRepository(nullptr, f.clock).loadRecent(work.id, 1));
        // Read under the work's real id. In the "nowhere" case this shows that the words do not
        // end up with the chapter's own work.
        EXPECT_EQ(chaptersTestMetric(today.at(0).values, "word_count"), c.recorded) << c.name;
        EXPECT_EQ(events.count(), c.recorded > 0 ? 1 : 0) << c.name;
        // A created chapter is counted for works that count, without an event.
        const bool counts = QLatin1String(c.sourceType) == QLatin1String("user");
        EXPECT_EQ(chaptersTestMetric(today.at(0).values, "chapters_created"), counts ? 1 : 0) << c.name;
    }
}

TEST(StoryWorkspaceChaptersTest, ASaveOfAMissingChapterRecordsNothing) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    QSignalSpy events(f.workspace.get(), &StoryWorkspaceRepository::writingStatsChanges);
    // Both outcomes are accepted, but an exception of another type still fails the test.
    try {
        blockingWait(
            f.ws().saveChapterMarkdownDocument(QStringLiteral("missing"), QStringLiteral("x"), {}, 100, work.id));
    } catch (const AppException &) {
        // The story repository may refuse the save; either way nothing is recorded.
    }
    EXPECT_EQ(events.count(), 0);
    const QList<StatSnapshot> today = blockingWait(StatsRepository(nullptr, f.clock).loadRecent(work.id, 1));
    // A day without entries is still returned by loadRecent, and the missing metric reads as 0.
    EXPECT_EQ(chaptersTestMetric(today.at(0).values, "word_count"), 0);
}

// The story rows, the works library and the day its statistics are filed under all read
// the story repository's clock.
TEST(StoryWorkspaceChaptersTest, StoryWritesAndStatisticsReadTheOneClock) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    EXPECT_EQ(f.work(work.id).createdAt, f.nowMs());
    const PlumetChapter chapter = f.addChapter(work.id);
    // Moves on by a full day, so the save belongs to another day than the creation. A part that
    // read the system clock instead would show a different time or file the words under another
    // day.
    f.setNowMs(f.nowMs() + qint64(24) * 3600 * 1000);
    blockingWait(f.ws().saveChapterMarkdownDocument(chapter.id, QStringLiteral("正文"), {}, 10, work.id));
    EXPECT_EQ(f.chapter(chapter.id).updatedAt, f.nowMs());
    const QList<StatSnapshot> days = blockingWait(StatsRepository(nullptr, f.clock).loadRecent(work.id, 2));
    ASSERT_EQ(days.size(), 2);
    // Days come oldest first: index 0 is the day of creation, without words, and index 1 is the
    // day of the save, with 10.
    EXPECT_EQ(chaptersTestMetric(days.at(0).values, "word_count"), 0);
    EXPECT_EQ(chaptersTestMetric(days.at(1).values, "word_count"), 10);
}

// The body is saved even when today's statistics entry cannot be read; the damaged entry is
// started afresh from this save.
TEST(StoryWorkspaceChaptersTest, ABrokenStatisticsEntryDoesNotFailTheSave) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const PlumetChapter chapter = f.addChapter(work.id);
    // The key is built from the clock's local day and the work id, so it hits the very entry the
    // save will update.
    const QString key = StatsRepository::keyFor(f.clock->nowLocal(), work.id);
    // Must come after addChapter, which records the new chapter in today's entry, and before the
    // save, which has to find the damage.
    AppPreferences::shared()->setValue(key, QStringLiteral("{broken"));
    QSignalSpy events(f.workspace.get(), &StoryWorkspaceRepository::writingStatsChanges);
    // The chapter starts at 0 words, so 10 is a rise and the save does go on to the statistics.
    // Without a rise the damaged entry would not be touched and the later checks would fail.
    blockingWait(f.ws().saveChapterMarkdownDocument(chapter.id, QStringLiteral("新文"), {}, 10, work.id));
    EXPECT_EQ(blockingWait(f.ws().getChapterMarkdownDocument(chapter.id)), QStringLiteral("新文"));
    // The event is sent although the old entry was unreadable, so listeners still learn of the new
    // count.
    EXPECT_EQ(events.count(), 1);
    EXPECT_NE(AppPreferences::shared()->getString(key), std::optional<QString>(QStringLiteral("{broken")));
    const QList<StatSnapshot> days = blockingWait(StatsRepository(nullptr, f.clock).loadRecent(work.id, 1));
    ASSERT_EQ(days.size(), 1);
}

} // namespace
