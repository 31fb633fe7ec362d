#pragma once

#include "app/platform/ui_task.h"
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace inkvale {

class LegacyCloudBackupRepository;
class SharedFeatureScaffold;

// Brings back every cloud backup of the linked old account in one confirmed batch: lists and
// downloads them once the author starts, shows one combined plan with a per-work audit, and
// after an explicit tick imports every importable file, reporting each one. The manual
// fallback (one cloud file) stays offered whenever nothing can be restored.
class LegacyCloudBackupRecoveryPage : public QWidget {
    Q_OBJECT
public:
    enum class Stage { idle, loading, preview, importing, completed, unavailable, failed };

    struct DownloadFailure {
        QString name;
        QString code;
    };

    LegacyCloudBackupRecoveryPage(std::shared_ptr<LegacyCloudBackupRepository> repository,
                                  std::shared_ptr<LegacyIkvxCloudBatchMigrationCoordinator> batchCoordinator,
                                  QWidget *parent = nullptr);

    Stage stage() const { return _stage; }
    const std::optional<LegacyIkvxCloudBatchPreview> &preview() const { return _preview; }
    const QList<DownloadFailure> &downloadFailures() const { return _downloadFailures; }
    const std::optional<LegacyIkvxCloudBatchMigrationResult> &result() const { return _result; }
    const std::optional<QString> &errorCode() const { return _errorCode; }

    UiTask<> loadAndPrepare();
    UiTask<> importBatch();

signals:
    void stageChanged();

private:
    void _setStage(Stage stage);
    void _fail(std::exception_ptr error);
    void _render();
    QWidget *_body();
    void _addPreview(QVBoxLayout *column);
    void _addCompleted(QVBoxLayout *column);
    QWidget *_manualFallback();

    std::shared_ptr<LegacyCloudBackupRepository> _repository;
    std::shared_ptr<LegacyIkvxCloudBatchMigrationCoordinator> _batch;
    Stage _stage = Stage::idle;
    std::optional<LegacyIkvxCloudBatchPreview> _preview;
    QList<DownloadFailure> _downloadFailures;
    std::optional<LegacyIkvxCloudBatchMigrationResult> _result;
    std::optional<QString> _errorCode;
    bool _acknowledged = false;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
