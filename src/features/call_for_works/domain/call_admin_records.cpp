/*
 * Turns the administration's JSON into queue items, sources and runs, and an edit of a source back
 * into a JSON body. The three readers take one member at a time through the socialjson helpers and
 * share no state, so the order of the reads does not matter. A member that gives no value becomes
 * empty text, zero or the struct's own default, and stays unset where the field is optional.
 */
#include "features/call_for_works/domain/call_admin_records.h"

#include "features/social_core/domain/social_json_readers.h"

namespace inkvale {

// Only id, title and summary fall back to empty text, so a caller cannot tell a missing title from
// an empty one; for the optional fields it can.
CallQueueItem CallQueueItem::fromJson(const Json &json) {
    CallQueueItem item;
    item.id = socialjson::readText(json, "id").value_or(QString());
    item.title = socialjson::readText(json, "title").value_or(QString());
    item.summary = socialjson::readText(json, "summary").value_or(QString());
    item.sourceName = socialjson::readText(json, "sourceName");
    item.publisherName = socialjson::readText(json, "publisherName");
    item.sourceUrl = socialjson::readText(json, "sourceUrl");
    item.genres = socialjson::readTextList(json, "genres");
    item.minWordCount = socialjson::readInteger(json, "minWordCount");
    item.maxWordCount = socialjson::readInteger(json, "maxWordCount");
    item.compensationKind = socialjson::readText(json, "compensationKind");
    item.contractKind = socialjson::readText(json, "contractKind");
    item.deadline = socialjson::readDateTime(json, "deadline");
    item.aiConfidence = socialjson::readDecimal(json, "aiConfidence");
    item.aiRiskFlags = socialjson::readTextList(json, "aiRiskFlags");
    item.aiAuthorityNote = socialjson::readText(json, "aiAuthorityNote");
    return item;
}

CallSourceAdmin CallSourceAdmin::fromJson(const Json &json) {
    CallSourceAdmin source;
    source.id = socialjson::readText(json, "id").value_or(QString());
    source.name = socialjson::readText(json, "name").value_or(QString());
    source.instructionPrompt = socialjson::readText(json, "instructionPrompt").value_or(QString());
    // Assigned only when the read gives a value: a missing level keeps "needs_review" and a
    // missing interval keeps 360, which a value_or with an empty text or 0 would overwrite.
    if (const auto level = socialjson::readText(json, "trustLevel")) source.trustLevel = *level;
    if (const auto minutes = socialjson::readInteger(json, "pollIntervalMinutes")) source.pollIntervalMinutes = *minutes;
    source.enabled = socialjson::readFlag(json, "enabled");
    source.consecutiveFailureCount = socialjson::readInteger(json, "consecutiveFailureCount").value_or(0);
    source.lastRunAt = socialjson::readDateTime(json, "lastRunAt");
    source.lastErrorMessage = socialjson::readText(json, "lastErrorMessage");
    return source;
}

CallSourceRunAdmin CallSourceRunAdmin::fromJson(const Json &json) {
    CallSourceRunAdmin run;
    run.id = socialjson::readText(json, "id").value_or(QString());
    run.sourceId = socialjson::readText(json, "sourceId").value_or(QString());
    // Without a status the run stays "failed", so an incomplete record does not read as a success.
    if (const auto status = socialjson::readText(json, "status")) run.status = *status;
    run.candidatesReturned = socialjson::readInteger(json, "candidatesReturned").value_or(0);
    run.itemsCreated = socialjson::readInteger(json, "itemsCreated").value_or(0);
    run.itemsSkipped = socialjson::readInteger(json, "itemsSkipped").value_or(0);
    run.errorMessage = socialjson::readText(json, "errorMessage");
    if (const auto started = socialjson::readDateTime(json, "startedAt")) run.startedAt = *started;
    return run;
}

Json CallSourceUpdate::toJson() const {
    Json body = Json::object();
    if (name) body["name"] = json::toStd(*name);
    if (instructionPrompt) body["instructionPrompt"] = json::toStd(*instructionPrompt);
    if (trustLevel) body["trustLevel"] = json::toStd(*trustLevel);
    if (pollIntervalMinutes) body["pollIntervalMinutes"] = *pollIntervalMinutes;
    // Tests whether the optional is set, not the flag inside it: enabled = false alone gives
    // {"enabled":false}. In the same way an interval of 0 or an empty name is still written.
    if (enabled) body["enabled"] = *enabled;
    return body;
}

} // namespace inkvale
