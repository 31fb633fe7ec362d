/*
 * Lists the academies' forums and runs the platform's announcement forum, then installs the
 * article routes on the same model. Posting an announcement depends on the model's announcers and
 * not on an academy role. Announcements are kept in a list of their own, so the routes that look
 * an article up by id don't find them.
 */
#include "fake_back_end.h"

#include "features/social_core/domain/social_json_readers.h"

#include <QDateTime>

namespace inkvale::test {

namespace {

QString fakeForumQuery(const FakeRequest &request, const char *key) { return request.queryValues(QLatin1String(key)).value(0); }

// Starts from an array so that an empty list is sent as [] and not as null.
Json fakeForumItems(const QList<Json> &list) {
    Json items = Json::array();
    for (const Json &entry : list) items.push_back(entry);
    return items;
}

} // namespace

void installFakeForumArticleEndpoints(FakeBackEnd &backEnd, FakeForumModel &model);

void installFakeForumEndpoints(FakeBackEnd &backEnd, FakeForumModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/forum"), [&model](FakeRequest &request) {
        const QString communityId = fakeForumQuery(request, "communityId").trimmed();
        bool ok = false;
        // Missing, non-numeric, zero and negative values all mean 20; take=3 returns at most three
        // forums.
        qint64 take = fakeForumQuery(request, "take").toLongLong(&ok);
        if (!ok || take <= 0) take = 20;
        QList<Json> list;
        for (const Json &forum : model.forums) {
            // An empty communityId turns the filter off and lists every academy's forums, up to
            // take.
            if (!communityId.isEmpty() && json::readString(forum, "communityId") != communityId) continue;
            if (list.size() < take) list.append(forum);
        }
        return FakeBackEnd::json({{"items", fakeForumItems(list)}});
    });
    // Open to all: without a signed-in user the item still comes and canPost is false.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/forum/platform"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        return FakeBackEnd::json({{"item", Json{{"id", json::toStd(model.platformForumId)}}},
                                  {"canPost", user && model.announcers.contains(user->id)}});
    });
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/forum/platform/articles"), [server, &model](FakeRequest &request) {
        const FakeUser *user = server->authenticate(request);
        if (!user) return FakeBackEnd::unauthorized();
        if (!model.announcers.contains(user->id)) return FakeBackEnd::error(403, QStringLiteral("forbidden"));
        const Json body = request.json && request.json->is_object() ? *request.json : Json::object();
        // Numbered from the list's size, so the first post to an empty list is a-platform-1. Ids
        // stay unique only as long as no announcement is removed.
        Json article{{"id", json::toStd(QStringLiteral("a-platform-%1").arg(model.announcements.size() + 1))},
                     {"userId", json::toStd(user->id)},
                     {"title", body.value("title", Json(""))},
                     {"content", body.value("content", Json(""))},
                     {"tags", body.value("tags", Json::array())},
                     {"viewCount", 0},
                     {"likeCount", 0},
                     {"commentCount", 0},
                     {"isPinned", false},
                     {"createdAt", json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}};
        model.announcements.append(article);
        return FakeBackEnd::json({{"item", article}});
    });
    // The article routes include POST /social/forum/{forumId}/articles, whose pattern the platform
    // path above also fits; mind that overlap when changing the order of registration.
    installFakeForumArticleEndpoints(backEnd, model);
}

} // namespace inkvale::test
