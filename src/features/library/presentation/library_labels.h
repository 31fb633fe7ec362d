#pragma once

#include "features/community/domain/community_category.h"
#include "features/community/presentation/community_category_label.h"
#include "features/story/domain/plumet_types.h"
#include "shared/presentation/library_language.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace inkvale {

class AppLocalizations;

// "1 chapter" for one chapter outside Chinese; the catalogue's chapter count otherwise.
QString chapterCountText(const AppLocalizations &l10n, qint64 count, bool isChinese);
// "{count} words" with the count in the language's units, in the singular for one word.
QString chapterWordsText(const AppLocalizations &l10n, qint64 count, const QString &localeName);

QString plumetGenreLabel(PlumetGenre genre, const AppLocalizations &l10n);
QString plumetGenreDescription(PlumetGenre genre, const AppLocalizations &l10n);

// The options of the group, in order, without "short_story".
QList<CommunityCategoryOption> libraryTypeOptionsFor(CommunityCategoryGroup group,
                                                     const QList<CommunityCategoryOption> &options);
// The category keys offered while no category has been cached or fetched, for either group:
// "general", "fantasy", "scifi", "martial", "urban", "romance", "ancient", "literary",
// "essay", "healing" (their titles are the keys; libraryTypeOptionLabel names them).
QList<CommunityCategoryOption> libraryOfflineTypeOptions(CommunityCategoryGroup group);
// The catalogue's title of the tag, else the built-in label of one of the offline keys,
// else the tag itself.
QString libraryTypeOptionLabel(const AppLocalizations &l10n, const QString &tag);
// "fantasy" when offered, else the first option's name; none for no options.
std::optional<QString> libraryDefaultTypeTag(const QList<CommunityCategoryOption> &options);

} // namespace inkvale
