#pragma once

#include <QString>

#include <chrono>

class QWidget;

namespace inkvale {

// A short message along the bottom of the window that holds `context`.
class AppSnackBar {
public:
    // False when there is no window to show it in.
    static bool show(QWidget *context, const QString &text,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
};

} // namespace inkvale
