/*
 * Compares the database's tables with a handwritten list of columns, values and defaults, then
 * follows rows through the write and read paths of the settings, work and chapter tables. Most
 * tests build a companion, which marks each column as absent, null, a value or an SQL expression,
 * let the table validate and write it, and read it back as a record. The defaults test uses plain
 * SQL instead, so that the database alone fills in what was left out. Later tests cover mapping of
 * hand-made result rows, text and JSON forms, position shifts, prefix reads, and batches seen
 * through a watch.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/app_schema.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/database_errors.h"
#include "data/database/database_watch.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "data/database/sync_queue_entries_table.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

// Short spellings for the table of expected rows below.
namespace records_defaults {
// Decodes the literal as UTF-8, so an expected value may hold any text and not just ASCII.
SqlValue t(const char *text) { return SqlValue(QString::fromUtf8(text)); }
// The qint64 parameter widens a plain literal such as 5 before SqlValue sees it, so the numbers in
// the list are 64-bit integers like those read from the database.
SqlValue n(qint64 number) { return SqlValue(number); }
// A SqlValue built without a value stands for NULL. It marks the columns that are nullable and
// were left out of the insert.
const SqlValue null;
} // namespace records_defaults

namespace {

// One table's expectation. The values in row serve twice: those named in required are inserted,
// and then the complete list is compared with what is read, so the remaining entries state the
// defaults.
struct DefaultsCase {
    QString table;
    // SQL column names in declaration order. The order matters, because the list is also compared
    // with the required fields that the schema reports.
    QStringList required;
    QList<std::pair<QString, SqlValue>> row; // the whole row, in declaration order
};

// Each table with only its required columns inserted reads back with its documented defaults.
// Written out by hand, so a typo in a type, a default or the column order shows up here.
QList<DefaultsCase> defaultsCases() {
    using namespace records_defaults;
    // The entries have to follow the order of allTables(), which the test compares at its end.
    // Time values climb from 1 to 25 through the list, so a value read from the wrong table or
    // column tends to stand out; graphs, nodes and edges use one number for both of their times. A
    // table with no optional columns, such as app_settings_entries, names its whole row as
    // required, while sync_queue_entries leaves processed_at to be read as null.
    return {
        {"app_settings_entries", {"key", "value_json", "updated_at"},
         {{"key", t("k")}, {"value_json", t("{}")}, {"updated_at", n(1)}}},
        {"sync_queue_entries", {"id", "entity_type", "entity_id", "action", "payload_json", "created_at"},
         {{"id", t("q")}, {"entity_type", t("work")}, {"entity_id", t("w")}, {"action", t("upsert")},
          {"payload_json", t("{}")}, {"created_at", n(2)}, {"processed_at", null}}},
        {"story_works", {"id", "title", "created_at", "updated_at"},
         {{"id", t("w")}, {"title", t("Book")}, {"author", t("")}, {"subtitle", t("")}, {"summary", t("")},
          {"cover_uri", null}, {"status", t("draft")}, {"primary_genre", t("")}, {"tags_json", t("[]")},
          {"word_count", n(0)}, {"chapter_count", n(0)}, {"planned_word_count", null},
          {"planned_words_per_chapter", null}, {"planned_chapter_count", null}, {"revision", n(1)},
          {"last_opened_at", null}, {"source_type", t("user")}, {"created_at", n(3)}, {"updated_at", n(4)}}},
        {"story_work_covers", {"work_id", "cover_id", "created_at", "updated_at"},
         {{"work_id", t("w")}, {"cover_id", t("cv")}, {"design_path", null}, {"image_path", null},
          {"thumbnail_path", null}, {"storage_type", t("local")}, {"metadata_json", t("{}")}, {"created_at", n(5)},
          {"updated_at", n(6)}}},
        {"story_chapters", {"id", "work_id", "title", "sort_order", "created_at", "updated_at"},
         {{"id", t("c")}, {"work_id", t("w")}, {"parent_id", null}, {"kind", t("chapter")}, {"title", t("One")},
          {"sort_order", n(0)}, {"status", t("draft")}, {"content_path", null}, {"content_format", null},
          {"content_hash", null}, {"word_count", n(0)}, {"summary", t("")}, {"summary_source", t("manual")},
          {"summary_updated_at", null}, {"revision", n(1)}, {"last_edited_at", null}, {"created_at", n(7)},
          {"updated_at", n(8)}}},
        {"story_chapter_cards", {"chapter_id", "work_id", "updated_at"},
         {{"chapter_id", t("c")}, {"work_id", t("w")}, {"function_kind", t("")}, {"signals_json", t("{}")},
          {"open_threads_json", t("[]")}, {"content_hash", t("")}, {"updated_at", n(9)}}},
        {"story_blocks", {"id", "work_id", "kind", "created_at", "updated_at"},
         {{"id", t("b")}, {"work_id", t("w")}, {"chapter_id", null}, {"kind", t("character")}, {"title", t("")},
          {"summary", t("")}, {"payload_json", t("{}")}, {"source_type", t("manual")}, {"source_ref_json", t("[]")},
          {"source_hash", null}, {"confidence", null}, {"revision", n(1)}, {"created_at", n(10)},
          {"updated_at", n(11)}}},
        {"story_graphs", {"id", "work_id", "kind", "title", "created_at", "updated_at"},
         {{"id", t("g")}, {"work_id", t("w")}, {"kind", t("world")}, {"title", t("World")}, {"status", t("draft")},
          {"revision", n(1)}, {"active_snapshot_id", null}, {"payload_json", t("{}")}, {"created_at", n(12)},
          {"updated_at", n(12)}}},
        {"story_graph_nodes", {"id", "graph_id", "node_type", "label", "created_at", "updated_at"},
         {{"id", t("gn")}, {"graph_id", t("g")}, {"block_id", null}, {"node_type", t("world_rule")},
          {"label", t("Rule")}, {"payload_json", t("{}")}, {"sort_order", n(0)}, {"created_at", n(13)},
          {"updated_at", n(13)}}},
        {"story_graph_edges", {"id", "graph_id", "from_node_id", "to_node_id", "edge_type", "created_at", "updated_at"},
         {{"id", t("ge")}, {"graph_id", t("g")}, {"from_node_id", t("a")}, {"to_node_id", t("b")},
          {"edge_type", t("bond")}, {"label", t("")}, {"payload_json", t("{}")}, {"created_at", n(14)},
          {"updated_at", n(14)}}},
        {"story_projections", {"id", "work_id", "kind", "input_hash", "generated_at"},
         {{"id", t("p")}, {"work_id", t("w")}, {"chapter_id", null}, {"kind", t("chapter_context")},
          {"input_hash", t("811c9dc5:1")}, {"payload_json", t("{}")}, {"generated_at", n(15)}, {"expires_at", null}}},
        {"story_suggestions", {"id", "work_id", "kind", "target_type", "created_at", "updated_at"},
         {{"id", t("s")}, {"work_id", t("w")}, {"chapter_id", null}, {"kind", t("k")}, {"target_type", t("work")},
          {"target_id", null}, {"status", t("proposed")}, {"prompt_json", t("{}")}, {"payload_json", t("{}")},
          {"context_hash", null}, {"created_at", n(16)}, {"updated_at", n(17)}, {"applied_at", null}}},
        {"ai_analysis_runs", {"id", "work_id", "mode", "status", "started_at"},
         {{"id", t("r")}, {"work_id", t("w")}, {"mode", t("whole_book")}, {"status", t("running")},
          {"total_chapters", n(0)}, {"completed_chapters", n(0)}, {"failed_chapters", n(0)},
          {"last_chapter_sort_order", n(-1)}, {"last_state_json", t("{}")}, {"preflight_json", t("{}")},
          {"progress_json", t("{}")}, {"options_json", t("{}")}, {"metrics_json", t("{}")}, {"started_at", n(18)},
          {"finished_at", null}, {"paused_at", null}, {"error", null}}},
        {"ai_analysis_run_items", {"id", "run_id", "kind", "action", "created_at"},
         {{"id", t("ri")}, {"run_id", t("r")}, {"chapter_id", null}, {"kind", t("summary")}, {"target_id", null},
          {"action", t("adopted")}, {"suggestion_id", null}, {"before_json", t("{}")}, {"after_json", t("{}")},
          {"evidence_json", t("{}")}, {"confidence", null}, {"created_at", n(19)}}},
        {"story_content_snapshots", {"id", "work_id", "chapter_id", "snapshot_path", "content_hash", "created_at"},
         {{"id", t("cs")}, {"work_id", t("w")}, {"chapter_id", t("c")}, {"snapshot_path", t("/s.md")},
          {"content_hash", t("811c9dc5")}, {"reason", t("autosave")}, {"created_at", n(20)}}},
        {"story_published_works", {"id", "work_id", "title", "created_at", "updated_at"},
         {{"id", t("pw")}, {"work_id", t("w")}, {"title", t("Book")}, {"status", t("draft")},
          {"current_revision_id", null}, {"created_at", n(21)}, {"updated_at", n(22)}}},
        {"story_published_revisions", {"id", "published_work_id", "work_id", "revision_number", "title", "created_at"},
         {{"id", t("pr")}, {"published_work_id", t("pw")}, {"work_id", t("w")}, {"revision_number", n(1)},
          {"title", t("Book")}, {"snapshot_json", t("{}")}, {"status", t("ready")}, {"created_at", n(23)}}},
        {"story_published_units", {"id", "revision_id", "title", "sort_order", "created_at"},
         {{"id", t("pu")}, {"revision_id", t("pr")}, {"chapter_id", null}, {"kind", t("chapter")}, {"title", t("One")},
          {"sort_order", n(0)}, {"content_markdown", t("")}, {"word_count", n(0)}, {"created_at", n(24)}}},
        {"story_published_assets", {"id", "revision_id", "asset_type", "asset_uri", "created_at"},
         {{"id", t("pa")}, {"revision_id", t("pr")}, {"asset_type", t("cover")}, {"asset_uri", t("/c.png")},
          {"metadata_json", t("{}")}, {"created_at", n(25)}}},
    };
}

class TableRecordsTest : public test::DatabaseTest {
protected:
    // Waits for the rows, so a test can use the result in the same statement. Parameters are
    // optional because several queries here are made of literals alone.
    SqlRows query(const QString &sql, const SqlArgs &args = {}) { return blockingWait(database->select(sql, args)); }
};

TEST_F(TableRecordsTest, EveryTableFilledWithOnlyItsRequiredColumnsReadsItsDefaults) {
    const auto cases = defaultsCases();
    // Ties the list to a fixed number of tables. Adding a table means adding its entry above and
    // raising this number.
    ASSERT_EQ(cases.size(), 19);
    QStringList order;
    for (const DefaultsCase &entry : cases) {
        order << entry.table;
        QStringList names;
        QStringList marks;
        SqlArgs args;
        // The loop walks row rather than required, so columns and values are paired from a single
        // source and stay in declaration order. A name in required that row lacks would simply not
        // be inserted.
        for (const auto &[column, value] : entry.row) {
            if (entry.required.contains(column)) {
                names << AppSchema::quoted(column);
                marks << QStringLiteral("?");
                args << value;
            }
        }
        // No companion takes part in this insert, so the values of the omitted columns can come
        // only from the table definition in the database.
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(AppSchema::quoted(entry.table), names.join(QLatin1Char(',')),
                                        marks.join(QLatin1Char(',')));
        blockingWait(database->execute(insert, args));

        // SELECT * returns columns in the order of the table definition, which is what makes the
        // comparison below a check of column order as well.
        const SqlRows rows = query(QStringLiteral("SELECT * FROM ") + AppSchema::quoted(entry.table));
        // This stands in the test body itself, so a failure ends the whole test and the remaining
        // tables are not looked at.
        ASSERT_EQ(rows.size(), 1) << entry.table.toStdString();
        QList<std::pair<QString, SqlValue>> read;
        for (int c = 0; c < rows.columnCount(); ++c) {
            // Name and value are kept together, so a renamed, added, dropped or moved column fails
            // the comparison even when the values happen to agree.
            read.append({rows.columns()[c], rows.at(0, c)});
        }
        EXPECT_EQ(read, entry.row) << entry.table.toStdString();

        QStringList requiredFields;
        for (const QString &column : entry.required) {
            // The schema reports field names, so the column names are converted first: value_json
            // becomes valueJson and sort_order becomes sortOrder.
            requiredFields << AppSchema::fieldNameOf(column);
        }
        EXPECT_EQ(AppSchema::table(entry.table).requiredFields(), requiredFields) << entry.table.toStdString();
    }
    QStringList schemaOrder;
    // The comparison covers names and order together, so it also catches a table that the database
    // knows and the list above lacks.
    for (const DatabaseTable *table : database->allTables()) {
        schemaOrder << table->entityName();
    }
    EXPECT_EQ(schemaOrder, order);
}

TEST_F(TableRecordsTest, IntegrityCheckNamesEveryFailingFieldAndRefusesTheWrite) {
    AppSettingsEntriesTable &settings = database->appSettingsEntries();
    const auto full = AppSettingsEntriesCompanion::insert(QStringLiteral("k"), QStringLiteral("1"), 5);
    EXPECT_TRUE(settings.validateIntegrity(full, true).isEmpty());

    // Nothing is set, so each field is absent. That is different from holding null, as the second
    // half of this test shows.
    const AppSettingsEntriesCompanion empty;
    const IntegrityFailures failures = settings.validateIntegrity(empty, true);
    const QString required = QStringLiteral("This value was required, but isn't present");
    EXPECT_EQ(failures, IntegrityFailures({{"key", required}, {"valueJson", required}, {"updatedAt", required}}));
    // The false argument asks for the rules of an update, where an absent column means "leave it
    // as it is" and so is no failure.
    EXPECT_TRUE(settings.validateIntegrity(empty, false).isEmpty());
    try {
        blockingWait(settings.insert(*database, empty));
        FAIL() << "an incomplete row was inserted";
    } catch (const InvalidDataException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("invalid_data"));
        // The whole message is compared, including the space before the first line break and the
        // line break at the end. The rowid is printed with the other fields but isn't listed as a
        // failure, since the database assigns it.
        EXPECT_EQ(error.message(),
                  QStringLiteral("Sorry, AppSettingsEntriesCompanion(key: Value.absent(), valueJson: Value.absent(), "
                                 "updatedAt: Value.absent(), rowid: Value.absent()) cannot be used for that because: \n"
                                 "• key: This value was required, but isn't present\n"
                                 "• valueJson: This value was required, but isn't present\n"
                                 "• updatedAt: This value was required, but isn't present\n"));
    }

    AppSettingsEntriesCompanion nulled;
    // Assigning nullopt makes the field present with a null value. It fails under update rules
    // too, because it would overwrite a NOT NULL column; key and updatedAt are absent and raise
    // nothing.
    nulled.valueJson = std::nullopt;
    EXPECT_EQ(settings.validateIntegrity(nulled, false),
              IntegrityFailures({{"valueJson", QStringLiteral("This column is not nullable and doesn't have a default "
                                                              "value. Null fields thus can't be inserted.")}}));
    // The table holds no row with this key, so a plain SQL update would have changed nothing
    // without complaint. The exception therefore comes from the validation of the companion.
    EXPECT_THROW(blockingWait(settings.updateByKey(*database, nulled, SqlValue(QStringLiteral("k")))),
                 InvalidDataException);
    // Neither the refused insert nor the refused update may leave a row behind.
    EXPECT_TRUE(query(QStringLiteral("SELECT * FROM app_settings_entries")).isEmpty());

    // A nullable column takes a present NULL; an expression always passes.
    StoryChaptersCompanion chapter;
    chapter.contentPath = std::nullopt;
    // The result of an expression isn't known until the database evaluates it, so the check can't
    // test it for null, even though sort_order is a NOT NULL column.
    chapter.sortOrder = ColumnValue<qint64>::sql(QStringLiteral("\"sort_order\" + 1"));
    EXPECT_TRUE(database->storyChapters().validateIntegrity(chapter, false).isEmpty());
    // The six are id, workId, title, sortOrder, createdAt and updatedAt, the columns listed as
    // required for story_chapters above.
    EXPECT_EQ(database->storyChapters().validateIntegrity(StoryChaptersCompanion(), true).size(), 6);
}

TEST_F(TableRecordsTest, UpdatesWriteOnlyThePresentColumns) {
    AppSettingsEntriesTable &settings = database->appSettingsEntries();
    const auto entry = AppSettingsEntriesCompanion::insert(QStringLiteral("k"), QStringLiteral("1"), 5);
    blockingWait(settings.insert(*database, entry));
    AppSettingsEntriesCompanion change;
    // With valueJson as the one present field, the update must leave updatedAt alone: the record
    // goes from "1" at 5 to "2" at 5. A caller that wants a new time has to set it.
    change.valueJson = QStringLiteral("2");
    // The result is the number of rows changed.
    EXPECT_EQ(blockingWait(settings.updateByKey(*database, change, SqlValue(QStringLiteral("k")))), 1);
    const auto read = blockingWait(settings.getByKey(*database, QStringLiteral("k")));
    ASSERT_TRUE(read);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(*read, (AppSettingsEntry{"k", "2", 5}));
    // An unknown key is an ordinary outcome, answered with an empty optional and not with an
    // exception.
    EXPECT_EQ(blockingWait(settings.getByKey(*database, QStringLiteral("missing"))), std::nullopt);
}

TEST_F(TableRecordsTest, MappingReadsPrefixedColumnsConvertsTypesAndRefusesNulls) {
    const AppSettingsEntriesTable &settings = database->appSettingsEntries();
    // The rows come from literals, so value types can be chosen that the table itself would not
    // normally hold. With the prefix "s", the field key is read from the column "s.key". The
    // number 7 becomes the text "7", and the text '42' becomes the number 42.
    const SqlRows prefixed =
        query(QStringLiteral("SELECT 'k' AS \"s.key\", 7 AS \"s.value_json\", '42' AS \"s.updated_at\""));
    EXPECT_EQ(settings.map(prefixed, 0, QStringLiteral("s")), (AppSettingsEntry{"k", "7", 42}));
    const SqlRows reals = query(QStringLiteral("SELECT 'k' AS key, 'v' AS value_json, 9.75 AS updated_at"));
    // A real value read into an integer field loses its fraction: 9.75 gives 9, not the rounded
    // 10.
    EXPECT_EQ(settings.map(reals).updatedAt, 9);

    // The first row is valid and the second has a NULL key. In a UNION ALL the column names come
    // from the first SELECT, so the second one needs no aliases.
    const SqlRows nulls = query(QStringLiteral("SELECT 'a' AS key, 'v' AS value_json, 1 AS updated_at "
                                               "UNION ALL SELECT NULL, 'v', 2"));
    try {
        // One bad row fails the whole call, so the caller doesn't receive the good row that came
        // before it.
        settings.mapAll(nulls);
        FAIL() << "NULL read into a NOT NULL column";
    } catch (const DatabaseMappingException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("database_null_value"));
    }
    // Text that isn't a number is refused. Reading it as 0 would turn bad data into a believable
    // time.
    const SqlRows words = query(QStringLiteral("SELECT 'k' AS key, 'v' AS value_json, 'soon' AS updated_at"));
    EXPECT_THROW(settings.map(words), DatabaseMappingException);
}

TEST_F(TableRecordsTest, RecordsHaveValueEqualityJsonAndTextForms) {
    const auto insert = StoryWorksCompanion::insert(QStringLiteral("w1"), QStringLiteral("Book"), 100, 101);
    blockingWait(database->storyWorks().insert(*database, insert));
    const auto work = blockingWait(database->storyWorks().findByKey(*database, SqlValue(QStringLiteral("w1"))));
    ASSERT_TRUE(work);
    StoryWork same = *work;
    EXPECT_EQ(same, *work);
    EXPECT_EQ(qHash(same), qHash(*work));
    // The field was null before this, so the inequality below shows that a planned count of zero
    // is kept apart from no planned count.
    same.plannedWordCount = 0;
    EXPECT_NE(same, *work);

    // Null fields are written out as null rather than dropped, and keys follow column order, so
    // the text has the same keys for any work.
    EXPECT_EQ(json::dump(work->toJson()),
              QStringLiteral("{\"id\":\"w1\",\"title\":\"Book\",\"author\":\"\",\"subtitle\":\"\",\"summary\":\"\","
                             "\"coverUri\":null,\"status\":\"draft\",\"primaryGenre\":\"\",\"tagsJson\":\"[]\","
                             "\"wordCount\":0,\"chapterCount\":0,\"plannedWordCount\":null,"
                             "\"plannedWordsPerChapter\":null,\"plannedChapterCount\":null,\"revision\":1,"
                             "\"lastOpenedAt\":null,\"sourceType\":\"user\",\"createdAt\":100,\"updatedAt\":101}"));
    const AppSettingsEntry entry{"k", "true", 3};
    EXPECT_EQ(entry.toString(), QStringLiteral("AppSettingsEntry(key: k, valueJson: true, updatedAt: 3)"));
    // Empty text prints as nothing, which leaves "author: , ", while a null field prints the word
    // null.
    EXPECT_TRUE(work->toString().startsWith(QStringLiteral("StoryWork(id: w1, title: Book, author: , ")));
    EXPECT_TRUE(work->toString().contains(QStringLiteral("coverUri: null")));

    // The last field, processedAt, is the nullable one. This record is built in memory and never
    // stored, so its JSON form needs no database.
    const SyncQueueEntry queued{"q", "work", "w1", "upsert", "{}", 1, std::nullopt};
    EXPECT_EQ(json::dump(queued.toJson()),
              QStringLiteral("{\"id\":\"q\",\"entityType\":\"work\",\"entityId\":\"w1\",\"action\":\"upsert\","
                             "\"payloadJson\":\"{}\",\"createdAt\":1,\"processedAt\":null}"));

    auto change = StoryChaptersCompanion::insert(QStringLiteral("c1"), QStringLiteral("w1"), QStringLiteral("One"), 0,
                                                 1, 1);
    // The insert form leaves contentPath absent. Setting it to null makes it present, and the text
    // form keeps the two apart: parentId prints as Value.absent() and contentPath as Value(null).
    change.contentPath = std::nullopt;
    EXPECT_TRUE(change.toString().startsWith(
        QStringLiteral("StoryChaptersCompanion(id: Value(c1), workId: Value(w1), parentId: Value.absent(), ")));
    EXPECT_TRUE(change.toString().contains(QStringLiteral("contentPath: Value(null)")));
    EXPECT_TRUE(change.toString().endsWith(QStringLiteral("rowid: Value.absent())")));
}

TEST_F(TableRecordsTest, NewChapterReadsItsDefaultsAndShiftingTouchesOnlySortOrder) {
    StoryChaptersTable &chapters = database->storyChapters();
    // Three chapters of one work take positions 0, 1 and 2, with both times set to 10 so that a
    // later change of time would be noticed.
    for (const auto &[id, position] : {std::pair{"a", 0}, std::pair{"b", 1}, std::pair{"c", 2}}) {
        const auto change = StoryChaptersCompanion::insert(QString::fromLatin1(id), QStringLiteral("w1"),
                                                           QStringLiteral("T"), position, 10, 10);
        blockingWait(chapters.insert(*database, change));
    }
    // A chapter of another work sits at position 1, inside the range that will be shifted, to show
    // that the shift is limited to a single work.
    const auto other = StoryChaptersCompanion::insert(QStringLiteral("x"), QStringLiteral("w2"), QStringLiteral("T"),
                                                      1, 10, 10);
    blockingWait(chapters.insert(*database, other));

    const QList<StoryChapter> before = blockingWait(chapters.listByWork(*database, QStringLiteral("w1")));
    ASSERT_EQ(before.size(), 3);
    const StoryChapter &first = before.first();
    // The insert gave the id, work, title, position and times. The values checked from here on
    // come from the column defaults.
    EXPECT_EQ(first.wordCount, 0);
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.status, QStringLiteral("draft"));
    EXPECT_EQ(first.kind, QStringLiteral("chapter"));
    // Qt treats a null QString and an empty one as equal, so this accepts either form of "no
    // text".
    EXPECT_EQ(first.summary, QString());
    EXPECT_EQ(first.summarySource, QStringLiteral("manual"));
    EXPECT_EQ(first.summaryUpdatedAt, std::nullopt);
    EXPECT_EQ(first.lastEditedAt, std::nullopt);

    // The position given is the first one to move: b goes from 1 to 2 and c from 2 to 3, while a
    // stays at 0. The result counts the two moved rows. This opens position 1 for a new chapter.
    EXPECT_EQ(blockingWait(chapters.shiftSortOrders(*database, QStringLiteral("w1"), 1)), 2);
    const QList<StoryChapter> after = blockingWait(chapters.listByWork(*database, QStringLiteral("w1")));
    QList<qint64> orders;
    for (const StoryChapter &chapter : after) {
        orders << chapter.sortOrder;
        // A change of position doesn't count as an edit, so the time stays at 10.
        EXPECT_EQ(chapter.updatedAt, 10);
    }
    // The gap at 1 is expected, and listByWork returns the chapters in ascending position.
    EXPECT_EQ(orders, QList<qint64>({0, 2, 3}));
    const auto untouched = blockingWait(chapters.findByKey(*database, SqlValue(QStringLiteral("x"))));
    EXPECT_EQ(untouched->sortOrder, 1);
}

TEST_F(TableRecordsTest, SettingsPrefixReadsTreatUnderscoreAndPercentAsPlainCharacters) {
    AppSettingsEntriesTable &settings = database->appSettingsEntries();
    // The keys are near misses for a pattern match. In LIKE, an underscore stands for any one
    // character, which would let cloudXbackup in; a percent sign stands for any run, which would
    // let 100x.done in; and SQLite's LIKE ignores ASCII case, which would let CLOUD_BACKUP in. The
    // key ending in workZ lacks the final dot of the prefix.
    const QStringList keys = {"cloud_backup.v1.work.a", "cloud_backup.v1.work.b", "cloudXbackup.v1.work.c",
                              "CLOUD_BACKUP.v1.work.d", "cloud_backup.v1.workZ", "100%.done",   "100x.done"};
    for (const QString &key : keys) {
        const auto change = AppSettingsEntriesCompanion::insert(key, QStringLiteral("1"), 1);
        blockingWait(settings.insert(*database, change));
    }
    auto keysOf = [](const QList<AppSettingsEntry> &entries) {
        QStringList result;
        for (const AppSettingsEntry &entry : entries) {
            result << entry.key;
        }
        return result;
    };
    EXPECT_EQ(keysOf(blockingWait(settings.getByPrefix(*database, QStringLiteral("cloud_backup.v1.work.")))),
              QStringList({"cloud_backup.v1.work.a", "cloud_backup.v1.work.b"}));
    EXPECT_EQ(keysOf(blockingWait(settings.getByPrefix(*database, QStringLiteral("100%")))),
              QStringList({"100%.done"}));
    // A key without a row is skipped without an error, so three requested keys give two entries.
    QStringList byKeys = keysOf(blockingWait(settings.getByKeys(*database, {"100x.done", "missing", "100%.done"})));
    // Sorting first keeps the check independent of the order in which the rows come back. The
    // percent sign sorts before the letter x.
    byKeys.sort();
    EXPECT_EQ(byKeys, QStringList({"100%.done", "100x.done"}));
    EXPECT_EQ(blockingWait(settings.getAll(*database)).size(), keys.size());
    // The result is the number of rows removed, which takes the table from seven entries to five.
    EXPECT_EQ(blockingWait(settings.deleteKeys(*database, {"100%.done", "100x.done"})), 2);
    EXPECT_EQ(blockingWait(settings.getAll(*database)).size(), keys.size() - 2);
}

TEST_F(TableRecordsTest, SettingsUpsertsKeepOneRowAndBatchesReplaceAllAtOnce) {
    AppSettingsEntriesTable &settings = database->appSettingsEntries();
    const auto first = AppSettingsEntriesCompanion::insert(QStringLiteral("ai.enabled"), QStringLiteral("{}"), 1);
    blockingWait(settings.upsert(*database, first));
    const auto second =
        AppSettingsEntriesCompanion::insert(QStringLiteral("ai.enabled"), QStringLiteral("{\"enabled\":true}"), 2);
    // The key is already present, so this replaces the value and the time instead of failing on a
    // duplicate key.
    blockingWait(settings.upsert(*database, second));
    const AppSettingsEntry record{"model_essay.import_signature.x", "\"sig\"", 3};
    blockingWait(settings.upsertRecord(*database, record));
    // Writing the same record a second time must leave one row, so repeating an upsert does no
    // harm.
    blockingWait(settings.upsertRecord(*database, record));
    EXPECT_EQ(blockingWait(settings.getAll(*database)),
              QList<AppSettingsEntry>({{"ai.enabled", "{\"enabled\":true}", 2}, record}));

    const QString watchSql = QStringLiteral("SELECT count(*) FROM app_settings_entries");
    // The last argument names the table whose writes make the watch run its query again. Rows from
    // the two upserted keys are already there, so its first count is 2.
    auto watch = database->watch(watchSql, {}, {QStringLiteral("app_settings_entries")});
    int emissions = 0;
    QObject::connect(watch.get(), &DatabaseWatch::rowsChanged, [&](const SqlRows &) { ++emissions; });
    // This query carries no data of interest. It is sent after the watch's own work, and waiting
    // for it gives that work time to be delivered before the counter is read.
    const QString ping = QStringLiteral("SELECT 1");
    blockingWait(database->select(ping));
    // The watch reports its starting rows once. This must hold before the batches run, as the
    // final count builds on it.
    ASSERT_EQ(emissions, 1);

    // Both rounds write the same keys, settings.k0 to settings.k20. The first stores values 100 to
    // 120 and the second 200 to 220, so the second round has to replace rows and not add any.
    for (const qint64 savedAt : {qint64(100), qint64(200)}) {
        QList<AppSettingsEntriesCompanion> save;
        for (int i = 0; i < 21; ++i) {
            save.append(AppSettingsEntriesCompanion::insert(QStringLiteral("settings.k%1").arg(i),
                                                            QString::number(savedAt + i), savedAt));
        }
        blockingWait(settings.insertOrReplaceAll(*database, save));
    }
    blockingWait(database->select(ping));
    // One report at the start and one per batch make 3; a report per row would have given 43. The
    // count that the query returns is 23 after both batches, so the watch reports a write even
    // when its result is unchanged.
    EXPECT_EQ(emissions, 3);
    const QList<AppSettingsEntry> saved =
        blockingWait(settings.getByPrefix(*database, QStringLiteral("settings.")));
    // Twenty-one rows and not 42, because the second batch replaced the first. The loop below
    // confirms it by finding the later time on each entry.
    ASSERT_EQ(saved.size(), 21);
    for (const AppSettingsEntry &entry : saved) {
        EXPECT_EQ(entry.updatedAt, 200);
    }

    // A valid entry comes first and an empty one second, so a batch that wrote entries as it
    // validated them would already have stored settings.new.
    QList<AppSettingsEntriesCompanion> broken = {
        AppSettingsEntriesCompanion::insert(QStringLiteral("settings.new"), QStringLiteral("1"), 300),
        AppSettingsEntriesCompanion()};
    EXPECT_THROW(blockingWait(settings.insertOrReplaceAll(*database, broken)), InvalidDataException);
    // The valid entry must not be there either: one invalid companion refuses the whole batch.
    EXPECT_EQ(blockingWait(settings.getByKey(*database, QStringLiteral("settings.new"))), std::nullopt);
}

} // namespace
