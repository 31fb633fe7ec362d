#pragma once

#include "features/call_for_works/domain/call_admin_records.h"
#include "features/social_core/domain/actor_context.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_paged_response.h"

#include <qcoro/qcorotask.h>

#include <exception>

namespace inkvale {

// The review queue and the fetch sources of the calls administration. Every request needs a
// signed-in user; whether that user is an administrator is the server's decision. The three
// lists always ask for their first page.
class CallAdminRepository {
public:
    virtual ~CallAdminRepository() = default;

    virtual QCoro::Task<SocialPagedResponse<CallQueueItem>> listQueue() = 0;
    virtual QCoro::Task<CallQueueItem> approveQueueItem(QString itemId) = 0;
    virtual QCoro::Task<CallQueueItem> rejectQueueItem(QString itemId, std::optional<QString> note = std::nullopt) = 0;
    virtual QCoro::Task<SocialPagedResponse<CallSourceAdmin>> listSources() = 0;
    virtual QCoro::Task<CallSourceAdmin> createSource(QString name, QString instructionPrompt, QString trustLevel,
                                                      qint64 pollIntervalMinutes) = 0;
    virtual QCoro::Task<CallSourceAdmin> updateSource(QString sourceId, CallSourceUpdate update) = 0;
    virtual QCoro::Task<> deleteSource(QString sourceId) = 0;
    virtual QCoro::Task<CallSourceRunAdmin> runSourceNow(QString sourceId) = 0;
    virtual QCoro::Task<SocialPagedResponse<CallSourceRunAdmin>> listSourceRuns(QString sourceId) = 0;
    // The signed-in user's rights, on which the console decides whether to show itself.
    virtual QCoro::Task<ActorContext> fetchActorContext() = 0;

    // Any caught failure as the SocialApiException a screen shows.
    virtual SocialApiException normalizeError(std::exception_ptr error) const = 0;
};

} // namespace inkvale
