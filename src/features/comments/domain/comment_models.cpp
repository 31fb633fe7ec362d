/*
 * Converts comments, their authors and their targets between the back end's JSON and the program's
 * types. Reading is lenient: missing members become empty texts, absent optionals, zeros or a
 * default kind or status, so callers must check for what they cannot do without, such as an id. A
 * comment is read from the outside in, handing its "target" and "author" objects to those types'
 * own readers. Writing a target is strict and refuses local works, which is also what an unknown
 * kind is read as.
 */
#include "features/comments/domain/comment_models.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// Keeps absent and empty apart when writing: no value becomes null, an empty text becomes "".
Json commentOptionalText(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }
} // namespace

// These texts are the protocol with the back end, and commentTargetKindFromWire compares against
// them too, so changing one changes both directions. The switch has no default, which lets a
// compiler warn when a new kind is not handled; the last return covers values outside the
// enumeration.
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

CommentTargetKind commentTargetKindFromWire(const QString &wire) {
    // localWork is left out because it is the fallback. A new kind must be added here as well as
    // to the switch above, or it would be written correctly and read back as localWork. The
    // comparison is exact: "chapter" is found, "Chapter" gives localWork.
    static const CommentTargetKind kinds[] = {CommentTargetKind::storeItem, CommentTargetKind::workRevision,
                                              CommentTargetKind::forumArticle, CommentTargetKind::chapter,
                                              CommentTargetKind::paragraph, CommentTargetKind::call};
    for (CommentTargetKind kind : kinds) {
        if (commentTargetKindWire(kind) == wire) return kind;
    }
    return CommentTargetKind::localWork;
}

CommentTarget CommentTarget::fromJson(const Json &json) {
    // Stands in when "ref" is missing or not an object, so the reads below need no special case.
    // It is static because refValue may point to it.
    static const Json empty = Json::object();
    const Json *refValue = &empty;
    if (json.is_object()) {
        const auto found = json.find("ref");
        if (found != json.end() && found->is_object()) refValue = &*found;
    }
    const Json &ref = *refValue;
    const auto text = [&ref](const char *key) { return socialjson::readText(ref, key); };
    CommentTarget target;
    target.kind = commentTargetKindFromWire(socialjson::readText(json, "kind").value_or(QString()));
    // For these four kinds the specific key wins over the general "id": a paragraph with id "a"
    // and paragraphId "p3" gets "p3", whereas a store item with the same members gets "a".
    const char *ownKey = nullptr;
    switch (target.kind) {
    case CommentTargetKind::paragraph: ownKey = "paragraphId"; break;
    case CommentTargetKind::chapter: ownKey = "chapterId"; break;
    case CommentTargetKind::forumArticle: ownKey = "articleId"; break;
    case CommentTargetKind::workRevision: ownKey = "revisionId"; break;
    default: break;
    }
    std::optional<QString> id;
    if (ownKey) {
        id = text(ownKey);
        if (!id) id = text("id");
    } else {
        // The order decides, since the first key with a text wins: without an "id", articleId "a4"
        // beats chapterId "c2". "workId" is not tried, so a reference holding only that leaves the
        // id empty.
        for (const char *key : {"id", "revisionId", "articleId", "chapterId", "paragraphId", "callId"}) {
            id = text(key);
            if (id) break;
        }
    }
    target.id = id.value_or(QString());
    target.appId = text("appId");
    target.communityId = text("communityId");
    target.title = text("title");
    // Older key names are not implied here, only alternatives: "name" serves as title, and
    // "authorId", then "userId", as owner. toRemoteJson writes just "title" and "ownerId", so a
    // target read with "userId" goes out with "ownerId".
    if (!target.title) target.title = text("name");
    target.ownerId = text("ownerId");
    if (!target.ownerId) target.ownerId = text("authorId");
    if (!target.ownerId) target.ownerId = text("userId");
    target.route = text("route");
    target.workId = text("workId");
    target.revisionId = text("revisionId");
    target.articleId = text("articleId");
    target.chapterId = text("chapterId");
    target.paragraphId = text("paragraphId");
    target.callId = text("callId");
    return target;
}

CommentAuthor CommentAuthor::fromJson(const Json &json) {
    // A missing id or name becomes an empty text, while a missing avatar stays absent and toJson
    // writes it as null.
    CommentAuthor author;
    author.id = socialjson::readText(json, "id").value_or(QString());
    author.name = socialjson::readText(json, "name").value_or(QString());
    author.avatar = socialjson::readText(json, "avatar");
    return author;
}

Json CommentAuthor::toJson() const {
    Json json = Json::object();
    json["id"] = json::string(id);
    json["name"] = json::string(name);
    json["avatar"] = commentOptionalText(avatar);
    return json;
}

Json CommentTarget::toRemoteJson() const {
    // Thrown before anything is built, so callers that serialize the target first fail without
    // sending a request.
    if (kind == CommentTargetKind::localWork) {
        throw StateError(QStringLiteral("Local comment target cannot be serialized to remote."));
    }
    Json ref = Json::object();
    // The id goes out as fromJson settled it: a paragraph read from paragraphId "p3" alone is sent
    // with both "id" and "paragraphId" set to "p3". The other members are present even without a
    // value, as null.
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

// A parent id of "" or only blanks counts as no parent, so such a comment is not taken for a
// reply.
bool CommentEntry::isTopLevel() const { return !parentId || TextRules::isBlank(*parentId); }

CommentEntry CommentEntry::fromRemoteJson(const Json &json) {
    static const Json empty = Json::object();
    // Returns a reference either into the answer or to the static empty object; the written-out
    // return type is what avoids copying the whole member.
    const auto member = [&json](const char *key) -> const Json & {
        if (!json.is_object()) return empty;
        const auto found = json.find(key);
        return found != json.end() && found->is_object() ? *found : empty;
    };
    CommentEntry entry;
    entry.id = socialjson::readText(json, "id").value_or(QString());
    entry.sourceKind = CommentSourceKind::remoteSocial;
    entry.target = CommentTarget::fromJson(member("target"));
    entry.author = CommentAuthor::fromJson(member("author"));
    entry.content = socialjson::readText(json, "content").value_or(QString());
    entry.parentId = socialjson::readText(json, "parentId");
    entry.replyToUserId = socialjson::readText(json, "replyToUserId");
    const QString status = socialjson::readText(json, "status").value_or(QString());
    // Matching is exact, and an absent or unknown status ends as approved. A further status needs
    // its own branch here, or it would be read as approved too.
    if (status == QLatin1String("submitted")) entry.status = CommentEntryStatus::submitted;
    else if (status == QLatin1String("hidden")) entry.status = CommentEntryStatus::hidden;
    else if (status == QLatin1String("rejected")) entry.status = CommentEntryStatus::rejected;
    else if (status == QLatin1String("archived")) entry.status = CommentEntryStatus::archived;
    else entry.status = CommentEntryStatus::approved;
    entry.likeCount = socialjson::readInteger(json, "likeCount").value_or(0);
    entry.replyCount = socialjson::readInteger(json, "replyCount").value_or(0);
    entry.pinned = socialjson::readFlag(json, "pinned");
    // Without a readable date the comment gets the start of 1970, so it compares as older than
    // later ones.
    entry.createdAt = socialjson::readDateTime(json, "createdAt").value_or(QDateTime::fromMSecsSinceEpoch(0));
    return entry;
}

} // namespace inkvale
