// The designer's commit path: one committed edit with the layer lists rebuilt and the canvas
// repainted at 450 by 600, on the default cover and on a page of 10 text layers and 30 shapes;
// and a 60-move drag on the larger page, per move, inside one gesture and without it.
// Targets: a commit on the default cover at most 16 ms; a move inside a gesture at most
// 16 ms (a 60 Hz drag) and one undo step per drag; the drag without the gesture is reported.
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "app/platform/app_preferences.h"

#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

CoverDesignDraft defaultPage() {
    return CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"), QStringLiteral("anonymous"));
}

CoverDesignDraft busyPage() {
    Json json = defaultPage().toJson();
    Json items = Json::array();
    for (int i = 0; i < 10; ++i) {
        items.push_back(Json::object({{"layout", Json::object({{"transform", Json::object({{"x", 0.0}, {"y", -0.4 + 0.08 * i}})}})},
                                      {"style", Json::object({{"fontSize", 20}, {"shape", "text"}, {"fill", "#ffffff"}})},
                                      {"text", QStringLiteral("盐路 Salt %1").arg(i).toStdString()}}));
    }
    const char *shapes[] = {"rect", "circle", "star", "ring", "hexagon"};
    for (int i = 0; i < 30; ++i) {
        items.push_back(Json::object(
            {{"layout", Json::object({{"transform", Json::object({{"x", -0.4 + 0.027 * i}, {"y", 0.3}})}})},
             {"style", Json::object({{"shape", shapes[i % 5]}, {"background", Json::object({{"hex", "#5ac8fa"}})},
                                     {"extra", Json::object({{"width", 24}, {"height", 24}})}})}}));
    }
    json["currentCover"]["bgItems"] = items;
    return CoverLegacyJsonAdapter::fromJsonMap(json);
}

struct Designer {
    CoverDesignerController controller;
    QWidget window;
    CoverDesignerCanvas *canvas;

    explicit Designer(const CoverDesignDraft &draft) : controller(draft) {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        canvas = new CoverDesignerCanvas(&controller, std::make_shared<MemoryAppPreferences>());
        layout->addWidget(canvas);
        window.resize(600, 600);
        window.show();
        canvas->grab();
    }
};

void commitAndRepaint(benchmark::State &state, const CoverDesignDraft &draft) {
    Designer designer(draft);
    designer.controller.setCurrentMenu(QStringLiteral("title"));
    int i = 0;
    for (auto _ : state) {
        designer.controller.updateOpacity((i++ % 10) / 10.0);
        benchmark::DoNotOptimize(designer.controller.layers().size());
        benchmark::DoNotOptimize(designer.canvas->grab());
    }
}

void BM_DesignerCommitDefaultCover(benchmark::State &state) { commitAndRepaint(state, defaultPage()); }
void BM_DesignerCommitBusyPage(benchmark::State &state) { commitAndRepaint(state, busyPage()); }

void dragOnBusyPage(benchmark::State &state, bool gesture) {
    Designer designer(busyPage());
    designer.controller.selectLayer(QStringLiteral("bgItem:12"));
    // The history's growth over the first drag, from an empty history (capped at 40).
    qsizetype steps = -1;
    double elapsedMs = 0;
    for (auto _ : state) {
        const qsizetype before = designer.controller.undoStack().size();
        QElapsedTimer timer;
        timer.start();
        if (gesture) designer.controller.beginGesture();
        for (int move = 0; move < 60; ++move) {
            designer.controller.updateSelectedRect(QRectF(40 + move, 260, 24, 24));
            benchmark::DoNotOptimize(designer.canvas->grab());
        }
        if (gesture) designer.controller.endGesture();
        elapsedMs += timer.nsecsElapsed() / 1e6;
        if (steps < 0) steps = designer.controller.undoStack().size() - before;
    }
    state.counters["per_move_ms"] = elapsedMs / (double(state.iterations()) * 60);
    state.counters["undo_steps_per_drag"] = double(steps);
}

void BM_DesignerDragWithGesture(benchmark::State &state) { dragOnBusyPage(state, true); }
void BM_DesignerDragWithoutGesture(benchmark::State &state) { dragOnBusyPage(state, false); }

} // namespace

BENCHMARK(BM_DesignerCommitDefaultCover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignerCommitBusyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesignerDragWithGesture)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DesignerDragWithoutGesture)->Unit(benchmark::kMillisecond)->Iterations(5);
