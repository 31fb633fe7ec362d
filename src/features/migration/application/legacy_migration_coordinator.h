#pragma once

#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_import_materializer.h"
#include "features/migration/data/legacy_people_materializer.h"
#include "features/migration/domain/legacy_people_plan.h"
#include "shared/domain/app_exception.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class LegacyMigrationExportService;

enum class LegacyMigrationFlowStage { idle, exportingBackup, awaitingConfirmation, importing, completed, cancelled, failed };

// One step of the local migration, as the page shows it.
struct LegacyMigrationFlowState {
    LegacyMigrationFlowStage stage = LegacyMigrationFlowStage::idle;
    std::optional<QString> sessionId;
    // Of the import plan and the people plan together.
    std::optional<QString> planFingerprint;
    std::optional<QString> backupDisplayName;
    std::optional<QString> backupRelativePath;
    qint64 sourceWorkCount = 0;
    qint64 readyWorkCount = 0;
    qint64 blockedWorkCount = 0;
    qint64 plannedChapterCount = 0;
    std::optional<QString> lastErrorCode;
    std::optional<LegacyImportMaterializationStatus> materializationStatus;
    std::optional<LegacyPeopleMaterializationStatus> peopleMaterializationStatus;
    // An earlier local import's receipt was found when the plan was prepared.
    bool hasCompletedLocalMigration = false;

    bool operator==(const LegacyMigrationFlowState &) const = default;
};

// A refusal or failure of the local migration itself; the code says which
// ("migration_operation_pending", "migration_session_not_found", …).
class LegacyMigrationCoordinatorException : public AppException {
public:
    explicit LegacyMigrationCoordinatorException(QString code) : AppException(code, code) {}
    QString toString() const override;
};

// The code a failed state carries for a failure of preparation or import.
QString legacyMigrationFailureCode(std::exception_ptr failure);

// The people plan cut to the works the mapping holds, with counters and fingerprint anew.
LegacyPeopleImportPlan legacyPeoplePlanForAvailableWorks(const QMap<QString, QString> &targetByLegacyWorkId,
                                                         const LegacyPeopleImportPlan &plan);
// Legacy work id to target work id for the kept works; empty when nobody is left to write.
QMap<QString, QString> legacyPeopleWorkLinks(const QMap<QString, QString> &targetByLegacyWorkId,
                                             const LegacyPeopleImportPlan &narrowed);

// Moves the old app's data on this phone: a durable backup saved first where the user keeps
// files, a plan built from that backup, an explicit confirmation naming the plan, the works
// imported, then their cast. Every step is emitted on `states` at once (listeners run inside
// the emission). One operation at a time.
class LegacyMigrationCoordinator : public QObject {
    Q_OBJECT
public:
    LegacyMigrationCoordinator(std::shared_ptr<LegacyMigrationExportService> exportService,
                               std::shared_ptr<LegacyImportMaterializer> works,
                               std::shared_ptr<LegacyPeopleMaterializer> people,
                               LegacyBackupArchiveCodec codec = LegacyBackupArchiveCodec(), QObject *parent = nullptr);
    ~LegacyMigrationCoordinator() override;

    const LegacyMigrationFlowState &state() const;

    // Returns the awaitingConfirmation state.
    QCoro::Task<LegacyMigrationFlowState> prepare();
    // Imports the prepared plan that the preview showed. A retry of the same preview keeps the
    // replace intent of its first attempt, whatever it asks.
    QCoro::Task<LegacyMigrationFlowState> importAfterExplicitConfirmation(QString planFingerprint, QString sessionId,
                                                                          bool replaceCompletedLocalMigration = false);
    // Prepare and import without a confirmation screen, never replacing.
    QCoro::Task<LegacyMigrationFlowState> importForDirectUpgrade();
    void cancelPreparedMigration(const QString &sessionId);
    // True also when the receipt is there but damaged.
    QCoro::Task<bool> hasCompletedLocalMigration();
    // Nothing more is emitted.
    void dispose();

    // The underlying services, for the module's start-up steps.
    const std::shared_ptr<LegacyImportMaterializer> &worksMaterializer() const;

signals:
    void states(const inkvale::LegacyMigrationFlowState &state);

private:
    struct Core;
    struct Prepared;
    static QCoro::Task<LegacyMigrationFlowState> _prepare(std::shared_ptr<Core> core);
    static QCoro::Task<LegacyMigrationFlowState> _import(std::shared_ptr<Core> core, QString planFingerprint,
                                                         QString sessionId, bool replace);

    std::shared_ptr<Core> _core;
};

} // namespace inkvale
