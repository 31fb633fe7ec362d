// The planners over old libraries of the sizes a long-used phone holds. The import plan of 50
// works of 2,000 topics each; a chain of topics 1,000 to 50,000 deep, whose time per topic must
// stay flat ("vs_1k_per_topic", at most 1.5); the people plan of 10,000 actors and 20,000 lines
// set against a pass that only deep-copies the same records, in the same run ("vs_deep_copy",
// at most 3).
#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"
#include "features/migration/domain/legacy_people_plan.h"
#include "shared/data/json_support.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace inkvale;

namespace {

// This one source goes both into the payload's "source" object and to the planner as its second
// argument, so the two agree.
LegacyBackupSource planBenchSource() {
    return LegacyBackupSource(QStringLiteral("dav_odure"), LegacyBackupSourcePlatform::android, QStringLiteral("com.quorle.penmoor"),
                              QStringLiteral("3.4.0"), QStringLiteral("file:///android_asset/www/index.html"));
}

// Wraps the fields under "data" beside an id and a key made from it: "t3" gives legacyId "t3" and
// storageKey "key-t3". The data is taken by value and moved in, so a temporary is not copied on
// the way.
Json planBenchRecord(const std::string &id, Json data) {
    Json record = Json::object();
    record["legacyId"] = id;
    record["storageKey"] = "key-" + id;
    record["data"] = std::move(data);
    return record;
}

// A work's "bid" is its own id; topics, actors and lines carry the same value in their "bid" to
// say which work they belong to.
Json planBenchWork(const std::string &id) {
    return planBenchRecord(id, Json{{"bid", id}, {"booktype", "novel"}, {"name", "Work " + id}});
}

Json planBenchTopic(const std::string &id, const std::string &work, const char *type, const std::string &parent, int sort) {
    Json data = Json::object();
    data["bid"] = work;
    data["type"] = type;
    // The key is left out for a root instead of being written as an empty string.
    if (!parent.empty()) data["parentid"] = parent;
    data["sort"] = sort;
    data["title"] = "Topic " + id;
    data["body"] = "The lighthouse keeper walked into the rain and read her letter by the river.";
    return planBenchRecord(id, std::move(data));
}

Json planBenchPayload(Json stores) {
    return Json{{"schemaVersion", 1}, {"source", planBenchSource().toJson()}, {"stores", std::move(stores)}, {"directValues", Json::object()}};
}

// Each work: its root, 200 sections (chapters), each with 9 scenes below it.
void BM_ImportPlan(benchmark::State &state) {
    const int works = int(state.range(0));
    const int topicsPerWork = int(state.range(1));
    Json books = Json::array();
    Json topics = Json::array();
    for (int w = 0; w < works; ++w) {
        const std::string work = "w" + std::to_string(w);
        books.push_back(planBenchWork(work));
        const std::string root = work + "-r";
        topics.push_back(planBenchTopic(root, work, "root", "", 0));
        // The root counts towards the total. For 2,000 topics: 1 root and 199 full sections of 10
        // make 1,991, then the 200th section and 8 scenes bring it to exactly 2,000.
        int made = 1;
        for (int s = 0; made < topicsPerWork; ++s) {
            const std::string section = work + "-s" + std::to_string(s);
            topics.push_back(planBenchTopic(section, work, "section", root, s));
            ++made;
            // The total is checked here as well as in the outer loop, so the last section stops
            // early and a work does not run past topicsPerWork.
            for (int c = 0; c < 9 && made < topicsPerWork; ++c, ++made) {
                topics.push_back(planBenchTopic(section + "-c" + std::to_string(c), work, "screen", section, c));
            }
        }
    }
    const Json payload = planBenchPayload(Json{{"QJ_Books", std::move(books)}, {"QJ_Topics", std::move(topics)}});
    const LegacyBackupSource source = planBenchSource();
    for (auto _ : state) {
        // The payload is built once outside the loop and only read here, so the time covers
        // planning and the freeing of the plan, not the making of the records.
        const LegacyImportPlan plan = LegacyImportPreflightPlanner().build(payload, source);
        benchmark::DoNotOptimize(plan.works().size());
    }
    state.counters["topics"] = double(works) * topicsPerWork;
}
BENCHMARK(BM_ImportPlan)->Args({50, 2000})->Unit(benchmark::kMillisecond);

// One section under the root and every further topic a scene below the one before.
void BM_ImportPlanChain(benchmark::State &state) {
    // Carries the 1,000-deep result over to the later calls of this function, which have no other
    // way to see it. The depth of 1,000 therefore has to stay the first argument registered below.
    static double firstPerTopicNs = 0;
    const int depth = int(state.range(0));
    Json topics = Json::array({planBenchTopic("t0", "w1", "root", "", 0)});
    // Topic i hangs below topic i - 1, so depth 1,000 gives t0 to t999 with t1 as the section and
    // t2 to t999 as scenes. No topic has a sibling, so the sort value can be 0 throughout.
    for (int i = 1; i < depth; ++i) {
        topics.push_back(planBenchTopic("t" + std::to_string(i), "w1", i == 1 ? "section" : "screen", "t" + std::to_string(i - 1), 0));
    }
    const Json payload = planBenchPayload(Json{{"QJ_Books", Json::array({planBenchWork("w1")})}, {"QJ_Topics", std::move(topics)}});
    const LegacyBackupSource source = planBenchSource();
    double totalNs = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        // Timed by hand as well as by the library, because the per-topic figure has to be worked
        // out inside this function. The total is read before the plan goes out of scope, so
        // freeing the plan is not part of ns_per_topic.
        QElapsedTimer timer;
        timer.start();
        const LegacyImportPlan plan = LegacyImportPreflightPlanner().build(payload, source);
        benchmark::DoNotOptimize(plan.works().size());
        totalNs += double(timer.nsecsElapsed());
        ++runs;
    }
    // Mean time of a run, then divided by the depth: 10 runs taking 20,000,000 ns together at
    // depth 1,000 give 2,000 ns per topic.
    const double perTopic = totalNs / double(runs) / depth;
    if (depth == 1000) firstPerTopicNs = perTopic;
    state.counters["ns_per_topic"] = perTopic;
    // Left out when the 1,000-deep case has not run, for example under a filter, since there is
    // nothing to divide by. At depth 1,000 itself the ratio is 1.
    if (firstPerTopicNs > 0) state.counters["vs_1k_per_topic"] = perTopic / firstPerTopicNs;
}
BENCHMARK(BM_ImportPlanChain)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Actors over 20 works, each line between two actors of its work by id.
void BM_PeoplePlan(benchmark::State &state) {
    const int actors = int(state.range(0));
    const int lines = int(state.range(1));
    constexpr int works = 20;
    Json books = Json::array();
    for (int w = 0; w < works; ++w) books.push_back(planBenchWork("w" + std::to_string(w)));
    Json actorRecords = Json::array();
    // Actor a belongs to work a % 20. As 20 is a multiple of both 2 and 5, the actors of one work
    // share their sex and role: those of w0 are all "male" and "主角", those of w1 all "female" and
    // "配角".
    for (int a = 0; a < actors; ++a) {
        actorRecords.push_back(planBenchRecord("a" + std::to_string(a),
                                               Json{{"bid", "w" + std::to_string(a % works)},
                                                    {"name", "Actor " + std::to_string(a)},
                                                    {"sex", a % 2 ? "female" : "male"},
                                                    {"role", a % 5 ? "配角" : "主角"},
                                                    {"sort", a},
                                                    {"summary", "Keeps the lighthouse on the northern cape."}}));
    }
    Json lineRecords = Json::array();
    for (int l = 0; l < lines; ++l) {
        // With 20,000 lines over 10,000 actors this wraps once, so an actor starts two lines: l0
        // and l10000 both lead from a0 to a20 and differ only in their id.
        const int from = l % actors;
        // A step of 20 lands on the next actor of the same work: a5 leads to a25, both in w5. At
        // the end it wraps, a9995 to a15, and stays in w15 only because the actor count is a
        // multiple of 20.
        const int to = (from + works) % actors;
        lineRecords.push_back(planBenchRecord("l" + std::to_string(l), Json{{"bid", "w" + std::to_string(from % works)},
                                                                            {"from", "a" + std::to_string(from)},
                                                                            {"to", "a" + std::to_string(to)},
                                                                            {"title", "old friends"}}));
    }
    const Json payload = planBenchPayload(
        Json{{"QJ_Books", std::move(books)}, {"QJ_Actors", std::move(actorRecords)}, {"QJ_ActorLines", std::move(lineRecords)}});
    const LegacyBackupSource source = planBenchSource();

    double planNs = 0;
    qint64 runs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const LegacyPeopleImportPlan plan = LegacyPeoplePreflightPlanner().build(payload, source);
        benchmark::DoNotOptimize(plan.works().size());
        planNs += double(timer.nsecsElapsed());
        ++runs;
    }
    // The same records, only deep-copied once each.
    QElapsedTimer copyTimer;
    copyTimer.start();
    constexpr int copies = 5;
    // The mean of five passes steadies the figure. A copy is freed inside the pass, so the time
    // includes that as well.
    for (int i = 0; i < copies; ++i) {
        for (const char *store : {"QJ_Books", "QJ_Actors", "QJ_ActorLines"}) {
            // Initialising a new value from the reference that at() returns is what makes the deep
            // copy; binding a reference here would leave nothing to measure.
            Json copy = payload.at("stores").at(store);
            benchmark::DoNotOptimize(copy.size());
        }
    }
    const double copyNs = double(copyTimer.nsecsElapsed()) / copies;
    // The digest's share: SHA-256 over the plan's whole compact form, about 9 MB here.
    {
        // A plan of its own, built before the timer starts, so only the digest is timed.
        const LegacyPeopleImportPlan plan = LegacyPeoplePreflightPlanner().build(payload, source);
        QElapsedTimer fpTimer;
        fpTimer.start();
        benchmark::DoNotOptimize(legacyPeoplePlanFingerprint(plan.source(), plan.works(), plan.issues(), plan.conservation()));
        state.counters["fingerprint_ms"] = double(fpTimer.nsecsElapsed()) / 1e6;
    }
    state.counters["plan_ms"] = planNs / double(runs) / 1e6;
    state.counters["deep_copy_ms"] = copyNs / 1e6;
    // Mean plan time over mean copy time, both in nanoseconds: 60 ms of planning against 30 ms of
    // copying gives 2.
    state.counters["vs_deep_copy"] = planNs / double(runs) / copyNs;
}
BENCHMARK(BM_PeoplePlan)->Args({10000, 20000})->Unit(benchmark::kMillisecond);

} // namespace
