/*
 * Runs the real app modules in a window for desktop workspace tests and supplies a fake editor
 * whose save can succeed, fail or hang. The fixture boots the runtime, shows the router's view and
 * waits until the shell has restored its workspace; its helpers then read state from the live
 * window and services. ScriptedEditor registers callbacks with the OpenEditorRegistry, through
 * which its state is queried and its flush started. Static settings changed for a test are set
 * before the boot.
 */
#include "desktop_workspace_test_support.h"

#include "app/desktop/desktop_save_recovery.h"
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/library_app_module.h"
#include "features/story/data/story_workspace_repository.h"
#include "library_test_support.h"

#include <QLabel>

#include <qcoro/qcorosignal.h>

namespace inkvale::test {

ScriptedEditor::ScriptedEditor(OpenEditorRegistry &registry, QString workId, OpenEditorSaveStatus status,
                               Save save, std::optional<QString> draft)
    : status(status), save(save), draft(std::move(draft)), _registry(registry), _workId(workId) {
    // The callbacks can outlive the editor, so they hold a QPointer. Once it is null, the queries
    // answer not dirty, no draft and clean.
    const QPointer<ScriptedEditor> self(this);
    _token = registry.registerEditor(
        workId, [self] { return self->_flush(); },
        [self] { return self && self->status != OpenEditorSaveStatus::clean; },
        [self] { return self ? self->draft : std::nullopt; },
        [self] { return self ? self->status : OpenEditorSaveStatus::clean; });
}

QCoro::Task<> ScriptedEditor::_flush() {
    const QPointer<ScriptedEditor> self(this);
    // Counted before any wait or failure, so a hanging or failing attempt counts too.
    ++flushes;
    if (save == Save::hangs) co_await qCoro(this, &ScriptedEditor::released);
    // The editor may be destroyed while the coroutine is suspended, so no member may be touched
    // before this check. The save mode is read again afterwards, so changing it to fails during
    // the hang makes the released flush throw. A throw leaves status as it was.
    if (!self) co_return;
    if (save == Save::fails) throw std::runtime_error("disk full");
    status = OpenEditorSaveStatus::clean;
}

DesktopWorkspaceFixture::DesktopWorkspaceFixture(QList<std::shared_ptr<AppModule>> extraModules) {
    // This and the flush limit are static state that outlives a fixture, so both are set before
    // the modules start.
    WritingSessionStore::resetForTesting();
    DesktopSaveRecovery::setFlushLimit(std::chrono::milliseconds(60));
    runtime = bootstrapModules(QList<std::shared_ptr<AppModule>>{std::make_shared<LibraryAppModule>(),
                                                                 std::make_shared<CloudBackupAppModule>()} +
                               extraModules);
    window.setCentralWidget(runtime->router()->view());
    window.resize(1280, 820);
    window.show();
    // The shell is missing until the router has built it, hence the null check before asking
    // whether it has restored.
    waitUntil([this] { return shell() && shell()->workspaceRestored(); });
}

DesktopWorkspaceFixture::~DesktopWorkspaceFixture() {
    DesktopSaveRecovery::setFlushLimit(std::nullopt);
    // Blocks until disposal has finished, while the window and the other members still exist.
    if (runtime) blockingWait(runtime->dispose());
}

DesktopWorkspaceShell *DesktopWorkspaceFixture::shell() const {
    // Searched anew on each call, so it gives null before the shell exists and never a stale
    // pointer.
    return window.findChild<DesktopWorkspaceShell *>();
}

QString DesktopWorkspaceFixture::location() const { return runtime->router()->currentLocation(); }

std::shared_ptr<StoryWorkspaceRepository> DesktopWorkspaceFixture::repository() const {
    return runtime->services().get<StoryWorkspaceRepository>();
}

std::shared_ptr<OpenEditorRegistry> DesktopWorkspaceFixture::registry() const {
    return runtime->services().get<OpenEditorRegistry>();
}

PlumetWork DesktopWorkspaceFixture::makeWork(const QString &title,
                                             const QList<std::pair<QString, PlumetChapterKind>> &chapters) {
    PlumetWorkDraft draft;
    draft.title = title;
    const PlumetWork work = blockingWait(repository()->createWork(draft));
    // Each chapter is awaited before the next is added, so they are created in the order given.
    for (const auto &[chapterTitle, kind] : chapters) blockingWait(repository()->addChapter(chapterTitle, work.id, kind));
    return work;
}

QString DesktopWorkspaceFixture::chapterId(const QString &workId, int index) {
    // The index counts from zero and must be within the list, as at() does not accept others.
    return blockingWait(repository()->listChapters(workId)).at(index).id;
}

QString DesktopWorkspaceFixture::message() const {
    const auto *bar = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
    // A hidden bar keeps its old text, so visibility decides; clearMessage() relies on this and
    // only hides the bar.
    return bar && bar->isVisible() ? bar->text() : QString();
}

void DesktopWorkspaceFixture::clearMessage() {
    if (auto *bar = window.findChild<QLabel *>(QStringLiteral("appSnackBar"))) bar->hide();
}

bool DesktopWorkspaceFixture::waitForLocation(const QString &expected) {
    return waitUntil([&] { return location() == expected; }, 5000);
}

QStringList DesktopWorkspaceFixture::tabIds() const {
    QStringList ids;
    // Needs a live shell, which the constructor waits for.
    for (const DesktopWorkTab &tab : shell()->tabs()->tabs()) ids << tab.workId;
    return ids;
}

QString workLocation(const QString &workId) { return DesktopTabsController::workLocation(workId); }

QString chapterLocation(const QString &workId, const QString &chapterId) {
    // The chapter id is appended as it stands: work "a" and chapter "c1" give
    // /library/work/a/chapter/c1.
    return workLocation(workId) + QStringLiteral("/chapter/") + chapterId;
}

} // namespace inkvale::test
