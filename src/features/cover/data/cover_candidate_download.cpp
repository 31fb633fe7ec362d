/*
 * Returns a candidate's picture from the bytes it carries or, without those, from its address, and
 * turns each refusal or failure into an exception. The address is checked before a request is
 * made, and the answer is then sorted by failure kind before its body is accepted.
 */
#include "features/cover/data/cover_candidate_download.h"

#include "shared/data/http_transport.h"
#include "shared/domain/app_exception.h"

#include <QHostAddress>
#include <QUrl>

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
        // A picture of exactly maxBytes still passes. Empty inline bytes do not reach this check
        // and fall through to the address.
        if (inline_->size() > options.maxBytes) fail("Cover image exceeds 20 MB");
        co_return *inline_;
    }
    const QUrl url(candidate.assetUri, QUrl::StrictMode);
    const bool https = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    if (!https && !(options.allowLoopbackHttp && url.isValid() && isLoopbackHttp(url))) fail("Unsupported cover image URI");

    // Its own transport: the request goes with this frame on every path.
    HttpTransport transport;
    HttpExchange exchange;
    exchange.request = QNetworkRequest(url);
    exchange.maxBytes = options.maxBytes;
    // Any other status is refused before its body is read.
    exchange.errorMaxBytes = 0;
    exchange.timeoutMs = 0;
    exchange.idleTimeoutMs = options.gapTimeoutMs;
    const HttpAnswer answer = co_await transport.send(std::move(exchange));
    const bool ok = answer.status == 200;
    if (answer.failure == HttpAnswer::Failure::tooLarge) {
        // A length announced past the cap is refused with the head, like another status.
        bool known = false;
        const qint64 announced = answer.header("Content-Length").value_or(QByteArray()).toLongLong(&known);
        // With the default cap, a 200 answer announcing 30000000 bytes gives "download failed";
        // one without a length that grows past the cap gives "exceeds 20 MB".
        fail(ok && !(known && announced > options.maxBytes) ? "Cover image exceeds 20 MB" : "Cover image download failed");
    }
    if (answer.failure == HttpAnswer::Failure::timedOut) {
        throw AppException(QStringLiteral("timeout"), QStringLiteral("Cover image download timed out"));
    }
    // Size and time-out failures are handled above, because this general check would catch them
    // too and hide their messages.
    if (answer.failure != HttpAnswer::Failure::none || answer.error != QNetworkReply::NoError || !ok) {
        fail("Cover image download failed");
    }
    if (answer.body.isEmpty()) fail("Empty cover image");
    co_return answer.body;
}

} // namespace inkvale
