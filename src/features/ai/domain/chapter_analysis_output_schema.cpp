/*
 * Builds a sample JSON document that shows the shape of a chapter analysis answer, and renders it
 * as prompt text. Many of its strings describe what belongs in a member or list the permitted
 * words separated by "|". writeSchemaValue walks that same sample recursively, so a change to the
 * skeleton reaches the text by itself. Layout depends on the type of a value and, for lists of
 * objects, on the key they sit under. Both results are built once, on first use, and shared by
 * later calls.
 */
#include "features/ai/domain/chapter_analysis_output_schema.h"

#include <QStringList>

#include <string>

namespace inkvale {

namespace {
// The quote rule of every "evidence" member.
const char *const schemaEvidence = "正文中可逐字定位的原文短句；不得概括、改写或拼接";

Json schemaStrings(std::initializer_list<const char *> items) {
    Json list = Json::array();
    for (const char *item : items) list.push_back(item);
    return list;
}

// Takes a Json, so the braced pairs passed below become an object: nlohmann reads a list of
// two-element lists that each start with a string as keys and values. push_back then adds it as a
// single element; braces around `item` could be read as a copy instead of an array.
Json schemaOneItem(Json item) {
    Json list = Json::array();
    list.push_back(std::move(item));
    return list;
}

// Sample values also show the type: true and false stand for booleans, 0 for a number, "" for a
// string, and a one-element list for a list of such items. Changing the type of a value here
// changes what the text asks for.
Json buildSchemaSkeleton() {
    Json arcSignals = Json::object();
    for (const char *signal : {"goalAdvanced", "goalResolved", "locationShift", "timeShift", "povShift",
                               "relationshipTurn", "powerChange", "mysteryPlanted", "mysteryPaidOff", "tensionReset"}) {
        arcSignals[signal] = false;
    }

    Json chapter = Json::object();
    chapter["summary"] = "章节已发生剧情概要（建议约200字，不得把规划写成事实）";
    chapter["purposes"] = schemaStrings({"本章叙事目的1", "目的2"});
    chapter["tones"] = schemaStrings({"情感基调词1", "基调词2"});
    chapter["emotionalCurve"] = "情感曲线描述（如：开场紧张→中段舒缓→结尾高潮）";
    chapter["endingHook"] = "章末钩子";
    chapter["timeline"] = "时间线标注（如：上午·宗门大殿）";
    chapter["function"] = "setup|escalation|turn|climax|resolution|bridge";
    chapter["arcSignals"] = std::move(arcSignals);
    chapter["openThreads"] =
        schemaOneItem({{"description", "本章留下但尚未收束的线索"}, {"relatedCharacter", "关联角色名（可空）"}});

    Json character = Json::object();
    character["name"] = "角色最常用本名";
    character["aliases"] = schemaStrings({"别名1", "化名2"});
    character["roleTier"] = "lead|secondary_lead|supporting";
    character["gender"] = "male|female|other|空字符串";
    character["story"] = "背景故事（80字内，可空）";
    character["tags"] = schemaStrings({"职业/出身地/立场/性格/身份标签，2-6字，优先复用已有标签，最多3个新标签"});
    character["summary"] = "性格与当前状态摘要（50字）";
    character["evidence"] = schemaEvidence;

    Json event = Json::object();
    event["title"] = "事件标题";
    event["summary"] = "事件摘要（50字）";
    event["participantNames"] = schemaStrings({"角色名1", "角色名2"});
    event["consequence"] = "事件后果";
    event["evidence"] = schemaEvidence;

    Json bondEvent = Json::object();
    bondEvent["primaryCharacterName"] = "主角名";
    bondEvent["secondaryCharacterName"] = "当前关键次主角名";
    bondEvent["relationshipType"] = "关系类型（如：师徒、盟友、对手）";
    bondEvent["currentState"] = "当前关系状态（如：信任、疏远、暧昧）";
    bondEvent["relationshipSummary"] = "关系概要（50字内）";
    bondEvent["relationshipChange"] = "本章带来的关系变化（如：信任→怀疑）";
    bondEvent["eventType"] =
        "conflict|cooperation|misunderstanding|test|promise|betrayal|reconciliation|emotional_warming|emotional_cooling";
    bondEvent["importance"] = "major|minor";
    bondEvent["title"] = "关系大事件标题";
    bondEvent["summary"] = "事件摘要（50字内）";
    bondEvent["impact"] = "对后续人物关系的影响";
    bondEvent["rhythmReason"] = "说明为什么这是当前小节奏内值得沉淀的关系转折";
    bondEvent["evidence"] = schemaEvidence;
    bondEvent["shouldCreate"] = true;

    // Shared by world elements, factions and power stages; bond events above list their own words,
    // without "critical".
    const char *const importance = "critical|major|minor";

    Json worldElement = Json::object();
    worldElement["type"] = "rule|item|technique";
    worldElement["name"] = "元素名称";
    worldElement["summary"] = "描述（50字）";
    worldElement["importance"] = importance;
    worldElement["evidence"] = schemaEvidence;
    worldElement["tags"] = schemaStrings({"标签1"});

    Json faction = Json::object();
    faction["regionName"] = "该势力所属地域名（正文明确交代或上下文已出现）；无法确定时留空字符串";
    faction["name"] = "势力/组织名";
    faction["alignment"] = "righteous|neutral|evil|unknown";
    faction["influence"] = 0;
    faction["summary"] = "势力简述（50字）";
    faction["importance"] = importance;
    faction["evidence"] = schemaEvidence;

    Json powerStage = Json::object();
    powerStage["name"] = "境界/等级名（如：筑基期）";
    powerStage["belowName"] = "已存在的较低境界名；没有则留空";
    powerStage["aboveName"] = "已存在的较高境界名；没有则留空";
    powerStage["powerValue"] = 0;
    powerStage["summary"] = "境界特征（50字）";
    powerStage["importance"] = importance;
    powerStage["evidence"] = schemaEvidence;

    Json foreshadowing = Json::object();
    foreshadowing["description"] = "伏笔描述";
    foreshadowing["relatedCharacter"] = "关联角色名（可选）";
    foreshadowing["payoffHint"] = "预期兑现方式";
    foreshadowing["evidence"] = schemaEvidence;
    foreshadowing["isResolution"] = false;
    foreshadowing["resolvesDescription"] = "";

    Json resolved = Json::object();
    resolved["originalDescription"] = "被兑现的伏笔原始描述";
    resolved["resolution"] = "兑现方式描述";
    resolved["evidence"] = schemaEvidence;
    resolved["resolvedCharacter"] = "关联角色（可选）";

    Json rhythm = Json::object();
    rhythm["currentPhase"] = "当前节奏阶段（如：铺垫/推进/高潮/收束）";
    rhythm["pacingFeedback"] = "节奏评估（50字）";
    rhythm["evidence"] = schemaEvidence;

    // The lists below carry these shorter evidence hints in place of schemaEvidence; `continuous`,
    // used for outline creates and updates, also asks that the words stand together in the text.
    const char *const quoted = "正文原文短句";
    const char *const continuous = "正文中连续出现的原文短句";

    Json out = Json::object();
    out["chapter"] = std::move(chapter);
    out["characters"] = schemaOneItem(std::move(character));
    out["events"] = schemaOneItem(std::move(event));
    out["bondEventCandidates"] = schemaOneItem(std::move(bondEvent));
    out["worldElements"] = schemaOneItem(std::move(worldElement));
    out["factions"] = schemaOneItem(std::move(faction));
    out["powerStages"] = schemaOneItem(std::move(powerStage));
    out["foreshadowings"] = schemaOneItem(std::move(foreshadowing));
    out["resolvedForeshadowings"] = schemaOneItem(std::move(resolved));
    out["rhythmAssessment"] = std::move(rhythm);
    out["outlineCreates"] = schemaOneItem({{"title", "仅在没有已匹配节点时提出的新剧情单元"},
                                           {"summary", "本章已发生的主要事件，不得虚构"},
                                           {"evidence", continuous}});
    out["outlineUpdates"] = schemaOneItem({{"nodeId", "已存在且与本章关联的小节奏节点ID；无法确定时留空"},
                                           {"summary", "根据已发生正文建议修改的大纲节点简介"},
                                           {"evidence", continuous}});
    out["stateChanges"] = schemaOneItem({{"summary", "状态变化"}, {"evidence", quoted}});
    out["continuityChecks"] = schemaOneItem({{"summary", "待核对的连续性风险"}, {"evidence", quoted}});
    out["worldConflicts"] =
        schemaOneItem({{"name", "与既有世界设定冲突的条目名"}, {"reason", "冲突原因"}, {"evidence", quoted}});
    out["graphProposals"] = schemaOneItem({{"title", "已有图谱的修改建议"},
                                           {"evidence", quoted},
                                           {"targetType", "character|relationship|rhythm|world"},
                                           {"operation", "create|update|review"},
                                           {"uncertainty", "待核对原因或空字符串"}});
    return out;
}

// Lists whose items are written on one line each.
bool schemaHasOneLineItems(const std::string &key) {
    // Matched by key at any depth, which is how "openThreads" inside "chapter" is found. A new
    // list of objects left out here is written with each member on its own line; for other values
    // the flag has no effect.
    return key == "openThreads" || key == "outlineCreates" || key == "outlineUpdates" || key == "stateChanges" ||
           key == "continuityChecks" || key == "worldConflicts" || key == "graphProposals";
}

// Indent -1 gives compact text, and false leaves Chinese characters as they are instead of
// escaping them. dump raises on strings that are not valid UTF-8, so the literals above have to be
// UTF-8.
std::string schemaScalar(const Json &value) { return value.dump(-1, ' ', false); }

// Suits flat objects: a nested value would be dumped compactly, without the spaces used here. An
// item with the single member "summary" set to "x" becomes {"summary": "x"}.
std::string schemaOneLine(const Json &object) {
    std::string out = "{";
    bool first = true;
    for (const auto &[key, value] : object.items()) {
        if (!first) out += ", ";
        first = false;
        out += Json(key).dump() + ": " + schemaScalar(value);
    }
    return out + "}";
}

// Appends to `out` without indenting the first line, since the caller has already written the key
// or the padding; `indent` is the column of the closing bracket. Starting at 0, "chapter" sits at
// 2 spaces and its "summary" at 4.
void writeSchemaValue(std::string &out, const Json &value, int indent, bool oneLineItems) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    if (value.is_object()) {
        out += "{\n";
        std::size_t index = 0;
        for (const auto &[key, member] : value.items()) {
            out += inner + Json(key).dump() + ": ";
            writeSchemaValue(out, member, indent + 2, schemaHasOneLineItems(key));
            // Counting before comparing lets the last entry equal the size and lose its comma, as
            // JSON requires: with 3 members, 1 and 2 are below 3, then 3 is not.
            out += ++index < value.size() ? ",\n" : "\n";
        }
        out += pad + "}";
    } else if (value.is_array() && !value.empty() && value.front().is_object()) {
        // Only the first element was examined, so a list must not mix objects with other values.
        // An empty list never gets to front(), which would be undefined on it, and comes out of
        // the next branch as [].
        out += "[\n";
        std::size_t index = 0;
        for (const Json &item : value) {
            out += inner;
            if (oneLineItems) out += schemaOneLine(item);
            else writeSchemaValue(out, item, indent + 2, false);
            out += ++index < value.size() ? ",\n" : "\n";
        }
        out += pad + "]";
    } else if (value.is_array()) {
        out += "[";
        std::size_t index = 0;
        for (const Json &item : value) {
            out += schemaScalar(item);
            if (++index < value.size()) out += ", ";
        }
        out += "]";
    } else {
        out += schemaScalar(value);
    }
}
} // namespace

// The local static is built by the first caller, with initialisation guarded by the language
// against concurrent calls; the reference stays valid until program exit.
const Json &ChapterAnalysisOutputSchema::skeleton() {
    static const Json value = buildSchemaSkeleton();
    return value;
}

const QString &ChapterAnalysisOutputSchema::text() {
    static const QString value = [] {
        std::string out = "请以 JSON 格式输出，严格遵守以下 Schema（未知字段用空字符串或空数组）：\n\n";
        // Starts at column 0 and ends at the closing brace without a line break. The flag is false
        // because the root is an object, whose members each get their own flag from their key.
        writeSchemaValue(out, skeleton(), 0, false);
        return QString::fromStdString(out);
    }();
    return value;
}

} // namespace inkvale
