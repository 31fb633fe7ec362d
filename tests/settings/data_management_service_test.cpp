/*
 * Runs backup, restore, preview, cache clearing and the full wipe against real files and a real
 * database. Each test prepares its state through the shared fixture, calls one or more operations,
 * waits for their outcome and compares the story tables, the workspace tree and the folder around
 * it. Archives come either from the service itself or from entries put together by hand, so
 * damaged and oversized packages can be tried too. Many checks are about what must stay unchanged:
 * settings, secure values, link targets and, after a refusal, the works. Tests that need small
 * limits rebuild the fixture with other options.
 */
#include "data_management_test_support.h"
#include "malicious_works_archives.h"

#include "app/platform/app_paths.h"
#include "data/database/workspace_restore_recovery.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "shared/data/iso_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Drops the entries that treeOf marks as folders. QMap iterates in ascending key order, so the
// list comes back sorted and can be compared with a literal list.
QStringList filesBelow(const QString &folder) {
    QStringList files;
    const QMap<QString, QString> tree = DataManagementFixture::treeOf(folder);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (it.value() != QStringLiteral("folder")) files << it.key();
    }
    return files;
}

// GoogleTest makes a new instance for each test, so no state passes between them. The fixture sits
// behind a pointer because some tests have to destroy it and build another with different options.
class DataManagementServiceTest : public ::testing::Test {
protected:
    QString archivePath(const QString &name = QStringLiteral("in.ivbackup")) const { return fixture->root.file(name); }

    std::unique_ptr<DataManagementFixture> fixture = std::make_unique<DataManagementFixture>();
};

// ---------------------------------------------------------------- round trip

TEST_F(DataManagementServiceTest, BackupWritesTheArchiveFormatAndARestoreGivesEveryRowAndByteBack) {
    const QString outside = fixture->root.file(QStringLiteral("elsewhere"));
    seedLibrary(*fixture, outside);
    // The token and the settings row below are no part of the works. They are put in place before
    // the backup so that the end of the test can show the restore left both as they were.
    blockingWait(fixture->secure->write(QStringLiteral("user.refresh_token"), QStringLiteral("rt")));
    fixture->exec(QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES ('settings.x', '1', 1)"));
    const QString dumpBefore = fixture->storyDump();
    // Not const, because the entries that a backup leaves out are taken from this map before it is
    // compared with the restored tree.
    QMap<QString, QString> treeBefore = fixture->workspaceTree();

    // Nothing in the test creates this folder, so the backup has to make both levels itself.
    const QString exports = fixture->root.file(QStringLiteral("exports/nested"));
    const DataBackupResult result = blockingWait(fixture->service->backupWorks(exports));
    EXPECT_EQ(result.workCount, 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^inkvale-works-backup-\\d{8}-\\d{6}\\.ivbackup$"))
                    .match(QFileInfo(result.path).fileName())
                    .hasMatch())
        << result.path.toStdString();
    EXPECT_EQ(QFileInfo(result.path).absolutePath(), QDir(exports).absolutePath());
    EXPECT_EQ(QDir(exports).entryList(QDir::Files).size(), 1) << "no temporary file stays behind";

    const QList<ReadEntry> entries = readArchive(result.path);
    QStringList names;
    for (const ReadEntry &entry : entries) {
        names << entry.name;
        // The upper 16 bits of a ZIP entry's external attributes hold the Unix mode. 0100644 is a
        // regular file with rw-r--r--, so a link or a folder entry would fail here.
        EXPECT_EQ(entry.externalAttr >> 16, 0100644u) << entry.name.toStdString();
        EXPECT_EQ(entry.method, Z_DEFLATED) << entry.name.toStdString();
        // Bit 11 of the flags marks the name as UTF-8. Without it, readers may take the Chinese
        // folder names among the avatars for another character set.
        EXPECT_TRUE(entry.flags & 0x800) << "UTF-8 name flag on " << entry.name.toStdString();
    }
    QStringList expectedHead = {QStringLiteral("manifest.json")};
    for (const QString &table : worksBackupTables()) expectedHead << QStringLiteral("data/") + table + QStringLiteral(".json");
    // The manifest and the 17 tables make up the first 18 entries, in a fixed order. The order of
    // the workspace files after them is not part of the check, so those names are sorted first.
    EXPECT_EQ(names.mid(0, 18), expectedHead);
    QStringList files = names.mid(18);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (QStringList{QStringLiteral("files/plumet_workspace/avatars/角色/头像/林.png"),
                                  QStringLiteral("files/plumet_workspace/covers/w1/cv1.png"),
                                  QStringLiteral("files/plumet_workspace/works/w1/chapters/c1.md"),
                                  QStringLiteral("files/plumet_workspace/works/w1/chapters/c2.md"),
                                  QStringLiteral("files/plumet_workspace/works/w1/snapshots/sn1.md")}))
        << "no link, nothing behind it, no folder entry, nothing outside the works' folders";

    const Json manifest = json::parseBytes(entries.first().bytes);
    QStringList keys;
    // The order of the keys is checked along with their names. A JSON object that sorts its keys
    // would put "appVersion" first, so the manifest has to keep the order in which its fields were
    // added.
    for (auto it = manifest.begin(); it != manifest.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"kind", "formatVersion", "createdAt", "appVersion", "schemaVersion", "workCount", "fileCount",
                                 "chapterCount", "tables"}));
    EXPECT_EQ(manifest["kind"], "works_backup");
    EXPECT_EQ(manifest["formatVersion"], 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"))
                    .match(QString::fromStdString(manifest["createdAt"].get<std::string>()))
                    .hasMatch());
    EXPECT_EQ(manifest["appVersion"], "1.4.2+57");
    EXPECT_EQ(manifest["schemaVersion"], 16);
    EXPECT_EQ(manifest["workCount"], 3);
    EXPECT_EQ(manifest["fileCount"], 5);
    // Three chapters stand against two chapter files in the list above, c1.md and c2.md, so this
    // number cannot be a count of the archived Markdown files.
    EXPECT_EQ(manifest["chapterCount"], 3);
    EXPECT_EQ(manifest["tables"].size(), 17u);
    EXPECT_EQ(manifest["tables"][0], "story_works");
    EXPECT_EQ(manifest["tables"][16], "story_published_assets");
    const Json works = json::parseBytes(entries.at(1).bytes);
    ASSERT_EQ(works.size(), 3u);
    // Sorted keys would put "cover_uri" ahead of "id", so this also shows that rows keep their
    // column order.
    EXPECT_EQ(works[0].begin().key(), "id") << "columns in the database's order";
    EXPECT_EQ(works[0]["title"], "雾中灯塔");
    EXPECT_TRUE(works[0]["cover_uri"].is_null());
    // The manifest is entry 0, so table n, counted from one, is entry n; entry 5 is the fifth
    // table. The value must come back as the number 0.75 and not as text.
    EXPECT_EQ(json::parseBytes(entries.at(5).bytes)[0]["confidence"], 0.75);
    for (const ReadEntry &entry : entries) {
        if (entry.name.endsWith(QStringLiteral("c1.md"))) {
            EXPECT_EQ(entry.bytes, QStringLiteral("# 第一章\n\n雨落在灯塔上。\n").toUtf8());
        }
    }

    // Everything else happens meanwhile; the restore gives the archive's state back whole.
    fixture->exec(QStringLiteral("DELETE FROM story_chapters WHERE id = 'c2'"));
    // Together these changes cover a missing row, an added row, an added file and an altered file.
    // A restore that merged the archive into the present works, instead of replacing them, would
    // leave w9 and its stray.md behind.
    fixture->exec(QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES ('w9', 'New', 1, 1)"));
    writeFile(fixture->workspace() + QStringLiteral("/works/w9/stray.md"), "stray");
    writeFile(fixture->workspace() + QStringLiteral("/works/w1/chapters/c1.md"), "changed");
    // Set to zero after the changes above, so that the count of one further down belongs to the
    // restore alone.
    fixture->storyAnnouncements = 0;
    blockingWait(fixture->service->restoreWorks(result.path));

    EXPECT_EQ(fixture->storyDump(), dumpBefore);
    // The link and the loose file stood in the workspace before the backup but were not archived.
    // Because a restore replaces the whole workspace, they are gone afterwards and have to leave
    // the expected tree as well.
    treeBefore.remove(QStringLiteral("outside-link"));
    treeBefore.remove(QStringLiteral("stray.txt"));
    EXPECT_EQ(fixture->workspaceTree(), treeBefore) << "byte for byte, and nothing else";
    EXPECT_EQ(fixture->storyAnnouncements, 1);
    EXPECT_EQ(readFile(outside + QStringLiteral("/secret.txt")), "not a work\n") << "the link's target is left alone";
    EXPECT_EQ(blockingWait(fixture->secure->read(QStringLiteral("user.refresh_token"))), QStringLiteral("rt"));
    // The one row left is settings.x. A marker row still in this table would make the count 2.
    EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM app_settings_entries")), 1) << "settings untouched, marker gone";
    // Looks beside the workspace for anything with its name followed by a dot. A finished restore
    // must leave no working copy there.
    EXPECT_TRUE(QDir(fixture->root.path()).entryList({QStringLiteral("plumet_workspace.*")}, QDir::AllEntries).isEmpty());
}

TEST_F(DataManagementServiceTest, AnEmptyDeviceGivesEmptyTablesAndTwoBackupsInOneSecondKeepBothFiles) {
    const QString exports = fixture->root.file(QStringLiteral("exports"));
    const DataBackupResult first = blockingWait(fixture->service->backupWorks(exports));
    // The time in a backup's name goes down to seconds, so two quick calls can arrive at the same
    // name; the second must pick another one instead of writing over the first. If the clock
    // happens to tick in between, the names differ anyway and the test still holds.
    const DataBackupResult second = blockingWait(fixture->service->backupWorks(exports));
    EXPECT_EQ(first.workCount, 0);
    EXPECT_NE(first.path, second.path);
    EXPECT_TRUE(QFileInfo::exists(first.path) && QFileInfo::exists(second.path));
    const QList<ReadEntry> entries = readArchive(first.path);
    ASSERT_EQ(entries.size(), 18);
    // Starts at 1 to pass over the manifest. An empty table is written as an empty JSON array and
    // is not left out, so the archive has the same 18 entries however little it holds.
    for (int i = 1; i < 18; ++i) EXPECT_EQ(entries.at(i).bytes, "[]");
    const Json manifest = json::parseBytes(entries.first().bytes);
    EXPECT_EQ(manifest["workCount"], 0);
    EXPECT_EQ(manifest["fileCount"], 0);
    const DataRestorePreview preview = blockingWait(fixture->service->previewRestore(first.path));
    // With no works on the device there is nothing to replace and no title to clash with, and the
    // schema is the same, so none of the warnings applies.
    EXPECT_TRUE(preview.warnings.isEmpty());
}

TEST_F(DataManagementServiceTest, ABackupIntoAFolderThatCannotBeWrittenFailsWithTheFormatTextAndLeavesNoFile) {
    // A folder without write access, and (for a user whom access rights do not bind) a folder
    // that cannot be made because a file holds its name.
    const QString locked = fixture->root.file(QStringLiteral("locked"));
    QDir().mkpath(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    writeFile(fixture->root.file(QStringLiteral("plain")), "a file");
    // This target has a plain file where its parent folder should be, so creating it fails for
    // every user, including one with user id 0, for whom the mode bits of the other folder do not
    // count.
    QStringList targets = {fixture->root.file(QStringLiteral("plain/exports"))};
    if (::geteuid() != 0) targets << locked;
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        QString message;
        EXPECT_EQ(outcomeOf(fixture->service->backupWorks(target), &message), QStringLiteral("backup_write_failed"));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to write the backup package to \"") + target + QStringLiteral("\": ")))
            << message.toStdString();
        // The fixed text is 42 characters long: 39 up to and including the opening quote and 3
        // after the target. Anything longer means that at least one character of the cause was
        // added.
        EXPECT_GT(message.size(), target.size() + 42) << "the cause follows";
    }
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    // Hidden entries are listed too, because a temporary file may have a name that starts with a
    // dot.
    EXPECT_TRUE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// Works past what a restore accepts are never written as a backup that would then be refused.
TEST_F(DataManagementServiceTest, ABackupPastTheRestoresLimitsFailsAndLeavesNoFile) {
    // Each refused row makes one limit tight and leaves the other two wide, so the failure can be
    // put down to that limit. With 8 bytes for a table, for instance, the 1000 entries and the 64
    // MiB in total are far from being reached.
    const struct {
        const char *name;
        qint64 maxEntries;
        qint64 maxDataEntryBytes;
        qint64 maxTotalBytes;
        bool written;
    } rows[] = {
        // The manifest, 17 tables and the library's five files.
        {"exactly as many entries as a restore takes", 23, 256 * 1024, 64 * 1024 * 1024, true},
        {"one entry more than a restore takes", 22, 256 * 1024, 64 * 1024 * 1024, false},
        {"a table past the cap of one entry", 1000, 8, 64 * 1024 * 1024, false},
        {"files past the total", 1000, 256 * 1024, 16, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        DataManagementOptions options;
        options.limits.maxEntries = row.maxEntries;
        options.limits.maxDataEntryBytes = row.maxDataEntryBytes;
        options.limits.maxTotalBytes = row.maxTotalBytes;
        // The old fixture has to be gone before the new one is built. Assigning the new one
        // directly would construct it while the old one still existed, and the two would overlap.
        fixture.reset();
        fixture = std::make_unique<DataManagementFixture>(options);
        seedLibrary(*fixture, fixture->root.file(QStringLiteral("elsewhere")));
        const QString exports = fixture->root.file(QStringLiteral("exports"));
        QString message;
        const QString outcome = outcomeOf(fixture->service->backupWorks(exports), &message);
        if (row.written) {
            EXPECT_EQ(outcome, QStringLiteral("ok")) << message.toStdString();
            const QStringList written = QDir(exports).entryList(QDir::Files);
            ASSERT_EQ(written.size(), 1);
            // Reads the new file back under the same limits. This ties the two sides together: 23
            // entries must be acceptable to the backup that writes them and to the preview that
            // counts them.
            EXPECT_EQ(blockingWait(fixture->service->previewRestore(QDir(exports).filePath(written.first()))).workCount, 3);
        } else {
            EXPECT_EQ(outcome, QStringLiteral("backup_write_failed"));
            // All three limits end in the same sentence, so the text does not tell which of them
            // was passed.
            EXPECT_TRUE(message.endsWith(QStringLiteral("The works hold more than one backup file may."))) << message.toStdString();
            EXPECT_TRUE(QDir(exports).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a refused backup leaves a file";
        }
    }
}

// ---------------------------------------------------------------- bad archives

TEST_F(DataManagementServiceTest, ABadArchiveIsRefusedBeforeAnythingChanges) {
    seedLibrary(*fixture, fixture->root.file(QStringLiteral("elsewhere")));
    blockingWait(fixture->secure->write(QStringLiteral("user.refresh_token"), QStringLiteral("rt")));
    const QList<BadArchive> rows = maliciousWorksArchives();
    for (const BadArchive &row : rows) {
        SCOPED_TRACE(row.label);
        // Both are taken anew for each row, so the comparison at the end of the loop covers
        // exactly the preview and the restore of this one archive.
        const QString dump = fixture->storyDump();
        const QMap<QString, QString> tree = fixture->workspaceTree();
        const QString path = archivePath();
        QFile::remove(path);
        row.make(path);
        fixture->storyAnnouncements = 0;
        QString message;
        // Preview and restore have separate expected codes, because an archive may get through the
        // one and be stopped by the other. Both calls are given the same message variable, and it
        // is compared after the restore has run.
        EXPECT_EQ(outcomeOf(fixture->service->previewRestore(path), &message), QString::fromLatin1(row.previewCode));
        const QString restore = outcomeOf(fixture->service->restoreWorks(path), &message);
        // For these rows any failure will do, and the exact code is left open. What counts is that
        // the restore does not succeed and, as checked below, that rows and files are as before.
        if (QString::fromLatin1(row.restoreCode) == QStringLiteral("database_error")) {
            EXPECT_NE(restore, QStringLiteral("ok"));
        } else {
            EXPECT_EQ(restore, QString::fromLatin1(row.restoreCode));
        }
        if (row.message) {
            EXPECT_EQ(message, QString::fromLatin1(row.message));
        }
        EXPECT_EQ(fixture->storyDump(), dump);
        EXPECT_EQ(fixture->workspaceTree(), tree);
        EXPECT_EQ(fixture->storyAnnouncements, 0);
        EXPECT_EQ(blockingWait(fixture->secure->read(QStringLiteral("user.refresh_token"))), QStringLiteral("rt"));
        EXPECT_TRUE(QDir(fixture->root.path()).entryList({QStringLiteral("plumet_workspace.*")}, QDir::AllEntries).isEmpty());
        // A failed operation has to release the service. If it stayed busy, the next row would get
        // data_management_busy instead of its own code.
        EXPECT_FALSE(fixture->service->isBusy());
    }
}

TEST_F(DataManagementServiceTest, AcceptedOddArchivesRestoreAndIgnoreFoldersAndOtherNames) {
    struct Accepted {
        const char *label;
        QList<ArchiveEntry> entries;
    };
    QList<ArchiveEntry> odd = validEntries();
    // The trailing slash and the mode 040755 mark a folder entry, as ordinary ZIP tools write
    // them. Such entries must not make the restore fail.
    odd.append({QStringLiteral("files/plumet_workspace/works/wa/folder/"), {}, 040755});
    odd.append({QStringLiteral("files/plumet_workspace/"), {}, 040755});
    odd.append({QStringLiteral("notes/readme.txt"), "other names are ignored"});
    // A table that is not among the works' own, with a row that lacks most columns. The count of
    // zero settings at the end of the loop shows that it was passed over and not imported.
    odd.append({QStringLiteral("data/app_settings_entries.json"), R"([{"key":"x"}])"});
    // The version may be a JSON number with a fraction: 1.0 and 1.9 are both accepted as format 1.
    // The last row holds a file beyond what the manifest tells, which is no reason to refuse it.
    const QList<Accepted> rows = {
        {"format 1.0", validEntries(R"({"kind":"works_backup","formatVersion":1.0})")},
        {"format 1.9", validEntries(R"({"kind":"works_backup","formatVersion":1.9})")},
        {"folders and other names", odd},
        {"more than the manifest names", withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/works/wa/chapters/cb.md"), "b"})},
    };
    for (const Accepted &row : rows) {
        SCOPED_TRACE(row.label);
        writeArchive(archivePath(), row.entries);
        EXPECT_EQ(outcomeOf(fixture->service->restoreWorks(archivePath())), QStringLiteral("ok"));
        QStringList files = fixture->workspaceTree().keys().filter(QStringLiteral(".md"));
        // The last row also restores cb.md. It sorts after ca.md, so comparing the first name
        // alone serves all four rows.
        EXPECT_EQ(files.mid(0, 1), QStringList{QStringLiteral("works/wa/chapters/ca.md")});
        // Each row restores over the result of the one before, which already held this work. A
        // count of 1 therefore also shows that the work was replaced and not added again.
        EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM story_works WHERE id = 'wa'")), 1);
        EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM app_settings_entries")), 0);
    }
}

TEST_F(DataManagementServiceTest, ArchivesPastTheirCapsAreRefusedAsTooLarge) {
    // Small caps keep the test archives small: 20 entries, 4096 bytes for one table and 65,536
    // bytes in total.
    DataManagementOptions options;
    options.limits.maxEntries = 20;
    options.limits.maxDataEntryBytes = 4096;
    options.limits.maxTotalBytes = 64 * 1024;
    fixture.reset();
    fixture = std::make_unique<DataManagementFixture>(options);

    QList<ArchiveEntry> many = validEntries();
    // Twenty more entries on top of the valid ones pass the cap of 20, however few the valid ones
    // are. Each holds a single byte, so neither of the size caps can be the cause.
    for (int i = 0; i < 20; ++i) many.append({QStringLiteral("files/plumet_workspace/f%1").arg(i), "x"});
    writeArchive(archivePath(QStringLiteral("many.zip")), many);
    EXPECT_EQ(outcomeOf(fixture->service->previewRestore(archivePath(QStringLiteral("many.zip")))), QStringLiteral("backup_too_large"));

    // The table is valid JSON, an empty array padded with blanks to 5002 bytes. That is over the
    // 4096 allowed for one table but well under the total, so the cap of the single entry must be
    // what refuses it.
    writeArchive(archivePath(QStringLiteral("table.zip")),
                 withEntry(validEntries(), {QStringLiteral("data/story_blocks.json"), "[" + QByteArray(5000, ' ') + "]"}));
    EXPECT_EQ(outcomeOf(fixture->service->restoreWorks(archivePath(QStringLiteral("table.zip")))), QStringLiteral("backup_too_large"));

    // A file that inflates past the total, though its compressed form is small.
    writeArchive(archivePath(QStringLiteral("bomb.zip")),
                 withEntry(validEntries(), {QStringLiteral("files/plumet_workspace/works/wa/bomb.bin"), QByteArray(200 * 1024, 'z')}));
    // Makes sure the case is what it claims to be: 204,800 bytes of one letter take less than 8
    // KiB in the archive. A check of the package's own size would let it pass, so the inflated
    // bytes have to be counted.
    EXPECT_LT(QFileInfo(archivePath(QStringLiteral("bomb.zip"))).size(), 8 * 1024);
    EXPECT_EQ(outcomeOf(fixture->service->restoreWorks(archivePath(QStringLiteral("bomb.zip")))), QStringLiteral("backup_too_large"));
    // The refusal may come while files are being unpacked, so both the workspace and the folder
    // beside it are checked for remains.
    EXPECT_FALSE(QFileInfo::exists(fixture->workspace() + QStringLiteral("/works/wa/bomb.bin")));
    EXPECT_TRUE(QDir(fixture->root.path()).entryList({QStringLiteral("plumet_workspace.*")}, QDir::AllEntries).isEmpty());

    // Headers that declare more than the caps are refused before anything inflates, though
    // the bytes held are few; the same entries declared truly are restored.
    const QByteArray blocks = "[]";
    const QByteArray chapter = "# A";
    const QString blocksEntry = QStringLiteral("data/story_blocks.json");
    const QString chapterEntry = QStringLiteral("files/plumet_workspace/works/wa/chapters/ca.md");
    // The last value of each entry is the size its header declares. 4097 and 65,537 are one byte
    // past their caps, while the contents are 2 and 3 bytes long. The two rows declared truly are
    // built in the same way, which shows that the number alone causes the refusal.
    const struct {
        const char *label;
        ArchiveEntry entry;
        const char *expected;
    } declared[] = {
        {"a table declared past its cap", {blocksEntry, blocks, 0100644, true, 4097}, "backup_too_large"},
        {"a file declared past the total", {chapterEntry, chapter, 0100644, true, 64 * 1024 + 1}, "backup_too_large"},
        {"a table declared truly", {blocksEntry, blocks, 0100644, true, ulong(blocks.size())}, "ok"},
        {"a file declared truly", {chapterEntry, chapter, 0100644, true, ulong(chapter.size())}, "ok"},
    };
    for (const auto &row : declared) {
        SCOPED_TRACE(row.label);
        writeArchive(archivePath(QStringLiteral("declared.zip")), withEntry(validEntries(), row.entry));
        EXPECT_EQ(outcomeOf(fixture->service->restoreWorks(archivePath(QStringLiteral("declared.zip")))),
                  QString::fromLatin1(row.expected));
    }
}

// Uses the fixture's default options, so this is about the limit the service has without any
// setting. The loop runs from 0 to 100,000 inclusive, which makes 100,001 entries; they are empty
// and stored without compression, as nothing but their number matters.
TEST_F(DataManagementServiceTest, AHundredThousandAndOneEntriesAreRefused) {
    QuaZip zip(archivePath());
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (int i = 0; i <= 100'000; ++i) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("e%1").arg(i)), nullptr, 0, 0);
        file.close();
    }
    // Closing writes the ZIP's central directory. Before that the file cannot be read as an
    // archive, and the refusal would have another cause.
    zip.close();
    EXPECT_EQ(outcomeOf(fixture->service->previewRestore(archivePath())), QStringLiteral("backup_too_large"));
}

// ---------------------------------------------------------------- interrupted restores

TEST_F(DataManagementServiceTest, ARestoreStoppedAtAnyStepLeavesTheOldOrTheNewWorksWhole) {
    seedLibrary(*fixture, fixture->root.file(QStringLiteral("elsewhere")));
    QFile::remove(fixture->workspace() + QStringLiteral("/outside-link"));
    const QString oldDump = fixture->storyDump();
    const QMap<QString, QString> oldTree = fixture->workspaceTree();
    writeArchive(archivePath(), validEntries());

    // The order matters: a restore stopped at "unpacked" is undone, so the second round again
    // starts from the old library. After "committed" the new works are in place.
    for (const QString &step : {QStringLiteral("unpacked"), QStringLiteral("committed")}) {
        SCOPED_TRACE(step.toStdString());
        DataManagementOptions options;
        // Throws as soon as the restore reports the chosen step, so the rest of it does not run,
        // much as when the process ends there. The step is captured by value because the service
        // keeps using the probe after it has been handed over.
        options.restoreStepProbe = [step](const QString &reached) {
            if (reached == step) throw AppException(QStringLiteral("stopped"), QStringLiteral("the power went out"));
        };
        auto service = createPlatformDataManagementService(fixture->database, AppPackageInfo::testHarness(), fixture->secure, options);
        // This code comes from the probe's own exception. It proves that the restore reached the
        // step and did not fail earlier for some other reason.
        EXPECT_EQ(outcomeOf(service->restoreWorks(archivePath())), QStringLiteral("stopped"));

        // The next start finishes or undoes it before anything reads the workspace.
        blockingWait(completeInterruptedWorksRestore(*fixture->database, fixture->root.path()));
        EXPECT_TRUE(QDir(fixture->root.path()).entryList({QStringLiteral("plumet_workspace.*")}, QDir::AllEntries).isEmpty());
        // This test puts no settings in place, so any row here would be a marker left by the
        // restore. With one still present, a later start could take the restore for unfinished.
        EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM app_settings_entries")), 0);
        // The commit of the database decides the direction. Stopped before it, rows and files both
        // go back to the old library; stopped after it, the files are brought up to the new rows.
        // A mixture of the two is what must not occur.
        if (step == QStringLiteral("unpacked")) {
            EXPECT_EQ(fixture->storyDump(), oldDump);
            EXPECT_EQ(fixture->workspaceTree(), oldTree);
        } else {
            EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 1);
            EXPECT_EQ(fixture->workspaceTree().keys(),
                      (QStringList{"works", "works/wa", "works/wa/chapters", "works/wa/chapters/ca.md"}));
        }
    }
}

// ---------------------------------------------------------------- preview

TEST_F(DataManagementServiceTest, ThePreviewCountsAndWarnsAsTheArchiveAndTheShelfSay) {
    // Five works, of which one is counted below: "Shared" and "  Shared " are the same title once
    // trimmed, the third has no title, and the last two are archived or in the trash.
    fixture->exec(QStringLiteral("INSERT INTO story_works (id, title, status, created_at, updated_at) VALUES "
                                 "('a', 'Shared', 'draft', 1, 1), ('b', '  Shared ', 'draft', 1, 1), ('c', '', 'draft', 1, 1), "
                                 "('d', 'Old', 'archived', 1, 1), ('e', 'Gone', 'trash', 1, 1)"));
    // Four objects and a bare number. The number is not a work, so the count is 4, and a title
    // that is missing or not a string does not keep its object from being counted. " Shared" meets
    // a title on the shelf once trimmed; "Old" is found only on the archived work.
    const QByteArray works = R"([{"id":"x","title":" Shared"},{"id":"y","title":"Old"},{"id":"z","title":5},{"id":"q"}, 7])";
    struct Case {
        const char *label;
        QByteArray manifest;
        int workCount;
        int fileCount;
        QDateTime createdAt;
        QStringList warnings;
    };
    const QStringList replaceAndConflict = {QStringLiteral("restore.replaces_current_works"), QStringLiteral("restore.same_title_conflicts")};
    const QDateTime local(QDate(2026, 3, 14), QTime(9, 5, 7, 123), Qt::LocalTime);
    // A missing or unreadable time becomes the epoch and does not fail the preview. Digits past
    // milliseconds are cut, so .123456 reads as .123, and an offset is applied: 09:05:07.1+02:00
    // is 07:05:07.100 in UTC. A schema version that is absent or differs from 16 adds a warning
    // and is no refusal.
    const QList<Case> cases = {
        {"full", manifestBytes(), 4, 1, local, replaceAndConflict},
        {"no counts, no time, no schema", R"({"kind":"works_backup","formatVersion":1})", 4, 1,
         QDateTime::fromMSecsSinceEpoch(0), replaceAndConflict + QStringList{QStringLiteral("restore.schema_mismatch")}},
        {"schema 15", R"({"kind":"works_backup","formatVersion":1,"schemaVersion":15.9,"workCount":2.7})", 4, 1,
         QDateTime::fromMSecsSinceEpoch(0), replaceAndConflict + QStringList{QStringLiteral("restore.schema_mismatch")}},
        {"six digits and Z", R"({"kind":"works_backup","formatVersion":1,"schemaVersion":16,"createdAt":"2026-03-14T09:05:07.123456Z"})", 4, 1,
         QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7, 123), Qt::UTC), replaceAndConflict},
        {"one digit and an offset", R"({"kind":"works_backup","formatVersion":1,"schemaVersion":16,"createdAt":"2026-03-14T09:05:07.1+02:00"})", 4, 1,
         QDateTime(QDate(2026, 3, 14), QTime(7, 5, 7, 100), Qt::UTC), replaceAndConflict},
        {"unparsable time", R"({"kind":"works_backup","formatVersion":1,"schemaVersion":16,"createdAt":"yesterday"})", 4, 1,
         QDateTime::fromMSecsSinceEpoch(0), replaceAndConflict},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.label);
        // The counts are what the archive holds; the manifest's only have to be met.
        writeArchive(archivePath(), {{QStringLiteral("manifest.json"), row.manifest},
                                     {QStringLiteral("data/story_works.json"), works},
                                     {QStringLiteral("files/plumet_workspace/works/x/chapters/c.md"), "x"}});
        const DataRestorePreview preview = blockingWait(fixture->service->previewRestore(archivePath()));
        EXPECT_EQ(preview.packagePath, archivePath());
        EXPECT_EQ(preview.workCount, row.workCount);
        EXPECT_EQ(preview.fileCount, row.fileCount);
        EXPECT_EQ(preview.currentWorkCount, 1) << "two blank-padded equal titles and an untitled work";
        EXPECT_EQ(preview.conflictingTitleCount, 1) << "an archived work's title is no conflict";
        // Compares instants, since the expected times are partly local and partly UTC.
        EXPECT_EQ(preview.createdAt.toMSecsSinceEpoch(), row.createdAt.toMSecsSinceEpoch());
        EXPECT_EQ(preview.warnings, row.warnings);
    }
    // A field may be absent, as the cases above show, but one with the wrong type is an error. The
    // archive holds nothing but its manifest, so the type error must be raised before the lack of
    // tables is noticed.
    for (const char *wrong : {R"("createdAt":5)", R"("appVersion":1)", R"("schemaVersion":"16")", R"("workCount":"1")",
                              R"("fileCount":[])"}) {
        SCOPED_TRACE(wrong);
        writeArchive(archivePath(), {{QStringLiteral("manifest.json"),
                                      QByteArray(R"({"kind":"works_backup","formatVersion":1,)") + wrong + "}"}});
        EXPECT_EQ(outcomeOf(fixture->service->previewRestore(archivePath())), QStringLiteral("json_type_error"));
    }
    // Previews read the shelf and leave it alone: the five works are still there after all the
    // rounds.
    EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 5);
}

// The manifest writes local wall time without an offset, so the expected text is the same in
// whatever time zone the test runs. The name of the file drops the milliseconds, which is why two
// backups within a second can ask for the same name. A time without a fraction reads as .000, 123
// ms before the sample.
TEST(WorksBackupArchiveTimes, ManifestTimesAreLocalWithoutAnOffsetAndReadWithOneToSixDigits) {
    const QDateTime local(QDate(2026, 3, 14), QTime(9, 5, 7, 123), Qt::LocalTime);
    EXPECT_EQ(WorksBackupArchive::manifestTime(local), QStringLiteral("2026-03-14T09:05:07.123"));
    EXPECT_EQ(WorksBackupArchive::fileNameFor(local), QStringLiteral("inkvale-works-backup-20260314-090507.ivbackup"));
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2026-03-14T09:05:07.123"))->toMSecsSinceEpoch(),
              local.toMSecsSinceEpoch());
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2026-03-14T09:05:07"))->toMSecsSinceEpoch(),
              local.addMSecs(-123).toMSecsSinceEpoch());
}

// ---------------------------------------------------------------- caches and the wipe

TEST_F(DataManagementServiceTest, CacheClearingCountsWhatGoesKeepsTheOnlyGoodCopiesAndIsZeroTheSecondTime) {
    const QString ws = fixture->workspace();
    const QString tmp = AppPaths::temporaryDirectory();
    writeFile(tmp + QStringLiteral("/character_avatars/a.png"), "a");
    writeFile(tmp + QStringLiteral("/character_avatars/deep/b.png"), "b");
    writeFile(AppPaths::cacheDirectory() + QStringLiteral("/cover/fonts/f.ttf"), "f");
    writeFile(ws + QStringLiteral("/w/1.md"), "current");
    writeFile(ws + QStringLiteral("/w/1.md.bak"), "previous");         // its file is back: goes
    writeFile(ws + QStringLiteral("/w/2.md.bak"), "the only copy");     // its file is missing: stays
    writeFile(ws + QStringLiteral("/w/notes.bak.md"), "a real file");   // stays
    writeFile(ws + QStringLiteral("/w/a.md.tmp-42"), "old leftover");   // old: goes
    writeFile(ws + QStringLiteral("/w/b.md.tmp-43"), "a save under way"); // fresh: stays
    // The leftover is dated back eleven minutes, while b.md.tmp-43 keeps its fresh time; the age
    // alone decides between them. The file is opened for reading and writing because setFileTime
    // needs an open file and this mode does not empty it.
    QFile old(ws + QStringLiteral("/w/a.md.tmp-42"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    old.setFileTime(QDateTime::currentDateTime().addSecs(-11 * 60), QFileDevice::FileModificationTime);
    old.close();
    // Two names in the form the package cache uses, a pair of 64-digit hex strings, and one
    // temporary leftover that does not fit the form. All three are expected to go.
    const QString hex64a(64, QLatin1Char('a'));
    const QString hex64b(64, QLatin1Char('b'));
    const QString packages = IoPublicationPackageCacheStore::folderPath();
    writeFile(packages + QLatin1Char('/') + hex64a + QLatin1Char('_') + hex64b + QStringLiteral(".json.gz"), "p1");
    writeFile(packages + QLatin1Char('/') + hex64b + QLatin1Char('_') + hex64a + QStringLiteral(".json.gz"), "p2");
    writeFile(packages + QStringLiteral("/leftover.tmp-1"), "l");
    fixture->preferences->setValue(QStringLiteral("online_publication_cache.meta.x"), QStringLiteral("{}"));
    fixture->preferences->setValue(QStringLiteral("cover_font_cached"), true);
    fixture->preferences->setValue(QStringLiteral("onboarding_completed_v1"), true);
    const QString outside = fixture->root.file(QStringLiteral("elsewhere"));
    writeFile(outside + QStringLiteral("/keep.txt"), "k");
    // The link lies inside a folder that is cleared as a whole. Deleting through it would take
    // keep.txt, which is outside every cache.
    QFile::link(outside, tmp + QStringLiteral("/character_avatars/link"));

    // Two avatars, one cover font, two workspace leftovers (1.md.bak and a.md.tmp-42) and three
    // package files, 8 in all. The link and the preferences that go are not counted.
    EXPECT_EQ(blockingWait(fixture->service->clearCaches()).clearedFileCount, 2 + 1 + 2 + 3);
    EXPECT_EQ(readFile(outside + QStringLiteral("/keep.txt")), "k") << "a link is removed, never followed";
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/character_avatars")));
    EXPECT_EQ(filesBelow(ws), (QStringList{"w/1.md", "w/2.md.bak", "w/b.md.tmp-43", "w/notes.bak.md"}));
    // The entries that describe cached files have to go with the files, or they would point to
    // something that no longer exists. The onboarding flag describes no cache and stays.
    EXPECT_FALSE(fixture->preferences->value(QStringLiteral("online_publication_cache.meta.x")).has_value());
    EXPECT_FALSE(fixture->preferences->value(QStringLiteral("cover_font_cached")).has_value());
    EXPECT_TRUE(fixture->preferences->value(QStringLiteral("onboarding_completed_v1")).has_value());
    // Everything counted the first time is gone, and the files kept on purpose must not be
    // counted, so a second run reports zero.
    EXPECT_EQ(blockingWait(fixture->service->clearCaches()).clearedFileCount, 0);
    EXPECT_EQ((QFileInfo(tmp).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)), 0) << "a private folder";
}

TEST_F(DataManagementServiceTest, TheWipeLeavesEmptyTablesOfTheSameSchemaAndNothingRemembered) {
    seedLibrary(*fixture, fixture->root.file(QStringLiteral("elsewhere")));
    fixture->exec(QStringLiteral("INSERT INTO app_settings_entries (key, value_json, updated_at) VALUES ('settings.x', '1', 1)"));
    // The sync queue and the settings are not part of a works backup. They get a row each, so that
    // the loop below can show the wipe reaches further than the backup's tables.
    fixture->exec(QStringLiteral("INSERT INTO sync_queue_entries (id, entity_type, entity_id, action, payload_json, created_at) "
                                 "VALUES ('q', 'work', 'w1', 'upsert', '{}', 1)"));
    blockingWait(fixture->secure->write(QStringLiteral("user.refresh_token"), QStringLiteral("rt")));
    fixture->preferences->setValue(QStringLiteral("onboarding_completed_v1"), true);

    blockingWait(fixture->service->clearAllLocalData());
    for (const QString &table : worksBackupTables() + QStringList{"app_settings_entries", "sync_queue_entries"}) {
        EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM ") + table), 0) << table.toStdString();
    }
    // The tables are emptied but the database keeps its schema version, so it is not taken for a
    // new or an older one when next opened.
    EXPECT_EQ(fixture->count(QStringLiteral("PRAGMA user_version")), 16);
    EXPECT_FALSE(QFileInfo::exists(fixture->workspace()));
    // Unlike clearing the caches, the wipe removes every preference, including the onboarding
    // flag.
    EXPECT_TRUE(fixture->preferences->keys().isEmpty());
    EXPECT_FALSE(blockingWait(fixture->secure->read(QStringLiteral("user.refresh_token"))).has_value());
    EXPECT_EQ(readFile(fixture->root.file(QStringLiteral("elsewhere/secret.txt"))), "not a work\n");
}

TEST_F(DataManagementServiceTest, OneOperationRunsAtATime) {
    seedLibrary(*fixture, fixture->root.file(QStringLiteral("elsewhere")));
    // Starts the backup without waiting for it, so the next lines run while it is still under way.
    // The busy check has to come before waitUntil, which lets the backup finish.
    auto first = startDetached(fixture->service->backupWorks(fixture->root.file(QStringLiteral("exports"))));
    EXPECT_TRUE(fixture->service->isBusy());
    // The second operation is refused at once and not queued. Had it been queued, the wipe would
    // run after the backup and the three works counted at the end would be gone.
    EXPECT_EQ(outcomeOf(fixture->service->clearAllLocalData()), QStringLiteral("data_management_busy"));
    ASSERT_TRUE(waitUntil([&first] { return first->has_value(); }));
    EXPECT_FALSE(fixture->service->isBusy());
    EXPECT_EQ(fixture->count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 3);
}

} // namespace
