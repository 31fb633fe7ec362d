#pragma once

#include "features/message/data/inkvale_message_repository.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "session_fixture.h"

#include <QUrlQuery>

namespace inkvale::test {

// A message as the server keeps it.
inline Json serverMessageRecord(const char *id, const char *type, const char *event, const char *from,
                                const char *fromName, const char *to, qint64 created, const char *text,
                                const char *refer, bool read) {
    return {{"_id", id},       {"type", type},       {"event", event},       {"module", ""},  {"fromid", from},
            {"toid", to},      {"created", created}, {"fromname", fromName}, {"picture", ""}, {"message", text},
            {"refer", refer},  {"isread", read ? 1 : 0}};
}

// The real message repository over the real back-end client and account session, against the
// fake back end with its two demo writers (u-1001 林夕, u-1002 沈砚). Reads retry after 1 ms.
class MessageFixture : public SessionFixture {
protected:
    using Reply = LoopbackHttpServer::Reply;
    using Query = QList<std::pair<QString, QString>>;

    std::shared_ptr<InkvaleMessageRepository> makeMessageRepository(InkvaleMessageRepository::IdentityReader identity,
                                                                    std::shared_ptr<AppClock> messageClock = nullptr) {
        return std::make_shared<InkvaleMessageRepository>(client, std::move(identity), std::move(messageClock));
    }
    InkvaleMessageRepository::IdentityReader sessionIdentity() {
        const std::shared_ptr<InkvaleUserSessionController> controller = session;
        return [controller]() -> std::optional<QString> {
            const UserSessionState state = controller->state();
            return state.identity ? std::optional<QString>(state.identity->id) : std::nullopt;
        };
    }
    void signInReader() {
        ASSERT_TRUE(run(session->signInWithPassword(QStringLiteral("reader@example.org"), QStringLiteral("inkvale-demo"))));
    }
    // The decoded query items of the requests to "/message", in order.
    QList<Query> messageQueries(const QString &path = QStringLiteral("/message")) const {
        QList<Query> queries;
        for (const FakeRequest &request : backEnd.requests(QStringLiteral("GET"), path)) queries << request.queryItems;
        return queries;
    }
    // A plain message as the server keeps it.
    static Json serverMessage(const char *id, const char *type, const char *from, const char *to, qint64 created,
                              const char *text, bool read = false) {
        return serverMessageRecord(id, type, "message", from, "", to, created, text, "", read);
    }

    std::shared_ptr<InkvaleSocialClient> client =
        std::make_shared<InkvaleSocialClient>(config, session, tokens, InkvaleSocialClientOptions{AppClock::system(), 15000, 1});
    std::shared_ptr<InkvaleMessageRepository> repository = makeMessageRepository(sessionIdentity());
};

} // namespace inkvale::test
