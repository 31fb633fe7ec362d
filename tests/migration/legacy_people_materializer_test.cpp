/*
 * Runs LegacyPeopleMaterializer on small hand-built plans against a fixture database and compares
 * the stored rows, the receipt setting and the returned status. The first test writes a two-work
 * plan once and follows it from plan to blocks, graph, receipt and repository reads. The second
 * runs one plan against many prepared states and checks that a call which does not materialize
 * leaves the block count and the receipt as they were. The builders derive target ids from legacy
 * ids by a fixed pattern, and the expected JSON repeats those ids literally, so both must change
 * together.
 */
#include "legacy_plan_test_support.h"
#include "legacy_writer_test_support.h"
#include "migration_test_support.h"

#include "features/migration/data/legacy_people_materializer.h"
#include "features/migration/domain/legacy_record_rules.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_character_profile.h"

#include <gtest/gtest.h>

using namespace inkvale;
using test::failureOf;
using test::LegacyWriterFixture;

namespace {

using Tier = LegacyPeopleTargetRoleTier;

// The prefixes make the fields distinguishable in the output: "Bio Mara" must land in the block's
// story and "S Mara" in the graph node's summary. Gender and preserved metadata stay at their
// defaults unless a test sets them.
LegacyPeopleCharacterImportPlan person(const char *actor, const char *name, Tier tier, qint64 sortOrder) {
    LegacyPeopleCharacterImportPlan character;
    character.legacyActorId = QString::fromLatin1(actor);
    character.targetCharacterId = QStringLiteral("char-") + character.legacyActorId;
    character.name = QString::fromUtf8(name);
    character.summary = QStringLiteral("S ") + character.name;
    character.biography = QStringLiteral("Bio ") + character.name;
    character.roleTier = tier;
    character.sortOrder = sortOrder;
    return character;
}

// Builds a directed relationship, "from" first. Its target ids follow the same "char-" rule as
// person(), so the two ends match characters built from the same actor ids.
LegacyPeopleRelationshipImportPlan line(const char *from, const char *to, const char *description) {
    LegacyPeopleRelationshipImportPlan relationship;
    relationship.fromLegacyActorId = QString::fromLatin1(from);
    relationship.toLegacyActorId = QString::fromLatin1(to);
    relationship.fromTargetCharacterId = QStringLiteral("char-") + relationship.fromLegacyActorId;
    relationship.toTargetCharacterId = QStringLiteral("char-") + relationship.toLegacyActorId;
    relationship.description = QString::fromUtf8(description);
    return relationship;
}

LegacyPeopleWorkImportPlan cast(const char *work, std::vector<LegacyPeopleCharacterImportPlan> characters,
                                std::vector<LegacyPeopleRelationshipImportPlan> relationships = {}) {
    return {QString::fromLatin1(work), std::move(characters), std::move(relationships)};
}

// Builds a plan whose counts balance: mapped equals source for actors and relationships, so
// nothing is reported as lost. The first test's plan gives 3 + 3 = 6 actors and 5 + 1 = 6
// relationships. The counts have to be taken before works is moved into the plan. The fingerprint
// is one character repeated 64 times.
LegacyPeopleImportPlan peoplePlanOf(std::vector<LegacyPeopleWorkImportPlan> works, char fingerprint = 'a') {
    LegacyPeopleImportConservation counts;
    for (const auto &work : works) {
        counts.sourceActorCount += qint64(work.characters.size());
        counts.sourceRelationshipCount += qint64(work.relationships.size());
    }
    counts.mappedActorCount = counts.sourceActorCount;
    counts.mappedRelationshipCount = counts.sourceRelationshipCount;
    return LegacyPeopleImportPlan(counts, QString(64, QLatin1Char(fingerprint)), {}, test::legacyPlanSource(), std::move(works));
}

// Gives the text that outcomeOf returns for a refusal with this code, so tables can list codes
// beside plain status names.
QString peopleCode(const char *code) {
    return QStringLiteral("LegacyPeopleMaterializationException(") + QLatin1String(code) + QLatin1Char(')');
}

// Calls the production id function, so the expectations pin which kind and key are used for a row,
// such as "relationship-node" with "w1|m", and not the form of the resulting id.
QString targetId(const char *kind, const QString &key) {
    return legacyTargetId(QStringLiteral("dav_odure"), QString::fromLatin1(kind), key);
}

// Inserts the target work the materializer expects to find; a link to a work without such a row is
// refused with legacy_people_target_work_missing.
void putWork(LegacyWriterFixture &f, const char *id) {
    f.story.exec(QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES (?, 'W', 1, 1)"),
                 {SqlValue(QString::fromLatin1(id))});
}

// Folds the three statuses and application errors into one string, so a table row needs a single
// expected value. The wait sits inside the try because an error raised in the task surfaces there.
// A status outside the switch would fall through to a null string, which no test expects.
QString outcomeOf(QCoro::Task<LegacyPeopleMaterializationResult> task) {
    try {
        switch (blockingWait(std::move(task)).status) {
        case LegacyPeopleMaterializationStatus::materialized: return QStringLiteral("materialized");
        case LegacyPeopleMaterializationStatus::alreadyCompleted: return QStringLiteral("alreadyCompleted");
        case LegacyPeopleMaterializationStatus::nothingToMaterialize: return QStringLiteral("nothingToMaterialize");
        }
    } catch (const AppException &error) {
        return error.toString();
    }
    return {};
}

using Links = QMap<QString, QString>;

} // namespace

TEST(LegacyPeopleMaterializerTest, CharactersAndTheirBondGraphAreWrittenAsTheScreensRead) {
    LegacyWriterFixture f;
    putWork(f, "t1");
    putWork(f, "t2");
    // Nobody in w1 has the lead tier, which forces the materializer to choose a protagonist
    // itself; w2 has a real lead for contrast.
    LegacyPeopleCharacterImportPlan mara = person("m", "Mara", Tier::supporting, 0);
    mara.gender = LegacyPeopleTargetGender::female;
    // The spaces around the reference are deliberate: the usable avatarUri must come out trimmed,
    // while the copy kept under legacyMigration must keep them.
    mara.preservedMetadata.avatarReference = QStringLiteral(" https://img.example.org/m.png ");
    mara.preservedMetadata.legacyAge = Json{{"years", 30}};
    mara.preservedMetadata.originalRole = QStringLiteral(" 主角 ");
    LegacyPeopleCharacterImportPlan jun = person("j", "Jun", Tier::supporting, 3);
    // A file reference is not carried over as an avatar: Jun's node below has avatarUri null.
    jun.preservedMetadata.avatarReference = QStringLiteral("file:///x.png");
    // The five w1 lines cover the cases for Mara's graph: a blank description, two usable ones for
    // the same pair, a line from Mara to herself, and one between two other characters. Kai is
    // tied only to Jun, so Kai gets a node but no edge from the protagonist.
    const LegacyPeopleImportPlan plan = peoplePlanOf(
        {cast("w1", {mara, jun, person("k", "Kai", Tier::supporting, 4)},
              {line("m", "j", "  "), line("j", "m", " rival "), line("m", "j", "friend"), line("m", "m", "self"),
               line("j", "k", "cousins")}),
         // Relationships that never touch the protagonist: blocks only, no graph.
         cast("w2", {person("p", "Pim", Tier::lead, 0), person("q", "Quin", Tier::supporting, 1),
                     person("r", "Rue", Tier::supporting, 2)},
              {line("q", "r", "siblings")})});
    LegacyPeopleMaterializer materializer(f.story.database, f.clock, legacyLocalPeopleReceiptKey());
    const Links links{{QStringLiteral("w1"), QStringLiteral("t1")}, {QStringLiteral("w2"), QStringLiteral("t2")}};
    EXPECT_EQ(outcomeOf(materializer.materialize(plan, links)), QStringLiteral("materialized"));
    // Read after the write and compared exactly with created_at and updated_at, so this relies on
    // the fixture clock standing still in between.
    const qint64 now = f.clock->nowMs();

    const Json block = f.row(QStringLiteral("story_blocks"), QStringLiteral("char-m"));
    EXPECT_EQ(block["kind"], "character");
    EXPECT_EQ(block["work_id"], "t1");
    // Both legacy ids are kept on the block, the work's first, so a stored character can be traced
    // back to its source.
    EXPECT_EQ(block["source_ref_json"], R"(["legacy_work:w1","legacy_actor:m"])");
    // Compared as text, so key order matters too. The avatar appears twice, trimmed for use and
    // untouched under legacyMigration, and the age object is stored whole.
    EXPECT_EQ(block["payload_json"],
              R"({"roleTier":"supporting","gender":"female","avatarUri":"https://img.example.org/m.png","story":"Bio Mara",)"
              R"("aliases":[],"tags":[],"mentionCount":0,"chapterMentionCounts":{},"promotedFromTemporary":false,)"
              R"("powerStageNodeId":null,"powerStageName":null,"legacyMigration":{"legacyActorId":"m","legacyAge":{"years":30},)"
              R"("originalRole":" 主角 ","avatarReference":" https://img.example.org/m.png "}})");

    // No lead: the first character is the protagonist; the first non-blank description wins.
    const QString graph = targetId("relationship-graph", QStringLiteral("w1"));
    // The colour is above the signed 32-bit maximum of 2147483647, so it needs a wider integer to
    // survive as a positive number. The same value has to appear in the protagonist's node.
    EXPECT_EQ(f.row(QStringLiteral("story_graphs"), graph),
              (Json{{"id", graph.toStdString()}, {"work_id", "t1"}, {"kind", "bond"}, {"title", "人物关系"}, {"status", "draft"},
                    {"revision", 1}, {"active_snapshot_id", nullptr},
                    {"payload_json", R"({"schemaVersion":1,"sourceType":"legacy_import","legacyWorkId":"w1","protagonistName":"Mara","protagonistColor":4283398896})"},
                    {"created_at", now}, {"updated_at", now}}));
    // The timeline is a node without a character behind it, hence the null block_id. It takes
    // position 1, directly after the protagonist at 0.
    const Json timeline = f.row(QStringLiteral("story_graph_nodes"), targetId("bond-timeline", QStringLiteral("w1")));
    EXPECT_EQ(timeline["node_type"], "bond_timeline");
    EXPECT_EQ(timeline["label"], "时间轴");
    EXPECT_EQ(timeline["sort_order"], 1);
    EXPECT_EQ(timeline["block_id"], nullptr);
    const Json lead = f.row(QStringLiteral("story_graph_nodes"), targetId("relationship-node", QStringLiteral("w1|m")));
    EXPECT_EQ(lead["node_type"], "bond_protagonist");
    EXPECT_EQ(lead["sort_order"], 0);
    // Being the protagonist sets role but leaves roleTier at "supporting". This node also keeps
    // the work's five source relationships word for word, including the blank one, the
    // self-reference and the one between Jun and Kai, so what the edges cannot express is not
    // lost.
    EXPECT_EQ(lead["payload_json"],
              R"({"characterName":"Mara","color":4283398896,"role":"protagonist","roleTier":"supporting","characterBlockId":"char-m",)"
              R"("summary":"S Mara","avatarUri":"https://img.example.org/m.png","tags":[],"mentionCount":0,"origin":"legacy_import",)"
              R"("legacyMigration":{"legacyActorId":"m","originalRole":" 主角 ","legacyRelationships":[{"from":"m","to":"j","description":"  "},)"
              R"({"from":"j","to":"m","description":" rival "},{"from":"m","to":"j","description":"friend"},)"
              R"({"from":"m","to":"m","description":"self"},{"from":"j","to":"k","description":"cousins"}]}})");
    const Json other = f.row(QStringLiteral("story_graph_nodes"), targetId("relationship-node", QStringLiteral("w1|j")));
    EXPECT_EQ(other["node_type"], "bond_character");
    // Jun's sort order of 3 in the plan becomes 5 here, which keeps Jun behind the protagonist at
    // 0 and the timeline at 1.
    EXPECT_EQ(other["sort_order"], 5);
    EXPECT_EQ(other["block_id"], "char-j");
    // The relationship type is the trimmed description that also labels the edge. The full
    // relationship list is not repeated here, and a role absent from the source is stored as an
    // empty string.
    EXPECT_EQ(other["payload_json"],
              R"({"characterName":"Jun","color":4283873676,"role":null,"roleTier":"supporting","characterBlockId":"char-j",)"
              R"("summary":"S Jun","avatarUri":null,"tags":[],"mentionCount":0,"origin":"legacy_import","relationshipType":"rival",)"
              R"("legacyMigration":{"legacyActorId":"j","originalRole":""}})");
    // The edge key ends in "bond-character:j", not the bare actor id used for node keys. The edge
    // starts at the protagonist although "rival" came from the line running from Jun to Mara: the
    // earlier line from Mara to Jun is blank and is passed over, and "friend" comes too late.
    const Json edge = f.row(QStringLiteral("story_graph_edges"), targetId("relationship-edge", QStringLiteral("w1|bond-character:j")));
    EXPECT_EQ(edge["edge_type"], "has_character");
    EXPECT_EQ(edge["label"], "rival");
    EXPECT_EQ(edge["from_node_id"], lead["id"]);
    // Three lines between Mara and Jun collapse into one edge, and the self-reference and the
    // Jun–Kai line add none.
    EXPECT_EQ(f.rows("story_graph_edges"), 1);
    // In w2 the single line joins Quin and Rue and leaves out the lead, Pim, so no graph is made
    // although the three characters are stored.
    EXPECT_EQ(f.story.count(QStringLiteral("SELECT COUNT(*) FROM story_graphs WHERE work_id = 't2'")), 0);

    // The receipt, and what the application reads back.
    EXPECT_EQ(*f.setting(legacyLocalPeopleReceiptKey()),
              QStringLiteral(R"({"schemaVersion":1,"state":"completed","fingerprint":"%1","workLinks":{"w1":"t1","w2":"t2"},)"
                             R"("characterIds":["char-m","char-j","char-k","char-p","char-q","char-r"],"graphIds":["%2"],)"
                             R"("nodeIds":["%3","%4","%5","%6"],"edgeIds":["%7"]})")
                  .arg(plan.fingerprint(), graph, targetId("bond-timeline", QStringLiteral("w1")),
                       targetId("relationship-node", QStringLiteral("w1|m")), targetId("relationship-node", QStringLiteral("w1|j")),
                       targetId("relationship-node", QStringLiteral("w1|k")),
                       targetId("relationship-edge", QStringLiteral("w1|bond-character:j"))));
    const auto profiles = blockingWait(f.story.repository->listCharacterProfiles(QStringLiteral("t2")));
    ASSERT_EQ(profiles.size(), 3);
    QStringList tiers;
    for (const auto &profile : profiles) {
        tiers.append(profile.characterName + QLatin1Char(':') +
                     (profile.roleTier == StoryCharacterRoleTier::lead ? QStringLiteral("lead") : QStringLiteral("other")));
    }
    // Sorted because the order in which the repository lists profiles is not what is being tested.
    tiers.sort();
    EXPECT_EQ(tiers, QStringList({"Pim:lead", "Quin:other", "Rue:other"}));
    const auto maraProfile = blockingWait(f.story.repository->getCharacterProfile(QStringLiteral("char-m")));
    // An assertion that stops the test, since the lines below dereference the optional.
    ASSERT_TRUE(maraProfile.has_value());
    EXPECT_EQ(maraProfile->avatarUri, std::optional<QString>(QStringLiteral("https://img.example.org/m.png")));
    EXPECT_EQ(maraProfile->gender, std::optional<QString>(QStringLiteral("female")));
    const auto bundle = blockingWait(f.story.repository->getGraphBundle(graph));
    // Four nodes are the timeline plus Mara, Jun and Kai.
    EXPECT_EQ(bundle.nodes.size(), 4);
    EXPECT_EQ(bundle.edges.size(), 1);
}

TEST(LegacyPeopleMaterializerTest, ReceiptsRefusalsAndCollisionsWriteNothing) {
    const LegacyPeopleImportPlan plan =
        peoplePlanOf({cast("w1", {person("m", "Mara", Tier::lead, 0), person("j", "Jun", Tier::supporting, 1)},
                           {line("j", "m", "rival")})});
    const Links links{{QStringLiteral("w1"), QStringLiteral("t1")}};
    // One scenario: before prepares the database, links is passed to the call under test, and
    // outcome is the text expected from outcomeOf.
    struct Row {
        const char *name;
        std::function<void(LegacyWriterFixture &)> before;
        Links links;
        QString outcome;
    };
    const QString invalidReceipt = peopleCode("legacy_people_import_receipt_invalid");
    // Builds a step that stores a completed receipt with the given workLinks text. Its fingerprint
    // "x" differs from the plan's, yet the rows expect "invalid" and not "different import", so
    // the receipt's form has to be judged before its fingerprint is compared. The step keeps the
    // raw pointer until its row runs, so pass string literals.
    auto receiptWith = [](const char *workLinks) {
        return [workLinks](LegacyWriterFixture &f) {
            f.putSetting(legacyLocalPeopleReceiptKey(),
                         QStringLiteral(R"({"schemaVersion":1,"state":"completed","fingerprint":"x","workLinks":%1,)"
                                        R"("characterIds":[],"graphIds":[],"nodeIds":[],"edgeIds":[]})")
                             .arg(QLatin1String(workLinks)));
        };
    };
    auto nothing = [](LegacyWriterFixture &) {};
    // Performs a real import from w1 to t1, so the rows that use it start from a receipt the
    // materializer wrote itself.
    auto first = [&plan, &links](LegacyWriterFixture &f) {
        blockingWait(LegacyPeopleMaterializer(f.story.database, f.clock, legacyLocalPeopleReceiptKey()).materialize(plan, links));
    };
    // The links must cover the planned works exactly, with non-empty targets. After a finished
    // import the outcome depends on what remains: the same links with rows intact give
    // alreadyCompleted, another target is a different import, and a lost character is an error
    // while its work still exists. Only when the work is gone as well may the receipt be replaced.
    const std::vector<Row> rows{
        {"no links", nothing, {}, peopleCode("legacy_people_work_mapping_invalid")},
        {"an empty target", nothing, {{QStringLiteral("w1"), QString()}}, peopleCode("legacy_people_work_mapping_invalid")},
        {"a link to no planned work", nothing, {{QStringLiteral("w1"), QStringLiteral("t1")}, {QStringLiteral("w9"), QStringLiteral("t9")}},
         peopleCode("legacy_people_work_mapping_invalid")},
        {"the target work is missing", nothing, {{QStringLiteral("w1"), QStringLiteral("t9")}},
         peopleCode("legacy_people_target_work_missing")},
        {"a character id is taken",
         [](LegacyWriterFixture &f) {
             // Occupies the id of the second character, not the first. The block count must stay
             // at 1, so Mara's block, which comes earlier in the plan, must not be left behind by
             // the refused import.
             f.story.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, created_at, updated_at) VALUES ('char-j', 't1', 'idea', 1, 1)"));
         },
         links, peopleCode("legacy_people_target_id_collision")},
        {"a receipt without links", receiptWith("{}"), links, invalidReceipt},
        {"a receipt with a blank target", receiptWith(R"({"w1":""})"), links, invalidReceipt},
        {"a receipt that is not JSON", [](LegacyWriterFixture &f) { f.putSetting(legacyLocalPeopleReceiptKey(), QStringLiteral("[")); },
         links, invalidReceipt},
        {"the same call again", first, links, QStringLiteral("alreadyCompleted")},
        {"one work linked elsewhere", [&](LegacyWriterFixture &f) { first(f); putWork(f, "t2"); },
         {{QStringLiteral("w1"), QStringLiteral("t2")}}, peopleCode("different_legacy_people_import_already_completed")},
        {"a character deleted since",
         [&](LegacyWriterFixture &f) {
             first(f);
             f.story.exec(QStringLiteral("DELETE FROM story_blocks WHERE id = 'char-j'"));
         },
         links, peopleCode("legacy_people_import_receipt_rows_missing")},
        {"the target work deleted: a stale receipt gives way",
         [&](LegacyWriterFixture &f) {
             // Removes the target work together with everything the import wrote, but leaves the
             // receipt setting, which now describes rows that no longer exist.
             first(f);
             f.story.exec(QStringLiteral("DELETE FROM story_blocks"));
             f.story.exec(QStringLiteral("DELETE FROM story_graph_edges"));
             f.story.exec(QStringLiteral("DELETE FROM story_graph_nodes"));
             f.story.exec(QStringLiteral("DELETE FROM story_graphs"));
             f.story.exec(QStringLiteral("DELETE FROM story_works"));
             putWork(f, "t3");
         },
         {{QStringLiteral("w1"), QStringLiteral("t3")}}, QStringLiteral("materialized")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, because a receipt or block left by one scenario would change
        // the outcome of the next.
        LegacyWriterFixture f;
        // Must come before the row's own step: first() imports into t1, and the collision row
        // inserts a block that belongs to it.
        putWork(f, "t1");
        row.before(f);
        // Taken after the preparation, so rows written by first() are part of the baseline. On a
        // repeated call the count stays at 2; after a character was deleted it stays at 1, which
        // shows the missing block is not quietly restored.
        const qint64 blocks = f.rows("story_blocks");
        const std::optional<QString> receipt = f.setting(legacyLocalPeopleReceiptKey());
        EXPECT_EQ(outcomeOf(LegacyPeopleMaterializer(f.story.database, f.clock, legacyLocalPeopleReceiptKey()).materialize(plan, row.links)),
                  row.outcome);
        // This branch covers alreadyCompleted as well as the refusals: a repeated call must not
        // rewrite the receipt either.
        if (row.outcome != QStringLiteral("materialized")) {
            EXPECT_EQ(f.rows("story_blocks"), blocks);
            EXPECT_EQ(f.setting(legacyLocalPeopleReceiptKey()), receipt);
        } else {
            // The replacement receipt must name the new target t3 and drop the old link to t1.
            EXPECT_EQ(json::parse(*f.setting(legacyLocalPeopleReceiptKey()))["workLinks"], (Json{{"w1", "t3"}}));
        }
    }

    // Nothing to write is answered before the links or the database are looked at.
    LegacyWriterFixture f;
    EXPECT_EQ(outcomeOf(LegacyPeopleMaterializer(f.story.database, f.clock, legacyLocalPeopleReceiptKey())
                            .materialize(peoplePlanOf({cast("w1", {})}), {{QStringLiteral("x"), QString()}})),
              QStringLiteral("nothingToMaterialize"));
    // No receipt is stored for an empty plan, so a later import under the same key does not find
    // one claiming completion.
    EXPECT_EQ(f.setting(legacyLocalPeopleReceiptKey()), std::nullopt);
    // Two works on one target.
    putWork(f, "t1");
    // Each link is valid by itself and t1 exists, so what is refused here is the sharing of one
    // target by two works.
    EXPECT_EQ(outcomeOf(LegacyPeopleMaterializer(f.story.database, f.clock, legacyLocalPeopleReceiptKey())
                            .materialize(peoplePlanOf({cast("w1", {person("a", "A", Tier::lead, 0)}),
                                                       cast("w2", {person("b", "B", Tier::lead, 0)})}),
                                         {{QStringLiteral("w1"), QStringLiteral("t1")}, {QStringLiteral("w2"), QStringLiteral("t1")}})),
              peopleCode("legacy_people_target_work_mapping_duplicate"));
    // Cloud-file imports get a receipt key that ends in a 64-character value, so different files
    // do not share a receipt. A shorter value such as "abc" is refused instead of becoming part of
    // a key.
    EXPECT_EQ(legacyCloudFilePeopleReceiptKey(QString(64, QLatin1Char('0'))),
              QStringLiteral("migration.legacy.dav_odure.cloud-file.people.") + QString(64, QLatin1Char('0')));
    EXPECT_THROW(legacyCloudFilePeopleReceiptKey(QStringLiteral("abc")), ArgumentError);
}
