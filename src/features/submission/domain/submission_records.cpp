/*
 * Converts submissions between their wire JSON and the records the app works with. Reading is
 * lenient: a missing or unusable value becomes a default or an absent optional, so one bad field
 * does not lose the whole item. Nested objects are replaced by empty ones before they are read,
 * which lets the work reference go through the same helpers. Writing builds the create body from a
 * draft, and the status texts are defined in one function that the reverse lookup reuses.
 */
#include "features/submission/domain/submission_records.h"

#include "features/social_core/domain/social_json_readers.h"


namespace inkvale {

// The switch has no default label, so a compiler that checks enum switches can point out a member
// without a text. The return after it serves a value outside the enum.
QString toWire(SubmissionStatus status) {
    switch (status) {
    case SubmissionStatus::draft: return QStringLiteral("draft");
    case SubmissionStatus::submitted: return QStringLiteral("submitted");
    case SubmissionStatus::reviewing: return QStringLiteral("reviewing");
    case SubmissionStatus::revisionRequired: return QStringLiteral("revision_required");
    case SubmissionStatus::approved: return QStringLiteral("approved");
    case SubmissionStatus::rejected: return QStringLiteral("rejected");
    case SubmissionStatus::withdrawn: return QStringLiteral("withdrawn");
    case SubmissionStatus::resubmitted: return QStringLiteral("resubmitted");
    }
    return QStringLiteral("submitted");
}

// Searches by calling toWire on each listed member, so a new member has to join this list as well
// as the switch, or its text reads as submitted. The match is exact: "approved" is found,
// "Approved" is not.
SubmissionStatus submissionStatusFromValue(const QString &text) {
    for (const auto status : {SubmissionStatus::draft, SubmissionStatus::submitted, SubmissionStatus::reviewing,
                              SubmissionStatus::revisionRequired, SubmissionStatus::approved, SubmissionStatus::rejected,
                              SubmissionStatus::withdrawn, SubmissionStatus::resubmitted}) {
        if (toWire(status) == text) return status;
    }
    return SubmissionStatus::submitted;
}


// Draft and revision required are neither closed nor pending, so neither test is the negation of
// the other.
bool submissionStatusIsClosed(SubmissionStatus status) {
    return status == SubmissionStatus::approved || status == SubmissionStatus::rejected ||
           status == SubmissionStatus::withdrawn;
}

bool submissionStatusIsPending(SubmissionStatus status) {
    return status == SubmissionStatus::submitted || status == SubmissionStatus::reviewing ||
           status == SubmissionStatus::resubmitted;
}

namespace {

QString submissionText(const Json &json, const char *key, const QString &fallback = {}) {
    return socialjson::readText(json, key).value_or(fallback);
}

// Gives an empty object for a missing key, a null or an array, so callers can look up keys in the
// result without testing its type.
Json submissionObject(const Json &json, const char *key) {
    if (!json.is_object()) return Json::object();
    const auto it = json.find(key);
    return it != json.end() && it->is_object() ? *it : Json::object();
}

// An integer, a real truncated, or a numeric text; anything else (1e300 included) is 1.
qint64 submissionRound(const Json &json) { return socialjson::readInteger(json, "reviewRound").value_or(1); }

// A missing date becomes the epoch, which puts the item last in a list sorted newest first.
QDateTime submissionDate(const Json &json, const char *key) {
    return socialjson::readDateTime(json, key).value_or(QDateTime::fromMSecsSinceEpoch(0));
}

} // namespace

SubmissionWorkRef SubmissionWorkRef::fromJson(const Json &json) {
    SubmissionWorkRef work;
    // The member's own default serves as the fallback, so a reference without a kind stays
    // "novel".
    work.kind = submissionText(json, "kind", work.kind);
    work.id = submissionText(json, "id");
    work.revisionId = submissionText(json, "revisionId");
    work.title = submissionText(json, "title");
    return work;
}

SubmissionItem SubmissionItem::fromJson(const Json &json) {
    SubmissionItem item;
    item.id = submissionText(json, "id");
    item.communityId = submissionText(json, "communityId");
    item.communityKind = submissionText(json, "communityKind", item.communityKind);
    item.submitterId = submissionText(json, "submitterId");
    // Read without a fallback, here and for the notes and ids below, so that absent stays distinct
    // from an empty text.
    item.submitterName = socialjson::readText(json, "submitterName");
    item.work = SubmissionWorkRef::fromJson(submissionObject(json, "work"));
    item.policyId = submissionText(json, "policyId", item.policyId);
    // The type is tested first because at() throws on a non-object and get() on a non-string. A
    // status of 3 or null therefore ends as submitted instead of failing the item.
    item.status = submissionStatusFromValue(json.is_object() && json.contains("status") && json.at("status").is_string()
                                                ? QString::fromStdString(json.at("status").get<std::string>())
                                                : QString());
    item.reason = socialjson::readText(json, "reason");
    item.reviewNote = socialjson::readText(json, "reviewNote");
    item.authorNote = socialjson::readText(json, "authorNote");
    item.reviewerId = socialjson::readText(json, "reviewerId");
    item.resubmittedFromId = socialjson::readText(json, "resubmittedFromId");
    item.previousRevisionId = socialjson::readText(json, "previousRevisionId");
    item.reviewRound = submissionRound(json);
    item.snapshot = submissionObject(json, "snapshot");
    item.createdAt = submissionDate(json, "createdAt");
    item.updatedAt = submissionDate(json, "updatedAt");
    return item;
}

Json SubmissionCreateDraft::toRequestJson() const {
    Json body = Json::object();
    body["communityId"] = json::toStd(communityId);
    body["communityKind"] = json::toStd(communityKind);
    body["policyId"] = json::toStd(policyId);
    body["status"] = "submitted";
    // The key is written even without a note, as an explicit null.
    body["authorNote"] = authorNote ? json::string(*authorNote) : Json(nullptr);
    // A list of pairs that each start with a text becomes a JSON object, not an array.
    body["work"] = Json{{"kind", json::toStd(kind)},
                        {"id", json::toStd(id)},
                        {"revisionId", json::toStd(revisionId)},
                        {"sourceVersion", json::toStd(sourceVersion)},
                        {"title", json::toStd(title)}};
    // Whatever the draft holds, the body carries an object here; a null or an array is replaced by
    // an empty one.
    body["snapshot"] = snapshot.is_object() ? snapshot : Json::object();
    return body;
}

} // namespace inkvale
