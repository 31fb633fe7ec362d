/*
 * Checks that a chapter's body file and its database row stay in step through saves, reads,
 * failures and overlapping calls. A save writes the file first and then updates the row and the
 * work in a transaction, so the tests look at both sides after a failure in either step. The
 * fixture's store counts reads and writes, and its hooks let a test delay or fail a write or
 * change the row in the middle of a read. Work on one chapter is queued by a lock per chapter,
 * which the last tests drive directly.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_content_hash.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace inkvale;
using namespace std::chrono_literals;

namespace {

class StoryBodiesTest : public ::testing::Test {
public:
    void SetUp() override {
        // The new chapter has revision 1 and an existing empty body file; the expected revisions
        // and the "nothing changed" cases below build on that.
        work = fx.newWork();
        StoryChapterDraft draft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
        chapter = blockingWait(fx.repository->addChapter(draft, work.id));
    }

    // When plain text is given, the word count is taken from it instead of from the Markdown.
    void save(const QString &markdown, std::optional<QString> plain = std::nullopt) {
        blockingWait(fx.repository->saveChapterMarkdown(chapter.id, markdown, plain));
    }
    // Reads the file directly, past the store, so the read counter and the repository's format
    // rules play no part.
    QString body() const { return QString::fromUtf8(test::readFile(fx.bodyPath(work.id, chapter.id))); }
    StoryChapter row() { return fx.chapter(chapter.id); }
    std::optional<QString> read() { return blockingWait(fx.repository->readChapterMarkdown(chapter.id)); }

    test::StoryFixture fx;
    StoryWork work;
    StoryChapter chapter;
};

// Row state x input -> whether the file and the row are written, and the revision after.
TEST_F(StoryBodiesTest, SaveWritesOnlyWhenSomethingChanged) {
    struct Case {
        const char *name;
        std::function<void(StoryBodiesTest &)> arrange;
        QString markdown;
        std::optional<QString> plain;
        bool written;
    };
    // Most rows save the empty text the chapter already has, so the hash matches and one other
    // difference decides: the count, the path or the lost file. "!!" has no countable word and
    // gives 0 like the row, hence no write.
    const QList<Case> cases = {
        {"same empty text as the new chapter", {}, QString(), std::nullopt, false},
        {"new text", {}, QStringLiteral("Hello world 你好"), std::nullopt, true},
        {"same hash, other plain-text count", {}, QString(), QStringLiteral("two words"), true},
        {"row without content path",
         [](StoryBodiesTest &t) { t.fx.exec(QStringLiteral("UPDATE story_chapters SET content_path = NULL")); },
         QString(), std::nullopt, true},
        {"body file removed behind the repository's back",
         [](StoryBodiesTest &t) { QFile::remove(t.fx.bodyPath(t.work.id, t.chapter.id)); }, QString(), std::nullopt,
         true},
        {"plain text that counts like the row", {}, QString(), QStringLiteral("!!"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Rows with {} hold an empty std::function, and calling one would throw
        // std::bad_function_call.
        if (c.arrange) c.arrange(*this);
        const StoryChapter before = row();
        // A value no real save would produce: if the work is touched it takes the chapter's new
        // time, otherwise the 1 stays.
        fx.exec(QStringLiteral("UPDATE story_works SET updated_at = 1"));
        // The store's counters run on through all cases, so only the difference belongs to this
        // one.
        const int writesBefore = fx.store->writes;
        save(c.markdown, c.plain);
        const StoryChapter after = row();
        EXPECT_EQ(fx.store->writes - writesBefore, c.written ? 1 : 0);
        if (c.written) {
            EXPECT_EQ(after.revision, before.revision + 1);
            EXPECT_EQ(after.contentHash, storyContentHash(c.markdown));
            EXPECT_EQ(after.contentPath, QStringLiteral("works/%1/chapters/%2.md").arg(work.id, chapter.id));
            EXPECT_EQ(after.contentFormat, QStringLiteral("markdown"));
            EXPECT_EQ(after.lastEditedAt, after.updatedAt);
            EXPECT_EQ(body(), c.markdown);
            EXPECT_EQ(fx.work(work.id).updatedAt, after.updatedAt);
            // The totals are equal because this work has a single chapter.
            EXPECT_EQ(fx.work(work.id).wordCount, after.wordCount);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(fx.work(work.id).updatedAt, 1);
        }
    }
}

TEST_F(StoryBodiesTest, SavingTheSameTextTwiceWritesOnce) {
    save(QStringLiteral("# 标题\n\n正文 text"));
    const StoryChapter first = row();
    EXPECT_EQ(first.revision, 2);
    // Four Chinese characters count one each and "text" counts one, giving 5; the heading mark
    // counts nothing.
    EXPECT_EQ(first.wordCount, 5);
    save(QStringLiteral("# 标题\n\n正文 text"));
    EXPECT_EQ(row(), first);
    EXPECT_EQ(fx.store->writes, 1);
    EXPECT_EQ(read(), QStringLiteral("# 标题\n\n正文 text"));
}

// A restored body lives under a name of its own; the first save moves the chapter to its own
// document, and the restored one goes once nothing names it.
TEST_F(StoryBodiesTest, ABodyInARestoreDocumentIsSavedToTheChaptersOwnDocument) {
    // The name is the chapter's id with a suffix, so the chapter's own document can exist beside
    // it.
    const QString restored = chapter.id + QStringLiteral(".restore.0b6f6c1e-1111-4222-8333-444455556666");
    test::writeFile(fx.bodyPath(work.id, restored), "restored text");
    // Path and hash are set together, so the row fully describes the restored file as its body.
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_path = ?, content_hash = ?"),
            {SqlValue(QStringLiteral("works/%1/chapters/%2.md").arg(work.id, restored)),
             SqlValue(storyContentHash(QStringLiteral("restored text")))});
    // The read follows the path in the row; the chapter's own file is still empty here.
    EXPECT_EQ(read(), QStringLiteral("restored text"));

    save(QStringLiteral("edited"));
    EXPECT_EQ(row().contentPath, QStringLiteral("works/%1/chapters/%2.md").arg(work.id, chapter.id));
    EXPECT_EQ(body(), QStringLiteral("edited"));
    EXPECT_FALSE(QFileInfo::exists(fx.bodyPath(work.id, restored)));
    // Listing the folder also shows that the move left no other file behind.
    EXPECT_EQ(fx.chapterFiles(work.id), QStringList{chapter.id + QStringLiteral(".md")});
    EXPECT_EQ(read(), QStringLiteral("edited"));
}

TEST_F(StoryBodiesTest, ReadResolvesTheFormatFromTheRow) {
    // The files share a base name but differ in content (the .md file is still empty), so the
    // returned text tells which one was opened.
    test::writeFile(fx.bodyPath(work.id, chapter.id, QStringLiteral(".txt")), "raw text");
    test::writeFile(fx.bodyPath(work.id, chapter.id, QStringLiteral(".json")), "[]");
    struct Case {
        std::optional<QString> format;
        std::optional<QString> path;
        std::optional<QString> expected;
        bool readsFile;
    };
    const QString base = QStringLiteral("works/%1/chapters/%2").arg(work.id, chapter.id);
    // A known format name wins over the extension: "rawtext" with an .md path reads the .txt file.
    // Without a known name the extension decides, in any case, and without a path the body is
    // Markdown. Paragraph JSON gives nullopt without touching a file.
    const QList<Case> cases = {
        {QStringLiteral("paragraph_json"), base + ".md", std::nullopt, false},
        {std::nullopt, base + ".JSON", std::nullopt, false},
        {std::nullopt, base + ".txt", QStringLiteral("raw text"), true},
        {std::nullopt, base + ".TXT", QStringLiteral("raw text"), true},
        {std::nullopt, std::nullopt, QString(), true},
        {QStringLiteral("rawtext"), base + ".md", QStringLiteral("raw text"), true},
        {QStringLiteral("Markdown"), base + ".txt", QStringLiteral("raw text"), true}, // names are case-sensitive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.format.value_or("-") + " " + c.path.value_or("-")).toStdString());
        fx.exec(QStringLiteral("UPDATE story_chapters SET content_format = ?, content_path = ?"),
                {c.format ? SqlValue(*c.format) : SqlValue(), c.path ? SqlValue(*c.path) : SqlValue()});
        const int readsBefore = fx.store->reads;
        EXPECT_EQ(read(), c.expected);
        EXPECT_EQ(fx.store->reads - readsBefore, c.readsFile ? 1 : 0);
    }
    QFile::remove(fx.bodyPath(work.id, chapter.id));
    // The path still ends in .txt from the last case and that file exists, so nullopt shows that
    // the format sent the read to the removed .md file. A lost file gives nullopt, a missing
    // chapter throws.
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_format = 'markdown'"));
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_THROW(blockingWait(fx.repository->readChapterMarkdown(QStringLiteral("nope"))), StateError);
}

TEST_F(StoryBodiesTest, InvalidUtf8BodyFailsTheRead) {
    // The bytes FF and FE cannot occur in UTF-8; the read has to fail instead of returning text
    // with replacement characters.
    test::writeFile(fx.bodyPath(work.id, chapter.id), QByteArray("ok \xff\xfe"));
    EXPECT_THROW(read(), ChapterContentFileReadException);
}

TEST_F(StoryBodiesTest, VerifiedSourceMatchesTheRowOrFails) {
    // Missing file, empty-text hash: the empty body.
    QFile::remove(fx.bodyPath(work.id, chapter.id));
    // The row still has the hash of the empty text from its creation, so the missing file counts
    // as matching, where a plain read of a lost body gives nullopt.
    const StoryChapterSourceSnapshot empty = blockingWait(fx.repository->readVerifiedChapterSource(chapter.id));
    EXPECT_EQ(empty.markdown, QString());
    EXPECT_EQ(empty.chapter, row());

    save(QStringLiteral("正文"));
    const StoryChapterSourceSnapshot saved = blockingWait(fx.repository->readVerifiedChapterSource(chapter.id));
    EXPECT_EQ(saved.markdown, QStringLiteral("正文"));
    EXPECT_EQ(saved.chapter.revision, 2);

    // The message is compared because a missing chapter throws StateError too, and the type alone
    // would not tell the two apart.
    const auto expectChanged = [&](const char *name) {
        SCOPED_TRACE(name);
        try {
            blockingWait(fx.repository->readVerifiedChapterSource(chapter.id));
            ADD_FAILURE() << "no failure";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Chapter source changed while preparing analysis."));
        }
    };
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_hash = NULL"));
    expectChanged("no hash");
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_hash = '  '"));
    expectChanged("blank hash");
    // The right hash is put back first, so the altered file is the only thing left that does not
    // match.
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_hash = ?"),
            {SqlValue(storyContentHash(QStringLiteral("正文")))});
    test::writeFile(fx.bodyPath(work.id, chapter.id), "changed on disk");
    expectChanged("body does not match");

    // Brings file and row into agreement again before the next case.
    save(QStringLiteral("again"));
    // A save lands between the two row reads.
    fx.store->afterRead = [this](QString) -> QCoro::Task<> {
        fx.store->afterRead = nullptr;
        // Only the revision moves, so text and hash still agree and a check of the hash alone
        // would pass.
        const QString sql = QStringLiteral("UPDATE story_chapters SET revision = revision + 1");
        co_await fx.db().execute(sql);
    };
    expectChanged("revision raised between the reads");
    EXPECT_THROW(blockingWait(fx.repository->readVerifiedChapterSource(QStringLiteral("nope"))), StateError);
}

TEST_F(StoryBodiesTest, AFailedFileWriteLeavesRowAndCounters) {
    fx.store->beforeWrite = [](QString, QString) -> QCoro::Task<> {
        throw AppException(QStringLiteral("disk_full"), QStringLiteral("disk full"));
        // Never reached, but it makes the lambda a coroutine: the exception is then kept in the
        // task and rethrown where the store's caller awaits it.
        co_return;
    };
    const StoryChapter before = row();
    const StoryWork workBefore = fx.work(work.id);
    EXPECT_THROW(save(QStringLiteral("lost")), AppException);
    EXPECT_EQ(row(), before);
    EXPECT_EQ(fx.work(work.id), workBefore);
    EXPECT_EQ(body(), QString());
}

// The file is written before the transaction: when the transaction fails the file already
// holds the new text and the row the old hash, so the next save of that text writes again.
TEST_F(StoryBodiesTest, AFailedTransactionAfterTheFileWriteIsRepairedByTheNextSave) {
    fx.exec(QStringLiteral("CREATE TRIGGER fail_chapter_update BEFORE UPDATE ON story_chapters "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    EXPECT_ANY_THROW(save(QStringLiteral("new text")));
    EXPECT_EQ(body(), QStringLiteral("new text"));
    // The row keeps the hash and revision 1 it had before, although the file has moved on.
    EXPECT_EQ(row().contentHash, QStringLiteral("811c9dc5"));
    EXPECT_EQ(row().revision, 1);
    fx.exec(QStringLiteral("DROP TRIGGER fail_chapter_update"));
    save(QStringLiteral("new text"));
    EXPECT_EQ(row().contentHash, storyContentHash(QStringLiteral("new text")));
    EXPECT_EQ(row().revision, 2);
    // One write from the failed save and one from its repeat. The repeat is not skipped although
    // the file already holds the text, because the row's hash decides.
    EXPECT_EQ(fx.store->writes, 2);
}

TEST_F(StoryBodiesTest, OverlappingSavesRunInCallOrderAndAFailureDoesNotBlockTheNext) {
    QStringList events;
    fx.store->beforeWrite = [&events](QString, QString text) -> QCoro::Task<> {
        events << QStringLiteral("start ") + text;
        // The first save is the slowest, so if the saves ran side by side the second would fail
        // before the first had ended.
        if (text == QStringLiteral("first")) co_await QCoro::sleepFor(60ms);
        if (text == QStringLiteral("second")) {
            co_await QCoro::sleepFor(10ms);
            events << QStringLiteral("fail ") + text;
            throw AppException(QStringLiteral("disk_full"), QStringLiteral("disk full"));
        }
        events << QStringLiteral("end ") + text;
    };
    // All three are called before any is waited for, so they overlap and have to queue.
    auto first = fx.repository->saveChapterMarkdown(chapter.id, QStringLiteral("first"));
    auto second = fx.repository->saveChapterMarkdown(chapter.id, QStringLiteral("second"));
    auto third = fx.repository->saveChapterMarkdown(chapter.id, QStringLiteral("third"));
    blockingWait(std::move(first));
    EXPECT_THROW(blockingWait(std::move(second)), AppException);
    blockingWait(std::move(third));
    EXPECT_EQ(events,
              (QStringList{"start first", "end first", "start second", "fail second", "start third", "end third"}));
    EXPECT_EQ(body(), QStringLiteral("third"));
    // From revision 1 the first save gives 2, the failed one adds nothing and the third gives 3.
    EXPECT_EQ(row().revision, 3);
}

TEST_F(StoryBodiesTest, ChapterLocksQueueByChapterAndReleaseOnFailure) {
    QStringList events;
    auto holder = [&](QString name, std::chrono::milliseconds wait, bool fail) -> QCoro::Task<int> {
        events << name + QStringLiteral(" start");
        co_await QCoro::sleepFor(wait);
        events << name + QStringLiteral(" end");
        // Thrown while the lock is held, so a3 can only run if a failure releases it too.
        if (fail) throw StateError(name);
        co_return int(wait.count());
    };
    // The functions are named locals, so the lambdas and the references they capture outlive the
    // suspended tasks.
    const std::function<QCoro::Task<int>()> a1 = [&] { return holder(QStringLiteral("a1"), 40ms, false); };
    const std::function<QCoro::Task<int>()> a2 = [&] { return holder(QStringLiteral("a2"), 5ms, true); };
    const std::function<QCoro::Task<int>()> a3 = [&] { return holder(QStringLiteral("a3"), 5ms, false); };
    const std::function<QCoro::Task<int>()> b1 = [&] { return holder(QStringLiteral("b1"), 5ms, false); };
    auto t1 = fx.repository->withChapterSourceLock(QStringLiteral("A"), a1);
    auto t2 = fx.repository->withChapterSourceLock(QStringLiteral("A"), a2);
    auto t3 = fx.repository->withChapterSourceLock(QStringLiteral("A"), a3);
    // B needs 5 ms and a1 holds A for 40 ms, so b1 ends first only if another chapter's lock does
    // not wait for A.
    auto t4 = fx.repository->withChapterSourceLock(QStringLiteral("B"), b1);
    // The lock hands on what its holder returns, here the wait in milliseconds.
    EXPECT_EQ(blockingWait(std::move(t1)), 40);
    EXPECT_THROW(blockingWait(std::move(t2)), StateError);
    EXPECT_EQ(blockingWait(std::move(t3)), 5);
    blockingWait(std::move(t4));
    // B ran beside A; A's holders one after another in call order.
    EXPECT_LT(events.indexOf("b1 end"), events.indexOf("a1 end"));
    // Events of B are filtered out, since their place among those of A is not fixed.
    EXPECT_EQ(events.filter(QRegularExpression(QStringLiteral("^a"))),
              (QStringList{"a1 start", "a1 end", "a2 start", "a2 end", "a3 start", "a3 end"}));
    EXPECT_FALSE(fx.repository->chapterSourceMutex(QStringLiteral("A"))->isLocked());
}

// Holding A while waiting for B is fine; a second caller for A waits for the whole of it.
TEST_F(StoryBodiesTest, AHolderOfOneChapterCanTakeAnother) {
    QStringList events;
    const std::function<QCoro::Task<>()> inner = [&]() -> QCoro::Task<> {
        events << QStringLiteral("B");
        co_return;
    };
    const std::function<QCoro::Task<>()> outer = [&]() -> QCoro::Task<> {
        co_await fx.repository->withChapterSourceLock(QStringLiteral("B"), inner);
        // Taking and releasing B inside must not give up A.
        EXPECT_TRUE(fx.repository->chapterSourceMutex(QStringLiteral("A"))->isLocked());
        events << QStringLiteral("A");
    };
    const std::function<QCoro::Task<>()> next = [&]() -> QCoro::Task<> {
        events << QStringLiteral("A again");
        co_return;
    };
    auto first = fx.repository->withChapterSourceLock(QStringLiteral("A"), outer);
    auto second = fx.repository->withChapterSourceLock(QStringLiteral("A"), next);
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    EXPECT_EQ(events, (QStringList{"B", "A", "A again"}));
}

TEST_F(StoryBodiesTest, SavingAMissingChapterFailsBeforeAnyWrite) {
    // The chapter is looked up before the file is written, so an unknown id leaves no stray file.
    EXPECT_THROW(blockingWait(fx.repository->saveChapterMarkdown(QStringLiteral("nope"), QStringLiteral("x"))),
                 StateError);
    EXPECT_EQ(fx.store->writes, 0);
}

TEST_F(StoryBodiesTest, ALoneSurrogateSavesAndVerifiesAsTheReplacementCharacter) {
    QString text = QStringLiteral("ab");
    // Half of a surrogate pair has no UTF-8 form, so encoding the body for the file turns it into
    // U+FFFD.
    text.insert(1, QChar(0xD800));
    save(text);
    // The verified read compares the text from the file with the stored hash. It passes only if
    // that hash fits the replaced character; otherwise each such chapter would be taken for
    // changed.
    const StoryChapterSourceSnapshot snapshot = blockingWait(fx.repository->readVerifiedChapterSource(chapter.id));
    EXPECT_EQ(snapshot.markdown, QStringLiteral("a\uFFFDb"));
}

} // namespace
