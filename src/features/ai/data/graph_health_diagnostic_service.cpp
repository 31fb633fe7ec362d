/*
 * Reads one work through the repository and turns it into a scored list of sections. The run
 * coroutine does its awaiting first, loading the work, chapters, profiles and three graphs, then
 * hands plain values to synchronous section builders. A builder counts conditions, turns the
 * counts into findings and ends in buildSection, which derives the score from the findings.
 * Payload readers throw UnreadableData, and the node loops catch it per node, so one damaged node
 * costs a finding rather than the report.
 */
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

Json decodePayload(const QString &text) {
    const std::optional<Json> decoded = json::tryParse(text);
    if (!decoded) throw UnreadableData{};
    // An array, number or null becomes an empty object, so the key lookups and key iteration done
    // by the callers work on whatever was stored.
    return decoded->is_object() ? *decoded : Json::object();
}

Json resolveNodePayload(const StoryGraphNode &node, const GraphInput &graph) {
    // The node's own text is decoded before the block is looked up, so damaged node text throws
    // even when the block could be read. Damaged block text throws as well.
    Json own = decodePayload(node.payloadJson);
    if (!node.blockId) return own;
    const auto block = graph.blocksById.constFind(*node.blockId);
    if (block == graph.blocksById.constEnd()) return own;
    Json resolved = decodePayload(block->payloadJson);
    // The overlay is one level deep: a nested object from the node replaces the block's object
    // whole. A null counts as a value too, so block {"content":"x"} under node {"content":null}
    // leaves null, which payloadText reads as empty.
    for (auto it = own.begin(); it != own.end(); ++it) resolved[it.key()] = it.value();
    return resolved;
}

QString payloadText(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return {};
    if (!found->is_string()) throw UnreadableData{};
    // Trimming here lets callers use isEmpty as the test for blank text as well as for a missing
    // key.
    return TextRules::trim(json::toQString(found->get<std::string>()));
}

std::optional<qint64> payloadNumber(const Json &payload, const char *key) {
    const auto found = payload.find(key);
    if (found == payload.end() || found->is_null()) return std::nullopt;
    // Unsigned is tested first because is_number_integer is also true for unsigned values. A value
    // above INT64_MAX is capped there, so it stays large instead of turning negative in the
    // conversion.
    if (found->is_number_unsigned()) return qint64(std::min<quint64>(found->get<quint64>(), INT64_MAX));
    if (found->is_number_integer()) return found->get<qint64>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // Clamping does not remove NaN, and converting NaN to an integer is undefined, so
        // non-finite values are refused before the cast.
        if (!std::isfinite(value)) throw UnreadableData{};
        // The bounds lie just inside the qint64 range of about 9.22e18, which keeps the cast
        // defined. The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3.
        return qint64(std::clamp(value, -9.2e18, 9.2e18));
    }
    throw UnreadableData{};
}

void UnreadableNodes::add(const StoryGraphNode &node) {
    // Must run before the increment, as a count of zero is what marks the first node. Later nodes
    // add to the count but their labels are not kept.
    if (_count == 0) _firstLabel = TextRules::trim(node.label);
    ++_count;
}

void UnreadableNodes::report(QList<GraphHealthFinding> &findings) const {
    if (_count == 0) return;
    const QString count = QString::number(_count);
    // One finding stands for the whole group, so ten unreadable nodes lower the section score by
    // the same 26 points as one.
    findings << finding(GraphHealthSeverity::critical, QStringLiteral("NodesUnreadable"),
                        {{QStringLiteral("count"), healthValue(count)},
                         {QStringLiteral("firstLabel"), healthValue(_firstLabel)}});
}

GraphHealthFinding finding(GraphHealthSeverity severity, const QString &code, GraphHealthArguments arguments) {
    GraphHealthFinding made;
    made.severity = severity;
    made.code = code;
    made.arguments = std::move(arguments);
    // The shown texts are made by methods without parameters, so code and arguments have to be in
    // place before these three calls.
    made.title = made.shownTitle();
    made.detail = made.shownDetail();
    made.suggestion = made.shownSuggestion();
    return made;
}

GraphHealthSectionReport buildSection(qint64 baseScore, QList<GraphHealthFinding> findings, const QString &summaryCode,
                                      GraphHealthArguments summaryArguments, const QString &sectionCode) {
    // The running score may drop below zero and is clamped once at the end. From 100, two
    // criticals, a warning and an info give 100 - 52 - 12 - 3 = 33; four criticals give -4, stored
    // as 0.
    qint64 score = baseScore;
    for (const GraphHealthFinding &f : findings) {
        switch (f.severity) {
        case GraphHealthSeverity::critical: score -= 26; break;
        case GraphHealthSeverity::warning: score -= 12; break;
        case GraphHealthSeverity::info: score -= 3; break;
        }
    }
    GraphHealthSectionReport section;
    section.code = sectionCode;
    section.summaryCode = summaryCode;
    section.summaryArguments = std::move(summaryArguments);
    section.title = section.shownTitle();
    section.summary = section.shownSummary();
    section.score = std::clamp<qint64>(score, 0, 100);
    // Moved last, because the loop above still needs the findings for the score.
    section.findings = std::move(findings);
    return section;
}

// An empty list returns 100 and so never reaches the division. For scores 80 and 85 the sum is 165
// and the count 2, so (330 + 2) / 4 gives 83 for a mean of 82.5.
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
        // A profile is sparse when summary and story are both blank; a missing story counts as
        // blank. Text in either one is enough.
        if (TextRules::isBlank(profile.summary) && TextRules::isBlank(profile.story.value_or(QString()))) ++sparse;
    }
    const qint64 count = profiles.size();
    QList<GraphHealthFinding> findings;
    if (count == 0) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("CharactersEmpty"));
    }
    // Also true for an empty library, which therefore gets both findings: 20 - 26 - 12 is below
    // zero and the section scores 0.
    if (leads == 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("NoLead"));
    }
    if (leads > 2) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("TooManyLeads"),
                            {{QStringLiteral("leads"), healthValue(leads)}});
    }
    if (secondary == 0 && count > 3) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("FewSecondaryLeads"));
    }
    if (sparse > 0) {
        // The warning starts at half the profiles, rounded down, but never below two. With 10
        // profiles, 4 sparse ones are info and 5 are a warning; a single sparse profile is info
        // whatever the count.
        const GraphHealthSeverity severity =
            sparse < std::max<qint64>(2, count / 2) ? GraphHealthSeverity::info : GraphHealthSeverity::warning;
        findings << finding(severity, QStringLiteral("SparseProfiles"),
                            {{QStringLiteral("sparse"), healthValue(sparse)}});
    }
    return buildSection(count == 0 ? 20 : 100, std::move(findings),
                        QStringLiteral("Characters"),
                        {{QStringLiteral("count"), healthValue(count)},
                         {QStringLiteral("leads"), healthValue(leads)},
                         {QStringLiteral("secondary"), healthValue(secondary)}},
                        QStringLiteral("character"));
}

namespace {

// Both ends are inclusive chapter numbers. Ranges enter the list after a check that start is at
// least 1 and end is not before start, and the coverage sweep relies on that.
struct ChapterRange {
    qint64 start = 0;
    qint64 end = 0;
};

} // namespace

GraphHealthSectionReport buildRhythmSection(const QList<StoryChapter> &chapters, const GraphInput &rhythm,
                                            const StoryWork &work) {
    const QString section = QStringLiteral("rhythm_tree");
    if (!rhythm.bundle) {
        QList<GraphHealthFinding> findings{
            finding(GraphHealthSeverity::warning, QStringLiteral("NoRhythmTree"))};
        // With no graph at all the score is 45 - 12 = 33, and none of the checks on nodes or
        // chapters run.
        return buildSection(45, std::move(findings), QStringLiteral("NoRhythmTree"), {}, section);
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
        // Books and majors are counted by type alone, so their payloads are not decoded and damage
        // in them goes unnoticed here.
        if (node.nodeType != QLatin1String("rhythm_minor")) continue;
        std::optional<qint64> start;
        std::optional<qint64> end;
        try {
            // The block's payload holds the range whenever the block exists.
            const auto block = node.blockId ? rhythm.blocksById.constFind(*node.blockId) : rhythm.blocksById.constEnd();
            // This does not go through resolveNodePayload: when the block exists the node's own
            // payload is neither laid over it nor decoded.
            const Json payload = decodePayload(block != rhythm.blocksById.constEnd() ? block->payloadJson
                                                                                     : node.payloadJson);
            start = payloadNumber(payload, "startChapter");
            end = payloadNumber(payload, "endChapter");
        } catch (const UnreadableData &) {
            unreadable.add(node);
            continue;
        }
        // Counted after the reads have succeeded, so an unreadable minor is in neither this count
        // nor withoutRange.
        ++minors;
        // A half-filled range, a start of 0 or a pair such as 5 to 4 counts as missing and stays
        // out of the sweep.
        if (start && end && *start >= 1 && *end >= *start) {
            ranges << ChapterRange{*start, *end};
        } else {
            ++withoutRange;
        }
    }
    // The sweep compares a range with the furthest end seen so far, which is meaningful only in
    // order of start.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const ChapterRange &a, const ChapterRange &b) { return a.start < b.start; });
    qint64 covered = 0;
    qint64 gaps = 0;
    qint64 overlaps = 0;
    // For 1-5, 4-8 and 12-15, covered goes 5, 8, 15: the second range overlaps since 5 >= 4, and
    // the third leaves a gap since 8 + 1 < 12. Adjacent ranges such as 1-5 and 6-8 raise neither
    // counter.
    for (const ChapterRange &range : ranges) {
        // Covered is 0 until the first range is taken, so chapters before that range are not
        // counted as a gap.
        if (covered > 0 && covered + 1 < range.start) ++gaps;
        if (covered >= range.start) ++overlaps;
        // The maximum keeps a contained range from pulling coverage back: after 1-10 and 2-3 it is
        // still 10.
        covered = std::max(covered, range.end);
    }

    QList<GraphHealthFinding> findings;
    if (roots != 1) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("RhythmRootInvalid"),
                            {{QStringLiteral("roots"), healthValue(roots)}});
    }
    if (majors == 0) {
        findings << finding(GraphHealthSeverity::critical, QStringLiteral("NoMajorRhythms"));
    }
    if (minors == 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("NoMinorRhythms"));
    }
    if (withoutRange > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("RangesMissing"),
                            {{QStringLiteral("withoutRange"), healthValue(withoutRange)}});
    }
    if (gaps > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("CoverageGaps"),
                            {{QStringLiteral("gaps"), healthValue(gaps)}});
    }
    if (overlaps > 0) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("RangesOverlap"),
                            {{QStringLiteral("overlaps"), healthValue(overlaps)}});
    }
    const qint64 chapterCount = chapters.size();
    // Compares the number of chapters with the last covered chapter. Without a valid range covered
    // is 0, so existing chapters then raise this finding too.
    if (chapterCount > 0 && covered < chapterCount) {
        findings << finding(GraphHealthSeverity::warning, QStringLiteral("ChaptersBeyondCoverage"),
                            {{QStringLiteral("chapterCount"), healthValue(chapterCount)},
                             {QStringLiteral("covered"), healthValue(covered)}});
    }
    // Valid ranges end at 1 or later, so covered == 0 means there were none. This applies while no
    // chapter exists but a number is planned.
    if (chapterCount == 0 && work.plannedChapterCount.value_or(0) > 0 && covered == 0) {
        findings << finding(GraphHealthSeverity::info, QStringLiteral("RhythmUnmapped"));
    }
    unreadable.report(findings);
    return buildSection(100, std::move(findings),
                        QStringLiteral("Rhythm"),
                        {{QStringLiteral("roots"), healthValue(roots)},
                         {QStringLiteral("majors"), healthValue(majors)},
                         {QStringLiteral("minors"), healthValue(minors)}},
                        section);
}

} // namespace graph_health

namespace {

// The earliest graph of the kind with its blocks; none when the work has no such graph.
QCoro::Task<graph_health::GraphInput> readGraphInput(std::shared_ptr<StoryRepository> repository,
                                                     std::optional<StoryGraph> graph) {
    graph_health::GraphInput input;
    // The bundle stays unset, which the section builders take as the sign that the work has no
    // such graph.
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
    // The local copy keeps the repository alive across the suspensions below, and the coroutine
    // does not touch its members after this line.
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

    // Nothing is awaited from here on. The order of the calls is the order of sections in the
    // report, and the world graph feeds three of them.
    GraphHealthReport report;
    report.sections << graph_health::buildCharacterSection(profiles)
                    << graph_health::buildRhythmSection(chapters, rhythm, work)
                    << graph_health::buildBondSection(bond, profiles) << graph_health::buildWorldSection(world)
                    << graph_health::buildPowerSection(world) << graph_health::buildFactionSection(world);
    report.score = graph_health::overallScore(report.sections);
    co_return report;
}

} // namespace inkvale
