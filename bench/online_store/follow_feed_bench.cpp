// The follow feed built from each followed author's works when the server has no feed: 200
// followed authors, every answer 20 ms late, pages 1 and 5. All author requests are in flight
// at once, so with six connections per host the wall time should stay within 1.5 × ceil(200 / 6)
// × 20 ms plus the merge ("vs_target" at most 1); the resident memory the call adds is reported.
#include "support/bench_memory.h"
#include "support/bench_store.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_secure_store.h"
#include "fake_back_end.h"
#include "features/online_store/data/inkvale_online_store_repository.h"
#include "features/social_core/data/inkvale_social_client.h"
#include "features/social_core/data/user_token_store.h"
#include "features/social_core/domain/user_auth_feature_config.h"
#include "features/social_core/domain/user_session_controller.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace inkvale;

namespace {

constexpr int followedAuthors = 200;
constexpr int answerDelayMs = 20;

void BM_FollowFeedFallback(benchmark::State &state) {
    const int page = int(state.range(0));
    test::FakeBackEnd backEnd;
    backEnd.accounts().seedDemo();
    // With the feed switched off, the repository has to gather the works author by author, which
    // is the path under test.
    backEnd.store().feedSupported = false;
    QStringList authors;
    // Replaces the follow list of u-1001 with u-b0 to u-b199.
    for (int index = 0; index < followedAuthors; ++index) authors << QStringLiteral("u-b%1").arg(index);
    backEnd.store().follows[QStringLiteral("u-1001")] = authors;
    // Answers any author with up to 60 works, one minute apart and newest first. The times do not
    // depend on the author, so 200 works tie at each of them and the merge has many equal keys to
    // order. A request without "take" reads as 0 and gets an empty list.
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/social/store"), [](test::FakeRequest &request) {
        const QString author = request.queryValues(QStringLiteral("authorId")).value(0);
        const int take = request.queryValues(QStringLiteral("take")).value(0).toInt();
        Json items = Json::array();
        // Sixty works are as many as five pages of 12 need, even if they all came from one author.
        for (int index = 0; index < take && index < 60; ++index) {
            items.push_back({{"id", json::toStd(author + QLatin1Char('-') + QString::number(index))},
                             {"title", "作品"},
                             {"updatedAt", json::toStd(QDateTime::fromMSecsSinceEpoch(1'800'000'000'000 - index * 60'000LL,
                                                                                     Qt::UTC)
                                                           .toString(Qt::ISODate))},
                             {"work", {{"authorId", json::toStd(author)}, {"kind", "novel"}}}});
        }
        test::FakeBackEnd::Reply reply = test::FakeBackEnd::json({{"items", items}});
        reply.delayMs = answerDelayMs;
        return reply;
    });
    const std::shared_ptr<InkvaleOnlineStoreRepository> writers = bench::writersStore(backEnd);
    InkvaleOnlineStoreRepository &store = *writers;

    // Dividing by 6.0 keeps the fraction for ceil: 200 / 6.0 is 33.3, so 34 rounds of 20 ms make
    // 680 ms, and 1.5 times that is 1,020 ms. Whole-number division would give 33 rounds.
    const double targetMs = 1.5 * std::ceil(followedAuthors / 6.0) * answerDelayMs;
    double worstMs = 0;
    qint64 peakKib = 0;
    for (auto _ : state) {
        bench::resetPeakResident();
        const qint64 before = bench::procStatusKib("VmRSS");
        QElapsedTimer timer;
        timer.start();
        const auto feed = blockingWait(store.listFollowedAuthorWorks(page));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(feed.items.size());
        // Both page 1 and page 5 must hold a full 12 works; a short page would mean that less was
        // gathered than the timing claims.
        if (feed.items.size() != 12) state.SkipWithError("the feed page is not full");
        // The slowest of the three iterations is held against the target, not their mean.
        worstMs = std::max(worstMs, ms);
        peakKib = std::max(peakKib, bench::procStatusKib("VmHWM") - before);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["target_ms"] = targetMs;
    state.counters["vs_target"] = worstMs / targetMs;
    state.counters["peak_rss_increase_KiB"] = double(peakKib);
}

} // namespace

BENCHMARK(BM_FollowFeedFallback)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(3);
