#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// One new stage or beat as the outline editor makes it: its block, its graph node and the
// edge from its parent's node, under ids the caller chose, all stamped `createdAt`.
struct RhythmNodeInsert {
    QString workId;
    QString graphId;
    // "rhythm_major" or "rhythm_minor": the block's kind and the node's type.
    QString kind;
    QString blockId;
    QString nodeId;
    QString edgeId;
    QString title;
    QString summary;
    QString sourceType;
    QString sourceRefJson;
    Json blockPayload = Json::object();
    Json nodePayload = Json::object();
    qint64 sortOrder = 0;
    QString fromNodeId;
    QString edgeType;
    qint64 createdAt = 0;
};

} // namespace inkvale
