/*
 * Checks how the desktop frame's width is shared out between the outline tree, the canvas, the
 * panel and the rail, using plain numbers and no window. One test runs a table of frame sizes
 * through DesktopFrameGeometry::compute, the other runs editor width drags through
 * resizeDesktopEditorWidth. Both expect the width to stay within bounds that depend on the room
 * left between tree and rail.
 */
#include "app/desktop/desktop_frame_geometry.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// One row holds the input and the expected result. In the default row the room is 1400 - 260 - 52
// = 1088, so a canvas of 760 starts at 260 + 328 / 2 = 424.
struct FrameGeometryCase {
    const char *name;
    double width;
    bool outlineVisible;
    bool railVisible;
    bool chapterOpen;
    bool widePanel;
    double editorWidth;
    double canvasWidth;
    double canvasLeft;
    double panelWidth;
};

TEST(DesktopFrameGeometryTest, CanvasAndPanel) {
    // Tree 260, rail 52, panel 400 throughout.
    const FrameGeometryCase cases[] = {
        {"default layout", 1400, true, true, true, false, 760, 760, 260 + (1400 - 312 - 760) / 2.0, 406},
        {"no room: a canvas of width 0", 340, true, true, true, false, 760, 0, 260 + 28 / 2.0, 268},
        {"500 free: 500 wide, not 640", 844, true, true, true, false, 760, 500, 260 + 16, 406},
        {"2000 of room: at most 1040, centred", 2312, true, true, true, false, 1040, 1040, 260 + 480, 406},
        {"asking beyond the maximum", 2312, true, true, true, false, 5000, 1040, 260 + 480, 406},
        {"tree hidden: centred in the wider room", 1400, false, true, true, false, 760, 760, (1348 - 760) / 2.0, 406},
        {"rail hidden", 1400, true, false, true, false, 760, 760, 260 + (1140 - 760) / 2.0, 406},
        {"no chapter: at most 1000, centred", 2312, true, true, false, false, 760, 1000, 260 + 500, 406},
        {"no chapter in a narrow room", 800, true, true, false, false, 760, 488, 260, 406},
        {"wide panel, 1100 frame", 1100, true, true, true, true, 760, 756, 260 + 16, 1028},
        {"wide panel, 1400 frame", 1400, true, true, true, true, 760, 760, 260 + (1400 - 312 - 760) / 2.0, 1086},
    };
    for (const FrameGeometryCase &c : cases) {
        SCOPED_TRACE(c.name);
        DesktopFrameGeometry::Input input;
        input.width = c.width;
        input.height = 700;
        input.outlineVisible = c.outlineVisible;
        input.railVisible = c.railVisible;
        input.chapterOpen = c.chapterOpen;
        input.widePanel = c.widePanel;
        input.editorWidth = c.editorWidth;
        const DesktopFrameGeometry g = DesktopFrameGeometry::compute(input);
        EXPECT_DOUBLE_EQ(g.canvasWidth, c.canvasWidth);
        EXPECT_DOUBLE_EQ(g.canvasLeft, c.canvasLeft);
        EXPECT_DOUBLE_EQ(g.panelWidth, c.panelWidth);
        EXPECT_DOUBLE_EQ(g.rightEditorGrip.center().x(), g.canvas.right());
        // The column ends 10 short of the rail, or of the frame's edge when the rail is hidden:
        // 1400 - 52 - 10 = 1338.
        EXPECT_DOUBLE_EQ(g.panelColumn.right(), c.width - (c.railVisible ? 52 : 0) - 10);
    }
}

TEST(DesktopFrameGeometryTest, EdgeDragsMoveBothEdges) {
    // A pull of 10 on one edge counts twice, 760 + 2 * 10 = 780; the same pull on the opposite
    // edge gives 740.
    EXPECT_DOUBLE_EQ(resizeDesktopEditorWidth(false, 760, 10, 260, 52, 1400), 780);
    EXPECT_DOUBLE_EQ(resizeDesktopEditorWidth(true, 760, 10, 260, 52, 1400), 740);
    // Bounded by the room and the least width the room allows.
    EXPECT_DOUBLE_EQ(resizeDesktopEditorWidth(false, 1000, 100, 260, 52, 1400), 1040);
    // 660 - 2 * 100 = 460 lies below the least width, so 640 comes back.
    EXPECT_DOUBLE_EQ(resizeDesktopEditorWidth(true, 660, 100, 260, 52, 1400), 640);
}

} // namespace
