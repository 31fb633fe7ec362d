#pragma once

#include "features/cloud_backup/domain/portable_work_backup_archive.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class OpenEditorRegistry;
class PortableWorkBackupRepository;

// How the backup engine captures and restores local works.
class CloudBackupLocalArchiveStore {
public:
    virtual ~CloudBackupLocalArchiveStore() = default;

    virtual QCoro::Task<PortableWorkBackupArchive> capture(QString workId) = 0;
    // `stillCurrent` fails with the caller's own cancellation when the restore must no
    // longer take effect; it runs right before and inside the replacement transaction.
    virtual QCoro::Task<> restore(PortableWorkBackupArchive archive, std::function<void()> stillCurrent,
                                  QString workId) = 0;
};

// Captures straight through the backup repository (the caller brings the editors to a saved
// state first); restores only while no chapter editor of the work is open, with the work
// marked as being restored meanwhile ("cloud_backup_close_editor_before_restore" otherwise).
class EditorGuardedCloudArchiveStore final : public CloudBackupLocalArchiveStore {
public:
    EditorGuardedCloudArchiveStore(std::shared_ptr<PortableWorkBackupRepository> repository,
                                   std::shared_ptr<OpenEditorRegistry> editors);

    QCoro::Task<PortableWorkBackupArchive> capture(QString workId) override;
    QCoro::Task<> restore(PortableWorkBackupArchive archive, std::function<void()> stillCurrent,
                          QString workId) override;

    const std::shared_ptr<PortableWorkBackupRepository> &repository() const { return _repository; }

private:
    std::shared_ptr<PortableWorkBackupRepository> _repository;
    std::shared_ptr<OpenEditorRegistry> _editors;
};

} // namespace inkvale
