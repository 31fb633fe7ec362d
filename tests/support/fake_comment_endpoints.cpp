/*
 * Answers the comment routes of the fake back end: query, create, edit, delete, like and report.
 * Each handler reads the request leniently, refuses with a status and error code, or changes the
 * shared comment model and answers the stored comment. Only the query works without a signed-in
 * user; edit and delete also go through one ownership check. Handlers keep a pointer to the server
 * and a reference to the model, so both must outlive the routes.
 */
#include "fake_back_end.h"

#include "features/comments/domain/comment_models.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/form_input_rules.h"
#include "shared/domain/text_rules.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

// A missing body, or one that is no object, reads as an empty object, so handlers can look keys up
// without checking first.
Json fakeCommentBody(const FakeRequest &request) {
    return request.json && request.json->is_object() ? *request.json : Json::object();
}

// The rule is applied to the trimmed text and that same text is returned, so what is stored is
// what was checked. Create and edit both use it.
std::optional<QString> fakeCommentContent(const Json &body) {
    const QString content = TextRules::trim(json::readString(body, "content"));
    if (!FormInputRules::isComment(content)) return std::nullopt;
    return content;
}

} // namespace

void installFakeCommentEndpoints(FakeBackEnd &backEnd, FakeCommentModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/comment/comments/query"), [&model](FakeRequest &request) {
        const Json body = fakeCommentBody(request);
        const Json target = body.value("target", Json::object());
        const CommentTarget read = CommentTarget::fromJson(target);
        if (read.kind == CommentTargetKind::localWork) return FakeBackEnd::error(400, QStringLiteral("comment_target_invalid"));
        const QString key = FakeCommentModel::targetKey(target);
        if (model.demoThreads && (read.kind == CommentTargetKind::storeItem || read.kind == CommentTargetKind::call) &&
            !model.demoSeeded.contains(key)) {
            // The key is marked before the check for existing comments. A target that already has
            // some is thus passed over for good, and a demo thread that was deleted does not come
            // back on the next query.
            model.demoSeeded.insert(key);
            if (model.of(target).isEmpty()) model.addDemoThread(target, QDateTime::currentMSecsSinceEpoch());
        }
        // A missing limit gives 50, 0 becomes 1 and 500 becomes 200. The total below still counts
        // the target's whole list, so 80 comments with the default limit answer 50 items and total
        // 80.
        const qint64 limit = std::clamp<qint64>(socialjson::readInteger(body, "limit").value_or(50), 1, 200);
        const QList<Json> all = model.of(target);
        Json items = Json::array();
        for (const Json &comment : all.mid(0, qsizetype(limit))) items.push_back(comment);
        return FakeBackEnd::json({{"items", items}, {"total", all.size()}, {"page", 1}, {"pageSize", limit}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/comment/comments"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const Json body = fakeCommentBody(request);
        const Json target = body.value("target", Json::object());
        if (CommentTarget::fromJson(target).kind == CommentTargetKind::localWork) {
            return FakeBackEnd::error(400, QStringLiteral("comment_target_invalid"));
        }
        const std::optional<QString> content = fakeCommentContent(body);
        if (!content) return FakeBackEnd::error(400, QStringLiteral("comment_invalid"));
        const QString parentId = socialjson::readText(body, "parentId").value_or(QString());
        if (!parentId.isEmpty()) {
            // The parent must exist, belong to the same target and have no parent of its own.
            // Targets are compared by key, so wire forms that read back to the same kind and id
            // count as one.
            const Json *parent = model.find(parentId);
            // One level of replies, within one target.
            if (!parent || FakeCommentModel::targetKey(parent->value("target", Json::object())) != FakeCommentModel::targetKey(target) ||
                socialjson::readText(*parent, "parentId")) {
                return FakeBackEnd::error(400, QStringLiteral("comment_parent_invalid"));
            }
        }
        // The author is the token's account, whatever the body says.
        FakeCommentSeed seed;
        seed.authorId = user->id;
        seed.authorName = user->nickname;
        seed.content = *content;
        seed.parentId = parentId;
        // The model stores the comment and hands back a copy. The avatar and replyToUserId are set
        // on that copy, so it has to be written over the stored one or later queries would not
        // show them.
        Json comment = model.add(target, seed);
        comment["author"]["avatar"] = user->avatarUrl.isEmpty() ? Json(nullptr) : json::string(user->avatarUrl);
        comment["replyToUserId"] = socialjson::readText(body, "replyToUserId") ? body.at("replyToUserId") : Json(nullptr);
        *model.find(json::readString(comment, "id")) = comment;
        return FakeBackEnd::json(comment);
    });
    // Shared gate of edit and delete: an empty result means go on, with the user filled in. The
    // order is 401 for no user, 404 for an unknown comment and 403 for someone else's.
    const auto owned = [server, &model](FakeRequest &request, const FakeUser *&user) -> std::optional<FakeBackEnd::Reply> {
        user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const Json *comment = model.find(request.params.value(QStringLiteral("commentId")));
        if (!comment) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        if (json::readString(comment->value("author", Json::object()), "id") != user->id) {
            return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        }
        return std::nullopt;
    };
    backEnd.handle(QStringLiteral("PATCH"), QStringLiteral("/social/comment/comments/{commentId}"), [owned, &model](FakeRequest &request) {
        const FakeUser *user = nullptr;
        if (auto refused = owned(request, user)) return *refused;
        const std::optional<QString> content = fakeCommentContent(fakeCommentBody(request));
        if (!content) return FakeBackEnd::error(400, QStringLiteral("comment_invalid"));
        // Needs no null check: the gate above has just found this id and nothing has been removed
        // since.
        Json *comment = model.find(request.params.value(QStringLiteral("commentId")));
        (*comment)["content"] = json::toStd(*content);
        return FakeBackEnd::json(*comment);
    });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/social/comment/comments/{commentId}"), [owned, &model](FakeRequest &request) {
        const FakeUser *user = nullptr;
        if (auto refused = owned(request, user)) return *refused;
        // One pass is enough, because the create route refuses replies to replies and so leaves
        // nothing below the first level.
        const QString id = request.params.value(QStringLiteral("commentId"));
        // A comment goes with its replies.
        model.comments.removeIf([&id](const Json &comment) {
            return json::readString(comment, "id") == id || json::readString(comment, "parentId") == id;
        });
        return FakeBackEnd::json(Json::object());
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/comment/comments/{commentId}/like"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString id = request.params.value(QStringLiteral("commentId"));
        Json *comment = model.find(id);
        if (!comment) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        // The set of likers makes the like idempotent: the first one takes likeCount from 0 to 1,
        // and a repeat by the same account answers the comment unchanged.
        QSet<QString> &likers = model.likes[id];
        if (!likers.contains(user->id)) {
            likers.insert(user->id);
            (*comment)["likeCount"] = comment->value("likeCount", 0) + 1;
        }
        return FakeBackEnd::json(*comment);
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/comment/comments/{commentId}/report"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        const QString id = request.params.value(QStringLiteral("commentId"));
        if (!model.find(id)) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        // Reports are not merged, so the same account reporting twice leaves two entries. A
        // missing reasonCode is kept as null.
        model.reports.append(Json{{"commentId", json::toStd(id)},
                                  {"userId", json::toStd(user->id)},
                                  {"reasonCode", fakeCommentBody(request).value("reasonCode", Json(nullptr))}});
        return FakeBackEnd::json(Json::object());
    });
}

} // namespace inkvale::test
