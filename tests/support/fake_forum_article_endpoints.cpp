/*
 * Answers the forum article routes: the pinned list, one forum's list, and creating, reading,
 * editing, deleting, pinning and liking an article. A handler typically finds the article or
 * forum, matches the bearer with the academy that owns it, checks rights, and then reads or
 * changes the model in place. Stored articles stay small; the forum, academy, author and the
 * viewer's own like and follow state are added to a copy for each answer. The handlers share one
 * server object, which refers to the back end and the model, so those two must outlive the routes.
 */
#include "fake_back_end.h"

#include "shared/domain/text_rules.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

// The first value given for the key. An absent key yields an empty string, so callers can't tell
// it from an empty value.
QString fakeArticleQuery(const FakeRequest &request, const char *key) { return request.queryValues(QLatin1String(key)).value(0); }

// A missing body, or one that isn't an object, becomes an empty object, so that the value() and
// contains() lookups on the result can't throw for the wrong JSON type.
Json fakeArticleBody(const FakeRequest &request) {
    return request.json && request.json->is_object() ? *request.json : Json::object();
}

// What the server knows of the bearer in the article's academy.
struct FakeForumViewer {
    // Both pointers are borrowed from the models and last for one request. A null user means
    // nobody is signed in; a null member with a user means a signed-in person outside this
    // academy.
    const FakeUser *user = nullptr;
    const FakeCommunityMember *member = nullptr;

    QString id() const { return user ? user->id : QString(); }
    // Rests on membership alone. Platform staff without a managing role here may set a moderation
    // status, but may not pin, nor edit or delete what others wrote.
    bool isManager() const { return member && member->isManager(); }
    // Hidden articles and their moderation are also platform staff's.
    bool mayModerate() const { return isManager() || (user && (user->isGlobalAdmin || user->isElder)); }
};

class FakeForumServer {
public:
    FakeForumServer(FakeBackEnd &backEnd, FakeForumModel &model) : _backEnd(backEnd), _model(model) {}

    // Built anew for each request. An unknown or empty communityId isn't an error: the user is
    // still filled in and member stays null, so checks on membership refuse.
    FakeForumViewer viewer(FakeRequest &request, const QString &communityId) {
        FakeForumViewer viewer;
        viewer.user = _backEnd.authenticate(request);
        if (viewer.user) {
            if (FakeCommunity *community = _backEnd.community().byId(communityId)) viewer.member = community->member(viewer.user->id);
        }
        return viewer;
    }

    // Null for an unknown id. The pointer leads into model.forums and holds only until that list
    // changes.
    const Json *forum(const QString &forumId) const {
        for (const Json &forum : _model.forums) {
            if (json::readString(forum, "id") == forumId) return &forum;
        }
        return nullptr;
    }
    // Empty for an unknown forum, which viewer() then treats as an academy without members.
    QString communityOf(const QString &forumId) const {
        const Json *found = forum(forumId);
        return found ? json::readString(*found, "communityId") : QString();
    }

    // The article and the forum holding it.
    std::pair<Json *, QString> find(const QString &articleId) {
        // Routes that name an article carry only its id, so each forum's list is searched. The
        // loops run over the stored lists, not copies, which is why a handler's edits through the
        // returned pointer reach the model. The pointer must not be used after its list has gained
        // or lost entries.
        for (auto it = _model.articles.begin(); it != _model.articles.end(); ++it) {
            for (Json &article : it.value()) {
                if (json::readString(article, "id") == articleId) return {&article, it.key()};
            }
        }
        return {nullptr, QString()};
    }

    // The article as the server answers it to this viewer.
    Json present(const Json &stored, const QString &forumId, const FakeForumViewer &viewer, bool countTopLevel) {
        // Work goes on in a copy, so nothing added below is written back. pinScope is dropped
        // because the pinned route reports it beside the article, as "scope".
        Json article = stored;
        article.erase("pinScope");
        const QString communityId = communityOf(forumId);
        // A stored field wins over a derived one; here and below only gaps are filled. The demo
        // articles are stored without forumId and communityId and get both here.
        if (!article.contains("forumId")) article["forumId"] = json::toStd(forumId);
        if (!article.contains("communityId") && !communityId.isEmpty()) article["communityId"] = json::toStd(communityId);
        if (FakeCommunity *community = _backEnd.community().byId(communityId); community && !article.contains("communityName")) {
            article["communityName"] = community->record.value("name", Json(""));
        }
        const QString authorId = json::readString(stored, "userId");
        // The account's nickname comes first, then the one the academy keeps for the member. When
        // neither gives a name the answer has no "user" at all, so a client has to cope with an
        // article whose author is unknown.
        if (!article.contains("user")) {
            QString nickname;
            if (const FakeUser *author = _backEnd.accounts().userById(authorId)) nickname = author->nickname;
            if (FakeCommunity *community = _backEnd.community().byId(communityId); community && nickname.isEmpty()) {
                if (const FakeCommunityMember *member = community->member(authorId)) nickname = member->nickname;
            }
            if (!nickname.isEmpty()) article["user"] = Json{{"id", json::toStd(authorId)}, {"nickname", json::toStd(nickname)}};
        }
        const QString articleId = json::readString(stored, "id");
        // Without a signed-in viewer both fields are absent, not false.
        if (viewer.user) {
            article["likedByViewer"] = _model.likes.value(articleId).contains(viewer.id());
            article["authorIsFollowed"] = _backEnd.community().follows.value(viewer.id()).contains(authorId);
        }
        // Counted from the comments at the time of the answer, replacing a stored figure. A
        // comment with no parentId, or a null one, is top-level: one such comment and one reply to
        // it give 1. Only the single-article route asks for this; the lists pass on the stored
        // figure, if there is one.
        if (countTopLevel && _model.commentStore) {
            qint64 topLevel = 0;
            for (const Json &comment : _model.commentStore->of(FakeCommentModel::forumArticleTarget(articleId))) {
                if (!comment.contains("parentId") || comment.at("parentId").is_null()) ++topLevel;
            }
            article["topLevelCommentCount"] = topLevel;
        }
        return article;
    }

    // The answer of the routes that change an article. It doesn't recount comments, so
    // topLevelCommentCount appears only if the article stores it.
    FakeBackEnd::Reply item(const Json &stored, const QString &forumId, const FakeForumViewer &viewer) {
        return FakeBackEnd::json({{"item", present(stored, forumId, viewer, false)}});
    }

    FakeBackEnd &_backEnd;
    FakeForumModel &_model;
};

// Only the status "hidden" hides an article. Submitted and archived ones pass, and so do those
// stored with no status.
bool fakeArticleVisible(const Json &article) { return json::readString(article, "moderationStatus") != QLatin1String("hidden"); }

} // namespace

void installFakeForumArticleEndpoints(FakeBackEnd &backEnd, FakeForumModel &model) {
    // Each handler captures this pointer by value, which keeps the object alive after the
    // installer returns.
    auto server = std::make_shared<FakeForumServer>(backEnd, model);
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/forum/pinned"), [server, &model](FakeRequest &request) {
        const QString communityId = fakeArticleQuery(request, "communityId").trimmed();
        const FakeForumViewer viewer = server->viewer(request, communityId);
        Json items = Json::array();
        // Walks the forums of all academies, since a global pin may sit in any of them. The answer
        // follows the order of the forums, then of the articles in each.
        for (const Json &forum : model.forums) {
            const QString forumId = json::readString(forum, "id");
            const QString forumCommunity = json::readString(forum, "communityId");
            for (const Json &article : model.articles.value(forumId)) {
                if (!json::readBool(article, "isPinned") || !fakeArticleVisible(article)) continue;
                // Any pinScope other than "global", a missing one included, counts as "community".
                const QString scope = json::readString(article, "pinScope") == QLatin1String("global") ? QStringLiteral("global")
                                                                                                     : QStringLiteral("community");
                // Asked for c-night, the demo data gives a-night-rules as "community" and
                // a-qd-global as "global", while a-qd-rules, pinned in another academy, is skipped
                // here.
                if (scope == QLatin1String("community") && forumCommunity != communityId) continue;
                items.push_back(Json{{"scope", json::toStd(scope)},
                                     {"forumId", json::toStd(forumId)},
                                     {"communityId", json::toStd(forumCommunity)},
                                     {"article", server->present(article, forumId, viewer, false)}});
            }
        }
        return FakeBackEnd::json({{"items", items}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/forum/{forumId}/articles"), [server, &model](FakeRequest &request) {
        const QString forumId = request.params.value(QStringLiteral("forumId"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        // Only the exact text "true" switches a flag on; "1" or "TRUE" leaves it off.
        const bool includeHidden = fakeArticleQuery(request, "includeHidden") == QLatin1String("true");
        const bool excludePinned = fakeArticleQuery(request, "excludePinned") == QLatin1String("true");
        // Asking for hidden articles needs rights even if the forum has none: 401 without a user,
        // 403 without the right to moderate. Without the flag, hidden ones are dropped silently.
        if (includeHidden && !viewer.user) return FakeBackEnd::unauthorized();
        if (includeHidden && !viewer.mayModerate()) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        Json items = Json::array();
        // An unknown forum gives an empty list with a normal answer, not a 404. Articles come in
        // stored order; nothing sorts them by time.
        for (const Json &article : model.articles.value(forumId)) {
            if (excludePinned && json::readBool(article, "isPinned")) continue;
            if (!includeHidden && !fakeArticleVisible(article)) continue;
            items.push_back(server->present(article, forumId, viewer, false));
        }
        return FakeBackEnd::json({{"items", items}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/forum/{forumId}/articles"), [server, &model](FakeRequest &request) {
        const QString forumId = request.params.value(QStringLiteral("forumId"));
        // Checked ahead of the sign-in, so an unknown forum answers 404 to everyone.
        if (!server->forum(forumId)) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        if (!viewer.user) return FakeBackEnd::unauthorized();
        // Membership comes before the muted check, which reads through the member pointer. The two
        // refusals carry different codes, so a client can tell a stranger from a muted member.
        if (!viewer.member) return FakeBackEnd::error(403, QStringLiteral("community_membership_required"));
        if (viewer.member->status == QLatin1String("muted")) return FakeBackEnd::error(403, QStringLiteral("muted_member_cannot_post"));
        const Json body = fakeArticleBody(request);
        const QString title = request.text("title").value_or(QString()).trimmed();
        const QString content = request.text("content").value_or(QString()).trimmed();
        // Lengths are taken after trimming, in graphemes and not in bytes or UTF-16 units: a title
        // has 2 to 50, content 1 to 10000. The title " a " trims to one and is refused.
        if (TextRules::graphemeCount(title) < 2 || TextRules::graphemeCount(title) > 50 || content.isEmpty() ||
            TextRules::graphemeCount(content) > 10000) {
            return FakeBackEnd::error(400, QStringLiteral("forum_article_invalid"), QStringLiteral("标题或正文不符合要求。"));
        }
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // The counter is raised first, so from 0 the first id is a-new-1. The article is
        // "approved" at once and doesn't wait for a moderator.
        Json article{{"id", json::toStd(QStringLiteral("a-new-%1").arg(++model.nextArticle))},
                     {"forumId", json::toStd(forumId)},
                     {"userId", json::toStd(viewer.id())},
                     {"title", json::toStd(title)},
                     {"content", json::toStd(content)},
                     {"tags", body.value("tags", Json::array())},
                     {"viewCount", 0},
                     {"likeCount", 0},
                     {"commentCount", 0},
                     {"isPinned", false},
                     {"moderationStatus", "approved"},
                     {"createdAt", json::toStd(now)},
                     {"updatedAt", json::toStd(now)}};
        // New articles go to the front, which puts them first in the forum's list. The subscript
        // also creates the list for a forum that has none yet.
        model.articles[forumId].prepend(article);
        return server->item(article, forumId, viewer);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/forum/articles/{id}"), [server](FakeRequest &request) {
        // article points at the stored entry itself, while forumId is a copy of the key it was
        // found under.
        const auto [article, forumId] = server->find(request.params.value(QStringLiteral("id")));
        if (!article) return FakeBackEnd::error(404, QStringLiteral("not_found"), QStringLiteral("帖子不存在。"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        if (!fakeArticleVisible(*article) && !viewer.isManager()) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        return FakeBackEnd::json({{"item", server->present(*article, forumId, viewer, true)}});
    });
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/social/forum/articles/{id}"), [server](FakeRequest &request) {
        const auto [article, forumId] = server->find(request.params.value(QStringLiteral("id")));
        if (!article) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        if (!viewer.user) return FakeBackEnd::unauthorized();
        // Authorship alone is compared, so authors can still edit their article after leaving the
        // academy.
        const bool author = json::readString(*article, "userId") == viewer.id();
        const Json body = fakeArticleBody(request);
        // The mere presence of moderationStatus chooses the branch. Such a request changes the
        // status and the update time only; a title, content or tags sent with it are ignored, and
        // the author needs moderation rights like anyone else.
        if (body.contains("moderationStatus")) {
            if (!viewer.mayModerate()) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
            (*article)["moderationStatus"] = body.at("moderationStatus");
        } else {
            if (!author && !viewer.isManager()) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
            // An edit replaces title, content and tags together. Title and content have to be sent
            // again even if unchanged, and leaving tags out clears them.
            const QString title = request.text("title").value_or(QString()).trimmed();
            if (TextRules::graphemeCount(title) < 2 || !request.text("content")) {
                return FakeBackEnd::error(400, QStringLiteral("forum_article_invalid"));
            }
            (*article)["title"] = json::toStd(title);
            (*article)["content"] = json::toStd(request.text("content")->trimmed());
            (*article)["tags"] = body.value("tags", Json::array());
        }
        (*article)["updatedAt"] = json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        return server->item(*article, forumId, viewer);
    });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/social/forum/articles/{id}"), [server, &model](FakeRequest &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const auto [article, forumId] = server->find(id);
        if (!article) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        if (!viewer.user) return FakeBackEnd::unauthorized();
        if (json::readString(*article, "userId") != viewer.id() && !viewer.isManager()) {
            return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        }
        // article points into this list and must not be read after the removal, so the author
        // check comes first. Likes and comments kept under the id are left in their stores.
        QList<Json> &list = model.articles[forumId];
        list.removeIf([&id](const Json &entry) { return json::readString(entry, "id") == id; });
        return FakeBackEnd::json({{"ok", true}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/forum/articles/{id}/pin"), [server](FakeRequest &request) {
        const auto [article, forumId] = server->find(request.params.value(QStringLiteral("id")));
        if (!article) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        if (!viewer.user) return FakeBackEnd::unauthorized();
        if (!viewer.isManager()) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        // A body without "pinned" unpins. pinScope isn't touched, so pinning an article that has
        // none lists it for its own academy only.
        const Json body = fakeArticleBody(request);
        (*article)["isPinned"] = body.value("pinned", false);
        return server->item(*article, forumId, viewer);
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/forum/articles/{id}/like"), [server, &model](FakeRequest &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const auto [article, forumId] = server->find(id);
        if (!article) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const FakeForumViewer viewer = server->viewer(request, server->communityOf(forumId));
        if (!viewer.user) return FakeBackEnd::unauthorized();
        // One route serves both directions: "liked": true adds the like, while false or a missing
        // field takes it back.
        const bool liked = fakeArticleBody(request).value("liked", false);
        QSet<QString> &likers = model.likes[id];
        // A second like from the same user stops here with 409, before the count is touched.
        if (liked && likers.contains(viewer.id())) return FakeBackEnd::error(409, QStringLiteral("already_liked"));
        if (liked) likers.insert(viewer.id());
        else likers.remove(viewer.id());
        // The count builds on the stored figure, not on the size of the liker set, because demo
        // articles have likes without recorded likers: a stored 5 becomes 6 with the first
        // recorded like. A missing or non-integer figure starts from 0.
        const qint64 base = article->value("likeCount", Json(0)).is_number_integer() ? article->at("likeCount").get<qint64>() : 0;
        (*article)["likeCount"] = std::max<qint64>(0, base + (liked ? 1 : -1));
        return server->item(*article, forumId, viewer);
    });
}

} // namespace inkvale::test
