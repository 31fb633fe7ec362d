#include "shared/data/capped_reply_body.h"

#include <QNetworkRequest>

#include <algorithm>
#include <utility>

namespace inkvale {

struct CappedReplyBody::State {
    QPointer<QNetworkReply> reply;
    qint64 maxBytes = 0;
    QByteArray body;
    bool exceeded = false;

    void stop() {
        exceeded = true;
        body = QByteArray();
        if (reply && !reply->isFinished()) reply->abort();
    }
    void read() {
        if (exceeded || !reply || !reply->isOpen()) return;
        // Never more than one byte past the cap is taken from the reply's buffer, and never
        // more than it holds: a read sized by the cap would allocate the cap each time.
        body += reply->read(std::min(maxBytes + 1 - body.size(), reply->bytesAvailable()));
        if (body.size() > maxBytes) stop();
    }
    void checkAnnouncedLength() {
        if (exceeded || !reply) return;
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > maxBytes) stop();
    }
};

CappedReplyBody::CappedReplyBody(QNetworkReply *reply, qint64 maxBytes) : _state(std::make_shared<State>()) {
    _state->reply = reply;
    _state->maxBytes = maxBytes;
    const std::shared_ptr<State> state = _state;
    _readyRead = QObject::connect(reply, &QNetworkReply::readyRead, reply, [state] { state->read(); });
    _metaData = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state] { state->checkAnnouncedLength(); });
}

CappedReplyBody::~CappedReplyBody() {
    QObject::disconnect(_readyRead);
    QObject::disconnect(_metaData);
}

bool CappedReplyBody::exceeded() const { return _state->exceeded; }

QByteArray CappedReplyBody::take() {
    _state->read();
    return std::exchange(_state->body, QByteArray());
}

} // namespace inkvale
