#pragma once

#include "features/story/presentation/tree_view_preferences.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// The preference keys of one kind of tree workspace.
struct TreeViewPreferencesKeys {
    QString orientation;
    QString edgeStyle;
    QString showSummary;
    // Empty for a workspace without single expansion: nothing is read or written for it.
    QString singleExpand;
    QString outlineStatePrefix;
    // A key of an older release that every save removes.
    std::optional<QString> retired;
};

// View preferences and per-graph outline states of a tree workspace in the preferences store.
// Nothing here fails: a store that cannot be read gives the defaults or no outline state, and
// a write it refuses is dropped. Reads answer on a later turn of the event loop, as the store
// of the platform does; writes happen at once.
class TreeViewPreferencesStore {
public:
    // Outline states longer than this are damaged and read as none.
    static constexpr qsizetype maxOutlineStateLength = 1 << 20;

    // Without preferences the application's shared store is used.
    explicit TreeViewPreferencesStore(TreeViewPreferencesKeys keys, std::shared_ptr<AppPreferences> preferences = {});
    virtual ~TreeViewPreferencesStore() = default;

    const TreeViewPreferencesKeys &keys() const { return _keys; }

    QCoro::Task<TreeViewSettings> loadSettings() const;
    QCoro::Task<> saveSettings(const TreeViewSettings &settings) const;
    QString outlineStateKeyFor(const QString &graphId) const { return _keys.outlineStatePrefix + graphId; }
    QCoro::Task<> saveOutlineState(const QString &graphId, const TreeOutlineState &state) const;
    QCoro::Task<std::optional<TreeOutlineState>> loadOutlineState(const QString &graphId) const;

    // {"collapsed": [...], "selected": id or null, "showPanel": bool}, compact.
    static QString encodeOutlineState(const TreeOutlineState &state);
    // Nothing for anything but such an object; see loadOutlineState.
    static std::optional<TreeOutlineState> decodeOutlineState(const std::optional<QVariant> &stored);

private:
    std::shared_ptr<AppPreferences> _open() const;

    TreeViewPreferencesKeys _keys;
    std::shared_ptr<AppPreferences> _preferences;
};

class RhythmTreeViewPreferencesStore : public TreeViewPreferencesStore {
public:
    static constexpr QLatin1StringView maxLevelKey{"rhythmTree.view.maxLevel"};

    explicit RhythmTreeViewPreferencesStore(std::shared_ptr<AppPreferences> preferences = {});

    QCoro::Task<RhythmTreeViewPreferences> load() const;
    QCoro::Task<> save(const RhythmTreeViewPreferences &preferences) const;
    static QString outlineStateKey(const QString &graphId);
};

class BondRelationshipViewPreferencesStore : public TreeViewPreferencesStore {
public:
    explicit BondRelationshipViewPreferencesStore(std::shared_ptr<AppPreferences> preferences = {});

    QCoro::Task<BondRelationshipViewPreferences> load() const;
    QCoro::Task<> save(const BondRelationshipViewPreferences &preferences) const;
    static QString outlineStateKey(const QString &graphId);
};

} // namespace inkvale
