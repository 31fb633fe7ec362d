/*
 * Drives the faction graph canvas and three story sheets through their states, once for each
 * pairing of two theme presets and two languages, and grabs an image of each state. A pass first
 * shoots the canvas at three zooms, then fills a fixture with a region, characters, a faction and
 * a power stage, and opens the sheets over one host window. Failing states come from SQLite
 * triggers that refuse writes, so the order matters: data is written first, and each trigger is
 * created just before the first shot that needs it. Without INKVALE_SCREENSHOT_DIR the same steps
 * and checks run, but no image is written.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/platform_profile.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/faction_create_sheet.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "features/story/graph/power_stage_inspector_sheet.h"
#include "features/story/graph/story_graph_canvas.h"
#include "features/story/graph/story_graph_node_overlay.h"
#include "features/story/presentation/tree_canvas_controls.h"
#include "l10n/localization_runtime.h"
#include "story_test_support.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace story_graph_screenshot_test {

// Makes one locale current for as long as the object lives. The global holds a plain pointer to
// the member _runtime, so the object must stay in place and outlive the widgets that look up texts
// through it.
class ShotLocale {
public:
    explicit ShotLocale(const QString &locale) : _runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        blockingWait(_runtime.initialize(locale));
        blockingWait(_runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&_runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    // The body runs before _runtime is destroyed, so the global never points at a dead runtime.
    // The AppLanguage override is left as it is; the next ShotLocale replaces it and the end of
    // the test clears it.
    ~ShotLocale() { LocalizationRuntime::setCurrent(nullptr); }

private:
    LocalizationRuntime _runtime;
};

void save(QWidget &widget, const QString &name) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// With block false the node keeps its default blockId, as the book node does; otherwise "f0" gets
// "b-f0".
StoryGraphNode graphNode(const QString &id, const QString &type, const QString &label, bool block = true) {
    StoryGraphNode node;
    node.id = id;
    node.nodeType = type;
    node.label = label;
    if (block) node.blockId = QStringLiteral("b-") + id;
    return node;
}

StoryGraphBundle factionBundle(bool chinese) {
    StoryGraphBundle bundle;
    bundle.graph.title = chinese ? QStringLiteral("势力图") : QStringLiteral("Factions");
    bundle.nodes << graphNode(QStringLiteral("book"), QStringLiteral("faction_book"), chinese ? QStringLiteral("霜原纪") : QStringLiteral("Frost Chronicle"), false);
    const QStringList regions = chinese ? QStringList{QStringLiteral("北境"), QStringLiteral("南海诸岛")}
                                        : QStringList{QStringLiteral("The North"), QStringLiteral("Southern Isles")};
    const QStringList factions = chinese ? QStringList{QStringLiteral("寒鸦会"), QStringLiteral("铁炉城守卫"), QStringLiteral("潮汐商盟")}
                                         : QStringList{QStringLiteral("Crow Circle"), QStringLiteral("Ironhearth Guard"),
                                                       QStringLiteral("Tide Merchants' League of the Outer Shoals")};
    for (int r = 0; r < regions.size(); ++r) {
        const QString region = QStringLiteral("r%1").arg(r);
        bundle.nodes << graphNode(region, QStringLiteral("faction_region"), regions[r]);
        StoryGraphEdge toRegion;
        toRegion.fromNodeId = QStringLiteral("book");
        toRegion.toNodeId = region;
        toRegion.edgeType = QStringLiteral("contains");
        bundle.edges << toRegion;
        // The step of 2 equals the number of regions, which deals the factions out in turn: region
        // 0 gets f0 and f2, region 1 gets f1. With a third region, r = 2 would add f2 a second
        // time under the same id, so change the step along with the region list.
        for (int f = r; f < factions.size(); f += 2) {
            const QString faction = QStringLiteral("f%1").arg(f);
            bundle.nodes << graphNode(faction, QStringLiteral("faction_faction"), factions[f]);
            StoryGraphEdge contains;
            contains.fromNodeId = region;
            contains.toNodeId = faction;
            contains.edgeType = QStringLiteral("contains");
            bundle.edges << contains;
        }
    }
    return bundle;
}

// The canvas at its three zooms with the inspector and an open menu, and each sheet empty,
// filled and failing, in both themes and languages.
TEST(StoryGraphScreenshotTest, CanvasAndSheetsInBothThemesAndLanguages) {
    StoryGraphNodeItem::animationsEnabled = false;
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            const bool chinese = QLatin1String(language) == QLatin1String("zh");
            // Declared first in the pass, so it is destroyed last, after the fixture and the
            // window.
            const ShotLocale locale{QString::fromLatin1(language)};
            const QString suffix = QString::fromLatin1(preset) + QLatin1Char('-') + QString::fromLatin1(language);

            for (const double zoom : {0.55, 1.0, 2.4}) {
                StoryGraphCanvas canvas(factionBundle(chinese), createFactionGraphContribution(), {}, {});
                canvas.resize(1100, 720);
                canvas.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
                // The menu is opened before the zoom is set, so the shot shows it after the
                // transform has changed under it. The node f0 must exist, since value() is called
                // on the result unchecked.
                canvas._openRadialMenu(canvas._findNode(QStringLiteral("f0")).value());
                canvas.transformation()->setValue(QTransform::fromScale(zoom, zoom));
                QCoreApplication::processEvents();
                EXPECT_EQ(canvas.tools()->resetButton()->text(), StoryGraphCanvasTools::readout(zoom));
                // The zoom prints in its shortest form, so 1.0 gives
                // "story-graph-canvas-1-warm_paper-en.png".
                save(canvas, QStringLiteral("story-graph-canvas-%1-%2").arg(zoom).arg(suffix));
            }

            // Built anew in each pass. The triggers below are never dropped, and creating one
            // whose name already exists in the same database would be an error.
            StoryFixture fx;
            const StoryWork work = fx.newWork(QStringLiteral("Frost"));
            QWidget window;
            window.resize(900, 860);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            const StoryGraph graph = blockingWait(fx.repository->createManualGraph(work.id, QStringLiteral("faction"), QStringLiteral("Map")));
            const StoryGraphNode region = blockingWait(fx.repository->addFactionRegion(graph.id, chinese ? QStringLiteral("北境") : QStringLiteral("North"), {}, work.id));
            QStringList ids;
            for (const char *name : {"沈知夏", "Ann", "Ben", "Cai", "Dov"}) {
                StoryCharacterDraft draft;
                draft.characterName = QString::fromUtf8(name);
                // The list is still empty for the first name only, so that character becomes the
                // lead and the other four supporting.
                draft.roleTier = ids.isEmpty() ? StoryCharacterRoleTier::lead : StoryCharacterRoleTier::supporting;
                ids << blockingWait(fx.repository->saveCharacter(draft, work.id)).id;
            }
            StoryGraphNode faction = blockingWait(fx.repository->addFactionFaction(
                QStringLiteral("righteous"), graph.id, 72, chinese ? QStringLiteral("寒鸦会") : QStringLiteral("Crow Circle"),
                region.id, chinese ? QStringLiteral("守望北境的古老结社") : QStringLiteral("An old circle that keeps watch"), work.id));
            // Only characterIds is replaced, so the other keys of the stored payload survive. The
            // returned node is kept because the inspector is later opened from this copy.
            Json payload = json::parse(faction.payloadJson);
            Json members = Json::array();
            for (const QString &id : ids) members.push_back(json::string(id));
            payload["characterIds"] = members;
            faction = blockingWait(fx.repository->updateGraphNode(faction.id, std::nullopt, payload));
            StoryGraphNodeDraft stageDraft{graph.id, std::nullopt, QStringLiteral("power_stage"),
                                           chinese ? QStringLiteral("筑基") : QStringLiteral("Foundation"), Json{{"powerValue", 35}}};
            const StoryGraphNode stage = blockingWait(fx.repository->createGraphNode(stageDraft));
            blockingWait(fx.repository->assignCharactersToPowerStage(stage.label, stage.id, ids.mid(0, 2), work.id));

            // Opens a sheet, lets fill change it, saves the whole window and closes the sheet
            // again. A failed ASSERT in here leaves only this lambda, and one inside fill leaves
            // only fill, so the test goes on.
            const auto shoot = [&](auto show, auto params, const QString &name, const std::function<void(QWidget *)> &fill) {
                // This coroutine captures nothing on purpose: the closure is a temporary that is
                // gone once detachTask returns, while parameters are copied into the coroutine
                // frame and last until the sheet is done.
                detachTask([](QWidget *context, decltype(show) open, decltype(params) given) -> QCoro::Task<> {
                    QCoro::Task<std::optional<bool>> shown = open(context, given);
                    co_await std::move(shown);
                }(&window, show, params));
                QWidget *content = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (content = AppSheetFrame::topmostIn(&window)) != nullptr; }));
                // Keeps the event loop running so the sheet can lay out and paint; the second wait
                // does the same for what fill changed.
                QTest::qWait(150);
                if (fill) fill(content);
                QTest::qWait(150);
                save(window, name + QLatin1Char('-') + suffix);
                AppSheetFrame::topmostIn(&window)->reject();
                // The next call takes whatever sheet is topmost, so this one must be gone before
                // it starts.
                ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&window) == nullptr; }));
            };
            FactionCreateSheetParams create{fx.repository, graph.id, work.id, FactionCreateType::faction, region.id};
            shoot(showFactionCreateSheet, create, QStringLiteral("faction-create-empty"), {});
            shoot(showFactionCreateSheet, create, QStringLiteral("faction-create-filled"), [&](QWidget *frame) {
                auto *sheet = frame->findChild<FactionCreateSheet *>();
                sheet->nameField()->setText(chinese ? QStringLiteral("青云宗") : QStringLiteral("Azure Cloud Sect"));
                sheet->setInfluence(64);
            });
            // From here on each insert into story_graph_nodes in this fixture is aborted, which is
            // why the region, the faction and the stage are created earlier.
            fx.exec(QStringLiteral("CREATE TRIGGER shot_refuse_node BEFORE INSERT ON story_graph_nodes "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            shoot(showFactionCreateSheet, create, QStringLiteral("faction-create-failing"), [&](QWidget *frame) {
                auto *sheet = frame->findChild<FactionCreateSheet *>();
                sheet->nameField()->setText(chinese ? QStringLiteral("青云宗") : QStringLiteral("Azure Cloud Sect"));
                blockingWait(sheet->_save());
            });

            StoryGraphNode bare = faction;
            // Changes the local copy only; the stored faction keeps its five characters for the
            // filled shot.
            bare.payloadJson = QStringLiteral("{}");
            shoot(showFactionInspectorSheet, FactionInspectorSheetParams{fx.repository, bare, work.id},
                  QStringLiteral("faction-inspector-empty"), {});
            FactionInspectorSheetParams inspect{fx.repository, faction, work.id};
            inspect.regions = {{region.id, region.label}};
            inspect.regionNodeId = region.id;
            shoot(showFactionInspectorSheet, inspect, QStringLiteral("faction-inspector-filled"), {});
            // Refuses updates to blocks of any kind but 'character', so character blocks can still
            // be written. It stays in force for the power stage shots below.
            fx.exec(QStringLiteral("CREATE TRIGGER shot_refuse BEFORE UPDATE ON story_blocks WHEN OLD.kind <> 'character' "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            shoot(showFactionInspectorSheet, inspect, QStringLiteral("faction-inspector-failing"), [&](QWidget *frame) {
                auto *sheet = frame->findChild<FactionInspectorSheet *>();
                // The characters arrive after the sheet is already open, so the save waits for
                // them.
                ASSERT_TRUE(waitUntil([sheet] { return sheet->charactersLoaded(); }));
                blockingWait(sheet->_save());
            });
            StoryGraphNode emptyStage = stage;
            emptyStage.label.clear();
            emptyStage.payloadJson = QStringLiteral("{}");
            shoot(showPowerStageInspectorSheet, PowerStageInspectorSheetParams{fx.repository, emptyStage, work.id},
                  QStringLiteral("power-stage-empty"), {});
            shoot(showPowerStageInspectorSheet, PowerStageInspectorSheetParams{fx.repository, stage, work.id},
                  QStringLiteral("power-stage-filled"), {});
            // Needs no trigger of its own: the one on story_blocks is still active when _save
            // runs.
            shoot(showPowerStageInspectorSheet, PowerStageInspectorSheetParams{fx.repository, stage, work.id},
                  QStringLiteral("power-stage-failing"), [&](QWidget *frame) {
                      auto *sheet = frame->findChild<PowerStageInspectorSheet *>();
                      ASSERT_TRUE(waitUntil([sheet] { return sheet->charactersLoaded(); }));
                      blockingWait(sheet->_save());
                  });
        }
    }
    // Language override and theme are shared by the whole process, so both are put back for tests
    // that run later.
    AppLanguage::setOverride(std::nullopt);
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace story_graph_screenshot_test
