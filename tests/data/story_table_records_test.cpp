/*
 * Checks the story and analysis tables against their record and companion types from three sides:
 * which column feeds which field, what a minimal insert leaves to the defaults, and how an
 * incomplete row is refused. The first test generates rows from each table's spec, writes them
 * with plain SQL and reads them back through the table's mapping. The second writes through
 * companions and compares the stored row as JSON text. The third questions the validation
 * directly, then shows that a real insert stops on the same check and leaves the table empty.
 */
#include "database_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/ai_analysis_run_items_table.h"
#include "data/database/ai_analysis_runs_table.h"
#include "data/database/app_schema.h"
#include "data/database/database_errors.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_content_snapshots_table.h"
#include "data/database/story_graph_edges_table.h"
#include "data/database/story_graph_nodes_table.h"
#include "data/database/story_graphs_table.h"
#include "data/database/story_projections_table.h"
#include "data/database/story_published_assets_table.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "data/database/story_published_works_table.h"
#include "data/database/story_suggestions_table.h"
#include "data/database/story_work_covers_table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The helpers are templates because each table type brings its own nested Record and Companion
// types. expectFieldsFollowColumns leans on spec(), map() and the record's className,
// forEachField, toJson, toString, equality and qHash; insertAndRead needs just insert(),
// selectWhere() and the record's toJson.
class StoryTableRecordsTest : public test::DatabaseTest {
protected:
    // Inserts a row in which every column holds a value of its own, then reads it through the
    // table's record: each field must carry its own column's value, in column order.
    template <typename Table>
    void expectFieldsFollowColumns(Table &table) {
        const TableSpec &spec = table.spec();
        // names, marks and args must grow in step, one entry per column, because the nth bound
        // value goes to the nth placeholder and so to the nth named column.
        QStringList names;
        QStringList marks;
        SqlArgs args;
        // Keys are added in column order and the later comparison is between dumped texts, so a
        // record that writes the right values in another order fails too.
        Json expected = Json::object();
        for (int i = 0; i < spec.columns.size(); ++i) {
            const ColumnSpec &column = spec.columns[i];
            names << AppSchema::quoted(column.name);
            marks << QStringLiteral("?");
            // There is no default branch. A column type without a case here would add a name and a
            // placeholder but no argument, and the insert would no longer have a value for each
            // mark, so a new SqlColumnType needs its own case.
            switch (column.type) {
            case SqlColumnType::text:
                // The column's name is part of the value, so two text columns read in each other's
                // place give different text: "title-value" can't pass for "summary-value".
                args << SqlValue(column.name + QStringLiteral("-value"));
                expected[column.fieldName.toStdString()] = (column.name + QStringLiteral("-value")).toStdString();
                break;
            case SqlColumnType::integer:
                // The index makes the number unique within the row: the column at index 5 holds
                // 1005. The cast gives SqlValue and the JSON the same 64-bit type.
                args << SqlValue(qint64(1000 + i));
                expected[column.fieldName.toStdString()] = qint64(1000 + i);
                break;
            case SqlColumnType::real:
                // A quarter is exact in binary floating point, so index 2 stores 2.25 and reads
                // back as 2.25 with no rounding to upset the text comparison. The fraction also
                // shows up a real column that is read as an integer.
                args << SqlValue(0.25 + i);
                expected[column.fieldName.toStdString()] = 0.25 + i;
                break;
            }
        }
        // The three-argument form of arg() fills the places in one pass, so a percent sign inside
        // a substituted name or list would not be taken for another place marker.
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(AppSchema::quoted(spec.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        blockingWait(database->execute(insert, args));
        const QString select = QStringLiteral("SELECT * FROM ") + AppSchema::quoted(spec.name);
        const SqlRows rows = blockingWait(database->select(select));
        // A failed ASSERT returns from this helper alone, so the calling test still goes on to the
        // next table. The table name is added to the message because the same line serves every
        // table passed in. The count of one also means the table has to be empty beforehand.
        ASSERT_EQ(rows.size(), 1) << spec.name.toStdString();
        const auto record = table.map(rows);
        EXPECT_EQ(json::dump(record.toJson()), json::dump(expected)) << spec.name.toStdString();
        EXPECT_TRUE(record.toString().startsWith(QString::fromLatin1(Table::Record::className) + QLatin1Char('(')));
        // A copy stands in for an equal record: it must compare equal and, as Qt's hash containers
        // require of equal keys, give the same hash. The same copy is then altered to test
        // inequality.
        auto changed = record;
        EXPECT_EQ(changed, record);
        EXPECT_EQ(qHash(changed), qHash(record));
        // The type test matches plain QString fields and passes over numbers and optional text,
        // which would need other handling. A record must therefore have at least one plain text
        // field, or nothing changes and the inequality check below fails.
        Table::Record::forEachField(changed, [](auto &field) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, QString>) {
                field += QLatin1Char('!');
            }
        });
        // The text fields were altered together, so this proves that equality looks at one or more
        // of them, not that it looks at each one.
        EXPECT_NE(changed, record) << spec.name.toStdString();
    }

    // Inserts the change and gives the row it made as compact JSON.
    template <typename Table>
    QString insertAndRead(Table &table, const typename Table::Companion &change) {
        // The insert yields the new row's rowid. Looking the row up by that number avoids naming a
        // key column, which differs between tables: chapterId for chapter cards, workId for covers
        // and id for blocks.
        const qint64 rowId = blockingWait(table.insert(*database, change));
        const QList<typename Table::Record> rows =
            blockingWait(table.selectWhere(*database, QStringLiteral("rowid = ?"), SqlArgs{SqlValue(rowId)}));
        // Any other count becomes text such as "0 rows", so the caller's comparison fails with a
        // readable message instead of calling first() on an empty list.
        return rows.size() == 1 ? json::dump(rows.first().toJson()) : QStringLiteral("%1 rows").arg(rows.size());
    }
};

// The generated rows point to parents that don't exist, such as a work with the id
// "work_id-value", so these inserts depend on references between tables not being enforced. Each
// table appears once, because a second pass would find two rows.
TEST_F(StoryTableRecordsTest, EveryRecordReadsEachColumnIntoItsOwnFieldInColumnOrder) {
    expectFieldsFollowColumns(database->storyWorkCovers());
    expectFieldsFollowColumns(database->storyChapterCards());
    expectFieldsFollowColumns(database->storyBlocks());
    expectFieldsFollowColumns(database->storyGraphs());
    expectFieldsFollowColumns(database->storyGraphNodes());
    expectFieldsFollowColumns(database->storyGraphEdges());
    expectFieldsFollowColumns(database->storyProjections());
    expectFieldsFollowColumns(database->storySuggestions());
    expectFieldsFollowColumns(database->aiAnalysisRuns());
    expectFieldsFollowColumns(database->aiAnalysisRunItems());
    expectFieldsFollowColumns(database->storyContentSnapshots());
    expectFieldsFollowColumns(database->storyPublishedWorks());
    expectFieldsFollowColumns(database->storyPublishedRevisions());
    expectFieldsFollowColumns(database->storyPublishedUnits());
    expectFieldsFollowColumns(database->storyPublishedAssets());
}

TEST_F(StoryTableRecordsTest, InsertFormsWriteTheRequiredColumnsAndTheRestTakeTheirDefaults) {
    // The inserts run while this list is being built, from top to bottom, and each goes to a
    // different table. The chapter card shows the pattern: its insert form gives chapterId, workId
    // and updatedAt, and the other four fields come back as defaults. Nullable columns that were
    // not given read as null, and lastChapterSortOrder starts at -1 rather than 0. The graph title
    // also shows that non-ASCII text is stored and dumped unescaped. Key order is part of each
    // expected text.
    const QList<std::pair<QString, QString>> cases = {
        {insertAndRead(database->storyChapterCards(),
                       StoryChapterCardsCompanion::insert(QStringLiteral("c1"), QStringLiteral("w1"), 5)),
         R"({"chapterId":"c1","workId":"w1","functionKind":"","signalsJson":"{}","openThreadsJson":"[]",)"
         R"("contentHash":"","updatedAt":5})"},
        {insertAndRead(database->storyWorkCovers(),
                       StoryWorkCoversCompanion::insert(QStringLiteral("w1"), QStringLiteral("cv"), 1, 2)),
         R"({"workId":"w1","coverId":"cv","designPath":null,"imagePath":null,"thumbnailPath":null,)"
         R"("storageType":"local","metadataJson":"{}","createdAt":1,"updatedAt":2})"},
        {insertAndRead(database->storyBlocks(), StoryBlocksCompanion::insert(QStringLiteral("b1"), QStringLiteral("w1"),
                                                                             QStringLiteral("event"), 3, 4)),
         R"({"id":"b1","workId":"w1","chapterId":null,"kind":"event","title":"","summary":"","payloadJson":"{}",)"
         R"("sourceType":"manual","sourceRefJson":"[]","sourceHash":null,"confidence":null,"revision":1,)"
         R"("createdAt":3,"updatedAt":4})"},
        {insertAndRead(database->storyContentSnapshots(),
                       StoryContentSnapshotsCompanion::insert(QStringLiteral("s1"), QStringLiteral("w1"),
                                                              QStringLiteral("c1"), QStringLiteral("/a/c1.md"),
                                                              QStringLiteral("811c9dc5"), 6)),
         R"({"id":"s1","workId":"w1","chapterId":"c1","snapshotPath":"/a/c1.md","contentHash":"811c9dc5",)"
         R"("reason":"autosave","createdAt":6})"},
        {insertAndRead(database->storyGraphs(),
                       StoryGraphsCompanion::insert(QStringLiteral("g1"), QStringLiteral("w1"), QStringLiteral("bond"),
                                                    QStringLiteral("人物关系"), 7, 7)),
         R"({"id":"g1","workId":"w1","kind":"bond","title":"人物关系","status":"draft","revision":1,)"
         R"("activeSnapshotId":null,"payloadJson":"{}","createdAt":7,"updatedAt":7})"},
        {insertAndRead(database->storyGraphNodes(),
                       StoryGraphNodesCompanion::insert(QStringLiteral("n1"), QStringLiteral("g1"),
                                                        QStringLiteral("bond_timeline"), QStringLiteral("Time"), 8, 8)),
         R"({"id":"n1","graphId":"g1","blockId":null,"nodeType":"bond_timeline","label":"Time","payloadJson":"{}",)"
         R"("sortOrder":0,"createdAt":8,"updatedAt":8})"},
        {insertAndRead(database->storyGraphEdges(),
                       StoryGraphEdgesCompanion::insert(QStringLiteral("e1"), QStringLiteral("g1"),
                                                        QStringLiteral("n1"), QStringLiteral("n2"),
                                                        QStringLiteral("has_event"), 9, 9)),
         R"({"id":"e1","graphId":"g1","fromNodeId":"n1","toNodeId":"n2","edgeType":"has_event","label":"",)"
         R"("payloadJson":"{}","createdAt":9,"updatedAt":9})"},
        {insertAndRead(database->storyProjections(),
                       StoryProjectionsCompanion::insert(QStringLiteral("p1"), QStringLiteral("w1"),
                                                         QStringLiteral("chapter_context"),
                                                         QStringLiteral("811c9dc5:1"), 10)),
         R"({"id":"p1","workId":"w1","chapterId":null,"kind":"chapter_context","inputHash":"811c9dc5:1",)"
         R"("payloadJson":"{}","generatedAt":10,"expiresAt":null})"},
        {insertAndRead(database->storySuggestions(),
                       StorySuggestionsCompanion::insert(QStringLiteral("s1"), QStringLiteral("w1"),
                                                         QStringLiteral("ai_polish"), QStringLiteral("chapter"), 11,
                                                         12)),
         R"({"id":"s1","workId":"w1","chapterId":null,"kind":"ai_polish","targetType":"chapter","targetId":null,)"
         R"("status":"proposed","promptJson":"{}","payloadJson":"{}","contextHash":null,"createdAt":11,)"
         R"("updatedAt":12,"appliedAt":null})"},
        {insertAndRead(database->aiAnalysisRuns(),
                       AiAnalysisRunsCompanion::insert(QStringLiteral("r1"), QStringLiteral("w1"),
                                                       QStringLiteral("incremental_over_all"),
                                                       QStringLiteral("running"), 13)),
         R"({"id":"r1","workId":"w1","mode":"incremental_over_all","status":"running","totalChapters":0,)"
         R"("completedChapters":0,"failedChapters":0,"lastChapterSortOrder":-1,"lastStateJson":"{}",)"
         R"("preflightJson":"{}","progressJson":"{}","optionsJson":"{}","metricsJson":"{}","startedAt":13,)"
         R"("finishedAt":null,"pausedAt":null,"error":null})"},
        {insertAndRead(database->aiAnalysisRunItems(),
                       AiAnalysisRunItemsCompanion::insert(QStringLiteral("i1"), QStringLiteral("r1"),
                                                           QStringLiteral("skip"), QStringLiteral("skip"), 14)),
         R"({"id":"i1","runId":"r1","chapterId":null,"kind":"skip","targetId":null,"action":"skip",)"
         R"("suggestionId":null,"beforeJson":"{}","afterJson":"{}","evidenceJson":"{}","confidence":null,)"
         R"("createdAt":14})"},
        {insertAndRead(database->storyPublishedWorks(),
                       StoryPublishedWorksCompanion::insert(QStringLiteral("pw"), QStringLiteral("w1"),
                                                            QStringLiteral("Book"), 15, 16)),
         R"({"id":"pw","workId":"w1","title":"Book","status":"draft","currentRevisionId":null,"createdAt":15,)"
         R"("updatedAt":16})"},
        {insertAndRead(database->storyPublishedRevisions(),
                       StoryPublishedRevisionsCompanion::insert(QStringLiteral("pr"), QStringLiteral("pw"),
                                                                QStringLiteral("w1"), 1, QStringLiteral("Book"), 17)),
         R"({"id":"pr","publishedWorkId":"pw","workId":"w1","revisionNumber":1,"title":"Book",)"
         R"("snapshotJson":"{}","status":"ready","createdAt":17})"},
        {insertAndRead(database->storyPublishedUnits(),
                       StoryPublishedUnitsCompanion::insert(QStringLiteral("pu"), QStringLiteral("pr"),
                                                            QStringLiteral("One"), 0, 18)),
         R"({"id":"pu","revisionId":"pr","chapterId":null,"kind":"chapter","title":"One","sortOrder":0,)"
         R"("contentMarkdown":"","wordCount":0,"createdAt":18})"},
    };
    // EXPECT rather than ASSERT lets one run report each table whose defaults differ.
    for (const auto &[read, expected] : cases) {
        EXPECT_EQ(read, expected);
    }
}

TEST_F(StoryTableRecordsTest, IntegrityCheckReportsTheMissingRequiredFieldsAndWritesNothing) {
    // Reduces a list of failures to its field names in the order reported, and checks on the way
    // that each failure carries the message for a missing value. It returns a value, so it can use
    // EXPECT but not ASSERT, which needs a void function.
    const auto fields = [](const IntegrityFailures &failures) {
        QStringList names;
        for (const IntegrityFailure &failure : failures) {
            EXPECT_EQ(failure.message, QStringLiteral("This value was required, but isn't present"));
            names << failure.field;
        }
        return names;
    };
    // An empty companion has each field absent, and the true argument asks for the rules of an
    // insert. A field is listed when its column is NOT NULL and has no default. For graphs this
    // leaves out status, revision and payloadJson, which have defaults, and activeSnapshotId,
    // which may be null. Names are those of the fields, in column order.
    const QList<std::pair<QStringList, QStringList>> cases = {
        {fields(database->storyChapterCards().validateIntegrity({}, true)), {"chapterId", "workId", "updatedAt"}},
        {fields(database->storyWorkCovers().validateIntegrity({}, true)),
         {"workId", "coverId", "createdAt", "updatedAt"}},
        {fields(database->storyBlocks().validateIntegrity({}, true)),
         {"id", "workId", "kind", "createdAt", "updatedAt"}},
        {fields(database->storyContentSnapshots().validateIntegrity({}, true)),
         {"id", "workId", "chapterId", "snapshotPath", "contentHash", "createdAt"}},
        {fields(database->storyGraphs().validateIntegrity({}, true)),
         {"id", "workId", "kind", "title", "createdAt", "updatedAt"}},
        {fields(database->storyGraphNodes().validateIntegrity({}, true)),
         {"id", "graphId", "nodeType", "label", "createdAt", "updatedAt"}},
        {fields(database->storyGraphEdges().validateIntegrity({}, true)),
         {"id", "graphId", "fromNodeId", "toNodeId", "edgeType", "createdAt", "updatedAt"}},
        {fields(database->storyProjections().validateIntegrity({}, true)),
         {"id", "workId", "kind", "inputHash", "generatedAt"}},
        {fields(database->storySuggestions().validateIntegrity({}, true)),
         {"id", "workId", "kind", "targetType", "createdAt", "updatedAt"}},
        {fields(database->aiAnalysisRuns().validateIntegrity({}, true)),
         {"id", "workId", "mode", "status", "startedAt"}},
        {fields(database->aiAnalysisRunItems().validateIntegrity({}, true)),
         {"id", "runId", "kind", "action", "createdAt"}},
        {fields(database->storyPublishedWorks().validateIntegrity({}, true)),
         {"id", "workId", "title", "createdAt", "updatedAt"}},
        {fields(database->storyPublishedRevisions().validateIntegrity({}, true)),
         {"id", "publishedWorkId", "workId", "revisionNumber", "title", "createdAt"}},
        {fields(database->storyPublishedUnits().validateIntegrity({}, true)),
         {"id", "revisionId", "title", "sortOrder", "createdAt"}},
    };
    for (const auto &[reported, expected] : cases) {
        EXPECT_EQ(reported, expected);
    }
    // Here the list is taken from the table's spec, with no companion involved; it follows the
    // same rule and order, so metadataJson is left out for having a default.
    EXPECT_EQ(database->storyPublishedAssets().spec().requiredFields(),
              QStringList({"id", "revisionId", "assetType", "assetUri", "createdAt"}));

    // An item without kind and action is refused before any SQL runs.
    AiAnalysisRunItemsCompanion item;
    // Three of the five required fields are set, which leaves kind and action to be reported, in
    // column order.
    item.id = QStringLiteral("i1");
    item.runId = QStringLiteral("r1");
    item.createdAt = 1;
    try {
        blockingWait(database->aiAnalysisRunItems().insert(*database, item));
        // FAIL returns from the test instead of throwing, so the catch below can't swallow it.
        FAIL() << "an item without kind and action was inserted";
    } catch (const InvalidDataException &error) {
        // The start of the message shows the companion with the value it held, and the end lists
        // the two failures. The text between them is left unchecked, so the printing of the
        // remaining fields can change without touching this test.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Sorry, AiAnalysisRunItemsCompanion(id: Value(i1), ")));
        EXPECT_TRUE(error.message().endsWith(QStringLiteral("• kind: This value was required, but isn't present\n"
                                                            "• action: This value was required, but isn't present\n")));
    }
    // With no condition, selectWhere reads the whole table, so an empty result proves that the
    // refused item left no row behind.
    EXPECT_TRUE(blockingWait(database->aiAnalysisRunItems().selectWhere(*database)).isEmpty());
}

} // namespace
