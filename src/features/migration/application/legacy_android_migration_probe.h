#pragma once

#include "features/migration/domain/legacy_backup_source.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppClock;

enum class LegacyAndroidMigrationProbeState { idle, probing, alreadyCompleted, noLegacyData, legacyDataFound, unavailable };

// The start-up check for old data on the phone: whether a local migration already completed,
// else whether a capture of the old app's storage holds anything to move. Used on Android and
// iOS alike. Every failure becomes `unavailable` with a code that carries no personal data.
class LegacyAndroidMigrationProbe : public QObject {
    Q_OBJECT
public:
    using CaptureSnapshot = std::function<QCoro::Task<QString>()>;
    using CompletedMigrationTest = std::function<QCoro::Task<bool>()>;

    static constexpr qint64 captureTimeLimitMs = 25'000;

    // `hasCompletedMigration` may be empty: then no migration counts as completed.
    LegacyAndroidMigrationProbe(CaptureSnapshot captureSnapshot, CompletedMigrationTest hasCompletedMigration,
                                LegacyBackupSourcePlatform platform, std::shared_ptr<AppClock> clock = nullptr,
                                QObject *parent = nullptr);
    ~LegacyAndroidMigrationProbe() override;

    LegacyAndroidMigrationProbeState state() const;
    qint64 sourceEntryCount() const;
    qint64 portableEntryCount() const;
    std::optional<QString> unavailableCode() const;

    // Runs once from idle and completes when the probe has settled; a second call does nothing.
    QCoro::Task<> start();
    // Listeners hear nothing more, also from a start still running.
    void dispose();

signals:
    void changed();

private:
    struct Shared;
    static QCoro::Task<> _run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> _shared;
};

} // namespace inkvale
