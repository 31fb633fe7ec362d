#pragma once

#include <QRectF>

namespace inkvale {

// The editor canvas: at most 1040 wide, 32 kept free beside it, at least 640 when the room
// allows; the requested width bounded by that.
double resolveDesktopEditorWidth(double leftInset, double requestedWidth, double rightInset, double availableWidth);
// The canvas is centred, so an edge follows the pointer when the width changes by twice the
// movement.
double resizeDesktopEditorWidth(bool fromLeftEdge, double currentWidth, double movement, double leftInset,
                                double rightInset, double availableWidth);
// The workspace shown without a chapter: at most 1000 wide, centred between column and rail.
double resolveDesktopGraphWorkspaceWidth(double leftInset, double rightInset, double availableWidth);
double resolveDesktopGraphWorkspaceLeft(double leftInset, double rightInset, double availableWidth);

// Where the frame's layers lie for one width and layout. Immersion changes none of it: hidden
// layers keep their room so the canvas does not move.
struct DesktopFrameGeometry {
    static constexpr double railWidth = 52;
    static constexpr double columnGap = 16;
    static constexpr double graphWorkspaceMaxWidth = 1000;
    static constexpr double widePanelMinWidth = 1080;
    static constexpr double panelGripWidth = 6;
    static constexpr double panelGap = 10;
    static constexpr double outlineGripWidth = 10;
    static constexpr double editorGripWidth = 18;
    static constexpr double handleWidth = 16;

    struct Input {
        double width = 0;
        double height = 0;
        double outlineWidth = 260;
        bool outlineVisible = true;
        bool railVisible = true;
        double inspectorWidth = 400;
        double editorWidth = 760;
        bool chapterOpen = false;
        bool widePanel = false;
    };

    double left = 0;        // L: the tree column's width when shown
    double right = 0;       // R: the rail's width when shown
    double canvasLeft = 0;  // X
    double canvasWidth = 0; // E
    double panelWidth = 0;  // P, its grip included

    QRectF canvas;
    QRectF emptyLanding;
    QRectF outlineColumn;
    QRectF outlineGrip;
    QRectF rail;
    QRectF outlineHandle;
    QRectF railHandle;
    QRectF leftEditorGrip;
    QRectF rightEditorGrip;
    QRectF modalBarrier;
    QRectF panelColumn;
    QRectF coverPanel;

    static DesktopFrameGeometry compute(const Input &input);
};

} // namespace inkvale
