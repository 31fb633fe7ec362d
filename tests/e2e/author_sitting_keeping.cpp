// The keeping and sharing stage of an author's sitting: the works kept in an archive and back,
// the work kept in the cloud and taken to a second device, then the messages, the wallet and
// the statistics, all through the window.
#include "author_sitting.h"
#include "e2e_window_driver.h"

#include "app/app_loom.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "features/library/presentation/library_home_page.h"
#include "shared/presentation/word_count_format.h"
#include "features/message/presentation/message_tile.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/works_backup_archive.h"
#include "features/stats/application/stats_overview_loader.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/presentation/stats_page.h"
#include "features/social_core/domain/user_session_controller.h"
#include "features/wallet/presentation/credit_ledger_page.h"
#include "features/wallet/presentation/wallet_page.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "l10n/localization_runtime.h"
#include "shared/data/json_support.h"
#include "shared/presentation/shared_person_cards.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace inkvale::e2e {

namespace {

using test::FakeCloudBackupAccount;
using test::FakeLedgerEntry;

// What a restore must give back: the rows of every works table (each row one line of its
// values, sorted) and every file of the works folder, by path below it.
struct KeptWorks {
    QMap<QString, QStringList> rows;
    QMap<QString, QByteArray> files;
};

std::shared_ptr<AppDatabase> keepingDatabaseOf(AuthorSitting &sitting) {
    return sitting.window->engine()->rootView()->runtime()->services().get<AppDatabase>();
}

// The shelf installs the sample work on a fresh data folder (its rows, then its design graphs)
// from its hidden home page.
bool waitSampleWorkInstalled(AuthorSitting &sitting) {
    QWidget *window = sitting.window.get();
    const bool installed = test::waitUntil([&] {
        const QList<LibraryWorkspaceHomePage *> homes = window->findChildren<LibraryWorkspaceHomePage *>();
        return !homes.isEmpty() && std::all_of(homes.begin(), homes.end(), [](auto *home) { return home->importFinished(); });
    }, 60000);
    if (!installed) ADD_FAILURE() << "the sample work was never installed";
    return installed;
}

KeptWorks keptWorksNow(AuthorSitting &sitting) {
    KeptWorks kept;
    const std::shared_ptr<AppDatabase> database = keepingDatabaseOf(sitting);
    for (const QString &table : worksBackupTables()) {
        const SqlRows rows = blockingWait(database->select(QStringLiteral("SELECT * FROM ") + table));
        QStringList lines;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList values;
            for (int c = 0; c < rows.columnCount(); ++c) values << rows.at(r, c).toDisplayString();
            lines << values.join(QChar(0x1f));
        }
        lines.sort();
        kept.rows.insert(table, lines);
    }
    const QDir works(AppPaths::applicationSupportDirectory() + QLatin1Char('/') + worksWorkspaceFolderName);
    for (QDirIterator it(works.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        kept.files.insert(works.relativeFilePath(path), file.readAll());
    }
    return kept;
}

// Where the keeping stage's files outside the data folder go.
QTemporaryDir &keepingShelf() {
    static QTemporaryDir shelf;
    return shelf;
}

// The settings dialog on its workspace group, where the data tiles are.
QWidget *openDataTiles(QWidget *window) {
    QWidget *dialog = openSettings(window);
    if (!dialog) return nullptr;
    click(waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));
    return waitEnabled(dialog, QStringLiteral("_buildBackupWorksTile")) ? dialog : nullptr;
}

// A toast or snack bar showing this text.
bool waitShownText(QWidget *window, const QString &text, int timeoutMs = 20000) {
    const bool shown = test::waitUntil([&] {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text) return true;
        }
        return false;
    }, timeoutMs);
    if (!shown) ADD_FAILURE() << "the window never showed \"" << qPrintable(text) << "\"";
    return shown;
}

// Every work backed up from the settings page, every local thing wiped, the introduction
// passed again and the archive restored: the works come back row for row, file for file.
bool keepsTheWorksInAnArchive(AuthorSitting &sitting) {
    QWidget *window = sitting.window.get();
    const KeptWorks before = keptWorksNow(sitting);
    // Works, chapters and their outline blocks, the outline, character and relationship graphs.
    for (const char *table : {"story_works", "story_chapters", "story_blocks", "story_graphs", "story_graph_nodes", "story_graph_edges"}) {
        EXPECT_FALSE(before.rows.value(QLatin1String(table)).isEmpty()) << table << " holds nothing to keep";
    }
    EXPECT_TRUE(std::any_of(before.files.keyBegin(), before.files.keyEnd(),
                            [](const QString &path) { return path.endsWith(QLatin1String(".md")); }))
        << "no chapter file to keep";

    const QString folder = keepingShelf().filePath(QStringLiteral("archives"));
    QDir().mkpath(folder);
    QWidget *dialog = openDataTiles(window);
    if (!dialog) return false;
    {
        FileDialogAnswer answer(folder);
        click(waitObject(dialog, QStringLiteral("_buildBackupWorksTile")));
        if (!answer.waitAnswered()) return false;
    }
    if (!waitShownText(window, appText(QStringLiteral("settingsDataBackupSuccessTitle")))) return false;
    const QStringList archives = QDir(folder).entryList({QStringLiteral("*.ivbackup")}, QDir::Files);
    if (archives.size() != 1) {
        QStringList found;
        for (QDirIterator it(keepingShelf().path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) found << it.next();
        ADD_FAILURE() << "the backup wrote " << archives.size() << " archives: " << qPrintable(found.join(QLatin1Char(' ')));
        return false;
    }
    const QString archive = QDir(folder).filePath(archives.first());

    // Everything local goes; the introduction greets the author again.
    QWidget *wipe = waitEnabled(dialog, QStringLiteral("_buildClearDataTile"));
    click(wipe);
    click(waitObject(window, QStringLiteral("settings-clear-data-acknowledge")));
    click(waitEnabled(window, QStringLiteral("settings-clear-data-confirm-button")));
    QWidget *skip = waitObject(window, QStringLiteral("onboarding-skip"), 30000);
    if (!skip) return false;
    const KeptWorks wiped = keptWorksNow(sitting);
    EXPECT_TRUE(wiped.rows.value(QStringLiteral("story_works")).isEmpty());
    EXPECT_TRUE(wiped.files.isEmpty()) << qPrintable(wiped.files.keys().join(QLatin1Char(' ')));
    click(skip);
    click(waitObject(window, QStringLiteral("onboarding-terms")));
    click(waitObject(window, QStringLiteral("onboarding-privacy")));
    click(waitEnabled(window, QStringLiteral("onboarding-primary-action")));
    if (!waitObject(window, QStringLiteral("desktop-bookshelf-home"))) return false;
    // The fresh shelf puts the sample work back first; the restore then replaces every work.
    if (!waitSampleWorkInstalled(sitting)) return false;

    dialog = openDataTiles(window);
    if (!dialog) return false;
    {
        FileDialogAnswer answer(archive);
        click(waitObject(dialog, QStringLiteral("_buildRestoreWorksTile")));
        if (!answer.waitAnswered()) return false;
    }
    click(waitEnabled(window, QStringLiteral("settings-restore-confirm")));
    if (!waitShownText(window, appText(QStringLiteral("settingsDataRestoreSuccessTitle")), 30000)) return false;
    const KeptWorks after = keptWorksNow(sitting);
    for (const QString &table : worksBackupTables()) {
        EXPECT_EQ(after.rows.value(table), before.rows.value(table)) << qPrintable(table);
    }
    EXPECT_EQ(after.files.keys(), before.files.keys());
    for (auto it = before.files.constBegin(); it != before.files.constEnd(); ++it) {
        EXPECT_TRUE(after.files.value(it.key()) == it.value()) << qPrintable(it.key()) << " differs";
    }
    if (!closeUtilityDialog(window)) return false;
    // The wipe took the language setting with it; the author picks English again.
    blockingWait(sitting.window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>()->updateLocaleSetting(
        AppLocaleSetting::en));
    return !testing::Test::HasFailure();
}

QString keepingAccountId(AuthorSitting &sitting) {
    return sitting.backEnd.accounts().userByEmail(QStringLiteral("writer@example.org"))->id;
}

// Signed in through the top bar unless the session still is.
bool keepingSignedIn(AuthorSitting &sitting) {
    const auto session = sitting.window->engine()->rootView()->runtime()->services().get<UserSessionController>();
    if (session->state().isAuthenticated()) return true;
    return signInFromTopBar(sitting.window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"));
}

// The cloud space page from the person button's panel, read.
CloudSpacePage *openCloudSpace(QWidget *window) {
    click(waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    if (!panel) return nullptr;
    click(waitObject(panel, QStringLiteral("mine-cloud-space-entry")));
    auto *page = qobject_cast<CloudSpacePage *>(waitObject(panel, QStringLiteral("cloud-space-page")));
    if (!page) waitNamed(window, QStringLiteral("(the cloud space)"), 0);
    if (!page || !test::waitUntil([&] { return !page->isLoading() && !page->isBusy(); }, 20000)) {
        ADD_FAILURE() << "the cloud space did not load";
        return nullptr;
    }
    return page;
}

// The stored text of the work's chapter holding this text, waiting for it to be saved there.
std::optional<QString> savedChapterHolding(AuthorSitting &sitting, const QString &workId, const QString &typed) {
    std::optional<QString> found;
    test::waitUntil([&] {
        const SqlRows rows = blockingWait(keepingDatabaseOf(sitting)->select(
            QStringLiteral("SELECT content_path FROM story_chapters WHERE work_id = ?"), {workId}));
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QFile file(AppPaths::applicationSupportDirectory() + QLatin1Char('/') + worksWorkspaceFolderName +
                       QLatin1Char('/') + rows.at(r, 0).text());
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(typed.trimmed())) {
                found = text;
                return true;
            }
        }
        return false;
    }, 20000);
    if (!found) ADD_FAILURE() << "no chapter file holds \"" << qPrintable(typed) << "\"";
    return found;
}

// Typed at the end of the open chapter, as the author does it after a click into the text.
bool typeAtTheEndOfTheChapter(QWidget *window, const QString &typed) {
    QWidget *editor = waitNamed(window, QStringLiteral("Chapter text"));
    if (!editor) return false;
    click(editor);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, typed);
    return true;
}

// The author's own work (the sample is not backed up): its backup switched on while the cloud
// space is full, so the page says so and nothing local changes; with room again, the chapter
// edited and backed up at once. The chapter's stored text and the work's id come back.
bool keepsTheWorkInTheCloud(AuthorSitting &sitting, QString &cloudWorkId, QString &chapterText) {
    QWidget *window = sitting.window.get();
    if (!keepingSignedIn(sitting)) return false;
    const QString title = QStringLiteral("Harbour Lights");
    QWidget *editor = writeFirstChapterOfNewWork(window, title);
    if (!editor) return false;
    const QString first = QStringLiteral("Lanterns swung over the harbour wall.");
    QTest::keyClicks(editor, first);
    cloudWorkId = workIdOfTab(window, title);
    if (cloudWorkId.isEmpty() || !savedChapterHolding(sitting, cloudWorkId, first)) return false;

    const QString account = keepingAccountId(sitting);
    CloudSpacePage *page = openCloudSpace(window);
    if (!page) return false;
    sitting.backEnd.cloudBackup().setQuotaBytes(account, 16);
    const KeptWorks before = keptWorksNow(sitting);
    click(waitNamed(page, appText(QStringLiteral("cloudSpaceEnable")) + QStringLiteral(" · ") + title));
    if (!waitShownText(window, appText(QStringLiteral("cloudSpaceQuotaBlocked")), 30000)) return false;
    test::waitUntil([&] { return !page->isBusy(); });
    const KeptWorks after = keptWorksNow(sitting);
    EXPECT_EQ(after.rows, before.rows) << "a refused upload changed the works";
    EXPECT_EQ(after.files, before.files) << "a refused upload changed the files";
    EXPECT_FALSE(sitting.backEnd.cloudBackup().account(account).works.value(cloudWorkId).revisionToken);
    sitting.backEnd.cloudBackup().setQuotaBytes(account, qint64(10) * 1024 * 1024 * 1024);
    if (!closeUtilityDialog(window)) return false;

    const QString second = QStringLiteral(" The rain stopped before dawn.");
    if (!typeAtTheEndOfTheChapter(window, second)) return false;
    const std::optional<QString> text = savedChapterHolding(sitting, cloudWorkId, first + second);
    if (!text) return false;
    chapterText = *text;
    page = openCloudSpace(window);
    if (!page) return false;
    click(waitNamed(page, appText(QStringLiteral("cloudSpaceBackupNow")) + QStringLiteral(" · ") + title));
    const bool uploaded = test::waitUntil([&] {
        return !page->isBusy() && sitting.backEnd.cloudBackup().account(account).works.value(cloudWorkId).revisionToken;
    }, 30000);
    if (!uploaded) {
        ADD_FAILURE() << "the backup never reached the cloud";
        return false;
    }
    return closeUtilityDialog(window) && !testing::Test::HasFailure();
}

// The person button's panel on its Mine page, this row opened.
QWidget *openMineRow(QWidget *window, const QString &row) {
    click(waitObject(window, QStringLiteral("desktop-top-user")));
    QWidget *panel = waitObject(window, QStringLiteral("desktop-utility-dialog-user"));
    if (!panel) return nullptr;
    click(waitObject(panel, row));
    return panel;
}

// A reader's private message, read in its conversation, and an answer sent with Return.
bool readsAndAnswersAMessage(AuthorSitting &sitting) {
    QWidget *window = sitting.window.get();
    const QString account = keepingAccountId(sitting);
    const QString peer = QStringLiteral("u-1002");
    const QString letter = QStringLiteral("Your harbour chapter kept me up all night.");
    const Json seeded = sitting.backEnd.messages().add(
        Json{{"type", "user"}, {"event", "message"}, {"module", ""}, {"fromid", json::toStd(peer)}, {"toid", json::toStd(account)},
             {"created", QDateTime::currentMSecsSinceEpoch() - 60000}, {"fromname", "Shen Yan"}, {"picture", ""},
             {"message", json::toStd(letter)}, {"refer", "/messages/private/u-1002"}, {"isread", 0}});
    const QString seededId = json::readString(seeded, "_id");
    QWidget *panel = openMineRow(window, QStringLiteral("mine-messages-entry"));
    if (!panel) return false;
    auto *tabs = qobject_cast<QTabWidget *>(waitObject(panel, QStringLiteral("message-center-tabs")));
    if (!tabs) return false;
    // The direct messages, the last tab.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->count() - 1).center());
    MessageTile *row = nullptr;
    test::waitUntil([&] {
        for (MessageTile *tile : panel->findChildren<MessageTile *>()) {
            if (tile->isVisible() && tile->property("peerId").toString() == peer) row = tile;
        }
        return row != nullptr;
    });
    if (!row) {
        ADD_FAILURE() << "the direct messages show no conversation with the reader";
        return false;
    }
    click(row);
    if (!waitObject(panel, QStringLiteral("message-private-conversation-page"))) return false;
    EXPECT_TRUE(test::waitUntil([&] {
        for (QWidget *bubble : panel->findChildren<QWidget *>(QStringLiteral("message-conversation-bubble"))) {
            if (bubble->isVisible() && bubble->accessibleName().endsWith(QStringLiteral(": ") + letter)) return true;
        }
        return false;
    })) << "the conversation does not show the reader's message";
    EXPECT_TRUE(test::waitUntil([&] {
        const Json *stored = sitting.backEnd.messages().byId(seededId);
        return stored && json::readInt(*stored, "isread") == 1;
    })) << "the message was never marked read";

    const QString answer = QStringLiteral("Thank you. Chapter three is on its way.");
    QWidget *composer = waitObject(panel, QStringLiteral("message-conversation-composer"));
    if (!composer) return false;
    click(composer);
    QTest::keyClicks(composer, answer);
    QTest::keyClick(composer, Qt::Key_Return);
    const bool sent = test::waitUntil([&] {
        for (const Json &message : sitting.backEnd.messages().messages) {
            if (json::readString(message, "fromid") == account && json::readString(message, "toid") == peer &&
                json::readString(message, "message") == answer)
                return true;
        }
        return false;
    });
    if (!sent) {
        ADD_FAILURE() << "the answer never reached the server";
        return false;
    }
    EXPECT_TRUE(waitNamed(panel, appText(QStringLiteral("messageSelfPrefix")) + answer)) << "the sent answer is not shown";
    return closeUtilityDialog(window) && !testing::Test::HasFailure();
}

// The wallet's balance and its ledger's first page, as the server holds them.
bool looksAtTheWallet(AuthorSitting &sitting) {
    QWidget *window = sitting.window.get();
    const QString account = keepingAccountId(sitting);
    sitting.backEnd.wallet().seedDemo(account);
    QWidget *panel = openMineRow(window, QStringLiteral("mine-wallet-entry"));
    if (!panel) return false;
    auto *wallet = qobject_cast<WalletPage *>(waitObject(panel, QStringLiteral("wallet-page")));
    if (!wallet || !test::waitUntil([&] { return !wallet->isLoading(); }, 20000)) return false;
    auto *balance = qobject_cast<WalletMetricTile *>(waitObject(wallet, QStringLiteral("wallet-tile-balance")));
    if (!balance) return false;
    EXPECT_EQ(balance->valueText(), QString::number(qint64(sitting.backEnd.wallet().account(account).balance)));
    click(waitObject(wallet, QStringLiteral("wallet-open-ledger")));
    auto *ledger = qobject_cast<CreditLedgerPage *>(waitObject(panel, QStringLiteral("credit-ledger-page")));
    if (!ledger || !test::waitUntil([&] { return !ledger->isLoading() && !ledger->items().isEmpty(); }, 20000)) {
        ADD_FAILURE() << "the ledger shows nothing";
        return false;
    }
    const QList<FakeLedgerEntry> &entries = sitting.backEnd.wallet().account(account).ledger;
    EXPECT_EQ(ledger->items().size(), std::min<qsizetype>(20, entries.size()));
    QStringList shown;
    QStringList held;
    for (const WalletLedgerItem &item : ledger->items()) shown << item.id;
    for (const FakeLedgerEntry &entry : entries) held << entry.id;
    for (const QString &id : shown) EXPECT_TRUE(held.contains(id)) << qPrintable(id) << " is not on the server";
    return closeUtilityDialog(window) && !testing::Test::HasFailure();
}

// The statistics from the shelf's figures after the typing: the words written and the minutes
// read today, as the statistics store counts them.
bool looksAtTheStatistics(AuthorSitting &sitting, qint64 wordsTyped) {
    QWidget *window = sitting.window.get();
    const AppServiceRegistry &services = sitting.window->engine()->rootView()->runtime()->services();
    const std::shared_ptr<StatsRepository> store =
        services.contains<StatsRepository>() ? services.get<StatsRepository>() : std::make_shared<StatsRepository>();
    const StatsOverviewSnapshot today = blockingWait(StatsOverviewLoader(store).loadToday());
    EXPECT_GE(today.wordCount, wordsTyped) << "the typing was not counted";
    click(waitNamed(window, QStringLiteral("Home")));
    const QString words = appText(QStringLiteral("statsWordCountValue"),
                                  {{QStringLiteral("count"), formatWordCountCompact(today.wordCount, QStringLiteral("en"))}});
    const QString writing = appText(QStringLiteral("statsTodayWriting")) + QStringLiteral(": ") + words;
    // The shelf's own figure of today's words opens the statistics.
    SharedMetricCard *figure = nullptr;
    test::waitUntil([&] {
        for (SharedMetricCard *card : window->findChildren<SharedMetricCard *>()) {
            if (card->isVisible() && card->accessibleName().endsWith(QStringLiteral(": ") + words)) figure = card;
        }
        return figure != nullptr;
    });
    if (!figure) {
        waitNamed(window, words, 0);
        ADD_FAILURE() << "the shelf shows no figure of " << qPrintable(words);
        return false;
    }
    click(figure);
    auto *page = qobject_cast<StatsPage *>(waitObject(window, QStringLiteral("stats-page")));
    if (!page || !test::waitUntil([&] { return page->hasLoaded(); }, 20000)) return false;
    EXPECT_TRUE(waitNamed(page, writing));
    const QString reading = appText(QStringLiteral("statsTodayReading")) + QStringLiteral(": ") +
                            appText(QStringLiteral("statsReadingMinutesValue"),
                                    {{QStringLiteral("count"), QString::number(today.readingMinutes)}});
    EXPECT_TRUE(waitNamed(page, reading));
    return closeTopSheet(window) && !testing::Test::HasFailure();
}

// The same account on a second device: the program quits, starts again on another data folder
// with its own preferences (the application's paths and preferences are one per process, so a
// second program beside the first cannot run in this one), signs in and restores the work from
// the cloud space. The first download is cut off mid-way: nothing of the work arrives and the
// page says so; the restore then brings the chapter as the first device wrote it.
bool restoresTheWorkOnASecondDevice(AuthorSitting &sitting, const QString &workId, const QString &chapterText) {
    const QString title = QStringLiteral("Harbour Lights");
    if (!quitThroughTheHost(sitting.delegate, *sitting.window)) return false;
    sitting.window.reset();
    sitting.root.useSubfolder(QStringLiteral("second device"));
    auto preferences = std::make_shared<MemoryAppPreferences>();
    test::markIntroductionDone(*preferences);
    preferences->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppPreferences::setShared(preferences);

    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> second = startMainWindow(delegate);
    if (!second) return false;
    second->resize(1440, 900);
    QWidget *window = second.get();
    // This device's program is the one the helpers look at from here on.
    std::swap(sitting.window, second);
    const auto quitSecond = qScopeGuard([&] {
        blockingWait(sitting.window->engine()->shutdown());
        sitting.window.reset();
    });
    if (!signInFromTopBar(window, QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo"))) return false;
    if (!waitSampleWorkInstalled(sitting)) return false;

    const QString account = keepingAccountId(sitting);
    const FakeCloudBackupAccount::Work &record = sitting.backEnd.cloudBackup().account(account).works.value(workId);
    // The manifest is read for the restore question; the work's own objects only by the restore.
    const QStringList digests = record.digests();
    if (digests.size() < 2) {
        ADD_FAILURE() << "the cloud copy holds no object beside its manifest";
        return false;
    }
    const QString object = digests.last();
    const QByteArray objectBytes = sitting.backEnd.cloudBackup().account(account).objects.value(object);
    const QString objectPath = QStringLiteral("/inkvale/cloud-backups/") + workId + QStringLiteral("/objects/") + object;
    test::FakeBackEnd::Reply cut;
    cut.contentType = "application/octet-stream";
    cut.headers = {{"Content-Length", QByteArray::number(objectBytes.size())}};
    cut.parts = {{objectBytes.left(objectBytes.size() / 2), 0}};
    cut.resetAfterPart = 0;
    sitting.backEnd.script(QStringLiteral("GET"), objectPath, {cut});

    CloudSpacePage *page = openCloudSpace(window);
    if (!page) return false;
    // A work not yet on this device goes by the title its cloud copy carries.
    const QString restore = appText(QStringLiteral("cloudSpaceRestore")) + QStringLiteral(" · ") + title;
    const KeptWorks before = keptWorksNow(sitting);
    click(waitNamed(page, restore));
    click(waitEnabled(window, QStringLiteral("cloud-space-restore-cloud")));
    if (!waitShownText(window, appText(QStringLiteral("cloudSpaceActionFailed")), 30000)) return false;
    test::waitUntil([&] { return !page->isBusy(); });
    EXPECT_EQ(sitting.backEnd.requests(QStringLiteral("GET"), objectPath).size(), 1) << "the cut download was never asked for";
    const KeptWorks after = keptWorksNow(sitting);
    EXPECT_EQ(after.rows, before.rows) << "a cut-off download changed the works";
    EXPECT_EQ(after.files, before.files) << "a cut-off download changed the files";

    // A cut-off download is a failed transfer, so the restore is offered again; where a failure
    // paused the work for a decision, that decision restores it.
    test::waitUntil([&] { return !page->isBusy(); });
    const QString resolve = appText(QStringLiteral("cloudSpaceResolve")) + QStringLiteral(" · ") + title;
    QWidget *again = nullptr;
    test::waitUntil([&] {
        again = named(page, resolve);
        if (!again) again = named(page, restore);
        return again != nullptr;
    });
    click(again ? again : waitNamed(page, resolve));
    click(waitEnabled(window, QStringLiteral("cloud-space-restore-cloud")));
    const std::optional<QString> restored = savedChapterHolding(sitting, workId, QStringLiteral("The rain stopped before dawn."));
    if (!restored) return false;
    EXPECT_EQ(*restored, chapterText) << "the second device's chapter differs from the first's";
    test::waitUntil([&] { return !page->isBusy(); });
    EXPECT_TRUE(waitShownText(page, title));
    return closeUtilityDialog(window) && !testing::Test::HasFailure();
}

} // namespace

bool sittingKeepsAndSharesTheBook(AuthorSitting &sitting) {
    if (sitting.workId.isEmpty()) {
        // Without the reading stage: the sample work a fresh start puts on the shelf, once its
        // chapters are in.
        if (!waitSampleWorkInstalled(sitting)) return false;
        sitting.workId = modelEssayEnglishWorkId;
    }
    if (!keepsTheWorksInAnArchive(sitting)) return false;
    QString cloudWorkId;
    QString chapterText;
    if (!keepsTheWorkInTheCloud(sitting, cloudWorkId, chapterText)) return false;
    if (!readsAndAnswersAMessage(sitting)) return false;
    if (!looksAtTheWallet(sitting)) return false;
    // "Lanterns swung over the harbour wall." and "The rain stopped before dawn."
    if (!looksAtTheStatistics(sitting, 11)) return false;
    if (!restoresTheWorkOnASecondDevice(sitting, cloudWorkId, chapterText)) return false;
    return true;
}

} // namespace inkvale::e2e
