#pragma once

#include "features/ai/domain/graph_health_report.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class StoryRepository;

// A read-only check-up of a work's design data: the character library, the rhythm tree, the
// relationship graph and the world graph (rules, progression, regions and factions). It
// reads through the story repository, writes nothing and calls no AI. Every text is built in
// the language current when `run` is called. Where a kind has several graphs, the earliest is
// examined, as everywhere else in the application. A node whose stored data cannot be read
// is left out of its section's counts and reported there, so damaged data shows up in the
// report instead of failing it.
class GraphHealthDiagnosticService {
public:
    explicit GraphHealthDiagnosticService(std::shared_ptr<StoryRepository> repository)
        : _repository(std::move(repository)) {}

    // Six sections: characters, rhythm tree, relationships, world rules, progression,
    // factions. Fails when the work is missing or a read fails.
    QCoro::Task<GraphHealthReport> run(QString workId);

private:
    std::shared_ptr<StoryRepository> _repository;
};

} // namespace inkvale
