/*
 * Converts one work and its dependent rows to a JSON payload and converts single JSON records back
 * to companion rows. On the way out, build() collects the output of the record functions, while
 * the caller prepares attachments and the cover beforehand. On the way back, each row function
 * reads one record, and the caller passes in values the record does not supply, such as the work
 * id and file paths. The two directions share nothing but the member names, so a key renamed on
 * one side must be renamed on the other.
 */
#include "features/cloud_backup/data/portable_work_payload.h"

#include "features/cloud_backup/domain/portable_backup_errors.h"
#include "features/cloud_backup/domain/portable_backup_json.h"
#include "features/cloud_backup/domain/portable_backup_object.h"
#include "features/cloud_backup/domain/portable_payload_reader.h"
#include "shared/data/path_segment.h"

namespace inkvale {

namespace portable_work_payload {

namespace {
using namespace portable_payload;

// These overloads have to stand before the templates below: QString and the number types bring in
// no lookup of this namespace, so a later overload would not be found. The match should also be
// exact, since a plain int or bool converts equally well to qint64 and double and the call would
// be ambiguous.
Json value(const QString &text) { return portableJsonText(text); }
Json value(qint64 number) { return Json(number); }
Json value(double number) { return Json(number); }
// Unwraps and dispatches again on the inner type. An empty optional becomes an explicit null, so
// its key stays in the record: plannedWordCount of 80000 is written as that number, an unset one
// as null.
template <typename T>
Json value(const std::optional<T> &optional) {
    return optional ? value(*optional) : Json(nullptr);
}

// Builds a record member by member, in the order of the calls.
class Record {
public:
    // Returns the record itself so that calls can be chained on a temporary. Using the same key
    // twice keeps the later value.
    template <typename T>
    Record &operator()(const char *key, const T &member) {
        _object[key] = value(member);
        return *this;
    }
    // Moves the finished object out, so it has to be the last call of a chain. Returning by value
    // matters, because the temporary Record is gone at the end of the full expression.
    Json take() { return std::move(_object); }

private:
    // Starts as an object, so a record without members would be {} and not null.
    Json _object = Json::object();
};
} // namespace

// Written into the payload by build(). It is a fixed list, not derived from the rows, so it names
// storyWorkCovers even for a work without a cover, and a new entity type must be added both here
// and in build().
Json includedEntityTypes() {
    return Json::array({"storyWorks", "storyWorkCovers", "storyChapters", "storyChapterCards", "storyBlocks",
                        "storyGraphs", "storyGraphNodes", "storyGraphEdges"});
}

// Declares what the payload leaves out. Nothing is filtered by this list; build() simply has no
// step for these types.
Json excludedEntityTypes() {
    return Json::array({"storyContentSnapshots", "storyProjections", "storySuggestions", "aiAnalysisRuns",
                        "storyPublishedWorks", "storyPublishedRevisions", "storyPublishedUnits",
                        "storyPublishedAssets"});
}

// Writes the id, although workRow() does not read it back. tagsJson is passed on as text and is
// not parsed into nested JSON, as with the other members ending in Json.
Json workRecord(const StoryWork &row) {
    return Record()("id", row.id)("title", row.title)("author", row.author)("subtitle", row.subtitle)(
               "summary", row.summary)("status", row.status)("primaryGenre", row.primaryGenre)("tagsJson", row.tagsJson)(
               "wordCount", row.wordCount)("chapterCount", row.chapterCount)("plannedWordCount", row.plannedWordCount)(
               "plannedWordsPerChapter", row.plannedWordsPerChapter)("plannedChapterCount", row.plannedChapterCount)(
               "revision", row.revision)("lastOpenedAt", row.lastOpenedAt)("sourceType", row.sourceType)(
               "createdAt", row.createdAt)("updatedAt", row.updatedAt)
        .take();
}

// Carries neither the work id nor a content path; chapterRow() takes both as arguments instead.
// The chapter's own id and parentId are kept, so parent links still match after a round trip.
Json chapterRecord(const StoryChapter &row) {
    return Record()("id", row.id)("parentId", row.parentId)("kind", row.kind)("title", row.title)(
               "sortOrder", row.sortOrder)("status", row.status)("contentFormat", row.contentFormat)(
               "contentHash", row.contentHash)("wordCount", row.wordCount)("summary", row.summary)(
               "summarySource", row.summarySource)("summaryUpdatedAt", row.summaryUpdatedAt)("revision", row.revision)(
               "lastEditedAt", row.lastEditedAt)("createdAt", row.createdAt)("updatedAt", row.updatedAt)
        .take();
}

Json attachmentRecord(const QString &sourcePath, const QString &logicalPath, const QString &assetPath) {
    return Record()("sourcePath", sourcePath)("logicalPath", logicalPath)("assetPath", assetPath).take();
}

Json chapterCardRecord(const StoryChapterCard &row) {
    return Record()("chapterId", row.chapterId)("functionKind", row.functionKind)("signalsJson", row.signalsJson)(
               "openThreadsJson", row.openThreadsJson)("contentHash", row.contentHash)("updatedAt", row.updatedAt)
        .take();
}

// confidence goes through the double overload, or becomes null when unset, and is read back with
// optionalNumber().
Json blockRecord(const StoryBlock &row) {
    return Record()("id", row.id)("chapterId", row.chapterId)("kind", row.kind)("title", row.title)(
               "summary", row.summary)("payloadJson", row.payloadJson)("sourceType", row.sourceType)(
               "sourceRefJson", row.sourceRefJson)("sourceHash", row.sourceHash)("confidence", row.confidence)(
               "revision", row.revision)("createdAt", row.createdAt)("updatedAt", row.updatedAt)
        .take();
}

Json graphRecord(const StoryGraph &row) {
    return Record()("id", row.id)("kind", row.kind)("title", row.title)("status", row.status)("revision", row.revision)(
               "activeSnapshotId", row.activeSnapshotId)("payloadJson", row.payloadJson)("createdAt", row.createdAt)(
               "updatedAt", row.updatedAt)
        .take();
}

// A node has no work id of its own here; it is tied to the work through graphId, which has to
// match the id of a graph record.
Json graphNodeRecord(const StoryGraphNode &row) {
    return Record()("id", row.id)("graphId", row.graphId)("blockId", row.blockId)("nodeType", row.nodeType)(
               "label", row.label)("payloadJson", row.payloadJson)("sortOrder", row.sortOrder)(
               "createdAt", row.createdAt)("updatedAt", row.updatedAt)
        .take();
}

Json graphEdgeRecord(const StoryGraphEdge &row) {
    return Record()("id", row.id)("graphId", row.graphId)("fromNodeId", row.fromNodeId)("toNodeId", row.toNodeId)(
               "edgeType", row.edgeType)("label", row.label)("payloadJson", row.payloadJson)("createdAt", row.createdAt)(
               "updatedAt", row.updatedAt)
        .take();
}

// Stores no design, image or thumbnail path; coverRow() receives those as arguments.
Json coverRecord(const StoryWorkCover &row, const std::optional<QString> &backgroundSourcePath) {
    Json record = Record()("coverId", row.coverId)("storageType", row.storageType)("metadataJson", row.metadataJson)(
                      "createdAt", row.createdAt)("updatedAt", row.updatedAt)
                      .take();
    // Set directly because a bool has no exact value() overload. It reflects whether a path was
    // given, not its text, so a present but empty string still yields true.
    record["hasBackground"] = backgroundSourcePath.has_value();
    // Unlike the optional members of the other records, a missing background path drops the key
    // instead of writing null.
    if (backgroundSourcePath) record["backgroundSourcePath"] = portableJsonText(*backgroundSourcePath);
    return record;
}

// Assembles the whole payload from rows that must already belong to the same work; no ids are
// compared here.
Json build(const Rows &rows) {
    // Starting from an array makes an empty list come out as [] rather than null. The converter's
    // type is deduced from the function name, so the record functions passed here cannot be
    // overloaded.
    const auto list = [](const auto &records, auto toRecord) {
        Json array = Json::array();
        for (const auto &record : records) array.push_back(toRecord(record));
        return array;
    };
    Json payload = Json::object();
    payload["includedEntityTypes"] = includedEntityTypes();
    payload["excludedEntityTypes"] = excludedEntityTypes();
    payload["work"] = workRecord(rows.work);
    payload["chapters"] = list(rows.chapters, chapterRecord);
    // Already JSON when it arrives, so it is copied unchanged; the same holds for the cover below.
    payload["attachments"] = rows.attachments;
    payload["chapterCards"] = list(rows.chapterCards, chapterCardRecord);
    payload["blocks"] = list(rows.blocks, blockRecord);
    payload["graphs"] = list(rows.graphs, graphRecord);
    payload["graphNodes"] = list(rows.graphNodes, graphNodeRecord);
    payload["graphEdges"] = list(rows.graphEdges, graphEdgeRecord);
    // A work without a cover has no "cover" key at all, so a reader must test for the key.
    if (rows.cover) payload["cover"] = *rows.cover;
    return payload;
}

// The record's id is not copied to the row, so the caller has to deal with the work's identity.
// The cover URI likewise comes from the caller. Counts, revision and timestamps are read as
// required, while descriptive texts come with a fallback.
StoryWorksCompanion workRow(const Json &record, const std::optional<QString> &coverUri) {
    StoryWorksCompanion row;
    row.title = requiredText(record, "title");
    row.author = text(record, "author", QString());
    row.subtitle = text(record, "subtitle", QString());
    row.summary = text(record, "summary", QString());
    row.coverUri = coverUri;
    row.status = text(record, "status", QStringLiteral("draft"));
    row.primaryGenre = text(record, "primaryGenre", QString());
    // The fallback is valid JSON text of the expected shape: an empty array here, an empty object
    // for members such as payloadJson.
    row.tagsJson = text(record, "tagsJson", QStringLiteral("[]"));
    row.wordCount = requiredInteger(record, "wordCount");
    row.chapterCount = requiredInteger(record, "chapterCount");
    row.plannedWordCount = optionalInteger(record, "plannedWordCount");
    row.plannedWordsPerChapter = optionalInteger(record, "plannedWordsPerChapter");
    row.plannedChapterCount = optionalInteger(record, "plannedChapterCount");
    row.revision = requiredInteger(record, "revision");
    row.lastOpenedAt = optionalInteger(record, "lastOpenedAt");
    row.sourceType = text(record, "sourceType", QStringLiteral("user"));
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

// Keeps the chapter id from the record but attaches the chapter to the given workId, which may
// differ from the id in the work record.
StoryChaptersCompanion chapterRow(const Json &record, const QString &workId, const std::optional<QString> &contentPath) {
    StoryChaptersCompanion row;
    row.id = requiredText(record, "id");
    row.workId = workId;
    row.parentId = optionalText(record, "parentId");
    row.kind = text(record, "kind", QStringLiteral("chapter"));
    row.title = requiredText(record, "title");
    row.sortOrder = requiredInteger(record, "sortOrder");
    row.status = text(record, "status", QStringLiteral("draft"));
    row.contentPath = contentPath;
    // Stored as the record gives it. The markdown default of chapterFormat() is not applied to the
    // row.
    row.contentFormat = optionalText(record, "contentFormat");
    row.contentHash = optionalText(record, "contentHash");
    row.wordCount = requiredInteger(record, "wordCount");
    row.summary = text(record, "summary", QString());
    row.summarySource = text(record, "summarySource", QStringLiteral("manual"));
    row.summaryUpdatedAt = optionalInteger(record, "summaryUpdatedAt");
    row.revision = requiredInteger(record, "revision");
    row.lastEditedAt = optionalInteger(record, "lastEditedAt");
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

// Identified by chapterId, which must be the id of a chapter record from the same payload, since
// ids are not remapped here.
StoryChapterCardsCompanion chapterCardRow(const Json &record, const QString &workId) {
    StoryChapterCardsCompanion row;
    row.chapterId = requiredText(record, "chapterId");
    row.workId = workId;
    row.functionKind = text(record, "functionKind", QString());
    row.signalsJson = text(record, "signalsJson", QStringLiteral("{}"));
    row.openThreadsJson = text(record, "openThreadsJson", QStringLiteral("[]"));
    row.contentHash = text(record, "contentHash", QString());
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

// chapterId is optional, so a block can belong to the work without belonging to a chapter.
// sourceType falls back to "manual" here, whereas workRow() uses "user".
StoryBlocksCompanion blockRow(const Json &record, const QString &workId) {
    StoryBlocksCompanion row;
    row.id = requiredText(record, "id");
    row.workId = workId;
    row.chapterId = optionalText(record, "chapterId");
    row.kind = requiredText(record, "kind");
    row.title = text(record, "title", QString());
    row.summary = text(record, "summary", QString());
    row.payloadJson = text(record, "payloadJson", QStringLiteral("{}"));
    row.sourceType = text(record, "sourceType", QStringLiteral("manual"));
    row.sourceRefJson = text(record, "sourceRefJson", QStringLiteral("[]"));
    row.sourceHash = optionalText(record, "sourceHash");
    row.confidence = optionalNumber(record, "confidence");
    row.revision = requiredInteger(record, "revision");
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

StoryGraphsCompanion graphRow(const Json &record, const QString &workId) {
    StoryGraphsCompanion row;
    row.id = requiredText(record, "id");
    row.workId = workId;
    row.kind = requiredText(record, "kind");
    row.title = requiredText(record, "title");
    row.status = text(record, "status", QStringLiteral("draft"));
    row.revision = requiredInteger(record, "revision");
    row.activeSnapshotId = optionalText(record, "activeSnapshotId");
    row.payloadJson = text(record, "payloadJson", QStringLiteral("{}"));
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

StoryGraphNodesCompanion graphNodeRow(const Json &record) {
    StoryGraphNodesCompanion row;
    row.id = requiredText(record, "id");
    row.graphId = requiredText(record, "graphId");
    row.blockId = optionalText(record, "blockId");
    row.nodeType = requiredText(record, "nodeType");
    row.label = requiredText(record, "label");
    row.payloadJson = text(record, "payloadJson", QStringLiteral("{}"));
    row.sortOrder = requiredInteger(record, "sortOrder");
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

// Both end nodes are required, and their ids are taken over unchanged. Whether they exist among
// the nodes is not checked here.
StoryGraphEdgesCompanion graphEdgeRow(const Json &record) {
    StoryGraphEdgesCompanion row;
    row.id = requiredText(record, "id");
    row.graphId = requiredText(record, "graphId");
    row.fromNodeId = requiredText(record, "fromNodeId");
    row.toNodeId = requiredText(record, "toNodeId");
    row.edgeType = requiredText(record, "edgeType");
    row.label = text(record, "label", QString());
    row.payloadJson = text(record, "payloadJson", QStringLiteral("{}"));
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

// Takes the cover id from the argument and ignores the coverId in the record, so the row and the
// three paths can refer to newly stored files.
StoryWorkCoversCompanion coverRow(const Json &record, const QString &workId, const QString &coverId,
                                  const QString &designPath, const QString &imagePath, const QString &thumbnailPath) {
    StoryWorkCoversCompanion row;
    row.workId = workId;
    row.coverId = coverId;
    row.designPath = designPath;
    row.imagePath = imagePath;
    row.thumbnailPath = thumbnailPath;
    row.storageType = text(record, "storageType", QStringLiteral("local"));
    row.metadataJson = text(record, "metadataJson", QStringLiteral("{}"));
    row.createdAt = requiredInteger(record, "createdAt");
    row.updatedAt = requiredInteger(record, "updatedAt");
    return row;
}

// Falls back to markdown whenever parsing yields no format, so the caller always has one to pass
// to portableChapterFileId().
ChapterContentFormat chapterFormat(const Json &record) {
    return tryParseChapterContentFormat(optionalText(record, "contentFormat")).value_or(ChapterContentFormat::markdown);
}

} // namespace portable_work_payload

// Returns the chapter id for use in a file name, or throws instead of altering it. The format
// matters because its extension is part of the checked path.
QString portableChapterFileId(const Json &record, ChapterContentFormat format) {
    const QString id = portable_payload::requiredText(record, "id");
    // The id must be a valid single segment before it is joined, and the joined path must then be
    // valid too. For id "c1" the second test sees "chapters/c1" followed by the extension; no dot
    // is added here, so extensionOf() has to supply it.
    if (!isValidPathSegment(id) ||
        !isValidPortableLogicalPath(QStringLiteral("chapters/") + id + extensionOf(format))) {
        throw PortableBackupFormatError(QStringLiteral("portable_backup_payload_invalid"));
    }
    return id;
}

} // namespace inkvale
