#pragma once

#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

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
