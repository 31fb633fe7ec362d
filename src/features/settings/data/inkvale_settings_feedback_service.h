#pragma once

#include "features/settings/data/settings_feedback_service.h"
#include "features/social_core/data/plain_api_client.h"

#include <QByteArray>

#include <memory>

namespace inkvale {

class UserAuthFeatureConfig;
class UserSessionController;

// The feedback desk over a plain client the service owns (it goes with the service): no
// retry, no token refresh, given up after 30 seconds. The token is the session's and goes
// only to an https or loopback server.
class InkvaleSettingsFeedbackService final : public SettingsFeedbackService {
public:
    // The longest server text a failure carries, in characters.
    static constexpr qsizetype maxMessageLength = 300;

    InkvaleSettingsFeedbackService(std::shared_ptr<UserAuthFeatureConfig> config,
                                   std::shared_ptr<UserSessionController> session,
                                   std::shared_ptr<AppClock> clock = AppClock::system(),
                                   qint64 timeoutMs = PlainApiClient::defaultTimeoutMs);

    QCoro::Task<> submit(QString title, QString content, SettingsFeedbackTag tag,
                         QList<SettingsFeedbackAttachment> attachments) override;
    QCoro::Task<QList<SettingsFeedbackTicket>> fetchMine() override;
    QCoro::Task<QList<SettingsFeedbackTicket>> fetchResolved() override;

    // The failure of an answer outside 2xx: its kind by the status, its text by the body.
    static SettingsFeedbackException _throwForStatus(int status, const QByteArray &body);
    // Nothing for a blank body or JSON without a text "error"; the "error" text trimmed; a
    // body that is no JSON trimmed. Longer texts are cut with "…".
    static std::optional<QString> _readErrorMessage(const QByteArray &body);

private:
    QCoro::Task<QList<SettingsFeedbackTicket>> _fetchTickets(QString path, bool withToken);
    std::optional<QString> _token() const;
    QUrl _url(const QString &path) const;

    std::shared_ptr<UserAuthFeatureConfig> _config;
    std::shared_ptr<UserSessionController> _session;
    PlainApiClient _client;
};

} // namespace inkvale
