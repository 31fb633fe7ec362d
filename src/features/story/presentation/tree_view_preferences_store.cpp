/*
 * Stores and reads the view settings and outline states of tree workspaces as single preference
 * keys. The store's methods only pick the keys and the preferences object and hand copies to free
 * coroutines, which do the work and turn every exception into defaults, no state or a logged drop.
 * Reads first wait for a later turn of the event loop, while saves have no wait in them. The
 * rhythm and bond stores add their key names and convert to their own records.
 */
#include "features/story/presentation/tree_view_preferences_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

namespace inkvale {

namespace {

// A value of another type than the key holds: the whole record falls back to its defaults.
struct WrongPreferenceType {};

// A missing key gives nothing, so the caller can put in its default. A value of another type
// throws instead, which loadSettingsFrom turns into defaults for all settings, not just for this
// one.
std::optional<QString> storedText(const AppPreferences &preferences, const QString &key) {
    const std::optional<QVariant> value = preferences.value(key);
    if (!value) return std::nullopt;
    if (value->typeId() != QMetaType::QString) throw WrongPreferenceType{};
    return value->toString();
}

std::optional<bool> storedBool(const AppPreferences &preferences, const QString &key) {
    const std::optional<QVariant> value = preferences.value(key);
    if (!value) return std::nullopt;
    if (value->typeId() != QMetaType::Bool) throw WrongPreferenceType{};
    return value->toBool();
}

// Reads complete on a later turn, so whoever started one goes on first.
QCoro::Task<> nextTurn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }

void logDroppedWrite(const char *what) {
    AppDiagnostics::log(QStringLiteral("[tree] %1 not stored").arg(QLatin1String(what)));
}

// Keys and preferences come in by value: the coroutine is suspended at its first step and may
// resume after the store that started it is gone.
QCoro::Task<TreeViewSettings> loadSettingsFrom(TreeViewPreferencesKeys keys,
                                               std::shared_ptr<AppPreferences> preferences) {
    co_await nextTurn();
    try {
        // Without preferences the result is the same as for an empty store: no direction, curved
        // edges, no summary and single expansion on.
        if (!preferences) co_return TreeViewSettings{};
        TreeViewSettings settings;
        settings.orientation = treeOrientationFromStorageValue(storedText(*preferences, keys.orientation));
        // A missing edge style and a text that names no known style both end as curve.
        settings.edgeStyle =
            treeEdgeStyleFromStorageValue(storedText(*preferences, keys.edgeStyle)).value_or(TreeEdgeStyle::curve);
        settings.showSummary = storedBool(*preferences, keys.showSummary).value_or(false);
        // With an empty key the field keeps its default of true.
        if (!keys.singleExpand.isEmpty()) settings.singleExpand = storedBool(*preferences, keys.singleExpand).value_or(true);
        co_return settings;
    } catch (...) {
        // Values already read are dropped as well. If the direction is valid but the summary flag
        // is stored as text, the caller gets no direction either.
        co_return TreeViewSettings{};
    }
}

// A QCoro task runs from the call until its first wait, and there is none here, so the writes are
// done when the call returns.
QCoro::Task<> saveSettingsTo(TreeViewPreferencesKeys keys, std::shared_ptr<AppPreferences> preferences,
                             TreeViewSettings settings) {
    // One write after the other; a refused one ends the save and keeps those before it.
    try {
        if (!preferences) co_return;
        // No choice is stored as a missing key, which storedText reads back as none. Leaving the
        // old key in place would bring the former direction back on the next load.
        if (settings.orientation) preferences->setValue(keys.orientation, toStorageValue(*settings.orientation));
        else preferences->remove(keys.orientation);
        preferences->setValue(keys.edgeStyle, toStorageValue(settings.edgeStyle));
        preferences->setValue(keys.showSummary, settings.showSummary);
        if (!keys.singleExpand.isEmpty()) preferences->setValue(keys.singleExpand, settings.singleExpand);
        if (keys.retired) preferences->remove(*keys.retired);
        preferences->sync();
    } catch (...) {
        // The exception ends here, so the awaiting caller sees a finished save and the log holds
        // the only trace of the failure.
        logDroppedWrite("view preferences");
    }
}

QCoro::Task<> saveOutlineStateTo(std::shared_ptr<AppPreferences> preferences, QString key, QString text) {
    try {
        if (!preferences) co_return;
        preferences->setValue(key, text);
        preferences->sync();
    } catch (...) {
        logDroppedWrite("outline state");
    }
}

QCoro::Task<std::optional<TreeOutlineState>> loadOutlineStateFrom(std::shared_ptr<AppPreferences> preferences,
                                                                   QString key) {
    co_await nextTurn();
    try {
        if (!preferences) co_return std::nullopt;
        // The stored value goes on untouched, whatever its type; decodeOutlineState decides if it
        // is usable.
        co_return TreeViewPreferencesStore::decodeOutlineState(preferences->value(key));
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

TreeViewPreferencesStore::TreeViewPreferencesStore(TreeViewPreferencesKeys keys,
                                                   std::shared_ptr<AppPreferences> preferences)
    : _keys(std::move(keys)), _preferences(std::move(preferences)) {}

// The shared store is looked up on each call, not kept in the object.
std::shared_ptr<AppPreferences> TreeViewPreferencesStore::_open() const {
    return _preferences ? _preferences : AppPreferences::shared();
}

QCoro::Task<TreeViewSettings> TreeViewPreferencesStore::loadSettings() const {
    return loadSettingsFrom(_keys, _open());
}

QCoro::Task<> TreeViewPreferencesStore::saveSettings(const TreeViewSettings &settings) const {
    return saveSettingsTo(_keys, _open(), settings);
}

// The state is encoded before the coroutine starts, so the references to the id and the state are
// not needed once the call returns.
QCoro::Task<> TreeViewPreferencesStore::saveOutlineState(const QString &graphId, const TreeOutlineState &state) const {
    return saveOutlineStateTo(_open(), outlineStateKeyFor(graphId), encodeOutlineState(state));
}

QCoro::Task<std::optional<TreeOutlineState>> TreeViewPreferencesStore::loadOutlineState(const QString &graphId) const {
    return loadOutlineStateFrom(_open(), outlineStateKeyFor(graphId));
}

QString TreeViewPreferencesStore::encodeOutlineState(const TreeOutlineState &state) {
    Json collapsed = Json::array();
    // Goes through the ordered list, not the hash set, so the ids come back in the order they were
    // folded.
    for (const QString &id : state.collapsed.values()) collapsed.push_back(json::string(id));
    Json object = Json::object();
    object["collapsed"] = std::move(collapsed);
    object["selected"] = state.selected ? json::string(*state.selected) : Json(nullptr);
    object["showPanel"] = state.showPanel;
    return json::dump(object);
}

std::optional<TreeOutlineState> TreeViewPreferencesStore::decodeOutlineState(const std::optional<QVariant> &stored) {
    if (!stored || stored->typeId() != QMetaType::QString) return std::nullopt;
    const QString text = stored->toString();
    // The length is checked before parsing, so an oversized text costs no parse. The limit is 1 <<
    // 20, or 1048576 UTF-16 units, and a text of just that length still passes.
    if (text.size() > maxOutlineStateLength || TextRules::isBlank(text)) return std::nullopt;
    const std::optional<Json> parsed = json::tryParse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    TreeOutlineState state;
    // Folds are read leniently: a missing or wrongly typed list gives no folds, and elements that
    // are not strings are skipped. From ["a", 1, "a", "b"] the set becomes a, b.
    if (const auto found = parsed->find("collapsed"); found != parsed->end() && found->is_array()) {
        for (const Json &element : *found) {
            if (element.is_string()) state.collapsed.insert(json::toQString(element.get<std::string>()));
        }
    }
    // Here a wrong type rejects the whole state, folds included, while a missing key or null just
    // means that no node is selected.
    if (const auto found = parsed->find("selected"); found != parsed->end() && !found->is_null()) {
        if (!found->is_string()) return std::nullopt;
        state.selected = json::toQString(found->get<std::string>());
    }
    // A missing key or null leaves the panel at its default, shown.
    if (const auto found = parsed->find("showPanel"); found != parsed->end() && !found->is_null()) {
        if (!found->is_boolean()) return std::nullopt;
        state.showPanel = found->get<bool>();
    }
    return state;
}

// The keys are given by position in the order of TreeViewPreferencesKeys. The last one is the
// retired key, so each completed save of the settings also removes the stored maximum level.
RhythmTreeViewPreferencesStore::RhythmTreeViewPreferencesStore(std::shared_ptr<AppPreferences> preferences)
    : TreeViewPreferencesStore({QStringLiteral("rhythmTree.view.orientation"), QStringLiteral("rhythmTree.view.edgeStyle"),
                                QStringLiteral("rhythmTree.view.showSummary"),
                                QStringLiteral("rhythmTree.view.singleExpandStage"),
                                QStringLiteral("rhythmTree.outlineState."), maxLevelKey},
                               std::move(preferences)) {}

QCoro::Task<RhythmTreeViewPreferences> RhythmTreeViewPreferencesStore::load() const {
    // The object is used only to start this read; after the wait only the local settings are
    // needed.
    const TreeViewSettings settings = co_await loadSettings();
    co_return settings.toRhythm();
}

QCoro::Task<> RhythmTreeViewPreferencesStore::save(const RhythmTreeViewPreferences &preferences) const {
    return saveSettings(TreeViewSettings::of(preferences));
}

QString RhythmTreeViewPreferencesStore::outlineStateKey(const QString &graphId) {
    // Must stay equal to the prefix given in the constructor, or this key and outlineStateKeyFor
    // would name different entries for one graph.
    return QStringLiteral("rhythmTree.outlineState.") + graphId;
}

// Same order of keys as in the rhythm store; this kind has no retired key, so a save removes none.
BondRelationshipViewPreferencesStore::BondRelationshipViewPreferencesStore(std::shared_ptr<AppPreferences> preferences)
    : TreeViewPreferencesStore({QStringLiteral("bondRelationship.view.orientation"),
                                QStringLiteral("bondRelationship.view.edgeStyle"),
                                QStringLiteral("bondRelationship.view.showSummary"),
                                QStringLiteral("bondRelationship.view.singleExpandRelationship"),
                                QStringLiteral("bondRelationship.outlineState."), std::nullopt},
                               std::move(preferences)) {}

QCoro::Task<BondRelationshipViewPreferences> BondRelationshipViewPreferencesStore::load() const {
    const TreeViewSettings settings = co_await loadSettings();
    co_return settings.toBond();
}

QCoro::Task<> BondRelationshipViewPreferencesStore::save(const BondRelationshipViewPreferences &preferences) const {
    return saveSettings(TreeViewSettings::of(preferences));
}

QString BondRelationshipViewPreferencesStore::outlineStateKey(const QString &graphId) {
    return QStringLiteral("bondRelationship.outlineState.") + graphId;
}

} // namespace inkvale
