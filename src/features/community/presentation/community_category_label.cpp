/*
 * Turns category keys and type tags into text for the screen, asking the category catalogue first.
 * When it has no title, a category key falls back on the localised texts listed here and a type
 * tag falls back on itself. The catalogue is told to answer in English only when the locale name
 * is exactly "en".
 */
#include "features/community/presentation/community_category_label.h"

#include "features/community/data/community_category_catalog.h"
#include "features/community/domain/community_vocabulary.h"
#include "l10n/app_localizations.h"

#include <QHash>

namespace inkvale {

std::optional<QString> communityCategoryBuiltInLabel(const AppLocalizations &l10n, const QString &categoryKey) {
    using Label = QString (AppLocalizations::*)() const;
    // The table holds pointers to member functions, not finished text, so it is built once while
    // each call still reads the wording from the l10n it was given.
    static const QHash<QString, Label> labels{{QStringLiteral("general"), &AppLocalizations::communityCategoryGeneral},
                                              {QStringLiteral("fantasy"), &AppLocalizations::communityCategoryFantasy},
                                              {QStringLiteral("scifi"), &AppLocalizations::communityCategoryScifi},
                                              {QStringLiteral("martial"), &AppLocalizations::communityCategoryMartial},
                                              {QStringLiteral("urban"), &AppLocalizations::communityCategoryUrban},
                                              {QStringLiteral("romance"), &AppLocalizations::communityCategoryRomance},
                                              {QStringLiteral("ancient"), &AppLocalizations::communityCategoryAncient},
                                              {QStringLiteral("literary"), &AppLocalizations::communityCategoryLiterary},
                                              {QStringLiteral("essay"), &AppLocalizations::communityCategoryEssay},
                                              {QStringLiteral("healing"), &AppLocalizations::communityCategoryHealing}};
    const auto label = labels.constFind(categoryKey);
    if (label == labels.constEnd()) return std::nullopt;
    return (l10n.*label.value())();
}

QString communityCategoryLabel(const AppLocalizations &l10n, const QString &categoryKey) {
    const bool english = l10n.localeName() == QLatin1String("en");
    // An empty title counts as none here, so the search goes on to the built-in texts.
    if (const std::optional<QString> title = CommunityCategoryCatalog::instance().titleFor(categoryKey, english);
        title && !title->isEmpty()) {
        return *title;
    }
    // The catalogue was asked with the key as given; the built-in table compares exactly, so it
    // gets the normalised key.
    return communityCategoryBuiltInLabel(l10n, normalizeCommunityCategory(categoryKey)).value_or(l10n.communityCategoryGeneral());
}

QString libraryTypeTagLabel(const AppLocalizations &l10n, const QString &tag) {
    const bool english = l10n.localeName() == QLatin1String("en");
    // The tag is not normalised, so one the catalogue lacks comes back unchanged.
    return CommunityCategoryCatalog::instance().titleFor(tag, english).value_or(tag);
}

} // namespace inkvale
