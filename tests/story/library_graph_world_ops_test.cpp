#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_blocks_table.h"
#include "features/library/presentation/design_faction_graph_view.h"
#include "features/library/presentation/design_power_graph_view.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/library/presentation/world_entry_form_sheet.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/faction_create_sheet.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "features/story/graph/power_stage_inspector_sheet.h"
#include "l10n/localization_runtime.h"
#include "story_test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace library_graph_world_ops_test {

void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

struct EnglishTexts {
    EnglishTexts() {
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    }
    ~EnglishTexts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// A graph detail body over a real database; the forms, sheets and questions it opens are
// answered by the test, and each sheet's content is built so the test can look at it.
struct Host {
    EnglishTexts texts;
    StoryFixture fx;
    std::shared_ptr<StoryRepository> repo = fx.repository;
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    QWidget window;
    QPointer<LibraryGraphDetailBody> body;

    std::optional<WorldEntryFormResult> formAnswer;
    QList<WorldEntryFormParams> forms;
    QStringList sheetKeys;
    QStringList sheetTitles;
    std::function<void(QWidget *)> inSheet;
    QStringList confirmTitles;
    bool confirmAnswer = true;
    qint64 nextOrder = 5;

    Host() {
        new QVBoxLayout(&window);
        window.resize(1000, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString graph(const QString &kind) {
        return blockingWait(repo->createManualGraph(work.id, kind, kind)).id;
    }

    LibraryGraphDetailBody *open(const QString &graphId) {
        LibraryGraphDetailBodyParams p;
        p.repository = repo;
        p.workId = work.id;
        p.graphId = graphId;
        delete body;
        body = new LibraryGraphDetailBody(std::move(p), &window);
        body->worldEntryForm = [this](QWidget *, WorldEntryFormParams params) -> QCoro::Task<std::optional<WorldEntryFormResult>> {
            forms << params;
            const std::optional<WorldEntryFormResult> answer = formAnswer;
            co_return answer;
        };
        body->graphSheet = [this](QWidget *, AppSheetConfig config, AppSheet::Builder builder) -> QCoro::Task<std::optional<bool>> {
            sheetKeys << config.contentKey;
            sheetTitles << config.title;
            AppSheetFrame frame(&window, AppSheetForm::dialog, true);
            QWidget *content = builder(frame);
            content->setParent(&window);
            if (inSheet) inSheet(content);
            delete content;
            co_return std::nullopt;
        };
        body->confirm = [this](QWidget *, SharedConfirmSheet sheet) -> QCoro::Task<bool> {
            confirmTitles << sheet.title;
            const bool answer = confirmAnswer;
            co_return answer;
        };
        window.layout()->addWidget(body);
        EXPECT_TRUE(waitUntil([&] { return body->shown() != LibraryGraphDetailBody::Shown::loading && body->bundle(); }));
        drain();
        return body;
    }

    // A plain or an owner-bound task.
    template <typename Task>
    void run(Task task) {
        blockingWait(std::move(task));
        drain();
    }
    StoryGraphBundle bundle(const QString &graphId) { return blockingWait(repo->getGraphBundle(graphId)); }
    std::optional<StoryGraphNode> node(const QString &graphId, const QString &id) {
        for (const StoryGraphNode &n : bundle(graphId).nodes) {
            if (n.id == id) return n;
        }
        return std::nullopt;
    }
    StoryGraphNode byLabel(const QString &graphId, const QString &label) {
        for (const StoryGraphNode &n : bundle(graphId).nodes) {
            if (n.label == label) return n;
        }
        ADD_FAILURE() << "no node " << label.toStdString();
        return {};
    }
    QStringList containsInto(const QString &graphId, const QString &nodeId) {
        QStringList sources;
        for (const StoryGraphEdge &e : bundle(graphId).edges) {
            if (e.edgeType == QLatin1String("contains") && e.toNodeId == nodeId) sources << e.fromNodeId;
        }
        return sources;
    }
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
    // A world entry written straight through the repository, with the given source type.
    StoryGraphNode worldEntry(const QString &graphId, const QString &title, const QString &category,
                              std::optional<QString> sourceType = QStringLiteral("user")) {
        Json payload{{"category", category.toStdString()}, {"content", "text"}};
        if (sourceType) payload["sourceType"] = sourceType->toStdString();
        const QStringList refs{QStringLiteral("graph:") + graphId};
        return blockingWait(repo->createWorldEntry(repo->database(), work.id, graphId, title, QStringLiteral("text"),
                                                    payload, QStringLiteral("manual"), refs, nextOrder++));
    }
    qint64 count(const QString &sql) { return fx.count(sql); }
};

WorldEntryFormResult answer(const QString &name, const QString &content, Json extra = Json::object(),
                            std::optional<QString> region = std::nullopt) {
    WorldEntryFormResult r;
    r.name = name;
    r.content = content;
    r.extraPayload = std::move(extra);
    r.regionId = std::move(region);
    return r;
}

// ---------------------------------------------------------------- world entries

TEST(LibraryGraphWorldOpsTest, AddedEntriesStoreTheirPayloadBlockAndRegionLink) {
    Host host;
    const QString world = host.graph(QStringLiteral("world"));
    const StoryGraphNode north = host.worldEntry(world, QStringLiteral("North"), QStringLiteral("region"));
    host.worldEntry(world, QStringLiteral("Law"), QStringLiteral("rule"));
    LibraryGraphDetailBody *body = host.open(world);

    // The page's "add" writes a rule.
    host.formAnswer = answer(QStringLiteral("Qi"), QStringLiteral("Qi flows"));
    host.run(body->addNode());
    ASSERT_EQ(host.forms.size(), 1);
    EXPECT_EQ(host.forms[0].category, WorldEntryCategory::rule);
    EXPECT_TRUE(host.forms[0].regionOptions.isEmpty());
    const StoryGraphNode rule = host.byLabel(world, QStringLiteral("Qi"));
    EXPECT_EQ(rule.payloadJson, QStringLiteral("{\"category\":\"rule\",\"enabled\":true,\"content\":\"Qi flows\","
                                               "\"summary\":\"Qi flows\",\"sourceType\":\"user\",\"color\":4284190713}"));
    EXPECT_EQ(rule.sortOrder, 7);
    const StoryBlock block = blockingWait(host.repo->getBlock(*rule.blockId)).value();
    EXPECT_EQ(block.kind, QStringLiteral("world_rule"));
    EXPECT_EQ(block.title, QStringLiteral("Qi"));
    EXPECT_EQ(block.summary, QStringLiteral("Qi flows"));
    EXPECT_EQ(block.sourceType, QStringLiteral("manual"));
    EXPECT_EQ(block.payloadJson, rule.payloadJson);
    EXPECT_EQ(block.sourceRefJson, QStringLiteral("[\"graph:%1\"]").arg(world));
    EXPECT_EQ(body->selectedNodeId(), rule.id);
    EXPECT_EQ(host.snack(), QStringLiteral("Rule added"));

    // A faction under a region gets the region's choices, the parent preset and one link;
    // the unassigned choice links nothing.
    const Json extra{{"title", "Sect"}, {"alignment", "evil"}, {"influence", 70}};
    const struct {
        QString name;
        QString region;
        QStringList links;
    } cases[] = {{QStringLiteral("Azure"), QStringLiteral(" ") + north.id + QStringLiteral(" "), {north.id}},
                 {QStringLiteral("Loner"), QString(), {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        host.forms.clear();
        host.formAnswer = answer(c.name, QStringLiteral("About"), extra, c.region);
        host.run(body->_addWorldRule(WorldEntryCategory::faction, north));
        ASSERT_EQ(host.forms.size(), 1);
        EXPECT_EQ(host.forms[0].initialRegionId, north.id);
        EXPECT_EQ(host.forms[0].regionOptions, (QList<WorldEntryRegionOption>{{north.id, QStringLiteral("North")}}));
        const StoryGraphNode faction = host.byLabel(world, c.name);
        EXPECT_EQ(faction.payloadJson,
                  QStringLiteral("{\"category\":\"faction\",\"enabled\":true,\"content\":\"About\",\"summary\":\"About\","
                                 "\"sourceType\":\"user\",\"color\":4284190713,\"title\":\"Sect\",\"alignment\":\"evil\","
                                 "\"influence\":70}"));
        EXPECT_EQ(host.containsInto(world, faction.id), c.links);
    }

    // A cancelled form writes nothing.
    const qint64 before = host.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes"));
    host.formAnswer.reset();
    host.run(body->_addWorldRule(WorldEntryCategory::item));
    EXPECT_EQ(host.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes")), before);
}

TEST(LibraryGraphWorldOpsTest, AFailedWriteLeavesNothingHalfWrittenAndSaysSo) {
    const struct {
        const char *name;
        QString trigger;
    } cases[] = {
        {"node", QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON story_graph_nodes BEGIN SELECT RAISE(ABORT, 'boom'); END")},
        {"edge", QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON story_graph_edges BEGIN SELECT RAISE(ABORT, 'boom'); END")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const QString world = host.graph(QStringLiteral("world"));
        const StoryGraphNode north = host.worldEntry(world, QStringLiteral("North"), QStringLiteral("region"));
        LibraryGraphDetailBody *body = host.open(world);
        const qint64 blocks = host.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks"));
        const qint64 nodes = host.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes"));
        host.fx.exec(c.trigger);
        host.formAnswer = answer(QStringLiteral("Azure"), QStringLiteral("About"), Json::object(), north.id);
        host.run(body->_runGuarded(body->_addWorldRule(WorldEntryCategory::faction)));
        EXPECT_EQ(host.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks")), blocks);
        EXPECT_EQ(host.count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes")), nodes);
        EXPECT_EQ(host.snack(), appText(QStringLiteral("communityRetryTitle")));
    }

    // A power stage's block and node.
    Host host;
    const QString power = host.graph(QStringLiteral("power"));
    LibraryGraphDetailBody *body = host.open(power);
    host.fx.exec(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON story_graph_nodes BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    host.run(body->_runGuarded(body->_addPowerStage()));
    EXPECT_EQ(host.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE kind = 'power_stage'")), 0);
    EXPECT_TRUE(host.sheetKeys.isEmpty());
}

TEST(LibraryGraphWorldOpsTest, OnlyUserAndAiEntriesCanBeDeletedAndOnlyAfterYes) {
    Host host;
    const QString world = host.graph(QStringLiteral("world"));
    LibraryGraphDetailBody *body = host.open(world);
    const struct {
        std::optional<QString> source;
        bool deletable;
    } cases[] = {{QStringLiteral("user"), true},
                 {QStringLiteral("ai"), true},
                 {QStringLiteral("system"), false},
                 {QStringLiteral("template"), false},
                 {std::nullopt, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source.value_or(QStringLiteral("(none)")).toStdString());
        const StoryGraphNode entry = host.worldEntry(world, QStringLiteral("Entry"), QStringLiteral("rule"), c.source);
        host.run(body->_refreshGraphFutures());
        body->_setSelectedNodeId(entry.id);
        host.confirmTitles.clear();
        // A dismissed question deletes nothing.
        host.confirmAnswer = false;
        host.run(body->_deleteWorldRule(entry));
        EXPECT_TRUE(host.node(world, entry.id));
        host.confirmAnswer = true;
        host.run(body->_deleteWorldRule(entry));
        EXPECT_EQ(host.node(world, entry.id).has_value(), !c.deletable);
        EXPECT_EQ(host.confirmTitles.size(), c.deletable ? 2 : 0);
        if (c.deletable) {
            EXPECT_EQ(host.snack(), appText(QStringLiteral("worldRuleDeleted")));
            EXPECT_FALSE(body->selectedNodeId());
            EXPECT_EQ(host.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE id = '%1'").arg(*entry.blockId)), 0);
        } else {
            EXPECT_EQ(host.snack(), appText(QStringLiteral("worldRuleDeleteSystemDisabled")));
        }
    }
}

TEST(LibraryGraphWorldOpsTest, RegionDeletionsTakeLinksInTheWorldAndFactionsInAFactionGraph) {
    Host host;
    const QString world = host.graph(QStringLiteral("world"));
    const StoryGraphNode north = host.worldEntry(world, QStringLiteral("North"), QStringLiteral("region"));
    const StoryGraphNode sect = host.worldEntry(world, QStringLiteral("Sect"), QStringLiteral("faction"));
    blockingWait(host.repo->setWorldFactionRegion(sect.id, world, north.id));
    LibraryGraphDetailBody *body = host.open(world);
    host.run(body->_deleteWorldRule(north));
    EXPECT_FALSE(host.node(world, north.id));
    EXPECT_TRUE(host.node(world, sect.id));
    EXPECT_TRUE(host.bundle(world).edges.isEmpty());

    const QString factions = host.graph(QStringLiteral("faction"));
    const StoryGraphNode east = blockingWait(host.repo->addFactionRegion(factions, QStringLiteral("East"), QString(), host.work.id));
    const StoryGraphNode guild = blockingWait(host.repo->addFactionFaction(QStringLiteral("neutral"), factions, 50,
                                                                           QStringLiteral("Guild"), east.id, QString(), host.work.id));
    body = host.open(factions);
    host.run(body->_deleteFactionRegion(east));
    EXPECT_EQ(host.confirmTitles.last(), appText(QStringLiteral("libraryDeleteRegionTitle")));
    EXPECT_FALSE(host.node(factions, east.id));
    EXPECT_FALSE(host.node(factions, guild.id));
    EXPECT_EQ(host.snack(), QStringLiteral("Deleted “East”"));
}

TEST(LibraryGraphWorldOpsTest, ReorderingAGoneEntrySaysSoAndEditingAFactionOffersTheWorldsRegions) {
    Host host;
    const QString world = host.graph(QStringLiteral("world"));
    const StoryGraphNode north = host.worldEntry(world, QStringLiteral("North"), QStringLiteral("region"));
    const StoryGraphNode south = host.worldEntry(world, QStringLiteral("South"), QStringLiteral("region"));
    const StoryGraphNode sect = host.worldEntry(world, QStringLiteral("Sect"), QStringLiteral("faction"));
    blockingWait(host.repo->setWorldFactionRegion(sect.id, world, south.id));
    LibraryGraphDetailBody *body = host.open(world);

    StoryGraphNode gone = north;
    gone.id = QStringLiteral("gone");
    host.run(body->_reorderWorldEntry(gone, 0));
    EXPECT_EQ(host.snack(), QStringLiteral("世界条目不存在。"));
    host.run(body->_reorderWorldEntry(south, 0));
    EXPECT_LT(host.node(world, south.id)->sortOrder, host.node(world, north.id)->sortOrder);

    // Editing the faction opens its inspector with the world's regions and the current one;
    // a changed region is placed through the repository.
    QList<FactionRegionOption> offered;
    QString current;
    host.inSheet = [&](QWidget *content) {
        auto *sheet = qobject_cast<FactionInspectorSheet *>(content);
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->regionField(), nullptr);
        for (int i = 1; i < sheet->regionField()->count(); ++i) {
            offered << FactionRegionOption{sheet->regionField()->itemData(i).toString(), sheet->regionField()->itemText(i)};
        }
        current = sheet->regionId();
        sheet->regionField()->setCurrentIndex(sheet->regionField()->findData(north.id));
        EXPECT_TRUE(blockingWait(sheet->_save()));
    };
    body->_setSelectedNodeId(sect.id);
    host.run(body->editSelectedNode());
    EXPECT_EQ(host.sheetKeys, QStringList{QStringLiteral("world-faction-inspector-sheet")});
    EXPECT_EQ(host.sheetTitles, QStringList{QStringLiteral("Sect")});
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(current, south.id);
    EXPECT_EQ(host.containsInto(world, sect.id), QStringList{north.id});
}

TEST(LibraryGraphWorldOpsTest, EditingAnEntryMergesTheFormIntoItsPayload) {
    Host host;
    const QString world = host.graph(QStringLiteral("world"));
    const QStringList refs{QStringLiteral("graph:") + world};
    const Json payload{{"category", "growth"}, {"summary", "Old text"}, {"ruleType", "x"}, {"powerValue", 3}, {"keep", 1}};
    const StoryGraphNode stage = blockingWait(host.repo->createWorldEntry(
        host.repo->database(), host.work.id, world, QStringLiteral("Stage"), QStringLiteral("Old text"), payload,
        QStringLiteral("manual"), refs, 1));
    LibraryGraphDetailBody *body = host.open(world);
    host.formAnswer = answer(QStringLiteral("Stage two"), QStringLiteral("New text"), Json{{"powerValue", 40}});
    body->_setSelectedNodeId(stage.id);
    host.run(body->editSelectedNode());
    ASSERT_EQ(host.forms.size(), 1);
    EXPECT_FALSE(host.forms[0].isCreate);
    EXPECT_EQ(host.forms[0].category, WorldEntryCategory::growth);
    EXPECT_EQ(host.forms[0].initialContent, QStringLiteral("Old text"));
    const StoryGraphNode saved = *host.node(world, stage.id);
    EXPECT_EQ(saved.label, QStringLiteral("Stage two"));
    EXPECT_EQ(saved.payloadJson, QStringLiteral("{\"category\":\"growth\",\"summary\":\"New text\",\"powerValue\":40,"
                                                "\"keep\":1,\"content\":\"New text\"}"));
    EXPECT_EQ(host.snack(), appText(QStringLiteral("worldRuleSaved")));
}

// ---------------------------------------------------------------- power stages

TEST(LibraryGraphWorldOpsTest, ANewStageTakesTheNextOrderAndEightAboveTheStrongest) {
    const struct {
        const char *name;
        QList<Json> existing;
        qint64 order;
        qint64 power;
    } cases[] = {
        {"empty", {}, 1, 8},
        {"30 and 95", {Json{{"powerValue", 30}}, Json{{"powerValue", 95.7}}}, 3, 100},
        {"100", {Json{{"powerValue", 100}}}, 2, 100},
        {"text and negative", {Json{{"powerValue", "90"}}, Json{{"powerValue", -5}}, Json::object()}, 4, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        const QString power = host.graph(QStringLiteral("power"));
        for (qsizetype i = 0; i < c.existing.size(); ++i) {
            StoryGraphNodeDraft draft;
            draft.graphId = power;
            draft.nodeType = QStringLiteral("power_stage");
            draft.label = QStringLiteral("S%1").arg(i);
            draft.payload = c.existing[i];
            draft.sortOrder = i + 1;
            blockingWait(host.repo->createGraphNode(draft));
        }
        LibraryGraphDetailBody *body = host.open(power);
        QString sheetStage;
        host.inSheet = [&](QWidget *content) {
            auto *sheet = qobject_cast<PowerStageInspectorSheet *>(content);
            ASSERT_NE(sheet, nullptr);
            sheetStage = sheet->nameField()->text();
        };
        host.run(body->addNode());
        const QString title = QStringLiteral("New power level %1").arg(c.order + 1);
        const StoryGraphNode stage = host.byLabel(power, title);
        EXPECT_EQ(stage.sortOrder, c.order);
        EXPECT_EQ(stage.payloadJson, QStringLiteral("{\"powerValue\":%1,\"characterCount\":0,\"characterNames\":[],"
                                                    "\"sourceType\":\"manual\"}").arg(c.power));
        const StoryBlock block = blockingWait(host.repo->getBlock(*stage.blockId)).value();
        EXPECT_EQ(block.kind, QStringLiteral("power_stage"));
        EXPECT_EQ(block.title, title);
        EXPECT_EQ(block.sourceRefJson, QStringLiteral("[\"graph:%1\"]").arg(power));
        EXPECT_EQ(body->selectedNodeId(), stage.id);
        EXPECT_EQ(host.sheetKeys, QStringList{QStringLiteral("power-stage-inspector-sheet")});
        EXPECT_EQ(sheetStage, title);
    }
}

// The default name follows the interface language, as every other text does.
TEST(LibraryGraphWorldOpsTest, ANewStageIsNamedInTheLanguageTheAuthorReads) {
    Host host;
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    const QString power = host.graph(QStringLiteral("power"));
    LibraryGraphDetailBody *body = host.open(power);
    host.run(body->_addPowerStage());
    EXPECT_FALSE(host.byLabel(power, QStringLiteral("新战力 2")).id.isEmpty());
}

TEST(LibraryGraphWorldOpsTest, DeletingAStageTakesItOffItsCharacters) {
    Host host;
    const QString power = host.graph(QStringLiteral("power"));
    LibraryGraphDetailBody *body = host.open(power);
    host.run(body->_addPowerStage());
    const StoryGraphNode stage = host.byLabel(power, QStringLiteral("New power level 2"));
    StoryCharacterDraft draft;
    draft.characterName = QStringLiteral("Ada");
    draft.roleTier = StoryCharacterRoleTier::lead;
    const QString ada = blockingWait(host.repo->saveCharacter(draft, host.work.id)).id;
    blockingWait(host.repo->assignCharactersToPowerStage(stage.label, stage.id, {ada}, host.work.id));
    ASSERT_EQ(blockingWait(host.repo->getCharacterProfile(ada))->powerStageNodeId, stage.id);

    host.confirmAnswer = false;
    host.run(body->_deletePowerStage(stage));
    EXPECT_TRUE(host.node(power, stage.id));
    host.confirmAnswer = true;
    host.run(body->_deletePowerStage(stage));
    EXPECT_FALSE(host.node(power, stage.id));
    EXPECT_EQ(host.confirmTitles, QStringList(2, appText(QStringLiteral("libraryDeletePowerStageTitle"))));
    EXPECT_EQ(host.snack(), QStringLiteral("Deleted “New power level 2”"));
    const StoryCharacterProfile profile = *blockingWait(host.repo->getCharacterProfile(ada));
    EXPECT_FALSE(profile.powerStageNodeId.has_value() && !profile.powerStageNodeId->isEmpty());
    EXPECT_FALSE(profile.powerStageName.has_value() && !profile.powerStageName->isEmpty());
    EXPECT_FALSE(body->selectedNodeId());
}

// ---------------------------------------------------------------- faction graphs

TEST(LibraryGraphWorldOpsTest, AddInAFactionGraphDependsOnWhatIsSelected) {
    Host host;
    const QString factions = host.graph(QStringLiteral("faction"));
    const StoryGraphNode east = blockingWait(host.repo->addFactionRegion(factions, QStringLiteral("East"), QString(), host.work.id));
    const StoryGraphNode guild = blockingWait(host.repo->addFactionFaction(QStringLiteral("neutral"), factions, 50,
                                                                           QStringLiteral("Guild"), east.id, QString(), host.work.id));
    const StoryGraphNode stray = blockingWait(host.repo->addFactionFaction(QStringLiteral("neutral"), factions, 50,
                                                                           QStringLiteral("Stray"), east.id, QString(), host.work.id));
    host.fx.exec(QStringLiteral("DELETE FROM story_graph_edges WHERE to_node_id = ?"), {SqlValue(stray.id)});
    LibraryGraphDetailBody *body = host.open(factions);
    const struct {
        std::optional<QString> selected;
        bool factionSheet;
    } cases[] = {{std::nullopt, false}, {east.id, true}, {guild.id, true}, {stray.id, false}};
    int added = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected.value_or(QStringLiteral("(nothing)")).toStdString());
        body->_setSelectedNodeId(c.selected);
        const QString name = QStringLiteral("New %1").arg(++added);
        host.inSheet = [&](QWidget *content) {
            auto *sheet = qobject_cast<FactionCreateSheet *>(content);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->alignmentField() != nullptr, c.factionSheet);
            sheet->nameField()->setText(name);
            EXPECT_TRUE(blockingWait(sheet->_save()));
        };
        host.run(body->addNode());
        const StoryGraphNode made = host.byLabel(factions, name);
        EXPECT_EQ(made.nodeType, c.factionSheet ? QStringLiteral("faction_faction") : QStringLiteral("faction_region"));
        EXPECT_EQ(host.containsInto(factions, made.id), c.factionSheet ? QStringList{east.id} : QStringList{});
    }
}

TEST(LibraryGraphWorldOpsTest, ARegionEditWritesNodeAndBlockTogether) {
    Host host;
    const QString factions = host.graph(QStringLiteral("faction"));
    const StoryGraphNode east = blockingWait(host.repo->addFactionRegion(factions, QStringLiteral("East"), QStringLiteral("Old"), host.work.id));
    LibraryGraphDetailBody *body = host.open(factions);
    QString initialDescription;
    host.inSheet = [&](QWidget *content) {
        auto *sheet = qobject_cast<FactionCreateSheet *>(content);
        ASSERT_NE(sheet, nullptr);
        initialDescription = sheet->descriptionField()->toPlainText();
        sheet->nameField()->setText(QStringLiteral("Far East"));
        sheet->descriptionField()->setPlainText(QStringLiteral("Misty"));
        blockingWait(sheet->_save());
    };
    host.run(body->_editFactionRegion(*host.node(factions, east.id)));
    EXPECT_EQ(host.sheetTitles, QStringList{QStringLiteral("Edit region")});
    const StoryGraphNode edited = *host.node(factions, east.id);
    EXPECT_EQ(edited.label, QStringLiteral("Far East"));
    const Json payload = json::parse(edited.payloadJson);
    EXPECT_EQ(json::readString(payload, "title"), QStringLiteral("Misty"));
    EXPECT_EQ(json::readString(payload, "summary"), QStringLiteral("Misty"));
    const StoryBlock block = blockingWait(host.repo->getBlock(*edited.blockId)).value();
    EXPECT_EQ(block.title, QStringLiteral("Far East"));
    EXPECT_EQ(block.summary, QStringLiteral("Misty"));

    // A block write that fails takes the node's change back with it.
    host.fx.exec(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON story_blocks BEGIN SELECT RAISE(ABORT, 'boom'); END"));
    host.inSheet = [&](QWidget *content) {
        auto *sheet = qobject_cast<FactionCreateSheet *>(content);
        sheet->nameField()->setText(QStringLiteral("Nowhere"));
        EXPECT_FALSE(blockingWait(sheet->_save()));
    };
    host.run(body->_editFactionRegion(*host.node(factions, east.id)));
    EXPECT_EQ(host.node(factions, east.id)->label, QStringLiteral("Far East"));
    EXPECT_EQ(host.node(factions, east.id)->payloadJson, edited.payloadJson);
}

TEST(LibraryGraphWorldOpsTest, PowerAndFactionGraphsGetTheirViewsAndReadOnlyWorksNoWrites) {
    Host host;
    const QString power = host.graph(QStringLiteral("power"));
    const QString factions = host.graph(QStringLiteral("faction"));
    LibraryGraphDetailBody *body = host.open(power);
    EXPECT_EQ(body->shown(), LibraryGraphDetailBody::Shown::power);
    ASSERT_NE(body->powerView(), nullptr);
    host.run(body->addNode());
    ASSERT_EQ(body->powerView()->items().size(), 1);
    EXPECT_TRUE(body->powerView()->items()[0]->isSelected());
    EXPECT_NE(body->powerView()->items()[0]->menuButton(), nullptr);

    body = host.open(factions);
    EXPECT_EQ(body->shown(), LibraryGraphDetailBody::Shown::faction);
    ASSERT_NE(body->factionView(), nullptr);

    host.fx.exec(QStringLiteral("UPDATE story_works SET status = 'archived' WHERE id = ?"), {SqlValue(host.work.id)});
    body = host.open(power);
    ASSERT_TRUE(waitUntil([&] { return body->isReadOnly() && body->powerView(); }));
    EXPECT_EQ(body->powerView()->items()[0]->menuButton(), nullptr);
    host.run(body->addNode());
    host.run(body->_addPowerStage());
    EXPECT_EQ(host.bundle(power).nodes.size(), 1);
    EXPECT_EQ(host.sheetKeys.size(), 1);
}

} // namespace library_graph_world_ops_test
