#pragma once

#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_published_revisions_table.h"
#include "shared/data/json_support.h"
#include "features/library/domain/plumet_types.h"
#include "features/story/domain/chapter_numbering.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// What a new work starts with. Without an id the repository makes one.
struct StoryWorkDraft {
    std::optional<QString> id;
    QString title;
    QString author;
    QString subtitle;
    QString summary;
    // A PlumetGenre storage name.
    QString primaryGenre;
    QStringList tags;
    QString sourceType;

    bool operator==(const StoryWorkDraft &) const = default;
};

// What a new chapter starts with; its place follows from its kind.
struct StoryChapterDraft {
    QString title;
    PlumetChapterKind kind = PlumetChapterKind::chapter;

    bool operator==(const StoryChapterDraft &) const = default;
};

// A chapter brought in whole by an import: its title and its Markdown body.
struct StoryChapterImport {
    QString title;
    QString markdown;

    bool operator==(const StoryChapterImport &) const = default;
};

// How a work numbers its chapter titles, from its configuration tags.
struct ChapterNumberingSettings {
    bool autoNumbering = false;
    ChapterNumberStyle style = ChapterNumberStyle::chapterArabic;

    bool operator==(const ChapterNumberingSettings &) const = default;
};

// A chapter row together with the body that provably matches its content hash.
struct StoryChapterSourceSnapshot {
    StoryChapter chapter;
    QString markdown;

    bool operator==(const StoryChapterSourceSnapshot &) const = default;
};

// An inclusive range of chapter storage numbers (sort order + 1), 1 <= start <= end.
struct RhythmTreeChapterRange {
    qint64 startChapter = 1;
    qint64 endChapter = 1;

    bool operator==(const RhythmTreeChapterRange &) const = default;
};

// What a new block starts with. Payloads are JSON objects, stored compactly.
struct StoryBlockDraft {
    QString workId;
    std::optional<QString> chapterId;
    // "world_rule", "event", "rhythm_minor", ...
    QString kind;
    QString title;
    QString summary;
    Json payload = Json::object();
    // Where the block came from ("manual", "template", "ai_analysis", ...); stored unchecked.
    QString sourceType;
    // "graph:<id>", "suggestion:<id>", ...
    QStringList sourceRefs;
    // The content hash of the chapter text the block was derived from.
    std::optional<QString> sourceHash;

    bool operator==(const StoryBlockDraft &) const = default;
};

// What a new graph starts with. A new graph is always a draft, whatever `status` says.
struct StoryGraphDraft {
    QString workId;
    // "rhythm_tree", "bond", "world", "faction", "power", or another kind.
    QString kind;
    QString title;
    QString status = QStringLiteral("draft");
    Json payload = Json::object();

    bool operator==(const StoryGraphDraft &) const = default;
};

// What a new node starts with. Without a block id a block is made for the node from its
// type, label and the payload's "summary", "source" and "chapterId".
struct StoryGraphNodeDraft {
    QString graphId;
    std::optional<QString> blockId;
    QString nodeType;
    QString label;
    Json payload = Json::object();
    qint64 sortOrder = 0;

    bool operator==(const StoryGraphNodeDraft &) const = default;
};

// What a new edge starts with. Its payload is never stored: an edge keeps "{}".
struct StoryGraphEdgeDraft {
    QString graphId;
    QString fromNodeId;
    QString toNodeId;
    QString edgeType;
    QString label;
    Json payload = Json::object();

    bool operator==(const StoryGraphEdgeDraft &) const = default;
};

// One graph with its nodes (by sort order, then creation) and edges (by creation).
struct StoryGraphBundle {
    StoryGraph graph;
    QList<StoryGraphNode> nodes;
    QList<StoryGraphEdge> edges;

    bool operator==(const StoryGraphBundle &) const = default;
};

// ---- AI-facing story data: projections, suggestions, publications

// What saveProjection stores. "chapter_context" is the only kind.
struct StoryProjectionDraft {
    QString workId;
    std::optional<QString> chapterId;
    QString kind;
    // Identifies the chapter text the projection was built from.
    QString inputHash;
    Json payload = Json::object();

    bool operator==(const StoryProjectionDraft &) const = default;
};

// What createSuggestion stores. A new suggestion is always "proposed", whatever `status` says.
struct StorySuggestionDraft {
    QString workId;
    std::optional<QString> chapterId;
    // "ai_analyzeChapter", "character_extract", "ai_<function>", ...
    QString kind;
    QString targetType;
    std::optional<QString> targetId;
    Json prompt = Json::object();
    // Its "mode" selects how the suggestion is applied.
    Json payload = Json::object();
    // The content hash of the chapter text the suggestion was derived from.
    std::optional<QString> sourceContentHash;
    QString status = QStringLiteral("proposed");

    bool operator==(const StorySuggestionDraft &) const = default;
};

// Why a unit of a new publication holds no text.
enum class StoryPublishedEmptyReason {
    // The chapter's body file is missing.
    bodyMissing,
    // The body is stored in a form that is not Markdown (paragraph JSON).
    bodyNotMarkdown,
    // The body is there and empty (or only whitespace).
    bodyBlank,
};

// A unit of a new publication that came out without text, for the submitting screen to warn about.
struct StoryPublishedEmptyUnit {
    QString unitId;
    QString chapterId;
    QString title;
    StoryPublishedEmptyReason reason = StoryPublishedEmptyReason::bodyMissing;

    bool operator==(const StoryPublishedEmptyUnit &) const = default;
};

// A new published revision with its units, and those of its units that came out empty.
struct StoryPublishedRevisionCreated {
    StoryPublishedRevisionBundle bundle;
    // In unit order.
    QList<StoryPublishedEmptyUnit> emptyUnits;

    bool operator==(const StoryPublishedRevisionCreated &) const = default;
};

} // namespace inkvale
