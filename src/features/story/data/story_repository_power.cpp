/*
 * Creates power stages and keeps track of which characters stand on them. The character holds the
 * stage it belongs to; the count and names on the stage's node and block are copies derived from
 * that. Assignment therefore saves the characters first and recounts the stages afterwards, inside
 * the same transaction. Seeding from a template adds growth entries to the work's world graph
 * rather than making a graph of its own.
 */
#include "features/story/data/story_repository.h"

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/power_graph.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

QCoro::Task<StoryGraphNode> StoryRepository::addPowerStage(QString workId, QString graphId, QString title,
                                                           Json payload, qint64 sortOrder) {
    const QString kind = QStringLiteral("power_stage");
    // The stage's block and node land together or not at all.
    const StoryTransactionBody<StoryGraphNode> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraphNode> {
        StoryBlockDraft block;
        block.workId = workId;
        block.kind = kind;
        block.title = title;
        block.payload = payload;
        block.sourceType = QStringLiteral("manual");
        block.sourceRefs = QStringList{QStringLiteral("graph:") + graphId};
        co_return co_await _createBlockWithNode(tx, block, graphId, sortOrder);
    };
    co_return co_await _database->transaction(body);
}

// Can be run again for the same work: stages whose names are already present are passed over and
// just the missing ones are added. The graph returned is the row as it was read before the entries
// went in.
QCoro::Task<StoryGraph> StoryRepository::createPowerGraphSeed(std::optional<QString> templateId, QString workId) {
    const PowerGraphTemplate &ladder = findPowerTemplateOrDefault(templateId);
    const QString worldType = QStringLiteral("world_rule");
    const StoryTransactionBody<StoryGraph> body = [&](DatabaseTransaction &tx) -> QCoro::Task<StoryGraph> {
        const StoryGraph world = co_await _ensureAiWorldGraph(tx, workId);
        const StoryGraphBundle bundle = co_await getGraphBundle(tx, world.id);
        // Only growth entries block a name, so a world rule of another category with the same
        // label does not keep a stage out. Stored labels are trimmed before the comparison, the
        // template's names are not.
        QSet<QString> taken;
        for (const StoryGraphNode &node : bundle.nodes) {
            if (node.nodeType == worldType && _worldCategoryOf(node) == WorldEntryCategory::growth) {
                taken.insert(TextRules::trim(node.label));
            }
        }
        // Sort orders advance per created entry, whereas stageIndex follows the template. With
        // stages A, B, C, B already present and next at 10, A gets order 10 and index 0, C gets
        // order 11 and index 2.
        qint64 next = _nextWorldSortOrder(bundle, WorldEntryCategory::growth);
        for (qsizetype i = 0; i < ladder.stages.size(); ++i) {
            const PowerStageTemplate &stage = ladder.stages[i];
            // A skipped stage still counts in the index of the ones after it.
            if (taken.contains(stage.name)) continue;
            // Recorded at once, so a template that repeats a name yields one entry for it.
            taken.insert(stage.name);
            // A stage named X with power value 40 reads "X（战力 40/100）". The same text serves as
            // both content and summary.
            const QString content = stage.name + QStringLiteral("（战力 ") + QString::number(stage.powerValue) +
                                    QStringLiteral("/100）");
            Json payload = Json::object();
            payload["category"] = "growth";
            payload["enabled"] = true;
            payload["content"] = json::string(content);
            payload["summary"] = json::string(content);
            payload["powerValue"] = stage.powerValue;
            payload["templateId"] = json::string(ladder.id);
            payload["stageIndex"] = i;
            payload["characterCount"] = 0;
            payload["sourceType"] = "system";
            const QStringList refs{QStringLiteral("graph:") + world.id};
            const QString source = QStringLiteral("template");
            co_await createWorldEntry(tx, workId, world.id, stage.name, content, payload, source, refs, next++);
        }
        co_return world;
    };
    co_return co_await _database->transaction(body);
}

QCoro::Task<> StoryRepository::assignCharactersToPowerStage(QString stageName, QString stageNodeId,
                                                            QStringList chosenIds, QString workId) {
    co_await _assignCharactersToPowerStage(*_database, stageName, stageNodeId, chosenIds, workId);
}

// Treats chosenIds as the complete list of holders, not as additions. If a and b hold stage S, c
// holds T, and b and c are chosen, then a is cleared, b is saved again and c moves from T to S. An
// empty list takes the stage from everyone holding it.
QCoro::Task<> StoryRepository::_assignCharactersToPowerStage(DatabaseExecutor &executor, QString stageName,
                                                             QString stageNodeId, QStringList chosenIds,
                                                             QString workId) {
    QSet<QString> chosen;
    for (const QString &id : std::as_const(chosenIds)) {
        if (!TextRules::isBlank(id)) chosen.insert(TextRules::trim(id));
    }
    // The saves and the counts they change land together, or not at all.
    const StoryTransactionBody<> body = [&](DatabaseTransaction &tx) -> QCoro::Task<> {
        const QList<StoryCharacterProfile> characters =
            co_await _listCharacterProfilesForScope(tx, StoryCharacterReferenceScope::formal, workId);
        // The target stage is listed up front so that its count is written even when no character
        // holds it yet.
        QStringList touched{stageNodeId};
        for (const StoryCharacterProfile &character : characters) {
            const QString current = character.powerStageNodeId.value_or(QString());
            const bool was = current == stageNodeId;
            const bool isChosen = chosen.contains(character.characterBlockId);
            // Noted before the branch below, while the old stage is still known. A character that
            // moves away leaves its former stage with a count to correct. Characters that are
            // skipped add theirs as well, so those stages are recounted too.
            if (!current.isEmpty()) touched << current;
            StoryCharacterDraftOverrides overrides;
            if (isChosen) {
                overrides.powerStageNodeId = stageNodeId;
                overrides.powerStageName = stageName;
            } else if (was) {
                overrides.powerStageNodeId = QString();
                overrides.powerStageName = QString();
            } else {
                continue;
            }
            co_await _saveCharacter(tx, character.toDraft(overrides), workId);
        }
        // Has to follow the saves: the recount lists the characters again through this transaction
        // and relies on finding their new stages.
        co_await _syncPowerStageCharacterCounts(tx, touched, workId);
    };
    co_await executor.transaction(body);
}

// Counts from the characters as stored instead of adding or subtracting, so repeating the call
// gives the same result. It opens no transaction itself; the caller's executor decides what it is
// grouped with.
QCoro::Task<> StoryRepository::_syncPowerStageCharacterCounts(DatabaseExecutor &executor, QStringList stageIds,
                                                              QString workId) {
    QStringList ids;
    // Trims, drops blanks and removes repeats, keeping the first position. " s1", "s1" and ""
    // leave one id, s1, and so one round of writes.
    for (const QString &id : std::as_const(stageIds)) {
        const QString trimmed = TextRules::trim(id);
        if (!trimmed.isEmpty() && !ids.contains(trimmed)) ids << trimmed;
    }
    if (ids.isEmpty()) co_return;
    const QList<StoryCharacterProfile> characters =
        co_await _listCharacterProfilesForScope(executor, StoryCharacterReferenceScope::formal, workId);
    for (const QString &stageId : std::as_const(ids)) {
        Json names = Json::array();
        qint64 count = 0;
        for (const StoryCharacterProfile &character : characters) {
            // A character without a stage holds no value here, which compares unequal to any id.
            if (character.powerStageNodeId != stageId) continue;
            names.push_back(json::string(character.characterName));
            ++count;
        }
        const SqlValue key(stageId);
        const std::optional<StoryGraphNode> node = co_await _database->storyGraphNodes().findByKey(executor, key);
        // A character can still name a stage whose node is gone. That id is passed over and the
        // other stages are still updated.
        if (!node) continue;
        // Starts from the stored payload and replaces two members, so whatever else the node
        // carries stays.
        Json payload = StoryRepository::decodeObjectOrEmpty(node->payloadJson);
        payload["characterCount"] = count;
        payload["characterNames"] = names;
        co_await updateGraphNode(executor, stageId, std::nullopt, payload, std::nullopt);
        if (!node->blockId) continue;
        const std::optional<StoryBlock> block = co_await getBlock(executor, *node->blockId);
        if (!block) continue;
        // The block's own payload is decoded separately, since copying the node's over it would
        // lose members that exist in the block alone.
        Json blockPayload = StoryRepository::decodeObjectOrEmpty(block->payloadJson);
        blockPayload["characterCount"] = count;
        blockPayload["characterNames"] = names;
        co_await _updateBlockRecord(executor, block->id, blockPayload, std::nullopt, std::nullopt, std::nullopt);
    }
}

// Uses the same formal scope and the same comparison as the recount, so the holders listed here
// are the ones a fresh count would include.
QCoro::Task<QList<StoryCharacterProfile>> StoryRepository::listCharacterProfilesForPowerStage(QString stageNodeId,
                                                                                             QString workId) {
    const QList<StoryCharacterProfile> characters =
        co_await listCharacterProfilesForScope(StoryCharacterReferenceScope::formal, workId);
    QList<StoryCharacterProfile> holders;
    for (const StoryCharacterProfile &character : characters) {
        if (character.powerStageNodeId == stageNodeId) holders << character;
    }
    co_return holders;
}

// Works on the raw character blocks instead of profiles, so it is not limited to the formal scope.
// It neither recounts the stage nor opens a transaction; both are up to the caller.
QCoro::Task<> StoryRepository::_clearPowerStageOfCharacters(DatabaseExecutor &executor, QString workId,
                                                            QString stageNodeId) {
    const QList<StoryBlock> blocks =
        co_await _database->storyBlocks().listByWorkAndKind(executor, workId, QStringLiteral("character"));
    for (const StoryBlock &block : blocks) {
        Json payload = StoryRepository::decodeObjectOrEmpty(block.payloadJson);
        const auto stage = payload.find("powerStageNodeId");
        // The type is tested before the value is taken, because reading a string out of a null or
        // a number throws. A block already cleared holds null and is therefore left alone on a
        // second run.
        if (stage == payload.end() || !stage->is_string() || json::toQString(stage->get<std::string>()) != stageNodeId) {
            continue;
        }
        payload["powerStageNodeId"] = nullptr;
        payload["powerStageName"] = nullptr;
        co_await _updateBlockRecord(executor, block.id, payload, std::nullopt, std::nullopt, std::nullopt);
    }
}

} // namespace inkvale
