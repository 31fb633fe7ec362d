#pragma once

#include <functional>

class QObject;

namespace inkvale {

struct AppTheme;

// The account screens reach the theme in force only through here.
const AppTheme &userTheme();
// Calls `apply` now and again whenever the theme changes, while `receiver` lives.
void followUserTheme(QObject *receiver, std::function<void()> apply);

} // namespace inkvale
