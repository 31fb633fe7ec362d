#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "features/story/data/story_work_draft.h"
#include "shared/domain/app_exception.h"

#include "story_workspace_test_support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace inkvale;
using namespace inkvale::test;
using namespace std::chrono_literals;

namespace {

// The chapter's own files in its folder (body, recovery draft, snapshots, leftovers).
QStringList filesOfChapter(StoryFixture &f, const QString &workId, const QString &chapterId) {
    return f.chapterFiles(workId).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(chapterId)));
}

// A chapter deleted while its body or a history snapshot is being written: the write lands
// before the chapter goes (and goes with it) or fails, and no row or file is left that
// nothing names.
TEST(StoryInterruptedWritesTest, WritesRacingAChapterDeletionLeaveNoOrphans) {
    enum class Writer { lockedSave, unlockedSave, snapshot };
    const struct {
        const char *name;
        Writer writer;
        bool fails;
    } cases[] = {
        {"body save under the chapter's lock", Writer::lockedSave, false},
        {"body save of a writer that skips the lock", Writer::unlockedSave, true},
        {"history snapshot", Writer::snapshot, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceFixture f;
        const PlumetWork work = f.createWork(QStringLiteral("Race"));
        const PlumetChapter chapter = f.addChapter(work.id);
        bool held = false;
        bool released = false;
        const auto hold = [&](QString documentId) -> QCoro::Task<> {
            if (!documentId.startsWith(chapter.id)) co_return;
            held = true;
            while (!released) co_await QCoro::sleepFor(5ms);
        };
        f.store->beforeWrite = [&](QString documentId, QString) { return hold(documentId); };
        f.store->beforeEnsure = [&](QString documentId) { return hold(documentId); };

        const QString text = QStringLiteral("racing text");
        QCoro::Task<> writing = c.writer == Writer::lockedSave
                                    ? f.repository->saveChapterMarkdown(chapter.id, text)
                                : c.writer == Writer::unlockedSave
                                    ? f.repository->_saveChapterMarkdownUnlocked(chapter.id, text, std::nullopt)
                                    : f.ws().saveChapterSnapshot(chapter.id, text, QStringLiteral("idle_checkpoint"));
        ASSERT_TRUE(waitUntil([&] { return held; }));
        bool deleted = false;
        const auto remove = [&]() -> QCoro::Task<> {
            co_await f.ws().deleteChapter(chapter.id);
            deleted = true;
        };
        detachTask(remove());
        // A deletion that does not wait for the save runs to its end meanwhile.
        waitUntil([&] { return deleted; }, 300);
        released = true;
        bool failed = false;
        try {
            blockingWait(std::move(writing));
        } catch (const AppException &) {
            failed = true;
        }
        ASSERT_TRUE(waitUntil([&] { return deleted; }));
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(findOrphans(f.db()), QStringList());
        EXPECT_EQ(filesOfChapter(f, work.id, chapter.id), QStringList());
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE id = ?"), {SqlValue(chapter.id)}), 0);
    }
}

// What a process killed while writing leaves behind (temporary files of atomic replaces,
// snapshot documents whose row never committed, bodies a restore staged before its commit, an
// empty lock of the preferences file) goes at the next start; every other file stays (a
// restored body its row names among them), and the first edits are saved at once.
TEST(StoryInterruptedWritesTest, LeftoversOfAKilledRunGoAtTheNextStart) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("Killed"));
    const PlumetChapter chapter = f.addChapter(work.id);
    blockingWait(f.repository->saveChapterMarkdown(chapter.id, QStringLiteral("Kept body.")));
    blockingWait(f.ws().saveChapterSnapshot(chapter.id, QStringLiteral("Kept snapshot."), QStringLiteral("autosave")));
    const PlumetChapter restored = f.addChapter(work.id, QStringLiteral("Restored"));
    const QString restoredBody = restored.id + QStringLiteral(".restore.7c9e6679-7425-40de-944b-e07fc1f90ae7");
    writeFile(f.bodyPath(work.id, restoredBody), "Restored body.");
    f.exec(QStringLiteral("UPDATE story_chapters SET content_path = ? WHERE id = ?"),
           {SqlValue(QStringLiteral("works/") + work.id + QStringLiteral("/chapters/") + restoredBody + QStringLiteral(".md")),
            SqlValue(restored.id)});
    const QStringList before = f.chapterFiles(work.id);

    const QString folder = f.chaptersFolder(work.id);
    const QStringList leftovers = {
        f.bodyPath(work.id, chapter.id) + QStringLiteral(".tmp-1765800000123456"),
        f.bodyPath(work.id, chapter.id + QStringLiteral(".snapshot.0b5e1a8c-1111-4222-8333-444455556666")),
        f.bodyPath(work.id, chapter.id + QStringLiteral(".snapshot.0b5e1a8c-1111-4222-8333-444455556666")) +
            QStringLiteral(".tmp-1765800000999"),
        f.bodyPath(work.id, chapter.id + QStringLiteral(".restore.0b5e1a8c-1111-4222-8333-444455556666")),
        f.bodyPath(work.id, restored.id + QStringLiteral(".restore.9f75c175-75c2-42b5-bb48-64fd37a45f4d")),
        f.workspaceRoot() + QStringLiteral("/works/") + work.id + QStringLiteral("/chapter_assets/") + chapter.id +
            QStringLiteral("/picture.png.tmp-42"),
    };
    const QStringList strangers = {folder + QStringLiteral("/notes.txt"), folder + QStringLiteral("/draft.tmp-old"),
                                   folder + QStringLiteral("/x.snapshot.y.md.orig")};
    const QDateTime killedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QString &path : leftovers + strangers + QStringList{f.bodyPath(work.id, restoredBody)}) {
        writeFile(path, "left behind");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(killedAt, QFileDevice::FileModificationTime);
    }
    const QString preferencesFile = AppPaths::preferencesDirectory() + QStringLiteral("/preferences.ini");
    writeFile(preferencesFile + QStringLiteral(".lock"), QByteArray());
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));

    // The start, then the first edits: a new chapter (its writing statistics go to the
    // preferences file) and a save.
    blockingWait(f.ws().initialize());
    QElapsedTimer edit;
    edit.start();
    const PlumetChapter added = f.addChapter(work.id, QStringLiteral("第二章"));
    blockingWait(f.ws().saveChapterMarkdownDocument(added.id, QStringLiteral("New words."), QStringLiteral("New words."),
                                                    2, work.id));
    // The fault was a frozen window of about 30 seconds behind the dead lock.
    EXPECT_LT(edit.elapsed(), 10'000);
    AppPreferences::setShared(nullptr);

    for (const QString &path : leftovers) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &path : strangers) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString &name : before) EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
    EXPECT_EQ(QString::fromUtf8(readFile(f.bodyPath(work.id, added.id))), QStringLiteral("New words."));
    EXPECT_FALSE(QFileInfo::exists(preferencesFile + QStringLiteral(".lock")));
    EXPECT_FALSE(QSettings(preferencesFile, QSettings::IniFormat).allKeys().isEmpty());
}

// The start's upkeep holds nothing up: it walks the works' folders beside this run's first
// writes, takes only what a killed run left, and prunes the old trash after the walk.
TEST(StoryInterruptedWritesTest, TheStartsUpkeepRunsBesideThisRunsWrites) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("Killed"));
    const PlumetChapter chapter = f.addChapter(work.id);
    const PlumetWork expired = f.createWork(QStringLiteral("Old trash"));
    f.setWorkState(expired.id, QStringLiteral("trash"), 1);
    const QString killed = f.bodyPath(work.id, chapter.id) + QStringLiteral(".tmp-1765800000123456");
    writeFile(killed, "left behind");
    {
        QFile file(killed);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    }

    f.workspace->startStartupMaintenance();
    // Nothing has run yet: the walk waits for the database, which answers through the loop.
    EXPECT_TRUE(QFileInfo::exists(killed));
    // A replace and a snapshot of this run, half done while the walk runs.
    const QString ownTemporary = f.bodyPath(work.id, chapter.id) + QStringLiteral(".tmp-1865800000123456");
    const QString ownSnapshot =
        f.bodyPath(work.id, chapter.id + QStringLiteral(".snapshot.0b5e1a8c-1111-4222-8333-444455556666"));
    writeFile(ownTemporary, "being written");
    writeFile(ownSnapshot, "row not committed yet");

    ASSERT_TRUE(waitUntil([&] { return !f.workExists(expired.id); }));
    blockingWait(f.ws().stopTrashPruning());
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(ownTemporary));
    EXPECT_TRUE(QFileInfo::exists(ownSnapshot));
    EXPECT_TRUE(f.workExists(work.id));
}

// A whole-book import cut short by the end of the process (the author quits halfway through a
// long book) leaves a folder that no work names; the next start removes that folder and
// nothing else. A work whose import committed keeps its files, and a mark the commit had no
// time to drop goes.
TEST(StoryInterruptedWritesTest, AWholeBookImportCutShortLeavesNothingAtTheNextStart) {
    WorkspaceFixture f;
    const auto markOf = [&](const QString &workId) {
        return f.workspaceRoot() + QStringLiteral("/works/") + workId + QStringLiteral("/.import-pending");
    };
    const auto backdate = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    };
    const auto chapters = [](int count) {
        QList<StoryChapterImport> list;
        for (int i = 1; i <= count; ++i) list << StoryChapterImport{QStringLiteral("第%1章").arg(i), QStringLiteral("正文 %1").arg(i)};
        return list;
    };
    const PlumetWork kept = f.createWork(QStringLiteral("Kept"));
    f.addChapter(kept.id);
    StoryWorkDraft draft;
    draft.title = QStringLiteral("Committed");
    draft.primaryGenre = QStringLiteral("long-novel");
    const StoryWork committed = blockingWait(f.repository->importWork(draft, chapters(2)));
    EXPECT_FALSE(QFileInfo::exists(markOf(committed.id))) << "a finished import leaves no mark";
    writeFile(markOf(committed.id), QByteArray());
    ASSERT_TRUE(backdate(markOf(committed.id)));

    // The process ends while the third body is written: the import never goes on.
    int writes = 0;
    bool held = false;
    bool ended = false;
    f.store->beforeWrite = [&](QString, QString) -> QCoro::Task<> {
        if (++writes < 3) co_return;
        held = true;
        while (!ended) co_await QCoro::sleepFor(5ms);
        throw AppException(QStringLiteral("process_ended"), QStringLiteral("the process has ended"));
    };
    draft.id = QStringLiteral("w-cut-short");
    draft.title = QStringLiteral("Cut short");
    QCoro::Task<StoryWork> importing = f.repository->importWork(draft, chapters(5));
    ASSERT_TRUE(waitUntil([&] { return held; }));
    ASSERT_EQ(f.chapterFiles(*draft.id).size(), 2);
    ASSERT_TRUE(backdate(markOf(*draft.id)));
    const QStringList keptFiles = f.chapterFiles(kept.id);
    const QStringList committedFiles = f.chapterFiles(committed.id);

    // The next start.
    blockingWait(f.ws().initialize());
    EXPECT_FALSE(QFileInfo::exists(f.workspaceRoot() + QStringLiteral("/works/") + *draft.id));
    EXPECT_EQ(f.chapterFiles(kept.id), keptFiles);
    EXPECT_EQ(f.chapterFiles(committed.id), committedFiles);
    EXPECT_EQ(committedFiles.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(markOf(committed.id)));
    EXPECT_EQ(blockingWait(f.ws().listChapters(committed.id)).size(), 2);

    ended = true;
    EXPECT_THROW(blockingWait(std::move(importing)), AppException);
    EXPECT_FALSE(f.workExists(*draft.id));
}

// A lock of the preferences file that no live process holds is taken over at the next write;
// the value is written at once.
TEST(StoryInterruptedWritesTest, AStalePreferencesLockIsTakenOverAtOnce) {
    TempDataRoot root;
    const QString file = root.file(QStringLiteral("config/preferences.ini"));
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char *name;
        QByteArray lock;
    } cases[] = {
        {"empty", QByteArray()},
        {"a dead process", "2147483000\ninkvale\n" + host + "\n"},
        {"this process's own number from an earlier run",
         QByteArray::number(QCoreApplication::applicationPid()) + "\ninkvale\n" + host + "\n"},
        {"unreadable", "not a lock\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file + QStringLiteral(".lock"), c.lock);
        FileAppPreferences preferences(file);
        QElapsedTimer write;
        write.start();
        preferences.setValue(QStringLiteral("editor.fontSize"), 18);
        EXPECT_LT(write.elapsed(), 10'000);
        EXPECT_EQ(FileAppPreferences(file).getInt(QStringLiteral("editor.fontSize")), 18);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".lock")));
        QFile::remove(file);
    }
}

} // namespace
