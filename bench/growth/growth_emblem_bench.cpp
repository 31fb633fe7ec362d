// The level emblem of each motif painted at 76 px and device pixel ratio 1 and 2 (after the
// first paint, as a page repaints it), the motif drawn afresh (a new colour or size), and the
// compact badge at 25 px.
#include "features/growth/presentation/growth_level_badge.h"
#include "features/growth/presentation/growth_literary_emblem.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

const int motifLevels[] = {1, 4, 7, 10, 13, 16, 19};

void paintOnce(QWidget &widget, QImage &image) {
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

QImage target(const QSize &size, double ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

// Arguments: the motif (0 ink … 6 laurel) and the pixel ratio.
static void BM_GrowthEmblemPaint(benchmark::State &state) {
    GrowthLiteraryEmblem emblem(motifLevels[state.range(0)], 76);
    QImage image = target(emblem.size(), double(state.range(1)));
    paintOnce(emblem, image);
    for (auto _ : state) paintOnce(emblem, image);
}
BENCHMARK(BM_GrowthEmblemPaint)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1, 2}})->Unit(benchmark::kMicrosecond);

static void BM_GrowthMotifDrawnAfresh(benchmark::State &state) {
    const GrowthLiteraryMotifPainter painter(growthMotifForLevel(motifLevels[state.range(0)]), QColor(0x2f, 0x3e, 0x5c));
    const double ratio = double(state.range(1));
    QImage image(QSize(46, 46) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paint(p, QSizeF(45.6, 45.6));
    }
}
BENCHMARK(BM_GrowthMotifDrawnAfresh)->ArgsProduct({{0, 6}, {1, 2}})->Unit(benchmark::kMicrosecond);

static void BM_GrowthBadgePaint(benchmark::State &state) {
    GrowthLevelBadge badge(7, QStringLiteral("Quill Bearer"), nullptr, true);
    badge.resize(badge.sizeHint());
    QImage image = target(badge.size(), double(state.range(0)));
    paintOnce(badge, image);
    for (auto _ : state) paintOnce(badge, image);
}
BENCHMARK(BM_GrowthBadgePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
