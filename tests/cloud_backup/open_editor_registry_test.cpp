/*
 * Registers fake editors with the registry that answers for a work's open editors as a group, then
 * checks the combined status, the joined draft, the flushing wait and the guarded restore. Tests
 * pass FakeEditor values to add, which turns them into callbacks under a work id and returns the
 * token needed to unregister. A signal spy counts announcements, and failureOf reduces a refused
 * wait or restore to its message key. Registering announces too, so tests clear the spy before
 * counting a restore.
 */
#include "app/modular/app_service_registry.h"
#include "app/platform/app_tasks.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "test_support.h"

#include <QSignalSpy>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace inkvale;
using Status = OpenEditorSaveStatus;

namespace {

const QString work = QStringLiteral("w1");

// One editor's answers; a missing answer throws, as a broken editor would.
struct FakeEditor {
    std::optional<Status> status = Status::clean;
    std::optional<bool> unsaved = false;
    // Two levels: an empty outer optional makes the reader throw, while the default, a set outer
    // with an empty inner, is a working reader that reports no draft.
    std::optional<std::optional<QString>> draft = std::optional<QString>();
    std::function<QCoro::Task<>()> flush = []() -> QCoro::Task<> { co_return; };
};

// The lambdas hold their own copy of the editor, so a test can pass a temporary or reuse its local
// after registering.
OpenEditorRegistry::Token add(OpenEditorRegistry &registry, const FakeEditor &editor,
                                     const QString &workId = work) {
    return registry.registerEditor(
        workId, editor.flush,
        [editor] {
            if (!editor.unsaved) throw std::runtime_error("probe broke");
            return *editor.unsaved;
        },
        [editor] {
            if (!editor.draft) throw std::runtime_error("reader broke");
            return *editor.draft;
        },
        [editor] {
            if (!editor.status) throw std::runtime_error("status broke");
            return *editor.status;
        });
}

// Gives a null string when the task completes, so comparing with a key also fails if nothing was
// thrown. Exceptions other than AppException pass through and are not mistaken for a refusal.
QString failureOf(QCoro::Task<> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// Fixes the ranking failed, saving, dirty, clean. A throwing status counts as failed, a throwing
// probe as unsaved. The probe can turn a clean status dirty, but the status does not feed the
// unsaved flag: dirty plus saving gives saving with unsaved false.
TEST(OpenEditorRegistryTest, CombinedStatusAndUnsavedEditsNeverReadCleanOverABrokenEditor) {
    struct Row {
        const char *name;
        QList<FakeEditor> editors;
        Status status;
        bool unsaved;
    };
    const FakeEditor throwsStatus{std::nullopt, false};
    const FakeEditor throwsProbe{Status::clean, std::nullopt};
    const QList<Row> rows = {
        {"no editors", {}, Status::clean, false},
        {"dirty and saving", {{Status::dirty}, {Status::saving}}, Status::saving, false},
        {"saving and a throwing reader", {{Status::saving}, throwsStatus}, Status::failed, false},
        {"failed outranks saving", {{Status::failed}, {Status::saving}}, Status::failed, false},
        {"clean status, unsaved probe", {{Status::clean, true}}, Status::dirty, true},
        {"clean status, throwing probe", {throwsProbe}, Status::dirty, true},
        {"all clean", {{Status::clean}, {Status::clean}}, Status::clean, false},
    };
    for (const Row &row : rows) {
        OpenEditorRegistry registry;
        for (const FakeEditor &editor : row.editors) add(registry, editor);
        EXPECT_EQ(registry.saveStatus(work), row.status) << row.name;
        EXPECT_EQ(registry.hasUnsavedChanges(work), row.unsaved) << row.name;
    }
}

TEST(OpenEditorRegistryTest, DraftsAreTrimmedAndJoinedInRegistrationOrder) {
    OpenEditorRegistry registry;
    EXPECT_EQ(registry.draftMarkdown(work), std::nullopt);
    FakeEditor first;
    // Trimming removes the byte order mark and the ideographic space along with ordinary
    // whitespace, but keeps the blank line inside the text.
    first.draft = QStringLiteral(" \n\uFEFF第一章\n\n正文\u3000 \n");
    FakeEditor nothing;
    FakeEditor broken;
    broken.draft.reset();
    FakeEditor second;
    second.draft = QStringLiteral("Second");
    // The empty and the throwing reader sit between the real drafts to show that they add no spare
    // separator and do not stop later drafts from being read.
    for (const FakeEditor &editor : {first, nothing, broken, second}) add(registry, editor);
    add(registry, second, QStringLiteral("other"));
    EXPECT_EQ(registry.draftMarkdown(work), QStringLiteral("第一章\n\n正文\n\n---\n\nSecond"));

    OpenEditorRegistry blank;
    FakeEditor spaces;
    // Nothing is left after trimming, so the result is no draft rather than an empty string.
    spaces.draft = QStringLiteral(" \t\n\u00A0\uFEFF");
    add(blank, spaces);
    add(blank, nothing);
    EXPECT_EQ(blank.draftMarkdown(work), std::nullopt);
}

TEST(OpenEditorRegistryTest, RegistrationsAnnounceChangesAndUnregisterRemovesOnlyItsToken) {
    OpenEditorRegistry registry;
    QSignalSpy changes(&registry, &OpenEditorRegistry::changes);
    registry.notifyEditorStateChanged(work);
    EXPECT_EQ(changes.count(), 0);

    const auto dirty = add(registry, {Status::dirty, true});
    const auto clean = add(registry, {Status::clean});
    EXPECT_EQ(changes.count(), 2);
    // Neither call removes an editor: the new token matches no registration, and the clean token
    // comes with the wrong work id. Both are still announced, taking the count from 2 to 4.
    registry.unregister(work, std::make_shared<const OpenEditorToken>());
    registry.unregister(QStringLiteral("unknown"), clean);
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(registry.saveStatus(work), Status::dirty);

    // The count goes to 5 here and to 6 with the notification below. Removing the last editor
    // makes it 7, and notifying for a work without editors adds nothing.
    registry.unregister(work, dirty);
    EXPECT_TRUE(registry.hasEditors(work));
    EXPECT_EQ(registry.saveStatus(work), Status::clean);
    registry.notifyEditorStateChanged(work);
    EXPECT_EQ(changes.count(), 6);
    registry.unregister(work, clean);
    EXPECT_FALSE(registry.hasEditors(work));
    registry.notifyEditorStateChanged(work);
    EXPECT_EQ(changes.count(), 7);

    // Closed: the maps keep working, nothing is announced.
    blockingWait(registry.dispose());
    const auto late = add(registry, {Status::saving});
    EXPECT_TRUE(late);
    EXPECT_EQ(registry.saveStatus(work), Status::saving);
    registry.notifyEditorStateChanged(work);
    registry.unregister(work, late);
    EXPECT_FALSE(registry.hasEditors(work));
    EXPECT_EQ(changes.count(), 7);
}

TEST(OpenEditorRegistryTest, QuiescenceFlushesACopyInOrderAndStopsAtTheFirstFailure) {
    OpenEditorRegistry registry;
    blockingWait(registry.waitForQuiescence(work));

    QStringList calls;
    // Assigned after slow is registered; the flush captures it by reference and so sees the token
    // as it stands when the wait runs.
    OpenEditorRegistry::Token second;
    FakeEditor slow;
    // The first flush unregisters the second editor and registers a third while it runs:
    // the wait goes on over the editors it started with.
    slow.flush = [&]() -> QCoro::Task<> {
        calls << QStringLiteral("slow");
        registry.unregister(work, second);
        FakeEditor late;
        late.flush = [&]() -> QCoro::Task<> {
            calls << QStringLiteral("late");
            co_return;
        };
        add(registry, late);
        // Suspends the flush after the registry has changed, so the wait has to resume over its
        // copy.
        QTimer timer;
        timer.start(5);
        co_await timer;
    };
    FakeEditor failing;
    failing.flush = [&]() -> QCoro::Task<> {
        calls << QStringLiteral("failing");
        throw StateError(QStringLiteral("cloud_backup_editor_save_pending"));
        // Makes the lambda a coroutine, so the exception is held in the task and surfaces on
        // awaiting it, not at the call.
        co_return;
    };
    FakeEditor never;
    never.flush = [&]() -> QCoro::Task<> {
        calls << QStringLiteral("never");
        co_return;
    };
    add(registry, slow);
    second = add(registry, failing);
    add(registry, never);
    // failing runs although slow has unregistered it. The wait ends with its error, so never is
    // not flushed, and neither is late, which joined after the copy was taken.
    EXPECT_EQ(failureOf(registry.waitForQuiescence(work)), QStringLiteral("cloud_backup_editor_save_pending"));
    EXPECT_EQ(calls, QStringList({QStringLiteral("slow"), QStringLiteral("failing")}));
}

TEST(OpenEditorRegistryTest, RestoresAreRefusedWithEditorsAndAnnouncedAroundTheAction) {
    OpenEditorRegistry registry;
    QSignalSpy changes(&registry, &OpenEditorRegistry::changes);
    bool ran = false;
    const auto action = [&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    };

    const auto editor = add(registry, {});
    changes.clear();
    EXPECT_EQ(failureOf(registry.restoreClosedWork(work, action)),
              QStringLiteral("cloud_backup_close_editor_before_restore"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(changes.count(), 0);
    registry.unregister(work, editor);
    changes.clear();

    // While the restore runs, quiescence and a second restore are refused without flushing.
    bool flushed = false;
    FakeEditor watched;
    watched.flush = [&]() -> QCoro::Task<> {
        flushed = true;
        co_return;
    };
    QString duringWait;
    QString duringSecond;
    bool restoringInside = false;
    const auto failingAction = [&]() -> QCoro::Task<> {
        restoringInside = registry.isRestoring(work);
        // A registration made during a restore is accepted.
        const auto token = add(registry, watched);
        duringWait = failureOf(registry.waitForQuiescence(work));
        // The editor has to go before the second restore, because an open editor and a running
        // restore are refused with the same key; otherwise the refusal would prove nothing about
        // the running one.
        registry.unregister(work, token);
        duringSecond = failureOf(registry.restoreClosedWork(work, action));
        // Not an AppException, to check that the action's own error type reaches the caller and
        // that the restoring flag is cleared even so.
        throw std::runtime_error("disk full");
        co_return;
    };
    changes.clear();
    EXPECT_THROW(blockingWait(registry.restoreClosedWork(work, failingAction)), std::runtime_error);
    EXPECT_TRUE(restoringInside);
    EXPECT_EQ(duringWait, QStringLiteral("cloud_backup_restore_in_progress"));
    EXPECT_EQ(duringSecond, QStringLiteral("cloud_backup_close_editor_before_restore"));
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(registry.isRestoring(work));
    // Before and after the action, plus the inner registration and its removal.
    EXPECT_EQ(changes.count(), 4);

    changes.clear();
    // A failed restore must not block the next one.
    blockingWait(registry.restoreClosedWork(work, action));
    EXPECT_TRUE(ran);
    EXPECT_EQ(changes.count(), 2);
}

// Starts from an empty service registry; registration has to complete without throwing.
TEST(OpenEditorRegistryTest, TheModuleRegistersNothingWithoutLocalWorks) {
    AppServiceRegistry services;
    CloudBackupAppModule module;
    blockingWait(module.registerServices(services));
    EXPECT_FALSE(services.contains<OpenEditorRegistry>());
}

} // namespace
