#pragma once

#include "app/platform/app_preferences.h"
#include "shared/data/json_support.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace inkvale {

// One keyboard shortcut: a trigger key (a logical key id, see DesktopLogicalKeys) and the
// four modifiers. `meta` is the Command key on macOS and the Windows key elsewhere.
struct DesktopShortcutBinding {
    qint64 keyId = 0;
    bool control = false;
    bool meta = false;
    bool shift = false;
    bool alt = false;

    // None unless the value is an object whose "keyId" is an integer naming a known key;
    // a flag is set only by the boolean true.
    static std::optional<DesktopShortcutBinding> decode(const Json &value);
    // {"keyId", "control", "meta", "shift", "alt"}.
    Json toJson() const;

    // "⌘ + ⇧ + P" on macOS, "Ctrl + Shift + P" elsewhere.
    QString label(bool isMacOS) const;
    // The platform's primary modifier, maybe with Shift, never Alt or the other primary
    // modifier, on a key that editing and the system do not already use.
    bool isSafeForDesktop(bool isMacOS) const;
    bool sameChord(const DesktopShortcutBinding &other) const { return *this == other; }

    // The Qt key sequence of the binding (Qt names the Command key Control on macOS); empty
    // for a key Qt cannot name.
    QKeySequence toKeySequence(bool isMacOS) const;
    // The binding of a key press as Qt reports it; none for a key outside the table.
    static std::optional<DesktopShortcutBinding> fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, bool isMacOS);

    bool operator==(const DesktopShortcutBinding &) const = default;
};

// Bindings by command id, in insertion order.
class DesktopShortcutBindings {
public:
    using Entry = std::pair<QString, DesktopShortcutBinding>;

    const QList<Entry> &entries() const { return _entries; }
    QStringList commandIds() const;
    bool contains(const QString &commandId) const;
    std::optional<DesktopShortcutBinding> value(const QString &commandId) const;
    // Replaces the command's binding in place, or appends it.
    void insert(const QString &commandId, const DesktopShortcutBinding &binding);
    qsizetype size() const { return _entries.size(); }

    bool operator==(const DesktopShortcutBindings &) const = default;

private:
    QList<Entry> _entries;
};

// The stored shortcuts of the three workspace commands. Stateless: each read reads the
// preferences anew.
class DesktopShortcutStore {
public:
    static constexpr QLatin1StringView quickSwitch{"quickSwitch"};
    static constexpr QLatin1StringView commandPalette{"commandPalette"};
    static constexpr QLatin1StringView toggleImmersive{"toggleImmersive"};

    // Without preferences the application's shared store is used.
    explicit DesktopShortcutStore(std::shared_ptr<AppPreferences> preferences = nullptr);

    static QString preferenceKey(bool isMacOS);
    // Quick switch P, command palette Shift + P, immersive mode Shift + Enter, each with the
    // primary modifier (Command on macOS, Control elsewhere).
    static DesktopShortcutBindings defaults(bool isMacOS);
    static bool _hasConflicts(const DesktopShortcutBindings &bindings);

    // The bindings in effect: always all three, safe and without clashes. Stored members
    // that are unknown, malformed or unsafe are skipped one by one; a clash between two
    // commands discards the stored set. Never fails.
    QCoro::Task<DesktopShortcutBindings> read(bool isMacOS) const;
    // Stores the map as given, in its order; a failure of the preferences store reaches
    // the caller.
    QCoro::Task<> write(DesktopShortcutBindings bindings, bool isMacOS) const;

private:
    std::shared_ptr<AppPreferences> _store() const;

    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
