/*
 * Holds the dock menu's state and runs the handshake that decides whether the process may end.
 * Messages from the application update the state, from which the menu items are built on request,
 * and chosen items go back as calls over desktopLifecycleChannel. Quits and session ends share one
 * pending request: _askToQuit sends it, its coroutine reads the answer, and the delegate then
 * terminates if a quit was waiting. Without a channel there is nobody to ask, so a quit proceeds
 * at once and a session end counts as saved.
 */
#include "app_delegate.h"

#include "app/platform/app_tasks.h"

#include <QApplication>
#include <QMainWindow>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace inkvale {

// One "requestQuit" on its way: every quit and session end that comes meanwhile shares it.
class AppDelegate::PendingQuit : public QObject {
    Q_OBJECT
public:
    // Set together with allowsTermination just before answered is emitted; until then
    // allowsTermination says nothing.
    bool done = false;
    bool allowsTermination = false;
signals:
    void answered();
};

bool desktopQuitAnswerAllowsTermination(const MethodResult &answer) {
    switch (answer.kind) {
    case MethodResult::Kind::notImplemented:
        return true;
    case MethodResult::Kind::error:
        return false;
    case MethodResult::Kind::success:
        break;
    }
    // A success must carry a true bool or a non-zero number: 1 allows the quit, 0 refuses it, and
    // a string or an empty value refuses it too.
    const QVariant &value = answer.value;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        return false;
    }
}

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), _terminate([] { QCoreApplication::exit(0); }) {}

AppDelegate::~AppDelegate() = default;

// Merges the message into the current state: a missing key keeps its old value, and a list with
// one entry that is not a map is ignored whole. A map with a missing or empty id or title is
// merely skipped, so two works of which one has no title leave a list of one. An empty list clears
// the works.
void AppDelegate::updateDockMenu(const QVariantMap &menu) {
    const auto works = menu.constFind(QStringLiteral("works"));
    if (works != menu.constEnd() && works->typeId() == QMetaType::QVariantList) {
        const QVariantList entries = works->toList();
        const bool allMaps = std::all_of(entries.cbegin(), entries.cend(),
                                         [](const QVariant &entry) { return entry.typeId() == QMetaType::QVariantMap; });
        if (allMaps) {
            QList<DockRecentWork> kept;
            for (const QVariant &entry : entries) {
                const QVariantMap work = entry.toMap();
                const QVariant id = work.value(QStringLiteral("id"));
                const QVariant title = work.value(QStringLiteral("title"));
                // Not trimmed: an id of blanks is still an id.
                if (id.typeId() != QMetaType::QString || title.typeId() != QMetaType::QString) continue;
                if (id.toString().isEmpty() || title.toString().isEmpty()) continue;
                kept.append({id.toString(), title.toString()});
            }
            recentWorks = kept;
        }
    }
    const auto takeTitle = [&menu](const char *key, QString &title) {
        const auto value = menu.constFind(QString::fromLatin1(key));
        if (value != menu.constEnd() && value->typeId() == QMetaType::QString) title = value->toString();
    };
    takeTitle("openBookshelfLabel", openBookshelfTitle);
    takeTitle("recentWorksLabel", recentWorksTitle);
    takeTitle("emptyRecentWorksLabel", emptyRecentWorksTitle);
    takeTitle("newWorkLabel", newWorkTitle);
    emit dockMenuChanged();
}

QList<DockMenuItem> AppDelegate::applicationDockMenu() const {
    using Kind = DockMenuItem::Kind;
    using Action = DockMenuItem::Action;
    QList<DockMenuItem> menu;
    menu.append({Kind::item, openBookshelfTitle, true, Action::openBookshelf, {}});
    menu.append({Kind::separator, {}, false, Action::none, {}});
    menu.append({Kind::item, recentWorksTitle, false, Action::none, {}});
    if (recentWorks.isEmpty()) {
        menu.append({Kind::item, emptyRecentWorksTitle, false, Action::none, {}});
    } else {
        // With seven works the first five are shown; recentWorks keeps all seven.
        for (const DockRecentWork &work : recentWorks.mid(0, dockWorkLimit)) {
            menu.append({Kind::item, work.title, true, Action::openRecentWork, work.id});
        }
    }
    menu.append({Kind::separator, {}, false, Action::none, {}});
    menu.append({Kind::item, newWorkTitle, true, Action::newWork, {}});
    return menu;
}

namespace {
// The application's answers to dock actions are neither awaited nor read.
void sendDockAction(const std::shared_ptr<MethodChannel> &channel, const QString &method, const QVariant &argument = {}) {
    if (!channel) return;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame; captures would be gone once the temporary lambda is destroyed.
    detachTask(
        [](std::shared_ptr<MethodChannel> channel, QString method, QVariant argument) -> QCoro::Task<> {
            co_await channel->invokeMethod(method, argument);
        }(channel, method, argument),
        QStringLiteral("host"));
}
} // namespace

void AppDelegate::openBookshelfFromDock() { sendDockAction(desktopLifecycleChannel, QStringLiteral("openBookshelf")); }

void AppDelegate::newWorkFromDock() { sendDockAction(desktopLifecycleChannel, QStringLiteral("newWork")); }

void AppDelegate::openRecentWorkFromDock(const QVariant &representedObject) {
    if (representedObject.typeId() != QMetaType::QString) return;
    sendDockAction(desktopLifecycleChannel, QStringLiteral("openWork"), representedObject.toString());
}

bool AppDelegate::applicationShouldHandleReopen() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!qobject_cast<QMainWindow *>(window)) continue;
        // Clears just the minimized bit, so a maximized window comes back maximized.
        if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
        break;
    }
    return true;
}

// Callers must have checked the channel, which is used here unconditionally. The returned pointer
// keeps the request readable after the delegate has let go of it.
std::shared_ptr<AppDelegate::PendingQuit> AppDelegate::_askToQuit() {
    if (_pendingQuit) return _pendingQuit;
    auto pending = std::make_shared<PendingQuit>();
    _pendingQuit = pending;
    terminationRequestInFlight = true;
    const QPointer<AppDelegate> self(this);
    detachTask(
        [](QPointer<AppDelegate> self, std::shared_ptr<MethodChannel> channel,
           std::shared_ptr<PendingQuit> pending) -> QCoro::Task<> {
            MethodResult answer = MethodResult::error(QStringLiteral("error"));
            try {
                answer = co_await channel->invokeMethod(QStringLiteral("requestQuit"));
            } catch (...) {
                // A call that throws counts as a refusal, so the process keeps running.
                answer = MethodResult::error(QStringLiteral("error"));
            }
            pending->allowsTermination = desktopQuitAnswerAllowsTermination(answer);
            pending->done = true;
            bool terminate = false;
            if (self) {
                // State is cleared before any signal goes out, so a slot that asks to quit again
                // starts a new request instead of joining the finished one.
                self->terminationRequestInFlight = false;
                if (self->_pendingQuit == pending) self->_pendingQuit.reset();
                const bool replying = self->_terminateOnAnswer;
                self->_terminateOnAnswer = false;
                terminate = replying && pending->allowsTermination;
                if (replying) emit self->terminationReplied(terminate);
            }
            emit pending->answered();
            // The pointer is tested again because a slot of either signal may have deleted the
            // delegate.
            if (terminate && self && self->_terminate) self->_terminate();
        }(self, desktopLifecycleChannel, pending),
        QStringLiteral("host"));
    return pending;
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    if (!desktopLifecycleChannel) return TerminateReply::terminateNow;
    // A quit while one is pending sends nothing more: the pending answer decides.
    _terminateOnAnswer = true;
    // The flag is set first because the coroutine starts inside this call and may finish before it
    // returns.
    _askToQuit();
    return TerminateReply::terminateLater;
}

void AppDelegate::requestTermination() {
    if (applicationShouldTerminate() == TerminateReply::terminateNow && _terminate) _terminate();
}

bool AppDelegate::saveBeforeSessionEnd(std::chrono::milliseconds limit) {
    if (!desktopLifecycleChannel) return true;
    const std::shared_ptr<PendingQuit> pending = _askToQuit();
    // An answer already in has emitted its signal, and waiting for it would use up the whole
    // limit.
    if (!pending->done) {
        QEventLoop loop;
        connect(pending.get(), &PendingQuit::answered, &loop, &QEventLoop::quit);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // After a timeout done is still false and so is the result, but the request stays pending and
    // a later quit joins it. Its answer ends the process only if a quit has set
    // _terminateOnAnswer.
    return pending->done && pending->allowsTermination;
}

} // namespace inkvale

#include "app_delegate.moc"
