#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace inkvale {

// The largest answer read from the maker's back end: far above any record it sends.
inline constexpr qint64 backendAnswerMaxBytes = 16 * 1024 * 1024;

// Collects the body of a reply while it arrives and aborts the reply as soon as the body, or
// the length its head announces, passes the cap, so an endless answer never fills memory.
// Attach it right after sending, before the reply is awaited.
class CappedReplyBody {
public:
    explicit CappedReplyBody(QNetworkReply *reply, qint64 maxBytes = backendAnswerMaxBytes);
    ~CappedReplyBody();

    CappedReplyBody(const CappedReplyBody &) = delete;
    CappedReplyBody &operator=(const CappedReplyBody &) = delete;

    // The answer passed the cap; its body is gone.
    bool exceeded() const;
    // The whole body once the reply finished; empty when it passed the cap.
    QByteArray take();

private:
    struct State;
    std::shared_ptr<State> _state;
    QMetaObject::Connection _readyRead;
    QMetaObject::Connection _metaData;
};

} // namespace inkvale
