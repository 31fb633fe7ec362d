/*
 * Defines hotkeys and the two layers that handle them. Application code talks to a registry in
 * terms of its own ids, while a backend knows only opaque identifiers and the means to bind a key.
 * Registering through the managing registry initialises it on demand, so calling initialize()
 * beforehand is optional. The do-nothing registry can stand in wherever hotkeys are not wanted.
 */
#pragma once

#include "app/platform/platform_profile.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QShortcut;
class QWidget;

namespace inkvale {

enum class AppHotkeyModifier { control, shift, alt, meta };
// The scope is checked by the backend: the shortcut backend accepts inApp and throws for system.
enum class AppHotkeyScope { inApp, system };

struct AppHotkeyDefinition {
    // Identifies the hotkey across registrations; using it again replaces the earlier entry.
    QString id;
    QString label;
    Qt::Key key = Qt::Key_unknown;
    QList<AppHotkeyModifier> modifiers;
    AppHotkeyScope scope = AppHotkeyScope::inApp;
};

class AppHotkeyRegistry {
public:
    virtual ~AppHotkeyRegistry() = default;
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> registerHotkey(AppHotkeyDefinition definition, std::function<void()> handler) = 0;
    virtual QList<AppHotkeyDefinition> registeredHotkeys() const = 0;
    virtual bool supported() const = 0;
};

// Discards what it is given, so its list stays empty, whereas HotkeyManagerRegistry lists
// definitions even where it is unsupported.
class NoopHotkeyRegistry final : public AppHotkeyRegistry {
public:
    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> registerHotkey(AppHotkeyDefinition, std::function<void()>) override { co_return; }
    QList<AppHotkeyDefinition> registeredHotkeys() const override { return {}; }
    bool supported() const override { return false; }
};

// The system facility behind the registry.
class HotkeyBackend {
public:
    virtual ~HotkeyBackend() = default;
    virtual void unregisterAll() = 0;
    // Throws when the hotkey cannot be registered (system-wide hotkeys are not offered here).
    virtual void registerHotkey(const QString &identifier, const AppHotkeyDefinition &definition,
                                std::function<void()> callback) = 0;
    virtual void unregisterHotkey(const QString &identifier) = 0;
};

// In-app hotkeys as application-wide shortcuts of the main window.
class ShortcutHotkeyBackend final : public HotkeyBackend {
public:
    // The window is not owned. It must exist when a hotkey is registered, otherwise
    // registerHotkey() throws StateError.
    explicit ShortcutHotkeyBackend(QWidget *window);
    ~ShortcutHotkeyBackend() override;
    void unregisterAll() override;
    void registerHotkey(const QString &identifier, const AppHotkeyDefinition &definition,
                        std::function<void()> callback) override;
    void unregisterHotkey(const QString &identifier) override;

    static QKeySequence sequenceOf(const AppHotkeyDefinition &definition);

private:
    QPointer<QWidget> _window;
    // Keyed by the registry's generated identifier. The pointers are guarded because the window,
    // as parent, can delete the shortcuts first.
    QHash<QString, QPointer<QShortcut>> _shortcuts;
};

class HotkeyManagerRegistry final : public AppHotkeyRegistry {
public:
    HotkeyManagerRegistry(PlatformProfile platform, std::shared_ptr<HotkeyBackend> backend);

    QCoro::Task<> initialize() override;
    // Re-registering an id replaces the definition and the hotkey registered before.
    QCoro::Task<> registerHotkey(AppHotkeyDefinition definition, std::function<void()> handler) override;
    QList<AppHotkeyDefinition> registeredHotkeys() const override;
    bool supported() const override { return _platform.isDesktopPlatform(); }

private:
    PlatformProfile _platform;
    std::shared_ptr<HotkeyBackend> _backend;
    // Holds each id once, in order of first registration, since the hash below has no stable
    // order.
    QList<QString> _order;
    QHash<QString, AppHotkeyDefinition> _definitions;
    // Maps a caller's id to the identifier of its active backend hotkey; an id without an entry
    // has nothing to unregister.
    QHash<QString, QString> _systemIds;
    // Stays false on unsupported platforms, where initialize() returns without doing anything.
    bool _initialized = false;
};

} // namespace inkvale
