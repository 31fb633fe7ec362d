/*
 * Declares how the application opens its main window and what it reports about it. Callers use the
 * abstract service: they await initialize() once at start-up and read state() at any time. The
 * working implementation combines a platform profile, a configuration and the stored preferences,
 * and passes its decisions to a backend interface, so its logic does not depend on a real widget.
 * A second implementation does nothing and suits hosts without a managed window.
 */
#pragma once

#include "app/platform/platform_profile.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace inkvale {

class AppPreferences;

enum class AppDesktopTitleBarStyle { system, hidden };

// The defaults apply unless the creator of the service overrides them. initialSize is used only
// when no valid size is stored; minimumSize is handed to the window as its lower limit.
struct AppDesktopWindowConfig {
    QString title = QStringLiteral("砚川 Inkvale");
    QSize initialSize{1280, 820};
    QSize minimumSize{1080, 720};
    AppDesktopTitleBarStyle titleBarStyle = AppDesktopTitleBarStyle::hidden;
    bool alwaysOnTop = false;
    bool centerOnFirstShow = true;
};

// Describes the configuration, not the live window: the sizes do not follow what the user does or
// what was restored from the preferences.
struct AppDesktopWindowState {
    // Becomes true only once initialize() has completed on a desktop platform.
    bool supported = false;
    QString title;
    QSize initialSize;
    QSize minimumSize;
    AppDesktopTitleBarStyle titleBarStyle = AppDesktopTitleBarStyle::hidden;
};

class AppDesktopWindowService {
public:
    virtual ~AppDesktopWindowService() = default;
    virtual QCoro::Task<> initialize() = 0;
    virtual AppDesktopWindowState state() const = 0;
};

// Keeps the configuration just to echo it in state(), where supported is always false.
class NoopDesktopWindowService final : public AppDesktopWindowService {
public:
    explicit NoopDesktopWindowService(AppDesktopWindowConfig config) : _config(std::move(config)) {}
    QCoro::Task<> initialize() override { co_return; }
    AppDesktopWindowState state() const override;

private:
    AppDesktopWindowConfig _config;
};

// What the window service asks of the window.
class DesktopWindowBackend {
public:
    virtual ~DesktopWindowBackend() = default;
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void leaveFullScreen() = 0;
    virtual void unmaximize() = 0;
    virtual void restore() = 0;
    virtual void setSize(QSize size) = 0;
    virtual void center() = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void showAndFocus() = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void setPosition(QPoint position) = 0;
    virtual void maximize() = 0;
    virtual QSize size() const = 0;
    // The usable areas of the screens, to keep a restored window reachable.
    virtual QList<QRect> availableScreenAreas() const = 0;
};

// The main window of the host.
class QtDesktopWindowBackend final : public DesktopWindowBackend {
public:
    // Does not take ownership of the window. A null pointer is accepted here, but operations that
    // need the widget then throw.
    explicit QtDesktopWindowBackend(QWidget *window);
    void setTitleBarHidden(bool hidden) override;
    void leaveFullScreen() override;
    void unmaximize() override;
    void restore() override;
    void setSize(QSize size) override;
    void center() override;
    void setMinimumSize(QSize size) override;
    void setTitle(const QString &title) override;
    void showAndFocus() override;
    void setAlwaysOnTop(bool onTop) override;
    void setPosition(QPoint position) override;
    void maximize() override;
    QSize size() const override;
    QList<QRect> availableScreenAreas() const override;

private:
    // Returns the live widget or throws StateError; every operation on the window gets its pointer
    // through here.
    QWidget *_require() const;
    // Clears itself when the widget is destroyed elsewhere, which is what lets _require() notice
    // it.
    QPointer<QWidget> _window;
};

// Opens the window where the user left it (size, place, maximised) from the
// "desktop.window.*.v1" preferences, with a hidden title bar.
class WindowManagerDesktopWindowService final : public AppDesktopWindowService {
public:
    // Only stores its arguments and fills the state; neither the window nor the preferences are
    // touched before initialize().
    WindowManagerDesktopWindowService(PlatformProfile platform, AppDesktopWindowConfig config,
                                      std::shared_ptr<DesktopWindowBackend> backend,
                                      std::shared_ptr<AppPreferences> preferences);

    // Runs once. A failure of the window reaches the caller.
    QCoro::Task<> initialize() override;
    AppDesktopWindowState state() const override { return _state; }

    // Width and height count only as a pair, and so do x and y: if one is absent, the other is
    // ignored. Changing a key's text makes values saved under the old one unreachable.
    static constexpr QLatin1StringView widthKey{"desktop.window.width.v1"};
    static constexpr QLatin1StringView heightKey{"desktop.window.height.v1"};
    static constexpr QLatin1StringView xKey{"desktop.window.x.v1"};
    static constexpr QLatin1StringView yKey{"desktop.window.y.v1"};
    static constexpr QLatin1StringView maximizedKey{"desktop.window.maximized.v1"};

    // A stored position moved so that the window's title area lies on a visible screen.
    static QPoint placeOnVisibleScreen(QPoint position, QSize size, const QList<QRect> &screens);

private:
    PlatformProfile _platform;
    AppDesktopWindowConfig _config;
    std::shared_ptr<DesktopWindowBackend> _backend;
    std::shared_ptr<AppPreferences> _preferences;
    // Returned by copy, so a caller holding an earlier state does not see supported change.
    AppDesktopWindowState _state;
    // Set at the very end of initialize(), so a failed attempt can be repeated.
    bool _initialized = false;
};

} // namespace inkvale
