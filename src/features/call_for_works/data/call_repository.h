#pragma once

#include "features/call_for_works/domain/call_dictionary.h"
#include "features/call_for_works/domain/call_draft.h"
#include "features/call_for_works/domain/call_filter.h"
#include "features/call_for_works/domain/call_item.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/social_paged_response.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace inkvale {

// The calls of ordinary users on the server: one request per operation, no cache, no retry
// of its own. Writes and the lists of one's own calls and favourites need a signed-in user and
// fail with "auth_required" before anything is sent.
class CallRepository {
public:
    virtual ~CallRepository() = default;

    virtual QCoro::Task<SocialPagedResponse<CallItem>> listCalls(CallFilter filter, qint64 page = 1, qint64 pageSize = 20) = 0;
    virtual QCoro::Task<CallItem> getCall(QString callId) = 0;
    virtual QCoro::Task<CallItem> createCall(CallDraft draft) = 0;
    virtual QCoro::Task<CallItem> updateCall(QString callId, CallDraft draft) = 0;
    virtual QCoro::Task<CallItem> closeCall(QString callId) = 0;
    virtual QCoro::Task<> deleteCall(QString callId) = 0;
    // The call as the server sees it afterwards.
    virtual QCoro::Task<CallItem> setFavorite(QString callId, bool favorited) = 0;
    // Both always ask for the first page of 100, whatever size is passed.
    virtual QCoro::Task<SocialPagedResponse<CallItem>> listMyCalls(qint64 pageSize = 100) = 0;
    virtual QCoro::Task<SocialPagedResponse<CallItem>> listMyFavorites(qint64 pageSize = 100) = 0;
    virtual QCoro::Task<> reportCall(QString callId, std::optional<QString> reasonCode = std::nullopt) = 0;
    virtual QCoro::Task<CallDictionary> loadDictionary() = 0;

    virtual bool isAuthenticated() const = 0;
    // Any caught failure as the SocialApiException a screen shows.
    virtual SocialApiException normalizeError(std::exception_ptr error) const = 0;
};

} // namespace inkvale
