#include "app_delegate.h"
#include "context_story_fixture.h"
#include "e2e_demo_session.h"
#include "e2e_scripted_picker.h"
#include "e2e_store_notification.h"
#include "e2e_window_driver.h"
#include "../settings/malicious_works_archives.h"
#include "fake_back_end.h"
#include "fake_legacy_migration_model.h"
#include "legacy_fixtures.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_location.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "app/shell/shell_services.h"
#include "app/startup/app_engine.h"
#include "data/database/sqlite_connection.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "features/online_store/data/publication_package_cache_store.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_page.h"
#include "shared/data/gzip.h"
#include "shared/presentation/shared_text.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace inkvale;

namespace {

// The peak resident memory of this process so far, in kB (VmHWM).
qint64 hostilePeakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts the peak over from the memory in use now, so a row's peak is its own (a no-op where
// the system does not allow it: the peak then only shows rows that go past earlier ones).
void hostileResetPeakRss() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Every story row and every file of the data folder but the database's own, with a digest of
// its bytes: what "nothing written" compares.
QString hostileDataState(const QString &root) {
    QStringList lines;
    {
        auto connection = SqliteConnection::open(root + QStringLiteral("/app_loom.sqlite"));
        for (const char *sql : {"SELECT id, title, status FROM story_works ORDER BY id",
                                "SELECT id, work_id, title, content_path, content_hash FROM story_chapters ORDER BY id"}) {
            const SqlRows rows = connection->select(QString::fromLatin1(sql));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QStringList cells;
                for (qsizetype c = 0; c < rows.columnCount(); ++c) {
                    cells << (rows.at(i, c).isNull() ? QStringLiteral("<null>") : rows.at(i, c).text());
                }
                lines << cells.join(QLatin1Char('|'));
            }
        }
    }
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(root.size());
        if (relative.contains(QLatin1String("app_loom.sqlite")) || relative.contains(QLatin1String("preferences")) ||
            relative.contains(QLatin1String("/logs/")) || relative.contains(QLatin1String("/cache")))
            continue;
        lines << relative + QLatin1Char(' ') +
                     QString::fromLatin1(QCryptographicHash::hash(test::readFile(path), QCryptographicHash::Sha256).toHex());
    }
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

QByteArray hostileNested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// A restore from the cloud space page against a server that answers as a hostile one would:
// the page says the restore failed, the work and its files stay as they were, nothing is left
// staged, and memory stays bounded.
TEST(HostileInputTest, AHostileCloudServerFailsTheCloudSpaceRestoreWithAMessageAndWritesNothing) {
    // A server that stalls after its headers is given up on after this much silence.
    CloudBackupAppModule::setInactivityLimitInTests(4000);
    const std::shared_ptr<void> unhook(nullptr, [](void *) { CloudBackupAppModule::setInactivityLimitInTests(0); });
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
    story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp.\n"));
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    e2e::click(e2e::waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = e2e::waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    ASSERT_TRUE(panel);
    e2e::click(e2e::waitObject(panel, QStringLiteral("mine-cloud-space-entry")));
    auto *page = qobject_cast<CloudSpacePage *>(e2e::waitObject(panel, QStringLiteral("cloud-space-page")));
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return !page->isLoading(); }, 20000));
    e2e::click(e2e::waitObject(page, QStringLiteral("cloud-space-action-enable")));
    ASSERT_TRUE(test::waitUntil([&] { return page->rows().size() == 1 && page->rows().first().remote && !page->isBusy(); }, 30000));

    // The server's copy differs from the local one, so a restore that went through would show.
    blockingWait(story.repository->saveChapterMarkdown(
        blockingWait(story.database->select(QStringLiteral("SELECT id FROM story_chapters WHERE work_id = ?"), {SqlValue(work)}))
            .at(0, 0)
            .text(),
        QStringLiteral("Written after the backup.\n")));
    test::FakeCloudBackupAccount *account = nullptr;
    for (test::FakeCloudBackupAccount &each : backEnd.cloudBackup().accounts) {
        if (each.works.contains(work)) account = &each;
    }
    ASSERT_TRUE(account);
    const test::FakeCloudBackupAccount::Work record = account->works.value(work);
    const QHash<QString, QByteArray> objects = account->objects;
    QStringList digests = record.digests();
    const QString readPath = QStringLiteral("/inkvale/cloud-backups/") + work + QStringLiteral("/read");
    const QString failedText = appText(MessageKeys::cloudSpaceActionFailed);

    using Reply = test::FakeBackEnd::Reply;
    Reply redirect = Reply::text(302, QByteArray(), "text/plain");
    redirect.headers = {{"Location", "http://127.0.0.2:9/inkvale/cloud-backups/" + work.toUtf8() + "/read"}};
    QList<QByteArray> megabytes(64, QByteArray(1024 * 1024, 'x'));
    Reply endless = Reply::streamed(megabytes, 0, "application/octet-stream");
    endless.holdOpenAfterParts = true;
    Reply stalled = Reply::streamed({QByteArray()}, 0, "application/json");
    stalled.holdOpenAfterParts = true;
    struct Hostility {
        const char *name;
        std::function<void()> arm;
    };
    const QList<Hostility> hostilities = {
        {"50,000-deep JSON",
         [&] {
             const Reply deep = Reply::text(200, R"({"manifest":)" + hostileNested(50'000) + "}", "application/json");
             backEnd.script(QStringLiteral("GET"), readPath, {deep, deep});
         }},
        {"a 2 GB declared body",
         [&] {
             test::FakeCloudBackupAccount::Work declared = record;
             for (Json &object : declared.objects) object["sizeBytes"] = qint64(2) * 1024 * 1024 * 1024;
             account->works[work] = declared;
             for (const QString &digest : std::as_const(digests)) {
                 backEnd.script(QStringLiteral("GET"), QStringLiteral("/inkvale/cloud-backups/") + work +
                                                           QStringLiteral("/objects/") + digest,
                                {endless, endless});
             }
         }},
        {"a digest that does not match",
         [&] {
             for (const QString &digest : std::as_const(digests)) {
                 QByteArray bytes = objects.value(digest);
                 if (!bytes.isEmpty()) bytes[bytes.size() - 1] = char(bytes.back() ^ 0x20);
                 account->objects[digest] = bytes;
             }
         }},
        {"a redirect to another host", [&] { backEnd.script(QStringLiteral("GET"), readPath, {redirect, redirect}); }},
        {"a stall after headers", [&] { backEnd.script(QStringLiteral("GET"), readPath, {stalled, stalled}); }},
    };

    const QString before = hostileDataState(story.root.path());
    qint64 largestRise = 0;
    for (const Hostility &hostility : hostilities) {
        SCOPED_TRACE(hostility.name);
        hostileResetPeakRss();
        const qint64 rowPeak = hostilePeakRssKb();
        hostility.arm();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (QLabel *old : top->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) delete old;
        }
        // Once a restore failed, the work waits on the author's choice: the same question, as "resolve".
        QWidget *restore = e2e::waitEnabled(page, QStringLiteral("cloud-space-action-restore"), 3000);
        if (!restore) restore = e2e::waitObject(page, QStringLiteral("cloud-space-action-resolve"));
        ASSERT_TRUE(restore);
        e2e::click(restore);
        // The question comes unless the summary before it already failed; the cloud's copy is chosen.
        QString said;
        bool chosen = false;
        test::waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *cloud = top->findChild<QWidget *>(QStringLiteral("cloud-space-restore-cloud"));
                if (!chosen && cloud && cloud->isVisible()) {
                    chosen = true;
                    e2e::click(cloud);
                }
                for (QLabel *bar : top->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) {
                    if (bar->isVisible()) said = bar->text();
                }
            }
            return !said.isEmpty();
        }, 60000);
        EXPECT_EQ(said, failedText);
        ASSERT_TRUE(test::waitUntil([&] { return !page->isBusy(); }, 30000));
        EXPECT_EQ(hostileDataState(story.root.path()), before);
        backEnd.clearScripts();
        account->works[work] = record;
        account->objects = objects;
        const qint64 rise = hostilePeakRssKb() - rowPeak;
        largestRise = std::max(largestRise, rise);
        std::fprintf(stderr, "hostile cloud server, %s: peak RSS rose by %lld kB\n", hostility.name,
                     static_cast<long long>(rise));
    }
    EXPECT_LT(largestRise, 512 * 1024);
}

// The toasts shown in any window now, as "title\ndescription".
QStringList hostileShownToasts() {
    QStringList shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QWidget *toast : top->findChildren<QWidget *>(QStringLiteral("appToast"))) {
            if (!toast->isVisible()) continue;
            auto *title = toast->findChild<QLabel *>(QStringLiteral("appToastTitle"));
            auto *body = toast->findChild<QLabel *>(QStringLiteral("appToastDescription"));
            shown << (title ? title->text() : QString()) + QLatin1Char('\n') + (body ? body->text() : QString());
        }
    }
    return shown;
}

void hostileDropToasts() {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QWidget *toast : top->findChildren<QWidget *>(QStringLiteral("appToast"))) delete toast;
    }
}

// A work of one chapter in the data folder, and the file picker the program asks, scripted.
struct HostileShelf {
    test::ContextStory story;
    std::shared_ptr<e2e::ScriptedFilePicker> picker = std::make_shared<e2e::ScriptedFilePicker>();
    HostileShelf() {
        const QString work = story.newWork(QStringLiteral("Lantern Harbour"));
        story.addChapter(work, QStringLiteral("The Letter"), QStringLiteral("She opened the letter by the lamp.\n"));
        ShellServices::setFilePickerInTests(picker);
    }
    ~HostileShelf() { ShellServices::setFilePickerInTests(nullptr); }
};

// Every malicious or damaged archive, picked for a restore on the settings page of the running
// program: the author is told the backup cannot be read (or, for one the preview accepts, that
// the restore failed once it was confirmed), and no story row or file of the data folder changes.
TEST(HostileInputTest, EveryMaliciousArchiveRestoredFromTheSettingsPageIsRefusedWithAMessageAndWritesNothing) {
    HostileShelf shelved;
    test::ContextStory &story = shelved.story;
    const std::shared_ptr<e2e::ScriptedFilePicker> picker = shelved.picker;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.start());
    MainLoomWindow *window = demo.window.get();
    QWidget *dialog = e2e::openSettings(window);
    ASSERT_TRUE(dialog);
    e2e::click(e2e::waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));

    const QString unreadable = appText(QStringLiteral("settingsDataRestoreInvalidTitle")) + QLatin1Char('\n') +
                               appText(QStringLiteral("settingsDataRestoreInvalidDescription"));
    const QString failed = appText(QStringLiteral("settingsDataRestoreFailureTitle")) + QLatin1Char('\n') +
                           appText(QStringLiteral("settingsDataRestoreFailureDescription"));
    QTemporaryDir shelf;
    const QString before = hostileDataState(story.root.path());
    qint64 largestRise = 0;
    for (const test::BadArchive &row : test::maliciousWorksArchives()) {
        SCOPED_TRACE(row.label);
        const QString archive = shelf.filePath(QString::fromLatin1(row.label).replace(QLatin1Char('/'), QLatin1Char('_')) +
                                               QStringLiteral(".ivbackup"));
        row.make(archive);
        hostileDropToasts();
        hostileResetPeakRss();
        const qint64 peakBefore = hostilePeakRssKb();
        picker->nextPath = archive;
        QWidget *tile = e2e::waitEnabled(dialog, QStringLiteral("_buildRestoreWorksTile"));
        ASSERT_TRUE(tile);
        e2e::click(tile);
        ASSERT_TRUE(test::waitUntil([&] { return !picker->nextPath; }, 10000)) << "the restore asked for no file";
        const bool previewed = QLatin1String(row.previewCode) == QLatin1String("ok");
        if (previewed) {
            // The preview reads the manifest only: the author confirms, the restore refuses.
            QWidget *confirm = e2e::waitEnabled(window, QStringLiteral("settings-restore-confirm"), 20000);
            ASSERT_TRUE(confirm) << "no restore question";
            e2e::click(confirm);
        }
        ASSERT_TRUE(test::waitUntil([] { return !hostileShownToasts().isEmpty(); }, 30000)) << "no message";
        EXPECT_EQ(hostileShownToasts(), QStringList{previewed ? failed : unreadable});
        EXPECT_TRUE(e2e::waitEnabled(dialog, QStringLiteral("_buildRestoreWorksTile")));
        EXPECT_EQ(hostileDataState(story.root.path()), before);
        const qint64 rise = hostilePeakRssKb() - peakBefore;
        largestRise = std::max(largestRise, rise);
        std::fprintf(stderr, "malicious archive \"%s\": peak RSS rose by %lld kB\n", row.label, static_cast<long long>(rise));
    }
    EXPECT_LT(largestRise, 512 * 1024);
}


// The entries of an archive held in memory, in order.
QList<test::ArchiveEntry> hostileZipEntries(const QByteArray &bytes) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("read.zip"));
    test::writeFile(path, bytes);
    QList<test::ArchiveEntry> entries;
    for (const test::ReadEntry &entry : test::readArchive(path)) entries.append({entry.name, entry.bytes});
    return entries;
}

// Sets the uncompressed size an entry of the archive at `path` declares.
void hostileDeclareSize(const QString &path, const QString &name, quint32 size) {
    test::writeFile(path, test::withDeclaredEntrySize(test::readFile(path), name, size));
}

// The sample export archive with its payload swapped for 1 GiB of zeros, written in chunks so
// the test itself never holds it, declaring the size of the payload it replaced.
void hostileLegacyZipBomb(const QString &path, const QList<test::ArchiveEntry> &entries) {
    {
        QuaZip zip(path);
        zip.setUtf8Enabled(true);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        const QByteArray zeros(4 * 1024 * 1024, '\0');
        for (const test::ArchiveEntry &entry : entries) {
            QuaZipFile file(&zip);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.name), nullptr, 0, Z_DEFLATED, 1));
            if (entry.name == QLatin1String("payload/content.json")) {
                for (int i = 0; i < 256; ++i) file.write(zeros);
            } else {
                file.write(entry.bytes);
            }
            file.close();
        }
        zip.close();
    }
    hostileDeclareSize(path, QStringLiteral("payload/content.json"), quint32(entries.at(1).bytes.size()));
}

// The shown labels and own texts under the root.
QStringList hostileShownLabels(QWidget *root) {
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible()) continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) text = label->text();
        else if (auto *own = qobject_cast<SharedText *>(widget)) text = own->text();
        if (!text.isEmpty()) texts << text.remove(QChar(0x200B)).trimmed();
    }
    return texts;
}

// Every hostile export archive of the old product, picked on the migration centre's archive page
// of the running program: the page says the archive cannot be used, with its support code, and
// nothing of the data folder changes, within bounded memory.
TEST(HostileInputTest, EveryHostileLegacyArchiveIsRefusedOnTheArchivePageAndWritesNothing) {
    HostileShelf shelved;
    test::ContextStory &story = shelved.story;
    const std::shared_ptr<e2e::ScriptedFilePicker> picker = shelved.picker;
    test::FakeBackEnd backEnd;
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.startOnTheBookshelf());
    MainLoomWindow *window = demo.window.get();

    const QList<test::ArchiveEntry> sample = hostileZipEntries(test::FakeLegacyMigrationModel::sampleArchive());
    ASSERT_EQ(sample.size(), 3);
    const auto changed = [&sample](std::function<void(QList<test::ArchiveEntry> &)> change) {
        return [&sample, change](const QString &path) {
            QList<test::ArchiveEntry> entries = sample;
            change(entries);
            test::writeArchive(path, entries);
        };
    };
    const struct {
        const char *label;
        std::function<void(const QString &)> make;
    } rows[] = {
        {"a zip-slip name", changed([](auto &e) { e[2].name = QStringLiteral("../report/inventory.json"); })},
        {"a zip-slip name inside the layout",
         changed([](auto &e) { e[2].name = QStringLiteral("report/../../report/inventory.json"); })},
        {"a symbolic link in place of the inventory", changed([](auto &e) { e[2] = {e[2].name, "/etc/passwd", 0120777}; })},
        {"a symbolic link beside the layout", changed([](auto &e) { e.append({QStringLiteral("payload/link"), "/tmp", 0120777}); })},
        {"100,000 entries",
         changed([](auto &e) {
             for (int i = 0; i < 100'000; ++i) e.append({QStringLiteral("extra/%1").arg(i), {}, 0100644, true});
         })},
        {"a 4 GiB declared entry",
         [&](const QString &path) {
             test::writeArchive(path, sample);
             hostileDeclareSize(path, QStringLiteral("payload/content.json"), 0xFFFFFFFFu);
         }},
        {"a zip bomb", [&](const QString &path) { hostileLegacyZipBomb(path, sample); }},
    };

    const QString refused = appText(QStringLiteral("migrationArchiveFileInvalidOrChanged"));
    const QString failed = appText(QStringLiteral("migrationArchiveFileFailed"));
    QTemporaryDir shelf;
    const QString before = hostileDataState(story.root.path());
    qint64 largestRise = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const QString archive = shelf.filePath(QString::fromLatin1(row.label).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                               QStringLiteral(".ivlegacy"));
        row.make(archive);
        hostileResetPeakRss();
        const qint64 peakBefore = hostilePeakRssKb();
        QWidget *dialog = e2e::openSettings(window);
        ASSERT_TRUE(dialog);
        e2e::click(e2e::waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));
        e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-contribution-workspace-legacy-migration.entry")));
        QWidget *centre = e2e::waitObject(dialog, QStringLiteral("legacy-migration-center-page"));
        ASSERT_TRUE(centre);
        e2e::click(e2e::waitObject(centre, QStringLiteral("legacy-center-archive")));
        QWidget *filePage = e2e::waitObject(window, QStringLiteral("legacy-archive-file-page"));
        ASSERT_TRUE(filePage);
        picker->nextPath = archive;
        e2e::click(e2e::waitObject(filePage, QStringLiteral("legacy-archive-file-select")));
        ASSERT_TRUE(test::waitUntil([&] { return !picker->nextPath; }, 10000)) << "the page asked for no file";
        QStringList shown;
        test::waitUntil([&] {
            shown = hostileShownLabels(filePage);
            return shown.contains(refused) || shown.contains(failed);
        }, 30000);
        EXPECT_TRUE(shown.contains(refused)) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(e2e::shownObject(filePage, QStringLiteral("legacy-archive-file-import")));
        EXPECT_TRUE(e2e::shownObject(filePage, QStringLiteral("legacy-archive-file-retry")));
        EXPECT_EQ(hostileDataState(story.root.path()), before);
        const qint64 rise = hostilePeakRssKb() - peakBefore;
        largestRise = std::max(largestRise, rise);
        std::fprintf(stderr, "hostile legacy archive \"%s\": peak RSS rose by %lld kB\n", row.label,
                     static_cast<long long>(rise));
        ASSERT_TRUE(e2e::closeUtilityDialog(window));
    }
    EXPECT_LT(largestRise, 512 * 1024);
}


// The reader pages not seen before that show a book or a failure, once one does.
ReaderPage *hostileSettledReader(QList<QPointer<ReaderPage>> &seen) {
    ReaderPage *settled = nullptr;
    test::waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            for (ReaderPage *page : top->findChildren<ReaderPage *>()) {
                if (seen.contains(QPointer<ReaderPage>(page)) || !page->isVisible()) continue;
                if ((page->isLoaded() && page->book()) || page->loadError()) settled = page;
            }
        }
        return settled != nullptr;
    }, 30000);
    if (settled) seen << settled;
    return settled;
}

// A store work opened in the reader of the running program from a package that lies: about its
// size, its digest or its content, or a gzip bomb behind an honest descriptor. The reader says
// the book did not pass its checks (never a raw code), no package is kept and no story row or file changes; the honest
// package then opens.
TEST(HostileInputTest, ALyingPublicationPackageOpensNoBookAndKeepsNothing) {
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    backEnd.messages().add(backEnd.store().readerNotification(QDateTime::currentMSecsSinceEpoch()));
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.startOnTheBookshelf());
    QWidget *window = demo.window.get();
    const QString id = QStringLiteral("s-010");
    ASSERT_TRUE(backEnd.store().packages.contains(id));
    const test::FakeStorePackage honest = backEnd.store().packages.value(id);
    const QString descriptorPath = QStringLiteral("/social/store/") + id + QStringLiteral("/package-descriptor");
    const auto lyingDescriptor = [&](std::function<void(Json &)> lie) {
        return [&backEnd, &honest, id, descriptorPath, lie] {
            Json descriptor = backEnd.store().descriptorJson(id, honest);
            lie(descriptor);
            const test::FakeBackEnd::Reply reply = test::FakeBackEnd::json({{"item", descriptor}});
            backEnd.script(QStringLiteral("GET"), descriptorPath, {reply, reply});
        };
    };
    // 128 MiB of zeros in one gzip member whose trailer claims 1 KiB.
    QByteArray bomb;
    {
        gzip::Writer writer;
        const QByteArray zeros(4 * 1024 * 1024, '\0');
        for (int i = 0; i < 32; ++i) writer.write(zeros);
        bomb = writer.finish();
        qToLittleEndian<quint32>(1024, bomb.data() + bomb.size() - 4);
    }
    const struct {
        const char *label;
        std::function<void()> arm;
    } rows[] = {
        {"a size smaller than the package",
         lyingDescriptor([&](Json &d) { d["sizeBytes"] = qint64(honest.bytes.size() - 7); })},
        {"a 2 GB declared size", lyingDescriptor([](Json &d) { d["sizeBytes"] = qint64(2) * 1024 * 1024 * 1024; })},
        {"a digest of other bytes",
         lyingDescriptor([](Json &d) { d["sha256"] = std::string(64, 'a'); })},
        {"a content hash of other content",
         lyingDescriptor([](Json &d) { d["contentHash"] = std::string(64, 'b'); })},
        {"a gzip bomb", [&] { backEnd.store().packages[id].bytes = bomb; }},
    };

    const QString cacheFolder = IoPublicationPackageCacheStore::folderPath();
    const auto cachedFiles = [&cacheFolder] {
        return QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QString before = hostileDataState(story.root.path());
    QList<QPointer<ReaderPage>> seen;
    qint64 largestRise = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        row.arm();
        hostileResetPeakRss();
        const qint64 peakBefore = hostilePeakRssKb();
        ASSERT_TRUE(e2e::openStoreNotification(window, QStringLiteral("末班车")));
        ReaderPage *reader = hostileSettledReader(seen);
        ASSERT_TRUE(reader) << "the reader neither opened nor failed";
        EXPECT_TRUE(!reader->book() || reader->book()->chapters.isEmpty()) << "a lying package opened";
        EXPECT_TRUE(reader->loadError().has_value());
        const QString said = reader->statusText();
        EXPECT_EQ(said, ReaderCopy::packageUnverified());
        EXPECT_EQ(cachedFiles(), QStringList()) << "a refused package was kept";
        EXPECT_EQ(hostileDataState(story.root.path()), before);
        const qint64 rise = hostilePeakRssKb() - peakBefore;
        largestRise = std::max(largestRise, rise);
        std::fprintf(stderr, "lying publication package, %s: \"%s\", peak RSS rose by %lld kB\n", row.label,
                     qUtf8Printable(said), static_cast<long long>(rise));
        backEnd.clearScripts();
        backEnd.store().packages[id] = honest;
        e2e::closeUtilityDialog(window);
    }
    EXPECT_LT(largestRise, 256 * 1024);

    // The honest package opens, and is kept.
    ASSERT_TRUE(e2e::openStoreNotification(window, QStringLiteral("末班车")));
    ReaderPage *reader = hostileSettledReader(seen);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->book().has_value()) << reader->statusText().toStdString();
    EXPECT_EQ(reader->book()->title, QStringLiteral("末班车"));
    EXPECT_FALSE(cachedFiles().isEmpty());
}


// The demo data of every server family of the community, as the stand-in program seeds it.
void hostileSeedCommunity(test::FakeBackEnd &backEnd) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    backEnd.community().seedDemo(backEnd.accounts(), backEnd.messages(), now);
    backEnd.forum().seedDemo(now);
    backEnd.store().seedDemo(backEnd.accounts(), now);
    backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), now);
    backEnd.messages().seedDemo(now);
}

enum class HostileAnswer { deepJson, wrongTypes, declaredHugeBody, undeclaredHugeBody, cutOffBody };

test::FakeBackEnd::Reply hostileAnswer(HostileAnswer kind) {
    using Reply = test::FakeBackEnd::Reply;
    switch (kind) {
    case HostileAnswer::deepJson:
        return Reply::text(200, R"({"items":)" + hostileNested(100'000) + "}", "application/json");
    case HostileAnswer::wrongTypes:
        return test::FakeBackEnd::json({{"items", "a list it is not"}, {"list", "x"}, {"data", "x"}, {"item", nullptr},
                                        {"id", nullptr}, {"community", nullptr}, {"total", "many"}, {"hasMore", "yes"}});
    case HostileAnswer::declaredHugeBody: {
        Reply reply = Reply::streamed({R"({"items":[")", QByteArray(1024 * 1024, 'x')}, 0, "application/json");
        reply.declaredLength = qint64(2) * 1024 * 1024 * 1024;
        reply.holdOpenAfterParts = true;
        return reply;
    }
    case HostileAnswer::undeclaredHugeBody: {
        QList<QByteArray> parts{R"({"items":[")"};
        for (int i = 0; i < 20; ++i) parts << QByteArray(1024 * 1024, 'x');
        Reply reply = Reply::streamed(parts, 0, "application/json");
        reply.holdOpenAfterParts = true;
        return reply;
    }
    case HostileAnswer::cutOffBody: {
        Reply reply = Reply::streamed({R"({"items":[{"id":"c-1","title":")"}, 0, "application/json");
        reply.declaredLength = 4096;
        return reply;
    }
    }
    return Reply::reset();
}

// A server page of the batch, and which of its requests the hostile server answers.
struct HostilePage {
    const char *name;
    const char *location;
    // Only these requests ("GET /path" under the base path) are answered so; none, every one.
    QStringList only;
    // One page per family also meets the huge and the cut-off bodies (the one transport of all).
    bool transport;
    // What the page says in its own words, beside the client's texts; none, only those.
    const char *failure;
    // Typed into the page's search field, with Return, once it shows.
    const char *search = nullptr;
};

class HostileServersTest : public ::testing::TestWithParam<HostileAnswer> {};

// Every server family's pages through the window against a server that answers with deep,
// mistyped, huge or cut-off bodies: each says it could not load, in English and without a raw
// code, nothing local is written and memory stays bounded.
TEST_P(HostileServersTest, EveryServerPageSaysItCouldNotLoadAndWritesNothing) {
    const bool transport = GetParam() == HostileAnswer::declaredHugeBody ||
                           GetParam() == HostileAnswer::undeclaredHugeBody || GetParam() == HostileAnswer::cutOffBody;
    test::ContextStory story;
    story.addChapter(story.newWork(QStringLiteral("Lantern Harbour")), QStringLiteral("The Letter"),
                     QStringLiteral("She opened the letter by the lamp.\n"));
    test::FakeBackEnd backEnd;
    hostileSeedCommunity(backEnd);
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.startOnTheBookshelf());
    AppRouter *router = demo.window->engine()->rootView()->router();

    // Besides a page's own words, the client's texts for an answer it could not use.
    QStringList failures;
    for (const char *key : {"communityRetryTitle", "serverAnswerUnreadable", "serverAnswerTooLarge",
                            "inviteNetworkUnavailable", "serverUnreachable", "serverFailed"}) {
        failures << appText(QLatin1String(key));
    }
    // A list that is not a list reads as an empty one, and an actor context without its flags as
    // no right: a mistyped answer may leave a page empty or refused, never raw.
    if (GetParam() == HostileAnswer::wrongTypes) {
        for (const char *key : {"communityForumUnavailableBody", "communitySearchEmptyResult", "commentActionFailed",
                                "callAdminAccessDenied", "messageTrendEmpty"}) {
            failures << appText(QLatin1String(key));
        }
    }
    const HostilePage pages[] = {
        {"community home feed", "/community-home", {}, true, nullptr},
        {"academy detail", "/community/c-qingdeng", {}, false, nullptr},
        {"academy forum tab", "/community/c-qingdeng", {"GET /social/forum", "GET /social/forum/f-qingdeng/articles"}, false, nullptr},
        {"academy works tab", "/community/c-qingdeng?tab=works", {"GET /social/store"}, false, nullptr},
        {"academy members tab", "/community/c-qingdeng?tab=members", {"GET /community/c-qingdeng/members"}, false, nullptr},
        {"members", "/community-people?cid=c-qingdeng", {}, false, nullptr},
        {"search", "/community-search?tab=directory", {}, false, nullptr, "Lantern"},
        {"forum article", "/community-forum-article/a-qd-2h?communityId=c-qingdeng", {}, true, nullptr},
        {"article comments", "/community-forum-article/a-qd-2h?communityId=c-qingdeng", {"POST /social/comment/comments/query"}, false, nullptr},
        {"store work list", "/community-works?cid=c-qingdeng", {}, true, nullptr},
        {"store work", "/work/s-001", {}, false, "Couldn't load this work."},
        {"author profile", "/community-author/u-1002", {}, false, "Couldn't load the author page. Try again."},
        {"follow feed", "/community-follow", {}, false, nullptr},
        {"my submissions", "/social/my-submissions", {}, true, nullptr},
        {"review queue", "/social/review-community/c-qingdeng", {}, false, nullptr},
        {"calls home", "/mine/calls", {}, true, nullptr},
        {"calls list", "/calls/community", {}, false, nullptr},
        {"call detail", "/calls/call-a1", {}, false, nullptr},
        {"my calls", "/calls/mine", {}, false, nullptr},
        {"calls admin", "/calls/admin", {}, false, "Couldn't load the calls admin console."},
        {"messages", "/messages", {}, true, "That didn't work. Try again."},
    };
    // A client's own words, a code or a parser's complaint never reach the screen.
    static const QRegularExpression raw(
        QStringLiteral("Bad state|HTTP|JSON|Missing|[Mm]alformed|\\b[a-z]+_[a-z_]+\\b|[{}]|\\[\\[|\\bnull\\b"));
    static const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9FFF}]"));
    const QString before = hostileDataState(story.root.path());
    qint64 largestRise = 0;
    for (const HostilePage &page : pages) {
        if (transport && !page.transport) continue;
        SCOPED_TRACE(page.name);
        router->go(QStringLiteral("/"));
        QApplication::processEvents();
        // The academy home's snapshots live for the process: an earlier good answer, of this
        // test or one before it, must not stand in for the hostile one.
        CommunityAllianceSnapshotCache::resetForTesting();
        hostileResetPeakRss();
        const qint64 peakBefore = hostilePeakRssKb();
        if (page.only.isEmpty()) backEnd.setOutage(hostileAnswer(GetParam()));
        for (const QString &request : page.only) {
            backEnd.script(request.section(QLatin1Char(' '), 0, 0), request.section(QLatin1Char(' '), 1),
                           QList<test::FakeBackEnd::Reply>(4, hostileAnswer(GetParam())));
        }
        router->go(QString::fromLatin1(page.location));
        if (page.search) {
            auto *field = qobject_cast<QLineEdit *>(e2e::waitObject(demo.window.get(), QStringLiteral("community-search-field")));
            ASSERT_TRUE(field);
            QTest::keyClicks(field, QString::fromLatin1(page.search));
            QTest::keyClick(field, Qt::Key_Return);
        }
        QStringList accepted = failures;
        if (page.failure) accepted << QString::fromUtf8(page.failure);
        QStringList shown;
        const bool said = test::waitUntil([&] {
            shown = hostileShownLabels(demo.window.get());
            return std::any_of(shown.begin(), shown.end(), [&](const QString &text) { return accepted.contains(text); });
        }, 20000);
        EXPECT_TRUE(said) << "at " << router->currentLocation().toStdString() << ", shown: "
                          << shown.join(QStringLiteral(" | ")).toStdString();
        for (const QString &text : std::as_const(shown)) {
            EXPECT_FALSE(raw.match(text).hasMatch()) << "shown: " << text.toStdString();
        }
        if (page.only.isEmpty()) {
            QWidget *shownPage = router->currentPage();
            for (const QString &text : shownPage ? hostileShownLabels(shownPage) : QStringList()) {
                EXPECT_FALSE(chinese.match(text).hasMatch()) << "shown: " << text.toStdString();
            }
        }
        backEnd.setOutage(std::nullopt);
        backEnd.clearScripts();
        EXPECT_EQ(hostileDataState(story.root.path()), before);
        const qint64 rise = hostilePeakRssKb() - peakBefore;
        largestRise = std::max(largestRise, rise);
        std::fprintf(stderr, "hostile server, %s: peak RSS rose by %lld kB\n", page.name, static_cast<long long>(rise));
    }
    EXPECT_LT(largestRise, 256 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileServersTest,
                         ::testing::Values(HostileAnswer::deepJson, HostileAnswer::wrongTypes,
                                           HostileAnswer::declaredHugeBody, HostileAnswer::undeclaredHugeBody,
                                           HostileAnswer::cutOffBody),
                         [](const auto &info) {
                             switch (info.param) {
                             case HostileAnswer::deepJson: return std::string("DeepJson");
                             case HostileAnswer::wrongTypes: return std::string("WrongTypes");
                             case HostileAnswer::declaredHugeBody: return std::string("DeclaredHugeBody");
                             case HostileAnswer::undeclaredHugeBody: return std::string("UndeclaredHugeBody");
                             case HostileAnswer::cutOffBody: return std::string("CutOffBody");
                             }
                             return std::string();
                         });

// An id with "/", "..", "?" or "%2F" in a link to every route that takes one: the page asks
// the server for that id as one path segment, or refuses "." and ".." and asks nothing under
// the route's path; no local file changes.
TEST(HostileInputTest, AHostileIdInARouteNeverChangesWhichServerPathIsAsked) {
    test::ContextStory story;
    test::FakeBackEnd backEnd;
    hostileSeedCommunity(backEnd);
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.startOnTheBookshelf());
    AppRouter *router = demo.window->engine()->rootView()->router();
    const struct {
        const char *route;
        // The link's location after the id; the server path the id goes under.
        const char *suffix;
        const char *api;
        // The academy page refuses an id with "/" before it sends anything.
        bool refusesSlash;
    } routes[] = {
        {"/community/", "", "/community/", true},
        {"/community-forum-article/", "?communityId=c-qingdeng", "/social/forum/articles/", false},
        {"/work/", "", "/social/store/", false},
        {"/community-author/", "", "/social/store/authors/", false},
        {"/social/submission-preview/", "", "/social/submission/", false},
        {"/calls/", "", "/social/call/", false},
    };
    const struct {
        const char *id;
        // The segment the server is asked for; none, a refusal.
        const char *segment;
    } ids[] = {
        {"a/b", "a%2Fb"},
        {"../../user/me", "..%2F..%2Fuser%2Fme"},
        {"x?admin=1", "x%3Fadmin%3D1"},
        {"a%2Fb", "a%252Fb"},
        {"..", nullptr},
        {".", nullptr},
    };
    const QString before = hostileDataState(story.root.path());
    for (const auto &route : routes) {
        for (const auto &id : ids) {
            SCOPED_TRACE(std::string(route.route) + id.id);
            router->go(QStringLiteral("/"));
            QApplication::processEvents();
            backEnd.clearLog();
            const QString location = QString::fromLatin1(route.route) +
                                     AppLocation::encodePathSegment(QString::fromLatin1(id.id)) +
                                     QString::fromLatin1(route.suffix);
            router->go(location);
            const QString under = test::FakeBackEnd::basePath + QString::fromLatin1(route.api);
            const auto asked = [&] {
                QStringList paths;
                for (const test::FakeRequest &request : backEnd.requests()) {
                    if (request.path.startsWith(under)) paths << request.path.mid(under.size());
                }
                return paths;
            };
            const bool refused = !id.segment || (route.refusesSlash && QLatin1String(id.id).contains(QLatin1Char('/')));
            if (!refused) {
                const QString segment = QString::fromLatin1(id.segment);
                EXPECT_TRUE(test::waitUntil([&] {
                    const QStringList paths = asked();
                    return std::any_of(paths.begin(), paths.end(), [&](const QString &path) {
                        return path.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('?'), 0, 0) == segment;
                    });
                }, 10000)) << "at " << router->currentLocation().toStdString()
                           << ", asked: " << asked().join(QStringLiteral(" | ")).toStdString();
            } else {
                // Given the time a request would take to go out.
                test::waitUntil([] { return false; }, 700);
            }
            const QString raw = QString::fromLatin1(id.id);
            for (const QString &path : asked()) {
                const QString first = path.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('?'), 0, 0);
                const QString decoded = QUrl::fromPercentEncoding(first.toUtf8());
                if (decoded == raw) {
                    EXPECT_TRUE(!refused && first == QLatin1String(id.segment)) << "asked: " << path.toStdString();
                } else {
                    // A piece of the id as a segment of its own, or the id decoded twice.
                    EXPECT_FALSE(!decoded.isEmpty() && (raw.startsWith(decoded) ||
                                                        QUrl::fromPercentEncoding(raw.toUtf8()).startsWith(decoded)))
                        << "asked: " << path.toStdString();
                }
            }
            for (const test::FakeRequest &request : backEnd.requests()) {
                EXPECT_NE(request.path, test::FakeBackEnd::basePath + QStringLiteral("/user/me"));
                EXPECT_TRUE(request.queryValues(QStringLiteral("admin")).isEmpty()) << request.path.toStdString();
            }
        }
    }
    EXPECT_EQ(hostileDataState(story.root.path()), before);
}

} // namespace
