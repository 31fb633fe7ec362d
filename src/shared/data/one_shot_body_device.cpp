/*
 * Serves a request body from memory and, once a byte has been read, refuses to move back, so the
 * network layer cannot replay it; sendOnce wraps a body in such a device and sends it.
 */
#include "shared/data/one_shot_body_device.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstring>

namespace inkvale {

OneShotBodyDevice::OneShotBodyDevice(QByteArray body, QObject *parent) : QIODevice(parent), _body(std::move(body)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool OneShotBodyDevice::seek(qint64 position) {
    // Staying put is no rewind; going back after the body went out would send it again.
    if (_read && position != pos()) return false;
    return QIODevice::seek(position);
}

bool OneShotBodyDevice::reset() { return seek(0); }

qint64 OneShotBodyDevice::readData(char *data, qint64 maxSize) {
    const qint64 at = pos();
    const qint64 count = qMin(maxSize, qint64(_body.size()) - at);
    // Exactly at the end a read gives 0 bytes; a position beyond it is an error.
    if (count <= 0) return count == 0 ? 0 : -1;
    std::memcpy(data, _body.constData() + at, size_t(count));
    _read = true;
    return count;
}

QNetworkReply *sendOnce(QNetworkAccessManager &network, QNetworkRequest request, const QByteArray &verb,
                        const QByteArray &body) {
    auto *device = new OneShotBodyDevice(body);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply *reply = network.sendCustomRequest(request, verb, device);
    // The reply exists only after sending, so ownership passes here and the device is deleted with
    // it.
    device->setParent(reply);
    return reply;
}

} // namespace inkvale
