#pragma once

#include <QString>

#include <optional>

namespace inkvale {

class AppLocalizations;

// The text shown for a category key: the catalogue's title (its English title on an English
// screen, when it has one), else the built-in text of the key, "General" for any key that is
// not one of the ten. Never empty.
QString communityCategoryLabel(const AppLocalizations &l10n, const QString &categoryKey);

// The built-in text of one of the ten category keys, compared exactly; none for other keys.
std::optional<QString> communityCategoryBuiltInLabel(const AppLocalizations &l10n, const QString &categoryKey);

// The category catalogue's title of a work's type tag (in English when the interface is), else
// the tag itself.
QString libraryTypeTagLabel(const AppLocalizations &l10n, const QString &tag);

} // namespace inkvale
