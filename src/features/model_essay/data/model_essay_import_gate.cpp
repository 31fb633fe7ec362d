/*
 * Lets callers that ask for the same key share one running import. The first caller puts a flight
 * in the table, runs the body and keeps its result or exception in the flight; later callers add
 * their listener, wait for finished and read the same outcome.
 */
#include "features/model_essay/data/model_essay_import_gate.h"

#include <qcoro/qcorosignal.h>

namespace inkvale {

void detail::ModelEssayImportFlight::report(const ModelEssayImportProgress &progress) const {
    // A listener may join while the others are told: walk a copy.
    const QList<ModelEssayImportProgressCallback> current = listeners;
    for (const ModelEssayImportProgressCallback &listener : current) listener(progress);
}

QCoro::Task<std::optional<ModelEssayImportResult>> ModelEssayImportGate::run(QString key,
                                                                             ModelEssayImportProgressCallback onProgress,
                                                                             Body body) {
    if (const std::shared_ptr<detail::ModelEssayImportFlight> running = _flights.value(key)) {
        if (onProgress) running->listeners.append(onProgress);
        if (!running->done) co_await qCoro(running.get(), &detail::ModelEssayImportFlight::finished);
        if (running->error) std::rethrow_exception(running->error);
        co_return running->result;
    }
    auto flight = std::make_shared<detail::ModelEssayImportFlight>();
    if (onProgress) flight->listeners.append(onProgress);
    // The flight must be in the table before the body starts, or a call made while the body is
    // suspended would begin a second run.
    _flights.insert(key, flight);
    ++_startedRuns;
    std::weak_ptr<detail::ModelEssayImportFlight> weak = flight;
    // A named callback: a temporary in the awaited call would be destroyed twice.
    const ModelEssayImportProgressCallback fanOut = [weak](const ModelEssayImportProgress &progress) {
        if (const auto alive = weak.lock()) alive->report(progress);
    };
    try {
        flight->result = co_await body(fanOut);
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    // The entry goes before finished is emitted, so a waiter that resumes and calls run again
    // starts a new run.
    if (_flights.value(key) == flight) _flights.remove(key);
    emit flight->finished();
    if (flight->error) std::rethrow_exception(flight->error);
    co_return flight->result;
}

} // namespace inkvale
