/*
 * Fills a fresh data root with one large world and walks the real window through it in four
 * rounds, two themes by two languages. The work is created through the window, the world is
 * written once by a single repository transaction, and the rounds then only look at it. A round
 * goes from the rail's panel to the pushed graph page, its sheets, its line styles and a drag, and
 * pops back to the chapter where the next round starts. The assertions mostly check that a view
 * has appeared; the look itself goes to e2e::windowPicture, under names ending in theme and
 * language.
 */
#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/library/presentation/world_outline_panel.h"
#include "features/library/presentation/world_settings_workspace.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/tree_graph_view.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Finds the first workspace on show, or null when none is, so callers poll it. The panel and the
// graph page both use this widget type, and a change of look may rebuild it, so ask again instead
// of keeping an old pointer.
WorldSettingsWorkspace *visibleWorkspace(QWidget *window) {
    for (auto *ws : window->findChildren<WorldSettingsWorkspace *>()) {
        if (ws->isVisible()) return ws;
    }
    return nullptr;
}

// A world of about 300 entries written through the repository: rules, six regions with their
// organizations, one organization without a region, items, techniques and a growth ladder.
void fillWorld(StoryRepository &story, const QString &workId, const QString &graphId) {
    // Goes up by one per entry through the reference capture below. The loops make 40 + 6 + 60 + 1
    // + 80 + 80 + 30 = 297 entries, numbered 100 to 396.
    qint64 order = 100;
    const QStringList refs{QStringLiteral("graph:") + graphId};
    // The coroutine uses this function's locals by reference, also after it has been suspended.
    // The blockingWait at the end keeps them alive until the transaction is done.
    const StoryTransactionBody<bool> write = [&](DatabaseTransaction &tx) -> QCoro::Task<bool> {
        // The reference parameters are bound to temporaries of the caller. They last only because
        // each call is awaited within the same expression; a task stored and awaited later would
        // read dead strings.
        const auto entry = [&](const QString &category, const QString &title, const QString &content) -> QCoro::Task<StoryGraphNode> {
            Json payload{{"category", category.toStdString()}, {"enabled", true}, {"content", content.toStdString()},
                         {"summary", content.toStdString()}, {"sourceType", "user"}};
            co_return co_await story.createWorldEntry(tx, workId, graphId, title, content, payload,
                                                       QStringLiteral("manual"), refs, order++);
        };
        for (int i = 0; i < 40; ++i) {
            co_await entry(QStringLiteral("rule"), QStringLiteral("Law of the tides %1").arg(i + 1),
                           QStringLiteral("Salt keeps its memory for %1 winters; a <b>sworn</b> oath at low tide binds the "
                                          "speaker and the sea alike.").arg(i + 2));
        }
        QList<StoryGraphNode> regions;
        for (int r = 0; r < 6; ++r) {
            regions << co_await entry(QStringLiteral("region"), QStringLiteral("The Salt Marches of Coast %1").arg(r + 1),
                                      QStringLiteral("Flat grey land where the sea comes in twice a day."));
        }
        // The regions must exist first, as the modulo deals the organizations out among them: f =
        // 0, 6, ... 54 go to the first region and f = 59 to the sixth, ten for each. The edge runs
        // from region to organization and needs the new entry's id, so it is written after the
        // entry.
        for (int f = 0; f < 60; ++f) {
            const StoryGraphNode made = co_await entry(QStringLiteral("faction"),
                                                       QStringLiteral("Brotherhood of the Lantern %1").arg(f + 1),
                                                       QStringLiteral("Keepers of the harbour lights and the tolls."));
            StoryGraphEdgeDraft edge;
            edge.graphId = graphId;
            edge.fromNodeId = regions[f % regions.size()].id;
            edge.toNodeId = made.id;
            edge.edgeType = QStringLiteral("contains");
            co_await story.createGraphEdge(tx, edge);
        }
        // No edge is made for this one, which gives the unassigned group opened by the test a
        // member.
        co_await entry(QStringLiteral("faction"), QStringLiteral("The Wandering Choir"),
                       QStringLiteral("They answer to no shore."));
        for (int i = 0; i < 80; ++i) {
            co_await entry(QStringLiteral("item"), QStringLiteral("Brass sextant no. %1").arg(i + 1),
                           QStringLiteral("Reads the stars through fog."));
        }
        for (int i = 0; i < 80; ++i) {
            co_await entry(QStringLiteral("technique"), QStringLiteral("Tidecalling form %1").arg(i + 1),
                           QStringLiteral("A breath held for the length of a wave."));
        }
        for (int i = 0; i < 30; ++i) {
            co_await entry(QStringLiteral("growth"), QStringLiteral("Stage %1 of the deep").arg(i + 1),
                           QStringLiteral("The pressure one can bear."));
        }
        co_return true;
    };
    blockingWait(story.database().transaction(write));
}

// A populated world in the real window: the rail's world panel (a drawer for the outline) and
// the graph page, its readers, orientations, line styles with summaries, the settings sheet, a
// toolbar and a drag ghost, in both themes and both languages.
TEST(WorldMapLookTest, APopulatedWorldInTheRealWindow) {
    // Declared first so that it is destroyed last, after the window and the delegate.
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    window->resize(1440, 900);
    auto &services = window->engine()->rootView()->runtime()->services();
    auto notifier = services.get<AppSettingsNotifier>();
    // The world needs a work to belong to. Its id is then looked up by the tab's title, so both
    // titles must match.
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Coast"));
    ASSERT_TRUE(editor);
    const QString workId = e2e::workIdOfTab(window.get(), QStringLiteral("The Salt Coast"));
    ASSERT_FALSE(workId.isEmpty());
    auto works = services.get<StoryWorkspaceRepository>();
    StoryRepository &story = works->storyRepository();
    // Seeded once, in English, and shared by the four rounds: the entries written here keep their
    // English text in the Chinese pictures too.
    const StoryGraph world = blockingWait(story.createWorldGraphSeed(workId, QStringLiteral("en")));
    fillWorld(story, workId, world.id);

    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const AppLocaleSetting language : {AppLocaleSetting::en, AppLocaleSetting::zh}) {
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(preset),
                                                            language == AppLocaleSetting::zh ? QStringLiteral("zh")
                                                                                             : QStringLiteral("en"));
            SCOPED_TRACE(tag.toStdString());
            e2e::applyLook(*notifier, preset, language == AppLocaleSetting::zh);

            // The rail's panel.
            QWidget *rail = e2e::waitObject(window.get(), QStringLiteral("desktop-rail-world"));
            ASSERT_TRUE(rail);
            e2e::click(rail);
            WorldSettingsWorkspace *ws = nullptr;
            // The condition also assigns ws, so after a successful wait it points at the workspace
            // that passed the test.
            ASSERT_TRUE(test::waitUntil([&] { return (ws = visibleWorkspace(window.get())) && ws->canvas(); }));
            e2e::windowPicture(*window, QStringLiteral("world-panel-") + tag);
            // The panel may have been built again in the new theme or language meanwhile.
            ASSERT_TRUE(test::waitUntil([&] { return (ws = visibleWorkspace(window.get())) && ws->canvas(); }));
            ws->controller()->showOutline();
            // A condition that is never met makes the wait run its full time, so this is a fixed
            // pause of 400 ms and its result is ignored. The same form is used below wherever a
            // picture or step needs time to settle.
            test::waitUntil([] { return false; }, 400);
            e2e::windowPicture(*window, QStringLiteral("world-panel-drawer-") + tag);
            // With no focused widget in the application, the key goes to the window instead.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
            test::waitUntil([] { return false; }, 400);
            e2e::click(rail);
            test::waitUntil([] { return false; }, 300);

            // The graph page, wide.
            window->engine()->rootView()->router()->pushNamed(QStringLiteral("library-graph"),
                                                              {{QStringLiteral("workId"), workId},
                                                               {QStringLiteral("graphId"), world.id}});
            // The width tells the wide page from the rail's panel, which holds a workspace of the
            // same type.
            ASSERT_TRUE(test::waitUntil([&] {
                ws = visibleWorkspace(window.get());
                return ws && ws->canvas() && ws->width() > 720;
            }));
            test::waitUntil([] { return false; }, 400);
            e2e::windowPicture(*window, QStringLiteral("world-page-") + tag);
            // A copy: every rebuild below replaces the workspace's outline.
            const WorldOutlineNode outline = ws->outline();
            // Goes by position: the second category holds the regions and the third, used for the
            // drag, the items. A change in category order, or a world without regions, breaks
            // these lookups.
            const QString region = outline.children[1].children[0].id;
            ws->_toggleCollapse(QStringLiteral("world-category-region"));
            test::waitUntil([] { return false; }, 300);
            ws->_selectNode(region);
            test::waitUntil([] { return false; }, 300);
            e2e::windowPicture(*window, QStringLiteral("world-page-toolbar-") + tag);

            // Readers: the root, a category, a region, an organization, the unassigned group.
            for (const QString &id : {outline.id, QStringLiteral("world-category-rule"), region,
                                      outline.children[1].children[0].children[0].id,
                                      QStringLiteral("world-region-unassigned")}) {
                // Detached, not waited for, because this same loop has to take the picture and
                // reject the sheet while it is open.
                detachTask(ws->_openNodeReader(id));
                ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) != nullptr; }));
                test::waitUntil([] { return false; }, 350);
                // Only the first two dash-separated parts of the id go into the name:
                // world-category-rule becomes world-category.
                e2e::windowPicture(*window, QStringLiteral("world-reader-") + id.section(QLatin1Char('-'), 0, 1) + '-' +
                                              tag);
                AppSheetFrame::topmostIn(window.get())->reject();
                // Without this wait, the next reader's check for an open sheet could be met by the
                // one just rejected.
                ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) == nullptr; }));
            }

            // The display settings sheet, then each orientation and line style with summaries.
            ws->controller()->showDisplaySettings();
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) != nullptr; }));
            test::waitUntil([] { return false; }, 350);
            e2e::windowPicture(*window, QStringLiteral("world-settings-sheet-") + tag);
            AppSheetFrame::topmostIn(window.get())->reject();
            ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window.get()) == nullptr; }));
            for (const TreeOrientation orientation :
                 {TreeOrientation::topBottom, TreeOrientation::leftRight, TreeOrientation::rightDown}) {
                for (const TreeEdgeStyle style : {TreeEdgeStyle::curve, TreeEdgeStyle::orthogonal, TreeEdgeStyle::dashed}) {
                    // Three orientations by three styles give nine pictures a round. The names
                    // carry the enumerators' numbers, so reordering either enum renames the
                    // pictures.
                    blockingWait(ws->updatePreferences({orientation, style, true}));
                    test::waitUntil([] { return false; }, 250);
                    e2e::windowPicture(*window, QStringLiteral("world-map-%1-%2-%3").arg(int(orientation)).arg(int(style)).arg(tag));
                }
            }
            blockingWait(ws->updatePreferences({std::nullopt, TreeEdgeStyle::curve, false}));

            // A drag ghost over the map.
            test::waitUntil([] { return false; }, 250);
            const QString item = QStringLiteral("world-category-item");
            // Toggled only when collapsed, since a toggle on an open category would hide the card
            // about to be dragged.
            if (ws->collapsedIds().contains(item)) ws->_toggleCollapse(item);
            test::waitUntil([] { return false; }, 300);
            // The second item. value() gives a default node where an index out of range would be
            // an error, so a short list ends in the failure below.
            const QString dragged = outline.children[2].children.value(1).id;
            if (TreeCardItem *card = ws->canvas()->card(dragged)) {
                // mapFromScene answers in viewport coordinates, so the viewport, not the view,
                // must turn them into a global point; a frame around the view would otherwise
                // shift it.
                const QPoint at = ws->canvas()->viewport()->mapToGlobal(
                    ws->canvas()->mapFromScene(card->sceneBoundingRect().center()));
                ws->_startNodeDrag(dragged, at);
                test::waitUntil([] { return false; }, 200);
                e2e::windowPicture(*window, QStringLiteral("world-drag-") + tag);
                ws->_endNodeDrag();
            } else {
                // A non-fatal failure: the round still pops its page and the remaining looks are
                // tried.
                ADD_FAILURE() << "no card for " << dragged.toStdString();
            }

            // Back to the chapter.
            window->engine()->rootView()->router()->pop();
            // Gives the chapter time to return before the next round changes the look and clicks
            // the rail.
            test::waitUntil([] { return false; }, 400);
        }
    }
    // Waited for while the window, the delegate and the data root still exist.
    blockingWait(window->engine()->shutdown());
}

} // namespace
