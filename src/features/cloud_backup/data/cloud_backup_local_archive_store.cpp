/*
 * Captures a work straight from the backup repository, but hands a restore to the shared editor
 * registry, which decides whether and when the replacement runs.
 */
#include "features/cloud_backup/data/cloud_backup_local_archive_store.h"

#include "shared/domain/open_editor_registry.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"

namespace inkvale {

EditorGuardedCloudArchiveStore::EditorGuardedCloudArchiveStore(std::shared_ptr<PortableWorkBackupRepository> repository,
                                                               std::shared_ptr<OpenEditorRegistry> editors)
    : _repository(std::move(repository)), _editors(std::move(editors)) {}

QCoro::Task<PortableWorkBackupArchive> EditorGuardedCloudArchiveStore::capture(QString workId) {
    // This copy in the coroutine frame keeps the repository alive even if the store goes away
    // while the backup is being made.
    const std::shared_ptr<PortableWorkBackupRepository> repository = _repository;
    co_return co_await repository->createBackup(workId);
}

QCoro::Task<> EditorGuardedCloudArchiveStore::restore(PortableWorkBackupArchive archive,
                                                      std::function<void()> stillCurrent, QString workId) {
    const std::shared_ptr<PortableWorkBackupRepository> repository = _repository;
    const std::shared_ptr<OpenEditorRegistry> editors = _editors;
    // Nothing is restored yet: the action holds its own copies and starts restoreBackup only when
    // the registry calls it.
    const OpenEditorRegistry::RestoreAction action = [repository, archive, stillCurrent, workId] {
        return repository->restoreBackup(archive, stillCurrent, workId);
    };
    co_await editors->restoreClosedWork(workId, action);
}

} // namespace inkvale
