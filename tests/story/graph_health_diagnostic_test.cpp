/*
 * Runs the graph health service on small works and checks the findings, severities, scores and
 * texts of its six sections. The fixture writes characters through the repository, and graphs,
 * nodes, edges and blocks directly with SQL, which also allows damaged or odd data. `run()` then
 * builds the report and checks that its texts resolve in both languages. Scores start from a value
 * per section and lose points per finding, so the expected numbers depend on which findings appear
 * and how severe they are.
 */
#include "rhythm_tree_fixture.h"
#include "shared_kit_test_support.h"
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "features/ai/data/graph_health_diagnostic_service.h"
#include "features/ai/data/graph_health_sections.h"
#include "features/story/domain/story_character_profile.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The sections in report order.
enum HealthSection { characterSection, rhythmSection, bondSection, worldSection, powerSection, factionSection };

// Holds one database per test and the helpers that fill it. Chinese is put in force by the first
// member, before the story fixture is built, which is why the expected titles are Chinese. A test
// can create several works, and a report covers the one it is asked for.
class GraphHealthTest : public ::testing::Test {
protected:
    // The texts come from the installed catalogue of the interface language.
    LocaleScope chinese{QStringLiteral("zh")};

    QString newWork() { return fx.newWork().id; }

    // Chapters get the indexes 0 to count - 1; a count of 0 leaves the work without chapters.
    void chapters(const QString &workId, int count) {
        for (int i = 0; i < count; ++i) fx.putChapter(workId, PlumetChapterKind::chapter, i);
    }

    // Characters from letters: L lead, E secondary lead, S supporting; the first `sparse`
    // have neither summary nor story.
    void characters(const QString &workId, const QString &tiers, int sparse = 0) {
        // Numbers the names 角色0, 角色1 and so on, and also decides which characters stay sparse.
        int index = 0;
        for (const QChar tier : tiers) {
            StoryCharacterDraft draft;
            draft.characterName = QStringLiteral("角色%1").arg(index);
            // Any letter other than L or E makes a supporting character.
            draft.roleTier = tier == u'L'   ? StoryCharacterRoleTier::lead
                             : tier == u'E' ? StoryCharacterRoleTier::secondaryLead
                                            : StoryCharacterRoleTier::supporting;
            // With `sparse` at 4, the characters 0 to 3 get no summary and the rest do. Since
            // leads stand first in the tier strings, they are among the sparse ones.
            if (index >= sparse) draft.summary = QStringLiteral("有来历。");
            blockingWait(fx.repository->saveCharacter(draft, workId));
            ++index;
        }
    }

    // The creation time can be chosen and is used for the update time too. The row is written by
    // SQL, so a graph can exist without any of the nodes it would normally have.
    QString graph(const QString &workId, const QString &kind, qint64 createdAt = 1) {
        const QString id = StoryRepository::newId();
        fx.exec(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, updated_at) "
                               "VALUES (?, ?, ?, 'G', ?, ?)"),
                {SqlValue(id), SqlValue(workId), SqlValue(kind), SqlValue(createdAt), SqlValue(createdAt)});
        return id;
    }

    // The kind is fixed to world_rule; what varies is the summary, the payload and where the block
    // is said to come from.
    QString block(const QString &workId, const QString &summary, const QString &payload,
                  const QString &sourceType = QStringLiteral("manual")) {
        const QString id = StoryRepository::newId();
        fx.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, title, summary, payload_json, source_type, "
                               "created_at, updated_at) VALUES (?, ?, 'world_rule', 'B', ?, ?, ?, 1, 1)"),
                {SqlValue(id), SqlValue(workId), SqlValue(summary), SqlValue(payload), SqlValue(sourceType)});
        return id;
    }

    // Without a block id the column is bound as null, and the node has just its own payload. Nodes
    // that leave out the sort order share the value 0.
    QString node(const QString &graphId, const QString &type, const QString &label, const QString &payload,
                 qint64 sortOrder = 0, const std::optional<QString> &blockId = std::nullopt) {
        const QString id = StoryRepository::newId();
        fx.exec(QStringLiteral("INSERT INTO story_graph_nodes (id, graph_id, block_id, node_type, label, payload_json, "
                               "sort_order, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)"),
                {SqlValue(id), SqlValue(graphId), blockId ? SqlValue(*blockId) : SqlValue(), SqlValue(type),
                 SqlValue(label), SqlValue(payload), SqlValue(sortOrder)});
        return id;
    }

    // The ends are not checked against node types, so a region can contain another region, which
    // the faction test makes use of.
    void edge(const QString &graphId, const QString &from, const QString &to) {
        fx.exec(QStringLiteral("INSERT INTO story_graph_edges (id, graph_id, from_node_id, to_node_id, edge_type, "
                               "created_at, updated_at) VALUES (?, ?, ?, ?, 'contains', 1, 1)"),
                {SqlValue(StoryRepository::newId()), SqlValue(graphId), SqlValue(from), SqlValue(to)});
    }

    // Builds the report once and then reads its shown texts in English and in Chinese. The
    // report's stored texts stay in the language that was in force when it was built.
    GraphHealthReport run(const QString &workId) {
        GraphHealthDiagnosticService service(fx.repository);
        GraphHealthReport report = blockingWait(service.run(workId));
        // Every code the run gave names texts of the catalogue in both languages.
        for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Lives for one pass of the loop, so the language goes back to the caller's choice
            // before the report is returned.
            const LocaleScope scope(locale);
            for (const GraphHealthSectionReport &section : report.sections) {
                for (const QString &text : {section.shownTitle(), section.shownSummary()}) {
                    // A text that still begins with the key prefix was not found in the catalogue.
                    // The check uses EXPECT because the fatal ASSERT macros need a function
                    // returning void, and this one returns the report.
                    EXPECT_FALSE(text.isEmpty() || text.startsWith(QLatin1String("aiGraphHealth"))) << section.code.toStdString();
                }
                for (const GraphHealthFinding &f : section.findings) {
                    for (const QString &text : {f.shownTitle(), f.shownDetail(), f.shownSuggestion()}) {
                        // An opening brace left in the text means a placeholder was not filled in.
                        EXPECT_FALSE(text.isEmpty() || text.startsWith(QLatin1String("aiGraphHealth")) || text.contains(u'{'))
                            << f.code.toStdString();
                    }
                }
            }
        }
        return report;
    }

    // Returns the stored titles in report order, so comparing the list checks which findings
    // appear and also their sequence.
    static QStringList titles(const GraphHealthSectionReport &section) {
        QStringList list;
        for (const GraphHealthFinding &finding : section.findings) list << finding.title;
        return list;
    }

    StoryFixture fx;
};

TEST_F(GraphHealthTest, CharacterSectionCountsLeadsSecondaryLeadsAndSparseProfiles) {
    struct Case {
        const char *tiers;
        int sparse;
        QStringList titles;
        GraphHealthSeverity severity;
        qint64 score;
    };
    // The rows sit on both sides of a limit. Three leads are too many where two pass. A missing
    // secondary lead counts with four characters but not with three. Four sparse profiles out of
    // ten are an information and five are a warning. The single findings show the cost: a warning
    // takes 12 from 100 and leaves 88, an information takes 3 and leaves 97.
    const Case cases[] = {
        {"", 0, {"角色资料仍为空", "主角层未明确"}, GraphHealthSeverity::critical, 0},
        {"LL", 0, {}, GraphHealthSeverity::info, 100},
        {"LLL", 0, {"主角层偏多"}, GraphHealthSeverity::warning, 88},
        {"LSSS", 0, {"次主角层仍偏弱"}, GraphHealthSeverity::info, 97},
        {"LSS", 0, {}, GraphHealthSeverity::info, 100},
        {"LESSSSSSSS", 4, {"角色资料偏稀疏"}, GraphHealthSeverity::info, 97},
        {"LESSSSSSSS", 5, {"角色资料偏稀疏"}, GraphHealthSeverity::warning, 88},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tiers) + " sparse " + std::to_string(c.sparse));
        // A new work per case keeps the characters of earlier rows out of the count, since the
        // cases share one database.
        const QString workId = newWork();
        characters(workId, QString::fromLatin1(c.tiers), c.sparse);
        // The section is copied on purpose: `at()` returns a reference into a report that is
        // destroyed at the end of this statement.
        const GraphHealthSectionReport section = run(workId).sections.at(characterSection);
        EXPECT_EQ(titles(section), c.titles);
        EXPECT_EQ(section.severity(), c.severity);
        EXPECT_EQ(section.score, c.score);
    }
}

TEST_F(GraphHealthTest, RhythmSectionCoverageGapsAndOverlaps) {
    struct Case {
        const char *label;
        const char *tree;
        int chapterCount;
        std::optional<qint64> planned;
        QStringList titles;
        qint64 score;
    };
    // In "gap and overlap" the beats cover 1-3, 5-6 and 6-8: chapter 4 is missing, chapter 6
    // belongs to two beats, and 10 chapters are written while coverage ends at 8. Three findings
    // at 12 points give 64. "starts late" shows that chapters 1 and 2 before the first beat are no
    // gap, and that 3-5 followed by 6-10 joins without one.
    const Case cases[] = {
        {"no tree", nullptr, 0, std::nullopt, {"节奏树尚未建立"}, 33},
        {"stage only", "book 1-1 { stage 1-1 }", 0, std::nullopt, {"缺少小节奏层"}, 88},
        {"stage only, chapters", "book 1-1 { stage 1-1 }", 3, std::nullopt, {"缺少小节奏层", "已写章节超出节奏树覆盖"}, 76},
        {"stage only, planned", "book 1-1 { stage 1-1 }", 0, 10, {"缺少小节奏层", "节奏树尚未落到章节编号"}, 85},
        {"gap and overlap", "book 1-10 { stage 1-10 { beat 1-3; beat 6-8; beat 5-6 } }", 10, std::nullopt,
         {"小节奏覆盖存在断层", "小节奏章节范围重叠", "已写章节超出节奏树覆盖"}, 64},
        {"starts late", "book 1-10 { stage 1-10 { beat 3-5; beat 6-10 } }", 10, std::nullopt, {}, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString workId = newWork();
        chapters(workId, c.chapterCount);
        // Left alone when the case gives no plan, so the work keeps the value it was created with.
        if (c.planned) {
            fx.exec(QStringLiteral("UPDATE story_works SET planned_chapter_count = ? WHERE id = ?"),
                    {SqlValue(*c.planned), SqlValue(workId)});
        }
        // A null tree means no tree graph is written at all, which is a different finding from a
        // tree without beats.
        if (c.tree) writeRhythmTree(*fx.repository, workId, QString::fromUtf8(c.tree));
        const GraphHealthSectionReport section = run(workId).sections.at(rhythmSection);
        EXPECT_EQ(titles(section), c.titles);
        EXPECT_EQ(section.score, c.score);
        // The finding about chapters beyond the tree comes last in its section. Its detail ends
        // with the last covered chapter, which is 8 for the case with ten chapters and 0 where
        // there are no beats.
        if (c.titles.contains(QStringLiteral("已写章节超出节奏树覆盖"))) {
            EXPECT_TRUE(section.findings.last().detail.endsWith(
                c.chapterCount == 10 ? QStringLiteral("第 8 章。") : QStringLiteral("第 0 章。")))
                << section.findings.last().detail.toStdString();
        }
    }
}

TEST_F(GraphHealthTest, ABeatRangeComesFromItsBlockWhenTheBlockExists) {
    const QString workId = newWork();
    chapters(workId, 4);
    const RhythmTreeWritten tree = writeRhythmTree(*fx.repository, workId, QStringLiteral("book 1-4 { stage 1-4 { beat 1-4 } }"));
    // Takes the range out of the block, while the next statement gives the node a valid range of 1
    // to 4. The finding about a missing range proves that the block's payload wins and the node's
    // does not fill in for it. With no range left, the four written chapters also count as
    // uncovered.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = '{}' WHERE id = ?"), {SqlValue(tree.blockIds.value("Beat 1"))});
    fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = '{\"startChapter\":1,\"endChapter\":4}' WHERE id = ?"),
            {SqlValue(tree.nodeIds.value("Beat 1"))});
    EXPECT_EQ(titles(run(workId).sections.at(rhythmSection)),
              QStringList({"部分小节奏缺少章节范围", "已写章节超出节奏树覆盖"}));
}

TEST_F(GraphHealthTest, TheEarliestTreeOfAWorkIsExamined) {
    const QString workId = newWork();
    chapters(workId, 3);
    writeRhythmTree(*fx.repository, workId, QStringLiteral("book 1-3 { stage 1-3 { beat 1-3 } }"));
    // A later tree without stages would be critical if it were the one examined.
    writeRhythmTree(*fx.repository, workId, QStringLiteral("book \"Later\" 1-3"));
    const GraphHealthSectionReport section = run(workId).sections.at(rhythmSection);
    EXPECT_EQ(titles(section), QStringList());
    // The later tree has a root of its own, so merging both trees would give two roots here
    // instead of one.
    EXPECT_EQ(section.summary, QStringLiteral("根节点 1 个，大节奏 1 个，小节奏 1 个。"));
}

TEST_F(GraphHealthTest, UnreadableNodesAreReportedAndLeftOutInsteadOfFailingTheReport) {
    const QString workId = newWork();
    chapters(workId, 3);
    // Beat "A" alone covers chapters 1 to 3, so leaving out the two damaged beats causes no gap or
    // coverage finding beside the one under test.
    const RhythmTreeWritten tree = writeRhythmTree(
        *fx.repository, workId, QStringLiteral("book 1-3 { stage 1-3 { beat \"A\" 1-3; beat \"Broken\" 1-1; beat \"Text\" 2-2 } }"));
    // This payload is not JSON at all.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = 'not json' WHERE id = ?"),
            {SqlValue(tree.blockIds.value("Broken"))});
    // This one is valid JSON, but its start chapter is a string. It counts as unreadable and is
    // not converted to the number 2.
    fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = '{\"startChapter\":\"2\",\"endChapter\":2}' WHERE id = ?"),
            {SqlValue(tree.blockIds.value("Text"))});
    const QString worldId = graph(workId, QStringLiteral("world"));
    // The power value is text again, this time on a node without a block. The markup in the label
    // must appear in the finding unchanged.
    node(worldId, QStringLiteral("world_rule"), QStringLiteral("<b>阶</b>"), QStringLiteral("{\"category\":\"growth\",\"powerValue\":\"九\"}"));

    const GraphHealthReport report = run(workId);
    const GraphHealthSectionReport outline = report.sections.at(rhythmSection);
    // Three beats were written and one is counted, the other two being reported as unreadable.
    EXPECT_EQ(outline.summary, QStringLiteral("根节点 1 个，大节奏 1 个，小节奏 1 个。"));
    ASSERT_EQ(titles(outline), QStringList{QStringLiteral("部分节点数据无法读取")});
    EXPECT_EQ(outline.findings.first().severity, GraphHealthSeverity::critical);
    // The detail gives the number of unreadable nodes and names one of them as an example, here
    // "Broken", which was written before "Text".
    EXPECT_EQ(outline.findings.first().detail, QStringLiteral("2 个节点的数据无法读取，未计入本项统计，例如「Broken」。"));
    EXPECT_EQ(outline.findings.first().suggestion, QStringLiteral("在图谱中重新保存或删除这些节点。"));
    const GraphHealthSectionReport ladder = report.sections.at(powerSection);
    EXPECT_EQ(ladder.summary, QStringLiteral("境界节点 0 个。"));
    // Checks for the title alone, because a ladder with no readable stage has other findings as
    // well.
    EXPECT_TRUE(titles(ladder).contains(QStringLiteral("部分节点数据无法读取")));
    EXPECT_TRUE(ladder.findings.last().detail.contains(QStringLiteral("「<b>阶</b>」")));
}

TEST_F(GraphHealthTest, RelationshipSection) {
    const QString workId = newWork();
    characters(workId, QStringLiteral("LE"));
    // The graph refers to characters by block id, so the ids are read back after saving. Index 0
    // is used as the lead and index 1 as the secondary lead.
    const QList<StoryCharacterProfile> profiles = blockingWait(fx.repository->listCharacterProfiles(workId));
    const QString bondId = graph(workId, QStringLiteral("bond"));
    // Gives the graph its anchor, the lead, and no character column yet.
    node(bondId, QStringLiteral("bond_protagonist"), QStringLiteral("主角"),
         QStringLiteral("{\"characterBlockId\":\"%1\"}").arg(profiles.at(0).characterBlockId));
    // Without a column the core-character check waits.
    GraphHealthSectionReport section = run(workId).sections.at(bondSection);
    EXPECT_EQ(titles(section), QStringList{QStringLiteral("关系线缺少关键次主角列")});
    EXPECT_EQ(section.score, 88);

    // Adds the secondary lead as a column, which also lets the check for core characters run.
    const QString column = node(bondId, QStringLiteral("bond_character"), QStringLiteral("次主"),
                                QStringLiteral("{\"characterBlockId\":\"%1\"}").arg(profiles.at(1).characterBlockId));
    // One event causes three findings: its rhythm node id is empty, its anchor status is invalid,
    // and it has no description.
    node(bondId, QStringLiteral("bond_event"), QStringLiteral("事件"),
         QStringLiteral("{\"characterGraphNodeId\":\"%1\",\"rhythmNodeId\":\"\",\"rhythmPointStatus\":\"invalid\"}").arg(column));
    section = run(workId).sections.at(bondSection);
    // The lead stands only as the anchor, so it is a core character missing from the graph.
    EXPECT_EQ(titles(section), QStringList({"关系事件缺少节奏锚点", "关系事件存在失效锚点", "关系事件说明偏空",
                                            "部分核心角色尚未进入关系线"}));
    // The work has two core characters. The secondary lead has a column, so one remains.
    EXPECT_EQ(section.findings.last().detail, QStringLiteral("1 名核心角色还没有进入 bond 图。"));
    // The four findings cost 30 points together.
    EXPECT_EQ(section.score, 70);
}

TEST_F(GraphHealthTest, WorldProgressionAndFactionSections) {
    // Each of the three sections is tested on its own work, so that rules, stages and regions do
    // not count towards one another.
    const QString rulesWork = newWork();
    const QString rulesGraph = graph(rulesWork, QStringLiteral("world"));
    // Two rules with a block, a summary and content count as real rules, which is still too few.
    for (int i = 0; i < 2; ++i) {
        const QString ruleBlock = block(rulesWork, QStringLiteral("摘要"), QStringLiteral("{\"content\":\"规则\"}"),
                                        QStringLiteral("user"));
        node(rulesGraph, QStringLiteral("world_rule"), QStringLiteral("规则"), QStringLiteral("{}"), i, ruleBlock);
    }
    // Five nodes with a constraint kind outnumber the two rules, which gives the second finding
    // without adding to the number of rules.
    for (int i = 0; i < 5; ++i) {
        node(rulesGraph, QStringLiteral("world_rule"), QStringLiteral("约束"), QStringLiteral("{\"constraintKind\":\"faction\"}"));
    }
    const GraphHealthSectionReport rules = run(rulesWork).sections.at(worldSection);
    EXPECT_EQ(titles(rules), QStringList({"世界规则仍偏少", "世界图以联动约束为主"}));
    EXPECT_EQ(rules.score, 85);

    const QString ladderWork = newWork();
    const QString ladderGraph = graph(ladderWork, QStringLiteral("world"));
    // In sort order the values run 1, 3, none, 3, 2. The step from 3 to 2 is the reversal, and 3
    // occurs twice. The names 筑基 and " 筑基 " are the same once the spaces are trimmed. The stage
    // without a value adds no finding.
    const char *const stages[][2] = {{"练气", "1"}, {"筑基", "3"}, {"无值", nullptr}, {" 筑基 ", "3"}, {"金丹", "2"}};
    // Stored last first: the sort order decides the ladder.
    for (int i = 4; i >= 0; --i) {
        // The piece brings its own leading comma, so leaving it out still gives valid JSON with
        // the category alone.
        const QString value = stages[i][1] ? QStringLiteral(",\"powerValue\":%1").arg(QLatin1String(stages[i][1])) : QString();
        node(ladderGraph, QStringLiteral("world_rule"), QString::fromUtf8(stages[i][0]),
             QStringLiteral("{\"category\":\"growth\"%1}").arg(value), i);
    }
    const GraphHealthSectionReport ladder = run(ladderWork).sections.at(powerSection);
    EXPECT_EQ(titles(ladder), QStringList({"战力数值顺序倒挂", "战力境界数值重复", "境界命名重复"}));
    EXPECT_EQ(ladder.score, 59);

    const QString mapWork = newWork();
    const QString mapGraph = graph(mapWork, QStringLiteral("world"));
    const QString north = node(mapGraph, QStringLiteral("world_rule"), QStringLiteral("北境"), QStringLiteral("{\"category\":\"region\"}"));
    const QString inner = node(mapGraph, QStringLiteral("world_rule"), QStringLiteral("内城"), QStringLiteral("{\"category\":\"region\"}"));
    node(mapGraph, QStringLiteral("world_rule"), QStringLiteral("南疆"), QStringLiteral("{\"category\":\"region\"}"));
    // The sole edge joins two regions, so the map still has no faction anywhere.
    edge(mapGraph, north, inner);
    const GraphHealthSectionReport map = run(mapWork).sections.at(factionSection);
    EXPECT_EQ(titles(map), QStringList({"地域下还没有势力", "部分地区仍是空壳"}));
    // Three regions have no faction but two are counted: 北境 contains 内城 and so is not an empty
    // shell.
    EXPECT_EQ(map.findings.last().detail, QStringLiteral("2 个地域条目暂时还没有挂势力。"));
    // The edge between the two regions is counted among the membership edges.
    EXPECT_EQ(map.summary, QStringLiteral("地域 3 个，势力 0 个，归属边 1 条。"));
}

TEST_F(GraphHealthTest, TextsAreStoredInTheLanguageAtBuildTimeAndShownInTheLanguageOfTheMoment) {
    const QString workId = newWork();
    // The report has to be built inside the inner scope and read outside it. An optional can be
    // declared here and filled there.
    std::optional<GraphHealthReport> built;
    {
        const LocaleScope english(QStringLiteral("en"));
        built = run(workId);
    }
    const GraphHealthReport &english = *built;
    const GraphHealthSectionReport &characters = english.sections.at(characterSection);
    // Chinese is in force again at this point, so English in the plain fields shows that they were
    // fixed when the report was built.
    EXPECT_EQ(characters.title, QStringLiteral("Characters"));
    EXPECT_EQ(characters.findings.first().title, QStringLiteral("Character profiles are still empty"));
    EXPECT_EQ(english.sections.at(rhythmSection).summary, QStringLiteral("No rhythm tree created."));
    EXPECT_EQ(english.sections.at(factionSection).title, QStringLiteral("Factions"));
    // An empty work: 0, 33, 77, 79, 82 and 82.
    EXPECT_EQ(english.score, 59);
    // The mean does not decide the severity: critical findings, such as the empty character
    // section, make the whole report critical.
    EXPECT_EQ(english.severity(), GraphHealthSeverity::critical);

    // The screen reads the codes, so the same report reads Chinese after a switch.
    QStringList codes;
    // The codes also confirm the section order that the enum above relies on when it serves as an
    // index.
    for (const GraphHealthSectionReport &section : english.sections) codes << section.code;
    EXPECT_EQ(codes, QStringList({"character", "rhythm_tree", "bond", "world", "power", "faction"}));
    EXPECT_EQ(characters.findings.first().code, QStringLiteral("CharactersEmpty"));
    EXPECT_EQ(characters.shownTitle(), QStringLiteral("角色资料"));
    EXPECT_EQ(characters.findings.first().shownTitle(), QStringLiteral("角色资料仍为空"));
    // The shown summary fills its numbers in again in the other language, so the report has to
    // keep the values and not just the finished sentence.
    EXPECT_EQ(characters.shownSummary(), QStringLiteral("正式角色 0 名，主角 0 名，次主 0 名。"));
    EXPECT_EQ(english.sections.at(powerSection).shownSummary(), QStringLiteral("成长体系暂无境界。"));

    // A finding of texts alone shows them as they are.
    GraphHealthFinding plain{GraphHealthSeverity::info, QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("S")};
    // This finding was given no code, so there is nothing to look up and the stored texts are
    // used.
    EXPECT_EQ(plain.shownTitle() + plain.shownDetail() + plain.shownSuggestion(), QStringLiteral("TDS"));
}

TEST_F(GraphHealthTest, TheOverallScoreRoundsHalvesUp) {
    // Makes sections that carry a score and nothing else, since the overall value is computed from
    // the scores.
    const auto scored = [](QList<qint64> scores) {
        QList<GraphHealthSectionReport> sections;
        for (qint64 score : scores) sections << GraphHealthSectionReport{QString(), QString(), score, {}};
        return graph_health::overallScore(sections);
    };
    // 3 / 6 = 0.5 rounds up to 1, while 2 / 6 in the next line rounds down to 0. Further down, 382
    // / 6 = 63.67 gives 64, where plain integer division would give 63.
    EXPECT_EQ(scored({0, 0, 0, 0, 0, 3}), 1);
    EXPECT_EQ(scored({0, 0, 0, 0, 0, 2}), 0);
    EXPECT_EQ(scored({100, 100, 100, 100, 100, 100}), 100);
    EXPECT_EQ(scored({0, 33, 88, 76, 85, 100}), 64);
    // Starting from 20, a critical finding and a warning use up the score, and the result is 0 and
    // not a negative number.
    EXPECT_EQ(graph_health::buildSection(20, {graph_health::finding(GraphHealthSeverity::critical, QString()),
                                              graph_health::finding(GraphHealthSeverity::warning, QString())},
                                         QString(), {}, QString())
                  .score,
              0);
}

} // namespace
