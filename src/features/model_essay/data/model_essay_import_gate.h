#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

struct ModelEssayImportProgress {
    // In the application's language when reported.
    QString message;
    // 0 to 1.
    double progress = 0;
    // The message's key and its named values, so a screen can show it again in another language.
    QString messageKey;
    QHash<QString, QString> messageArgs;

    bool operator==(const ModelEssayImportProgress &) const = default;
};

// Its presence means that the import created the work.
struct ModelEssayImportResult {
    bool operator==(const ModelEssayImportResult &) const = default;
};

using ModelEssayImportProgressCallback = std::function<void(const ModelEssayImportProgress &)>;

namespace detail {
class ModelEssayImportFlight : public QObject {
    Q_OBJECT
public:
    QList<ModelEssayImportProgressCallback> listeners;
    bool done = false;
    std::optional<ModelEssayImportResult> result;
    std::exception_ptr error;

    void report(const ModelEssayImportProgress &progress) const;

signals:
    void finished();
};
} // namespace detail

// One sample-work run per work id at a time. The home starts the import without waiting and
// the sample-works page waits for it with progress; a run that finds another one going for the
// same work joins it instead of starting its own, and gets its later progress and its outcome.
// The library module registers one gate, handed to every importer the routes build.
class ModelEssayImportGate {
public:
    using Body = std::function<QCoro::Task<std::optional<ModelEssayImportResult>>(ModelEssayImportProgressCallback)>;

    // Runs the body unless a run of the key is going; then waits for that one. Either way the
    // callback (when given) gets the progress reported from now on.
    QCoro::Task<std::optional<ModelEssayImportResult>> run(QString key, ModelEssayImportProgressCallback onProgress,
                                                           Body body);

    bool isRunning(const QString &key) const { return _flights.contains(key); }
    bool isIdle() const { return _flights.isEmpty(); }
    // How many runs began (joined ones not counted): a run can begin and end between two looks.
    int startedRuns() const { return _startedRuns; }

private:
    QHash<QString, std::shared_ptr<detail::ModelEssayImportFlight>> _flights;
    int _startedRuns = 0;
};

} // namespace inkvale
