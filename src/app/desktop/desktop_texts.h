#pragma once

#include <QString>

namespace inkvale {

// Whether the current language code (deprecated codes mapped) is "en": the few desktop views
// that format counts and dates themselves choose their form by it. Texts come from the catalogue.
bool desktopUsesEnglish();

} // namespace inkvale
