#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

// What the create-academy form held when it was last changed.
struct CommunityEditorDraftSnapshot {
    // "draft-" and a number.
    QString draftId;
    // Both trimmed.
    QString name;
    QString description;
    bool isPublic = false;
    std::optional<QString> coverId;
    std::optional<QString> coverUrl;
    std::optional<QString> localCoverImagePath;

    // Texts trimmed, blank or non-text ones empty (covers absent); "isPublic" a bool as is, a
    // number unless 0, a text when "1" or "true" in any case, and true for anything else,
    // missing or null included.
    static CommunityEditorDraftSnapshot fromJson(const Json &object);
    // The seven keys in order; absent values as null.
    Json toJson() const;

    bool operator==(const CommunityEditorDraftSnapshot &) const = default;
};

} // namespace inkvale
