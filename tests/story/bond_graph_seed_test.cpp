/*
 * Checks the built-in relationship templates and the graph that the repository writes from one of
 * them. The first test reads the template table alone; the others seed a graph into a fresh work
 * and compare nodes, edges, blocks and characters with the template, down to the exact payload
 * text. Characters and rhythm beats that already exist are set up before the seed, since it looks
 * them up while it writes. A text dump of the tables, taken before and after a failing call, shows
 * that such a call leaves nothing behind.
 */
#include "data/database/story_blocks_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/bond_graph_templates.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/domain/app_exception.h"
#include "story_test_support.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so each test starts with its own work and the
// ids and counts of one cannot leak into another.
class BondGraphSeedTest : public ::testing::Test {
protected:
    StoryRepository &repo() { return *fx.repository; }

    // Loads the graph again from the repository, so the tests compare what was stored. No value
    // stands for "no template asked for", which is different from an empty or unknown id although
    // all three end at the default.
    StoryGraphBundle seed(const std::optional<QString> &templateId) {
        const StoryGraph graph = blockingWait(repo().createBondGraphSeed(work.id, templateId));
        return blockingWait(repo().getGraphBundle(graph.id));
    }

    // A rhythm tree holding only the given beats, each "title" at its sort order.
    QHash<qint64, QString> rhythmTree(const QList<std::pair<const char *, qint64>> &beats) {
        // The ids come back keyed by sort order and not by title, because a test may give two
        // beats the same title. The graph's id is kept in rhythmGraphId for the payloads that must
        // mention it; it stays empty when no tree was made.
        StoryGraphDraft draft{work.id, QStringLiteral("rhythm_tree"), QStringLiteral("节奏树")};
        rhythmGraphId = blockingWait(repo().createGraph(draft)).id;
        QHash<qint64, QString> ids;
        for (const auto &[title, sortOrder] : beats) {
            StoryGraphNodeDraft node;
            node.graphId = rhythmGraphId;
            node.nodeType = QStringLiteral("rhythm_minor");
            node.label = QString::fromUtf8(title);
            node.sortOrder = sortOrder;
            ids.insert(sortOrder, blockingWait(repo().createGraphNode(node)).id);
        }
        return ids;
    }

    QString character(const QString &name, StoryCharacterRoleTier tier) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(repo().saveCharacter(draft, work.id)).id;
    }

    // Goes from the name to the character's block and from there to its profile. Both results are
    // dereferenced unchecked, so the character has to exist.
    StoryCharacterProfile profileNamed(const QString &name) {
        const StoryBlock block = *blockingWait(repo().findCharacterByName(name, work.id));
        return *blockingWait(repo().getCharacterProfile(block.id));
    }

    // One line for each row and a bar after each value, over the four tables a seed can touch.
    // Ordering by id makes two dumps of the same contents equal, so a single string comparison
    // finds an added, missing or changed row.
    QString tables() {
        QString dump;
        for (const char *table : {"story_graphs", "story_graph_nodes", "story_graph_edges", "story_blocks"}) {
            const SqlRows rows =
                blockingWait(fx.db().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
            for (int r = 0; r < rows.size(); ++r) {
                for (int c = 0; c < rows.columnCount(); ++c) dump += rows.at(r, c).toDisplayString() + QLatin1Char('|');
                dump += QLatin1Char('\n');
            }
        }
        return dump;
    }

    // Declared before work, whose initializer needs it.
    StoryFixture fx;
    StoryWork work = fx.newWork();
    QString rhythmGraphId;
};

TEST(BondGraphTemplatesTest, TableShape) {
    // What is expected of one template; events holds the number of events of each lane, so {4, 2}
    // means two lanes with four and two events.
    struct Row {
        const char *id;
        const char *axis;
        quint32 color;
        QList<int> events;
    };
    const QList<Row> rows = {
        {"bond_bound_heroine", "growth", 0xFF4A90D9u, {4, 2}},  {"bond_cultivation_ascent", "growth", 0xFF2C3E50u, {3, 2}},
        {"bond_palace_rank", "rank", 0xFFC2185Bu, {4, 3}},      {"bond_wandering_sword", "territory", 0xFF1A1A2Eu, {3, 2}},
        {"bond_chivalry_ensemble", "plot", 0xFFFF6B35u, {3, 2}}, {"bond_urban", "growth", 0xFF1E88E5u, {2, 2}},
        {"bond_esports", "growth", 0xFF1E88E5u, {2, 2}},         {"bond_family", "rank", 0xFFE91E63u, {2, 2}},
    };
    const QList<BondGraphTemplate> &templates = bondGraphTemplates();
    // Stops here on a difference in length, as the loop below uses one index for both lists.
    ASSERT_EQ(templates.size(), rows.size());
    // Shared by all templates and by lanes and events alike, so an id may appear only once in the
    // whole table.
    QSet<QString> ids;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const BondGraphTemplate &t = templates[k];
        SCOPED_TRACE(t.id.toStdString());
        EXPECT_EQ(t.id, QString::fromUtf8(rows[k].id));
        EXPECT_EQ(bondGraphAxisName(t.axis), QString::fromUtf8(rows[k].axis));
        EXPECT_EQ(t.protagonistColor, rows[k].color);
        QList<int> counts;
        for (const BondCharacterTemplate &lane : t.characters) {
            counts << int(lane.events.size());
            // The first five rows are the detailed templates, whose lane ids carry this prefix;
            // the last three are the generic ones.
            if (k < 5) {
                EXPECT_TRUE(lane.id.startsWith("char_")) << lane.id.toStdString();
            }
            EXPECT_FALSE(ids.contains(lane.id));
            ids.insert(lane.id);
            for (const BondEventTemplate &event : lane.events) {
                EXPECT_FALSE(ids.contains(event.id)) << event.id.toStdString();
                ids.insert(event.id);
                // Generic rows leave place and range open; the others give both and a titled place.
                EXPECT_EQ(event.location.has_value(), k < 5);
                EXPECT_EQ(event.chapterRange.has_value(), k < 5);
                if (k < 5) {
                    EXPECT_TRUE(event.id.startsWith("evt_"));
                    // For the detailed templates the place is also the beginning of the title, so
                    // changing one means changing the other.
                    EXPECT_TRUE(event.title.startsWith(*event.location + QStringLiteral(" · ")));
                }
            }
        }
        EXPECT_EQ(counts, rows[k].events);
    }
    // The range is free text, not a pair of numbers: these samples use chapters, then episodes,
    // and then just a word for the late part.
    EXPECT_EQ(templates[0].characters[0].events[3].chapterRange, QStringLiteral("第280-336章"));
    EXPECT_EQ(templates[2].characters[1].events[1].chapterRange, QStringLiteral("第42-48集"));
    EXPECT_EQ(templates[4].characters[1].events[1].chapterRange, QStringLiteral("后期"));

    for (const std::optional<QString> &id : {std::optional<QString>(), std::optional<QString>(""),
                                             std::optional<QString>("bond_URBAN"), std::optional<QString>("nope")}) {
        // Ids are matched exactly, upper and lower case included: "bond_URBAN" does not find
        // bond_urban and falls back to the first template, as a missing or empty id does.
        EXPECT_EQ(findBondTemplateOrDefault(id).id, QStringLiteral("bond_bound_heroine"));
    }
    EXPECT_EQ(findBondTemplateOrDefault(QStringLiteral("bond_family")).protagonistName, QStringLiteral("女主"));
}

TEST_F(BondGraphSeedTest, DefaultTemplateWritesTheWholeGraph) {
    // The seed further down gets no id, and the first template of the table is the one it must
    // fall back to.
    const BondGraphTemplate &chosen = bondGraphTemplates().first();
    const BondCharacterTemplate &heroine = chosen.characters[0];
    // Two beats share the first event's rhythm point: the later one wins.
    const QHash<qint64, QString> beats = rhythmTree({{qPrintable(heroine.events[0].rhythmPoint), 300},
                                                     {qPrintable(heroine.events[0].rhythmPoint), 100},
                                                     {"别的", 200}});
    // An existing supporting character of a lane's name (with spaces) is reused and promoted.
    const QString existing = character(QStringLiteral(" ") + heroine.characterName, StoryCharacterRoleTier::supporting);
    // The second lane's character exists as a lead, a higher tier than the lane would give it. The
    // check on it below expects that the seed does not lower it.
    character(chosen.characters[1].characterName, StoryCharacterRoleTier::lead);

    const StoryGraphBundle bundle = seed(std::nullopt);
    EXPECT_EQ(bundle.graph.title, QStringLiteral("人物关系"));
    // Compared as a whole string, so the order of the keys counts as well as their values.
    EXPECT_EQ(bundle.graph.payloadJson,
              QStringLiteral("{\"schemaVersion\":1,\"templateId\":\"bond_bound_heroine\",\"axis\":\"growth\","
                             "\"protagonistName\":\"%1\",\"rhythmGraphId\":\"%2\"}")
                  .arg(chosen.protagonistName, rhythmGraphId));
    QStringList shape;
    // Cuts off the five letters of "bond_" to keep the expected text short.
    for (const StoryGraphNode &node : bundle.nodes) shape << node.nodeType.mid(5) + "=" + QString::number(node.sortOrder);
    // The protagonist takes 0, the timeline 1 and the lanes follow from 2. Events get a block of
    // one hundred for each lane, starting at 100: the second event of the second lane is 200 + 1 =
    // 201. The nodes come back in this order, which the fixed indexes below rely on.
    EXPECT_EQ(shape.join(' '), QStringLiteral("protagonist=0 timeline=1 character=2 character=3 event=100 event=101 "
                                              "event=102 event=103 event=200 event=201"));
    EXPECT_EQ(bundle.nodes[1].label, QStringLiteral("时间轴"));
    EXPECT_FALSE(bundle.nodes[1].blockId);
    EXPECT_EQ(bundle.nodes[1].payloadJson, QStringLiteral("{}"));
    // As many as the two lanes and six events together, for ten nodes in all.
    EXPECT_EQ(bundle.edges.size(), 8);

    // The lookup finds the character without its leading space, and the equal id shows that the
    // seed took it over instead of making another.
    EXPECT_EQ(profileNamed(heroine.characterName).characterBlockId, existing);
    // It was saved as supporting, so the seed raised its tier to that of a core character.
    EXPECT_EQ(profileNamed(heroine.characterName).roleTier, StoryCharacterRoleTier::secondaryLead);
    EXPECT_EQ(profileNamed(chosen.characters[1].characterName).roleTier, StoryCharacterRoleTier::lead);
    const StoryCharacterProfile hero = profileNamed(chosen.protagonistName);
    EXPECT_EQ(hero.roleTier, StoryCharacterRoleTier::lead);
    EXPECT_EQ(hero.sourceType, QStringLiteral("bond_template"));
    EXPECT_EQ(bundle.nodes[0].label, chosen.protagonistName);
    // Colours are stored as plain unsigned decimals: 4283076825 is 0xFF4A90D9 from the table
    // above.
    EXPECT_TRUE(bundle.nodes[0].payloadJson.contains("\"color\":4283076825,\"role\":\"protagonist\""));

    // The first lane and its first event, as stored.
    const StoryGraphNode &lane = bundle.nodes[2];
    const StoryBlock laneBlock = *blockingWait(repo().getBlock(*lane.blockId));
    const QString lanePayload = QStringLiteral("{\"characterName\":\" %1\",\"color\":4293418357,\"role\":\"女主\","
                                               "\"roleTier\":\"secondary_lead\",\"characterBlockId\":\"%2\","
                                               "\"summary\":null,\"avatarUri\":null,\"tags\":[],\"mentionCount\":0,"
                                               "\"origin\":\"manual\"")
                                    .arg(heroine.characterName, existing);
    // Node and block share the same payload up to the closing brace, and only the block adds which
    // template entry it came from. Note the space before the name in it: the payload repeats the
    // character as saved, while the label uses the template's spelling.
    EXPECT_EQ(lane.payloadJson, lanePayload + "}");
    EXPECT_EQ(laneBlock.payloadJson, lanePayload + ",\"templateId\":\"" + heroine.id + "\"}");
    EXPECT_EQ(lane.label, heroine.characterName);
    EXPECT_EQ(laneBlock.summary, QStringLiteral("羁绊角色：%1（女主）").arg(heroine.characterName));
    EXPECT_EQ(laneBlock.sourceType, QStringLiteral("template"));
    // The block records where it came from, first its graph and then the character it stands for.
    EXPECT_EQ(laneBlock.sourceRefJson, QStringLiteral("[\"graph:%1\",\"character:%2\"]").arg(bundle.graph.id, existing));
    EXPECT_EQ(bundle.edges[0].label, QStringLiteral("女主"));

    const BondEventTemplate &first = heroine.events[0];
    // Index 4 is the event with sort order 100, after the protagonist, the timeline and the two
    // lanes.
    const StoryGraphNode &event = bundle.nodes[4];
    const StoryBlock eventBlock = *blockingWait(repo().getBlock(*event.blockId));
    // Filled with a single arg() call that replaces all markers in one pass, so a per cent sign
    // within an inserted text cannot be taken for a marker. The rhythm node is the beat at 300,
    // not the one at 100: later means the higher sort order, as 300 was created first.
    const QString eventPayload =
        QStringLiteral("{\"characterGraphNodeId\":\"%1\",\"characterName\":\"%2\",\"characterBlockId\":\"%3\","
                       "\"color\":4293418357,\"rhythmPoint\":\"%4\",\"rhythmNodeId\":\"%5\",\"rhythmGraphId\":\"%6\","
                       "\"location\":\"%7\",\"chapterRange\":\"第1-10章\",\"description\":\"%8\"")
            .arg(lane.id, heroine.characterName, existing, first.rhythmPoint, beats.value(300), rhythmGraphId,
                 *first.location, first.description);
    EXPECT_EQ(event.payloadJson, eventPayload + "}");
    EXPECT_EQ(eventBlock.payloadJson, eventPayload + ",\"templateEventId\":\"" + first.id + "\"}");
    EXPECT_EQ(event.label, first.title);
    EXPECT_EQ(eventBlock.summary, first.description);
    EXPECT_EQ(eventBlock.sourceRefJson, QStringLiteral("[\"graph:%1\",\"graph_node:%2\",\"character:%3\",\"rhythm_node:%4\"]")
                                            .arg(bundle.graph.id, lane.id, existing, beats.value(300)));
    // An event whose beat is not in the tree is unanchored.
    const StoryBlock unmatched = *blockingWait(repo().getBlock(*bundle.nodes[5].blockId));
    // The payload keeps the key with a null value, whereas the list of sources leaves the entry
    // out altogether.
    EXPECT_TRUE(unmatched.payloadJson.contains("\"rhythmNodeId\":null"));
    EXPECT_EQ(unmatched.sourceRefJson.count("rhythm_node:"), 0);
}

TEST_F(BondGraphSeedTest, TemplatesByIdAndRepeatedSeeds) {
    // Without a rhythm tree nothing is anchored; a named template is used as given.
    const StoryGraphBundle family = seed(QStringLiteral("bond_family"));
    // With no rhythm tree in the work the key stays in the payload as null.
    EXPECT_TRUE(family.graph.payloadJson.endsWith("\"protagonistName\":\"女主\",\"rhythmGraphId\":null}"));
    // Protagonist, timeline, two lanes, then the two events of the first lane before those of the
    // second.
    QStringList labels;
    for (const StoryGraphNode &node : family.nodes) labels << node.label;
    EXPECT_EQ(labels.join(' '), QStringLiteral("女主 时间轴 夫君 婆母 新婚燕尔 家族危机 初入家门 获得认可"));
    // The first event of the first lane. It keeps the name of its rhythm point although there is
    // no tree to anchor it in, and the place and range a generic template leaves open are stored
    // as null.
    const StoryBlock wedding = *blockingWait(repo().getBlock(*family.nodes[4].blockId));
    EXPECT_TRUE(wedding.payloadJson.contains("\"rhythmPoint\":\"机缘入手\",\"rhythmNodeId\":null,\"rhythmGraphId\":null,"
                                             "\"location\":null,\"chapterRange\":null"));
    EXPECT_TRUE(wedding.payloadJson.endsWith("\"templateEventId\":\"wedding\"}"));

    // Null, empty and unknown ids give the default; every seed is another graph.
    for (const std::optional<QString> &id : {std::optional<QString>(), std::optional<QString>(""),
                                             std::optional<QString>("unknown")}) {
        const StoryGraphBundle bundle = seed(id);
        EXPECT_TRUE(bundle.graph.payloadJson.contains("\"templateId\":\"bond_bound_heroine\""));
        // Protagonist, timeline, two lanes and six events. The size is the same in each round
        // because a repeated seed writes a complete graph and does not add to the earlier one.
        EXPECT_EQ(bundle.nodes.size(), 10);
    }
    // One family graph and three of the default template.
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_graphs WHERE kind = 'bond'")), 4);
    // Characters are found again, not made twice.
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'character'")), 6);

    // A work that does not exist makes the call throw, and the dump shows that not even the graph
    // row stays behind.
    const QString before = tables();
    EXPECT_ANY_THROW(blockingWait(repo().createBondGraphSeed(QStringLiteral("missing"), std::nullopt)));
    EXPECT_EQ(tables(), before);
}

// The trigger counts the nodes a graph already has before each insert, so four go in and the fifth
// is refused. The failure thus comes in the middle of the seed, when there is something to roll
// back.
TEST_F(BondGraphSeedTest, AFailureRollsBackEverythingCharactersIncluded) {
    fx.exec(QStringLiteral("CREATE TRIGGER refuse_fifth BEFORE INSERT ON story_graph_nodes WHEN "
                           "(SELECT COUNT(*) FROM story_graph_nodes WHERE graph_id = NEW.graph_id) >= 4 "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QString before = tables();
    try {
        blockingWait(repo().createBondGraphSeed(work.id, std::nullopt));
        // Reached only when nothing was thrown; without it a seed that succeeded would not be
        // reported here.
        ADD_FAILURE() << "the seed went through";
    } catch (const std::exception &error) {
        // The database's own message has to survive in the exception, so that the caller can tell
        // the reason.
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf("disk full"), -1) << error.what();
    }
    EXPECT_EQ(tables(), before);
    // The work had no characters to begin with, so zero means that the ones made for this seed are
    // gone too and were not saved outside its transaction.
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'character'")), 0);
}

} // namespace
