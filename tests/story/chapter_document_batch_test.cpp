/*
 * Checks that creating several chapter bodies in one call is all or nothing. One test covers a
 * good batch and a batch that names an existing body; the other makes each write step fail in turn
 * through AtomicFile's step hook. Both judge the outcome by listing the chapters folder on disk.
 */
#include "features/story/data/chapter_document_store_factory.h"

#include "app/platform/app_tasks.h"
#include "shared/data/atomic_file.h"
#include "shared/data/file_system_exception.h"

#include "test_support.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Hidden files are listed too, so a temporary left behind would show. A folder that doesn't exist
// gives an empty list.
QStringList chapterBatchFiles(const test::TempDataRoot &data) {
    return QDir(data.file(QStringLiteral("plumet_workspace/works/w1/chapters"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ChapterDocumentBatchTest, CreatesNewBodiesTogetherAndNeverOverwrites) {
    test::TempDataRoot data;
    const auto store = createPlatformChapterDocumentStore();
    const QString w1 = QStringLiteral("w1");
    const QList<ChapterDocumentWrite> writes{{QStringLiteral("c1"), QStringLiteral("第一章\n甲")},
                                             {QStringLiteral("c2"), QStringLiteral("乙") + QChar(0xD800)}};
    const auto refs = blockingWait(store->createChapterContents(writes, w1));
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs.at(1).relativePath, QStringLiteral("works/w1/chapters/c2.md"));
    EXPECT_EQ(blockingWait(store->readChapterContent(QStringLiteral("c1"), w1)), QStringLiteral("第一章\n甲"));
    EXPECT_EQ(blockingWait(store->readChapterContent(QStringLiteral("c2"), w1)), QStringLiteral("乙\uFFFD"));
    EXPECT_EQ(chapterBatchFiles(data), (QStringList{QStringLiteral("c1.md"), QStringLiteral("c2.md")}));

    // A batch naming an existing body writes nothing at all.
    const QList<ChapterDocumentWrite> clash{{QStringLiteral("c3"), QStringLiteral("丙")}, {QStringLiteral("c1"), QStringLiteral("覆盖")}};
    EXPECT_THROW(blockingWait(store->createChapterContents(clash, w1)), FileSystemException);
    EXPECT_EQ(chapterBatchFiles(data), (QStringList{QStringLiteral("c1.md"), QStringLiteral("c2.md")}));
    EXPECT_EQ(blockingWait(store->readChapterContent(QStringLiteral("c1"), w1)), QStringLiteral("第一章\n甲"));
}

TEST(ChapterDocumentBatchTest, AFailureAtAnyStepLeavesNoFileOfTheBatch) {
    test::TempDataRoot data;
    const auto store = createPlatformChapterDocumentStore();
    // The rounds share one data root, so each relies on the round before having left the folder
    // empty.
    for (const auto failing : {AtomicFile::Step::writeTemporary, AtomicFile::Step::syncTemporary, AtomicFile::Step::replaceTarget,
                               AtomicFile::Step::syncFolder}) {
        int seen = 0;
        AtomicFile::setStepHookForTesting([&](AtomicFile::Step step, const QString &) {
            // Fail on the second file where a step runs per file.
            if (step == failing && ++seen == (failing == AtomicFile::Step::writeTemporary || failing == AtomicFile::Step::replaceTarget ? 2 : 1)) {
                throw AppException(QStringLiteral("injected"), AtomicFile::stepName(step));
            }
        });
        const QList<ChapterDocumentWrite> writes{{QStringLiteral("a"), QStringLiteral("1")},
                                                 {QStringLiteral("b"), QStringLiteral("2")},
                                                 {QStringLiteral("c"), QStringLiteral("3")}};
        EXPECT_THROW(blockingWait(store->createChapterContents(writes, QStringLiteral("w1"))), AppException)
            << AtomicFile::stepName(failing).toStdString();
        EXPECT_TRUE(chapterBatchFiles(data).isEmpty()) << AtomicFile::stepName(failing).toStdString() << ": "
                                                       << chapterBatchFiles(data).join(u',').toStdString();
    }
    // The hook refers to locals of the loop, so it must not stay installed after it.
    AtomicFile::setStepHookForTesting(nullptr);
}
