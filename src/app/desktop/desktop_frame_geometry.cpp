/*
 * Turns a window size and a layout into the rectangles of the desktop frame, with plain arithmetic
 * and no widgets. The side insets come first, then the canvas between them, sized as an editor or
 * as a graph workspace, and the grips are placed from its edges. The panels are measured from the
 * right edge instead and may lie over the canvas.
 */
#include "app/desktop/desktop_frame_geometry.h"

#include <algorithm>

namespace inkvale {

namespace {
constexpr double desktopEditorCanvasMaxWidth = 1040;
constexpr double desktopEditorCanvasMinWidth = 640;
constexpr double desktopEditorCanvasFreeRoom = 32;
} // namespace

double resolveDesktopEditorWidth(double leftInset, double requestedWidth, double rightInset, double availableWidth) {
    // With 1200 available and insets of 260 and 52, the upper bound is 1200 - 260 - 52 - 32 = 856.
    const double upper = std::min(desktopEditorCanvasMaxWidth, std::max(0.0, availableWidth - leftInset - rightInset - desktopEditorCanvasFreeRoom));
    // The minimum yields when the room is smaller, since std::clamp needs lower <= upper: an upper
    // bound of 500 makes both 500.
    const double lower = std::min(desktopEditorCanvasMinWidth, upper);
    return std::clamp(requestedWidth, lower, upper);
}

double resizeDesktopEditorWidth(bool fromLeftEdge, double currentWidth, double movement, double leftInset,
                                double rightInset, double availableWidth) {
    // Dragging the left edge by -10 widens the canvas by 20, as does dragging the right edge by
    // +10.
    const double requested = fromLeftEdge ? currentWidth - 2 * movement : currentWidth + 2 * movement;
    return resolveDesktopEditorWidth(leftInset, requested, rightInset, availableWidth);
}

double resolveDesktopGraphWorkspaceWidth(double leftInset, double rightInset, double availableWidth) {
    return std::min(DesktopFrameGeometry::graphWorkspaceMaxWidth, std::max(0.0, availableWidth - leftInset - rightInset));
}

double resolveDesktopGraphWorkspaceLeft(double leftInset, double rightInset, double availableWidth) {
    const double room = std::max(0.0, availableWidth - leftInset - rightInset);
    // With 1600 available and insets of 260 and 52 the room is 1288 and the width 1000, so left is
    // 260 + 144 = 404.
    return leftInset + (room - resolveDesktopGraphWorkspaceWidth(leftInset, rightInset, availableWidth)) / 2;
}

DesktopFrameGeometry DesktopFrameGeometry::compute(const Input &input) {
    DesktopFrameGeometry g;
    const double w = input.width;
    const double h = input.height;
    g.left = input.outlineVisible ? input.outlineWidth : 0;
    g.right = input.railVisible ? railWidth : 0;
    const double L = g.left;
    const double R = g.right;
    if (input.chapterOpen) {
        g.canvasWidth = resolveDesktopEditorWidth(L, input.editorWidth, R, w);
        g.canvasLeft = L + (w - L - R - g.canvasWidth) / 2;
    } else {
        g.canvasWidth = resolveDesktopGraphWorkspaceWidth(L, R, w);
        g.canvasLeft = resolveDesktopGraphWorkspaceLeft(L, R, w);
    }
    const double panelBase = input.widePanel ? std::max(input.inspectorWidth, widePanelMinWidth) : input.inspectorWidth;
    // The grip is added before the limit. A wide panel with an inspector of 400 asks for 1086, but
    // a window of 1000 with the rail shown leaves 1000 - 52 - 20 = 928.
    g.panelWidth = std::min(panelBase + panelGripWidth, std::max(0.0, w - R - 2 * panelGap));
    const double coverWidth = std::min(input.inspectorWidth + panelGripWidth, std::max(0.0, w - R - 2 * panelGap));

    const double X = g.canvasLeft;
    const double E = g.canvasWidth;
    const double columnHeight = std::max(0.0, h - 2 * columnGap);
    const double panelHeight = std::max(0.0, h - 2 * panelGap);
    g.canvas = QRectF(X, 0, E, h);
    g.emptyLanding = QRectF(L, 0, std::max(0.0, w - L - R), h);
    g.outlineColumn = QRectF(0, columnGap, L, columnHeight);
    // The grip straddles the column's edge: for a column of 260 it spans 255 to 265.
    g.outlineGrip = QRectF(L - outlineGripWidth / 2, columnGap, outlineGripWidth, columnHeight);
    g.rail = QRectF(w - R, columnGap, R, columnHeight);
    g.outlineHandle = QRectF(L - 2, 0, handleWidth, h);
    g.railHandle = QRectF(w - (R - 2) - handleWidth, 0, handleWidth, h);
    g.leftEditorGrip = QRectF(X - editorGripWidth / 2, 0, editorGripWidth, h);
    g.rightEditorGrip = QRectF(X + E - editorGripWidth / 2, 0, editorGripWidth, h);
    g.modalBarrier = g.emptyLanding;
    g.panelColumn = QRectF(w - R - panelGap - g.panelWidth, panelGap, g.panelWidth, panelHeight);
    // The cover takes the place of the normal panel without its grip, and ignores widePanel.
    g.coverPanel = QRectF(w - R - panelGap - (coverWidth - panelGripWidth), panelGap,
                          std::max(0.0, coverWidth - panelGripWidth), panelHeight);
    return g;
}

} // namespace inkvale
