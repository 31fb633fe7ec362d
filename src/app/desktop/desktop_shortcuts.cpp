/*
 * Converts shortcut chords between JSON, Qt key presses, Qt key sequences and display text, and
 * loads and saves the set kept for each platform. On reading, a stored member passes through
 * decode and the safety test, is laid over the defaults, and the merged set is then checked for
 * clashes. Bindings keep Command in meta and Control in control on macOS too; the swap Qt makes
 * there is undone in fromQtKey and made again in toKeySequence, so the other methods need not know
 * of it.
 */
#include "app/desktop/desktop_shortcuts.h"

#include "app/desktop/desktop_logical_keys.h"

namespace inkvale {

std::optional<DesktopShortcutBinding> DesktopShortcutBinding::decode(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const auto keyId = value.find("keyId");
    if (keyId == value.end() || !keyId->is_number_integer()) return std::nullopt;
    // The conversion to qint64 would wrap such a value: 2^63 would become the lowest negative id.
    // It has to be refused before the cast, while it can still be told apart.
    if (keyId->is_number_unsigned() && keyId->get<quint64>() > quint64(INT64_MAX)) return std::nullopt;
    const qint64 id = keyId->get<qint64>();
    if (!DesktopLogicalKeys::isKnown(id)) return std::nullopt;
    DesktopShortcutBinding binding;
    binding.keyId = id;
    binding.control = json::readBool(value, "control");
    binding.meta = json::readBool(value, "meta");
    binding.shift = json::readBool(value, "shift");
    binding.alt = json::readBool(value, "alt");
    return binding;
}

Json DesktopShortcutBinding::toJson() const {
    Json result = Json::object();
    result["keyId"] = keyId;
    result["control"] = control;
    result["meta"] = meta;
    result["shift"] = shift;
    result["alt"] = alt;
    return result;
}

QString DesktopShortcutBinding::label(bool isMacOS) const {
    // The order of the parts is fixed, so two equal chords give the same text however they were
    // pressed.
    QStringList parts;
    if (meta) parts << QStringLiteral("⌘");
    if (control) parts << QStringLiteral("Ctrl");
    if (alt) parts << (isMacOS ? QStringLiteral("⌥") : QStringLiteral("Alt"));
    if (shift) parts << (isMacOS ? QStringLiteral("⇧") : QStringLiteral("Shift"));
    // Labels from the key table are put in capitals, which suits letters; Enter is handled apart
    // to keep its mixed case.
    parts << (keyId == DesktopLogicalKeys::enter ? QStringLiteral("Enter") : DesktopLogicalKeys::keyLabel(keyId).toUpper());
    return parts.join(QStringLiteral(" + "));
}

bool DesktopShortcutBinding::isSafeForDesktop(bool isMacOS) const {
    if (alt) return false;
    // Exactly one of the two primary modifiers has to be down, and it must be the platform's own.
    // Control + P passes on Windows and fails on macOS, Control + Meta + P fails on both, and so
    // does Shift + P alone, which is ordinary typing.
    if (isMacOS ? (!meta || control) : (!control || meta)) return false;
    // Shift plays no part in this comparison, so the primary modifier with Shift + S is refused
    // just like the one with S.
    static const qint64 reserved[] = {
        DesktopLogicalKeys::letter('a'), DesktopLogicalKeys::letter('c'), DesktopLogicalKeys::letter('v'),
        DesktopLogicalKeys::letter('x'), DesktopLogicalKeys::letter('z'), DesktopLogicalKeys::letter('y'),
        DesktopLogicalKeys::letter('s'), DesktopLogicalKeys::letter('f'), DesktopLogicalKeys::letter('w'),
        DesktopLogicalKeys::letter('q'), DesktopLogicalKeys::letter('h'), DesktopLogicalKeys::letter('m'),
        DesktopLogicalKeys::space,       DesktopLogicalKeys::tab,         DesktopLogicalKeys::comma,
        DesktopLogicalKeys::escape,
    };
    for (const qint64 key : reserved) {
        if (keyId == key) return false;
    }
    // The system's screenshot chords.
    if (isMacOS && shift && (keyId == '3' || keyId == '4' || keyId == '5')) return false;
    return true;
}

QKeySequence DesktopShortcutBinding::toKeySequence(bool isMacOS) const {
    const std::optional<int> key = DesktopLogicalKeys::toQtKey(keyId);
    if (!key) return {};
    Qt::KeyboardModifiers modifiers;
    // On macOS Qt calls Command ControlModifier and the Control key MetaModifier, so the two flags
    // cross over. Command + Shift + P, held as meta and shift, becomes ControlModifier with
    // ShiftModifier there.
    if (meta) modifiers |= isMacOS ? Qt::ControlModifier : Qt::MetaModifier;
    if (control) modifiers |= isMacOS ? Qt::MetaModifier : Qt::ControlModifier;
    if (shift) modifiers |= Qt::ShiftModifier;
    if (alt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(*key)));
}

std::optional<DesktopShortcutBinding> DesktopShortcutBinding::fromQtKey(int qtKey, Qt::KeyboardModifiers modifiers,
                                                                        bool isMacOS) {
    const std::optional<qint64> keyId = DesktopLogicalKeys::fromQtKey(qtKey);
    if (!keyId) return std::nullopt;
    DesktopShortcutBinding binding;
    binding.keyId = *keyId;
    const bool qtControl = modifiers.testFlag(Qt::ControlModifier);
    const bool qtMeta = modifiers.testFlag(Qt::MetaModifier);
    // The reverse of the crossing in toKeySequence; both must change together, or a recorded chord
    // would not fire for the keys that were pressed. Command + P on macOS arrives with
    // ControlModifier and is kept as meta. Other flags, such as the keypad's, are dropped.
    binding.control = isMacOS ? qtMeta : qtControl;
    binding.meta = isMacOS ? qtControl : qtMeta;
    binding.shift = modifiers.testFlag(Qt::ShiftModifier);
    binding.alt = modifiers.testFlag(Qt::AltModifier);
    return binding;
}

QStringList DesktopShortcutBindings::commandIds() const {
    QStringList ids;
    for (const auto &entry : _entries) ids << entry.first;
    return ids;
}

bool DesktopShortcutBindings::contains(const QString &commandId) const { return value(commandId).has_value(); }

std::optional<DesktopShortcutBinding> DesktopShortcutBindings::value(const QString &commandId) const {
    // The first match is the only one, since insert never adds a second entry for an id.
    for (const auto &entry : _entries) {
        if (entry.first == commandId) return entry.second;
    }
    return std::nullopt;
}

void DesktopShortcutBindings::insert(const QString &commandId, const DesktopShortcutBinding &binding) {
    for (auto &entry : _entries) {
        if (entry.first == commandId) {
            // The entry keeps its place, which matters for comparison: the list's equality depends
            // on order, so the same bindings in another order count as a different map.
            entry.second = binding;
            return;
        }
    }
    _entries.append({commandId, binding});
}

DesktopShortcutStore::DesktopShortcutStore(std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

std::shared_ptr<AppPreferences> DesktopShortcutStore::_store() const {
    return _preferences ? _preferences : AppPreferences::shared();
}

QString DesktopShortcutStore::preferenceKey(bool isMacOS) {
    // Each platform's set has its own key, because a chord built on Command would fail the safety
    // test where Control is the primary modifier, and the other way round.
    return isMacOS ? QStringLiteral("desktop.shortcuts.v1.macos") : QStringLiteral("desktop.shortcuts.v1.windows");
}

DesktopShortcutBindings DesktopShortcutStore::defaults(bool isMacOS) {
    // Sets exactly one of meta and control, as isSafeForDesktop demands.
    const auto primary = [isMacOS](qint64 keyId, bool shift) {
        DesktopShortcutBinding binding;
        binding.keyId = keyId;
        binding.meta = isMacOS;
        binding.control = !isMacOS;
        binding.shift = shift;
        return binding;
    };
    DesktopShortcutBindings bindings;
    bindings.insert(quickSwitch, primary(DesktopLogicalKeys::letter('p'), false));
    bindings.insert(commandPalette, primary(DesktopLogicalKeys::letter('p'), true));
    bindings.insert(toggleImmersive, primary(DesktopLogicalKeys::enter, true));
    return bindings;
}

bool DesktopShortcutStore::_hasConflicts(const DesktopShortcutBindings &bindings) {
    const auto &entries = bindings.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Starting after i compares each pair once and no entry with itself; three bindings take
        // three comparisons.
        for (qsizetype j = i + 1; j < entries.size(); ++j) {
            if (entries.at(i).second.sameChord(entries.at(j).second)) return true;
        }
    }
    return false;
}

QCoro::Task<DesktopShortcutBindings> DesktopShortcutStore::read(bool isMacOS) const {
    const DesktopShortcutBindings fallback = defaults(isMacOS);
    try {
        const std::optional<QString> text = _store()->getString(preferenceKey(isMacOS));
        if (!text) co_return fallback;
        const std::optional<Json> stored = json::tryParse(*text);
        if (!stored || !stored->is_object()) co_return fallback;
        // Starting from the defaults keeps every command bound when the stored object lacks some
        // of them or a member is skipped below.
        DesktopShortcutBindings bindings = fallback;
        for (const auto &[name, value] : stored->items()) {
            const QString commandId = json::toQString(name);
            // insert would append an unknown id as a further command, so the defaults also serve
            // as the list of ids allowed.
            if (!fallback.contains(commandId)) continue;
            const std::optional<DesktopShortcutBinding> binding = DesktopShortcutBinding::decode(value);
            if (!binding || !binding->isSafeForDesktop(isMacOS)) continue;
            bindings.insert(commandId, *binding);
        }
        // The check has to wait for the whole merge. Two commands that swapped chords clash
        // halfway through the loop but not at its end. A stored chord can also clash with a
        // default: quickSwitch on primary + Shift + P, with no entry for commandPalette, meets
        // that command's default and brings back the full default set.
        co_return _hasConflicts(bindings) ? fallback : bindings;
    } catch (...) {
        // A failing preferences store ends here as well, so the caller gets usable shortcuts
        // instead of an exception.
        co_return fallback;
    }
}

QCoro::Task<> DesktopShortcutStore::write(DesktopShortcutBindings bindings, bool isMacOS) const {
    Json stored = Json::object();
    // Nothing is validated here: a clashing set is stored all the same, and the next read answers
    // it with the defaults.
    for (const auto &[commandId, binding] : bindings.entries()) stored[json::toStd(commandId)] = binding.toJson();
    _store()->setValue(preferenceKey(isMacOS), json::dump(stored));
    co_return;
}

} // namespace inkvale
