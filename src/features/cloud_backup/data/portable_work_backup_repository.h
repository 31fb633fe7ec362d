#pragma once

#include "features/cover/data/cover_storage.h"
#include "features/library/data/chapter_document_store.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class StoryRepository;

// A cover written for a restore: the payload's cover record, its new id and the files the
// cover storage wrote.
struct _RestoredCover {
    Json record;
    QString coverId;
    CoverStorageBundle bundle;
};

// Turns one local work into a portable work backup and back. Runs on the UI thread and
// awaits the story database.
class PortableWorkBackupRepository {
public:
    // Without a cover storage a work that has a cover can be neither captured nor restored.
    // The generator makes the random version-4 UUIDs of restored file names.
    PortableWorkBackupRepository(std::shared_ptr<StoryRepository> storyRepository,
                                 std::shared_ptr<CoverStorage> coverStorage = nullptr,
                                 std::function<QString()> uuidGenerator = {});

    // The commit step of a restore: in one transaction, deletes every row of the work that a
    // backup carries (and its content snapshots), writes the payload's rows in their place
    // with the chapters on their staged documents and the work on the restored cover, and
    // calls `stillCurrent` last (its failure rolls everything back). Only after the commit
    // are the removed snapshots' documents deleted, failures ignored. Before the
    // transaction: "portable_backup_payload_invalid" for a payload without a work object,
    // a work id or chapter id that cannot name a file; "portable_backup_work_mismatch"
    // for a work record of another id.
    QCoro::Task<> _replaceWorkRows(std::function<void()> stillCurrent,
                                   QHash<QString, ChapterDocumentRef> stagedDocuments,
                                   std::optional<_RestoredCover> restoredCover, Json payload, QString workId);

private:
    std::shared_ptr<StoryRepository> _storyRepository;
    std::shared_ptr<CoverStorage> _coverStorage;
    std::function<QString()> _uuidGenerator;
};

} // namespace inkvale
