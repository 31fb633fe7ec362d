/*
 * Declares the administration repository that screens reach through its interface while the work
 * is done over a shared back-end client. It holds no state besides that client, so operations do
 * not depend on one another and can be called in any order. Results arrive through awaited tasks,
 * and a caught failure can be handed to normalizeError.
 */
#pragma once

#include "features/call_for_works/data/call_admin_repository.h"
#include "features/social_core/data/inkvale_social_client.h"

#include <memory>

namespace inkvale {

// The calls administration over the back-end client. Queue-item and source ids are sent as
// one path segment each; an empty id, "." or ".." is refused before sending.
class InkvaleCallAdminRepository final : public CallAdminRepository {
public:
    explicit InkvaleCallAdminRepository(std::shared_ptr<InkvaleSocialClient> client);

    QCoro::Task<SocialPagedResponse<CallQueueItem>> listQueue() override;
    QCoro::Task<CallQueueItem> approveQueueItem(QString itemId) override;
    // Default arguments follow the static type of the caller's pointer, so this default has to
    // stay equal to the interface's.
    QCoro::Task<CallQueueItem> rejectQueueItem(QString itemId, std::optional<QString> note = std::nullopt) override;
    QCoro::Task<SocialPagedResponse<CallSourceAdmin>> listSources() override;
    QCoro::Task<CallSourceAdmin> createSource(QString name, QString instructionPrompt, QString trustLevel,
                                              qint64 pollIntervalMinutes) override;
    QCoro::Task<CallSourceAdmin> updateSource(QString sourceId, CallSourceUpdate update) override;
    QCoro::Task<> deleteSource(QString sourceId) override;
    QCoro::Task<CallSourceRunAdmin> runSourceNow(QString sourceId) override;
    QCoro::Task<SocialPagedResponse<CallSourceRunAdmin>> listSourceRuns(QString sourceId) override;
    QCoro::Task<ActorContext> fetchActorContext() override;
    SocialApiException normalizeError(std::exception_ptr error) const override;

private:
    // Shared with other users of the client, and copied by pending operations.
    std::shared_ptr<InkvaleSocialClient> _client;
};

} // namespace inkvale
