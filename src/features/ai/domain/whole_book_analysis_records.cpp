/*
 * Carries the records of a whole-book analysis run: options and per-chapter caps, preflight,
 * progress, metrics and the stored names of phases, states and failures. The metrics are driven by
 * one table that pairs each stored key with a counter, and writing, reading and adding all loop
 * over it. Reading and adding clamp at the 64-bit range instead of overflowing, since the numbers
 * may come from stored files. A second, shorter table picks the counters that carriedOver keeps.
 */
#include "features/ai/domain/whole_book_analysis_records.h"

#include "features/ai/domain/analysis_json.h"

#include <QtNumeric>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace inkvale {

namespace {

using Metrics = WholeBookAnalysisMetrics;

// The stored keys of the counters, in their stored order.
constexpr std::array<std::pair<const char *, qint64 Metrics::*>, 32> metricsCounters = {{
    {"analyzedChapters", &Metrics::analyzedChapters},
    {"skippedChapters", &Metrics::skippedChapters},
    {"failedChapters", &Metrics::failedChapters},
    {"evidenceValid", &Metrics::evidenceValid},
    {"evidenceInvalid", &Metrics::evidenceInvalid},
    {"charactersCreated", &Metrics::charactersCreated},
    {"charactersUpdated", &Metrics::charactersUpdated},
    {"eventsCreated", &Metrics::eventsCreated},
    {"relationshipsChanged", &Metrics::relationshipsChanged},
    {"worldFactsCreated", &Metrics::worldFactsCreated},
    {"worldFactsUpdated", &Metrics::worldFactsUpdated},
    {"factionsWritten", &Metrics::factionsWritten},
    {"powerStagesWritten", &Metrics::powerStagesWritten},
    {"foreshadowingsWritten", &Metrics::foreshadowingsWritten},
    {"duplicatesSkipped", &Metrics::duplicatesSkipped},
    {"quotaSkipped", &Metrics::quotaSkipped},
    {"factsFailed", &Metrics::factsFailed},
    {"factsNeedsReview", &Metrics::factsNeedsReview},
    {"chapterFactsAdded", &Metrics::chapterFactsAdded},
    {"chapterFactsChanged", &Metrics::chapterFactsChanged},
    {"chapterFactsRemoved", &Metrics::chapterFactsRemoved},
    {"unchangedGraphSkipped", &Metrics::unchangedGraphSkipped},
    {"identityConflicts", &Metrics::identityConflicts},
    {"beatSummariesWritten", &Metrics::beatSummariesWritten},
    {"stageSummariesWritten", &Metrics::stageSummariesWritten},
    {"bookSummaryWritten", &Metrics::bookSummaryWritten},
    {"nodeSummariesSkipped", &Metrics::nodeSummariesSkipped},
    {"nodeSummariesBlocked", &Metrics::nodeSummariesBlocked},
    {"nodeSummariesFailed", &Metrics::nodeSummariesFailed},
    {"inputTokens", &Metrics::inputTokens},
    {"outputTokens", &Metrics::outputTokens},
    {"modelCalls", &Metrics::modelCalls},
}};

// A subset of the table above, used by carriedOver. Left out are the analysed and failed chapters,
// both evidence counters, the six node summary counters and modelCalls. The size must match the
// entries: with too few, the rest would be null member pointers, which must not be dereferenced.
constexpr std::array<qint64 Metrics::*, 21> carriedOverCounters = {
    &Metrics::skippedChapters,      &Metrics::charactersCreated,   &Metrics::charactersUpdated,
    &Metrics::eventsCreated,        &Metrics::relationshipsChanged, &Metrics::worldFactsCreated,
    &Metrics::worldFactsUpdated,    &Metrics::factionsWritten,     &Metrics::powerStagesWritten,
    &Metrics::foreshadowingsWritten, &Metrics::duplicatesSkipped,  &Metrics::quotaSkipped,
    &Metrics::factsFailed,          &Metrics::factsNeedsReview,    &Metrics::chapterFactsAdded,
    &Metrics::chapterFactsChanged,  &Metrics::chapterFactsRemoved, &Metrics::unchangedGraphSkipped,
    &Metrics::identityConflicts,    &Metrics::inputTokens,         &Metrics::outputTokens,
};

// Any number, truncated toward zero; decimals past the 64-bit range saturate.
qint64 truncatedInt(const Json &object, const char *key) {
    const AiNumber number = AiNumber::read(object, key);
    // Integers skip the detour through double, which cannot hold every whole number above 2^53
    // exactly.
    if (number.isInteger()) return json::strictInt(object, key, 0);
    const double value = std::trunc(number.toDouble());
    // As a double this literal rounds to 2^63, one past the largest qint64, so `>=` catches
    // exactly the values that do not fit. Converting such a value would be undefined behaviour.
    // Within the range 2.9 becomes 2 and -2.9 becomes -2.
    constexpr double limit = 9223372036854775807.0;
    if (value >= limit) return std::numeric_limits<qint64>::max();
    if (value <= -limit) return std::numeric_limits<qint64>::min();
    return qint64(value);
}

std::chrono::microseconds fromWholeSeconds(qint64 seconds) {
    // The largest count of seconds, 9223372036854, that still fits once multiplied into
    // microseconds. The clamp has to come before the multiplication, because signed overflow is
    // undefined.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000;
    return std::chrono::microseconds(std::clamp(seconds, -limit, limit) * 1'000'000);
}

// Stored counters come from files: a sum of hostile ones stops at the 64-bit range.
qint64 saturatedSum(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!qAddOverflow(a, b, &sum)) return sum;
    // An addition overflows only when both operands have the same sign, so the sign of b alone
    // tells which end was passed.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Halves round away from zero, so a base of 3 at factor 0.5 gives 2. The result is at least 1,
// also for a base of 0.
qint64 scaledCap(qint64 base, double factor) { return std::max<qint64>(1, std::llround(double(base) * factor)); }

} // namespace

// The key must match exactly, including case. An unknown key gives nothing, which a caller must
// keep apart from a cap.
std::optional<qint64> ChapterAnalysisQuota::capFor(const QString &quotaKey) const {
    if (quotaKey == QLatin1String("character")) return characters;
    if (quotaKey == QLatin1String("event")) return events;
    if (quotaKey == QLatin1String("relationship")) return relationships;
    if (quotaKey == QLatin1String("world")) return worldFacts;
    if (quotaKey == QLatin1String("faction")) return factions;
    if (quotaKey == QLatin1String("powerStage")) return powerStages;
    if (quotaKey == QLatin1String("foreshadowing")) return foreshadowings;
    return std::nullopt;
}

ChapterAnalysisQuota WholeBookAnalysisOptions::quotaForWordCount(qint64 wordCount) const {
    // Both borders belong to the middle band: 1499 words take 0.5, 1500 and 3000 take 1.0, and
    // 3001 takes 1.5. A configured cap of 5 thus becomes 3, 5 or 8.
    const double factor = wordCount < 1500 ? 0.5 : wordCount <= 3000 ? 1.0 : 1.5;
    // The values are matched to the fields of ChapterAnalysisQuota by position. They all have the
    // same type, so a swapped pair would still compile and give the wrong cap to two kinds of
    // fact.
    return ChapterAnalysisQuota{
        scaledCap(maxCharactersPerChapter, factor),    scaledCap(maxEventsPerChapter, factor),
        scaledCap(maxRelationshipsPerChapter, factor), scaledCap(maxWorldFactsPerChapter, factor),
        scaledCap(maxFactionsPerChapter, factor),      scaledCap(maxPowerStagesPerChapter, factor),
        scaledCap(maxForeshadowingsPerChapter, factor)};
}

Json WholeBookAnalysisOptions::toJson() const {
    Json out = Json::object();
    out["continuityWindow"] = continuityWindow;
    out["maxChapters"] = maxChapters;
    out["maxCharactersPerChapter"] = maxCharactersPerChapter;
    out["maxEventsPerChapter"] = maxEventsPerChapter;
    out["maxRelationshipsPerChapter"] = maxRelationshipsPerChapter;
    out["maxWorldFactsPerChapter"] = maxWorldFactsPerChapter;
    out["maxFactionsPerChapter"] = maxFactionsPerChapter;
    out["maxPowerStagesPerChapter"] = maxPowerStagesPerChapter;
    out["maxForeshadowingsPerChapter"] = maxForeshadowingsPerChapter;
    return out;
}

Json WholeBookAnalysisPreflight::toJson() const {
    using analysis_json::stringArray;
    Json out = Json::object();
    out["workId"] = json::string(workId);
    out["workTitle"] = json::string(workTitle);
    out["totalChapters"] = totalChapters;
    out["toAnalyzeChapterIds"] = stringArray(toAnalyzeChapterIds);
    out["toAnalyzeChapterTitles"] = stringArray(toAnalyzeChapterTitles);
    out["skippedChapterIds"] = stringArray(skippedChapterIds);
    out["continuityChapterIds"] = stringArray(continuityChapterIds);
    out["insufficientChapterIds"] = stringArray(insufficientChapterIds);
    out["unreadableChapterIds"] = stringArray(unreadableChapterIds);
    out["missingPreviousSummaryChapterIds"] = stringArray(missingPreviousSummaryChapterIds);
    out["estimatedCalls"] = estimatedCalls;
    out["estimatedDurationSeconds"] = analysis_json::wholeSeconds(estimatedDuration);
    // Null keeps an unknown cost apart from a cost of zero.
    out["estimatedCost"] = estimatedCost ? estimatedCost->toJson() : Json(nullptr);
    out["warnings"] = stringArray(warnings);
    out["resumableRunId"] = analysis_json::stringOrNull(resumableRunId);
    out["analyzedChapterCount"] = analyzedChapterCount;
    out["rhythmBeatCount"] = rhythmBeatCount;
    out["rhythmStageCount"] = rhythmStageCount;
    out["hasRhythmBook"] = hasRhythmBook;
    out["uncoveredChapterCount"] = uncoveredChapterCount;
    return out;
}

QString memberName(WholeBookAnalysisPhase phase) {
    switch (phase) {
    case WholeBookAnalysisPhase::preflight: return QStringLiteral("preflight");
    case WholeBookAnalysisPhase::chapterAnalysis: return QStringLiteral("chapterAnalysis");
    case WholeBookAnalysisPhase::summaryLadder: return QStringLiteral("summaryLadder");
    case WholeBookAnalysisPhase::completed: return QStringLiteral("completed");
    }
    // Only a value outside the enumerators gets here, and it yields an empty name.
    return {};
}

double WholeBookAnalysisProgress::fraction() const {
    // Avoids a division by zero; a run without chapters stays at 0.
    if (totalChapters < 1) return 0;
    // Skipped and failed chapters count as processed, so a run with failures can still reach 1.
    // Adding as doubles rules out integer overflow. With 3 completed, 1 skipped and 1 failed of 10
    // the result is 0.5, and the clamp covers counts that exceed the total.
    const double processed = double(completedChapters) + double(skippedChapters) + double(failedChapters);
    return std::clamp(processed / double(totalChapters), 0.0, 1.0);
}

Json WholeBookAnalysisProgress::toJson() const {
    Json out = Json::object();
    out["phase"] = json::string(memberName(phase));
    out["currentIndex"] = currentIndex;
    out["totalChapters"] = totalChapters;
    out["completedChapters"] = completedChapters;
    out["skippedChapters"] = skippedChapters;
    out["failedChapters"] = failedChapters;
    out["charactersWritten"] = charactersWritten;
    out["eventsWritten"] = eventsWritten;
    out["relationshipsWritten"] = relationshipsWritten;
    out["worldFactsWritten"] = worldFactsWritten;
    out["elapsedSeconds"] = analysis_json::wholeSeconds(elapsed);
    out["currentChapterTitle"] = json::string(currentChapterTitle);
    out["message"] = json::string(message);
    // Null means that there is no estimate, whereas 0 would say that no time is left.
    out["estimatedRemainingSeconds"] =
        estimatedRemaining ? Json(analysis_json::wholeSeconds(*estimatedRemaining)) : Json(nullptr);
    return out;
}

Json WholeBookAnalysisMetrics::toJson() const {
    Json out = Json::object();
    // Each entry holds a pointer to a member, applied here to this object. A new counter needs its
    // entry in the table, or it is neither stored, read nor summed. Cost and elapsed time have
    // other types and are handled apart here, in fromJson and in operator+=.
    for (const auto &[key, counter] : metricsCounters) out[key] = this->*counter;
    out["cost"] = cost.toJson();
    out["elapsedSeconds"] = analysis_json::wholeSeconds(elapsed);
    return out;
}

WholeBookAnalysisMetrics WholeBookAnalysisMetrics::fromJson(const Json &object) {
    WholeBookAnalysisMetrics out;
    for (const auto &[key, counter] : metricsCounters) out.*counter = truncatedInt(object, key);
    out.cost = AiNumber::read(object, "cost");
    // The time is stored in whole seconds, so a fraction of a second does not survive writing and
    // reading back.
    out.elapsed = fromWholeSeconds(truncatedInt(object, "elapsedSeconds"));
    return out;
}

WholeBookAnalysisMetrics &WholeBookAnalysisMetrics::operator+=(const WholeBookAnalysisMetrics &other) {
    for (const auto &[key, counter] : metricsCounters) this->*counter = saturatedSum(this->*counter, other.*counter);
    cost += other.cost;
    // Added as plain microsecond counts to get the same saturation as the counters, which adding
    // the durations directly would not give.
    elapsed = std::chrono::microseconds(saturatedSum(elapsed.count(), other.elapsed.count()));
    return *this;
}

WholeBookAnalysisMetrics WholeBookAnalysisMetrics::carriedOver() const {
    // Starts from default metrics, so whatever is not copied below, elapsed time included, keeps
    // its default value.
    WholeBookAnalysisMetrics kept;
    for (const auto counter : carriedOverCounters) kept.*counter = this->*counter;
    kept.cost = cost;
    return kept;
}

QString memberName(WholeBookAnalysisRunStatus status) {
    switch (status) {
    case WholeBookAnalysisRunStatus::pending: return QStringLiteral("pending");
    case WholeBookAnalysisRunStatus::running: return QStringLiteral("running");
    case WholeBookAnalysisRunStatus::paused: return QStringLiteral("paused");
    case WholeBookAnalysisRunStatus::completed: return QStringLiteral("completed");
    case WholeBookAnalysisRunStatus::failed: return QStringLiteral("failed");
    case WholeBookAnalysisRunStatus::cancelled: return QStringLiteral("cancelled");
    case WholeBookAnalysisRunStatus::rolledBack: return QStringLiteral("rolledBack");
    }
    return {};
}

WholeBookAnalysisRunStatus wholeBookAnalysisRunStatusFromName(const QString &name) {
    using Status = WholeBookAnalysisRunStatus;
    // Reverses memberName by comparing names, so the spelling lives in one place. The list has to
    // name every status: one missing from it would be written correctly but read back as pending.
    for (const Status status :
         {Status::pending, Status::running, Status::paused, Status::completed, Status::failed, Status::cancelled,
          Status::rolledBack}) {
        if (memberName(status) == name) return status;
    }
    // An unknown or empty name lands here, as does one in another case, such as "Running".
    return Status::pending;
}

QString memberName(WholeBookAnalysisFailureKind kind) {
    switch (kind) {
    case WholeBookAnalysisFailureKind::chapter: return QStringLiteral("chapter");
    case WholeBookAnalysisFailureKind::fact: return QStringLiteral("fact");
    case WholeBookAnalysisFailureKind::summary: return QStringLiteral("summary");
    case WholeBookAnalysisFailureKind::segmentation: return QStringLiteral("segmentation");
    }
    return {};
}

bool isCurrentWholeBookAnalysisPrompt(const std::optional<QString> &prompt) {
    // A missing prompt is treated as empty text and so is not current. The marker may stand
    // anywhere in the prompt, and it is matched without its closing bracket, so more text may
    // follow inside it.
    return prompt.value_or(QString()).contains(QStringLiteral("【MVP_ANALYZER:chapter_analysis_mvp_1"));
}

QString chapterGraphCompletionMessage(qint64 chapterNumber, qint64 charactersCreated, qint64 charactersUpdated,
                                      const QString &fallback, qint64 needsReview, qint64 relationshipsChanged,
                                      qint64 worldFactsCreated, qint64 worldFactsUpdated) {
    // Only chapters 1 to 20 get a message built from the counts; for others the caller's fallback
    // is returned unchanged.
    if (chapterNumber < 1 || chapterNumber > 20) return fallback;
    // Created and updated entries weigh the same here: 2 characters created, 1 updated and 1 world
    // fact created make 4.
    const qint64 written =
        charactersCreated + charactersUpdated + relationshipsChanged + worldFactsCreated + worldFactsUpdated;
    const QString n = QString::number(chapterNumber);
    // Both numbers must be 0 for this text. With nothing written but 2 facts awaiting review, the
    // message below is used and reports 0 and 2.
    if (written == 0 && needsReview == 0) return QStringLiteral("第 ") + n + QStringLiteral(" 章概要已更新，尚无新增图谱事实");
    return QStringLiteral("第 ") + n + QStringLiteral(" 章：图谱已更新 ") + QString::number(written) +
           QStringLiteral(" 项，待审核 ") + QString::number(needsReview) + QStringLiteral(" 项");
}

} // namespace inkvale
