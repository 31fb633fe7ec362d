#pragma once

#include <QString>

namespace inkvale {

// The desktop workspace carries its texts as English and Chinese pairs: English when the
// current language code (deprecated codes mapped) is "en", Chinese otherwise.
bool desktopUsesEnglish();
inline QString desktopText(const QString &english, const QString &chinese) {
    return desktopUsesEnglish() ? english : chinese;
}

} // namespace inkvale
