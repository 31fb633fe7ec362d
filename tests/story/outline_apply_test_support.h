#pragma once

#include "story_suggestion_test_support.h"

#include "data/database/story_graph_nodes_table.h"

namespace inkvale::test {

// The work's outlines as nested text, children in node order:
// "book Work 1-9 { stage 已写章节 1-9 { beat Dawn 9-9 } }"; graphs are joined by " | ", and
// nodes no edge reaches stand at the top of their graph.
QString outlineDump(StoryRepository &repository, const QString &workId);

// Every row of the graph, block and suggestion tables as text: a refused apply leaves it
// unchanged.
QString storyTables(AppDatabase &database);

StoryGraphNode storedNode(AppDatabase &database, const QString &nodeId);

} // namespace inkvale::test
