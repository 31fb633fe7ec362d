#include "features/user/domain/online_avatar.h"

#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

#include <QUrl>

namespace inkvale {

namespace {
// The catalogue's entries: the list in "data", each entry an object (anything else reads as an
// empty one and is then dropped by its reader).
QList<Json> avatarEntries(const Json &answer) {
    QList<Json> entries;
    if (!answer.is_object()) return entries;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array()) return entries;
    for (const Json &entry : *data) entries.append(entry.is_object() ? entry : Json::object());
    return entries;
}
} // namespace

std::optional<OnlineAvatarCategory> OnlineAvatarCategory::fromJson(const Json &entry) {
    const auto id = socialjson::readInteger(entry, "id");
    auto title = socialjson::readText(entry, "title");
    if (!title) title = socialjson::readText(entry, "name");
    if (!id || !title) return std::nullopt;
    return OnlineAvatarCategory{*id, *title, socialjson::readText(entry, "titleEn")};
}

QList<OnlineAvatarCategory> OnlineAvatarCategory::listFromJson(const Json &answer) {
    QList<OnlineAvatarCategory> categories;
    for (const Json &entry : avatarEntries(answer)) {
        if (auto category = fromJson(entry)) categories.append(std::move(*category));
    }
    return categories;
}

QString resolveOnlineAvatarPicture(const QString &picture, const QString &apiBaseUrl) {
    const QString trimmed = TextRules::trim(picture);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) return trimmed;
    return trimmed.startsWith(QLatin1Char('/')) ? apiBaseUrl + trimmed : apiBaseUrl + QLatin1Char('/') + trimmed;
}

std::optional<OnlineAvatarItem> OnlineAvatarItem::fromJson(const Json &entry, const QString &apiBaseUrl) {
    const auto id = socialjson::readInteger(entry, "id");
    const auto picture = socialjson::readText(entry, "picture");
    if (!id || !picture) return std::nullopt;
    return OnlineAvatarItem{*id, resolveOnlineAvatarPicture(*picture, apiBaseUrl), socialjson::readInteger(entry, "tid")};
}

OnlineAvatarPage OnlineAvatarPage::fromJson(const Json &answer, const QString &apiBaseUrl) {
    OnlineAvatarPage page;
    for (const Json &entry : avatarEntries(answer)) {
        if (auto item = OnlineAvatarItem::fromJson(entry, apiBaseUrl)) page.items.append(std::move(*item));
    }
    page.total = socialjson::readInteger(answer, "total").value_or(page.items.size());
    return page;
}

} // namespace inkvale
