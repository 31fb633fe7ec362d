// Moving works over from the old product in the running program, against the stand-in back end:
// the migration centre from the settings and from the account's security page, an old account
// linked, its cloud backups restored after a preview, an export archive imported (and imported
// again without a second copy), and what a signed-out author and a failing server see. Each
// stage pictured in the four looks.
#include "accessible_controls.h"
#include "e2e_demo_session.h"
#include "e2e_scripted_picker.h"
#include "e2e_window_driver.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/app_appearance.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/shell/shell_services.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/migration/application/legacy_android_migration_probe.h"
#include "features/migration/application/legacy_migration_coordinator.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/data/works_backup_archive.h"
#include "features/story/data/story_repository_apply_outline_support.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace legacy_migration_look_test {

using e2e::Look;

// A label's text without the break opportunities (U+200B) long runs get for wrapping.
QString readText(const QLabel *label) {
    // Tests compare labels with strings from appText, which would not match text carrying the
    // extra break characters. Text gathered from labels in these tests comes through here, so both
    // sides of a comparison stay plain.
    return label->text().remove(QChar(0x200B));
}

// Searches the whole tree below root and keeps what is visible at this moment, so pages hidden
// behind the current one do not count. The result is a snapshot: callers that expect a change have
// to call it again.
QStringList shownLabels(QWidget *root) {
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty()) texts << readText(label);
    }
    return texts;
}

// A visible label reading exactly so, waiting for it; lists what shows when it never comes.
bool waitLabel(QWidget *root, const QString &text, int timeoutMs = 20000) {
    // The list is gathered anew on each poll, so a label created or replaced during the wait is
    // still found. QStringList::contains compares whole entries: a label "Linked: 42" does not
    // satisfy a wait for "42".
    if (test::waitUntil([&] { return shownLabels(root).contains(text); }, timeoutMs)) return true;
    ADD_FAILURE() << "no label reads \"" << text.toStdString() << "\"; shown: "
                  << shownLabels(root).join(QStringLiteral(" | ")).toStdString();
    return false;
}

// The visible labels of this object name, in order.
QStringList shownLabelsNamed(QWidget *root, const QString &name) {
    // Unlike shownLabels, this keeps labels with empty text, so the size of the list is the number
    // of visible rows of that name and can be checked as a count.
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>(name)) {
        if (label->isVisible()) texts << readText(label);
    }
    return texts;
}

// An English screen shows no Chinese outside what authors wrote (`content`) and no raw keys.
void expectEnglishOnly(QWidget *root, const QStringList &content) {
    // The first pattern covers the block U+4E00 to U+9FFF, so Chinese punctuation alone does not
    // trip it. The second is anchored at both ends: it catches a label that is nothing but a key,
    // such as migrationCenterLinkedTitle, and passes a sentence that merely begins with the word
    // "migration".
    static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    static const QRegularExpression rawKey(QStringLiteral("^(migration|settings|legacy)[A-Z][A-Za-z]+$"));
    for (QString text : shownLabels(root)) {
        const QString shown = text;
        // Each author's text is cut out wherever it occurs, in list order, and only the rest is
        // judged: with 残篇 as content, "残篇.ikvx" leaves ".ikvx" and passes. An entry that contains
        // another one has to stand before it, or the shorter one breaks it up first. The failure
        // message prints the uncut text.
        for (const QString &own : content) text.remove(own);
        EXPECT_FALSE(text.contains(han)) << "Chinese on an English screen: " << shown.toStdString();
        EXPECT_FALSE(text.contains(rawKey)) << "a raw key: " << shown.toStdString();
    }
}

// The program's rows of the works tables and its workspace files, to compare before and after.
struct WorksState {
    // Keyed by table name, with one joined string for each row, so a table without rows still has
    // an entry holding an empty list.
    QMap<QString, QStringList> rows;
    // Keyed by the path relative to the works folder, with the whole content as value; a file
    // rewritten with other bytes counts as a change, while a new modification time alone does not.
    QMap<QString, QByteArray> files;
    // The default comparison takes both maps member by member, so an added, lost or altered row or
    // file makes two states unequal.
    bool operator==(const WorksState &) const = default;
};

// Reads the tables and then the files, blocking until each query has answered. The two parts are
// not read in one transaction, so call it when no import is running.
WorksState worksStateOf(AppDatabase &database) {
    WorksState state;
    for (const QString &table : worksBackupTables()) {
        // A table name cannot be bound as an SQL parameter, so it is joined into the statement;
        // the names come from worksBackupTables(), not from input.
        const SqlRows rows = blockingWait(database.select(QStringLiteral("SELECT * FROM ") + table));
        QStringList lines;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList values;
            for (int c = 0; c < rows.columnCount(); ++c) values << rows.at(r, c).toDisplayString();
            // The unit separator keeps column borders apart: the values "a", "bc" and "ab", "c"
            // would otherwise join into the same line.
            lines << values.join(QChar(0x1f));
        }
        // A SELECT without ORDER BY promises no order. Sorting makes two readings of the same rows
        // equal, and since duplicates stay in the list, a row stored twice still shows.
        lines.sort();
        state.rows.insert(table, lines);
    }
    const QDir works(AppPaths::applicationSupportDirectory() + QLatin1Char('/') + worksWorkspaceFolderName);
    // Hidden files and subfolders are included, so nothing an import leaves beside the chapters is
    // overlooked. When the works folder does not exist, the iterator yields nothing and the map
    // stays empty.
    for (QDirIterator it(works.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) state.files.insert(works.relativeFilePath(path), file.readAll());
    }
    return state;
}

// What an imported work holds: its chapters, characters and outline tree, by the work's title.
struct ImportedWork {
    // The counts start at -1, which COUNT(*) cannot return, so a work that was not found is never
    // mistaken for one that has no chapters.
    qint64 chapters = -1;
    qint64 characters = -1;
    qint64 outlines = -1;
};

// Expects exactly one work of the title. None, or a second copy, is recorded as a failure and
// gives back the -1 counts, so each call also checks that there is no duplicate. It uses
// ADD_FAILURE because the fatal ASSERT macros need a function returning void.
ImportedWork importedWork(AppDatabase &database, const QString &title) {
    const SqlRows works = blockingWait(database.select(QStringLiteral("SELECT id FROM story_works WHERE title = ?"), {SqlValue(title)}));
    if (works.size() != 1) {
        ADD_FAILURE() << works.size() << " works titled " << title.toStdString();
        return {};
    }
    const SqlValue id = works.at(0, 0);
    // COUNT(*) without grouping returns one row even when nothing matches, so reading the cell at
    // 0, 0 needs no check of the size.
    const auto count = [&](const char *sql, SqlArgs args) {
        return blockingWait(database.select(QString::fromLatin1(sql), std::move(args))).at(0, 0).integer();
    };
    // Characters and outlines have no table of their own here: a character is a story_blocks row
    // of kind 'character', and an outline is a story_graphs row whose kind is the constant the
    // outline code itself uses.
    return {count("SELECT COUNT(*) FROM story_chapters WHERE work_id = ?", {id}),
            count("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND kind = 'character'", {id}),
            count("SELECT COUNT(*) FROM story_graphs WHERE work_id = ? AND kind = ?", {id, SqlValue(outline_apply::treeKind)})};
}

// Each test body runs once for each look, with a new fixture every time: its own data root, back
// end and sample folder. Nothing imported under one look is there under the next.
class LegacyMigrationLookTest : public ::testing::TestWithParam<Look> {
protected:
    // Runs before the test body starts the program, so the demo data and the scripted picker are
    // in place when the first page asks for them. The assertion stands in SetUp because a fatal
    // failure here makes GoogleTest skip the body.
    void SetUp() override {
        backEnd.legacyMigration().seedDemo();
        ShellServices::setFilePickerInTests(picker);
        ASSERT_TRUE(backEnd.legacyMigration().writeSampleFolder(samples.path()));
    }
    // The picker is set through a static function and would outlast the fixture. Clearing it here
    // keeps the next test from picking files through this one's script.
    void TearDown() override { ShellServices::setFilePickerInTests(nullptr); }

    // The bookshelf's slide of a work, under either of its names (shown or beside the shown one).
    static bool onTheShelf(QWidget *window, const QString &title) {
        const QStringList names{appText(QStringLiteral("desktopOpenNamedWork"), {{QStringLiteral("title"), title}}),
                                appText(QStringLiteral("desktopSelectNamedWork"), {{QStringLiteral("title"), title}})};
        const bool found = test::waitUntil([&] {
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                if (widget->isVisible() && names.contains(e2e::accessibleName(widget))) return true;
            }
            return false;
        }, 20000);
        if (!found) ADD_FAILURE() << "not on the bookshelf: " << title.toStdString();
        return found;
    }
    QString tag() const { return e2e::lookTag(GetParam()); }
    QString t(const char *en, const char *zh) const { return e2e::inLookLanguage(GetParam(), en, zh); }
    // The look's tag is part of the file name, so the same stage under another look gets a picture
    // of its own, as in legacy-migration-<tag>-centre.
    void picture(QWidget *window, const char *stage) {
        e2e::windowPicture(*window, QStringLiteral("legacy-migration-") + tag() + QLatin1Char('-') + QLatin1String(stage));
    }
    // Light and English again after the test, whatever it set.
    void englishOnly(QWidget *root, const QStringList &content) {
        // Does nothing under a Chinese look, where Chinese labels are expected; tests can call it
        // at each stage without asking which look is running.
        if (!GetParam().chinese) expectEnglishOnly(root, content);
    }

    // Settings → Workspace → one of the migration tiles; the page it opens, in the dialog.
    QWidget *fromSettings(QWidget *window, const char *item, const char *page) {
        QWidget *dialog = e2e::openSettings(window);
        if (!dialog) return nullptr;
        e2e::click(e2e::waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));
        QWidget *tile = e2e::waitObject(dialog, QStringLiteral("settings-contribution-workspace-") + QLatin1String(item));
        if (!tile) return nullptr;
        e2e::click(tile);
        return e2e::waitObject(dialog, QLatin1String(page));
    }

    // Members are destroyed in reverse order, so the data root, declared first, goes last, after
    // the back end, the picker and the samples. Keep it at the top.
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    std::shared_ptr<e2e::ScriptedFilePicker> picker = std::make_shared<e2e::ScriptedFilePicker>();
    QTemporaryDir samples;
};

// One long run in which the stages build on each other: the cloud backups can be restored only
// once the account is linked, and the second archive import is measured against the state after
// the first. Most steps use ASSERT because a missing page would leave the following ones a null
// pointer.
TEST_P(LegacyMigrationLookTest, ALinkedWriterRestoresTheOldCloudBackupsAndImportsAnArchiveOnce) {
    e2e::DemoSession demo(backEnd);
    ASSERT_TRUE(demo.startOnTheBookshelf());
    MainLoomWindow *window = demo.window.get();
    demo.applyLook(GetParam().preset, GetParam().chinese);
    // Taken from the running program's own services, so the checks read the same database the
    // pages write to, not a second connection opened by the test.
    const std::shared_ptr<AppDatabase> database = window->engine()->rootView()->runtime()->services().get<AppDatabase>();

    // The settings offer both ways in, under their own names.
    {
        QWidget *dialog = e2e::openSettings(window);
        ASSERT_TRUE(dialog);
        e2e::click(e2e::waitObject(dialog, QStringLiteral("app-settings-group-tile-workspace")));
        // Pairs each tile's identifier with the key of its title. The check is startsWith because
        // the accessible name may go on after the title.
        for (const auto &[item, key] : {std::pair{"legacy-migration.entry", "migrationLegacyTitle"},
                                        std::pair{"legacy-migration.cloud-backup-entry", "migrationCloudRecoveryTitle"}}) {
            QWidget *tile = e2e::waitObject(dialog, QStringLiteral("settings-contribution-workspace-") + QLatin1String(item));
            ASSERT_TRUE(tile) << item;
            EXPECT_TRUE(e2e::accessibleName(tile).startsWith(appText(QLatin1String(key)))) << e2e::accessibleName(tile).toStdString();
        }
        picture(window, "settings");
        ASSERT_TRUE(e2e::closeUtilityDialog(window));
    }

    // Not linked yet: protection, the archive and cloud-file cards, and the way to link.
    QWidget *centre = fromSettings(window, "legacy-migration.entry", "legacy-migration-center-page");
    ASSERT_TRUE(centre);
    // Waited for before the other cards are looked at: once it shows, the centre has settled on
    // the unlinked state, and the absent cards below are judged on a finished page.
    ASSERT_TRUE(e2e::waitObject(centre, QStringLiteral("legacy-center-bind-card")));
    for (const char *card : {"legacy-center-protection-card", "legacy-center-archive-card", "legacy-center-cloud-file-card"}) {
        EXPECT_TRUE(e2e::shownObject(centre, QLatin1String(card))) << card;
    }
    // The desktop data card is for the old app's own folders on macOS and Windows.
    EXPECT_FALSE(e2e::shownObject(centre, QStringLiteral("legacy-center-desktop-card")));
    // The old app's storage on the same phone: nothing of it on a computer, not even its probe.
    EXPECT_FALSE(e2e::shownObject(centre, QStringLiteral("legacy-center-local-card")));
    // A hidden card could still have its service running behind it, so the registry is asked as
    // well: neither the coordinator nor the probe may be registered.
    EXPECT_FALSE(window->engine()->rootView()->runtime()->services().contains<LegacyMigrationCoordinator>());
    EXPECT_FALSE(window->engine()->rootView()->runtime()->services().contains<LegacyAndroidMigrationProbe>());
    EXPECT_FALSE(e2e::shownObject(centre, QStringLiteral("legacy-center-cloud-backups-card")));
    EXPECT_EQ(test::unreachableControls(centre), QStringList());
    englishOnly(centre, {});
    picture(window, "centre");
    ASSERT_TRUE(e2e::closeUtilityDialog(window));

    // My → the account → Account security → Link old account, by e-mail: the centre, linked.
    QWidget *panel = e2e::openMineEntry(window, QStringLiteral("mine-account-card"));
    ASSERT_TRUE(panel);
    e2e::click(e2e::waitObject(panel, QStringLiteral("settings-contribution-account-user.security")));
    e2e::click(e2e::waitEnabled(panel, QStringLiteral("user-security-legacy-link")));
    // From here the method and the credential fields are looked up from the window, not from the
    // panel, while the centre that follows is found in the panel again.
    e2e::click(e2e::waitObject(window, QStringLiteral("legacy-method-email")));
    auto *email = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("legacy-credentials-email")));
    auto *password = qobject_cast<QLineEdit *>(e2e::waitObject(window, QStringLiteral("legacy-credentials-password")));
    ASSERT_TRUE(email && password);
    // Typed as key events instead of set as text, so the fields react as they do to a person; the
    // verify button is then awaited until it is enabled.
    QTest::keyClicks(email, QStringLiteral("old@example.org"));
    QTest::keyClicks(password, QStringLiteral("legacy-pass"));
    e2e::click(e2e::waitEnabled(window, QStringLiteral("legacy-credentials-verify")));
    // The variable is assigned anew because the page it pointed to belonged to the settings dialog
    // closed above. This one is the centre opened inside the account panel.
    centre = e2e::waitObject(panel, QStringLiteral("legacy-migration-center-page"));
    ASSERT_TRUE(centre);
    ASSERT_TRUE(waitLabel(centre, appText(QStringLiteral("migrationCenterLinkedTitle"), {{QStringLiteral("id"), QStringLiteral("42")}})));
    QWidget *restore = e2e::waitEnabled(centre, QStringLiteral("legacy-center-cloud-backups"));
    ASSERT_TRUE(restore);
    EXPECT_FALSE(e2e::shownObject(centre, QStringLiteral("legacy-center-bind-card")));
    englishOnly(centre, {});
    picture(window, "linked");

    // The recovery: three files read, one that could not be, both copies of the work ready, the
    // poem blocked, each work's audit a row that opens.
    e2e::click(restore);
    QWidget *recovery = e2e::waitObject(panel, QStringLiteral("legacy-cloud-backup-recovery-page"));
    ASSERT_TRUE(recovery);
    picture(window, "recovery-start");
    e2e::click(e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-start")));
    ASSERT_TRUE(e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-plan"), 30000));
    // The numbers fit together: 3 files read and 1 failed download make 4 backups, and 2 ready
    // with 1 blocked make the 3 audit rows counted below. The whole sentence is compared, so a
    // change in the demo backups has to be followed here.
    EXPECT_EQ(shownLabelsNamed(recovery, QStringLiteral("legacy-cloud-recovery-plan")),
              QStringList{appText(QStringLiteral("migrationCloudRecoveryPlan"),
                                  {{QStringLiteral("files"), QStringLiteral("3")},
                                   {QStringLiteral("works"), QStringLiteral("2")},
                                   {QStringLiteral("ready"), QStringLiteral("2")},
                                   {QStringLiteral("blocked"), QStringLiteral("1")},
                                   {QStringLiteral("downloadFailed"), QStringLiteral("1")}})});
    const QStringList files = shownLabelsNamed(recovery, QStringLiteral("legacy-cloud-recovery-file"));
    EXPECT_EQ(files.size(), 3) << files.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shownLabelsNamed(recovery, QStringLiteral("legacy-cloud-recovery-download-failure")).size(), 1);
    QList<QAbstractButton *> audits;
    for (QAbstractButton *audit : recovery->findChildren<QAbstractButton *>(QStringLiteral("legacy-cloud-recovery-audit"))) {
        if (audit->isVisible()) audits << audit;
    }
    ASSERT_EQ(audits.size(), 3) << "one audit per work of each file read";
    EXPECT_EQ(e2e::accessibleName(audits.first()), QStringLiteral("雾港旧稿"));
    e2e::click(audits.first());
    // The rows share their object names, so the panel is looked up from the clicked button's
    // parent. A search from the page would return the first panel it met, whichever row that
    // belonged to.
    auto *auditPanel = audits.first()->parentWidget()->findChild<QWidget *>(QStringLiteral("legacy-cloud-recovery-audit-panel"));
    ASSERT_TRUE(auditPanel);
    EXPECT_TRUE(test::waitUntil([&] { return auditPanel->isVisible(); }));
    EXPECT_EQ(test::unreachableControls(recovery), QStringList());
    // The opened audit lists titles and chapter names the authors wrote; these stay Chinese under
    // an English look and are taken out before the check.
    englishOnly(recovery, {QStringLiteral("雾港旧稿"), QStringLiteral("残篇"), QStringLiteral("损坏"), QStringLiteral("第一卷 雾起"),
                           QStringLiteral("第1章"), QStringLiteral("第2章"), QStringLiteral("第3章"), QStringLiteral("第4章"),
                           QStringLiteral("第5章"), QStringLiteral("第6章")});
    picture(window, "recovery-preview");

    // Nothing is imported before the tick; then one copy arrives, the older one meets it and is
    // kept out, the poem is skipped, each line with its message and code.
    QWidget *import = e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-import"));
    ASSERT_TRUE(import);
    EXPECT_FALSE(import->isEnabled());
    e2e::click(e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-acknowledge")));
    // The state is polled because the button may follow the tick only after the event loop has
    // run.
    ASSERT_TRUE(test::waitUntil([&] { return import->isEnabled(); }));
    e2e::click(import);
    ASSERT_TRUE(e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-completed"), 30000));
    EXPECT_EQ(shownLabelsNamed(recovery, QStringLiteral("legacy-cloud-recovery-completed")),
              QStringList{appText(QStringLiteral("migrationCloudRecoveryCompleted"),
                                  {{QStringLiteral("imported"), QStringLiteral("1")}, {QStringLiteral("other"), QStringLiteral("2")}})});
    const QStringList results = shownLabelsNamed(recovery, QStringLiteral("legacy-cloud-recovery-result"));
    // The 2 lines are the "other" 2 of the summary above: the older copy first, then the poem. The
    // size is asserted, since at(1) on a shorter list would end the program.
    ASSERT_EQ(results.size(), 2) << results.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(results.at(0).contains(appText(QStringLiteral("migrationCloudFileExistingContentProtected")))) << results.at(0).toStdString();
    EXPECT_TRUE(results.at(1).startsWith(QStringLiteral("• 残篇.ikvx: "))) << results.at(1).toStdString();
    // The code closes each line in brackets, so a last character other than ")" means that a
    // message came without one.
    for (const QString &line : results) EXPECT_TRUE(line.endsWith(QLatin1Char(')'))) << "no code: " << line.toStdString();
    englishOnly(recovery, {QStringLiteral("雾港旧稿"), QStringLiteral("残篇")});
    picture(window, "recovery-done");
    // importedWork fails on two works of one title, so this also proves that the older copy added
    // no second work beside the first.
    EXPECT_EQ(importedWork(*database, QStringLiteral("雾港旧稿")).chapters, 6);

    // The bookshelf shows the restored work once the dialog closes.
    ASSERT_TRUE(e2e::closeUtilityDialog(window));
    EXPECT_TRUE(onTheShelf(window, QStringLiteral("雾港旧稿")));
    picture(window, "bookshelf-restored");

    // The export archive, from the centre's archive card: a preview first, nothing before the
    // tick, then its two works with their chapters, characters and outline.
    const QString archive = QDir(samples.path()).filePath(test::FakeLegacyMigrationModel::sampleArchiveName());
    // Does the whole import once and returns the finished page, or null when a step never came.
    // Inside it the checks are EXPECT, as ASSERT cannot be used in a lambda that returns a value;
    // the caller asserts on the result. The dialog is left open for the caller to close.
    const auto importArchive = [&](const char *stage) -> QWidget * {
        QWidget *page = fromSettings(window, "legacy-migration.entry", "legacy-migration-center-page");
        if (!page) return nullptr;
        e2e::click(e2e::waitObject(page, QStringLiteral("legacy-center-archive")));
        QWidget *filePage = e2e::waitObject(window, QStringLiteral("legacy-archive-file-page"));
        if (!filePage) return nullptr;
        // Has to be set before the click, because the scripted picker answers with this path when
        // the page asks for a file. It is set on every call, so the second import does not rely on
        // what the first left behind.
        picker->nextPath = archive;
        e2e::click(e2e::waitObject(filePage, QStringLiteral("legacy-archive-file-select")));
        // The tick box appears once the archive has been read, so waiting for it is waiting for
        // the preview; hence the longer limit of 30 seconds.
        QWidget *tick = e2e::waitObject(filePage, QStringLiteral("legacy-archive-file-acknowledge"), 30000);
        QWidget *start = e2e::shownObject(filePage, QStringLiteral("legacy-archive-file-import"));
        if (!tick || !start) return nullptr;
        EXPECT_FALSE(start->isEnabled());
        EXPECT_TRUE(waitLabel(filePage, appText(QStringLiteral("migrationArchiveFileSelected"),
                                                {{QStringLiteral("name"), test::FakeLegacyMigrationModel::sampleArchiveName()}})));
        // The 7 chapters are the 5 of 灯塔笔记 and the 2 of 北岸来信 checked after the import. The second
        // run expects the same figures, so the plan counts what the archive holds, not what is
        // still new.
        EXPECT_TRUE(waitLabel(filePage, appText(QStringLiteral("migrationArchiveFilePlan"),
                                                {{QStringLiteral("works"), QStringLiteral("2")},
                                                 {QStringLiteral("chapters"), QStringLiteral("7")},
                                                 {QStringLiteral("characters"), QStringLiteral("3")},
                                                 {QStringLiteral("relationships"), QStringLiteral("2")}})));
        englishOnly(filePage, {test::FakeLegacyMigrationModel::sampleArchiveName()});
        // The joined std::string is a temporary that lives until the end of the full expression,
        // so the pointer from c_str() holds for the whole call.
        picture(window, (std::string(stage) + "-preview").c_str());
        e2e::click(tick);
        if (!test::waitUntil([&] { return start->isEnabled(); })) return nullptr;
        e2e::click(start);
        if (!e2e::waitObject(filePage, QStringLiteral("legacy-archive-file-done"), 30000)) return nullptr;
        EXPECT_TRUE(waitLabel(filePage, appText(QStringLiteral("migrationArchiveFileCompleted"))));
        EXPECT_EQ(test::unreachableControls(filePage), QStringList());
        picture(window, (std::string(stage) + "-done").c_str());
        return filePage;
    };
    ASSERT_TRUE(importArchive("archive"));
    const ImportedWork lighthouse = importedWork(*database, QStringLiteral("灯塔笔记"));
    EXPECT_EQ(lighthouse.chapters, 5) << "the preface and four chapters";
    EXPECT_EQ(lighthouse.characters, 3);
    EXPECT_EQ(lighthouse.outlines, 1);
    const ImportedWork north = importedWork(*database, QStringLiteral("北岸来信"));
    EXPECT_EQ(north.chapters, 2);
    EXPECT_EQ(north.outlines, 1);
    // Taken after the first import has finished and before anything else is imported; the
    // comparison at the end of the test rests on it.
    const WorksState once = worksStateOf(*database);
    // Without this check the later comparison could hold simply because no file had been found in
    // either reading.
    EXPECT_TRUE(std::any_of(once.files.keyBegin(), once.files.keyEnd(),
                            [](const QString &path) { return path.endsWith(QLatin1String(".md")); }))
        << "no chapter file was written";
    ASSERT_TRUE(e2e::closeUtilityDialog(window));
    EXPECT_TRUE(onTheShelf(window, QStringLiteral("灯塔笔记")));
    EXPECT_TRUE(onTheShelf(window, QStringLiteral("北岸来信")));

    // The same archive again: the same preview, and not one row or file more.
    ASSERT_TRUE(importArchive("archive-again"));
    // All columns and file contents are compared, not just counts, so a second import that rewrote
    // an existing row with a new value would fail here too.
    EXPECT_TRUE(worksStateOf(*database) == once) << "importing the archive again changed the works";
    ASSERT_TRUE(e2e::closeUtilityDialog(window));
}

// Starts the program by itself instead of through DemoSession, because the first stages need a
// window nobody has signed in to. The stages run from signed out to signed in, and that order
// matters: the check that no migration request was sent holds only before the sign-in.
TEST_P(LegacyMigrationLookTest, SignedOutTheCentreAsksForAnAccountAndFailuresShowTheirCodes) {
    qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
    backEnd.accounts().seedDemo();
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    window->resize(1440, 900);
    const AppServiceRegistry &services = window->engine()->rootView()->runtime()->services();
    const std::shared_ptr<AppSettingsNotifier> settings = services.get<AppSettingsNotifier>();
    // A shared_ptr calls its deleter even for a null pointer, which a unique_ptr would not. The
    // deleter therefore runs on each way out, including the early return of a failed ASSERT. It is
    // declared after the window and the settings it refers to, so it runs before they are
    // destroyed, and it restores the settings while the engine is still up.
    const std::shared_ptr<void> restoreLook(nullptr, [&](void *) {
        blockingWait(settings->updateLocaleSetting(AppLocaleSetting::en));
        blockingWait(settings->updateAppearance(AppAppearanceState::defaults()));
        blockingWait(window->engine()->shutdown());
        qunsetenv("INKVALE_API_BASE_URL");
    });
    e2e::applyLook(*settings, GetParam().preset, GetParam().chinese);

    // Signed out: the sign-in card, and no request for a status there is none of.
    QWidget *centre = fromSettings(window.get(), "legacy-migration.entry", "legacy-migration-center-page");
    ASSERT_TRUE(centre);
    ASSERT_TRUE(e2e::waitObject(centre, QStringLiteral("legacy-center-sign-in-card")));
    EXPECT_TRUE(e2e::shownObject(centre, QStringLiteral("legacy-center-archive-card")));
    EXPECT_FALSE(e2e::shownObject(centre, QStringLiteral("legacy-center-bind-card")));
    englishOnly(centre, {});
    picture(window.get(), "signed-out-centre");
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));

    // The recovery needs the account: its start fails with the code, the manual way stays.
    QWidget *recovery = fromSettings(window.get(), "legacy-migration.cloud-backup-entry", "legacy-cloud-backup-recovery-page");
    ASSERT_TRUE(recovery);
    e2e::click(e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-start")));
    // The refusal comes from the program itself: the loop below finds no migration request at the
    // server, so this code cannot be an answer from there.
    EXPECT_TRUE(waitLabel(recovery, appText(QStringLiteral("migrationCloudFileSupportCode"), {{QStringLiteral("code"), QStringLiteral("auth_required")}})));
    EXPECT_TRUE(waitLabel(recovery, appText(QStringLiteral("migrationCloudRecoveryFailed"))));
    EXPECT_TRUE(e2e::waitObject(recovery, QStringLiteral("legacy-cloud-recovery-manual")));
    EXPECT_TRUE(e2e::shownObject(recovery, QStringLiteral("legacy-cloud-recovery-retry")));
    englishOnly(recovery, {});
    picture(window.get(), "signed-out-recovery");
    // Goes through the requests recorded so far, covering both the centre and the started
    // recovery. Keep it ahead of the sign-in, after which the status is asked for.
    for (const test::FakeRequest &request : backEnd.requests()) {
        EXPECT_FALSE(request.apiPath.startsWith(QStringLiteral("/migration/"))) << request.apiPath.toStdString();
    }
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));

    // An archive page fed a file that is no export archive: the message, its support code and a
    // new pick, nothing imported.
    {
        QWidget *centrePage = fromSettings(window.get(), "legacy-migration.entry", "legacy-migration-center-page");
        ASSERT_TRUE(centrePage);
        e2e::click(e2e::waitObject(centrePage, QStringLiteral("legacy-center-archive")));
        QWidget *filePage = e2e::waitObject(window.get(), QStringLiteral("legacy-archive-file-page"));
        ASSERT_TRUE(filePage);
        const QString zip = QDir(samples.path()).filePath(QStringLiteral("old-works.zip"));
        QFile file(zip);
        // The content begins with the zip signature and the name ends in .zip, yet the expected
        // code is the one about the extension: such a file is turned down for its name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("PK\x03\x04 not an archive") > 0);
        // Closing writes out the buffered bytes, so the file is complete on disk before the picker
        // hands over its path.
        file.close();
        picker->nextPath = zip;
        e2e::click(e2e::waitObject(filePage, QStringLiteral("legacy-archive-file-select")));
        EXPECT_TRUE(waitLabel(filePage, appText(QStringLiteral("migrationArchiveFileInvalidOrChanged"))));
        EXPECT_TRUE(waitLabel(filePage, appText(QStringLiteral("migrationArchiveFileSupportCode"),
                                                {{QStringLiteral("code"), QStringLiteral("archive_file_extension_invalid")}})));
        EXPECT_TRUE(e2e::shownObject(filePage, QStringLiteral("legacy-archive-file-retry")));
        EXPECT_EQ(test::unreachableControls(filePage), QStringList());
        englishOnly(filePage, {});
        picture(window.get(), "archive-failed");
        // Looks for the two titles of the sample archive, which this test never imports; the data
        // root is new for each test, so the count has to be 0.
        const SqlRows works = blockingWait(services.get<AppDatabase>()->select(
            QStringLiteral("SELECT COUNT(*) FROM story_works WHERE title IN ('灯塔笔记', '北岸来信')")));
        EXPECT_EQ(works.at(0, 0).integer(), 0);
        ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));
    }

    // Signed in while the status answers with a refusal: the centre says so with its code.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/migration/dav-odure/status"),
                   {test::FakeBackEnd::error(403, QStringLiteral("legacy_status_forbidden"))});
    ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    centre = fromSettings(window.get(), "legacy-migration.entry", "legacy-migration-center-page");
    ASSERT_TRUE(centre);
    EXPECT_TRUE(waitLabel(centre, appText(QStringLiteral("migrationCenterStatusUnavailable"),
                                          {{QStringLiteral("code"), QStringLiteral("legacy_status_forbidden")}})));
    // Offering to link here would treat "unknown" as "not linked", so the card must stay away
    // while the status cannot be read.
    EXPECT_FALSE(e2e::shownObject(centre, QStringLiteral("legacy-center-bind-card"))) << "a failed read is no proof of no link";
    englishOnly(centre, {});
    picture(window.get(), "status-error");
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));
}

// Makes one instance of both tests for each look from everyLook(), with lookTestName supplying the
// readable suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Looks, LegacyMigrationLookTest, e2e::everyLook(), e2e::lookTestName);

} // namespace legacy_migration_look_test
