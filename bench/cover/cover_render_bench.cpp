// Cover pages painted at 1× and 2×: the default cover; ten text layers with neon, label,
// metallic and glitch; 30-character circle and arc path texts; a 4000 by 3000 background
// picture. Targets: the default cover at 1× at most 4 ms; the effects page at 2× at most
// 150 ms, a repeat paint at most a quarter of that; 2× at most 4.5 times 1×.
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/cover_page_painter.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// Paints cover drafts into off-screen images, with the painter scaled by the benchmark argument.
// The page builders edit the default cover's JSON or draft, and paintPage repeats one finished
// draft on one image. The first-paint benchmark has its own loop instead, because it needs a new
// draft in each round. Pictures go through CoverPageImages, which is shared by the runs in the
// process.
CoverDesignDraft defaultPage() {
    return CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"), QStringLiteral("anonymous"));
}

// Ten texts cycle through four effects, so neon and label appear three times, metallic and glitch
// twice. Their y runs from -0.4 to 0.32 in steps of 0.08.
CoverDesignDraft effectsPage() {
    Json json = defaultPage().toJson();
    Json items = Json::array();
    const char *effects[] = {"neon", "label", "metallic", "glitch"};
    for (int i = 0; i < 10; ++i) {
        Json style = Json::object({{"fontSize", 26}, {"effectPreset", effects[i % 4]}, {"shape", "text"}, {"bold", true}});
        items.push_back(Json::object({{"layout", Json::object({{"transform", Json::object({{"x", 0.0}, {"y", -0.4 + 0.08 * i}})}})},
                                      {"style", style},
                                      {"text", QStringLiteral("盐路 Salt %1").arg(i).toStdString()}}));
    }
    json["currentCover"]["bgItems"] = items;
    return CoverLegacyJsonAdapter::fromJsonMap(json);
}

CoverDesignDraft pathPage() {
    Json json = defaultPage().toJson();
    // Thirty copies of one CJK character, 90 bytes once converted to UTF-8.
    const std::string text = QString(30, QChar(0x5b57)).toStdString();
    // Both items share the text, and the circle gives no layout, so its position is whatever the
    // adapter fills in.
    json["currentCover"]["bgItems"] = Json::array({
        Json::object({{"style", Json::object({{"fontSize", 14}, {"shapePreset", "circle"}})}, {"text", text}}),
        Json::object({{"layout", Json::object({{"transform", Json::object({{"y", 0.25}})}})},
                      {"style", Json::object({{"fontSize", 12}, {"shapePreset", "arcUp"}})},
                      {"text", text}}),
    });
    return CoverLegacyJsonAdapter::fromJsonMap(json);
}

CoverDesignDraft picturePage() {
    static const QString source = QStringLiteral("bench:picture-4000x3000");
    // The benchmark function is entered more than once, at least once per scale, so the
    // 12-million-pixel picture is made only when the store doesn't have it yet.
    if (!CoverPageImages::find(source)) {
        QImage picture(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            // RGB32 stores one 32-bit value per pixel, which is why the scan line can be written
            // as QRgb. The pixel at x 300, y 10 becomes (44, 10, 54).
            for (int x = 0; x < picture.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
        }
        CoverPageImages::put(source, picture);
    }
    return CoverDraftWorkflow::applyBackgroundImage(defaultPage(), source);
}

void paintPage(benchmark::State &state, const CoverDesignDraft &draft) {
    const double ratio = double(state.range(0));
    const QSizeF size = coverPageSize(draft);
    // Rounds up so that a fractional page size keeps its last column and row: 300.5 at 1× needs
    // 301 pixels.
    QImage image(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Without the clearing, translucent parts would build up over the previous paint. The
        // painter lives inside the loop body, so it has ended before the image is filled again.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        CoverPagePainter::paint(painter, draft);
    }
}

void BM_CoverRenderDefault(benchmark::State &state) { paintPage(state, defaultPage()); }
BENCHMARK(BM_CoverRenderDefault)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first paint of a fresh page, blur cache empty, against repeat paints.
void BM_CoverRenderEffectsFirst(benchmark::State &state) {
    const double ratio = double(state.range(0));
    int round = 0;
    for (auto _ : state) {
        // Building the draft and allocating the image stay out of the time; setting up the painter
        // and painting count.
        state.PauseTiming();
        Json json = effectsPage().toJson();
        // A new text each round, so nothing is cached from before.
        json["currentCover"]["title"]["text"] = QStringLiteral("Round %1").arg(++round).toStdString();
        // Appends the round to each item's text, so "盐路 Salt 3" becomes "盐路 Salt 3 2" in round 2.
        // The name before :: is looked up among namespaces and types only, so the local variable
        // json doesn't hide json::toQString.
        for (Json &item : json["currentCover"]["bgItems"]) item["text"] = QStringLiteral("%1 %2").arg(json::toQString(item["text"].get<std::string>())).arg(round).toStdString();
        const CoverDesignDraft draft = CoverLegacyJsonAdapter::fromJsonMap(json);
        QImage image(int(300 * ratio), int(400 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        state.ResumeTiming();
        QPainter painter(&image);
        painter.scale(ratio, ratio);
        CoverPagePainter::paint(painter, draft);
    }
}
BENCHMARK(BM_CoverRenderEffectsFirst)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CoverRenderEffectsRepeat(benchmark::State &state) {
    const CoverDesignDraft draft = effectsPage();
    // Large enough for a 300 by 400 area at 2×. This untimed paint uses the same draft and scale
    // as the measured ones, so they all count as repeats.
    QImage warm(600, 800, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&warm);
        painter.scale(double(state.range(0)), double(state.range(0)));
        CoverPagePainter::paint(painter, draft);
    }
    paintPage(state, draft);
}
BENCHMARK(BM_CoverRenderEffectsRepeat)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CoverRenderPathTexts(benchmark::State &state) { paintPage(state, pathPage()); }
BENCHMARK(BM_CoverRenderPathTexts)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The page is built as an argument, before paintPage enters its loop, so generating the picture
// isn't timed.
void BM_CoverRenderPicture(benchmark::State &state) { paintPage(state, picturePage()); }
BENCHMARK(BM_CoverRenderPicture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
