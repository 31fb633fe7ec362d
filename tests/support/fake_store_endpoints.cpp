/*
 * Plays a store of published works, with listing, favourites, follows, author profiles, packages
 * and a manager's edits. The query or the path id selects entries of the shared model, and
 * `viewJson` shapes a work for the requesting viewer just before it is sent. Writes change the
 * model in place, so a favourite, follow, view count or edit made by one request shows in later
 * ones; follows are also written to the community data. The handlers refer to the back end and the
 * model, and both must outlive them.
 */
#include "fake_back_end.h"

#include <algorithm>

namespace inkvale::test {

namespace {

using Reply = FakeBackEnd::Reply;

// An absent parameter reads as an empty string, so the handlers treat "not given" and "given
// empty" alike.
QString fakeStoreQuery(const FakeRequest &request, const char *key) {
    return request.queryValues(QLatin1String(key)).value(0);
}

// An empty id means that nobody is signed in. Some routes turn that into a 401; the public ones
// pass it on, and the work is then shaped for an anonymous viewer.
QString fakeStoreViewer(FakeBackEnd &backEnd, const FakeRequest &request) {
    const FakeUser *user = backEnd.authenticate(request);
    return user ? user->id : QString();
}

QString fakeStoreAuthorOf(const Json &item) { return json::readString(json::readObject(item, "work"), "authorId"); }

// `take` and `skip` of the request applied to the found items: {items, total, page, pageSize}.
Reply fakeStorePage(const FakeRequest &request, const QList<Json> &found, qint64 fallbackTake = 20) {
    bool ok = false;
    qint64 take = fakeStoreQuery(request, "take").toLongLong(&ok);
    if (!ok) take = fallbackTake;
    // The lower bound of 1 also keeps the division by `take` below defined when a request asks for
    // 0.
    take = std::clamp<qint64>(take, 1, 500);
    // An unreadable `skip` parses as 0 and a negative one is raised to 0, so both begin at the
    // first item.
    const qint64 skip = std::max<qint64>(0, fakeStoreQuery(request, "skip").toLongLong());
    Json items = Json::array();
    // The size is tested first, so a `skip` past the end stops at once with an empty list, before
    // `skip + take` is computed. `total` still reports the full count.
    for (qint64 index = skip; index < found.size() && index < skip + take; ++index) items.push_back(found.at(index));
    // The page number is derived from the offset and rounds down: with a `take` of 20, a `skip` of
    // 40 is page 3 and a `skip` of 30 is page 2.
    return FakeBackEnd::json({{"items", items}, {"total", found.size()}, {"page", skip / take + 1}, {"pageSize", take}});
}

Json fakeStoreProfile(FakeBackEnd &backEnd, FakeStoreModel &model, const FakeUser &author, const QString &viewer) {
    QList<Json> works;
    qint64 views = 0;
    qint64 favourites = 0;
    for (const Json &item : model.items) {
        // Only listed works count towards the profile's work, view and favourite totals.
        if (fakeStoreAuthorOf(item) != author.id || json::readString(item, "status") != QLatin1String("listed")) continue;
        works << model.viewJson(item, viewer);
        views += json::readInt(item, "viewCount");
        favourites += json::readInt(item, "favoriteCount");
    }
    Json first = Json::array();
    // At most 12 works are sent along, while `workCount` and the totals cover all the listed ones.
    for (qsizetype index = 0; index < works.size() && index < 12; ++index) first.push_back(works.at(index));
    qint64 followers = 0;
    // `follows` maps a follower to the authors followed, so an author's followers are found by
    // going through every entry.
    for (auto it = model.follows.cbegin(); it != model.follows.cend(); ++it) followers += it->contains(author.id) ? 1 : 0;
    Json roles = Json::array();
    // The first work by the author, whatever its status, supplies one community role, and the loop
    // ends there. An author whose works are all delisted thus has a `workCount` of 0 but still a
    // role.
    for (const Json &item : model.items) {
        if (fakeStoreAuthorOf(item) == author.id) {
            roles.push_back({{"communityId", json::readString(item, "communityId").toStdString()}, {"role", "member"}});
            break;
        }
    }
    (void)backEnd;
    // Empty picture addresses become null rather than empty strings. A bio set in `authorBios`
    // takes the place of the account's own, and an anonymous viewer follows nobody.
    return Json{{"authorId", json::toStd(author.id)},
                {"authorName", json::toStd(author.nickname)},
                {"authorAvatar", author.avatarUrl.isEmpty() ? Json(nullptr) : json::string(author.avatarUrl)},
                {"bio", json::toStd(model.authorBios.value(author.id, author.bio))},
                {"shortId", json::toStd(author.shortId)},
                {"coverUrl", author.coverUrl.isEmpty() ? Json(nullptr) : json::string(author.coverUrl)},
                {"followerCount", followers},
                {"followingCount", model.follows.value(author.id).size()},
                {"workCount", works.size()},
                {"totalViewCount", views},
                {"totalFavoriteCount", favourites},
                {"isFollowed", !viewer.isEmpty() && model.follows.value(viewer).contains(author.id)},
                {"communityRoles", roles},
                {"works", first}};
}

Json fakeStoreFollowUser(FakeStoreModel &model, const FakeUser &user) {
    qint64 works = 0;
    // Works of any status count here, so this number can be higher than the `workCount` of the
    // same author's profile.
    for (const Json &item : model.items) works += fakeStoreAuthorOf(item) == user.id ? 1 : 0;
    qint64 followers = 0;
    for (auto it = model.follows.cbegin(); it != model.follows.cend(); ++it) followers += it->contains(user.id) ? 1 : 0;
    return Json{{"userId", json::toStd(user.id)},   {"nickname", json::toStd(user.nickname)},
                {"avatarUrl", nullptr},             {"shortId", json::toStd(user.shortId)},
                {"bio", json::toStd(user.bio)},     {"workCount", works},
                {"followerCount", followers}};
}

bool fakeStoreManages(FakeBackEnd &backEnd, const Json &item, const QString &userId) {
    // Platform staff run every academy's store works.
    if (const FakeUser *user = backEnd.accounts().userById(userId); user && (user->isGlobalAdmin || user->isElder)) return true;
    // A work whose community is unknown, or of which the user is no member, is managed by staff
    // alone.
    const FakeCommunity *community = backEnd.community().byId(json::readString(item, "communityId"));
    const FakeCommunityMember *member = community ? community->member(userId) : nullptr;
    return member && member->isManager();
}

} // namespace

void installFakeStoreEndpoints(FakeBackEnd &backEnd, FakeStoreModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store"), [server, &model](FakeRequest &request) {
        const auto query = [&request](const char *key) { return fakeStoreQuery(request, key); };
        const QString viewer = fakeStoreViewer(*server, request);
        const QString appId = query("appId");
        const QString communityId = query("communityId");
        const QString status = query("status");
        const QString workKind = query("workKind");
        const QString authorId = query("authorId");
        const QString sort = query("sort");
        const bool recommendedOnly = query("recommended") == QLatin1String("true");
        const QString search = query("search");
        // The pointers lead into `model.items`, which spares copying each work while filtering and
        // sorting. They hold only as long as that list is not changed, so the views are built
        // before the handler returns.
        QList<const Json *> found;
        for (const Json &item : model.items) {
            if (!appId.isEmpty() && json::readString(item, "appId") != appId) continue;
            if (!communityId.isEmpty() && json::readString(item, "communityId") != communityId) continue;
            // An academy's managers see its delisted works beside the listed ones.
            const QString itemStatus = json::readString(item, "status");
            // This exception applies only when "listed" is asked for: a manager then also gets the
            // delisted works of the academies they manage, while others get the listed ones.
            // Without a `status`, works of any status pass.
            const bool managerSees = status == QLatin1String("listed") && itemStatus == QLatin1String("delisted") &&
                                     !viewer.isEmpty() && fakeStoreManages(*server, item, viewer);
            if (!status.isEmpty() && itemStatus != status && !managerSees) continue;
            if (!workKind.isEmpty() && json::readString(json::readObject(item, "work"), "kind") != workKind) continue;
            if (!authorId.isEmpty() && fakeStoreAuthorOf(item) != authorId) continue;
            if (recommendedOnly && !json::readBool(item, "isRecommended")) continue;
            // One match is enough among the store title, the work's own title and the author's
            // name.
            if (!search.isEmpty()) {
                const Json work = json::readObject(item, "work");
                const bool matches = json::readString(item, "title").contains(search, Qt::CaseInsensitive) ||
                                     json::readString(work, "title").contains(search, Qt::CaseInsensitive) ||
                                     json::readString(work, "authorName").contains(search, Qt::CaseInsensitive);
                if (!matches) continue;
            }
            found << &item;
        }
        // The times are compared as text, which follows the calendar only while they share one
        // format and one offset. Equal times compare false both ways, as the sort requires.
        const auto newer = [](const Json *a, const Json *b) {
            return json::readString(*a, "updatedAt") > json::readString(*b, "updatedAt");
        };
        if (sort == QLatin1String("recommended")) {
            // Pinned works come first, then lower `sortOrder`, then the newer update. The sort is
            // stable, so works equal in all three keep their order in the model.
            std::stable_sort(found.begin(), found.end(), [&newer](const Json *a, const Json *b) {
                if (json::readBool(*a, "isPinned") != json::readBool(*b, "isPinned")) return json::readBool(*a, "isPinned");
                if (json::readInt(*a, "sortOrder") != json::readInt(*b, "sortOrder")) {
                    return json::readInt(*a, "sortOrder") < json::readInt(*b, "sortOrder");
                }
                return newer(a, b);
            });
        } else if (sort == QLatin1String("hot")) {
            std::stable_sort(found.begin(), found.end(), [](const Json *a, const Json *b) {
                return json::readInt(*a, "viewCount") > json::readInt(*b, "viewCount");
            });
        } else {
            // Any other `sort`, and none at all, means newest first.
            std::stable_sort(found.begin(), found.end(), newer);
        }
        QList<Json> views;
        // The sort keys are read from the stored works, so the views are made only after sorting.
        for (const Json *item : found) views << model.viewJson(*item, viewer);
        return fakeStorePage(request, views);
    });

    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/favorites"), [server, &model](FakeRequest &request) {
        const QString viewer = fakeStoreViewer(*server, request);
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        QList<Json> found;
        for (const QString &id : model.favorites.value(viewer)) {
            // Ids without a work are left out before paging, so `total` does not count them. New
            // favourites are appended, which puts the oldest first here.
            if (const Json *item = model.find(id)) found << model.viewJson(*item, viewer);
        }
        return fakeStorePage(request, found, 12);
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/authors/follows"),
                   [server, &model](FakeRequest &request) {
                       const QString viewer = fakeStoreViewer(*server, request);
                       if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
                       QList<Json> found;
                       // Both reverse iterators must come from one list, so the looked-up value is
                       // kept in a variable first.
                       const QStringList followed = model.follows.value(viewer);
                       // Follows are appended as they are made, so walking backwards puts the
                       // latest first.
                       for (auto it = followed.crbegin(); it != followed.crend(); ++it) {
                           found << Json{{"authorId", json::toStd(*it)}};
                       }
                       return fakeStorePage(request, found, 20);
                   });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/feed/follows"), [server, &model](FakeRequest &request) {
        // Checked ahead of the sign-in: with the feed switched off, even an anonymous request gets
        // 404 and not 401.
        if (!model.feedSupported) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        const QString viewer = fakeStoreViewer(*server, request);
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        const QStringList followed = model.follows.value(viewer);
        QList<const Json *> found;
        for (const Json &item : model.items) {
            if (followed.contains(fakeStoreAuthorOf(item)) && json::readString(item, "status") == QLatin1String("listed")) {
                found << &item;
            }
        }
        std::stable_sort(found.begin(), found.end(), [](const Json *a, const Json *b) {
            return json::readString(*a, "updatedAt") > json::readString(*b, "updatedAt");
        });
        QList<Json> views;
        for (const Json *item : found) views << model.viewJson(*item, viewer);
        return fakeStorePage(request, views, 12);
    });

    // Shared by PUT and DELETE. Repeating either changes nothing: from a count of 4, two PUTs give
    // 5 and 5, and two DELETEs then give 4 and 4.
    const auto favorite = [server, &model](FakeRequest &request, bool on) {
        const QString viewer = fakeStoreViewer(*server, request);
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        const QString id = request.params.value(QStringLiteral("id"));
        Json *item = model.find(id);
        if (!item) return FakeBackEnd::error(404, QStringLiteral("store_item_not_found"), QStringLiteral("作品不存在。"));
        // The lookup adds an empty list for a viewer's first favourite. It comes after the item
        // check, so an unknown id leaves no entry behind.
        QStringList &mine = model.favorites[viewer];
        const bool had = mine.contains(id);
        if (on && !had) {
            mine << id;
            (*item)["favoriteCount"] = json::readInt(*item, "favoriteCount") + 1;
        } else if (!on && had) {
            // The count stops at 0, since a favourite placed straight in the model may never have
            // been counted.
            mine.removeAll(id);
            (*item)["favoriteCount"] = std::max<qint64>(0, json::readInt(*item, "favoriteCount") - 1);
        }
        return FakeBackEnd::json({{"item", model.viewJson(*item, viewer)}});
    };
    // The shared lambda is local to this function and is therefore captured by copy; the handler
    // runs after the function has returned.
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/social/store/{id}/favorite"),
                   [favorite](FakeRequest &request) { return favorite(request, true); });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/social/store/{id}/favorite"),
                   [favorite](FakeRequest &request) { return favorite(request, false); });

    const auto follow = [server, &model](FakeRequest &request, bool on) {
        const QString viewer = fakeStoreViewer(*server, request);
        if (viewer.isEmpty()) return FakeBackEnd::unauthorized();
        const QString author = request.params.value(QStringLiteral("id"));
        if (author == viewer) return FakeBackEnd::error(400, QStringLiteral("invalid_follow"), QStringLiteral("不能关注自己。"));
        // The academies' made-up members are writers one may follow too.
        const auto isMember = [server, &author] {
            for (FakeCommunity &community : server->community().communities) {
                if (community.member(author)) return true;
            }
            return false;
        };
        // Unfollowing goes through this check too, so a DELETE for an unknown author gets 404.
        if (!server->accounts().userById(author) && !isMember()) {
            return FakeBackEnd::error(404, QStringLiteral("author_not_found"), QStringLiteral("作者不存在。"));
        }
        QStringList &mine = model.follows[viewer];
        // Removing the id first keeps it in the list once and moves a repeated follow to the end:
        // following A again turns A, B into B, A, and the follow list then shows A first.
        mine.removeAll(author);
        if (on) mine << author;
        // The academies' member lists show the same follows.
        if (on) server->community().follows[viewer].insert(author);
        else server->community().follows[viewer].remove(author);
        return FakeBackEnd::json(Json::object());
    };
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/social/store/authors/{id}/follow"),
                   [follow](FakeRequest &request) { return follow(request, true); });
    backEnd.handle(QStringLiteral("DELETE"), QStringLiteral("/social/store/authors/{id}/follow"),
                   [follow](FakeRequest &request) { return follow(request, false); });

    // Open without signing in; the viewer only decides `isFollowed` and how the works are shaped.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/authors/{id}"), [server, &model](FakeRequest &request) {
        const FakeUser *author = server->accounts().userById(request.params.value(QStringLiteral("id")));
        if (!author) return FakeBackEnd::error(404, QStringLiteral("author_not_found"), QStringLiteral("作者不存在。"));
        return FakeBackEnd::json({{"item", fakeStoreProfile(*server, model, *author, fakeStoreViewer(*server, request))}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/authors/{id}/favorites"),
                   [server, &model](FakeRequest &request) {
                       const QString viewer = fakeStoreViewer(*server, request);
                       Json items = Json::array();
                       // The list belongs to the author in the path, but each work is shaped for
                       // the requesting viewer. An id with no favourites gives an empty list, not
                       // an error.
                       for (const QString &id : model.favorites.value(request.params.value(QStringLiteral("id")))) {
                           if (const Json *item = model.find(id)) items.push_back(model.viewJson(*item, viewer));
                       }
                       return FakeBackEnd::json({{"items", items}});
                   });
    // Followers are gathered from all entries, the followed from the author's own entry. Ids
    // without an account are skipped, so a followed academy member who has none is missing here
    // although `followingCount` includes them.
    const auto people = [server, &model](FakeRequest &request, bool followers) {
        const QString id = request.params.value(QStringLiteral("id"));
        Json items = Json::array();
        if (followers) {
            for (auto it = model.follows.cbegin(); it != model.follows.cend(); ++it) {
                if (!it->contains(id)) continue;
                if (const FakeUser *user = server->accounts().userById(it.key())) items.push_back(fakeStoreFollowUser(model, *user));
            }
        } else {
            for (const QString &followed : model.follows.value(id)) {
                if (const FakeUser *user = server->accounts().userById(followed)) items.push_back(fakeStoreFollowUser(model, *user));
            }
        }
        return FakeBackEnd::json({{"items", items}});
    };
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/authors/{id}/followers"),
                   [people](FakeRequest &request) { return people(request, true); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/authors/{id}/following"),
                   [people](FakeRequest &request) { return people(request, false); });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/inkvale/users/{id}/number"), [server](FakeRequest &request) {
        const FakeUser *user = server->accounts().userById(request.params.value(QStringLiteral("id")));
        if (!user) return FakeBackEnd::error(404, QStringLiteral("user_not_found"));
        return FakeBackEnd::json({{"numericId", json::toStd(user->inkvaleNumericId)}});
    });

    // Each POST adds one view, signed in or not, and the answer already holds the new count.
    backEnd.handle(QStringLiteral("POST"), QStringLiteral("/social/store/{id}/view"), [server, &model](FakeRequest &request) {
        Json *item = model.find(request.params.value(QStringLiteral("id")));
        if (!item) return FakeBackEnd::error(404, QStringLiteral("store_item_not_found"), QStringLiteral("作品不存在。"));
        (*item)["viewCount"] = json::readInt(*item, "viewCount") + 1;
        return FakeBackEnd::json({{"item", model.viewJson(*item, fakeStoreViewer(*server, request))}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/{id}/package-descriptor"),
                   [server, &model](FakeRequest &request) {
                       // A status set on the model overrides everything else, so an outage can be
                       // played even for an id that does not exist.
                       if (model.descriptorStatus) {
                           return FakeBackEnd::error(*model.descriptorStatus, QStringLiteral("unavailable"),
                                                     QStringLiteral("服务暂不可用。"));
                       }
                       const QString id = request.params.value(QStringLiteral("id"));
                       const Json *item = model.find(id);
                       if (!item) {
                           return FakeBackEnd::error(404, QStringLiteral("store_item_not_found"), QStringLiteral("作品不存在。"));
                       }
                       // A work without a package has its own error code, which tells it apart
                       // from a work that does not exist.
                       if (!model.packages.contains(id)) {
                           return FakeBackEnd::error(404, QStringLiteral("publication_package_not_found"));
                       }
                       Json descriptor = model.descriptorJson(id, model.packages.value(id));
                       const QString viewer = fakeStoreViewer(*server, request);
                       // The stored descriptor data knows nothing of the viewer set here, so both
                       // flags are copied from the view. `viewJson` has to supply them under
                       // "viewer", because a constant Json does not create missing keys.
                       const Json view = model.viewJson(*item, viewer);
                       descriptor["readMeta"]["isCollected"] = view["viewer"]["isFavorited"];
                       descriptor["readMeta"]["isAuthorFollowed"] = view["viewer"]["isAuthorFollowed"];
                       descriptor["readMeta"]["favoriteCount"] = json::readInt(*item, "favoriteCount");
                       return FakeBackEnd::json({{"item", descriptor}});
                   });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/{id}/package"), [&model](FakeRequest &request) {
        // Only the package table is consulted, not the work itself or its status.
        const auto it = model.packages.constFind(request.params.value(QStringLiteral("id")));
        if (it == model.packages.cend()) return FakeBackEnd::error(404, QStringLiteral("publication_package_not_found"));
        return Reply::text(200, it->bytes, "application/gzip");
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store/{id}/read-surface"), [server, &model](FakeRequest &request) {
        const Json *item = model.find(request.params.value(QStringLiteral("id")));
        if (!item) return FakeBackEnd::error(404, QStringLiteral("store_item_not_found"), QStringLiteral("作品不存在。"));
        const Json view = model.viewJson(*item, fakeStoreViewer(*server, request));
        const Json work = json::readObject(*item, "work");
        Json units = Json::array();
        // Three short chapters are made up from the title, with ids "u-1" to "u-3". Their
        // `wordCount` is a fixed 12, whatever the length of the text.
        for (int order = 1; order <= 3; ++order) {
            const std::string body = "《" + json::readString(*item, "title").toStdString() + "》旧版第" +
                                     std::to_string(order) + "章。\n\n雨落在旧稿上。";
            units.push_back({{"id", "u-" + std::to_string(order)},
                             {"order", order},
                             {"title", "第" + std::to_string(order) + "章"},
                             {"content", {{"body", body}, {"wordCount", 12}}}});
        }
        // `value` supplies the default for a field the work lacks, so sparse works still give a
        // complete answer. The collected and followed flags come from the viewer's view instead.
        return FakeBackEnd::json(
            {{"work",
              {{"id", work.value("id", Json(""))},
               {"appId", "plumet"},
               {"kind", work.value("kind", Json("novel"))},
               {"ownerId", work.value("authorId", Json(nullptr))},
               {"ownerName", work.value("authorName", Json(nullptr))},
               {"title", item->value("title", Json(""))},
               {"summary", item->value("summary", Json(""))},
               {"communityId", item->value("communityId", Json(nullptr))},
               {"communityName", item->value("communityName", Json(nullptr))},
               {"viewCount", item->value("viewCount", Json(0))},
               {"favoriteCount", item->value("favoriteCount", Json(0))},
               {"isCollected", view["viewer"]["isFavorited"]},
               {"isAuthorFollowed", view["viewer"]["isAuthorFollowed"]}}},
             {"revision", {{"id", "legacy-1"}, {"revisionNo", 1}, {"units", units}}},
             {"commentCount", 0}});
    });
    // The store's author search by an account's numeric id.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/inkvale/users/by-number/{number}"), [server](FakeRequest &request) {
        if (!server->authenticate(request)) return FakeBackEnd::error(401, QStringLiteral("unauthorized"));
        const QString number = request.params.value(QStringLiteral("number"));
        for (const FakeUser &user : server->accounts().users) {
            // Accounts without a number are passed over, so an empty number can never match one of
            // them.
            if (user.inkvaleNumericId.isEmpty() || user.inkvaleNumericId != number) continue;
            return FakeBackEnd::json({{"item",
                                       {{"userId", json::toStd(user.id)},
                                        {"numericId", json::toStd(user.inkvaleNumericId)},
                                        {"nickname", json::toStd(user.nickname)}}}});
        }
        return FakeBackEnd::error(404, QStringLiteral("user_not_found"));
    });
    // An academy manager's operation on one of its works: featured, pinned or its listing.
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/social/store/{id}"), [server, &model](FakeRequest &request) {
        const FakeUser *viewer = server->authenticate(request);
        if (!viewer) return FakeBackEnd::unauthorized();
        const QString id = request.params.value(QStringLiteral("id"));
        // Points at the entry in the model itself, so the assignments below are kept for later
        // requests.
        Json *found = nullptr;
        for (Json &item : model.items) {
            if (json::readString(item, "id") == id) found = &item;
        }
        if (!found) return FakeBackEnd::error(404, QStringLiteral("store_item_not_found"), QStringLiteral("作品不存在。"));
        // The refusals come in a fixed order: 401 without sign-in, 404 for an unknown work, 403
        // without the right to manage it, and only then 400 for a missing reason.
        if (!fakeStoreManages(*server, *found, viewer->id)) return FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("没有权限管理该作品。"));
        // A body that is missing or no object counts as an empty one and so ends in the
        // `reason_required` answer.
        const Json body = request.json && request.json->is_object() ? *request.json : Json::object();
        // A reason of blanks alone counts as none. The text is only required, not stored with the
        // work.
        const QString reason = json::readString(body, "reason").trimmed();
        if (reason.isEmpty()) return FakeBackEnd::error(400, QStringLiteral("reason_required"), QStringLiteral("请填写原因。"));
        // Only fields present in the body change: a reason with `isPinned` true pins the work and
        // leaves `isRecommended` and `status` as they were.
        if (body.contains("isRecommended")) (*found)["isRecommended"] = json::readBool(body, "isRecommended");
        if (body.contains("isPinned")) (*found)["isPinned"] = json::readBool(body, "isPinned");
        if (body.contains("status")) (*found)["status"] = body["status"];
        return FakeBackEnd::json({{"item", model.viewJson(*found, viewer->id)}});
    });
}

} // namespace inkvale::test
