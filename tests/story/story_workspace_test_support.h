#pragma once

#include "features/cover/data/cover_file_storage.h"
#include "features/story/data/story_workspace_repository.h"

#include "manual_clock.h"
#include "story_test_support.h"

#include <QHash>

namespace inkvale::test {

// A works-library repository over the story fixture's database and files, with a real
// cover storage in the same workspace folder and a clock the test sets.
class WorkspaceFixture : public StoryFixture {
public:
    explicit WorkspaceFixture(bool withCoverStorage = true);
    ~WorkspaceFixture();

    StoryWorkspaceRepository &ws() { return *workspace; }
    // The clock's milliseconds; the clock only moves forward.
    qint64 nowMs() const { return clock->nowMs(); }
    void setNowMs(qint64 ms) { clock->advance(ms - clock->nowMs()); }

    PlumetWork createWork(const QString &title, PlumetGenre genre = PlumetGenre::longNovel,
                          const QString &sourceType = QStringLiteral("user"),
                          const QString &author = QStringLiteral("Author"));
    PlumetChapter addChapter(const QString &workId, const QString &title = QStringLiteral("第一章"));
    // Writes an application settings row with the JSON text as it stands.
    void putSetting(const QString &key, const QString &valueJson);
    // Sets a work's status and updated_at directly.
    void setWorkState(const QString &workId, const QString &status, qint64 updatedAt);
    // A trigger that makes the named statement kind ("INSERT", "UPDATE", "DELETE") on the
    // table fail, standing for a write that cannot commit.
    void failWrites(const QString &table, const QString &kind);
    void allowWrites(const QString &table, const QString &kind);
    bool workExists(const QString &workId);

    // The story repository's clock, which the works library and its statistics read too.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<CoverFileStorage> covers;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
};

// Inserts a row, giving every column an insert needs a filler ("x" or 1) unless `values`
// names it.
void putRow(AppDatabase &database, const QString &table, const QHash<QString, SqlValue> &values);

} // namespace inkvale::test
