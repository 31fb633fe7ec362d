/*
 * Checks when a chapter snapshot is kept, how many stay, and what happens when a write fails. The
 * first test feeds plain values to the policy and needs no database; the others build a fresh
 * WorkspaceFixture and go through the repository, waiting for each task with blockingWait. A
 * snapshot is a row in story_content_snapshots plus a file of its own, so the tests look at both
 * sides. Where the order of snapshots matters, the clock has to be moved before a save, because
 * the lists are expected newest first.
 */
#include "app/platform/app_tasks.h"
#include "features/library/domain/chapter_history_snapshot_policy.h"
#include "shared/domain/app_exception.h"

#include "story_workspace_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(StoryWorkspaceSnapshotsTest, ThePolicyKeepsChangedTextAfterTimeAndWords) {
    const qint64 last = 1'000'000'000;
    struct Case {
        const char *name;
        QString hash;
        std::optional<QString> lastHash;
        qint64 lastAt;
        qint64 now;
        qint64 words;
        bool force;
        bool expected;
    };
    const QString a = QStringLiteral("aaaaaaaa");
    const QString b = QStringLiteral("bbbbbbbb");
    // The rows sit on both sides of each limit. At 599,999 ms even 5000 words are too early, and
    // at 600,000 ms 99 words are too few while 100 are enough, so time and words must both be
    // reached. Force lifts both limits, but not the hash check: the "unchanged" row is forced,
    // late and 5000 words away, and is still refused.
    const Case cases[] = {
        {"no last snapshot", b, std::nullopt, 0, last, 0, false, true},
        {"blank last hash", b, QStringLiteral(" "), last, last + 1, 0, false, true},
        {"no last time", b, a, 0, last + 1, 0, false, true},
        {"blank current hash", QStringLiteral("  "), std::nullopt, 0, last, 0, false, false},
        {"unchanged", a, a, last, last + 10'000'000, 5000, true, false},
        {"599.999 s with 5000 words", b, a, last, last + 599'999, 5000, false, false},
        {"600 s with 99 words", b, a, last, last + 600'000, 99, false, false},
        {"600 s with 100 words", b, a, last, last + 600'000, 100, false, true},
        {"600 s with 100 fewer words", b, a, last, last + 600'000, -100, false, true},
        {"forced right away", b, a, last, last + 1, 0, true, true},
    };
    for (const Case &c : cases) {
        ChapterHistorySnapshotPolicy::Inputs inputs;
        inputs.currentHash = c.hash;
        // The case holds a difference, not a count. With -100 the current count is 900 against a
        // last count of 1000, so the policy has to compare the size of the change and not its
        // sign.
        inputs.currentWordCount = 1000 + c.words;
        inputs.force = c.force;
        inputs.lastSnapshotAtMs = c.lastAt;
        inputs.lastHash = c.lastHash;
        inputs.lastWordCount = 1000;
        inputs.nowMs = c.now;
        EXPECT_EQ(ChapterHistorySnapshotPolicy::standard.shouldPersist(inputs), c.expected) << c.name;
    }
}

TEST(StoryWorkspaceSnapshotsTest, TheRetentionSettingFallsBackToFive) {
    // The setting is read as a JSON number and its fraction is cut off: 2.7 gives 2, while 0.5
    // gives 0, which is below one and so falls back to 5. A quoted "3" is a JSON string, not a
    // number, and falls back as well, as do broken text, null and a setting with no row.
    const std::pair<std::optional<QString>, qint64> cases[] = {
        {QStringLiteral("3"), 3},      {QStringLiteral("2.7"), 2},   {QStringLiteral("0"), 5},
        {QStringLiteral("-1"), 5},     {QStringLiteral("0.5"), 5},   {QStringLiteral("\"3\""), 5},
        {QStringLiteral("{bad"), 5},   {QStringLiteral("null"), 5},  {std::nullopt, 5},
    };
    for (const auto &[value, expected] : cases) {
        // A new fixture for each case, so that the last case, which writes no row, cannot read a
        // value left by an earlier one.
        WorkspaceFixture f;
        if (value) f.putSetting(QStringLiteral("settings.editor.snapshot_retention_count"), *value);
        EXPECT_EQ(blockingWait(f.ws().loadSnapshotRetentionCount()), expected) << value.value_or("<none>").toStdString();
    }
}

TEST(StoryWorkspaceSnapshotsTest, EqualTextIsNotKeptTwiceInARow) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const PlumetChapter chapter = f.addChapter(work.id);
    const QString a = QStringLiteral("甲");
    const QString b = QStringLiteral("乙");
    // Each text is compared with the newest snapshot only. The second a equals it and is dropped;
    // the last a follows b and is kept although the same text was stored before. Four saves
    // therefore leave three rows.
    for (const QString &text : {a, a, b, a}) {
        // One millisecond per save gives the rows distinct times. The last step is also the time
        // expected of versions.at(0) below.
        f.setNowMs(f.nowMs() + 1);
        blockingWait(f.ws().saveChapterSnapshot(chapter.id, text));
    }
    const QList<ChapterSnapshotVersion> versions = blockingWait(f.ws().listChapterSnapshots(chapter.id));
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions.at(0).contentHash, StoryWorkspaceRepository::_hashString(a));
    EXPECT_EQ(versions.at(0).reason, QStringLiteral("autosave"));
    EXPECT_EQ(versions.at(0).createdAt, f.nowMs());
    EXPECT_EQ(blockingWait(f.ws().getLatestChapterSnapshotMarkdown(chapter.id)), a);
    EXPECT_EQ(blockingWait(f.ws().readChapterSnapshotMarkdown(versions.at(1).id)), b);
    EXPECT_EQ(blockingWait(f.ws().getLatestChapterSnapshotVersion(chapter.id)), versions.at(0));
    EXPECT_FALSE(blockingWait(f.ws().readChapterSnapshotMarkdown(QStringLiteral("missing"))).has_value());
    EXPECT_EQ(StoryWorkspaceRepository::_hashString(QString()), QStringLiteral("811c9dc5"));

    // A missing chapter takes no snapshot; a missing file reads as none.
    blockingWait(f.ws().saveChapterSnapshot(QStringLiteral("missing"), a));
    EXPECT_EQ(f.rows(QStringLiteral("story_content_snapshots")), 3);
    // Only the file goes, the row stays. The read below still finds the newest version and must
    // then answer with no value instead of failing.
    QFile::remove(f.bodyPath(work.id, StoryWorkspaceRepository::snapshotDocumentId(chapter.id, versions.at(0).id)));
    EXPECT_FALSE(blockingWait(f.ws().getLatestChapterSnapshotMarkdown(chapter.id)).has_value());
}

TEST(StoryWorkspaceSnapshotsTest, OnlyTheNewestRetentionCountSnapshotsStay) {
    WorkspaceFixture f;
    f.putSetting(QStringLiteral("settings.editor.snapshot_retention_count"), QStringLiteral("3"));
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const PlumetChapter chapter = f.addChapter(work.id);
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        f.setNowMs(f.nowMs() + 1000);
        blockingWait(f.ws().saveChapterSnapshot(chapter.id, QStringLiteral("v%1").arg(i), QStringLiteral("idle_checkpoint")));
        // The id is taken right after its own save, because a version that is pruned later can no
        // longer be listed and its file path could not be worked out.
        const QString id = blockingWait(f.ws().getLatestChapterSnapshotVersion(chapter.id))->id;
        files << f.bodyPath(work.id, StoryWorkspaceRepository::snapshotDocumentId(chapter.id, id));
    }
    const QList<ChapterSnapshotVersion> versions = blockingWait(f.ws().listChapterSnapshots(chapter.id));
    ASSERT_EQ(versions.size(), 3);
    // Five saves with a retention of 3 leave v4, v3 and v2 in that order, so index 2 is the oldest
    // survivor.
    EXPECT_EQ(blockingWait(f.ws().readChapterSnapshotMarkdown(versions.at(2).id)), QStringLiteral("v2"));
    // The files of v0 and v1 must be gone together with their rows.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(QFileInfo::exists(files.at(i)), i >= 2) << i;
}

// When the pruning transaction cannot commit, the older snapshots keep their rows and so
// must keep their files; the new snapshot's file stays behind without a row.
TEST(StoryWorkspaceSnapshotsTest, AFailedPruneKeepsTheFilesOfTheRowsItKept) {
    WorkspaceFixture f;
    f.putSetting(QStringLiteral("settings.editor.snapshot_retention_count"), QStringLiteral("1"));
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const PlumetChapter chapter = f.addChapter(work.id);
    blockingWait(f.ws().saveChapterSnapshot(chapter.id, QStringLiteral("first")));
    const ChapterSnapshotVersion first = *blockingWait(f.ws().getLatestChapterSnapshotVersion(chapter.id));
    // The trigger comes after the first save, so that snapshot is complete. With a retention of 1
    // the second save has to delete the first row, and that is the statement that fails.
    f.failWrites(QStringLiteral("story_content_snapshots"), QStringLiteral("DELETE"));

    f.setNowMs(f.nowMs() + 1000);
    EXPECT_THROW(blockingWait(f.ws().saveChapterSnapshot(chapter.id, QStringLiteral("second"))), AppException);
    const QList<ChapterSnapshotVersion> versions = blockingWait(f.ws().listChapterSnapshots(chapter.id));
    // One row means that the insert of the second snapshot was rolled back with the failed delete.
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions.at(0).id, first.id);
    // Reading the text shows that the file is still there, which the row alone would not prove.
    EXPECT_EQ(blockingWait(f.ws().readChapterSnapshotMarkdown(first.id)), QStringLiteral("first"));
}

// A snapshot whose file cannot be written is dropped without a row and without a failure.
TEST(StoryWorkspaceSnapshotsTest, AnUnwritableSnapshotIsSkippedSilently) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    const PlumetChapter chapter = f.addChapter(work.id);
    // The chapters folder replaced by a file: nothing can be created in it.
    const QString folder = f.chaptersFolder(work.id);
    // The folder has to be gone before a plain file can take its path, hence the assertion.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, QByteArrayLiteral("x"));
    // blockingWait passes a task's exception on, so reaching the next line already shows that the
    // save did not fail.
    blockingWait(f.ws().saveChapterSnapshot(chapter.id, QStringLiteral("text")));
    EXPECT_EQ(f.rows(QStringLiteral("story_content_snapshots")), 0);
}

} // namespace
