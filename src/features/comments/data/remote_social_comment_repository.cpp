/*
 * Turns each comment operation into one JSON request through the shared client and the answer back
 * into comment entries. Writes first ask the client for a signed-in user, then build the path and
 * body, then send, so a bad id or a missing sign-in costs no request. Answers that stand for a
 * single comment pass through one check for an id, and unreadable answers are reported as
 * MalformedResponseError. Sign-in state and identity are asked of the client at each use, since
 * nothing about them is kept here.
 */
#include "features/comments/data/remote_social_comment_repository.h"

#include "features/social_core/data/api_path.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_api_exception.h"
#include "features/social_core/domain/user_session_state.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

QString commentApiPath() { return QStringLiteral("/social/comment/comments"); }

// An absent value is sent as an explicit null, so the key is present in the body either way; an
// empty string stays an empty string.
Json commentNullable(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }

} // namespace

RemoteSocialCommentRepository::RemoteSocialCommentRepository(std::shared_ptr<InkvaleSocialClient> client)
    : _client(std::move(client)) {}

QString RemoteSocialCommentRepository::_commentPath(const QString &commentId, const QString &suffix) {
    // In a URL "." and ".." are path steps, not names: ".." after the comments path would resolve
    // to its parent and address something other than a comment.
    if (TextRules::isBlank(commentId) || commentId == QLatin1String(".") || commentId == QLatin1String("..")) {
        throw SocialApiException(QStringLiteral("Missing comment id."), QStringLiteral("comment_id_missing"));
    }
    // The suffix is added after the id has been made a segment, so its slash still separates: "c1"
    // with "/like" ends in "/comments/c1/like". Pass only fixed text as the suffix.
    return ApiPath(commentApiPath()).segment(commentId, QStringLiteral("commentId")).toString() + suffix;
}

CommentEntry RemoteSocialCommentRepository::_readComment(const Json &answer) {
    // The caller puts the answer in place of the comment it named: one without an id would
    // blank that comment out.
    CommentEntry entry = CommentEntry::fromRemoteJson(answer);
    // fromRemoteJson does not fail on a missing id but leaves it empty, so the check has to be
    // made here.
    if (entry.id.isEmpty()) throw MalformedResponseError(QStringLiteral("Unreadable comment answer."));
    return entry;
}

QCoro::Task<QList<CommentEntry>> RemoteSocialCommentRepository::listComments(CommentTarget target) {
    // A local work fails here, before any request.
    Json body = Json::object();
    body["target"] = target.toRemoteJson();
    body["limit"] = pageLimit;
    const Json answer = co_await _client->postJson(commentApiPath() + QStringLiteral("/query"), std::move(body), false);
    // The request is awaited before this block, so its own failures pass through unchanged; only
    // errors of the JSON library while reading the page are converted.
    try {
        co_return _client->parsePaged<CommentEntry>(answer, &CommentEntry::fromRemoteJson, pageLimit).items;
    } catch (const nlohmann::json::exception &error) {
        throw MalformedResponseError(QStringLiteral("Unreadable comment answer: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<CommentEntry> RemoteSocialCommentRepository::createComment(CommentTarget target, QString content,
                                                                       std::optional<QString> parentId,
                                                                       std::optional<QString> replyToUserId) {
    // Comes before anything else so that a signed-out call stops here. The text names the action
    // being attempted.
    _client->requireAuthenticatedWrite(QStringLiteral("发表评论"));
    // The client may have no identity to give; the author's name and avatar are then both null.
    // With an identity but no avatar, only the avatar is null.
    const std::optional<UserIdentity> identity = _client->identity();
    Json author = Json::object();
    author["name"] = identity ? json::string(identity->displayName) : Json(nullptr);
    author["avatar"] = identity ? commentNullable(identity->avatarUrl) : Json(nullptr);
    Json body = Json::object();
    // Throws for a local work, so such a target never reaches the request below.
    body["target"] = target.toRemoteJson();
    // Only the ends are trimmed: "  a  b " is sent as "a  b". updateComment does the same, so new
    // and edited text follow one rule.
    body["content"] = json::string(TextRules::trim(content));
    body["parentId"] = commentNullable(parentId);
    body["replyToUserId"] = commentNullable(replyToUserId);
    body["author"] = std::move(author);
    co_return _readComment(co_await _client->postJson(commentApiPath(), std::move(body)));
}

QCoro::Task<CommentEntry> RemoteSocialCommentRepository::updateComment(CommentTarget, QString commentId, QString content) {
    _client->requireAuthenticatedWrite(QStringLiteral("编辑评论"));
    // Built before the body and the request, so an unusable id ends the task here.
    const QString path = _commentPath(commentId);
    Json body = Json::object();
    body["content"] = json::string(TextRules::trim(content));
    co_return _readComment(co_await _client->patchJson(path, std::move(body)));
}

QCoro::Task<> RemoteSocialCommentRepository::deleteComment(CommentTarget, QString commentId) {
    _client->requireAuthenticatedWrite(QStringLiteral("删除评论"));
    co_await _client->deleteJson(_commentPath(commentId));
}

QCoro::Task<CommentEntry> RemoteSocialCommentRepository::likeComment(CommentTarget, QString commentId) {
    _client->requireAuthenticatedWrite(QStringLiteral("点赞评论"));
    const QString path = _commentPath(commentId, QStringLiteral("/like"));
    // The like needs no data beyond the path, hence the empty object. The answer is read as the
    // whole comment, because the caller replaces its entry with it.
    co_return _readComment(co_await _client->postJson(path, Json::object()));
}

QCoro::Task<> RemoteSocialCommentRepository::reportComment(QString commentId) {
    _client->requireAuthenticatedWrite(QStringLiteral("举报评论"));
    const QString path = _commentPath(commentId, QStringLiteral("/report"));
    Json body = Json::object();
    body["reasonCode"] = "other";
    // The answer is dropped: completing without an exception is the only sign of success, as in
    // deleteComment.
    co_await _client->postJson(path, std::move(body));
}

CommentRepositoryCapabilities RemoteSocialCommentRepository::describeCapabilities() const {
    CommentRepositoryCapabilities capabilities;
    capabilities.sourceKind = CommentSourceKind::remoteSocial;
    // Stays true while signed out: the notice then tells the user to sign in, and createComment
    // does the refusing.
    capabilities.canCompose = true;
    capabilities.canLocate = false;
    if (!isAuthenticated()) capabilities.notice = appText(MessageKeys::commentLoginHint);
    return capabilities;
}

bool RemoteSocialCommentRepository::isAuthenticated() const { return _client->isAuthenticated(); }

// Decides both editing and deleting. The test for an empty id matters because an entry whose
// answer named no author has the author id "", which would otherwise equal an empty identity and
// pass as the user's own.
bool RemoteSocialCommentRepository::_isOwnEntry(const CommentEntry &entry) const {
    if (!isAuthenticated()) return false;
    const std::optional<QString> id = _client->identityId();
    return id && !id->isEmpty() && *id == entry.author.id;
}

bool RemoteSocialCommentRepository::canEdit(const CommentEntry &entry) const { return _isOwnEntry(entry); }

bool RemoteSocialCommentRepository::canDelete(const CommentEntry &entry) const { return _isOwnEntry(entry); }

bool RemoteSocialCommentRepository::canReport() const { return isAuthenticated(); }

bool RemoteSocialCommentRepository::canLike() const { return true; }

} // namespace inkvale
