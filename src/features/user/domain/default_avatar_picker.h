#pragma once

#include "features/user/domain/online_avatar.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QRandomGenerator;

namespace inkvale {

// The catalogue's categories (the session passes listAvatarCategories).
using AvatarCategoryLoader = std::function<QCoro::Task<QList<OnlineAvatarCategory>>()>;
// The items of one category (the session passes the first page of 50).
using AvatarItemLoader = std::function<QCoro::Task<QList<OnlineAvatarItem>>(qint64 categoryId)>;

// A random picture of the cartoon category, for a new account. Loader failures pass on.
QCoro::Task<std::optional<QString>> pickDefaultAvatarUrlPaged(AvatarCategoryLoader loadCategories,
                                                              AvatarItemLoader loadItems, QRandomGenerator *random);
// A random picture of the category that suits a character's gender.
QCoro::Task<std::optional<QString>> pickCharacterAvatarUrlPaged(std::optional<QString> gender,
                                                                AvatarCategoryLoader loadCategories,
                                                                AvatarItemLoader loadItems, QRandomGenerator *random);
// A random picture, trimmed, of the category with that English title; nothing when there is no
// such category or none of its items has a picture.
QCoro::Task<std::optional<QString>> pickAvatarUrlForCategoryPaged(QString titleEn, AvatarCategoryLoader loadCategories,
                                                                  AvatarItemLoader loadItems, QRandomGenerator *random);

// The first category, in list order, whose English title is the wanted one exactly; "Cartoon"
// also finds the catalogue's "Carton".
std::optional<qint64> avatarCategoryIdForTitleEn(const QList<OnlineAvatarCategory> &categories, const QString &titleEn);
// "Male" for "male" or "m", "Female" for "female" or "f" (trimmed, any case), else "Cartoon".
QString characterAvatarCategoryTitleEn(const std::optional<QString> &gender);
// Trimmed; nothing when empty or absent.
std::optional<QString> normalizeAvatarCategoryTitleEn(const std::optional<QString> &title);

} // namespace inkvale
