#pragma once

#include "features/community/data/community_editor_draft_snapshot.h"

#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;

// The one slot of the create-academy form's draft. Every operation writes through at once, so
// the last save is what stays and a clear is never overtaken by an earlier save.
class CommunityEditorDraftStore {
public:
    virtual ~CommunityEditorDraftStore() = default;

    // None when nothing usable is stored.
    virtual std::optional<CommunityEditorDraftSnapshot> load() const = 0;
    virtual void save(const CommunityEditorDraftSnapshot &snapshot) = 0;
    virtual void clear() = 0;
};

// The draft as compact JSON text under one preferences key.
class SharedPreferencesCommunityEditorDraftStore final : public CommunityEditorDraftStore {
public:
    static constexpr QLatin1StringView key{"community.editor.createDraft.v1"};
    // A stored value longer than this is damage, not a draft of two short fields.
    static constexpr int maxStoredLength = 64 * 1024;

    explicit SharedPreferencesCommunityEditorDraftStore(std::shared_ptr<AppPreferences> preferences);
    static std::shared_ptr<SharedPreferencesCommunityEditorDraftStore> create(std::shared_ptr<AppPreferences> preferences);

    std::optional<CommunityEditorDraftSnapshot> load() const override;
    void save(const CommunityEditorDraftSnapshot &snapshot) override;
    void clear() override;

private:
    std::shared_ptr<AppPreferences> _preferences;
};

} // namespace inkvale
