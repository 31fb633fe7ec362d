/*
 * Sets up a works library for tests over the base fixture's database and file store, and gives
 * blocking shortcuts for preparing and inspecting its data. The constructor builds the optional
 * cover storage first, then the story repository with the test clock, then the workspace
 * repository that uses both; the destructor stops background pruning before it lets the workspace
 * go. Works and chapters are created through the repository, while states, failures and filler
 * rows are written to the database directly, so a test can choose the exact stored values.
 */
#include "story_workspace_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema.h"
#include "data/database/app_settings_entries_table.h"

namespace inkvale::test {

WorkspaceFixture::WorkspaceFixture(bool withCoverStorage) {
    if (withCoverStorage) {
        // The path is copied into the callback, so the cover storage holds no pointer back to the
        // fixture. Without cover storage, covers stays null and is handed on as null.
        const QString rootFolder = workspaceRoot();
        covers = std::make_shared<CoverFileStorage>([rootFolder] { return rootFolder; });
    }
    repository = std::make_shared<StoryRepository>(database, store, clock);
    workspace = std::make_shared<StoryWorkspaceRepository>(database, repository, covers, DevSeedConfig{});
}

WorkspaceFixture::~WorkspaceFixture() {
    // A test may leave a detached pruning running. It is waited for here, while the repository and
    // the base fixture's database still exist.
    blockingWait(workspace->stopTrashPruning());
    workspace.reset();
}

PlumetWork WorkspaceFixture::createWork(const QString &title, PlumetGenre genre, const QString &sourceType,
                                        const QString &author) {
    PlumetWorkDraft draft;
    draft.title = title;
    draft.genre = genre;
    draft.sourceType = sourceType;
    draft.author = author;
    return blockingWait(workspace->createWork(draft));
}

PlumetChapter WorkspaceFixture::addChapter(const QString &workId, const QString &title) {
    return blockingWait(workspace->addChapter(title, workId));
}

void WorkspaceFixture::putSetting(const QString &key, const QString &valueJson) {
    const AppSettingsEntriesCompanion change = AppSettingsEntriesCompanion::insert(key, valueJson, 1);
    blockingWait(database->appSettingsEntries().upsert(*database, change));
}

void WorkspaceFixture::setWorkState(const QString &workId, const QString &status, qint64 updatedAt) {
    // Written by SQL so that updated_at is exactly the given value and not the clock's time.
    exec(QStringLiteral("UPDATE story_works SET status = ?, updated_at = ? WHERE id = ?"),
         {SqlValue(status), SqlValue(updatedAt), SqlValue(workId)});
}

void WorkspaceFixture::failWrites(const QString &table, const QString &kind) {
    // SQLite runs the trigger once for each affected row, so a statement that matches no row still
    // succeeds. The name is made of table and kind, which lets allowWrites find the same trigger
    // again.
    exec(QStringLiteral("CREATE TRIGGER \"fail_%1_%2\" BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'injected "
                        "failure'); END")
             .arg(table, kind));
}

void WorkspaceFixture::allowWrites(const QString &table, const QString &kind) {
    // Takes the same pair as failWrites; dropping a trigger that was never created is an SQL
    // error.
    exec(QStringLiteral("DROP TRIGGER \"fail_%1_%2\"").arg(table, kind));
}

bool WorkspaceFixture::workExists(const QString &workId) {
    return count(QStringLiteral("SELECT COUNT(*) FROM story_works WHERE id = ?"), {SqlValue(workId)}) == 1;
}

// Walks the table's columns, not the given values, so names and arguments stay in step. A key in
// `values` that matches no column is passed over without an error. The filler is the same for each
// row, so columns that must be unique or refer to another row have to be named by the caller.
void putRow(AppDatabase &database, const QString &table, const QHash<QString, SqlValue> &values) {
    const TableSpec &spec = AppSchema::table(table);
    QStringList columns;
    SqlArgs args;
    for (const ColumnSpec &column : spec.columns) {
        if (values.contains(column.name)) {
            args.append(values.value(column.name));
        } else if (column.requiredOnInsert()) {
            args.append(column.type == SqlColumnType::text ? SqlValue(QStringLiteral("x")) : SqlValue(qint64(1)));
        } else {
            // Columns that an insert may omit are left to the database's own default or null.
            continue;
        }
        columns << AppSchema::quoted(column.name);
    }
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(AppSchema::quoted(table), columns.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    const TableUpdates updates;
    blockingWait(database.execute(sql, args, updates));
}

} // namespace inkvale::test
