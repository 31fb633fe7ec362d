/*
 * Turns catalogue keys, counts and enum values into the labels of the world workspace, and
 * categories into theme colours. The functions keep no state: texts are looked up through
 * appText() and colours in the current theme on each call, so a label or colour that a caller has
 * stored does not follow a later change by itself.
 */
#include "features/library/presentation/world_workspace_texts.h"

#include "app/theme_service.h"
#include "l10n/localization_runtime.h"

#include <QHash>

namespace inkvale {

namespace {

// QString::number() ignores the locale and groups no digits: 1234 becomes "1234".
QString count(qsizetype value) { return QString::number(value); }

// The catalogue reads the key's "…One" form for a count of one.
QString counted(const char *key, qsizetype value) {
    return appText(QString::fromLatin1(key), {{QStringLiteral("count"), count(value)}});
}

} // namespace

QString worldWorkspaceText(const QString &key, const QList<std::pair<QString, QString>> &namedArgs) {
    QHash<QString, QString> named;
    // If a name is given twice, the later value wins, because QHash::insert() replaces.
    for (const auto &[name, value] : namedArgs) named.insert(name, value);
    return appText(key, named);
}

QString worldEntryCountLabel(qsizetype value) { return counted("worldWorkspaceEntryCount", value); }

QString worldEntryBadgeLabel(qsizetype value) { return counted("worldWorkspaceEntryBadge", value); }

QString worldOrganizationBadgeLabel(qsizetype value) { return counted("worldWorkspaceFactionBadge", value); }

// The two counts are worded separately before they are put into the sentence, so each picks its
// own form: 1 category with 5 entries takes the form for one in the first part and the general
// form in the second. worldSummarySentence() does the same under another key.
QString worldSummaryInline(qsizetype categories, qsizetype entries) {
    return appText(QStringLiteral("worldWorkspaceSummary"),
                   {{QStringLiteral("categories"), counted("worldWorkspaceCategoryCount", categories)},
                    {QStringLiteral("count"), worldEntryCountLabel(entries)}});
}

QString worldSummarySentence(qsizetype categories, qsizetype entries) {
    return appText(QStringLiteral("worldWorkspaceRootSummary"),
                   {{QStringLiteral("categories"), counted("worldWorkspaceCategoryCount", categories)},
                    {QStringLiteral("count"), worldEntryCountLabel(entries)}});
}

QString worldCategoryLabel(WorldEntryCategory category) {
    // There is no default branch, so a compiler that checks enum switches can point out a category
    // added without a label; such a value would get the empty string below.
    switch (category) {
    case WorldEntryCategory::rule: return worldWorkspaceText(QStringLiteral("workWorldCategoryRule"));
    case WorldEntryCategory::region: return worldWorkspaceText(QStringLiteral("workWorldCategoryRegion"));
    case WorldEntryCategory::item: return worldWorkspaceText(QStringLiteral("workWorldCategoryItem"));
    case WorldEntryCategory::technique: return worldWorkspaceText(QStringLiteral("workWorldCategoryTechnique"));
    case WorldEntryCategory::growth: return worldWorkspaceText(QStringLiteral("workWorldCategoryGrowth"));
    case WorldEntryCategory::faction: return worldWorkspaceText(QStringLiteral("workWorldCategoryFaction"));
    }
    return {};
}

QString worldLevelLabel(WorldNodeLevel level) {
    switch (level) {
    case WorldNodeLevel::root: return worldWorkspaceText(QStringLiteral("worldWorkspaceLevelRoot"));
    case WorldNodeLevel::category: return worldWorkspaceText(QStringLiteral("worldWorkspaceLevelCategory"));
    case WorldNodeLevel::entry: return worldWorkspaceText(QStringLiteral("worldWorkspaceLevelEntry"));
    }
    return {};
}

QColor worldCategoryColor(std::optional<WorldEntryCategory> category) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    // Tested first because the switch dereferences the optional.
    if (!category) return colors.secondary;
    switch (*category) {
    case WorldEntryCategory::rule:
    case WorldEntryCategory::region: return colors.primary;
    case WorldEntryCategory::item:
    case WorldEntryCategory::faction: return colors.secondary;
    case WorldEntryCategory::technique:
    // A theme may leave tertiary unset; these categories then look the same as item and faction.
    case WorldEntryCategory::growth: return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    }
    return colors.secondary;
}

} // namespace inkvale
