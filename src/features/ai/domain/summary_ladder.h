#pragma once

#include "features/ai/domain/ai_number.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/story/domain/chapter_fact_snapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace inkvale {

// The ladder's levels in the order it walks them; the name is part of the node fingerprint.
enum class SummaryLadderLevel { beat, stage, book };

QString memberName(SummaryLadderLevel level);

// The length rule of a level, in characters (UTF-16 units).
struct SummaryLevelSpec {
    // The length asked for.
    qint64 targetChars = 0;
    // The hard limit applied to the answer.
    qint64 maxChars = 0;

    bool operator==(const SummaryLevelSpec &) const = default;
};

// Indexed by SummaryLadderLevel: beat 400/480, stage 800/960, book 1200/1440.
inline constexpr SummaryLevelSpec summaryLevelSpecs[] = {{400, 480}, {800, 960}, {1200, 1440}};

constexpr SummaryLevelSpec summaryLevelSpecFor(SummaryLadderLevel level) { return summaryLevelSpecs[int(level)]; }

// How a node's summary relates to its inputs: `stale` also for a node without a summary,
// `manualLocked` for the author's own summary, which the ladder never overwrites.
enum class SummaryNodeState { fresh, stale, manualLocked };

// One input of a node summary.
struct SummaryChildInput {
    // A chapter id, a child node id, or "chunk-<n>" for a partial summary.
    QString id;
    QString summary;
    // What the child's summary depends on; empty when unknown.
    QString summaryFingerprint;
    // The function kind of a chapter's current card; empty otherwise.
    QString turn;
    QStringList openThreads;
    // "<wire kind>·<name>：<statement>" lines of a chapter's important facts.
    QStringList entityChanges;

    bool operator==(const SummaryChildInput &) const = default;
};

// The parsed answer of one summary call; the empty generation has all four empty.
struct SummaryLadderGeneration {
    // Trimmed.
    QString summary;
    // Trimmed; empty when absent.
    QString turn;
    QStringList openThreads;
    QStringList entityChanges;

    bool operator==(const SummaryLadderGeneration &) const = default;
};

struct SummaryLadderProgress {
    SummaryLadderLevel level = SummaryLadderLevel::beat;
    // From 1, within the level.
    qint64 index = 1;
    qint64 total = 0;
    QString title;
    QString message;

    bool operator==(const SummaryLadderProgress &) const = default;
};

// The result of one ladder run.
struct SummaryLadderOutcome {
    qint64 beatSummariesWritten = 0;
    qint64 stageSummariesWritten = 0;
    qint64 bookSummaryWritten = 0;
    // Fresh, or outside the changed range.
    qint64 nodesSkipped = 0;
    qint64 nodesManualLocked = 0;
    // No block, no children, or a child without a summary.
    qint64 nodesBlocked = 0;
    qint64 nodesFailed = 0;
    qint64 modelCalls = 0;
    AiNumber cost;
    QStringList notes;
    // One `summary` failure per failed node, labelled with the node title.
    QList<WholeBookAnalysisFailure> failures;

    bool operator==(const SummaryLadderOutcome &) const = default;
};

// The character target to ask for: the level's target when the trimmed child summaries reach
// it, else 80 % of their length (halves away from zero), at least 150.
qint64 effectiveSummaryTarget(const QList<SummaryChildInput> &children, const SummaryLevelSpec &spec);

// The trimmed text when it fits maxChars; otherwise cut after its last sentence end within
// maxChars when that lies past a third of maxChars, else at maxChars (never through a
// surrogate pair, so possibly one unit shorter), and trimmed again. The flag tells whether
// it was cut.
std::pair<QString, bool> trimSummaryToBudget(const QString &text, qint64 maxChars);

// Consecutive groups of 10; the last holds the rest. No groups for an empty list.
template <typename T>
QList<QList<T>> chunkForFanIn(const QList<T> &items) {
    constexpr qsizetype groupSize = 10;
    QList<QList<T>> groups;
    for (qsizetype start = 0; start < items.size(); start += groupSize) groups.append(items.mid(start, groupSize));
    return groups;
}

// The stored fingerprint of a node's inputs ("summary_ladder.v1|<level>|<target>" and every
// child, hashed). A changed composition makes every stored node stale once.
QString computeSummaryFingerprint(const QList<SummaryChildInput> &children, SummaryLadderLevel level, qint64 target);

// What a chapter's summary depends on: "facts-v1:" and the hash of its facts when a non-empty
// snapshot is fresh for the content hash (so an edit that keeps the facts keeps the
// fingerprint), else "<content hash>#<revision>".
QString chapterSummaryDependencyFingerprint(const std::optional<ChapterFactSnapshot> &snapshot, qint64 revision,
                                            const QString &contentHash);

} // namespace inkvale
