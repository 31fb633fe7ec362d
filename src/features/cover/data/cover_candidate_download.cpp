#include "features/cover/data/cover_candidate_download.h"

#include "shared/domain/app_exception.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace inkvale {

namespace {

[[noreturn]] void fail(const char *message) { throw StateError(QString::fromLatin1(message)); }

bool isLoopbackHttp(const QUrl &url) {
    if (url.scheme() != QLatin1String("http")) return false;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

} // namespace

QCoro::Task<QByteArray> downloadCoverCandidate(CoverImageCandidate candidate, CoverDownloadOptions options) {
    if (const std::optional<QByteArray> inline_ = candidate.assetBytes(); inline_ && !inline_->isEmpty()) {
        if (inline_->size() > options.maxBytes) fail("Cover image exceeds 20 MB");
        co_return *inline_;
    }
    const QUrl url(candidate.assetUri, QUrl::StrictMode);
    const bool https = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    if (!https && !(options.allowLoopbackHttp && url.isValid() && isLoopbackHttp(url))) fail("Unsupported cover image URI");

    // Its own client, gone with this frame on every path.
    const auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network->get(request), [](QNetworkReply *r) {
        r->disconnect();
        if (!r->isFinished()) r->abort();
        r->deleteLater();
    });

    struct Progress {
        QByteArray body;
        const char *failure = nullptr;
        bool timedOut = false;
    };
    const auto progress = std::make_shared<Progress>();
    const qint64 maxBytes = options.maxBytes;
    QNetworkReply *raw = reply.get();
    QTimer gap;
    gap.setSingleShot(true);
    gap.setInterval(options.gapTimeoutMs);
    QObject::connect(&gap, &QTimer::timeout, raw, [raw, progress] {
        progress->timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, progress, maxBytes] {
        if (progress->failure) return;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bool known = false;
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Refused before any of the body is read.
        if ((status != 0 && status != 200) || (known && length > maxBytes)) {
            progress->failure = "Cover image download failed";
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, progress, maxBytes, &gap] {
        if (progress->failure) return;
        gap.start();
        const QByteArray chunk = raw->read(std::min<qint64>(raw->bytesAvailable(), maxBytes + 1 - progress->body.size()));
        if (progress->body.size() + chunk.size() > maxBytes) {
            progress->failure = "Cover image exceeds 20 MB";
            progress->body.clear();
            raw->abort();
            return;
        }
        progress->body += chunk;
    });
    gap.start();
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    gap.stop();
    if (progress->failure) fail(progress->failure);
    if (progress->timedOut) throw AppException(QStringLiteral("timeout"), QStringLiteral("Cover image download timed out"));
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (raw->error() != QNetworkReply::NoError || status != 200) fail("Cover image download failed");
    // What arrived with the end of the answer.
    if (raw->bytesAvailable() > 0) {
        const QByteArray rest = raw->read(std::min<qint64>(raw->bytesAvailable(), maxBytes + 1 - progress->body.size()));
        if (progress->body.size() + rest.size() > maxBytes) fail("Cover image exceeds 20 MB");
        progress->body += rest;
    }
    if (progress->body.isEmpty()) fail("Empty cover image");
    co_return progress->body;
}

} // namespace inkvale
