/*
 * Writes a region account as a JSON object, building its three lists first and then moving them in
 * beside the scalar members, with list order kept as given.
 */
#include "features/ai/domain/book_region_navigation.h"

namespace inkvale {

Json BookRegionNavigation::toJson() const {
    // Starting from an explicit array makes an empty list come out as [], where a default Json
    // would be null.
    Json threads = Json::array();
    for (const QString &thread : openThreads) threads.push_back(json::string(thread));
    Json turnList = Json::array();
    for (const QString &turn : turns) turnList.push_back(json::string(turn));
    Json boundaries = Json::array();
    for (qint64 chapter : boundaryChapters) boundaries.push_back(chapter);
    Json object = Json::object();
    object["startChapter"] = startChapter;
    object["endChapter"] = endChapter;
    object["summary"] = json::string(summary);
    object["openThreads"] = std::move(threads);
    object["turns"] = std::move(turnList);
    object["boundaryChapters"] = std::move(boundaries);
    object["sourceFingerprint"] = json::string(sourceFingerprint);
    return object;
}

} // namespace inkvale
