/*
 * Reads a call and its nested publisher, organization, requirement and interaction from JSON.
 * CallItem::fromJson drives the read: it fetches each nested object through objectMember and hands
 * it to that record's own reader, which copes with the null value given for an absent one. Wire
 * texts become enums on the way in.
 */
#include "features/call_for_works/domain/call_item.h"

#include "features/call_for_works/domain/publisher_organization.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {
// The member when it is an object; a shared empty value otherwise.
const Json &objectMember(const Json &json, const char *key) {
    // Static because the function returns a reference, which would dangle on a local value. A
    // default Json is null, so is_object() is false for it. Otherwise the reference points into
    // the caller's json and is valid only as long as that is.
    static const Json absent;
    if (!json.is_object()) return absent;
    const auto it = json.find(key);
    return it != json.end() && it->is_object() ? *it : absent;
}
} // namespace

QString CallPublisherOrganization::badgeLabel() const {
    QStringList parts;
    if (categoryLabel && !categoryLabel->isEmpty()) parts << *categoryLabel;
    if (name && !name->isEmpty()) parts << *name;
    // Joining a list puts the separator only between parts: "Press" and "Aurora" give "Press ·
    // Aurora", "Aurora" alone stays "Aurora", and neither gives empty text.
    return parts.join(QStringLiteral(" · "));
}

std::optional<CallPublisherOrganization> CallPublisherOrganization::fromJson(const Json &json) {
    if (!json.is_object()) return std::nullopt;
    CallPublisherOrganization organization;
    organization.name = socialjson::readText(json, "name");
    organization.categoryLabel = socialjson::readText(json, "categoryLabel");
    organization.roleTitle = socialjson::readText(json, "roleTitle");
    organization.logoUrl = socialjson::readText(json, "logoUrl");
    if (!organization.name && !organization.categoryLabel && !organization.roleTitle && !organization.logoUrl) {
        return std::nullopt;
    }
    return organization;
}

CallPublisherOrganization CallPublisherOrganization::fromOrganization(const PublisherOrganization &organization) {
    // Filled by position, so the values must follow the declaration order of the struct; its four
    // fields share one type, and a swap would still compile. Unlike fromJson, this gives an
    // organization even when all four are unset.
    return {organization.name, organization.categoryLabel, organization.roleTitle, organization.logoUrl};
}

CallPublisher CallPublisher::fromJson(const Json &json) {
    CallPublisher publisher;
    publisher.displayName = socialjson::readText(json, "displayName").value_or(QString());
    // A missing level keeps externalSource, the same level that unrecognised text maps to.
    if (const auto level = socialjson::readText(json, "trustLevel")) publisher.trustLevel = callTrustLevelFromWire(*level);
    publisher.userId = socialjson::readText(json, "userId");
    publisher.externalSiteName = socialjson::readText(json, "externalSiteName");
    // An absent organization arrives here as null, which the reader turns into an unset optional.
    publisher.organization = CallPublisherOrganization::fromJson(objectMember(json, "organization"));
    return publisher;
}

CallInteraction CallInteraction::fromJson(const Json &json) {
    // Also by position: comment, report, edit. Three flags in the wrong order would compile and
    // grant the wrong permission.
    return {socialjson::readFlag(json, "canComment"), socialjson::readFlag(json, "canReport"),
            socialjson::readFlag(json, "canEdit")};
}

bool CallRequirement::isEmpty() const {
    // The optionals are tested, not their values, so a minimum of 0 words still counts as a
    // requirement.
    return genres.isEmpty() && !minWordCount && !maxWordCount && !compensationKind && !contractKind &&
           (!extraNote || TextRules::isBlank(*extraNote));
}

CallRequirement CallRequirement::fromJson(const Json &json) {
    CallRequirement requirement;
    requirement.genres = socialjson::readTextList(json, "genres");
    requirement.minWordCount = socialjson::readInteger(json, "minWordCount");
    requirement.maxWordCount = socialjson::readInteger(json, "maxWordCount");
    requirement.compensationKind = socialjson::readText(json, "compensationKind");
    requirement.contractKind = socialjson::readText(json, "contractKind");
    requirement.extraNote = socialjson::readText(json, "extraNote");
    return requirement;
}

CallItem CallItem::fromJson(const Json &json) {
    CallItem item;
    item.id = socialjson::readText(json, "id").value_or(QString());
    if (const auto source = socialjson::readText(json, "source")) item.source = callSourceFromWire(*source);
    if (const auto status = socialjson::readText(json, "status")) item.status = callStatusFromWire(*status);
    item.title = socialjson::readText(json, "title").value_or(QString());
    item.summary = socialjson::readText(json, "summary").value_or(QString());
    item.content = socialjson::readText(json, "content");
    item.publisher = CallPublisher::fromJson(objectMember(json, "publisher"));
    // The requirement is optional, so it is read only from a real object and stays unset
    // otherwise. The publisher and the interaction are not optional and are built from defaults
    // instead.
    if (const Json &requirement = objectMember(json, "requirement"); requirement.is_object()) {
        item.requirement = CallRequirement::fromJson(requirement);
    }
    item.deadline = socialjson::readDateTime(json, "deadline");
    item.sourceUrl = socialjson::readText(json, "sourceUrl");
    item.fetchedAt = socialjson::readDateTime(json, "fetchedAt");
    item.interaction = CallInteraction::fromJson(objectMember(json, "interaction"));
    item.isFavorited = socialjson::readFlag(json, "isFavorited");
    return item;
}

} // namespace inkvale
