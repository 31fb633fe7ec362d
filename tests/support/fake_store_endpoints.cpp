#include "fake_back_end.h"

#include <algorithm>

namespace inkvale::test {

void installFakeStoreEndpoints(FakeBackEnd &backEnd, FakeStoreModel &model) {
    FakeBackEnd *server = &backEnd;
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store"), [server, &model](FakeRequest &request) {
        const auto query = [&request](const char *key) { return request.queryValues(QLatin1String(key)).value(0); };
        const FakeUser *viewer = server->authenticate(request);
        const QString appId = query("appId");
        const QString communityId = query("communityId");
        const QString status = query("status");
        const bool recommendedOnly = query("recommended") == QLatin1String("true");
        const QString search = query("search");
        QList<const Json *> found;
        for (const Json &item : model.items) {
            if (!appId.isEmpty() && json::readString(item, "appId") != appId) continue;
            if (!communityId.isEmpty() && json::readString(item, "communityId") != communityId) continue;
            if (!status.isEmpty() && json::readString(item, "status") != status) continue;
            if (recommendedOnly && !json::readBool(item, "isRecommended")) continue;
            if (!search.isEmpty()) {
                const Json work = json::readObject(item, "work");
                const bool matches = json::readString(item, "title").contains(search, Qt::CaseInsensitive) ||
                                     json::readString(work, "title").contains(search, Qt::CaseInsensitive) ||
                                     json::readString(work, "authorName").contains(search, Qt::CaseInsensitive);
                if (!matches) continue;
            }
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
    // The store's author search by an account's numeric id.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/inkvale/users/by-number/{number}"), [server](FakeRequest &request) {
        if (!server->authenticate(request)) return FakeBackEnd::error(401, QStringLiteral("unauthorized"));
        const QString number = request.params.value(QStringLiteral("number"));
        for (const FakeUser &user : server->accounts().users) {
            if (user.inkvaleNumericId.isEmpty() || user.inkvaleNumericId != number) continue;
            return FakeBackEnd::json({{"item",
                                       {{"userId", json::toStd(user.id)},
                                        {"numericId", json::toStd(user.inkvaleNumericId)},
                                        {"nickname", json::toStd(user.nickname)}}}});
        }
        return FakeBackEnd::error(404, QStringLiteral("user_not_found"));
    });
}

} // namespace inkvale::test
