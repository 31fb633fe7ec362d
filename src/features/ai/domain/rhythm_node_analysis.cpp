/*
 * Turns the preflight of one outline node into JSON and its level and child states into the names
 * stored there. toJson builds the list of children first and then puts it into the outer object,
 * going through memberName for each enum, so these names are part of the stored form. The
 * preflight itself stays unchanged.
 */
#include "features/ai/domain/rhythm_node_analysis.h"

#include "features/ai/domain/analysis_json.h"

#include <algorithm>

namespace inkvale {

QString memberName(RhythmNodeAnalysisLevel level) {
    switch (level) {
    case RhythmNodeAnalysisLevel::book: return QStringLiteral("book");
    case RhythmNodeAnalysisLevel::stage: return QStringLiteral("stage");
    case RhythmNodeAnalysisLevel::beat: return QStringLiteral("beat");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler that
    // checks enum switches can point out an enumerator added later.
    return {};
}

QString memberName(RhythmNodeAnalysisChildStatus status) {
    switch (status) {
    case RhythmNodeAnalysisChildStatus::ready: return QStringLiteral("ready");
    case RhythmNodeAnalysisChildStatus::stale: return QStringLiteral("stale");
    case RhythmNodeAnalysisChildStatus::missing: return QStringLiteral("missing");
    case RhythmNodeAnalysisChildStatus::planned: return QStringLiteral("planned");
    case RhythmNodeAnalysisChildStatus::blocked: return QStringLiteral("blocked");
    }
    return {};
}

qint64 RhythmNodeAnalysisPreflight::countChildren(RhythmNodeAnalysisChildStatus status) const {
    // Counted anew on each call, so it cannot drift from the list: children ready, stale, ready
    // give 2 for `ready`, and an empty list gives 0.
    return std::count_if(children.cbegin(), children.cend(),
                         [status](const RhythmNodeAnalysisChild &child) { return child.status == status; });
}

Json RhythmNodeAnalysisPreflight::toJson() const {
    using analysis_json::stringArray;
    Json childList = Json::array();
    for (const RhythmNodeAnalysisChild &child : children) {
        Json item = Json::object();
        item["id"] = json::string(child.id);
        item["title"] = json::string(child.title);
        item["status"] = json::string(memberName(child.status));
        // The key is present for node children too, as null, so a reader can tell "no chapter
        // number" from a number.
        item["chapterNumber"] = child.chapterNumber ? Json(*child.chapterNumber) : Json(nullptr);
        childList.push_back(std::move(item));
    }
    Json out = Json::object();
    out["workId"] = json::string(workId);
    out["graphId"] = json::string(graphId);
    out["nodeId"] = json::string(nodeId);
    out["blockId"] = json::string(blockId);
    out["level"] = json::string(memberName(level));
    out["title"] = json::string(title);
    out["targetStatus"] = json::string(memberName(targetStatus.status));
    out["children"] = std::move(childList);
    out["hardBlocks"] = stringArray(hardBlocks);
    out["warnings"] = stringArray(warnings);
    out["canRunDirectly"] = canRunDirectly;
    out["canRunDirectlyAfterManualOverride"] = canRunDirectlyAfterManualOverride;
    out["canCompleteDescendants"] = canCompleteDescendants;
    out["targetIsManual"] = targetIsManual;
    out["estimatedCalls"] = estimatedCalls;
    // Null stands for an unknown cost, which differs from a cost of zero.
    out["estimatedCost"] = estimatedCost ? estimatedCost->toJson() : Json(nullptr);
    out["completePlanTitles"] = stringArray(completePlanTitles);
    return out;
}

} // namespace inkvale
