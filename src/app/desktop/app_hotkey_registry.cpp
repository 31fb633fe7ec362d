/*
 * Registers the application's hotkeys and turns them into Qt shortcuts on the main window. The
 * registry keeps the definitions under the caller's ids and gives the backend a fresh identifier
 * for each registration, which it remembers to remove that shortcut later. The backend maps those
 * identifiers to QShortcut objects. On platforms without desktop support the definitions are still
 * recorded, but the backend is never called.
 */
#include "app/desktop/app_hotkey_registry.h"

#include "shared/domain/app_exception.h"

#include <QShortcut>
#include <QUuid>
#include <QWidget>

namespace inkvale {

ShortcutHotkeyBackend::ShortcutHotkeyBackend(QWidget *window) : _window(window) {}

ShortcutHotkeyBackend::~ShortcutHotkeyBackend() { unregisterAll(); }

// Modifiers are combined as flags, so their order and repeats do not matter: control and shift
// with Qt::Key_S give Ctrl+Shift+S.
QKeySequence ShortcutHotkeyBackend::sequenceOf(const AppHotkeyDefinition &definition) {
    Qt::KeyboardModifiers modifiers;
    for (const AppHotkeyModifier modifier : definition.modifiers) {
        switch (modifier) {
        case AppHotkeyModifier::control: modifiers |= Qt::ControlModifier; break;
        case AppHotkeyModifier::shift: modifiers |= Qt::ShiftModifier; break;
        case AppHotkeyModifier::alt: modifiers |= Qt::AltModifier; break;
        case AppHotkeyModifier::meta: modifiers |= Qt::MetaModifier; break;
        }
    }
    return QKeySequence(QKeyCombination(modifiers, definition.key));
}

void ShortcutHotkeyBackend::unregisterAll() {
    // The window is the parent and may have deleted its shortcuts already; the guarded pointers
    // are then null, and deleting null does nothing.
    for (const auto &shortcut : std::as_const(_shortcuts)) delete shortcut.data();
    _shortcuts.clear();
}

void ShortcutHotkeyBackend::registerHotkey(const QString &identifier, const AppHotkeyDefinition &definition,
                                           std::function<void()> callback) {
    if (definition.scope == AppHotkeyScope::system) {
        throw AppException(QStringLiteral("unsupported_operation"),
                           QStringLiteral("System-wide hotkeys are not supported on this desktop"));
    }
    if (!_window) throw StateError(QStringLiteral("the main window is not available"));
    auto *shortcut = new QShortcut(sequenceOf(definition), _window);
    // Fires whichever of the application's windows is active, not just the one that owns the
    // shortcut.
    shortcut->setContext(Qt::ApplicationShortcut);
    // With the shortcut as context, the connection and its copy of the callback end when the
    // shortcut is deleted.
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [callback] { callback(); });
    _shortcuts.insert(identifier, shortcut);
}

// An unknown identifier yields a null pointer, so the call has no effect.
void ShortcutHotkeyBackend::unregisterHotkey(const QString &identifier) { delete _shortcuts.take(identifier).data(); }

HotkeyManagerRegistry::HotkeyManagerRegistry(PlatformProfile platform, std::shared_ptr<HotkeyBackend> backend)
    : _platform(platform), _backend(std::move(backend)) {}

QCoro::Task<> HotkeyManagerRegistry::initialize() {
    if (_initialized || !supported()) co_return;
    // Clears what the backend still holds. It has to precede the first registration, because later
    // it would delete live hotkeys.
    _backend->unregisterAll();
    _initialized = true;
}

QCoro::Task<> HotkeyManagerRegistry::registerHotkey(AppHotkeyDefinition definition, std::function<void()> handler) {
    const QString id = definition.id;
    // A repeated id keeps its first place: registering a, b, then a again lists a with its new
    // definition, then b.
    if (!_definitions.contains(id)) _order << id;
    _definitions.insert(id, definition);
    if (!supported()) co_return;
    if (!_initialized) co_await initialize();
    // The hotkey registered under this id before goes first, or both would fire.
    if (const QString previous = _systemIds.take(id); !previous.isEmpty()) {
        _backend->unregisterHotkey(previous);
    }
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _backend->registerHotkey(identifier, definition, std::move(handler));
    // Recorded only after the backend accepted the hotkey; if it throws, the id has no active
    // shortcut, as the previous one is already gone.
    _systemIds.insert(id, identifier);
}

QList<AppHotkeyDefinition> HotkeyManagerRegistry::registeredHotkeys() const {
    QList<AppHotkeyDefinition> result;
    for (const QString &id : _order) result << _definitions.value(id);
    return result;
}

} // namespace inkvale
