// A chapter analysis turned into suggestions: the analysis proposes 20 characters, 10 events,
// 5 factions, world elements, relationship events, foreshadowings, outline beats and review
// notes for one 6,000-unit chapter, against works of 50 and 1,000 characters. Each call maps a
// new version of the chapter (one version is proposed once). Reported per call: the median
// time and the SQL statements the database worker ran. The statement count must be the same
// at 1,000 characters as at 50, and the time at 1,000 at most five times that at 50.
#include "support/bench_story_store.h"

#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/story_chapter_draft.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace inkvale;

namespace {

// Holds the lines that the analysis quotes as evidence. The event lines carry Markdown asterisks
// around 熄灭 while the quotes in the analysis leave them out, so those quotes are not plain
// substrings of this text. Change a line here and its quote there together.
QString mapperBenchChapter() {
    QString text = QStringLiteral("# 夜航\n\n");
    for (int i = 0; i < 20; ++i) text += QStringLiteral("角色%1走进码头，“来晚了。”他说。\n").arg(i);
    for (int i = 0; i < 10; ++i) text += QStringLiteral("第%1件事：灯塔的灯**熄灭**了！\n").arg(i);
    for (int i = 0; i < 5; ++i) text += QStringLiteral("帮派%1的船停在暗礁外。\n").arg(i);
    // A filler line is 27 units with its line break and is never cut, so the text ends between
    // 6,000 and 6,026 units.
    const QString filler = QStringLiteral("海风吹过码头，灯火在雾里摇晃，远处传来低沉的汽笛声。\n");
    while (text.size() < 6000) text += filler;
    return text;
}

// Returned as dumped JSON because the mapper takes the analysis as text, so parsing it is part of
// the timed call.
QString mapperBenchAnalysis() {
    Json analysis = Json::object();
    analysis["chapter"] = Json{{"summary", "夜航。"}, {"function", "推进"}};
    Json characters = Json::array();
    for (int i = 0; i < 20; ++i) {
        // The step of 37 spreads the names from 角色0 to 角色703. A work of 1,000 characters holds all
        // 20, a work of 50 only 角色0 and 角色37, so the small work meets mostly new names and the
        // large one only known ones. The evidence still counts by i, since the chapter names 角色0
        // to 角色19.
        characters.push_back(Json{{"name", json::toStd(QStringLiteral("角色%1").arg(i * 37))},
                                  {"evidence", json::toStd(QStringLiteral("角色%1走进码头").arg(i))},
                                  {"roleTier", "supporting"},
                                  {"aliases", Json::array({"别名"})}});
    }
    analysis["characters"] = characters;
    Json events = Json::array();
    for (int i = 0; i < 10; ++i) {
        events.push_back(Json{{"title", json::toStd(QStringLiteral("事件%1").arg(i))},
                              {"summary", "灯塔熄灭"},
                              {"evidence", json::toStd(QStringLiteral("第%1件事：灯塔的灯熄灭了").arg(i))}});
    }
    analysis["events"] = events;
    Json factions = Json::array();
    for (int i = 0; i < 5; ++i) {
        factions.push_back(Json{{"name", json::toStd(QStringLiteral("帮派%1").arg(i))},
                                {"summary", "海上势力"},
                                {"evidence", json::toStd(QStringLiteral("帮派%1的船停在暗礁外").arg(i))}});
    }
    analysis["factions"] = factions;
    analysis["powerStages"] = Json::array({Json{{"name", "金丹"}, {"summary", "境界"}, {"evidence", "角色0走进码头"}}});
    analysis["worldElements"] = Json::array(
        {Json{{"name", "灯塔"}, {"type", "item"}, {"summary", "会熄灭的灯"}, {"evidence", "灯塔的灯熄灭了"}},
         Json{{"name", "码头"}, {"type", "place"}, {"summary", "船停的地方"}, {"evidence", "角色1走进码头"}}});
    // Both names exist at either size, 角色37 being within the first 50, so the relationship joins
    // characters the work already has.
    analysis["bondEventCandidates"] = Json::array(
        {Json{{"shouldCreate", true}, {"primaryCharacterName", "角色0"}, {"secondaryCharacterName", "角色37"},
              {"summary", "重逢"}, {"evidence", "角色1走进码头，“来晚了。”他说。"}}});
    analysis["foreshadowings"] = Json::array({Json{{"description", "熄灭的灯塔"}, {"evidence", "灯塔的灯熄灭了"}}});
    // The 30 seeded foreshadowings have the summaries 旧信0 to 旧信29, so this description is the
    // start of each of them and equal to none.
    analysis["resolvedForeshadowings"] =
        Json::array({Json{{"originalDescription", "旧信"}, {"evidence", "角色2走进码头"}}});
    analysis["rhythmAssessment"] = Json{{"currentPhase", "rising"}, {"evidence", "角色3走进码头"}};
    analysis["outlineCreates"] = Json::array({Json{{"title", "夜航"}, {"summary", "出海"}, {"evidence", "角色4走进码头"}}});
    analysis["stateChanges"] = Json::array({Json{{"summary", "灯灭"}, {"evidence", "第3件事"}}});
    return json::dump(analysis);
}

// A work with a chosen number of characters, 30 planted foreshadowings and one chapter. The
// chapter gets its text only from nextVersion(), which has to run before a mapping.
struct MapperBenchWork : bench::BenchStoryStore {
    StoryWork work;
    QString chapterId;
    int version = 0;

    explicit MapperBenchWork(int characterCount)
        : BenchStoryStore(QDir::currentPath() + QStringLiteral("/mapper-bench-XXXXXX")) {
        work = newLongNovel(QStringLiteral("雾港"));
        chapterId = blockingWait(repository->addChapter(StoryChapterDraft{QStringLiteral("夜航"), PlumetChapterKind::chapter},
                                                        work.id))
                        .id;
        // The rows are gathered and sent as one batch, which keeps the setup short at 1,000
        // characters.
        QList<SqlStatement> batch;
        for (int i = 0; i < characterCount; ++i) {
            // The aliases are numbered, so none equals the bare 别名 that the analysis gives its
            // characters.
            const QString payload = QStringLiteral(R"({"roleTier":"supporting","aliases":["别名%1"]})").arg(i);
            batch << block(QStringLiteral("character"), QStringLiteral("角色%1").arg(i), QString(), payload);
        }
        for (int i = 0; i < 30; ++i) {
            batch << block(QStringLiteral("foreshadowing"), QStringLiteral("伏笔%1").arg(i), QStringLiteral("旧信%1").arg(i),
                           QStringLiteral(R"({"status":"planted"})"));
        }
        blockingWait(database->batch(batch));
        blockingWait(repository->createWorldGraphSeed(work.id, QStringLiteral("zh")));
    }

    // Only builds the statement, and the caller runs it. The bound values follow the order of the
    // column list, whose last three columns are fixed in the text, so a new column needs a change
    // in both places.
    SqlStatement block(const QString &kind, const QString &title, const QString &summary, const QString &payload) {
        return SqlStatement{QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, title, summary, payload_json, "
                                           "source_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'manual', 1, 1)"),
                            {SqlValue(StoryRepository::newId()), SqlValue(work.id), SqlValue(kind), SqlValue(title),
                             SqlValue(summary), SqlValue(payload)},
                            {}};
    }

    // A new version of the chapter, so the next call is not refused.
    void nextVersion() {
        // Only the number at the end changes, so each version is a different text while the quoted
        // lines, and with them the mapper's work, stay the same.
        blockingWait(repository->saveChapterMarkdown(chapterId, mapperBenchChapter() + QString::number(++version)));
    }
};

void BM_MapChapterAnalysis(benchmark::State &state) {
    MapperBenchWork setup(int(state.range(0)));
    AiSuggestionMapper mapper(setup.repository);
    const QString analysis = mapperBenchAnalysis();
    std::vector<double> millis;
    // These two are overwritten in each round and report the last call, unlike the times, which
    // are collected for the median.
    quint64 statements = 0;
    qint64 suggestions = 0;
    for (auto _ : state) {
        // Saving the new version is kept out of the library's timing. The clock below starts after
        // it as well, so the median does not contain it either.
        state.PauseTiming();
        setup.nextVersion();
        state.ResumeTiming();
        // Read after the save, so that only the mapper's statements are in the difference.
        const quint64 before = setup.database->executedStatementCount();
        const auto start = std::chrono::steady_clock::now();
        const SuggestionResult result = blockingWait(mapper.createProposedSuggestions(
            setup.work.id, setup.chapterId, AiFunctionType::analyzeChapter, analysis, QStringLiteral("分析")));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        statements = setup.database->executedStatementCount() - before;
        if (result.errorMessage) state.SkipWithError(result.errorMessage->toStdString().c_str());
        suggestions = result.suggestionIds.size();
    }
    std::sort(millis.begin(), millis.end());
    // With 30 sorted times this is index 15, the upper of the two middle values. It needs at least
    // one finished round.
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["statements_per_call"] = double(statements);
    state.counters["suggestions"] = double(suggestions);
}
// The fixed count keeps the median over 30 calls at both sizes. Each size builds its own work, so
// the suggestions of one do not pile up in the other.
BENCHMARK(BM_MapChapterAnalysis)->Arg(50)->Arg(1000)->ArgName("characters")->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
