// The workspace's side of the lifecycle channel: the host's quit question and dock actions,
// and the dock menu of recent works sent to the host.
#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_texts.h"
#include "app/desktop/desktop_workspace_commands.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_host.h"
#include "app/platform/app_tasks.h"
#include "data/database/database_watch.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {
constexpr QLatin1StringView lifecycleSource{"desktop"};
constexpr int dockWorkLimit = 5;

// A host without a handler for the method gives a fixed text when it sent no message, since the
// error code is not looked at there. Other failures join both parts: code "busy" with message
// "later" reads "busy: later", and an empty message leaves the code alone.
QString describeResultFailure(const MethodResult &result) {
    if (result.kind == MethodResult::Kind::notImplemented) {
        return result.errorMessage.isEmpty() ? QStringLiteral("not implemented") : result.errorMessage;
    }
    return result.errorMessage.isEmpty() ? result.errorCode : result.errorCode + QStringLiteral(": ") + result.errorMessage;
}
} // namespace

void DesktopWorkspaceShell::_installLifecycleChannel() {
    // The first language change comes before the first publication, so it already uses the
    // right labels.
    _useEnglishLabels = desktopUsesEnglish();
    connectRetranslate(this, [this] { _followLanguageForDock(); });
    MethodChannelMessenger *messenger = AppHost::messenger();
    // Without a messenger there is no channel, so the dock subscription is not started either. The
    // language handler above stays connected and finds no works to publish.
    if (!messenger) return;
    _lifecycleChannel = std::make_shared<MethodChannel>(lifecycleChannelName, messenger,
                                                        MethodChannelMessenger::Side::application);
    const QPointer<DesktopWorkspaceShell> self(this);
    // The channel is shared with the detached menu updates and can outlive the shell, so the
    // handler holds a guarded pointer and answers "not implemented" once the shell is gone.
    _lifecycleChannel->setMethodCallHandler([self](const MethodCall &call) -> QCoro::Task<MethodResult> {
        if (!self) co_return MethodResult::notImplemented();
        co_return co_await self->_handleMacLifecycleCall(call);
    });
    // The dock's menu is not on screen: it fills once the window has painted.
    afterFirstPaint([self] {
        if (self) self->_startMacDockRecentWorks();
    });
}

// A value set in _hasTrayIcon wins; while it is empty the host is asked on each call.
bool DesktopWorkspaceShell::_hasTray() const { return _hasTrayIcon ? *_hasTrayIcon : AppHost::hasTrayIcon(); }

// Answers one call from the host. The call is taken by value, so the reference to its method name
// stays valid in the coroutine's frame across the waits below.
QCoro::Task<MethodResult> DesktopWorkspaceShell::_handleMacLifecycleCall(MethodCall call) {
    const QString &method = call.method;
    if (method == QLatin1String("requestQuit")) {
        // The process ends: a book analysis under way is paused where it stands.
        const QPointer<DesktopWorkspaceShell> self(this);
        co_await _stopAnalysesForExit();
        if (!self) co_return MethodResult::success(false);
        // The answer doubles as the permission to quit. When it is true, the flush has left the
        // editors' input held, and parking that hold lets the window's next show or activation
        // release it should the program go on running. When it is false, the flush has already
        // released the hold.
        const bool saved = co_await self->_flushOpenWorkEditorsForExit();
        // The host ends the program on this answer: the editors take no more keys.
        if (saved && self) self->_parkEditorInputHold();
        co_return MethodResult::success(saved);
    }
    if (method == QLatin1String("openBookshelf")) {
        co_await _openFromTray();
        co_return MethodResult::success(true);
    }
    if (method == QLatin1String("newWork")) {
        co_await _openNewWorkFromTray();
        co_return MethodResult::success(true);
    }
    if (method == QLatin1String("openWork")) {
        // An argument that is no string, or one of blanks alone, is answered with false before the
        // window is touched. The true further down says that the request was handled, not that the
        // work opened: _openTrayWork may have ended at the home or been overtaken.
        if (call.arguments.typeId() != QMetaType::QString) co_return MethodResult::success(false);
        const QString workId = TextRules::trim(call.arguments.toString());
        if (workId.isEmpty()) co_return MethodResult::success(false);
        co_await _openTrayWork(workId);
        co_return MethodResult::success(true);
    }
    MethodResult unsupported = MethodResult::notImplemented();
    unsupported.errorMessage = QStringLiteral("Unsupported Inkvale macOS lifecycle action: ") + method;
    co_return unsupported;
}

QCoro::Task<> DesktopWorkspaceShell::_openFromTray() {
    const QPointer<DesktopWorkspaceShell> self(this);
    // Each request takes a new number and goes on only while it is still the latest. If this one
    // holds 7 and another move raises the counter to 8, the check after the wait sees the
    // difference and stops.
    const quint64 revision = ++_openWorkIntentRevision;
    co_await _restoreFromTray();
    if (!self || revision != self->_openWorkIntentRevision) co_return;
    co_await self->_navigateAway(QStringLiteral("/home"));
}

// The new-work dialog comes with the workspace commands; until then the window and the home
// are what the author gets.
QCoro::Task<> DesktopWorkspaceShell::_openNewWorkFromTray() {
    const QPointer<DesktopWorkspaceShell> self(this);
    const quint64 revision = ++_openWorkIntentRevision;
    co_await _restoreFromTray();
    if (!self || revision != self->_openWorkIntentRevision) co_return;
    co_await self->_commands->_openNewWorkDialog();
}

QCoro::Task<> DesktopWorkspaceShell::_openTrayWork(QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.workspaceRepository;
    // Without a repository the request ends here, before the window is restored.
    if (!repository) co_return;
    const QPointer<DesktopWorkspaceShell> self(this);
    const quint64 revision = ++_openWorkIntentRevision;
    co_await _restoreFromTray();
    if (!self || revision != self->_openWorkIntentRevision) co_return;
    std::optional<PlumetWork> work;
    bool failed = false;
    try {
        work = co_await repository->getWork(workId);
    } catch (...) {
        failed = true;
    }
    if (!self || revision != self->_openWorkIntentRevision) co_return;
    // A work gone, archived, in the trash or a sample is not opened from the dock.
    if (failed || !desktopWorkCanOpenInTab(work) || work->isModelEssay) {
        co_await self->_navigateAway(QStringLiteral("/home"));
        co_return;
    }
    // The number taken above is passed on, so the opening continues this same intent. Without it
    // _openWork would count a new one.
    co_await self->_openWork(*work, revision);
}

QCoro::Task<> DesktopWorkspaceShell::_restoreFromTray() {
    QWidget *top = window();
    // A shell that is its own top-level window is left as it is, the same case that _watchWindow
    // passes over.
    if (top && top != this) {
        // Taking away just the minimised bit keeps the others, so a window that was maximised
        // before it was minimised comes back maximised.
        if (top->isMinimized()) top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
        top->show();
        top->raise();
        top->activateWindow();
    }
    co_return;
}

void DesktopWorkspaceShell::_startMacDockRecentWorks() {
    // An existing subscription ends the call, so a second start adds no second listener.
    if (_recentWorksSubscription || !_config.workspaceRepository || !_lifecycleChannel) return;
    _recentWorksSubscription = _config.workspaceRepository->watchNewestActiveWorks(dockWorkLimit);
    // The list is kept before it is sent, so that a language change can publish the same works
    // again without a query.
    _recentWorksSubscription->onChanged(this, [this](const QList<PlumetWork> &works) {
        _recentWorks = works;
        _publishMacDockMenu(works);
    });
    connect(&_recentWorksSubscription->source(), &DatabaseWatch::failed, this, [](const QString &error) {
        AppDiagnostics::debugConsole(QStringLiteral("Inkvale Dock recent works update failed: ") + error);
    });
}

void DesktopWorkspaceShell::_publishMacDockMenu(const QList<PlumetWork> &works) {
    if (!_lifecycleChannel) return;
    QList<PlumetWork> shown;
    // Filtering comes before the cut to five, so a hidden work takes no place from a shown one: of
    // five works with one sample, four are sent. The sort is stable, so works with the same update
    // time keep the order they came in.
    for (const PlumetWork &work : works) {
        if (!work.isArchived && !work.isModelEssay) shown.append(work);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const PlumetWork &a, const PlumetWork &b) { return a.updatedAt > b.updatedAt; });
    QVariantList entries;
    for (const PlumetWork &work : shown.mid(0, dockWorkLimit)) {
        entries.append(QVariantMap{{QStringLiteral("id"), work.id}, {QStringLiteral("title"), work.title}});
    }
    const auto label = [](const char *key) { return appText(QString::fromLatin1(key)); };
    const QVariantMap menu{
        {QStringLiteral("openBookshelfLabel"), label("desktopDockOpenBookshelf")},
        {QStringLiteral("recentWorksLabel"), label("desktopDockRecentWorks")},
        {QStringLiteral("emptyRecentWorksLabel"), label("desktopDockNoRecentWorks")},
        {QStringLiteral("newWorkLabel"), label("desktopDockNewWork")},
        {QStringLiteral("works"), entries},
    };
    // The coroutine lambda captures nothing and gets the channel and the menu as parameters.
    // Parameters are copied into the coroutine's frame, whereas captures would live in the
    // temporary closure, which is gone once this statement ends. A failed update goes to the debug
    // console and is not retried here.
    detachTask(
        [](std::shared_ptr<MethodChannel> channel, QVariantMap menu) -> QCoro::Task<> {
            QString failure;
            try {
                const MethodResult result = co_await channel->invokeMethod(QStringLiteral("updateDockMenu"), menu);
                if (!result.isSuccess()) failure = describeResultFailure(result);
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
            if (!failure.isEmpty()) AppDiagnostics::debugConsole(QStringLiteral("Inkvale Dock menu update failed: ") + failure);
        }(_lifecycleChannel, menu),
        lifecycleSource);
}

void DesktopWorkspaceShell::_followLanguageForDock() {
    const bool english = desktopUsesEnglish();
    // Retranslation can be announced without a change between English and the other labels; the
    // menu is then not sent again.
    if (english == _useEnglishLabels) return;
    _useEnglishLabels = english;
    // Before the first list of works has arrived there is nothing to relabel, and the first
    // publication reads the labels afresh.
    if (_recentWorks) _publishMacDockMenu(*_recentWorks);
}

} // namespace inkvale
