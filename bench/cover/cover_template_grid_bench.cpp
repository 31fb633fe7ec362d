// The novel template grid: the 22 shipped templates as 180 by 310 cards, for the default cover
// and for a cover with 10 text layers. Cold is a sheet that has drawn nothing yet (fonts and
// pictures already loaded); warm repaints the visible cards of the same cover revision.
// Targets: the first six cards cold at most 50 ms; all 22 cold at most 200 ms; a warm repaint
// of the visible cards at most 2 ms.
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/cover_novel_template_sheet.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/widgets/cover_segmented_choice.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Draws template previews through a real NovelTemplateSheet attached to a designer controller.
// Both kinds of run call warmResources first, so that loading fonts and pictures doesn't show up
// in the figures. The cold runs then make a new Grid for each iteration with the timer paused and
// ask it for a number of previews. The warm runs keep one Grid, paint its built cards once and
// time only the painting after that.
const QSize cardSize(180, 310);

CoverDesignDraft defaultCover() {
    return CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"), QStringLiteral("anonymous"));
}

// Odd items get neon and even ones stroke, five of each, with y from -0.4 to 0.32.
CoverDesignDraft tenTextCover() {
    Json json = defaultCover().toJson();
    Json items = Json::array();
    for (int i = 0; i < 10; ++i) {
        items.push_back(Json::object({{"layout", Json::object({{"transform", Json::object({{"x", 0.0}, {"y", -0.4 + 0.08 * i}})}})},
                                      {"style", Json::object({{"fontSize", 20}, {"shape", "text"}, {"fill", "#ffffff"},
                                                              {"effectPreset", i % 2 ? "neon" : "stroke"}})},
                                      {"text", QStringLiteral("盐路 Salt %1").arg(i).toStdString()}}));
    }
    json["currentCover"]["bgItems"] = items;
    return CoverLegacyJsonAdapter::fromJsonMap(json);
}

// The sheet is given the controller's address, so the controller must stay declared first: members
// are destroyed in reverse order, and the sheet goes before it.
struct Grid {
    CoverDesignerController controller;
    std::unique_ptr<NovelTemplateSheet> sheet;

    explicit Grid(const CoverDesignDraft &draft) : controller(draft) {
        // Must come before the catalog is built on a ResourceAssetBundle, which is why the sheet
        // is made in the body and not in the initializer list.
        ResourceAssetBundle::ensureRegistered();
        sheet = std::make_unique<NovelTemplateSheet>(CoverLegacyCatalog(std::make_shared<ResourceAssetBundle>()),
                                                     &controller, [] {});
        // Wide enough for two cards and the gap between them, 360 pixels plus the spacing.
        sheet->resize(cardSize.width() * 2 + NovelTemplateSheet::spacing, 700);
        // The constructor returns only once the state has left loading, so callers can use the
        // items at once. Events have to be processed meanwhile, or the load could not report back
        // to this thread.
        sheet->show();
        while (sheet->loadState() == NovelTemplateSheet::LoadState::loading) QCoreApplication::processEvents();
    }
    // Cards of both kinds, images first as the sheet opens.
    int draw(int count) {
        // Counts across both kinds: with 4 images and a count of 6, it draws the 4 and then 2
        // vectors. The result is below the count when the sheet has fewer items.
        int drawn = 0;
        for (const QString &kind : {QStringLiteral("image"), QStringLiteral("vector")}) {
            if (sheet->selectedKind() != kind) sheet->setSelectedKind(kind);
            for (int i = 0; i < sheet->shownItems().size() && drawn < count; ++i, ++drawn) {
                benchmark::DoNotOptimize(sheet->previewImage(i, cardSize, 1.0));
            }
        }
        return drawn;
    }
};

// Pictures decoded and fonts registered once, before anything is timed.
void warmResources(const CoverDesignDraft &draft) {
    // This grid is dropped on return; what later grids gain is the resources that stay loaded in
    // the process.
    Grid grid(draft);
    for (const QString &kind : {QStringLiteral("image"), QStringLiteral("vector")}) {
        grid.sheet->setSelectedKind(kind);
        for (const CoverLegacyCatalogItem &item : grid.sheet->shownItems()) {
            // Waits for each template as applied to this draft, one after another, so the draft's
            // own fonts and pictures are covered too.
            blockingWait(CoverStaticPreviewCapture::waitForResourcesReady(
                CoverDraftWorkflow::applyNovelTemplate(draft, item.data), grid.sheet.get()));
        }
    }
}

void cold(benchmark::State &state, const CoverDesignDraft &draft, int cards) {
    warmResources(draft);
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid(draft);
        // Selected while the timer is paused, so draw finds the image kind already set and its
        // first switch costs nothing.
        grid.sheet->setSelectedKind(QStringLiteral("image"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(grid.draw(cards));
    }
}

void warm(benchmark::State &state, const CoverDesignDraft &draft) {
    warmResources(draft);
    Grid grid(draft);
    grid.sheet->setSelectedKind(QStringLiteral("vector"));
    // Lets the sheet handle the events pending after the switch before its built cards are asked
    // for.
    QCoreApplication::processEvents();
    // The first grab has each card paint once, so the loop measures repaints.
    for (NovelTemplateCard *card : grid.sheet->builtCards()) benchmark::DoNotOptimize(card->grab());
    // Read after that first grab, so the counter below covers the loop alone; 0 means that no
    // repaint rendered a preview again.
    const int before = grid.sheet->renderedPreviews();
    for (auto _ : state) {
        for (NovelTemplateCard *card : grid.sheet->builtCards()) benchmark::DoNotOptimize(card->grab());
    }
    state.counters["visible_cards"] = double(grid.sheet->builtCards().size());
    state.counters["rendered_while_warm"] = double(grid.sheet->renderedPreviews() - before);
}

void BM_TemplateGridFirstSixColdDefault(benchmark::State &state) { cold(state, defaultCover(), 6); }
void BM_TemplateGridAllColdDefault(benchmark::State &state) { cold(state, defaultCover(), 22); }
void BM_TemplateGridFirstSixColdTenTexts(benchmark::State &state) { cold(state, tenTextCover(), 6); }
void BM_TemplateGridAllColdTenTexts(benchmark::State &state) { cold(state, tenTextCover(), 22); }
void BM_TemplateGridWarmVisibleDefault(benchmark::State &state) { warm(state, defaultCover()); }
void BM_TemplateGridWarmVisibleTenTexts(benchmark::State &state) { warm(state, tenTextCover()); }

} // namespace

// The iteration count is fixed because the library picks one from measured time, which leaves out
// the paused setup of a whole sheet per iteration; a free choice could run for very long.
BENCHMARK(BM_TemplateGridFirstSixColdDefault)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TemplateGridAllColdDefault)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TemplateGridFirstSixColdTenTexts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TemplateGridAllColdTenTexts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TemplateGridWarmVisibleDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplateGridWarmVisibleTenTexts)->Unit(benchmark::kMillisecond);
