#include "features/comments/data/remote_social_comment_repository.h"

#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"

namespace inkvale {

RemoteSocialCommentRepository::RemoteSocialCommentRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

QCoro::Task<QList<CommentEntry>> RemoteSocialCommentRepository::listComments(CommentTarget target) {
    // A local work fails here, before any request.
    Json body = Json::object();
    body["target"] = target.toRemoteJson();
    body["limit"] = pageLimit;
    const Json answer = co_await _client->postJson(QStringLiteral("/social/comment/comments/query"), std::move(body), false);
    try {
        co_return _client->parsePaged<CommentEntry>(answer, &CommentEntry::fromRemoteJson, pageLimit).items;
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable comment answer: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace inkvale
