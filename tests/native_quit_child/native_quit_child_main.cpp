// A host with one open work whose editor holds unsaved text: its save takes a while and
// writes the text to the chapter's body. The parent test ends it with a signal.
#include "app_delegate.h"
#include "host_quit_sources.h"
#include "main_loom_window.h"

#include "app/desktop/desktop_workspace_shell.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_host.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/platform/runtime_environment.h"
#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/cloud_backup_app_module.h"
#include "features/library/library_app_module.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <cstdio>

using namespace inkvale;

namespace {
// Runs the event loop until the condition holds or 2000 turns have passed. A turn ends early when
// no events are pending, so 10 ms is its upper limit and the bound counts turns, not time. The
// condition is checked once more for the result.
bool waitFor(const std::function<bool()> &condition) {
    for (int turn = 0; turn < 2000 && !condition(); ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

// The editor's save: slow, then the text is in the chapter's body.
QCoro::Task<> saveSlowly(std::shared_ptr<StoryWorkspaceRepository> repository, QString chapterId, QString text,
                         std::shared_ptr<bool> dirty) {
    // The delay leaves a gap in which a host that quits without awaiting the save would end with
    // no text on disk. The parameters are taken by value because the coroutine outlives the call
    // that started it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    co_await repository->saveChapterMarkdownDocument(chapterId, text);
    *dirty = false;
}
} // namespace

int main(int argc, char **argv) {
    // Qt picks the platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each setup failure has its own exit code: 3 for missing arguments, 4 for signal handling, 5
    // for a workspace that was not restored in time.
    if (argc < 3) return 3;
    const QString text = QString::fromUtf8(argv[2]);
    RuntimeEnvironment::setTestHarness(true);
    ResourceAssetBundle::ensureRegistered();
    // Set before the registry boots, so the work is stored in the folder that the parent searches.
    AppPaths::setDataRoot(QString::fromLocal8Bit(argv[1]));
    auto preferences = std::make_shared<MemoryAppPreferences>();
    preferences->setValue(QStringLiteral("onboarding_completed_v1"), true);
    AppPreferences::setShared(preferences);
    LocalizationRuntime localization(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    blockingWait(localization.initialize(QStringLiteral("en")));
    LocalizationRuntime::setCurrent(&localization);
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));

    // The host's side, as the program sets it up.
    MethodChannelMessenger messenger;
    AppHost::setMessenger(&messenger);
    AppDelegate delegate;
    delegate.desktopLifecycleChannel = std::make_shared<MethodChannel>(MainLoomWindow::lifecycleChannelName, &messenger,
                                                                       MethodChannelMessenger::Side::host);
    // Closing the window does not end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    HostQuitSources quitSources(&delegate);
    // Done well before "ready" is printed, so the parent's signal meets the installed handling and
    // not the default action, which would kill the process.
    if (!quitSources.installTerminationSignals()) return 4;

    AppRegistry registry({std::make_shared<LibraryAppModule>(), std::make_shared<CloudBackupAppModule>()},
                         QStringLiteral("library"));
    registry.allowEmptyShellBranches = true;
    const std::shared_ptr<AppRuntime> runtime = blockingWait(registry.bootstrap());
    QMainWindow window;
    window.setCentralWidget(runtime->router()->view());
    window.resize(1280, 820);
    window.show();
    // The shell may not exist yet on the first turns, so it is looked up anew each time.
    if (!waitFor([&] {
            auto *shell = window.findChild<DesktopWorkspaceShell *>();
            return shell && shell->workspaceRestored();
        })) {
        return 5;
    }
    auto *shell = window.findChild<DesktopWorkspaceShell *>();
    const auto repository = runtime->services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Unsaved");
    const PlumetWork work = blockingWait(repository->createWork(draft));
    const PlumetChapter chapter = blockingWait(repository->addChapter(QStringLiteral("One"), work.id));
    blockingWait(shell->_openWork(work));

    // The editor: dirty until its slow save has written the text.
    const auto dirty = std::make_shared<bool>(true);
    const auto registryService = runtime->services().get<OpenEditorRegistry>();
    // The callbacks share one dirty flag. It turns false only after saveSlowly has written the
    // text, so the editor counts as unsaved throughout the slow save.
    registryService->registerEditor(
        work.id, [repository, chapterId = chapter.id, text, dirty] { return saveSlowly(repository, chapterId, text, dirty); },
        [dirty] { return *dirty; }, [text]() -> std::optional<QString> { return text; },
        [dirty] { return *dirty ? OpenEditorSaveStatus::dirty : OpenEditorSaveStatus::clean; });

    // Tells the parent that the dirty editor is registered and the signal may come. The flush
    // matters because stdout to a pipe is buffered, and the parent would go on waiting.
    std::printf("ready\n");
    std::fflush(stdout);
    const int code = app.exec();
    // The runtime is disposed after the event loop has returned and before the last line, so
    // "exited 0" also shows that the disposal finished.
    blockingWait(runtime->dispose());
    std::printf("exited %d\n", code);
    std::fflush(stdout);
    return code;
}
