/*
 * Turns counts, genres and category tags into display text and builds the lists of category
 * options, holding no state of its own. Counts and genres are worded by the AppLocalizations
 * passed in, while a tag's label asks the shared CommunityCategoryCatalog first. The option
 * helpers keep the order they are given, on which libraryDefaultTypeTag() relies for its fallback.
 */
#include "features/library/presentation/library_labels.h"

#include "features/community/data/community_category_catalog.h"
#include "features/community/presentation/community_category_label.h"
#include "shared/presentation/word_count_format.h"
#include "l10n/app_localizations.h"
#include "shared/presentation/shared_text.h"

#include <QHash>

namespace inkvale {

// The last parameter is not read: the count alone picks the message, so 0 takes the same form as
// 2.
QString chapterCountText(const AppLocalizations &l10n, qint64 count, bool) {
    return count == 1 ? l10n.chapterCountLabelOne(count) : l10n.chapterCountLabel(count);
}

QString chapterWordsText(const AppLocalizations &l10n, qint64 count, const QString &localeName) {
    const QString words = formatWordCountIn(count, localeName);
    // The raw count chooses the form, not the formatted text, which may be shortened.
    return count == 1 ? l10n.chapterWordsOne(words) : l10n.chapterWords(words);
}

QString plumetGenreLabel(PlumetGenre genre, const AppLocalizations &l10n) {
    switch (genre) {
    case PlumetGenre::longNovel: return l10n.genreLong();
    case PlumetGenre::mediumShort: return l10n.genreMediumShort();
    case PlumetGenre::ebook: return l10n.genreEbook();
    case PlumetGenre::article: return l10n.genreArticle();
    }
    // Reached only by a value outside the four genres, such as one cast from a stray integer. With
    // no default in the switch, a compiler can still warn about a genre left out.
    return l10n.genreLong();
}

QString plumetGenreDescription(PlumetGenre genre, const AppLocalizations &l10n) {
    switch (genre) {
    case PlumetGenre::longNovel: return l10n.genreLongDesc();
    case PlumetGenre::mediumShort: return l10n.genreMediumShortDesc();
    case PlumetGenre::ebook: return l10n.genreEbookDesc();
    case PlumetGenre::article: return l10n.genreArticleDesc();
    }
    return l10n.genreLongDesc();
}

QList<CommunityCategoryOption> libraryTypeOptionsFor(CommunityCategoryGroup group,
                                                     const QList<CommunityCategoryOption> &options) {
    QList<CommunityCategoryOption> result;
    for (const CommunityCategoryOption &option : options) {
        if (option.group == group && option.name != QLatin1String("short_story")) result << option;
    }
    return result;
}

QList<CommunityCategoryOption> libraryOfflineTypeOptions(CommunityCategoryGroup group) {
    static const char *const keys[] = {"general", "fantasy", "scifi",    "martial", "urban",
                                       "romance", "ancient", "literary", "essay",   "healing"};
    QList<CommunityCategoryOption> options;
    // Each option carries the group asked for, so passing the result through
    // libraryTypeOptionsFor() with the same group keeps all ten.
    for (const char *key : keys) options << CommunityCategoryOption{QLatin1String(key), QLatin1String(key), std::nullopt, group};
    return options;
}

QString libraryTypeOptionLabel(const AppLocalizations &l10n, const QString &tag) {
    // Only the exact locale name "en" asks for the English title; any other, "en_US" included,
    // asks for the other one.
    const bool english = l10n.localeName() == QLatin1String("en");
    if (const std::optional<QString> title = CommunityCategoryCatalog::instance().titleFor(tag, english)) return *title;
    return communityCategoryBuiltInLabel(l10n, tag).value_or(tag);
}

std::optional<QString> libraryDefaultTypeTag(const QList<CommunityCategoryOption> &options) {
    if (options.isEmpty()) return std::nullopt;
    // "fantasy" wins wherever it stands: the offline list begins with "general" but still gives
    // "fantasy".
    for (const CommunityCategoryOption &option : options) {
        if (option.name == QLatin1String("fantasy")) return option.name;
    }
    return options.first().name;
}

} // namespace inkvale
