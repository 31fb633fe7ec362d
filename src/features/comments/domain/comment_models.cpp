#include "features/comments/domain/comment_models.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
Json commentOptionalText(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }
} // namespace

QString commentTargetKindWire(CommentTargetKind kind) {
    switch (kind) {
    case CommentTargetKind::localWork: return QStringLiteral("local_work");
    case CommentTargetKind::storeItem: return QStringLiteral("store_item");
    case CommentTargetKind::workRevision: return QStringLiteral("work_revision");
    case CommentTargetKind::forumArticle: return QStringLiteral("forum_article");
    case CommentTargetKind::chapter: return QStringLiteral("chapter");
    case CommentTargetKind::paragraph: return QStringLiteral("paragraph");
    case CommentTargetKind::call: return QStringLiteral("call");
    }
    return QStringLiteral("local_work");
}

Json CommentTarget::toRemoteJson() const {
    if (kind == CommentTargetKind::localWork) {
        throw StateError(QStringLiteral("Local comment target cannot be serialized to remote."));
    }
    Json ref = Json::object();
    ref["id"] = json::string(id);
    ref["appId"] = commentOptionalText(appId);
    ref["communityId"] = commentOptionalText(communityId);
    ref["ownerId"] = commentOptionalText(ownerId);
    ref["title"] = commentOptionalText(title);
    ref["route"] = commentOptionalText(route);
    ref["workId"] = commentOptionalText(workId);
    ref["revisionId"] = commentOptionalText(revisionId);
    ref["articleId"] = commentOptionalText(articleId);
    ref["chapterId"] = commentOptionalText(chapterId);
    ref["paragraphId"] = commentOptionalText(paragraphId);
    ref["callId"] = commentOptionalText(callId);
    Json wire = Json::object();
    wire["kind"] = json::string(commentTargetKindWire(kind));
    wire["ref"] = std::move(ref);
    return wire;
}

bool CommentEntry::isTopLevel() const { return !parentId || TextRules::isBlank(*parentId); }

CommentEntry CommentEntry::fromRemoteJson(const Json &json) {
    CommentEntry entry;
    entry.id = socialjson::readText(json, "id").value_or(QString());
    if (json.is_object()) {
        const auto author = json.find("author");
        if (author != json.end() && author->is_object()) {
            entry.author.id = socialjson::readText(*author, "id").value_or(QString());
            entry.author.name = socialjson::readText(*author, "name").value_or(QString());
            entry.author.avatar = socialjson::readText(*author, "avatar");
        }
    }
    entry.content = socialjson::readText(json, "content").value_or(QString());
    entry.parentId = socialjson::readText(json, "parentId");
    entry.createdAt = socialjson::readDateTime(json, "createdAt").value_or(QDateTime::fromMSecsSinceEpoch(0));
    return entry;
}

} // namespace inkvale
