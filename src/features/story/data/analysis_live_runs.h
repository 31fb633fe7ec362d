#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

// Tells a screen that follows the registry (a button disabled while a work is busy) that a
// mark came or went.
class AnalysisLiveRunsNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The analysis runs a runner is driving right now, in this process. A run row says "running"
// from its start until it ends, also after a quit or a crash; only this registry tells a run
// that is really being driven from one that was left behind, so rollback refuses only the
// former. UI thread only.
class AnalysisLiveRuns {
public:
    // Ownership of one run's live mark; the mark goes when the last lease of the run is
    // destroyed, whether the runner finished or failed.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept
            : _runs(std::move(other._runs)), _notifier(std::move(other._notifier)), _runId(std::move(other._runId)) {}
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { release(); }

        const QString &runId() const { return _runId; }
        void release();

    private:
        friend class AnalysisLiveRuns;
        Lease(std::shared_ptr<QHash<QString, int>> runs, std::shared_ptr<AnalysisLiveRunsNotifier> notifier,
              QString runId)
            : _runs(std::move(runs)), _notifier(std::move(notifier)), _runId(std::move(runId)) {}

        std::shared_ptr<QHash<QString, int>> _runs;
        std::shared_ptr<AnalysisLiveRunsNotifier> _notifier;
        QString _runId;
    };

    // What a runner does when the program is about to end: stop where it stands and record its
    // run as paused, so the next start offers to continue it.
    using Stopper = std::function<QCoro::Task<>()>;

    // Keeps a stopper registered for as long as it lives.
    class StopRegistration {
    public:
        StopRegistration() = default;
        StopRegistration(StopRegistration &&other) noexcept
            : _stoppers(std::move(other._stoppers)), _key(other._key) {}
        StopRegistration &operator=(StopRegistration &&other) noexcept;
        StopRegistration(const StopRegistration &) = delete;
        StopRegistration &operator=(const StopRegistration &) = delete;
        ~StopRegistration() { release(); }
        void release();

    private:
        friend class AnalysisLiveRuns;
        StopRegistration(std::shared_ptr<QMap<quint64, Stopper>> stoppers, quint64 key)
            : _stoppers(std::move(stoppers)), _key(key) {}

        std::shared_ptr<QMap<quint64, Stopper>> _stoppers;
        quint64 _key = 0;
    };

    // Marks the run live for as long as the lease is kept; a runner takes it before its first
    // write and keeps it until its last one.
    [[nodiscard]] Lease markLive(const QString &runId);
    [[nodiscard]] StopRegistration onStopForExit(Stopper stopper);
    // Stops every runner of this process, one after another; each has recorded its run when
    // this returns. The window's close and the host's quit call it before they save.
    QCoro::Task<> stopAllForExit();
    bool isLive(const QString &runId) const;
    // Emits `changed` whenever a mark comes or goes.
    AnalysisLiveRunsNotifier *notifier() const { return _notifier.get(); }

private:
    // Run id -> leases held. Shared with the leases, so one may outlive the registry.
    std::shared_ptr<QHash<QString, int>> _runs = std::make_shared<QHash<QString, int>>();
    std::shared_ptr<AnalysisLiveRunsNotifier> _notifier = std::make_shared<AnalysisLiveRunsNotifier>();
    std::shared_ptr<QMap<quint64, Stopper>> _stoppers = std::make_shared<QMap<quint64, Stopper>>();
    quint64 _nextStopper = 1;
};

} // namespace inkvale
