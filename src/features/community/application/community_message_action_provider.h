#pragma once

#include "features/message/domain/message_route_resolver.h"

#include <memory>

namespace inkvale {

class CommunityRepository;

// Approve and reject on a message announcing a join request: the academy is the refer, the
// applicant the sender. Reaches the community repository through its latest-instance slot, so
// after the registry is disposed no action is offered.
class CommunityMessageActionProvider final : public MessageActionProvider {
public:
    QList<MessageActionSpec> actionsFor(const MessageItem &message) const override;

private:
    // Decides the applicant's pending request, looked up afresh. True once it is decided, or
    // when the applicant has no pending request left (decided elsewhere; nothing is sent).
    // Fails while the server holds more pending requests than the page it answered and the
    // applicant's is not on it: the request may still be pending.
    static QCoro::Task<bool> _decide(std::weak_ptr<CommunityRepository> repository, QString communityId,
                                     QString applicantId, bool approve);
};

} // namespace inkvale
