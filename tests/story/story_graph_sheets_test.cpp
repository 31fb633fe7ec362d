/*
 * Drives the faction and power stage sheets through their real widgets against a real database,
 * then reads the stored rows back to see what a save did. SheetHost opens a sheet by starting its
 * show coroutine, hands back the widget while that coroutine waits, and catches the answer once
 * the sheet closes. A test therefore opens, lets the characters load where the sheet has any,
 * edits, clicks, waits for closing, and then compares nodes, blocks and profiles. FactionGraph and
 * PowerGraph seed the rows on top of a host. Failures are provoked with SQL triggers that abort
 * chosen writes.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/faction_create_sheet.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "features/story/graph/power_stage_inspector_sheet.h"
#include "features/story/graph/story_graph_characters_field.h"
#include "features/story/presentation/character_list_items.h"
#include "l10n/localization_runtime.h"
#include "story_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace story_graph_sheets_test {

// Makes English the current language for as long as the object lives, since the tests compare
// labels and messages word for word. The current pointer refers to the member below, so the
// destructor clears it before that member is destroyed.
struct EnglishTexts {
    EnglishTexts() {
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
    }
    ~EnglishTexts() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// A work on a real database file, a window to open sheets in, and what the sheets answered.
struct SheetHost {
    // Declared first on purpose: members are destroyed in reverse order, so the window and any
    // sheet still inside it go while the localization is still set.
    EnglishTexts texts;
    StoryFixture fx;
    // Taken from the fixture, so it has to stay below it; the work and every sheet's params then
    // share this one repository.
    std::shared_ptr<StoryRepository> repo = fx.repository;
    StoryWork work = fx.newWork(QStringLiteral("Frost"));
    QWidget window;
    // The outer optional tells whether the sheet has closed at all; the inner one is what it
    // answered, which may itself be empty. Testing the outer level alone is how the failure tests
    // show that a sheet is still open.
    std::optional<std::optional<bool>> result;
    // Counts onSaved calls over the whole life of the host. open() does not reset it, so a test
    // that opens several sheets sees the running total.
    int saved = 0;

    SheetHost() {
        window.resize(1000, 900);
        window.show();
        // The tests click with the mouse and measure visible regions, which needs a window that is
        // really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString character(const QString &name) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = StoryCharacterRoleTier::supporting;
        return blockingWait(repo->saveCharacter(draft, work.id)).id;
    }
    // Reads the graph from the database on each call, so a comparison sees what was stored and not
    // what a sheet holds in memory. An unknown id is recorded as a test failure and gives a
    // default node, because a fatal ASSERT cannot be used in a function that returns a value.
    StoryGraphNode node(const QString &graphId, const QString &id) {
        for (const StoryGraphNode &each : blockingWait(repo->getGraphBundle(graphId)).nodes) {
            if (each.id == id) return each;
        }
        ADD_FAILURE() << "no node " << id.toStdString();
        return {};
    }
    StoryBlock block(const QString &id) { return blockingWait(repo->getBlock(id)).value(); }
    std::optional<StoryCharacterProfile> profile(const QString &id) { return blockingWait(repo->getCharacterProfile(id)); }
    // Matches the whole label text. Messages that end in a variable error text are looked for by
    // prefix in the tests instead.
    bool shows(const QString &text) {
        for (QLabel *label : window.findChildren<QLabel *>()) {
            if (label->text() == text) return true;
        }
        return false;
    }
    // The callback keeps a pointer to this host, so the host must outlive the sheets that hold it.
    std::function<void()> onSaved() {
        return [this] { ++saved; };
    }

    // Starts a sheet and returns its widget while it is still open. Params is deduced from both
    // the show function and the argument, so the function must take its params by value and the
    // two types must match exactly.
    template <typename Sheet, typename Params>
    Sheet *open(QCoro::Task<std::optional<bool>> (*show)(QWidget *, Params), Params params) {
        // Without this, closed() would return at once on the answer of the sheet before.
        result.reset();
        // The lambda captures nothing and gets everything as parameters: those are copied into the
        // coroutine frame, while captures would die with the closure when open() returns and the
        // coroutine is still suspended.
        auto task = [](SheetHost *host, QCoro::Task<std::optional<bool>> (*show)(QWidget *, Params), Params params) -> QCoro::Task<> {
            QWidget *context = &host->window;
            QCoro::Task<std::optional<bool>> shown = show(context, params);
            host->result = co_await std::move(shown);
        };
        // A sheet closed just before may still be going away: the new one is the one not seen yet.
        const QList<Sheet *> before = window.findChildren<Sheet *>();
        // Nobody waits for this task here. It stays suspended until the sheet answers and then
        // fills result, which is what closed() polls for.
        detachTask(task(this, show, params));
        Sheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (Sheet *shown : window.findChildren<Sheet *>()) {
                if (!before.contains(shown)) sheet = shown;
            }
            return sheet != nullptr;
        }));
        return sheet;
    }
    // True as soon as any answer has arrived, an empty one included; whether it was a successful
    // save is for the caller to check in result.
    bool closed() {
        return waitUntil([this] { return result.has_value(); });
    }
};

// Waits until the sheet has loaded its characters. The inspectors refuse to save before that, so
// the tests call this ahead of clicking save.
template <typename Sheet>
bool settled(Sheet *sheet) {
    return waitUntil([sheet] { return sheet->charactersLoaded(); });
}

// ---- faction create ----

TEST(FactionCreateSheetTest, RegionsAndFactionsAreCreatedTrimmedWithTheDefaultsAndTheRoundedInfluence) {
    SheetHost host;
    const StoryGraph graph = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("faction"), QStringLiteral("Map")));
    // No type is given here, and the default is a region: the sheet then has neither an alignment
    // field nor an influence slider.
    FactionCreateSheetParams params{host.repo, graph.id, host.work.id};
    params.onSaved = host.onSaved();
    auto *region = host.open<FactionCreateSheet>(showFactionCreateSheet, params);
    EXPECT_EQ(region->alignmentField(), nullptr);
    EXPECT_EQ(region->influenceSlider(), nullptr);
    EXPECT_EQ(region->nameField()->accessibleName(), QStringLiteral("Region name"));
    region->nameField()->setText(QStringLiteral("  North  "));
    region->descriptionField()->setPlainText(QStringLiteral(" Cold hills "));
    region->submitButton()->click();
    ASSERT_TRUE(host.closed());
    EXPECT_EQ(*host.result, std::optional<bool>(true));
    EXPECT_EQ(host.saved, 1);
    StoryGraphBundle bundle = blockingWait(host.repo->getGraphBundle(graph.id));
    ASSERT_EQ(bundle.nodes.size(), 1);
    EXPECT_EQ(bundle.nodes[0].label, QStringLiteral("North"));
    // The name goes into the node's label, while the description is kept in the payload under the
    // key "title".
    EXPECT_EQ(json::parse(bundle.nodes[0].payloadJson).value("title", std::string()), "Cold hills");
    const QString regionId = bundle.nodes[0].id;

    params.type = FactionCreateType::faction;
    params.regionNodeId = regionId;
    // The first pass leaves the slider alone and must store the default 50. The second sets 37.6,
    // which has to read 38 in the label and be stored as 38, so what is shown and what is written
    // round alike.
    for (const std::optional<double> influence : {std::optional<double>(), std::optional<double>(37.6)}) {
        auto *faction = host.open<FactionCreateSheet>(showFactionCreateSheet, params);
        EXPECT_EQ(faction->alignmentField()->currentData().toString(), QStringLiteral("neutral"));
        EXPECT_EQ(faction->influenceLabel()->text(), QStringLiteral("Influence 50/100"));
        if (influence) {
            faction->setInfluence(*influence);
            EXPECT_EQ(faction->influenceLabel()->text(), QStringLiteral("Influence 38/100"));
        }
        faction->nameField()->setText(influence ? QStringLiteral("Second") : QStringLiteral("First"));
        faction->submitButton()->click();
        // Each sheet must be finished before the next opens, because the checks below find the
        // factions by the order in which they were created.
        ASSERT_TRUE(host.closed());
    }
    bundle = blockingWait(host.repo->getGraphBundle(graph.id));
    ASSERT_EQ(bundle.nodes.size(), 3);
    // Index 0 is the region, 1 is "First" with the untouched defaults and 2 is "Second" with the
    // changed influence.
    const Json first = json::parse(bundle.nodes[1].payloadJson);
    EXPECT_EQ(first.value("alignment", std::string()), "neutral");
    EXPECT_EQ(first.value("influence", 0), 50);
    EXPECT_EQ(json::parse(bundle.nodes[2].payloadJson).value("influence", 0), 38);
    EXPECT_EQ(bundle.edges.size(), 2);
}

TEST(FactionCreateSheetTest, BlankNamesAreIgnoredTheHostsSubmitBypassesTheRepositoryAndFailuresAreShown) {
    SheetHost host;
    const StoryGraph graph = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("faction"), QStringLiteral("Map")));
    const StoryGraphNode region = blockingWait(host.repo->addFactionRegion(graph.id, QStringLiteral("North"), {}, host.work.id));
    FactionCreateSheetParams params{host.repo, graph.id, host.work.id, FactionCreateType::faction, region.id};
    params.onSaved = host.onSaved();
    auto *sheet = host.open<FactionCreateSheet>(showFactionCreateSheet, params);
    sheet->nameField()->setText(QStringLiteral("   "));
    // Calls the save directly, so the refusal of a name made of spaces is tested in the save
    // itself and does not depend on the state of the button.
    EXPECT_FALSE(blockingWait(sheet->_save()));
    sheet->nameField()->clear();
    // Types 21 letters; the limit of 20 drops the final "u", so the name tried below ends in "t".
    QTest::keyClicks(sheet->nameField(), QStringLiteral("abcdefghijklmnopqrstu"));
    EXPECT_EQ(sheet->nameField()->text().size(), 20);

    // The repository refuses: the sheet says so and keeps the input.
    host.fx.exec(QStringLiteral("CREATE TRIGGER refuse_node BEFORE INSERT ON story_graph_nodes "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    sheet->submitButton()->click();
    // A failed save leaves the sheet open, so closed() would only time out. The end of the attempt
    // shows in the sheet's own state: no longer saving, and ready for another try.
    ASSERT_TRUE(waitUntil([&] { return !sheet->saving() && sheet->submitButton()->isEnabled(); }));
    EXPECT_FALSE(host.result);
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("abcdefghijklmnopqrst"));
    bool failureShown = false;
    // The error text after the prefix comes from below the sheet, so only the prefix is checked.
    // The |= keeps a match found on an earlier label.
    for (QLabel *label : host.window.findChildren<QLabel *>()) failureShown |= label->text().startsWith(QStringLiteral("Couldn't save: "));
    EXPECT_TRUE(failureShown);
    EXPECT_EQ(host.saved, 0);
    host.window.findChild<AppSheetFrame *>()->reject();
    ASSERT_TRUE(host.closed());
    // With the trigger gone a repository insert would succeed again, so the unchanged node count
    // at the end shows that onSubmit really took the repository's place.
    host.fx.exec(QStringLiteral("DROP TRIGGER refuse_node"));

    // The host's own submit (editing a region) replaces the repository, even for a faction.
    QStringList submitted;
    params.title = QStringLiteral("Edit region");
    params.submitLabel = QStringLiteral("Save");
    params.initialName = QStringLiteral("North");
    params.initialDescription = QStringLiteral("Cold");
    params.onSubmit = [&submitted](QString name, QString description) -> QCoro::Task<> {
        submitted << name << description;
        co_return;
    };
    sheet = host.open<FactionCreateSheet>(showFactionCreateSheet, params);
    EXPECT_EQ(sheet->submitButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(FactionCreateSheet::titleFor(params), QStringLiteral("Edit region"));
    sheet->submitButton()->click();
    ASSERT_TRUE(host.closed());
    EXPECT_EQ(submitted, (QStringList{QStringLiteral("North"), QStringLiteral("Cold")}));
    // Still 0 after the refused save, now 1: onSaved is also called when the host's own submit did
    // the work.
    EXPECT_EQ(host.saved, 1);
    EXPECT_EQ(blockingWait(host.repo->getGraphBundle(graph.id)).nodes.size(), 1);
}

// ---- faction inspector ----

// A faction graph: two regions and a faction in the first.
struct FactionGraph {
    // Filled as an aggregate with just the host. The other members are then created in the order
    // written, which matters because the regions need the graph and the faction needs the id of
    // the first region.
    SheetHost &host;
    StoryGraph graph = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("faction"), QStringLiteral("Map")));
    StoryGraphNode north = blockingWait(host.repo->addFactionRegion(graph.id, QStringLiteral("North"), {}, host.work.id));
    StoryGraphNode south = blockingWait(host.repo->addFactionRegion(graph.id, QStringLiteral("South"), {}, host.work.id));
    StoryGraphNode faction = blockingWait(host.repo->addFactionFaction(QStringLiteral("evil"), graph.id, 70, QStringLiteral("Crows"),
                                                                       north.id, QStringLiteral("Old guild"), host.work.id));

    // The faction with its payload keys replaced.
    StoryGraphNode withPayload(const Json &changes) {
        // Starts from the payload read at setup. The faction member is not refreshed afterwards,
        // so tests must go on with the node returned here. A null value in changes removes that
        // key instead of storing null.
        Json payload = json::parse(faction.payloadJson);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().is_null()) payload.erase(it.key());
            else payload[it.key()] = it.value();
        }
        return blockingWait(host.repo->updateGraphNode(faction.id, std::nullopt, payload));
    }
    FactionInspectorSheetParams params(const StoryGraphNode &node) {
        FactionInspectorSheetParams made{host.repo, node, host.work.id, host.onSaved()};
        return made;
    }
};

TEST(FactionInspectorSheetTest, PayloadsOpenWithinTheRulesAndAnyOtherPayloadStartsFromDefaults) {
    SheetHost host;
    FactionGraph graph{host};
    struct Case {
        const char *name;
        QString payloadJson;
        double influence;
        FactionAlignment alignment;
        QString description;
    };
    // Numbers are held between 1 and 100, so 250 opens as 100 and 0 as 1. An influence that is
    // missing or is text gives 50, even when the text reads "90". Alignment is matched by exact
    // case, so "Evil" falls back to neutral, and a payload that is no JSON object gives every
    // default.
    const QList<Case> cases = {
        {"too high", QStringLiteral(R"({"influence":250,"alignment":"righteous","title":"Guild"})"), 100,
         FactionAlignment::righteous, QStringLiteral("Guild")},
        {"zero", QStringLiteral(R"({"influence":0,"alignment":"evil"})"), 1, FactionAlignment::evil, {}},
        {"missing", QStringLiteral(R"({"alignment":"Evil"})"), 50, FactionAlignment::neutral, {}},
        {"text influence", QStringLiteral(R"({"influence":"90"})"), 50, FactionAlignment::neutral, {}},
        {"not an object", QStringLiteral("[1,2]"), 50, FactionAlignment::neutral, {}},
        {"not JSON", QStringLiteral("{"), 50, FactionAlignment::neutral, {}},
    };
    for (const Case &c : cases) {
        StoryGraphNode node = graph.faction;
        // Changes a copy in memory only, so even text that is not JSON reaches the sheet without
        // having to pass through the repository.
        node.payloadJson = c.payloadJson;
        FactionInspectorSheet sheet(graph.params(node));
        EXPECT_EQ(sheet.influence(), c.influence) << c.name;
        EXPECT_EQ(sheet.alignment(), c.alignment) << c.name;
        EXPECT_EQ(sheet.descriptionField()->toPlainText(), c.description) << c.name;
        EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Crows")) << c.name;
        EXPECT_EQ(sheet.regionField(), nullptr) << c.name;
        EXPECT_TRUE(settled(&sheet)) << c.name;
    }
}

TEST(FactionInspectorSheetTest, SaveWaitsForTheCharactersAndWritesNodeAndBlockWithTheLoadedOnesOnly) {
    SheetHost host;
    FactionGraph graph{host};
    const QString ann = host.character(QStringLiteral("Ann"));
    const QString ben = host.character(QStringLiteral("Ben"));
    // Each value is one that a save must put right: an id without a character is dropped, "Evil"
    // becomes neutral and 250 becomes 100.
    const StoryGraphNode node = graph.withPayload(
        {{"characterIds", Json::array({json::string(ann), "deleted-id", json::string(ben)})}, {"alignment", "Evil"},
         {"influence", 250}});
    // Before the first load has returned nothing can be saved or picked.
    auto direct = std::make_unique<FactionInspectorSheet>(graph.params(node));
    EXPECT_FALSE(direct->saveButton()->isEnabled());
    EXPECT_FALSE(direct->charactersField()->isEnabled());
    // Goes around the disabled button to show that the save itself also refuses while the
    // characters are loading.
    EXPECT_FALSE(blockingWait(direct->_save()));
    ASSERT_TRUE(settled(direct.get()));
    EXPECT_TRUE(direct->saveButton()->isEnabled());
    EXPECT_EQ(direct->characterIds(), (QStringList{ann, ben}));
    direct.reset();
    // An unchanged time stamp shows that the refused save wrote nothing.
    EXPECT_EQ(host.node(graph.graph.id, node.id).updatedAt, node.updatedAt);

    auto *sheet = host.open<FactionInspectorSheet>(showFactionInspectorSheet, graph.params(node));
    ASSERT_TRUE(settled(sheet));
    sheet->nameField()->setText(QStringLiteral(" Ravens "));
    sheet->descriptionField()->setPlainText(QStringLiteral(" Night guild "));
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    EXPECT_EQ(host.saved, 1);
    const StoryGraphNode stored = host.node(graph.graph.id, node.id);
    EXPECT_EQ(stored.label, QStringLiteral("Ravens"));
    const Json payload = json::parse(stored.payloadJson);
    EXPECT_EQ(payload.at("title"), "Night guild");
    EXPECT_EQ(payload.at("alignment"), "neutral");
    EXPECT_EQ(payload.at("influence"), 100);
    EXPECT_EQ(payload.at("characterIds"), Json::array({json::string(ann), json::string(ben)}));
    // Names and count are written beside the ids and must agree with them: three ids went in, two
    // characters were found, so two names and a count of 2 come out.
    EXPECT_EQ(payload.at("characterNames"), Json::array({"Ann", "Ben"}));
    EXPECT_EQ(payload.at("characterCount"), 2);
    const StoryBlock block = host.block(*stored.blockId);
    EXPECT_EQ(block.title, QStringLiteral("Ravens"));
    EXPECT_EQ(block.summary, QStringLiteral("Night guild"));
    // Node and block each store the payload, and the two copies must stay equal after a save.
    EXPECT_EQ(json::parse(block.payloadJson), payload);
}

TEST(FactionInspectorSheetTest, FourTilesAndAChipTilesRemoveAndTheRegionIsReportedOnlyWhenChanged) {
    SheetHost host;
    FactionGraph graph{host};
    Json ids = Json::array();
    // Five characters are one more than the field has tiles for, so the fifth is counted in the
    // "+1" chip.
    for (const char *name : {"Ann", "Ben", "Cai", "Dov", "Eve"}) ids.push_back(json::string(host.character(QLatin1String(name))));
    const StoryGraphNode node = graph.withPayload({{"characterIds", ids}});
    QList<std::optional<QString>> reported;
    FactionInspectorSheetParams params = graph.params(node);
    params.regions = {{graph.north.id, QStringLiteral("North")}, {graph.south.id, QStringLiteral("South")}};
    params.regionNodeId = graph.north.id;
    params.onRegionChanged = [&reported](std::optional<QString> region) -> QCoro::Task<> {
        reported << region;
        co_return;
    };

    auto *sheet = host.open<FactionInspectorSheet>(showFactionInspectorSheet, params);
    ASSERT_TRUE(settled(sheet));
    StoryGraphCharactersField *field = sheet->charactersField();
    ASSERT_EQ(field->tiles().size(), 4);
    ASSERT_NE(field->moreChip(), nullptr);
    EXPECT_EQ(field->moreChip()->text(), QStringLiteral("+1"));
    EXPECT_EQ(field->tiles()[0]->accessibleName(), QStringLiteral("Ann"));
    // The tiles arrive after the sheet opened: the sheet grows so the wrapped row shows whole.
    for (QWidget *shown : {static_cast<QWidget *>(field->tiles().last()), static_cast<QWidget *>(field->moreChip())}) {
        // The visible part equals the widget's own rectangle only when no parent clips it. Layout
        // settles through the event loop, hence the wait.
        EXPECT_TRUE(waitUntil([shown] { return shown->visibleRegion().boundingRect() == shown->rect(); }));
    }
    // Clicking a tile takes its character off. The second tile is Ben, and the four who remain fit
    // on tiles, so the chip disappears.
    QTest::mouseClick(field->tiles()[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->characters().size() == 4; }));
    EXPECT_EQ(sheet->charactersField()->moreChip(), nullptr);
    EXPECT_FALSE(sheet->characterIds().contains(json::toQString(ids[1].get<std::string>())));
    ASSERT_NE(sheet->regionField(), nullptr);
    EXPECT_EQ(sheet->regionField()->currentText(), QStringLiteral("North"));
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    // The region was left as it opened, so the save must not call back even though regions were
    // offered.
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(json::parse(host.node(graph.graph.id, node.id).payloadJson).at("characterCount"), 4);

    sheet = host.open<FactionInspectorSheet>(showFactionInspectorSheet, params);
    ASSERT_TRUE(settled(sheet));
    // Index 0 is "No region" and the given regions follow it, so here North is 1 and South is 2.
    sheet->regionField()->setCurrentIndex(0);
    EXPECT_EQ(sheet->regionField()->currentText(), QStringLiteral("No region"));
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    // Leaving the region is reported as an empty optional, which differs from no report at all.
    EXPECT_EQ(reported, QList<std::optional<QString>>{std::nullopt});

    // Without regions there is no choice and nothing is reported.
    params.regions.clear();
    params.regionNodeId = QStringLiteral("  ");
    sheet = host.open<FactionInspectorSheet>(showFactionInspectorSheet, params);
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet->regionField(), nullptr);
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    // Still the single report from the sheet before.
    EXPECT_EQ(reported.size(), 1);
}

TEST(FactionInspectorSheetTest, AWorldFactionEntryKeepsItsTextAndIsCheckedAsAWorldEntry) {
    SheetHost host;
    const StoryGraph world = blockingWait(host.repo->createFactionGraphSeed(std::nullopt, host.work.id));
    std::optional<StoryGraphNode> entry;
    for (const StoryGraphNode &node : blockingWait(host.repo->getGraphBundle(world.id)).nodes) {
        // Takes the first seeded entry of the faction category; later matches are skipped once
        // entry is set.
        if (!entry && json::parse(node.payloadJson).value("category", std::string()) == "faction") entry = node;
    }
    ASSERT_TRUE(entry);
    // A world entry keeps its text under "content", not under "title" as the factions made in a
    // faction graph do.
    const QString content = json::toQString(json::parse(entry->payloadJson).at("content").get<std::string>());
    ASSERT_FALSE(content.isEmpty());
    auto *sheet = host.open<FactionInspectorSheet>(showFactionInspectorSheet,
                                                   FactionInspectorSheetParams{host.repo, *entry, host.work.id, host.onSaved()});
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet->descriptionField()->toPlainText(), content);

    // Spaces alone count as no content, which a world entry may not have: the save is refused with
    // a message, and neither node nor block changes.
    sheet->descriptionField()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(blockingWait(sheet->_save()));
    EXPECT_TRUE(host.shows(QStringLiteral("Enter a title and content.")));
    EXPECT_EQ(host.node(world.id, entry->id).updatedAt, entry->updatedAt);
    EXPECT_EQ(host.block(*entry->blockId).summary, content);

    // Only the influence changes: the entry's text stays where the world graph keeps it.
    sheet->descriptionField()->setPlainText(content);
    sheet->setInfluence(88);
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    const Json payload = json::parse(host.node(world.id, entry->id).payloadJson);
    EXPECT_EQ(json::toQString(payload.at("content").get<std::string>()), content);
    EXPECT_EQ(json::toQString(payload.at("summary").get<std::string>()), content);
    // Saving through the faction sheet must not add the "title" key that an ordinary faction uses
    // for its description.
    EXPECT_FALSE(payload.contains("title"));
    EXPECT_EQ(payload.at("influence"), 88);
    EXPECT_EQ(host.block(*entry->blockId).summary, content);
}

TEST(FactionInspectorSheetTest, AFailingBlockWriteLeavesNodeBlockAndRegionAsTheyWereAndIsShown) {
    SheetHost host;
    FactionGraph graph{host};
    const StoryBlock before = host.block(*graph.faction.blockId);
    // Refuses updates of this faction's block alone, so the write of the node is not itself
    // blocked. The old label and payload below therefore show that node and block are saved
    // together or not at all.
    host.fx.exec(QStringLiteral("CREATE TRIGGER refuse_faction_block BEFORE UPDATE ON story_blocks WHEN OLD.id = '%1' "
                                "BEGIN SELECT RAISE(ABORT, 'block refused'); END")
                     .arg(before.id));
    int regionCalls = 0;
    FactionInspectorSheetParams params = graph.params(graph.faction);
    params.regions = {{graph.north.id, QStringLiteral("North")}, {graph.south.id, QStringLiteral("South")}};
    params.regionNodeId = graph.north.id;
    params.onRegionChanged = [&regionCalls](std::optional<QString>) -> QCoro::Task<> {
        ++regionCalls;
        co_return;
    };
    auto *sheet = host.open<FactionInspectorSheet>(showFactionInspectorSheet, params);
    ASSERT_TRUE(settled(sheet));
    sheet->nameField()->setText(QStringLiteral("Ravens"));
    // Picks South, a real change of region, so the zero calls below come from the failed save and
    // not from an unchanged choice.
    sheet->regionField()->setCurrentIndex(2);
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->saving() && sheet->saveButton()->isEnabled(); }));
    EXPECT_FALSE(host.result);
    bool shown = false;
    for (QLabel *label : host.window.findChildren<QLabel *>()) shown |= label->text().startsWith(QStringLiteral("Couldn't save: "));
    EXPECT_TRUE(shown);
    EXPECT_EQ(regionCalls, 0);
    EXPECT_EQ(host.node(graph.graph.id, graph.faction.id).label, QStringLiteral("Crows"));
    EXPECT_EQ(host.node(graph.graph.id, graph.faction.id).payloadJson, graph.faction.payloadJson);
    EXPECT_EQ(host.block(before.id).title, before.title);
    EXPECT_EQ(host.block(before.id).revision, before.revision);
    // What the user typed stays in the sheet although nothing was stored, so the save can be tried
    // again.
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Ravens"));
}

// ---- power stage ----

// A power graph with two stages: Ann and Ben stand on the first, Cai on the second.
struct PowerGraph {
    SheetHost &host;
    StoryGraph graph = blockingWait(host.repo->createManualGraph(host.work.id, QStringLiteral("power"), QStringLiteral("Ladder")));
    // The initializers call stage(), which uses host and graph, so both must be declared above.
    // The values are chosen for the power tests: 42.9 is not a whole number, and the second stage
    // has no power value at all.
    StoryGraphNode first = stage(QStringLiteral("Foundation"), Json{{"powerValue", 42.9}});
    StoryGraphNode second = stage(QStringLiteral("Core"), Json::object());
    QString ann = host.character(QStringLiteral("Ann"));
    QString ben = host.character(QStringLiteral("Ben"));
    QString cai = host.character(QStringLiteral("Cai"));

    PowerGraph(SheetHost &owner) : host(owner) {
        blockingWait(host.repo->assignCharactersToPowerStage(first.label, first.id, {ann, ben}, host.work.id));
        blockingWait(host.repo->assignCharactersToPowerStage(second.label, second.id, {cai}, host.work.id));
        // Assigning characters changes the payload of the stages, so both nodes are read again.
        // Tests compare against these copies and would otherwise start from outdated text.
        first = host.node(graph.id, first.id);
        second = host.node(graph.id, second.id);
    }
    StoryGraphNode stage(const QString &label, const Json &payload) {
        StoryGraphNodeDraft draft;
        draft.graphId = graph.id;
        draft.nodeType = QStringLiteral("power_stage");
        draft.label = label;
        draft.payload = payload;
        return blockingWait(host.repo->createGraphNode(draft));
    }
    PowerStageInspectorSheetParams params(const StoryGraphNode &node) { return {host.repo, node, host.work.id, host.onSaved()}; }
    // Expects the character to exist. The id may be missing or empty when nobody assigned a stage,
    // so callers treat both as none.
    std::optional<QString> stageOf(const QString &character) { return host.profile(character)->powerStageNodeId; }
};

TEST(PowerStageInspectorSheetTest, PowerTextsAndStoredValuesReadAsWholeNumbersWithinTheScale) {
    // Whole numbers are trimmed and held between 1 and 100; hexadecimal is accepted, so "0x1F"
    // gives 31. Text that is no whole number, such as "4.5", gives 1. A number too long for any
    // integer type still counts as too high and gives 100, not 1.
    const QList<std::pair<QString, qint64>> texts = {
        {QStringLiteral(" 7 "), 7}, {QStringLiteral("100"), 100}, {QStringLiteral("250"), 100}, {QStringLiteral("word"), 1},
        {QString(), 1},            {QStringLiteral("-5"), 1},     {QStringLiteral("0"), 1},     {QStringLiteral("+8"), 8},
        {QStringLiteral("0x1F"), 31}, {QStringLiteral("0xZZ"), 1}, {QStringLiteral("4.5"), 1},
        {QStringLiteral("99999999999999999999999"), 100},
    };
    for (const auto &[text, power] : texts) {
        EXPECT_EQ(PowerStageInspectorSheet::_parsePowerText(text), power) << text.toStdString();
    }

    SheetHost host;
    PowerGraph graph{host};
    auto *sheet = host.open<PowerStageInspectorSheet>(showPowerStageInspectorSheet, graph.params(graph.first));
    // The fraction is cut off, not rounded: 42.9 shows as 42, whereas the faction sheet rounds its
    // influence.
    EXPECT_EQ(sheet->powerField()->text(), QStringLiteral("42"));
    EXPECT_FALSE(sheet->powerField()->accessibleName().isEmpty());
    host.window.findChild<AppSheetFrame *>()->reject();
    ASSERT_TRUE(host.closed());
    sheet = host.open<PowerStageInspectorSheet>(showPowerStageInspectorSheet, graph.params(graph.second));
    // A stage without a power value shows 0, which lies below the scale; saving it untouched
    // stores 1, as checked below.
    EXPECT_EQ(sheet->powerField()->text(), QStringLiteral("0"));
    ASSERT_TRUE(settled(sheet));
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    EXPECT_EQ(json::parse(host.node(graph.graph.id, graph.second.id).payloadJson).at("powerValue"), 1);
    EXPECT_EQ(graph.stageOf(graph.cai), graph.second.id);
}

TEST(PowerStageInspectorSheetTest, SaveRenamesNodeAndBlockAndMovesThePickedCharactersTogether) {
    SheetHost host;
    PowerGraph graph{host};
    // The sheet renames the block but has no say over its summary, so the text from before the
    // save must come back unchanged.
    const QString summaryBefore = host.block(*graph.first.blockId).summary;
    // Save and the picker wait for the stage's characters: an early save would take them all off.
    auto direct = std::make_unique<PowerStageInspectorSheet>(graph.params(graph.first));
    EXPECT_FALSE(direct->saveButton()->isEnabled());
    EXPECT_FALSE(direct->charactersField()->isEnabled());
    EXPECT_FALSE(blockingWait(direct->_save()));
    ASSERT_TRUE(settled(direct.get()));
    EXPECT_EQ(direct->characters().size(), 2);
    direct.reset();
    EXPECT_EQ(graph.stageOf(graph.ann), graph.first.id);

    auto *sheet = host.open<PowerStageInspectorSheet>(showPowerStageInspectorSheet, graph.params(graph.first));
    ASSERT_TRUE(settled(sheet));
    // Replaces the character picker with one that answers at once. It is handed the current two,
    // Ann and Ben, and returns Cai and Ann, so one character joins, one stays and one leaves.
    sheet->picker = [&graph](QWidget *, QStringList selected) -> QCoro::Task<std::optional<QStringList>> {
        EXPECT_EQ(selected.size(), 2);
        co_return QStringList{graph.cai, graph.ann};
    };
    sheet->charactersField()->pickButton()->click();
    // The list has two entries before and after picking, so the size alone proves nothing; Cai in
    // first place shows that the new choice has arrived.
    ASSERT_TRUE(waitUntil([&] { return sheet->characters().size() == 2 && sheet->characters()[0].characterName == QStringLiteral("Cai"); }));
    sheet->nameField()->setText(QStringLiteral("Golden Core"));
    sheet->powerField()->setText(QStringLiteral("60"));
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    const StoryGraphNode stored = host.node(graph.graph.id, graph.first.id);
    EXPECT_EQ(stored.label, QStringLiteral("Golden Core"));
    const Json payload = json::parse(stored.payloadJson);
    EXPECT_EQ(payload.at("powerValue"), 60);
    EXPECT_EQ(payload.at("characterCount"), 2);
    const StoryBlock block = host.block(*stored.blockId);
    EXPECT_EQ(block.title, QStringLiteral("Golden Core"));
    EXPECT_EQ(block.summary, summaryBefore);
    // One save has to bring every side into line: Cai leaves the second stage and carries the new
    // stage name, Ann stays, Ben stands nowhere, and the second stage's count drops to 0.
    EXPECT_EQ(graph.stageOf(graph.cai), graph.first.id);
    EXPECT_EQ(host.profile(graph.cai)->powerStageName, QStringLiteral("Golden Core"));
    EXPECT_EQ(graph.stageOf(graph.ann), graph.first.id);
    EXPECT_FALSE(graph.stageOf(graph.ben).value_or(QString()).size());
    EXPECT_EQ(json::parse(host.node(graph.graph.id, graph.second.id).payloadJson).at("characterCount"), 0);

    // Every tile taken off: nobody stands on the stage.
    sheet = host.open<PowerStageInspectorSheet>(showPowerStageInspectorSheet, graph.params(stored));
    ASSERT_TRUE(settled(sheet));
    while (!sheet->characters().isEmpty()) {
        const qsizetype count = sheet->characters().size();
        // One tile is removed per turn, and the tiles are asked for again each time, after the
        // wait has confirmed that the list became shorter.
        QTest::mouseClick(sheet->charactersField()->tiles()[0], Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return sheet->characters().size() == count - 1; }));
    }
    EXPECT_TRUE(sheet->charactersField()->emptyHint()->isVisibleTo(sheet));
    sheet->saveButton()->click();
    ASSERT_TRUE(host.closed());
    const Json emptied = json::parse(host.node(graph.graph.id, graph.first.id).payloadJson);
    EXPECT_EQ(emptied.at("characterCount"), 0);
    // The names must be stored as an empty array and not left out: at() throws on a missing key.
    EXPECT_EQ(emptied.at("characterNames"), Json::array());
    EXPECT_FALSE(graph.stageOf(graph.cai).value_or(QString()).size());
    EXPECT_FALSE(graph.stageOf(graph.ann).value_or(QString()).size());
}

TEST(PowerStageInspectorSheetTest, AFailingAssignmentLeavesStageBlockAndCharactersUnchanged) {
    SheetHost host;
    PowerGraph graph{host};
    const StoryBlock blockBefore = host.block(*graph.first.blockId);
    // Set only after PowerGraph has assigned its characters, because those updates would be
    // refused too. It spares the stage's own block, so the unchanged title and revision below show
    // that a refused character undoes the whole save.
    host.fx.exec(QStringLiteral("CREATE TRIGGER refuse_character BEFORE UPDATE ON story_blocks WHEN OLD.kind = 'character' "
                                "BEGIN SELECT RAISE(ABORT, 'character refused'); END"));
    auto *sheet = host.open<PowerStageInspectorSheet>(showPowerStageInspectorSheet, graph.params(graph.first));
    ASSERT_TRUE(settled(sheet));
    // Taking one character off gives the save a real change of assignment to write, which is what
    // runs into the trigger.
    QTest::mouseClick(sheet->charactersField()->tiles()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->characters().size() == 1; }));
    sheet->nameField()->setText(QStringLiteral("Renamed"));
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->saving() && sheet->saveButton()->isEnabled(); }));
    EXPECT_FALSE(host.result);
    bool shown = false;
    for (QLabel *label : host.window.findChildren<QLabel *>()) shown |= label->text().startsWith(QStringLiteral("Couldn't save: "));
    EXPECT_TRUE(shown);
    const StoryGraphNode stored = host.node(graph.graph.id, graph.first.id);
    EXPECT_EQ(stored.label, QStringLiteral("Foundation"));
    // Compared as raw text with the node read after setup, so even a changed count or name list
    // would show.
    EXPECT_EQ(stored.payloadJson, graph.first.payloadJson);
    EXPECT_EQ(host.block(blockBefore.id).title, blockBefore.title);
    EXPECT_EQ(host.block(blockBefore.id).revision, blockBefore.revision);
    EXPECT_EQ(graph.stageOf(graph.ann), graph.first.id);
    // Both still stand on the stage, including the one whose tile was taken off in the sheet.
    EXPECT_EQ(graph.stageOf(graph.ben), graph.first.id);
}

} // namespace story_graph_sheets_test
