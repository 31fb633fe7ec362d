/*
 * Carries out the calls administration by turning each operation into one back-end request and its
 * JSON answer into a typed record. Path helpers encode ids, the client sends the request, and the
 * result is read either as a page or from a named object in the answer. Operations are coroutines
 * that take their arguments by value, so ids and bodies stay alive while a request is pending.
 * Failures travel through the task, and normalizeError converts them for display.
 */
#include "features/call_for_works/data/inkvale_call_admin_repository.h"

#include "features/call_for_works/data/call_answer.h"
#include "features/social_core/data/api_path.h"
#include "features/social_core/domain/social_error_normalizer.h"

namespace inkvale {

namespace {

// Only the id goes through segment encoding. The rest is appended as it stands, so it must be a
// fixed suffix such as "/approve" and bring its own slash.
QString queueItemPath(const QString &itemId, const QString &rest) {
    return ApiPath(QStringLiteral("/social/call-admin/queue")).segment(itemId, QStringLiteral("queue item id")).toString() +
           rest;
}

// With the default empty rest this addresses the source itself, as update and delete need;
// "/run-now" and "/runs" address what lies below it.
QString sourcePath(const QString &sourceId, const QString &rest = {}) {
    return ApiPath(QStringLiteral("/social/call-admin/sources")).segment(sourceId, QStringLiteral("source id")).toString() +
           rest;
}

// The page number is fixed at 1, so callers vary the size alone.
SocialQuery firstPage(qint64 pageSize) {
    return {{QStringLiteral("page"), QVariant(1)}, {QStringLiteral("pageSize"), QVariant(pageSize)}};
}

} // namespace

InkvaleCallAdminRepository::InkvaleCallAdminRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

// Each operation keeps its own reference to the client, so one still waiting survives the
// repository.

QCoro::Task<SocialPagedResponse<CallQueueItem>> InkvaleCallAdminRepository::listQueue() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->getJson(QStringLiteral("/social/call-admin/queue"), firstPage(20), true);
    // The size and page repeat what firstPage(20) asked for. Change them together, or the parsed
    // page will describe a different request from the one sent.
    co_return client->parsePaged<CallQueueItem>(answer, &CallQueueItem::fromJson, 20, 1);
}

QCoro::Task<CallQueueItem> InkvaleCallAdminRepository::approveQueueItem(QString itemId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // The path is built inside the coroutine, so a refused id surfaces when the task is awaited.
    // The operation has no input beyond the id, hence the empty object as body.
    const Json answer = co_await client->postJson(queueItemPath(itemId, QStringLiteral("/approve")), Json::object());
    co_return CallQueueItem::fromJson(callAnswerObject(answer, "item"));
}

QCoro::Task<CallQueueItem> InkvaleCallAdminRepository::rejectQueueItem(QString itemId, std::optional<QString> note) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    Json body = Json::object();
    // Without a note the key is left out entirely, whereas an engaged but empty note is sent as an
    // empty string.
    if (note) body["note"] = json::toStd(*note);
    const Json answer = co_await client->postJson(queueItemPath(itemId, QStringLiteral("/reject")), std::move(body));
    co_return CallQueueItem::fromJson(callAnswerObject(answer, "item"));
}

QCoro::Task<SocialPagedResponse<CallSourceAdmin>> InkvaleCallAdminRepository::listSources() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->getJson(QStringLiteral("/social/call-admin/sources"), firstPage(50), true);
    // Sources use a page size of 50, here and in the query, while the queue and the runs use 20.
    co_return client->parsePaged<CallSourceAdmin>(answer, &CallSourceAdmin::fromJson, 50, 1);
}

QCoro::Task<CallSourceAdmin> InkvaleCallAdminRepository::createSource(QString name, QString instructionPrompt,
                                                                      QString trustLevel, qint64 pollIntervalMinutes) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json body{{"name", json::toStd(name)},
                    {"instructionPrompt", json::toStd(instructionPrompt)},
                    {"trustLevel", json::toStd(trustLevel)},
                    {"pollIntervalMinutes", pollIntervalMinutes}};
    const Json answer = co_await client->postJson(QStringLiteral("/social/call-admin/sources"), body);
    co_return CallSourceAdmin::fromJson(callAnswerObject(answer, "item"));
}

QCoro::Task<CallSourceAdmin> InkvaleCallAdminRepository::updateSource(QString sourceId, CallSourceUpdate update) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->putJson(sourcePath(sourceId), update.toJson());
    co_return CallSourceAdmin::fromJson(callAnswerObject(answer, "item"));
}

QCoro::Task<> InkvaleCallAdminRepository::deleteSource(QString sourceId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // The answer is not read, so success means no more than that the request did not throw.
    co_await client->deleteJson(sourcePath(sourceId));
}

QCoro::Task<CallSourceRunAdmin> InkvaleCallAdminRepository::runSourceNow(QString sourceId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->postJson(sourcePath(sourceId, QStringLiteral("/run-now")), Json::object());
    // The started run is under "run", not under "item" as in the other single-record answers here.
    co_return CallSourceRunAdmin::fromJson(callAnswerObject(answer, "run"));
}

QCoro::Task<SocialPagedResponse<CallSourceRunAdmin>> InkvaleCallAdminRepository::listSourceRuns(QString sourceId) {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    const Json answer = co_await client->getJson(sourcePath(sourceId, QStringLiteral("/runs")), firstPage(20), true);
    co_return client->parsePaged<CallSourceRunAdmin>(answer, &CallSourceRunAdmin::fromJson, 20, 1);
}

QCoro::Task<ActorContext> InkvaleCallAdminRepository::fetchActorContext() {
    const std::shared_ptr<InkvaleSocialClient> client = _client;
    // Awaiting here instead of returning the client's task keeps the local client reference alive
    // until the request ends.
    co_return co_await client->fetchActorContext();
}

SocialApiException InkvaleCallAdminRepository::normalizeError(std::exception_ptr error) const {
    return normalizeSocialError(std::move(error));
}

} // namespace inkvale
