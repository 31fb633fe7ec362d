#include "features/ai/data/graph_health_sections.h"

#include "features/story/domain/world_graph.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale::graph_health {

namespace {

bool healthCoreTier(StoryCharacterRoleTier tier) {
    return tier == StoryCharacterRoleTier::lead || tier == StoryCharacterRoleTier::secondaryLead;
}

// The block's summary trimmed; empty for a node without a block among the graph's.
QString healthBlockSummary(const StoryGraphNode &node, const GraphInput &graph) {
    if (!node.blockId) return {};
    const auto block = graph.blocksById.constFind(*node.blockId);
    return block == graph.blocksById.constEnd() ? QString() : TextRules::trim(block->summary);
}

// A world entry with what the sections read of it; the category comes from the node's own
// payload.
struct WorldEntry {
    StoryGraphNode node;
    Json payload;
    WorldEntryCategory category;
};

// Every "world_rule" node of the graph that can be read, and the others in `unreadable`.
QList<WorldEntry> worldEntries(const GraphInput &world, UnreadableNodes *unreadable) {
    QList<WorldEntry> entries;
    if (!world.bundle) return entries;
    for (const StoryGraphNode &node : world.bundle->nodes) {
        if (node.nodeType != QLatin1String("world_rule")) continue;
        try {
            const Json own = decodePayload(node.payloadJson);
            const auto category = own.find("category");
            WorldEntry entry{node, resolveNodePayload(node, world),
                             WorldEntryCategory::fromPayload(category == own.end() ? Json() : *category)};
            entries << std::move(entry);
        } catch (const UnreadableData &) {
            if (unreadable) unreadable->add(node);
        }
    }
    return entries;
}

} // namespace

GraphHealthSectionReport buildBondSection(const GraphInput &bond, const QList<StoryCharacterProfile> &profiles) {
    const QString title = localText("关系线", "Relationships");
    if (!bond.bundle) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::info, localText("关系线尚未建立", "No relationship graph yet"),
                    localText("当前作品还没有人物关系图，关系只能依赖正文与角色资料推断。",
                              "This work has no relationship graph, so relationships can only be inferred from the "
                              "prose and profiles."),
                    localText("当主角与关键次主角关系开始成型后，再补关系线会更高效，不必为零散事件强行建图。",
                              "Add the graph once the lead and key secondary leads settle, instead of forcing it for "
                              "scattered events."))};
        return buildSection(80, std::move(findings), localText("未创建 bond 图。", "No bond graph created."), title);
    }
    qint64 anchors = 0;
    QStringList columnIds;
    QSet<QString> characters;
    QHash<QString, qint64> eventsPerColumn;
    qint64 events = 0;
    qint64 unanchored = 0;
    qint64 stale = 0;
    qint64 thin = 0;
    UnreadableNodes unreadable;
    for (const StoryGraphNode &node : bond.bundle->nodes) {
        if (node.nodeType == QLatin1String("bond_protagonist")) {
            ++anchors;
            continue;
        }
        const bool column = node.nodeType == QLatin1String("bond_character");
        if (!column && node.nodeType != QLatin1String("bond_event")) continue;
        try {
            const Json payload = resolveNodePayload(node, bond);
            if (column) {
                const QString characterId = payloadText(payload, "characterBlockId");
                columnIds << node.id;
                if (!characterId.isEmpty()) characters.insert(characterId);
                continue;
            }
            const QString columnId = payloadText(payload, "characterGraphNodeId");
            const bool isUnanchored = payloadText(payload, "rhythmNodeId").isEmpty();
            const bool isStale = payloadText(payload, "rhythmPointStatus") == QLatin1String("invalid");
            const bool isThin = payloadText(payload, "description").isEmpty() && healthBlockSummary(node, bond).isEmpty();
            ++events;
            if (!columnId.isEmpty()) ++eventsPerColumn[columnId];
            if (isUnanchored) ++unanchored;
            if (isStale) ++stale;
            if (isThin) ++thin;
        } catch (const UnreadableData &) {
            unreadable.add(node);
        }
    }
    const qint64 columns = columnIds.size();
    qint64 emptyColumns = 0;
    for (const QString &id : columnIds) {
        if (!eventsPerColumn.contains(id)) ++emptyColumns;
    }
    qint64 missingCore = 0;
    for (const StoryCharacterProfile &profile : profiles) {
        if (healthCoreTier(profile.roleTier) && !characters.contains(profile.characterBlockId)) ++missingCore;
    }

    QList<GraphHealthFinding> findings;
    if (anchors != 1) {
        findings << finding(GraphHealthSeverity::critical,
                            localText("关系线主角锚点异常", "Relationship lead anchor is invalid"),
                            localText("bond 图应当只有 1 个主角锚点，当前检测到 %1 个。",
                                      "The bond graph should have exactly one lead anchor; found %1.")
                                .arg(anchors),
                            localText("确认主角 lane 唯一，避免事件和角色列无法稳定围绕同一叙事中心展开。",
                                      "Keep a single lead lane so events and character columns stay around one "
                                      "narrative center."));
    }
    if (columns == 0) {
        findings << finding(GraphHealthSeverity::warning,
                            localText("关系线缺少关键次主角列", "No key secondary-lead columns"),
                            localText("当前 bond 图还没有任何角色列，无法沉淀“主角 - 关键次主角”的重大事件。",
                                      "The bond graph has no character columns yet, so lead-to-secondary major events "
                                      "cannot be recorded."),
                            localText("只补真正影响主线的关键次主角色列，保持关系线克制而有密度。",
                                      "Add only the secondary leads that really shape the main line, keeping the graph "
                                      "dense but restrained."));
    }
    if (emptyColumns > 0) {
        findings << finding(GraphHealthSeverity::info,
                            localText("部分角色列还未沉淀事件", "Some character columns have no events"),
                            localText("%1 条角色列暂时还没有关系大事件。",
                                      "%1 character columns have no major relationship event yet.")
                                .arg(emptyColumns),
                            localText("没有重大事件时不用硬补，等真正影响关系走向的节点出现后再沉淀。",
                                      "Do not force it; record events when they actually change the relationship."));
    }
    if (unanchored > 0) {
        findings << finding(GraphHealthSeverity::warning,
                            localText("关系事件缺少节奏锚点", "Relationship events lack rhythm anchors"),
                            localText("%1 个 bond 事件尚未挂到小节奏节点上。", "%1 bond events are not attached to minor beats.")
                                .arg(unanchored),
                            localText("优先把重大关系事件锚到对应小节奏，保持关系线与节奏树同频。",
                                      "Anchor major relationship events to their beats so the bond line and rhythm "
                                      "tree stay in step."));
    }
    if (stale > 0) {
        findings << finding(GraphHealthSeverity::warning,
                            localText("关系事件存在失效锚点", "Relationship events have stale anchors"),
                            localText("%1 个 bond 事件引用了已失效的节奏锚点。",
                                      "%1 bond events point at anchors that no longer exist.")
                                .arg(stale),
                            localText("检查节奏树改动后的事件归属，必要时重新锚定到当前有效的小节奏节点。",
                                      "Re-check ownership after rhythm-tree edits and re-anchor to a valid beat when "
                                      "needed."));
    }
    if (thin > 0) {
        findings << finding(GraphHealthSeverity::info,
                            localText("关系事件说明偏空", "Relationship event descriptions are thin"),
                            localText("%1 个 bond 事件缺少稳定描述，后续复用价值偏低。",
                                      "%1 bond events lack a stable description, so they are harder to reuse.")
                                .arg(thin),
                            localText("只补高价值事件的摘要与影响，不必把所有互动都写成 event。",
                                      "Describe only high-value events; not every interaction needs to be an event."));
    }
    if (columns > 0 && missingCore > 0) {
        findings << finding(GraphHealthSeverity::info,
                            localText("部分核心角色尚未进入关系线", "Some core characters are missing from the graph"),
                            localText("%1 名核心角色还没有进入 bond 图。", "%1 core characters are not in the bond graph.")
                                .arg(missingCore),
                            localText("只有当角色与主角形成持续关系张力时再进入 bond 图，避免关系线膨胀。",
                                      "Add them once they create sustained tension with the lead, so the graph does "
                                      "not bloat."));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        localText("主角锚点 %1 个，角色列 %2 条，事件 %3 个。",
                                  "%1 lead anchor, %2 character columns, %3 events.")
                            .arg(anchors)
                            .arg(columns)
                            .arg(events),
                        title);
}

GraphHealthSectionReport buildWorldSection(const GraphInput &world) {
    const QString title = localText("世界规则", "World rules");
    if (!world.bundle) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::info, localText("世界观图尚未建立", "No world graph yet"),
                    localText("当前作品还没有 world 图，世界规则只能散落在正文或章节分析里。",
                              "This work has no world graph, so world rules only live in the prose or chapter "
                              "analysis."),
                    localText("当设定已经影响节奏、战力或势力逻辑时，再集中沉淀世界规则最划算。",
                              "Consolidate world rules once the lore starts affecting pacing, power or factions."))};
        return buildSection(82, std::move(findings), localText("未创建 world 图。", "No world graph created."), title);
    }
    UnreadableNodes unreadable;
    qint64 formal = 0;
    qint64 synced = 0;
    qint64 incomplete = 0;
    qint64 authored = 0;
    for (const WorldEntry &entry : worldEntries(world, &unreadable)) {
        try {
            if (!payloadText(entry.payload, "constraintKind").isEmpty()) {
                ++synced;
                continue;
            }
            const bool isIncomplete =
                payloadText(entry.payload, "content").isEmpty() || healthBlockSummary(entry.node, world).isEmpty();
            QString sourceType;
            const auto stored = entry.payload.find("sourceType");
            if (stored != entry.payload.end() && !stored->is_null()) {
                sourceType = payloadText(entry.payload, "sourceType");
            } else if (entry.node.blockId && world.blocksById.contains(*entry.node.blockId)) {
                sourceType = TextRules::trim(world.blocksById.value(*entry.node.blockId).sourceType);
            }
            ++formal;
            if (isIncomplete) ++incomplete;
            if (sourceType == QLatin1String("user") || sourceType == QLatin1String("ai")) ++authored;
        } catch (const UnreadableData &) {
            unreadable.add(entry.node);
        }
    }

    QList<GraphHealthFinding> findings;
    if (formal == 0) {
        findings << finding(GraphHealthSeverity::critical,
                            localText("世界图只有空壳或约束引用", "World graph has no real rules"),
                            localText("当前 world 图还没有任何正式世界规则，无法对正文和分析形成可靠边界。",
                                      "The world graph has no formal world rule, so it cannot bound the draft or the "
                                      "analysis."),
                            localText("至少先沉淀 3 条核心规则：力量边界、世界逻辑、关键禁忌或制度。",
                                      "Start with three core rules: power limits, world logic, and key taboos or "
                                      "institutions."));
    } else if (formal < 3) {
        findings << finding(GraphHealthSeverity::warning, localText("世界规则仍偏少", "Too few world rules"),
                            localText("当前只有 %1 条正式世界规则，约束密度偏低。",
                                      "Only %1 formal world rules; the constraint density is low.")
                                .arg(formal),
                            localText("优先补“最容易写崩”的规则，而不是机械堆设定条目。",
                                      "Add the rules most likely to break the story instead of piling up entries."));
    }
    if (incomplete > 0) {
        findings << finding(GraphHealthSeverity::warning,
                            localText("部分世界规则信息不完整", "Some world rules are incomplete"),
                            localText("%1 条 world rule 缺少内容或摘要。", "%1 world rules have no content or summary.")
                                .arg(incomplete),
                            localText("给规则写清“规则本身 + 为什么重要”，这样 AI 更容易真正遵守它。",
                                      "State the rule plus why it matters so the AI can actually follow it."));
    }
    if (formal > 0 && formal < synced) {
        findings << finding(GraphHealthSeverity::info,
                            localText("世界图以联动约束为主", "World graph is dominated by synced constraints"),
                            localText("当前 world 图里自动同步的势力/战力约束比显式世界规则更多。",
                                      "Auto-synced faction and power constraints outnumber explicit world rules."),
                            localText("保持可以，但最好确保核心世界规则不是被自动约束信息淹没。",
                                      "That is fine, but make sure core rules are not drowned out by synced data."));
    }
    if (formal > 0 && authored == 0) {
        findings << finding(GraphHealthSeverity::info, localText("缺少作者主动沉淀的规则", "Few author-defined rules"),
                            localText("当前 world 图主要依赖系统内置或自动同步内容，作者主动制定的规则还偏少。",
                                      "The world graph mostly relies on built-in or synced content; author-defined "
                                      "rules are few."),
                            localText("补几条你最在意的“不能乱改”的规则，图谱约束会更稳。",
                                      "Add a few rules you refuse to break to make the graph steadier."));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        localText("正式规则 %1 条，联动约束 %2 条。", "%1 formal rules, %2 synced constraints.")
                            .arg(formal)
                            .arg(synced),
                        title);
}

GraphHealthSectionReport buildPowerSection(const GraphInput &world) {
    const QString title = localText("战力 / 能力", "Progression");
    QList<WorldEntry> stages;
    for (const WorldEntry &entry : worldEntries(world, nullptr)) {
        if (entry.category == WorldEntryCategory::growth) stages << entry;
    }
    std::stable_sort(stages.begin(), stages.end(),
                     [](const WorldEntry &a, const WorldEntry &b) { return a.node.sortOrder < b.node.sortOrder; });
    UnreadableNodes unreadable;
    qint64 previous = -1;
    qint64 duplicates = 0;
    qint64 decreases = 0;
    qint64 duplicateNames = 0;
    qint64 count = 0;
    QSet<QString> names;
    for (const WorldEntry &stage : stages) {
        std::optional<qint64> value;
        try {
            value = payloadNumber(stage.payload, "powerValue");
        } catch (const UnreadableData &) {
            unreadable.add(stage.node);
            continue;
        }
        ++count;
        if (value) {
            if (*value == previous) ++duplicates;
            if (*value < previous) ++decreases;
            previous = *value;
        }
        const QString name = TextRules::trim(stage.node.label);
        if (!name.isEmpty()) {
            if (names.contains(name)) ++duplicateNames;
            names.insert(name);
        }
    }
    QList<GraphHealthFinding> findings;
    if (stages.isEmpty()) {
        findings << finding(GraphHealthSeverity::info, localText("成长体系还没有内容", "Progression ladder is empty"),
                            localText("世界设定的「成长体系」分类是空的，人物成长和能力边界只能靠正文描述。",
                                      "The Progression category in world settings is empty, so growth and power limits "
                                      "live only in the prose."),
                            localText("如果战力或能力成长是作品核心卖点，建议在成长体系里补出阶段阶梯。",
                                      "If power growth is a selling point, add a staged ladder to Progression."));
        return buildSection(85, std::move(findings), localText("成长体系暂无阶段。", "No progression stages yet."), title);
    }
    if (count < 4) {
        findings << finding(GraphHealthSeverity::warning, localText("战力阶段偏少", "Too few progression stages"),
                            localText("成长体系只有 %1 个阶段条目，成长梯度可能过粗。",
                                      "Progression has only %1 stages, which may be too coarse.")
                                .arg(count),
                            localText("除非是极短篇，否则建议至少保留 4-6 个可辨识阶段。",
                                      "Unless this is a very short piece, keep at least 4-6 distinguishable stages."));
    }
    if (decreases > 0) {
        findings << finding(GraphHealthSeverity::critical, localText("战力数值顺序倒挂", "Power values are out of order"),
                            localText("当前检测到 %1 处阶段 powerValue 递减，成长阶梯已经失真。",
                                      "Found %1 places where powerValue decreases, so the ladder is distorted.")
                                .arg(decreases),
                            localText("修正相邻阶段的战力值顺序，保证成长方向单调递增。",
                                      "Fix adjacent power values so growth is monotonic."));
    }
    if (duplicates > 0) {
        findings << finding(GraphHealthSeverity::warning, localText("战力阶段数值重复", "Duplicate power values"),
                            localText("当前检测到 %1 处相邻阶段 powerValue 相同。",
                                      "Found %1 adjacent stages sharing the same powerValue.")
                                .arg(duplicates),
                            localText("如果阶段语义不同，最好也保留清晰的能力跨度，避免图谱失去辨识度。",
                                      "If the stages mean different things, keep a clear gap so the graph stays "
                                      "distinguishable."));
    }
    if (duplicateNames > 0) {
        findings << finding(GraphHealthSeverity::info, localText("战力阶段命名重复", "Duplicate stage names"),
                            localText("当前有 %1 个重复的阶段名称。", "%1 stage names are duplicated.").arg(duplicateNames),
                            localText("命名不必花哨，但最好保证每个阶段可被稳定区分。",
                                      "Names need not be fancy, but each stage should be distinguishable."));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings), localText("阶段节点 %1 个。", "%1 stage nodes.").arg(count), title);
}

GraphHealthSectionReport buildFactionSection(const GraphInput &world) {
    const QString title = localText("势力格局", "Factions");
    QList<WorldEntry> regions;
    QList<WorldEntry> factions;
    for (const WorldEntry &entry : worldEntries(world, nullptr)) {
        if (entry.category == WorldEntryCategory::region) regions << entry;
        if (entry.category == WorldEntryCategory::faction) factions << entry;
    }
    if (regions.isEmpty() && factions.isEmpty()) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::info, localText("势力格局还没有内容", "Faction layout is empty"),
                    localText("世界设定的「地域」与「势力」分类都是空的，阵营格局只散落在正文里。",
                              "Both Regions and Organizations in world settings are empty, so the faction layout only "
                              "lives in the prose."),
                    localText("如果多阵营博弈已经成为主线压力源，建议先补 1-3 个地域，再把关键势力挂上去。",
                              "If faction rivalry drives the main line, add 1-3 regions first and attach the key "
                              "factions."))};
        return buildSection(85, std::move(findings), localText("地域 / 势力暂无内容。", "No regions or factions yet."),
                            title);
    }
    QSet<QString> parents;
    QSet<QString> children;
    qint64 edges = 0;
    for (const StoryGraphEdge &edge : world.bundle->edges) {
        if (edge.edgeType != QLatin1String("contains")) continue;
        ++edges;
        parents.insert(edge.fromNodeId);
        children.insert(edge.toNodeId);
    }
    UnreadableNodes unreadable;
    qint64 factionCount = 0;
    qint64 unassigned = 0;
    qint64 thin = 0;
    for (const WorldEntry &faction : factions) {
        bool isThin = false;
        try {
            isThin = payloadText(faction.payload, "content").isEmpty();
        } catch (const UnreadableData &) {
            unreadable.add(faction.node);
            continue;
        }
        ++factionCount;
        if (!children.contains(faction.node.id)) ++unassigned;
        if (isThin) ++thin;
    }
    qint64 emptyRegions = 0;
    for (const WorldEntry &region : regions) {
        if (!parents.contains(region.node.id)) ++emptyRegions;
    }

    QList<GraphHealthFinding> findings;
    if (regions.isEmpty()) {
        findings << finding(GraphHealthSeverity::critical, localText("势力缺少地域层", "Factions lack a region layer"),
                            localText("当前还没有地域条目，势力无法形成空间化格局。",
                                      "There are no regions yet, so factions cannot form a spatial layout."),
                            localText("至少先把势力分布到 1-3 个关键地域，再继续扩展势力条目。",
                                      "Spread factions across 1-3 key regions before adding more."));
    }
    if (factionCount == 0 && unreadable.isEmpty()) {
        findings << finding(GraphHealthSeverity::warning, localText("地域下还没有势力", "Regions have no factions"),
                            localText("当前有地域条目，但没有任何势力条目。", "Regions exist but there are no factions."),
                            localText("只补对当前主线有影响的关键势力，保持密度高于数量。",
                                      "Add only the factions that affect the main line; density beats count."));
    }
    if (unassigned > 0) {
        findings << finding(GraphHealthSeverity::warning, localText("部分势力未归属地域", "Some factions have no region"),
                            localText("%1 个势力条目还没有归属地域，会落在「未归属」分组。",
                                      "%1 factions have no region and fall into the unassigned group.")
                                .arg(unassigned),
                            localText("在势力表单里指定所属地域，避免世界图与章节分析失去空间对应关系。",
                                      "Set the region in the faction form so the world graph and chapter analysis keep "
                                      "spatial context."));
    }
    if (emptyRegions > 0) {
        findings << finding(GraphHealthSeverity::info, localText("部分地区仍是空壳", "Some regions are empty shells"),
                            localText("%1 个地域条目暂时还没有挂势力。", "%1 regions have no factions yet.").arg(emptyRegions),
                            localText("如果该地域暂时不参与主线，可以先保留；否则建议补 1 个代表势力承接剧情。",
                                      "Keep them if they are off the main line; otherwise add one representative "
                                      "faction."));
    }
    if (thin > 0) {
        findings << finding(GraphHealthSeverity::info, localText("部分势力资料偏空", "Some faction profiles are thin"),
                            localText("%1 个势力条目还没有正文内容。", "%1 factions have no body content.").arg(thin),
                            localText("至少补出势力定位与关键人物，便于全书分析保留真正重要的阵营。",
                                      "Add positioning and key figures so full-book analysis keeps the factions that "
                                      "matter."));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        localText("地域 %1 个，势力 %2 个，归属边 %3 条。",
                                  "%1 regions, %2 factions, %3 membership edges.")
                            .arg(regions.size())
                            .arg(factionCount)
                            .arg(edges),
                        title);
}

} // namespace inkvale::graph_health
