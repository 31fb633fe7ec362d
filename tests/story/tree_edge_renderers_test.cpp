/*
 * Checks the tree edge renderers: the points they compute between two cards, what they draw, and
 * which renderer the factory builds for an orientation and a style. Geometry is compared with
 * coordinates worked out by hand. Drawing is checked in two ways: a recording paint device
 * captures lines together with the pen in force, and a raster image shows whether dashes appear as
 * separate runs of pixels. The remaining checks cover the lookup of styles and orientations from
 * stored text.
 */
#include "features/story/presentation/tree_edge_renderers.h"
#include "features/story/presentation/tree_layouts.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <gtest/gtest.h>

using namespace inkvale;

namespace tree_edge_renderers_test {

// Records what a renderer draws: every line with the width and colour of its pen.
struct DrawnLine {
    QLineF line;
    qreal width;
    QColor color;
    Qt::PenCapStyle cap;
};

// QPainter reports pen changes and drawing through separate calls, so the engine keeps the latest
// pen from updateState() and copies its values into each line it records.
class RecordingEngine : public QPaintEngine {
public:
    QList<DrawnLine> lines;
    QList<QPainterPath> paths;
    QPen pen;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override {
        // An update can concern something other than the pen, such as the brush; the pen in the
        // state is meaningful only when its dirty flag is set.
        if (state.state() & DirtyPen) pen = state.pen();
    }
    void drawLines(const QLineF *drawn, int count) override {
        for (int i = 0; i < count; ++i) lines.append({drawn[i], pen.widthF(), pen.color(), pen.capStyle()});
    }
    void drawPath(const QPainterPath &path) override { paths.append(path); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    Type type() const override { return User; }
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingEngine engine;
    QPaintEngine *paintEngine() const override { return const_cast<RecordingEngine *>(&engine); }
    // A fixed 1000 × 1000 surface at 96 dpi with a pixel ratio of 1, so no scaling comes between
    // the renderer's coordinates and the recorded ones.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1000;
        }
    }
};

// Two cards: a parent at (10, 20) of 100 × 40 and a child at (200, 100) of 80 × 30.
TreeGraph pair() {
    TreeGraph graph;
    graph.addNode("p", QSizeF(100, 40));
    graph.addNode("c", QSizeF(80, 30));
    graph.node(0).position = QPointF(10, 20);
    graph.node(1).position = QPointF(200, 100);
    graph.addEdge(0, 1);
    return graph;
}

TEST(TreeEdgeRendererTest, GeometryFollowsTheAxisAndLeavesTheCardBesideItsToggle) {
    struct Case {
        TreeEdgeAxis axis;
        bool toggle;
        std::array<QPointF, 4> points;
    };
    // With the cards of pair() the horizontal edge runs from the middle of the parent's right
    // side, x = 10 + 100 = 110 and y = 20 + 40 / 2 = 40, to the middle of the child's left side at
    // (200, 115). The controls sit halfway, at (110 + 200) / 2 = 155. A toggle moves the start 24
    // back into the card, to 86, and the midpoint to 143. Vertical edges do the same from bottom
    // to top: 60 to 100, or 36 to 100 with a toggle.
    const QList<Case> cases = {
        {TreeEdgeAxis::horizontal, false, {QPointF(110, 40), QPointF(155, 40), QPointF(155, 115), QPointF(200, 115)}},
        {TreeEdgeAxis::horizontal, true, {QPointF(86, 40), QPointF(143, 40), QPointF(143, 115), QPointF(200, 115)}},
        {TreeEdgeAxis::vertical, false, {QPointF(60, 60), QPointF(60, 80), QPointF(240, 80), QPointF(240, 100)}},
        {TreeEdgeAxis::vertical, true, {QPointF(60, 36), QPointF(60, 68), QPointF(240, 68), QPointF(240, 100)}},
    };
    const TreeGraph graph = pair();
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.axis == TreeEdgeAxis::horizontal ? "horizontal" : "vertical")
                                          << (c.toggle ? " with toggle" : ""));
        const OrthogonalTreeEdgeRenderer renderer(c.axis, c.toggle ? QSet<QString>{"p"} : QSet<QString>{});
        EXPECT_EQ(renderer._geometry(graph, graph.edges().first()), c.points);
        // The elbow runs through the two controls.
        const QPainterPath path = renderer._pathFor(graph, graph.edges().first());
        ASSERT_EQ(path.elementCount(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(QPointF(path.elementAt(i)), c.points[i]);
    }
}

TEST(TreeEdgeRendererTest, ParentAndFirstChildOfOneHeightGiveAStraightCurve) {
    TreeGraph graph;
    graph.addNode("root", QSizeF(120, 40));
    graph.addNode("child", QSizeF(90, 40));
    graph.addEdge(0, 1);
    // The layout has to run first because it sets the positions that the geometry reads. The
    // child's column starts at 120 + 46 = 166, and both cards are 40 high on row 0, so the points
    // share y = 20.
    RightDownTreeAlgorithm(nullptr).run(graph);
    const auto points =
        TaperedCurveTreeEdgeRenderer(TreeEdgeAxis::horizontal, {})._geometry(graph, graph.edges().first());
    for (const QPointF &point : points) EXPECT_EQ(point.y(), 20);
    EXPECT_EQ(points[0].x(), 120);
    EXPECT_EQ(points[3].x(), 166);
}

TEST(TreeEdgeRendererTest, TaperedEdgeIsTwentyTwoThinningSegmentsInThePenColour) {
    const TreeGraph graph = pair();
    const TaperedCurveTreeEdgeRenderer renderer(TreeEdgeAxis::horizontal, {});
    RecordingDevice device;
    {
        QPainter painter(&device);
        // The pen asks for a width of 9, yet the expected widths run from 3.3 to 1.2: the colour
        // comes from the pen and the width does not.
        renderer.renderEdge(painter, graph, graph.edges().first(), QPen(QColor(10, 20, 30), 9));
    }
    const QList<DrawnLine> &lines = device.engine.lines;
    ASSERT_EQ(lines.size(), 22);
    const auto points = renderer._geometry(graph, graph.edges().first());
    EXPECT_EQ(lines.first().line.p1(), points[0]);
    EXPECT_EQ(lines.last().line.p2(), points[3]);
    for (int i = 0; i < 22; ++i) {
        // The width falls by 2.2 / 22 = 0.1 per segment: 3.4 - 0.1 = 3.3 for the first and 3.4 -
        // 2.2 = 1.2 for the last.
        EXPECT_NEAR(lines[i].width, 3.4 - 2.2 * (i + 1) / 22, 1e-9);
        EXPECT_EQ(lines[i].color, QColor(10, 20, 30));
        EXPECT_EQ(lines[i].cap, Qt::RoundCap);
        if (i > 0) {
            // Each segment starts exactly where the previous one ended, so the thinning line has
            // no gaps.
            EXPECT_EQ(lines[i].line.p1(), lines[i - 1].line.p2());
        }
    }
    EXPECT_NEAR(lines.first().width, 3.3, 1e-9);
    EXPECT_NEAR(lines.last().width, 1.2, 1e-9);
}

TEST(TreeEdgeRendererTest, DashesAreCutFromTheStartAndTheLastOneAtTheEnd) {
    struct Case {
        qreal length;
        qreal dash;
        QList<qreal> pieceLengths;
    };
    // A dash and the gap of 5 after it form one period. For a length of 100 and a dash of 9,
    // dashes start at 0, 14 and so on up to 98, where 2 are left; with a dash of 7 the ninth
    // starts at 96 and has 4 left. At length 28 a third dash would start exactly at the end, and
    // no empty piece may appear for it.
    const QList<Case> cases = {
        {5, 9, {5}},
        {100, 9, {9, 9, 9, 9, 9, 9, 9, 2}},
        {100, 7, {7, 7, 7, 7, 7, 7, 7, 7, 4}},
        {28, 9, {9, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << " dash " << c.dash);
        const DashedTreeEdgeRenderer renderer(TreeEdgeAxis::horizontal, {}, c.dash);
        QPainterPath path(QPointF(3, 4));
        path.lineTo(3 + c.length, 4);
        const QList<QPainterPath> pieces = renderer.dashPieces(path);
        ASSERT_EQ(pieces.size(), c.pieceLengths.size());
        qreal at = 3;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].length(), c.pieceLengths[i], 1e-9);
            EXPECT_NEAR(pieces[i].pointAtPercent(0).x(), at, 1e-9);
            at += c.dash + 5;
        }
    }
}

TEST(TreeEdgeRendererTest, ADrawnDashedEdgeShowsItsDashes) {
    TreeGraph graph;
    graph.addNode("a", QSizeF(50, 20));
    graph.addNode("b", QSizeF(50, 20));
    graph.node(1).position = QPointF(150, 0);
    graph.addEdge(0, 1);
    const auto renderer = createTreeEdgeRenderer(TreeOrientation::rightDown, TreeEdgeStyle::dashed, {});
    QImage image(220, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->renderEdge(painter, graph, graph.edges().first(), QPen(Qt::black, 1));
    }
    int runs = 0;
    bool inside = false;
    // The cards are 50 wide, so the edge runs from x = 50 to 150 at y = 10; the scan begins and
    // ends 10 pixels outside it to take in the first and the last dash.
    for (int x = 40; x < 160; ++x) {
        const bool inked = qAlpha(image.pixel(x, 10)) > 128;
        if (inked && !inside) ++runs;
        inside = inked;
    }
    // 100 units: dashes of 9 every 14, the last one cut to 2.
    EXPECT_EQ(runs, 8);
}

TEST(TreeEdgeRendererTest, FactoryPicksTheStyleAxisAndDash) {
    const auto vertical = createTreeEdgeRenderer(TreeOrientation::topBottom, TreeEdgeStyle::curve, {"x"});
    EXPECT_NE(dynamic_cast<TaperedCurveTreeEdgeRenderer *>(vertical.get()), nullptr);
    EXPECT_EQ(vertical->axis(), TreeEdgeAxis::vertical);
    EXPECT_TRUE(vertical->curved());
    EXPECT_EQ(vertical->toggleNodeIds(), QSet<QString>{"x"});

    const auto elbow = createTreeEdgeRenderer(TreeOrientation::leftRight, TreeEdgeStyle::orthogonal, {});
    EXPECT_NE(dynamic_cast<OrthogonalTreeEdgeRenderer *>(elbow.get()), nullptr);
    EXPECT_EQ(elbow->axis(), TreeEdgeAxis::horizontal);
    EXPECT_FALSE(elbow->curved());

    const auto dashed = createTreeEdgeRenderer(TreeOrientation::rightDown, TreeEdgeStyle::dashed, {},
                                               DashedTreeEdgeRenderer::rhythmDash);
    ASSERT_NE(dynamic_cast<DashedTreeEdgeRenderer *>(dashed.get()), nullptr);
    EXPECT_EQ(static_cast<DashedTreeEdgeRenderer *>(dashed.get())->dash(), 7);
    EXPECT_EQ(dashed->axis(), TreeEdgeAxis::horizontal);
    EXPECT_TRUE(dashed->curved());
}

TEST(TreeEdgeRendererTest, StoredValuesMatchOnlyExactNames) {
    // The lookup is exact: a capital letter, a trailing space, empty text and a missing value give
    // nullopt rather than a default style.
    const QList<std::pair<std::optional<QString>, std::optional<TreeEdgeStyle>>> styles = {
        {QString("dashed"), TreeEdgeStyle::dashed},
        {QString("Dashed"), std::nullopt},
        {QString("dashed "), std::nullopt},
        {QString(""), std::nullopt},
        {std::nullopt, std::nullopt},
        {QString("orthogonal"), TreeEdgeStyle::orthogonal},
    };
    for (const auto &[text, expected] : styles) EXPECT_EQ(treeEdgeStyleFromStorageValue(text), expected);
    EXPECT_EQ(treeOrientationFromStorageValue(QString("rightDown")), TreeOrientation::rightDown);
    EXPECT_EQ(treeOrientationFromStorageValue(QString("rightdown")), std::nullopt);
    EXPECT_EQ(treeEdgeAxisOf(TreeOrientation::topBottom), TreeEdgeAxis::vertical);
    EXPECT_EQ(treeEdgeAxisOf(TreeOrientation::leftRight), TreeEdgeAxis::horizontal);
    EXPECT_EQ(treeEdgeAxisOf(TreeOrientation::rightDown), TreeEdgeAxis::horizontal);
}

} // namespace
