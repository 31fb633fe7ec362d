#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLocalServer;

namespace inkvale {

class DataFolderLock;

// The process's source of incoming links: the link on the command line that started the
// program, and links forwarded by later launches through the single-instance channel.
class AppLinkSource : public QObject {
    Q_OBJECT
public:
    static AppLinkSource *instance();

    void setInitialLink(std::optional<QUrl> link) { _initial = std::move(link); }
    const std::optional<QUrl> &initialLink() const { return _initial; }
    void deliver(const QUrl &link) { emit linkReceived(link); }

    // The first link-looking argument ("inkvale:" or "https:") of a command line.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);

signals:
    void linkReceived(const QUrl &link);

private:
    std::optional<QUrl> _initial;
};

// Keeps one running Inkvale per data folder. The first launch takes the data folder's lock
// (a kernel lock on one file that is never deleted) before anything opens the database and
// holds it for the life of the process, then listens for links. A later launch cannot take the
// lock: it hands its link to the holder (which shows its window) and exits. A holder that has
// ended, however it ended, holds nothing, so the next launch takes the lock at once. Two
// launches a moment apart therefore never both run, and nothing ever runs on a data folder
// another process holds.
class SingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        // This process holds the data folder and listens for links.
        primary,
        // Another process holds it and took the link.
        forwarded,
        // Another process holds it and did not answer in time.
        unanswered,
    };

    explicit SingleInstanceChannel(QString name = defaultName(), QString lockPath = defaultLockPath(),
                                   QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // Starts taking the lock on a worker, since writing it waits for the disk; claim() then
    // waits for that attempt instead of making its own. A channel destroyed before claiming
    // lets go of a lock it took.
    void startClaiming();
    // Takes the data folder or hands the link over, waiting at most `forwardTimeoutMs` for a
    // holder that has taken the lock but is not listening yet.
    Claim claim(const std::optional<QUrl> &link, int forwardTimeoutMs = 5000);
    // True when another instance took the message.
    bool forwardToRunningInstance(const std::optional<QUrl> &link, int timeoutMs = 500);

    // The longest message a later launch may send, newline excluded.
    static constexpr qint64 maxMessageBytes = 4096;

    const QString &name() const { return _name; }
    static QString defaultName();
    // "inkvale.lock" in the application-support folder.
    static QString defaultLockPath();

signals:
    void activationRequested();

private:
    // Starts listening; forwarded links go to the link source. Only the lock's holder
    // listens, so a socket left behind by a killed run is removed without asking.
    bool _listen();
    // One message: empty or "reopen" brings the window forward; an "inkvale:" or "https:"
    // link also goes to the link source; anything else is ignored.
    void _take(const QString &message);

    QString _name;
    QString _lockPath;
    std::shared_ptr<DataFolderLock> _lock;
    std::optional<QFuture<std::shared_ptr<DataFolderLock>>> _lockTaking;
    QPointer<QLocalServer> _server;
};

class AppDeepLinkService : public QObject {
    Q_OBJECT
public:
    // Without a source (the test harness) there is no initial link and no link arrives.
    explicit AppDeepLinkService(AppLinkSource *source, QObject *parent = nullptr);

    QCoro::Task<std::optional<QUrl>> getInitialLink();

signals:
    // Every link received while running.
    void uriReceived(const QUrl &uri);

private:
    QPointer<AppLinkSource> _source;
};

} // namespace inkvale
