/*
 * Implements the calls and publisher-organization operations as single requests through one shared
 * client. Each request coroutine copies the client pointer, builds a path and a query or body,
 * awaits the answer and parses it into a domain type. Single calls are read from the "item"
 * object, lists through the client's page parser or a type's own list reader. Nothing is stored
 * between operations, so a screen that needs fresh data has to ask again.
 */
#include "features/call_for_works/data/inkvale_call_repository.h"

#include "features/call_for_works/data/call_answer.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/domain/social_error_normalizer.h"

namespace inkvale {

namespace {

// Used for both the query and the parser in _ownList, so the two cannot drift apart.
constexpr qint64 ownListPageSize = 100;

// "/social/call/<id>" and what follows, the id as one encoded segment.
QString callPath(const QString &callId, const QString &rest = {}) {
    return ApiPath(QStringLiteral("/social/call")).segment(callId, QStringLiteral("call id")).toString() + rest;
}

// Shared by every operation that answers with one call. An answer without an "item" object throws,
// even after a write that the server has already carried out.
CallItem callItemOf(const Json &answer) { return CallItem::fromJson(callAnswerObject(answer, "item")); }

} // namespace

InkvaleCallRepository::InkvaleCallRepository(std::shared_ptr<InkvaleSocialClient> client) : _client(std::move(client)) {}

// Each operation keeps its own reference to the client, so one still waiting survives the
// repository.

QCoro::Task<SocialPagedResponse<CallItem>> InkvaleCallRepository::listCalls(CallFilter filter, qint64 page, qint64 pageSize) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // The filter's parameters come first and the paging is appended to them, so the filter itself
    // should not supply page or pageSize.
    SocialQuery query = filter.toQueryParameters();
    query.append({QStringLiteral("page"), QVariant(page)});
    query.append({QStringLiteral("pageSize"), QVariant(pageSize)});
    const Json answer = co_await client->getJson(QStringLiteral("/social/call"), std::move(query));
    // The requested size and page are passed on to the parser, matching the query just sent.
    co_return client->parsePaged<CallItem>(answer, &CallItem::fromJson, pageSize, page);
}

QCoro::Task<CallItem> InkvaleCallRepository::getCall(QString callId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->getJson(callPath(callId));
    co_return callItemOf(answer);
}

QCoro::Task<CallItem> InkvaleCallRepository::createCall(CallDraft draft) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // A new call has no id yet, so the draft goes to the collection path; updateCall sends the
    // same kind of body to the path of one call.
    const Json answer = co_await client->postJson(QStringLiteral("/social/call"), draft.toJson());
    co_return callItemOf(answer);
}

QCoro::Task<CallItem> InkvaleCallRepository::updateCall(QString callId, CallDraft draft) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->putJson(callPath(callId), draft.toJson());
    co_return callItemOf(answer);
}

QCoro::Task<CallItem> InkvaleCallRepository::closeCall(QString callId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // Closing is a separate action with an empty body, and it returns the updated call, while
    // deleteCall returns nothing.
    const Json answer = co_await client->postJson(callPath(callId, QStringLiteral("/close")), Json::object());
    co_return callItemOf(answer);
}

QCoro::Task<> InkvaleCallRepository::deleteCall(QString callId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    co_await client->deleteJson(callPath(callId));
}

QCoro::Task<CallItem> InkvaleCallRepository::setFavorite(QString callId, bool favorited) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // The wanted state is sent explicitly instead of a toggle, so repeating a request asks for the
    // same result.
    Json body = Json::object();
    body["favorited"] = favorited;
    const Json answer = co_await client->postJson(callPath(callId, QStringLiteral("/favorite")), std::move(body));
    co_return callItemOf(answer);
}

// Common body of the two own lists, which differ in path alone. The path is taken by value because
// the coroutine may still need it after the caller's argument is gone.
QCoro::Task<SocialPagedResponse<CallItem>> InkvaleCallRepository::_ownList(QString path) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    SocialQuery query;
    query.append({QStringLiteral("page"), QVariant(1)});
    query.append({QStringLiteral("pageSize"), QVariant(ownListPageSize)});
    const Json answer = co_await client->getJson(path, query, true);
    co_return client->parsePaged<CallItem>(answer, &CallItem::fromJson, ownListPageSize, 1);
}

// The size parameter is unnamed because it is not used; _ownList applies its own constant.
QCoro::Task<SocialPagedResponse<CallItem>> InkvaleCallRepository::listMyCalls(qint64) {
    co_return co_await _ownList(QStringLiteral("/social/call/mine"));
}

QCoro::Task<SocialPagedResponse<CallItem>> InkvaleCallRepository::listMyFavorites(qint64) {
    co_return co_await _ownList(QStringLiteral("/social/call/favorites"));
}

QCoro::Task<> InkvaleCallRepository::reportCall(QString callId, std::optional<QString> reasonCode) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    Json body = Json::object();
    // A missing reason leaves the key out of the body, so the server receives an empty object and
    // not a null value.
    if (reasonCode) body["reasonCode"] = json::toStd(*reasonCode);
    co_await client->postJson(callPath(callId, QStringLiteral("/report")), std::move(body));
}

QCoro::Task<CallDictionary> InkvaleCallRepository::loadDictionary() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->getJson(QStringLiteral("/social/call/dictionary"));
    // The dictionary is read from the whole answer, with no "item" wrapper to unpack.
    co_return CallDictionary::fromJson(answer);
}

// Asks the client at the moment of the call, so a sign-in or sign-out is reflected without any
// update here.
bool InkvaleCallRepository::isAuthenticated() const { return _client->isAuthenticated(); }

SocialApiException InkvaleCallRepository::normalizeError(std::exception_ptr error) const {
    return normalizeSocialError(std::move(error));
}

QCoro::Task<PublisherOrganizationState> InkvaleCallRepository::fetchPublisherOrganization() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->getJson(QStringLiteral("/social/call/publisher/organization"), {}, true);
    // The state is parsed from the whole answer, unlike submitPublisherOrganization, which reads a
    // nested object.
    co_return PublisherOrganizationState::fromJson(answer);
}

QCoro::Task<QList<PublisherCategoryOption>> InkvaleCallRepository::loadPublisherCategories() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // One request asks for up to 200 entries sorted by "turn" in ascending order. No further page
    // is requested, so entries past that limit would not be offered.
    const SocialQuery query = {{QStringLiteral("tid"), QVariant(18)},
                               {QStringLiteral("limit"), QVariant(200)},
                               {QStringLiteral("sort"), QVariant(QStringLiteral("turn"))},
                               {QStringLiteral("dir"), QVariant(QStringLiteral("asc"))}};
    const Json answer = co_await client->getJson(QStringLiteral("/term"), query);
    co_return PublisherCategoryOption::listFromJson(answer);
}

QCoro::Task<PublisherOrganization> InkvaleCallRepository::submitPublisherOrganization(PublisherOrganizationSubmission submission) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer =
        co_await client->postJson(QStringLiteral("/social/call/publisher/organization/submit"), submission.toJson());
    // The organization is under its own key, so callItemOf cannot be reused here.
    co_return PublisherOrganization::fromJson(callAnswerObject(answer, "organization"));
}

QCoro::Task<QList<PublisherOrganizationRequest>> InkvaleCallRepository::listPublisherOrganizationRequests() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const SocialQuery query = {{QStringLiteral("page"), QVariant(1)}, {QStringLiteral("pageSize"), QVariant(20)}};
    const Json answer = co_await client->getJson(QStringLiteral("/social/call/publisher/organization/requests"), query, true);
    // Returns a plain list without paging details, so callers cannot tell from the result whether
    // more than the 20 requested entries exist.
    co_return PublisherOrganizationRequest::listFromJson(answer);
}

} // namespace inkvale
