#pragma once

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/ai/domain/graph_health_report.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The section builders of the graph health check and the payload reading they share.
namespace inkvale::graph_health {

// The graph examined for one kind, with the blocks its nodes stand for.
struct GraphInput {
    std::optional<StoryGraphBundle> bundle;
    QHash<QString, StoryBlock> blocksById;
};

// A value a finding's text names.
inline QString healthValue(qint64 value) { return QString::number(value); }
inline QString healthValue(const QString &value) { return value; }

// A stored value the check cannot read: text that is not JSON, or a key of the wrong type.
struct UnreadableData {};

// The payload text as an object: other JSON values give an empty object; text that is not
// JSON throws UnreadableData.
Json decodePayload(const QString &text);
// The node's block payload (when the block is among the graph's) with the node's own keys
// laid over it.
Json resolveNodePayload(const StoryGraphNode &node, const GraphInput &graph);
// A text key trimmed; missing or null is empty, another type throws UnreadableData.
QString payloadText(const Json &payload, const char *key);
// A number key truncated toward zero; missing or null is none, another type throws.
std::optional<qint64> payloadNumber(const Json &payload, const char *key);

// Nodes of one section left out because their data could not be read.
class UnreadableNodes {
public:
    void add(const StoryGraphNode &node);
    // Appends the one critical finding that names them; nothing when there are none.
    void report(QList<GraphHealthFinding> &findings) const;
    bool isEmpty() const { return _count == 0; }

private:
    qint64 _count = 0;
    QString _firstLabel;
};

// The finding of the catalogue entry `code`, its texts in the current language.
GraphHealthFinding finding(GraphHealthSeverity severity, const QString &code, GraphHealthArguments arguments = {});
// The section `sectionCode` with the summary of the catalogue entry `summaryCode`; its score is the
// base score less 26, 12 and 3 per critical, warning and info finding, within 0..100.
GraphHealthSectionReport buildSection(qint64 baseScore, QList<GraphHealthFinding> findings, const QString &summaryCode,
                                      GraphHealthArguments summaryArguments, const QString &sectionCode);
// The mean of the section scores, halves rounded away from zero.
qint64 overallScore(const QList<GraphHealthSectionReport> &sections);

GraphHealthSectionReport buildCharacterSection(const QList<StoryCharacterProfile> &profiles);
GraphHealthSectionReport buildRhythmSection(const QList<StoryChapter> &chapters, const GraphInput &rhythm,
                                            const StoryWork &work);
GraphHealthSectionReport buildBondSection(const GraphInput &bond, const QList<StoryCharacterProfile> &profiles);
GraphHealthSectionReport buildWorldSection(const GraphInput &world);
GraphHealthSectionReport buildPowerSection(const GraphInput &world);
GraphHealthSectionReport buildFactionSection(const GraphInput &world);

} // namespace inkvale::graph_health
