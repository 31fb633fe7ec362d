#pragma once

#include "shared/presentation/canvas_view.h"

#include <QCoreApplication>
#include <QPointF>

#include <benchmark/benchmark.h>

namespace inkvale::bench {

// The pan and zoom frames every map is held to: from the view the author sees, one pan step
// (or one zoom step about the middle of the viewport, in and out by turns) and the whole
// viewport painted again, as the window paints it. Target on this machine class: 16 ms at
// 5,000 cards, at most 6 times the 1,000-card frame.
inline void runCanvasFrames(benchmark::State &state, CanvasView *view, bool zoom, int cards) {
    // A repaint paints into the window's backing store as a real frame does; rendering into an
    // image would also lay out the whole window first, every time.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    QWidget *viewport = view->viewport();
    viewport->repaint();
    const QPointF middle(viewport->width() / 2.0, viewport->height() / 2.0);
    int step = 0;
    for (auto _ : state) {
        if (zoom) view->zoomAbout(middle, step++ % 2 ? 1.1 : 1 / 1.1);
        else view->panBy(QPointF(step++ % 2 ? 13 : -13, 7));
        viewport->repaint();
    }
    state.counters["cards"] = cards;
    state.SetLabel(zoom ? "zoom" : "pan");
}

} // namespace inkvale::bench
