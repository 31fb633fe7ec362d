#pragma once

#include <QString>

namespace inkvale {

// The language code of what the screens show ("zh", "en"): the message catalogue's language,
// else the interface language; deprecated codes mapped to current ones.
QString libraryLanguageCode();
// Whether that language is Chinese.
bool libraryIsChinese();

} // namespace inkvale
