// The invite poster at its full width of 360: laying it out and painting it on screen, and
// capturing it at pixel ratio 3 with the PNG encoding that a share or a save does.
// Targets: median paint at most 30 ms; capture with encoding at most 300 ms; the 3x encode at
// most 12 times the 1x one (nine times the pixels, nothing growing faster).
#include "features/invite/domain/invite_share_links.h"
#include "features/invite/presentation/invite_qr_card.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

InviteSharePosterContent posterContent() {
    InviteSharePosterContent content;
    content.link = buildInviteShareLink(QStringLiteral("K7QM42"));
    content.inviteCode = QStringLiteral("K7QM42");
    content.appTitle = QStringLiteral("Inkvale");
    content.posterTitle = QStringLiteral("Inkvale");
    content.posterSubtitle = QStringLiteral("Smart novel and e-book writing tool");
    content.inviterLabel = QStringLiteral("Invited by Lin Xi");
    content.codeLabel = QStringLiteral("Invite code · ");
    return content;
}

QByteArray encodePng(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void BM_InvitePosterPaint(benchmark::State &state) {
    InviteSharePoster poster(posterContent());
    poster.resize(360, 450);
    for (auto _ : state) benchmark::DoNotOptimize(poster.render(1.0));
}
BENCHMARK(BM_InvitePosterPaint)->Unit(benchmark::kMillisecond);

// Arg: the pixel ratio of the capture.
void BM_InvitePosterCapturePng(benchmark::State &state) {
    InviteSharePoster poster(posterContent());
    poster.resize(360, 450);
    for (auto _ : state) benchmark::DoNotOptimize(encodePng(poster.render(double(state.range(0)))));
}
BENCHMARK(BM_InvitePosterCapturePng)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
