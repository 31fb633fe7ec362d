/*
 * Keeps the draft as JSON text under one preferences key: save overwrites it, clear removes it,
 * and load returns a draft only if the text passes every check. A rejected value is left in place
 * until the next save or clear.
 */
#include "features/community/data/community_editor_draft_store.h"

#include "app/platform/app_preferences.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

SharedPreferencesCommunityEditorDraftStore::SharedPreferencesCommunityEditorDraftStore(
    std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

std::shared_ptr<SharedPreferencesCommunityEditorDraftStore>
SharedPreferencesCommunityEditorDraftStore::create(std::shared_ptr<AppPreferences> preferences) {
    return std::make_shared<SharedPreferencesCommunityEditorDraftStore>(std::move(preferences));
}

std::optional<CommunityEditorDraftSnapshot> SharedPreferencesCommunityEditorDraftStore::load() const {
    const std::optional<QString> stored = _preferences->getString(key);
    // The length is checked before parsing, so oversized text is never parsed; 65,536 UTF-16 units
    // still pass, 65,537 do not.
    if (!stored || TextRules::isBlank(*stored) || stored->size() > maxStoredLength) return std::nullopt;
    const std::optional<Json> parsed = json::tryParse(*stored);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    CommunityEditorDraftSnapshot snapshot = CommunityEditorDraftSnapshot::fromJson(*parsed);
    // The id decides whether there is a draft: {"name":"Ink"} parses well but counts as none.
    if (snapshot.draftId.isEmpty()) return std::nullopt;
    return snapshot;
}

void SharedPreferencesCommunityEditorDraftStore::save(const CommunityEditorDraftSnapshot &snapshot) {
    _preferences->setValue(key, json::dump(snapshot.toJson()));
}

void SharedPreferencesCommunityEditorDraftStore::clear() { _preferences->remove(key); }

} // namespace inkvale
