#pragma once

#include "app/platform/method_channel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

namespace inkvale {

// One entry of the dock menu; the host's tray shows the same menu.
struct DockMenuItem {
    enum class Kind { item, separator };
    enum class Action { none, openBookshelf, openRecentWork, newWork };

    Kind kind = Kind::item;
    QString title;
    bool enabled = true;
    Action action = Action::none;
    // The represented object: the work id of a recent work.
    QVariant representedObject;

    bool operator==(const DockMenuItem &) const = default;
};

// The host's application delegate: it keeps the dock menu of recent works that the
// application publishes, turns the menu's items into calls to the application, and lets the
// process end only once the application has saved every open work.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct DockRecentWork {
        QString id;
        QString title;
        bool operator==(const DockRecentWork &) const = default;
    };
    enum class TerminateReply { terminateNow, terminateLater };

    static constexpr int dockWorkLimit = 5;

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    std::shared_ptr<MethodChannel> desktopLifecycleChannel;
    bool terminationRequestInFlight = false;
    QList<DockRecentWork> recentWorks;
    QString openBookshelfTitle = QStringLiteral("Open Bookshelf");
    QString recentWorksTitle = QStringLiteral("Recent Works");
    QString emptyRecentWorksTitle = QStringLiteral("No recent works");
    QString newWorkTitle = QStringLiteral("New Work");

    // Takes what the application sent; shapes it does not expect leave the state as it was.
    void updateDockMenu(const QVariantMap &menu);
    // A new menu built from the current state.
    QList<DockMenuItem> applicationDockMenu() const;

    void openBookshelfFromDock();
    void newWorkFromDock();
    void openRecentWorkFromDock(const QVariant &representedObject);

    // Asks the application whether the process may end; the process ends (now, or when the
    // answer allows it) through `terminate`.
    TerminateReply applicationShouldTerminate();
    // Every source of a quit on this platform: ends the process now or once the answer allows.
    void requestTermination();
    // A session that is ending: asks the application to save and waits in a local event loop
    // for at most `limit`. True when everything was saved (the process is not ended here).
    bool saveBeforeSessionEnd(std::chrono::milliseconds limit);

    // A click on the tray icon or a later launch: the main window comes back to the front.
    bool applicationShouldHandleReopen();

    // Ends the process; `QCoreApplication::exit(0)` unless replaced.
    void setTerminate(std::function<void()> terminate) { _terminate = std::move(terminate); }

signals:
    // The dock state changed; the menu is built again.
    void dockMenuChanged();
    // The answer to a pending quit arrived: whether the process ends.
    void terminationReplied(bool terminate);

private:
    class PendingQuit;
    std::shared_ptr<PendingQuit> _askToQuit();

    std::shared_ptr<PendingQuit> _pendingQuit;
    bool _terminateOnAnswer = false;
    std::function<void()> _terminate;
};

// Whether an answer to "requestQuit" lets the process end. No handler on the application's
// side means no workspace and so no open editor: that ends it too.
bool desktopQuitAnswerAllowsTermination(const MethodResult &answer);

} // namespace inkvale
