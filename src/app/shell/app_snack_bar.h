#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace inkvale {

// A short message along the bottom of the window that holds `context`.
class AppSnackBar {
public:
    // Marks a page's bottom toolbar: notices in its window rest above it while it shows.
    static void markBottomBar(QWidget *bar);

    // False when there is no window to show it in.
    static bool show(QWidget *context, const QString &text,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
    // A notice with one action and a close control that stays until one of them is used.
    // Several in one window wait their turn, first come first shown. False without a window.
    // With an owner, the notice goes when the owner is destroyed (a page left, a panel closed),
    // shown or still waiting, and its action is not run.
    static bool showPersistent(QWidget *context, const QString &text, const QString &actionText,
                               std::function<void()> onAction, const QObject *owner = nullptr);
    // Takes back the notices `owner` put up in the window holding `context`, without their actions.
    static void dismissPersistent(const QWidget *context, const QObject *owner);
    // The persistent notices of the window holding `context`, the shown one first.
    static QStringList persistentTexts(const QWidget *context);
};

} // namespace inkvale
