#pragma once

#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "features/model_essay/domain/model_essay_records.h"
#include "shared/data/json_support.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;
struct StoryGraphBundle;
struct StoryGraphNode;

// Gives a sample work the design graphs it is missing: from the compiled-in seed for the
// shipped works (rhythm tree, world graph with stages, regions and factions, growth graph),
// else from the templates the manifest names. Adds only what is missing, so it runs at every
// import and every start.
class ModelEssayDesignGraphs {
public:
    explicit ModelEssayDesignGraphs(std::shared_ptr<StoryRepository> storyRepository);

    // Never fails: an error ends the repair, keeping what it made, with one log line naming
    // the error's code.
    QCoro::Task<> repair(const ModelEssayAnalysisSeed *seed, std::optional<ModelEssayGraphs> graphs, QString workId);

    // A stored payload: blank text or a value that is no object reads as {}; text that is not
    // JSON fails.
    static Json readPayload(const QString &text);

private:
    QCoro::Task<> _repair(const ModelEssayAnalysisSeed *seed, std::optional<ModelEssayGraphs> graphs, QString workId);
    QCoro::Task<> _templatePath(ModelEssayGraphs graphs, QSet<QString> kinds, QString workId);
    QCoro::Task<> _seedPath(const ModelEssayAnalysisSeed &seed, QSet<QString> kinds, QString workId);
    QCoro::Task<> _createRhythmTree(const ModelEssayAnalysisSeed &seed, QString workId);
    QCoro::Task<QString> _createWorldGraph(const ModelEssayAnalysisSeed &seed, QString workId);
    QCoro::Task<> _addGrowthStages(const ModelEssayAnalysisSeed &seed, QString worldGraphId, QString workId);
    QCoro::Task<> _addRegionsAndFactions(const ModelEssayAnalysisSeed &seed, QString worldGraphId, QString workId);
    QCoro::Task<> _createGrowthGraph(const ModelEssayAnalysisSeed &seed, QString workId);
    QCoro::Task<> _markNodeSource(QString nodeId, std::optional<QString> blockId, Json nodePayload);
    // A block made for a node just before it, and the node standing for it.
    QCoro::Task<StoryGraphNode> _createBlockAndNode(QString workId, QString graphId, QString kind, QString title,
                                             QString summary, Json blockPayload, QStringList sourceRefs,
                                             Json nodePayload, qint64 sortOrder);

    std::shared_ptr<StoryRepository> _storyRepository;
};

} // namespace inkvale
