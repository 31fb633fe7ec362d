/*
 * Puts the main window into its start-up state and restores the size, place and maximised state
 * kept in the preferences. The service decides what should happen and in which order, while the
 * backend carries out each step on the Qt widget. A stored position is first checked against the
 * usable areas of the current screens, so a window last seen on a monitor that is gone comes back
 * within reach. Where there is no desktop platform, the service leaves the window alone and
 * reports itself as unsupported.
 */
#include "app/desktop/app_desktop_window_service.h"

#include "app/platform/app_preferences.h"
#include "shared/domain/app_exception.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace inkvale {

AppDesktopWindowState NoopDesktopWindowService::state() const {
    return {false, _config.title, _config.initialSize, _config.minimumSize, _config.titleBarStyle};
}

QtDesktopWindowBackend::QtDesktopWindowBackend(QWidget *window) : _window(window) {}

// The guarded pointer turns null when the widget is destroyed, so a late call ends in a StateError
// instead of a dangling access.
QWidget *QtDesktopWindowBackend::_require() const {
    if (!_window) throw StateError(QStringLiteral("the main window is not available"));
    return _window.data();
}

void QtDesktopWindowBackend::setTitleBarHidden(bool hidden) {
    QWidget *window = _require();
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, hidden);
    // Changing a window flag makes Qt hide the widget, so one that was visible has to be shown
    // again.
    if (visible) window->show();
}

void QtDesktopWindowBackend::leaveFullScreen() {
    QWidget *window = _require();
    // showNormal also clears the maximised and minimised states and shows the widget, hence the
    // check first.
    if (window->isFullScreen()) window->showNormal();
}

void QtDesktopWindowBackend::unmaximize() {
    QWidget *window = _require();
    if (window->isMaximized()) window->showNormal();
}

void QtDesktopWindowBackend::restore() {
    QWidget *window = _require();
    if (window->isMinimized()) window->showNormal();
}

void QtDesktopWindowBackend::setSize(QSize size) { _require()->resize(size); }

void QtDesktopWindowBackend::center() {
    QWidget *window = _require();
    // Falls back to the primary screen; with no screen at all the window stays where it is.
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void QtDesktopWindowBackend::setMinimumSize(QSize size) { _require()->setMinimumSize(size); }

void QtDesktopWindowBackend::setTitle(const QString &title) { _require()->setWindowTitle(title); }

void QtDesktopWindowBackend::showAndFocus() {
    QWidget *window = _require();
    window->show();
    window->raise();
    window->activateWindow();
}

void QtDesktopWindowBackend::setAlwaysOnTop(bool onTop) {
    QWidget *window = _require();
    // Leaves early when nothing changes, which spares a visible window the hide and show that a
    // flag change costs.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) window->show();
}

void QtDesktopWindowBackend::setPosition(QPoint position) { _require()->move(position); }

void QtDesktopWindowBackend::maximize() { _require()->showMaximized(); }

QSize QtDesktopWindowBackend::size() const { return _require()->size(); }

QList<QRect> QtDesktopWindowBackend::availableScreenAreas() const {
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    return areas;
}

WindowManagerDesktopWindowService::WindowManagerDesktopWindowService(PlatformProfile platform,
                                                                     AppDesktopWindowConfig config,
                                                                     std::shared_ptr<DesktopWindowBackend> backend,
                                                                     std::shared_ptr<AppPreferences> preferences)
    : _platform(platform), _config(std::move(config)), _backend(std::move(backend)),
      _preferences(std::move(preferences)) {
    _state = {false, _config.title, _config.initialSize, _config.minimumSize, _config.titleBarStyle};
}

// Example: a 1280 x 820 window stored at (-1200, 100) with one screen of 1920 x 1040 at the
// origin. Its strip overlaps the screen by only 80 pixels, less than the 100 required, so x is
// clamped to 0..640 and y to 0..220, giving (0, 100). Without any screens the position is returned
// unchanged.
QPoint WindowManagerDesktopWindowService::placeOnVisibleScreen(QPoint position, QSize size, const QList<QRect> &screens) {
    if (screens.isEmpty()) return position;
    // The strip the user grabs to move the window must be on a screen.
    const QRect grabStrip(position, QSize(std::max(size.width(), 1), 48));
    for (const QRect &screen : screens) {
        const QRect overlap = screen.intersected(grabStrip);
        if (overlap.width() >= 100 && overlap.height() >= 24) return position;
    }
    // Otherwise bring it fully onto the screen it is nearest to.
    const QRect *nearest = &screens.first();
    // -1 marks that no screen has been measured yet; on equal distances the earlier screen wins.
    // The squares are taken in 64 bits so that they cannot overflow an int.
    qint64 best = -1;
    for (const QRect &screen : screens) {
        const QPoint delta = screen.center() - grabStrip.center();
        const qint64 distance = qint64(delta.x()) * delta.x() + qint64(delta.y()) * delta.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. A window wider than the screen is therefore aligned to its left edge, and a
    // taller one to its top. The + 1 is there because QRect::right() is the last column inside the
    // rectangle.
    const int x = std::clamp(position.x(), nearest->left(), std::max(nearest->left(), nearest->right() - size.width() + 1));
    const int y = std::clamp(position.y(), nearest->top(), std::max(nearest->top(), nearest->bottom() - size.height() + 1));
    return {x, y};
}

QCoro::Task<> WindowManagerDesktopWindowService::initialize() {
    if (_initialized || !_platform.isDesktopPlatform()) co_return;

    QSize size = _config.initialSize;
    const auto width = _preferences->getDouble(widthKey);
    const auto height = _preferences->getDouble(heightKey);
    // Both values must be present and finite, otherwise the configured size stands. They are
    // clamped before the cast, since converting a double outside the int range is undefined: a
    // stored 800 x 600 opens as 1080 x 720.
    if (width && height && std::isfinite(*width) && std::isfinite(*height)) {
        size = QSize(static_cast<int>(std::clamp(*width, 1080.0, 10000.0)),
                     static_cast<int>(std::clamp(*height, 720.0, 10000.0)));
    }

    _backend->setTitleBarHidden(_config.titleBarStyle == AppDesktopTitleBarStyle::hidden);
    // Full screen, maximised and minimised are left before resizing, so that size and centring
    // apply to a normal window.
    _backend->leaveFullScreen();
    _backend->unmaximize();
    _backend->restore();
    _backend->setSize(size);
    // Centring is the fallback; a valid stored position further down overrides it.
    _backend->center();
    _backend->setMinimumSize(_config.minimumSize);
    _backend->setTitle(_config.title);
    _backend->showAndFocus();
    _backend->setMinimumSize(_config.minimumSize);
    _backend->setTitle(_config.title);
    _backend->setAlwaysOnTop(false);

    const auto x = _preferences->getDouble(xKey);
    const auto y = _preferences->getDouble(yKey);
    if (x && y && std::isfinite(*x) && std::isfinite(*y)) {
        const QPoint stored(static_cast<int>(std::clamp(*x, -10000.0, 10000.0)),
                            static_cast<int>(std::clamp(*y, -10000.0, 10000.0)));
        // Uses the size the window really has now, which the minimum size may have enlarged beyond
        // the requested one.
        _backend->setPosition(placeOnVisibleScreen(stored, _backend->size(), _backend->availableScreenAreas()));
    }
    // Comes last so that maximising builds on the restored size and place, which remain the
    // window's normal geometry.
    if (_preferences->getBool(maximizedKey).value_or(false)) {
        _backend->maximize();
    }
    // Reached only when every backend call succeeded; after an exception both flags stay false and
    // a later call runs the whole sequence again.
    _state.supported = true;
    _initialized = true;
}

} // namespace inkvale
