/*
 * Converts the create-academy draft to and from JSON. Reading is lenient, so a field that is
 * missing or of the wrong type gets a substitute and never makes the whole draft fail; writing
 * puts the fields out as they are, so trimming happens only on the way back in.
 */
#include "features/community/data/community_editor_draft_snapshot.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

// Absent, non-text and blank values all end as none: "  Ink " gives "Ink", while "   " and the
// number 5 give nothing.
std::optional<QString> draftText(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = TextRules::trim(json::toQString(it->get<std::string>()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Text is not trimmed here, so "TRUE" is public but " true", "yes" and "0" are not.
bool draftIsPublic(const Json &object) {
    const auto it = object.find("isPublic");
    if (it == object.end()) return true;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const QString text = json::toQString(it->get<std::string>());
        return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return true;
}

// Null is not text, so draftText reads it back as absent and a missing cover survives the round
// trip.
Json draftOptional(const std::optional<QString> &value) { return value ? json::string(*value) : Json(nullptr); }

} // namespace

CommunityEditorDraftSnapshot CommunityEditorDraftSnapshot::fromJson(const Json &object) {
    CommunityEditorDraftSnapshot snapshot;
    // Anything but an object gives the default snapshot with isPublic false, whereas an empty
    // object gives true.
    if (!object.is_object()) return snapshot;
    snapshot.draftId = draftText(object, "draftId").value_or(QString());
    snapshot.name = draftText(object, "name").value_or(QString());
    snapshot.description = draftText(object, "description").value_or(QString());
    snapshot.isPublic = draftIsPublic(object);
    snapshot.coverId = draftText(object, "coverId");
    snapshot.coverUrl = draftText(object, "coverUrl");
    snapshot.localCoverImagePath = draftText(object, "localCoverImagePath");
    return snapshot;
}

Json CommunityEditorDraftSnapshot::toJson() const {
    Json object = Json::object();
    object["draftId"] = json::string(draftId);
    object["name"] = json::string(name);
    object["description"] = json::string(description);
    object["isPublic"] = isPublic;
    object["coverId"] = draftOptional(coverId);
    object["coverUrl"] = draftOptional(coverUrl);
    object["localCoverImagePath"] = draftOptional(localCoverImagePath);
    return object;
}

} // namespace inkvale
