#pragma once

#include "data/database/story_chapters_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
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

} // namespace inkvale
