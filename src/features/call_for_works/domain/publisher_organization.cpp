/*
 * Reads the server's answers about the user's publisher organization and writes the submission
 * body. Text members go through strictText, so one of the wrong type throws and ends the whole
 * read with no partial result. Containers are looser: a missing or ill-typed object or list just
 * leaves that part empty. Organization statuses are converted in both directions through one
 * table.
 */
#include "features/call_for_works/domain/publisher_organization.h"

#include "features/social_core/domain/server_error_codes.h"

#include <array>

namespace inkvale {

namespace {

// Pairs a status with its text. One table serves both reading and writing, so the two directions
// cannot drift apart.
struct StatusWire {
    PublisherOrganizationStatus status;
    const char *text;
};

// The back end's texts, compared in declaration order.
constexpr std::array<StatusWire, 7> statusWires = {{
    {PublisherOrganizationStatus::unverified, "unverified"},
    {PublisherOrganizationStatus::pending, "pending"},
    {PublisherOrganizationStatus::verified, "verified"},
    {PublisherOrganizationStatus::rejected, "rejected"},
    {PublisherOrganizationStatus::needsMoreInfo, "needs_more_info"},
    {PublisherOrganizationStatus::revoked, "revoked"},
    {PublisherOrganizationStatus::unknown, "unknown"},
}};

// A missing key and an explicit null both give no value, and an empty string is returned as a
// value. Only a present member of another type, such as 5, throws.
std::optional<QString> strictText(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    // Has to come before get_ref, which would throw the JSON library's own error for a non-string
    // instead of MalformedResponseError.
    if (!it->is_string()) {
        throw MalformedResponseError(QStringLiteral("Publisher organization field is not text: ") + QLatin1String(key));
    }
    return QString::fromStdString(it->get_ref<const std::string &>());
}

} // namespace

QString toWire(PublisherOrganizationStatus status) {
    for (const StatusWire &wire : statusWires) {
        if (wire.status == status) return QLatin1String(wire.text);
    }
    return QStringLiteral("unknown");
}

PublisherOrganizationStatus publisherOrganizationStatusFromWire(const QString &text) {
    for (const StatusWire &wire : statusWires) {
        if (text == QLatin1String(wire.text)) return wire.status;
    }
    // Strictness covers the type, not the vocabulary: a text that is not in the table gives
    // unknown and does not throw.
    return PublisherOrganizationStatus::unknown;
}

PublisherOrganization PublisherOrganization::fromJson(const Json &json) {
    PublisherOrganization organization;
    // A missing or null status leaves the member at its initial value, while unrecognised text
    // sets it to unknown.
    if (const std::optional<QString> status = strictText(json, "status")) {
        organization.status = publisherOrganizationStatusFromWire(*status);
    }
    organization.name = strictText(json, "name");
    organization.categoryCode = strictText(json, "categoryCode");
    organization.categoryLabel = strictText(json, "categoryLabel");
    organization.roleTitle = strictText(json, "roleTitle");
    organization.contactName = strictText(json, "contactName");
    organization.contactPhone = strictText(json, "contactPhone");
    organization.contactEmail = strictText(json, "contactEmail");
    organization.logoUrl = strictText(json, "logoUrl");
    organization.proofUrl = strictText(json, "proofUrl");
    organization.reviewNote = strictText(json, "reviewNote");
    // The results are dropped, but the calls still check the types: a numeric "submittedAt" fails
    // the read although the date is not kept. Removing them would loosen the read.
    strictText(json, "submittedAt");
    strictText(json, "verifiedAt");
    return organization;
}

std::optional<PublisherOrganizationDraft> PublisherOrganizationDraft::fromJson(const Json &json) {
    if (!json.is_object()) return std::nullopt;
    PublisherOrganizationDraft draft;
    draft.name = strictText(json, "name");
    draft.categoryCode = strictText(json, "categoryCode");
    draft.roleTitle = strictText(json, "roleTitle");
    // Checked for its type only. A draft with nothing but a category label still counts as no
    // draft below.
    strictText(json, "categoryLabel");
    if (!draft.name && !draft.categoryCode && !draft.roleTitle) return std::nullopt;
    return draft;
}

PublisherOrganizationState PublisherOrganizationState::fromJson(const Json &json) {
    PublisherOrganizationState state;
    if (!json.is_object()) return state;
    if (const auto it = json.find("organization"); it != json.end() && it->is_object()) {
        state.organization = PublisherOrganization::fromJson(*it);
    }
    // Needs no object test here, because the draft's reader gives no value for null or any other
    // non-object.
    if (const auto it = json.find("draft"); it != json.end()) state.draft = PublisherOrganizationDraft::fromJson(*it);
    return state;
}

PublisherOrganizationRequest PublisherOrganizationRequest::fromJson(const Json &json) {
    PublisherOrganizationRequest request;
    request.id = strictText(json, "id").value_or(QString());
    // Kept as the server's text and not passed through the status table, so a value this code does
    // not know survives.
    request.status = strictText(json, "status").value_or(QString());
    request.reason = strictText(json, "reason");
    request.reviewedAt = strictText(json, "reviewedAt");
    request.createdAt = strictText(json, "createdAt");
    return request;
}

QList<PublisherOrganizationRequest> PublisherOrganizationRequest::listFromJson(const Json &json) {
    QList<PublisherOrganizationRequest> requests;
    if (!json.is_object()) return requests;
    const auto items = json.find("items");
    if (items == json.end() || !items->is_array()) return requests;
    for (const Json &element : *items) {
        // Elements that are not objects are skipped, but an ill-typed member inside one throws: a
        // single "id" of 7 loses the whole list.
        if (element.is_object()) requests.append(fromJson(element));
    }
    return requests;
}

QList<PublisherCategoryOption> PublisherCategoryOption::listFromJson(const Json &json) {
    QList<PublisherCategoryOption> options;
    if (!json.is_object()) return options;
    const auto data = json.find("data");
    if (data == json.end() || !data->is_array()) return options;
    for (const Json &element : *data) {
        if (!element.is_object()) continue;
        const std::optional<QString> name = strictText(element, "name");
        // Both texts are read before the filter below, so an ill-typed title throws even when the
        // name is missing.
        const std::optional<QString> title = strictText(element, "title");
        // An empty name drops the option, an empty title does not: name "press" with title "" is
        // kept.
        if (!name || name->isEmpty() || !title) continue;
        options.append({*name, *title});
    }
    return options;
}

Json PublisherOrganizationSubmission::toJson() const {
    // The list of key and value pairs becomes a JSON object. All members are written without a
    // test for empty text, unlike the bodies that leave unset members out.
    return Json{{"name", json::toStd(name)},
                {"categoryCode", json::toStd(categoryCode)},
                {"logoUrl", json::toStd(logoUrl)},
                {"proofUrl", json::toStd(proofUrl)},
                {"roleTitle", json::toStd(roleTitle)},
                {"contactName", json::toStd(contactName)},
                {"contactPhone", json::toStd(contactPhone)},
                {"contactEmail", json::toStd(contactEmail)}};
}

} // namespace inkvale
