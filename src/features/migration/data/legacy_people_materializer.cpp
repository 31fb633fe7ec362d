/*
 * Writes an import plan's characters, and a bond graph for a work with descriptions around its
 * protagonist, into the app database, along with a receipt by which a repeat is recognised.
 * peopleRowsOf first derives protagonists, descriptions and ids from the plan alone, and
 * materialize checks them against the work links, the stored receipt and the database. Only then
 * does appendWorkRows turn the works into insert statements, which go out in one batch with the
 * new receipt. The ids are thus known before anything is written, and the receipt lists them so
 * that a later call can count the rows again.
 */
#include "features/migration/data/legacy_people_materializer.h"

#include "app/platform/app_clock.h"
#include "data/database/app_database.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/data/legacy_import_sql.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "features/story/domain/bond_graph_format.h"
#include "shared/data/json_support.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

namespace inkvale {

namespace {

// Goes into the node payload of characters other than the protagonist, who gets
// bond::protagonistColor.
constexpr quint32 legacyPeopleCharacterColor = 0xFF56B98Cu;

[[noreturn]] void failPeopleWrite(const char *code) {
    throw LegacyPeopleMaterializationException(QString::fromLatin1(code));
}

QString peopleTable(const char *name) { return QString::fromLatin1(name); }

// What one work of the plan writes, derived from the plan alone.
struct LegacyPeopleWorkRows {
    // Both pointers lead into the plan and own nothing, so the plan must outlive these rows. The
    // protagonist is later recognised by comparing addresses, which a copied character would fail.
    const LegacyPeopleWorkImportPlan *work = nullptr;
    const LegacyPeopleCharacterImportPlan *protagonist = nullptr;
    // Target character id to the first non-blank description between it and the protagonist.
    QHash<QString, QString> descriptions;
    // True when the work has characters and at least one description. Otherwise the ids below stay
    // empty and only character blocks are written.
    bool hasGraph = false;
    QString graphId;
    QString timelineId;
    QStringList nodeIds;  // one per character, in plan order
    QStringList edgeIds;  // one per character with a description, in plan order
};

// The id lists here span all works of the plan. They are what materialize tests for duplicates and
// collisions and records in the receipt. Unlike the list of a single work, nodeIds here also holds
// the timeline ids.
struct LegacyPeopleRows {
    std::vector<LegacyPeopleWorkRows> works;
    QStringList characterIds;
    QStringList graphIds;
    QStringList nodeIds;
    QStringList edgeIds;
};

// The first character of the lead tier wins, even if more follow; without a lead the first
// character of the work stands in. Null is returned only for a work with no characters. The result
// points into the work.
const LegacyPeopleCharacterImportPlan *protagonistOf(const LegacyPeopleWorkImportPlan &work) {
    if (work.characters.empty()) return nullptr;
    for (const LegacyPeopleCharacterImportPlan &character : work.characters) {
        if (character.roleTier == LegacyPeopleTargetRoleTier::lead) return &character;
    }
    return &work.characters.front();
}

// Reads nothing but the plan, so it can run before any check. Example: characters A (lead), B and
// C with the lines B to A "friend", A to B "rival" and B to C "cousin" give one description, B
// "friend". The work then gets one graph, four node ids (timeline, A, B, C) and one edge id, for
// B.
LegacyPeopleRows peopleRowsOf(const LegacyPeopleImportPlan &plan) {
    LegacyPeopleRows rows;
    const QString product = plan.source().product();
    for (const LegacyPeopleWorkImportPlan &work : plan.works()) {
        LegacyPeopleWorkRows entry;
        entry.work = &work;
        entry.protagonist = protagonistOf(work);
        for (const LegacyPeopleCharacterImportPlan &character : work.characters) {
            rows.characterIds.append(character.targetCharacterId);
        }
        if (entry.protagonist) {
            const QString lead = entry.protagonist->targetCharacterId;
            for (const LegacyPeopleRelationshipImportPlan &line : work.relationships) {
                const QString text = TextRules::trim(line.description);
                if (text.isEmpty()) continue;
                QString other;
                // Direction does not matter: the other end is taken whichever way the line points.
                // Lines that miss the protagonist, or join the protagonist to itself, make no
                // edge, so the protagonist never becomes a key of descriptions.
                if (line.fromTargetCharacterId == lead && line.toTargetCharacterId != lead) {
                    other = line.toTargetCharacterId;
                } else if (line.toTargetCharacterId == lead && line.fromTargetCharacterId != lead) {
                    other = line.fromTargetCharacterId;
                } else {
                    continue;
                }
                // QHash::insert would replace an earlier text, so this test is what keeps the
                // first one in plan order.
                if (!entry.descriptions.contains(other)) entry.descriptions.insert(other, text);
            }
        }
        entry.hasGraph = !work.characters.empty() && !entry.descriptions.isEmpty();
        if (entry.hasGraph) {
            entry.graphId = legacyTargetId(product, QStringLiteral("relationship-graph"), work.legacyWorkId);
            entry.timelineId = legacyTargetId(product, QStringLiteral("bond-timeline"), work.legacyWorkId);
            rows.graphIds.append(entry.graphId);
            // The timeline is stored as a node row too, so its id must be checked and recorded
            // with the others. It stays out of entry.nodeIds, where index i has to match character
            // i.
            rows.nodeIds.append(entry.timelineId);
            for (const LegacyPeopleCharacterImportPlan &character : work.characters) {
                const QString node = legacyTargetId(product, QStringLiteral("relationship-node"),
                                                    work.legacyWorkId + QLatin1Char('|') + character.legacyActorId);
                entry.nodeIds.append(node);
                rows.nodeIds.append(node);
                // appendWorkRows takes these edge ids one after another, so this condition and the
                // character order must stay in step with its edge loop.
                if (entry.descriptions.contains(character.targetCharacterId)) {
                    const QString edge =
                        legacyTargetId(product, QStringLiteral("relationship-edge"),
                                       work.legacyWorkId + QStringLiteral("|bond-character:") + character.legacyActorId);
                    entry.edgeIds.append(edge);
                    rows.edgeIds.append(edge);
                }
            }
        }
        rows.works.push_back(std::move(entry));
    }
    return rows;
}

// A set drops repeats, so a smaller set means a duplicate: a, b, a gives 2 against 3. An empty
// list passes.
bool allUnique(const QStringList &ids) { return QSet<QString>(ids.begin(), ids.end()).size() == ids.size(); }

// The decoded form of the stored settings entry. storedText keeps the exact text that was read,
// because the removal of a stale receipt matches on it.
struct LegacyPeopleReceipt {
    QString fingerprint;
    QMap<QString, QString> workLinks;
    QStringList characterIds;
    QStringList graphIds;
    QStringList nodeIds;
    QStringList edgeIds;
    QString storedText;
};

// None means the member is missing, is not an array or holds an item that is not a text. An empty
// array is a good answer, as for edgeIds when no work had a graph.
std::optional<QStringList> peopleStringList(const Json &value, const char *key) {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_array()) return std::nullopt;
    QStringList list;
    for (const Json &item : *found) {
        if (!item.is_string()) return std::nullopt;
        list.append(json::toQString(item.get<std::string>()));
    }
    return list;
}

// Strict on purpose of use: one bad member makes the whole receipt none, which materialize treats
// as a failure and not as a first import. An empty workLinks is refused as well, since a receipt
// is written only for a plan with at least one linked work.
std::optional<LegacyPeopleReceipt> decodePeopleReceipt(const QString &text) {
    const std::optional<Json> parsed = legacyCompletedReceiptObject(text);
    if (!parsed) return std::nullopt;
    const Json &value = *parsed;
    const auto links = value.find("workLinks");
    if (links == value.end() || !links->is_object() || links->empty()) return std::nullopt;
    LegacyPeopleReceipt receipt;
    // There is no check of this member here: at and get throw if it is absent or not a text, so
    // the code counts on legacyCompletedReceiptObject for that.
    receipt.fingerprint = json::toQString(value.at("fingerprint").get<std::string>());
    for (const auto &[legacy, target] : links->items()) {
        if (legacy.empty() || !target.is_string() || target.get<std::string>().empty()) return std::nullopt;
        receipt.workLinks.insert(json::toQString(legacy), json::toQString(target.get<std::string>()));
    }
    const auto characters = peopleStringList(value, "characterIds");
    const auto graphs = peopleStringList(value, "graphIds");
    const auto nodes = peopleStringList(value, "nodeIds");
    const auto edges = peopleStringList(value, "edgeIds");
    if (!characters || !graphs || !nodes || !edges) return std::nullopt;
    receipt.characterIds = *characters;
    receipt.graphIds = *graphs;
    receipt.nodeIds = *nodes;
    receipt.edgeIds = *edges;
    receipt.storedText = text;
    return receipt;
}

Json peopleOptionalText(const std::optional<QString> &text) { return text ? Json(json::toStd(*text)) : Json(nullptr); }

// Takes only what legacyRemoteImageReference makes of the old reference, and null when it gives
// nothing. The reference as it stood is kept apart, in characterPayload under legacyMigration.
Json avatarUriOf(const LegacyPeopleCharacterImportPlan &character) {
    const std::optional<QString> reference = character.preservedMetadata.avatarReference;
    return reference ? peopleOptionalText(legacyRemoteImageReference(*reference)) : Json(nullptr);
}

// The payload of a character block. Members the plan has no data for get empty, zero or null
// values, while the old id, age, role and avatar reference are kept under legacyMigration.
Json characterPayload(const LegacyPeopleCharacterImportPlan &character) {
    return Json{{"roleTier", json::toStd(legacyPeopleRoleTierValue(character.roleTier))},
                {"gender", character.gender ? Json(json::toStd(legacyPeopleGenderValue(*character.gender))) : Json(nullptr)},
                {"avatarUri", avatarUriOf(character)},
                {"story", json::toStd(character.biography)},
                {"aliases", Json::array()},
                {"tags", Json::array()},
                {"mentionCount", 0},
                {"chapterMentionCounts", Json::object()},
                {"promotedFromTemporary", false},
                {"powerStageNodeId", nullptr},
                {"powerStageName", nullptr},
                {"legacyMigration", Json{{"legacyActorId", json::toStd(character.legacyActorId)},
                                         {"legacyAge", character.preservedMetadata.legacyAge},
                                         {"originalRole", json::toStd(character.preservedMetadata.originalRole)},
                                         {"avatarReference", peopleOptionalText(character.preservedMetadata.avatarReference)}}}};
}

// The payload of a character's graph node. The character must be the element inside the plan and
// not a copy, because the lead is found by its address.
Json bondCharacterPayload(const LegacyPeopleWorkRows &rows, const LegacyPeopleCharacterImportPlan &character) {
    const bool lead = &character == rows.protagonist;
    Json payload{{"characterName", json::toStd(character.name)},
                 {"color", lead ? bond::protagonistColor : legacyPeopleCharacterColor},
                 {"role", lead ? Json("protagonist") : Json(nullptr)},
                 {"roleTier", json::toStd(legacyPeopleRoleTierValue(character.roleTier))},
                 {"characterBlockId", json::toStd(character.targetCharacterId)},
                 {"summary", json::toStd(character.summary)},
                 {"avatarUri", avatarUriOf(character)},
                 {"tags", Json::array()},
                 {"mentionCount", 0},
                 {"origin", "legacy_import"}};
    // QHash::value gives an empty text for a character without a description, and relationshipType
    // is then left out altogether.
    const QString description = rows.descriptions.value(character.targetCharacterId);
    if (!lead && !description.isEmpty()) payload["relationshipType"] = json::toStd(description);
    Json migration{{"legacyActorId", json::toStd(character.legacyActorId)},
                   {"originalRole", json::toStd(character.preservedMetadata.originalRole)}};
    // The protagonist's node carries every relationship line of the work with its old actor ids
    // and untrimmed text. This includes the blank ones, the later ones and those between other
    // characters, which make no edge.
    if (lead) {
        Json lines = Json::array();
        for (const LegacyPeopleRelationshipImportPlan &line : rows.work->relationships) {
            lines.push_back(Json{{"from", json::toStd(line.fromLegacyActorId)},
                                 {"to", json::toStd(line.toLegacyActorId)},
                                 {"description", json::toStd(line.description)}});
        }
        migration["legacyRelationships"] = std::move(lines);
    }
    payload["legacyMigration"] = std::move(migration);
    return payload;
}

// Appends the rows in the order blocks, graph, nodes, edges, so that an id is written before a
// later row refers to it. The values of each insert stand in the order of its column list, so a
// column added to one must be added to the other at the same place.
void appendWorkRows(QList<SqlStatement> &statements, const LegacyPeopleWorkRows &rows, const QString &targetWorkId,
                    qint64 now) {
    const LegacyPeopleWorkImportPlan &work = *rows.work;
    static const QStringList blockColumns{"id",           "work_id",     "chapter_id",      "kind",       "title",     "summary",
                                          "payload_json", "source_type", "source_ref_json", "created_at", "updated_at"};
    for (const LegacyPeopleCharacterImportPlan &character : work.characters) {
        const Json sourceRef{json::toStd(QStringLiteral("legacy_work:") + work.legacyWorkId),
                             json::toStd(QStringLiteral("legacy_actor:") + character.legacyActorId)};
        // The empty third value leaves chapter_id null: the block belongs to the work and to no
        // chapter.
        statements.append(legacyInsertStatement(
            "story_blocks", blockColumns,
            {SqlValue(character.targetCharacterId), SqlValue(targetWorkId), SqlValue(), SqlValue(QStringLiteral("character")),
             SqlValue(character.name), SqlValue(character.summary), SqlValue(json::dump(characterPayload(character))),
             SqlValue(QStringLiteral("legacy_import")), SqlValue(json::dump(sourceRef)), SqlValue(now), SqlValue(now)}));
    }
    if (!rows.hasGraph) return;
    const Json graphPayload{{"schemaVersion", 1},
                            {"sourceType", "legacy_import"},
                            {"legacyWorkId", json::toStd(work.legacyWorkId)},
                            {"protagonistName", json::toStd(rows.protagonist->name)},
                            {"protagonistColor", bond::protagonistColor}};
    static const QStringList graphColumns{"id", "work_id", "kind", "title", "payload_json", "created_at", "updated_at"};
    statements.append(legacyInsertStatement("story_graphs", graphColumns,
                                            {SqlValue(rows.graphId), SqlValue(targetWorkId), SqlValue(bond::graphKind),
                                             SqlValue(bond::graphTitle()), SqlValue(json::dump(graphPayload)), SqlValue(now),
                                             SqlValue(now)}));
    static const QStringList nodeColumns{"id",           "graph_id",   "block_id",  "node_type", "label",
                                         "payload_json", "sort_order", "created_at", "updated_at"};
    // The timeline node has no block behind it, hence the empty block_id. Its sort order 1 is kept
    // free by the character nodes below.
    statements.append(legacyInsertStatement("story_graph_nodes", nodeColumns,
                                            {SqlValue(rows.timelineId), SqlValue(rows.graphId), SqlValue(),
                                             SqlValue(bond::timelineType), SqlValue(QStringLiteral("时间轴")),
                                             SqlValue(QStringLiteral("{}")), SqlValue(qint64(1)), SqlValue(now),
                                             SqlValue(now)}));
    QString protagonistNode;
    for (size_t i = 0; i < work.characters.size(); ++i) {
        const LegacyPeopleCharacterImportPlan &character = work.characters[i];
        // The protagonist sorts at 0 and the others at their own order plus 2, leaving 1 to the
        // timeline. With orders 0, 1, 2 and the second character as protagonist, the rows get 2, 0
        // and 4; the gap at 3 does no harm to the sorting.
        const bool lead = &character == rows.protagonist;
        if (lead) protagonistNode = rows.nodeIds[qsizetype(i)];
        statements.append(legacyInsertStatement(
            "story_graph_nodes", nodeColumns,
            {SqlValue(rows.nodeIds[qsizetype(i)]), SqlValue(rows.graphId), SqlValue(character.targetCharacterId),
             SqlValue(lead ? bond::protagonistType : bond::characterType), SqlValue(character.name),
             SqlValue(json::dump(bondCharacterPayload(rows, character))),
             SqlValue(lead ? qint64(0) : character.sortOrder + 2), SqlValue(now), SqlValue(now)}));
    }
    static const QStringList edgeColumns{"id",    "graph_id",     "from_node_id", "to_node_id", "edge_type",
                                         "label", "payload_json", "created_at",   "updated_at"};
    // Counts only characters that get an edge, while i counts them all. If A is the protagonist, B
    // has no description and C has one, C takes edge id 0 but node id 2.
    qsizetype edge = 0;
    for (size_t i = 0; i < work.characters.size(); ++i) {
        const LegacyPeopleCharacterImportPlan &character = work.characters[i];
        if (&character == rows.protagonist || !rows.descriptions.contains(character.targetCharacterId)) continue;
        // Edges run from the protagonist to the other character, whichever way the old line
        // pointed. This needs protagonistNode, so the node loop has to finish first.
        statements.append(legacyInsertStatement(
            "story_graph_edges", edgeColumns,
            {SqlValue(rows.edgeIds[edge++]), SqlValue(rows.graphId), SqlValue(protagonistNode),
             SqlValue(rows.nodeIds[qsizetype(i)]), SqlValue(bond::hasCharacterEdge),
             SqlValue(rows.descriptions.value(character.targetCharacterId)), SqlValue(QStringLiteral("{}")),
             SqlValue(now), SqlValue(now)}));
    }
}

} // namespace

QString LegacyPeopleMaterializationException::toString() const {
    return QStringLiteral("LegacyPeopleMaterializationException(") + code() + QLatin1Char(')');
}

// The fingerprint is validated before it becomes part of the key. Plans with different
// fingerprints get different keys, so the receipt of one cloud file does not stand in the way of
// another.
QString legacyCloudFilePeopleReceiptKey(const QString &planFingerprint) {
    validateLegacyCloudReceiptFingerprint(planFingerprint);
    return QStringLiteral("migration.legacy.dav_odure.cloud-file.people.") + planFingerprint;
}

LegacyPeopleMaterializer::LegacyPeopleMaterializer(std::shared_ptr<AppDatabase> database,
                                                   std::shared_ptr<AppClock> clock, QString receiptKey)
    : _database(std::move(database)), _clock(std::move(clock)), _receiptKey(validatedLegacyReceiptKey(receiptKey)) {}

// Both arguments are taken by value because the coroutine outlives the call's expression at its
// waits, and rows points into plan. Checks that need no database come first, then the receipt,
// then the target rows, and the single write comes last. A failure in any check throws before
// anything is written.
QCoro::Task<LegacyPeopleMaterializationResult> LegacyPeopleMaterializer::materialize(LegacyPeopleImportPlan plan,
                                                                                     QMap<QString, QString> workLinks) {
    const LegacyPeopleRows rows = peopleRowsOf(plan);
    // A plan without characters ends here, before the links are looked at or the database is read,
    // and leaves no receipt.
    if (rows.characterIds.isEmpty() && rows.edgeIds.isEmpty()) {
        co_return LegacyPeopleMaterializationResult{LegacyPeopleMaterializationStatus::nothingToMaterialize};
    }

    if (!plan.conservation().balances()) {
        throw LegacyPeoplePreflightException(QStringLiteral("Legacy people conservation counters do not balance."));
    }
    QSet<QString> legacyWorkIds;
    for (const LegacyPeopleWorkImportPlan &work : plan.works()) {
        if (legacyWorkIds.contains(work.legacyWorkId)) failPeopleWrite("legacy_people_work_mapping_invalid");
        legacyWorkIds.insert(work.legacyWorkId);
    }
    // Equal counts plus known keys make the match one to one. Works a and b with links for a and c
    // pass the count, but c is then refused; a link to an empty target is refused too.
    if (qsizetype(legacyWorkIds.size()) != workLinks.size()) failPeopleWrite("legacy_people_work_mapping_invalid");
    for (auto link = workLinks.cbegin(); link != workLinks.cend(); ++link) {
        if (!legacyWorkIds.contains(link.key()) || link.value().isEmpty()) {
            failPeopleWrite("legacy_people_work_mapping_invalid");
        }
    }
    const QStringList targetWorkIds = workLinks.values();
    // Two old works may not be merged into one target work. The comparison of counts for existing
    // works further down also relies on these ids being distinct.
    if (!allUnique(targetWorkIds)) failPeopleWrite("legacy_people_target_work_mapping_duplicate");
    if (!allUnique(rows.characterIds) || !allUnique(rows.graphIds) || !allUnique(rows.nodeIds) ||
        !allUnique(rows.edgeIds)) {
        failPeopleWrite("legacy_people_target_id_duplicate");
    }

    const QString receiptSql = QStringLiteral("SELECT \"value_json\" FROM \"app_settings_entries\" WHERE \"key\" = ?");
    SqlArgs receiptArgs{SqlValue(_receiptKey)};
    const SqlRows stored = co_await _database->select(receiptSql, std::move(receiptArgs));
    std::optional<LegacyPeopleReceipt> receipt;
    // An entry that is there but cannot be decoded stops the import, so it is neither overwritten
    // nor taken for a first run.
    if (!stored.isEmpty()) {
        receipt = decodePeopleReceipt(stored.at(0, 0).text());
        if (!receipt) failPeopleWrite("legacy_people_import_receipt_invalid");
    }
    // A receipt none of whose target works exist any more is stale: it goes in this
    // import's transaction.
    std::optional<QString> staleText;
    if (receipt) {
        const QStringList recordedTargets = receipt->workLinks.values();
        const qint64 present = co_await legacyCountRowsIn(*_database, peopleTable("story_works"), peopleTable("id"),
                                                          recordedTargets);
        // Only a count of zero makes the receipt stale. With two recorded works and one still
        // there, the receipt stands and the checks below decide.
        if (present == 0) {
            staleText = receipt->storedText;
            receipt.reset();
        }
    }
    if (receipt) {
        // The same key with another plan, or with the same plan linked to other works, is refused
        // and not imported a second time.
        if (receipt->fingerprint != plan.fingerprint() || receipt->workLinks != workLinks) {
            failPeopleWrite("different_legacy_people_import_already_completed");
        }
        const std::pair<const char *, const QStringList *> recorded[] = {{"story_blocks", &receipt->characterIds},
                                                                         {"story_graphs", &receipt->graphIds},
                                                                         {"story_graph_nodes", &receipt->nodeIds},
                                                                         {"story_graph_edges", &receipt->edgeIds}};
        for (const auto &[table, ids] : recorded) {
            // Counts rows by id and does not compare their content, so a renamed character still
            // counts. If one of five recorded blocks is gone, 4 against 5 fails the call.
            const qint64 found = co_await legacyCountRowsIn(*_database, peopleTable(table), peopleTable("id"), *ids);
            if (found != ids->size()) failPeopleWrite("legacy_people_import_receipt_rows_missing");
        }
        co_return LegacyPeopleMaterializationResult{LegacyPeopleMaterializationStatus::alreadyCompleted};
    }

    const std::pair<const char *, const QStringList *> planned[] = {{"story_blocks", &rows.characterIds},
                                                                    {"story_graphs", &rows.graphIds},
                                                                    {"story_graph_nodes", &rows.nodeIds},
                                                                    {"story_graph_edges", &rows.edgeIds}};
    // A single id already in use stops the import. This also runs after a stale receipt, so rows
    // left under the same ids by the earlier import are found here.
    for (const auto &[table, ids] : planned) {
        const qint64 taken = co_await legacyCountRowsIn(*_database, peopleTable(table), peopleTable("id"), *ids);
        if (taken > 0) failPeopleWrite("legacy_people_target_id_collision");
    }
    // Each target work must exist already, since this code writes rows for it but never creates
    // it.
    const qint64 existingWorks =
        co_await legacyCountRowsIn(*_database, peopleTable("story_works"), peopleTable("id"), targetWorkIds);
    if (existingWorks != targetWorkIds.size()) failPeopleWrite("legacy_people_target_work_missing");

    // Read once, so the rows and the receipt of one import share the same time.
    const qint64 now = _clock->nowMs();
    QList<SqlStatement> statements;
    // Matching the text as well as the key leaves an entry alone if it changed since it was read.
    // The removal goes first because the new receipt is inserted under the same key.
    if (staleText) {
        statements.append(SqlStatement{
            QStringLiteral("DELETE FROM \"app_settings_entries\" WHERE \"key\" = ? AND \"value_json\" = ?"),
            {SqlValue(_receiptKey), SqlValue(*staleText)},
            TableUpdates{TableUpdate::deleted(peopleTable("app_settings_entries"))}});
    }
    for (const LegacyPeopleWorkRows &work : rows.works) {
        // The mapping checks guarantee a link for this work; without them value would give an
        // empty work id.
        appendWorkRows(statements, work, workLinks.value(work.work->legacyWorkId), now);
    }
    Json links = Json::object();
    for (auto link = workLinks.cbegin(); link != workLinks.cend(); ++link) {
        links[json::toStd(link.key())] = json::toStd(link.value());
    }
    // These members must keep the names and shapes decodePeopleReceipt reads. The links are
    // compared as a whole on a repeat, and the four id lists are what the row counts are taken
    // from, timeline nodes included.
    const Json receiptJson{{"schemaVersion", 1},
                           {"state", "completed"},
                           {"fingerprint", json::toStd(plan.fingerprint())},
                           {"workLinks", std::move(links)},
                           {"characterIds", legacyJsonList(rows.characterIds, json::string)},
                           {"graphIds", legacyJsonList(rows.graphIds, json::string)},
                           {"nodeIds", legacyJsonList(rows.nodeIds, json::string)},
                           {"edgeIds", legacyJsonList(rows.edgeIds, json::string)}};
    statements.append(legacyInsertStatement("app_settings_entries", {"key", "value_json", "updated_at"},
                                            {SqlValue(_receiptKey), SqlValue(json::dump(receiptJson)), SqlValue(now)}));
    // One batch is one transaction: every row and the receipt, or none.
    co_await _database->batch(std::move(statements));
    // Reached only when the batch has completed; a failure in it leaves as an exception. From here
    // on the same plan and links answer alreadyCompleted as long as the recorded rows exist.
    co_return LegacyPeopleMaterializationResult{LegacyPeopleMaterializationStatus::materialized};
}

} // namespace inkvale
