/*
 * Runs the reader's local state repositories through saving, loading, migrating and overlapping
 * calls, mostly against a SQLite file and once against the in-memory version. The fixture opens
 * the database under its own data root, and its two helpers reach app_settings_entries with plain
 * SQL. That lets a test plant text the repository would not write itself, or compare the exact
 * text it did write. Values are JSON under keys that end in the work id, such as
 * reader.progress.w1, and a work's bookmarks or annotations share one row as an array. Repository
 * and database calls return tasks, so a test passes each to blockingWait before relying on its
 * effect.
 */
#include "features/reader/data/reader_local_state_repository.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so the tests share no database or repository
// object and can reuse work ids such as "w" freely.
class ReaderLocalStateTest : public ::testing::Test {
public:
    ReaderLocalStateTest() {
        // No test creates app_settings_entries itself. The table comes from the schema function
        // handed to the worker here, so ensureOpen has to finish before putRow or row runs.
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("reader.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        repository = std::make_shared<DatabaseReaderLocalStateRepository>(database);
    }
    // The destructor body runs before the members are destroyed, so the close completes while root
    // still exists.
    ~ReaderLocalStateTest() override { blockingWait(database->close()); }

    // Goes around the repository, so the value may be malformed JSON or carry fields of the wrong
    // type. REPLACE lets a test plant one key repeatedly, each call overwriting the last text.
    void putRow(const QString &key, const QString &value) {
        const TableUpdates updates;
        blockingWait(database->execute(
            QStringLiteral("INSERT OR REPLACE INTO app_settings_entries (key, value_json, updated_at) VALUES (?, ?, 1)"),
            {SqlValue(key), SqlValue(value)}, updates));
    }
    // Returns the stored text unparsed. A missing key gives nullopt, which stays distinct from a
    // row holding empty text.
    std::optional<QString> row(const QString &key) {
        const SqlRows rows = blockingWait(database->select(
            QStringLiteral("SELECT value_json FROM app_settings_entries WHERE key = ?"), {SqlValue(key)}));
        // Must precede at(0, 0), since an empty result has no first row to read.
        if (rows.size() == 0) return std::nullopt;
        return rows.at(0, 0).text();
    }

    // Declared first so that it is built before the others and destroyed after them: members go in
    // reverse order, and the database file lies under this root.
    test::TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<DatabaseReaderLocalStateRepository> repository;
};

// Offsets 4 and 6 span two characters, the length of the quote "ab". The remaining fields keep
// their defaults, which the progress test sees written as empty strings and version 1.
ReaderTextLocator readerStateLocator() {
    ReaderTextLocator locator;
    locator.chapterId = QStringLiteral("c1");
    locator.startOffset = 4;
    locator.endOffset = 6;
    locator.quote = QStringLiteral("ab");
    return locator;
}

} // namespace

TEST_F(ReaderLocalStateTest, StoredValuesRoundTrip) {
    ReaderProgressSnapshot progress{QStringLiteral("w1"), QStringLiteral("c1"), 120.0, 17, readerStateLocator()};
    blockingWait(repository->saveProgress(progress));
    // Pins field order and number form as well as content: scrollOffset keeps its decimal point as
    // 120.0, while updatedAt and the offsets are bare integers. The work id appears only in the
    // key, so loadProgress has to put it back for the comparison below to hold.
    EXPECT_EQ(row(QStringLiteral("reader.progress.w1")),
              QStringLiteral(R"({"chapterId":"c1","scrollOffset":120.0,"updatedAt":17,"locator":{"chapterId":"c1",)"
                             R"("startOffset":4,"endOffset":6,"quote":"ab","prefix":"","suffix":"","contentHash":"",)"
                             R"("version":1}})"));
    EXPECT_EQ(blockingWait(repository->loadProgress(QStringLiteral("w1"))), progress);

    ReaderAnnotationSnapshot note;
    note.id = QStringLiteral("n1");
    note.workId = QStringLiteral("w1");
    note.chapterId = QStringLiteral("c1");
    note.chapterTitle = QStringLiteral("One");
    note.anchor = ReaderAnchor{QStringLiteral("c1"), 3, 4, 9, 0, readerStateLocator()};
    note.selectedText = QStringLiteral("bell");
    note.type = ReaderAnnotationType::underline;
    note.highlightColor = QStringLiteral("#aabbcc");
    note.createdAt = 5;
    note.updatedAt = 6;
    blockingWait(repository->upsertAnnotation(note));
    // Compares whole snapshots, so a field lost on writing or reading fails here, including the
    // locator nested in the anchor.
    EXPECT_EQ(blockingWait(repository->loadAnnotations(QStringLiteral("w1"))), QList<ReaderAnnotationSnapshot>{note});

    // Two upserts of one id leave the later one; a removal of a work without a row writes an empty list.
    ReaderBookmarkSnapshot mark{QStringLiteral("w1::c1"), QStringLiteral("w1"), QStringLiteral("c1"),
                                QStringLiteral("One"), 1.5, 3, std::nullopt};
    blockingWait(repository->upsertBookmark(mark));
    mark.scrollOffset = 8;
    blockingWait(repository->upsertBookmark(mark));
    EXPECT_EQ(blockingWait(repository->loadBookmarks(QStringLiteral("w1"))), QList<ReaderBookmarkSnapshot>{mark});
    // The entry id comes first and the work id second. Both are strings, so swapping them would
    // still compile but address another work's row.
    blockingWait(repository->removeBookmark(QStringLiteral("x"), QStringLiteral("w2")));
    EXPECT_EQ(row(QStringLiteral("reader.bookmarks.w2")), QStringLiteral("[]"));
    blockingWait(repository->removeAnnotation(QStringLiteral("n1"), QStringLiteral("w1")));
    EXPECT_TRUE(blockingWait(repository->loadAnnotations(QStringLiteral("w1"))).isEmpty());

    ReaderStyleState style;
    style.fontSize = 24;
    // Null has to survive as null. A row without this field reads as "openkai", as the style
    // defaults test shows, so dropping it on save would change the loaded font.
    style.customFontFamily = std::nullopt;
    blockingWait(repository->saveStyle(style));
    EXPECT_EQ(blockingWait(repository->loadStyle()), style);
    EXPECT_TRUE(row(QStringLiteral("reader.style.global"))->contains(QStringLiteral("\"fontSize\":24.0")));
}

// Stored text -> what reading it gives.
TEST_F(ReaderLocalStateTest, UnreadableValuesReadAsNothing) {
    // The field decides how much a bad value costs. A scrollOffset of 3 reads as 3.0, and the
    // string "far" falls back to 0.0 with the progress kept. An updatedAt of 17.0, a missing
    // chapterId, a numeric quote in the locator, an array at the root or text that is not JSON
    // leaves no progress at all.
    const struct {
        const char *value;
        std::optional<double> scrollOffset; // none: no progress at all
    } progressCases[] = {
        {R"({"chapterId":"c","scrollOffset":3,"updatedAt":1})", 3.0},
        {R"({"chapterId":"c","scrollOffset":"far","updatedAt":1})", 0.0},
        {R"({"chapterId":"c","scrollOffset":1,"updatedAt":17.0})", std::nullopt},
        {R"({"scrollOffset":1,"updatedAt":1})", std::nullopt},
        {R"({"chapterId":"c","updatedAt":1,"locator":{"quote":5}})", std::nullopt},
        {R"([1])", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const auto &c : progressCases) {
        putRow(QStringLiteral("reader.progress.w"), QString::fromUtf8(c.value));
        const std::optional<ReaderProgressSnapshot> progress = blockingWait(repository->loadProgress(QStringLiteral("w")));
        // Maps a loaded progress to its offset and a missing one to nullopt, so the 0.0 fallback
        // cannot pass for an unreadable row.
        EXPECT_EQ(progress ? std::optional<double>(progress->scrollOffset) : std::nullopt, c.scrollOffset) << c.value;
    }

    putRow(QStringLiteral("reader.bookmarks.w"),
           QStringLiteral(R"([{"id":"a","chapterId":"c","chapterTitle":"t","createdAt":1},
                              {"id":"b","chapterId":"c","chapterTitle":"t","createdAt":3,"scrollOffset":"x"},
                              {"id":"skipped","chapterId":"c","chapterTitle":"t","createdAt":2.5},
                              {"id":"c","chapterId":"c","chapterTitle":"t","createdAt":2}])"));
    // A createdAt of 2.5 costs just its own element, while the bad scrollOffset leaves "b" in the
    // list. The rest come back by descending createdAt, 3, 2, 1, hence b, c, a.
    QStringList ids;
    for (const ReaderBookmarkSnapshot &mark : blockingWait(repository->loadBookmarks(QStringLiteral("w")))) {
        ids << mark.id;
        // The stored elements carry no work id; it is filled in from the one asked for.
        EXPECT_EQ(mark.workId, QStringLiteral("w"));
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));

    // Filled in twice: base.arg(n) sets updatedAt, then the finished fragments replace the markers
    // of the outer array text. createdAt is 1 throughout, so it cannot decide the order of the
    // loaded notes.
    const QString base = QStringLiteral(R"("chapterId":"c","chapterTitle":"t","selectedText":"s","body":"",)"
                                        R"("createdAt":1,"updatedAt":%1)");
    putRow(QStringLiteral("reader.annotations.w"),
           QStringLiteral("[{\"id\":\"comment\",\"type\":\"comment\",%1,\"anchor\":{\"textOffset\":7,\"selectionEnd\":9}},"
                          "{\"id\":\"no anchor\",\"type\":\"note\",%2},"
                          "{\"id\":\"newest\",\"type\":\"underline\",%3,\"anchor\":{\"chapterId\":null}}]")
               .arg(base.arg(1), base.arg(2), base.arg(3)));
    const QList<ReaderAnnotationSnapshot> notes = blockingWait(repository->loadAnnotations(QStringLiteral("w")));
    // The element without an anchor is dropped alone, and the other two remain.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(0).id, QStringLiteral("newest"));
    EXPECT_EQ(notes.at(0).type, ReaderAnnotationType::underline);
    // A null chapterId in the anchor falls back to the annotation's own chapter, "c".
    EXPECT_EQ(notes.at(0).anchor.chapterId, QStringLiteral("c"));
    // The stored type "comment" is accepted and reads as note.
    EXPECT_EQ(notes.at(1).type, ReaderAnnotationType::note);
    // The planted anchor has no selectionStart, so its textOffset of 7 takes that place.
    EXPECT_EQ(notes.at(1).anchor.selectionStart, 7);
    EXPECT_EQ(notes.at(1).anchor.selectionEnd, 9);

    // One element of the wrong type voids the whole list.
    putRow(QStringLiteral("reader.annotations.w"),
           QStringLiteral("[{\"id\":\"a\",\"type\":\"note\",%1,\"anchor\":{}},"
                          "{\"id\":\"b\",\"type\":\"note\",\"highlightColor\":5,%1,\"anchor\":{}}]")
               .arg(base.arg(1)));
    EXPECT_TRUE(blockingWait(repository->loadAnnotations(QStringLiteral("w"))).isEmpty());
}

TEST_F(ReaderLocalStateTest, StyleRowsReadWithTheirOwnDefaults) {
    // One known field is enough for a complete style: "warm" reads as warmPaper and the absent
    // fields take the values checked below.
    putRow(QStringLiteral("reader.style.global"), QStringLiteral(R"({"themePreset":"warm"})"));
    std::optional<ReaderStyleState> style = blockingWait(repository->loadStyle());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->themePreset, ReaderThemePreset::warmPaper);
    EXPECT_DOUBLE_EQ(style->fontSize, 18);
    EXPECT_DOUBLE_EQ(style->lineHeight, 1.72);
    EXPECT_DOUBLE_EQ(style->marginTop, 96);
    EXPECT_DOUBLE_EQ(style->marginBottom, 132);
    EXPECT_EQ(style->customFontFamily, QStringLiteral("openkai"));

    // Null and absent differ: null gives no custom font, whereas an absent field gave "openkai".
    // The column count 2.0 does not come through as 2 but reads as 1.
    putRow(QStringLiteral("reader.style.global"), QStringLiteral(R"({"customFontFamily":null,"maxColumnCount":2.0})"));
    style = blockingWait(repository->loadStyle());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->customFontFamily, std::nullopt);
    EXPECT_EQ(style->maxColumnCount, 1);

    // A number where textAlign expects text voids the whole style, not just that field.
    putRow(QStringLiteral("reader.style.global"), QStringLiteral(R"({"textAlign":3})"));
    EXPECT_EQ(blockingWait(repository->loadStyle()), std::nullopt);
}

TEST_F(ReaderLocalStateTest, MigrationMarkerAndStoreStateIds) {
    blockingWait(repository->migrateObsoleteRemoteStoreKeys());
    EXPECT_EQ(row(QStringLiteral("reader.migration.remoteStoreKeyV2")), QStringLiteral("true"));
    // Plants a value the migration does not write. Were the marker left at "true", a second run
    // that rewrote it would look the same as one that left it alone.
    putRow(QStringLiteral("reader.migration.remoteStoreKeyV2"), QStringLiteral("\"kept\""));
    blockingWait(repository->migrateObsoleteRemoteStoreKeys());
    EXPECT_EQ(row(QStringLiteral("reader.migration.remoteStoreKeyV2")), QStringLiteral("\"kept\""));

    // The first argument is trimmed and placed last, after the store id. One that is missing or
    // blank after trimming becomes "anonymous".
    EXPECT_EQ(remoteStoreReaderStateWorkId(QStringLiteral(" u1 "), QStringLiteral("s1")), QStringLiteral("remote-store:s1:u1"));
    EXPECT_EQ(remoteStoreReaderStateWorkId(std::nullopt, QStringLiteral("s1")),
              QStringLiteral("remote-store:s1:anonymous"));
    EXPECT_EQ(remoteStoreReaderStateWorkId(QStringLiteral("  "), QStringLiteral("s1")),
              QStringLiteral("remote-store:s1:anonymous"));
}

TEST(ReaderMemoryStateTest, ListsKeepTheLatestUpsertsFirst) {
    MemoryReaderLocalStateRepository memory;
    // The timestamps are chosen to tell two orders apart: latest upsert first gives c, b, a, while
    // descending createdAt, as the database repository sorts, would give b, c, a.
    for (const auto &[id, createdAt] : {std::pair{"a", 1}, std::pair{"b", 3}, std::pair{"c", 2}}) {
        ReaderBookmarkSnapshot mark;
        mark.id = QString::fromLatin1(id);
        mark.workId = QStringLiteral("w");
        mark.createdAt = createdAt;
        blockingWait(memory.upsertBookmark(mark));
    }
    QStringList ids;
    for (const ReaderBookmarkSnapshot &mark : blockingWait(memory.loadBookmarks(QStringLiteral("w")))) ids << mark.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(blockingWait(memory.loadStyle()), std::nullopt);
}

namespace {

// Both timestamps take the same value, so a note with a larger one loads ahead of the others.
ReaderAnnotationSnapshot readerStateNote(const QString &id, qint64 at) {
    ReaderAnnotationSnapshot note;
    note.id = id;
    note.workId = QStringLiteral("w");
    note.chapterId = QStringLiteral("c");
    note.chapterTitle = QStringLiteral("t");
    note.selectedText = QStringLiteral("s");
    note.body = QStringLiteral("b");
    note.createdAt = at;
    note.updatedAt = at;
    return note;
}

} // namespace

TEST_F(ReaderLocalStateTest, OverlappingChangesOfOneWorkAllTakeEffect) {
    // Awaited before the rest begins, so the removal below has a stored bookmark to take out.
    blockingWait(repository->upsertBookmark(ReaderBookmarkSnapshot{QStringLiteral("old"), QStringLiteral("w"),
                                                                   QStringLiteral("c"), QStringLiteral("t"), 0, 1,
                                                                   std::nullopt}));
    // Started together, without awaiting one before the other: each reads the list the
    // other has written.
    QCoro::Task<> first = repository->upsertAnnotation(readerStateNote(QStringLiteral("a"), 1));
    QCoro::Task<> second = repository->upsertAnnotation(readerStateNote(QStringLiteral("b"), 2));
    QCoro::Task<> third = repository->removeBookmark(QStringLiteral("old"), QStringLiteral("w"));
    QCoro::Task<> fourth = repository->upsertBookmark(ReaderBookmarkSnapshot{
        QStringLiteral("new"), QStringLiteral("w"), QStringLiteral("c"), QStringLiteral("t"), 0, 2, std::nullopt});
    // QCoro tasks start running when called, so all four are under way by now and these waits only
    // see them finish. A task can be moved but not copied, hence std::move.
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    blockingWait(std::move(third));
    blockingWait(std::move(fourth));

    QStringList notes;
    for (const auto &note : blockingWait(repository->loadAnnotations(QStringLiteral("w")))) notes << note.id;
    // Had both upserts started from the same empty list, the later write would have erased the
    // earlier note. "b" leads with timestamp 2 against 1.
    EXPECT_EQ(notes, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QStringList marks;
    for (const auto &mark : blockingWait(repository->loadBookmarks(QStringLiteral("w")))) marks << mark.id;
    // A change built on a stale list would show here, either as "old" coming back or as "new"
    // missing.
    EXPECT_EQ(marks, QStringList{QStringLiteral("new")});
}

TEST_F(ReaderLocalStateTest, ARowThatDidNotReadWholeIsKeptAsideBeforeASave) {
    // The numeric highlightColor in "b" makes the whole list read as empty, so a plain save would
    // destroy the sound note "a" and its body "keep".
    const QString stored = QStringLiteral(
        R"([{"id":"a","type":"note","chapterId":"c","chapterTitle":"t","selectedText":"s","body":"keep","createdAt":1,"updatedAt":1,"anchor":{}},)"
        R"({"id":"b","type":"note","highlightColor":5,"chapterId":"c","chapterTitle":"t","selectedText":"s","body":"","createdAt":1,"updatedAt":1,"anchor":{}}])");
    putRow(QStringLiteral("reader.annotations.w"), stored);
    // A createdAt of "soon" loses just this bookmark, which still counts as a row not read whole.
    const QString bookmarks = QStringLiteral(R"([{"id":"x","chapterId":"c","chapterTitle":"t","createdAt":"soon"}])");
    putRow(QStringLiteral("reader.bookmarks.w"), bookmarks);

    blockingWait(repository->upsertAnnotation(readerStateNote(QStringLiteral("n"), 5)));
    // No bookmark has the id "y", yet the removal rewrites the row, so it too must set the old
    // text aside first.
    blockingWait(repository->removeBookmark(QStringLiteral("y"), QStringLiteral("w")));

    // Sorting by key puts annotations ahead of bookmarks, which fixes the row indexes used below.
    const SqlRows rows = blockingWait(database->select(
        QStringLiteral("SELECT key, value_json FROM app_settings_entries WHERE key LIKE 'reader.unreadable.%' ORDER BY key")));
    ASSERT_EQ(rows.size(), 2);
    // Only the start of the key is compared, because more text follows the work id.
    EXPECT_TRUE(rows.at(0, 0).text().startsWith(QStringLiteral("reader.unreadable.annotations.w.")));
    EXPECT_EQ(rows.at(0, 1).text(), stored);
    EXPECT_TRUE(rows.at(1, 0).text().startsWith(QStringLiteral("reader.unreadable.bookmarks.w.")));
    EXPECT_EQ(rows.at(1, 1).text(), bookmarks);
    // The copies lie outside what the store reads; the new note is there.
    ASSERT_EQ(blockingWait(repository->loadAnnotations(QStringLiteral("w"))).size(), 1);

    // A row that reads whole is overwritten without a copy.
    blockingWait(repository->upsertAnnotation(readerStateNote(QStringLiteral("m"), 6)));
    // Still the two earlier copies: the previous upsert had already replaced the damaged row with
    // one that reads whole.
    EXPECT_EQ(blockingWait(database->select(QStringLiteral(
                                  "SELECT COUNT(*) FROM app_settings_entries WHERE key LIKE 'reader.unreadable.%'")))
                  .at(0, 0)
                  .integer(),
              2);
}
