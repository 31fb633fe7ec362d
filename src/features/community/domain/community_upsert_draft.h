#pragma once

#include "shared/data/json_support.h"

#include <QString>

#include <optional>

namespace inkvale {

struct CommunityListItem;

// The body of creating or editing an academy.
struct CommunityUpsertDraft {
    // None when creating; an update carries it in its path, never in the body.
    std::optional<QString> id;
    QString kind = QStringLiteral("novel_circle");
    QString category;
    // "default" or "custom".
    QString coverSource = QStringLiteral("default");
    QString joinType;
    QString name;
    QString description;
    std::optional<QString> avatarUrl;
    // The header background's token and image address.
    std::optional<QString> coverId;
    std::optional<QString> coverUrl;
    // Listed in the public directory.
    bool isPublic = false;

    // "kind", "category", "name", "description", "avatarUrl", "coverId", "coverUrl",
    // "coverSource", "joinType", "isPublic" in this order; name and description trimmed; an
    // optional field without a value is sent as null, never left out.
    Json toRequestJson() const;

    // The upsert record of an existing academy.
    static CommunityUpsertDraft fromItem(const CommunityListItem &item);
    // The editor's update: the given category, name and description over this record's id,
    // kind, avatar and cover; the join type becomes "invite" and the academy private (a public
    // listing changes only through the public application).
    CommunityUpsertDraft copyWith(const QString &newCategory, const QString &newName, const QString &newDescription) const;

    bool operator==(const CommunityUpsertDraft &) const = default;
};

} // namespace inkvale
