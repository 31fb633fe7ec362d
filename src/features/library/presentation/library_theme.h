#pragma once

#include <functional>

class QObject;

namespace inkvale {

// Runs `restyle` now and again after every change of the theme, for as long as `context`
// lives. The library's views reach the theme only through here.
void libraryFollowTheme(QObject *context, std::function<void()> restyle);

} // namespace inkvale
