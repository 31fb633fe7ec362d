/*
 * Creates, reads, updates and deletes story blocks, lists a work's events in chapter order, and
 * decodes loosely shaped JSON. Overloads without an executor pass the database itself, while the
 * others run on the caller's executor and can so join its transaction. World rules must pass a
 * title and content check before they are written. Updates and cascading deletes read and write
 * inside one transaction of their own on that executor.
 */
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_refusal.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/world_entry_validation.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// The content of a world rule: the payload's "content" when it is given (it must be a
// text), else the fallback.
QString storyBlocksWorldRuleContent(const Json &payload, const QString &fallback) {
    if (!payload.is_object()) return fallback;
    const auto content = payload.find("content");
    // Only a missing or null "content" uses the fallback. An empty text counts as given and is
    // returned as it is.
    if (content == payload.end() || content->is_null()) return fallback;
    if (!content->is_string()) {
        throw AppException(QStringLiteral("type_error"), QStringLiteral("The world rule's \"content\" is not a text."));
    }
    return json::toQString(content->get<std::string>());
}

// worldEntryRefusal decides; its reason, if it returns one, is thrown as a StoryRefusal, so
// callers must run this before they write.
void storyBlocksRequireWorldEntry(const QString &title, const QString &content) {
    if (const auto refusal = worldEntryRefusal(title, content)) throw StoryRefusal::worldEntry(*refusal);
}

// An event's chapter place; events without a chapter (or of a chapter that is gone) last.
qint64 storyBlocksEventPlace(const QHash<QString, qint64> &orderOf, const StoryBlock &block) {
    // 1073741824, so these events sort after every chapter whose sort order is below that.
    constexpr qint64 withoutChapter = qint64(1) << 30;
    return block.chapterId ? orderOf.value(*block.chapterId, withoutChapter) : withoutChapter;
}

QString storyBlocksRefsJson(const QStringList &refs) {
    // Starting from an explicit array keeps an empty list an array; a default Json value would be
    // null.
    Json list = Json::array();
    for (const QString &ref : refs) list.push_back(json::string(ref));
    return json::dump(list);
}

} // namespace

// ---- JSON routines

Json StoryRepository::_decodeObject(const QString &text) {
    // A parse failure is not caught here and reaches the caller, unlike in decodeObjectOrEmpty.
    // Valid JSON of another kind, such as a list, becomes an empty object.
    const Json value = json::parse(text);
    return value.is_object() ? value : Json::object();
}

Json StoryRepository::_coerceObjectMap(const Json &value) { return value.is_object() ? value : Json::object(); }

Json StoryRepository::decodeObjectOrEmpty(const QString &text) {
    // Text that does not parse and JSON that is not an object give the same empty object, so
    // callers can look up keys without checking first.
    const std::optional<Json> value = json::tryParse(text);
    return value && value->is_object() ? *value : Json::object();
}

// Gets one line of text out of a plain value or an object. An object gives its "description", or
// its "text" if the former is missing or null: {"description": null, "text": " key "} gives "key".
// Nothing is returned for null or blank results.
std::optional<QString> StoryRepository::_openThreadText(const Json &value) {
    Json picked = value;
    if (value.is_object()) {
        const auto description = value.find("description");
        if (description != value.end() && !description->is_null()) {
            picked = *description;
        } else {
            const auto text = value.find("text");
            picked = text != value.end() ? *text : Json(nullptr);
        }
    }
    if (picked.is_null()) return std::nullopt;
    // Values that are not texts are kept in their JSON form, so the number 42 becomes "42".
    const QString text = TextRules::trim(picked.is_string() ? json::toQString(picked.get<std::string>())
                                                            : json::toQString(picked.dump()));
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Keeps the first three usable items. Blank and null items are skipped without counting: ["", "a",
// null, "b", "c", "d"] gives a, b, c. Anything but an array gives an empty list.
QStringList StoryRepository::_stringList(const Json &value) {
    QStringList result;
    if (!value.is_array()) return result;
    for (const Json &item : value) {
        if (const auto text = _openThreadText(item)) {
            result << *text;
            if (result.size() == 3) break;
        }
    }
    return result;
}

// ---- Blocks

QCoro::Task<StoryBlock> StoryRepository::createBlock(StoryBlockDraft draft) {
    co_return co_await _createBlock(*_database, draft);
}

QCoro::Task<StoryBlock> StoryRepository::_createBlock(DatabaseExecutor &executor, StoryBlockDraft draft) {
    // Checked before the insert, so a refused world rule leaves no row. The summary stands in when
    // the payload has no content.
    if (draft.kind == QStringLiteral("world_rule")) {
        storyBlocksRequireWorldEntry(draft.title, storyBlocksWorldRuleContent(draft.payload, draft.summary));
    }
    const qint64 now = _now();
    const QString blockId = newId();
    // The creation and update times are the same value, so a new block reads as not yet changed.
    StoryBlocksCompanion change = StoryBlocksCompanion::insert(blockId, draft.workId, draft.kind, now, now);
    change.chapterId = draft.chapterId;
    change.title = draft.title;
    change.summary = draft.summary;
    change.payloadJson = json::dump(draft.payload);
    change.sourceType = draft.sourceType;
    change.sourceRefJson = storyBlocksRefsJson(draft.sourceRefs);
    change.sourceHash = draft.sourceHash;
    change.confidence = ColumnValue<double>::null();
    co_await _database->storyBlocks().insert(executor, change);
    const SqlValue key(blockId);
    // The row is read back through the same executor, so the caller gets the block as stored, and
    // an insert inside an open transaction is visible to the read.
    co_return co_await _database->storyBlocks().getByKeyOrThrow(executor, key);
}

QCoro::Task<> StoryRepository::updateBlock(QString blockId, std::optional<Json> payload,
                                           std::optional<QString> sourceType, std::optional<QString> summary,
                                           std::optional<QString> title) {
    co_await _updateBlockRecord(blockId, payload, sourceType, summary, title);
}

QCoro::Task<> StoryRepository::updateBlock(DatabaseExecutor &executor, QString blockId, std::optional<Json> payload,
                                           std::optional<QString> sourceType, std::optional<QString> summary,
                                           std::optional<QString> title) {
    co_await _updateBlockRecord(executor, blockId, payload, sourceType, summary, title);
}

QCoro::Task<> StoryRepository::_updateBlockRecord(QString blockId, std::optional<Json> payload,
                                                  std::optional<QString> sourceType, std::optional<QString> summary,
                                                  std::optional<QString> title) {
    co_await _updateBlockRecord(*_database, blockId, payload, sourceType, summary, title);
}

// All update overloads end here. An empty optional leaves its column as it is, and a block that
// does not exist makes getByKeyOrThrow fail the transaction.
QCoro::Task<> StoryRepository::_updateBlockRecord(DatabaseExecutor &executor, QString blockId,
                                                  std::optional<Json> payload, std::optional<QString> sourceType,
                                                  std::optional<QString> summary, std::optional<QString> title) {
    const qint64 now = _now();
    // Read and written in one transaction: two updates never both write the same revision.
    const StoryTransactionBody<> body = [&, now](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(blockId);
        const StoryBlock block = co_await _database->storyBlocks().getByKeyOrThrow(tx, key);
        if (block.kind == QStringLiteral("world_rule")) {
            const bool contentGiven =
                payload && payload->is_object() && payload->contains("content") && !payload->at("content").is_null();
            // A world rule is checked again only if the update brings a title, a summary or
            // content; changing just the source type skips it. The stored title and summary fill
            // in for those not given.
            if (title || summary || contentGiven) {
                const QString content =
                    storyBlocksWorldRuleContent(payload.value_or(Json::object()), summary.value_or(block.summary));
                storyBlocksRequireWorldEntry(title.value_or(block.title), content);
            }
        }
        StoryBlocksCompanion change;
        if (title) change.title = *title;
        if (summary) change.summary = *summary;
        // The given payload replaces the stored one as a whole; keys it lacks are not carried
        // over.
        if (payload) change.payloadJson = json::dump(*payload);
        if (sourceType) change.sourceType = *sourceType;
        // The revision goes up by one on every call, from 4 to 5 for example, even if no other
        // value is given.
        change.revision = block.revision + 1;
        change.updatedAt = now;
        co_await _database->storyBlocks().updateByKey(tx, change, key);
    };
    // The lambda holds references to this method's parameters, and its coroutine reads them
    // through body. Both must stay alive until the transaction ends, which awaiting it here
    // ensures.
    co_await executor.transaction(body);
}

QCoro::Task<std::optional<StoryBlock>> StoryRepository::getBlock(QString blockId) {
    co_return co_await getBlock(*_database, blockId);
}

QCoro::Task<std::optional<StoryBlock>> StoryRepository::getBlock(DatabaseExecutor &executor, QString blockId) {
    const SqlValue key(blockId);
    // A missing block gives an empty optional, not an error.
    co_return co_await _database->storyBlocks().findByKey(executor, key);
}

QCoro::Task<> StoryRepository::deleteBlockCascade(QString blockId) {
    co_await deleteBlockCascade(*_database, blockId);
}

QCoro::Task<> StoryRepository::deleteBlockCascade(DatabaseExecutor &executor, QString blockId) {
    // The nodes are collected in the deleting transaction: a node added meanwhile goes too.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const SqlValue key(blockId);
        const std::optional<StoryBlock> block = co_await _database->storyBlocks().findByKey(tx, key);
        // Deleting a block that is already gone does nothing and is not an error.
        if (!block) co_return;
        const QList<StoryGraphNode> nodes = co_await _database->storyGraphNodes().listByBlock(tx, blockId);
        // Edges are found by the ids of the nodes they join, so the ids are gathered before
        // anything is deleted. Edges go in both directions, since a node can be at either end,
        // then the nodes, then the block. A block without nodes skips straight to the last step.
        if (!nodes.isEmpty()) {
            QStringList nodeIds;
            for (const StoryGraphNode &node : nodes) nodeIds << node.id;
            const QString from = QStringLiteral("from_node_id");
            const QString to = QStringLiteral("to_node_id");
            const QString id = QStringLiteral("id");
            co_await _database->storyGraphEdges().deleteWhereIn(tx, from, nodeIds);
            co_await _database->storyGraphEdges().deleteWhereIn(tx, to, nodeIds);
            co_await _database->storyGraphNodes().deleteWhereIn(tx, id, nodeIds);
        }
        co_await _database->storyBlocks().deleteByKey(tx, key);
    };
    co_await executor.transaction(body);
}

QCoro::Task<QList<StoryBlock>> StoryRepository::listEventBlocks(QString workId) {
    const QString kind = QStringLiteral("event");
    QList<StoryBlock> blocks = co_await _database->storyBlocks().listByWorkAndKind(*_database, workId, kind);
    // Without events there is nothing to place, so the chapters are not read.
    if (blocks.isEmpty()) co_return blocks;
    const QList<StoryChapter> chapters = co_await listChapters(workId);
    QHash<QString, qint64> orderOf;
    for (const StoryChapter &chapter : chapters) orderOf.insert(chapter.id, chapter.sortOrder);
    // Orders by chapter place, then by latest update. With chapter A before B, events B at time 5,
    // A at 3, A at 9 and one without a chapter come out as A 9, A 3, B 5, then the last. Equal
    // times in the same place keep the order the table returned.
    std::stable_sort(blocks.begin(), blocks.end(), [&orderOf](const StoryBlock &a, const StoryBlock &b) {
        const qint64 left = storyBlocksEventPlace(orderOf, a);
        const qint64 right = storyBlocksEventPlace(orderOf, b);
        if (left != right) return left < right;
        return a.updatedAt > b.updatedAt;
    });
    co_return blocks;
}

} // namespace inkvale
