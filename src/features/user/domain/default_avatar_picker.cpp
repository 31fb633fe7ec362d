#include "features/user/domain/default_avatar_picker.h"

#include "shared/domain/text_rules.h"

#include <QRandomGenerator>

namespace inkvale {

namespace {
constexpr QLatin1StringView avatarCartoonTitle{"Cartoon"};
} // namespace

std::optional<QString> normalizeAvatarCategoryTitleEn(const std::optional<QString> &title) {
    if (!title) return std::nullopt;
    const QString trimmed = TextRules::trim(*title);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString characterAvatarCategoryTitleEn(const std::optional<QString> &gender) {
    const QString normalized = TextRules::trim(gender.value_or(QString())).toLower();
    if (normalized == QLatin1String("male") || normalized == QLatin1String("m")) return QStringLiteral("Male");
    if (normalized == QLatin1String("female") || normalized == QLatin1String("f")) return QStringLiteral("Female");
    return avatarCartoonTitle;
}

std::optional<qint64> avatarCategoryIdForTitleEn(const QList<OnlineAvatarCategory> &categories, const QString &titleEn) {
    const auto wanted = normalizeAvatarCategoryTitleEn(titleEn);
    if (!wanted) return std::nullopt;
    for (const OnlineAvatarCategory &category : categories) {
        const auto title = normalizeAvatarCategoryTitleEn(category.titleEn);
        if (!title) continue;
        if (*title == *wanted) return category.id;
        // The catalogue spells its cartoon category "Carton".
        if (*wanted == avatarCartoonTitle && *title == QLatin1String("Carton")) return category.id;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> pickAvatarUrlForCategoryPaged(QString titleEn, AvatarCategoryLoader loadCategories,
                                                                  AvatarItemLoader loadItems, QRandomGenerator *random) {
    const QList<OnlineAvatarCategory> categories = co_await loadCategories();
    const auto categoryId = avatarCategoryIdForTitleEn(categories, titleEn);
    if (!categoryId) co_return std::nullopt;
    const QList<OnlineAvatarItem> items = co_await loadItems(*categoryId);
    QStringList pictures;
    for (const OnlineAvatarItem &item : items) {
        const QString url = TextRules::trim(item.imageUrl);
        if (!url.isEmpty()) pictures << url;
    }
    if (pictures.isEmpty()) co_return std::nullopt;
    co_return pictures.at(random->bounded(int(pictures.size())));
}

QCoro::Task<std::optional<QString>> pickDefaultAvatarUrlPaged(AvatarCategoryLoader loadCategories,
                                                              AvatarItemLoader loadItems, QRandomGenerator *random) {
    co_return co_await pickAvatarUrlForCategoryPaged(avatarCartoonTitle, std::move(loadCategories), std::move(loadItems),
                                                     random);
}

QCoro::Task<std::optional<QString>> pickCharacterAvatarUrlPaged(std::optional<QString> gender,
                                                                AvatarCategoryLoader loadCategories,
                                                                AvatarItemLoader loadItems, QRandomGenerator *random) {
    co_return co_await pickAvatarUrlForCategoryPaged(characterAvatarCategoryTitleEn(gender), std::move(loadCategories),
                                                     std::move(loadItems), random);
}

} // namespace inkvale
