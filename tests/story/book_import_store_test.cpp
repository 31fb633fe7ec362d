/*
 * Checks importing a whole book through the repository and the coordinator, with chapter bodies
 * held as real files next to the database rows. An import is compared with chapters added and
 * saved one by one, then made to fail and to collide with an existing work, and finally driven
 * from a text file through parsing to storage. The repository and coordinator calls are
 * asynchronous, so blockingWait turns each into a plain result or a thrown exception before the
 * next step. Rows are read back through the repository, while leftover rows and files are looked
 * up through the fixture.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/application/book_import_coordinator.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_content_hash.h"

#include <QCoreApplication>
#include <QThread>

#include <ostream>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The story fixture's database with the real file store behind the repository, so the
// batch path of chapter files is the one exercised.
class BookImportStoreTest : public ::testing::Test {
protected:
    test::StoryFixture fx;
    // The initializer reads fx.database, so this member must stay declared after fx. Members are
    // destroyed in reverse order, so the fixture also outlives this reference to the repository.
    std::shared_ptr<StoryRepository> repository =
        std::make_shared<StoryRepository>(fx.database, createPlatformChapterDocumentStore());
};

// Leaves the id unset; a test that must know the id beforehand assigns it itself.
StoryWorkDraft importStoreDraft(const QString &title) {
    StoryWorkDraft draft;
    draft.title = title;
    draft.author = QStringLiteral("作者");
    draft.primaryGenre = toStorage(PlumetGenre::longNovel);
    draft.sourceType = QStringLiteral("user");
    return draft;
}

// The columns an import must set as adding and saving a chapter would; ids, paths and
// times differ.
struct ImportStoreRowShape {
    QString kind;
    QString title;
    qint64 sortOrder;
    QString status;
    std::optional<QString> contentFormat;
    std::optional<QString> contentHash;
    qint64 wordCount;
    qint64 revision;
    bool edited;
    bool hasPath;
    std::optional<QString> parentId;
    QString summary;

    // Compares member by member, so a new field counts at once, but importStoreShape must fill it
    // and PrintTo should show it. An absent optional differs from one that holds an empty string.
    bool operator==(const ImportStoreRowShape &) const = default;

    // GoogleTest finds this by argument-dependent lookup and prints readable values when a
    // comparison fails. An absent optional shows as "-".
    friend void PrintTo(const ImportStoreRowShape &s, std::ostream *os) {
        *os << s.kind.toStdString() << '|' << s.title.toStdString() << '|' << s.sortOrder << '|' << s.status.toStdString()
            << '|' << s.contentFormat.value_or(QStringLiteral("-")).toStdString() << '|'
            << s.contentHash.value_or(QStringLiteral("-")).toStdString() << '|' << s.wordCount << '|' << s.revision << '|'
            << s.edited << '|' << s.hasPath << '|' << s.parentId.value_or(QStringLiteral("-")).toStdString() << '|'
            << s.summary.toStdString();
    }
};

ImportStoreRowShape importStoreShape(const StoryChapter &row) {
    // The values are matched to the fields by position, so swapping two neighbours of one type,
    // such as kind and title, would still compile.
    return {row.kind,          row.title,     row.sortOrder, row.status,
            row.contentFormat, row.contentHash, row.wordCount, row.revision,
            row.lastEditedAt.has_value(), row.contentPath.has_value(), row.parentId, row.summary};
}

} // namespace

TEST_F(BookImportStoreTest, ImportedChaptersMatchAddedAndSavedOnes) {
    // The bodies cover a heading repeated in mixed Chinese and Latin text, a null string and a
    // single character.
    const QList<StoryChapterImport> chapters{{QStringLiteral("第一章"), QStringLiteral("第一章 开端\n她推开窗。Alice said hi.")},
                                             {QStringLiteral("空章"), QString()},
                                             {QStringLiteral("第三章"), QStringLiteral("风")}};
    const StoryWork imported = blockingWait(repository->importWork(importStoreDraft(QStringLiteral("导入")), chapters));

    const StoryWork made = blockingWait(repository->createWork(importStoreDraft(QStringLiteral("手写"))));
    for (const auto &chapter : chapters) {
        const StoryChapter added = blockingWait(repository->addChapter(StoryChapterDraft{chapter.title}, made.id));
        // The empty chapter is saved too, so its expected revision and edited flag are those of a
        // row after a save, not of one merely added.
        blockingWait(repository->saveChapterMarkdown(added.id, chapter.markdown));
    }

    const QList<StoryChapter> importedRows = blockingWait(repository->listChapters(imported.id));
    const QList<StoryChapter> madeRows = blockingWait(repository->listChapters(made.id));
    // The sizes are asserted because the loop below indexes both lists up to 2.
    ASSERT_EQ(importedRows.size(), 3);
    ASSERT_EQ(madeRows.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(importStoreShape(importedRows.at(i)), importStoreShape(madeRows.at(i))) << i;
        // QString treats null and empty as equal, so the empty chapter may come back as either.
        EXPECT_EQ(blockingWait(repository->readChapterMarkdown(importedRows.at(i).id)), chapters.at(i).markdown);
    }
    // The row comparison would pass if both paths stored the same wrong hash, so one is checked
    // against the hash function itself.
    EXPECT_EQ(importedRows.at(0).contentHash, storyContentHash(chapters.at(0).markdown));

    const StoryWork importedWork = blockingWait(repository->getWorkOrThrow(imported.id));
    const StoryWork madeWork = blockingWait(repository->getWorkOrThrow(made.id));
    EXPECT_EQ(importedWork.chapterCount, 3);
    EXPECT_EQ(importedWork.wordCount, madeWork.wordCount);
    EXPECT_EQ(importedWork.author, QStringLiteral("作者"));
    EXPECT_EQ(importedWork.sourceType, QStringLiteral("user"));
    EXPECT_TRUE(test::findOrphans(fx.db()).isEmpty());
}

TEST_F(BookImportStoreTest, AFailedImportLeavesNoWorkRowNorFile) {
    // A failing chapter insert rolls the whole import back, and the bodies go again.
    fx.exec(QStringLiteral("CREATE TRIGGER import_store_fail BEFORE INSERT ON story_chapters "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    StoryWorkDraft draft = importStoreDraft(QStringLiteral("失败"));
    // A failed import returns no work, so the id is fixed here to let the chapter folder be looked
    // up afterwards.
    draft.id = QStringLiteral("w-failed");
    const QList<StoryChapterImport> chapters{{QStringLiteral("一"), QStringLiteral("甲")}, {QStringLiteral("二"), QStringLiteral("乙")}};
    EXPECT_THROW(blockingWait(repository->importWork(draft, chapters)), AppException);
    // ABORT undoes just the failing statement, so a work row inserted earlier disappears only if
    // the surrounding transaction is rolled back.
    EXPECT_EQ(fx.rows(QStringLiteral("story_works")), 0);
    EXPECT_TRUE(fx.chapterFiles(QStringLiteral("w-failed")).isEmpty());
    fx.exec(QStringLiteral("DROP TRIGGER import_store_fail"));

    // An id that names an existing work is refused before its folder is touched.
    const StoryWork existing = blockingWait(repository->importWork(draft, chapters));
    const QStringList files = fx.chapterFiles(existing.id);
    ASSERT_EQ(files.size(), 2);
    EXPECT_THROW(blockingWait(repository->importWork(draft, chapters)), StateError);
    EXPECT_EQ(fx.chapterFiles(existing.id), files);
    EXPECT_EQ(blockingWait(repository->listChapters(existing.id)).size(), 2);
}

TEST_F(BookImportStoreTest, CoordinatorParsesInTheBackgroundAndStoresByGenre) {
    const QString path = fx.root.file(QStringLiteral("长夜.txt"));
    // The line before the first heading ends up in neither chapter body, and the file name
    // supplies the title 长夜.
    test::writeFile(path, QStringLiteral("序言\n第一章 起\n甲\n第二章 承\n乙\n").toUtf8());
    const ImportedBook book = blockingWait(BookImportCoordinator::parseTxtFile(path));
    EXPECT_EQ(book.title, QStringLiteral("长夜"));
    ASSERT_EQ(book.chapters.size(), 2);

    BookImportCoordinator coordinator(repository);
    const StoryWork novel = blockingWait(coordinator.storeBook(book, PlumetGenre::longNovel));
    EXPECT_EQ(novel.title, QStringLiteral("长夜"));
    EXPECT_EQ(novel.primaryGenre, toStorage(PlumetGenre::longNovel));
    EXPECT_EQ(novel.author, QString());
    const QList<StoryChapter> chapters = blockingWait(repository->listChapters(novel.id));
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_EQ(chapters.at(1).title, QStringLiteral("第二章"));
    // The title keeps only 第二章, while the body keeps the full heading line and loses the final
    // line break.
    EXPECT_EQ(blockingWait(repository->readChapterMarkdown(chapters.at(1).id)), QStringLiteral("第二章 承\n乙"));

    // A genre that keeps one body gets the chapters merged.
    const StoryWork article = blockingWait(coordinator.storeBook(book, PlumetGenre::article));
    const QList<StoryChapter> body = blockingWait(repository->listChapters(article.id));
    ASSERT_EQ(body.size(), 1);
    EXPECT_EQ(body.at(0).title, QStringLiteral("正文"));
    // Each chapter becomes a "# " heading with its title, a blank line and its body, and a blank
    // line separates the chapters.
    EXPECT_EQ(blockingWait(repository->readChapterMarkdown(body.at(0).id)),
              QStringLiteral("# 第一章\n\n第一章 起\n甲\n\n# 第二章\n\n第二章 承\n乙"));

    // Failures and progress come back on the caller's thread.
    EXPECT_THROW(blockingWait(BookImportCoordinator::parseTxtBytes(QByteArray("\xff"), QStringLiteral("x.txt"))), AppException);
    // A parse this quick is often done before the await: the progress must still come first.
    for (int round = 0; round < 20; ++round) {
        // The list is new in each round and is filled by reference from the callback, so it must
        // outlive the wait.
        QList<QThread *> progressThreads;
        EXPECT_THROW(blockingWait(BookImportCoordinator::parseEpubBytes(
                         QByteArray("not a zip"), [&](const ImportProgress &) { progressThreads.append(QThread::currentThread()); })),
                     BookFormatException);
        // Exactly one report is expected, made on the application's thread. One delivered after
        // the exception would find the list still empty here.
        ASSERT_EQ(progressThreads, QList<QThread *>{QCoreApplication::instance()->thread()}) << round;
    }
}
