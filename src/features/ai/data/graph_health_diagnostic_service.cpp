#include "features/ai/data/graph_health_diagnostic_service.h"

#include "app/platform/platform_profile.h"
#include "data/database/story_graphs_table.h"
#include "features/ai/data/graph_health_sections.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace inkvale {

namespace graph_health {

QString localText(const char *zh, const char *en) {
    return AppLanguage::isChinese() ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

Json decodePayload(const QString &text) {
    const std::optional<Json> decoded = json::tryParse(text);
    if (!decoded) throw UnreadableData{};
    return decoded->is_object() ? *decoded : Json::object();
}

Json resolveNodePayload(const StoryGraphNode &node, const GraphInput &graph) {
    Json own = decodePayload(node.payloadJson);
    if (!node.blockId) return own;
    const auto block = graph.blocksById.constFind(*node.blockId);
    if (block == graph.blocksById.constEnd()) return own;
    Json resolved = decodePayload(block->payloadJson);
    for (auto it = own.begin(); it != own.end(); ++it) resolved[it.key()] = it.value();
    return resolved;
}

QString payloadText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    if (!found->is_string()) throw UnreadableData{};
    return TextRules::trim(json::toQString(found->get<std::string>()));
}

std::optional<qint64> payloadNumber(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return std::nullopt;
    if (found->is_number_unsigned()) return qint64(std::min<quint64>(found->get<quint64>(), INT64_MAX));
    if (found->is_number_integer()) return found->get<qint64>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (!std::isfinite(value)) throw UnreadableData{};
        return qint64(std::clamp(value, -9.2e18, 9.2e18));
    }
    throw UnreadableData{};
}

void UnreadableNodes::add(const StoryGraphNode &node) {
    if (_count == 0) _firstLabel = TextRules::trim(node.label);
    ++_count;
}

void UnreadableNodes::report(QList<GraphHealthFinding> &findings) const {
    if (_count == 0) return;
    const QString count = QString::number(_count);
    findings << finding(GraphHealthSeverity::critical, localText("部分节点数据无法读取", "Some node data cannot be read"),
                        localText("%1 个节点的数据无法读取，未计入本项统计，例如「%2」。",
                                  "%1 nodes hold data that cannot be read and are left out of these counts, "
                                  "such as \"%2\".")
                            .arg(count, _firstLabel),
                        localText("在图谱中重新保存或删除这些节点。", "Save these nodes again in their graph, or delete them."));
}

GraphHealthFinding finding(GraphHealthSeverity severity, QString title, QString detail, QString suggestion) {
    return GraphHealthFinding{severity, std::move(title), std::move(detail), std::move(suggestion)};
}

GraphHealthSectionReport buildSection(qint64 baseScore, QList<GraphHealthFinding> findings, QString summary,
                                      QString title) {
    qint64 score = baseScore;
    for (const GraphHealthFinding &f : findings) {
        switch (f.severity) {
        case GraphHealthSeverity::critical: score -= 26; break;
        case GraphHealthSeverity::warning: score -= 12; break;
        case GraphHealthSeverity::info: score -= 3; break;
        }
    }
    GraphHealthSectionReport section;
    section.title = std::move(title);
    section.summary = std::move(summary);
    section.score = std::clamp<qint64>(score, 0, 100);
    section.findings = std::move(findings);
    return section;
}

qint64 overallScore(const QList<GraphHealthSectionReport> &sections) {
    if (sections.isEmpty()) return 100;
    qint64 sum = 0;
    for (const GraphHealthSectionReport &section : sections) sum += section.score;
    // Scores are never negative, so adding half the divisor rounds halves up, away from zero.
    const qint64 count = sections.size();
    return (2 * sum + count) / (2 * count);
}

GraphHealthSectionReport buildCharacterSection(const QList<StoryCharacterProfile> &profiles) {
    qint64 leads = 0;
    qint64 secondary = 0;
    qint64 sparse = 0;
    for (const StoryCharacterProfile &profile : profiles) {
        if (profile.roleTier == StoryCharacterRoleTier::lead) ++leads;
        if (profile.roleTier == StoryCharacterRoleTier::secondaryLead) ++secondary;
        if (TextRules::isBlank(profile.summary) && TextRules::isBlank(profile.story.value_or(QString()))) ++sparse;
    }
    const qint64 count = profiles.size();
    QList<GraphHealthFinding> findings;
    if (count == 0) {
        findings << finding(GraphHealthSeverity::critical, localText("角色资料仍为空", "Character profiles are still empty"),
                            localText("当前作品还没有沉淀任何正式角色资料，图谱很难稳定约束写作。",
                                      "This work has no formal character profiles yet, so the graph can barely "
                                      "constrain the writing."),
                            localText("先补至少 1 名主角与 2-3 名关键角色，再继续依赖图谱控制节奏与关系。",
                                      "Add at least one lead and 2-3 key characters before relying on the graph for "
                                      "pacing and relationships."));
    }
    if (leads == 0) {
        findings << finding(GraphHealthSeverity::warning, localText("主角层未明确", "No lead-tier character yet"),
                            localText("角色库里还没有被标记为主角层的正式角色。",
                                      "No formal character is marked as the lead tier."),
                            localText("至少明确 1 名主角层角色，避免章分析和关系线抽取失去叙事中心。",
                                      "Mark at least one lead so chapter analysis and relationship extraction keep a "
                                      "narrative center."));
    }
    if (leads > 2) {
        findings << finding(GraphHealthSeverity::warning, localText("主角层偏多", "Too many lead-tier characters"),
                            localText("当前共有 %1 名主角层角色，核心叙事中心可能被稀释。",
                                      "%1 characters are marked as leads, which may dilute the narrative center.")
                                .arg(leads),
                            localText("如非群像主叙事，建议收敛为 1-2 名主角层，其余转为次主或配角。",
                                      "Unless this is an ensemble story, narrow it to 1-2 leads and move the rest to "
                                      "secondary lead or supporting."));
    }
    if (secondary == 0 && count > 3) {
        findings << finding(GraphHealthSeverity::info, localText("次主角层仍偏弱", "Secondary-lead tier is thin"),
                            localText("正式角色数量已经扩展，但还没有明确的次主角层承接副线。",
                                      "The cast has grown but no secondary lead carries the subplots."),
                            localText("若作品存在稳定副线，建议补出 1-2 名次主角色，便于 bond 与节奏树协同。",
                                      "If there are steady subplots, add 1-2 secondary leads so bonds and the rhythm "
                                      "tree work together."));
    }
    if (sparse > 0) {
        const GraphHealthSeverity severity =
            sparse < std::max<qint64>(2, count / 2) ? GraphHealthSeverity::info : GraphHealthSeverity::warning;
        findings << finding(severity, localText("角色资料偏稀疏", "Character profiles are sparse"),
                            localText("%1 名正式角色缺少稳定摘要或背景描述。",
                                      "%1 formal characters have no stable summary or background.")
                                .arg(sparse),
                            localText("优先补全高频角色的摘要、来历与动机，让 AI 更容易维持人物语气和行为一致性。",
                                      "Fill in summaries, origins and motives for frequent characters so the AI can "
                                      "keep voice and behavior consistent."));
    }
    return buildSection(count == 0 ? 20 : 100, std::move(findings),
                        localText("正式角色 %1 名，主角 %2 名，次主 %3 名。",
                                  "%1 formal characters, %2 leads, %3 secondary leads.")
                            .arg(count)
                            .arg(leads)
                            .arg(secondary),
                        localText("角色资料", "Characters"));
}

namespace {

struct ChapterRange {
    qint64 start = 0;
    qint64 end = 0;
};

} // namespace

GraphHealthSectionReport buildRhythmSection(const QList<StoryChapter> &chapters, const GraphInput &rhythm,
                                            const StoryWork &work) {
    const QString title = localText("节奏树", "Rhythm tree");
    if (!rhythm.bundle) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::warning, localText("节奏树尚未建立", "No rhythm tree yet"),
                    localText("当前作品还没有 rhythm tree，block graph 无法承担节奏控制职责。",
                              "This work has no rhythm tree, so the block graph cannot control pacing."),
                    localText("先建立至少一版主线节奏树，再让章节分析和标题生成围绕它收敛。",
                              "Create a first main-line rhythm tree so chapter analysis and title generation can "
                              "converge on it."))};
        return buildSection(45, std::move(findings), localText("未创建节奏树。", "No rhythm tree created."), title);
    }
    qint64 roots = 0;
    qint64 majors = 0;
    qint64 minors = 0;
    qint64 withoutRange = 0;
    QList<ChapterRange> ranges;
    UnreadableNodes unreadable;
    for (const StoryGraphNode &node : rhythm.bundle->nodes) {
        if (node.nodeType == QLatin1String("rhythm_book")) ++roots;
        if (node.nodeType == QLatin1String("rhythm_major")) ++majors;
        if (node.nodeType != QLatin1String("rhythm_minor")) continue;
        std::optional<qint64> start;
        std::optional<qint64> end;
        try {
            // The block's payload holds the range whenever the block exists.
            const auto block = node.blockId ? rhythm.blocksById.constFind(*node.blockId) : rhythm.blocksById.constEnd();
            const Json payload = decodePayload(block != rhythm.blocksById.constEnd() ? block->payloadJson
                                                                                     : node.payloadJson);
            start = payloadNumber(payload, "startChapter");
            end = payloadNumber(payload, "endChapter");
        } catch (const UnreadableData &) {
            unreadable.add(node);
            continue;
        }
        ++minors;
        if (start && end && *start >= 1 && *end >= *start) {
            ranges << ChapterRange{*start, *end};
        } else {
            ++withoutRange;
        }
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ChapterRange &a, const ChapterRange &b) { return a.start < b.start; });
    qint64 covered = 0;
    qint64 gaps = 0;
    qint64 overlaps = 0;
    for (const ChapterRange &range : ranges) {
        if (covered > 0 && covered + 1 < range.start) ++gaps;
        if (covered >= range.start) ++overlaps;
        covered = std::max(covered, range.end);
    }

    QList<GraphHealthFinding> findings;
    if (roots != 1) {
        findings << finding(GraphHealthSeverity::critical, localText("节奏树根节点异常", "Rhythm tree root is invalid"),
                            localText("节奏树应当只有 1 个根节点，当前检测到 %1 个。",
                                      "The rhythm tree should have exactly one root node; found %1.")
                                .arg(roots),
                            localText("检查种子图是否重复创建，或是否误删了根节点对应的 block。",
                                      "Check whether the seed graph was created twice or the root block was deleted."));
    }
    if (majors == 0) {
        findings << finding(GraphHealthSeverity::critical, localText("缺少大节奏层", "No major-beat tier"),
                            localText("当前节奏树还没有 major 节点，无法稳定承接长篇阶段推进。",
                                      "The rhythm tree has no major nodes yet, so long-form stages cannot be carried."),
                            localText("至少补齐 3-4 个大节奏阶段，再让小节奏和章节规划挂载进去。",
                                      "Add 3-4 major stages, then attach minor beats and chapter plans to them."));
    }
    if (minors == 0) {
        findings << finding(GraphHealthSeverity::warning, localText("缺少小节奏层", "No minor-beat tier"),
                            localText("当前节奏树只有根或大节奏，无法细化到章节规划与关系事件抽取。",
                                      "The rhythm tree stops at root or major level, so chapter planning and "
                                      "relationship events cannot be refined."),
                            localText("优先给已成型的大节奏补小节奏节点，让章节规划和 bond 事件有稳定锚点。",
                                      "Add minor beats under existing major stages so chapter plans and bond events "
                                      "have stable anchors."));
    }
    if (withoutRange > 0) {
        findings << finding(GraphHealthSeverity::warning,
                            localText("部分小节奏缺少章节范围", "Some minor beats lack chapter ranges"),
                            localText("%1 个小节奏节点没有有效的起止章节范围。",
                                      "%1 minor beats have no valid start/end chapter range.")
                                .arg(withoutRange),
                            localText("补齐 startChapter / endChapter，让节奏树真正能反向约束章节规划与分析范围。",
                                      "Fill in startChapter / endChapter so the rhythm tree can constrain chapter "
                                      "planning and analysis scope."));
    }
    if (gaps > 0) {
        findings << finding(GraphHealthSeverity::warning, localText("小节奏覆盖存在断层", "Minor-beat coverage has gaps"),
                            localText("当前检测到 %1 处章节范围空档，小节奏对正文的覆盖不连续。",
                                      "Found %1 gaps in chapter coverage; minor beats do not cover the text "
                                      "continuously.")
                                .arg(gaps),
                            localText("补齐中间缺口，避免章节进入“无节奏锚点”的灰区。",
                                      "Close the gaps so no chapter falls into an unanchored gray zone."));
    }
    if (overlaps > 0) {
        findings << finding(GraphHealthSeverity::warning, localText("小节奏章节范围重叠", "Minor-beat ranges overlap"),
                            localText("当前检测到 %1 处小节奏章节范围交叠，后续分析会出现归属歧义。",
                                      "Found %1 overlapping minor-beat ranges, which makes attribution ambiguous "
                                      "later.")
                                .arg(overlaps),
                            localText("收紧相邻小节奏的章节边界，保持每章只被一个主小节奏稳定承接。",
                                      "Tighten adjacent ranges so each chapter belongs to one primary beat."));
    }
    const qint64 chapterCount = chapters.size();
    if (chapterCount > 0 && covered < chapterCount) {
        findings << finding(GraphHealthSeverity::warning,
                            localText("已写章节超出节奏树覆盖", "Drafted chapters exceed rhythm coverage"),
                            localText("正文已写到第 %1 章，但节奏树当前只稳定覆盖到第 %2 章。",
                                      "The draft has %1 chapters but the rhythm tree only covers up to chapter %2.")
                                .arg(chapterCount)
                                .arg(covered),
                            localText("继续写作前先把后续章节挂进节奏树，否则 AI 会失去稳定的节奏约束来源。",
                                      "Attach the following chapters to the rhythm tree before writing on, or the AI "
                                      "loses its pacing anchor."));
    }
    if (chapterCount == 0 && work.plannedChapterCount.value_or(0) > 0 && covered == 0) {
        findings << finding(GraphHealthSeverity::info,
                            localText("节奏树尚未落到章节编号", "Rhythm tree is not mapped to chapter numbers"),
                            localText("作品已有规划，但小节奏暂未绑定明确章节范围。",
                                      "The work has a plan, but minor beats are not bound to chapter ranges."),
                            localText("在正式批量标题或章节规划前，先给小节奏标出章节区间。",
                                      "Mark chapter ranges on minor beats before batch titles or chapter planning."));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        localText("根节点 %1 个，大节奏 %2 个，小节奏 %3 个。", "%1 root, %2 major, %3 minor nodes.")
                            .arg(roots)
                            .arg(majors)
                            .arg(minors),
                        title);
}

} // namespace graph_health

namespace {

// The earliest graph of the kind with its blocks; none when the work has no such graph.
QCoro::Task<graph_health::GraphInput> readGraphInput(std::shared_ptr<StoryRepository> repository,
                                                     std::optional<StoryGraph> graph) {
    graph_health::GraphInput input;
    if (!graph) co_return input;
    input.bundle = co_await repository->getGraphBundle(graph->id);
    const QList<StoryBlock> blocks = co_await repository->listGraphBlocks(graph->id);
    for (const StoryBlock &block : blocks) input.blocksById.insert(block.id, block);
    co_return input;
}

std::optional<StoryGraph> earliestOfKind(const QList<StoryGraph> &graphs, const QString &kind) {
    // The list comes by creation time, then insertion.
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == kind) return graph;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<GraphHealthReport> GraphHealthDiagnosticService::run(QString workId) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const StoryWork work = co_await repository->getWorkOrThrow(workId);
    const QList<StoryChapter> chapters = co_await repository->listChapters(workId);
    const QList<StoryCharacterProfile> profiles = co_await repository->listCharacterProfiles(workId);
    const QList<StoryGraph> graphs = co_await repository->listGraphs(workId);
    const std::optional<StoryGraph> rhythmGraph = earliestOfKind(graphs, QStringLiteral("rhythm_tree"));
    const std::optional<StoryGraph> bondGraph = earliestOfKind(graphs, QStringLiteral("bond"));
    const std::optional<StoryGraph> worldGraph = earliestOfKind(graphs, QStringLiteral("world"));
    const graph_health::GraphInput rhythm = co_await readGraphInput(repository, rhythmGraph);
    const graph_health::GraphInput bond = co_await readGraphInput(repository, bondGraph);
    const graph_health::GraphInput world = co_await readGraphInput(repository, worldGraph);

    GraphHealthReport report;
    report.sections << graph_health::buildCharacterSection(profiles)
                    << graph_health::buildRhythmSection(chapters, rhythm, work)
                    << graph_health::buildBondSection(bond, profiles) << graph_health::buildWorldSection(world)
                    << graph_health::buildPowerSection(world) << graph_health::buildFactionSection(world);
    report.score = graph_health::overallScore(report.sections);
    co_return report;
}

} // namespace inkvale
