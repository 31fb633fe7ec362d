/*
 * Runs the story repository's work and chapter calls against a real database and chapter body
 * files, and checks what they leave behind. Each fixture test owns a StoryFixture, waits for the
 * repository's asynchronous calls with blockingWait, then reads the result back through list,
 * fx.work, a count query or the file system. Where a test needs a state that addChapter would not
 * produce, such as gaps in the order or stale counters, it writes rows with fx.putChapter or plain
 * SQL first. putChapter leaves the counters of the work as they are, and several expectations
 * build on that.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_content_hash.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Renders the chapters in the order given, for example "preface@0 chapter@1", so one string
// comparison covers kind, place and sequence. An empty list gives an empty string.
QString chaptersTestKinds(const QList<StoryChapter> &chapters) {
    QStringList parts;
    for (const StoryChapter &chapter : chapters) {
        parts << QStringLiteral("%1@%2").arg(chapter.kind).arg(chapter.sortOrder);
    }
    return parts.join(QLatin1Char(' '));
}

class StoryChaptersTest : public ::testing::Test {
protected:
    // The draft is a local variable, which is enough because blockingWait runs the task to its end
    // before this function returns.
    StoryChapter add(const QString &workId, PlumetChapterKind kind, const QString &title = QStringLiteral("New")) {
        StoryChapterDraft draft{title, kind};
        return blockingWait(fx.repository->addChapter(draft, workId));
    }
    QList<StoryChapter> list(const QString &workId) { return blockingWait(fx.repository->listChapters(workId)); }

    test::StoryFixture fx;
};

TEST_F(StoryChaptersTest, CreateWorkReadsTheStoredRowBack) {
    StoryWorkDraft draft;
    draft.id = QStringLiteral("w-fixed");
    draft.title = QStringLiteral("长夜");
    draft.author = QStringLiteral("A");
    draft.summary = QStringLiteral("S");
    draft.primaryGenre = QStringLiteral("article");
    draft.tags = {QStringLiteral("type:x"), QStringLiteral("free")};
    draft.sourceType = QStringLiteral("model_essay");
    const StoryWork work = blockingWait(fx.repository->createWork(draft));
    EXPECT_EQ(work.id, QStringLiteral("w-fixed"));
    EXPECT_EQ(work.tagsJson, QStringLiteral("[\"type:x\",\"free\"]"));
    EXPECT_EQ(work.status, QStringLiteral("draft"));
    EXPECT_EQ(work.sourceType, QStringLiteral("model_essay"));
    EXPECT_EQ(work.revision, 1);
    EXPECT_EQ(work.chapterCount, 0);
    // The draft sets none of these, so they have to come back as missing.
    EXPECT_FALSE(work.plannedWordCount || work.plannedWordsPerChapter || work.plannedChapterCount);
    EXPECT_EQ(work.createdAt, work.updatedAt);

    const StoryWork generated = fx.newWork();
    EXPECT_EQ(generated.id.size(), 36);
    EXPECT_EQ(generated.tagsJson, QStringLiteral("[]"));

    // Only the id differs from the draft that was accepted above, so the id alone accounts for the
    // failure. The count of 2 is "w-fixed" plus the generated work: the refused one left no row.
    draft.id = QStringLiteral("../escape");
    EXPECT_ANY_THROW(blockingWait(fx.repository->createWork(draft)));
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 2);
}

// Existing chapters (kind@order) + a new kind -> the orders afterwards.
TEST_F(StoryChaptersTest, AddChapterPlacesEveryKind) {
    struct Case {
        const char *name;
        QList<std::pair<PlumetChapterKind, int>> existing;
        PlumetChapterKind added;
        QString expected; // the list afterwards, "new" marking the added chapter
    };
    using K = PlumetChapterKind;
    // A preface takes the lowest order and moves the rest up by one: 3 and 7 become 4 and 8, with
    // the preface at 3. A body chapter takes the appendix's place and pushes it back, from 2 to 3;
    // without an appendix it follows the last chapter. Holes are not filled, so after 0 and 2
    // comes 3.
    const QList<Case> cases = {
        {"first body chapter", {}, K::chapter, "new@0"},
        {"first chapter is a preface", {}, K::preface, "new@0"},
        {"first chapter is an appendix", {}, K::appendix, "new@0"},
        {"preface goes first", {{K::chapter, 0}, {K::chapter, 1}}, K::preface, "new@0 chapter@1 chapter@2"},
        {"appendix goes last", {{K::chapter, 0}, {K::chapter, 1}}, K::appendix, "chapter@0 chapter@1 new@2"},
        {"body chapter before the appendix",
         {{K::preface, 0}, {K::chapter, 1}, {K::appendix, 2}},
         K::chapter,
         "preface@0 chapter@1 new@2 appendix@3"},
        {"gaps are kept", {{K::chapter, 0}, {K::chapter, 2}}, K::chapter, "chapter@0 chapter@2 new@3"},
        {"preface before a gap", {{K::chapter, 3}, {K::chapter, 7}}, K::preface, "new@3 chapter@4 chapter@8"},
        {"body chapter after a preface only", {{K::preface, 0}}, K::chapter, "preface@0 new@1"},
        {"appendix alone then body", {{K::appendix, 0}}, K::chapter, "new@0 appendix@1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoryWork work = fx.newWork();
        // Written past addChapter, because the orders have to be exactly those of the case, gaps
        // included.
        for (const auto &[kind, order] : c.existing) fx.putChapter(work.id, kind, order);
        const StoryChapter added = add(work.id, c.added);
        QString listed = chaptersTestKinds(list(work.id));
        // Marks the new chapter by its own kind and order, so "chapter@2" becomes "new@2". Two
        // chapters sharing both would both be renamed and fail the comparison. The replacement
        // matches plain text, so "chapter@2" would also hit "chapter@20"; keep the orders in the
        // cases to one digit.
        listed.replace(added.kind + QLatin1Char('@') + QString::number(added.sortOrder),
                       QStringLiteral("new@") + QString::number(added.sortOrder));
        EXPECT_EQ(listed, c.expected);
        // The existing rows were not counted when they were put in, so the stored count starts at
        // 0. Reaching 4 with three existing chapters takes a recount of the rows, not an
        // increment.
        EXPECT_EQ(fx.work(work.id).chapterCount, c.existing.size() + 1);
    }
}

TEST_F(StoryChaptersTest, NewChapterHasAnEmptyMarkdownBodyAndCountsInItsWork) {
    const StoryWork work = fx.newWork();
    fx.putChapter(work.id, PlumetChapterKind::chapter, 0, 120);
    const StoryChapter chapter = add(work.id, PlumetChapterKind::chapter, QStringLiteral("  第二章  "));
    // The title is stored with its outer spaces; addChapter does not trim it.
    EXPECT_EQ(chapter.title, QStringLiteral("  第二章  "));
    EXPECT_EQ(chapter.contentHash, QStringLiteral("811c9dc5"));
    EXPECT_EQ(chapter.wordCount, 0);
    EXPECT_EQ(chapter.contentFormat, QStringLiteral("markdown"));
    EXPECT_EQ(chapter.revision, 1);
    EXPECT_EQ(chapter.status, QStringLiteral("draft"));
    EXPECT_FALSE(chapter.parentId);
    EXPECT_EQ(chapter.summarySource, QStringLiteral("manual"));
    EXPECT_EQ(chapter.contentPath, QStringLiteral("works/%1/chapters/%2.md").arg(work.id, chapter.id));
    const QString path = fx.bodyPath(work.id, chapter.id);
    // This has to stop the test on failure: QFileInfo reports size 0 for a missing file too, so
    // the next check would pass without one.
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    const StoryWork after = fx.work(work.id);
    // The chapter from putChapter brings 120 words and the new one 0, and both are counted.
    EXPECT_EQ(after.chapterCount, 2);
    EXPECT_EQ(after.wordCount, 120);
    // Adding a chapter stamps the work with the chapter's own creation time but leaves the work's
    // revision alone.
    EXPECT_EQ(after.updatedAt, chapter.createdAt);
    EXPECT_EQ(after.revision, 1);
}

TEST_F(StoryChaptersTest, SecondPrefaceOrAppendixIsRefusedAndWritesNothing) {
    const StoryWork work = fx.newWork();
    add(work.id, PlumetChapterKind::preface);
    add(work.id, PlumetChapterKind::chapter);
    add(work.id, PlumetChapterKind::appendix);
    // Chapter places, body files and the work's time are all recorded, since a refused add could
    // leave a trace in any of them: a shifted order, an orphaned file or a newer timestamp.
    const QString before = chaptersTestKinds(list(work.id));
    const QStringList filesBefore = fx.chapterFiles(work.id);
    const qint64 updatedBefore = fx.work(work.id).updatedAt;

    for (const auto &[kind, message] : {std::pair{PlumetChapterKind::preface, "duplicate_preface_chapter"},
                                        std::pair{PlumetChapterKind::appendix, "duplicate_appendix_chapter"}}) {
        try {
            add(work.id, kind);
            ADD_FAILURE() << "no failure for " << message;
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(message));
        }
    }
    EXPECT_EQ(chaptersTestKinds(list(work.id)), before);
    EXPECT_EQ(fx.chapterFiles(work.id), filesBefore);
    EXPECT_EQ(fx.work(work.id).updatedAt, updatedBefore);
}

// Adds that overlap each other (nobody awaits the previous one) still get distinct places
// and at most one preface.
TEST_F(StoryChaptersTest, OverlappingAddsNeverShareAPlaceOrBothBecomePrefaces) {
    const StoryWork work = fx.newWork();
    std::vector<QCoro::Task<StoryChapter>> pending;
    std::vector<StoryChapterDraft> drafts;
    // All drafts are in place before the first task starts and the vector is not changed
    // afterwards, so a task that holds a reference to its draft keeps a valid one.
    drafts.reserve(12);
    for (int i = 0; i < 10; ++i) drafts.push_back({QStringLiteral("c%1").arg(i), PlumetChapterKind::chapter});
    drafts.push_back({QStringLiteral("p1"), PlumetChapterKind::preface});
    drafts.push_back({QStringLiteral("p2"), PlumetChapterKind::preface});
    // QCoro tasks begin running when they are called, so twelve adds are under way before the
    // first is waited for.
    for (const StoryChapterDraft &draft : drafts) pending.push_back(fx.repository->addChapter(draft, work.id));
    int failures = 0;
    // Either preface may lose, so the loop accepts the refusal from any task and counts it. Twelve
    // adds less one refused preface leave 11 chapters.
    for (auto &task : pending) {
        try {
            blockingWait(std::move(task));
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("duplicate_preface_chapter"));
            ++failures;
        }
    }
    EXPECT_EQ(failures, 1);
    const QList<StoryChapter> chapters = list(work.id);
    ASSERT_EQ(chapters.size(), 11);
    // Orders 0 to 10 without a gap or a repeat: each add saw the places taken by the others. The
    // preface ends up first although its add was started after those of the ten body chapters.
    for (int i = 0; i < chapters.size(); ++i) EXPECT_EQ(chapters[i].sortOrder, i);
    EXPECT_EQ(chapters.first().kind, QStringLiteral("preface"));
    EXPECT_EQ(fx.work(work.id).chapterCount, 11);
}

TEST_F(StoryChaptersTest, AddingToAMissingWorkFailsWithoutARow) {
    EXPECT_THROW(add(QStringLiteral("no-such-work"), PlumetChapterKind::chapter), StateError);
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_chapters")), 0);
}

TEST_F(StoryChaptersTest, RenameKeepsTheTitleAsGivenAndTheRevision) {
    const StoryWork work = fx.newWork();
    const StoryChapter chapter = add(work.id, PlumetChapterKind::chapter);
    // Sets the work's time to a value no clock would give, so that the equality below can only
    // hold if the rename stamps the work as well.
    fx.exec(QStringLiteral("UPDATE story_works SET updated_at = 5"));
    const StoryChapter renamed = blockingWait(fx.repository->renameChapter(chapter.id, QStringLiteral("  新名 ")));
    EXPECT_EQ(renamed.title, QStringLiteral("  新名 "));
    EXPECT_EQ(renamed.revision, chapter.revision);
    EXPECT_EQ(renamed.contentHash, chapter.contentHash);
    // Not strictly greater, because the add and the rename can fall within the same clock tick.
    EXPECT_GE(renamed.updatedAt, chapter.updatedAt);
    EXPECT_EQ(fx.work(work.id).updatedAt, renamed.updatedAt);
    EXPECT_THROW(blockingWait(fx.repository->renameChapter(QStringLiteral("missing"), QStringLiteral("x"))),
                 StateError);
}

TEST_F(StoryChaptersTest, WorkStatisticsCountEveryKindAndEmptyWorks) {
    const StoryWork work = fx.newWork();
    fx.putChapter(work.id, PlumetChapterKind::preface, 0, 10);
    fx.putChapter(work.id, PlumetChapterKind::chapter, 1, 200);
    fx.putChapter(work.id, PlumetChapterKind::appendix, 2, 3);
    const StoryWork other = fx.newWork();
    fx.putChapter(other.id, PlumetChapterKind::chapter, 0, 7);
    auto refresh = [&](QString workId) {
        // The coroutine reads its captures from this closure object, so the closure is a named
        // variable that lives until blockingWait has returned.
        auto body = [&, workId](DatabaseTransaction &tx) -> QCoro::Task<> {
            co_await fx.repository->_refreshWorkStats(tx, workId, 42);
        };
        blockingWait(fx.db().transaction(body));
    };
    refresh(work.id);
    EXPECT_EQ(fx.work(work.id).chapterCount, 3);
    // 10 + 200 + 3: preface and appendix words count like those of body chapters.
    EXPECT_EQ(fx.work(work.id).wordCount, 213);
    EXPECT_EQ(fx.work(work.id).updatedAt, 42);
    // This work does have a chapter, but putChapter did not count it, so 0 shows that the refresh
    // kept to the id it was given.
    EXPECT_EQ(fx.work(other.id).chapterCount, 0); // untouched

    const StoryWork empty = fx.newWork();
    // Wrong counters are planted so that the zeros below must have been written by the refresh. An
    // SQL SUM over no rows gives NULL, which makes the empty work a case of its own.
    fx.exec(QStringLiteral("UPDATE story_works SET chapter_count = 9, word_count = 9 WHERE id = ?"),
            {SqlValue(empty.id)});
    refresh(empty.id);
    EXPECT_EQ(fx.work(empty.id).chapterCount, 0);
    EXPECT_EQ(fx.work(empty.id).wordCount, 0);
    EXPECT_TRUE(list(empty.id).isEmpty());
}

TEST_F(StoryChaptersTest, LookupsOfMissingRowsFail) {
    EXPECT_THROW(fx.work(QStringLiteral("nope")), StateError);
    EXPECT_THROW(fx.chapter(QStringLiteral("nope")), StateError);
    // The checks above already require the exception; this block looks at its text.
    try {
        fx.chapter(QStringLiteral("nope"));
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No element"));
    }
}

TEST_F(StoryChaptersTest, NumberingSettingsComeFromTheWorkTags) {
    struct Case {
        QString tagsJson;
        ChapterNumberingSettings expected;
    };
    // The style is read from the text after the tag's colon, with outer spaces removed, so "
    // hui-cn " gives huiCn. A blank value is passed over and a later tag can still supply the
    // style, as ke-cn does. Text that is no JSON, an object in place of an array and an unknown
    // style all fall back to false and chapterArabic.
    const QList<Case> cases = {
        {"[\"config:chapter_number_style: hui-cn \"]", {false, ChapterNumberStyle::huiCn}},
        {"[\"config:auto_chapter_numbering\",\"config:chapter_number_style:\"]",
         {true, ChapterNumberStyle::chapterArabic}},
        {"{\"config:auto_chapter_numbering\":1}", {false, ChapterNumberStyle::chapterArabic}},
        {"not json", {false, ChapterNumberStyle::chapterArabic}},
        {"[\"config:chapter_number_style:  \",\"config:chapter_number_style:ke-cn\"]",
         {false, ChapterNumberStyle::keCn}},
        {"[\"config:chapter_number_style:unknown\"]", {false, ChapterNumberStyle::chapterArabic}},
    };
    const StoryWork work = fx.newWork();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tagsJson.toStdString());
        // Plain SQL lets the column hold text that is not a JSON array of tags.
        fx.exec(QStringLiteral("UPDATE story_works SET tags_json = ? WHERE id = ?"),
                {SqlValue(c.tagsJson), SqlValue(work.id)});
        EXPECT_EQ(blockingWait(fx.repository->getChapterNumberingSettings(work.id)), c.expected);
    }
    EXPECT_THROW(blockingWait(fx.repository->getChapterNumberingSettings(QStringLiteral("nope"))), StateError);
}

// The total is divided by the words per chapter and rounded up: 3001 / 3000 gives 2, and 100000 /
// 3000 = 33.3 gives 34. A zero total, a negative divisor or a missing value gives no count, not 0.
// The function depends on its arguments alone, so no fixture is needed.
TEST(StoryPlannedChapterCount, DividesRoundingUpAndTreatsMissingValuesAsNone) {
    using R = std::optional<qint64>;
    EXPECT_EQ(StoryRepository::_derivePlannedChapterCount(0, 3000), R());
    EXPECT_EQ(StoryRepository::_derivePlannedChapterCount(3000, 3000), R(1));
    EXPECT_EQ(StoryRepository::_derivePlannedChapterCount(3001, 3000), R(2));
    EXPECT_EQ(StoryRepository::_derivePlannedChapterCount(100000, 3000), R(34));
    EXPECT_EQ(StoryRepository::_derivePlannedChapterCount(std::nullopt, 3000), R());
    EXPECT_EQ(StoryRepository::_derivePlannedChapterCount(3000, -1), R());
}

TEST_F(StoryChaptersTest, UpdateChapterOutlineChangesTheSourceOnlyWithTheSummary) {
    const StoryWork work = fx.newWork();
    const StoryChapter chapter = add(work.id, PlumetChapterKind::chapter);
    // The summary comes before the title here, and both are strings, so swapped arguments would
    // still compile.
    const StoryChapter first = blockingWait(fx.repository->updateChapterOutline(
        chapter.id, QStringLiteral("概要"), QStringLiteral("标题"), QStringLiteral("ai")));
    EXPECT_EQ(first.summary, QStringLiteral("概要"));
    EXPECT_EQ(first.title, QStringLiteral("标题"));
    EXPECT_EQ(first.summarySource, QStringLiteral("ai"));
    ASSERT_TRUE(first.summaryUpdatedAt);
    EXPECT_EQ(first.revision, chapter.revision);

    // A known time makes it visible whether the next call touches the summary's timestamp.
    fx.exec(QStringLiteral("UPDATE story_chapters SET summary_updated_at = 7"));
    const StoryChapter renamed =
        blockingWait(fx.repository->updateChapterOutline(chapter.id, QStringLiteral("概要"), QStringLiteral("新标题")));
    EXPECT_EQ(renamed.title, QStringLiteral("新标题"));
    // The summary is the same text as before, so the source stays "ai" and the time stays 7,
    // although the title changed and no source was passed.
    EXPECT_EQ(renamed.summarySource, QStringLiteral("ai"));
    EXPECT_EQ(renamed.summaryUpdatedAt, 7);
    EXPECT_EQ(fx.work(work.id).updatedAt, renamed.updatedAt);

    // A trailing space is a change.
    const StoryChapter edited = blockingWait(
        fx.repository->updateChapterOutline(chapter.id, QStringLiteral("概要 "), QStringLiteral("新标题")));
    // No source was passed here either, but now the summary differs, so it counts as written by
    // hand and gets a new time.
    EXPECT_EQ(edited.summarySource, QStringLiteral("manual"));
    EXPECT_NE(edited.summaryUpdatedAt, 7);
    EXPECT_THROW(blockingWait(fx.repository->updateChapterOutline(QStringLiteral("nope"), QString(), QString())),
                 StateError);
}

} // namespace
