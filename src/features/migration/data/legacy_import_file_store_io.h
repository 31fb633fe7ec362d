#pragma once

#include "features/migration/domain/legacy_import_files.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace inkvale {

// The file half of an import's two-phase write. Bodies are first written to a private
// staging folder and read back by digest (`stage`), then moved into the chapter store's
// places without ever replacing a file (`publish`); `rollbackPublished` undoes exactly those
// moves. Every move, adoption and deletion checks the file's SHA-256 first, so nothing is
// adopted or deleted whose content differs from what was staged or recorded.
//
// Before any body is published, a note under {root}/.migration/legacy-import/{fingerprint}
// lists the files about to be moved into place, so a crash before the commit that names them
// leaves nothing the next start cannot take back. A replace of a completed import also holds
// the old files aside under .../{new fingerprint}/replaced until the database has stopped
// naming them; a folder left there by a crash is settled at the next start.
//
// All blocking work runs on the file task pool. Methods are virtual so tests can fail one
// step of a real store.
class LegacyImportFileStoreIo {
public:
    using RootProvider = std::function<QCoro::Task<QString>()>;

    explicit LegacyImportFileStoreIo(RootProvider workspaceRoot);
    virtual ~LegacyImportFileStoreIo() = default;

    virtual QCoro::Task<LegacyPreparedImportFiles> stage(QString planFingerprint,
                                                         std::vector<LegacyImportChapterFileDraft> drafts);
    virtual QCoro::Task<LegacyPublishedImportFiles> publish(LegacyPreparedImportFiles prepared);
    virtual QCoro::Task<> rollbackPublished(LegacyPublishedImportFiles published);
    virtual QCoro::Task<> discardStage(LegacyPreparedImportFiles prepared);
    virtual QCoro::Task<bool> canonicalFilesMatch(LegacyPublishedImportFiles files);
    virtual QCoro::Task<> removeCompletedCanonicalFiles(LegacyPublishedImportFiles files);

    // Verifies every recorded file as removeCompletedCanonicalFiles does, notes which new
    // files are about to be published, then moves the recorded files into the held folder of
    // the replacing plan. A failed move puts the ones already moved back.
    // The note names the receipt key, so only that key's materializer settles the folder.
    virtual QCoro::Task<> holdCompletedCanonicalFiles(LegacyPublishedImportFiles files,
                                                      LegacyPreparedImportFiles replacing, QString receiptKey);
    // Notes which files a first import is about to publish, as a hold does for a replace.
    virtual QCoro::Task<> notePlannedFiles(LegacyPreparedImportFiles planned, QString receiptKey);
    // The receipt keys the notes on disk name, each once.
    virtual QCoro::Task<QStringList> notedReceiptKeys();
    // Moves the held files of that plan back to their places ("held_file_restore_failed"
    // when one cannot go back; it stays held).
    virtual QCoro::Task<> restoreHeldFiles(QString planFingerprint);
    // Finishes a replace: the held files, the stage and the note of that plan go.
    virtual QCoro::Task<> discardHeldFiles(QString planFingerprint);
    // Plans whose replace under this receipt key left a held folder behind.
    virtual QCoro::Task<QStringList> heldReplacements(QString receiptKey);
    // Removes the stages no running import can own (at start, before any import runs): those
    // without a replace note, which an interrupted import left behind.
    virtual QCoro::Task<> discardAbandonedStages();
    // Undoes an interrupted replace whose transaction never committed: deletes the new files
    // it had published, moves the held ones back, then drops the stage and note.
    virtual QCoro::Task<> revertInterruptedReplace(QString planFingerprint);

private:
    RootProvider _workspaceRoot;
};

} // namespace inkvale
