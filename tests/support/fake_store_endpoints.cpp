#include "fake_back_end.h"

#include <algorithm>

namespace inkvale::test {

namespace {

bool fakeStoreManages(FakeBackEnd &backEnd, const Json &item, const QString &userId) {
    const FakeCommunity *community = backEnd.community().byId(json::readString(item, "communityId"));
    const FakeCommunityMember *member = community ? community->member(userId) : nullptr;
    return member && member->isManager();
}

} // namespace

void installFakeStoreEndpoints(FakeBackEnd &backEnd, FakeStoreModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store"), [server, &model](FakeRequest &request) {
        const auto query = [&request](const char *key) { return request.queryValues(QLatin1String(key)).value(0); };
        const FakeUser *viewer = server->authenticate(request);
        const QString appId = query("appId");
        const QString communityId = query("communityId");
        const QString status = query("status");
        const bool recommendedOnly = query("recommended") == QLatin1String("true");
        QList<const Json *> found;
        for (const Json &item : model.items) {
            if (!appId.isEmpty() && json::readString(item, "appId") != appId) continue;
            if (!communityId.isEmpty() && json::readString(item, "communityId") != communityId) continue;
            // An academy's managers see its delisted works beside the listed ones.
            const QString itemStatus = json::readString(item, "status");
            const bool managerSees = status == QLatin1String("listed") && itemStatus == QLatin1String("delisted") && viewer &&
                                     fakeStoreManages(*server, item, viewer->id);
            if (!status.isEmpty() && itemStatus != status && !managerSees) continue;
            if (recommendedOnly && !json::readBool(item, "isRecommended")) continue;
            found << &item;
        }
        const auto newer = [](const Json *a, const Json *b) {
            return json::readString(*a, "updatedAt") > json::readString(*b, "updatedAt");
        };
        if (query("sort") == QLatin1String("recommended")) {
            std::stable_sort(found.begin(), found.end(), [&newer](const Json *a, const Json *b) {
                if (json::readBool(*a, "isPinned") != json::readBool(*b, "isPinned")) return json::readBool(*a, "isPinned");
                if (json::readInt(*a, "sortOrder") != json::readInt(*b, "sortOrder")) {
                    return json::readInt(*a, "sortOrder") < json::readInt(*b, "sortOrder");
                }
                return newer(a, b);
            });
        } else {
            std::stable_sort(found.begin(), found.end(), newer);
        }
        bool ok = false;
        qint64 take = query("take").toLongLong(&ok);
        if (!ok) take = 20;
        take = std::clamp<qint64>(take, 1, 100);
        const qint64 skip = std::max<qint64>(0, query("skip").toLongLong());
        Json items = Json::array();
        for (qint64 index = skip; index < found.size() && index < skip + take; ++index) {
            items.push_back(model.viewJson(*found.at(index), viewer ? viewer->id : QString()));
        }
        return FakeBackEnd::json(
            {{"items", items}, {"total", found.size()}, {"page", skip / take + 1}, {"pageSize", take}});
    });
    // An academy manager's operation on one of its works: featured, pinned or its listing.
    backEnd.handle(QStringLiteral("PUT"), QStringLiteral("/social/store/{id}"), [server, &model](FakeRequest &request) {
        const FakeUser *viewer = server->authenticate(request);
        if (!viewer) return FakeBackEnd::unauthorized();
        const QString id = request.params.value(QStringLiteral("id"));
        Json *found = nullptr;
        for (Json &item : model.items) {
            if (json::readString(item, "id") == id) found = &item;
        }
        if (!found) return FakeBackEnd::error(404, QStringLiteral("store_item_not_found"), QStringLiteral("作品不存在。"));
        if (!fakeStoreManages(*server, *found, viewer->id)) return FakeBackEnd::error(403, QStringLiteral("forbidden"), QStringLiteral("没有权限管理该作品。"));
        const Json body = request.json && request.json->is_object() ? *request.json : Json::object();
        const QString reason = json::readString(body, "reason").trimmed();
        if (reason.isEmpty()) return FakeBackEnd::error(400, QStringLiteral("reason_required"), QStringLiteral("请填写原因。"));
        if (body.contains("isRecommended")) (*found)["isRecommended"] = json::readBool(body, "isRecommended");
        if (body.contains("isPinned")) (*found)["isPinned"] = json::readBool(body, "isPinned");
        if (body.contains("status")) (*found)["status"] = body["status"];
        return FakeBackEnd::json({{"item", model.viewJson(*found, viewer->id)}});
    });
}

} // namespace inkvale::test
