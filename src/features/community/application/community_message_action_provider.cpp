/*
 * Turns a join-request message into an approve and a reject action. Building them sends nothing; a
 * running action lists the academy's requests first, because the message supplies the applicant's
 * id while the decision calls need the request's own id. Failures leave as exceptions through the
 * awaited task.
 */
#include "features/community/application/community_message_action_provider.h"

#include "features/community/data/inkvale_community_repository.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

QList<MessageActionSpec> CommunityMessageActionProvider::actionsFor(const MessageItem &message) const {
    if (message.event != MessageEvent::socialCommunityJoinRequested) return {};
    const QString communityId = TextRules::trim(message.refer);
    const QString applicantId = TextRules::trim(message.fromId);
    if (communityId.isEmpty() || applicantId.isEmpty()) return {};
    const std::shared_ptr<InkvaleCommunityRepository> repository = InkvaleCommunityRepository::latestInstance();
    if (!repository) return {};
    // The sheet may outlive the registry; the actions hold the repository weakly.
    const std::weak_ptr<CommunityRepository> weak = repository;
    // Captures copies of the ids, since the message may be gone when an action runs.
    const auto decide = [weak, communityId, applicantId](bool approve) {
        return [weak, communityId, applicantId, approve]() { return _decide(weak, communityId, applicantId, approve); };
    };
    return {MessageActionSpec{MessageActionKind::approve, decide(true)},
            MessageActionSpec{MessageActionKind::reject, decide(false)}};
}

// Parameters are taken by value so that they live in the coroutine frame across each suspension.
QCoro::Task<bool> CommunityMessageActionProvider::_decide(std::weak_ptr<CommunityRepository> repository, QString communityId,
                                                          QString applicantId, bool approve) {
    // This strong reference keeps the repository alive until the last await has finished.
    const std::shared_ptr<CommunityRepository> community = repository.lock();
    if (!community) throw StateError(QStringLiteral("The community service is closed."));
    const CommunityJoinRequestPage pending = co_await community->listJoinRequestPage(communityId);
    for (const CommunityJoinRequest &request : pending.items) {
        if (request.applicantUserId != applicantId || request.status != QLatin1String("pending")) continue;
        if (approve) co_await community->approveJoinRequest(communityId, request.id);
        else co_await community->rejectJoinRequest(communityId, request.id);
        // True means handled, so a rejection returns it too.
        co_return true;
    }
    // Absent from a partial page proves nothing: the message stays to be handled.
    if (pending.total > pending.items.size()) throw StateError(QStringLiteral("Join request is not on the first page."));
    // Every pending request was examined: a total of 3 with 3 items ends here, while 25 with 20
    // throws above.
    co_return true;
}

} // namespace inkvale
