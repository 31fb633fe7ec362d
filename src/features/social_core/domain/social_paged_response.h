#pragma once

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"

#include <QList>

#include <functional>

namespace inkvale {

// One page of a server list: the items in server order and where the page sits.
template <typename T>
struct SocialPagedResponse {
    QList<T> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 pageSize = 0;

    // "items" must be a list; its elements that are objects become items (others are
    // skipped but still count towards the default total). Errors of `itemFromJson` pass on.
    static SocialPagedResponse fromJson(const Json &json, const std::function<T(const Json &)> &itemFromJson,
                                        qint64 fallbackPage, qint64 fallbackPageSize) {
        const Json *raw = nullptr;
        if (json.is_object()) {
            const auto it = json.find("items");
            if (it != json.end() && it->is_array()) raw = &*it;
        }
        if (!raw) throw MalformedResponseError(QStringLiteral("Missing paged items: items"));
        SocialPagedResponse response;
        for (const Json &element : *raw) {
            if (element.is_object()) response.items.append(itemFromJson(element));
        }
        response.total = socialjson::readInteger(json, "total").value_or(static_cast<qint64>(raw->size()));
        response.page = socialjson::readInteger(json, "page").value_or(fallbackPage);
        response.pageSize = socialjson::readInteger(json, "pageSize").value_or(fallbackPageSize);
        return response;
    }

    bool operator==(const SocialPagedResponse &) const = default;
};

} // namespace inkvale
