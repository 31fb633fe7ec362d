#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// A category of the online avatar catalogue.
struct OnlineAvatarCategory {
    qint64 id = 0;
    QString title;
    std::optional<QString> titleEn;

    // Nothing for an entry without an id or a title.
    static std::optional<OnlineAvatarCategory> fromJson(const Json &entry);
    // The "data" of a category list answer.
    static QList<OnlineAvatarCategory> listFromJson(const Json &answer);
    bool operator==(const OnlineAvatarCategory &) const = default;
};

struct OnlineAvatarItem {
    qint64 id = 0;
    // Absolute: a relative picture is resolved against the API base URL.
    QString imageUrl;
    std::optional<qint64> categoryId;

    // Nothing for an entry without an id or a picture.
    static std::optional<OnlineAvatarItem> fromJson(const Json &entry, const QString &apiBaseUrl);
    bool operator==(const OnlineAvatarItem &) const = default;
};

struct OnlineAvatarPage {
    QList<OnlineAvatarItem> items;
    // The server's "total", else the number of items read.
    qint64 total = 0;

    static OnlineAvatarPage fromJson(const Json &answer, const QString &apiBaseUrl);
    bool operator==(const OnlineAvatarPage &) const = default;
};

// A picture of the catalogue as an address: an http(s) URL as it is, else a path on the API
// base URL (with "/" between the two when the picture has none).
QString resolveOnlineAvatarPicture(const QString &picture, const QString &apiBaseUrl);

} // namespace inkvale
