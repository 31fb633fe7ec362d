#pragma once

#include "data/database/app_database.h"
#include "features/cloud_backup/data/portable_work_backup_repository.h"
#include "features/cover/data/cover_file_storage.h"
#include "features/story/data/story_repository.h"

#include "story_test_support.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace inkvale::test {

// One device's local data: its own database file, workspace folder (chapter and cover
// files) and backup repository, so two devices can live in one test process. Restored file
// names take counted UUIDs. The database connection is reachable for writes behind the
// application's back and can log the statements it runs.
class BackupDevice {
public:
    BackupDevice();
    ~BackupDevice();

    QString workspaceRoot() const;
    QString workFolder(const QString &workId) const;
    // Every file below the work's chapter folder, its asset folder and its cover folder,
    // relative to the workspace root.
    QStringList workFiles(const QString &workId) const;
    QString storyDump();

    void exec(const QString &sql, const SqlArgs &args = {});
    qint64 count(const QString &sql, const SqlArgs &args = {});
    // Runs on the database's own connection at once, even inside a transaction it holds.
    void execBehindTheBack(const QString &sql);

    // The statements run while logging is on.
    void startStatementLog();
    QStringList stopStatementLog();

    // The work of the backup fixture: markdown chapters sharing an image (once under another
    // reference text), a raw-text chapter, a cover with background, blocks with confidence,
    // a card and a graph. Rows carry fixed times. Returns the work id.
    QString seedFixtureWork(const QString &workId = QStringLiteral("w-harbour"));
    // Writes a chapter's body and its row's hash, as a save does.
    void writeChapter(const QString &chapterId, const QString &text);
    QString chapterBody(const QString &chapterId);
    // The absolute path of an image of the fixture work.
    QString assetPath(const QString &workId, const QString &relative) const;

    struct State;
    std::shared_ptr<State> state;
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<HookedChapterDocumentStore> store;
    std::shared_ptr<CoverFileStorage> covers;
    std::shared_ptr<StoryRepository> story;
    std::shared_ptr<PortableWorkBackupRepository> backups;
    int uuids = 0;
};

// The fixture's image bytes and cover files.
QByteArray fixtureImageBytes(int n);

} // namespace inkvale::test
