#include "app_delegate.h"
#include "context_story_fixture.h"
#include "e2e_demo_session.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "data/database/sqlite_connection.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "test_support.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    };

    const QString before = hostileDataState(story.root.path());
    const qint64 peakBefore = hostilePeakRssKb();
    for (const Hostility &hostility : hostilities) {
        SCOPED_TRACE(hostility.name);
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
    }
    const qint64 rise = hostilePeakRssKb() - peakBefore;
    std::fprintf(stderr, "hostile cloud server: peak RSS rose by %lld kB\n", static_cast<long long>(rise));
    EXPECT_LT(rise, 512 * 1024);
}

} // namespace
