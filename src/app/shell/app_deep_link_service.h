#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QLocalServer;

namespace inkvale {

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

// Keeps one running Inkvale per data folder. A second launch hands its link to the first
// one (which shows its window) and exits.
class SingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceChannel(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstanceChannel() override;

    // True when another instance took the message (the caller should exit).
    bool forwardToRunningInstance(const std::optional<QUrl> &link);
    // Starts listening; forwarded links go to the link source, and activationRequested
    // tells the window to come to the front.
    bool listen();

    static QString defaultName();

signals:
    void activationRequested();

private:
    QString _name;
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
