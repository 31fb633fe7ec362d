#pragma once

#include <QByteArray>
#include <QIODevice>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace inkvale {

// A request body that can be sent once. The network layer silently sends a request again when
// a kept-alive connection drops before the answer; for a sign-in, a check-in or an upload that
// would do the thing twice on the server. Once a byte of this body has been read it cannot be
// rewound, so such a second send fails instead (the reply ends without an answer).
class OneShotBodyDevice final : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBodyDevice(QByteArray body, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return _body.size(); }
    bool seek(qint64 position) override;
    bool reset() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _body;
    bool _read = false;
};

// Sends `verb` with `body` so that it reaches the server at most once (see OneShotBodyDevice).
// Meant for requests that must not be repeated: sign-in, registration, binding, check-in,
// uploads. The reply owns the body.
QNetworkReply *sendOnce(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &verb,
                        const QByteArray &body);

} // namespace inkvale
