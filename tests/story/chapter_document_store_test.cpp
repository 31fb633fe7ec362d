/*
 * Checks how the platform's chapter store lays out a workspace on disk: chapter bodies under
 * works/<work>/chapters, images under works/<work>/chapter_assets. Each test gets its own
 * temporary data root, and many write or read files directly, so that the store's view is compared
 * with the real files. The tests pin down which problems are an empty result, which are an
 * exception, and that a refused or failed call leaves existing files alone. Failures during a
 * write come from AtomicFile's step hook, which the fixture removes after each test.
 */
#include "features/story/data/chapter_document_file_store.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/domain/story_content_hash.h"

#include "app/platform/app_tasks.h"
#include "shared/data/atomic_file.h"
#include "shared/data/path_segment.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

class ChapterDocumentStoreTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends a test early, so a hook can't reach the next test or call
    // into locals that are gone.
    void TearDown() override { AtomicFile::setStepHookForTesting(nullptr); }

    QString root() const { return _data.file(QStringLiteral("plumet_workspace")); }
    QString chapters(const QString &workId = QStringLiteral("w1")) const {
        return root() + QStringLiteral("/works/") + workId + QStringLiteral("/chapters");
    }
    // Includes hidden files, so that comparing the whole list also proves no temporary or backup
    // was left.
    QStringList chapterFiles() const { return QDir(chapters()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Declared before the store, so the temporary root is in place when the store is created and
    // is removed after the store is gone.
    test::TempDataRoot _data;
    std::shared_ptr<ChapterDocumentStore> _store = createPlatformChapterDocumentStore();
};

// Resolving a reference creates the workspace folder but not the work's chapters folder. The
// format picks the extension: rawText gives c1.txt.
TEST_F(ChapterDocumentStoreTest, ResolvesReferencesUnderTheWorkspace) {
    const auto ref = blockingWait(_store->resolveRef(QStringLiteral("c1"), ChapterContentFormat::rawText, QStringLiteral("w1")));
    EXPECT_EQ(ref.relativePath, QStringLiteral("works/w1/chapters/c1.txt"));
    EXPECT_EQ(ref.absolutePath, root() + QStringLiteral("/works/w1/chapters/c1.txt"));
    EXPECT_EQ(ref.documentId, QStringLiteral("c1"));
    EXPECT_EQ(ref.format, ChapterContentFormat::rawText);
    EXPECT_TRUE(QFileInfo(root()).isDir());
    EXPECT_FALSE(QFileInfo::exists(chapters()));
}

TEST_F(ChapterDocumentStoreTest, WritesReplacesReadsAndDeletes) {
    const QString w1 = QStringLiteral("w1");
    const QString c1 = QStringLiteral("c1");
    // A chapter that was never written is an empty result, not an error.
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), std::nullopt);
    EXPECT_FALSE(blockingWait(_store->chapterExists(c1, ChapterContentFormat::markdown, w1)));

    const auto ref = blockingWait(_store->writeChapterContent(c1, QStringLiteral("第一稿"), w1));
    EXPECT_EQ(ref.relativePath, QStringLiteral("works/w1/chapters/c1.md"));
    EXPECT_EQ(chapterFiles(), QStringList{QStringLiteral("c1.md")});

    blockingWait(_store->writeChapterContent(c1, QStringLiteral("第二稿"), w1));
    EXPECT_EQ(chapterFiles(), QStringList{QStringLiteral("c1.md")});
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), QStringLiteral("第二稿"));
    EXPECT_TRUE(blockingWait(_store->chapterExists(c1, ChapterContentFormat::markdown, w1)));
    // Existence is asked per format: c1.md on disk doesn't count as a rawText chapter.
    EXPECT_FALSE(blockingWait(_store->chapterExists(c1, ChapterContentFormat::rawText, w1)));

    blockingWait(_store->deleteChapterFile(c1, w1));
    EXPECT_TRUE(chapterFiles().isEmpty());
    // Deleting is repeatable; a missing file is not an error.
    EXPECT_NO_THROW(blockingWait(_store->deleteChapterFile(c1, w1)));
}

// The first call finds a file and keeps its bytes although the given text is empty; the second
// finds none and creates it with the given text.
TEST_F(ChapterDocumentStoreTest, EnsureNeverOverwrites) {
    const QString w1 = QStringLiteral("w1");
    test::writeFile(chapters() + QStringLiteral("/c1.md"), "existing");
    const auto ref = blockingWait(_store->ensureChapterFile(QStringLiteral("c1"), QString(), w1));
    EXPECT_EQ(ref.relativePath, QStringLiteral("works/w1/chapters/c1.md"));
    EXPECT_EQ(test::readFile(ref.absolutePath), QByteArray("existing"));

    blockingWait(_store->ensureChapterFile(QStringLiteral("c2"), QStringLiteral("初始"), w1));
    EXPECT_EQ(test::readFile(chapters() + QStringLiteral("/c2.md")), QByteArray("初始"));
}

// Text that can't be decoded must be reported, since a repaired version could later be saved over
// the original bytes. The two letters of "ok" take offsets 0 and 1, so the bad byte is at offset
// 2, and the message names it along with the ids, the format and the path.
TEST_F(ChapterDocumentStoreTest, InvalidUtf8IsAReadErrorNeverRepaired) {
    const QString path = chapters() + QStringLiteral("/c1.md");
    test::writeFile(path, QByteArray("ok\xFF"));
    try {
        blockingWait(_store->readChapterContent(QStringLiteral("c1"), QStringLiteral("w1")));
        FAIL() << "read invalid UTF-8";
    } catch (const ChapterContentFileReadException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("chapter_content_file_read_failed"));
        EXPECT_EQ(error.toString(),
                  QStringLiteral("ChapterContentFileReadException(workId: w1, chapterId: c1, format: "
                                 "ChapterContentFormat.markdown, path: %1, cause: Invalid UTF-8 byte sequence at "
                                 "offset 2)")
                      .arg(path));
    }
    // An unreadable file is a read error too, not "no chapter".
    test::writeFile(path, "text");
    QFile::setPermissions(path, QFileDevice::Permissions());
    // Some accounts, such as root, can open the file in spite of its permissions. The check runs
    // only where opening really fails.
    if (!QFile(path).open(QIODevice::ReadOnly)) {
        EXPECT_THROW(blockingWait(_store->readChapterContent(QStringLiteral("c1"), QStringLiteral("w1"))),
                     ChapterContentFileReadException);
    }
    // Gives the owner access again before the temporary root is removed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(ChapterDocumentStoreTest, LoneSurrogatesAreWrittenAsReplacementCharacters) {
    const QString text = QStringLiteral("前") + QChar(0xD83D) + QStringLiteral("后");
    blockingWait(_store->writeChapterContent(QStringLiteral("c1"), text, QStringLiteral("w1")));
    const auto reread = blockingWait(_store->readChapterContent(QStringLiteral("c1"), QStringLiteral("w1")));
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(*reread, QStringLiteral("前") + QChar(0xFFFD) + QStringLiteral("后"));
    // The hash of the text in memory must equal the hash of what is read back, or a chapter would
    // look changed right after it was saved. So the hash has to treat a lone surrogate as U+FFFD
    // as well.
    EXPECT_EQ(storyContentHash(*reread), storyContentHash(text));
}

// Work ids and chapter ids become folder and file names, so each must be a single path segment.
// Empty ids, dots, both kinds of slash and control characters are refused by reads, writes and
// deletes alike, whichever of the two ids is the bad one.
TEST_F(ChapterDocumentStoreTest, IdsThatAreNotOneSegmentAreRefusedBeforeAnyPathIsBuilt) {
    test::writeFile(root() + QStringLiteral("/keep.txt"), "keep");
    const QString bad[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                           QStringLiteral("a\\b"), QStringLiteral("../../x"), QStringLiteral("a\nb"),
                           QString::fromUtf16(u"a\0b", 3)};
    const QString ok = QStringLiteral("ok");
    for (const QString &id : bad) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(blockingWait(_store->writeChapterContent(id, QStringLiteral("x"), ok)), InvalidPathSegmentException);
        EXPECT_THROW(blockingWait(_store->writeChapterContent(ok, QStringLiteral("x"), id)), InvalidPathSegmentException);
        EXPECT_THROW(blockingWait(_store->readChapterContent(id, ok)), InvalidPathSegmentException);
        EXPECT_THROW(blockingWait(_store->ensureChapterFile(id, QString(), ok)), InvalidPathSegmentException);
        EXPECT_THROW(blockingWait(_store->deleteChapterFile(ok, id)), InvalidPathSegmentException);
        // If ".." were accepted here, works/.. would be the workspace itself and the delete would
        // take everything in it.
        EXPECT_THROW(blockingWait(_store->deleteWorkFiles(id)), InvalidPathSegmentException);
        // The source file exists, so the id is the only reason for the refusal.
        EXPECT_THROW(blockingWait(_store->persistChapterAsset(id, root() + QStringLiteral("/keep.txt"), ok)),
                     InvalidPathSegmentException);
        EXPECT_THROW(blockingWait(_store->writeWorkAsset("x", QStringLiteral("chapter_assets/c1/a.png"), id)),
                     InvalidPathSegmentException);
    }
    // Not even a works folder was created, although "ok" was a valid id in many of the calls.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(test::readFile(root() + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

// Both works have a chapter c1, so a delete that went by chapter id alone would be noticed. The
// work's images go with its folder, while its cover lies outside works/ and stays.
TEST_F(ChapterDocumentStoreTest, DeletesAWorksFolderOnly) {
    blockingWait(_store->writeChapterContent(QStringLiteral("c1"), QStringLiteral("a"), QStringLiteral("w1")));
    blockingWait(_store->writeChapterContent(QStringLiteral("c1"), QStringLiteral("b"), QStringLiteral("w2")));
    test::writeFile(root() + QStringLiteral("/works/w1/chapter_assets/c1/a.png"), "png");
    test::writeFile(root() + QStringLiteral("/covers/w1/cover.png"), "cover");
    blockingWait(_store->deleteWorkFiles(QStringLiteral("w1")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/works/w1")));
    EXPECT_TRUE(QFileInfo::exists(chapters(QStringLiteral("w2")) + QStringLiteral("/c1.md")));
    EXPECT_TRUE(QFileInfo::exists(root() + QStringLiteral("/covers/w1/cover.png")));
    EXPECT_NO_THROW(blockingWait(_store->deleteWorkFiles(QStringLiteral("w1"))));
}

// A replace interrupted by an older version (old file moved aside, new one not yet in place)
// leaves only "<target>.bak": the chapter is still there for every reader.
TEST_F(ChapterDocumentStoreTest, AChapterLeftAsBackupIsStillTheChapter) {
    const QString target = chapters() + QStringLiteral("/c1.md");
    test::writeFile(target + QStringLiteral(".bak"), "saved words");
    // The temporary holds newer text, but its write was never finished, so it must not be taken
    // for the chapter.
    test::writeFile(target + QStringLiteral(".tmp-1700000000000000"), "newer words");
    const QString c1 = QStringLiteral("c1");
    const QString w1 = QStringLiteral("w1");
    // Set up before the read, since reading from the backup is expected to log a line.
    test::ConsoleCapture console;
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), QStringLiteral("saved words"));
    EXPECT_TRUE(console.lines().join(u'\n').contains(QStringLiteral("[chapter-store]")));
    EXPECT_TRUE(blockingWait(_store->chapterExists(c1, ChapterContentFormat::markdown, w1)));
    // Creating an empty c1.md here would hide the backup, and the saved words would seem lost.
    blockingWait(_store->ensureChapterFile(c1, QString(), w1));
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), QStringLiteral("saved words"));

    blockingWait(_store->writeChapterContent(c1, QStringLiteral("next"), w1));
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), QStringLiteral("next"));
    // The new file replaces the backup as well; a backup kept here could return as the chapter
    // once c1.md is deleted.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".bak")));

    // Now c1.md and a backup exist side by side. The delete has to remove both, or the next read
    // would bring "stale" back.
    test::writeFile(target + QStringLiteral(".bak"), "stale");
    blockingWait(_store->deleteChapterFile(c1, w1));
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), std::nullopt);
}

TEST_F(ChapterDocumentStoreTest, AFailedWriteKeepsThePreviousChapter) {
    const QString c1 = QStringLiteral("c1");
    const QString w1 = QStringLiteral("w1");
    blockingWait(_store->writeChapterContent(c1, QStringLiteral("previous"), w1));
    AtomicFile::setStepHookForTesting([](AtomicFile::Step step, const QString &) {
        // Fails at the moment the new file would take the old one's place, which is the last point
        // where the previous text can still be kept.
        if (step == AtomicFile::Step::replaceTarget) throw AppException(QStringLiteral("injected"), QStringLiteral("disk full"));
    });
    EXPECT_THROW(blockingWait(_store->writeChapterContent(c1, QStringLiteral("next"), w1)), AppException);
    AtomicFile::setStepHookForTesting(nullptr);
    EXPECT_EQ(blockingWait(_store->readChapterContent(c1, w1)), QStringLiteral("previous"));
    // The new text's temporary file has been removed too.
    EXPECT_EQ(chapterFiles(), QStringList{QStringLiteral("c1.md")});
}

// The name is the cleaned stem, a dash, a hexadecimal part and the extension. In "My Photo!" the
// space becomes a dash and the "!" leaves nothing at the end. "图片" has no character that is kept,
// so the name begins with the dash. The hexadecimal part isn't padded to a fixed width: it has 7
// digits in one row and 8 in another. The extension keeps its case, and a file without one gets
// ".bin".
TEST_F(ChapterDocumentStoreTest, AssetFileNames) {
    const struct {
        QString source;
        QString name;
    } cases[] = {
        {QStringLiteral("/tmp/My Photo!.PNG"), QStringLiteral("My-Photo-d49077c.PNG")},
        {QStringLiteral("/tmp/图片.png"), QStringLiteral("-6c810952.png")},
        {QStringLiteral("/tmp/scan"), QStringLiteral("scan-d64225d.bin")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChapterDocumentFileStore::assetFileNameFor(c.source), c.name) << c.source.toStdString();
    }
    // A leading dot belongs to the stem and doesn't start an extension, so this name ends in
    // ".bin".
    const QString dotted = ChapterDocumentFileStore::assetFileNameFor(QStringLiteral("/x/.hidden"));
    EXPECT_TRUE(dotted.startsWith(QStringLiteral(".hidden-")) && dotted.endsWith(QStringLiteral(".bin"))) << dotted.toStdString();
    // Runs of spaces and dashes shrink to one dash, and those at either end are dropped, which
    // leaves "a-b".
    const QString spaced = ChapterDocumentFileStore::assetFileNameFor(QStringLiteral("/x/  --a  b--  .jpg"));
    EXPECT_TRUE(spaced.startsWith(QStringLiteral("a-b-"))) << spaced.toStdString();
}

// The stored name depends on the path of the source and not on its bytes. That is why a picture
// edited in place keeps its reference while its copy is refreshed.
TEST_F(ChapterDocumentStoreTest, PersistsChapterAssets) {
    const QString source = _data.file(QStringLiteral("pictures/My Photo!.PNG"));
    test::writeFile(source, "first");
    const auto stored = blockingWait(_store->persistChapterAsset(QStringLiteral("c1"), source, QStringLiteral("w1")));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QFileInfo(*stored).path(), root() + QStringLiteral("/works/w1/chapter_assets/c1"));
    EXPECT_EQ(QFileInfo(*stored).fileName(), ChapterDocumentFileStore::assetFileNameFor(source));
    EXPECT_EQ(test::readFile(*stored), QByteArray("first"));

    // The same source maps to the same name; its current bytes replace the copy.
    test::writeFile(source, "second");
    EXPECT_EQ(blockingWait(_store->persistChapterAsset(QStringLiteral("c1"), source, QStringLiteral("w1"))), stored);
    EXPECT_EQ(test::readFile(*stored), QByteArray("second"));

    // The stored copy itself is not copied again.
    int writes = 0;
    AtomicFile::setStepHookForTesting([&writes](AtomicFile::Step step, const QString &) {
        if (step == AtomicFile::Step::createFolder) ++writes;
    });
    // Passing in a path that is already in the chapter's asset folder gives the same path back,
    // without a second copy under a new name.
    EXPECT_EQ(blockingWait(_store->persistChapterAsset(QStringLiteral("c1"), *stored, QStringLiteral("w1"))), stored);
    EXPECT_EQ(writes, 0);
    AtomicFile::setStepHookForTesting(nullptr);

    const QString noExtension = _data.file(QStringLiteral("pictures/scan"));
    test::writeFile(noExtension, "raw");
    const auto bin = blockingWait(_store->persistChapterAsset(QStringLiteral("c1"), noExtension, QStringLiteral("w1")));
    ASSERT_TRUE(bin.has_value());
    EXPECT_TRUE(bin->endsWith(QStringLiteral(".bin")));

    // A missing source gives an empty result, and so does a folder in the next check; neither
    // throws.
    EXPECT_EQ(blockingWait(_store->persistChapterAsset(QStringLiteral("c1"), _data.file(QStringLiteral("none.png")),
                                                       QStringLiteral("w1"))),
              std::nullopt);
    EXPECT_EQ(blockingWait(_store->persistChapterAsset(QStringLiteral("c1"), _data.file(QStringLiteral("pictures")),
                                                       QStringLiteral("w1"))),
              std::nullopt);
}

// Asset paths are relative to the work's folder and must name something below chapter_assets. A
// backslash counts as a separator, both when a path is accepted and when it is refused.
TEST_F(ChapterDocumentStoreTest, WorkAssetPathsStayInTheAssetFolder) {
    const QString w1 = QStringLiteral("w1");
    const QString written = blockingWait(_store->writeWorkAsset("png", QStringLiteral("chapter_assets/c1/a.png"), w1));
    EXPECT_EQ(written, root() + QStringLiteral("/works/w1/chapter_assets/c1/a.png"));
    EXPECT_EQ(test::readFile(written), QByteArray("png"));
    // Backups from other systems may use "\".
    blockingWait(_store->writeWorkAsset("win", QStringLiteral("chapter_assets\\c1\\b.png"), w1));
    EXPECT_EQ(test::readFile(root() + QStringLiteral("/works/w1/chapter_assets/c1/b.png")), QByteArray("win"));

    // Besides paths that climb out with "..", the list has another top folder, the asset folder
    // itself with and without a trailing slash, an absolute path, a control character and an empty
    // path.
    const QString refused[] = {
        QStringLiteral("chapter_assets/../x.png"), QStringLiteral("covers/a.png"),
        QStringLiteral("chapter_assets"),          QStringLiteral("chapter_assets/"),
        QStringLiteral("/chapter_assets/a.png"),   QStringLiteral("chapter_assets/c1/../../x.png"),
        QStringLiteral("chapter_assets\\..\\x.png"), QStringLiteral("chapter_assets/c1/a\x01.png"),
        QString(),
    };
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        try {
            blockingWait(_store->writeWorkAsset("x", path, w1));
            // Doesn't end the test, so the remaining paths are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("portable_backup_asset_path_invalid"));
            EXPECT_EQ(error.message(), QStringLiteral("portable_backup_asset_path_invalid"));
        }
        // Deleting applies the same rule as writing, so it can't remove files elsewhere in the
        // workspace.
        EXPECT_THROW(blockingWait(_store->deleteWorkAsset(path, w1)), AppException);
    }
    // "chapter_assets/../x.png" would end up at works/w1/x.png; the next check looks one folder
    // higher.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/works/w1/x.png")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/works/x.png")));

    blockingWait(_store->deleteWorkAsset(QStringLiteral("chapter_assets/c1/a.png"), w1));
    EXPECT_FALSE(QFileInfo::exists(written));
    EXPECT_NO_THROW(blockingWait(_store->deleteWorkAsset(QStringLiteral("chapter_assets/c1/a.png"), w1)));
}

// readWorkAsset takes the absolute path that writing returned, and gives the bytes with the path
// relative to the work's folder. A path outside this work's assets gives an empty result instead
// of an exception.
TEST_F(ChapterDocumentStoreTest, ReadsOnlyThisWorksAssets) {
    const QString w1 = QStringLiteral("w1");
    const QString mine = blockingWait(_store->writeWorkAsset("mine", QStringLiteral("chapter_assets/c1/a.png"), w1));
    const QString theirs =
        blockingWait(_store->writeWorkAsset("theirs", QStringLiteral("chapter_assets/c1/a.png"), QStringLiteral("w2")));
    // The body really exists, so the empty results for c1.md below come from where it lies and not
    // from a missing file.
    blockingWait(_store->writeChapterContent(QStringLiteral("c1"), QStringLiteral("body"), w1));

    const auto asset = blockingWait(_store->readWorkAsset(mine, w1));
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->assetPath, QStringLiteral("chapter_assets/c1/a.png"));
    EXPECT_EQ(asset->bytes, QByteArray("mine"));

    EXPECT_EQ(blockingWait(_store->readWorkAsset(theirs, w1)), std::nullopt);
    EXPECT_EQ(blockingWait(_store->readWorkAsset(chapters() + QStringLiteral("/c1.md"), w1)), std::nullopt);
    // As text this path begins with the asset folder, but it leads to chapters/c1.md. Comparing
    // the start of the string without resolving ".." would let it through.
    EXPECT_EQ(blockingWait(_store->readWorkAsset(
                  root() + QStringLiteral("/works/w1/chapter_assets/../chapters/c1.md"), w1)),
              std::nullopt);
    // The folder itself isn't an asset, and neither is a file that doesn't exist.
    EXPECT_EQ(blockingWait(_store->readWorkAsset(root() + QStringLiteral("/works/w1/chapter_assets"), w1)), std::nullopt);
    EXPECT_EQ(blockingWait(_store->readWorkAsset(root() + QStringLiteral("/works/w1/chapter_assets/c1/none.png"), w1)),
              std::nullopt);
}

TEST(ChapterContentFormatTest, ParsesStorageNamesAndReadIds) {
    EXPECT_EQ(tryParseChapterContentFormat(QStringLiteral("rawtext")), ChapterContentFormat::rawText);
    EXPECT_EQ(tryParseChapterContentFormat(QStringLiteral("paragraph_json")), ChapterContentFormat::paragraphJson);
    // Storage names are matched by case, so "Markdown" is unknown; an unknown, empty or absent
    // name gives no format.
    EXPECT_EQ(tryParseChapterContentFormat(QStringLiteral("Markdown")), std::nullopt);
    EXPECT_EQ(tryParseChapterContentFormat(QString()), std::nullopt);
    EXPECT_EQ(tryParseChapterContentFormat(std::nullopt), std::nullopt);

    const QString c1 = QStringLiteral("c1");
    // The file name in the content path is used as the document id only if it begins with the
    // chapter id and a dot and has the extension of the format. So "c1.restore.9f.md" gives
    // "c1.restore.9f" for markdown, but plain "c1" for rawText. "c10.restore.9f.md" begins with
    // "c1" without the dot, so it belongs to another chapter and the result is "c1" again.
    const struct {
        std::optional<QString> contentPath;
        ChapterContentFormat format;
        QString documentId;
    } cases[] = {
        {QStringLiteral("works/w/chapters/c1.restore.9f.md"), ChapterContentFormat::markdown, QStringLiteral("c1.restore.9f")},
        {QStringLiteral("works\\w\\chapters\\c1.restore.9f.md"), ChapterContentFormat::markdown, QStringLiteral("c1.restore.9f")},
        {QStringLiteral("works/w/chapters/c1.restore.9f.md"), ChapterContentFormat::rawText, c1},
        {QStringLiteral("works/w/chapters/c1.md"), ChapterContentFormat::markdown, c1},
        {QStringLiteral("works/w/chapters/c10.restore.9f.md"), ChapterContentFormat::markdown, c1},
        {std::nullopt, ChapterContentFormat::markdown, c1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChapterDocumentStore::chapterDocumentIdForRead(c1, c.contentPath, c.format), c.documentId);
    }
}

namespace {

// The names an interrupted write leaves, told from the chapter files beside them: a temporary
// anywhere, unknown snapshot bodies and unnamed staged restore bodies only in a chapters folder.
TEST(ChapterDocumentLeftoverNameTest, TellsLeftoversFromChapterFiles) {
    const QString restoreId = QStringLiteral("0b6f6c1e-1111-4222-8333-444455556666");
    // Ids of the snapshots that still exist. "c1.snapshot.gone.md" is a leftover because "gone"
    // isn't among them. A name with an empty chapter part, an empty snapshot id or an extension
    // other than lower-case ".md" isn't taken for a snapshot body and is left alone.
    const QSet<QString> snapshots{QStringLiteral("kept")};
    // Whole file names that are still in use, compared by case. The same id with ".txt" or in
    // upper case isn't in the set, so both are leftovers. The middle part must have the form of a
    // UUID: "9f", a name with one digit too many and one beginning with "g" are not recognised and
    // stay.
    const QSet<QString> restoredBodies{QStringLiteral("c1.restore.") + restoreId + QStringLiteral(".md")};
    struct Row {
        QString name;
        // Says whether the file lies in a chapters folder. It matters for snapshot and restore
        // bodies, but not for temporaries.
        bool inChapters;
        bool leftover;
    };
    // A temporary needs ".tmp-" followed by digits up to the end, so "17a" and an empty number
    // don't count. In "a.tmp-x.tmp-5" the last marker decides, which makes it a leftover. In doubt
    // the expected answer is false, since a wrong true would mark a real chapter file as a
    // leftover.
    const QList<Row> rows = {
        {QStringLiteral("c1.md.tmp-1700000000000000"), false, true},
        {QStringLiteral("c1.md.tmp-17a"), true, false},
        {QStringLiteral("c1.md.tmp-"), true, false},
        {QStringLiteral("a.tmp-x.tmp-5"), false, true},
        {QStringLiteral("c1.md"), true, false},
        {QStringLiteral("c1.snapshot.gone.md"), true, true},
        {QStringLiteral("c1.snapshot.gone.md"), false, false},
        {QStringLiteral("c1.snapshot.kept.md"), true, false},
        {QStringLiteral("a.b.snapshot.gone.md"), true, true},
        {QStringLiteral(".snapshot.gone.md"), true, false},
        {QStringLiteral("c1.snapshot..md"), true, false},
        {QStringLiteral("c1.snapshot.gone.txt"), true, false},
        {QStringLiteral("c1.snapshot.gone.MD"), true, false},
        {QStringLiteral("c1.restore.") + restoreId + QStringLiteral(".txt"), true, true},
        {QStringLiteral("c1.restore.") + restoreId + QStringLiteral(".md"), true, false},
        {QStringLiteral("c1.restore.") + restoreId.toUpper() + QStringLiteral(".md"), true, true},
        {QStringLiteral("c1.restore.") + restoreId + QStringLiteral(".Md"), true, false},
        {QStringLiteral("c1.restore.") + restoreId + QStringLiteral("0.md"), true, false},
        {QStringLiteral("c1.restore.gb6f6c1e-1111-4222-8333-444455556666.txt"), true, false},
        {QStringLiteral(".restore.0b6f6c1e-1111-4222-8333-444455556666.md"), true, false},
        {QStringLiteral("c1.restore.9f.md"), true, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(ChapterDocumentFileStore::isInterruptedWriteLeftover(row.name, row.inChapters, snapshots, restoredBodies),
                  row.leftover)
            << row.name.toStdString() << " in chapters " << row.inChapters;
    }
}

} // namespace
