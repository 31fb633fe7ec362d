#pragma once

#include "app/platform/app_clock.h"
#include "shared/data/http_transport.h"
#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class ApiPath;
class UserAuthFeatureConfig;
class UserSessionController;

// A failure of the hand-off service: a code and the HTTP status it came with.
class WritingHandoffRemoteException : public AppException {
public:
    WritingHandoffRemoteException(QString code, int status);

    int status() const { return httpStatus().value_or(0); }
    // "WritingHandoffRemoteException(<code>, <status>)".
    QString toString() const override;
};

// A hand-off link the desktop may show: https, on the website host, ending in its token.
struct WritingHandoffTicket {
    QUrl url;
};

// Where the phone continues: the work, the chapter, the cloud revision handed off with its
// content hash, and the writing position as the desktop sent it.
struct WritingHandoffDestination {
    QString workId;
    QString chapterId;
    QString revisionToken;
    QString contentHash;
    Json anchor = Json::object();
};

// The back end's hand-off service under the configured base URL, with the signed-in
// session's token and an HTTP client of its own.
//
// Answers are outside input: a body is read up to a cap, never past it, and JSON nests no
// deeper than the parser allows. Redirects are never followed (the token stays with the
// configured host).
class WritingHandoffRepository {
public:
    static constexpr qint64 defaultTimeoutMs = 25'000;
    // Far above any ticket's answer.
    static constexpr qint64 answerMaxBytes = 256 * 1024;

    WritingHandoffRepository(std::shared_ptr<UserAuthFeatureConfig> config, std::shared_ptr<UserSessionController> session,
                             QString websiteHost, std::shared_ptr<AppClock> clock = AppClock::system(),
                             qint64 timeoutMs = defaultTimeoutMs);
    virtual ~WritingHandoffRepository();

    // Registers the ticket. The anchor sent holds "nodePath", "cursorOffset",
    // "paragraphAnchor" and "updatedAt" only, each defaulted when the given one lacks it.
    virtual QCoro::Task<WritingHandoffTicket> create(Json anchor, QString chapterId, QString revisionToken, QString workId);
    virtual QCoro::Task<WritingHandoffDestination> inspect(QString token);
    virtual QCoro::Task<> consume(QString token);
    // Closes the HTTP client: requests under way fail, later ones fail with
    // "writing_handoff_client_closed".
    void dispose();

    // The anchor as it is sent.
    static Json _requestAnchor(const Json &anchor);
    // The six link checks and the location the deep-link resolver gives the link; throws
    // "writing_handoff_invalid_response" (200) on any failure.
    static WritingHandoffTicket _ticketFrom(const Json &answer, const QString &websiteHost);
    static WritingHandoffDestination _destinationFrom(const Json &answer);

private:
    QCoro::Task<Json> _request(QByteArray method, QString path, std::optional<Json> body);

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    QString _websiteHost;
    std::shared_ptr<AppClock> _clock;
    qint64 _timeoutMs;
    HttpTransport _transport;
    bool _closed = false;
};

} // namespace inkvale
