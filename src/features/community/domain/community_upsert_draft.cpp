/*
 * Carries an academy's editable fields from a list entry to the request body. An edit starts with
 * the record made from the existing entry, replaces the edited texts in a copy, and then
 * serializes that copy; trimming happens only at this last step, so a draft can hold untrimmed
 * text.
 */
#include "features/community/domain/community_upsert_draft.h"

#include "features/community/domain/community_list_item.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// Writes an explicit null for an unset value, which keeps the key in the body.
Json upsertOptional(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }
} // namespace

Json CommunityUpsertDraft::toRequestJson() const {
    return Json{{"kind", json::toStd(kind)},
                {"category", json::toStd(category)},
                {"name", json::toStd(TextRules::trim(name))},
                {"description", json::toStd(TextRules::trim(description))},
                {"avatarUrl", upsertOptional(avatarUrl)},
                {"coverId", upsertOptional(coverId)},
                {"coverUrl", upsertOptional(coverUrl)},
                {"coverSource", json::toStd(coverSource)},
                {"joinType", json::toStd(joinType)},
                {"isPublic", isPublic}};
}

CommunityUpsertDraft CommunityUpsertDraft::fromItem(const CommunityListItem &item) {
    CommunityUpsertDraft draft;
    // The id is set even when the entry's own id is empty, so a draft made here never looks like
    // one for creating by having no id.
    draft.id = item.id;
    draft.kind = item.kind;
    draft.category = item.category;
    draft.name = item.name;
    draft.description = item.description;
    draft.avatarUrl = item.avatarUrl;
    draft.coverId = item.coverId;
    draft.coverUrl = item.coverUrl;
    draft.coverSource = item.coverSource;
    draft.joinType = item.joinType;
    draft.isPublic = item.isPublic;
    return draft;
}

// Empty arguments overwrite as well: there is no "keep the old value" here, so callers pass all
// three texts each time.
CommunityUpsertDraft CommunityUpsertDraft::copyWith(const QString &newCategory, const QString &newName,
                                                    const QString &newDescription) const {
    CommunityUpsertDraft copy = *this;
    copy.category = newCategory;
    copy.name = newName;
    copy.description = newDescription;
    // Both values are fixed whatever this record holds: an "open", public academy comes out as
    // "invite" and private.
    copy.joinType = QStringLiteral("invite");
    copy.isPublic = false;
    return copy;
}

} // namespace inkvale
