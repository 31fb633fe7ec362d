/*
 * Renders real tree canvases off a fixed sample tree and grabs them as pictures, once for each
 * pair of two themes and two languages. fillTree builds the graph and its cards, canvas turns them
 * into a view, and save writes a grab when a folder is configured. The first window holds nine
 * canvases, one per orientation and edge style; the second holds a canvas in mid-drag and two
 * zoomed ones. Theme and language are process-wide, so they are set before the widgets are built
 * and put back at the end. Besides the pictures, the drag badge's colour is checked.
 */
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "features/story/presentation/tree_drag_reorder.h"
#include "features/story/presentation/tree_graph_view.h"
#include "features/story/presentation/tree_layouts.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace tree_canvas_screenshot_test {

// A book, three stages, eleven beats and 45 scenes: 60 cards, one title that looks like markup.
void fillTree(TreeGraph &graph, QHash<QString, TreeCardContent> &cards, bool chinese) {
    // Adds one card to both containers under the same id: the graph keeps the structure, the hash
    // the content. Edges are made from node indices, so the returned index is what children pass
    // as their parent; -1 means no edge, which makes the root.
    const auto add = [&](const QString &id, int parent, TreeCardContent content) {
        const int node = graph.addNode(id);
        if (parent >= 0) graph.addEdge(parent, node);
        cards.insert(id, std::move(content));
        return node;
    };
    const int book = add("book", -1,
                         {chinese ? QStringLiteral("长夜行舟") : QStringLiteral("The Long Night Voyage"),
                          chinese ? QStringLiteral("全书三幕") : QStringLiteral("Three acts"), true, false});
    int beats = 0;
    int scenes = 0;
    for (int s = 0; s < 3; ++s) {
        const int stage = add(QStringLiteral("s%1").arg(s), book,
                              {chinese ? QStringLiteral("第%1幕").arg(s + 1) : QStringLiteral("Act %1").arg(s + 1),
                               {}, true, false});
        // The stages get 4, 4 and 3 beats. The beats counter runs on across stages, so the ids go
        // from b0 to b10 without repeating.
        for (int b = 0; b < (s == 2 ? 3 : 4); ++b, ++beats) {
            const int beat = add(QStringLiteral("b%1").arg(beats), stage,
                                 {beats == 1 ? QStringLiteral("<b>Storm</b> <img src=\"x.png\">")
                                             : (chinese ? QStringLiteral("节拍 %1").arg(beats + 1)
                                                        : QStringLiteral("Beat %1").arg(beats + 1)),
                                  {}, true, beats == 10});
            // The last beat keeps its toggle but gets no scene nodes. Both counters advance in the
            // loop header, so skipping the rest of the body does not stall them.
            if (beats == 10) continue;
            // Even beats take 4 scenes and odd beats 5, so b0 to b9 give 5 × 4 + 5 × 5 = 45,
            // exactly the cap.
            for (int c = 0; c < (beats % 2 ? 5 : 4) && scenes < 45; ++c, ++scenes) {
                add(QStringLiteral("c%1").arg(scenes), beat,
                    {chinese ? QStringLiteral("场景 %1").arg(scenes + 1) : QStringLiteral("Scene %1").arg(scenes + 1),
                     {}});
            }
        }
    }
    while (graph.nodeCount() < 60) {
        add(QStringLiteral("c%1").arg(scenes), graph.indexOf("b9"),
            {chinese ? QStringLiteral("场景 %1").arg(scenes + 1) : QStringLiteral("Scene %1").arg(scenes + 1), {}});
        ++scenes;
    }
}

// Builds a ready canvas owned by the parent widget. The tooltips are looked up here, so the
// language override must be in place before the call. The layout, edge renderer and edge axis all
// derive from the same orientation and have to agree.
TreeGraphView *canvas(TreeOrientation orientation, TreeEdgeStyle style, bool chinese, QWidget *parent) {
    auto *view = new TreeGraphView(parent);
    TreeGraphViewHooks hooks;
    hooks.expandToolTip = rhythmWorkspaceText(view, QStringLiteral("rhythmTree.view.expandNode"));
    hooks.collapseToolTip = rhythmWorkspaceText(view, QStringLiteral("rhythmTree.view.collapseNode"));
    view->setHooks(hooks);
    TreeGraph graph;
    QHash<QString, TreeCardContent> cards;
    fillTree(graph, cards, chinese);
    // The edge renderer is told which cards carry a toggle, by id, so this set has to be complete
    // before the renderer is created.
    QSet<QString> toggles;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        if (it->hasToggle) toggles.insert(it.key());
    }
    const auto renderer = createTreeEdgeRenderer(orientation, style, toggles);
    // The graph is moved into the view, so the local one must not be read after this; later code
    // goes through view->graph().
    view->setTree(std::move(graph), cards, createTreeLayout(orientation, renderer), treeEdgeAxisOf(orientation));
    view->setMinimumSize(640, 440);
    return view;
}

// Writes name.png into the folder named by the environment variable, creating the folder if
// needed. With the variable unset or empty it returns at once, so an ordinary run leaves no
// pictures but still performs the test's checks.
void save(QWidget &widget, const QString &name) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

TEST(TreeCanvasScreenshotTest, OrientationsStylesDragAndTogglesInBothThemesAndLanguages) {
    // The pictures are grabbed after a single round of event processing, so a running animation
    // could be caught halfway.
    CanvasViewController::animationsEnabled = false;
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        for (const char *language : {"en", "zh"}) {
            const bool chinese = QLatin1String(language) == QLatin1String("zh");
            AppLanguage::setOverride(QLocale(QString::fromLatin1(language)));
            const QString suffix = QString::fromLatin1(preset) + QLatin1Char('-') + QString::fromLatin1(language);

            // The window lives on the stack and owns its canvases, so they go at the end of each
            // round; the views list merely points at them.
            QWidget grid;
            auto *layout = new QGridLayout(&grid);
            layout->setSpacing(4);
            const TreeOrientation orientations[] = {TreeOrientation::topBottom, TreeOrientation::leftRight,
                                                    TreeOrientation::rightDown};
            const TreeEdgeStyle styles[] = {TreeEdgeStyle::curve, TreeEdgeStyle::orthogonal, TreeEdgeStyle::dashed};
            QList<TreeGraphView *> views;
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    views.append(canvas(orientations[row], styles[column], chinese, &grid));
                    layout->addWidget(views.last(), row, column);
                }
            }
            grid.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
            // Fitting waits until the window is exposed, because the layout has given the
            // viewports their real sizes by then.
            for (TreeGraphView *view : views) view->controller()->fit();
            QCoreApplication::processEvents();
            save(grid, QStringLiteral("tree-canvas-layouts-") + suffix);

            // One drag with its badge, and the toggles at zoom 0.5 and 2.
            QWidget detail;
            auto *row = new QHBoxLayout(&detail);
            TreeGraphView *dragged = canvas(TreeOrientation::rightDown, TreeEdgeStyle::curve, chinese, &detail);
            // The two empty inputs are the permission check and the reorder callback. Without a
            // check b1 may still be dragged, as the begin below expects, and nothing here needs
            // the resulting order.
            auto *controller = new TreeDragReorderController(
                {[] { return TreeEdgeAxis::horizontal; }, {}, [dragged] { return &dragged->graph(); }, {},
                 [dragged] { return dragged->transformation()->value(); }, dragged->viewport()},
                dragged);
            const QString dropLabel = rhythmWorkspaceText(dragged, QStringLiteral("rhythmTree.view.dropHere"));
            auto *overlay = new TreeDragOverlay(
                controller, [dragged](const QString &id, TreeEdgeAxis) { return dragged->cardPixmap(id); }, dropLabel,
                dragged->viewport());
            row->addWidget(dragged);
            QList<TreeGraphView *> zoomed;
            for (int i = 0; i < 2; ++i) {
                zoomed.append(canvas(TreeOrientation::topBottom, TreeEdgeStyle::curve, chinese, &detail));
                row->addWidget(zoomed.last());
            }
            detail.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
            // Each framed on a card: the beat dragged, and the toggle of the first act.
            const auto frame = [](TreeGraphView *view, const QPointF &scenePoint, qreal scale, QPointF at) {
                // Solves scenePoint * scale + t = at for the shift t. For scene point (300, 80) at
                // scale 2 and target (320, 220), t is (-280, 60), and 600 - 280 = 320, 160 + 60 =
                // 220.
                const QPointF t = at - scenePoint * scale;
                view->transformation()->setValue(QTransform(scale, 0, 0, scale, t.x(), t.y()));
            };
            frame(dragged, dragged->card("b1")->scenePos(), 1, QPointF(200, 100));
            for (int i = 0; i < 2; ++i) {
                frame(zoomed[i], zoomed[i]->card("s0")->toggle()->scenePos(), i == 0 ? 0.5 : 2, QPointF(320, 220));
            }
            const QRectF beat = dragged->card("b1")->sceneBoundingRect();
            // Taken after framing, since the card's viewport position depends on the transform
            // just set. The controller expects screen coordinates, hence mapToGlobal on this point
            // and the next.
            const QPointF start = dragged->viewportTransform().map(beat.center());
            ASSERT_TRUE(controller->begin("b1", dragged->viewport()->mapToGlobal(start)));
            controller->update(dragged->viewport()->mapToGlobal(start + QPointF(30, 110)));
            QCoreApplication::processEvents();
            save(detail, QStringLiteral("tree-canvas-drag-toggles-") + suffix);

            const QRectF badge = overlay->badgeRect();
            ASSERT_FALSE(badge.isEmpty());
            // The overlay is a child of the viewport, so this grab includes it, and badgeRect can
            // be used in the picture without conversion.
            const QImage picture = dragged->viewport()->grab().toImage();
            // Samples 5 px inside the badge's left edge at half height, where the plain fill is
            // expected and not the label.
            EXPECT_EQ(picture.pixelColor(QPointF(badge.left() + 5, badge.center().y()).toPoint()),
                      ThemeService::instance()->theme().scheme.tertiaryContainer);
            controller->end();
        }
    }
    AppLanguage::setOverride(std::nullopt);
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace tree_canvas_screenshot_test
