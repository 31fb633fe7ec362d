/*
 * Converts a work to a JSON object and back, with one member name per field shared by both
 * directions. Writing emits each member even when its value is absent, while reading starts from a
 * default-built work and overwrites it field by field. A new field therefore needs a line in both
 * methods, or it falls back to its default after a round trip.
 */
#include "features/story/domain/plumet_work.h"

#include <type_traits>

namespace inkvale {

namespace {
// Gives null for an absent value and the converted value otherwise. The branch is picked at
// compile time because text has to pass through json::string while numbers construct a Json
// directly. For example, a plannedWordsPerChapter of 3000 becomes the number 3000, and none
// becomes null.
template <typename T>
Json plumetWorkOptional(const std::optional<T> &value) {
    if (!value) return Json(nullptr);
    if constexpr (std::is_same_v<T, QString>) {
        return json::string(*value);
    } else {
        return Json(*value);
    }
}
} // namespace

Json PlumetWork::toJson() const {
    Json json = Json::object();
    json["id"] = json::string(id);
    json["title"] = json::string(title);
    json["author"] = json::string(author);
    json["primaryGenre"] = json::string(primaryGenre);
    json["wordCount"] = wordCount;
    json["isModelEssay"] = isModelEssay;
    json["typeTag"] = plumetWorkOptional(typeTag);
    json["estimatedWords"] = plumetWorkOptional(estimatedWords);
    json["autoChapterNumbering"] = autoChapterNumbering;
    json["chapterNumberStyle"] = json::string(chapterNumberStyle);
    json["plannedWordsPerChapter"] = plumetWorkOptional(plannedWordsPerChapter);
    json["coverUri"] = json::string(coverUri);
    json["remoteCoverUrl"] = plumetWorkOptional(remoteCoverUrl);
    json["chapterCount"] = chapterCount;
    json["currentChapterCount"] = currentChapterCount;
    json["summary"] = json::string(summary);
    json["isArchived"] = isArchived;
    json["trashedAt"] = plumetWorkOptional(trashedAt);
    json["updatedAt"] = updatedAt;
    return json;
}

PlumetWork PlumetWork::fromJson(const Json &json) {
    PlumetWork work;
    work.id = json::readString(json, "id");
    work.title = json::readString(json, "title");
    work.author = json::readString(json, "author");
    // The struct's own initial value is handed in as the fallback, so "long-novel" is spelled only
    // in the header. chapterNumberStyle below does the same with "chapter-arabic".
    work.primaryGenre = json::readString(json, "primaryGenre", work.primaryGenre);
    work.wordCount = json::readInt(json, "wordCount");
    work.isModelEssay = json::readBool(json, "isModelEssay");
    work.typeTag = json::readOptionalString(json, "typeTag");
    work.estimatedWords = json::readOptionalString(json, "estimatedWords");
    work.autoChapterNumbering = json::readBool(json, "autoChapterNumbering");
    work.chapterNumberStyle = json::readString(json, "chapterNumberStyle", work.chapterNumberStyle);
    work.plannedWordsPerChapter = json::readOptionalInt(json, "plannedWordsPerChapter");
    work.coverUri = json::readString(json, "coverUri");
    work.remoteCoverUrl = json::readOptionalString(json, "remoteCoverUrl");
    work.chapterCount = json::readInt(json, "chapterCount");
    work.currentChapterCount = json::readInt(json, "currentChapterCount");
    work.summary = json::readString(json, "summary");
    work.isArchived = json::readBool(json, "isArchived");
    work.trashedAt = json::readOptionalInt(json, "trashedAt");
    work.updatedAt = json::readInt(json, "updatedAt");
    return work;
}

} // namespace inkvale
