/*
 * Tests the cloud space page from its pure functions up to a restore between two devices. The
 * model tests feed tables of values to the formatting, usage, pause text and tile functions. The
 * page tests run real engines against a fake back end: an engine half stands for one device, the
 * page rig shows the page on it, and two halves on one back end make remote changes and conflicts.
 * Actions that open a dialog are started without blocking, so the test can find the dialog, answer
 * it and then wait for the action's end flag. What the page shows is read through object names,
 * and what was stored through the engine's state.
 */
#include "app/platform/app_tasks.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/cloud_backup/data/cloud_backup_network_preferences.h"
#include "features/cloud_backup/data/cloud_storage_summary_source.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cloud_backup/presentation/cloud_space_model.h"
#include "features/cloud_backup/presentation/cloud_space_page.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include "cloud_backup_engine_rig.h"
#include "shared_kit_test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace inkvale;
using test::EngineHalf;
using test::FakeBackEnd;
using Action = CloudSpaceAction;
using Tone = CloudSpaceTone;

namespace {

const QString harbour = QStringLiteral("w-harbour");

// Dialogs appear some time after an action starts, so this polls for up to ten seconds. Hidden
// widgets of the same name are passed over, and if several are visible the last one found is
// returned. The result is null on a timeout, so callers check it before use.
QWidget *waitForObject(QWidget *root, const QString &name) {
    QWidget *found = nullptr;
    test::waitUntil([&] {
        for (QWidget *widget : root->findChildren<QWidget *>(name)) {
            if (widget->isVisible()) found = widget;
        }
        return found != nullptr;
    }, 10000);
    return found;
}

// Starts a tile's action; the flag turns true when it has ended (dialogs answered included),
// also when it ended because the page went.
std::shared_ptr<bool> startAction(CloudSpacePage *page, const QString &workId, CloudSpaceAction action) {
    // Shared between the caller and the coroutine, because either may finish first.
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda, which is gone
    // after this statement although the coroutine may still be waiting.
    detachTask([](CloudSpacePage *page, QString workId, CloudSpaceAction action, std::shared_ptr<bool> done) -> QCoro::Task<> {
        try {
            co_await page->runAction(workId, action);
        } catch (const OwnerGone &) {
        }
        *done = true;
    }(page, workId, action, done));
    return done;
}

QStringList snackTexts(QWidget *root) {
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
    return texts;
}

TEST(CloudSpaceModelTest, BytesAndUsageFollowTheirTables) {
    // The unit is chosen from the raw count before rounding: 1048575 is one byte short of a MiB,
    // so it stays in KiB and rounds up to "1024.0 KiB". MiB is the largest unit, hence 5120.0 MiB
    // for 5 GiB. The qint64 cast keeps that product from overflowing int.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KiB"}, {1536, "1.5 KiB"}, {1048575, "1024.0 KiB"},
        {1048576, "1.0 MiB"}, {qint64(5) * 1024 * 1024 * 1024, "5120.0 MiB"},
    };
    for (const auto &[bytes, text] : sizes) EXPECT_EQ(cloud_space::bytes(bytes), QLatin1String(text)) << bytes;
    {
        // Number and unit read the same in Chinese. The braces end the locale scope before the
        // usage rows.
        const test::LocaleScope chinese(QStringLiteral("zh"));
        EXPECT_EQ(cloud_space::bytes(1536), QStringLiteral("1.5 KiB"));
    }

    // Blocked means that used has reached the quota or that the quota is not positive, and fill is
    // then 1.0. Near starts at 0.8 and excludes blocked: 800 of 1000 is near, 799 is not, 1000 is
    // blocked instead. Other bytes are used minus backup and never below zero: 800 - 100 = 700,
    // but 300 - 500 gives 0.
    const struct {
        qint64 used, quota, backup;
        bool blocked, near;
        double fill;
        qint64 other;
    } rows[] = {
        {800, 1000, 100, false, true, 0.8, 700},  {799, 1000, 0, false, false, 0.799, 799},
        {1000, 1000, 0, true, false, 1.0, 1000},  {0, 0, 0, true, false, 1.0, 0},
        {10, -5, 0, true, false, 1.0, 10},        {300, 1000, 500, false, false, 0.3, 0},
    };
    for (const auto &row : rows) {
        const CloudSpaceUsage usage = cloud_space::usage(CloudStorageSummary{row.used, row.quota}, row.backup);
        EXPECT_EQ(usage.blocked, row.blocked) << row.used << "/" << row.quota;
        EXPECT_EQ(usage.nearQuota, row.near) << row.used << "/" << row.quota;
        // Compared with a tolerance, since a quotient such as 799 / 1000 has no exact binary form.
        EXPECT_NEAR(usage.fill, row.fill, 1e-9) << row.used << "/" << row.quota;
        EXPECT_EQ(usage.otherBytes, row.other) << row.used << "/" << row.quota;
    }
}

// Each reason reads in the interface language; no code reaches the screen, not even one
// without a text of its own.
TEST(CloudSpaceModelTest, PauseDescriptionsFollowTheInterfaceLanguage) {
    // The last two rows carry different codes yet get the same general message, one in each
    // language: that is the text for a code without wording of its own.
    const struct {
        const char *locale;
        const char *reason;
        const char *text;
    } cases[] = {
        {"en", "cloud_backup_later", "Cloud conflict postponed. Choose a version to continue."},
        {"zh", "cloud_backup_later", "已选择稍后处理云端版本冲突"},
        {"en", "cloud_backup_quota_exceeded", "Cloud storage full. Free space or upgrade."},
        {"zh", "cloud_backup_quota_exceeded", "云端存储空间不足，请清理或升级额度"},
        {"en", "cloud_backup_retry_exhausted", "Repeated backup failures. Check connection and retry."},
        {"zh", "cloud_backup_deleted_remotely", "云端副本已被删除，请先确认"},
        {"en", "cloud_backup_restore_requested", "Waiting for your choice about the cloud copy."},
        {"zh", "cloud_backup_restore_requested", "等待你决定如何处理云端副本"},
        {"en", "cloud_backup_remote_changed", "The cloud copy changed on another device. Choose which version to keep."},
        {"en", "cloud_backup_confirmation_stale", "The cloud copy changed again while you chose. Choose again."},
        {"en", "auth_required", "Sign in again to keep backing up."},
        {"en", "cloud_backup_missing_declared_bytes", "The backup stopped. Back up now to try again."},
        {"zh", "cloud_backup_response_invalid", "备份已停止，请点“立即备份”重试"},
    };
    for (const auto &c : cases) {
        // Made anew in each pass, so the language of one case does not carry over to the next.
        const test::LocaleScope locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(cloud_space::pauseDescription(QString::fromLatin1(c.reason)), QString::fromUtf8(c.text))
            << c.locale << " " << c.reason;
    }
}

TEST(CloudSpaceModelTest, ATilesStatusAndButtonsFollowWhatIsKnownOfTheWork) {
    const test::LocaleScope english(QStringLiteral("en"));
    // Without a revision token the entry stands for a copy that was deleted in the cloud. The
    // device name contains markup so that the details line can be checked to carry it unchanged.
    const auto remoteWith = [](bool token) {
        CloudBackupRemoteWork remote;
        remote.workId = QStringLiteral("w");
        if (token) remote.revisionToken = QStringLiteral("r-1");
        remote.sizeBytes = 2048;
        remote.sourceDeviceName = QStringLiteral("<b>app-loom</b>");
        return remote;
    };
    const auto stateWith = [](bool enabled, bool token, std::optional<QString> reason) {
        CloudBackupWorkState state = CloudBackupWorkState::initial(QStringLiteral("u"), QStringLiteral("w"));
        state.enabled = enabled;
        if (token) state.revisionToken = QStringLiteral("r-1");
        state.pausedReason = std::move(reason);
        return state;
    };
    const QString remotelyDeleted = QStringLiteral("cloud_backup_deleted_remotely");
    // A null status stands for a paused tile, of which only the beginning of the text is checked.
    // A copy deleted elsewhere leaves recreate as the only action, whether or not the state has
    // noticed it. In a conflict resolve takes the place of restore. The reason
    // cloud_backup_deleted, with backup off, does not count as a pause. A state with neither a
    // local work nor a cloud copy offers no action.
    const struct {
        const char *name;
        bool local;
        std::optional<CloudBackupRemoteWork> remote;
        std::optional<CloudBackupWorkState> state;
        const char *status;
        Tone tone;
        bool deletedLine;
        QList<Action> actions;
    } rows[] = {
        {"local only", true, std::nullopt, std::nullopt, "Backup off", Tone::muted, false, {Action::enable, Action::backupNow}},
        {"backed up", true, remoteWith(true), stateWith(true, true, std::nullopt), "Backup on", Tone::primary, false,
         {Action::disable, Action::backupNow, Action::restore, Action::remove}},
        {"cloud only", false, remoteWith(true), std::nullopt, "Backup off", Tone::muted, false, {Action::restore, Action::remove}},
        {"deleted elsewhere", true, remoteWith(false), stateWith(true, true, std::nullopt), "Backup on", Tone::primary, true,
         {Action::recreate}},
        {"deleted elsewhere, noticed", true, remoteWith(false), stateWith(true, true, remotelyDeleted), nullptr, Tone::error, true,
         {Action::recreate}},
        {"deleted here", true, std::nullopt, stateWith(false, false, QStringLiteral("cloud_backup_deleted")), "Backup off",
         Tone::muted, false, {Action::enable, Action::backupNow}},
        {"in conflict", true, remoteWith(true), stateWith(true, true, QStringLiteral("cloud_backup_remote_changed")), nullptr,
         Tone::error, false, {Action::disable, Action::backupNow, Action::remove, Action::resolve}},
        {"state only", false, std::nullopt, stateWith(true, true, std::nullopt), "Backup on", Tone::primary, false, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The remote entry has no title here, so a work without a local title shows its id.
        CloudWorkRow work{QStringLiteral("w"), row.local ? std::optional<QString>(QStringLiteral("Harbour")) : std::nullopt,
                          row.remote, row.state};
        const CloudSpaceTile tile = cloud_space::tile(work);
        EXPECT_EQ(tile.title, row.local ? QStringLiteral("Harbour") : QStringLiteral("w"));
        if (row.status) {
            EXPECT_EQ(tile.status, QLatin1String(row.status));
        }
        if (!row.status) {
            EXPECT_TRUE(tile.status.startsWith(QStringLiteral("Backup paused · "))) << tile.status.toStdString();
        }
        EXPECT_EQ(tile.iconTone, row.tone);
        // The two tones are separate: a tile with backup on has a primary icon but a muted status
        // text, and only a pause turns the status to error.
        EXPECT_EQ(tile.statusTone, tile.paused ? Tone::error : Tone::muted);
        EXPECT_EQ(tile.deletedRemotely, row.deletedLine);
        EXPECT_EQ(tile.actions, row.actions);
        EXPECT_EQ(tile.details.has_value(), row.remote.has_value());
        if (tile.details) {
            // 2048 bytes read as 2.0 KiB. The time is "Unknown" because the remote entry above
            // sets none.
            EXPECT_EQ(*tile.details, QStringLiteral("2.0 KiB · backed up Unknown · from <b>app-loom</b>"));
        }
    }
    // The icons the tiles and the usage section draw.
    for (const char *name : {"cloud", "cloudDone", "cloudOff"}) {
        EXPECT_FALSE(sharedLineIcon(QLatin1String(name), Qt::black).pixmap(24, 24).toImage().isNull()) << name;
    }
    // Two names drawn with the same picture would pass the check above, so the finished cloud is
    // also compared with the plain one.
    EXPECT_NE(sharedLineIcon(QStringLiteral("cloudDone"), Qt::black).pixmap(24, 24).toImage(),
              sharedLineIcon(QStringLiteral("cloud"), Qt::black).pixmap(24, 24).toImage());
}

TEST(CloudStorageSummarySourceTest, TheSummaryIsTheAccountsBytesAndA401IsNone) {
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(harbour);
    a.drive(a.coordinator->enable(harbour));
    // The quota is set to a known number so that the summary can be compared exactly.
    backEnd.cloudBackup().setQuotaBytes(a.accountId(), 5000000);
    InkvaleCloudStorageSummarySource source(test::fakeBackEndConfig(backEnd));
    const QString token = *a.session->state().jwt;
    const std::optional<CloudStorageSummary> summary = blockingWait(source.fetch(token));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->usedBytes, backEnd.cloudBackup().account(a.accountId()).storedBytes());
    // Keeps the comparison above from passing with zero on both sides.
    EXPECT_GT(summary->usedBytes, 0);
    EXPECT_EQ(summary->quotaBytes, 5000000);
    // A refused token gives no summary, while a server error throws. The page relies on the
    // difference: without a summary it still lists the works, but after an exception it shows the
    // error prompt.
    EXPECT_FALSE(blockingWait(source.fetch(QStringLiteral("not-a-token"))));
    backEnd.cloudBackup().storageSummaryStatus = 500;
    EXPECT_ANY_THROW(blockingWait(source.fetch(token)));

    // Numbers and numeric strings are accepted, with spaces trimmed and fractions cut off, so 5.9
    // becomes 5. Booleans, null, words and arrays count as 0. A negative number is passed on
    // unchanged; the usage calculation has to cope with it.
    const struct {
        Json value;
        qint64 bytes;
    } values[] = {{Json(123), 123}, {Json("123"), 123}, {Json(" 77 "), 77}, {Json(5.9), 5}, {Json("5.9"), 5},
                  {Json(true), 0},  {Json(nullptr), 0}, {Json("many"), 0}, {Json::array(), 0}, {Json(-3), -3}};
    for (const auto &row : values) {
        EXPECT_EQ(InkvaleCloudStorageSummarySource::_bytesOf(row.value), row.bytes) << row.value.dump();
    }
    // A missing quota reads as 0, which the usage table above treats as blocked.
    EXPECT_EQ(InkvaleCloudStorageSummarySource::_summaryFromJson(Json{{"storageUsedBytes", "9"}}),
              (CloudStorageSummary{9, 0}));
}

// The page on one device's engine, shown in a window of its own.
// Answers when the test lets it, with what the test set.
class HeldSummary final : public CloudStorageSummarySource {
public:
    QCoro::Task<std::optional<CloudStorageSummary>> fetch(QString) override {
        // Counted before the wait, so a test can see that a load has arrived here while it is
        // still held.
        ++calls;
        while (held) co_await AppClock::sleep(AppClock::system(), 5);
        // Read only after the hold has ended, so an answer changed in the meantime is the one
        // returned.
        co_return answer;
    }
    std::optional<CloudStorageSummary> answer;
    bool held = false;
    int calls = 0;
};

// The inputs are open to the tests, which swap in another summary source or closer before open()
// hands them to a new page. The engine half is held by reference and has to outlive the rig.
struct PageRig {
    explicit PageRig(EngineHalf &half, std::optional<QString> focus = std::nullopt) : half(half) {
        inputs.database = half.device.database;
        inputs.coordinator = half.coordinator;
        inputs.remote = half.remote;
        inputs.states = half.states;
        inputs.preferences = std::make_shared<CloudBackupNetworkPreferences>(half.device.database);
        inputs.summary = std::make_shared<InkvaleCloudStorageSummarySource>(test::fakeBackEndConfig(half.backEnd));
        inputs.session = half.session;
        inputs.focusWorkId = std::move(focus);
    }
    // May be called again: the new window replaces the old one, which takes its page with it
    // because the page is its child. Pointers to widgets of the earlier page are invalid
    // afterwards.
    CloudSpacePage *open() {
        window = std::make_unique<QWidget>();
        window->resize(900, 1200);
        page = new CloudSpacePage(inputs, window.get());
        // The window has no layout, so the page would not take its size by itself.
        page->resize(window->size());
        window->show();
        settle();
        return page;
    }
    // Waits for both loading and actions to end, since one can follow the other. A timeout is
    // recorded as a failure but does not stop the test.
    void settle() {
        EXPECT_TRUE(test::waitUntil([&] { return !page->isLoading() && !page->isBusy(); }, 20000));
    }
    QStringList titles() const {
        QStringList shown;
        for (const CloudWorkRow &row : page->rows()) shown << row.displayText();
        return shown;
    }
    // Each tile carries the id of its work in the "workId" property, because all tiles share one
    // object name. Null if the work has no tile.
    QWidget *tileOf(const QString &workId) const {
        for (QWidget *tile : page->findChildren<QWidget *>(QStringLiteral("cloud-space-tile"))) {
            if (tile->property("workId").toString() == workId) return tile;
        }
        return nullptr;
    }
    // Empty when there is no tile, so a comparison fails with a message instead of a null access.
    QString statusOf(const QString &workId) const {
        QWidget *tile = tileOf(workId);
        return tile ? tile->findChild<QLabel *>(QStringLiteral("cloud-space-tile-status"))->text() : QString();
    }
    QStringList buttonsOf(const QString &workId) const {
        QStringList names;
        if (QWidget *tile = tileOf(workId)) {
            // Cuts the 19 leading characters of the object name and leaves the action's part, such
            // as "restore". A prefix of another length would break every comparison of buttons. No
            // tile and a tile without buttons both give an empty list.
            for (QPushButton *button : tile->findChildren<QPushButton *>()) names << button->objectName().mid(19);
        }
        return names;
    }
    EngineHalf &half;
    CloudSpacePageInputs inputs;
    // Declared after the inputs, so it is destroyed before them and the page is gone while the
    // objects it was given still exist.
    std::unique_ptr<QWidget> window;
    CloudSpacePage *page = nullptr;
};

TEST(CloudSpacePageTest, ALoadListsLocalCloudAndStateOnlyWorksInTheirOrder) {
    const test::LocaleScope english(QStringLiteral("en"));
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    EngineHalf b(backEnd, QStringLiteral("device-b"));
    a.device.seedFixtureWork(harbour);
    a.drive(a.coordinator->enable(harbour));
    a.device.seedFixtureWork(QStringLiteral("w-zeta"));
    a.device.exec(QStringLiteral("UPDATE story_works SET title = 'Zeta' WHERE id = 'w-zeta'"));
    a.device.seedFixtureWork(QStringLiteral("w-alpha"));
    a.device.exec(QStringLiteral("UPDATE story_works SET title = 'alpha' WHERE id = 'w-alpha'"));
    a.device.seedFixtureWork(QStringLiteral("w-chinese"));
    a.device.exec(QStringLiteral("UPDATE story_works SET title = '雾港' WHERE id = 'w-chinese'"));
    // Enabled like the others, yet expected nowhere in the list: a work whose source type is
    // "seed" is not shown.
    a.device.seedFixtureWork(QStringLiteral("w-seed"));
    a.device.exec(QStringLiteral("UPDATE story_works SET source_type = 'seed' WHERE id = 'w-seed'"));
    a.drive(a.coordinator->enable(QStringLiteral("w-seed")));
    // Only in the cloud, from the other device; and a state whose copy the server no longer has.
    b.device.seedFixtureWork(QStringLiteral("w-cloud"));
    b.device.exec(QStringLiteral("UPDATE story_works SET title = 'From the other device' WHERE id = 'w-cloud'"));
    b.drive(b.coordinator->enable(QStringLiteral("w-cloud")));
    // Written straight to the state store, so this device has a state for a work that exists
    // neither locally nor on the server.
    CloudBackupWorkState ghost = CloudBackupWorkState::initial(a.accountId(), QStringLiteral("w-ghost"));
    ghost.enabled = true;
    ghost.revisionToken = QStringLiteral("r-9");
    blockingWait(a.states->write(ghost));

    // The focused work comes first whatever its title: "Zeta" heads the list although it would
    // sort behind "From the other device".
    PageRig rig(a, QStringLiteral("w-zeta"));
    rig.open();
    ASSERT_FALSE(rig.page->error()) << rig.page->error()->toStdString();
    const QString fixtureTitle = blockingWait(a.device.database->select(
        QStringLiteral("SELECT title FROM story_works WHERE id = ?"), {SqlValue(harbour)})).at(0, 0).text();
    QStringList expected = {QStringLiteral("Zeta")};
    // The work only in the cloud goes by the title its copy carries; the state of a copy the
    // server no longer has, by its id.
    QStringList rest = {fixtureTitle, QStringLiteral("alpha"), QStringLiteral("雾港"), QStringLiteral("From the other device"),
                        QStringLiteral("w-ghost")};
    // The order is case-sensitive and by code unit: "From the other device" comes before "alpha",
    // that before "w-ghost", and the Chinese title comes last.
    std::sort(rest.begin(), rest.end(), [](const QString &x, const QString &y) { return QString::compare(x, y) < 0; });
    expected << rest;
    EXPECT_EQ(rig.titles(), expected);
    EXPECT_LT(rig.titles().indexOf(QStringLiteral("alpha")), rig.titles().indexOf(QStringLiteral("雾港")));
    EXPECT_EQ(rig.buttonsOf(QStringLiteral("w-ghost")), QStringList());
    // Without a local work there is nothing to back up, so only restore and delete remain.
    EXPECT_EQ(rig.buttonsOf(QStringLiteral("w-cloud")), (QStringList{QStringLiteral("restore"), QStringLiteral("delete")}));
    EXPECT_EQ(rig.buttonsOf(harbour), (QStringList{QStringLiteral("disable"), QStringLiteral("backup"),
                                                   QStringLiteral("restore"), QStringLiteral("delete")}));
    const QLabel *details = rig.tileOf(harbour)->findChild<QLabel *>(QStringLiteral("cloud-space-tile-details"));
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->text().endsWith(QStringLiteral("from app-loom"))) << details->text().toStdString();
    ASSERT_TRUE(rig.page->summary());
    EXPECT_EQ(rig.page->summary()->usedBytes, backEnd.cloudBackup().account(a.accountId()).storedBytes());
    EXPECT_TRUE(rig.page->findChild<QWidget *>(QStringLiteral("cloud-space-backup-category")));

    // The summary refused: the works stay, the usage says so.
    backEnd.cloudBackup().storageSummaryStatus = 401;
    // The works are loaded again as well: six rows, the focused one and the five in rest.
    blockingWait(rig.page->reload());
    EXPECT_FALSE(rig.page->summary());
    EXPECT_EQ(rig.page->rows().size(), 6);
    EXPECT_TRUE(rig.page->findChild<QWidget *>(QStringLiteral("cloud-space-quota-unavailable")));
    // Any other failure: the error prompt, and retry loads again.
    backEnd.cloudBackup().storageSummaryStatus = 500;
    blockingWait(rig.page->reload());
    // A failing summary fails the whole load, so the section with the works gives way to the
    // prompt.
    EXPECT_EQ(rig.page->error(), QStringLiteral("Couldn't load your cloud space. Check your connection and try again."));
    ASSERT_TRUE(rig.page->findChild<QWidget *>(QStringLiteral("cloud-space-error-prompt")));
    EXPECT_FALSE(rig.page->findChild<QWidget *>(QStringLiteral("cloud-space-works")));
    // Cleared before the click; otherwise the retry would meet the same 500.
    backEnd.cloudBackup().storageSummaryStatus.reset();
    rig.page->findChild<QPushButton *>(QStringLiteral("cloud-space-retry"))->click();
    rig.settle();
    EXPECT_FALSE(rig.page->error());

    // Signed out: nothing is asked, the sign-in prompt shows.
    backEnd.clearLog();
    a.session->signOut();
    rig.settle();
    EXPECT_TRUE(rig.page->findChild<QWidget *>(QStringLiteral("cloud-space-sign-in-prompt")));
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST(CloudSpacePageTest, ActionsAskWhatTheyMustAndReportWhatTheServerSaid) {
    const test::LocaleScope english(QStringLiteral("en"));
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    EngineHalf b(backEnd, QStringLiteral("device-b"));
    a.device.seedFixtureWork(harbour);
    b.device.seedFixtureWork(QStringLiteral("w-cloud"));
    b.drive(b.coordinator->enable(QStringLiteral("w-cloud")));
    PageRig rig(a);
    rig.open();
    ASSERT_EQ(rig.buttonsOf(harbour), (QStringList{QStringLiteral("enable"), QStringLiteral("backup")}));

    // Offline: a notice, nothing sent.
    a.platform->network = CloudBackupNetworkAccess::offline;
    backEnd.clearLog();
    blockingWait(rig.page->runAction(harbour, Action::backupNow));
    EXPECT_TRUE(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/inkvale/cloud-backups/prepare")).isEmpty());
    // Not even a state row was written, so the refused action has not switched backup on.
    EXPECT_FALSE(a.state(harbour));
    // Metered: the question; cancelled, nothing sent.
    a.platform->network = CloudBackupNetworkAccess::metered;
    // Started without blocking: the action waits for the dialog's answer, which only the lines
    // after this one can give.
    const auto consentAsked = startAction(rig.page, harbour, Action::backupNow);
    auto *cancel = qobject_cast<QPushButton *>(waitForObject(rig.window.get(), QStringLiteral("cloud-space-network-cancel")));
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(test::waitUntil([&] { return *consentAsked; }));
    EXPECT_FALSE(a.state(harbour));

    // Unmetered: backed up at once, backup switched on.
    a.platform->network = CloudBackupNetworkAccess::unmetered;
    // Without a metered network there is no question to answer, so the call can simply be waited
    // for.
    blockingWait(rig.page->runAction(harbour, Action::backupNow));
    rig.settle();
    ASSERT_TRUE(a.state(harbour));
    EXPECT_EQ(a.state(harbour)->revisionToken, QStringLiteral("r-2"));
    EXPECT_EQ(rig.statusOf(harbour), QStringLiteral("Backup on"));

    // Deleted after its confirmation: off, not paused.
    const auto deleted = startAction(rig.page, harbour, Action::remove);
    auto *confirm = qobject_cast<QPushButton *>(waitForObject(rig.window.get(), QStringLiteral("cloud-space-delete-delete")));
    ASSERT_TRUE(confirm);
    confirm->click();
    // This wait is longer than the one after the cancel, as the deletion goes to the server and
    // the page updates afterwards.
    ASSERT_TRUE(test::waitUntil([&] { return *deleted; }, 20000));
    EXPECT_EQ(rig.statusOf(harbour), QStringLiteral("Backup off"));
    EXPECT_EQ(rig.buttonsOf(harbour), (QStringList{QStringLiteral("enable"), QStringLiteral("backup")}));

    // The cloud-only work: no "use local"; dismissed, it stays paused for the decision.
    const auto restored = startAction(rig.page, QStringLiteral("w-cloud"), Action::restore);
    QWidget *later = waitForObject(rig.window.get(), QStringLiteral("cloud-space-restore-later"));
    // The dialog has to be on screen first; without it the next check would pass merely because
    // nothing is there.
    ASSERT_TRUE(later);
    EXPECT_FALSE(rig.window->findChild<QWidget *>(QStringLiteral("cloud-space-restore-local")));
    const QString body = rig.window->findChild<QLabel *>(QStringLiteral("cloud-space-restore-body"))->text();
    EXPECT_TRUE(body.contains(QStringLiteral("from device-b")) || body.contains(QStringLiteral("app-loom"))) << body.toStdString();
    // It explains only what it offers.
    EXPECT_TRUE(body.endsWith(appText(QStringLiteral("cloudSpaceRestoreCloudOnlyBody")))) << body.toStdString();
    EXPECT_FALSE(body.contains(appText(QStringLiteral("cloudSpaceUseLocal"))));
    AppSheetFrame *frame = AppSheetFrame::topmostIn(rig.window.get());
    ASSERT_TRUE(frame);
    // Rejecting the sheet is not the same as pressing "Later": this leaves the work waiting for a
    // choice, while the button below records the conflict as postponed.
    frame->reject();
    ASSERT_TRUE(test::waitUntil([&] { return *restored; }, 20000));
    EXPECT_EQ(rig.statusOf(QStringLiteral("w-cloud")), QStringLiteral("Backup paused · Waiting for your choice about the cloud copy."));
    // "Later" postpones it.
    const auto resolved = startAction(rig.page, QStringLiteral("w-cloud"), Action::resolve);
    auto *postpone = qobject_cast<QPushButton *>(waitForObject(rig.window.get(), QStringLiteral("cloud-space-restore-later")));
    ASSERT_TRUE(postpone);
    postpone->click();
    ASSERT_TRUE(test::waitUntil([&] { return *resolved; }, 20000));
    EXPECT_EQ(rig.statusOf(QStringLiteral("w-cloud")),
              QStringLiteral("Backup paused · Cloud conflict postponed. Choose a version to continue."));

    // A full account: the quota notice after the reload.
    backEnd.cloudBackup().setQuotaBytes(a.accountId(), 1);
    a.device.writeChapter(QStringLiteral("w-harbour-ch-2"), QStringLiteral("More."));
    blockingWait(rig.page->runAction(harbour, Action::backupNow));
    rig.settle();
    // The refusal is kept as the reason for the pause, and the notice is checked separately
    // because it must still be there after the reload.
    EXPECT_EQ(a.state(harbour)->pausedReason, QStringLiteral("cloud_backup_quota_exceeded"));
    EXPECT_TRUE(snackTexts(rig.window.get()).contains(QStringLiteral("Your cloud space is full. Free up space to keep backing up.")))
        << snackTexts(rig.window.get()).join(QLatin1Char('|')).toStdString();

    // The cellular switch after a sign-out stores nothing.
    a.session->signOut();
    rig.settle();
    // The call returns normally without a session; only the stored preference shows that it had no
    // effect.
    blockingWait(rig.page->setAllowsCellular(true));
    EXPECT_FALSE(blockingWait(rig.inputs.preferences->allowsCellular(a.accountId())));
}

// Closes works as the test says, keeping the ids it was asked for.
class ScriptedCloser final : public LibraryOpenWorkCloser {
public:
    QCoro::Task<bool> closeOpenWork(QString workId) override {
        // The id is noted before the answer, so a refused request can be checked too.
        asked << workId;
        co_return !refuses;
    }
    QStringList asked;
    bool refuses = false;
};

// Two devices wrote one chapter to different texts of the same length: the restore dialog
// counts that chapter as differing. "Use cloud" has the work's tab closed first (a tab that
// cannot close keeps everything), or says to close it; then it takes the cloud copy and the
// chapter's history keeps this device's text.
TEST(CloudSpacePageTest, UseCloudInAConflictClosesTheWorkAndKeepsThisDevicesTextInTheHistory) {
    const test::LocaleScope english(QStringLiteral("en"));
    const QString chapter = QStringLiteral("w-harbour-ch-2");
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    EngineHalf b(backEnd, QStringLiteral("device-b"));
    a.device.seedFixtureWork(harbour);
    a.drive(a.coordinator->enable(harbour));
    // The second device gets the work through the cloud and then switches backup on, so both start
    // from the same copy.
    b.drive(b.coordinator->inspectForRestore(harbour));
    b.drive(b.coordinator->useCloud(harbour));
    b.drive(b.coordinator->enable(harbour));
    // Each saved at a time of its own, as an editor's save stamps it.
    a.device.writeChapter(chapter, QStringLiteral("Written on A."));
    a.device.exec(QStringLiteral("UPDATE story_chapters SET updated_at = updated_at + 1000 WHERE id = ?"), {SqlValue(chapter)});
    // The order of the two backups makes the conflict: this one moves the cloud copy on, and the
    // later one from the other device finds a copy it has not seen and pauses.
    a.drive(a.coordinator->backupNow(harbour, false));
    b.device.writeChapter(chapter, QStringLiteral("Written on B."));
    b.device.exec(QStringLiteral("UPDATE story_chapters SET updated_at = updated_at + 2000 WHERE id = ?"), {SqlValue(chapter)});
    b.drive(b.coordinator->backupNow(harbour, false));
    ASSERT_EQ(b.state(harbour)->pausedReason, QStringLiteral("cloud_backup_remote_changed"));
    const auto workspace = std::make_shared<StoryWorkspaceRepository>(b.device.database, b.device.story, b.device.covers);
    // Has to be set up before the cloud copy is taken. It is what puts a replaced chapter into the
    // history that is read at the end.
    keepReplacedChaptersInHistory(*b.device.backups, workspace);
    const auto closer = std::make_shared<ScriptedCloser>();
    // The page belongs to the second device, the one whose backup was paused.
    PageRig rig(b);
    rig.inputs.closer = closer;
    rig.open();
    EXPECT_EQ(rig.statusOf(harbour),
              QStringLiteral("Backup paused · The cloud copy changed on another device. Choose which version to keep."));

    // Opens the conflict dialog, chooses the cloud copy and waits for the action to end. The body
    // is read before the click, which closes the dialog. EXPECT is used because ASSERT returns
    // without a value and cannot stand in a lambda that returns one.
    const auto chooseCloud = [&] {
        const auto done = startAction(rig.page, harbour, Action::resolve);
        auto *cloud = qobject_cast<QPushButton *>(waitForObject(rig.window.get(), QStringLiteral("cloud-space-restore-cloud")));
        EXPECT_TRUE(cloud);
        const QString body = rig.window->findChild<QLabel *>(QStringLiteral("cloud-space-restore-body"))->text();
        test::screenshot(*rig.window, QStringLiteral("cloud-space-conflict-en"));
        if (cloud) cloud->click();
        EXPECT_TRUE(test::waitUntil([&] { return *done; }, 20000));
        rig.settle();
        return body;
    };
    closer->refuses = true;
    const QString body = chooseCloud();
    // Both texts have three words, so the word counts differ by 0 while the chapter still counts
    // as different. Comparing lengths alone would report no conflict.
    EXPECT_TRUE(body.contains(QStringLiteral("Chapters that differ: 1 · words apart: 0"))) << body.toStdString();
    EXPECT_EQ(closer->asked, QStringList{harbour});
    // The closer was asked and refused, so the local text has to be untouched.
    EXPECT_EQ(b.device.chapterBody(chapter), QStringLiteral("Written on B."));

    // Without a closer an open work is refused with a word to close it.
    rig.inputs.closer.reset();
    // Stands in for an open editor with nothing unsaved. Even so the work counts as open, and the
    // restore is refused.
    const auto token = b.editors->registerEditor(
        harbour, []() -> QCoro::Task<> { co_return; }, [] { return false; }, [] { return std::optional<QString>(); },
        [] { return OpenEditorSaveStatus::clean; });
    // A new page is needed, since the current one was opened with the closer.
    rig.open();
    chooseCloud();
    EXPECT_TRUE(snackTexts(rig.window.get()).contains(appText(QStringLiteral("cloudSpaceCloseWorkFirst"))))
        << snackTexts(rig.window.get()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(b.device.chapterBody(chapter), QStringLiteral("Written on B."));
    // A registered editor would keep the work open during the last attempt.
    b.editors->unregister(harbour, token);

    rig.inputs.closer = closer;
    closer->refuses = false;
    rig.open();
    chooseCloud();
    EXPECT_EQ(b.device.chapterBody(chapter), QStringLiteral("Written on A."));
    EXPECT_EQ(rig.statusOf(harbour), QStringLiteral("Backup on"));
    // The two refused attempts must not have left a version behind, so there is exactly one, from
    // the restore that went through.
    const QList<ChapterSnapshotVersion> versions = blockingWait(workspace->listChapterSnapshots(chapter));
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions.first().reason, QStringLiteral("before_cloud_restore"));
    // Trimmed, so that white space around the stored text does not matter.
    EXPECT_EQ(TextRules::trim(blockingWait(workspace->readChapterSnapshotMarkdown(versions.first().id)).value_or(QString())),
              QStringLiteral("Written on B."));
}

TEST(CloudSpacePageTest, AHeldLoadIsDroppedAfterASignOutAndQuotaPausesResumeOnlyWithRoom) {
    const test::LocaleScope english(QStringLiteral("en"));
    FakeBackEnd backEnd;
    EngineHalf a(backEnd, QStringLiteral("device-a"));
    a.device.seedFixtureWork(harbour);
    a.drive(a.coordinator->enable(harbour));
    auto summary = std::make_shared<HeldSummary>();
    summary->answer = CloudStorageSummary{10, 100};

    // Signed out while the summary is on its way: what it brings back shows nowhere.
    summary->held = true;
    PageRig held(a);
    held.inputs.summary = summary;
    // Built by hand instead of with open(), which waits for the load to finish and would time out
    // while the summary is held.
    held.window = std::make_unique<QWidget>();
    held.page = new CloudSpacePage(held.inputs, held.window.get());
    held.window->show();
    // The sign-out has to come while the load is waiting inside the summary source, and the
    // counter shows that it has got there.
    ASSERT_TRUE(test::waitUntil([&] { return summary->calls == 1; }));
    a.session->signOut();
    summary->held = false;
    held.settle();
    // The held load runs to its end (a second and a half is ample against the local server);
    // neither its rows nor its failure may reach the page.
    EXPECT_FALSE(test::waitUntil([&] { return !held.page->rows().isEmpty() || held.page->error(); }, 1500));
    EXPECT_TRUE(held.page->rows().isEmpty());
    EXPECT_FALSE(held.page->summary());
    EXPECT_TRUE(held.page->findChild<QWidget *>(QStringLiteral("cloud-space-sign-in-prompt")));
    EXPECT_FALSE(held.page->findChild<QWidget *>(QStringLiteral("cloud-space-works")));
    // The first page is removed before the new sign-in, since it would react to that session
    // change as well and load again.
    held.window.reset();
    test::signInDemoWriter(backEnd, *a.session);

    // A work paused for a full account resumes only when the summary shows room.
    struct Row {
        qint64 used;
        qint64 quota;
        bool resumes;
    };
    // Resuming needs a positive quota and less used than that. 10 of 100 resumes and 100 of 100
    // does not. In the last row -5 is below -1, yet the work stays paused because the quota is not
    // positive.
    const QList<Row> rows = {{10, 100, true}, {100, 100, false}, {200, 100, false}, {0, 0, false}, {-5, -1, false}};
    PageRig rig(a);
    rig.inputs.summary = summary;
    rig.open();
    for (const Row &row : rows) {
        CloudBackupWorkState::Changes changes;
        changes.pausedReason = QStringLiteral("cloud_backup_quota_exceeded");
        // The pause is written again in each pass, because a row that resumes has removed it.
        blockingWait(a.states->write(a.state(harbour)->copyWith(changes)));
        summary->answer = CloudStorageSummary{row.used, row.quota};
        // The reload itself resumes the work; no action is started here.
        blockingWait(rig.page->reload());
        ASSERT_FALSE(rig.page->error());
        EXPECT_EQ(a.state(harbour)->pausedReason.has_value(), !row.resumes) << row.used << "/" << row.quota;
    }
}

// The page closes while "Back up now" or "Turn on backup" waits for the server: the backup still
// completes on the coordinator, and what the action does after it never reaches the closed page
// (the sanitizer run of this folder reports any read of it).
TEST(CloudSpacePageTest, ClosingThePageWhileItsActionWaitsOnTheServerLeavesThePageAlone) {
    const test::LocaleScope english(QStringLiteral("en"));
    for (const Action action : {Action::backupNow, Action::enable}) {
        SCOPED_TRACE(static_cast<int>(action));
        FakeBackEnd backEnd;
        EngineHalf a(backEnd, QStringLiteral("device-a"));
        a.device.seedFixtureWork(harbour);
        // Keeps the question about metered networks from appearing, so the action runs on to the
        // server.
        a.platform->network = CloudBackupNetworkAccess::unmetered;
        PageRig rig(a);
        rig.open();
        const QString prepare = FakeBackEnd::basePath + QStringLiteral("/inkvale/cloud-backups/prepare");
        // Holding takes the full path including the base path, unlike the request log, which is
        // searched by the shorter one.
        backEnd.server().setHeld(prepare, true);
        const auto ended = startAction(rig.page, harbour, action);
        // Once the request is held, the action is certain to be waiting on the server when the
        // window goes.
        ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
        ASSERT_TRUE(rig.page->isBusy());
        // Deletes the page as a child of the window while its coroutine is still suspended.
        rig.window.reset();
        rig.page = nullptr;
        // The hold is lifted before the waiting request is let go, so a further request to the
        // same path would not be caught.
        backEnd.server().setHeld(prepare, false);
        backEnd.server().releaseAll();
        // The flag also turns true when the action ends because its page is gone, so this wait
        // covers both ways out.
        ASSERT_TRUE(test::waitUntil([&] { return *ended; }));
        ASSERT_TRUE(a.state(harbour));
        // The state comes from the engine, not the page: a revision token and no pause reason show
        // that the backup ran to its end without it.
        EXPECT_TRUE(a.state(harbour)->enabled);
        EXPECT_TRUE(a.state(harbour)->revisionToken);
        EXPECT_FALSE(a.state(harbour)->pausedReason);
    }
}

} // namespace
