/*
 * Turns a chapter into a JSON object and back, using the same nine member names in both
 * directions. The kind travels as its storage name, not as a number. A name changed in one method
 * must change in the other, or that value is not read back.
 */
#include "features/story/domain/plumet_chapter.h"

namespace inkvale {

Json PlumetChapter::toJson() const {
    Json json = Json::object();
    json["id"] = json::string(id);
    json["workId"] = json::string(workId);
    json["sortOrder"] = sortOrder;
    json["title"] = json::string(title);
    json["kind"] = json::string(toStorage(kind));
    json["wordCount"] = wordCount;
    // None is written as an explicit null, so the member is there either way. A summary that is
    // set but empty goes out as text.
    json["summary"] = summary ? json::string(*summary) : Json(nullptr);
    json["createdAt"] = createdAt;
    json["updatedAt"] = updatedAt;
    return json;
}

PlumetChapter PlumetChapter::fromJson(const Json &json) {
    PlumetChapter chapter;
    chapter.id = json::readString(json, "id");
    chapter.workId = json::readString(json, "workId");
    chapter.sortOrder = json::readInt(json, "sortOrder");
    chapter.title = json::readString(json, "title");
    chapter.kind = plumetChapterKindFromStorage(json::readString(json, "kind"));
    chapter.wordCount = json::readInt(json, "wordCount");
    chapter.summary = json::readOptionalString(json, "summary");
    chapter.createdAt = json::readInt(json, "createdAt");
    chapter.updatedAt = json::readInt(json, "updatedAt");
    return chapter;
}

} // namespace inkvale
